// The control library's own texts: a table of keys with Polish defaults, and
// the callback through which the plugin turns keys into the host's texts.
#pragma once

#include <string>

using LibraryTranslateCallback = const wchar_t* (*)(const char* key);

void setLibraryTranslateCallback(LibraryTranslateCallback callback);
LibraryTranslateCallback libraryTranslateCallback();

struct LibraryText {
    const char* key;
    const wchar_t* text; // the default, used while there is no callback
};

// Indexed by text id. Format texts keep their placeholders in order ("%d",
// "%s", "%lf"), button sets their '|'-separated captions.
constexpr int libraryTextCount = 94;
extern const LibraryText libraryTexts[libraryTextCount];

// The text of an id: the callback's answer for its key, else its default.
// Empty for an id outside the table.
std::wstring getLibraryText(int id);

// A grid caption translated by key when a callback is installed, else unchanged.
const wchar_t* translateLibraryText(const char* key, const wchar_t* text);
