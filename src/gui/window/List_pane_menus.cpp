// The list pane's menus: the show menu of the card switches, the sort menu,
// the search-in menu and the list's own menu, with their texts and the
// states their items show; and the pane in picture-only mode.
#include "gui/window/List_pane.h"
#include "gui/window/Menu_building.h"

#include "controls/Ks_captionpanel.h"
#include "controls/Ks_common_grid.h"
#include "controls/Ks_custom_button.h"
#include "framework/Ks_window.h"
#include "framework/Vcl_window.h"
#include "gui/painters/Topic_card_painter.h"
#include "model/Comments.h"
#include "platform/dx/Dx_controls.h"

#include <string>
#include <utility>

using namespace menu_building;

void ListPane::createMenus(TdxBarManager* m)
{
    vcl::TComponent* owner = &window;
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
    TdxBarButton** unlinked[] = {&buttonShowModifiedAuthor,     &buttonShowAssignedTo,   &buttonShowReferencedDocument,
                                 &buttonShowRelatedTopic,       &buttonShowBimSnippetType,
                                 &buttonShowBimSnippetReference, &buttonShowModifiedDate, &buttonShowDueDate};
    const wchar_t* unlinkedNames[] = {L"buttonShowModifiedAuthor",      L"buttonShowAssignedTo",
                                   L"buttonShowReferencedDocument",  L"buttonShowRelatedTopic",
                                   L"buttonShowBimSnippetType",      L"buttonShowBimSnippetReference",
                                   L"buttonShowModifiedDate",        L"buttonShowDueDate"};
    for (size_t i = 0; i < std::size(unlinked); ++i) {
        *unlinked[i] = check(m, unlinkedNames[i]);
        (*unlinked[i])->Visible = false;
    }
    popupViewSettings = menu(owner, m, L"popupViewSettings");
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
    popupSort = menu(owner, m, L"popupSort");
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
    popupFilter = menu(owner, m, L"popupFilter");
    link(popupFilter->ItemLinks,
         {separatorSearchIn, buttonFilterSelectAll, nullptr, buttonFilterTitle, buttonFilterDescription,
          buttonFilterType, buttonFilterAuthor, buttonFilterStatus, buttonFilterCreationDate, buttonFilterPriority,
          buttonFilterStage, buttonFilterLabels, buttonFilterAssignedTo, buttonFilterDueDate,
          buttonFilterModifiedAuthor, buttonFilterModifiedDate, buttonFilterBimSnippetReference,
          buttonFilterBimSnippetType, buttonFilterDocumentReferences, buttonFilterRelatedTopics});

    buttonMenuRemoveTopic = item<TdxBarButton>(m, L"buttonMenuRemoveTopic");
    popupTopics = menu(owner, m, L"popupTopics");

    for (TdxRibbonPopupMenu* marked : {popupViewSettings, popupSort, popupFilter})
        marked->OnPopup = [this](vcl::TComponent*) { popupViewSettingsOnPopup(); };
}

void ListPane::attachPopups(TdxRibbon* ribbon)
{
    popupSort->setRibbon(ribbon);
    popupViewSettings->setRibbon(ribbon);
    new TdxPopup(gridTopics, ribbon, popupTopics);
    new TdxPopup(buttonFilter, ribbon, popupFilter);
    new TdxPopup(buttonSort, ribbon, popupSort);
    new TdxPopup(buttonViewSettings, ribbon, popupViewSettings);
}

void ListPane::setTexts()
{
    auto text = [this](const std::string& stem, const char* part) {
        return window.getText(("button." + stem + part).c_str());
    };
    auto setBar = [&](TdxBarItem* item, const std::string& stem) {
        item->Caption = text(stem, ".caption");
        item->Hint = text(stem, ".hint");
    };
    for (KS_custom_button* b : {buttonAddTopic, buttonRemoveTopic}) {
        const std::string stem = keyStem(b->Name);
        b->setCaption(text(stem, ".caption"));
        b->setHint(text(stem, ".hint"));
    }
    TdxBarItem* const items[] = {
        buttonShowOnlyImages,         buttonShowDescription,        buttonShowType,
        buttonShowAuthor,             buttonShowStatus,             buttonShowDate,
        buttonShowPriority,           buttonShowStage,              buttonShowLabels,
        buttonShowAssignedTo,         buttonShowDueDate,            buttonShowModifiedAuthor,
        buttonShowModifiedDate,       buttonShowBimSnippetReference, buttonShowBimSnippetType,
        buttonShowReferencedDocument, buttonShowRelatedTopic,       buttonHideClosed,
        buttonFilterSelectAll,        buttonFilterTitle,            buttonFilterDescription,
        buttonFilterType,             buttonFilterAuthor,           buttonFilterStatus,
        buttonFilterCreationDate,     buttonFilterPriority,         buttonFilterStage,
        buttonFilterLabels,           buttonFilterAssignedTo,       buttonFilterDueDate,
        buttonFilterModifiedAuthor,   buttonFilterModifiedDate,     buttonFilterBimSnippetReference,
        buttonFilterBimSnippetType,   buttonFilterDocumentReferences, buttonFilterRelatedTopics,
        buttonNoSort,                 buttonSortTitle,              buttonSortDescription,
        buttonSortType,               buttonSortAuthor,             buttonSortStatus,
        buttonSortDate,               buttonSortPriority,           buttonSortStage,
        buttonSortLabels,             buttonSortAssignedTo,         buttonSortDueDate,
        buttonSortModifiedAuthor,     buttonSortModifiedDate,       buttonSortBimSnippetReference,
        buttonSortBimSnippetType,     buttonSortDocumentReferences, buttonSortRelatedTopics,
    };
    for (TdxBarItem* item : items)
        setBar(item, keyStem(item->Name));
    setBar(buttonMenuRemoveTopic, "RemoveTopic");
    buttonFilter->setHint(window.getText("button.Filter.hint"));
    buttonClearFilter->setHint(window.getText("button.ClearFilter.hint"));
    buttonSort->setHint(window.getText("button.SortSettings.hint"));
    buttonViewSettings->setHint(window.getText("button.ViewSettings.hint"));
    separatorShow->Caption = window.getText("separator.Show.caption");
    separatorSearchIn->Caption = window.getText("separator.SearchIn.caption");
    separatorSortBy->Caption = window.getText("separator.SortBy.caption");
}

ListPane::ShowSwitches ListPane::showSwitches() const
{
    return {{
        {buttonShowOnlyImages, &TopicPainter::ShowOnlyImages}, {buttonShowDescription, &TopicPainter::ShowDescription},
        {buttonShowAuthor, &TopicPainter::ShowAuthor},         {buttonShowDate, &TopicPainter::ShowDate},
        {buttonShowStatus, &TopicPainter::ShowStatus},         {buttonShowType, &TopicPainter::ShowType},
        {buttonShowStage, &TopicPainter::ShowStage},           {buttonShowPriority, &TopicPainter::ShowPriority},
        {buttonShowLabels, &TopicPainter::ShowLabels},
    }};
}

TdxBarButton* ListPane::showItem(const bool& cardSwitch) const
{
    for (const auto& [button, on] : showSwitches())
        if (on == &cardSwitch)
            return button;
    return nullptr;
}

void ListPane::popupViewSettingsOnPopup()
{
    const bool p = TopicPainter::ShowOnlyImages;
    buttonShowOnlyImages->setDown(p);
    const std::pair<TdxBarButton*, bool> shows[] = {
        {buttonShowDescription, TopicPainter::ShowDescription}, {buttonShowType, TopicPainter::ShowType},
        {buttonShowAuthor, TopicPainter::ShowAuthor},           {buttonShowStatus, TopicPainter::ShowStatus},
        {buttonShowDate, TopicPainter::ShowDate},               {buttonShowPriority, TopicPainter::ShowPriority},
        {buttonShowStage, TopicPainter::ShowStage},             {buttonShowLabels, TopicPainter::ShowLabels},
    };
    for (const auto& [b, on] : shows) {
        b->setDown(on && !p);
        b->Enabled = !p;
    }
    for (TdxBarButton* b : {buttonShowModifiedDate, buttonShowModifiedAuthor, buttonShowDueDate, buttonShowAssignedTo})
        b->Enabled = !p;
    buttonHideClosed->setDown(filter.hideClosed);
    updateSortButtons();
}

void ListPane::applyImagesOnly(bool imagesOnly, int width)
{
    buttonAddTopic->setAutoSize(false);
    buttonRemoveTopic->setAutoSize(false);
    if (imagesOnly) {
        buttonAddTopic->setCaption(std::wstring());
        buttonRemoveTopic->setCaption(std::wstring());
    } else {
        buttonAddTopic->setCaption(window.getText("button.AddTopic.caption"));
        buttonRemoveTopic->setCaption(window.getText("button.RemoveTopic.caption"));
    }
    panelTopics->setWidth(width);
    buttonAddTopic->setAutoSize(true);
    buttonRemoveTopic->setAutoSize(true);
    buttonClearFilter->setVisible(!imagesOnly);
    buttonClearFilter->setLeft(buttonFilter->Left() + buttonFilter->Width() + 1);
}

void ListPane::restore(const SearchFields& searchIn, SortColumn sortBy, SortType direction)
{
    filter.searchIn = searchIn;
    sortColumn = static_cast<int>(sortBy);
    sortOrder = static_cast<int>(direction);
    updateSearchInButtons();
}

SortColumn ListPane::sortedBy() const { return static_cast<SortColumn>(sortColumn); }

SortType ListPane::sortDirection() const { return static_cast<SortType>(sortOrder); }

TdxBarButton* ListPane::searchInItem(size_t field) const
{
    return field < filter.searchIn.size() ? searchInButton(field) : nullptr;
}

TdxBarButton* ListPane::searchInButton(size_t field) const
{
    TdxBarButton* const buttons[] = {
        buttonFilterTitle,          buttonFilterDescription,   buttonFilterType,
        buttonFilterAuthor,         buttonFilterStatus,        buttonFilterCreationDate,
        buttonFilterPriority,       buttonFilterStage,         buttonFilterLabels,
        buttonFilterAssignedTo,     buttonFilterDueDate,       buttonFilterModifiedAuthor,
        buttonFilterModifiedDate,   buttonFilterBimSnippetReference, buttonFilterBimSnippetType,
        buttonFilterDocumentReferences, buttonFilterRelatedTopics,
    };
    static_assert(std::size(buttons) == std::tuple_size_v<SearchFields>);
    return buttons[field];
}

void ListPane::updateSearchInButtons()
{
    for (size_t i = 0; i < filter.searchIn.size(); ++i)
        searchInButton(i)->setDown(filter.searchIn[i]);
    const bool all = filter.searchesEverywhere();
    buttonFilter->setImageIndex(all ? 10 : 11);
    buttonFilterSelectAll->setDown(all);
}

TdxBarButton* ListPane::sortItem(SortColumn column) const
{
    TdxBarButton* const buttons[] = {
        buttonNoSort,          buttonSortTitle,          buttonSortDescription,         buttonSortType,
        buttonSortAuthor,      buttonSortStatus,         buttonSortDate,                buttonSortPriority,
        buttonSortStage,       buttonSortLabels,         buttonSortAssignedTo,          buttonSortDueDate,
        buttonSortModifiedAuthor, buttonSortModifiedDate, buttonSortBimSnippetReference, buttonSortBimSnippetType,
        buttonSortDocumentReferences, buttonSortRelatedTopics,
    };
    const auto i = static_cast<size_t>(column);
    return i < std::size(buttons) ? buttons[i] : nullptr;
}

void ListPane::updateSortButtons()
{
    buttonNoSort->setDown(sortColumn == 0);
    for (int column = 1; column <= static_cast<int>(SortColumn::RelatedTopics); ++column) {
        int image = -1;
        if (column == sortColumn)
            image = sortOrder == 1 ? 8 : sortOrder == 2 ? 7 : -1;
        TdxBarButton* button = sortItem(static_cast<SortColumn>(column));
        button->ImageIndex = image;
        button->setDown(image != -1);
    }
}
