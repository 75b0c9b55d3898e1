// What the units of the BCF archive code share: the namespaces and schema
// locations they write, the value lists' names, the entry and XML helpers and
// the reading of one markup that both the import and a reopen use.
#pragma once

#include "base/Guid.h"
#include "framework/Host_api.h"
#include "framework/Import_report.h"
#include "model/Fileformat.h"
#include "model/Read_options.h"
#include "platform/xml/Xml_document.h"
#include "storage/Document_extraction.h"

#include <set>
#include <string>
#include <vector>

class CommentFile;
class FileVLFReader;
class StorageHost;
class Topic;
class VLFReader;
class VLFWriter;
namespace vcl {
class MemoryStream;
}

namespace bcf {

inline const wchar_t* const kXsiNamespace = L"http://www.w3.org/2001/XMLSchema-instance";
inline const wchar_t* const kXsNamespace = L"http://www.w3.org/2001/XMLSchema";

inline const wchar_t* const kValueListNames[7] = {L"TopicStatus", L"TopicType",   L"Stage",     L"Priority",
                                                  L"TopicLabel",  L"SnippetType", L"UserIdType"};

// The published schema of that name, of release 2.0 or 2.1.
std::wstring schemaLocation(bool release20, const wchar_t* file);

void writeBytes(VLFWriter& writer, const std::wstring& name, const void* data, size_t size);
void writeDocument(VLFWriter& writer, const std::wstring& name, const xml::Document& document);
void writeStream(VLFWriter& writer, const std::wstring& name, const vcl::MemoryStream& stream);

// The last root entry (no '/' in its name) that is `name` in any letter case.
std::wstring findRootEntry(const std::vector<std::wstring>& entries, const wchar_t* name);
xml::Document parseEntry(VLFReader& reader, const std::wstring& name);
// The entry that the last open() made current.
xml::Document parseCurrentEntry(VLFReader& reader);
// The entry's folder: its name up to the last separator, empty for a root entry.
std::wstring folderOf(const std::wstring& entry);
// Whether the entry's file name is "markup.bcf" in any letter case.
bool namesMarkup(const std::wstring& entry);

HostId projectOfModel(StorageHost& host);
std::wstring ifcGuidOf(StorageHost& host, HostId id);
// The loaded model's path, empty without one.
std::wstring loadedModelPath(StorageHost& host);
bool modelLoaded(StorageHost& host);

// The version an archive's markups are read in.
struct ArchiveVersion {
    FileFormat format = FileFormat::bcf_1_0;
    bool newer = false;   // BCF 3.0: read through the 2.1 readers
    bool present = false; // the archive has a version document
    bool guessed = false; // decided by the elements of its first files
};

// The version bcf.version names. One that is missing, damaged or unknown is
// decided by the elements of the first markup that reads (of the first few)
// and, where they leave it open, of the first view it names: what that reads
// is charged to the archive's inflate budget as any read is. The guess goes
// to `report`, in one line, unless it is 1.0 without a version document,
// which is what a 1.0 archive is.
ArchiveVersion readArchiveVersion(VLFReader& reader, const std::vector<std::wstring>& entries,
                                  ImportReport& report);

// The version one markup of an archive whose version was guessed is read
// in: the guess looked at the first few markups alone, and a later one may
// show by its own elements the other 2.x version, 3.0, or in an archive
// guessed 3.0 an earlier one. Where its elements leave 2.0 and 2.1 open, the
// first view it names decides, as in the guess (charged to the budget as any
// read is); where that tells nothing either, the archive's.
struct MarkupVersion {
    FileFormat format = FileFormat::bcf_2_1;
    bool newer = false; // BCF 3.0: rewritten into the 2.1 shape first
};
MarkupVersion markupVersionOf(VLFReader& reader, const std::wstring& entry, const xml::Node& root,
                              MarkupVersion archive);

// How a markup read: `refused` is one past what the archive may inflate,
// told as too large already.
enum class MarkupRead { read, absent, unreadable, refused };

// What the import of one archive carries from markup to markup.
struct ArchiveState {
    // The topic GUIDs read so far.
    std::set<Guid> seenGuids;
    // A BCF 3.0 archive: what of it has no place in the topics.
    bool newer = false;
    std::set<std::wstring> notKept;
    // The version was guessed: each markup is read in the one it shows.
    bool guessed = false;
};

// Reads the markup into the topic of `document`, its views made for `host`;
// of an archive whose version was guessed, in the version the markup shows,
// the reader left in it for the rest of the topic's files;
// its internal documents come from `documents`, the record of the whole
// read, or are extracted into it. With an archive's state, a topic that
// repeats the GUID of one read before is kept under a new GUID and reported.
// Values it had to leave out are counted in `options`.
MarkupRead readMarkupOf(FileVLFReader& reader, const std::wstring& entryName, Topic& topic, CommentFile& document,
                        HostHandle host, ImportReport* report, DocumentEntries& documents, ArchiveState* state,
                        ReadOptions& options);

// Adds the problem to the report, when there is one.
void addProblem(ImportReport* report, ImportReport::Kind kind, const std::wstring& name);

} // namespace bcf
