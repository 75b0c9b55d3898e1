// Gallery pages show the host's English texts, as a user of the plugin sees
// them, instead of the library's built-in defaults.
#pragma once

#include "base/Ks_localization.h"
#include "framework/Host_api.h"

#include <windows.h>

#include <string>

namespace gallery {

inline const wchar_t* hostText(const char* key)
{
    const wchar_t* text = HostApi::get_text(0, key);
    return text ? text : L"";
}

// Loads lang.en beside the gallery into the stand-in host; with `library`
// the control library takes its texts from there too. False when the file
// cannot be read.
inline bool useEnglishTexts(bool library = true)
{
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring folder(exe);
    folder.erase(folder.find_last_of(L"\\/") + 1);
    const bool loaded = HostApi::load_texts(0, (folder + L"remarkon_data\\lang.en").c_str()) != 0;
    if (library)
        setLibraryTranslateCallback(hostText);
    return loaded;
}

} // namespace gallery
