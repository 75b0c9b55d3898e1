// The plugin's BCF entry points: the import with its questions and the swap
// of the open document, the export with its boxes, and the formats a
// document can be saved in.
#include "plugin/Plugin.h"

#include "framework/Helpfunctions.h"
#include "framework/Host_api.h"
#include "framework/Import_report.h"
#include "framework/Ks_plugin_base.h"
#include "model/Viewpoint.h"
#include "platform/File_names.h"
#include "storage/Bcf.h"
#include "storage/Entry_names.h"
#include "storage/Vlf.h"
#include "storage/Zip.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

namespace {

// Offers to open the archive's first ".ifc" entry in the host; true when the
// user agreed (`agrees`, asked with the model's entry name, is false too when
// the plugin went inside the question) and the model went to the host. The
// model comes out of the reader's archive, within what that archive may still
// inflate, through `folder`; a model that markups name as a document was read
// with them (`documents`, the record of the import): its file is copied, not
// inflated and charged again, and one the import could not extract was told
// there.
// `keepOnNextLoad` is set while the host loads it.
bool openIfcFromBcf(HostHandle handle, const std::wstring& folder, bool& keepOnNextLoad, FileVLFReader& reader,
                    const std::vector<std::wstring>& entries, const DocumentEntries& documents,
                    ImportReport& report, const std::function<bool(const std::wstring& model)>& agrees)
{
    const std::wstring& archivePath = reader.path;
    const auto model = std::find_if(entries.begin(), entries.end(), [](const std::wstring& name) {
        if (name.size() <= 3)
            return false;
        const size_t dot = name.rfind(L'.');
        return dot != std::wstring::npos && asciiLower(name.substr(dot)) == L".ifc";
    });
    Zip_File* zip = reader.archive();
    if (model == entries.end() || !zip)
        return false;
    const DocumentEntries::Held* read = documents.find(*model);
    if (read && read->localPath.empty())
        return false;
    // A model the archive may not inflate is not offered: the import's
    // report says so.
    const bool found = read || zip->locateFile(wideToUtf8(*model).c_str());
    if (!read && found &&
        (zip->currentFullSize() > Zip_File::largestEntry || zip->currentFullSize() > zip->inflateBudget())) {
        report.add(ImportReport::tooLarge, *model);
        return false;
    }
    if (!agrees(*model))
        return false;
    const HWND owner = topicsWindowHandle();

    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    // The name comes from the archive: it must not lead out of the folder.
    const std::optional<std::wstring> target = safeExtractionPath(folder, *model);
    bool extracted = false;
    if (target && found) {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(*target).parent_path(), ignored);
        if (read)
            extracted = CopyFileW(read->localPath.c_str(), target->c_str(), FALSE) != FALSE;
        else if (zip->locateFile(wideToUtf8(*model).c_str()))
            extracted = zip->extractCurrent(*target);
    }
    if (!extracted) {
        showError(owner, "message.ReadFileError", *model, archivePath);
        return false;
    }
    // Kept for the load the host makes of it; a host that does not take the
    // model makes none, and the next load of another model is not this one.
    keepOnNextLoad = true;
    if (!HostApi::load_ifc(handle, target->c_str())) {
        keepOnNextLoad = false;
        return false;
    }
    HostApi::invalidate(handle);
    return true;
}

// What one archive gave, before anything of the plugin changes.
struct ImportRead {
    std::unique_ptr<VLCommentFile> container;
    ArchiveRead archive;
};

} // namespace

HWND Plugin::boxOwner() const { return topicsWindowHandle(); }

// Reads the archive into a document of its own; only when something could be
// read, and `confirmReplace` (when given) agrees, it replaces the open
// document. An archive that gives nothing changes nothing and says why in one
// error box; the smaller problems of an import are told in one box at its end.
bool Plugin::importBcf(FileVLFReader& reader, bool track, const std::function<bool()>& confirmReplace)
{
    const HWND owner = topicsWindowHandle();
    ImportReport report;
    ImportRead read;
    try {
        read.container = makeDetachedCommentFile(reader.path);
        const wchar_t* unknown = translate("unknown");
        read.archive = readArchive(reader, *read.container, handle, unknown ? unknown : L"", report);
    } catch (...) {
        discardCommentFile(*this, std::move(read.container));
        showError(owner, "message.LoadFileError", reader.path);
        return false;
    }
    if (read.archive.fault) {
        showError(owner, "message.NotBcfArchive", reader.path, translateText(read.archive.fault));
        return false;
    }
    // The questions below let the host's unload in: nothing read is kept
    // for a plugin that went.
    if (confirmReplace && !whileLoaded(confirmReplace).value_or(false)) {
        discardCommentFile(*this, std::move(read.container));
        return false;
    }
    bool failed = false;
    bool adopted = false;
    try {
        // Nothing is extracted nor handed to the host for a plugin that went
        // inside the question.
        const auto agrees = [&](const std::wstring& model) {
            return whileLoaded([&] {
                       return askQuestion(topicsWindowHandle(), "message.OpenIfcFromBCFQuestion",
                                          fileNameOf(reader.path), model);
                   }).value_or(false);
        };
        const std::optional<bool> modelOpened = whileLoaded([&] {
            return openIfcFromBcf(handle, dataFolder() + L"IfcFiles_TMP\\", m_keepDocumentOnNextLoad, reader,
                                  read.archive.entries, read.archive.documents, report, agrees);
        });
        if (!modelOpened) {
            discardCommentFile(*this, std::move(read.container));
            return false;
        }
        if (*modelOpened)
            m_defaultView = DefaultView();
        adoptCommentFile(std::move(read.container));
        adopted = true;
        notifyClashPlugin();
        CommentFile& container = *m_commentFile;
        const int32_t count = container.topicCount();
        if (count > 0) {
            m_currentTopic = container.topicAt(static_cast<size_t>(count - 1));
            enableSaveButtons(true);
        }
        if (track)
            for (int32_t index = 0; index < count; ++index)
                m_trackedTopicGuids.insert(container.topicAt(static_cast<size_t>(index))->Guid);
    } catch (...) {
        // Before the swap the user's topics are still the open ones; after
        // it the imported ones are. Either way nothing is dropped.
        failed = true;
        if (read.container)
            discardCommentFile(*this, std::move(read.container));
        if (!m_commentFile)
            openCommentFile(std::wstring());
    }
    if (HostApi::get_loaded_ifc_files_count(handle) > 0)
        updateButtons(false);
    if (m_commentFile)
        m_commentFile->sortTopicsByIndex();
    if (failed)
        showError(owner, "message.LoadFileError", reader.path);
    else
        report.show(owner, reader.path);
    return adopted;
}

// Writes the open document in the writer's format; false when nothing was
// written (no topic) or an error was reported.
bool Plugin::exportBcf(FileVLFWriter& writer)
{
    const HWND owner = topicsWindowHandle();
    if (!m_commentFile || m_commentFile->topicCount() == 0) {
        showWarning(owner, "message.NoTopicCreated");
        return false;
    }
    notifyClashPlugin();
    const bool withModel = HostApi::get_loaded_ifc_files_count(handle) > 0;
    // The question lets messages in (the host unloading the plugin, another
    // document opened): it is asked before the document is taken, and the
    // document written is the one open after it.
    const std::optional<bool> embed = whileLoaded(
        [&] { return withModel && writer.format().isBcf2x() && askQuestion(owner, "message.SaveWithIfcProject"); });
    if (!embed)
        return false; // the plugin went inside the question
    CommentFile* container = m_commentFile.get();
    if (!container || container->topicCount() == 0) {
        showWarning(owner, "message.NoTopicCreated");
        return false;
    }
    ImportReport report;
    std::vector<uint8_t> viewState;
    if (withModel)
        getViewState(viewState);
    try {
        std::function<bool()> embedModel;
        if (withModel)
            embedModel = [embed = *embed] { return embed; };
        writeBcfArchive(*this, writer, *container, viewState, embedModel, report);
    } catch (...) {
        // The view the user had comes back even when the export did not.
        if (withModel)
            setViewState(viewState);
        HostApi::invalidate(handle);
        showError(owner, "message.SaveError");
        return false;
    }
    if (withModel)
        setViewState(viewState);
    HostApi::invalidate(handle);
    report.show(owner, std::wstring(), "message.Save.Problems");
    return true;
}

std::vector<FileFormat> Plugin::saveFormats()
{
    const FileFormat own = m_commentFile ? m_commentFile->fileFormat : FileFormat();
    if (own.isNone())
        return saveFormatsFor(FileFormat::none);
    if (HostApi::get_loaded_ifc_files_count(handle) == 0 && own.isComments2())
        return saveFormatsFor(FileFormat::comments_2);

    const int32_t count = HostApi::get_all_objects(handle, nullptr, 0);
    std::vector<uint64_t> ids(static_cast<size_t>(std::max(count, 0)));
    if (!ids.empty())
        ids.resize(static_cast<size_t>(
            std::max(0, HostApi::get_all_objects(handle, ids.data(), static_cast<int32_t>(ids.size())))));
    // Another format rebuilds every viewpoint against the loaded model.
    std::sort(ids.begin(), ids.end());
    for (int32_t index = 0; index < m_commentFile->topicCount(); ++index) {
        const Topic* topic = m_commentFile->topicAt(static_cast<size_t>(index));
        if (topic->viewpoint() && !topic->viewpoint()->matchesSortedModel(ids))
            return saveFormatsFor(own);
        for (const auto& comment : topic->comments)
            if (comment->viewpoint() && !comment->viewpoint()->matchesSortedModel(ids))
                return saveFormatsFor(own);
    }
    return saveFormatsFor(FileFormat::none);
}
