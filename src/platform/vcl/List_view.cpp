/*
 * Keeps the rows, the selection and the state images in the object and mirrors them into a system
 * list view while a window exists. Before that, changes touch only the members; WM_CREATE then
 * runs fill, which replays columns, images, rows and selection. Later row changes go to both
 * sides, and LVN_ITEMCHANGED carries selection changes from the window back into m_selected. A
 * row's index is the only link between the two, so m_items and the window's rows must keep the
 * same order.
 */
#include "platform/vcl/List_view.h"

#include "platform/vcl/Colors.h"
#include "platform/vcl/Messages.h"

#include <windowsx.h>

#include <algorithm>

namespace vcl {

TListView::TListView(TComponent* owner) : TWinControl(owner)
{
    m_bounds = RECT{0, 0, 250, 150};
    TabStop = true;
    setColor(0xFFFFFF);
}

TListView::~TListView()
{
    if (m_stateImages)
        ImageList_Destroy(m_stateImages);
}

void TListView::CreateParams(TCreateParams& params)
{
    // The class is registered by the common controls on request.
    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&classes);
    // The base runs first, so that the class name and the style bits set below have the last word.
    TWinControl::CreateParams(params);
    params.winClassName = WC_LISTVIEWW;
    params.style |= LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | WS_TABSTOP;
    params.exStyle |= WS_EX_CLIENTEDGE;
}

void TListView::setStateImages(HIMAGELIST images)
{
    if (m_stateImages)
        ImageList_Destroy(m_stateImages);
    // The view holds a duplicate, so the caller may destroy its own list at once. Null leaves the
    // view without state images.
    m_stateImages = images ? ImageList_Duplicate(images) : nullptr;
    if (HandleAllocated())
        ListView_SetImageList(Handle(), m_stateImages, LVSIL_STATE);
}

int TListView::addItem(const TListItem& item)
{
    // Stored before the window hears of it, because putItem reads the row back from m_items.
    m_items.push_back(item);
    const int index = itemCount() - 1;
    if (HandleAllocated())
        putItem(index, true);
    return index;
}

void TListView::clearItems()
{
    m_items.clear();
    m_selected = -1;
    if (HandleAllocated())
        ListView_DeleteAllItems(Handle());
}

const TListItem* TListView::item(int index) const
{
    return index >= 0 && index < itemCount() ? &m_items[static_cast<size_t>(index)] : nullptr;
}

void TListView::setItem(int index, const TListItem& item)
{
    if (index < 0 || index >= itemCount())
        return;
    m_items[static_cast<size_t>(index)] = item;
    if (HandleAllocated())
        putItem(index, false);
}

void TListView::setSelected(int index)
{
    // An index outside the list, such as -1 or the item count itself, means no selection.
    m_selected = index >= 0 && index < itemCount() ? index : -1;
    if (!HandleAllocated())
        return;
    ListView_SetItemState(Handle(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (m_selected >= 0) {
        ListView_SetItemState(Handle(), m_selected, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_EnsureVisible(Handle(), m_selected, FALSE);
    }
}

RECT TListView::itemRect(int index) const
{
    RECT r{0, 0, 0, 0};
    if (HandleAllocated() && index >= 0 && index < itemCount())
        ListView_GetItemRect(const_cast<TListView*>(this)->Handle(), index, &r, LVIR_BOUNDS);
    return r;
}

int TListView::headerHeight() const
{
    if (!HandleAllocated())
        return 0;
    HWND header = ListView_GetHeader(const_cast<TListView*>(this)->Handle());
    RECT r{0, 0, 0, 0};
    // Screen coordinates will do, since only the distance between two edges is used. Without a
    // header the rectangle stays zero, and so does the height.
    if (header)
        GetWindowRect(header, &r);
    return r.bottom - r.top;
}

int TListView::hitTest(int x, int y, HitPart& part) const
{
    part = hpNowhere;
    if (!HandleAllocated())
        return -1;
    LVHITTESTINFO info{};
    info.pt = POINT{x, y};
    const int index = ListView_SubItemHitTest(const_cast<TListView*>(this)->Handle(), &info);
    if (index < 0 || index >= itemCount())
        return -1;
    // The state icon's flag shares its value with LVHT_ABOVE, so it can be read this way only
    // after a row was found. A hit elsewhere on the row answers the index with hpNowhere.
    if (info.flags & LVHT_ONITEMSTATEICON)
        part = hpStateIcon;
    else if (info.flags & (LVHT_ONITEMLABEL | LVHT_ONITEMICON))
        part = hpLabel;
    return index;
}

// Writes row index of m_items into the window, as a new row or over the existing one. The callers
// make sure that the window exists and the index is valid.
void TListView::putItem(int index, bool insert)
{
    const TListItem& source = m_items[static_cast<size_t>(index)];
    LVITEMW entry{};
    entry.mask = LVIF_TEXT | LVIF_STATE;
    entry.iItem = index;
    entry.pszText = const_cast<wchar_t*>(source.Caption.c_str());
    entry.stateMask = LVIS_STATEIMAGEMASK;
    // The control counts state images from 1 and takes 0 as none, with the number held from bit 12
    // up: StateIndex -1 gives 0, and StateIndex 0 gives 1, stored as 0x1000.
    entry.state = INDEXTOSTATEIMAGEMASK(source.StateIndex + 1);
    if (insert)
        ListView_InsertItem(Handle(), &entry);
    else
        ListView_SetItem(Handle(), &entry);
    // An insertion takes only the first column's text, so the second column needs a call of its
    // own.
    ListView_SetItemText(Handle(), index, 1, const_cast<wchar_t*>(source.SubItem.c_str()));
    // The state image is set after the insertion, which may reset it.
    ListView_SetItemState(Handle(), index, INDEXTOSTATEIMAGEMASK(source.StateIndex + 1), LVIS_STATEIMAGEMASK);
}

void TListView::fill()
{
    HWND list = Handle();
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    const COLORREF background = colorToRgb(Color());
    ListView_SetBkColor(list, background);
    ListView_SetTextBkColor(list, background);
    // Columns come before the rows, whose second text needs a column to go into.
    for (size_t i = 0; i < Columns.size(); ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = const_cast<wchar_t*>(Columns[i].Caption.c_str());
        column.cx = Columns[i].Width;
        ListView_InsertColumn(list, static_cast<int>(i), &column);
    }
    if (m_stateImages)
        ListView_SetImageList(list, m_stateImages, LVSIL_STATE);
    for (int i = 0; i < itemCount(); ++i)
        putItem(i, true);
    fitAutoColumn();
    // Last, because a row can be selected only once it has been inserted.
    if (m_selected >= 0)
        setSelected(m_selected);
}

// Gives the last column marked AutoSize the client width that the fixed columns leave, but at
// least 20. With a client width of 300 and fixed columns of 100 and 60 it gets 140.
void TListView::fitAutoColumn()
{
    int fixed = 0;
    int automatic = -1;
    for (size_t i = 0; i < Columns.size(); ++i) {
        if (Columns[i].AutoSize)
            automatic = static_cast<int>(i);
        else
            fixed += Columns[i].Width;
    }
    if (automatic < 0 || !HandleAllocated())
        return;
    RECT client{};
    GetClientRect(Handle(), &client);
    const int width = std::max<int>(20, client.right - fixed);
    ListView_SetColumnWidth(Handle(), automatic, width);
}

void TListView::customDraw(TMessage& message)
{
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(message.LParam);
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
        // Without this answer the control would not send the stage for each item, and
        // OnCustomDrawItem would not be called.
        message.Result = CDRF_NOTIFYITEMDRAW;
    } else if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        const int index = static_cast<int>(draw->nmcd.dwItemSpec);
        // The handler gets clrText by reference, so a colour it sets goes straight into the
        // structure the control draws from.
        if (OnCustomDrawItem && index >= 0 && index < itemCount())
            OnCustomDrawItem(this, index, draw->clrText);
        message.Result = CDRF_DODEFAULT;
    } else {
        message.Result = CDRF_DODEFAULT;
    }
}

void TListView::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_CREATE:
        TWinControl::Dispatch(message);
        fill();
        return;
    case WM_SIZE:
        TWinControl::Dispatch(message);
        fitAutoColumn();
        return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // Selected here, without the system's drag detection, which would
        // swallow the release that the owner waits for.
        if (CanFocus())
            ::SetFocus(Handle());
        HitPart part;
        const int index = hitTest(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam), part);
        if (index >= 0)
            setSelected(index);
        // This message reaches neither the base nor the control's own handling, so MouseDown is
        // called by hand. A double click counts as a plain press.
        MouseDown(mbLeft, shiftFromMouseKeys(message.WParam), GET_X_LPARAM(message.LParam),
                  GET_Y_LPARAM(message.LParam));
        return;
    }
    case CN_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
        if (header->code == NM_CUSTOMDRAW) {
            customDraw(message);
            return;
        }
        if (header->code == LVN_ITEMCHANGED) {
            const auto* change = reinterpret_cast<const NMLISTVIEW*>(message.LParam);
            // The exclusive or lets only a flip of the selected bit through; a change of focus or
            // state image alone raises no event.
            if ((change->uChanged & LVIF_STATE) && ((change->uOldState ^ change->uNewState) & LVIS_SELECTED)) {
                const bool selected = (change->uNewState & LVIS_SELECTED) != 0;
                // A row that loses the selection clears m_selected only if it is the one recorded:
                // when m_selected is already 5, a notice that row 2 was deselected leaves it at 5.
                if (selected)
                    m_selected = change->iItem;
                else if (m_selected == change->iItem)
                    m_selected = -1;
                if (OnSelectItem)
                    OnSelectItem(this, change->iItem, selected);
            }
            return;
        }
        TWinControl::Dispatch(message);
        return;
    }
    default:
        TWinControl::Dispatch(message);
    }
}

} // namespace vcl
