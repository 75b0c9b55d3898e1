#include "controls/Ks_column_chooser_list.h"

#include <utility>

KS_column_chooser_list::KS_column_chooser_list(vcl::TComponent* owner) : vcl::TListView(owner)
{
    OnCustomDrawItem = [this](vcl::TListView*, int item, COLORREF& colour) { drawColour(item, colour); };
}

bool KS_column_chooser_list::isLocked(int item) const
{
    const vcl::TListItem* entry = this->item(item);
    return entry && entry->StateIndex >= Locked;
}

bool KS_column_chooser_list::toggle(int item)
{
    const vcl::TListItem* current = this->item(item);
    if (!current || current->StateIndex >= Locked)
        return false;
    vcl::TListItem entry = *current;
    entry.StateIndex = entry.StateIndex == 1 ? 0 : 1;
    setItem(item, entry);
    if (OnToggled)
        OnToggled(item);
    return true;
}

bool KS_column_chooser_list::moveSelected(int step)
{
    const int from = Selected();
    if (step < 0 ? !canMoveUp(from) : !canMoveDown(from))
        return false;
    const int to = from + (step < 0 ? -1 : 1);
    vcl::TListItem a = *item(from);
    vcl::TListItem b = *item(to);
    if (!DataMoves)
        std::swap(a.Data, b.Data);
    setItem(from, b);
    setItem(to, a);
    setSelected(to);
    if (OnMoved)
        OnMoved(from, to);
    return true;
}

void KS_column_chooser_list::drawColour(int item, COLORREF& textColour) const
{
    if (GreyLocked && isLocked(item))
        textColour = LockedText;
}

void KS_column_chooser_list::press(vcl::TMouseButton button, int x, int y)
{
    pressedItem = -1;
    if (button != vcl::mbLeft)
        return;
    HitPart part;
    const int item = hitTest(x, y, part);
    pressedItem = item >= 0 && part == hpStateIcon ? item : -1;
}

void KS_column_chooser_list::release(vcl::TMouseButton button, int x, int y)
{
    const int pressed = pressedItem;
    pressedItem = -1;
    if (button != vcl::mbLeft)
        return;
    HitPart part;
    const int item = hitTest(x, y, part);
    if (pressed >= 0 && item == pressed && part == hpStateIcon)
        toggle(item);
}

void KS_column_chooser_list::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y)
{
    press(button, x, y);
    vcl::TListView::MouseDown(button, shift, x, y);
}

void KS_column_chooser_list::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y)
{
    release(button, x, y);
    vcl::TListView::MouseUp(button, shift, x, y);
}

// Space is the keyboard's click on the selected entry's state image; the
// list view would otherwise take its character for a type-ahead search.
void KS_column_chooser_list::KeyDown(WORD& key, vcl::TShiftState shift)
{
    vcl::TListView::KeyDown(key, shift);
    if (key == VK_SPACE && shift == 0) {
        toggle(Selected());
        key = 0;
    }
}

void KS_column_chooser_list::KeyPress(wchar_t& key)
{
    vcl::TListView::KeyPress(key);
    if (key == L' ')
        key = 0;
}
