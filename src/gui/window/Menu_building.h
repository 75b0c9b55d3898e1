// The helpers the topics window and its panes build their menus with: items
// of the window's bar manager, popup menus, and the links between them.
#pragma once

#include "platform/dx/Dx_controls.h"

#include <initializer_list>
#include <string>

namespace menu_building {

template <class Item>
Item* item(TdxBarManager* manager, const wchar_t* name)
{
    auto* made = new Item(manager);
    made->Name = name;
    return made;
}

// A check button that stays in its open menu when clicked.
inline TdxBarButton* check(TdxBarManager* manager, const wchar_t* name)
{
    TdxBarButton* b = item<TdxBarButton>(manager, name);
    b->ButtonStyle = bsChecked;
    b->CloseSubMenuOnClick = false;
    return b;
}

inline TdxRibbonPopupMenu* menu(vcl::TComponent* owner, TdxBarManager* manager, const wchar_t* name)
{
    auto* made = new TdxRibbonPopupMenu(owner);
    made->Name = name;
    made->setBarManager(manager);
    return made;
}

// Links the items in order; a null entry puts a group line before the next.
inline void link(TdxBarItemLinks& links, std::initializer_list<TdxBarItem*> items)
{
    bool group = false;
    for (TdxBarItem* i : items) {
        if (!i) {
            group = true;
            continue;
        }
        links.Add(i, group);
        group = false;
    }
}

// The key of an item's texts: its name without the leading "button".
inline std::string keyStem(const std::wstring& name)
{
    std::string stem(name.begin(), name.end());
    const std::string prefix = "button";
    return stem.compare(0, prefix.size(), prefix) == 0 ? stem.substr(prefix.size()) : stem;
}

} // namespace menu_building
