#include "platform/vcl/Menus.h"

#include <algorithm>

namespace vcl {

TMenuItem::~TMenuItem()
{
    Clear();
    if (m_parent)
        m_parent->Remove(this);
}

void TMenuItem::Add(TMenuItem* item)
{
    if (!item || item->m_parent == this)
        return;
    if (item->m_parent)
        item->m_parent->Remove(item);
    m_items.push_back(item);
    item->m_parent = this;
}

void TMenuItem::Remove(TMenuItem* item)
{
    auto it = std::find(m_items.begin(), m_items.end(), item);
    if (it == m_items.end())
        return;
    m_items.erase(it);
    item->m_parent = nullptr;
}

// Sub-items may also have an owner (the form that made them); deleting one
// tells its owner, which lets go of it.
void TMenuItem::Clear()
{
    while (!m_items.empty()) {
        TMenuItem* item = m_items.back();
        m_items.pop_back();
        item->m_parent = nullptr;
        delete item;
    }
}

void TMenuItem::Click()
{
    if (OnClick)
        OnClick(this);
}

void TMenuItem::Notification(TComponent* component, TOperation operation)
{
    TCaptionedComponent::Notification(component, operation);
    if (operation == opRemove && component == m_action)
        m_action = nullptr;
}

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner), m_items(std::make_unique<TMenuItem>()) {}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::Popup(int x, int y)
{
    m_popupPoint = POINT{x, y};
    ++m_popupCount;
    if (OnPopup)
        OnPopup(this);
}

} // namespace vcl
