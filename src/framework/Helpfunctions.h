// Small shared helpers: text encodings, paths, GUIDs, numbers, errors, hashes.
// They keep no state and show nothing.
#pragma once

#include <cstdint>
#include <string>

std::string wideToUtf8(const std::wstring& text);
std::wstring utf8ToWide(const std::string& text);

// A new GUID as 36 characters without braces.
std::wstring newGuidText(bool lowerCase = true);
