/*
 * Cuts path texts at their last separator or last dot.
 */
#include "platform/File_names.h"

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

std::wstring fileNameOf(const std::wstring& path)
{
    const size_t separator = path.find_last_of(L"\\/:");
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

std::wstring withoutExtension(const std::wstring& name)
{
    // A folder is not cut off here: "a.b\c" would become "a".
    const size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

std::wstring extensionOf(const std::wstring& path)
{
    // Folders go first, so the dot in "a.b\c" gives no extension.
    const std::wstring name = fileNameOf(path);
    const size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? std::wstring() : name.substr(dot);
}
