/*
 * Reads and writes comments in the supported XML formats and keeps a container's topics in list
 * order. Snapshots and view states are stored beside the topics under their GUID, so code that
 * drops or moves a topic has to erase or carry them as well. CommentFile builds replacing and
 * merging on the storage calls that VLCommentFile provides. Lookup by GUID uses an index that goes
 * stale when the list is handed out and is rebuilt by the next lookup. Document references hold
 * full paths into the working folder, so they are rewritten when that folder moves.
 */
#include "model/Comments.h"

#include "framework/Helpfunctions.h"
#include "framework/Import_report.h"
#include "framework/Ks_plugin_base.h"
#include "model/Viewpoint.h"
#include "platform/File_names.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

namespace {

// A name the data folder can hold as a folder of its own: something is left
// once Windows drops trailing blanks and dots, and nothing leads elsewhere.
bool isOwnFolderName(const std::wstring& name)
{
    // A name of blanks and dots alone, such as "..", has no such character and is refused, as is
    // an empty one; "house.ifc " passes.
    const size_t last = name.find_last_not_of(L" .");
    if (last == std::wstring::npos)
        return false;
    // Separators and the drive colon could lead to another folder; the remaining characters cannot
    // occur in a Windows file name.
    return name.find_first_of(L"\\/:*?\"<>|") == std::wstring::npos;
}

std::wstring withoutTrailingSeparator(const std::wstring& folder)
{
    std::wstring path = folder;
    while (!path.empty() && (path.back() == L'\\' || path.back() == L'/'))
        path.pop_back();
    return path;
}

// Missing parents are made too, so the session folder appears along with the first folder below
// it. An empty name, which containerFolders gives for a refused folder, is skipped.
void createFolder(const std::wstring& folder)
{
    if (folder.empty())
        return;
    std::error_code ignored; // a folder that cannot be made fails its later use, not the container
    std::filesystem::create_directories(std::filesystem::path(withoutTrailingSeparator(folder)), ignored);
}

// Deletes a folder with everything in it. A link inside it (junction or
// symbolic link) is removed as a link: what it points at is never entered.
void removeFolderTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            // The search also returns the folder itself and its parent; following them would
            // recurse without end or delete outside the folder.
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = folder + L"\\" + name;
            const DWORD attributes = data.dwFileAttributes;
            // Windows refuses to delete a read-only file, so the attribute is cleared first.
            if (attributes & FILE_ATTRIBUTE_READONLY)
                SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
            if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
                if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
                    removeFolderTree(path);
                else
                    RemoveDirectoryW(path.c_str());
            } else {
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(find, &data));
        // The search handle must be closed before the folder is removed, since an open search
        // keeps the directory in use.
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

void removeFolderIfPresent(const std::wstring& folder)
{
    if (folder.empty())
        return;
    const std::wstring path = withoutTrailingSeparator(folder);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return;
    // The top folder gets the same link test as the entries below it: removeFolderTree would list
    // through a link and delete what its target holds.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        RemoveDirectoryW(path.c_str());
    else
        removeFolderTree(path);
}

// The folder under the data folder where this process keeps its containers'
// working folders: two running hosts with the same model open must not
// extract into, or remove, each other's files. Empty without a data folder.
std::wstring processFolder(std::wstring data)
{
    if (data.empty())
        return data;
    if (data.back() != L'\\' && data.back() != L'/')
        data += L'\\';
    // With the data folder D:\data and process id 4812 this gives D:\data\session-4812\. The
    // destructor of VLCommentFile relies on the closing separator when it cuts off the last
    // character.
    return data + L"session-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
}

} // namespace

ContainerFolders containerFolders(const std::wstring& dataFolder, const std::wstring& path,
                                  const std::wstring& previewedDocumentsText)
{
    ContainerFolders folders;
    if (dataFolder.empty())
        return folders;
    std::wstring base = dataFolder;
    if (base.back() != L'\\' && base.back() != L'/')
        base += L'\\';
    if (path.empty()) {
        if (isOwnFolderName(previewedDocumentsText))
            folders.previewedDocuments = base + previewedDocumentsText + L"\\";
        return folders;
    }
    const std::wstring name = fileNameOf(path);
    if (isOwnFolderName(name))
        folders.working = base + name + L"\\";
    const std::wstring previewed = name + L" - " + previewedDocumentsText;
    // The name is tested on its own again because joining can hide a bad one: ".." is refused, but
    // ".. - Documents" would pass.
    if (isOwnFolderName(name) && isOwnFolderName(previewed))
        folders.previewedDocuments = base + previewed + L"\\";
    return folders;
}

// --- Comment -----------------------------------------------------------------

Comment::Comment(xml::Node node, FileFormat format, ReadOptions& options) { readXml(node, format, options); }

Comment::~Comment() = default;

void Comment::writeXml(xml::Node node, const Topic& topic, FileFormat format)
{
    const bool bcf10or20 = format.isBcf10() || format.isBcf20();
    const bool bcf2x = format.isBcf2x();
    // Our own files keep what a BCF 2.0 archive brought, for the next 2.0 export.
    const bool own = format.isComments2();
    node.setAttribute(L"Guid", Guid);
    // BCF 2.0 gets the element even when the status is empty, while our own format leaves an empty
    // one out. readXml relies on this difference for Status.
    if (format.isBcf20() || (own && !VerbalStatus.empty()))
        node.addChild(L"VerbalStatus").setText(VerbalStatus);
    if (bcf10or20 || (own && !Status.empty()))
        node.addChild(L"Status").setText(Status);
    node.addChild(L"Date").setText(dateToXmlText(Date));
    node.addChild(L"Author").setText(Author);
    node.addChild(L"Comment").setText(Text);
    if (bcf10or20)
        node.addChild(L"Topic").setAttribute(L"Guid", topic.Guid);
    // The reference is left out when there is no GUID to point to. Our own format writes its
    // "Viewpoint" element at the end instead, because there it also carries the view lists.
    if (bcf2x && m_viewpoint && !m_viewpoint->Guid.empty())
        node.addChild(L"Viewpoint").setAttribute(L"Guid", m_viewpoint->Guid);
    if ((format.isBcf20() || own) && !ReplyToComment.empty())
        node.addChild(L"ReplyToComment").setAttribute(L"Guid", ReplyToComment);
    // ModifiedAuthor decides for both children: while it is empty, ModifiedDate is not written
    // either, whatever it holds.
    if ((bcf2x || own) && !ModifiedAuthor.empty()) {
        node.addChild(L"ModifiedDate").setText(dateToXmlText(ModifiedDate));
        node.addChild(L"ModifiedAuthor").setText(ModifiedAuthor);
    }
    if (bcf2x || own)
        writeDocumentReferences(node, DocumentReferences, format,
                                own ? L"comments.xml" : TopicGuid + L"\\markup.bcf");
    if (own) {
        xml::Node viewpoint = node.addChild(L"Viewpoint");
        if (m_viewpoint)
            viewpoint.setAttribute(L"Guid", m_viewpoint->Guid);
        // The lists come from the viewpoint if there is one and otherwise from the comment itself,
        // so lines and bitmaps are saved even without a view.
        writeViewLists(viewpoint, lines(), bitmaps());
    }
}

// Overwrites most fields only when their element or attribute is present, so earlier values
// outlast missing input. Reading has two parts: the simple fields first, then, for our own format
// and BCF 2.x, the view reference, the modification data and the documents.
void Comment::readXml(xml::Node node, FileFormat format, ReadOptions& options)
{
    const bool bcf10or20 = format.isBcf10() || format.isBcf20();
    const bool own = format.isComments2();
    if (const std::optional<std::wstring> guid = node.attribute(L"Guid"))
        Guid = *guid;
    if (bcf10or20 || own) {
        if (xml::Node verbal = node.child(L"VerbalStatus"))
            VerbalStatus = verbal.text();
        // In BCF 1.0 and 2.0 a missing status becomes "Unknown". In our own format it means that
        // writeXml left out an empty one, so the field stays as it is and a save and reload adds
        // no status.
        if (xml::Node status = node.child(L"Status"))
            Status = status.text();
        else if (!own)
            Status = L"Unknown";
    }
    if (xml::Node date = node.child(L"Date"))
        readDateField(date.text(), Date, options);
    if (xml::Node author = node.child(L"Author"))
        Author = author.text();
    if (xml::Node text = node.child(L"Comment"))
        Text = text.text();
    if (format.isBcf20())
        if (const std::optional<std::wstring> topic = node.child(L"Topic").attribute(L"Guid"))
            TopicGuid = *topic;
    if (format.isBcf20() || own)
        if (const std::optional<std::wstring> reply = node.child(L"ReplyToComment").attribute(L"Guid"))
            ReplyToComment = *reply;
    if (!format.isComments2() && !format.isBcf2x())
        return;

    // Our own format writes no topic reference into the comment, so the GUID comes from the
    // enclosing element. This has to precede readDocumentReferences, which is given TopicGuid.
    if (format.isComments2())
        if (const std::optional<std::wstring> topic = node.parent().attribute(L"Guid"))
            TopicGuid = *topic;
    // This keeps the GUID alone; m_viewpoint is still unset. Until setViewpoint connects the view,
    // lines() and bitmaps() answer from the comment's own lists, which are filled below.
    if (const std::optional<std::wstring> viewpoint = node.child(L"Viewpoint").attribute(L"Guid"))
        ViewpointGuid = *viewpoint;
    if (xml::Node modified = node.child(L"ModifiedDate"))
        readDateField(modified.text(), ModifiedDate, options);
    if (xml::Node author = node.child(L"ModifiedAuthor"))
        ModifiedAuthor = author.text();
    readDocumentReferences(node, DocumentReferences, format, TopicGuid, options);
    if (format.isComments2())
        readViewLists(node.child(L"Viewpoint"), m_lines, m_bitmaps);
}

// Swaps the comment's view and keeps the topic's views in step: the old one leaves the topic
// before the new one enters. Without the early return, passing the current view would take it out
// of the topic first. Null detaches the present view.
Viewpoint* Comment::setViewpoint(Viewpoint* viewpoint, Topic& topic)
{
    if (m_viewpoint == viewpoint)
        return m_viewpoint;
    if (m_viewpoint)
        topic.removeViewpoint(m_viewpoint);
    topic.addViewpoint(viewpoint, true);
    m_viewpoint = viewpoint;
    if (viewpoint)
        viewpoint->updateBitmapReferences(TopicGuid, true);
    return m_viewpoint;
}

vcl::MemoryStream* Comment::originalSnapshot() const
{
    return m_viewpoint ? m_viewpoint->OriginalSnapshot.get() : nullptr;
}

vcl::MemoryStream* Comment::snapshot() const { return m_viewpoint ? m_viewpoint->Snapshot.get() : nullptr; }

vcl::MemoryStream* Comment::snapshotOrOriginal() const
{
    vcl::MemoryStream* current = snapshot();
    return current ? current : originalSnapshot();
}

namespace {

// A stream the viewpoint holds already stays its own: the caller's handle to
// it is let go instead of freeing it.
bool refuseOwnStream(const Viewpoint* viewpoint, std::unique_ptr<vcl::MemoryStream>& stream)
{
    if (!stream || !viewpoint)
        return false;
    if (stream.get() == viewpoint->Snapshot.get() || stream.get() == viewpoint->OriginalSnapshot.get()) {
        // Two owners of one stream would free it twice, so the caller's handle gives it up. A null
        // stream is not refused, which lets the setters clear a picture.
        stream.release();
        return true;
    }
    return false;
}

} // namespace

// The first replacement turns the present picture into the original and gives it a file name;
// later ones leave the original alone. For a view holding A, setting B gives original A and
// snapshot B, and setting C then gives A and C. Without a viewpoint the result is false and the
// stream is freed with the parameter.
bool Comment::setSnapshot(std::unique_ptr<vcl::MemoryStream> stream)
{
    if (!m_viewpoint || refuseOwnStream(m_viewpoint, stream))
        return false;
    if (!m_viewpoint->OriginalSnapshot) {
        m_viewpoint->OriginalSnapshot = std::move(m_viewpoint->Snapshot);
        m_viewpoint->generateOriginalSnapshotFileName();
    }
    m_viewpoint->Snapshot = std::move(stream);
    return true;
}

// Replaces the original alone. Passing null clears it, and the next setSnapshot then makes the
// current picture the original again.
bool Comment::setOriginalSnapshot(std::unique_ptr<vcl::MemoryStream> stream)
{
    if (!m_viewpoint || refuseOwnStream(m_viewpoint, stream))
        return false;
    m_viewpoint->OriginalSnapshot = std::move(stream);
    return true;
}

// Which list this is depends on the viewpoint, so fetch the reference anew after setViewpoint
// instead of keeping it.
std::vector<Line>& Comment::lines() { return m_viewpoint ? m_viewpoint->lines() : m_lines; }

std::vector<Bitmap>& Comment::bitmaps() { return m_viewpoint ? m_viewpoint->bitmaps() : m_bitmaps; }

// --- CommentFile -------------------------------------------------------------

CommentFile::CommentFile() = default;

CommentFile::~CommentFile() = default;

void CommentFile::removeTopicsOfOrigin(uint64_t pluginId)
{
    auto& topics = topicList();
    // The index advances only past a topic that stays: after an erase the next topic has moved
    // into the same place.
    for (size_t i = 0; i < topics.size();) {
        if (topics[i]->originPluginId != pluginId) {
            ++i;
            continue;
        }
        // The GUID is copied beforehand because it is the key under which the snapshot is dropped
        // once the topic has left the list.
        const ::Guid guid = topics[i]->Guid;
        std::unique_ptr<Topic> removed = std::move(topics[i]);
        topics.erase(topics.begin() + static_cast<ptrdiff_t>(i));
        removeSnapshot(guid);
    }
}

// Gives the topic to the caller, or null if it is not in this list. The method itself does not
// hand over the snapshot or view state stored under the GUID; takeTopicsInFront shows how these
// are carried along.
std::unique_ptr<Topic> CommentFile::takeTopic(Topic* topic)
{
    auto& topics = topicList();
    const auto at = std::find_if(topics.begin(), topics.end(),
                                 [topic](const std::unique_ptr<Topic>& held) { return held.get() == topic; });
    if (at == topics.end())
        return nullptr;
    std::unique_ptr<Topic> taken = std::move(*at);
    topics.erase(at);
    release(*taken);
    return taken;
}

void CommentFile::replaceTopic(Topic* old, std::unique_ptr<Topic> topic)
{
    auto& topics = topicList();
    const auto at = std::find_if(topics.begin(), topics.end(),
                                 [old](const std::unique_ptr<Topic>& held) { return held.get() == old; });
    // The position is kept as a number because deleteTopic erases from the same vector and makes
    // the iterator invalid. Replacing B by X in A, B, C gives index 1, then A, C, then A, X, C.
    // With an old topic that is not found, the new one goes to the end.
    const ptrdiff_t index = at == topics.end() ? -1 : at - topics.begin();
    // This also drops the snapshot and view state under the old GUID, so a replacement with the
    // same GUID must be given its own after this call.
    if (index >= 0)
        deleteTopic(old);
    if (topic)
        adopt(*topic);
    topics.insert(index >= 0 ? topics.begin() + index : topics.end(), std::move(topic));
}

// Replaces many topics in one pass over the list, with a hash lookup per topic in place of a
// search per pair.
void CommentFile::replaceTopics(std::vector<std::pair<Topic*, std::unique_ptr<Topic>>> replacements)
{
    // An old topic named twice is replaced once; the later one goes to the
    // end, as it would after the first had taken its place.
    std::unordered_map<const Topic*, size_t> byOld;
    // emplace keeps the first entry for a key. With the pairs (B, X) and (B, Y), the list A, B, C
    // becomes A, X, C, Y.
    for (size_t i = 0; i < replacements.size(); ++i)
        if (replacements[i].first)
            byOld.emplace(replacements[i].first, i);
    std::vector<bool> placed(replacements.size(), false);
    std::vector<std::unique_ptr<Topic>> removed;
    auto& topics = topicList();
    for (std::unique_ptr<Topic>& held : topics) {
        const auto found = byOld.find(held.get());
        if (found == byOld.end() || placed[found->second])
            continue;
        // Old topics stay alive until the end, because the last loop still needs their GUIDs to
        // drop the data stored under them.
        removed.push_back(std::move(held));
        held = std::move(replacements[found->second].second);
        placed[found->second] = true;
        if (held)
            adopt(*held);
    }
    // Left over are pairs with no old topic, with one that is not in the list, or with a repeated
    // one. Their new topics are appended in the given order; null ones are skipped.
    for (size_t i = 0; i < replacements.size(); ++i)
        if (!placed[i] && replacements[i].second) {
            adopt(*replacements[i].second);
            topics.push_back(std::move(replacements[i].second));
        }
    // What deleteTopic drops with a topic.
    for (const std::unique_ptr<Topic>& old : removed) {
        removeSnapshot(old->Guid);
        setViewStateBytes(old.get(), nullptr);
    }
}

// Merges the other container in front of this one. With A, B here and C, A, D there, the result is
// C, D, A, B, while the second A is reported and stays in the other. A GUID repeated within the
// other container is treated the same way.
void CommentFile::takeTopicsInFront(CommentFile& other, ImportReport& report)
{
    // This has to come first: it corrects document paths by walking the other's topics, which are
    // moved out below.
    takeWorkingFolderOf(other);
    std::set<::Guid> held;
    for (const auto& topic : topicList())
        held.insert(topic->Guid);
    struct Moved {
        Topic* topic;
        std::unique_ptr<vcl::MemoryStream> picture;
        std::shared_ptr<const std::vector<uint8_t>> viewState;
    };
    std::vector<Moved> moved;
    std::vector<std::unique_ptr<Topic>> front;
    for (std::unique_ptr<Topic>& topic : other.topicList()) {
        if (!held.insert(topic->Guid).second) {
            report.add(ImportReport::duplicateTopic, topic->Title + L" (" + topic->Guid + L")");
            continue;
        }
        // Picture and view state are collected while the other container still has them under this
        // GUID. The picture is copied, because the other owns the stream and drops it further
        // down.
        Moved entry{topic.get(), nullptr, other.sharedViewStateBytes(topic.get())};
        if (const vcl::MemoryStream* picture = other.snapshotStream(topic.get())) {
            entry.picture = std::make_unique<vcl::MemoryStream>();
            entry.picture->loadFrom(*picture);
        }
        moved.push_back(std::move(entry));
        release(*topic);
        adopt(*topic);
        front.push_back(std::move(topic));
    }
    auto& left = other.topicList();
    // Topics that were moved out left null entries; erasing them leaves just the duplicates in the
    // other list.
    left.erase(std::remove(left.begin(), left.end(), nullptr), left.end());
    auto& topics = topicList();
    topics.insert(topics.begin(), std::make_move_iterator(front.begin()), std::make_move_iterator(front.end()));
    for (Moved& entry : moved) {
        other.removeSnapshot(entry.topic->Guid);
        if (entry.picture)
            setSnapshot(entry.topic, std::move(entry.picture));
        // The view state is shared and not copied, which works because the bytes are const.
        if (entry.viewState)
            setViewStateBytes(entry.topic, entry.viewState);
    }
    if (other.unreadTopics) {
        // The nodes belong to the other's document, so they are handed over before that document
        // is reset.
        for (const xml::Node& topic : other.unreadTopics->root().children())
            keepUnreadTopic(topic);
        for (auto& entry : other.unreadTopicEntries)
            unreadTopicEntries.push_back(std::move(entry));
        other.unreadTopics.reset();
        other.unreadTopicEntries.clear();
    }
}

void CommentFile::takeWorkingFolderOf(CommentFile& other)
{
    const std::wstring from = other.workingFolder;
    // Whatever happens to the folder, it is no longer the other's to remove
    // with it: its files stay where the topics find them.
    other.workingFolder.clear();
    if (from.empty() || workingFolder.empty())
        return;
    std::wstring to;
    // The empty start value forces the first round; after that the number rises until no entry of
    // that name exists, so an earlier merge's folder is not hit.
    for (int number = 1; to.empty() || GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES; ++number)
        to = workingFolder + L"joined-" + std::to_wstring(number) + L"\\";
    if (!MoveFileExW(withoutTrailingSeparator(from).c_str(), withoutTrailingSeparator(to).c_str(), 0))
        return;
    const auto movedReference = [&](DocumentReference& reference) {
        if (!reference.isExternal && reference.LocalPath.compare(0, from.size(), from) == 0)
            reference.LocalPath = to + reference.LocalPath.substr(from.size());
    };
    for (const auto& topic : other.topicList()) {
        for (DocumentReference& reference : topic->DocumentReferences)
            movedReference(reference);
        for (const auto& comment : topic->comments)
            for (DocumentReference& reference : comment->DocumentReferences)
                movedReference(reference);
    }
}

bool CommentFile::containsTopic(const Topic* topic) const
{
    // Compares addresses without looking into the given topic, so a pointer to a deleted one may
    // be asked about. The clamp keeps a negative count from becoming a huge size_t. Going through
    // topicAt leaves the index valid, unlike topicList.
    for (size_t i = static_cast<size_t>(std::max(topicCount(), 0)); i > 0; --i)
        if (topicAt(i - 1) == topic)
            return true;
    return false;
}

// Moves the working folder to its final name and lets the document paths follow. Clearing
// finalWorkingFolder makes a later call do nothing. If the move fails, both names stay, so work
// goes on in the old folder and another call can try again.
void CommentFile::settleWorkingFolder()
{
    if (finalWorkingFolder.empty() || workingFolder.empty())
        return;
    const std::wstring from = workingFolder;
    const std::wstring to = finalWorkingFolder;
    // MoveFileExW does not replace an existing directory, so whatever folder has the final name is
    // removed first.
    removeFolderIfPresent(to);
    if (!MoveFileExW(withoutTrailingSeparator(from).c_str(), withoutTrailingSeparator(to).c_str(), 0))
        return;
    workingFolder = to;
    finalWorkingFolder.clear();
    const auto moved = [&](DocumentReference& reference) {
        if (!reference.isExternal && reference.LocalPath.compare(0, from.size(), from) == 0)
            reference.LocalPath = to + reference.LocalPath.substr(from.size());
    };
    for (const auto& topic : topicList()) {
        for (DocumentReference& reference : topic->DocumentReferences)
            moved(reference);
        for (const auto& comment : topic->comments)
            for (DocumentReference& reference : comment->DocumentReferences)
                moved(reference);
    }
}

// Returns the first match in list order, passing over references whose GUID is excluded. The
// pointer leads into the vector and becomes invalid when that is reallocated.
DocumentReference* CommentFile::findInternalDocumentInList(std::vector<DocumentReference>& references,
                                                           const std::wstring& internalName,
                                                           const std::set<::Guid>& excludedGuids)
{
    for (DocumentReference& reference : references)
        if (reference.InternalName == internalName && excludedGuids.count(reference.Guid) == 0)
            return &reference;
    return nullptr;
}

DocumentReference* CommentFile::findInternalDocument(const std::wstring& internalName,
                                                     const std::set<::Guid>& excludedGuids)
{
    // A topic's own references are searched before those of its comments, and the whole topic
    // before the next one.
    for (const auto& topic : topicList()) {
        if (DocumentReference* found = findInternalDocumentInList(topic->DocumentReferences, internalName, excludedGuids))
            return found;
        for (const auto& comment : topic->comments)
            if (DocumentReference* found =
                    findInternalDocumentInList(comment->DocumentReferences, internalName, excludedGuids))
                return found;
    }
    return nullptr;
}

// --- VLCommentFile -------------------------------------------------------------

VLCommentFile::VLCommentFile(const std::wstring& path, const std::wstring& dataFolder)
    : m_processFolder(processFolder(dataFolder)), m_index(std::make_shared<TopicIndex>())
{
    // The names are built under the session folder and not the data folder itself, so the
    // destructor's removal stays within this process's files.
    const ContainerFolders folders =
        containerFolders(m_processFolder, path, translateText("text.previewedDocuments"));
    workingFolder = folders.working;
    previewedDocumentsFolder = folders.previewedDocuments;
    createFolder(workingFolder);
    createFolder(previewedDocumentsFolder);
}

VLCommentFile::~VLCommentFile()
{
    // The name may be empty by now, since takeWorkingFolderOf clears it in the container it takes
    // from; the removal then does nothing.
    removeFolderIfPresent(workingFolder);
    removeFolderIfPresent(previewedDocumentsFolder);
    // The process's own folder goes with its last container (only when empty).
    if (!m_processFolder.empty())
        RemoveDirectoryW(m_processFolder.substr(0, m_processFolder.size() - 1).c_str());
    m_topics.clear();
    // The owner table is keyed by the addresses of streams that m_snapshots frees, so it is
    // emptied first.
    m_snapshotOwners.clear();
    m_snapshots.clear();
    m_viewStates.clear();
}

// Topics by GUID, first in list order, and which topics it holds: a topic
// taken out keeps telling the index of its GUID, which is not its concern.
class VLCommentFile::TopicIndex : public TopicGuid::Holder {
public:
    // Setting the flag is enough: add and guidChanged leave the maps alone while it is set. find
    // does not test it, so a caller has to check stale() and rebuild first.
    void invalidate() { m_stale = true; }

    void rebuild(const std::vector<std::unique_ptr<Topic>>& topics, const std::shared_ptr<TopicIndex>& self)
    {
        m_byGuid.clear();
        m_held.clear();
        m_repeated = false;
        // This must be cleared before the loop, because add returns early on a stale index and
        // would leave the maps empty.
        m_stale = false;
        for (const auto& topic : topics)
            add(topic.get(), self);
    }

    // A topic at the end of the list.
    void add(Topic* topic, const std::shared_ptr<TopicIndex>& self)
    {
        // The topic is tied to the index even while that is stale; the maps catch up at the next
        // rebuild.
        topic->Guid.setHolder(self);
        if (m_stale)
            return;
        m_held.insert(topic);
        // emplace keeps the entry already there, so with a repeated GUID the earlier topic in the
        // list is the one found.
        if (!m_byGuid.emplace(topic->Guid, topic).second)
            m_repeated = true;
    }

    Topic* find(const ::Guid& guid) const
    {
        const auto found = m_byGuid.find(guid);
        return found == m_byGuid.end() ? nullptr : found->second;
    }

    bool stale() const { return m_stale; }

    // Runs when the topic already carries its new GUID. Changes by topics outside the list, or to
    // an equal GUID, are ignored.
    void guidChanged(Topic* topic, const ::Guid& before) override
    {
        if (m_stale || !m_held.count(topic) || before == topic->Guid)
            return;
        // Which of two topics of one GUID comes first needs the list.
        if (m_repeated) {
            m_stale = true;
            return;
        }
        // GUIDs are unique up to here, so the old key belonged to this topic. If the new one is
        // already taken, list order has to decide and the index goes stale.
        m_byGuid.erase(before);
        if (!m_byGuid.emplace(topic->Guid, topic).second)
            m_stale = true;
    }

private:
    std::unordered_map<::Guid, Topic*> m_byGuid;
    std::unordered_set<const Topic*> m_held;
    bool m_repeated = false; // some GUID names two topics
    bool m_stale = true;
};

void VLCommentFile::invalidateIndex() { m_index->invalidate(); }

std::vector<std::unique_ptr<Topic>>& VLCommentFile::topicList()
{
    // Whoever holds the list may add, remove or reorder topics.
    invalidateIndex();
    return m_topics;
}

Topic* VLCommentFile::newTopic()
{
    auto topic = std::make_unique<Topic>();
    topic->Guid = newGuidText(true);
    topic->CreationDate = vcl::now();
    topic->TopicStatus = defaults[0];
    topic->TopicType = defaults[1];
    topic->Stage = defaults[2];
    topic->Priority = defaults[3];
    adopt(*topic);
    m_topics.push_back(std::move(topic));
    // A topic at the end cannot come before another of its GUID, so a current index can take it
    // without a rebuild.
    m_index->add(m_topics.back().get(), m_index);
    return m_topics.back().get();
}

bool VLCommentFile::deleteTopic(Topic* topic)
{
    const auto found = std::find_if(m_topics.begin(), m_topics.end(),
                                    [topic](const std::unique_ptr<Topic>& t) { return t.get() == topic; });
    if (!topic || found == m_topics.end())
        return false;
    // The topic is kept past the erase because its GUID is still needed as the key for the two
    // stores below.
    std::unique_ptr<Topic> removed = std::move(*found);
    m_topics.erase(found);
    m_index->invalidate();
    // Nothing of it stays for a later topic of the same GUID to take over.
    removeSnapshot(removed->Guid);
    m_viewStates.erase(removed->Guid);
    return true;
}

int32_t VLCommentFile::topicCount() const { return static_cast<int32_t>(m_topics.size()); }

Topic* VLCommentFile::topicAt(size_t index) const { return index < m_topics.size() ? m_topics[index].get() : nullptr; }

Topic* VLCommentFile::topicByGuid(const ::Guid& guid) const
{
    // The rebuild waits for a lookup, so a run of list changes costs one pass and not one per
    // change.
    if (m_index->stale())
        m_index->rebuild(m_topics, m_index);
    return m_index->find(guid);
}

// The topic owns the new comment; the returned pointer is valid until the comment is deleted
// there. TopicGuid is a copy that writeXml uses to build the markup path.
Comment* VLCommentFile::newComment(Topic* topic)
{
    if (!topic)
        return nullptr;
    auto comment = std::make_unique<Comment>();
    comment->Guid = newGuidText(true);
    comment->Date = vcl::now();
    comment->TopicGuid = topic->Guid;
    topic->comments.push_back(std::move(comment));
    return topic->comments.back().get();
}

bool VLCommentFile::deleteComment(Topic* topic, Comment* comment)
{
    if (!topic || !comment || !containsTopic(topic))
        return false;
    auto& comments = topic->comments;
    const auto found = std::find_if(comments.begin(), comments.end(),
                                    [comment](const std::unique_ptr<Comment>& c) { return c.get() == comment; });
    if (found == comments.end())
        return false;
    // The comment outlives its place in the list, because its viewpoint is still to be read and
    // taken out of the topic.
    std::unique_ptr<Comment> removed = std::move(*found);
    comments.erase(found);
    if (Viewpoint* viewpoint = removed->viewpoint())
        topic->removeViewpoint(viewpoint);
    // The map is searched by pointer and not by GUID, so an entry filed under a former GUID goes
    // too and none is left pointing to the freed comment.
    for (auto entry = topic->commentsByGuid.begin(); entry != topic->commentsByGuid.end();)
        entry = entry->second == comment ? topic->commentsByGuid.erase(entry) : std::next(entry);
    topic->setCurrentComment(nullptr);
    return true;
}

vcl::MemoryStream* VLCommentFile::snapshotStream(const Topic* topic) const
{
    if (!topic)
        return nullptr;
    const auto found = m_snapshots.find(topic->Guid);
    return found == m_snapshots.end() ? nullptr : found->second.get();
}

// Makes the preview once and keeps it in the topic. The height counts only when it is made; later
// calls return the same picture until setSnapshot resets it. The picture of the topic's view takes
// precedence over the one stored here.
png::PngImage* VLCommentFile::snapshotBitmap(Topic* topic, int height)
{
    if (!topic)
        return nullptr;
    if (topic->previewImage)
        return topic->previewImage.get();
    if (height <= 0)
        return nullptr;
    vcl::MemoryStream* stream = topic->viewpoint() ? topic->viewpoint()->Snapshot.get() : snapshotStream(topic);
    if (!stream)
        return nullptr;
    stream->setPosition(0);
    std::unique_ptr<png::PngImage> picture = png::PngImage::fromBytes(stream->data(), stream->bytes().size());
    if (!picture)
        return nullptr;
    // Keeps the proportions: 800 by 600 at height 150 gives 150 * 800 / 600 = 200. The 64-bit
    // product avoids an overflow with large pictures.
    const int width = static_cast<int>(static_cast<int64_t>(height) * picture->width() / picture->height());
    topic->previewImage = picture->stretched(width, height);
    return topic->previewImage.get();
}

// Takes over the stream as the topic's picture; null with a topic removes the present one. A
// stream that is already stored is recognised by its address, and the stores stay unchanged.
void VLCommentFile::setSnapshot(Topic* topic, std::unique_ptr<vcl::MemoryStream> stream)
{
    if (stream) {
        const auto owner = m_snapshotOwners.find(stream.get());
        if (owner != m_snapshotOwners.end()) {
            // Already stored: never freed and stored again.
            stream.release();
            if (topic && owner->second == topic->Guid)
                topic->previewImage.reset();
            return;
        }
    }
    if (!topic)
        return;
    // The preview was scaled from the old picture, so it goes with it and is made again on demand.
    topic->previewImage.reset();
    removeSnapshot(topic->Guid);
    if (stream) {
        // The address is recorded before the move, after which stream would be null.
        m_snapshotOwners[stream.get()] = topic->Guid;
        m_snapshots[topic->Guid] = std::move(stream);
    }
}

void VLCommentFile::removeSnapshot(const ::Guid& guid)
{
    const auto found = m_snapshots.find(guid);
    if (found == m_snapshots.end())
        return;
    // The owner entry goes while the stream still exists to give its address. A leftover entry
    // could match a new stream at a reused address, which would then be taken as already stored.
    m_snapshotOwners.erase(found->second.get());
    m_snapshots.erase(found);
}

const std::vector<uint8_t>* VLCommentFile::viewStateBytes(const Topic* topic) const
{
    // The caller gets no share in the bytes: the pointer holds until the entry is replaced or
    // erased, unless someone else keeps a share.
    return sharedViewStateBytes(topic).get();
}

std::shared_ptr<const std::vector<uint8_t>> VLCommentFile::sharedViewStateBytes(const Topic* topic) const
{
    if (!topic)
        return nullptr;
    const auto found = m_viewStates.find(topic->Guid);
    return found == m_viewStates.end() ? nullptr : found->second;
}

void VLCommentFile::setViewStateBytes(Topic* topic, std::shared_ptr<const std::vector<uint8_t>> bytes)
{
    if (!topic)
        return;
    // Null bytes remove the entry, which is how replaceTopics drops an old topic's state. The key
    // is read from the topic, so it must still exist at this point.
    if (bytes)
        m_viewStates[topic->Guid] = std::move(bytes);
    else
        m_viewStates.erase(topic->Guid);
}
