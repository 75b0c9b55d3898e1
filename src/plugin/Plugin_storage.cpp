// The plugin's side of its own container: the format is storage's; here are
// the host's view it needs, the boxes, and the documents read aside that
// take the place of the plugin's open topics.
#include "plugin/Plugin.h"

#include "framework/Helpfunctions.h"
#include "framework/Import_report.h"
#include "storage/Own_container.h"
#include "storage/Vlf.h"

#include <windows.h>

#include <string>

namespace {

// A number that keeps the working folders of detached reads apart.
unsigned g_detachedReads = 0;

} // namespace

// --- writing ------------------------------------------------------------------------

void Plugin::writeCommentsXml(vcl::MemoryStream& stream)
{
    ::writeCommentsXml(m_commentFile.get(), *this, stream);
}

bool Plugin::writeCommentsContainer(VLFWriter& writer)
{
    if (!m_commentFile)
        return false;
    // What could not go into the container, told once when the save is done.
    ImportReport report;
    if (!::writeCommentsContainer(writer, *m_commentFile, *this, report)) {
        showError(topicsWindowHandle(), "message.SaveError");
        return false;
    }
    report.show(topicsWindowHandle(), std::wstring(), "message.Save.Problems");
    return true;
}

bool Plugin::writeDocumentFile(VLFWriter& writer, const std::wstring& path, const std::wstring& entryName,
                               ImportReport& report)
{
    // A reference that names no document has nothing to copy.
    if (entryName.empty())
        return false;
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes)) {
        const DWORD code = GetLastError();
        // A document that was never extracted has no path: its name in the
        // archive tells the user which one it is.
        report.add(code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? ImportReport::missingFile
                                                                                : ImportReport::unreadableFile,
                   path.empty() ? entryName : path);
        return false;
    }
    copyFileIntoEntry(writer, path, entryName);
    return true;
}

std::wstring Plugin::documentSourceOf(const DocumentReference& reference) const { return documentSource(reference); }

bool Plugin::writeDocumentEntry(VLFWriter& writer, const DocumentReference& reference, const std::wstring& entryName,
                                ImportReport& report)
{
    return ::writeDocumentEntry(writer, reference, entryName, report);
}

bool Plugin::saveContainerFile(const std::wstring& path)
{
    FileVLFWriter writer(path, FileFormat::comments_2, ownContainerFolder, true);
    if (!writeCommentsContainer(writer)) {
        writer.discard();
        return false;
    }
    if (!writer.close()) {
        showError(topicsWindowHandle(), "message.SaveError");
        return false;
    }
    return true;
}

// --- reading ------------------------------------------------------------------------

bool Plugin::readCommentsContainer(VLFReader& reader, CommentFile& document, const std::wstring& archivePath,
                                   ImportReport& report, ContainerFault& fault)
{
    fault = ContainerFault();
    return ::readCommentsContainer(reader, document, *this, archivePath, report, fault);
}

std::unique_ptr<VLCommentFile> Plugin::makeDetachedCommentFile(const std::wstring& path)
{
    std::unique_ptr<VLCommentFile> file = makeCommentFile(path);
    std::wstring target = file->workingFolder;
    while (!target.empty() && (target.back() == L'\\' || target.back() == L'/'))
        target.pop_back();
    if (target.empty())
        return file;
    // Made by the document for its path, perhaps the open document's own:
    // removed only when nothing is in it.
    RemoveDirectoryW(target.c_str());
    const std::wstring own = target + L".reading-" + std::to_wstring(++g_detachedReads) + L"\\";
    file->finalWorkingFolder = file->workingFolder;
    file->workingFolder = own;
    CreateDirectoryW(own.c_str(), nullptr);
    return file;
}

std::unique_ptr<VLCommentFile> Plugin::readContainerDetached(VLFReader& reader, const std::wstring& path,
                                                             ImportReport& report, ContainerFault* fault)
{
    ContainerFault ignored;
    ContainerFault& outcome = fault ? *fault : ignored;
    std::unique_ptr<VLCommentFile> file = makeDetachedCommentFile(path);
    bool read = false;
    try {
        read = readCommentsContainer(reader, *file, path, report, outcome);
    } catch (...) {
        outcome.key = "message.LoadFileError";
        outcome.arg1 = path;
    }
    if (read)
        return file;
    discardCommentFile(*this, std::move(file));
    return nullptr;
}

void Plugin::showReadOutcome(const ContainerFault& fault, const ImportReport& report, const std::wstring& path)
{
    const HWND owner = topicsWindowHandle();
    if (fault)
        showError(owner, fault.key, fault.arg1, fault.arg2);
    else
        report.show(owner, path);
}

void Plugin::openContainerFile(const std::wstring& path)
{
    FileVLFReader reader(path, ownContainerFolder);
    if (!reader.isOpen()) {
        showError(topicsWindowHandle(), "message.ReadFileError", std::wstring(ownContainerFolder) + L"comments.xml", path);
        return;
    }
    ImportReport report;
    ContainerFault fault;
    if (std::unique_ptr<VLCommentFile> file = readContainerDetached(reader, path, report, &fault)) {
        adoptCommentFile(std::move(file));
        enableSaveButtons(topicCount() != 0);
    }
    showReadOutcome(fault, report, path);
}
