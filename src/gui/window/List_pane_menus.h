// The list pane's menus in the window's bar manager: the show menu of the
// card switches, the sort menu, the search-in menu and the list's own menu.
// Their items stand in tables keyed by what they stand for (the card switch,
// the sort column, the search-in field), and the menus mark them as they open.
#pragma once

#include "gui/window/Settings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class TdxBarButton;
class TdxBarItem;
class TdxBarManager;
class TdxBarSeparator;
class TdxRibbonPopupMenu;
enum class SortColumn : int32_t;

namespace vcl {
class TComponent;
class Window;
} // namespace vcl

class ListMenus {
public:
    // The items, made in `manager`, and the menus, owned by `owner`; the
    // show items flip `cards`, which outlive the menus.
    ListMenus(vcl::TComponent* owner, TdxBarManager* manager, CardSwitches& cards);
    ListMenus(const ListMenus&) = delete;
    ListMenus& operator=(const ListMenus&) = delete;

    // Captions and hints from the window's text table.
    void setTexts(vcl::Window& window);
    // The list's menu: `others`, a group line, then removing the topic.
    void linkListMenu(const std::vector<TdxBarItem*>& others);

    TdxRibbonPopupMenu* showMenu() const { return show; }
    TdxRibbonPopupMenu* sortMenu() const { return sort; }
    TdxRibbonPopupMenu* searchInMenu() const { return searchIn; }
    TdxRibbonPopupMenu* listMenu() const { return list; }
    TdxBarButton* removeTopicItem() const { return removeTopic; }
    TdxBarButton* hideClosedItem() const { return hideClosed; }
    TdxBarButton* searchAllItem() const { return searchAll; }

    // ---- The items by what they stand for
    // The search-in item of the field, in the order of the search-in switches.
    TdxBarButton* searchInItem(size_t field) const;
    // The sort item of the column (None: the item that keeps the order).
    TdxBarButton* sortItem(SortColumn column) const;
    // The card switch a show item flips; null for another item.
    bool* cardSwitchOf(const TdxBarItem* item) const;
    // The sort column of a sort item (0 for no sort), -1 for another item.
    int sortColumnOf(const TdxBarItem* item) const;
    // Whether the item is the show item of the picture-only switch.
    bool isPictureOnly(const TdxBarItem* item) const;

    template <class Each>
    void forEachSortItem(Each each) const
    {
        for (TdxBarButton* item : sortItems)
            each(item);
    }
    template <class Each>
    void forEachShowItem(Each each) const
    {
        for (const ShowItem& item : shown)
            each(item.button);
    }

    // ---- The marks the items show
    // The card switches, with the others greyed in picture-only mode.
    void markShowItems(bool hideClosedTopics);
    void markSearchIn(const SearchFields& fields, bool everywhere);
    // The column sorted by (0: none) with its direction's arrow (1 up, 2 down).
    void markSort(int column, int order);

private:
    struct ShowItem {
        TdxBarButton* button;
        bool* cardSwitch;
    };
    static constexpr size_t kSortItems = 18;
    static constexpr size_t kSearchInItems = std::tuple_size_v<SearchFields>;

    TdxRibbonPopupMenu* show = nullptr;
    TdxBarSeparator* showSeparator = nullptr;
    // In the order of the show menu, the picture-only switch first.
    std::array<ShowItem, 9> shown{};
    // Show items for fields the cards do not show: made, hidden, in no menu;
    // the first four grey with picture-only like the shown ones.
    std::array<TdxBarButton*, 8> unshown{};
    TdxBarButton* hideClosed = nullptr;

    TdxRibbonPopupMenu* sort = nullptr;
    TdxBarSeparator* sortSeparator = nullptr;
    // By sort column: the item that keeps the order, then one per column.
    std::array<TdxBarButton*, kSortItems> sortItems{};

    TdxRibbonPopupMenu* searchIn = nullptr;
    TdxBarSeparator* searchInSeparator = nullptr;
    TdxBarButton* searchAll = nullptr;
    std::array<TdxBarButton*, kSearchInItems> searchInItems{};

    TdxRibbonPopupMenu* list = nullptr;
    TdxBarButton* removeTopic = nullptr;
};
