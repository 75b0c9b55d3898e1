// The list pane's menus: their items made and linked, their texts, and the
// marks the items show as a menu opens.
#include "gui/window/List_pane_menus.h"
#include "gui/window/Menu_building.h"

#include "framework/Vcl_window.h"
#include "model/Comments.h"
#include "platform/dx/Dx_controls.h"

#include <string>

using namespace menu_building;

namespace {

// The name of an item: `prefix` then `field`.
std::wstring itemName(const wchar_t* prefix, const std::wstring& field) { return prefix + field; }

// The fields of the sort items after the one that keeps the order, in the
// order of the sort columns, which is also the order of the search-in switches.
constexpr const wchar_t* kFields[] = {
    L"Title",          L"Description",        L"Type",         L"Author",
    L"Status",         L"Date",               L"Priority",     L"Stage",
    L"Labels",         L"AssignedTo",         L"DueDate",      L"ModifiedAuthor",
    L"ModifiedDate",   L"BimSnippetReference", L"BimSnippetType", L"DocumentReferences",
    L"RelatedTopics",
};

// The field of a search-in item: its date item says which date it searches.
std::wstring searchInField(size_t field)
{
    // The comparison is between strings, not pointers. Field 5 is "Date", so the search-in item is
    // named buttonFilterCreationDate while the sort item made from the same entry stays
    // buttonSortDate.
    const std::wstring name = kFields[field];
    return name == L"Date" ? L"CreationDate" : name;
}

// The show items for fields the cards do not show; the first four grey
// with picture-only.
constexpr const wchar_t* kUnshownFields[] = {
    L"ModifiedAuthor",     L"AssignedTo",   L"ModifiedDate",   L"DueDate",
    L"ReferencedDocument", L"RelatedTopic", L"BimSnippetType", L"BimSnippetReference",
};
// Counted from the front of kUnshownFields, so the order of that table decides which items
// markShowItems() greys: ModifiedAuthor, AssignedTo, ModifiedDate and DueDate. A name inserted
// before them would shift the group.
constexpr size_t kUnshownGreyed = 4;

} // namespace

// Item names matter beyond this constructor: setTexts() derives the text keys from them, so a
// renamed item looks for other texts.
ListMenus::ListMenus(vcl::TComponent* owner, TdxBarManager* m, CardSwitches& cards)
{
    showSeparator = item<TdxBarSeparator>(m, L"separatorShow");
    // The position here becomes the position in `shown`. OnlyImages must stay first, because
    // isPictureOnly() and markShowItems() take shown[0] for the picture-only switch.
    const std::pair<const wchar_t*, bool*> switches[] = {
        {L"OnlyImages", &cards.ShowOnlyImages}, {L"Description", &cards.ShowDescription},
        {L"Type", &cards.ShowType},             {L"Author", &cards.ShowAuthor},
        {L"Status", &cards.ShowStatus},         {L"Date", &cards.ShowDate},
        {L"Priority", &cards.ShowPriority},     {L"Stage", &cards.ShowStage},
        {L"Labels", &cards.ShowLabels},
    };
    // The loop below runs to shown.size(), so a shorter table would be read past its end and a
    // longer one would lose its last switches.
    static_assert(std::size(switches) == std::tuple_size_v<decltype(shown)>);
    for (size_t i = 0; i < shown.size(); ++i)
        shown[i] = {check(m, itemName(L"buttonShow", switches[i].first).c_str()), switches[i].second};
    hideClosed = check(m, L"buttonHideClosed");
    static_assert(std::size(kUnshownFields) == std::tuple_size_v<decltype(unshown)>);
    for (size_t i = 0; i < unshown.size(); ++i) {
        unshown[i] = check(m, itemName(L"buttonShow", kUnshownFields[i]).c_str());
        // Hidden but still made, because setTexts() and markShowItems() go through these items
        // without a null check.
        unshown[i]->Visible = false;
    }
    show = menu(owner, m, L"popupViewSettings");
    show->ItemLinks.Add(showSeparator);
    for (size_t i = 0; i < shown.size(); ++i)
        show->ItemLinks.Add(shown[i].button, i == 1); // a line under picture-only
    show->ItemLinks.Add(hideClosed, true);

    sortSeparator = item<TdxBarSeparator>(m, L"separatorSortBy");
    sortItems[0] = check(m, L"buttonNoSort");
    static_assert(std::size(kFields) + 1 == kSortItems);
    // A sort item's index is the numeric value of its SortColumn. With 17 fields and the item that
    // keeps the order, RelatedTopics has to be 17; a column added to only one side stops the
    // build.
    static_assert(kSortItems == static_cast<size_t>(SortColumn::RelatedTopics) + 1);
    // The fields are shifted by one to leave index 0 to buttonNoSort: sortItems[1] is
    // buttonSortTitle from kFields[0], and sortItems[6] is buttonSortDate from kFields[5].
    for (size_t i = 1; i < kSortItems; ++i)
        sortItems[i] = check(m, itemName(L"buttonSort", kFields[i - 1]).c_str());
    sort = menu(owner, m, L"popupSort");
    sort->ItemLinks.Add(sortSeparator);
    for (size_t i = 0; i < kSortItems; ++i)
        sort->ItemLinks.Add(sortItems[i], i == 1); // a line under keeping the order

    searchInSeparator = item<TdxBarSeparator>(m, L"separatorSearchIn");
    searchAll = check(m, L"buttonFilterSelectAll");
    static_assert(std::size(kFields) == kSearchInItems);
    // No shift here, unlike the sort items: the title is search-in field 0 but sort column 1.
    for (size_t i = 0; i < kSearchInItems; ++i)
        searchInItems[i] = check(m, itemName(L"buttonFilter", searchInField(i)).c_str());
    searchIn = menu(owner, m, L"popupFilter");
    searchIn->ItemLinks.Add(searchInSeparator);
    searchIn->ItemLinks.Add(searchAll);
    for (size_t i = 0; i < kSearchInItems; ++i)
        searchIn->ItemLinks.Add(searchInItems[i], i == 0); // a line under all fields

    removeTopic = item<TdxBarButton>(m, L"buttonMenuRemoveTopic");
    // The menu has no links yet, not even to removeTopic. linkListMenu() adds that one last, after
    // the items that come from outside.
    list = menu(owner, m, L"popupTopics");
}

// Links are appended to what the menu already holds, so this is meant to be called once.
void ListMenus::linkListMenu(const std::vector<TdxBarItem*>& others)
{
    for (TdxBarItem* item : others)
        list->ItemLinks.Add(item);
    list->ItemLinks.Add(removeTopic, true);
}

void ListMenus::setTexts(vcl::Window& window)
{
    auto text = [&window](const std::string& stem, const char* part) {
        return window.getText(("button." + stem + part).c_str());
    };
    auto setBar = [&](TdxBarItem* item, const std::string& stem) {
        item->Caption = text(stem, ".caption");
        item->Hint = text(stem, ".hint");
    };
    // The key comes from the item's name: buttonShowType gives the stem ShowType, and so
    // button.ShowType.caption and button.ShowType.hint.
    auto setOwn = [&](TdxBarItem* item) { setBar(item, keyStem(item->Name)); };
    for (const ShowItem& s : shown)
        setOwn(s.button);
    for (TdxBarButton* b : unshown)
        setOwn(b);
    setOwn(hideClosed);
    setOwn(searchAll);
    for (TdxBarButton* b : searchInItems)
        setOwn(b);
    for (TdxBarButton* b : sortItems)
        setOwn(b);
    // The stem is given by hand because the item's name, buttonMenuRemoveTopic, would lead to the
    // key MenuRemoveTopic.
    setBar(removeTopic, "RemoveTopic");
    showSeparator->Caption = window.getText("separator.Show.caption");
    searchInSeparator->Caption = window.getText("separator.SearchIn.caption");
    sortSeparator->Caption = window.getText("separator.SortBy.caption");
}

TdxBarButton* ListMenus::searchInItem(size_t field) const
{
    return field < searchInItems.size() ? searchInItems[field] : nullptr;
}

TdxBarButton* ListMenus::sortItem(SortColumn column) const
{
    // A negative value turns into a very large size_t, so the one upper bound check also answers
    // null for it.
    const auto i = static_cast<size_t>(column);
    return i < sortItems.size() ? sortItems[i] : nullptr;
}

// Items are compared by address. hideClosed and the unshown items are not in `shown` and so give
// null, which callers must check before flipping anything.
bool* ListMenus::cardSwitchOf(const TdxBarItem* item) const
{
    for (const ShowItem& s : shown)
        if (s.button == item)
            return s.cardSwitch;
    return nullptr;
}

int ListMenus::sortColumnOf(const TdxBarItem* item) const
{
    for (size_t i = 0; i < sortItems.size(); ++i)
        if (sortItems[i] == item)
            return static_cast<int>(i);
    return -1;
}

bool ListMenus::isPictureOnly(const TdxBarItem* item) const { return item == shown[0].button; }

// Reads the switches but never writes them. With picture-only on, an item whose switch is true
// shows as up and greyed; once picture-only is off, the next call shows it down again, since its
// switch kept its value.
void ListMenus::markShowItems(bool hideClosedTopics)
{
    const bool p = *shown[0].cardSwitch;
    shown[0].button->setDown(p);
    for (size_t i = 1; i < shown.size(); ++i) {
        shown[i].button->setDown(*shown[i].cardSwitch && !p);
        shown[i].button->Enabled = !p;
    }
    // The remaining unshown items keep their enabled state whatever the mode.
    for (size_t i = 0; i < kUnshownGreyed; ++i)
        unshown[i]->Enabled = !p;
    hideClosed->setDown(hideClosedTopics);
}

void ListMenus::markSearchIn(const SearchFields& fields, bool everywhere)
{
    for (size_t i = 0; i < fields.size(); ++i)
        searchInItems[i]->setDown(fields[i]);
    searchAll->setDown(everywhere);
}

// Renews the mark of each item, so the column sorted by before loses its arrow. For column 3 and
// order 1, sortItems[3] gets image 8 and is down, while the others get -1 and are up. For column 0
// just the first item is down.
void ListMenus::markSort(int column, int order)
{
    sortItems[0]->setDown(column == 0);
    for (size_t i = 1; i < sortItems.size(); ++i) {
        int image = -1;
        // An order other than 1 or 2 leaves the image at -1, and the column is then not marked as
        // down either.
        if (static_cast<int>(i) == column)
            image = order == 1 ? 8 : order == 2 ? 7 : -1;
        sortItems[i]->ImageIndex = image;
        sortItems[i]->setDown(image != -1);
    }
}
