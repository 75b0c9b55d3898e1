#include "controls/Ks_standard_grid.h"

uint8_t KS_standard_grid::touchMode = 0;
bool KS_column_grid::EnableColumnLocalization = false;

bool KS_standard_grid::rowSelectFocused() { return RowSelect && HandleAllocated() && GetFocus() == Handle(); }

KS_standard_grid::KS_standard_grid(vcl::TComponent* owner) : vcl::TStringGrid(owner) { setColor(vcl::clWhite); }

void KS_standard_grid::UpdateFrame()
{
    if (HandleAllocated())
        RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

void KS_standard_grid::setPopupMenu(int slot, vcl::TPopupMenu* menu)
{
    setReference(m_popupMenus[slot], menu);
    if (slot == 0)
        vcl::TControl::setPopupMenu(menu);
}

void KS_standard_grid::Notification(vcl::TComponent* component, vcl::TOperation operation)
{
    vcl::TStringGrid::Notification(component, operation);
    if (operation != vcl::opRemove)
        return;
    for (vcl::TPopupMenu*& slot : m_popupMenus)
        if (slot == component)
            slot = nullptr;
}
