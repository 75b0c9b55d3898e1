// Forms that belong to the plugin: a frame without owner, a window that knows
// the plugin and the host, and a dialog shown as a pop-up owned by a window.
#pragma once

#include "platform/vcl/Controls.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace cpp {
class PluginBase;
}

namespace vcl {

class Frame : public TForm {
public:
    Frame();
    // Takes the host's look; nothing here.
    virtual void applyDesign() {}
};

class Window : public Frame {
public:
    explicit Window(cpp::PluginBase& plugin);

    // Re-colours after a change of the host's colours.
    virtual void updateColors(bool touchMode);
    // Translates every text of the form that is a text key.
    virtual void translate();
    virtual void translateControl(TControl* control);
    virtual void translateComponent(TComponent* component);

    // The host's text for the key; empty for a null key or no answer.
    std::wstring getText(const char* key) const;
    // The host's text when the text can be a key (see ansiRoundTrip), else the text.
    std::wstring translateIfKey(const std::wstring& text) const;
    void translateChildren(TControl* control);

    HWND hostWindow = nullptr;
    int32_t pluginHandle = 0;
    cpp::PluginBase* plugin = nullptr;
};

class Dialog : public Window {
public:
    // Owned by the owner control's window, or by the host's main window.
    Dialog(cpp::PluginBase& plugin, TWinControl* owner);

    void translate() override;

protected:
    // A top-level window owned by the parent window, never its child.
    void CreateParams(TCreateParams& params) override;
};

} // namespace vcl

// ShellExecuteW's result for opening the file with its associated program.
HINSTANCE shellOpenFile(const std::wstring& file, HWND owner);
// True while the Ctrl key is down.
bool isControlKeyDown();
