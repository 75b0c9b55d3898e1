#include "platform/vcl/Number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cwctype>

namespace vcl {

namespace {

constexpr int generalDigits = 15;

std::string narrow(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text)
        out += (c > 0 && c < 128) ? static_cast<char>(c) : '\x01'; // never a number character
    return out;
}

std::string trimmedBlanks(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && text[begin] == ' ')
        ++begin;
    while (end > begin && text[end - 1] == ' ')
        --end;
    return text.substr(begin, end - begin);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// sign? digits* ("." digits*)? (("E"|"e") sign? digits+)?, with at least one
// mantissa digit.
bool isDecimalNumber(const std::string& s)
{
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < s.size() && isDigit(s[i]))
        ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        size_t expDigits = 0;
        while (i < s.size() && isDigit(s[i]))
            ++i, ++expDigits;
        if (expDigits == 0)
            return false;
    }
    return i == s.size();
}

std::wstring widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

} // namespace

std::wstring floatToText(double value)
{
    if (std::isnan(value))
        return L"NAN";
    if (std::isinf(value))
        return value < 0 ? L"-INF" : L"INF";
    if (value == 0)
        return L"0";

    // Correctly rounded to 15 significant digits: "d.dddddddddddddde[+-]x".
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, generalDigits - 1);
    const std::string sci(buf, r.ptr);
    const size_t e = sci.find('e');
    const bool negative = sci[0] == '-';
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < e; ++i)
        if (isDigit(sci[i]))
            digits += sci[i];
    const int exponent = std::atoi(sci.c_str() + e + 1);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out = negative ? "-" : "";
    if (exponent >= -5 && exponent < generalDigits) {
        if (exponent < 0) {
            out += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
        } else {
            const size_t whole = static_cast<size_t>(exponent) + 1;
            if (digits.size() <= whole) {
                out += digits + std::string(whole - digits.size(), '0');
            } else {
                out += digits.substr(0, whole) + "." + digits.substr(whole);
            }
        }
    } else {
        out += digits.substr(0, 1);
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        out += "E" + std::to_string(exponent);
    }
    return widen(out);
}

double textToFloat(const std::wstring& text)
{
    const std::string s = trimmedBlanks(narrow(text));
    if (!isDecimalNumber(s))
        throw ConvertError("'" + s + "' is not a valid floating point value");
    const char* first = s.c_str() + (s[0] == '+' ? 1 : 0);
    double value = 0;
    const auto r = std::from_chars(first, s.c_str() + s.size(), value);
    if (r.ec == std::errc::result_out_of_range) {
        // Too large gives infinity, too small gives zero, with its sign.
        // (Without an exponent only a zero integer part can be that small.)
        const size_t e = s.find_first_of("Ee");
        const bool negative = s[0] == '-';
        bool tiny;
        if (e != std::string::npos) {
            tiny = s[e + 1] == '-';
        } else {
            const std::string whole = s.substr(0, s.find('.'));
            tiny = whole.find_first_of("123456789") == std::string::npos;
        }
        value = tiny ? 0.0 : HUGE_VAL;
        return negative ? -value : value;
    }
    if (r.ec != std::errc() || r.ptr != s.c_str() + s.size())
        throw ConvertError("'" + s + "' is not a valid floating point value");
    return value;
}

bool textToBool(const std::wstring& text)
{
    std::wstring lower;
    for (wchar_t c : text)
        lower += static_cast<wchar_t>(std::towlower(c));
    if (lower == L"true")
        return true;
    if (lower == L"false")
        return false;
    try {
        return textToFloat(text) != 0;
    } catch (const ConvertError&) {
        throw ConvertError("'" + narrow(text) + "' is not a valid boolean value");
    }
}

} // namespace vcl
