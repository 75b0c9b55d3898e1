// Above and below the topic list: the search box and its search-in menu,
// hiding closed topics, the sort menu and the card switches of the show menu.
#include "gui/Gui_topics.h"

#include "controls/Ks_common_grid.h"
#include "controls/Ks_custom_button.h"
#include "gui/Topic_card_painter.h"
#include "model/Comments.h"
#include "platform/dx/Dx_controls.h"
#include "platform/vcl/Std_ctrls.h"
#include "plugin/Plugin.h"

#include <utility>

namespace {

// The virtual key code that OnKeyDown receives; the constant below is a character and belongs to
// OnKeyPress.
constexpr WORD kBackspace = 8;
// What Ctrl+Backspace types into an edit.
constexpr wchar_t kCtrlBackspaceCharacter = 127;

} // namespace

// The controls must exist before this runs, because the sort and show handlers copy the button
// pointers. The handlers also capture the bare `this`, so none may fire once the window is gone.
void Tfrm_topics::connectSearchAndMenus()
{
    editSearch->OnChange = [this](vcl::TComponent*) { editSearchOnChange(); };
    editSearch->OnKeyDown = [this](vcl::TComponent*, WORD& key, vcl::TShiftState shift) {
        editSearchOnKeyDown(key, shift);
    };
    editSearch->OnKeyPress = [this](vcl::TComponent*, wchar_t& key) { editSearchOnKeyPress(key); };
    buttonClearFilter->OnClick = [this](vcl::TComponent*) { buttonClearFilterOnClick(); };
    // One handler serves all the fields: it reads every button again, so it need not know which
    // was clicked.
    for (size_t i = 0; i < filter.searchIn.size(); ++i)
        searchInButton(i)->OnClick = [this](vcl::TComponent*) { buttonFilterOnClick(); };
    buttonFilterSelectAll->OnClick = [this](vcl::TComponent*) { buttonFilterSelectAllOnClick(); };
    buttonHideClosed->OnClick = [this](vcl::TComponent*) { buttonHideClosedOnClick(); };
    // The button is captured because its column is found by comparing pointers in sortColumnOf. A
    // sort button added here needs an entry there too, or its click ends after committing the
    // pending edit.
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

// The pending edit is committed before the new search text can change which topics are listed.
void Tfrm_topics::editSearchOnChange()
{
    commitPendingEdit();
    filter.searchText = editSearch->Text();
    refreshTopics(false);
}

// Ctrl+Backspace empties the whole box, whatever other modifiers are held. Setting the key to 0
// marks it as handled, but the character message still arrives and is dropped by
// editSearchOnKeyPress.
void Tfrm_topics::editSearchOnKeyDown(WORD& key, unsigned shift)
{
    if (key == kBackspace && (shift & vcl::ssCtrl)) {
        editSearch->setText(std::wstring());
        key = 0;
    }
}

// Without this, Ctrl+Backspace would leave character 127 in the box that editSearchOnKeyDown has
// just emptied.
void Tfrm_topics::editSearchOnKeyPress(wchar_t& key)
{
    if (key == kCtrlBackspaceCharacter)
        key = 0;
}

// Only the edit is emptied; filter.searchText is written in editSearchOnChange, so the list
// follows through the edit's OnChange.
void Tfrm_topics::buttonClearFilterOnClick() { editSearch->setText(std::wstring()); }

// With `all` set, every field takes `value`; otherwise `value` is ignored and each field takes the
// state of its own button.
void Tfrm_topics::readSearchInButtons(bool all, bool value)
{
    for (size_t i = 0; i < filter.searchIn.size(); ++i)
        filter.searchIn[i] = all ? value : searchInButton(i)->Down();
}

// The clicked button must already have its new Down state here. The update that follows brings the
// select-all button and the menu's icon in line with the fields just read.
void Tfrm_topics::buttonFilterOnClick()
{
    readSearchInButtons(false, false);
    updateSearchInButtons();
    refreshTopics(false);
}

// Works in both directions: pressed, it turns every field on; released, it turns every field off.
void Tfrm_topics::buttonFilterSelectAllOnClick()
{
    readSearchInButtons(true, buttonFilterSelectAll->Down());
    updateSearchInButtons();
    refreshTopics(false);
}

// The flag is flipped, not read from the button, so the two must start out equal. The search is
// compiled before the filter is refreshed, as in buttonSortByOnClick.
void Tfrm_topics::buttonHideClosedOnClick()
{
    filter.hideClosed = !filter.hideClosed;
    filter.compileSearch();
    filter.refresh();
    refreshTopics(false);
}

// The position in the table is the column number: 0 for no sorting, 1 for the title, 6 for the
// date, 17 for the related topics. The number is cast to SortColumn and kept in the settings, so
// the order must match that enum and the table in updateSortButtons. An unknown button gives -1.
int Tfrm_topics::sortColumnOf(const TdxBarButton* button) const
{
    const TdxBarButton* const buttons[] = {
        buttonNoSort,          buttonSortTitle,          buttonSortDescription,         buttonSortType,
        buttonSortAuthor,      buttonSortStatus,         buttonSortDate,                buttonSortPriority,
        buttonSortStage,       buttonSortLabels,         buttonSortAssignedTo,          buttonSortDueDate,
        buttonSortModifiedAuthor, buttonSortModifiedDate, buttonSortBimSnippetReference, buttonSortBimSnippetType,
        buttonSortDocumentReferences, buttonSortRelatedTopics,
    };
    for (size_t i = 0; i < std::size(buttons); ++i)
        if (buttons[i] == button)
            return static_cast<int>(i);
    return -1;
}

void Tfrm_topics::buttonSortByOnClick(TdxBarButton* sender)
{
    commitPendingEdit();
    const int column = sortColumnOf(sender);
    if (column < 0)
        return;
    if (column == 0) {
        // The list keeps the order of the last sort.
        sortColumn = 0;
        // Order 0 makes the next column picked start with order 1.
        sortOrder = 0;
    } else {
        // A second click on the same column swaps orders 1 and 2; another column keeps the order
        // in use. From column 0, order 0: date gives 6 and 1, date again 6 and 2, then title 1 and
        // 2.
        if (column == sortColumn)
            sortOrder = sortOrder == 1 ? 2 : 1;
        else {
            sortColumn = column;
            if (sortOrder == 0)
                sortOrder = 1;
        }
        // Without a comment file there is nothing to sort, but the column and order chosen above
        // are still remembered and shown on the buttons.
        if (plugin->commentFile)
            plugin->commentFile->sortTopics(static_cast<SortColumn>(sortColumn), static_cast<SortType>(sortOrder));
        filter.compileSearch();
        filter.refresh();
        // The current topic may stand in another row after the sort, so it is selected again once
        // the filter has been refreshed.
        selectTopic(currentTopic);
        gridTopics->invalidate();
    }
    updateSortButtons();
}

// Each switch is a static of the painter, so the table pairs a button with the address of the
// value to flip. A sender outside the table changes nothing.
void Tfrm_topics::buttonShowOnClick(TdxBarButton* sender)
{
    const std::pair<TdxBarButton*, bool*> switches[] = {
        {buttonShowOnlyImages, &TopicPainter::ShowOnlyImages}, {buttonShowDescription, &TopicPainter::ShowDescription},
        {buttonShowAuthor, &TopicPainter::ShowAuthor},         {buttonShowDate, &TopicPainter::ShowDate},
        {buttonShowStatus, &TopicPainter::ShowStatus},         {buttonShowType, &TopicPainter::ShowType},
        {buttonShowStage, &TopicPainter::ShowStage},           {buttonShowPriority, &TopicPainter::ShowPriority},
        {buttonShowLabels, &TopicPainter::ShowLabels},
    };
    for (const auto& [button, on] : switches) {
        if (button != sender)
            continue;
        *on = !*on;
        updateCardHeight();
        // Called when the switch goes off as well as on, so the layout has to handle both
        // directions.
        if (sender == buttonShowOnlyImages)
            applyImagesOnlyLayout();
        gridTopics->invalidate();
        return;
    }
}
