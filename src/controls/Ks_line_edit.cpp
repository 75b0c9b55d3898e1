#include "controls/Ks_line_edit.h"

#include "base/Winlibks.h"
#include "controls/Ks_editors_grid.h"
#include "controls/Sizeform.h"
#include "controls/Soft_breaks.h"

#include <exception>
#include <utility>

namespace {

// UTF-16 units of the character at `i`: two for a surrogate pair.
size_t unitsAt(const std::wstring& text, size_t i)
{
    return i + 1 < text.size() && isHighSurrogate(text[i]) && isLowSurrogate(text[i + 1]) ? 2 : 1;
}

} // namespace

size_t overwriteTyped(const std::wstring& text, int selStart, int selLength, wchar_t key, std::wstring& workText)
{
    const auto p = static_cast<size_t>(std::max(0, selStart));
    if (p >= text.size())
        return 0;
    // The first half took the place of the character; the second joins it.
    if (isLowSurrogate(key) && selLength <= 0 && p > 0 && isHighSurrogate(text[p - 1]) && !isLowSurrogate(text[p]))
        return 0;
    if (isControlChar(text[p]))
        return 0;
    size_t length = unitsAt(text, p);
    if (selLength > 0) {
        length = std::min(static_cast<size_t>(selLength), text.size() - p);
        // A selection ending inside a pair takes it whole.
        if (p + length < text.size() && isLowSurrogate(text[p + length]) && isHighSurrogate(text[p + length - 1]))
            ++length;
    }
    workText = text;
    workText.replace(p, length, 1, key);
    return length;
}


namespace {

// Whether `position` of the edit's text falls between the halves of a pair.
bool insidePair(HWND edit, DWORD position)
{
    if (position == 0)
        return false;
    DWORD from = 0;
    const std::wstring line = soft_breaks::lineAround(edit, position, from);
    const size_t at = position - std::min(from, position);
    return at >= 1 && at < line.size() && unitsAt(line, at - 1) == 2;
}

// Backspace, Delete or Shift+Delete: a surrogate pair beside the caret is
// selected, and a selection ending inside one grows to take it whole.
void selectPairsToDelete(HWND edit, bool forward)
{
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (start != end) {
        const DWORD from = insidePair(edit, start) ? start - 1 : start;
        const DWORD to = insidePair(edit, end) ? end + 1 : end;
        if (from != start || to != end)
            SendMessageW(edit, EM_SETSEL, from, static_cast<LPARAM>(to));
        return;
    }
    DWORD from = 0;
    const std::wstring line = soft_breaks::lineAround(edit, start, from);
    const size_t at = start - std::min(from, start);
    if (forward && at + 1 < line.size() && unitsAt(line, at) == 2)
        SendMessageW(edit, EM_SETSEL, start, static_cast<LPARAM>(start + 2));
    if (!forward && at >= 2 && at <= line.size() && unitsAt(line, at - 2) == 2)
        SendMessageW(edit, EM_SETSEL, start - 2, static_cast<LPARAM>(start));
}

// Left or Right with nothing selected: the caret passes a pair beside it
// whole; false when there is none.
bool stepOverPair(HWND edit, bool forward)
{
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (start != end)
        return false;
    DWORD from = 0;
    const std::wstring line = soft_breaks::lineAround(edit, start, from);
    const size_t at = start - std::min(from, start);
    const bool pair = forward ? at + 1 < line.size() && unitsAt(line, at) == 2
                              : at >= 2 && at <= line.size() && unitsAt(line, at - 2) == 2;
    if (!pair)
        return false;
    const DWORD caret = forward ? start + 2 : start - 2;
    SendMessageW(edit, EM_SETSEL, caret, static_cast<LPARAM>(caret));
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
    return true;
}

} // namespace

bool keepPairsWhole(HWND edit, const vcl::TMessage& message)
{
    if (message.Msg == WM_CHAR && message.WParam == L'\b') {
        selectPairsToDelete(edit, false);
        return false;
    }
    // Every message of the edit passes here: the keyboard's state is asked
    // for keys only.
    if (message.Msg != WM_KEYDOWN || GetKeyState(VK_CONTROL) < 0)
        return false;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    // Shift+Delete deletes the character before the caret, as Backspace does.
    if (message.WParam == VK_DELETE) {
        selectPairsToDelete(edit, !shift);
        return false;
    }
    if (!shift && (message.WParam == VK_LEFT || message.WParam == VK_RIGHT))
        return stepOverPair(edit, message.WParam == VK_RIGHT);
    return false;
}

namespace {

// The user's input, which the system's edit answers by UTF-16 unit.
bool isInput(const vcl::TMessage& message)
{
    switch (message.Msg) {
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
        return true;
    case WM_MOUSEMOVE:
        return (message.WParam & MK_LBUTTON) != 0;
    default:
        return false;
    }
}

// An end of the selection out of the middle of a pair: on past it when it
// moved forward or is the far end of a selection set apart from the input,
// else back before it.
DWORD wholeEnd(HWND edit, DWORD position, DWORD was, bool setApart, bool farEnd)
{
    // An end the input left in place was whole before it.
    if ((!setApart && position == was) || !insidePair(edit, position))
        return position;
    const bool forward = setApart ? farEnd : position > was;
    return forward ? position + 1 : position - 1;
}

} // namespace

WholePairSelection::WholePairSelection(HWND edit, const vcl::TMessage& message)
{
    if (!edit || !isInput(message))
        return;
    m_edit = edit;
    mend(true);
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&m_start), reinterpret_cast<LPARAM>(&m_end));
}

WholePairSelection::~WholePairSelection()
{
    if (m_edit && IsWindow(m_edit) && std::uncaught_exceptions() == 0)
        mend(false);
}

void WholePairSelection::mend(bool setApart) const
{
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(m_edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const DWORD first = wholeEnd(m_edit, start, m_start, setApart, false);
    const DWORD last = start == end ? first : wholeEnd(m_edit, end, m_end, setApart, true);
    if (first == start && last == end)
        return;
    // EM_SETSEL puts the caret at its second position: the end the input
    // moved stays the caret.
    const bool caretAtStart = !setApart && start != m_start && end == m_end;
    if (caretAtStart)
        SendMessageW(m_edit, EM_SETSEL, last, static_cast<LPARAM>(first));
    else
        SendMessageW(m_edit, EM_SETSEL, first, static_cast<LPARAM>(last));
}

void selectNextControl(vcl::TWinControl* control)
{
    vcl::TForm* form = vcl::GetParentForm(control);
    if (!form)
        return;
    if (vcl::TWinControl* next = vcl::findNextControl(form, control, true))
        next->SetFocus();
}

void drawEditBorder(HDC dc, RECT& rect, vcl::TColor colour)
{
    const COLORREF rgb = vcl::colorToRgb(colour);
    const COLORREF old = GetBkColor(dc);
    const RECT lines[] = {{rect.left, rect.top, rect.right, rect.top + 1},
                          {rect.left, rect.bottom - 1, rect.right, rect.bottom},
                          {rect.left, rect.top, rect.left + 1, rect.bottom},
                          {rect.right - 1, rect.top, rect.right, rect.bottom}};
    for (const RECT& line : lines)
        vcl::fillOpaque(dc, line, rgb);
    SetBkColor(dc, old);
    InflateRect(&rect, -1, -1);
}

void fillMargins(HDC dc, const RECT& outer, const RECT& text, vcl::TColor colour)
{
    const COLORREF rgb = vcl::colorToRgb(colour);
    const COLORREF old = GetBkColor(dc);
    const RECT parts[] = {{outer.left, outer.top, outer.right, text.top},
                          {outer.left, text.bottom, outer.right, outer.bottom},
                          {outer.left, text.top, text.left, text.bottom},
                          {text.right, text.top, outer.right, text.bottom}};
    for (const RECT& part : parts)
        if (part.right > part.left && part.bottom > part.top)
            vcl::fillOpaque(dc, part, rgb);
    SetBkColor(dc, old);
}

KS_standard_edit::KS_standard_edit(vcl::TComponent* owner) : vcl::TCustomEdit(owner) { createButton(); }

KS_standard_edit::~KS_standard_edit()
{
    if (KS_editors_grid* grid = gridCapability.get_grid())
        grid->RemoveEditor(this);
}

namespace {

// The system control asks for the text colour as it paints; told of its
// font again it would lay its whole text out anew, which for a long text
// costs seconds on every entry and exit.
void setTextColour(vcl::TWinControl* control, vcl::TColor colour)
{
    vcl::TFont& font = control->Font();
    auto told = std::exchange(font.OnChange, nullptr);
    font.setColor(colour);
    font.OnChange = std::move(told);
    control->setParentFont(false); // as any change of its font makes it
}

} // namespace

void applyEditColors(vcl::TWinControl* control, vcl::TColor text, vcl::TColor background, bool textOnly)
{
    if (control->Font().Color() != text)
        setTextColour(control, text);
    if (!textOnly && control->Color() != background)
        control->setColor(background);
    control->invalidate();
    if (control->HandleAllocated())
        RedrawWindow(control->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

void KS_standard_edit::Update()
{
    const bool focused = Focused() && !ParentColor();
    applyEditColors(this, textColour(focused), backgroundColour(focused), ParentColor());
}

bool KS_standard_edit::SetFocus()
{
    vcl::TForm* form = vcl::GetParentForm(this);
    if (!form || !CanFocus())
        return false;
    form->setActiveControl(this);
    return Focused();
}

void KS_standard_edit::check_char_range(wchar_t& key)
{
    if (CharRange.empty() || isControlChar(key))
        return;
    if (CharRange.find(key) == std::wstring::npos)
        key = 0;
}

void KS_standard_edit::SetEditRect()
{
    if (!HandleAllocated())
        return;
    const int w = Button->Width();
    const int h = Height();
    if (!Button->Visible()) {
        if (m_marginBeforeButton >= 0) // a hidden button gives its room back to the text
            SendMessageW(Handle(), EM_SETMARGINS, EC_RIGHTMARGIN, MAKELONG(0, m_marginBeforeButton));
        m_marginBeforeButton = -1;
        return;
    }
    if (m_marginBeforeButton < 0)
        m_marginBeforeButton = HIWORD(SendMessageW(Handle(), EM_GETMARGINS, 0, 0));
    SendMessageW(Handle(), EM_SETMARGINS, EC_RIGHTMARGIN, MAKELONG(0, w));
    const int r = ClientWidth() - (KS_edit_button::get_visual_styles_enabled() ? 1 : 0);
    if (Ctl3D())
        Button->setBounds(r - w, 0, w, BorderStyle() == vcl::bsNone ? h : h - 4);
    else if (KS_edit_button::get_visual_styles_enabled())
        Button->setBounds(r - w + 1, 0, w, h);
    else
        Button->setBounds(r - w + 1, 1, w, h - 2);
}

void KS_standard_edit::DoEnter()
{
    Update();
    Aborted = false;
    if (AutoSelect)
        SelectAll();
    vcl::TCustomEdit::DoEnter();
    if (saveOnEnter)
        save_contents();
    saveOnEnter = false;
}

void KS_standard_edit::DoExit()
{
    gridCapability.runExit([this] { leave(); });
}

void KS_standard_edit::leave()
{
    Update();
    bool allow = true;
    // The handler may free the editor with its window: a box it shows lets
    // in the plugin's unload.
    const AliveToken::Watch alive = aliveWatch();
    if (OnExit)
        OnExit(this, allow);
    if (!alive)
        return;
    if (allow) {
        gridCapability.do_exit();
        if (alive)
            saveOnEnter = true;
        return;
    }
    if (!Visible())
        Show();
    if (restoreWhenExitRefused())
        return_contents();
    vcl::TWinControl::SetFocus();
}

bool editKeysFirst(vcl::TWinControl* edit, bool insertMode, WORD& key, vcl::TShiftState shift)
{
    uint16_t forwarded = key;
    if (forwardInsertKey(insertMode, forwarded, shift)) {
        key = 0;
        return false;
    }
    if (key == 'A' && (shift & vcl::ssCtrl) && !(shift & (vcl::ssAlt | vcl::ssShift)))
        SendMessageW(edit->Handle(), EM_SETSEL, 0, -1);
    return true;
}

void clickButtonOnF4(KS_edit_button* button, WORD key)
{
    if (key == VK_F4 && button->Visible() && button->OnClick)
        button->OnClick(button);
}

void KS_standard_edit::KeyDown(WORD& key, vcl::TShiftState shift)
{
    if (!editKeysFirst(this, insert_mode(), key, shift))
        return;
    vcl::TCustomEdit::KeyDown(key, shift);
    if (key == VK_ESCAPE) {
        return_contents();
        SelectAll();
        Aborted = true;
    }
    const bool taken = gridCapability.key_down(key, shift);
    if (key == VK_RETURN && !taken)
        select_next();
    clickButtonOnF4(Button, key);
}

void KS_standard_edit::KeyPress(wchar_t& key)
{
    check_char_range(key);
    vcl::TCustomEdit::KeyPress(key);
    gridCapability.key_press(key);
    if (!ReadOnly())
        typeOver(*this, Handle(), [this] { return Text(); }, key);
}

void KS_standard_edit::eraseBackground(vcl::TMessage& message)
{
    HDC dc = GetDC(Handle());
    RECT r = ClientRect();
    if (!Ctl3D() && BorderStyle() == vcl::bsSingle)
        draw_border(dc, r);
    if (TSizeForm::sizeMoveActive) {
        RECT text{};
        SendMessageW(Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
        fillMargins(dc, r, text, Color());
        ReleaseDC(Handle(), dc);
        message.Result = 1;
        return;
    }
    ReleaseDC(Handle(), dc);
    vcl::TCustomEdit::WndProc(message);
}

void KS_standard_edit::WndProc(vcl::TMessage& message)
{
    if (message.Msg == WM_ERASEBKGND && HandleAllocated())
        return eraseBackground(message);
    const WholePairSelection wholePairs(HandleAllocated() ? Handle() : nullptr, message);
    if (editMessageBefore(*this, message))
        return;
    vcl::TCustomEdit::WndProc(message);
    if (message.Msg == WM_GETDLGCODE)
        message.Result |= gridCapability.dialog_code();
    editMessageAfter(*this, message);
}

void KS_standard_edit::DefaultHandler(vcl::TMessage& message)
{
    if (HandleAllocated() && keepPairsWhole(Handle(), message))
        return;
    vcl::TCustomEdit::DefaultHandler(message);
}

void KS_line_edit::DoExit()
{
    setModified(Text() != oldText);
    KS_standard_edit::DoExit();
}
