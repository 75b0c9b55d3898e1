// The topics window's bar manager, its menus and their items, and the
// bindings of the menus to the buttons and the list that open them.
#include "gui/Gui_topics.h"
#include "gui/Menu_building.h"

#include "controls/Ks_common_grid.h"
#include "controls/Ks_custom_button.h"
#include "framework/Ks_window.h"
#include "platform/dx/Dx_controls.h"

using namespace menu_building;

// Creates the bar manager, then the menu items, then the menus that link them, and leaves them in
// the window's members. createPopups() is a second stage that attaches the finished menus to the
// buttons and the grid through a ribbon. The panes must exist first, because viewsPane supplies
// some of the items and the popups hang on the panes' buttons. Only the export quality items get
// their click handlers here; the item for removing a topic gets its own in connectTopicList().
void Tfrm_topics::createMenus()
{
    manager = new TdxBarManager(this);
    manager->Name = L"manager";
    // Image indexes on the manager's items count in the 16 pixel list, not in imagesNormal, which
    // the tool buttons use.
    manager->setImages(images);
    // Native style has to be off, or the system's look would be used in place of the named skin.
    manager->LookAndFeel.NativeStyle = false;
    manager->LookAndFeel.SkinName = L"LightGray";
    TdxBarManager* m = manager;

    separatorShow = item<TdxBarSeparator>(m, L"separatorShow");
    buttonShowOnlyImages = check(m, L"buttonShowOnlyImages");
    buttonShowDescription = check(m, L"buttonShowDescription");
    buttonShowType = check(m, L"buttonShowType");
    buttonShowAuthor = check(m, L"buttonShowAuthor");
    buttonShowStatus = check(m, L"buttonShowStatus");
    buttonShowDate = check(m, L"buttonShowDate");
    buttonShowPriority = check(m, L"buttonShowPriority");
    buttonShowStage = check(m, L"buttonShowStage");
    buttonShowLabels = check(m, L"buttonShowLabels");
    buttonHideClosed = check(m, L"buttonHideClosed");
    // These items are created but hidden and put in no menu, so code that uses the members still
    // finds an object behind each pointer.
    TdxBarButton** unlinked[] = {&buttonShowModifiedAuthor,     &buttonShowAssignedTo,   &buttonShowReferencedDocument,
                                 &buttonShowRelatedTopic,       &buttonShowBimSnippetType,
                                 &buttonShowBimSnippetReference, &buttonShowModifiedDate, &buttonShowDueDate};
    // Matched to the array above by position: entry i here names the item stored through entry i
    // there. Add or move entries in both together, because the loop takes its length from the
    // first array only.
    const wchar_t* unlinkedNames[] = {L"buttonShowModifiedAuthor",      L"buttonShowAssignedTo",
                                   L"buttonShowReferencedDocument",  L"buttonShowRelatedTopic",
                                   L"buttonShowBimSnippetType",      L"buttonShowBimSnippetReference",
                                   L"buttonShowModifiedDate",        L"buttonShowDueDate"};
    for (size_t i = 0; i < std::size(unlinked); ++i) {
        *unlinked[i] = check(m, unlinkedNames[i]);
        (*unlinked[i])->Visible = false;
    }
    popupViewSettings = menu(this, m, L"popupViewSettings");
    // The link list copies the pointers as they are now, so each item must be created before this
    // call. The list gives the order in the menu, and the nullptr entries stand between its
    // groups.
    link(popupViewSettings->ItemLinks,
         {separatorShow, buttonShowOnlyImages, nullptr, buttonShowDescription, buttonShowType, buttonShowAuthor,
          buttonShowStatus, buttonShowDate, buttonShowPriority, buttonShowStage, buttonShowLabels, nullptr,
          buttonHideClosed});

    separatorSortBy = item<TdxBarSeparator>(m, L"separatorSortBy");
    buttonNoSort = check(m, L"buttonNoSort");
    buttonSortTitle = check(m, L"buttonSortTitle");
    buttonSortDescription = check(m, L"buttonSortDescription");
    buttonSortType = check(m, L"buttonSortType");
    buttonSortAuthor = check(m, L"buttonSortAuthor");
    buttonSortStatus = check(m, L"buttonSortStatus");
    buttonSortDate = check(m, L"buttonSortDate");
    buttonSortPriority = check(m, L"buttonSortPriority");
    buttonSortStage = check(m, L"buttonSortStage");
    buttonSortLabels = check(m, L"buttonSortLabels");
    buttonSortAssignedTo = check(m, L"buttonSortAssignedTo");
    buttonSortDueDate = check(m, L"buttonSortDueDate");
    buttonSortModifiedAuthor = check(m, L"buttonSortModifiedAuthor");
    buttonSortModifiedDate = check(m, L"buttonSortModifiedDate");
    buttonSortBimSnippetReference = check(m, L"buttonSortBimSnippetReference");
    buttonSortBimSnippetType = check(m, L"buttonSortBimSnippetType");
    buttonSortDocumentReferences = check(m, L"buttonSortDocumentReferences");
    buttonSortRelatedTopics = check(m, L"buttonSortRelatedTopics");
    popupSort = menu(this, m, L"popupSort");
    // "No sort" stands in a group of its own ahead of the fields. The order here is what the user
    // sees; the order in which the items were created does not matter.
    link(popupSort->ItemLinks,
         {separatorSortBy, buttonNoSort, nullptr, buttonSortTitle, buttonSortDescription, buttonSortType,
          buttonSortAuthor, buttonSortStatus, buttonSortDate, buttonSortPriority, buttonSortStage, buttonSortLabels,
          buttonSortAssignedTo, buttonSortDueDate, buttonSortModifiedAuthor, buttonSortModifiedDate,
          buttonSortBimSnippetReference, buttonSortBimSnippetType, buttonSortDocumentReferences,
          buttonSortRelatedTopics});

    separatorSearchIn = item<TdxBarSeparator>(m, L"separatorSearchIn");
    buttonFilterSelectAll = check(m, L"buttonFilterSelectAll");
    buttonFilterTitle = check(m, L"buttonFilterTitle");
    buttonFilterDescription = check(m, L"buttonFilterDescription");
    buttonFilterType = check(m, L"buttonFilterType");
    buttonFilterAuthor = check(m, L"buttonFilterAuthor");
    buttonFilterStatus = check(m, L"buttonFilterStatus");
    buttonFilterCreationDate = check(m, L"buttonFilterCreationDate");
    buttonFilterPriority = check(m, L"buttonFilterPriority");
    buttonFilterStage = check(m, L"buttonFilterStage");
    buttonFilterLabels = check(m, L"buttonFilterLabels");
    buttonFilterAssignedTo = check(m, L"buttonFilterAssignedTo");
    buttonFilterDueDate = check(m, L"buttonFilterDueDate");
    buttonFilterModifiedAuthor = check(m, L"buttonFilterModifiedAuthor");
    buttonFilterModifiedDate = check(m, L"buttonFilterModifiedDate");
    buttonFilterBimSnippetReference = check(m, L"buttonFilterBimSnippetReference");
    buttonFilterBimSnippetType = check(m, L"buttonFilterBimSnippetType");
    buttonFilterDocumentReferences = check(m, L"buttonFilterDocumentReferences");
    buttonFilterRelatedTopics = check(m, L"buttonFilterRelatedTopics");
    popupFilter = menu(this, m, L"popupFilter");
    // The item that selects all is set apart from the single fields by the nullptr. A new field
    // needs both its check() call above and an entry here, or it exists without showing in the
    // menu.
    link(popupFilter->ItemLinks,
         {separatorSearchIn, buttonFilterSelectAll, nullptr, buttonFilterTitle, buttonFilterDescription,
          buttonFilterType, buttonFilterAuthor, buttonFilterStatus, buttonFilterCreationDate, buttonFilterPriority,
          buttonFilterStage, buttonFilterLabels, buttonFilterAssignedTo, buttonFilterDueDate,
          buttonFilterModifiedAuthor, buttonFilterModifiedDate, buttonFilterBimSnippetReference,
          buttonFilterBimSnippetType, buttonFilterDocumentReferences, buttonFilterRelatedTopics});

    // Has to come before popupTopics is filled, because the go to, replace and tooltip items
    // linked there are created by this call.
    viewsPane->createMenus(m);
    // Its click handler is the one the remove button in the tool bar uses, so both ways of
    // removing a topic ask the same question and follow the same steps.
    buttonMenuRemoveTopic = item<TdxBarButton>(m, L"buttonMenuRemoveTopic");
    popupTopics = menu(this, m, L"popupTopics");
    link(popupTopics->ItemLinks,
         {viewsPane->menuGotoViewItem(), viewsPane->menuReplaceViewItem(), viewsPane->menuTooltipItem(), nullptr,
          buttonMenuRemoveTopic});

    separatorEdit = item<TdxBarSeparator>(m, L"separatorEdit");
    buttonEditTypeList = item<TdxBarButton>(m, L"buttonEditTypeList");
    buttonEditStatusList = item<TdxBarButton>(m, L"buttonEditStatusList");
    buttonEditPriorityList = item<TdxBarButton>(m, L"buttonEditPriorityList");
    buttonEditStageList = item<TdxBarButton>(m, L"buttonEditStageList");
    buttonEditLabelList = item<TdxBarButton>(m, L"buttonEditLabelList");
    buttonEditBymSnippetTypeList = item<TdxBarButton>(m, L"buttonEditBymSnippetTypeList");
    separatorSettings = item<TdxBarSeparator>(m, L"separatorSettings");
    // A submenu: the three quality items are linked into it by the loop below, not into
    // popupSettings, which gets only this parent item.
    buttonImagesQualityExcel = item<TdxBarSubItem>(m, L"buttonImagesQualityExcel");
    buttonImagesLowQualityExcel = check(m, L"buttonImagesLowQualityExcel");
    buttonImagesMediumQualityExcel = check(m, L"buttonImagesMediumQualityExcel");
    buttonImagesHighQualityExcel = check(m, L"buttonImagesHighQualityExcel");
    for (TdxBarButton* quality :
         {buttonImagesLowQualityExcel, buttonImagesMediumQualityExcel, buttonImagesHighQualityExcel}) {
        // Sharing one group index other than 0 makes the three exclude each other, so choosing one
        // quality releases the one chosen before.
        quality->GroupIndex = 1;
        buttonImagesQualityExcel->ItemLinks.Add(quality);
    }
    // The three click handlers only store the choice in settings; none of them starts an export.
    // They read settings at the time of the click, so it has to be valid for as long as the menu
    // can be used.
    buttonImagesLowQualityExcel->OnClick = [this](vcl::TComponent*) {
        settings->ExcelImagesExportQuality = ImagesExportQuality::Low;
    };
    buttonImagesMediumQualityExcel->OnClick = [this](vcl::TComponent*) {
        settings->ExcelImagesExportQuality = ImagesExportQuality::Medium;
    };
    buttonImagesHighQualityExcel->OnClick = [this](vcl::TComponent*) {
        settings->ExcelImagesExportQuality = ImagesExportQuality::High;
    };
    buttonImportFromBimCollab = item<TdxBarButton>(m, L"buttonImportFromBimCollab");
    buttonResetExtensions = item<TdxBarButton>(m, L"buttonResetExtensions");
    // Unlike the hidden items of the view menu, this one is linked below, so setting Visible to
    // true is enough to make it appear in its place.
    buttonResetExtensions->Visible = false;
    popupSettings = menu(this, m, L"popupSettings");
    link(popupSettings->ItemLinks,
         {separatorEdit, buttonEditTypeList, buttonEditStatusList, buttonEditPriorityList, buttonEditStageList,
          buttonEditLabelList, buttonEditBymSnippetTypeList, separatorSettings, buttonImagesQualityExcel,
          buttonImportFromBimCollab, buttonResetExtensions});

    // One handler serves these three menus each time one of them opens, so it must suit them all.
    // popupTopics and popupSettings are left out.
    for (TdxRibbonPopupMenu* marked : {popupViewSettings, popupSort, popupFilter})
        marked->OnPopup = [this](vcl::TComponent*) { popupViewSettingsOnPopup(); };

    // Called at the end, when all the items and menus above exist.
    bindSettingsMenu();
}

// Needs createMenus() to have run, as it uses the menus and the tooltip button and menu of
// viewsPane. It replaces the ribbon and binds the menus again, so it can follow an earlier call.
void Tfrm_topics::createPopups()
{
    // Deleting null does nothing, so the first call works too, provided the member started out as
    // null.
    delete ribbon;
    ribbon = new TdxRibbon(this);
    ribbon->Name = L"ribbon";
    // The ribbon has to be created before this point, as the menus and the popups below are all
    // given the new pointer.
    popupSort->setRibbon(ribbon);
    popupSettings->setRibbon(ribbon);
    popupViewSettings->setRibbon(ribbon);
    // The objects made here are not stored in members. Each ties a control, given first, to the
    // menu it opens, given last.
    new TdxPopup(viewsPane->tooltipButton(), ribbon, viewsPane->tooltipMenu());
    new TdxPopup(gridTopics, ribbon, popupTopics);
    // This button and the next two were set to drop down over their whole area in
    // createListPane(); these lines supply the menus for that.
    new TdxPopup(buttonFilter, ribbon, popupFilter);
    new TdxPopup(buttonSort, ribbon, popupSort);
    new TdxPopup(buttonViewSettings, ribbon, popupViewSettings);
    // The settings menu opens from a button in the comments pane, although its items deal with the
    // topics' lists and the export.
    new TdxPopup(commentsPane->settingsButton(), ribbon, popupSettings);
}
