#include "controls/Ks_multi_edit.h"

#include "controls/Ks_editors_grid.h"
#include "controls/Sizeform.h"
#include "controls/Soft_breaks.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/Clipboard.h"

#include <algorithm>
#include <cstdint>

namespace {

// Characters of a line between soft line ends where the memo's width is not
// known yet: lines this short are laid out in no time.
constexpr size_t kSoftLine = 256;
constexpr size_t kShortestSoftLine = 16;
constexpr size_t kLongestSoftLine = 1024;
// Characters of the text whose width gives the average one.
constexpr size_t kWidthSample = 1024;

// Delete and the Left and Right arrows without Shift or Ctrl.
bool isPlainStepKey(WPARAM key)
{
    const bool plain = GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0;
    return plain && (key == VK_DELETE || key == VK_LEFT || key == VK_RIGHT);
}

struct WindowDc {
    explicit WindowDc(HWND window) : window(window), dc(GetDC(window)) {}
    ~WindowDc()
    {
        if (dc)
            ReleaseDC(window, dc);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HWND window;
    HDC dc;
};

} // namespace

void KS_multi_edit::flush_return(std::wstring& text)
{
    std::wstring flushed;
    flushed.reserve(text.size());
    bool inBreak = false;
    for (wchar_t c : text) {
        if (c == L'\r' || c == L'\n') {
            if (!inBreak)
                flushed += L' ';
            inBreak = true;
            continue;
        }
        inBreak = false;
        flushed += c;
    }
    while (!flushed.empty() && flushed.back() <= L' ')
        flushed.pop_back();
    text = std::move(flushed);
}

KS_multi_edit::KS_multi_edit(vcl::TComponent* owner) : vcl::TCustomMemo(owner) { createButton(); }

KS_multi_edit::~KS_multi_edit()
{
    if (KS_editors_grid* grid = gridCapability.get_grid())
        grid->RemoveEditor(this);
}

std::wstring KS_multi_edit::getText() const
{
    std::wstring text = Text();
    if (m_flushReturns)
        flush_return(text);
    return text;
}

void KS_multi_edit::setText(const std::wstring& text)
{
    std::wstring value = text;
    if (m_flushReturns)
        flush_return(value);
    showText(value, !wrapsCheaply(value) && soft_breaks::canHold(value));
}

void KS_multi_edit::showText(const std::wstring& text, bool inShortLines)
{
    // Compared with the window's own text, so that a change of the way the
    // text is shown always reaches the window.
    m_softBreaks = false;
    m_settingText = true;
    vcl::TCustomMemo::setText(inShortLines ? soft_breaks::inserted(text, softLineLength(text)) : text);
    m_settingText = false;
    m_softBreaks = inShortLines;
}

size_t KS_multi_edit::softLineLength(const std::wstring& text)
{
    if (!HandleAllocated() || text.empty())
        return kSoftLine;
    RECT format{};
    SendMessageW(Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    const WindowDc window(Handle());
    if (!window.dc)
        return kSoftLine;
    vcl::TCanvas canvas(window.dc);
    canvas.Font.Assign(Font());
    const std::wstring sample = text.substr(0, kWidthSample);
    const int sampleWidth = canvas.TextWidth(sample);
    if (sampleWidth <= 0 || format.right <= format.left)
        return kSoftLine;
    // A tenth to spare for lines of wider letters than the sample's.
    const auto fits = static_cast<size_t>(uint64_t(format.right - format.left) * 9 * sample.size() /
                                          (uint64_t(sampleWidth) * 10));
    return std::clamp(fits, kShortestSoftLine, kLongestSoftLine);
}

std::wstring KS_multi_edit::Text() const
{
    return m_softBreaks ? soft_breaks::removed(windowText()) : windowText();
}

int KS_multi_edit::windowPosition(int textPosition)
{
    if (!m_softBreaks || textPosition < 0)
        return textPosition;
    return static_cast<int>(soft_breaks::toShown(windowText(), static_cast<size_t>(textPosition)));
}

int KS_multi_edit::textPosition(int windowPosition)
{
    if (!m_softBreaks || windowPosition < 0)
        return windowPosition;
    return static_cast<int>(soft_breaks::toText(windowText(), static_cast<size_t>(windowPosition)));
}

namespace {

// A paragraph this short takes a line or two: its cost is its length.
constexpr uint64_t kShortParagraph = 64;
// The squares of the longer paragraphs' lengths may add up to a single
// paragraph of 4096 characters, which wraps in about a tenth of a second.
constexpr uint64_t kWrappingBudget = uint64_t(4096) * 4096;

bool isLineBreak(wchar_t c) { return c == L'\r' || c == L'\n'; }

} // namespace

bool KS_multi_edit::wrapsCheaply(const std::wstring& text)
{
    uint64_t cost = 0;
    auto start = text.begin();
    for (;;) {
        const auto end = std::find_if(start, text.end(), isLineBreak);
        const auto length = static_cast<uint64_t>(end - start);
        if (length > kShortParagraph)
            cost += length * length;
        if (cost > kWrappingBudget)
            return false;
        if (end == text.end())
            return true;
        start = end + 1;
    }
}

void KS_multi_edit::prepareFor(const std::wstring& text, bool scrolls)
{
    // Emptied first: a window made again for the wrapping or the scroll bar
    // takes the text held, and a font change lays out what is there.
    setText(std::wstring());
    std::wstring shown = text;
    if (m_flushReturns)
        flush_return(shown);
    setWordWrap(wrapsCheaply(shown));
    setScrollBars(scrolls ? vcl::ssVertical : vcl::ssNone);
    Handle();
}

void KS_multi_edit::dropScrollBars()
{
    if (!Visible() && HandleAllocated() && GetWindowTextLengthW(Handle()) > 0)
        return;
    setScrollBars(vcl::ssNone);
}

void KS_multi_edit::set_flush_ret(bool value)
{
    m_flushReturns = value;
    if (value)
        setText(Text());
}

void KS_multi_edit::Update()
{
    const bool focused = Focused();
    applyEditColors(this, textColour(focused), backgroundColour(focused), false);
}

void KS_multi_edit::SetEditRect()
{
    if (!HandleAllocated())
        return;
    const int cw = ClientWidth();
    const int ch = ClientHeight();
    const int h = Height();
    const int w = Button->Width();
    const bool noBorder = BorderStyle() == vcl::bsNone;
    RECT r{noBorder ? 4 : 0, noBorder ? 2 : 0, cw - 2, ch + 1};
    if (Button->Visible())
        r.right -= w;
    if (!Ctl3D()) {
        r.left += 2;
        r.right -= 2;
    }
    SendMessageW(Handle(), EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
    if (!Button->Visible())
        return;
    if (Ctl3D())
        Button->setBounds(cw - w, 0, w, noBorder ? h : h - 4);
    else
        Button->setBounds(cw - w + 1, 1, w, h - 2);
}

void KS_multi_edit::DoEnter()
{
    entered = true;
    KS_editors_grid* grid = gridCapability.get_grid();
    if (grid && !Visible())
        giveFocusBackToGrid(grid);
    Update();
    Aborted = false;
    Change();
    if (AutoSelect)
        SelectAll();
    vcl::TCustomMemo::DoEnter();
    if (saveOnEnter)
        save_contents();
    saveOnEnter = false;
    if (!AutoSelect && grid) {
        const auto end = static_cast<WPARAM>(GetWindowTextLengthW(Handle()));
        SendMessageW(Handle(), EM_SETSEL, end, static_cast<LPARAM>(end));
    }
}

// A hidden memo that got the focus hands it to its grid without raising
// its exit event.
void KS_multi_edit::giveFocusBackToGrid(KS_editors_grid* grid)
{
    if (vcl::TForm* form = vcl::GetParentForm(grid))
        withoutExitEvent([&] { form->setActiveControl(grid); });
}

void KS_multi_edit::Change()
{
    vcl::TCustomMemo::Change();
    if (KS_editors_grid* grid = gridCapability.get_grid(); grid && Visible())
        grid->UpdateRowHeight(grid->Row(), true);
}

void KS_multi_edit::DoExit()
{
    Update();
    bool allow = true;
    setModified(getText() != oldText);
    vcl::TCustomMemo::DoExit();
    if (entered && OnExit)
        OnExit(this, allow);
    if (allow) {
        // Ending the grid's editing must not raise the exit a second time.
        const AliveToken::Watch alive = aliveWatch();
        withoutExitEvent([this] { gridCapability.do_exit(); });
        if (alive) {
            saveOnEnter = true;
            entered = false;
        }
        return;
    }
    if (!Visible())
        Show();
    vcl::TWinControl::SetFocus();
}

void KS_multi_edit::KeyDown(WORD& key, vcl::TShiftState shift)
{
    if (!editKeysFirst(this, insert_mode(), key, shift))
        return;
    const bool ctrl = (shift & vcl::ssCtrl) != 0;
    vcl::TCustomMemo::KeyDown(key, shift);
    if (key == VK_ESCAPE) {
        return_contents();
        SelectAll();
        Aborted = true;
    }
    if (key == VK_UP || key == VK_DOWN) {
        if (ArrowGoToNextCtrl != ctrl)
            gridCapability.key_down(key, shift & ~static_cast<vcl::TShiftState>(vcl::ssCtrl));
        return;
    }
    bool taken = false;
    if (key != VK_RETURN || (!WantReturns && !ctrl))
        taken = gridCapability.key_down(key, shift);
    if (key == VK_RETURN && !WantReturns) {
        wchar_t copy = L'\r';
        gridCapability.key_press(copy);
    }
    if (key == VK_RETURN && !WantReturns && !ctrl && !taken)
        select_next();
    clickButtonOnF4(Button, key);
}

void KS_multi_edit::KeyPress(wchar_t& key)
{
    if (!WantReturns && key == L'\n' && GetKeyState(VK_CONTROL) >= 0)
        key = 0;
    vcl::TCustomMemo::KeyPress(key);
    if (!WantReturns)
        gridCapability.key_press(key);
    if (!ReadOnly())
        typeOver(*this, Handle(), [this] { return getText(); }, key);
    if (key == 0x1B) {
        return_contents();
        SelectAll();
    }
}

void KS_multi_edit::eraseBackground(vcl::TMessage& message)
{
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    RECT r = ClientRect();
    if (!Ctl3D() && BorderStyle() == vcl::bsSingle)
        draw_border(dc, r);
    if (TSizeForm::sizeMoveActive) {
        RECT text{};
        SendMessageW(Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
        fillMargins(dc, r, text, Color());
        // Below the last line, by an estimate of the line height.
        vcl::TCanvas canvas(dc);
        canvas.Font.Assign(Font());
        RECT below = text;
        below.top += LineCount() * (canvas.TextHeight(L"My") - 3);
        if (below.top < below.bottom) {
            canvas.Brush.setColor(Color());
            canvas.FillRect(below);
        }
        message.Result = 1;
        return;
    }
    vcl::TCustomMemo::WndProc(message);
}

void KS_multi_edit::copySelection(bool cut)
{
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (start == end)
        return;
    const std::wstring shown = windowText().substr(start, end - start);
    if (!vcl::setClipboardText(Handle(), soft_breaks::removed(shown)) || !cut || ReadOnly())
        return;
    SendMessageW(Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L""));
}

void KS_multi_edit::stepOverSoftEnd(bool forward)
{
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (start != end)
        return;
    const std::wstring shown = windowText();
    const size_t from = forward ? start : start - std::min<size_t>(start, soft_breaks::kEndLength);
    if (!soft_breaks::isSoftEndAt(shown, from))
        return;
    const WPARAM caret = forward ? start + soft_breaks::kEndLength : start - soft_breaks::kEndLength;
    SendMessageW(Handle(), EM_SETSEL, caret, static_cast<LPARAM>(caret));
}

void KS_multi_edit::pasteWithoutSoftBreaks(vcl::TMessage& message)
{
    if (!ReadOnly() && !soft_breaks::canHold(vcl::clipboardText(Handle()))) {
        const int start = SelStart();
        const int length = SelLength();
        showText(Text(), false);
        SendMessageW(Handle(), EM_SETSEL, static_cast<WPARAM>(start), start + length);
    }
    vcl::TCustomMemo::WndProc(message);
}

bool KS_multi_edit::pasteInShortLines()
{
    const std::wstring pasted = vcl::clipboardText(Handle());
    std::wstring text = Text();
    const size_t start = std::min(static_cast<size_t>(std::max(SelStart(), 0)), text.size());
    const size_t length = static_cast<size_t>(std::max(SelLength(), 0));
    text.replace(start, length, pasted);
    // Shown in short lines already, the text takes a paste that wraps
    // cheaply as it comes; a limit is left to the system to keep.
    const bool cheap = m_softBreaks ? wrapsCheaply(pasted) : wrapsCheaply(text);
    if (cheap || !soft_breaks::canHold(text) || (MaxLength() > 0 && text.size() > static_cast<size_t>(MaxLength())))
        return false;
    showText(text, true);
    setSelStart(static_cast<int>(start + pasted.size()));
    Change();
    return true;
}

void KS_multi_edit::WndProc(vcl::TMessage& message)
{
    if (message.Msg == WM_ERASEBKGND && HandleAllocated())
        return eraseBackground(message);
    // A text set past setText is shown as it is.
    if (message.Msg == WM_SETTEXT && !m_settingText)
        m_softBreaks = false;
    if (m_softBreaks && HandleAllocated() && (message.Msg == WM_COPY || message.Msg == WM_CUT))
        return copySelection(message.Msg == WM_CUT);
    if (message.Msg == WM_PASTE && HandleAllocated() && !ReadOnly() && pasteInShortLines())
        return;
    if (m_softBreaks && HandleAllocated() && message.Msg == WM_PASTE)
        return pasteWithoutSoftBreaks(message);
    // Delete, Backspace and the arrows reach the character beyond a soft
    // line end, as they would across the end of a wrapped line.
    if (m_softBreaks && HandleAllocated()) {
        if (message.Msg == WM_KEYDOWN && isPlainStepKey(message.WParam))
            stepOverSoftEnd(message.WParam != VK_LEFT);
        if (message.Msg == WM_CHAR && message.WParam == L'\b')
            stepOverSoftEnd(false);
    }
    if (editMessageBefore(*this, message))
        return;
    vcl::TCustomMemo::WndProc(message);
    if (message.Msg == WM_GETDLGCODE && (gridCapability.bound() || !WantReturns))
        message.Result |= DLGC_WANTALLKEYS | gridCapability.dialog_code();
    editMessageAfter(*this, message);
}
