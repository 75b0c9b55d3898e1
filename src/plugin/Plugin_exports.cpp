// The DLL entry and the functions the host calls by name (see remarkon.def). Each export hands
// its arguments to one virtual operation of the plugin object; nothing thrown
// inside ever reaches the host.

#include "framework/Boundary.h"
#include "framework/Host_api.h"
#include "framework/Plugin_base.h"
#include "plugin/Plugin.h"

#include <windows.h>

namespace {

// An error met while the plugin object was made under the loader lock; it is
// reported once a window may be shown.
std::wstring g_attachError;

// Null before attach, after detach and when the constructor threw, so callers test the result
// before they use it.
cpp::PluginBase* plugin() { return g_plugin; }

// Common path of the callbacks and exports that return nothing. Without a plugin object the work
// is skipped silently; otherwise it runs inside guarded, with the given name as the place to
// report.
template <class F>
void forward(const wchar_t* where, F&& work)
{
    guarded(where, [&] {
        if (cpp::PluginBase* p = plugin())
            work(*p);
    });
}

// Not registered with the other events: on_plugin_load stores it in the object's buttonCallback.
// The host passes no argument, so the button is asked for, inside the guard.
void VIEWER_CALL buttonClickCallback()
{
    forward(L"button click", [](cpp::PluginBase& p) { p.on_button_click(HostApi::clicked_button(p.handle)); });
}

void VIEWER_CALL measureChangeCallback()
{
    forward(L"on_measure_change", [](cpp::PluginBase& p) { p.on_measure_change(); });
}

void VIEWER_CALL modelClearCallback()
{
    forward(L"on_model_clear", [](cpp::PluginBase& p) { p.on_model_clear(); });
}

void VIEWER_CALL mainFormCloseCallback()
{
    forward(L"on_main_form_close", [](cpp::PluginBase& p) { p.on_main_form_close(); });
}

void VIEWER_CALL selectionChangeCallback()
{
    forward(L"on_selection_change", [](cpp::PluginBase& p) { p.on_selection_change(); });
}

void VIEWER_CALL hoverCallback()
{
    forward(L"on_hover", [](cpp::PluginBase& p) { p.on_hover(); });
}

void VIEWER_CALL drawCallback()
{
    forward(L"on_draw", [](cpp::PluginBase& p) { p.on_draw(); });
}

// Takes no argument either; the id of the clicked draw object is fetched from the host during the
// call.
void VIEWER_CALL drawObjectClickCallback()
{
    forward(L"on_draw_object_click",
            [](cpp::PluginBase& p) { p.on_draw_object_click(HostApi::get_draw_object_id(p.handle)); });
}

void VIEWER_CALL contextMenuCallback()
{
    forward(L"on_context_menu", [](cpp::PluginBase& p) { p.on_context_menu(); });
}

void VIEWER_CALL galleryItemContextMenuCallback()
{
    forward(L"on_gallery_item_context_menu",
            [](cpp::PluginBase& p) { p.on_gallery_item_context_menu(HostApi::clicked_button(p.handle)); });
}

void VIEWER_CALL tabChangeCallback()
{
    forward(L"on_tab_change", [](cpp::PluginBase& p) { p.on_tab_change(); });
}

// The parameter makes its type differ from viewer::Callback, so it is registered through
// asCallback.
void VIEWER_CALL tabSheetPlacementCallback(int32_t value)
{
    forward(L"on_tab_sheet_placement", [value](cpp::PluginBase& p) { p.on_tab_sheet_placement(value); });
}

void VIEWER_CALL tabSheetChangeCallback(int32_t value)
{
    forward(L"on_tab_sheet_change", [value](cpp::PluginBase& p) { p.on_tab_sheet_change(value); });
}

// The answer travels back in the message itself, which the operation changes in place. The return
// value is 1 in every case, also without a plugin object, so it says nothing about success.
uint8_t VIEWER_CALL pluginMessageCallback(const wchar_t* sender, viewer::PluginMessage* message)
{
    forward(L"on_plugin_message", [&](cpp::PluginBase& p) { p.on_plugin_message(sender, message); });
    return 1;
}

void VIEWER_CALL propertyChangeCallback()
{
    forward(L"on_property_change", [](cpp::PluginBase& p) { p.on_property_change(); });
}

void VIEWER_CALL objectListChangedCallback()
{
    forward(L"on_object_list_changed", [](cpp::PluginBase& p) { p.on_object_list_changed(); });
}

void VIEWER_CALL modelLoadCallback()
{
    forward(L"on_model_load", [](cpp::PluginBase& p) { p.on_model_load(); });
}

void VIEWER_CALL saveVlfCallback()
{
    forward(L"on_save_vlf", [](cpp::PluginBase& p) { p.on_save_vlf(); });
}

// The cast changes only the pointer's static type. The host must call the function with its real
// signature, and the compiler no longer checks that a handler matches its event: compare the
// parameters by hand when adding one.
template <class F>
viewer::Callback asCallback(F* function)
{
    return reinterpret_cast<viewer::Callback>(function);
}

// Runs before the plugin's own on_plugin_load, so these events can already arrive while that is
// still at work. Their handlers must cope with an object that is not fully loaded.
void registerEventsBeforeLoad(int32_t h)
{
    HostApi::on_measure_change(h, measureChangeCallback);
    HostApi::on_model_clear(h, modelClearCallback);
    HostApi::on_main_form_close(h, mainFormCloseCallback);
    HostApi::on_selection_change(h, selectionChangeCallback);
    HostApi::on_hover(h, hoverCallback);
    HostApi::on_draw(h, drawCallback);
    HostApi::on_draw_object_click(h, drawObjectClickCallback);
    HostApi::on_context_menu(h, contextMenuCallback);
    HostApi::on_gallery_item_context_menu(h, galleryItemContextMenuCallback);
    HostApi::on_tab_change(h, tabChangeCallback);
    HostApi::on_tab_sheet_placement(h, asCallback(tabSheetPlacementCallback));
    HostApi::on_tab_sheet_change(h, asCallback(tabSheetChangeCallback));
    HostApi::on_plugin_message(h, asCallback(pluginMessageCallback));
    HostApi::on_property_change(h, propertyChangeCallback);
    HostApi::on_object_list_changed(h, objectListChangedCallback);
}

// These two are registered only once the plugin's on_plugin_load has returned or failed, so
// neither callback can run in the middle of it.
void registerEventsAfterLoad(int32_t h)
{
    HostApi::on_model_load(h, modelLoadCallback);
    HostApi::on_save_vlf(h, saveVlfCallback);
}

// Called from DllMain, so it must not show a window: a failure is only written to g_attachError.
// The host functions are bound first, which lets the constructor use them.
void attach(HINSTANCE instance)
{
    bindHostApi();
    try {
        g_plugin = new Plugin(instance);
    } catch (const std::exception& e) {
        g_plugin = nullptr;
        // Each byte of the message becomes one wide character, with no code page conversion.
        g_attachError = L"the plugin could not start: " + std::wstring(e.what(), e.what() + strlen(e.what()));
    } catch (...) {
        g_plugin = nullptr;
        g_attachError = L"the plugin could not start";
    }
}

// After a failed attach the pointer is null, and deleting null does nothing.
void detach()
{
    delete g_plugin; // the destructor clears g_plugin
    g_plugin = nullptr;
}

} // namespace

// Returns TRUE even when the plugin object could not be made. FALSE on process attach would unload
// the DLL, and on_plugin_load could then never report the stored error. Thread notifications are
// ignored.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        attach(instance);
    else if (reason == DLL_PROCESS_DETACH)
        detach();
    return TRUE;
}

extern "C" {

// The host looks this export up by name, so the spelling has to stay. pluginVersion may be null;
// otherwise it needs room for two numbers, major then minor. Without a plugin object it reports 5
// and 49 and returns 1, which is also the result when something throws.
int32_t VIEWER_CALL get_api_verion(const int32_t* hostVersion, int32_t* pluginVersion)
{
    return guarded(L"get_api_verion", int32_t(1), [&]() -> int32_t {
        cpp::PluginBase* p = plugin();
        if (pluginVersion) {
            pluginVersion[0] = p ? p->api_version_major() : 5;
            pluginVersion[1] = p ? p->api_version_minor() : 49;
        }
        return p ? p->check_api_version(hostVersion) : 1;
    });
}

// The caller's own pointer comes back when there is no plugin object or the call throws, so the
// host gets the structure it passed in.
viewer::PluginInfo* VIEWER_CALL get_plugin_info(viewer::PluginInfo* info)
{
    return guarded(L"get_plugin_info", info, [&] {
        cpp::PluginBase* p = plugin();
        return p ? p->get_plugin_info(info) : info;
    });
}

// The order matters: button callback, early events, the plugin's own load, late events, and only
// then the error reporter. Without a plugin object none of these steps happens, and just the
// stored attach error is shown.
void VIEWER_CALL on_plugin_load(int32_t h, uint8_t flag, HWND hostWindow)
{
    guarded(L"on_plugin_load", [&] {
        cpp::PluginBase* p = plugin();
        if (!p)
            return;
        p->buttonCallback = buttonClickCallback;
        registerEventsBeforeLoad(h);
        // A guard of its own: if the plugin's load throws, the late events and the error reporter
        // are still set up.
        guarded(L"on_plugin_load", [&] { p->on_plugin_load(h, flag, hostWindow); });
        registerEventsAfterLoad(h);
        // From here on a window may be shown: errors reach the user.
        setErrorReporter(showBoundaryError);
    });
    // The text is set only if the constructor threw, and then the block above returned before
    // installing a reporter. That is why showBoundaryError is called directly here.
    if (!g_attachError.empty()) {
        // Without a plugin object nothing else would ever tell the user.
        guarded(L"on_plugin_load", [] { showBoundaryError(L"remarkon.dll", g_attachError); });
        // Cleared so that a further load call does not show the same message again.
        g_attachError.clear();
    }
}

// The reporter is removed last, so an error thrown during the plugin's unload can still reach the
// user.
void VIEWER_CALL on_plugin_unload()
{
    forward(L"on_plugin_unload", [](cpp::PluginBase& p) { p.on_plugin_unload(); });
    setErrorReporter(nullptr);
}

void VIEWER_CALL on_gui_colors_change()
{
    forward(L"on_gui_colors_change", [](cpp::PluginBase& p) { p.on_gui_colors_change(); });
}

// False stands for three cases the host cannot tell apart: the plugin's own answer, no plugin
// object, and an exception.
bool VIEWER_CALL on_model_load_v2(uint8_t flag)
{
    return guarded(L"on_model_load_v2", false, [&] {
        cpp::PluginBase* p = plugin();
        return p ? p->on_model_load_v2(flag) : false;
    });
}

void VIEWER_CALL on_model_save_v2()
{
    forward(L"on_model_save_v2", [](cpp::PluginBase& p) { p.on_model_save_v2(); });
}

// The three drag exports share one pattern: arguments pass through unchanged, and 0 is returned
// without a plugin object or after an exception.
int32_t VIEWER_CALL on_drag_enter(int32_t a, int32_t b, int32_t c)
{
    return guarded(L"on_drag_enter", int32_t(0), [&] {
        cpp::PluginBase* p = plugin();
        return p ? p->on_drag_enter(a, b, c) : 0;
    });
}

int32_t VIEWER_CALL on_drag_over(int32_t a, int32_t b, int32_t c)
{
    return guarded(L"on_drag_over", int32_t(0), [&] {
        cpp::PluginBase* p = plugin();
        return p ? p->on_drag_over(a, b, c) : 0;
    });
}

int32_t VIEWER_CALL on_drop(int32_t a, int32_t b, int32_t c, int32_t d)
{
    return guarded(L"on_drop", int32_t(0), [&] {
        cpp::PluginBase* p = plugin();
        return p ? p->on_drop(a, b, c, d) : 0;
    });
}

} // extern "C"
