// The plugin base that connects the maker's control library and the
// DevExpress stand-in: grid captions, the library's texts, theme, localizer.
#pragma once

#include "framework/Vcl_plugin_base.h"

#include <string>

namespace vcl_ks {

class PluginBase : public vcl::PluginBase {
public:
    PluginBase(HINSTANCE instance, const std::wstring& dllFileName);

    void on_plugin_load(int32_t handle, uint8_t flag, HWND hostWindow) override;
    void on_plugin_unload() override;
    void on_gui_colors_change() override;
};

} // namespace vcl_ks

// The host's text for a key, fetched through the localizer's handle; empty
// while there is no localizer. The library's text callback.
const wchar_t* translateForLibrary(const char* key);

// The same text, copied.
std::wstring translateText(const char* key);
