// The reopen: the issue server sends back topics that are open, and each
// whose markup reads takes the place of the open one.
#include "plugin/Plugin.h"

#include "framework/Helpfunctions.h"
#include "framework/Import_report.h"
#include "plugin/Document_placement.h"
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
    // Opened in the default format, then read by the version the archive
    // holds, as the import reads it.
    FileVLFReader reader(path, m_defaultSaveFormat, L"");
    if (!reader.isOpen()) {
        showError(topicsWindowHandle(), "message.LoadFileError", path);
        return;
    }
    reader.usePrefix = false;
    std::vector<std::wstring> entries;
    reader.listEntries(entries);
    ImportReport report;
    if (entries.size() < reader.entryCount())
        report.add(ImportReport::unreadableFile, reader.path);
    ArchiveTopics topics(reader, entries, handle, report);
    // Every markup is read aside, into one document with a working folder of
    // its own, against one record of the archive's documents: a document
    // that topics share is extracted, charged and told once, and joins the
    // open ones once every topic is read.
    std::unique_ptr<VLCommentFile> aside = makeReadingAside();
    DocumentEntries documents;
    std::vector<std::pair<Topic*, std::unique_ptr<Topic>>> replacements =
        readTopicsAgain(topics, *aside, documents, report);
    topics.finish();
    placeDocumentsRead(replacements, aside->workingFolder, report);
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

std::vector<std::pair<Topic*, std::unique_ptr<Topic>>> Plugin::readTopicsAgain(ArchiveTopics& topics,
                                                                               VLCommentFile& aside,
                                                                               DocumentEntries& documents,
                                                                               ImportReport& report)
{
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
    for (const std::wstring& entry : topics.markups()) {
        const std::wstring guid = topics.folderGuid(entry);
        if (guid.empty())
            continue;
        if (!seen.insert(guid).second) {
            report.add(ImportReport::duplicateTopic, entry);
            continue;
        }
        // One that does not read was told by the read.
        std::unique_ptr<Topic> topic = readTopicDetached(topics, entry, guid, aside, documents);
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
    return replacements;
}

void Plugin::placeDocumentsRead(std::vector<std::pair<Topic*, std::unique_ptr<Topic>>>& replacements,
                                const std::wstring& readFolder, ImportReport& report)
{
    const std::wstring& openFolder = m_commentFile->workingFolder;
    if (openFolder.empty() || readFolder.empty())
        return;
    // A topic that is not sent back keeps every byte of its documents; one
    // that is may see them replaced by what the server sent.
    DocumentPlacement placement(readFolder, openFolder, report);
    std::set<const Topic*> sentBack;
    for (const auto& [old, read] : replacements)
        if (old && sentBack.insert(old).second)
            placement.mayReplaceFilesOf(*old);
    for (int32_t index = 0; index < m_commentFile->topicCount(); ++index) {
        const Topic* open = m_commentFile->topicAt(static_cast<size_t>(index));
        if (!sentBack.count(open))
            placement.keepFilesOf(*open);
    }
    for (auto& [old, read] : replacements)
        placement.place(*read);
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

std::unique_ptr<Topic> Plugin::readTopicDetached(ArchiveTopics& topics, const std::wstring& entry,
                                                 const std::wstring& guid, VLCommentFile& aside,
                                                 DocumentEntries& documents)
{
    Topic* topic = aside.newTopic();
    topic->Guid = guid;
    // One that does not read goes with the aside.
    return topics.readTopic(entry, *topic, aside, documents) ? aside.takeTopic(topic) : nullptr;
}
