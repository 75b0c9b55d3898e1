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

void showBoundaryError(const std::wstring& where, const std::wstring& what)
{
    // The box lets the host go on drawing and sending events; an error that
    // repeats in them must not stack a box upon a box.
    static bool showing = false;
    if (showing) {
        OutputDebugStringW((L"remarkon: " + where + L": " + what + L"\n").c_str());
        return;
    }
    showing = true;
    struct Reset {
        ~Reset() { showing = false; }
    } reset;

    HWND owner = topicsWindowHandle();
    if (!owner && g_plugin)
        owner = g_plugin->hostWindow;
    if (what.empty())
        showError(owner, "message.UnknownError");
    else
        showError(owner, "message.Error", what);
}
