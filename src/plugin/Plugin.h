// The one plugin object: the ribbon, the model's topics and every flow.
#pragma once

#include "framework/Ks_plugin_base.h"

class Plugin : public vcl_ks::PluginBase {
public:
    explicit Plugin(HINSTANCE instance);
    ~Plugin() override;

    int32_t api_version_minor() override;
};

// The topics window's handle while the window exists, else null: the owner of
// the message boxes of the storage, exchange and model code.
HWND topicsWindowHandle();

// An error caught at the host boundary, shown to the user in an error box
// owned by the topics window, else the host's main window. The exports install
// it as the error reporter once the plugin is loaded.
void showBoundaryError(const std::wstring& where, const std::wstring& what);
