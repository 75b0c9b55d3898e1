// The page "topics-window": the plugin's topics window as the plugin makes it
// for the stand-in host, at its designed size, without topics.
#include "Gallery.h"
#include "Gallery_plugin.h"

#include "framework/Plugin_base.h"
#include "gui/Gui_topics.h"
#include "plugin/Plugin.h"

#include <string>

namespace {

using gallery::pagePlugin;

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
