// The import of a BCF archive: the whole archive read into a document.
#include "storage/Bcf.h"
#include "storage/Bcf_shared.h"

#include "framework/Helpfunctions.h"
#include "framework/Host_api.h"
#include "framework/Import_report.h"
#include "framework/Ks_plugin_base.h"
#include "model/Comments.h"
#include "model/Viewpoint.h"
#include "platform/png/Png_image.h"
#include "storage/Bcf3.h"
#include "storage/Entries_ahead.h"
#include "storage/Entry_names.h"
#include "storage/Vlf.h"
#include "storage/Zip.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <unordered_map>

using namespace bcf;

// --- import ---------------------------------------------------------------------------

namespace {

// The archive's entry names as the zip look-up compares them, gathered when
// first asked: most topics name their views and never ask.
class EntryNames {
public:
    explicit EntryNames(const std::vector<std::wstring>& entries) : m_entries(entries) {}
    bool has(const std::wstring& name)
    {
        if (!m_gathered) {
            for (const std::wstring& entry : m_entries)
                m_folded.insert(foldedEntryName(entry));
            m_gathered = true;
        }
        return m_folded.count(foldedEntryName(name)) != 0;
    }

private:
    const std::vector<std::wstring>& m_entries;
    bool m_gathered = false;
    std::set<std::wstring> m_folded;
};


// Whether the entry's name ends as a snapshot's does, in any letter case.
bool namesPicture(const std::wstring& entry)
{
    const size_t dot = entry.rfind(L'.');
    if (dot == std::wstring::npos || entry.size() - dot > 5)
        return false;
    const std::wstring extension = asciiLower(entry.substr(dot + 1));
    return extension == L"png" || extension == L"jpg" || extension == L"jpeg";
}

// The pictures in the folders of the markups, in the order in which the
// markups are read: most of an archive's bytes.
std::vector<EntriesAhead::Planned> picturesOfMarkups(FileVLFReader& reader, const std::vector<std::wstring>& entries,
                                                     const std::vector<std::wstring>& markups)
{
    std::vector<EntriesAhead::Planned> plan;
    Zip_File* archive = reader.archive();
    if (!archive || markups.empty())
        return plan;
    std::unordered_map<std::wstring, size_t> groups;
    for (size_t index = 0; index < markups.size(); ++index)
        groups.emplace(folderOf(markups[index]), index);
    for (const std::wstring& entry : entries) {
        if (!namesPicture(entry))
            continue;
        const auto group = groups.find(folderOf(entry));
        if (group == groups.end())
            continue;
        if (const auto position = archive->positionOf(wideToUtf8(entry).c_str()))
            plan.push_back(EntriesAhead::Planned{*position, group->second});
    }
    std::stable_sort(plan.begin(), plan.end(),
                     [](const EntriesAhead::Planned& a, const EntriesAhead::Planned& b) { return a.group < b.group; });
    return plan;
}

// What the pictures inflated ahead may take: about what the archive holds,
// since pictures hardly shrink. A picture that no markup names is freed when
// the markups have gone past its topic.
uint64_t picturesAheadLimit(const std::wstring& path)
{
    std::error_code failed;
    const uintmax_t size = std::filesystem::file_size(path, failed);
    return (failed ? 0 : static_cast<uint64_t>(size)) + 16u * 1024 * 1024;
}

// Whether the topic still wants its main viewpoint from the fixed names of
// its folder. A topic may have no views at all, or name every one in its
// markup; only an unnamed "viewpoint.bcfv" in its folder is read.
bool wantsFixedViewpoint(const Topic& topic, const std::wstring& folder, EntryNames& entries)
{
    if (topic.viewpoint())
        return false;
    for (const auto& [guid, viewpoint] : topic.viewpoints())
        if (asciiLower(viewpoint->ViewpointFileName) == L"viewpoint.bcfv")
            return false;
    return entries.has(folder + L"/viewpoint.bcfv");
}

// The value lists of a 3.0 archive's "extensions.xml"; a list it leaves
// empty stays as it was. Silent, as the 2.x schema's reading is.
void readNewerExtensions(FileVLFReader& reader, const std::vector<std::wstring>& entries, CommentFile& container)
{
    try {
        const std::wstring name = findRootEntry(entries, L"extensions.xml");
        if (name.empty())
            return;
        const auto lists = extensionListsOf(parseEntry(reader, name));
        for (size_t index = 0; index < lists.size(); ++index)
            if (!lists[index].empty())
                container.valueLists[index] = lists[index];
    } catch (...) {
    }
}

// The plain-words reason why nothing of the archive could be read.
const char* unreadableArchiveReason(const FileVLFReader& reader, size_t listed, bool hadMarkups)
{
    if (!reader.isOpen()) {
        char start[4] = {};
        FILE* file = _wfopen(reader.path.c_str(), L"rb");
        if (!file)
            return "message.NotBcfArchive.CannotOpen";
        const size_t got = fread(start, 1, sizeof start, file);
        fclose(file);
        if (got < 2 || start[0] != 'P' || start[1] != 'K')
            return "message.NotBcfArchive.NotZip";
        // An archive without entries is its end record alone.
        return got == 4 && start[2] == 5 && start[3] == 6 ? "message.NotBcfArchive.Empty"
                                                           : "message.NotBcfArchive.ZipDamaged";
    }
    if (listed < reader.entryCount())
        return "message.NotBcfArchive.ZipDamaged";
    if (listed == 0)
        return "message.NotBcfArchive.Empty";
    return hadMarkups ? "message.NotBcfArchive.NoTopicReads" : "message.NotBcfArchive.NoTopics";
}

// Gives the reader back the format it had when this was made.
class FormatKept {
public:
    explicit FormatKept(FileVLFReader& reader) : m_reader(reader), m_format(reader.format()) {}
    ~FormatKept() { m_reader.setFormat(m_format); }
    FormatKept(const FormatKept&) = delete;
    FormatKept& operator=(const FormatKept&) = delete;

private:
    FileVLFReader& m_reader;
    const FileFormat m_format;
};

} // namespace

struct ArchiveTopics::State {
    State(const std::vector<std::wstring>& entries) : names(entries) {}
    ArchiveVersion version;
    ArchiveState archive;
    EntryNames names;
};

ArchiveTopics::ArchiveTopics(FileVLFReader& reader, const std::vector<std::wstring>& entries, HostHandle host,
                             ImportReport& report)
    : m_reader(reader), m_host(host), m_report(report), m_state(std::make_unique<State>(entries))
{
    m_state->version = readArchiveVersion(reader, entries, report);
    m_state->archive.newer = m_state->version.newer;
    m_state->archive.guessed = m_state->version.guessed;
    reader.setFormat(m_state->version.format);
    // Its documents keep their contents; their file names have no place.
    if (m_state->archive.newer && !findRootEntry(entries, L"documents.xml").empty())
        m_state->archive.notKept.insert(L"documents.xml");
    for (const std::wstring& entry : entries)
        if (namesMarkup(entry))
            m_markups.push_back(entry);
}

ArchiveTopics::~ArchiveTopics() = default;

bool ArchiveTopics::versionPresent() const { return m_state->version.present; }

bool ArchiveTopics::newer() const { return m_state->archive.newer; }

std::wstring ArchiveTopics::folderGuid(const std::wstring& markup)
{
    std::wstring folder = folderOf(markup);
    if (isGuid(folder))
        return folder;
    // Some tools write the GUID in braces: the topic takes it plain, fit to
    // name the folders this system writes, and its files are read from the
    // folder as it stands.
    if (folder.size() == 38 && folder.front() == L'{' && folder.back() == L'}' && isGuid(folder.substr(1, 36)))
        return folder.substr(1, 36);
    m_report.add(ImportReport::unreadableMarkup, markup);
    return std::wstring();
}

bool ArchiveTopics::readTopic(const std::wstring& markup, Topic& topic, CommentFile& document,
                              DocumentEntries& documents)
{
    // A markup of a guessed archive is read with its files in the version it
    // shows; the next starts from the archive's.
    const FormatKept archiveFormat(m_reader);
    MarkupRead read = MarkupRead::unreadable;
    // Archives write ISO dates and '.' numbers.
    ReadOptions options;
    options.datesAsIso8601 = true;
    options.tooltipNumbersAsText = true;
    try {
        read = readMarkupOf(m_reader, markup, topic, document, m_host, &m_report, documents, &m_state->archive,
                            options);
    } catch (...) {
    }
    if (read != MarkupRead::read) {
        if (read == MarkupRead::unreadable)
            m_report.add(ImportReport::unreadableMarkup, markup);
        return false;
    }
    // Dates and booleans that were no such values cost only their fields.
    if (options.unreadFieldCount > 0)
        m_report.add(ImportReport::droppedField, topic.Title.empty() ? markup : topic.Title);
    const std::wstring folder = folderOf(markup);
    if (wantsFixedViewpoint(topic, folder, m_state->names))
        readBcf10Viewpoint(m_reader, topic, folder, m_host, &m_report);
    return true;
}

void ArchiveTopics::finish()
{
    for (const std::wstring& part : m_state->archive.notKept)
        m_report.add(ImportReport::notKept, part);
    m_state->archive.notKept.clear();
}

ArchiveRead readArchive(FileVLFReader& reader, CommentFile& container, HostHandle host,
                        const std::wstring& unknownAuthor, ImportReport& report)
{
    ArchiveRead result;
    reader.listEntries(result.entries);
    const std::vector<std::wstring>& entries = result.entries;
    if (entries.size() < reader.entryCount())
        report.add(ImportReport::unreadableFile, reader.path);

    ArchiveTopics topics(reader, entries, host, report);
    const FileFormat format = reader.format();
    container.fileFormat = format;
    if (format.isBcf2x()) {
        for (std::wstring& value : container.defaults)
            value.clear();
        readBcfProject(reader, entries, container);
    }
    if (topics.newer())
        readNewerExtensions(reader, entries, container);

    std::vector<std::wstring> markups = topics.markups();
    std::sort(markups.begin(), markups.end());
    // The pictures are inflated on a few worker threads while the markups
    // are read; a markup's read takes a picture a worker got to first as read.
    EntriesAhead ahead(reader, picturesOfMarkups(reader, entries, markups), picturesAheadLimit(reader.path));
    bool hadMarkups = false;
    for (size_t index = 0; index < markups.size(); ++index) {
        const std::wstring& entry = markups[index];
        ahead.reach(index);
        const std::wstring guid = topics.folderGuid(entry);
        if (guid.empty())
            continue;
        hadMarkups = true;
        Topic* topic = container.newTopic();
        topic->Guid = guid;
        topic->CreationAuthor = unknownAuthor;
        if (!topics.readTopic(entry, *topic, container, result.documents))
            container.deleteTopic(topic);
    }
    topics.finish();
    container.updateRelatedTopicTexts();
    if (container.topicCount() == 0 && (!topics.versionPresent() || hadMarkups))
        result.fault = unreadableArchiveReason(reader, entries.size(), hadMarkups);
    return result;
}
