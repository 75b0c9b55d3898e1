// Number texts of the library's edits.
#pragma once

#include <string>

// Decimal digits right after the first `separator` in the text, or after the
// first '.' when there is no such separator; counted up to 6; 0 without either.
int countDecimalPlaces(const std::wstring& text, wchar_t separator);

// The same with the user's decimal separator.
int countDecimalPlaces(const std::wstring& text);
