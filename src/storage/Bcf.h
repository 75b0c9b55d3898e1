// BCF archives: the archive-level documents (bcf.version, project.bcfp,
// extensions.xsd, the plugin version entry), each topic's markup.bcf with its
// viewpoint, snapshot, bitmap and document entries, and the reading and
// writing of a whole document as a BCF 1.0, 2.0 or 2.1 archive.
//
// Entry names are written with '\' and listed back with '/'; the zip layer
// treats both alike when it looks a name up.
#pragma once

#include "base/Guid.h"
#include "framework/Host_functions.h"
#include "model/Fileformat.h"
#include "model/Read_options.h"
#include "platform/vcl/Memory_stream.h"
#include "platform/xml/Xml_document.h"
#include "storage/Document_extraction.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CommentFile;
class FileVLFReader;
class FileVLFWriter;
class ImportReport;
class StorageHost;
class Topic;
class Viewpoint;
class VLFReader;
class VLFWriter;

// --- writers: a failed open() or write() raises (throwIfFalse) ----------------------

// The plugin version entry, holding `versionText`.
void writePluginVersion(FileVLFWriter& writer, const std::wstring& versionText);
void writeBcfVersion(FileVLFWriter& writer);
// Writes "extensions.xsd" from the document's value lists; a failed step
// raises.
void writeExtensionsXsd(FileVLFWriter& writer, const CommentFile& document);
// One xs:simpleType named `name` restricting itself to `values`.
void writeSimpleType(xml::Node parent, const std::wstring& name, const std::vector<std::wstring>& values);
// Writes "project.bcfp"; an empty id or name is taken from the loaded model.
void writeBcfProject(StorageHost& host, FileVLFWriter& writer, const std::wstring& projectId,
                     const std::wstring& projectName);
// The current snapshot, then the unedited one, in the topic folder: under
// "snapshot.png" and "org_snapshot.png" for the main viewpoint, else under
// the viewpoint's own names.
void writeSnapshots(VLFWriter& writer, const std::wstring& folder, const Viewpoint& viewpoint, bool main);
// Each bitmap's picture under its reference.
void writeViewpointBitmaps(VLFWriter& writer, const Viewpoint& viewpoint);

// --- readers --------------------------------------------------------------------------

// The format named by the archive's root "bcf.version"; BCF 1.0 without one.
// Never raises.
FileFormat readBcfVersion(VLFReader& reader, const std::vector<std::wstring>& entries);
// The project id and name of "project.bcfp" into `document`, then the value
// lists of the extension schema it names. False, silently, without the
// project document or on any error.
bool readBcfProject(FileVLFReader& reader, const std::vector<std::wstring>& entries, CommentFile& document);
// One xs:simpleType of an extension schema: the values of its restriction
// become the value list of its name, when it names one and lists any (and
// there is a document). Raises for a type without a name or restriction.
void readValueListRestriction(const xml::Node& simpleType, CommentFile* document);
// The GUIDs that views of one markup were kept under, by the GUID their
// element gave, where the two differ (an empty one takes a GUID of ours).
// The first view of a GUID takes it, as the first view of a GUID stands.
using GivenViewGuids = std::map<Guid, std::wstring>;
// One "Viewpoints" element with its files (in `folder`, the markup's) into
// the topic, the view made for `host`; raises for a missing Guid or a broken visualization file. An
// Index that is no number is left out and counted in `options`. A view kept
// under a GUID other than its element's is added to `given`. With
// `newer`, the files are of BCF 3.0, and what of them has no place is named
// there.
void readMarkupViewpoints(const xml::Node& element, const std::wstring& folder, Topic& topic, FileVLFReader& reader,
                          HostHandle host, ImportReport* report, ReadOptions& options, GivenViewGuids& given,
                          std::set<std::wstring>* newer = nullptr);
// Replaces each bitmap's picture by the entry its reference names from the
// archive's root, else from `folder` (the topic's), when there is one.
void readViewpointBitmaps(VLFReader& reader, Viewpoint& viewpoint, const std::wstring& folder, ImportReport* report);
// A picture entry, or null when it is absent (a problem of the import when
// `reportMissing`), there but not read (too large, or damaged in the
// archive) or a PNG whose structure is damaged or beyond the limits (each a
// problem of the import, and treated as absent); problems go to `report`,
// when given.
std::unique_ptr<vcl::MemoryStream> readPictureEntry(VLFReader& reader, const std::wstring& name, bool reportMissing,
                                                     ImportReport* report);

// The fixed viewpoint files of the topic's folder ("viewpoint.bcfv" and
// "snapshot.png") as its main viewpoint, with or without its picture. What is
// missing (a BCF 1.0 view's picture too) goes to `report`, when given.
void readBcf10Viewpoint(FileVLFReader& reader, Topic& topic, HostHandle host, ImportReport* report);
// The same from the folder the markup stands in.
void readBcf10Viewpoint(FileVLFReader& reader, Topic& topic, const std::wstring& folder, HostHandle host,
                        ImportReport* report);

// --- the whole archive -----------------------------------------------------------------

// The topics of one archive read as its version says. Made once for a read,
// it decides the version (a guess is told in the report) and sets the reader
// to it, and it finds the markups by one rule: the import, the ribbon's Open
// and the reopen read an archive alike through it.
class ArchiveTopics {
public:
    // For the archive whose entries are listed (the list outlives it);
    // problems go to `report`, the views are made for `host`.
    ArchiveTopics(FileVLFReader& reader, const std::vector<std::wstring>& entries, HostHandle host,
                  ImportReport& report);
    ~ArchiveTopics();
    ArchiveTopics(const ArchiveTopics&) = delete;
    ArchiveTopics& operator=(const ArchiveTopics&) = delete;

    // Whether the archive holds a version document.
    bool versionPresent() const;
    // A 3.0 archive, read through the 2.1 readers.
    bool newer() const;
    // The markup entries, in the archive's order.
    const std::vector<std::wstring>& markups() const { return m_markups; }
    // The GUID the markup's folder names; empty, and told, when the folder
    // is none, since its name would name the topic's folder and entries.
    std::wstring folderGuid(const std::wstring& markup);
    // Reads the markup into `topic` of `document` (its Guid the folder's),
    // and the fixed view of its folder when the markup names none. Its
    // documents come from `documents`, the record of the whole read, or are
    // extracted into it. False when it did not read, which is told.
    bool readTopic(const std::wstring& markup, Topic& topic, CommentFile& document, DocumentEntries& documents);
    // Tells what of the archive had no place in the topics; once, after the
    // last markup.
    void finish();

private:
    struct State;
    FileVLFReader& m_reader;
    HostHandle m_host;
    ImportReport& m_report;
    std::vector<std::wstring> m_markups;
    std::unique_ptr<State> m_state;
};


// What one archive gave.
struct ArchiveRead {
    std::vector<std::wstring> entries;
    const char* fault = nullptr; // the reason nothing could be read, a text key
    // What the markups' internal documents got from their entries: the
    // model the archive offers is one of them when a document names it.
    DocumentEntries documents;
};

// Reads the whole archive into `document` (empty, made for the archive),
// its views made for `host`; a topic without an author gets `unknownAuthor`.
// The problems go to `report`.
ArchiveRead readArchive(FileVLFReader& reader, CommentFile& document, HostHandle host,
                        const std::wstring& unknownAuthor, ImportReport& report);

// Writes `document` in the writer's format: the archive-level documents and
// every topic, a topic without a view given one made from `viewState`. In a
// 2.x format `embedModel` (when given) is asked whether the loaded model goes
// into the archive. What could not go in is added to `report`; a failed write
// raises.
void writeBcfArchive(StorageHost& host, FileVLFWriter& writer, CommentFile& document,
                     const std::vector<uint8_t>& viewState, const std::function<bool()>& embedModel,
                     ImportReport& report);
