#include "base/Ks_localization.h"

namespace {
LibraryTranslateCallback g_callback = nullptr;
}

void setLibraryTranslateCallback(LibraryTranslateCallback callback) { g_callback = callback; }

LibraryTranslateCallback libraryTranslateCallback() { return g_callback; }

const wchar_t* translateLibraryText(const char* key, const wchar_t* text)
{
    return g_callback ? g_callback(key) : text;
}
