/*
 * Ties a loaded plugin to the control library and gives the rest of the plugin its message boxes.
 * Loading creates the theme and localizer objects and hands the library a text callback; unloading
 * takes them away again. A message box turns its key into the host's text through g_localizer,
 * puts the arguments in and shows the result through the UI service. Texts fetched before load or
 * after unload are therefore empty.
 */
#include "framework/Ks_plugin_base.h"

#include "base/Ks_localization.h"
#include "controls/Ks_column_grid.h"
#include "framework/Helpfunctions.h"
#include "framework/Host_api.h"
#include "framework/Localizer.h"
#include "framework/Update_design.h"
#include "platform/dx/Dx_pack.h"
#include "platform/vcl/Ui_service.h"

vcl_ks::Localizer* g_localizer = nullptr;

const wchar_t* translateForLibrary(const char* key)
{
    // The result is an empty string and never null, because translateText builds a std::wstring
    // from it and that must not be given a null pointer.
    if (!g_localizer || !key)
        return L"";
    const wchar_t* text = HostApi::get_text(g_localizer->handle(), key);
    return text ? text : L"";
}

std::wstring translateText(const char* key)
{
    return translateForLibrary(key);
}

std::wstring pluginCaptionPrefix()
{
    if (!g_plugin)
        return std::wstring();
    viewer::PluginInfo info{};
    // The call is virtual, so a derived plugin can put in its own name. With the base's answer, a
    // dllFileName of "Tool.dll" and a caption text of "Error" give "Tool.dll - Error".
    g_plugin->get_plugin_info(&info);
    if (!info.displayName || !*info.displayName)
        return std::wstring();
    return std::wstring(info.displayName) + L" - ";
}

namespace {

int messageBox(HWND owner, const char* key, const std::vector<std::wstring>& arguments,
               const char* captionKey, UINT flags)
{
    const std::wstring text = formatText(translateText(key), arguments);
    const std::wstring caption = pluginCaptionPrefix() + translateText(captionKey);
    return ui::uiService().messageBox(owner, text, caption, flags);
}

} // namespace

bool askQuestion(HWND owner, const char* key, const std::wstring& arg1, const std::wstring& arg2)
{
    // Every answer other than IDYES counts as No, also one that stands for a box that could not be
    // shown.
    return messageBox(owner, key, {arg1, arg2}, "text.Question", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool askWarning(HWND owner, const char* key, const std::wstring& arg1)
{
    return messageBox(owner, key, {arg1}, "text.Warning", MB_YESNO | MB_ICONWARNING) == IDYES;
}

void showInfo(HWND owner, const char* key, const std::wstring& arg1)
{
    messageBox(owner, key, {arg1}, "text.Info", MB_OK | MB_ICONINFORMATION);
}

void showWarning(HWND owner, const char* key, const std::wstring& arg1, const std::wstring& arg2)
{
    messageBox(owner, key, {arg1, arg2}, "text.Warning", MB_OK | MB_ICONWARNING);
}

void showError(HWND owner, const char* key, const std::wstring& arg1, const std::wstring& arg2,
               const std::wstring& arg3)
{
    messageBox(owner, key, {arg1, arg2, arg3}, "text.Error", MB_OK | MB_ICONERROR);
}

bool shellOpen(HWND owner, const std::wstring& path)
{
    // Follows the rule of ShellExecute: values up to 32 are error codes, such as 2 for a file not
    // found.
    return ui::uiService().shellOpen(owner, path) > 32;
}

namespace vcl_ks {

PluginBase::PluginBase(HINSTANCE instance, const std::wstring& dllFileName)
    : vcl::PluginBase(instance, dllFileName)
{
}

void PluginBase::on_plugin_load(int32_t h, uint8_t flag, HWND window)
{
    // Must come first: it stores the handle and loads the language file that later text lookups
    // draw on.
    cpp::PluginBase::on_plugin_load(h, flag, window);
    KS_column_grid::EnableColumnLocalization = true;
    setLibraryTranslateCallback(translateForLibrary);
    dx::initialize();
    // Deleting first keeps a second load without an unload between from leaking the old object; on
    // the first load the pointer is null and the delete does nothing.
    delete g_update_design;
    g_update_design = new UpdateDesign(h);
    delete g_localizer;
    g_localizer = new Localizer(h);
}

void PluginBase::on_plugin_unload()
{
    vcl::PluginBase::on_plugin_unload();
    // The library must not call into a plugin that is gone for its texts.
    setLibraryTranslateCallback(nullptr);
    KS_column_grid::EnableColumnLocalization = false;
    delete g_localizer;
    g_localizer = nullptr;
    // The ribbon skin is removed while the theme object still exists, and both go before
    // dx::finalize, the reverse of the order at load.
    if (g_update_design) {
        g_update_design->deleteRibbonSkin();
        delete g_update_design;
        g_update_design = nullptr;
    }
    dx::finalize();
}

void PluginBase::on_gui_colors_change()
{
    KS_standard_grid::touchMode = static_cast<uint8_t>(HostApi::is_touch_mode(handle));
    if (g_update_design)
        g_update_design->update();
    vcl::PluginBase::on_gui_colors_change();
}

} // namespace vcl_ks
