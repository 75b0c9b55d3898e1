/*
 * Converts the wide message to UTF-8 for the standard base class and keeps the wide original
 * beside it.
 */
#include "platform/vcl/Exception.h"

#include <windows.h>

namespace vcl {

namespace {

std::string utf8(const std::wstring& text)
{
    // The first call only measures; an empty text measures 0 and so becomes an empty result.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string result(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size, nullptr,
                            nullptr);
    return result;
}

} // namespace

Exception::Exception(const std::wstring& message) : std::runtime_error(utf8(message)), m_message(message) {}

} // namespace vcl
