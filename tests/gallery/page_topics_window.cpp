// The page "topics-window": the plugin's topics window as the plugin makes it
// for the stand-in host, at its designed size, without topics.
#include "Gallery.h"

#include "Host.h"

#include "framework/Plugin_base.h"
#include "gui/Gui_topics.h"
#include "plugin/Plugin.h"

#include <fstream>
#include <string>

namespace {

// The English texts that ship beside the programs, as the host would give them.
void loadEnglishTexts()
{
    std::ifstream in("remarkon_data/lang.en", std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos)
            continue;
        const std::string text = line.substr(eq + 1);
        const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
        std::wstring wide(static_cast<size_t>(n), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
        host::state().texts[line.substr(0, eq)] = wide;
    }
}

Plugin& pagePlugin()
{
    // Kept to the end of the process: its layers outlive the pages' forms,
    // and nothing of it may run while the process's statics go.
    static Plugin* plugin = nullptr;
    if (!plugin) {
        plugin = new Plugin(GetModuleHandleW(nullptr));
        g_plugin = plugin;
        loadEnglishTexts();
        plugin->on_plugin_load(7, 0, nullptr);
    }
    return *plugin;
}

vcl::TForm* makeTopicsWindow() { return new Tfrm_topics(&pagePlugin()); }

void buildTopicsWindow(vcl::TForm& form)
{
    auto& window = static_cast<Tfrm_topics&>(form);
    RECT frame{0, 0, 1004, 705};
    AdjustWindowRectEx(&frame, GetWindowLongW(window.Handle(), GWL_STYLE), FALSE,
                       GetWindowLongW(window.Handle(), GWL_EXSTYLE));
    window.setBounds(20, 20, frame.right - frame.left, frame.bottom - frame.top);
    window.setCaption();
    window.Show();
}

gallery::PageRegistration topicsWindowPage("topics-window", &buildTopicsWindow, &makeTopicsWindow);

} // namespace
