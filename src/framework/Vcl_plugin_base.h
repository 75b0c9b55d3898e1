// The plugin base that keeps the set of the plugin's open windows.
#pragma once

#include "framework/Plugin_base.h"

#include <set>

namespace vcl {

class Window;

class PluginBase : public cpp::PluginBase {
public:
    PluginBase(HINSTANCE instance, const std::wstring& dllFileName);
    ~PluginBase() override;

    void on_plugin_unload() override;
    void on_gui_colors_change() override;

protected:
    std::set<Window*> windows;
};

} // namespace vcl
