/*
 * Converts between UTF-16, UTF-8 and the system's ANSI code page, and trims, changes case and
 * fills in message texts. The converters ask the system for the length first and then fill a
 * string of exactly that size. Lengths are passed explicitly, so no terminating null is counted
 * and an embedded one does not end the text. ansiRoundTrip builds on wideToAnsi and converts back
 * to see whether anything was lost.
 */
#include "platform/Text_helpers.h"

#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <cwctype>

// Texts of names, GUIDs, numbers and dates are ASCII, the same in UTF-8 as in
// UTF-16: those are copied as they stand, without two calls of the system's
// converter each.
std::string wideToUtf8(const std::wstring& text)
{
    // The system's converter treats a source length of 0 as an error, so an empty text is answered
    // here.
    if (text.empty())
        return std::string();
    if (std::all_of(text.begin(), text.end(), [](wchar_t c) { return c < 0x80; }))
        return std::string(text.begin(), text.end());
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

std::wstring utf8ToWide(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    // The cast matters where char is signed: a byte from 0x80 up would be negative and pass as
    // ASCII.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::wstring(text.begin(), text.end());
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
    return out;
}

std::string wideToAnsi(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    // A character the code page lacks is replaced without an error; ansiRoundTrip is the way to
    // notice it.
    const int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

std::wstring ansiToWide(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
    return out;
}

std::wstring newGuidText(bool lowerCase)
{
    GUID guid;
    CoCreateGuid(&guid);
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, 40); // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    // Starts after the opening brace and takes 32 digits and 4 hyphens, which leaves out the
    // closing brace.
    std::wstring result(text + 1, 36);
    if (lowerCase)
        for (auto& c : result)
            c = static_cast<wchar_t>(std::towlower(c));
    return result;
}

char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

wchar_t asciiUpper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

wchar_t asciiLower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

std::wstring asciiUpper(std::wstring text)
{
    for (wchar_t& c : text)
        c = asciiUpper(c);
    return text;
}

std::wstring asciiLower(std::wstring text)
{
    for (wchar_t& c : text)
        c = asciiLower(c);
    return text;
}

std::wstring trimmedText(const std::wstring& text)
{
    size_t begin = 0;
    size_t end = text.size();
    // Codes up to 32 count as blank, so tabs and line breaks go, while a no-break space (160)
    // stays. In a text of blanks alone, begin reaches the end and the result is empty.
    while (begin < end && text[begin] <= L' ')
        ++begin;
    while (end > begin && text[end - 1] <= L' ')
        --end;
    return text.substr(begin, end - begin);
}

bool ansiRoundTrip(const std::wstring& text, std::string& ansi)
{
    ansi = wideToAnsi(text);
    // wideToAnsi gives an empty result for an empty text and for a failure; only the first is a
    // success.
    if (ansi.empty())
        return text.empty();
    const int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring back(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), &back[0], n);
    return back == text;
}

std::wstring formatText(const std::wstring& format, const std::vector<std::wstring>& arguments)
{
    std::wstring out;
    out.reserve(format.size());
    auto next = arguments.begin();
    // Only the format is scanned, so a "%s" inside an argument is put out as it stands. "%s of
    // %d%%" with the single argument "3" gives "3 of %".
    for (size_t i = 0; i < format.size(); ++i) {
        const wchar_t c = format[i];
        // A '%' at the very end gets a null marker and is copied like any other character.
        const wchar_t marker = i + 1 < format.size() ? format[i + 1] : L'\0';
        const bool longFloat = marker == L'l' && i + 2 < format.size() && format[i + 2] == L'f';
        if (c != L'%' || (marker != L's' && marker != L'd' && marker != L'%' && !longFloat)) {
            out += c;
            continue;
        }
        i += longFloat ? 2 : 1;
        if (marker == L'%')
            out += L'%';
        else if (next != arguments.end())
            out += *next++;
    }
    return out;
}
