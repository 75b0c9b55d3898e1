// The platform's conversions between numbers or booleans and text, always with
// "." as the decimal separator whatever the user's or the C runtime's locale.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace vcl {

// A text that the conversion does not accept.
class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// General format with 15 significant digits: fixed notation for
// 1E-5 <= |x| < 1E15, otherwise a mantissa and "E" with the exponent
// ("1E-7", "1.5E20"); no trailing zeros, a sign only when negative.
std::wstring floatToText(double value);

// A decimal number with optional sign, fraction and exponent ("E" or "e");
// blanks around it are allowed. Anything else, also an empty text, raises.
double textToFloat(const std::wstring& text);

// "true" and "false" in any letter case, or a number (0 is false, any other
// number true); anything else raises.
bool textToBool(const std::wstring& text);

// "true" or "false".
inline std::wstring boolToText(bool value) { return value ? L"true" : L"false"; }

} // namespace vcl

namespace vcl {

// The decimal and thousands separators of the user's numbers.
struct NumberSeparators {
    wchar_t decimal = L'.';
    wchar_t thousands = L',';
};

// The separators every number shown to the user follows: the user's locale,
// or what a source put in place with setNumberSeparatorsSource.
NumberSeparators numberSeparators();
// An empty source goes back to the user's locale.
void setNumberSeparatorsSource(std::function<NumberSeparators()> source);

// A number through a format pattern: sections "positive;negative;zero",
// '0' a digit always shown, '#' a digit shown when needed, the first '.' the
// decimal separator, a ',' before it groups thousands, quoted texts and other
// characters as they are. The separators are numberSeparators()'.
std::wstring FormatFloat(const std::wstring& format, double value);

} // namespace vcl
