// The control library's text callback: keys in, the host's texts out.
#pragma once

#include "framework/Viewer_api.h"

using LibraryTranslateCallback = const wchar_t* (*)(const char* key);

void setLibraryTranslateCallback(LibraryTranslateCallback callback);
LibraryTranslateCallback libraryTranslateCallback();

// A grid caption translated by key when a callback is installed, else unchanged.
const wchar_t* translateLibraryText(const char* key, const wchar_t* text);
