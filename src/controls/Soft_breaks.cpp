#include "controls/Soft_breaks.h"

#include "platform/vcl/Canvas.h"
#include "platform/vcl/Clipboard.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/Std_controls.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace soft_breaks {

namespace {

const std::wstring kSoftEnd(kEnd, kEndLength);

bool isLineBreak(wchar_t c) { return c == L'\r' || c == L'\n'; }
bool isLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

} // namespace

bool isSoftEndAt(const std::wstring& shown, size_t i) { return shown.compare(i, kSoftEnd.size(), kSoftEnd) == 0; }

namespace {

// How far `at` stands inside a soft end of `shown`; 0 outside one.
size_t insideSoftEnd(const std::wstring& shown, size_t at)
{
    for (size_t back = 1; back < kEndLength; ++back)
        if (at >= back && isSoftEndAt(shown, at - back))
            return back;
    return 0;
}

// A soft end may stand before `text[i]`: inside a line, never inside a
// surrogate pair.
bool mayBreakBefore(const std::wstring& text, size_t i)
{
    return i > 0 && i < text.size() && !isLineBreak(text[i - 1]) && !isLineBreak(text[i]) &&
           !isLowSurrogate(text[i]);
}

} // namespace

bool holdsLoneCarriageReturn(const std::wstring& text, size_t from, size_t to)
{
    to = std::min(to, text.size());
    for (size_t i = text.find(L'\r', from); i < to; i = text.find(L'\r', i + 1)) {
        if (isSoftEndAt(text, i)) {
            i += kEndLength - 1;
            continue;
        }
        if (i + 1 == text.size() || text[i + 1] != L'\n')
            return true;
    }
    return false;
}

namespace {

// Where the soft ends go: each line of a paragraph holds at most `every`
// characters, ended after its last space, or inside a word longer than that.
std::vector<size_t> breakPositions(const std::wstring& text, size_t every)
{
    std::vector<size_t> breaks;
    size_t lineStart = 0;
    size_t lastSpace = 0; // a break after a space in the current line; 0 for none
    for (size_t i = 0; i < text.size(); ++i) {
        if (isLineBreak(text[i])) {
            lineStart = i + 1;
            lastSpace = 0;
            continue;
        }
        if (!mayBreakBefore(text, i))
            continue;
        if (i > lineStart && text[i - 1] == L' ' && text[i] != L' ')
            lastSpace = i;
        if (i - lineStart < every)
            continue;
        lineStart = lastSpace > lineStart ? lastSpace : i;
        breaks.push_back(lineStart);
        lastSpace = 0;
    }
    return breaks;
}

} // namespace

namespace {

// Where a "\r\r\n" of the text's own takes a soft end before its line
// feed, so that no "\r\r\n" of the text's own stands whole in the shown
// text: every one there is a soft end.
std::vector<size_t> ownEndBreaks(const std::wstring& text)
{
    std::vector<size_t> breaks;
    for (size_t at = text.find(kSoftEnd); at != std::wstring::npos; at = text.find(kSoftEnd, at + kEndLength))
        breaks.push_back(at + kEndLength - 1);
    return breaks;
}

} // namespace

std::wstring inserted(const std::wstring& text, size_t every)
{
    const std::vector<size_t> lineBreaks = breakPositions(text, std::max<size_t>(every, 1));
    const std::vector<size_t> ownBreaks = ownEndBreaks(text);
    std::vector<size_t> breaks;
    breaks.reserve(lineBreaks.size() + ownBreaks.size());
    std::merge(lineBreaks.begin(), lineBreaks.end(), ownBreaks.begin(), ownBreaks.end(), std::back_inserter(breaks));
    std::wstring shown;
    shown.reserve(text.size() + breaks.size() * kSoftEnd.size());
    size_t from = 0;
    for (size_t at : breaks) {
        shown.append(text, from, at - from);
        shown += kSoftEnd;
        from = at;
    }
    shown.append(text, from, std::wstring::npos);
    return shown;
}

std::wstring removed(std::wstring shown)
{
    // Closed up in place: a second buffer for a long text costs more than
    // moving its characters.
    size_t to = shown.find(kSoftEnd);
    for (size_t at = to; at != std::wstring::npos;) {
        const size_t from = at + kSoftEnd.size();
        at = shown.find(kSoftEnd, from);
        const size_t end = at == std::wstring::npos ? shown.size() : at;
        std::copy(shown.begin() + static_cast<std::ptrdiff_t>(from), shown.begin() + static_cast<std::ptrdiff_t>(end),
                  shown.begin() + static_cast<std::ptrdiff_t>(to));
        to += end - from;
    }
    if (to != std::wstring::npos)
        shown.resize(to);
    return shown;
}

namespace {

// Where a walk from the start of `shown` stops: before `shownEnd` in the
// shown text and before `textEnd` in the text without soft ends, whichever
// comes first; a soft end is stepped over whole.
struct Walked {
    size_t shown = 0;
    size_t text = 0;
};

Walked walk(const std::wstring& shown, size_t shownEnd, size_t textEnd)
{
    Walked at;
    // From soft end to soft end: the characters between count alike in both
    // texts, so a long text costs a search, not a test at every character.
    while (at.shown < shownEnd && at.text < textEnd) {
        const size_t next = std::min(shown.find(kSoftEnd, at.shown), shown.size());
        if (next == at.shown && next < shown.size()) {
            at.shown += kSoftEnd.size();
            continue;
        }
        const size_t run = std::min({next, shownEnd}) - at.shown;
        const size_t step = std::min(run, textEnd - at.text);
        at.shown += step;
        at.text += step;
    }
    return at;
}

} // namespace

size_t toText(const std::wstring& shown, size_t position)
{
    return walk(shown, std::min(position, shown.size()), std::wstring::npos).text;
}

size_t toShown(const std::wstring& shown, size_t position) { return walk(shown, shown.size(), position).shown; }

namespace {

// A paragraph this short takes a line or two: its cost is its length.
constexpr uint64_t kShortParagraph = 64;
// The squares of the longer paragraphs' lengths may add up to a single
// paragraph of 4096 characters, which wraps in about a tenth of a second.
constexpr uint64_t kWrappingBudget = uint64_t(4096) * 4096;

} // namespace

bool wrapsCheaply(const std::wstring& text)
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

// ---- The memo's window

namespace {

// Characters of a line between soft ends where the memo's width is not
// known yet: lines this short are laid out in no time.
constexpr size_t kSoftLine = 256;
constexpr size_t kShortestSoftLine = 16;
constexpr size_t kLongestSoftLine = 1024;
// Characters of the text whose width gives the average one.
constexpr size_t kWidthSample = 1024;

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

bool held(int key) { return GetKeyState(key) < 0; }

} // namespace

MemoText::MemoText(vcl::TCustomMemo& memo, std::function<void()> changed)
    : m_memo(memo), m_changed(std::move(changed))
{
}

HWND MemoText::window() const { return m_memo.HandleAllocated() ? m_memo.Handle() : nullptr; }

std::wstring MemoText::windowText() const { return m_memo.vcl::TCustomMemo::Text(); }

std::pair<size_t, size_t> MemoText::windowSelection() const
{
    DWORD start = 0;
    DWORD end = 0;
    if (HWND handle = window())
        SendMessageW(handle, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
}

std::optional<size_t> MemoText::caret() const
{
    const auto [start, end] = windowSelection();
    if (start != end)
        return std::nullopt;
    return start;
}

std::wstring lineAround(HWND edit, DWORD position, DWORD& from)
{
    const auto line = static_cast<WPARAM>(SendMessageW(edit, EM_LINEFROMCHAR, position, 0));
    from = static_cast<DWORD>(std::max<LRESULT>(SendMessageW(edit, EM_LINEINDEX, line, 0), 0));
    const auto length = static_cast<size_t>(std::max<LRESULT>(SendMessageW(edit, EM_LINELENGTH, from, 0), 0));
    // EM_GETLINE counts its buffer in a WORD: a longer line is read with the whole text.
    if (length + 1 >= 0xFFFF) {
        from = 0;
        std::wstring text(static_cast<size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
        text.resize(static_cast<size_t>(GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
        return text;
    }
    std::wstring text(std::max<size_t>(length, 1) + 1, L'\0');
    *reinterpret_cast<WORD*>(text.data()) = static_cast<WORD>(text.size());
    text.resize(static_cast<size_t>(SendMessageW(edit, EM_GETLINE, line, reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

std::wstring MemoText::windowTextForRecord() const
{
    HWND handle = window();
    if (!handle)
        return windowText();
    const auto length = static_cast<size_t>(std::max(GetWindowTextLengthW(handle), 0));
    std::optional<SetText> set = std::exchange(m_setText, std::nullopt);
    if (set && set->layout == m_layouts && set->changes == m_changes && set->shown.size() == length)
        return std::move(set->shown);
    std::wstring text = std::move(m_spareText);
    m_spareText = std::wstring();
    text.resize(length + 1);
    text.resize(static_cast<size_t>(std::max(GetWindowTextW(handle, text.data(), static_cast<int>(length + 1)), 0)));
    return text;
}

void MemoText::letGo(std::wstring& text) const
{
    if (text.capacity() > m_spareText.capacity())
        m_spareText = std::move(text);
}

wchar_t MemoText::windowCharAt(size_t at) const
{
    DWORD from = 0;
    const std::wstring line = lineAround(window(), static_cast<DWORD>(at), from);
    const size_t offset = at - std::min<size_t>(from, at);
    if (offset < line.size())
        return line[offset];
    // A line's end: the line holds no line break.
    const std::wstring shown = windowText();
    return at < shown.size() ? shown[at] : L'\0';
}

std::wstring MemoText::text() const { return m_softEnds ? removed(windowText()) : windowText(); }

void MemoText::show(const std::wstring& text)
{
    // A text set anew has nothing to undo, as WM_SETTEXT leaves the system's edit.
    forgetUndo();
    showAs(text, !wrapsCheaply(text));
}

void MemoText::showAs(const std::wstring& text, bool inShortLines)
{
    ++m_layouts;
    // Compared with the window's own text, so that a change of the way the
    // text is shown always reaches the window.
    m_softEnds = false;
    m_settingText = true;
    m_setText.reset();
    m_loneCarriageReturns = false;
    if (inShortLines) {
        std::wstring shown = inserted(text, softLineLength(text));
        m_memo.vcl::TCustomMemo::setText(shown);
        // Read from the text shown: a "\r\r\n" of the text's own shows its
        // first carriage return alone there, and a key inside it is read
        // from what it changed as one beside any lone carriage return.
        m_loneCarriageReturns = holdsLoneCarriageReturn(shown);
        m_setText = SetText{std::move(shown), m_layouts, m_changes};
    } else {
        m_memo.vcl::TCustomMemo::setText(text);
    }
    m_settingText = false;
    m_systemUndoEmpty = true;
    m_softEnds = inShortLines;
}

size_t MemoText::softLineLength(const std::wstring& text) const
{
    HWND handle = window();
    if (!handle || text.empty())
        return kSoftLine;
    RECT format{};
    SendMessageW(handle, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    const WindowDc screen(handle);
    if (!screen.dc)
        return kSoftLine;
    vcl::TCanvas canvas(screen.dc);
    canvas.Font.Assign(m_memo.Font());
    const std::wstring sample = text.substr(0, kWidthSample);
    const int sampleWidth = canvas.TextWidth(sample);
    if (sampleWidth <= 0 || format.right <= format.left)
        return kSoftLine;
    // A tenth to spare for lines of wider letters than the sample's.
    const auto fits = static_cast<size_t>(uint64_t(format.right - format.left) * 9 * sample.size() /
                                          (uint64_t(sampleWidth) * 10));
    return std::clamp(fits, kShortestSoftLine, kLongestSoftLine);
}

int MemoText::toWindow(int textPosition) const
{
    if (!m_softEnds || textPosition < 0)
        return textPosition;
    return static_cast<int>(toShown(windowText(), static_cast<size_t>(textPosition)));
}

int MemoText::toText(int windowPosition) const
{
    if (!m_softEnds || windowPosition < 0)
        return windowPosition;
    return static_cast<int>(soft_breaks::toText(windowText(), static_cast<size_t>(windowPosition)));
}

std::pair<size_t, size_t> MemoText::selection(const std::wstring& shown) const
{
    const auto [start, end] = windowSelection();
    const auto inside = [&shown](size_t at) { return insideSoftEnd(shown, at); };
    const size_t from = std::min<size_t>(start, shown.size());
    const size_t to = std::min<size_t>(std::max(start, end), shown.size());
    if (from == to)
        return {from, to};
    // An end of the selection inside a soft end takes it whole.
    const size_t toInside = inside(to);
    return {from - inside(from), toInside ? to + kEndLength - toInside : to};
}

bool MemoText::hasSelection() const { return !caret(); }

void MemoText::copySelection(bool cut)
{
    const std::wstring shown = windowText();
    const auto [start, end] = selection(shown);
    if (start == end)
        return;
    if (!vcl::setClipboardText(window(), removed(shown.substr(start, end - start))) || !cut || m_memo.ReadOnly())
        return;
    SendMessageW(window(), EM_SETSEL, start, static_cast<LPARAM>(end));
    SendMessageW(window(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L""));
}

void MemoText::clearSelection()
{
    const auto [start, end] = selection(windowText());
    if (start == end)
        return;
    SendMessageW(window(), EM_SETSEL, start, static_cast<LPARAM>(end));
    SendMessageW(window(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L""));
}

bool MemoText::putInShortLines(const std::wstring& inserted)
{
    // Shown in short lines already, the text takes a paste that wraps
    // cheaply as it comes, unless a carriage return of it could stand
    // beside one of the text's: the text is laid out anew then.
    if (m_softEnds && wrapsCheaply(inserted) && inserted.find(L'\r') == std::wstring::npos)
        return false;
    std::wstring text = this->text();
    const size_t start = std::min(static_cast<size_t>(std::max(m_memo.SelStart(), 0)), text.size());
    const size_t length = std::min(static_cast<size_t>(std::max(m_memo.SelLength(), 0)), text.size() - start);
    text.replace(start, length, inserted);
    // A limit is left to the system to keep.
    const bool cheap = !m_softEnds && wrapsCheaply(text);
    const int limit = m_memo.MaxLength();
    if (cheap || (limit > 0 && text.size() > static_cast<size_t>(limit)))
        return false;
    showAs(text, true);
    m_memo.setSelStart(static_cast<int>(start + inserted.size()));
    changed();
    return true;
}

bool MemoText::replaceSelection(const std::wstring& inserted)
{
    if (inserted.empty())
        return false;
    if (putInShortLines(inserted))
        return true;
    if (m_softEnds && inserted.find(L'\r') != std::wstring::npos)
        showWithoutSoftEnds();
    return false;
}

void MemoText::showWithoutSoftEnds()
{
    const int start = m_memo.SelStart();
    const int length = m_memo.SelLength();
    showAs(text(), false);
    SendMessageW(window(), EM_SETSEL, static_cast<WPARAM>(start), start + length);
}

void MemoText::stepOverSoftEnd(bool forward)
{
    const std::optional<size_t> at = caret();
    if (!at)
        return;
    const size_t start = *at;
    const std::wstring shown = windowText();
    const size_t from = forward ? start : start - std::min<size_t>(start, kEndLength);
    if (!isSoftEndAt(shown, from))
        return;
    const WPARAM caret = forward ? start + kEndLength : start - kEndLength;
    SendMessageW(window(), EM_SETSEL, caret, static_cast<LPARAM>(caret));
}

void MemoText::takeOwnLineBreakWhole(bool forward)
{
    const std::optional<size_t> at = caret();
    if (!at)
        return;
    const size_t start = *at;
    // The line break "\r" + soft end + "\n": the carriage return and the
    // soft end before it, or the soft end and the line feed after it.
    constexpr size_t kBreak = kEndLength + 2;
    if (!forward && start < kBreak)
        return;
    const size_t from = forward ? start : start - kBreak;
    const std::wstring shown = windowText();
    if (from + kBreak > shown.size() || shown[from] != L'\r' || !isSoftEndAt(shown, from + 1) ||
        shown[from + kBreak - 1] != L'\n')
        return;
    SendMessageW(window(), EM_SETSEL, from, static_cast<LPARAM>(from + kBreak));
}

bool MemoText::message(vcl::TMessage& message)
{
    if (!window())
        return false;
    switch (message.Msg) {
    case WM_SETTEXT:
        // A text set past show() is shown as it is, with nothing to undo.
        if (!m_settingText) {
            m_setText.reset();
            m_softEnds = false;
            forgetUndo();
        }
        return false;
    case vcl::CN_COMMAND:
        // The priming changes nothing to tell.
        if (m_priming)
            return true;
        if (HIWORD(message.WParam) == EN_CHANGE)
            ++m_changes;
        return false;
    case WM_CONTEXTMENU:
        // The menu's Undo item, however it opens (the mouse, Shift+F10, the
        // menu key), is enabled by the system edit's own buffer.
        primeSystemUndo();
        return false;
    case WM_UNDO:
    case EM_UNDO:
        message.Result = undo();
        return true;
    case EM_CANUNDO:
        message.Result = canUndo();
        return true;
    case EM_EMPTYUNDOBUFFER:
        forgetUndo();
        return false;
    case WM_CLEAR:
        if (!m_softEnds)
            return false;
        if (!m_memo.ReadOnly())
            clearSelection();
        return true;
    case WM_COPY:
    case WM_CUT:
        if (!m_softEnds)
            return false;
        copySelection(message.Msg == WM_CUT);
        return true;
    case WM_PASTE:
        // A read-only edit takes no paste.
        return !m_memo.ReadOnly() && replaceSelection(vcl::clipboardText(window()));
    case EM_REPLACESEL:
        if (m_priming)
            return false;
        // A replacement that cannot be undone empties the undo buffer.
        if (!message.WParam)
            forgetUndo();
        return message.LParam && replaceSelection(reinterpret_cast<const wchar_t*>(message.LParam));
    default:
        return false;
    }
}

bool MemoText::key(vcl::TMessage& message)
{
    if (!window())
        return false;
    // Alt+Backspace undoes, past the system edit's own buffer.
    if (message.Msg == WM_SYSKEYDOWN && message.WParam == VK_BACK && (message.LParam & (1 << 29))) {
        undo();
        return true;
    }
    if (message.Msg == WM_CHAR && message.WParam == L'\b' && m_softEnds) {
        stepOverSoftEnd(false);
        takeOwnLineBreakWhole(false);
    }
    if (message.Msg != WM_KEYDOWN)
        return false;
    const bool shift = held(VK_SHIFT);
    const bool ctrl = held(VK_CONTROL);
    const bool editable = !m_memo.ReadOnly();
    // The system's edit pastes, copies and cuts for these keys itself, past
    // the clipboard's messages: they go as those messages instead.
    if (message.WParam == VK_INSERT && (shift || ctrl)) {
        if (shift && editable)
            SendMessageW(window(), WM_PASTE, 0, 0);
        else if (!shift)
            SendMessageW(window(), WM_COPY, 0, 0);
        return true;
    }
    if (message.WParam == VK_DELETE && shift && !ctrl && editable && hasSelection()) {
        SendMessageW(window(), WM_CUT, 0, 0);
        return true;
    }
    // Delete, the arrows and Shift+Delete with nothing selected (which
    // deletes the character before, as Backspace does) reach the character
    // beyond a soft end, as they would across the end of a wrapped line.
    if (!m_softEnds)
        return false;
    const bool plain = !shift && !ctrl;
    if (plain && (message.WParam == VK_DELETE || message.WParam == VK_LEFT || message.WParam == VK_RIGHT))
        stepOverSoftEnd(message.WParam != VK_LEFT);
    if (plain && message.WParam == VK_DELETE && editable)
        takeOwnLineBreakWhole(true);
    if (message.WParam == VK_DELETE && shift && !ctrl && editable) {
        stepOverSoftEnd(false);
        takeOwnLineBreakWhole(false);
    }
    return false;
}

// ---- Undo

void MemoText::changed()
{
    ++m_changes;
    if (m_changed)
        m_changed();
}

MemoText::StepKind MemoText::stepKind(const vcl::TMessage& message) const
{
    if (m_memo.ReadOnly() || m_priming)
        return StepKind::None;
    switch (message.Msg) {
    case WM_CHAR: {
        const WPARAM c = message.WParam;
        if (c == L'\b')
            return StepKind::Backspace;
        if (c == 0x7F) // Ctrl+Backspace
            return StepKind::Other;
        // Other control characters are the clipboard's and Undo's keys,
        // which send messages of their own.
        return c >= 0x20 || c == L'\t' || c == L'\r' || c == L'\n' ? StepKind::Typing : StepKind::None;
    }
    case WM_IME_CHAR:
        return StepKind::Typing;
    case WM_KEYDOWN:
        if (message.WParam != VK_DELETE)
            return StepKind::None;
        return held(VK_SHIFT) || held(VK_CONTROL) ? StepKind::Other : StepKind::Delete;
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
        return StepKind::Other;
    case EM_REPLACESEL:
        return message.WParam ? StepKind::Other : StepKind::None;
    default:
        return StepKind::None;
    }
}

bool MemoText::continuesRun(StepKind kind) const
{
    if (kind == StepKind::Other || kind != m_run.kind || m_run.layout != m_layouts || !m_undo)
        return false;
    return caret() == m_run.caret;
}

MemoText::Snapshot MemoText::snapshot() const
{
    std::wstring shown = windowTextForRecord();
    const auto [start, end] = windowSelection();
    Snapshot taken;
    taken.softEnds = m_softEnds;
    if (!m_softEnds) {
        taken.start = std::min<size_t>(start, shown.size());
        taken.end = std::min<size_t>(end, shown.size());
        taken.text = std::move(shown);
        return taken;
    }
    taken.start = soft_breaks::toText(shown, start);
    taken.end = soft_breaks::toText(shown, end);
    taken.text = removed(std::move(shown));
    return taken;
}

bool MemoText::beginStep(const vcl::TMessage& message)
{
    if (m_stepDepth > 0) {
        ++m_stepDepth;
        return true;
    }
    if (!window())
        return false;
    const StepKind kind = stepKind(message);
    if (kind == StepKind::None)
        return false;
    ++m_stepDepth;
    m_step = Step{kind, m_changes, std::nullopt, std::nullopt, m_layouts, hasSelection()};
    if (m_loneCarriageReturns) {
        std::wstring shown = windowText();
        if (nearLoneCarriageReturn(shown))
            m_step.shownBefore = std::move(shown);
    }
    // A run going on keeps the record from its start.
    if (!continuesRun(kind))
        m_step.before = snapshot();
    return true;
}

void MemoText::endStep()
{
    if (--m_stepDepth > 0)
        return;
    if (m_changes != m_step.changes) {
        // A step that laid the text out anew showed it whole.
        if (m_step.shownBefore && m_step.layout == m_layouts && m_softEnds)
            keepOwnLineEnds(*m_step.shownBefore);
        // Typing takes a line break out only with a selection.
        else if ((m_step.kind != StepKind::Typing || m_step.overSelection) && !m_softEnds)
            keepJoinedParagraphShort();
        commitStep();
    }
    if (m_step.before)
        letGo(m_step.before->text);
    m_step.before.reset();
    m_step.shownBefore.reset();
}

namespace {

// What a step changed in a window's text: `before[from, toBefore)` became
// `after[from, toAfter)`. A soft end the change reaches into goes with it
// whole, so that the text on either side is read with its soft ends as it
// was.
struct Change {
    size_t from = 0;
    size_t toBefore = 0;
    size_t toAfter = 0;
};

// The change when the text before it is taken to `from` and the text after
// it as far as `commonEnd` allows.
Change splitAt(const std::wstring& before, const std::wstring& after, size_t from, size_t commonEnd)
{
    const size_t suffix = std::min(commonEnd, std::min(before.size(), after.size()) - from);
    return {from, before.size() - suffix, after.size() - suffix};
}

bool cutsSoftEnd(const std::wstring& before, const Change& change)
{
    return insideSoftEnd(before, change.from) != 0 || insideSoftEnd(before, change.toBefore) != 0;
}

bool takesSoftEnd(const std::wstring& before, const Change& change)
{
    const auto last = before.begin() + static_cast<std::ptrdiff_t>(change.toBefore);
    return std::search(before.begin() + static_cast<std::ptrdiff_t>(change.from), last, kSoftEnd.begin(),
                       kSoftEnd.end()) != last;
}

Change changeBetween(const std::wstring& before, const std::wstring& after)
{
    const size_t shorter = std::min(before.size(), after.size());
    const auto commonStart = static_cast<size_t>(
        std::mismatch(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(shorter), after.begin()).first -
        before.begin());
    const auto commonEnd = static_cast<size_t>(
        std::mismatch(before.rbegin(), before.rbegin() + static_cast<std::ptrdiff_t>(shorter), after.rbegin()).first -
        before.rbegin());
    // Characters put in or taken out beside like ones may be told apart at
    // any split between the common start and the common end (a carriage
    // return deleted from a run of them, a line break typed before a soft
    // end): the split taken cuts no soft end and, where one does, takes none,
    // since keys step over soft ends and a cut takes them whole.
    const size_t lowest = std::min(commonStart, shorter - std::min(commonEnd, shorter));
    std::optional<Change> clean;
    for (size_t from = lowest; from <= commonStart; ++from) {
        const Change change = splitAt(before, after, from, commonEnd);
        if (cutsSoftEnd(before, change))
            continue;
        if (!takesSoftEnd(before, change))
            return change;
        if (!clean)
            clean = change;
    }
    if (clean)
        return *clean;
    // A change reaching into a soft end takes it whole.
    Change change = splitAt(before, after, commonStart - insideSoftEnd(before, commonStart), commonEnd);
    if (const size_t in = insideSoftEnd(before, change.toBefore)) {
        change.toBefore += kEndLength - in;
        change.toAfter += kEndLength - in;
    }
    return change;
}

} // namespace

void MemoText::keepOwnLineEnds(const std::wstring& before)
{
    const std::wstring after = windowText();
    const Change change = changeBetween(before, after);
    // What the step put in holds no soft end: every character of it is the text's own.
    const std::wstring head = removed(before.substr(0, change.from));
    const std::wstring tail = removed(before.substr(change.toBefore));
    std::wstring text = head;
    text.append(after, change.from, change.toAfter - change.from);
    text += tail;
    if (removed(after) == text)
        return;
    // Where a position of the window's text after the step falls in the text.
    const auto textPosition = [&](size_t at) {
        if (at <= change.from)
            return soft_breaks::toText(before, at);
        if (at <= change.toAfter)
            return head.size() + (at - change.from);
        const size_t beyond = soft_breaks::toText(before, at - change.toAfter + change.toBefore) -
                              soft_breaks::toText(before, change.toBefore);
        return head.size() + (change.toAfter - change.from) + beyond;
    };
    const auto [start, end] = windowSelection();
    const size_t textStart = textPosition(std::min<size_t>(start, after.size()));
    const size_t textEnd = textPosition(std::min<size_t>(end, after.size()));
    showAs(text, true);
    const std::wstring shown = windowText();
    SendMessageW(window(), EM_SETSEL, toShown(shown, textStart), static_cast<LPARAM>(toShown(shown, textEnd)));
    SendMessageW(window(), EM_SCROLLCARET, 0, 0);
}

void MemoText::keepJoinedParagraphShort()
{
    const std::wstring text = windowText();
    const int limit = m_memo.MaxLength();
    if (wrapsCheaply(text) || (limit > 0 && text.size() > static_cast<size_t>(limit)))
        return;
    const auto [start, end] = windowSelection();
    showAs(text, true);
    const std::wstring shown = windowText();
    SendMessageW(window(), EM_SETSEL, toShown(shown, start), static_cast<LPARAM>(toShown(shown, end)));
    SendMessageW(window(), EM_SCROLLCARET, 0, 0);
}

void MemoText::commitStep()
{
    if (m_step.before) {
        if (m_undo)
            letGo(m_undo->text);
        m_undo = std::move(m_step.before);
    }
    m_run = Run{m_step.kind, windowSelection().second, m_layouts};
}

bool MemoText::nearLoneCarriageReturn(const std::wstring& shown) const
{
    const auto [start, end] = windowSelection();
    // The lines beside the selection: a key deletes at most a line's
    // characters or a word, which a soft line end breaks at its length.
    constexpr size_t kBeside = kLongestSoftLine + 2 * kEndLength;
    const size_t from = std::min<size_t>(start, end);
    return holdsLoneCarriageReturn(shown, from - std::min(from, kBeside), std::max<size_t>(start, end) + kBeside);
}

bool MemoText::canUndo() const { return m_undo.has_value(); }

void MemoText::forgetUndo()
{
    m_undo.reset();
    m_run = Run{};
}

bool MemoText::undo()
{
    if (!m_undo || !window() || m_memo.ReadOnly())
        return false;
    const Snapshot back = std::exchange(*m_undo, snapshot());
    showAs(back.text, back.softEnds);
    size_t start = back.start;
    size_t end = back.end;
    if (m_softEnds) {
        const std::wstring shown = windowText();
        start = toShown(shown, start);
        end = toShown(shown, end);
    }
    SendMessageW(window(), EM_SETSEL, start, static_cast<LPARAM>(end));
    SendMessageW(window(), EM_SCROLLCARET, 0, 0);
    m_run = Run{};
    changed();
    return true;
}

void MemoText::primeSystemUndo()
{
    if (!m_undo || !m_systemUndoEmpty || !window())
        return;
    const auto length = static_cast<size_t>(std::max(GetWindowTextLengthW(window()), 0));
    if (length == 0)
        return;
    const auto [start, end] = windowSelection();
    // The character at the caret, or before it at the end, replaced by itself.
    const size_t at = std::min<size_t>(start, length - 1);
    const wchar_t same[] = {windowCharAt(at), L'\0'};
    m_priming = true;
    SendMessageW(window(), EM_SETSEL, at, static_cast<LPARAM>(at + 1));
    SendMessageW(window(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(same));
    SendMessageW(window(), EM_SETSEL, start, static_cast<LPARAM>(end));
    m_priming = false;
    m_systemUndoEmpty = false;
}

} // namespace soft_breaks
