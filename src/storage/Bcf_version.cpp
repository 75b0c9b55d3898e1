// The version an archive's markups are read in: the one its bcf.version
// names, or, where that is missing or does not tell, the one the elements of
// its first markup and view show.
#include "storage/Bcf.h"
#include "storage/Bcf_shared.h"

#include "framework/Import_report.h"
#include "platform/Text_helpers.h"
#include "storage/Bcf3.h"
#include "storage/Vlf.h"

#include <initializer_list>
#include <set>
#include <string>
#include <vector>

using namespace bcf;

namespace {

// bcf.version as the archive holds it: its VersionId and DetailedVersion,
// both empty when it is missing or does not read.
struct VersionDocument {
    bool present = false; // at the archive's root, whether it reads or not
    std::wstring id;
    std::wstring detailed;
};

VersionDocument readVersionDocument(VLFReader& reader, const std::vector<std::wstring>& entries)
{
    VersionDocument version;
    try {
        const std::wstring name = findRootEntry(entries, L"bcf.version");
        version.present = !name.empty();
        if (!version.present)
            return version;
        const xml::Document document = parseEntry(reader, name);
        const xml::Node root = document.root();
        version.id = root.requiredAttribute(L"VersionId");
        if (const xml::Node detailed = root.child(L"DetailedVersion"))
            version.detailed = detailed.text();
    } catch (...) {
        // What was reached so far stands.
    }
    return version;
}

// The format a version document names; BCF 1.0 for none. A later version is
// read through the 2.1 readers (rewritten first) and kept as 2.1.
FileFormat formatOf(const VersionDocument& version)
{
    FileFormat format = FileFormat::bcf_1_0;
    if (version.id.empty())
        return format;
    if (version.id == L"2.1" || isBcf3Version(version.id))
        format = FileFormat::bcf_2_1;
    else if (version.id == L"2.0")
        format = FileFormat::bcf_2_0;
    if (version.detailed == L"2.1 KUBUS BV")
        format = FileFormat::bcf_2_1_bimcollab;
    else if (version.detailed == L"2.0 KUBUS BV")
        format = FileFormat::bcf_2_0_bimcollab;
    return format;
}

// The version ids whose archives have a reader of their own.
bool knownVersionId(const std::wstring& id)
{
    return id == L"1.0" || id == L"2.0" || id == L"2.1" || isBcf3Version(id);
}

// --- the guess ------------------------------------------------------------------------

// The markups the guess reads at most while they leave the version open:
// each costs the archive's budget what it inflated, and the import reads it
// again.
constexpr size_t kMarkupsTried = 3;
// The markups it looks at in all: ones that do not read (empty, no XML, no
// topic) tell nothing and leave the version to the next, but cost their
// read all the same.
constexpr size_t kMarkupsLooked = 32;

// What the elements of the files read show of the version that wrote them.
// Each kind of element counts once, however often it stands.
struct VersionSigns {
    bool newer = false;           // of BCF 3.0 alone
    bool beyond10 = false;        // outside what a 1.0 markup holds
    std::set<std::wstring> of21;  // of 2.1 alone (and 3.0)
    std::set<std::wstring> older; // of 2.0 and 1.0 alone

    // Whether the view can still change what the markup showed.
    bool undecided() const { return !newer && of21.size() == older.size(); }
};

bool isOneOf(const std::wstring& name, std::initializer_list<const wchar_t*> names)
{
    for (const wchar_t* one : names)
        if (name == one)
            return true;
    return false;
}

bool hasChildElements(const xml::Node& node) { return !node.children().empty(); }

// A 3.0 topic holds its comments, views, labels, links, references and
// related topics in containers of their own; 2.0 repeats a DocumentReferences
// or RelatedTopics element per item, each naming its document or topic, and
// 2.1 names them in the singular; 1.0 has a title and a link alone.
void topicSigns(const xml::Node& topic, VersionSigns& signs)
{
    for (const auto& [name, value] : topic.attributes()) {
        if (name == L"ServerAssignedId")
            signs.newer = true;
        else if (name != L"Guid")
            signs.beyond10 = true;
    }
    for (const xml::Node& child : topic.children()) {
        const std::wstring name = child.localName();
        if (!isOneOf(name, {L"ReferenceLink", L"Title"}))
            signs.beyond10 = true;
        if (isOneOf(name, {L"Comments", L"Viewpoints", L"ReferenceLinks"}))
            signs.newer = true;
        else if (name == L"Labels" && hasChildElements(child))
            signs.newer = true;
        else if (name == L"DocumentReferences" && child.childWithLocalName(L"DocumentReference"))
            signs.newer = true;
        else if (name == L"RelatedTopics" && !child.hasAttribute(L"Guid"))
            signs.newer = true;
        else if (name == L"DocumentReferences" || name == L"RelatedTopics")
            signs.older.insert(name);
        else if (isOneOf(name, {L"DueDate", L"Stage", L"DocumentReference", L"RelatedTopic"}))
            signs.of21.insert(name);
    }
}

// Comments of 1.0 and 2.0 carry a status and name their topic; those of 2.x
// may link a view and tell when they were changed.
void commentSigns(const xml::Node& comment, VersionSigns& signs)
{
    for (const xml::Node& child : comment.children()) {
        const std::wstring name = child.localName();
        if (isOneOf(name, {L"VerbalStatus", L"Status", L"Topic", L"ReplyToComment"}))
            signs.older.insert(L"Comment/" + name);
        else if (!isOneOf(name, {L"Date", L"Author", L"Comment"}))
            signs.beyond10 = true;
    }
}

void markupSigns(const xml::Node& root, VersionSigns& signs)
{
    for (const xml::Node& child : root.children()) {
        const std::wstring name = child.localName();
        if (name == L"Topic") {
            topicSigns(child, signs);
        } else if (name == L"Comment") {
            commentSigns(child, signs);
        } else if (name == L"Viewpoints") {
            // 1.0 archives of this system list their one view of the fixed
            // file name too: only a view of a file of its own is of 2.x.
            if (asciiLower(child.childWithLocalName(L"Viewpoint").text()) != L"viewpoint.bcfv")
                signs.beyond10 = true;
            if (child.childWithLocalName(L"Index"))
                signs.of21.insert(L"Viewpoints/Index");
        } else if (name == L"Header") {
            if (child.childWithLocalName(L"Files"))
                signs.newer = true;
        } else {
            signs.beyond10 = true;
        }
    }
}

// 2.0 lists components straight in "Components" and repeats a "Bitmaps"
// per picture; 2.1 names the view by a GUID, sorts the components into
// selection, visibility and colouring and repeats a "Bitmap"; 3.0 puts the
// setup hints into the visibility and the pictures into one "Bitmaps". A
// view without a GUID tells nothing: hand-made 2.1 views often have none.
void visualizationSigns(const xml::Node& root, VersionSigns& signs)
{
    if (root.hasAttribute(L"Guid"))
        signs.of21.insert(L"VisualizationInfo/@Guid");
    for (const xml::Node& child : root.children()) {
        const std::wstring name = child.localName();
        if (name == L"Components") {
            for (const xml::Node& part : child.children()) {
                const std::wstring partName = part.localName();
                if (partName == L"Component")
                    signs.older.insert(L"Components/Component");
                else if (isOneOf(partName, {L"Selection", L"Visibility", L"Coloring", L"ViewSetupHints"}))
                    signs.of21.insert(L"Components/" + partName);
                if (partName == L"Visibility" && part.childWithLocalName(L"ViewSetupHints"))
                    signs.newer = true;
            }
        } else if (name == L"Bitmap") {
            signs.of21.insert(name);
        } else if (name == L"Bitmaps") {
            if (const xml::Node bitmap = child.childWithLocalName(L"Bitmap"); bitmap && hasChildElements(bitmap))
                signs.newer = true;
            else
                signs.older.insert(name);
        } else if ((name == L"PerspectiveCamera" || name == L"OrthogonalCamera") &&
                   child.childWithLocalName(L"AspectRatio")) {
            signs.newer = true;
        }
    }
}

// Whether the topic holds an item as the versions before 3.0 write it: a
// document, related topic or link in the singular, a label as text, or the
// 2.0 forms of a reference and a related topic.
bool holdsEarlierTopicItems(const xml::Node& topic)
{
    for (const xml::Node& child : topic.children()) {
        const std::wstring name = child.localName();
        if (isOneOf(name, {L"DocumentReference", L"RelatedTopic", L"ReferenceLink"}))
            return true;
        if (name == L"Labels" && !hasChildElements(child) && !child.text().empty())
            return true;
        if (name == L"RelatedTopics" && child.hasAttribute(L"Guid"))
            return true;
        if (name == L"DocumentReferences" && child.childWithLocalName(L"ReferencedDocument"))
            return true;
    }
    return false;
}

// Whether the markup holds what a 3.0 reading has no place for: comments or
// views beside its topic, or items of its topic as earlier versions write them.
bool holdsEarlierItems(const xml::Node& root)
{
    for (const xml::Node& child : root.children()) {
        const std::wstring name = child.localName();
        if (isOneOf(name, {L"Comment", L"Viewpoints"}))
            return true;
        if (name == L"Topic" && holdsEarlierTopicItems(child))
            return true;
    }
    return false;
}

// Root entries that only a 3.0 archive has.
bool holdsNewerRootEntries(const std::vector<std::wstring>& entries)
{
    return !findRootEntry(entries, L"extensions.xml").empty() || !findRootEntry(entries, L"documents.xml").empty();
}

// The first view file the markup names (a 2.x list beside the topic, or the
// 3.0 list inside it), else the fixed one of every version, in its folder.
std::vector<std::wstring> viewsNamedBy(const xml::Node& root, const std::wstring& folder)
{
    std::vector<std::wstring> names;
    const auto add = [&](const xml::Node& views) {
        const std::wstring file = views.childWithLocalName(L"Viewpoint").text();
        if (!file.empty() && names.empty())
            names.push_back(folder + L"/" + file);
    };
    for (const xml::Node& child : root.children())
        if (child.localName() == L"Viewpoints")
            add(child);
    if (const xml::Node topic = root.childWithLocalName(L"Topic"))
        if (const xml::Node list = topic.childWithLocalName(L"Viewpoints"))
            for (const xml::Node& view : list.children())
                add(view);
    names.push_back(folder + L"/viewpoint.bcfv");
    return names;
}

// Reads the entry as XML; false when it does not read. Whatever it inflated
// is charged to the archive, as every read is.
bool parsedEntry(VLFReader& reader, const std::wstring& name, xml::Document& document)
{
    try {
        document = parseEntry(reader, name);
        return static_cast<bool>(document.root());
    } catch (...) {
        return false;
    }
}

// The signs of the first of the views that reads.
void viewSigns(VLFReader& reader, const std::vector<std::wstring>& views, VersionSigns& signs)
{
    for (const std::wstring& view : views) {
        xml::Document visualization;
        if (parsedEntry(reader, view, visualization)) {
            visualizationSigns(visualization.root(), signs);
            return;
        }
    }
}

// The signs of the first markup that reads and, where it leaves 2.0 and 2.1
// undecided, of the first view it names; while they leave it undecided, of
// the next markup that reads and its view, up to the first few that read
// among a few more looked at.
VersionSigns signsOfArchive(VLFReader& reader, const std::vector<std::wstring>& entries)
{
    VersionSigns signs;
    signs.newer = holdsNewerRootEntries(entries);
    size_t tried = 0, looked = 0;
    for (auto entry = entries.begin();
         entry != entries.end() && signs.undecided() && tried < kMarkupsTried && looked < kMarkupsLooked; ++entry) {
        if (!namesMarkup(*entry))
            continue;
        ++looked;
        xml::Document markup;
        if (!parsedEntry(reader, *entry, markup) || !markup.root().childWithLocalName(L"Topic"))
            continue;
        ++tried;
        markupSigns(markup.root(), signs);
        // A view tells 2.0 from 2.1; a 1.0 markup has only the fixed view.
        if (signs.undecided() && signs.beyond10)
            viewSigns(reader, viewsNamedBy(markup.root(), folderOf(*entry)), signs);
    }
    return signs;
}

// The version the signs show: 3.0 on any sign of it; 1.0 for markups of
// its shape (or none that reads); else the 2.x version with more kinds of
// signs, 2.1 where none tells.
FileFormat formatOfSigns(const VersionSigns& signs)
{
    if (signs.newer)
        return FileFormat::bcf_2_1;
    if (!signs.beyond10)
        return FileFormat::bcf_1_0;
    return signs.older.size() > signs.of21.size() ? FileFormat::bcf_2_0 : FileFormat::bcf_2_1;
}

const wchar_t* versionNameOf(const ArchiveVersion& version)
{
    if (version.newer)
        return L"3.0";
    if (version.format.isBcf10())
        return L"1.0";
    return version.format.isBcf20() ? L"2.0" : L"2.1";
}

} // namespace

FileFormat readBcfVersion(VLFReader& reader, const std::vector<std::wstring>& entries)
{
    return formatOf(readVersionDocument(reader, entries));
}

ArchiveVersion bcf::readArchiveVersion(VLFReader& reader, const std::vector<std::wstring>& entries,
                                       ImportReport& report)
{
    const VersionDocument document = readVersionDocument(reader, entries);
    ArchiveVersion version;
    version.present = document.present;
    version.format = formatOf(document);
    version.newer = isBcf3Version(document.id);
    if (document.present && knownVersionId(document.id))
        return version;
    // A version document that cannot say which version, or none: the files
    // decide. What the guess inflates is the archive's, as any read's is.
    const VersionSigns signs = signsOfArchive(reader, entries);
    version.format = formatOfSigns(signs);
    version.newer = signs.newer;
    version.guessed = true;
    // A 1.0 archive has no version document: nothing was guessed.
    if (!document.present && version.format.isBcf10())
        return version;
    report.add(ImportReport::versionGuessed, std::wstring(L"bcf.version (BCF ") + versionNameOf(version) + L")");
    return version;
}

MarkupVersion bcf::markupVersionOf(VLFReader& reader, const std::wstring& entry, const xml::Node& root,
                                   MarkupVersion archive)
{
    VersionSigns signs;
    markupSigns(root, signs);
    if (signs.newer)
        return MarkupVersion{FileFormat::bcf_2_1, true};
    // A markup of an earlier version in an archive guessed 3.0 would lose,
    // read as 3.0, its comments and views beside the topic and the items of
    // its topic that 3.0 writes otherwise.
    if (archive.newer) {
        if (!holdsEarlierItems(root))
            return archive;
        archive = MarkupVersion{FileFormat::bcf_2_1, false};
    }
    // A markup of 1.0's shape is read as the archive is, but where its
    // comments carry the statuses that 2.1 has no place for, as 1.0.
    if (!signs.beyond10)
        return signs.older.empty() || archive.format.isBcf20() ? archive : MarkupVersion{FileFormat::bcf_1_0, false};
    // Where the markup leaves 2.0 and 2.1 undecided, its first view tells,
    // as in the guess. One of 2.x that tells neither is read as the archive
    // is; one of 2.x in an archive guessed 1.0 as the guess would have read
    // the archive had it been first.
    if (signs.undecided())
        viewSigns(reader, viewsNamedBy(root, folderOf(entry)), signs);
    if (signs.newer || (signs.older.size() == signs.of21.size() && !archive.format.isBcf10()))
        return archive;
    return MarkupVersion{formatOfSigns(signs), false};
}
