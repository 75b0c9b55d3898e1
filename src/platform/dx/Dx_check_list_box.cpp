/*
 * Keeps one check flag per item beside the base list's strings and draws the items itself, box on
 * the left, text on the right. Mouse and Space input both end in toggle, which changes the flag
 * through setChecked and then tells OnClickCheck; setting a flag from code skips the event. The
 * flag vector may be shorter than the list, so readers treat a missing flag as unchecked and
 * writers grow it first.
 */
#include "platform/dx/Dx_check_list_box.h"

#include <windowsx.h>
#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>

namespace {

constexpr int kBoxSize = 13;
constexpr int kBoxLeft = 2;
// The box and the gap after it; the text starts here.
constexpr int kTextLeft = kBoxLeft + kBoxSize + 4;

// The system's check box, in the visual style when one is active.
void drawCheckBox(HWND window, HDC dc, const RECT& box, bool checked, bool enabled)
{
    // The theme handle is null when no visual style is active; that case, and a failed theme
    // drawing, fall through to the classic control below.
    if (HTHEME theme = OpenThemeData(window, L"BUTTON")) {
        int state = checked ? CBS_CHECKEDNORMAL : CBS_UNCHECKEDNORMAL;
        // The disabled states lie three after the normal ones, for both values: unchecked 1
        // becomes 4, checked 5 becomes 8.
        if (!enabled)
            state += CBS_UNCHECKEDDISABLED - CBS_UNCHECKEDNORMAL;
        const HRESULT drawn = DrawThemeBackground(theme, dc, BP_CHECKBOX, state, &box, nullptr);
        CloseThemeData(theme);
        if (SUCCEEDED(drawn))
            return;
    }
    RECT r = box;
    DrawFrameControl(dc, &r, DFC_BUTTON,
                     DFCS_BUTTONCHECK | (checked ? DFCS_CHECKED : 0) | (enabled ? 0 : DFCS_INACTIVE));
}

} // namespace

TcxCheckListBox::TcxCheckListBox(vcl::TComponent* owner) : vcl::TListBox(owner)
{
    setStyle(vcl::lbOwnerDrawFixed);
    setItemHeight(kBoxSize + 4);
}

int TcxCheckListBox::addItem(const std::wstring& text, bool checked)
{
    AddItem(text);
    const int index = static_cast<int>(Items().size()) - 1;
    // Growing to the full item count also gives unchecked flags to items that were added through
    // the base's AddItem.
    m_checked.resize(Items().size(), false);
    m_checked[static_cast<size_t>(index)] = checked;
    return index;
}

bool TcxCheckListBox::Checked(int index) const
{
    return index >= 0 && index < static_cast<int>(m_checked.size()) && m_checked[static_cast<size_t>(index)];
}

void TcxCheckListBox::setChecked(int index, bool checked)
{
    if (index < 0 || index >= static_cast<int>(Items().size()))
        return;
    m_checked.resize(Items().size(), false);
    if (m_checked[static_cast<size_t>(index)] == checked)
        return;
    m_checked[static_cast<size_t>(index)] = checked;
    // Without a window only the flag changes; the next paint reads it through Checked.
    if (HandleAllocated()) {
        const RECT r = ItemRect(index);
        InvalidateRect(Handle(), &r, FALSE);
    }
}

RECT TcxCheckListBox::checkRect(int index)
{
    const RECT item = ItemRect(index);
    const int top = item.top + (item.bottom - item.top - kBoxSize) / 2;
    return RECT{item.left + kBoxLeft, top, item.left + kBoxLeft + kBoxSize, top + kBoxSize};
}

void TcxCheckListBox::ResetContent()
{
    // Flags go with their items; a flag left behind would show on the next item added at its
    // index.
    m_checked.clear();
    vcl::TListBox::ResetContent();
}

void TcxCheckListBox::toggle(int index)
{
    if (index < 0 || index >= static_cast<int>(Items().size()))
        return;
    // The flag changes before the event, so a handler that asks Checked gets the new state. An
    // index of -1, when there is no current item, has already returned.
    setChecked(index, !Checked(index));
    if (OnClickCheck)
        OnClickCheck(this, index);
}

bool TcxCheckListBox::toggleAt(POINT point)
{
    const int index = ItemAtPos(point);
    if (index < 0)
        return false;
    // The box and the room round it, the full height of the item.
    const RECT item = ItemRect(index);
    // For an item whose left edge is 0, x from 0 to 17 toggles; 18 is where DrawItem starts the
    // text part.
    if (point.x < item.left || point.x >= item.left + kTextLeft - 1)
        return false;
    toggle(index);
    return true;
}

void TcxCheckListBox::MeasureItem(int index, int& height)
{
    height = std::max(kBoxSize + 4, Font().tmHeight() + 2);
    vcl::TListBox::MeasureItem(index, height);
}

void TcxCheckListBox::Dispatch(vcl::TMessage& message)
{
    switch (message.Msg) {
    case WM_LBUTTONDOWN:
    // A fast second press arrives as a double click instead of a button-down, so both must toggle
    // or every other quick click would be lost.
    case WM_LBUTTONDBLCLK: {
        // The list selects the item first, so the pressed item is the
        // current one when its box changes.
        vcl::TListBox::Dispatch(message);
        if (HandleAllocated() && IsWindowEnabled(Handle()))
            toggleAt(POINT{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)});
        return;
    }
    default:
        break;
    }
    vcl::TListBox::Dispatch(message);
}

void TcxCheckListBox::KeyDown(WORD& key, vcl::TShiftState shift)
{
    // The base sees the key first and can zero it, in which case Space no longer toggles.
    vcl::TListBox::KeyDown(key, shift);
    if (key == VK_SPACE && shift == 0) {
        toggle(ItemIndex());
        key = 0;
    }
}

void TcxCheckListBox::KeyPress(wchar_t& key)
{
    vcl::TListBox::KeyPress(key);
    // The list would search for an item starting with a blank.
    if (key == L' ')
        key = 0;
}

void TcxCheckListBox::DrawItem(int index, const RECT& rect, vcl::TOwnerDrawState state)
{
    vcl::TCanvas& canvas = Canvas();
    // The brush arrives with the background meant for this item's state. It is kept for the text
    // part, while the box column gets the list's own colour, so a highlight covers the text only.
    const vcl::TColor textBrush = canvas.Brush.Color();
    canvas.Brush.setColor(Color());
    canvas.FillRect(RECT{rect.left, rect.top, rect.left + kTextLeft - 1, rect.bottom});
    if (index < 0 || index >= static_cast<int>(Items().size())) {
        canvas.FillRect(rect);
        return;
    }
    const int top = rect.top + (rect.bottom - rect.top - kBoxSize) / 2;
    drawCheckBox(Handle(), canvas.Handle(), RECT{rect.left + kBoxLeft, top, rect.left + kBoxLeft + kBoxSize, top + kBoxSize},
                 Checked(index), Enabled() && !(state & vcl::odDisabled));

    const std::wstring& text = Items()[static_cast<size_t>(index)];
    RECT textRect{rect.left + kTextLeft - 1, rect.top, rect.right, rect.bottom};
    canvas.Brush.setColor(textBrush);
    canvas.FillRect(textRect);
    // A selected item keeps the text colour the canvas came with, to match its background.
    if (!(state & vcl::odSelected))
        canvas.Font.setColor(Enabled() ? Font().Color() : vcl::clGrayText);
    RECT inner{textRect.left + 2, textRect.top, textRect.right - 2, textRect.bottom};
    SetBkMode(canvas.Handle(), TRANSPARENT);
    canvas.DrawText(text, inner, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (state & vcl::odFocused)
        DrawFocusRect(canvas.Handle(), &textRect);
}
