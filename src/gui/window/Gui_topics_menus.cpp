// The topics window's bar manager, the settings menu and the list's menu
// made of the panes' items, and the bindings of the menus to the buttons
// that open them.
#include "gui/window/Gui_topics.h"
#include "gui/window/Menu_building.h"

#include "controls/Ks_custom_button.h"
#include "framework/Ks_window.h"
#include "platform/dx/Dx_controls.h"

using namespace menu_building;

// Creates the items first and arranges them afterwards: an item shows up in a menu only through
// the links made further down. The image lists and the panes must already exist. The manager is
// owned by the window and is freed with it.
void Tfrm_topics::createMenus()
{
    manager = new TdxBarManager(this);
    manager->Name = L"manager";
    manager->setImages(images);
    manager->LookAndFeel.NativeStyle = false;
    manager->LookAndFeel.SkinName = L"LightGray";
    TdxBarManager* m = manager;

    listPane->createMenus(m);
    viewsPane->createMenus(m);
    // Comes after both createMenus calls, because it puts items of the views pane into the list's
    // menu.
    listPane->linkListMenu(viewsPane->listMenuItems());

    separatorEdit = item<TdxBarSeparator>(m, L"separatorEdit");
    buttonEditTypeList = item<TdxBarButton>(m, L"buttonEditTypeList");
    buttonEditStatusList = item<TdxBarButton>(m, L"buttonEditStatusList");
    buttonEditPriorityList = item<TdxBarButton>(m, L"buttonEditPriorityList");
    buttonEditStageList = item<TdxBarButton>(m, L"buttonEditStageList");
    buttonEditLabelList = item<TdxBarButton>(m, L"buttonEditLabelList");
    buttonEditBymSnippetTypeList = item<TdxBarButton>(m, L"buttonEditBymSnippetTypeList");
    separatorSettings = item<TdxBarSeparator>(m, L"separatorSettings");
    buttonImagesQualityExcel = item<TdxBarSubItem>(m, L"buttonImagesQualityExcel");
    buttonImagesLowQualityExcel = check(m, L"buttonImagesLowQualityExcel");
    buttonImagesMediumQualityExcel = check(m, L"buttonImagesMediumQualityExcel");
    buttonImagesHighQualityExcel = check(m, L"buttonImagesHighQualityExcel");
    for (TdxBarButton* quality :
         {buttonImagesLowQualityExcel, buttonImagesMediumQualityExcel, buttonImagesHighQualityExcel}) {
        // Sharing one non-zero group index makes the three exclusive, so checking one releases the
        // other two. They are linked under the sub-item, which is why the settings menu below
        // lists only buttonImagesQualityExcel.
        quality->GroupIndex = 1;
        buttonImagesQualityExcel->ItemLinks.Add(quality);
    }
    // `settings` is read at the click, not when the handler is set, so the object may be loaded or
    // replaced after the menus are made, but it must exist by the first click. The handler changes
    // the value in memory only.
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
    // Hidden but still linked below, so setting Visible is enough to make it appear at the end of
    // the menu.
    buttonResetExtensions->Visible = false;
    popupSettings = menu(this, m, L"popupSettings");
    // The order of this list is the order in the menu: six value lists after the first separator,
    // then the export quality, the import and the reset after the second.
    link(popupSettings->ItemLinks,
         {separatorEdit, buttonEditTypeList, buttonEditStatusList, buttonEditPriorityList, buttonEditStageList,
          buttonEditLabelList, buttonEditBymSnippetTypeList, separatorSettings, buttonImagesQualityExcel,
          buttonImportFromBimCollab, buttonResetExtensions});

    // Called once the buttons are made, as their pointers are null before that.
    bindSettingsMenu();
}

// Can run again: the previous ribbon is destroyed and a new one made, and every popup is then
// attached anew, since a popup still holding the old ribbon would point to a freed object.
// createMenus must have run before, for popupSettings.
void Tfrm_topics::createPopups()
{
    vcl::destroy(ribbon);
    ribbon = new TdxRibbon(this);
    ribbon->Name = L"ribbon";
    popupSettings->setRibbon(ribbon);
    viewsPane->attachPopups(ribbon);
    listPane->attachPopups(ribbon);
    new TdxPopup(commentsPane->settingsButton(), ribbon, popupSettings);
}
