#include "framework/Vcl_plugin_base.h"

#include "framework/Host_api.h"

namespace vcl {

PluginBase::PluginBase(HINSTANCE instance, const std::wstring& dllFileName)
    : cpp::PluginBase(instance, dllFileName)
{
}

// The windows belong to whoever created them; only the set's nodes go here.
PluginBase::~PluginBase() = default;

void PluginBase::on_plugin_unload()
{
    // Nothing ever enters a window into the set, so there is nothing to destroy.
    windows.clear();
}

void PluginBase::on_gui_colors_change()
{
    HostApi::is_touch_mode(handle);
}

} // namespace vcl
