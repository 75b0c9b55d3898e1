#include "plugin/Plugin.h"

Plugin::Plugin(HINSTANCE instance)
    : vcl_ks::PluginBase(instance, L"remarkon.dll")
{
    displayName = L"Remarkon";
}

Plugin::~Plugin() = default;

int32_t Plugin::api_version_minor() { return 49; }

HWND topicsWindowHandle()
{
    // Answers null until the topics window gives its handle here.
    return nullptr;
}

void showBoundaryError(const std::wstring&, const std::wstring& what)
{
    HWND owner = topicsWindowHandle();
    if (!owner && g_plugin)
        owner = g_plugin->hostWindow;
    if (what.empty())
        showError(owner, "message.UnknownError");
    else
        showError(owner, "message.Error", what);
}
