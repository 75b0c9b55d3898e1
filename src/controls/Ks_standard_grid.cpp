#include "controls/Ks_standard_grid.h"

uint8_t KS_standard_grid::touchMode = 0;
bool KS_column_grid::EnableColumnLocalization = false;

bool KS_standard_grid::rowSelectFocused() { return RowSelect && HandleAllocated() && GetFocus() == Handle(); }

KS_standard_grid::KS_standard_grid(vcl::TComponent* owner) : vcl::TStringGrid(owner) { Color = vcl::clWhite; }

void KS_standard_grid::UpdateFrame()
{
    if (HandleAllocated())
        RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

void KS_standard_grid::setPopupMenu(int slot, vcl::TPopupMenu* menu)
{
    m_popupMenus[slot] = menu;
    if (slot == 0)
        PopupMenu = menu;
}
