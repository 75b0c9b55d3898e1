// The parts of a file path as text: its file name and its extension. Only
// the text is looked at, never the file system.
#pragma once

#include <string>

// Whether the character separates the elements of a path: '\' or '/'.
bool isSeparator(wchar_t c);

// What follows the last '\', '/' or drive colon; the whole text without one.
std::wstring fileNameOf(const std::wstring& path);

// The name up to its last dot; the whole name without one.
std::wstring withoutExtension(const std::wstring& name);

// From the last dot of the file name on, dot included; empty without one.
std::wstring extensionOf(const std::wstring& path);
