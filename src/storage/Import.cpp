/*
 * Turns the records of an older binary comments file into topics, each with a view captured from
 * the host. importCommentsFile reads and checks the whole file into memory before it changes
 * anything in the host, so a damaged file yields no topics. The fields carry no tags or offsets,
 * so the order of the reads in readRecord is the format itself. For each record the host is put
 * into the record's view and that view is captured into the topic; the user's own view state,
 * saved before the first record, is put back after the last.
 */
#include "storage/Import.h"

#include "framework/Host_api.h"
#include "framework/Ks_plugin_base.h"
#include "model/Comments.h"
#include "storage/Storage_host.h"

#include <algorithm>
#include <limits>
#include <memory>

static_assert(sizeof(wchar_t) == 2, "texts in the file are UTF-16 code units");

namespace {

// The fewest bytes a record or a text entry can take: every count and length
// 0, every text empty.
const uint64_t kMinRecordBytes = 4 + 4 + 4 + 4 + 8 + 3 * 8 + 10 * 8 + 1 + 4 + 3;
// A leading int32, the length of the text and the length of its author: 12 bytes.
const uint64_t kMinTextEntryBytes = 4 + 4 + 4;

int32_t readInt32(old::InFile& in)
{
    int32_t value = 0;
    in.read(&value, sizeof value);
    return value;
}

// A count of items of at least `itemBytes` each, that the rest of the file can hold.
size_t readCount(old::InFile& in, uint64_t itemBytes, const char* what)
{
    const int32_t count = readInt32(in);
    // Dividing the bytes left avoids a product that could overflow. With 11 bytes left and 2-byte
    // characters, 11 / 2 lets a length of 5 through and refuses 6.
    if (count < 0 || static_cast<uint64_t>(count) > in.remaining() / itemBytes)
        throw old::ReadError(std::string("bad ") + what);
    return static_cast<size_t>(count);
}

std::wstring readText(old::InFile& in)
{
    const size_t length = readCount(in, sizeof(wchar_t), "text length");
    std::wstring text(length, L'\0');
    if (length)
        in.read(&text[0], length * sizeof(wchar_t));
    return text;
}

void readRecord(old::InFile& in, old::Comment& record)
{
    // This value, like the one at the head of each text entry below, is read only to move past it;
    // without the read every later field would be taken from the wrong place.
    readInt32(in);
    record.title = readText(in);
    record.author = readText(in);
    record.texts.resize(readCount(in, kMinTextEntryBytes, "text entry count"));
    for (old::CommentText& entry : record.texts) {
        readInt32(in);
        entry.text = readText(in);
        entry.author = readText(in);
    }
    in.read(&record.anchorId, sizeof record.anchorId);
    in.read(&record.anchorX, sizeof record.anchorX);
    in.read(&record.anchorY, sizeof record.anchorY);
    in.read(&record.anchorZ, sizeof record.anchorZ);
    in.read(record.camera.values, sizeof record.camera.values);
    in.read(&record.camera.flag, sizeof record.camera.flag);
    record.objectIds.resize(readCount(in, sizeof(uint64_t), "object id count"));
    if (!record.objectIds.empty())
        in.read(record.objectIds.data(), record.objectIds.size() * sizeof(uint64_t));
    in.read(record.flags, sizeof record.flags);
}

// The host's view state as it is now; empty when it has none.
std::vector<uint8_t> viewState(StorageHost& host)
{
    std::vector<uint8_t> bytes;
    host.getViewState(bytes);
    return bytes;
}

void setViewState(StorageHost& host, const std::vector<uint8_t>& bytes)
{
    // An empty state means the host gave none, so there is nothing to go back to and the view
    // stays as it is.
    if (bytes.empty())
        return;
    const size_t limit = static_cast<size_t>(std::numeric_limits<int32_t>::max());
    HostApi::set_view_state(host.hostHandle(), 0, bytes.data(), static_cast<int32_t>(std::min(bytes.size(), limit)));
}

std::wstring ifcGuidOf(StorageHost& host, uint64_t id)
{
    viewer::ObjectInfo2 info{};
    HostApi::get_object_info2(host.hostHandle(), &id, &info, 1);
    // A null guid becomes an empty text, since a std::wstring cannot be built from a null pointer.
    return info.ifcGuid ? info.ifcGuid : L"";
}

Topic* makeTopic(const old::Comment& record, StorageHost& host, CommentFile& file)
{
    // Takes the place of each empty author, the topic's and those of its replies alike.
    const std::wstring userName = host.userName();
    Topic* topic = file.newTopic();
    topic->CreationAuthor = record.author.empty() ? userName : record.author;
    topic->Title = record.title;

    auto tooltip = std::make_unique<Tooltip>();
    tooltip->X = record.anchorX;
    tooltip->Y = record.anchorY;
    tooltip->Z = record.anchorZ;
    tooltip->IfcGuid = ifcGuidOf(host, record.anchorId);
    tooltip->Bottom = record.flags[0] != 0;
    topic->tooltip = std::move(tooltip);

    // The record's author's own first text was the description; every other
    // text was a reply.
    auto entry = record.texts.begin();
    // The increment steps past the description, so the loop starts at the next text. With record
    // author A and texts by A, B and A, the first becomes the description and the other two become
    // comments; if the first text is by B, all three become comments and the description is not
    // set here.
    if (entry != record.texts.end() && entry->author == record.author)
        topic->Description = (entry++)->text;
    for (; entry != record.texts.end(); ++entry) {
        Comment* comment = file.newComment(topic);
        comment->Author = entry->author.empty() ? userName : entry->author;
        comment->Text = entry->text;
    }
    return topic;
}

void showRecordView(const old::Comment& record, StorageHost& host, const std::vector<uint8_t>& userView)
{
    const HostHandle h = host.hostHandle();
    // Each record starts from the user's view state and an empty selection, so that its view does
    // not build on the one set up for the record before.
    setViewState(host, userView);
    HostApi::select(h, host.allObjects(), false);
    const int32_t count = static_cast<int32_t>(record.objectIds.size()); // read as an int32
    if (count > 0)
        HostApi::select_many(h, record.objectIds.data(), count, 2);
    // Made visible on its own, because the anchor object need not be among the record's object
    // ids.
    HostApi::set_visible_object(h, record.anchorId, true);
    HostApi::set_visible_many_objects(h, count > 0 ? record.objectIds.data() : nullptr, count, true);
    HostApi::set_camera_pos(h, &record.camera);
}

} // namespace

namespace old {

InFile::InFile(const std::wstring& path)
{
    m_file = _wfopen(path.c_str(), L"rb");
    if (!m_file)
        throw ReadError("the file does not open");
    // The size is found by seeking to the end and back, because remaining() and all the count
    // checks rest on it. A constructor that throws runs no destructor, so each failure from here
    // on closes the file itself.
    if (_fseeki64(m_file, 0, SEEK_END) != 0) {
        fclose(m_file);
        throw ReadError("the file's size is not known");
    }
    const int64_t size = _ftelli64(m_file);
    if (size < 0 || _fseeki64(m_file, 0, SEEK_SET) != 0) {
        fclose(m_file);
        throw ReadError("the file's size is not known");
    }
    m_size = static_cast<uint64_t>(size);
}

InFile::~InFile() { fclose(m_file); }

void InFile::read(void* buffer, size_t count)
{
    // The position moves only after a full read, which keeps remaining() in step with the file. A
    // request beyond the end is refused before fread is called.
    if (count > remaining() || fread(buffer, 1, count, m_file) != count)
        throw ReadError("the file ends early");
    m_position += count;
}

std::vector<Comment> readRecords(InFile& in)
{
    // Read as unsigned, so a negative count needs no test of its own: -1 becomes 4294967295, more
    // records than the bytes left could hold.
    const uint32_t count = static_cast<uint32_t>(readInt32(in));
    if (count > in.remaining() / kMinRecordBytes)
        throw ReadError("bad record count");
    std::vector<Comment> records(count);
    for (Comment& record : records)
        readRecord(in, record);
    return records;
}

bool readCommentsFile(const std::wstring& path, int32_t& version, std::vector<Comment>& records)
{
    // Cleared first, so that the early return for another version also leaves no records, whatever
    // the caller passed in.
    records.clear();
    version = 0;
    try {
        InFile in(path);
        version = readInt32(in);
        if (version != 1 && version != 2)
            return false;
        records = readRecords(in);
        return true;
    } catch (const std::exception&) {
        // Also no memory for what the file claims: the records read so far go.
        records.clear();
        return false;
    }
}

} // namespace old

void importCommentRecords(StorageHost& host, CommentFile& file, int32_t version, std::vector<old::Comment>& records)
{
    // Only version 1 anchors are scaled by the host's unit factor: with a factor of 1000, 2.5
    // becomes 2500. The caller's records are changed in place, so passing the same ones again
    // would scale them twice.
    if (version == 1) {
        const double factor = HostApi::get_unit_factor(host.hostHandle());
        for (old::Comment& record : records) {
            record.anchorX *= factor;
            record.anchorY *= factor;
            record.anchorZ *= factor;
        }
        file.fileFormat = FileFormat::comments_1;
    }

    // Must be taken before the first record is shown, since showRecordView goes back to it for
    // every record and the user gets it back at the end.
    const std::vector<uint8_t> userView = viewState(host);
    for (const old::Comment& record : records) {
        Topic* topic = makeTopic(record, host, file);
        showRecordView(record, host, userView);
        // The record's camera and selection become the topic's own view.
        topic->setReplacingView(true);
        host.replaceView(topic, false, true);
        topic->setReplacingView(false);
    }
    setViewState(host, userView);
    HostApi::invalidate(host.hostHandle());
}

OldCommentsImport importCommentsFile(const std::wstring& modelPath, StorageHost& host, CommentFile& file)
{
    // The file lies beside the model: without one there is nothing to read,
    // and ".comments" alone would name a file of whatever folder is current.
    if (modelPath.empty())
        return OldCommentsImport::noModel;
    int32_t version = 0;
    std::vector<old::Comment> records;
    const bool read = old::readCommentsFile(modelPath + L".comments", version, records);
    // After a failed read the records are empty and the version is passed as 0, so no topic is
    // made, the file format is left alone and the view is only put back as it was.
    importCommentRecords(host, file, read ? version : 0, records);
    return read ? OldCommentsImport::imported : OldCommentsImport::unreadable;
}
