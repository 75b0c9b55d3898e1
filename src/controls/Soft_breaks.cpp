#include "controls/Soft_breaks.h"

#include <algorithm>
#include <vector>

namespace soft_breaks {

namespace {

const std::wstring kSoftEnd(kEnd, kEndLength);

bool isLineBreak(wchar_t c) { return c == L'\r' || c == L'\n'; }
bool isLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

} // namespace

bool isSoftEndAt(const std::wstring& shown, size_t i) { return shown.compare(i, kSoftEnd.size(), kSoftEnd) == 0; }

namespace {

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

std::wstring inserted(const std::wstring& text, size_t every)
{
    const std::vector<size_t> breaks = breakPositions(text, std::max<size_t>(every, 1));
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
    while (at.shown < shownEnd && at.text < textEnd) {
        if (isSoftEndAt(shown, at.shown)) {
            at.shown += kSoftEnd.size();
            continue;
        }
        ++at.text;
        ++at.shown;
    }
    return at;
}

} // namespace

size_t toText(const std::wstring& shown, size_t position)
{
    return walk(shown, std::min(position, shown.size()), std::wstring::npos).text;
}

size_t toShown(const std::wstring& shown, size_t position) { return walk(shown, shown.size(), position).shown; }

} // namespace soft_breaks
