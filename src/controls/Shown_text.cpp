#include "controls/Shown_text.h"

#include "platform/vcl/Canvas.h"

#include <algorithm>

namespace {

const std::wstring kEllipsis = L"\u2026";

int textWidth(HDC dc, const std::wstring& text)
{
    SIZE size{};
    GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
    return size.cx;
}

int lineHeightOf(HDC dc)
{
    SIZE size{};
    GetTextExtentPoint32W(dc, L"Mg", 2, &size);
    return std::max(static_cast<int>(size.cy), 1);
}

bool isLineBreak(wchar_t c) { return c == L'\r' || c == L'\n'; }
bool isBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// `at`, or one less where it would split a surrogate pair.
size_t wholeCharacterAt(const std::wstring& text, size_t at)
{
    at = std::min(at, text.size());
    if (at > 0 && at < text.size() && IS_HIGH_SURROGATE(text[at - 1]))
        --at;
    return at;
}

// Past the line break (CR LF, CR or LF) that starts at `at`, if one does.
size_t pastLineBreak(const std::wstring& text, size_t at)
{
    if (at < text.size() && text[at] == L'\r') {
        ++at;
        if (at < text.size() && text[at] == L'\n')
            ++at;
    } else if (at < text.size() && text[at] == L'\n') {
        ++at;
    }
    return at;
}

// The end of the line that starts at `at` in a rectangle `room` pixels wide:
// up to a line break, breaking after a blank where a word would not fit and
// inside a word only when it fills the line alone. At most `most`
// characters are measured.
size_t lineEnd(HDC dc, const std::wstring& text, size_t at, size_t most, int room)
{
    size_t end = wholeCharacterAt(text, at + most);
    end = static_cast<size_t>(std::find_if(text.begin() + at, text.begin() + end, isLineBreak) - text.begin());
    int fit = 0;
    SIZE size{};
    GetTextExtentExPointW(dc, text.data() + at, static_cast<int>(end - at), std::max(room, 0), &fit, nullptr, &size);
    size_t stop = wholeCharacterAt(text, at + static_cast<size_t>(std::max(fit, 0)));
    if (stop >= end)
        return end;
    if (isBlank(text[stop])) {
        // The break falls between words: the blanks end this line.
        while (stop < end && isBlank(text[stop]))
            ++stop;
        return stop;
    }
    size_t blank = stop;
    while (blank > at && !isBlank(text[blank - 1]))
        --blank;
    if (blank > at)
        return blank;
    // Every line shows at least one character.
    return stop > at ? stop : wholeCharacterAt(text, at + (IS_HIGH_SURROGATE(text[at]) ? 2 : 1));
}

std::wstring withoutTrailingBlanks(std::wstring line)
{
    while (!line.empty() && isBlank(line.back()))
        line.pop_back();
    return line;
}

// The lines of the text from its start that fit the rectangle, the last
// ending with an ellipsis when text is left: only those are measured.
int drawShownLines(HDC dc, const std::wstring& text, const RECT& rect, UINT format, size_t lines, int lineHeight,
                   size_t perLine)
{
    const UINT aligned = format & (DT_CENTER | DT_RIGHT);
    const int width = rect.right - rect.left;
    const int ellipsisWidth = textWidth(dc, kEllipsis);
    size_t at = 0;
    size_t line = 0;
    for (; line < lines && at < text.size(); ++line) {
        const bool last = line + 1 == lines;
        const size_t end = lineEnd(dc, text, at, perLine, width - (last ? ellipsisWidth : 0));
        std::wstring shown = text.substr(at, end - at);
        at = pastLineBreak(text, end);
        if (last && at < text.size())
            shown = withoutTrailingBlanks(std::move(shown)) + kEllipsis;
        const int top = rect.top + static_cast<int>(line) * lineHeight;
        RECT r{rect.left, top, rect.right, top + lineHeight};
        DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &r, DT_SINGLELINE | DT_NOPREFIX | aligned);
    }
    return static_cast<int>(line) * lineHeight;
}

// Whether the text surely takes more than `lines` lines: no line holds more
// than `perLine` characters and a line break.
bool longerThan(const std::wstring& text, size_t lines, size_t perLine)
{
    return text.size() > lines * (perLine + 2);
}

// The canvas's context as its DrawText uses it: measuring nothing selects
// the font, its colour and the brush's background.
HDC textContext(vcl::TCanvas& canvas)
{
    RECT none{};
    canvas.DrawText(std::wstring(), none, DT_CALCRECT);
    return canvas.Handle();
}

} // namespace

std::wstring oneLine(const std::wstring& text, size_t limit)
{
    const size_t n = wholeCharacterAt(text, limit);
    std::wstring line;
    line.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        if (isLineBreak(text[i])) {
            if (text[i] == L'\r' && i + 1 < n && text[i + 1] == L'\n')
                ++i;
            line += L' ';
        } else {
            line += text[i];
        }
    }
    return line;
}

std::wstring shownStart(const std::wstring& text, size_t limit)
{
    if (text.size() <= limit)
        return text;
    return text.substr(0, wholeCharacterAt(text, limit)) + kEllipsis;
}

SIZE screensSize()
{
    static SIZE size{};
    static ULONGLONG readAt = 0;
    const ULONGLONG now = GetTickCount64();
    if (readAt == 0 || now - readAt >= 1000) {
        size = SIZE{GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
        readAt = now;
    }
    return size;
}

size_t screenfulOfCharacters()
{
    // No readable font has lines under 8 pixels or characters under 2.
    const SIZE screens = screensSize();
    const size_t lines = static_cast<size_t>(screens.cy > 0 ? screens.cy : 1200) / 8 + 1;
    const size_t perLine = static_cast<size_t>(screens.cx > 0 ? screens.cx : 1920) / 2 + 2;
    return lines * perLine;
}

size_t charactersPerLine(HDC dc, int width)
{
    // The narrow characters measured in one call: a cell asks for every paint.
    static const std::wstring narrow = L"i .l'|!:";
    int ends[8] = {};
    SIZE size{};
    GetTextExtentExPointW(dc, narrow.data(), static_cast<int>(narrow.size()), 0, nullptr, ends, &size);
    int narrowest = ends[0];
    for (size_t i = 1; i < narrow.size(); ++i)
        narrowest = std::min(narrowest, ends[i] - ends[i - 1]);
    return static_cast<size_t>(std::max(width, 0) / std::max(narrowest, 1)) + 1;
}

size_t charactersPerLine(vcl::TCanvas& canvas, int width) { return charactersPerLine(canvas.fontHandle(), width); }

int drawWrapped(HDC dc, const std::wstring& text, const RECT& rect, UINT format)
{
    const int lineHeight = lineHeightOf(dc);
    const size_t lines = static_cast<size_t>(std::max(0L, (rect.bottom - rect.top) / lineHeight));
    const size_t perLine = charactersPerLine(dc, rect.right - rect.left);
    if (!longerThan(text, lines + 1, perLine)) {
        RECT r = rect;
        return DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
    }
    return drawShownLines(dc, text, rect, format, lines, lineHeight, perLine);
}

void drawWrapped(vcl::TCanvas& canvas, const std::wstring& text, const RECT& rect, UINT format)
{
    drawWrapped(textContext(canvas), text, rect, format);
}

bool surelyTaller(HDC dc, const std::wstring& text, int width, int height)
{
    return longerThan(text, static_cast<size_t>(std::max(height, 0) / lineHeightOf(dc)) + 1,
                      charactersPerLine(dc, width));
}

int wrappedHeight(HDC dc, const std::wstring& text, int width, int most, UINT format)
{
    if (surelyTaller(dc, text, width, most))
        return most;
    RECT r{0, 0, width, 0};
    return std::min(DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_CALCRECT), most);
}

int wrappedHeight(vcl::TCanvas& canvas, const std::wstring& text, int width, int most, UINT format)
{
    return wrappedHeight(textContext(canvas), text, width, most, format);
}
