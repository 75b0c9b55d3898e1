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

// "<display name> - " before every message caption; empty without a plugin
// object or a display name.
std::wstring pluginCaptionPrefix();

// The message boxes. Each shows the text of `key` with its arguments put in
// for "%s" (see formatText) under the plugin's caption, owned by `owner` (may
// be null), through the UI service. The questions answer true for Yes.
bool askQuestion(HWND owner, const char* key, const std::wstring& arg1 = std::wstring(),
                 const std::wstring& arg2 = std::wstring());
bool askWarning(HWND owner, const char* key, const std::wstring& arg1 = std::wstring());
void showInfo(HWND owner, const char* key, const std::wstring& arg1 = std::wstring());
void showWarning(HWND owner, const char* key, const std::wstring& arg1 = std::wstring(),
                 const std::wstring& arg2 = std::wstring());
void showError(HWND owner, const char* key, const std::wstring& arg1 = std::wstring(),
               const std::wstring& arg2 = std::wstring(), const std::wstring& arg3 = std::wstring());

// Opens a file or address with the shell's "open" verb; false when the shell
// could not (no associated program, no such file). Shows nothing itself.
bool shellOpen(HWND owner, const std::wstring& path);
