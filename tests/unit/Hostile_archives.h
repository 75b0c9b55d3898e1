// Small BCF 2.1 archives made to cost a reader much more than their size: a
// field of a megabyte, a list of a hundred thousand items, a long title named
// many times, and many directory records that all point at one entry.
#pragma once

#include "Archive_files.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

namespace hostile {

inline const char* const kVersion = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Version VersionId=\"2.1\">"
                                    "<DetailedVersion>2.1</DetailedVersion></Version>";

// A GUID made of the number, so that names differ and keep one length.
inline std::string guidOf(unsigned n)
{
    char text[40];
    snprintf(text, sizeof text, "%08x-0000-4000-8000-%012x", n, n);
    return text;
}

// Text of `bytes` characters that deflate does not shrink a thousandfold:
// numbered words, as a pasted log would be.
inline std::string filler(size_t bytes)
{
    std::string text;
    text.reserve(bytes + 16);
    for (unsigned n = 0; text.size() < bytes; ++n)
        text += "w" + std::to_string(n * 2654435761u % 100000) + " ";
    text.resize(bytes);
    return text;
}

// A markup of one topic; `topicAttributes` and `topicChildren` go inside it.
inline std::string markup(const std::string& guid, const std::string& topicAttributes,
                          const std::string& topicChildren)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Markup><Topic Guid=\"" + guid + "\"" + topicAttributes +
           "><Title>Hostile</Title><CreationDate>2024-03-01T10:00:00Z</CreationDate>"
           "<CreationAuthor>a@example.com</CreationAuthor>" + topicChildren + "</Topic></Markup>";
}

inline void writeOneTopic(const std::wstring& path, const std::string& markupText)
{
    writeArchive(path, {{"bcf.version", kVersion}, {guidOf(1) + "/markup.bcf", markupText}});
}

// A topic whose type is `bytes` long.
inline void writeLongField(const std::wstring& path, size_t bytes)
{
    writeOneTopic(path, markup(guidOf(1), " TopicType=\"" + filler(bytes) + "\" TopicStatus=\"Open\"", ""));
}

// A topic with `count` labels, each another one.
inline void writeManyLabels(const std::wstring& path, size_t count)
{
    std::string labels;
    for (size_t n = 0; n < count; ++n)
        labels += "<Labels>Label " + std::to_string(n) + "</Labels>";
    writeOneTopic(path, markup(guidOf(1), " TopicType=\"Issue\" TopicStatus=\"Open\"", labels));
}

// A topic with `count` comments, each with its own GUID.
inline void writeManyComments(const std::wstring& path, size_t count)
{
    std::string text = markup(guidOf(1), " TopicType=\"Issue\" TopicStatus=\"Open\"", "");
    std::string comments;
    for (size_t n = 0; n < count; ++n)
        comments += "<Comment Guid=\"" + guidOf(static_cast<unsigned>(n + 2)) +
                    "\"><Date>2024-03-01T10:00:00Z</Date><Author>a</Author><Comment>c</Comment></Comment>";
    text.insert(text.size() - std::string("</Markup>").size(), comments);
    writeOneTopic(path, text);
}

// A topic related to `count` topics that the archive does not hold.
inline void writeManyRelations(const std::wstring& path, size_t count)
{
    std::string related;
    for (size_t n = 0; n < count; ++n)
        related += "<RelatedTopic Guid=\"" + guidOf(static_cast<unsigned>(n + 2)) + "\"/>";
    writeOneTopic(path, markup(guidOf(1), " TopicType=\"Issue\" TopicStatus=\"Open\"", related));
}

// A topic that lists `count` views, none of them in the archive.
inline void writeManyViews(const std::wstring& path, size_t count)
{
    std::string text = markup(guidOf(1), " TopicType=\"Issue\" TopicStatus=\"Open\"", "");
    std::string views;
    for (size_t n = 0; n < count; ++n)
        views += "<Viewpoints Guid=\"" + guidOf(static_cast<unsigned>(n + 2)) + "\"><Viewpoint>v" +
                 std::to_string(n) + ".bcfv</Viewpoint><Snapshot>s" + std::to_string(n) + ".png</Snapshot></Viewpoints>";
    text.insert(text.size() - std::string("</Markup>").size(), views);
    writeOneTopic(path, text);
}

inline void putLittleEndian(std::string& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline uint32_t crcOf(const std::string& bytes)
{
    return crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
}

// Raw deflate of `text`, at `level`; Z_SYNC_FLUSH leaves the stream open.
inline std::string deflated(const std::string& text, int level, int flush = Z_FINISH)
{
    std::string packed(compressBound(static_cast<uLong>(text.size())) + 64, '\0');
    z_stream stream{};
    deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(&packed[0]);
    stream.avail_out = static_cast<uInt>(packed.size());
    deflate(&stream, flush);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    return packed;
}

// An archive written byte by byte: local entries, then directory records
// that may say what they like about them.
class RawArchive {
public:
    struct Record {
        std::string name;
        uint32_t method, crc;
        uint64_t packedSize, size, localOffset;
    };

    // A local entry; its offset. With `described` its header leaves crc and
    // sizes to a descriptor (flag 3), so records may declare any.
    uint64_t addLocal(const std::string& name, uint32_t method, uint32_t crc, const std::string& packed,
                      uint64_t size, bool described = false)
    {
        const uint64_t offset = m_file.size();
        header(m_file, false, Record{name, method, described ? 0 : crc, described ? 0 : packed.size(),
                                     described ? 0 : size, 0},
               described ? 8 : 0);
        m_file += packed;
        return offset;
    }
    // A stored entry and its record.
    void addStored(const std::string& name, const std::string& bytes)
    {
        const uint64_t offset = addLocal(name, 0, crcOf(bytes), bytes, bytes.size());
        m_records.push_back(Record{name, 0, crcOf(bytes), bytes.size(), bytes.size(), offset});
    }
    void addRecord(const Record& record) { m_records.push_back(record); }

    void write(const std::wstring& path)
    {
        std::string file = m_file;
        const uint64_t directoryOffset = file.size();
        for (const Record& record : m_records)
            header(file, true, record, 0);
        const uint64_t directorySize = file.size() - directoryOffset;
        putLittleEndian(file, 0x06054b50, 4);
        putLittleEndian(file, 0, 4); // disks
        putLittleEndian(file, m_records.size(), 2);
        putLittleEndian(file, m_records.size(), 2);
        putLittleEndian(file, directorySize, 4);
        putLittleEndian(file, directoryOffset, 4);
        putLittleEndian(file, 0, 2);
        std::ofstream(std::filesystem::path(path), std::ios::binary)
            .write(file.data(), static_cast<std::streamsize>(file.size()));
    }

private:
    static void header(std::string& out, bool central, const Record& entry, uint32_t flags)
    {
        const uint32_t dosDate = (44u << 25) | (3u << 21) | (1u << 16); // 2024-03-01 00:00
        putLittleEndian(out, central ? 0x02014b50 : 0x04034b50, 4);
        if (central)
            putLittleEndian(out, 20, 2); // made by
        putLittleEndian(out, 20, 2);     // needed
        putLittleEndian(out, flags, 2);
        putLittleEndian(out, entry.method, 2);
        putLittleEndian(out, dosDate, 4);
        putLittleEndian(out, entry.crc, 4);
        putLittleEndian(out, entry.packedSize, 4);
        putLittleEndian(out, entry.size, 4);
        putLittleEndian(out, entry.name.size(), 2);
        putLittleEndian(out, 0, 2); // extra
        if (central) {
            putLittleEndian(out, 0, 2); // comment
            putLittleEndian(out, 0, 2); // disk
            putLittleEndian(out, 0, 2); // internal attributes
            putLittleEndian(out, 0, 4); // external attributes
            putLittleEndian(out, entry.localOffset, 4);
        }
        out += entry.name;
    }

    std::string m_file;
    std::vector<Record> m_records;
};

// How the shared markup's deflate stream fails its records.
enum class Break {
    none,
    nearItsEnd,     // a block of no valid type 16 bytes before its end
    atItsStart,     // a block of no valid type first: nothing comes out
    shortOfItsSize, // the stream ends whole after 1000 bytes of the markup
};

// One deflated markup of `bytes` (mostly one long description) stored once,
// and `records` directory records, each naming it markup of another topic
// folder. Names keep one length, so each record reads as its own entry.
// `damage` says how its stream fails every record; `damaged` is a break
// near its end, so every inflate of it fails after nearly all of it came
// out. Without `withVersion` the archive has no version document.
inline void writeSharedMarkup(const std::wstring& path, unsigned records, size_t bytes, Break damage,
                              bool withVersion = true);
inline void writeSharedMarkup(const std::wstring& path, unsigned records, size_t bytes, bool damaged = false,
                              bool withVersion = true)
{
    writeSharedMarkup(path, records, bytes, damaged ? Break::nearItsEnd : Break::none, withVersion);
}

inline void writeSharedMarkup(const std::wstring& path, unsigned records, size_t bytes, Break damage,
                              bool withVersion)
{
    const std::string name = guidOf(1) + "/markup.bcf";
    const std::string attributes = " TopicType=\"Issue\" TopicStatus=\"Open\"";
    const size_t frame = markup(guidOf(1), attributes, "<Description></Description>").size();
    const std::string text = markup(guidOf(1), attributes,
                                    "<Description>" + std::string(bytes > frame ? bytes - frame : 0, 'x') +
                                        "</Description>");
    std::string packed;
    switch (damage) {
    case Break::none: packed = deflated(text, 9); break;
    case Break::nearItsEnd: packed = deflated(text.substr(0, text.size() - 16), 9, Z_SYNC_FLUSH) + "\x07"; break;
    case Break::atItsStart: packed = "\x07" + deflated(text, 9); break;
    case Break::shortOfItsSize: packed = deflated(text.substr(0, 1000), 9); break;
    }

    RawArchive archive;
    if (withVersion)
        archive.addStored("bcf.version", kVersion);
    const uint64_t offset = archive.addLocal(name, 8, crcOf(text), packed, text.size());
    for (unsigned n = 1; n <= records; ++n)
        archive.addRecord({guidOf(n) + "/markup.bcf", 8, crcOf(text), packed.size(), text.size(), offset});
    archive.write(path);
}

// One topic whose title is `titleBytes` long, named `namings` times as
// related by another topic.
inline void writeTitleNamedOften(const std::wstring& path, size_t titleBytes, size_t namings)
{
    std::string named = markup(guidOf(1), " TopicType=\"Issue\" TopicStatus=\"Open\"", "");
    named.replace(named.find("<Title>Hostile</Title>"), std::string("<Title>Hostile</Title>").size(),
                  "<Title>" + std::string(titleBytes, 't') + "</Title>");
    std::string relations;
    for (size_t n = 0; n < namings; ++n)
        relations += "<RelatedTopic Guid=\"" + guidOf(1) + "\"/>";
    writeArchive(path, {{"bcf.version", kVersion},
                        {guidOf(1) + "/markup.bcf", named},
                        {guidOf(2) + "/markup.bcf",
                         markup(guidOf(2), " TopicType=\"Issue\" TopicStatus=\"Open\"", relations)}});
}

// `records` topics, each with a snapshot whose directory record declares a
// picture of `declared` bytes and points at one local entry of `packedBytes`
// of deflate data (stored blocks of noise). Without `withVersion` the
// archive has no version document.
inline void writeSnapshotsOfOneEntry(const std::wstring& path, unsigned records, uint32_t declared,
                                     size_t packedBytes, bool withVersion = true)
{
    std::string noise(packedBytes, '\0');
    uint32_t state = 2463534242u;
    for (char& c : noise) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        c = static_cast<char>(state);
    }
    const std::string packed = deflated(noise, 0);
    const uint32_t crc = crcOf(noise.substr(0, declared));

    RawArchive archive;
    if (withVersion)
        archive.addStored("bcf.version", kVersion);
    const uint64_t shared = archive.addLocal(guidOf(1) + "/snapshot.png", 8, crc, packed, declared, true);
    for (unsigned n = 1; n <= records; ++n) {
        const std::string view = "<Viewpoints Guid=\"" + guidOf(100000 + n) +
                                 "\"><Snapshot>snapshot.png</Snapshot></Viewpoints>";
        std::string text = markup(guidOf(n), " TopicType=\"Issue\" TopicStatus=\"Open\"", "");
        text.insert(text.size() - std::string("</Markup>").size(), view);
        archive.addStored(guidOf(n) + "/markup.bcf", text);
        archive.addRecord({guidOf(n) + "/snapshot.png", 8, crc, packed.size(), declared, shared});
    }
    archive.write(path);
}

// The archive's bytes with the entry `name` damaged: one byte of its stored
// data changed, or the checksum that its local header and its directory
// record give. The entry must be stored once, with its directory record.
inline std::string damaged(std::string bytes, const std::string& name, bool data)
{
    const auto field = [&](size_t at) { return size_t(uint8_t(bytes[at])) | size_t(uint8_t(bytes[at + 1])) << 8; };
    int found = 0;
    for (const auto& [signature, nameAt, crcAt] : {std::tuple<std::string, size_t, size_t>{"PK\x03\x04", 30, 14},
                                                   std::tuple<std::string, size_t, size_t>{"PK\x01\x02", 46, 16}}) {
        const size_t lengthAt = nameAt == 30 ? 26 : 28;
        for (size_t at = bytes.find(signature); at != std::string::npos; at = bytes.find(signature, at + 1)) {
            if (field(at + lengthAt) != name.size() || bytes.compare(at + nameAt, name.size(), name) != 0)
                continue;
            ++found;
            if (!data)
                bytes[at + crcAt] ^= 0x5a;
            else if (nameAt == 30)
                bytes[at + 30 + name.size() + field(at + 28) + 8] ^= 0x5a;
        }
    }
    EXPECT_EQ(found, 2) << name;
    return bytes;
}

} // namespace hostile
