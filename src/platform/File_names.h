// The parts of a file path as text: its file name and its extension. Only
// the text is looked at, never the file system.
#pragma once

#include <string>

// What follows the last '\', '/' or drive colon; the whole text without one.
std::wstring fileNameOf(const std::wstring& path);

// From the last dot of the file name on, dot included; empty without one.
std::wstring extensionOf(const std::wstring& path);
