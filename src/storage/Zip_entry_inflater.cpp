/*
 * Unpacks a whole zip entry with one or two reads of the data through its own file handle, instead
 * of many small library calls. Zip_File finds the entry and supplies its sizes, method, CRC and
 * name; inflateAt checks these against the directory record and the local header before unpacking.
 * Outcome::elsewhere means the entry was not taken on here and the output is untouched, while
 * damaged means its data failed to unpack. The z_stream and m_input are reused from entry to
 * entry, so one object can serve only one call at a time.
 */
#include "storage/Zip.h"

#include "storage/Raw_inflate.h"

#include <zlib.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Zip_Entry_Inflater

namespace {

// Built from single bytes, so the address needs no alignment: 0x34 0x12 gives 0x1234.
uint32_t littleEndian16(const uint8_t* bytes) { return bytes[0] | (uint32_t(bytes[1]) << 8); }
uint32_t littleEndian32(const uint8_t* bytes) { return littleEndian16(bytes) | (littleEndian16(bytes + 2) << 16); }

// The fixed parts of the two headers; the name follows each directly, then the extra field.
constexpr size_t kDirectoryRecord = 46;
constexpr size_t kLocalHeader = 30;

} // namespace

// `ready` keeps inflateEnd away from a stream whose setup failed.
struct Zip_Entry_Inflater::Stream {
    z_stream stream{};
    bool ready = false;
    ~Stream()
    {
        if (ready)
            inflateEnd(&stream);
    }
};

// A failed open or stream setup is not reported here; inflateAt then answers elsewhere for every
// entry.
Zip_Entry_Inflater::Zip_Entry_Inflater(const std::wstring& path)
    : m_file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr))
    , m_stream(std::make_unique<Stream>())
{
    // Negative window bits select raw deflate, since zip entries carry no zlib header or trailer.
    m_stream->ready = inflateInit2(&m_stream->stream, -MAX_WBITS) == Z_OK;
    LARGE_INTEGER size{};
    if (m_file != INVALID_HANDLE_VALUE && GetFileSizeEx(m_file, &size))
        m_fileSize = static_cast<uint64_t>(size.QuadPart);
}

Zip_Entry_Inflater::~Zip_Entry_Inflater()
{
    if (m_file != INVALID_HANDLE_VALUE)
        CloseHandle(m_file);
}

// A seek and a plain read: under Wine a read at an offset given with the call
// costs many times as much.
bool Zip_Entry_Inflater::readAt(uint64_t offset, void* buffer, size_t size)
{
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(m_file, to, nullptr, FILE_BEGIN))
        return false;
    auto* out = static_cast<char*>(buffer);
    while (size > 0) {
        DWORD got = 0;
        const DWORD wanted = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
        // Zero bytes means the end of the file; without this test the loop would never finish. A
        // short result is therefore a failure, never a partial success.
        if (!ReadFile(m_file, out, wanted, &got, nullptr) || got == 0)
            return false;
        out += got;
        size -= got;
    }
    return true;
}

bool Zip_Entry_Inflater::inflate(Zip_File& archive, const Zip_File::Position& position, std::vector<uint8_t>& out)
{
    // goTo must come first: inflateAt takes the sizes, CRC and name from the archive's current
    // entry. Both elsewhere and damaged become false here.
    return archive.goTo(position) && inflateCurrent(archive, out) == Outcome::whole;
}

Zip_Entry_Inflater::Outcome Zip_Entry_Inflater::inflateCurrent(Zip_File& archive, std::vector<uint8_t>& out)
{
    const std::optional<Zip_File::Position> position = archive.currentPosition();
    return position ? inflateAt(archive, *position, out) : Outcome::elsewhere;
}

Zip_Entry_Inflater::Outcome Zip_Entry_Inflater::inflateAt(Zip_File& archive, const Zip_File::Position& position,
                                                          std::vector<uint8_t>& out)
{
    constexpr Outcome elsewhere = Outcome::elsewhere;
    if (m_file == INVALID_HANDLE_VALUE || !m_stream->ready)
        return elsewhere;
    const uint64_t size = archive.m_fullSize;
    const uint64_t compressed = archive.m_compressedSize;
    const uint32_t method = archive.m_method;
    // Encrypted entries, other methods and 64-bit sizes are Zip_File's.
    if ((archive.m_flags & 1) != 0 || (method != 0 && method != Z_DEFLATED) || size >= 0xFFFFFFFFu ||
        compressed >= 0xFFFFFFFFu || size == 0 || (method == 0 && compressed < size) ||
        !Zip_File::plausiblyPacked(size, compressed))
        return elsewhere;

    // The directory record with its name, read again here for where the
    // entry starts: it must be the one the archive found, name and all.
    const std::string& name = archive.m_name;
    std::vector<uint8_t>& input = m_input;
    input.resize(kDirectoryRecord + name.size());
    const uint8_t* record = input.data();
    if (!readAt(position.directoryOffset, input.data(), input.size()) || littleEndian32(record) != 0x02014b50 ||
        littleEndian32(record + 16) != archive.m_crc || littleEndian32(record + 20) != compressed ||
        littleEndian32(record + 24) != size || littleEndian16(record + 28) != name.size() ||
        std::memcmp(record + kDirectoryRecord, name.data(), name.size()) != 0)
        return elsewhere;
    // Both values are taken before the buffer is resized below, which may move the memory `record`
    // points into.
    const uint32_t localOffset = littleEndian32(record + 42);
    const uint32_t recordExtra = littleEndian16(record + 30);
    // All ones marks an offset kept in a 64-bit extra field. The second test keeps m_fileSize -
    // localOffset from wrapping.
    if (localOffset == 0xFFFFFFFFu || localOffset >= m_fileSize)
        return elsewhere;

    // The local header and the data in one read, its extra field guessed to
    // be the record's; a longer one costs a second read. Memory is taken only
    // for bytes the file holds.
    const uint64_t wanted = method == 0 ? size : compressed;
    const uint64_t guess =
        std::min<uint64_t>(kLocalHeader + name.size() + recordExtra + wanted, m_fileSize - localOffset);
    // Near the end of the file the guess is cut short; a full fixed header must remain for the
    // fields read below.
    if (guess < kLocalHeader)
        return elsewhere;
    input.resize(static_cast<size_t>(guess));
    if (!readAt(localOffset, input.data(), input.size()))
        return elsewhere;
    const uint8_t* local = input.data();
    // The local header agrees with the record as the library demands.
    if (littleEndian32(local) != 0x04034b50 || littleEndian16(local + 8) != method)
        return elsewhere;
    // Bit 3 says the CRC and sizes follow the data, so those in the local header need not be
    // filled in and are not compared.
    const bool described = (littleEndian16(local + 6) & 8) != 0;
    const uint32_t localCompressed = littleEndian32(local + 18), localSize = littleEndian32(local + 22);
    if (!described && (littleEndian32(local + 14) != archive.m_crc ||
                       (localCompressed != 0xFFFFFFFFu && localCompressed != compressed) ||
                       (localSize != 0xFFFFFFFFu && localSize != size)))
        return elsewhere;
    if (littleEndian16(local + 26) != name.size())
        return elsewhere;
    const uint64_t head = kLocalHeader + name.size() + littleEndian16(local + 28);
    // Ordered so that neither subtraction can wrap. After this, head + wanted lies within the
    // file.
    if (head > m_fileSize - localOffset || wanted > m_fileSize - localOffset - head)
        return elsewhere;
    // With a 10-byte name, no extra field in the record and 500 data bytes, the first read took
    // 540. A local extra field of 20 makes the whole 560, so 20 more bytes are read at localOffset
    // + 540. If the guess was too long, the surplus is ignored.
    const size_t whole = static_cast<size_t>(head + wanted);
    if (whole > input.size()) {
        const size_t had = input.size();
        // `local` may dangle from here on; the data is reached through input.data() again.
        input.resize(whole);
        if (!readAt(localOffset + had, input.data() + had, whole - had))
            return elsewhere;
    }
    // Straight into the entry's own memory: the one block taken per entry.
    out.resize(static_cast<size_t>(size));
    // The headers have agreed by now, so a failure counts as damaged rather than elsewhere, and
    // `out` keeps its full size with whatever was written.
    return inflateRawInto(input.data() + head, static_cast<size_t>(wanted), static_cast<int>(method), size,
                          archive.m_crc, out.data(), &m_stream->stream) == InflateOutcome::whole
               ? Outcome::whole
               : Outcome::damaged;
}
