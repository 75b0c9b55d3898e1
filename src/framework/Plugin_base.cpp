/*
 * Works out where the plugin's files lie, describes the plugin to the host and gives every host
 * event a default that derived classes override. The constructor derives the plugin folder and the
 * name part of the data folder from the module's path. Loading then stores the host's handle,
 * which all later host calls need, and reads the language file from the plugin folder.
 */
#include "framework/Plugin_base.h"

#include "platform/File_names.h"

#include "framework/Host_api.h"

#include <shlobj.h>

namespace {

const wchar_t kCompany[] = L"Remarkon";
const wchar_t kWebPage[] = L"https://remarkon.example";
const wchar_t kEmail[] = L"support@remarkon.example";

} // namespace

cpp::PluginBase* g_plugin = nullptr;

std::wstring moduleFilePath(HMODULE module)
{
    // GetModuleFileNameW cuts silently at the buffer's size; grow until it fits.
    std::wstring path(MAX_PATH, L'\0');
    // The buffer goes from 260 characters to 520, 1040 and so on up to 33280. That last size is
    // past the 32768 limit, so a path that still does not fit is returned cut.
    for (;;) {
        const DWORD n = GetModuleFileNameW(module, &path[0], static_cast<DWORD>(path.size()));
        if (n == 0)
            return std::wstring();
        // On success n leaves out the terminating null and is below the buffer's size; n equal to
        // the size means the path was cut.
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        if (path.size() >= 32768)
            return path;
        path.resize(path.size() * 2);
    }
}

std::wstring pluginFolderOf(HMODULE module)
{
    const std::wstring path = moduleFilePath(module);
    const auto slash = path.rfind(L'\\');
    // "C:\Apps\Tool.dll" gives "C:\Apps", without a closing backslash. A path without any
    // backslash comes back whole.
    return slash == std::wstring::npos ? path : path.substr(0, slash);
}

std::wstring moduleFileName(HMODULE module)
{
    const std::wstring path = moduleFilePath(module);
    const auto slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Gives the user's local application data folder itself, with nothing of the plugin in it;
// dataFolder appends that part.
std::wstring appDataPluginFolder()
{
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path)))
        return std::wstring();
    return path;
}

namespace cpp {

// The instance must be stored before the body runs, because get_data_folder_name reads it. For
// "C:\Apps\Tool.dll" pluginFolder becomes "C:\Apps\Tool_data\".
PluginBase::PluginBase(HINSTANCE instance, const std::wstring& dllFile)
    : hinstance(instance)
    , dllFileName(dllFile)
{
    // Qualified: the base's folder name, also when a derived class overrides it.
    pluginFolder = pluginFolderOf(instance) + L"\\" + PluginBase::get_data_folder_name() + L"\\";
    // Uses the file name the system reports for the module, not the dllFile argument, which only
    // serves as the display name.
    baseDataName = L"Vistrel\\plugins\\" + withoutExtension(moduleFileName(instance));
}

PluginBase::~PluginBase()
{
    // Only the registered object clears the pointer, so destroying another instance leaves
    // g_plugin intact.
    if (g_plugin == this)
        g_plugin = nullptr;
}

const std::wstring& PluginBase::dataFolder()
{
    // The first call settles the text for the object's whole life. The returned reference is valid
    // as long as the object is.
    if (!dataFolderKnown) {
        dataFolderText = appDataPluginFolder() + L"\\" + baseDataName + L"\\";
        dataFolderKnown = true;
    }
    return dataFolderText;
}

int32_t PluginBase::api_version_major() { return 5; }
int32_t PluginBase::api_version_minor() { return 49; }

int32_t PluginBase::check_api_version(const int32_t* hostVersion)
{
    // Every host version is accepted; the record is only read.
    if (hostVersion) {
        // Being volatile, the two variables keep the compiler from dropping the otherwise unused
        // reads. A non-null pointer must lead to at least two values.
        volatile int32_t major = hostVersion[0];
        volatile int32_t minor = hostVersion[1];
        (void)major;
        (void)minor;
    }
    return 1;
}

viewer::PluginInfo* PluginBase::get_plugin_info(viewer::PluginInfo* info)
{
    if (!info)
        return info;
    // The record gets pointers into this object's strings, not copies, so they hold only while the
    // object lives and those strings are unchanged.
    info->displayName = dllFileName.c_str();
    info->company = kCompany;
    info->webPage = kWebPage;
    info->email = kEmail;
    info->description = nullptr;
    info->pluginFolder = pluginFolder.c_str();
    return info;
}

int32_t PluginBase::on_drag_enter(int32_t, int32_t, int32_t) { return 0; }
int32_t PluginBase::on_drag_over(int32_t, int32_t, int32_t) { return 0; }
int32_t PluginBase::on_drop(int32_t, int32_t, int32_t, int32_t) { return 0; }

void PluginBase::on_plugin_load(int32_t h, uint8_t, HWND window)
{
    // The handle has to be set before loadLanguage, which passes it to the host.
    handle = h;
    hostWindow = window;
    loadLanguage();
}

void PluginBase::on_plugin_unload() {}
void PluginBase::on_gui_colors_change() {}
void PluginBase::on_measure_change() {}
void PluginBase::on_model_clear() {}
void PluginBase::on_main_form_close() {}
void PluginBase::on_selection_change() {}
void PluginBase::on_hover() {}
void PluginBase::on_draw() {}
void PluginBase::on_draw_object_click(int32_t) {}
void PluginBase::on_context_menu() {}
void PluginBase::on_gallery_item_context_menu(int32_t) {}
void PluginBase::on_tab_change() {}
void PluginBase::on_property_change() {}
void PluginBase::on_object_list_changed() {}
void PluginBase::on_button_click(int32_t) {}
void PluginBase::on_tab_sheet_placement(int32_t) {}
void PluginBase::on_tab_sheet_change(int32_t) {}
void PluginBase::on_plugin_message(const wchar_t*, viewer::PluginMessage*) {}
bool PluginBase::on_model_load_v2(uint8_t) { return false; }
void PluginBase::on_model_save_v2() {}

void PluginBase::on_model_load()
{
    // An override that does not call this method leaves both ids at 0 or at their values from the
    // previous model.
    allObjectsId = HostApi::get_all_objects_id(handle);
    selectedId = HostApi::get_selected_id(handle);
}

void PluginBase::on_save_vlf() {}

std::wstring PluginBase::get_data_folder_name()
{
    return withoutExtension(moduleFileName(hinstance)) + L"_data";
}

const wchar_t* PluginBase::translate(const char* key) const
{
    if (!key)
        return L"";
    const wchar_t* text = HostApi::get_text(handle, key);
    return text ? text : L"";
}

std::wstring PluginBase::pluginFilePath(const std::wstring& fileName) const
{
    // pluginFolder already ends in a backslash, so plain joining gives a full path.
    return pluginFolder + fileName;
}

void PluginBase::loadLanguage()
{
    const wchar_t* language = HostApi::get_language(handle);
    // A host language of "de" asks for "lang.de" in the plugin folder. If that file does not load,
    // "lang.en" is tried; a null language gives "lang." and normally ends at the same fallback.
    const std::wstring path = pluginFilePath(L"lang." + std::wstring(language ? language : L""));
    if (!HostApi::load_texts(handle, path.c_str()))
        HostApi::load_texts(handle, pluginFilePath(L"lang.en").c_str());
}

} // namespace cpp
