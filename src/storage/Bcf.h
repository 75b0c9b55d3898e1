// BCF archives: the archive-level documents (bcf.version, project.bcfp,
// extensions.xsd, the plugin version entry), each topic's markup.bcf with its
// viewpoint, snapshot, bitmap and document entries, and the import and export
// of the open topics as a BCF 1.0, 2.0 or 2.1 archive.
//
// Entry names are written with '\' and listed back with '/'; the zip layer
// treats both alike when it looks a name up.
#pragma once

#include "platform/vcl/Memory_stream.h"
#include "platform/xml/Xml_document.h"
#include "storage/Fileformat.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class FileVLFReader;
class FileVLFWriter;
class Plugin;
class Topic;
class Viewpoint;
class VLFReader;
class VLFWriter;

// --- writers: a failed open() or write() raises (throwIfFalse) ----------------------

void writePluginVersion(FileVLFWriter& writer);
void writeBcfVersion(FileVLFWriter& writer);
// Writes "extensions.xsd" from the open container's value lists; a failed
// step raises.
void writeExtensionsXsd(FileVLFWriter& writer);
// One xs:simpleType named `name` restricting itself to `values`.
void writeSimpleType(xml::Node parent, const std::wstring& name, const std::vector<std::wstring>& values);
// Writes "project.bcfp"; an empty id or name is taken from the loaded model.
void writeBcfProject(Plugin& plugin, FileVLFWriter& writer, const std::wstring& projectId,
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
// The project id and name of "project.bcfp" into the open container, then the
// value lists of the extension schema it names. False, silently, without the
// document or on any error.
bool readBcfProject(FileVLFReader& reader, const std::vector<std::wstring>& entries);
// One "Viewpoints" element with its files (in `folder`, the markup's) into
// the topic; raises for a missing Guid or a broken visualization file. An
// Index that is no number is left out and counted as an unread field. With
// `newer`, the files are of BCF 3.0, and what of them has no place is named
// there.
void readMarkupViewpoints(const xml::Node& element, const std::wstring& folder, Topic& topic, FileVLFReader& reader,
                          std::set<std::wstring>* newer = nullptr);
// Replaces each bitmap's picture by the entry its reference names from the
// archive's root, else from `folder` (the topic's), when there is one.
void readViewpointBitmaps(VLFReader& reader, Viewpoint& viewpoint, const std::wstring& folder);
// The whole entry, or null when it does not open or ends early.
std::unique_ptr<vcl::MemoryStream> readEntryStream(VLFReader& reader, const std::wstring& name);
// A picture entry, or null when it is absent (a problem of the import when
// `reportMissing`) or a PNG whose structure is damaged or beyond the limits
// (a problem of the import, and treated as absent).
std::unique_ptr<vcl::MemoryStream> readPictureEntry(VLFReader& reader, const std::wstring& name, bool reportMissing);

// Reads one topic's markup document (the entry name as listed, with '/')
// into the topic, which should be in the open container; false when the
// markup is absent or does not read (no XML, no readable Topic element).
// Smaller problems go to the running import's report.
bool readMarkup(FileVLFReader& reader, const std::wstring& entryName, Topic& topic);
// The fixed viewpoint files of the topic's folder ("viewpoint.bcfv" and
// "snapshot.png") as its main viewpoint, with or without its picture. What is
// missing (a BCF 1.0 view's picture too) goes to the running import's report.
void readBcf10Viewpoint(FileVLFReader& reader, Topic& topic);
// The same from the folder the markup stands in.
void readBcf10Viewpoint(FileVLFReader& reader, Topic& topic, const std::wstring& folder);
// Offers to open the archive's first ".ifc" entry in the host; true when the
// user agreed and the model went to the host. The model comes out of the
// reader's archive, within what that archive may still inflate.
bool openIfcFromBcf(Plugin& plugin, FileVLFReader& reader, const std::vector<std::wstring>& entries);

// --- the two flows ---------------------------------------------------------------------

// Reads the archive into a document of its own; only when something could be
// read, and `confirmReplace` (when given) agrees, it replaces the open
// document. An archive that gives nothing changes nothing and says why in one
// error box; the smaller problems of an import are told in one box at its end.
// True when the open document was replaced.
bool readBcf(Plugin& plugin, FileVLFReader& reader, bool track,
             const std::function<bool()>& confirmReplace = nullptr);
// Writes the open document in the writer's format; false when nothing was
// written (no topic) or an error was reported.
bool writeBcf(Plugin& plugin, FileVLFWriter& writer);
