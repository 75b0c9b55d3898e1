/*
 * Gives the plugin's forms the host's colours and texts. translate() walks down from the form,
 * through child controls by parentage and through menu items and actions by ownership, and
 * replaces a text that can be a key by the host's answer. The answer overwrites the key, which is
 * not kept.
 */
#include "framework/Vcl_window.h"

#include "framework/Helpfunctions.h"
#include "framework/Host_api.h"
#include "framework/Plugin_base.h"

#include <shellapi.h>

namespace vcl {

Frame::Frame() : TForm(nullptr) {}

// The handle and host window are copied, so the plugin must have both before it builds a window.
Window::Window(cpp::PluginBase& plugin)
    : hostWindow(plugin.hostWindow), pluginHandle(plugin.handle), plugin(&plugin)
{
}

void Window::updateColors(bool)
{
    setColor(static_cast<TColor>(HostApi::get_gui_color(pluginHandle, 1)));
}

std::wstring Window::getText(const char* key) const
{
    if (!key)
        return std::wstring();
    const wchar_t* text = HostApi::get_text(pluginHandle, key);
    return text ? text : L"";
}

std::wstring Window::translateIfKey(const std::wstring& text) const
{
    std::string key;
    if (!ansiRoundTrip(text, key))
        return text;
    // Once the text counts as a key it is no fallback: no answer from the host leaves an empty
    // string.
    return getText(key.c_str());
}

void Window::translateControl(TControl* control)
{
    if (!control)
        return;
    if (!control->Text().empty())
        control->setText(translateIfKey(control->Text()));
    if (!control->Hint().empty())
        control->setHint(translateIfKey(control->Hint()));
}

template <class Item>
static void translateCaptionAndHint(const Window& window, Item* item)
{
    if (!item->Caption().empty())
        item->setCaption(window.translateIfKey(item->Caption()));
    if (!item->Hint().empty())
        item->setHint(window.translateIfKey(item->Hint()));
}

void Window::translateComponent(TComponent* component)
{
    if (isExactly<TMenuItem>(component))
        translateCaptionAndHint(*this, static_cast<TMenuItem*>(component));
    else if (isExactly<TAction>(component))
        translateCaptionAndHint(*this, static_cast<TAction*>(component));
}

void Window::translateChildren(TControl* control)
{
    if (auto* parent = dynamic_cast<TWinControl*>(control)) {
        // Copies: a translation may not change the lists, but an override might.
        const std::vector<TControl*> children = parent->Controls();
        for (TControl* child : children) {
            translateControl(child);
            if (inheritsFrom<TWinControl>(child))
                translateChildren(child);
        }
    }
    if (!control)
        return;
    const std::vector<TComponent*> components = control->Components();
    for (TComponent* component : components)
        translateComponent(component);
}

void Window::translate() { translateChildren(this); }

Dialog::Dialog(cpp::PluginBase& plugin, TWinControl* owner) : Window(plugin)
{
    ParentWindow = owner ? owner->Handle() : hostWindow;
}

void Dialog::CreateParams(TCreateParams& params)
{
    Window::CreateParams(params);
    // Without WS_CHILD Windows takes the parent handle as the owner, which keeps the dialog above
    // it; the base call has to come first because it fills in the style.
    params.style &= ~static_cast<DWORD>(WS_CHILD);
}

void Dialog::translate()
{
    // translateChildren() starts below the form and so misses its caption.
    setText(translateIfKey(Text()));
    Window::translate();
}

} // namespace vcl

HINSTANCE shellOpenFile(const std::wstring& file, HWND owner)
{
    // A result above 32 means success.
    return ShellExecuteW(owner, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// The top bit of the result marks a pressed key and makes the SHORT negative.
bool isControlKeyDown() { return GetKeyState(VK_CONTROL) < 0; }
