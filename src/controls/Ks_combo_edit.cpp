/*
 * Lets the user type into a memo while a list of suggestions hangs below or above it in its own
 * popup window. Everything that opens or closes the list goes through setDroppedDown, which keeps
 * the flag, the window and the events in step. Key messages go to the list first and then to the
 * edit, so the edit's key handling reads a selection that has already moved. A choice copies the
 * item's column 0 into the edit and then hands the focus on. Loss of focus, a moved edit or a
 * press elsewhere closes the list.
 */
#include "controls/Ks_combo_edit.h"

#include "controls/Cmpt_common.h"
#include "controls/Ks_editors_grid.h"
#include "platform/vcl/Work_area.h"

#include <algorithm>

namespace {

// The list inside the drop-down window: a press chooses, but neither the
// list nor its window takes the focus or the activation from the edit.
class DropDownList : public KS_list_box {
public:
    using KS_list_box::KS_list_box;

protected:
    void WndProc(vcl::TMessage& message) override
    {
        if (message.Msg == WM_MOUSEACTIVATE) {
            message.Result = MA_NOACTIVATE;
            return;
        }
        KS_list_box::WndProc(message);
    }
    void DefaultHandler(vcl::TMessage& message) override
    {
        // A native list box takes the focus while it handles a press, so that handling is left
        // out. The choice itself is made in listMouseDown, reached through OnMouseDown.
        if (message.Msg == WM_LBUTTONDOWN || message.Msg == WM_LBUTTONDBLCLK)
            return;
        KS_list_box::DefaultHandler(message);
    }
};

} // namespace

// ---- The window

KS_drop_down_window::KS_drop_down_window(KS_combo_edit* edit) : vcl::TCustomControl(edit), m_edit(edit)
{
    setVisible(false);
}

void KS_drop_down_window::CreateParams(vcl::TCreateParams& params)
{
    vcl::TCustomControl::CreateParams(params);
    // As a popup the window is not clipped to the form and can reach beyond its edge. The form's
    // root window becomes its owner.
    params.style &= ~static_cast<DWORD>(WS_CHILD | WS_VISIBLE);
    params.style |= WS_POPUP;
    params.exStyle |= WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
    params.wndParent = m_edit->HandleAllocated() ? GetAncestor(m_edit->Handle(), GA_ROOT) : nullptr;
}

void KS_drop_down_window::WndProc(vcl::TMessage& message)
{
    switch (message.Msg) {
    case WM_ACTIVATE:
        // The message is posted, not sent, so that the edit takes the focus back only after the
        // activation now in progress has ended.
        if (LOWORD(message.WParam) != WA_INACTIVE && m_edit->HandleAllocated())
            PostMessageW(m_edit->Handle(), MessageActivated, 0, 0);
        return;
    case WM_MOUSEACTIVATE:
        message.Result = MA_NOACTIVATE;
        return;
    case WM_ACTIVATEAPP:
        // Another program came to the front: a top-most list must not stay
        // over it.
        if (!message.WParam)
            m_edit->setDroppedDown(false);
        break;
    case WM_NCCALCSIZE:
        message.Result = 0; // the whole window is client area
        return;
    case vcl::CM_CANCELMODE:
        // LParam names the control that was pressed. A press in the hosted list must leave the
        // window up, or the choice could not be made.
        if (reinterpret_cast<vcl::TControl*>(message.LParam) != hosted)
            Hide();
        return;
    default:
        break;
    }
    vcl::TCustomControl::WndProc(message);
}

void KS_drop_down_window::Show()
{
    if (hosted) {
        hosted->setParent(this);
        hosted->setAlign(vcl::alClient);
        hosted->setVisible(true);
    }
    TControl::setVisible(true);
    // SWP_NOACTIVATE keeps the form active, so the caret stays in the edit while the list appears.
    SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void KS_drop_down_window::Hide()
{
    TControl::setVisible(false);
    if (HandleAllocated())
        ShowWindow(Handle(), SW_HIDE);
}

// ---- The edit

bool KS_combo_edit::inAutoComplete = false;

KS_combo_edit::KS_combo_edit(vcl::TComponent* owner) : KS_multi_edit(owner)
{
    // Both controls are created with the edit as their owner, so no code here deletes them. The
    // window comes first because the list needs it as parent.
    m_window = new KS_drop_down_window(this);
    m_list = new DropDownList(this);
    m_window->hosted = m_list;
    m_list->setParent(m_window);
    m_list->setAlign(vcl::alClient);
    m_list->setBorderStyle(vcl::bsSingle);
    m_list->setCtl3D(false);
    m_list->setStyle(vcl::lbOwnerDrawVariable);
    m_list->TabStop = false;
    m_list->OnMeasureItem = [this](vcl::TWinControl*, int index, int& height) { height = measureItem(index); };
    m_list->OnDrawItem = [this](vcl::TWinControl*, int index, const RECT& rect, vcl::TOwnerDrawState state) {
        drawItem(index, rect, state);
    };
    m_list->OnMouseDown = [this](vcl::TControl*, vcl::TMouseButton, vcl::TShiftState, int x, int y) {
        listMouseDown(x, y);
    };
    m_list->OnMouseMove = [this](vcl::TControl*, vcl::TShiftState, int x, int y) { listMouseMove(x, y); };
    m_list->OnMouseUp = [this](vcl::TControl*, vcl::TMouseButton, vcl::TShiftState, int, int) {
        if (Visible() && HandleAllocated())
            vcl::TWinControl::SetFocus();
    };
    Button->OnClick = [this](vcl::TComponent* sender) { buttonOnClick(sender); };
    m_separatorPen.reset(CreatePen(PS_DOT, 1, vcl::colorToRgb(vcl::clBtnFace)));
}

KS_combo_edit::~KS_combo_edit()
{
    // The owned window and list are destroyed after this body, in the base destructor. Clearing
    // the pointer keeps the window from reaching a list that went before it.
    m_window->hosted = nullptr;
}

void KS_combo_edit::buttonOnClick(vcl::TComponent*) { setDroppedDown(!m_droppedDown); }

void KS_combo_edit::setDroppedDown(bool open)
{
    // An edit without its button has no drop-down, so the request is ignored.
    if (!get_show_button())
        return;
    if (!open) {
        // Several messages may ask to close the same list; this test makes OnDropUp run once for
        // each opening.
        if (!m_droppedDown)
            return;
        // The flag falls before the window is hidden, so a focus or position message raised by the
        // hiding finds the list closed and does not come back here.
        m_droppedDown = false;
        m_window->Hide();
        if (OnDropUp)
            OnDropUp(this);
        return;
    }
    m_droppedDown = true;
    // The list is at least as wide as the edit. With the default minimum, an edit of 180 gets 250
    // and one of 400 gets 400.
    m_dropWidth = std::max(MinDropWidth, Width());
    m_list->setColor(Color());
    setDropDownPosition();
    SelectItem(getText());
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    ShowCursor(TRUE);
    // The window has been sized by now but is not shown yet.
    if (OnDropDown)
        OnDropDown(this);
    m_window->Show();
}

int KS_combo_edit::findItem(const std::wstring& text)
{
    if (text.empty())
        return -1;
    const int count = m_list->get_count();
    for (int i = 0; i < count; ++i) {
        const std::wstring& item = m_list->GetString(i, 0);
        // The match is a case-sensitive prefix and the first in list order wins. "Be" in "Alpha",
        // "Beta", "Bern" gives 1.
        if (item.size() >= text.size() && item.compare(0, text.size(), text) == 0)
            return i;
    }
    return -1;
}

bool KS_combo_edit::SelectItem(const std::wstring& text)
{
    const int i = findItem(text);
    // Text that matches no item leaves the list's selection as it was.
    if (i < 0)
        return false;
    m_list->setItemIndex(i);
    return true;
}

int KS_combo_edit::measureItem(int index)
{
    RECT r{0, 0, Width() - 6, 1000};
    HDC dc = GetDC(nullptr);
    const HGDIOBJ oldFont = SelectObject(dc, Font().Handle());
    // A virtual list gets one height for all rows, taken from a sample text, so no item has to be
    // fetched.
    if (m_list->Virtual()) {
        DrawTextW(dc, L"My", 2, &r, DT_CALCRECT | DT_SINGLELINE);
    } else {
        for (int col = 1; col < m_list->col_count(); ++col)
            r.right -= m_list->get_col_widths(col);
        // Column 0 wraps in what the other columns leave. At a width of 206 and columns of 50 and
        // 30 that is 200 - 80 = 120. The lower limit of 1 keeps the rectangle valid when they take
        // all the room.
        r.right = std::max(r.left + 1, r.right);
        const std::wstring text = m_list->GetString(index, 0);
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_WORDBREAK);
    }
    SelectObject(dc, oldFont);
    ReleaseDC(nullptr, dc);
    // The 6 pixels are the margins of 3 above and 3 below that drawItem leaves.
    return (r.bottom - r.top) + 6;
}

void KS_combo_edit::setDropDownPosition()
{
    POINT anchor{-1, Height() - 1};
    ::ClientToScreen(Handle(), &anchor);
    // The height follows the items actually there, up to DropDownCount: five items of 19 give 3 +
    // 95 = 98.
    const int n = std::min(DropDownCount, m_list->get_count());
    int h = 3;
    for (int i = 0; i < n; ++i)
        h += measureItem(i);
    RECT editRect{};
    GetWindowRect(Handle(), &editRect);
    // Within the work area of the edit's own monitor, not the desktop: a
    // second monitor or a task bar below would hide the list.
    const RECT work = vcl::workAreaOf(editRect);
    // The list goes below the edit if it fits, otherwise above it. With the anchor at 1000, an
    // edit 20 high, a list of 98 and a work area ending at 1040, 1098 is too low, so y becomes
    // 1000 - 20 - 98 = 882.
    int y = anchor.y;
    if (y + h > work.bottom)
        y = anchor.y - Height() - h;
    m_window->setBounds(anchor.x, y, m_dropWidth + 1, h);
    if (m_window->HandleAllocated())
        SetWindowPos(m_window->Handle(), HWND_TOPMOST, anchor.x, y, m_dropWidth + 1, h, SWP_NOACTIVATE);
}

void KS_combo_edit::drawItem(int index, const RECT& itemRect, vcl::TOwnerDrawState state)
{
    vcl::TCanvas& canvas = m_list->Canvas();
    HDC dc = canvas.Handle();
    vcl::TColor c = Color();
    // The colour starts as the edit's own and is passed by address, so that the list can give the
    // item another one.
    const std::wstring first = m_list->GetString(index, 0, &c);
    const bool selected = (state & vcl::odSelected) != 0;
    if (selected) {
        drawVertGradient(dc, itemRect, lightenColor(vcl::clHighlight, -20), lightenColor(vcl::clHighlight, 20));
    } else {
        drawVertGradient(dc, itemRect, lightenColor(c, -20), lightenColor(c, 20));
        const HGDIOBJ oldPen = SelectObject(dc, m_separatorPen.get());
        MoveToEx(dc, itemRect.left, itemRect.bottom - 1, nullptr);
        LineTo(dc, itemRect.right, itemRect.bottom - 1);
        SelectObject(dc, oldPen);
    }
    RECT r{itemRect.left + 3, itemRect.top + 3, itemRect.right, itemRect.bottom - 3};
    const UINT format = m_list->Virtual() ? DT_END_ELLIPSIS : DT_WORDBREAK;
    const HGDIOBJ oldFont = SelectObject(dc, Font().Handle());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, vcl::colorToRgb(selected ? vcl::clHighlightText : Font().Color()));
    // Columns are laid out from the right edge inwards, and column 0 gets the rest. With a right
    // edge of 200 and widths of 50 and 30, column 2 takes 170 to 200, column 1 takes 120 to 170,
    // and column 0 ends at 120.
    for (int col = m_list->col_count() - 1; col >= 1; --col) {
        RECT column = r;
        column.left = r.right - m_list->get_col_widths(col);
        const HGDIOBJ oldPen = SelectObject(dc, m_separatorPen.get());
        MoveToEx(dc, column.left, r.top - 2, nullptr);
        LineTo(dc, column.left, r.bottom + 2);
        SelectObject(dc, oldPen);
        std::wstring text = m_list->GetString(index, col, &c);
        RECT textRect{column.left + 3, column.top, column.right, column.bottom};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect, format);
        r.right = column.left;
    }
    std::wstring text = m_list->GetString(index, 0);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
    SelectObject(dc, oldFont);
}

void KS_combo_edit::Change()
{
    const std::wstring text = getText();
    // Only a key that can add text leads to completion. After Delete or Backspace the completion
    // would put back what was just removed, and with lastKey at 0 no key has been pressed since
    // the last completion.
    if (AutoComplete && !inAutoComplete && lastKey != 0 && lastKey != VK_DELETE && lastKey != VK_BACK &&
        lastKey != VK_RETURN && !text.empty()) {
        inAutoComplete = true;
        const int i = findItem(text);
        if (i >= 0) {
            lastKey = 0;
            // The guard clears the flag even if setting the text throws. The flag is static, so
            // one left set would stop completion in every combo edit.
            struct Reset {
                ~Reset() { inAutoComplete = false; }
            } reset;
            const std::wstring item = m_list->GetString(i, 0);
            setText(item);
            // The added part is selected so that the next key replaces it. "Be" completed to
            // "Beta" gives start 2 and length 2, which selects "ta".
            setSelStart(static_cast<int>(text.size()));
            setSelLength(static_cast<int>(item.size() - text.size()));
            // Cleared by hand as well, because the row height update below should run with the
            // completion already over.
            inAutoComplete = false;
            if (KS_editors_grid* grid = gridCapability.get_grid(); grid && Visible())
                grid->UpdateRowHeight(grid->Row(), true);
            return;
        }
        inAutoComplete = false;
    }
    KS_multi_edit::Change();
}

void KS_combo_edit::takeFocusAfterChoice()
{
    // Inside a grid the choice can end the edit: a made-up Enter is handed to the grid side.
    if (gridCapability.bound() && ExitAfterCloseUp) {
        WORD enter = VK_RETURN;
        gridCapability.key_down(enter, 0); // the grid takes the focus back, as after Enter
    } else if (Visible()) {
        vcl::TWinControl::SetFocus();
    }
}

void KS_combo_edit::KeyDown(WORD& key, vcl::TShiftState shift)
{
    // Change reads this to tell typing from deleting, so it is stored before any handling of the
    // key.
    lastKey = key;
    if (m_droppedDown && m_list->get_count() > 0) {
        switch (key) {
        case VK_RETURN:
            takeFocusAfterChoice();
            setDroppedDown(false);
            // The Enter that took the item is used up here; otherwise it would also reach the
            // edit's own key handling.
            key = 0;
            return;
        case VK_PRIOR:
        case VK_NEXT:
        case VK_END:
        case VK_HOME:
        case VK_UP:
        case VK_DOWN:
            // WndProc has already passed this key to the list, so ItemIndex is the new item, not
            // the one the user is leaving.
            if (const int i = m_list->ItemIndex(); i >= 0) {
                setText(m_list->GetString(i, 0));
                SelectAll();
            }
            break;
        default:
            break;
        }
    }
    KS_multi_edit::KeyDown(key, shift);
}

void KS_combo_edit::listMouseMove(int x, int y)
{
    // Windows can send a mouse move although the pointer stands still, for example when a window
    // appears under it. Without this test such a message would undo a selection made with the
    // keys.
    if (x == lastMouseX && y == lastMouseY)
        return;
    lastMouseX = x;
    lastMouseY = y;
    if (const int i = m_list->ItemAtPos(POINT{x, y}); i >= 0 && i != m_list->ItemIndex())
        m_list->setItemIndex(i);
}

void KS_combo_edit::listMouseDown(int x, int y)
{
    const int i = m_list->ItemAtPos(POINT{x, y});
    if (i < 0)
        return;
    // The text is set before the focus moves on, so that a grid ending the edit finds the chosen
    // item in it.
    setText(m_list->GetString(i, 0));
    SelectAll();
    takeFocusAfterChoice();
    setDroppedDown(false);
}

void KS_combo_edit::DoEnter()
{
    if (AutoDropDown)
        setDroppedDown(true);
    KS_multi_edit::DoEnter();
}

void KS_combo_edit::DoExit()
{
    // The list closes first, so OnDropUp comes before the exit code of the base.
    setDroppedDown(false);
    KS_multi_edit::DoExit();
}

void KS_combo_edit::WndProc(vcl::TMessage& message)
{
    switch (message.Msg) {
    case WM_MOUSEWHEEL:
        // The open list scrolls; a closed one leaves the wheel to the edit's
        // owners (the grid it edits in).
        if (!m_droppedDown)
            break;
        // The high word is a signed distance: -120 scrolls one line down, 120 one line up. The
        // size of the distance is not used.
        SendMessageW(m_list->Handle(), WM_VSCROLL,
                     static_cast<short>(HIWORD(message.WParam)) < 0 ? SB_LINEDOWN : SB_LINEUP, 0);
        return;
    case WM_KEYDOWN:
        // The list gets the key even while closed. The break lets the edit handle it afterwards,
        // with the selection already moved.
        SendMessageW(m_list->Handle(), WM_KEYDOWN, message.WParam, message.LParam);
        break;
    default:
        break;
    }
    KS_multi_edit::WndProc(message);
    switch (message.Msg) {
    case WM_SIZE:
        if (m_droppedDown)
            setDropDownPosition();
        break;
    case WM_WINDOWPOSCHANGED:
        // A list left open would stay at the old place on the screen when the edit moves.
        if (m_droppedDown)
            setDroppedDown(false);
        break;
    case WM_KILLFOCUS: {
        // The focus went to another control or window, or the form lost the
        // activation (which moves no focus within the form, so no exit runs).
        const HWND to = reinterpret_cast<HWND>(message.WParam);
        const HWND list = m_window->HandleAllocated() ? m_window->Handle() : nullptr;
        // The list stays open only if the focus went to its own window or a child of it. A null
        // handle counts as leaving.
        if (m_droppedDown && !(to && list && (to == list || IsChild(list, to))))
            setDroppedDown(false);
        break;
    }
    case KS_drop_down_window::MessageActivated:
        if (Visible())
            vcl::TWinControl::SetFocus();
        break;
    case vcl::CM_CANCELMODE:
        if (m_droppedDown && reinterpret_cast<vcl::TControl*>(message.LParam) != m_list) {
            setDroppedDown(false);
            if (Visible())
                vcl::TWinControl::SetFocus();
        }
        break;
    default:
        break;
    }
}
