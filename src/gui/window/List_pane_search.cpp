// Above and below the topic list: the search box and its search-in menu,
// hiding closed topics, the sort menu and the card switches of the show menu.
#include "gui/window/List_pane.h"

#include "controls/Ks_common_grid.h"
#include "controls/Ks_custom_button.h"
#include "gui/painters/Topic_card_painter.h"
#include "model/Comments.h"
#include "platform/dx/Dx_controls.h"
#include "platform/vcl/Std_ctrls.h"
#include "plugin/Plugin.h"

#include <utility>

namespace {

constexpr WORD kBackspace = 8;
// What Ctrl+Backspace types into an edit.
constexpr wchar_t kCtrlBackspaceCharacter = 127;

} // namespace

void ListPane::connectSearchAndMenus()
{
    editSearch->OnChange = [this](vcl::TComponent*) { editSearchOnChange(); };
    editSearch->OnKeyDown = [this](vcl::TComponent*, WORD& key, vcl::TShiftState shift) {
        editSearchOnKeyDown(key, shift);
    };
    editSearch->OnKeyPress = [this](vcl::TComponent*, wchar_t& key) { editSearchOnKeyPress(key); };
    buttonClearFilter->OnClick = [this](vcl::TComponent*) { buttonClearFilterOnClick(); };
    for (size_t i = 0; i < filter.searchIn.size(); ++i)
        searchInButton(i)->OnClick = [this](vcl::TComponent*) { buttonFilterOnClick(); };
    buttonFilterSelectAll->OnClick = [this](vcl::TComponent*) { buttonFilterSelectAllOnClick(); };
    buttonHideClosed->OnClick = [this](vcl::TComponent*) { buttonHideClosedOnClick(); };
    for (TdxBarButton* sort :
         {buttonNoSort, buttonSortTitle, buttonSortDescription, buttonSortType, buttonSortAuthor, buttonSortStatus,
          buttonSortDate, buttonSortPriority, buttonSortStage, buttonSortLabels, buttonSortAssignedTo,
          buttonSortDueDate, buttonSortModifiedAuthor, buttonSortModifiedDate, buttonSortBimSnippetReference,
          buttonSortBimSnippetType, buttonSortDocumentReferences, buttonSortRelatedTopics})
        sort->OnClick = [this, sort](vcl::TComponent*) { buttonSortByOnClick(sort); };
    for (TdxBarButton* show : {buttonShowOnlyImages, buttonShowDescription, buttonShowAuthor, buttonShowDate,
                               buttonShowStatus, buttonShowType, buttonShowStage, buttonShowPriority, buttonShowLabels})
        show->OnClick = [this, show](vcl::TComponent*) { buttonShowOnClick(show); };
}

void ListPane::editSearchOnChange()
{
    commitPendingEdit();
    filter.searchText = editSearch->Text();
    refresh(false, true);
}

void ListPane::editSearchOnKeyDown(WORD& key, unsigned shift)
{
    if (key == kBackspace && (shift & vcl::ssCtrl)) {
        editSearch->setText(std::wstring());
        key = 0;
    }
}

void ListPane::editSearchOnKeyPress(wchar_t& key)
{
    if (key == kCtrlBackspaceCharacter)
        key = 0;
}

void ListPane::buttonClearFilterOnClick() { editSearch->setText(std::wstring()); }

void ListPane::readSearchInButtons(bool all, bool value)
{
    for (size_t i = 0; i < filter.searchIn.size(); ++i)
        filter.searchIn[i] = all ? value : searchInButton(i)->Down();
}

void ListPane::buttonFilterOnClick()
{
    readSearchInButtons(false, false);
    updateSearchInButtons();
    refresh(false);
}

void ListPane::buttonFilterSelectAllOnClick()
{
    readSearchInButtons(true, buttonFilterSelectAll->Down());
    updateSearchInButtons();
    refresh(false);
}

void ListPane::buttonHideClosedOnClick()
{
    filter.hideClosed = !filter.hideClosed;
    filter.compileSearch();
    filter.refresh();
    refresh(false);
}

int ListPane::sortColumnOf(const TdxBarButton* button) const
{
    for (int column = 0; column <= static_cast<int>(SortColumn::RelatedTopics); ++column)
        if (sortItem(static_cast<SortColumn>(column)) == button)
            return column;
    return -1;
}

void ListPane::buttonSortByOnClick(TdxBarButton* sender)
{
    commitPendingEdit();
    const int column = sortColumnOf(sender);
    if (column < 0)
        return;
    if (column == 0) {
        // The list keeps the order of the last sort.
        sortColumn = 0;
        sortOrder = 0;
    } else {
        if (column == sortColumn)
            sortOrder = sortOrder == 1 ? 2 : 1;
        else {
            sortColumn = column;
            if (sortOrder == 0)
                sortOrder = 1;
        }
        sortTopics();
        filter.compileSearch();
        filter.refresh();
        select(currentTopic);
        gridTopics->invalidate();
    }
    updateSortButtons();
}

void ListPane::buttonShowOnClick(TdxBarButton* sender)
{
    for (const auto& [button, on] : showSwitches()) {
        if (button != sender)
            continue;
        *on = !*on;
        updateCardHeight();
        if (sender == buttonShowOnlyImages)
            host.imagesOnlyChanged();
        gridTopics->invalidate();
        return;
    }
}
