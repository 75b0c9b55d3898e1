#include "controls/Soft_breaks.h"

#include <algorithm>

namespace soft_breaks {

namespace {

const std::wstring kSoftEnd = L"\r\r\n";

bool isLineBreak(wchar_t c) { return c == L'\r' || c == L'\n'; }
bool isLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

bool isSoftEndAt(const std::wstring& shown, size_t i) { return shown.compare(i, kSoftEnd.size(), kSoftEnd) == 0; }

// A soft end may stand before `text[i]`: inside a line, never inside a
// surrogate pair.
bool mayBreakBefore(const std::wstring& text, size_t i)
{
    return i > 0 && i < text.size() && !isLineBreak(text[i - 1]) && !isLineBreak(text[i]) &&
           !isLowSurrogate(text[i]);
}

} // namespace

bool canHold(const std::wstring& text)
{
    for (size_t i = text.find(L'\r'); i != std::wstring::npos; i = text.find(L'\r', i + 1))
        if (i + 1 == text.size() || text[i + 1] != L'\n')
            return false;
    return true;
}

std::wstring inserted(const std::wstring& text, size_t every)
{
    std::wstring shown;
    shown.reserve(text.size() + text.size() / std::max<size_t>(every, 1) * kSoftEnd.size() + kSoftEnd.size());
    size_t run = 0; // characters since the last line end
    for (size_t i = 0; i < text.size(); ++i) {
        const bool afterSpace = i > 0 && text[i - 1] == L' ' && text[i] != L' ';
        if (mayBreakBefore(text, i) && ((run >= every && afterSpace) || run >= 2 * every)) {
            shown += kSoftEnd;
            run = 0;
        }
        shown += text[i];
        run = isLineBreak(text[i]) ? 0 : run + 1;
    }
    return shown;
}

std::wstring removed(const std::wstring& shown)
{
    std::wstring text;
    text.reserve(shown.size());
    size_t from = 0;
    for (size_t at = shown.find(kSoftEnd); at != std::wstring::npos; at = shown.find(kSoftEnd, from)) {
        text.append(shown, from, at - from);
        from = at + kSoftEnd.size();
    }
    text.append(shown, from, std::wstring::npos);
    return text;
}

size_t toText(const std::wstring& shown, size_t position)
{
    position = std::min(position, shown.size());
    size_t text = 0;
    size_t i = 0;
    while (i < position) {
        if (isSoftEndAt(shown, i)) {
            i += kSoftEnd.size();
            continue;
        }
        ++text;
        ++i;
    }
    return text;
}

size_t toShown(const std::wstring& shown, size_t position)
{
    size_t text = 0;
    size_t i = 0;
    while (i < shown.size() && text < position) {
        if (isSoftEndAt(shown, i)) {
            i += kSoftEnd.size();
            continue;
        }
        ++text;
        ++i;
    }
    return i;
}

} // namespace soft_breaks
