#include "plugin/Window_service.h"

namespace {

// A replacement installed in place of the plugin's own windows; none by default.
WindowService* g_replacement = nullptr;

} // namespace

bool WindowService::chooseColor(Plugin&, uint32_t&) { return false; }

int WindowService::showUserDialog(Plugin&, bool&) { return 0; }

WindowService& windowService() { return g_replacement ? *g_replacement : ownWindows(); }

WindowService* setWindowService(WindowService* replacement)
{
    WindowService* previous = g_replacement;
    g_replacement = replacement;
    return previous;
}
