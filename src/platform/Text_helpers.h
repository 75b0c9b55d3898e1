// Text helpers that every layer uses: encodings, trimming, new GUID texts.
// They keep no state and show nothing.
#pragma once

#include <string>

std::string wideToUtf8(const std::wstring& text);
std::wstring utf8ToWide(const std::string& text);
// An 8-bit text in the system code page, as the host takes IFC GUIDs.
std::string wideToAnsi(const std::wstring& text);
std::wstring ansiToWide(const std::string& text);
// True when the text comes back unchanged from the system's ANSI code page;
// `ansi` then holds it in that code page. Texts that pass can be text keys.
bool ansiRoundTrip(const std::wstring& text, std::string& ansi);

// Without the blanks and control characters at both ends.
std::wstring trimmedText(const std::wstring& text);

// A new GUID as 36 characters without braces.
std::wstring newGuidText(bool lowerCase = true);
