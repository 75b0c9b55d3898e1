// The platform's conversions between numbers or booleans and text, always with
// "." as the decimal separator whatever the user's or the C runtime's locale.
#pragma once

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
