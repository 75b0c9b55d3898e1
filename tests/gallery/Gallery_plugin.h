// The plugin behind the pages that show the plugin's own windows: loaded into
// the stand-in host with the English texts on first use, one for every page.
#pragma once

#include "Gallery_texts.h"

#include "framework/Plugin_base.h"
#include "plugin/Plugin.h"

#include <windows.h>

namespace gallery {

inline Plugin& pagePlugin()
{
    // Kept to the end of the process: its layers outlive the pages' forms,
    // and nothing of it may run while the process's statics go.
    static Plugin* plugin = nullptr;
    if (!plugin) {
        plugin = new Plugin(GetModuleHandleW(nullptr));
        g_plugin = plugin;
        useEnglishTexts(false);
        plugin->on_plugin_load(7, 0, nullptr);
    }
    return *plugin;
}

} // namespace gallery
