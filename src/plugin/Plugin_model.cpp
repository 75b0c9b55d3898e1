// What the plugin does when the host has loaded a model, a project or an
// added file, and when the host saves its project.
#include "plugin/Plugin.h"

#include "framework/Helpfunctions.h"
#include "framework/Host_api.h"
#include "framework/Import_report.h"
#include "plugin/Window_service.h"
#include "platform/File_names.h"
#include "storage/Entry_writer.h"
#include "storage/Kept_entries.h"
#include "model/Entry_names.h"

#include <windows.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>
#include <stdexcept>

namespace {

bool isProject(const std::wstring& path) { return asciiUpper(extensionOf(path)) == L".VLF"; }

// The folder of the path without a trailing separator, then "\~$" and the
// file name without its extension.
std::wstring hiddenFolderOf(const std::wstring& path)
{
    const size_t nameStart = path.size() - fileNameOf(path).size();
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
void refreshObjectIds(HostHandle handle, std::vector<uint64_t>& ids, bool onlyWhenChanged)
{
    const int32_t count = std::max(HostApi::get_all_objects(handle, nullptr, 0), 0);
    if (onlyWhenChanged && static_cast<size_t>(count) == ids.size())
        return;
    ids.assign(static_cast<size_t>(count), 0);
    if (count > 0)
        HostApi::get_all_objects(handle, ids.data(), count);
}

bool startsWithFolded(const std::wstring& text, const std::wstring& start)
{
    return text.size() >= start.size() && asciiUpper(text.substr(0, start.size())) == asciiUpper(start);
}

// The folder that a container that did not read is kept in, beside the new
// one: the first of "unread-container\", "unread-container-2\", ... that no
// entry kept before uses.
std::wstring besideFolder(const std::vector<std::wstring>& names)
{
    const std::wstring base = kUnreadContainerFolder;
    for (int number = 1;; ++number) {
        const std::wstring folder = base + (number > 1 ? L"-" + std::to_wstring(number) : L"") + L"\\";
        const bool taken =
            std::any_of(names.begin(), names.end(), [&](const std::wstring& name) { return startsWithFolded(name, folder); });
        if (!taken)
            return folder;
    }
}

// The project's entries that a save must write back: every sub-file of ours
// when the container did not read, else those kept beside a container
// before. At the load, the names found are remembered first; at a save that
// follows a load whose keep failed, every one of them must still be there.
// False when they cannot be named.
bool projectEntriesToKeep(KeptProject& kept, PluginVLFReader& reader, std::vector<std::wstring>& ours)
{
    try {
        std::vector<std::wstring> names;
        reader.listEntries(names);
        ours.clear();
        if (kept.unread) {
            // Documents are ours when comments.xml names them.
            std::string xml;
            if (reader.open(L"comments.xml") && !readCurrentEntry(reader, xml))
                return false;
            ours = entriesOfOurs(names, xml);
        } else {
            std::copy_if(names.begin(), names.end(), std::back_inserter(ours), isKeptBesideName);
        }
        if (!kept.lost) {
            kept.names = ours;
            return true;
        }
        if (!kept.names)
            return false;
        std::set<std::wstring> found;
        for (const std::wstring& name : ours)
            found.insert(foldedEntryName(name));
        for (const std::wstring& name : *kept.names)
            if (!found.count(foldedEntryName(name)))
                return false;
        return true;
    } catch (...) {
        return false;
    }
}

// Holds the project's entries that a save must write back, on disk. False
// when they could not all be held.
bool holdProjectEntries(KeptProject& kept, PluginVLFReader& reader)
{
    std::vector<std::wstring> ours;
    return projectEntriesToKeep(kept, reader, ours) && kept.entries.hold(reader, ours);
}

// Where a kept entry goes at a save: beside the new container in `folder`,
// unless it was kept beside one before.
std::wstring keptTarget(const std::wstring& name, const std::wstring& folder)
{
    return folder.empty() || isKeptBesideName(name) ? name : folder + name;
}

// The project's entries that could not be held, written straight from the
// project as the host has it through one small buffer: the host need not
// keep a sub-file that its save is not given. Raises when one does not
// arrive whole or a writer's step fails.
void streamProjectEntries(const std::vector<std::wstring>& names, PluginVLFReader& reader, VLFWriter& writer,
                          const std::wstring& folder)
{
    std::vector<uint8_t> buffer(64 * 1024);
    for (const std::wstring& name : names) {
        if (!reader.open(name.c_str()))
            throw std::runtime_error("kept entry");
        const int64_t size = reader.size();
        if (size < 0)
            throw std::runtime_error("kept entry");
        writeEntryInPieces(writer, keptTarget(name, folder), static_cast<uint64_t>(size), buffer,
                           [&reader](uint8_t* piece, size_t bytes) {
                               if (bytes > 0 && reader.read(piece, static_cast<int32_t>(bytes)) !=
                                                    static_cast<int32_t>(bytes))
                                   throw std::runtime_error("kept entry");
                           });
    }
}

// The one box of a project load.
void showProjectOutcome(const KeptProject& kept, const std::wstring& projectPath, const Plugin::ContainerFault& fault,
                        const ImportReport& report)
{
    const HWND owner = topicsWindowHandle();
    if (fault) {
        const std::wstring why = formatText(translateText(fault.key), {fault.arg1, fault.arg2});
        // Kept only when the keep holds: until then saves leave the project's container as it is.
        showError(owner, kept.lost ? "message.UnreadContainerNotKept" : "message.UnreadContainerKept",
                  why);
    } else {
        report.show(owner, projectPath);
    }
}

} // namespace

// Read aside, then put in place. A container that does not read leaves no
// topics (the open ones when `keep`), and its entries are kept for the
// project's next save. What there is to tell waits in `report` and `fault`
// for the load's one box.
void Plugin::loadProjectContainer(bool keep, ImportReport& report, ContainerFault& fault)
{
    PluginVLFReader reader(handle, std::wstring());
    if (std::unique_ptr<VLCommentFile> file = readContainerDetached(reader, m_modelPath, report, &fault)) {
        // The topics of an archive whose model this is stay, in front of
        // the project's own.
        if (keep && m_commentFile)
            file->takeTopicsInFront(*m_commentFile, report);
        adoptCommentFile(std::move(file));
    } else if (!keep) {
        openCommentFile(std::wstring());
    }
    enableSaveButtons(topicCount() != 0);
    m_keptProject.unread = static_cast<bool>(fault);
    m_keptProject.lost = !holdProjectEntries(m_keptProject, reader);
    if (m_keptProject.lost && !fault)
        report.add(ImportReport::unreadableFile, std::wstring(kUnreadContainerFolder) + L"\\");
}

bool Plugin::on_model_load_v2(uint8_t)
{
    // Host ids resolved against the model before mean nothing in this one.
    clearObjectIdCaches();

    const wchar_t* path = HostApi::get_loaded_ifc_path(handle);
    m_modelPath = path ? path : L"";
    m_hiddenFolderPath = hiddenFolderOf(m_modelPath);
    cpp::PluginBase::on_model_load();

    // A file added to a model: the topics and views stay.
    const bool added = HostApi::file_was_added(handle) != 0;
    if (added && !m_modelPath.empty() && !isProject(m_modelPath)) {
        refreshObjectIds(handle, m_objectIdCache, true);
        return true;
    }

    showMarkup(ViewMarkup());
    getViewState(m_defaultView.viewState);
    m_defaultView.markup = ViewMarkup();
    if (added) {
        refreshObjectIds(handle, m_objectIdCache, true);
        return true;
    }

    // A new model or project.
    m_lastSelectionIds.clear();
    m_keptProject.entries.clear();
    m_keptProject.unread = false;
    m_keptProject.lost = false;
    m_keptProject.names.reset();
    const bool keep = m_keepDocumentOnNextLoad;
    m_keepDocumentOnNextLoad = false;
    const bool project = !m_modelPath.empty() && isProject(m_modelPath);
    ImportReport report;
    ContainerFault fault;
    if (project) {
        loadProjectContainer(keep, report, fault);
        updateEditLocks();
    } else if (!keep) {
        openCommentFile(m_modelPath);
    }
    if (windowService().topicsWindowExists())
        windowService().refreshTopics(false);
    updateButtons(false);
    refreshObjectIds(handle, m_objectIdCache, false);
    extractVlfFiles();
    // Once the load is done, so that what the user does while it is shown
    // meets a loaded model.
    if (project)
        showProjectOutcome(m_keptProject, m_modelPath, fault, report);
    return true;
}

void Plugin::on_model_clear() { windowService().commitPendingEdit(); }

void Plugin::on_main_form_close() { windowService().commitPendingEdit(); }

void Plugin::on_model_save_v2()
{
    windowService().commitPendingEdit();
    PluginVLFReader reader(handle, std::wstring());
    // Entries that could not be held at the load are held now, from the
    // project as the host has it, or else written straight from it.
    std::optional<std::vector<std::wstring>> streamed;
    if (m_keptProject.lost) {
        m_keptProject.lost = !holdProjectEntries(m_keptProject, reader);
        std::vector<std::wstring> names;
        if (m_keptProject.lost && projectEntriesToKeep(m_keptProject, reader, names))
            streamed = std::move(names);
        if (m_keptProject.lost && !streamed) {
            showError(topicsWindowHandle(), "message.KeptContainerNotWritten");
            return;
        }
    }
    const std::vector<std::wstring>& keptNames = streamed ? *streamed : m_keptProject.entries.names();
    const auto writeKept = [&](VLFWriter& writer, const std::wstring& folder) {
        if (streamed)
            streamProjectEntries(*streamed, reader, writer, folder);
        else
            m_keptProject.entries.writeTo(writer, folder, isKeptBesideName);
    };
    PluginVLFWriter writer(handle, std::wstring());
    try {
        if (m_keptProject.unread && topicCount() == 0 && m_commentFile && !m_commentFile->unreadTopics) {
            // Nothing of the user's own yet: the container that did not read
            // goes back into the project as it was.
            writeKept(writer, std::wstring());
            return;
        }
        // The host need not keep a sub-file that a save does not write: what
        // is kept goes first, so that a container that fails on the way
        // leaves it written all the same.
        writeKept(writer, m_keptProject.unread ? besideFolder(keptNames) : std::wstring());
        if (!writeCommentsContainer(writer))
            return;
    } catch (...) {
        showError(topicsWindowHandle(), "message.SaveError");
        return;
    }
    setDataModified(false);
}

void Plugin::extractVlfFiles()
{
    // Exactly ".VLF": a project named in other letters is read but not copied.
    if (extensionOf(m_modelPath) != L".VLF")
        return;
    m_hiddenFolderPath = hiddenFolderOf(m_modelPath);

    // Copied first: the host's list need not outlive the calls that follow.
    std::vector<std::wstring> names;
    for (const wchar_t** name = HostApi::get_vlf_dir_file_list_v2(handle); name && *name; ++name)
        names.emplace_back(*name);
    for (const std::wstring& name : names) {
        // A name from the project never leads out of the hidden folder, and
        // a sub-file that does not open is not saved under another's name.
        const std::optional<std::wstring> target = safeExtractionPath(m_hiddenFolderPath, name);
        if (!target || !HostApi::begin_read_vlf_v2(handle, name.c_str()))
            continue;
        HostApi::save_vlf_sub_file_v2(handle, target->c_str());
    }
    SetFileAttributesW(m_hiddenFolderPath.c_str(), FILE_ATTRIBUTE_HIDDEN);
}
