/*
 * Wraps the system's edit, combo box and button window classes, and adds a label that paints
 * itself on a canvas. Properties live in fields so that they hold without a window: CreateParams
 * turns them into window styles, and setters update the field, then message the live window or
 * have it recreated where the style is fixed at creation. Messages arrive in Dispatch, where
 * reflected notifications become virtual calls such as Change and Clicked, which lead on to the
 * events. The combo box also replaces the window procedure of its edit part, so that keys typed
 * there travel through the combo first.
 */
#include "platform/vcl/Std_controls.h"

#include <windowsx.h>

#include <algorithm>

namespace vcl {

// ---- TCustomEdit

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner)
{
    setColor(clWindow);
    TabStop = true;
    m_bounds = RECT{0, 0, 121, 21};
}

void TCustomEdit::CreateParams(TCreateParams& params)
{
    // The base class fills in the parameters first; the lines after it override or add to them.
    TWinControl::CreateParams(params);
    params.winClassName = L"EDIT";
    params.style |= ES_AUTOHSCROLL | WS_TABSTOP;
    if (m_readOnly)
        params.style |= ES_READONLY;
    if (m_borderStyle == bsSingle) {
        if (m_ctl3D)
            params.exStyle |= WS_EX_CLIENTEDGE;
        else
            params.style |= WS_BORDER;
    }
}

void TCustomEdit::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case CN_COMMAND:
        // Of the edit's notifications only EN_CHANGE is acted on, and none goes on to the base
        // class.
        if (HIWORD(message.WParam) == EN_CHANGE)
            Change();
        return;
    case CM_ENTER:
        // GetKeyState is negative while the button is down. Entering with a click thus keeps the
        // caret where the click puts it, while entering with the keyboard selects the whole text.
        if (AutoSelect && HandleAllocated() && (GetKeyState(VK_LBUTTON) >= 0))
            SelectAll();
        break;
    case WM_NCDESTROY:
        break;
    default:
        break;
    }
    TWinControl::Dispatch(message);
    // No length (0) lifts the system's default limit of some 30 000
    // characters, past which typing into a longer text is refused.
    if (message.Msg == WM_CREATE || (message.Msg == WM_SETFONT && HandleAllocated()))
        SendMessageW(Handle(), EM_LIMITTEXT, static_cast<WPARAM>(m_maxLength), 0);
}

void TCustomEdit::Change()
{
    if (OnChange)
        OnChange(this);
}

void TCustomEdit::setReadOnly(bool value)
{
    // The field serves windows created later, through CreateParams; the message changes the live
    // one without recreating it.
    m_readOnly = value;
    if (HandleAllocated())
        SendMessageW(Handle(), EM_SETREADONLY, value, 0);
}

void TCustomEdit::setMaxLength(int value)
{
    // Negative lengths become 0, which stands for no limit.
    m_maxLength = std::max(0, value);
    if (HandleAllocated())
        SendMessageW(Handle(), EM_LIMITTEXT, static_cast<WPARAM>(m_maxLength), 0);
}

void TCustomEdit::setCtl3D(bool value)
{
    if (value == m_ctl3D)
        return;
    // Both kinds of border are chosen in CreateParams, so the change shows only in a new window.
    m_ctl3D = value;
    RecreateWnd();
}

void TCustomEdit::setBorderStyle(TBorderStyle value)
{
    if (value == m_borderStyle)
        return;
    m_borderStyle = value;
    RecreateWnd();
}

// Answers in positions of the text, not of the window, by way of textPosition; without a window
// the position mapped is 0.
int TCustomEdit::SelStart()
{
    DWORD start = 0;
    if (HandleAllocated())
        SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
    return textPosition(static_cast<int>(start));
}

int TCustomEdit::SelLength()
{
    DWORD start = 0;
    DWORD end = 0;
    if (HandleAllocated())
        SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // Each end is mapped on its own, because a length in the window may include characters the
    // text lacks. If a subclass shows "12-34" for "1234", a selection from 0 to 4 maps to 0 and 3,
    // so the length is 3.
    return start == end ? 0 : textPosition(static_cast<int>(end)) - textPosition(static_cast<int>(start));
}

void TCustomEdit::setSelStart(int value)
{
    if (HandleAllocated()) {
        const int at = windowPosition(value);
        // Equal ends place the caret and drop the selection, so a caller who wants both must call
        // setSelStart before setSelLength.
        SendMessageW(Handle(), EM_SETSEL, static_cast<WPARAM>(at), at);
    }
}

void TCustomEdit::setSelLength(int value)
{
    if (HandleAllocated()) {
        DWORD start = 0;
        SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
        // The length is added in text positions and the sum mapped back to the window. With the
        // default mapping, start 3 and length 4 select 3 to 7.
        const int end = windowPosition(textPosition(static_cast<int>(start)) + value);
        SendMessageW(Handle(), EM_SETSEL, static_cast<WPARAM>(start), end);
    }
}

std::wstring TCustomEdit::SelText()
{
    const std::wstring text = Text();
    // The start is limited to the text's size because substr throws beyond it; a count that is too
    // long is cut by substr itself.
    const auto start = static_cast<size_t>(std::min<int>(SelStart(), static_cast<int>(text.size())));
    return text.substr(start, static_cast<size_t>(std::max(0, SelLength())));
}

// Replaces the selection, or inserts at the caret if there is none, and TRUE lets the user undo
// it. Without a window it does nothing.
void TCustomEdit::setSelText(const std::wstring& text)
{
    if (HandleAllocated())
        SendMessageW(Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
}

void TCustomEdit::SelectAll()
{
    // 0 and -1 are the edit control's way to name the whole text.
    if (HandleAllocated())
        SendMessageW(Handle(), EM_SETSEL, 0, -1);
}

bool TCustomEdit::Modified()
{
    // Typing sets the window's own flag, so the field is refreshed from it; without a window the
    // last known value is the answer.
    if (HandleAllocated())
        m_modified = SendMessageW(Handle(), EM_GETMODIFY, 0, 0) != 0;
    return m_modified;
}

void TCustomEdit::setModified(bool value)
{
    m_modified = value;
    if (HandleAllocated())
        SendMessageW(Handle(), EM_SETMODIFY, value, 0);
}

// ---- TCustomMemo

TCustomMemo::TCustomMemo(TComponent* owner) : TCustomEdit(owner) { m_bounds = RECT{0, 0, 185, 89}; }

void TCustomMemo::CreateParams(TCreateParams& params)
{
    TCustomEdit::CreateParams(params);
    // In a multiline edit ES_AUTOHSCROLL turns word wrap off, so the style inherited from the
    // single-line edit is removed and comes back only when wrapping is not wanted.
    params.style &= ~static_cast<DWORD>(ES_AUTOHSCROLL);
    params.style |= ES_MULTILINE | ES_AUTOVSCROLL;
    if (WantReturns)
        params.style |= ES_WANTRETURN;
    if (!m_wordWrap)
        params.style |= ES_AUTOHSCROLL;
    if (m_scrollBars == ssVertical || m_scrollBars == ssBoth)
        params.style |= WS_VSCROLL;
    // Wrapped text never runs past the right edge, so ssBoth with word wrap gives the vertical bar
    // alone.
    if ((m_scrollBars == ssHorizontal || m_scrollBars == ssBoth) && !m_wordWrap)
        params.style |= WS_HSCROLL;
}

void TCustomMemo::Dispatch(TMessage& message)
{
    // Runs first so that Result already holds the answer to WM_GETDLGCODE, whose bits are then
    // adjusted.
    TCustomEdit::Dispatch(message);
    if (message.Msg == WM_GETDLGCODE) {
        if (WantTabs)
            message.Result |= DLGC_WANTTAB;
        else
            message.Result &= ~static_cast<LRESULT>(DLGC_WANTTAB);
        // Giving up the claim on all keys leaves Return free to act as a dialog key.
        if (!WantReturns)
            message.Result &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS);
    }
}

void TCustomMemo::KeyPress(wchar_t& key)
{
    TCustomEdit::KeyPress(key);
    if (key == L'\r' && !WantReturns)
        key = 0;
}

// Splits at "\r\n", a lone "\r" or a lone "\n". A break ends a line and does not begin another:
// "a\r\nb\r\n" gives "a" and "b", while "a\r\n\r\nb" has an empty line in the middle. Empty text
// gives no lines.
std::vector<std::wstring> TCustomMemo::Lines() const
{
    const std::wstring text = Text();
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of(L"\r\n", start);
        if (end == std::wstring::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // The pair counts as one break; otherwise the "\n" would add an empty line.
        if (text[end] == L'\r' && end + 1 < text.size() && text[end + 1] == L'\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

void TCustomMemo::setLines(const std::vector<std::wstring>& lines)
{
    std::wstring text;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Breaks go between lines only, so "a" and "b" become "a\r\nb".
        if (i)
            text += L"\r\n";
        text += lines[i];
    }
    setText(text);
}

void TCustomMemo::setWordWrap(bool value)
{
    if (value == m_wordWrap)
        return;
    // Wrapping depends on ES_AUTOHSCROLL, which an edit control takes only at creation.
    m_wordWrap = value;
    RecreateWnd();
}

void TCustomMemo::setScrollBars(TScrollStyle value)
{
    if (value == m_scrollBars)
        return;
    m_scrollBars = value;
    RecreateWnd();
}

// ---- TComboBox

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner)
{
    setColor(clWindow);
    TabStop = true;
    m_bounds = RECT{0, 0, 145, 21};
}

// The height requested is that of the closed control plus room for the open list: with the default
// sizes, 21 + 8 * 16 + 2 = 151 pixels.
void TComboBox::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.winClassName = L"COMBOBOX";
    params.style |= WS_VSCROLL | CBS_AUTOHSCROLL | CBS_HASSTRINGS | WS_TABSTOP;
    params.style &= ~static_cast<DWORD>(WS_CLIPCHILDREN);
    switch (m_style) {
    case csDropDown:
        params.style |= CBS_DROPDOWN;
        break;
    case csSimple:
        params.style |= CBS_SIMPLE;
        break;
    case csDropDownList:
        params.style |= CBS_DROPDOWNLIST;
        break;
    // The owner-drawn styles build on the drop-down list, so they have no edit part to type in.
    case csOwnerDrawFixed:
        params.style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED;
        break;
    case csOwnerDrawVariable:
        params.style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE;
        break;
    }
    // The window's height includes the list's.
    params.height = Height() + DropDownCount * ItemHeight + 2;
}

void TComboBox::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_CREATE:
        // The window has to be set up before it can take items. The loop and the selection after
        // it then refill it from the fields, which is how both survive a recreated window; the
        // items must come first, or the index would point at nothing.
        TWinControl::Dispatch(message);
        for (const std::wstring& item : m_items)
            SendMessageW(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
        // A selected item wins over a stored text. TControl::Text() is named outright because this
        // class's Text() would look for a selected item here, as the window exists but m_edit is
        // not yet set.
        if (m_itemIndex >= 0)
            SendMessageW(Handle(), CB_SETCURSEL, static_cast<WPARAM>(m_itemIndex), 0);
        else if (!TControl::Text().empty())
            SetWindowTextW(Handle(), TControl::Text().c_str());
        subclassEdit();
        return;
    case CN_COMMAND:
        return commandMessage(message);
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
        // The edit part and the list ask the combo box itself.
        message.Result = Perform(CN_BASE + message.Msg, message.WParam, message.LParam);
        return;
    case CN_DRAWITEM:
        return drawItemMessage(message);
    case CN_MEASUREITEM: {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(message.LParam);
        int height = ItemHeight;
        MeasureItem(static_cast<int>(static_cast<int32_t>(item->itemID)), height);
        // Whatever an override of MeasureItem answers, the system gets at least 1 pixel.
        item->itemHeight = static_cast<UINT>(std::max(1, height));
        message.Result = 1;
        return;
    }
    case WM_DESTROY:
        // The last chance to ask the window for its selection, which WM_CREATE gives to the next
        // one.
        m_itemIndex = ItemIndex();
        // The edit part gets its own procedure back before the combo forgets it, since editProc
        // has nothing to forward to once m_editProc is null.
        if (m_edit && m_editProc && IsWindow(m_edit))
            SetWindowLongPtrW(m_edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_editProc));
        m_edit = nullptr;
        m_editProc = nullptr;
        break;
    default:
        break;
    }
    TWinControl::Dispatch(message);
}

void TComboBox::DefaultHandler(TMessage& message)
{
    // The end of the way for a key from the edit part: editProc performs it on the combo, and if
    // nothing consumes it, it arrives here and goes to the edit's original procedure. Sent to the
    // combo's own default instead, the character would not be typed.
    if (m_editKey && m_edit && m_editProc) {
        message.Result = CallWindowProcW(m_editProc, m_edit, message.Msg, message.WParam, message.LParam);
        return;
    }
    TWinControl::DefaultHandler(message);
}

// The edit part's keys go through the combo's key path, and its focus is the
// combo's focus.
LRESULT CALLBACK TComboBox::editProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The combo is found as the edit's parent, so the procedure needs no data of its own on the
    // window.
    auto* combo = dynamic_cast<TComboBox*>(TWinControl::fromHandle(GetParent(window)));
    if (!combo || !combo->m_editProc)
        return DefWindowProcW(window, message, wParam, lParam);
    const WNDPROC original = combo->m_editProc;
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR: {
        LRESULT result = 0;
        guardedCallback(L"combo box edit", [&] {
            combo->m_editKey = true;
            // The destructor clears the flag even when a handler throws. Left set, it would send
            // the combo's own messages to the edit's procedure.
            struct Reset {
                bool& flag;
                ~Reset() { flag = false; }
            } reset{combo->m_editKey};
            result = combo->Perform(message, wParam, lParam);
        });
        return result;
    }
    case WM_SETFOCUS: {
        // The edit handles the focus itself first; the combo hears of it afterwards.
        const LRESULT result = CallWindowProcW(original, window, message, wParam, lParam);
        guardedCallback(L"combo box edit", [&] {
            TWinControl* top = combo;
            while (top->Parent())
                top = top->Parent();
            // The topmost parent is asked for the focused control. If that is already the combo, a
            // second WM_SETFOCUS would only repeat the change.
            if (top->FocusedControl() != combo)
                combo->Perform(WM_SETFOCUS, wParam, 0);
        });
        return result;
    }
    default:
        return CallWindowProcW(original, window, message, wParam, lParam);
    }
}

void TComboBox::subclassEdit()
{
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    // For a drop-down list there is no separate edit window. m_edit then stays null, which Text,
    // setComboText and the selection methods take as the sign of a list.
    if (!GetComboBoxInfo(Handle(), &info) || !info.hwndItem || info.hwndItem == Handle())
        return;
    m_edit = info.hwndItem;
    // SetWindowLongPtrW returns the procedure it replaces, which editProc needs for everything it
    // passes on.
    m_editProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(m_edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TComboBox::editProc)));
}

void TComboBox::commandMessage(TMessage& message)
{
    switch (HIWORD(message.WParam)) {
    case CBN_EDITCHANGE:
        Change();
        break;
    case CBN_SELCHANGE:
        // The new item's text is in the window only after this notification.
        if (HandleAllocated()) {
            const int index = ItemIndex();
            // Fills the edit part ahead of the system, so that handlers of OnSelect and OnChange
            // already read the new text. Without an edit part Text goes by the index and needs no
            // such help.
            if (index >= 0 && index < static_cast<int>(m_items.size()) && m_edit)
                SetWindowTextW(m_edit, m_items[static_cast<size_t>(index)].c_str());
        }
        if (OnSelect)
            OnSelect(this);
        // A choice from the list counts as a change too, so OnSelect fires first and OnChange
        // after it.
        Change();
        break;
    case CBN_DROPDOWN:
        if (OnDropDown)
            OnDropDown(this);
        break;
    case CBN_CLOSEUP:
        CloseUp();
        break;
    default:
        break;
    }
}

void TComboBox::drawItemMessage(TMessage& message)
{
    auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(message.LParam);
    TOwnerDrawState state = 0;
    if (item->itemState & ODS_SELECTED)
        state |= odSelected;
    if (item->itemState & ODS_DISABLED)
        state |= odDisabled;
    if (item->itemState & ODS_FOCUS)
        state |= odFocused;
    if (item->itemState & ODS_COMBOBOXEDIT)
        state |= odComboBoxEdit;
    m_canvas.setHandle(item->hDC);
    // The device context is only lent for this message, so the canvas lets go of it on every way
    // out, including an exception from DrawItem.
    struct Release {
        TCanvas& canvas;
        ~Release() { canvas.setHandle(nullptr); }
    } release{m_canvas};
    // Assigned before the colours, as it would overwrite the highlight colour of a selected item.
    m_canvas.Font.Assign(Font());
    if (state & odSelected) {
        m_canvas.Brush.setColor(clHighlight);
        m_canvas.Font.setColor(clHighlightText);
    } else {
        m_canvas.Brush.setColor(Color());
    }
    // itemID is unsigned, and a combo with nothing to show sends 0xFFFFFFFF. The cast turns that
    // into -1, for which DrawItem paints the background alone.
    DrawItem(static_cast<int>(static_cast<int32_t>(item->itemID)), item->rcItem, state);
    // Only rows of the list get the focus rectangle, not the field of the closed combo.
    if ((state & odFocused) && !(state & odComboBoxEdit))
        DrawFocusRect(item->hDC, &item->rcItem);
    message.Result = 1;
}

void TComboBox::DrawItem(int index, const RECT& rect, TOwnerDrawState)
{
    m_canvas.FillRect(rect);
    if (index >= 0 && index < static_cast<int>(m_items.size()))
        m_canvas.TextOut(rect.left + 2, rect.top, m_items[static_cast<size_t>(index)]);
}

void TComboBox::MeasureItem(int, int& height) { height = ItemHeight; }

void TComboBox::Change()
{
    if (OnChange)
        OnChange(this);
}

void TComboBox::KeyPress(wchar_t& key)
{
    // The base class goes first as it may change the key. One set to 0 is below the space
    // character and opens no list, and neither do control characters such as Backspace (8) or
    // Return (13).
    TWinControl::KeyPress(key);
    // Typing opens the list, so the user sees the items the text runs into.
    if (AutoDropDown && key >= L' ' && !DroppedDown())
        setDroppedDown(true);
}

void TComboBox::CloseUp()
{
    if (OnCloseUp)
        OnCloseUp(this);
}

void TComboBox::setStyle(TComboBoxStyle value)
{
    if (value == m_style)
        return;
    // The new window gets its items and selection back through WM_DESTROY and WM_CREATE in
    // Dispatch.
    m_style = value;
    RecreateWnd();
}

void TComboBox::setItems(const std::vector<std::wstring>& items)
{
    // This drops the selection as well, so an index has to be set after the items.
    ClearItems();
    for (const std::wstring& item : items)
        AddItem(item);
}

void TComboBox::AddItem(const std::wstring& item)
{
    // The items are held twice, here and in the window, and must stand in the same order, because
    // an index from the window is used on m_items. A sorting style would break that.
    m_items.push_back(item);
    if (HandleAllocated())
        SendMessageW(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
}

void TComboBox::ClearItems()
{
    m_items.clear();
    m_itemIndex = -1;
    if (HandleAllocated())
        SendMessageW(Handle(), CB_RESETCONTENT, 0, 0);
}

int TComboBox::ItemIndex() const
{
    auto* self = const_cast<TComboBox*>(this);
    if (!self->HandleAllocated())
        return m_itemIndex;
    // CB_GETCURSEL answers -1 when nothing is selected, the same value the field uses.
    return static_cast<int>(SendMessageW(self->Handle(), CB_GETCURSEL, 0, 0));
}

void TComboBox::setItemIndex(int index)
{
    // An index of -1 clears the selection. CB_SETCURSEL sends no CBN_SELCHANGE, so neither
    // OnSelect nor OnChange follows from it.
    m_itemIndex = index;
    if (HandleAllocated())
        SendMessageW(Handle(), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

bool TComboBox::DroppedDown() const
{
    auto* self = const_cast<TComboBox*>(this);
    return self->HandleAllocated() && SendMessageW(self->Handle(), CB_GETDROPPEDSTATE, 0, 0) != 0;
}

void TComboBox::setDroppedDown(bool value)
{
    if (HandleAllocated())
        SendMessageW(Handle(), CB_SHOWDROPDOWN, value, 0);
}

std::wstring TComboBox::Text() const
{
    auto* self = const_cast<TComboBox*>(this);
    // With a window but no edit part, the text is that of the selected item, or empty if there is
    // none.
    if (self->HandleAllocated() && !m_edit) {
        const int index = ItemIndex();
        return index >= 0 && index < static_cast<int>(m_items.size()) ? m_items[static_cast<size_t>(index)]
                                                                        : std::wstring();
    }
    return TWinControl::Text();
}

// A drop-down list shows the item with the text, or none.
void TComboBox::setComboText(const std::wstring& text)
{
    if (HandleAllocated() && !m_edit) {
        // The comparison is exact, including case, and the first of equal items wins. In a list of
        // "a" and "b", "b" gives 1 and "B" gives -1.
        const auto it = std::find(m_items.begin(), m_items.end(), text);
        setItemIndex(it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin()));
        return;
    }
    setText(text);
}

int TComboBox::SelStart() const
{
    DWORD start = 0;
    if (m_edit)
        SendMessageW(m_edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
    return static_cast<int>(start);
}

int TComboBox::SelLength() const
{
    DWORD start = 0;
    DWORD end = 0;
    if (m_edit)
        SendMessageW(m_edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // The system reports the smaller position first, so the unsigned difference cannot wrap;
    // without an edit part both stay 0.
    return static_cast<int>(end - start);
}

void TComboBox::SelectAll()
{
    if (m_edit)
        SendMessageW(m_edit, EM_SETSEL, 0, -1);
}

// ---- Buttons

TButtonControl::TButtonControl(TComponent* owner) : TWinControl(owner)
{
    TabStop = true;
    m_bounds = RECT{0, 0, 75, 25};
}

void TButtonControl::Dispatch(TMessage& message)
{
    if (message.Msg == CN_COMMAND) {
        if (HIWORD(message.WParam) == BN_CLICKED)
            Clicked();
        return;
    }
    TWinControl::Dispatch(message);
}

// Names the base version because Click is empty in this class. The action thus runs once per
// click, on BN_CLICKED, and not a second time for the mouse message.
void TButtonControl::Clicked() { TControl::Click(); }

void TButton::CreateParams(TCreateParams& params)
{
    TButtonControl::CreateParams(params);
    params.winClassName = L"BUTTON";
    params.style |= WS_TABSTOP | (Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
}

void TButton::Dispatch(TMessage& message)
{
    if (message.Msg == CM_DIALOGKEY) {
        const auto key = static_cast<WORD>(message.WParam);
        TWinControl* focused = FocusedControl();
        // A focused push button takes Return for itself. The Default one gets it only while the
        // focus is on something else, such as an edit.
        const bool active = focused == this || (Default && !dynamic_cast<TButton*>(focused));
        // Escape goes to the Cancel button wherever the focus is. Other keys leave Result
        // untouched.
        if ((key == VK_RETURN && active) || (key == VK_ESCAPE && Cancel)) {
            if (CanFocus() || (Visible() && Enabled())) {
                Clicked();
                message.Result = 1;
            }
        }
        return;
    }
    TButtonControl::Dispatch(message);
}

void TButton::Clicked()
{
    // The click handler runs before ModalResult is read, so it can still change the value; mrNone
    // leaves the form's result alone.
    TButtonControl::Clicked();
    if (ModalResult != mrNone)
        if (TForm* form = GetParentForm(this))
            form->ModalResult = ModalResult;
}

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner)
{
    // An unchecked radio button is no tab stop; setChecked moves the stop along with the check.
    TabStop = false;
    m_bounds = RECT{0, 0, 113, 17};
}

void TRadioButton::CreateParams(TCreateParams& params)
{
    TButtonControl::CreateParams(params);
    params.winClassName = L"BUTTON";
    // BS_RADIOBUTTON, unlike the automatic style, does not check itself when clicked. The mark on
    // screen therefore comes from m_checked through BM_SETCHECK.
    params.style |= BS_RADIOBUTTON;
    if (TabStop)
        params.style |= WS_TABSTOP;
}

void TRadioButton::setChecked(bool value)
{
    if (value == m_checked)
        return;
    m_checked = value;
    TabStop = value;
    if (HandleAllocated())
        SendMessageW(Handle(), BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
    // Switching off stops here, so the calls made below on the siblings do not spread any further.
    if (!value || !Parent())
        return;
    for (TControl* sibling : Parent()->Controls())
        if (auto* radio = dynamic_cast<TRadioButton*>(sibling); radio && radio != this)
            radio->setChecked(false);
}

void TRadioButton::Clicked()
{
    // The check is set before the handlers run, so they see the new state.
    setChecked(true);
    TButtonControl::Clicked();
}

// Arrows step from the focused radio button to its next or previous
// sibling radio button, wrapping, and check it.
void TRadioButton::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_CREATE:
        // The window must exist before it can take the check mark, which a new window does not
        // have by itself.
        TButtonControl::Dispatch(message);
        SendMessageW(Handle(), BM_SETCHECK, m_checked ? BST_CHECKED : BST_UNCHECKED, 0);
        return;
    case CM_DIALOGKEY: {
        const auto key = static_cast<WORD>(message.WParam);
        // Returns without setting Result, so the key stays open to others.
        if (FocusedControl() != this || !Parent() ||
            (key != VK_LEFT && key != VK_RIGHT && key != VK_UP && key != VK_DOWN))
            return;
        std::vector<TRadioButton*> group;
        for (TControl* sibling : Parent()->Controls())
            if (auto* radio = dynamic_cast<TRadioButton*>(sibling))
                group.push_back(radio);
        const int count = static_cast<int>(group.size());
        const int at = static_cast<int>(std::find(group.begin(), group.end(), this) - group.begin());
        const int step = key == VK_RIGHT || key == VK_DOWN ? 1 : -1;
        for (int i = 1; i < count; ++i) {
            // C++ remainders keep the sign of the dividend, so the count is added before the
            // second one. With three buttons, going back from 0 gives (-1 % 3 + 3) % 3 = 2. As i
            // stays below the count, the search ends before it returns to this button.
            TRadioButton* next = group[static_cast<size_t>(((at + step * i) % count + count) % count)];
            // Buttons that cannot take the focus are passed over.
            if (next->CanFocus()) {
                next->SetFocus();
                // Acts like a mouse click, so the button is checked and its handler runs.
                next->Clicked();
                break;
            }
        }
        // The arrow counts as used even if no other button could take it.
        message.Result = 1;
        return;
    }
    default:
        TButtonControl::Dispatch(message);
    }
}

// ---- TLabel

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner)
{
    setParentColor(true);
    m_bounds = RECT{0, 0, 65, 17};
}

void TLabel::Paint()
{
    TCanvas& canvas = Canvas();
    RECT r = ClientRect();
    if (!Transparent) {
        canvas.Brush.setColor(Color());
        canvas.FillRect(r);
    }
    // Copied anew for each painting, so the grey of a disabled label does not stay once it is
    // enabled.
    canvas.Font.Assign(Font());
    if (!Enabled())
        canvas.Font.setColor(clGrayText);
    UINT format = WordWrap ? DT_WORDBREAK : DT_SINGLELINE;
    // With DT_NOPREFIX an ampersand is an ordinary character, and "R&D" is drawn as written.
    if (!ShowAccelChar)
        format |= DT_NOPREFIX;
    format |= Alignment == taCenter ? DT_CENTER : Alignment == taRightJustify ? DT_RIGHT : DT_LEFT;
    // Keeps the text from painting a box behind its letters; the former mode is put back for
    // whatever is drawn next on the same device context.
    const int mode = SetBkMode(canvas.Handle(), TRANSPARENT);
    canvas.DrawText(Caption(), r, format);
    SetBkMode(canvas.Handle(), mode);
}

} // namespace vcl
