// The plugin's own container: comments.xml with the value lists and the
// topics, and beside it the pictures, view states, views, bitmap pictures and
// internal documents, written to and read from any entry writer or reader.
// What it needs of the host's view and of the plugin it asks of the
// StorageHost; boxes are the caller's.
#pragma once

#include "framework/Host_functions.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class CommentFile;
class DocumentReference;
class ImportReport;
class StorageHost;
class VLFReader;
class VLFWriter;

namespace vcl {
class MemoryStream;
}

// The folder of our entries in an archive file: internal documents are looked
// for under it, and messages name entries with it, whatever the reader's prefix.
extern const wchar_t ownContainerFolder[];

// A container written by a newer version of the plugin: not read.
class NewerContainerVersion : public std::runtime_error {
public:
    NewerContainerVersion() : std::runtime_error("the container is of a newer version") {}
};

// Why a container did not read as a whole: the error box that says so,
// shown by the caller once the open topics are settled.
struct ContainerFault {
    const char* key = nullptr; // null: the container read
    std::wstring arg1, arg2;
    explicit operator bool() const { return key != nullptr; }
};

// comments.xml of the file: the root with Version and PluginVersion, then
// the value lists and topics.
void writeCommentsXml(CommentFile* file, StorageHost& plugin, vcl::MemoryStream& stream);
// Raises for XML that does not parse and for a Version that is no number,
// NewerContainerVersion for a Version above the plugin's (unread). Topics
// that do not read go to `report`.
void readCommentsXml(CommentFile* file, StorageHost& plugin, vcl::MemoryStream& stream, ImportReport& report);

// Writes every entry of the file, comments.xml last; what could not go into
// the container (documents) is added to `report` and costs only itself.
// False when a writer's step failed (what was written stays written). The
// user's view comes back either way.
bool writeCommentsContainer(VLFWriter& writer, CommentFile& file, StorageHost& plugin, ImportReport& report);

// Reads the entries into `file`, which the caller has just made fresh;
// internal documents are extracted from `archivePath`, topic by topic.
// Problems go to `report`, and a container that does not read as a whole (a
// newer version, comments.xml cut short or unreadable, any failure on the
// way) returns false with the fault. No comments.xml at all reads as a
// container without topics, unless entries only we write are there: that is
// a container that did not read.
bool readCommentsContainer(VLFReader& reader, CommentFile& file, StorageHost& plugin,
                           const std::wstring& archivePath, ImportReport& report, ContainerFault& fault);

// Writes an internal document into the entry: from its file, which others
// may hold open for reading and writing, else from the bytes kept for it.
// False, without an entry, when there is neither: told in `report`, unless
// the document was never extracted (told when it was read). A document whose
// bytes cannot all be had (a file cut short or locked on the way, no room
// for its buffer) is told in `report` and false too; what was written of it
// stays. A writer's failed step raises.
bool writeDocumentEntry(VLFWriter& writer, const DocumentReference& reference, const std::wstring& entryName,
                        ImportReport& report);
// Copies the file at `path` into one entry; any failed step, opening the
// file too, raises.
void copyFileIntoEntry(VLFWriter& writer, const std::wstring& path, const std::wstring& entryName);
// What tells one document's bytes from another's when entries are named.
std::wstring documentSource(const DocumentReference& reference);
