// The reopen: the issue server sends back topics that are open, and each
// whose markup reads takes the place of the open one.
#include "plugin/Plugin.h"

#include "framework/Helpfunctions.h"
#include "framework/Import_report.h"
#include "plugin/Document_moving.h"
#include "plugin/Window_service.h"
#include "storage/Bcf.h"
#include "storage/Vlf.h"

#include <memory>
#include <set>
#include <unordered_map>

void Plugin::reopenTopicsFromBcf(const std::wstring& path)
{
    if (!m_commentFile)
        return;
    FileVLFReader reader(path, m_defaultSaveFormat, L"");
    if (!reader.isOpen()) {
        showError(topicsWindowHandle(), "message.LoadFileError", path);
        return;
    }
    reader.usePrefix = false;
    std::vector<std::wstring> entries;
    reader.listEntries(entries);
    ImportReport report;
    // The open topics by GUID, the first of each in list order, and
    // what takes their places once every topic is read: found and put in
    // place once for all of them.
    std::unordered_map<Guid, Topic*> openByGuid;
    for (int32_t index = 0; index < m_commentFile->topicCount(); ++index) {
        Topic* open = m_commentFile->topicAt(static_cast<size_t>(index));
        openByGuid.emplace(static_cast<const Guid&>(open->Guid), open);
    }
    std::vector<std::pair<Topic*, std::unique_ptr<Topic>>> replacements;
    std::set<Guid> seen; // the first topic of a GUID is the one read
    // Every markup is read aside, into one document with a working folder of
    // its own, against one record of the archive's documents: a document
    // that topics share is extracted, charged and told once, and joins the
    // open ones with the first topic that read.
    std::unique_ptr<VLCommentFile> aside = makeReadingAside();
    DocumentEntries documents;
    for (const std::wstring& entry : entries) {
        const size_t slash = entry.find(L'/');
        if (slash == std::wstring::npos || entry.find(L'/', slash + 1) != std::wstring::npos)
            continue;
        if (asciiLower(entry.substr(slash + 1)) != L"markup.bcf")
            continue;
        const std::wstring guid = entry.substr(0, slash);
        if (!isGuid(guid)) {
            report.add(ImportReport::unreadableMarkup, entry);
            continue;
        }
        if (!seen.insert(guid).second) {
            report.add(ImportReport::duplicateTopic, entry);
            continue;
        }
        // One that does not read was told by the read.
        std::unique_ptr<Topic> topic = readTopicDetached(reader, entry, guid, *aside, documents, report);
        if (!topic)
            continue;
        const auto found = openByGuid.find(Guid(guid));
        Topic* old = found != openByGuid.end() ? found->second : nullptr;
        if (!old)
            report.add(ImportReport::unknownTopic, guid);
        if (old && old == m_currentTopic) {
            m_currentTopic = nullptr;
            m_tooltipPlacing = false;
        }
        replacements.emplace_back(old, std::move(topic));
    }
    discardCommentFile(*this, std::move(aside));
    const bool changed = !replacements.empty();
    // An editor open on a topic that is replaced closes first; what it holds
    // is stored into the server's version when the user may change it, or
    // the person is told.
    windowService().holdPendingEdit();
    // The old topics go with their pictures and view states.
    m_commentFile->replaceTopics(std::move(replacements));
    if (changed)
        updateEditLocks();
    windowService().commitPendingEdit();
    if (changed) {
        setDataModified(true);
        showTopicsWindow(*this, nullptr, true);
    }
    report.show(topicsWindowHandle(), path);
}

std::unique_ptr<VLCommentFile> Plugin::makeReadingAside()
{
    // The documents join the open ones only with a topic that read.
    std::unique_ptr<VLCommentFile> aside = makeCommentFile(std::wstring());
    const std::wstring openFolder = m_commentFile->workingFolder;
    if (!openFolder.empty()) {
        std::wstring own = openFolder;
        while (!own.empty() && (own.back() == L'\\' || own.back() == L'/'))
            own.pop_back();
        own += L".reading-topic\\";
        removeFolderTree(own);
        aside->workingFolder = own;
        CreateDirectoryW(own.c_str(), nullptr);
    }
    aside->previewedDocumentsFolder = m_commentFile->previewedDocumentsFolder;
    aside->fileFormat = m_commentFile->fileFormat;
    return aside;
}

std::unique_ptr<Topic> Plugin::readTopicDetached(FileVLFReader& reader, const std::wstring& entry,
                                                 const std::wstring& guid, VLCommentFile& aside,
                                                 DocumentEntries& documents, ImportReport& report)
{
    Topic* topic = aside.newTopic();
    topic->Guid = guid;
    const bool read = readMarkup(reader, entry, *topic, aside, handle, &report, documents);
    std::unique_ptr<Topic> taken = read ? aside.takeTopic(topic) : nullptr;
    // A document an earlier topic shares went with that topic: this one
    // finds it moved.
    if (taken && !m_commentFile->workingFolder.empty())
        moveDocuments(*taken, aside.workingFolder, m_commentFile->workingFolder);
    return taken;
}
