/*
 * Counts the decimal digits of a typed number; one overload scans, the other supplies the user's
 * separator.
 */
#include "base/Ksformat.h"

#include "platform/vcl/Number_text.h"

#include <windows.h>

int countDecimalPlaces(const std::wstring& text, wchar_t separator)
{
    size_t at = text.find(separator);
    if (at == std::wstring::npos)
        at = text.find(L'.');
    if (at == std::wstring::npos)
        return 0;
    int count = 0;
    // Any other character ends the count: "1,25 kg" with ',' gives 2.
    for (size_t i = at + 1; i < text.size() && count < 6 && text[i] >= L'0' && text[i] <= L'9'; ++i)
        ++count;
    return count;
}

int countDecimalPlaces(const std::wstring& text)
{
    return countDecimalPlaces(text, vcl::numberSeparators().decimal);
}
