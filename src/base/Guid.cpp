/*
 * Checks and folds GUID texts: the main constructor derives both the comparison form and the
 * validity flag from the text as read.
 */
#include "base/Guid.h"

#include "platform/Text_helpers.h"

#include <ostream>
#include <utility>

namespace {

bool isHexDigit(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'); }

// The text by which a GUID compares: the braces some tools write around it
// go, and its letters are upper-cased.
std::wstring foldedGuid(const std::wstring& text)
{
    if (text.size() == 38 && text.front() == L'{' && text.back() == L'}') {
        const std::wstring inner = text.substr(1, 36);
        // Braces go only from around a real GUID; other braced text keeps them and is just
        // upper-cased.
        if (isGuid(inner))
            return asciiUpper(inner);
    }
    return asciiUpper(text);
}

} // namespace

bool isGuid(const std::wstring& text)
{
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != L'-' : !isHexDigit(text[i]))
            return false;
    }
    return true;
}

// The last two members are computed from m_text, not the moved-from parameter, so m_text must stay
// declared first.
Guid::Guid(std::wstring text) : m_text(std::move(text)), m_folded(foldedGuid(m_text)), m_valid(isGuid(m_text)) {}

Guid::Guid(const wchar_t* text) : Guid(std::wstring(text ? text : L"")) {}

std::wostream& operator<<(std::wostream& stream, const Guid& guid) { return stream << guid.m_text; }
