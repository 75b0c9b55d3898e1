#include "base/Guid.h"

#include "platform/Text_helpers.h"

#include <ostream>
#include <utility>

namespace {

bool isHexDigit(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'); }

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

Guid::Guid(std::wstring text) : m_text(std::move(text)), m_folded(asciiUpper(m_text)), m_valid(isGuid(m_text)) {}

Guid::Guid(const wchar_t* text) : Guid(std::wstring(text ? text : L"")) {}

std::wostream& operator<<(std::wostream& stream, const Guid& guid) { return stream << guid.m_text; }
