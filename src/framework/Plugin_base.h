// The innermost plugin base: the host's plugin interface, the plugin's two
// folders, the language file, and one virtual operation per export and event.
#pragma once

#include "framework/Viewer_api.h"

#include <windows.h>

#include <string>

namespace cpp {

class PluginBase {
public:
    PluginBase(HINSTANCE instance, const std::wstring& dllFileName);
    virtual ~PluginBase();

    PluginBase(const PluginBase&) = delete;
    PluginBase& operator=(const PluginBase&) = delete;

    virtual int32_t api_version_major();
    virtual int32_t api_version_minor();
    virtual int32_t check_api_version(const int32_t* hostVersion);
    virtual viewer::PluginInfo* get_plugin_info(viewer::PluginInfo* info);
    virtual int32_t on_drag_enter(int32_t a, int32_t b, int32_t c);
    virtual int32_t on_drag_over(int32_t a, int32_t b, int32_t c);
    virtual int32_t on_drop(int32_t a, int32_t b, int32_t c, int32_t d);
    virtual void on_plugin_load(int32_t handle, uint8_t flag, HWND hostWindow);
    virtual void on_plugin_unload();
    virtual void on_gui_colors_change();
    virtual void on_measure_change();
    virtual void on_model_clear();
    virtual void on_main_form_close();
    virtual void on_selection_change();
    virtual void on_hover();
    virtual void on_draw();
    virtual void on_draw_object_click(int32_t id);
    virtual void on_context_menu();
    virtual void on_gallery_item_context_menu(int32_t id);
    virtual void on_tab_change();
    virtual void on_property_change();
    virtual void on_object_list_changed();
    virtual void on_button_click(int32_t id);
    virtual void on_tab_sheet_placement(int32_t value);
    virtual void on_tab_sheet_change(int32_t value);
    virtual void on_plugin_message(const wchar_t* senderDll, viewer::PluginMessage* message);
    virtual bool on_model_load_v2(uint8_t flag);
    virtual void on_model_save_v2();
    virtual void on_model_load();
    virtual void on_save_vlf();
    virtual std::wstring get_data_folder_name();

    // The host's text for a narrow key; empty for a null key. The pointer is
    // the host's: copy it before the next host call.
    const wchar_t* translate(const char* key) const;
    std::wstring pluginFilePath(const std::wstring& fileName) const;
    void loadLanguage();

    // The per-user data folder, worked out on first use: the shell is not
    // called from DLL attach, where the object is built.
    const std::wstring& dataFolder();

    HINSTANCE hinstance;
    viewer::Callback buttonCallback = nullptr;
    int32_t handle = 0;
    std::wstring pluginFolder;
    uint64_t allObjectsId = 0;
    uint64_t selectedId = 0;
    std::wstring dllFileName;
    std::wstring displayName;
    HWND hostWindow = nullptr;

private:
    std::wstring baseDataName;
    std::wstring dataFolderText;
    bool dataFolderKnown = false;
};

} // namespace cpp

// The module's full path, at whatever length the system holds it.
std::wstring moduleFilePath(HMODULE module);
std::wstring pluginFolderOf(HMODULE module);
std::wstring moduleFileName(HMODULE module);
std::wstring appDataPluginFolder();

// The one plugin object, set at DLL attach; null before and after.
extern cpp::PluginBase* g_plugin;
