/*
 * Lets the user tick and reorder the entries of a list view, with each entry's StateIndex serving
 * both as its picture and as its state. Mouse clicks on the state image and the space bar both end
 * in toggle, which refuses locked entries and reports a change through OnToggled. moveSelected
 * exchanges the selected entry with a neighbour and reports through OnMoved. The state pictures
 * are either drawn here or copied from an image list, and are handed to the list view as a system
 * image list.
 */
#include "controls/Ks_column_chooser_list.h"

#include "platform/vcl/Bitmap.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

namespace {

constexpr int kCheckSize = 13;

// 13 x 13 check boxes, 24-bit: unchecked, checked, and both greyed.
HIMAGELIST drawnCheckBoxes()
{
    HIMAGELIST list = ImageList_Create(kCheckSize, kCheckSize, ILC_COLOR24, 4, 0);
    if (!list)
        return nullptr;
    vcl::TBitmap strip;
    strip.setSize(kCheckSize * 4, kCheckSize);
    // The order is that of the state index: toggle switches between 0, unchecked, and 1, checked.
    const UINT states[] = {0, DFCS_CHECKED, DFCS_INACTIVE, DFCS_CHECKED | DFCS_INACTIVE};
    for (int i = 0; i < 4; ++i) {
        // One cell of the strip for each state; the third, i = 2, covers x from 26 to 39.
        RECT r{i * kCheckSize, 0, (i + 1) * kCheckSize, kCheckSize};
        DrawFrameControl(strip.Canvas().Handle(), &r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | states[i]);
    }
    // The list copies the bitmap; it must not stay selected while it does.
    HBITMAP copy = static_cast<HBITMAP>(CopyImage(strip.Handle(), IMAGE_BITMAP, kCheckSize * 4, kCheckSize, 0));
    ImageList_Add(list, copy, nullptr);
    DeleteObject(copy);
    return list;
}

// The pictures of our image list as a system image list, on white.
HIMAGELIST copiedPictures(vcl::TImageList& images)
{
    // An image list and a bitmap need at least one pixel each way, even if the source reports a
    // size of 0.
    const int w = std::max(images.Width, 1);
    const int h = std::max(images.Height, 1);
    HIMAGELIST list = ImageList_Create(w, h, ILC_COLOR24, images.Count(), 0);
    if (!list)
        return nullptr;
    for (int i = 0; i < images.Count(); ++i) {
        vcl::TBitmap picture;
        picture.setSize(w, h);
        vcl::TCanvas& canvas = picture.Canvas();
        RECT r{0, 0, w, h};
        // The target list has no mask, so whatever a picture leaves transparent keeps the colour
        // beneath it; the white fill settles that colour.
        FillRect(canvas.Handle(), &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        images.Draw(canvas, 0, 0, i);
        HBITMAP copy = static_cast<HBITMAP>(CopyImage(picture.Handle(), IMAGE_BITMAP, w, h, 0));
        ImageList_Add(list, copy, nullptr);
        // ImageList_Add has copied the pixels, so the bitmap remains ours to delete.
        DeleteObject(copy);
    }
    return list;
}

} // namespace

KS_column_chooser_list::KS_column_chooser_list(vcl::TComponent* owner) : vcl::TListView(owner)
{
    OnCustomDrawItem = [this](vcl::TListView*, int item, COLORREF& colour) { drawColour(item, colour); };
}

// The list view keeps a copy of what it is given.
void KS_column_chooser_list::showStateImages(vcl::TImageList* images)
{
    // A null argument chooses the drawn check boxes. If creating the list fails, null is passed on
    // and there is nothing to destroy.
    HIMAGELIST list = images ? copiedPictures(*images) : drawnCheckBoxes();
    setStateImages(list);
    if (list)
        ImageList_Destroy(list);
}

bool KS_column_chooser_list::isLocked(int item) const
{
    const vcl::TListItem* entry = this->item(item);
    // An entry that does not exist counts as not locked.
    return entry && entry->StateIndex >= Locked;
}

bool KS_column_chooser_list::toggle(int item)
{
    const vcl::TListItem* current = this->item(item);
    if (!current || current->StateIndex >= Locked)
        return false;
    // Works on a copy and writes it back with setItem, rather than changing the entry through the
    // const pointer.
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
    // Only the sign of step counts: -5 still moves one row up, and 0 moves down. The check must
    // come before the two entries are dereferenced below.
    if (step < 0 ? !canMoveUp(from) : !canMoveDown(from))
        return false;
    const int to = from + (step < 0 ? -1 : 1);
    vcl::TListItem a = *item(from);
    vcl::TListItem b = *item(to);
    if (!DataMoves)
        std::swap(a.Data, b.Data);
    setItem(from, b);
    setItem(to, a);
    // The selection follows the entry before OnMoved runs, so that repeated calls carry the same
    // entry further.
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
    // Any press drops an earlier one, so a click with another button in between cancels the
    // toggle.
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
    // Cleared before toggle runs, so that one press toggles at most once, whatever OnToggled does.
    pressedItem = -1;
    if (button != vcl::mbLeft)
        return;
    HitPart part;
    const int item = hitTest(x, y, part);
    // The button must come up on the state image of the entry it went down on; dragging off before
    // letting go changes nothing.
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
    // Tested after the inherited call, which receives the key by reference and may have changed
    // it. With nothing to toggle, toggle returns false, and the key is swallowed all the same.
    if (key == VK_SPACE && shift == 0) {
        toggle(Selected());
        key = 0;
    }
}

void KS_column_chooser_list::KeyPress(wchar_t& key)
{
    vcl::TListView::KeyPress(key);
    // The character arrives separately from the key press, so clearing the key in KeyDown does not
    // replace this.
    if (key == L' ')
        key = 0;
}
