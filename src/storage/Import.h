// The import of the older comments format: a record file beside the model,
// named like the model file with ".comments" appended. Read only.
#pragma once

#include "framework/Viewer_api.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

class CommentFile;
class StorageHost;

namespace old {

class ReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CommentText {
    std::wstring text;
    std::wstring author;
};

// One record of the file: a topic with its label, texts and view.
struct Comment {
    std::wstring title;
    std::wstring author;
    std::vector<CommentText> texts;
    uint64_t anchorId = 0;
    double anchorX = 0, anchorY = 0, anchorZ = 0;
    viewer::CameraPosition camera{};
    std::vector<uint64_t> objectIds;
    uint8_t flags[3] = {0, 0, 0}; // the first: the label stands below its point
};

// A file opened for binary reading; every failure raises ReadError.
class InFile {
public:
    explicit InFile(const std::wstring& path);
    ~InFile();

    InFile(const InFile&) = delete;
    InFile& operator=(const InFile&) = delete;

    // Exactly `count` bytes, or ReadError.
    void read(void* buffer, size_t count);
    // The bytes not yet read: what any count or length in the file must fit in.
    uint64_t remaining() const { return m_size - m_position; }

private:
    FILE* m_file = nullptr;
    uint64_t m_size = 0;
    uint64_t m_position = 0;
};

// The records that follow the version: a count, then the records. Counts and
// lengths are checked against the bytes left, so a damaged file raises
// ReadError before anything is allocated for it.
std::vector<Comment> readRecords(InFile& in);

// The records of a whole file. Returns false, with no records, for a file
// that cannot be read completely or has a version other than 1 or 2.
bool readCommentsFile(const std::wstring& path, int32_t& version, std::vector<Comment>& records);

} // namespace old

// Makes a topic in `file` from each record read from a file of that
// version, with the record's view set up in the host and kept as the topic's
// viewpoint, kept by `file` whatever document is open. Shows nothing.
void importCommentRecords(StorageHost& host, CommentFile& file, int32_t version, std::vector<old::Comment>& records);

// What the import of a comments file found, for its caller to tell.
enum class OldCommentsImport {
    imported,   // every record of the file (perhaps none) is a topic
    noModel,    // no model is loaded, so there is no file to read
    unreadable, // the file is missing, damaged or of another version: no topic
};

// Makes a topic in `file` (fresh, made by the caller) from every record of
// the loaded model's comments file, each with the record's view set up in
// the host and kept as the topic's viewpoint. A file that cannot be read
// imports nothing. Shows nothing: the caller tells what the result says.
OldCommentsImport importCommentsFile(const std::wstring& modelPath, StorageHost& host, CommentFile& file);
