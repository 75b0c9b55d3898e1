// What the plugin does when the host has loaded a model, a project or an
// added file, and when the host saves its project.
#include "plugin/Plugin.h"

#include "framework/Host_api.h"
#include "gui/Window_service.h"
#include "storage/Zip.h"

#include <windows.h>

#include <algorithm>

namespace {

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Where the file name of a path starts.
size_t fileNameStart(const std::wstring& path)
{
    const size_t separator = path.find_last_of(L"\\/:");
    return separator == std::wstring::npos ? 0 : separator + 1;
}

// The extension with its dot, as the path writes it; empty without one.
std::wstring extensionOf(const std::wstring& path)
{
    const size_t dot = path.rfind(L'.');
    return dot == std::wstring::npos || dot < fileNameStart(path) ? std::wstring() : path.substr(dot);
}

std::wstring asciiUpper(std::wstring text)
{
    for (wchar_t& c : text)
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    return text;
}

bool isProject(const std::wstring& path) { return asciiUpper(extensionOf(path)) == L".VLF"; }

// The folder of the path without a trailing separator, then "\~$" and the
// file name without its extension.
std::wstring hiddenFolderOf(const std::wstring& path)
{
    const size_t nameStart = fileNameStart(path);
    std::wstring folder = path.substr(0, nameStart);
    while (!folder.empty() && isSeparator(folder.back()))
        folder.pop_back();
    std::wstring name = path.substr(nameStart);
    const size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos)
        name.erase(dot);
    return folder + L"\\~$" + name;
}

// The model's object ids; with onlyWhenChanged a cache of the same size stays.
void refreshObjectIds(Plugin& plugin, bool onlyWhenChanged)
{
    const int32_t count = std::max(HostApi::get_all_objects(plugin.handle, nullptr, 0), 0);
    if (onlyWhenChanged && static_cast<size_t>(count) == plugin.objectIdCache.size())
        return;
    plugin.objectIdCache.assign(static_cast<size_t>(count), 0);
    if (count > 0)
        HostApi::get_all_objects(plugin.handle, plugin.objectIdCache.data(), count);
}

} // namespace

bool Plugin::on_model_load_v2(uint8_t)
{
    // Host ids resolved against the model before mean nothing in this one.
    clearObjectIdCaches();

    const wchar_t* path = HostApi::get_loaded_ifc_path(handle);
    modelPath = path ? path : L"";
    hiddenFolderPath = hiddenFolderOf(modelPath);
    cpp::PluginBase::on_model_load();

    // A file added to a model: the topics and views stay.
    const bool added = HostApi::file_was_added(handle) != 0;
    if (added && !modelPath.empty() && !isProject(modelPath)) {
        refreshObjectIds(*this, true);
        return true;
    }

    viewLines.clear();
    viewBitmaps.clear();
    getViewState(defaultViewState);
    defaultLines.clear();
    defaultBitmaps.clear();
    if (added) {
        refreshObjectIds(*this, true);
        return true;
    }

    // A new model or project.
    lastSelectionIds.clear();
    const bool keep = keepDocumentOnNextLoad;
    keepDocumentOnNextLoad = false;
    if (!modelPath.empty() && isProject(modelPath)) {
        PluginVLFReader reader(handle, std::wstring());
        if (keep) {
            if (!readCommentsContainer(reader, modelPath))
                openCommentFile(std::wstring());
        } else {
            // The previous model's topics go in any case; a project whose
            // topics do not read leaves an empty document, never half of one.
            std::unique_ptr<VLCommentFile> file = readContainerDetached(reader, modelPath);
            if (file)
                adoptCommentFile(std::move(file));
            else
                openCommentFile(std::wstring());
            enableSaveButtons(topicCount() != 0);
        }
        updateEditLocks();
    } else if (!keep) {
        openCommentFile(modelPath);
    }
    if (gui::windowService().topicsWindowExists())
        gui::windowService().refreshTopics(false);
    updateButtons(false);
    refreshObjectIds(*this, false);
    extractVlfFiles();
    return true;
}

void Plugin::on_model_save_v2()
{
    PluginVLFWriter writer(handle, std::wstring());
    if (writeCommentsContainer(writer))
        setDataModified(false);
}

void Plugin::extractVlfFiles()
{
    // Exactly ".VLF": a project named in other letters is read but not copied.
    if (extensionOf(modelPath) != L".VLF")
        return;
    hiddenFolderPath = hiddenFolderOf(modelPath);

    // Copied first: the host's list need not outlive the calls that follow.
    std::vector<std::wstring> names;
    for (const wchar_t** name = HostApi::get_vlf_dir_file_list_v2(handle); name && *name; ++name)
        names.emplace_back(*name);
    for (const std::wstring& name : names) {
        // A name from the project never leads out of the hidden folder, and
        // a sub-file that does not open is not saved under another's name.
        const std::optional<std::wstring> target = safeExtractionPath(hiddenFolderPath, name);
        if (!target || !HostApi::begin_read_vlf_v2(handle, name.c_str()))
            continue;
        HostApi::save_vlf_sub_file_v2(handle, target->c_str());
    }
    SetFileAttributesW(hiddenFolderPath.c_str(), FILE_ATTRIBUTE_HIDDEN);
}
