#include "plugin/Plugin.h"

Plugin::Plugin(HINSTANCE instance)
    : vcl_ks::PluginBase(instance, L"remarkon.dll")
{
    displayName = L"Remarkon";
}

Plugin::~Plugin() = default;

int32_t Plugin::api_version_minor() { return 49; }
