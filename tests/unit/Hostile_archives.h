// Small BCF 2.1 archives made to cost a reader much more than their size: a
// field of a megabyte, a list of a hundred thousand items, and many directory
// records that all point at one highly compressible markup.
#pragma once

#include "Archive_files.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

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

// One deflated markup of `bytes` (mostly one long description) stored once,
// and `records` directory records, each naming it markup of another topic
// folder. Names keep one length, so each record reads as its own entry.
inline void writeSharedMarkup(const std::wstring& path, unsigned records, size_t bytes)
{
    const std::string name = guidOf(1) + "/markup.bcf";
    const std::string attributes = " TopicType=\"Issue\" TopicStatus=\"Open\"";
    const size_t frame = markup(guidOf(1), attributes, "<Description></Description>").size();
    const std::string text = markup(guidOf(1), attributes,
                                    "<Description>" + std::string(bytes > frame ? bytes - frame : 0, 'x') +
                                        "</Description>");

    std::string packed(compressBound(static_cast<uLong>(text.size())), '\0');
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(&packed[0]);
    stream.avail_out = static_cast<uInt>(packed.size());
    deflate(&stream, Z_FINISH);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));

    const uint32_t dosDate = (44u << 25) | (3u << 21) | (1u << 16); // 2024-03-01 00:00
    const auto header = [&](std::string& out, uint32_t signature, bool central, const std::string& entry,
                            uint32_t method, uint32_t entryCrc, uint64_t packedSize, uint64_t size, uint64_t offset) {
        putLittleEndian(out, signature, 4);
        if (central)
            putLittleEndian(out, 20, 2); // made by
        putLittleEndian(out, 20, 2);     // needed
        putLittleEndian(out, 0, 2);      // flags
        putLittleEndian(out, method, 2);
        putLittleEndian(out, dosDate, 4);
        putLittleEndian(out, entryCrc, 4);
        putLittleEndian(out, packedSize, 4);
        putLittleEndian(out, size, 4);
        putLittleEndian(out, entry.size(), 2);
        putLittleEndian(out, 0, 2); // extra
        if (central) {
            putLittleEndian(out, 0, 2); // comment
            putLittleEndian(out, 0, 2); // disk
            putLittleEndian(out, 0, 2); // internal attributes
            putLittleEndian(out, 0, 4); // external attributes
            putLittleEndian(out, offset, 4);
        }
        out += entry;
    };

    const std::string version = kVersion;
    const uint32_t versionCrc = crc32(0, reinterpret_cast<const Bytef*>(version.data()), static_cast<uInt>(version.size()));
    std::string file;
    header(file, 0x04034b50, false, "bcf.version", 0, versionCrc, version.size(), version.size(), 0);
    file += version;
    const uint64_t markupOffset = file.size();
    header(file, 0x04034b50, false, name, 8, crc, packed.size(), text.size(), 0);
    file += packed;

    const uint64_t directoryOffset = file.size();
    header(file, 0x02014b50, true, "bcf.version", 0, versionCrc, version.size(), version.size(), 0);
    for (unsigned n = 1; n <= records; ++n)
        header(file, 0x02014b50, true, guidOf(n) + "/markup.bcf", 8, crc, packed.size(), text.size(), markupOffset);
    const uint64_t directorySize = file.size() - directoryOffset;
    putLittleEndian(file, 0x06054b50, 4);
    putLittleEndian(file, 0, 4); // disks
    putLittleEndian(file, records + 1, 2);
    putLittleEndian(file, records + 1, 2);
    putLittleEndian(file, directorySize, 4);
    putLittleEndian(file, directoryOffset, 4);
    putLittleEndian(file, 0, 2);
    std::ofstream(std::filesystem::path(path), std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));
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
