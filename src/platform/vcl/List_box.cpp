/*
 * Wraps the system LISTBOX so that its contents outlast the window. Strings are kept in m_items
 * beside the window's own copy; selection and scroll position are read from the window while there
 * is one and from fields otherwise. WM_DESTROY saves these two and WM_CREATE puts all three back,
 * which lets the style setters simply recreate the window. Owner drawing arrives as CN_MEASUREITEM
 * and CN_DRAWITEM.
 */
#include "platform/vcl/List_box.h"

#include <algorithm>

namespace vcl {

namespace {

// The parent finds an owner-drawn child's measuring question by control id,
// so every list gets an id of its own.
int nextControlId()
{
    static int id = 0x6000;
    return ++id;
}

} // namespace

TListBox::TListBox(TComponent* owner) : TWinControl(owner)
{
    setColor(clWindow);
    TabStop = true;
    m_bounds = RECT{0, 0, 121, 97};
}

void TListBox::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.winClassName = L"LISTBOX";
    params.style |= WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_TABSTOP;
    if (m_sorted)
        params.style |= LBS_SORT;
    // Owner-drawn lists still keep their strings here; a list without them
    // takes LBS_HASSTRINGS off itself.
    if (m_style == lbOwnerDrawFixed)
        params.style |= LBS_OWNERDRAWFIXED | LBS_HASSTRINGS;
    else if (m_style == lbOwnerDrawVariable)
        params.style |= LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS;
    if (m_borderStyle == bsSingle) {
        if (m_ctl3D)
            params.exStyle |= WS_EX_CLIENTEDGE;
        else
            params.style |= WS_BORDER;
    }
}

void TListBox::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_NCCREATE:
        // The id must be in place this early: a fixed owner-drawn list asks its parent for the
        // item height while it is still being created.
        SetWindowLongPtrW(Handle(), GWLP_ID, nextControlId());
        break;
    case WM_CREATE:
        // The system control must finish its own creation before it takes strings. Selection comes
        // before scroll position, because LB_SETCURSEL scrolls the chosen item into view and could
        // undo the top index.
        TWinControl::Dispatch(message);
        restoreItems();
        if (m_itemIndex >= 0)
            SendMessageW(Handle(), LB_SETCURSEL, static_cast<WPARAM>(m_itemIndex), 0);
        if (m_topIndex > 0)
            SendMessageW(Handle(), LB_SETTOPINDEX, static_cast<WPARAM>(m_topIndex), 0);
        return;
    case WM_DESTROY:
        // Saved while the window can still answer. With nothing selected LB_GETCURSEL gives -1,
        // which WM_CREATE skips.
        m_itemIndex = static_cast<int>(SendMessageW(Handle(), LB_GETCURSEL, 0, 0));
        m_topIndex = static_cast<int>(SendMessageW(Handle(), LB_GETTOPINDEX, 0, 0));
        break;
    case CN_COMMAND:
        if (HIWORD(message.WParam) == LBN_SELCHANGE && OnClick)
            OnClick(this);
        return;
    case CN_DRAWITEM:
        return drawItemMessage(message);
    case CN_MEASUREITEM: {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(message.LParam);
        // m_itemHeight is a proposal that MeasureItem() may change; the result is held to 1 to
        // 255, so 0 becomes 1 and 400 becomes 255.
        int height = m_itemHeight;
        MeasureItem(static_cast<int>(static_cast<int32_t>(item->itemID)), height);
        item->itemHeight = static_cast<UINT>(std::clamp(height, 1, 255));
        message.Result = 1;
        return;
    }
    default:
        break;
    }
    TWinControl::Dispatch(message);
}

void TListBox::restoreItems()
{
    for (const std::wstring& item : m_items)
        SendMessageW(Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
}

void TListBox::drawItemMessage(TMessage& message)
{
    auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(message.LParam);
    TOwnerDrawState state = 0;
    if (item->itemState & ODS_SELECTED)
        state |= odSelected;
    if (item->itemState & ODS_DISABLED)
        state |= odDisabled;
    if (item->itemState & ODS_FOCUS)
        state |= odFocused;
    m_canvas.setHandle(item->hDC);
    // The DC is lent for this message only, so the canvas must let go of it on every way out, an
    // exception from OnDrawItem included.
    struct Release {
        TCanvas& canvas;
        ~Release() { canvas.setHandle(nullptr); }
    } release{m_canvas};
    m_canvas.Font.Assign(Font());
    if (state & odSelected) {
        m_canvas.Brush.setColor(clHighlight);
        m_canvas.Font.setColor(clHighlightText);
    } else {
        m_canvas.Brush.setColor(Color());
    }
    // An empty list with the focus is drawn with itemID 0xFFFFFFFF, which the casts turn into -1;
    // DrawItem() then only fills the background.
    const int index = static_cast<int>(static_cast<int32_t>(item->itemID));
    if (OnDrawItem)
        OnDrawItem(this, index, item->rcItem, state);
    else
        DrawItem(index, item->rcItem, state);
    message.Result = 1;
}

void TListBox::DrawItem(int index, const RECT& rect, TOwnerDrawState)
{
    m_canvas.FillRect(rect);
    if (index >= 0 && index < static_cast<int>(m_items.size()))
        m_canvas.TextOut(rect.left + 2, rect.top, m_items[static_cast<size_t>(index)]);
}

void TListBox::MeasureItem(int index, int& height)
{
    if (OnMeasureItem)
        OnMeasureItem(this, index, height);
}

void TListBox::setStyle(TListBoxStyle value)
{
    if (value == m_style)
        return;
    // The list box takes this style only at creation, so a live window is made anew and
    // CreateParams() applies the value.
    m_style = value;
    if (HandleAllocated())
        RecreateWnd();
}

void TListBox::setSorted(bool value)
{
    if (value == m_sorted)
        return;
    m_sorted = value;
    if (HandleAllocated())
        RecreateWnd();
}

void TListBox::setBorderStyle(TBorderStyle value)
{
    if (value == m_borderStyle)
        return;
    m_borderStyle = value;
    if (HandleAllocated())
        RecreateWnd();
}

void TListBox::setCtl3D(bool value)
{
    if (value == m_ctl3D)
        return;
    m_ctl3D = value;
    if (HandleAllocated())
        RecreateWnd();
}

void TListBox::setItemHeight(int value)
{
    m_itemHeight = value;
    // Index 0 sets one height for the whole list here; with variable heights it would change the
    // first item alone.
    if (HandleAllocated() && m_style != lbOwnerDrawVariable)
        SendMessageW(Handle(), LB_SETITEMHEIGHT, 0, MAKELPARAM(value, 0));
}

void TListBox::setItems(const std::vector<std::wstring>& items)
{
    ClearItems();
    for (const std::wstring& item : items)
        AddItem(item);
}

void TListBox::AddItem(const std::wstring& item)
{
    m_items.push_back(item);
    if (HandleAllocated())
        SendMessageW(Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
}

void TListBox::ClearItems()
{
    m_items.clear();
    m_itemIndex = -1;
    m_topIndex = 0;
    ResetContent();
}

// Empties the window alone; m_items stays and would fill the next window, so ClearItems() is the
// call that drops the strings as well.
void TListBox::ResetContent()
{
    if (HandleAllocated())
        SendMessageW(Handle(), LB_RESETCONTENT, 0, 0);
}

int TListBox::ItemCount()
{
    if (!HandleAllocated())
        return static_cast<int>(m_items.size());
    return static_cast<int>(SendMessageW(Handle(), LB_GETCOUNT, 0, 0));
}

int TListBox::ItemIndex()
{
    if (!HandleAllocated())
        return m_itemIndex;
    return static_cast<int>(SendMessageW(Handle(), LB_GETCURSEL, 0, 0));
}

void TListBox::setItemIndex(int index)
{
    // An index of -1 clears the selection. LB_SETCURSEL sends no LBN_SELCHANGE, so OnClick does
    // not fire for a change made in code.
    m_itemIndex = index;
    if (HandleAllocated())
        SendMessageW(Handle(), LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

int TListBox::TopIndex()
{
    if (!HandleAllocated())
        return m_topIndex;
    return static_cast<int>(SendMessageW(Handle(), LB_GETTOPINDEX, 0, 0));
}

void TListBox::setTopIndex(int index)
{
    m_topIndex = index;
    if (HandleAllocated())
        SendMessageW(Handle(), LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
}

int TListBox::ItemAtPos(POINT point)
{
    const LRESULT r = SendMessageW(Handle(), LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y));
    // The high word is nonzero for a point outside the client area, while the low word still names
    // the nearest item: 0x00010004 gives -1, 0x00000004 gives 4.
    if (HIWORD(r) != 0)
        return -1;
    return static_cast<int>(LOWORD(r));
}

RECT TListBox::ItemRect(int index)
{
    RECT r{};
    SendMessageW(Handle(), LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    return r;
}

} // namespace vcl
