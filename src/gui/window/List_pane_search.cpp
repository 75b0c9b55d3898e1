// Above and below the topic list: the search box and its search-in menu,
// hiding closed topics, the sort menu and the card switches of the show menu,
// with the texts of the pane's buttons and menus.
#include "gui/window/List_pane.h"
#include "gui/window/List_pane_menus.h"
#include "gui/window/Menu_building.h"

#include "controls/Ks_common_grid.h"
#include "controls/Ks_custom_button.h"
#include "framework/Ks_window.h"
#include "framework/Vcl_window.h"
#include "gui/painters/Topic_card_painter.h"
#include "model/Comments.h"
#include "platform/dx/Dx_controls.h"
#include "platform/vcl/Std_ctrls.h"
#include "plugin/Plugin.h"

#include <memory>
#include <string>

namespace {

constexpr WORD kBackspace = 8;
// What Ctrl+Backspace types into an edit.
constexpr wchar_t kCtrlBackspaceCharacter = 127;

} // namespace

// Has to run before the other methods here that use `menus`, which is null until then. The show
// items get pointers into cardOptions.switches, so a click changes the options directly.
void ListPane::createMenus(TdxBarManager* manager)
{
    menus = std::make_unique<ListMenus>(&window, manager, cardOptions.switches);
    // The list's own menu is left out because it has no marks to renew when it opens.
    for (TdxRibbonPopupMenu* marked : {menus->showMenu(), menus->sortMenu(), menus->searchInMenu()})
        marked->OnPopup = [this](vcl::TComponent*) { popupViewSettingsOnPopup(); };
}

void ListPane::linkListMenu(const std::vector<TdxBarItem*>& items) { menus->linkListMenu(items); }

void ListPane::attachPopups(TdxRibbon* ribbon)
{
    menus->sortMenu()->setRibbon(ribbon);
    menus->showMenu()->setRibbon(ribbon);
    new TdxPopup(gridTopics, ribbon, menus->listMenu());
    new TdxPopup(buttonFilter, ribbon, menus->searchInMenu());
    new TdxPopup(buttonSort, ribbon, menus->sortMenu());
    new TdxPopup(buttonViewSettings, ribbon, menus->showMenu());
}

void ListPane::setTexts()
{
    // These two buttons find their texts through their names, as the menu items do; the buttons
    // further down have fixed keys and get a hint only.
    for (KS_custom_button* b : {buttonAddTopic, buttonRemoveTopic}) {
        const std::string stem = menu_building::keyStem(b->Name);
        b->setCaption(window.getText(("button." + stem + ".caption").c_str()));
        b->setHint(window.getText(("button." + stem + ".hint").c_str()));
    }
    menus->setTexts(window);
    buttonFilter->setHint(window.getText("button.Filter.hint"));
    buttonClearFilter->setHint(window.getText("button.ClearFilter.hint"));
    buttonSort->setHint(window.getText("button.SortSettings.hint"));
    buttonViewSettings->setHint(window.getText("button.ViewSettings.hint"));
    cardOptions.noTopicsText = window.getText("text.NoTopics");
}

void ListPane::connectSearchAndMenus()
{
    editSearch->OnChange = [this](vcl::TComponent*) { editSearchOnChange(); };
    editSearch->OnKeyDown = [this](vcl::TComponent*, WORD& key, vcl::TShiftState shift) {
        editSearchOnKeyDown(key, shift);
    };
    editSearch->OnKeyPress = [this](vcl::TComponent*, wchar_t& key) { editSearchOnKeyPress(key); };
    buttonClearFilter->OnClick = [this](vcl::TComponent*) { buttonClearFilterOnClick(); };
    // One handler serves all fields without being told which was clicked, because it reads the
    // state of each button again. The sort and show handlers below do need their item, so they
    // capture its pointer by value.
    for (size_t i = 0; i < filter.searchIn.size(); ++i)
        menus->searchInItem(i)->OnClick = [this](vcl::TComponent*) { buttonFilterOnClick(); };
    menus->searchAllItem()->OnClick = [this](vcl::TComponent*) { buttonFilterSelectAllOnClick(); };
    menus->hideClosedItem()->OnClick = [this](vcl::TComponent*) { buttonHideClosedOnClick(); };
    menus->forEachSortItem([this](TdxBarButton* sort) {
        sort->OnClick = [this, sort](vcl::TComponent*) { buttonSortByOnClick(sort); };
    });
    menus->forEachShowItem([this](TdxBarButton* show) {
        show->OnClick = [this, show](vcl::TComponent*) { buttonShowOnClick(show); };
    });
}

void ListPane::editSearchOnChange()
{
    // An edit still open is committed first, before the new search text can change which topics
    // the list holds.
    commitPendingEdit();
    filter.searchText = editSearch->Text();
    refresh(false, true);
}

// Ctrl together with other modifiers counts too. Setting the key to 0 ends the handling of the key
// press, but the character it produces still arrives separately and is dropped in
// editSearchOnKeyPress().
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

// The filter is not touched here: it takes over the text in editSearchOnChange().
void ListPane::buttonClearFilterOnClick() { editSearch->setText(std::wstring()); }

// With `all` set, each field gets `value` and the buttons are not read; without it, `value` is
// ignored and each field follows its own button.
void ListPane::readSearchInButtons(bool all, bool value)
{
    for (size_t i = 0; i < filter.searchIn.size(); ++i)
        filter.searchIn[i] = all ? value : menus->searchInItem(i)->Down();
}

void ListPane::buttonFilterOnClick()
{
    readSearchInButtons(false, false);
    // Brings the mark of the all-fields item and the picture of the filter button into line with
    // the fields just read.
    updateSearchInButtons();
    refresh(false);
}

void ListPane::buttonFilterSelectAllOnClick()
{
    readSearchInButtons(true, menus->searchAllItem()->Down());
    updateSearchInButtons();
    refresh(false);
}

void ListPane::buttonHideClosedOnClick()
{
    // The stored flag is flipped rather than read from the item, and this comes before the filter
    // is compiled and refreshed so that both work with the new value.
    filter.hideClosed = !filter.hideClosed;
    filter.compileSearch();
    filter.refresh();
    refresh(false);
}

// Choosing the current column again turns the direction; choosing another keeps it. From column 3,
// order 1: item 3 gives order 2, then item 5 gives column 5 with order 2. Item 0 sets both to 0,
// and a column chosen after that starts with order 1.
void ListPane::buttonSortByOnClick(TdxBarButton* sender)
{
    commitPendingEdit();
    const int column = menus->sortColumnOf(sender);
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
        // The topics are sorted before the filter is refreshed, and the current topic is selected
        // last because its row may have changed.
        sortTopics();
        filter.compileSearch();
        filter.refresh();
        select(currentTopic);
        gridTopics->invalidate();
    }
    // The sort items leave their menu open when clicked, so the marks have to change now and
    // cannot wait for the next opening. This also holds for column 0.
    updateSortButtons();
}

void ListPane::buttonShowOnClick(TdxBarButton* sender)
{
    // Points into cardOptions.switches, so flipping it is all that is needed to store the choice.
    bool* on = menus->cardSwitchOf(sender);
    if (!on)
        return;
    *on = !*on;
    // The switches affect the card height, so it is worked out again before the grid is redrawn.
    updateCardHeight();
    if (menus->isPictureOnly(sender))
        host.imagesOnlyChanged();
    gridTopics->invalidate();
}

// The search-in marks are not renewed here, since restore() and the search-in clicks set them
// whenever they change the fields.
void ListPane::popupViewSettingsOnPopup()
{
    menus->markShowItems(filter.hideClosed);
    updateSortButtons();
}

// Takes over the settings without sorting or refreshing the list. The sort marks follow when a
// menu opens, but the search-in marks are set at once, so the menus must already exist.
void ListPane::restore(const SearchFields& searchIn, SortColumn sortBy, SortType direction)
{
    filter.searchIn = searchIn;
    sortColumn = static_cast<int>(sortBy);
    sortOrder = static_cast<int>(direction);
    updateSearchInButtons();
}

// The cast works because a sort item's index equals its SortColumn value.
SortColumn ListPane::sortedBy() const { return static_cast<SortColumn>(sortColumn); }

SortType ListPane::sortDirection() const { return static_cast<SortType>(sortOrder); }

void ListPane::updateSearchInButtons()
{
    const bool all = filter.searchesEverywhere();
    menus->markSearchIn(filter.searchIn, all);
    // Shows on the button itself, with the menu closed, whether the search is limited to some
    // fields.
    buttonFilter->setImageIndex(all ? 10 : 11);
}

void ListPane::updateSortButtons() { menus->markSort(sortColumn, sortOrder); }
