/*
 * Converts numbers and booleans to and from text in two ways. The first half works on plain ASCII
 * with "." as the separator, using std::to_chars and std::from_chars, which ignore the locale. The
 * second half formats numbers for display: FormatFloat splits the pattern into sections, picks one
 * by the sign of the value, parses it into digit counts and literals, then assembles the rounded
 * digits with the current separators. Those come from a replaceable source shared by the whole
 * process, or from the user's Windows locale when no source is set.
 */
#include "platform/vcl/Number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <vector>

#include <windows.h>

namespace vcl {

namespace {

// Text of up to 15 significant digits survives a trip through a double, so rounding here hides
// binary noise: 0.30000000000000004 is written as 0.3.
constexpr int generalDigits = 15;

// Characters outside ASCII, and NUL, become a byte that the number check rejects, so a wide digit
// cannot be mistaken for an ASCII one.
std::string narrow(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text)
        out += (c > 0 && c < 128) ? static_cast<char>(c) : '\x01'; // never a number character
    return out;
}

// Strips spaces only; a tab or line break stays and makes the number invalid.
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
    // A lone sign or "." ends here, while "5." and ".5" both pass.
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
    // Negative zero compares equal to zero too, so it never shows a sign.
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
    // The exponent is read after rounding, so 999999999999999.9 has become 1.00000000000000e+15
    // and is written as "1E15".
    const int exponent = std::atoi(sci.c_str() + e + 1);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out = negative ? "-" : "";
    // With 1234.5 the digits are "12345" and the exponent is 3, so four digits go before the
    // point. With 0.00012 the exponent is -4, which puts three zeros between the point and "12".
    if (exponent >= -5 && exponent < generalDigits) {
        if (exponent < 0) {
            out += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
        } else {
            const size_t whole = static_cast<size_t>(exponent) + 1;
            // Trailing zeros were stripped above, so whole numbers need them back: 1500 has the
            // digits "15" and gets two zeros.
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
    // This check must come first because std::from_chars would also accept "inf" and "nan", and
    // would stop quietly at trailing characters. It also guarantees that s is not empty below.
    if (!isDecimalNumber(s))
        throw ConvertError("'" + s + "' is not a valid floating point value");
    // std::from_chars takes a leading minus but not a plus.
    const char* first = s.c_str() + (s[0] == '+' ? 1 : 0);
    double value = 0;
    const auto r = std::from_chars(first, s.c_str() + s.size(), value);
    // On this error value is left unchanged, so the text itself has to tell which end of the range
    // was passed: "1E400" gives infinity, "1E-400" zero.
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
    // The words are compared without trimming, so " true " lands here and raises, while " 1 " is
    // accepted as a number. The number error is replaced by one that speaks of a boolean.
    try {
        return textToFloat(text) != 0;
    } catch (const ConvertError&) {
        throw ConvertError("'" + narrow(text) + "' is not a valid boolean value");
    }
}

} // namespace vcl

namespace vcl {

namespace {

// A local static is built on first use, so the source can be set even while other static objects
// are being initialised.
std::function<NumberSeparators()>& separatorsSource()
{
    static std::function<NumberSeparators()> source;
    return source;
}

NumberSeparators localeSeparators()
{
    NumberSeparators result;
    // The returned length includes the terminating null, so a result above 1 means there is at
    // least one character. On failure or an empty setting the defaults of NumberSeparators stay.
    wchar_t text[8]{};
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, text, 8) > 1)
        result.decimal = text[0];
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, text, 8) > 1)
        result.thousands = text[0];
    return result;
}

// One section of a pattern taken apart.
struct NumberPattern {
    std::wstring prefix, suffix;
    int integerZeros = 0;
    int decimalZeros = 0;
    int decimalHashes = 0;
    bool thousands = false;
    bool hasDigits = false;
};

// Quotes are copied into the section because parsePattern still needs them; here they only keep a
// quoted ';' from splitting. There is at least one section, even for an empty format.
std::vector<std::wstring> patternSections(const std::wstring& format)
{
    std::vector<std::wstring> sections(1);
    wchar_t quote = 0;
    for (wchar_t c : format) {
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == L'"' || c == L'\'') {
            quote = c;
        } else if (c == L';') {
            sections.emplace_back();
            continue;
        }
        sections.back() += c;
    }
    return sections;
}

NumberPattern parsePattern(const std::wstring& section)
{
    NumberPattern p;
    bool afterPoint = false;
    wchar_t quote = 0;
    for (wchar_t c : section) {
        // Literals go to the prefix until the first placeholder or point, and to the suffix from
        // then on.
        std::wstring& literal = p.hasDigits ? p.suffix : p.prefix;
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                literal += c;
            continue;
        }
        switch (c) {
        case L'"':
        case L'\'':
            quote = c;
            break;
        case L'0':
        case L'#':
            p.hasDigits = true;
            p.suffix.clear(); // a literal between placeholders is not kept
            // A '0' after '#' decimals makes those places mandatory as well: ".#0" ends with two
            // decimal zeros and no hashes. Before the point '#' adds nothing to the count.
            if (!afterPoint)
                p.integerZeros += c == L'0';
            else if (c == L'0')
                p.decimalZeros = p.decimalZeros + p.decimalHashes + 1, p.decimalHashes = 0;
            else
                ++p.decimalHashes;
            break;
        case L'.':
            if (!afterPoint) {
                afterPoint = true;
                p.hasDigits = true;
            } else {
                literal += c;
            }
            break;
        case L',':
            if (!afterPoint)
                p.thousands = true;
            break;
        default:
            literal += c;
        }
    }
    return p;
}

std::wstring groupThousands(const std::wstring& digits, wchar_t separator)
{
    std::wstring out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator goes wherever a multiple of three digits remains: 1234567 gets one before
        // index 1 and index 4, giving 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += separator;
        out += digits[i];
    }
    return out;
}

} // namespace

NumberSeparators numberSeparators()
{
    const auto& source = separatorsSource();
    return source ? source() : localeSeparators();
}

void setNumberSeparatorsSource(std::function<NumberSeparators()> source) { separatorsSource() = std::move(source); }

std::wstring FormatFloat(const std::wstring& format, double value)
{
    if (std::isnan(value) || std::isinf(value))
        return floatToText(value);
    const std::vector<std::wstring> sections = patternSections(format);
    size_t sectionIndex = 0;
    // The section is chosen by the value before rounding; an absent or empty section falls back to
    // the first.
    if (value < 0 && sections.size() > 1 && !sections[1].empty())
        sectionIndex = 1;
    else if (value == 0 && sections.size() > 2 && !sections[2].empty())
        sectionIndex = 2;
    const NumberPattern p = parsePattern(sections[sectionIndex]);
    if (!p.hasDigits)
        return p.prefix;

    // The cap keeps the text within buf: the largest double has 309 integer digits, and a point
    // and 18 decimals make 328 characters.
    const int places = std::min(p.decimalZeros + p.decimalHashes, 18);
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed, places);
    std::string fixed(buf, r.ec == std::errc() ? r.ptr : buf);
    const size_t point = fixed.find('.');
    std::string integer = fixed.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : fixed.substr(point + 1);
    // Drops zeros that only '#' asked for: 2.5 with "0.0##" is first "2.500", then "2.5".
    while (static_cast<int>(fraction.size()) > p.decimalZeros && !fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    // A zero integer part shows only if the pattern has a '0' there: 0.5 gives ".5" with "#.##"
    // and "0.5" with "0.##".
    if (integer == "0")
        integer.clear();
    while (static_cast<int>(integer.size()) < p.integerZeros)
        integer.insert(integer.begin(), '0');

    const NumberSeparators separators = numberSeparators();
    std::wstring digits = widen(integer);
    // Grouping follows the padding, so padded zeros are grouped too: 7 with "0,000" gives "0,007".
    if (p.thousands)
        digits = groupThousands(digits, separators.thousands);
    if (!fraction.empty())
        digits += separators.decimal + widen(fraction);
    // Prevents "-0.00" when a small negative such as -0.001 is shown with "0.00".
    const bool roundedToZero = integer.find_first_not_of('0') == std::string::npos &&
                               fraction.find_first_not_of('0') == std::string::npos;
    // The digits come from the absolute value, so the negative section has to supply its own sign
    // or brackets.
    const bool minus = value < 0 && sectionIndex == 0 && !roundedToZero;
    return (minus ? L"-" : L"") + p.prefix + digits + p.suffix;
}

} // namespace vcl
