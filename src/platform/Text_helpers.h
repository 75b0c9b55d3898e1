// Text helpers that every layer uses: encodings, trimming, new GUID texts.
// They keep no state and show nothing.
#pragma once

#include <string>
#include <vector>

std::string wideToUtf8(const std::wstring& text);
std::wstring utf8ToWide(const std::string& text);
// An 8-bit text in the system code page, as the host takes IFC GUIDs.
std::string wideToAnsi(const std::wstring& text);
std::wstring ansiToWide(const std::string& text);
// True when the text comes back unchanged from the system's ANSI code page;
// `ansi` then holds it in that code page. Texts that pass can be text keys.
bool ansiRoundTrip(const std::wstring& text, std::string& ansi);

// The letters A to Z in one case, every other character as it is: names of
// files, entries and elements compare so, whatever the user's locale.
char asciiUpper(char c);
char asciiLower(char c);
wchar_t asciiUpper(wchar_t c);
wchar_t asciiLower(wchar_t c);
std::wstring asciiUpper(std::wstring text);
std::wstring asciiLower(std::wstring text);

// Without the blanks and control characters at both ends.
std::wstring trimmedText(const std::wstring& text);

// A new GUID as 36 characters without braces.
std::wstring newGuidText(bool lowerCase = true);

// A message text with its arguments put in: each "%s" (or "%d", "%lf") takes the next
// argument, an empty text once they run out; "%%" gives "%". Any other '%' is
// kept as it is, so a translated text can never act as a C format.
std::wstring formatText(const std::wstring& format, const std::vector<std::wstring>& arguments);
