#include "storage/Raw_inflate.h"

#include "platform/File_handle.h"
#include "storage/Zip.h"

#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// zlib counts in 32-bit steps: larger inputs and outputs go in parts.
constexpr size_t kLargestFeed = static_cast<size_t>(1) << 30;

// Where the inflated bytes go: either one bounded buffer that every piece
// passes through on its way to a taker, or a destination as large as the
// entry, filled piece after piece.
struct Sink {
    uint8_t* buffer;
    size_t room;
    bool fills; // the destination form: each piece lands after the last
    const InflatedPiece* take;

    uint8_t* at(uint64_t done) const { return fills ? buffer + done : buffer; }
    size_t roomAt(uint64_t done, uint64_t expectedSize) const
    {
        const uint64_t left = expectedSize - done;
        return static_cast<size_t>(std::min<uint64_t>(left, fills ? kLargestFeed : room));
    }
    bool hand(const uint8_t* piece, size_t bytes) const { return !take || (*take)(piece, bytes); }
};

// The stored bytes in memory, handed out in pieces zlib can count.
class MemoryFeed {
public:
    MemoryFeed(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    // The next piece; false when none is left.
    bool next(const uint8_t*& data, size_t& size)
    {
        if (m_fed == m_size)
            return false;
        data = m_data + m_fed;
        size = std::min(m_size - m_fed, kLargestFeed);
        m_fed += size;
        return true;
    }
    // Whether a piece could not be had (never, from memory).
    bool failed() const { return false; }
    uint64_t total() const { return m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_fed = 0;
};

// The stored bytes in their own file, read through a small buffer.
class FileFeed {
public:
    explicit FileFeed(const Zip_Stored_File& file)
        : m_file(CreateFileW(file.path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr))
        , m_total(file.size())
        , m_left(file.size())
        , m_failed(!m_file.valid())
    {
    }
    bool next(const uint8_t*& data, size_t& size)
    {
        if (m_failed || m_left == 0)
            return false;
        if (m_buffer.empty())
            m_buffer.resize(256 * 1024);
        const DWORD wanted = static_cast<DWORD>(std::min<uint64_t>(m_left, m_buffer.size()));
        DWORD got = 0;
        if (!ReadFile(m_file.get(), m_buffer.data(), wanted, &got, nullptr) || got != wanted) {
            m_failed = true;
            return false;
        }
        m_left -= got;
        data = m_buffer.data();
        size = got;
        return true;
    }
    bool failed() const { return m_failed; }
    uint64_t total() const { return m_total; }

private:
    FileHandle m_file;
    uint64_t m_total;
    uint64_t m_left;
    bool m_failed;
    std::vector<uint8_t> m_buffer;
};

template <class Feed>
InflateOutcome takeStored(Feed& feed, uint64_t expectedSize, uint32_t expectedCrc, const Sink& sink)
{
    // Stored bytes are the entry: no piece is handed out of one whose size is not.
    if (feed.total() != expectedSize)
        return InflateOutcome::damaged;
    uLong crc = crc32(0, Z_NULL, 0);
    uint64_t done = 0;
    const uint8_t* data = nullptr;
    size_t size = 0;
    bool handedOut = false;
    while (feed.next(data, size)) {
        if (size > expectedSize - done)
            return InflateOutcome::damaged;
        for (size_t at = 0; at < size;) {
            const size_t piece = std::min(size - at, std::max<size_t>(sink.roomAt(done, expectedSize), 1));
            crc = crc32(crc, data + at, static_cast<uInt>(piece));
            if (sink.fills)
                std::memcpy(sink.at(done), data + at, piece);
            if (!sink.hand(data + at, piece))
                return InflateOutcome::refused;
            handedOut = true;
            at += piece;
            done += piece;
        }
    }
    if (feed.failed() || done != expectedSize)
        return InflateOutcome::damaged;
    // An empty entry hands out one empty piece.
    if (!handedOut && !sink.hand(data, 0))
        return InflateOutcome::refused;
    return crc == expectedCrc ? InflateOutcome::whole : InflateOutcome::damaged;
}

// A raw inflate stream: the caller's, reset, or one of its own for this entry.
class RawStream {
public:
    explicit RawStream(z_stream_s* reuse) : m_stream(reuse ? *reuse : m_own), m_owned(!reuse)
    {
        m_ready = reuse ? inflateReset(reuse) == Z_OK : inflateInit2(&m_own, -MAX_WBITS) == Z_OK;
        // A reset keeps the input an entry that stopped early left unread:
        // the next entry starts from its own.
        m_stream.next_in = Z_NULL;
        m_stream.avail_in = 0;
    }
    ~RawStream()
    {
        if (m_owned && m_ready)
            inflateEnd(&m_own);
    }
    RawStream(const RawStream&) = delete;
    RawStream& operator=(const RawStream&) = delete;

    bool ready() const { return m_ready; }
    z_stream& get() { return m_stream; }

private:
    z_stream m_own{};
    z_stream& m_stream;
    bool m_owned;
    bool m_ready = false;
};

template <class Feed>
InflateOutcome runInflate(Feed& feed, int method, uint64_t expectedSize, uint32_t expectedCrc, const Sink& sink,
                          z_stream_s* reuse)
{
    if (method == 0)
        return takeStored(feed, expectedSize, expectedCrc, sink);
    if (method != Z_DEFLATED)
        return InflateOutcome::damaged;
    RawStream raw(reuse);
    if (!raw.ready())
        return InflateOutcome::damaged;
    z_stream& stream = raw.get();

    uLong crc = crc32(0, Z_NULL, 0);
    uint64_t total = 0;
    bool more = true;
    bool handedOut = false;
    for (;;) {
        if (stream.avail_in == 0 && more) {
            const uint8_t* piece = nullptr;
            size_t size = 0;
            more = feed.next(piece, size);
            if (more) {
                stream.next_in = const_cast<Bytef*>(piece);
                stream.avail_in = static_cast<uInt>(size);
            } else if (feed.failed()) {
                return InflateOutcome::damaged;
            }
        }
        uint8_t* out = sink.at(total);
        const size_t wanted = sink.roomAt(total, expectedSize);
        stream.next_out = out;
        stream.avail_out = static_cast<uInt>(wanted);
        const int result = wanted == 0 ? Z_STREAM_END : inflate(&stream, Z_SYNC_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
            return InflateOutcome::damaged;
        const size_t produced = wanted - stream.avail_out;
        if (produced > 0 || !handedOut) {
            crc = crc32(crc, out, static_cast<uInt>(produced));
            total += produced;
            handedOut = true;
            if (!sink.hand(out, produced))
                return InflateOutcome::refused;
        }
        if (total == expectedSize || result == Z_STREAM_END)
            break;
        // Nothing more comes: the data is cut short.
        if (produced == 0 && stream.avail_in == 0 && !more)
            return InflateOutcome::damaged;
    }
    return total == expectedSize && crc == expectedCrc ? InflateOutcome::whole : InflateOutcome::damaged;
}

} // namespace

InflateOutcome inflateRaw(const uint8_t* data, size_t size, int method, uint64_t expectedSize, uint32_t expectedCrc,
                          const InflatedPiece& take, size_t step)
{
    step = std::max<size_t>(std::min(step, kLargestFeed), 1);
    // The buffer each piece passes through: no larger than the entry.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(std::max<uint64_t>(expectedSize, 1), step)));
    MemoryFeed feed(data, size);
    return runInflate(feed, method, expectedSize, expectedCrc, Sink{buffer.data(), buffer.size(), false, &take},
                      nullptr);
}

InflateOutcome inflateRaw(const Zip_Raw_Entry& entry, const InflatedPiece& take, size_t step)
{
    if (!entry.file)
        return inflateRaw(entry.data.data(), entry.data.size(), entry.method, entry.uncompressedSize, entry.crc,
                          take, step);
    step = std::max<size_t>(std::min(step, kLargestFeed), 1);
    std::vector<uint8_t> buffer(
        static_cast<size_t>(std::min<uint64_t>(std::max<uint64_t>(entry.uncompressedSize, 1), step)));
    FileFeed feed(*entry.file);
    return runInflate(feed, entry.method, entry.uncompressedSize, entry.crc,
                      Sink{buffer.data(), buffer.size(), false, &take}, nullptr);
}

InflateOutcome inflateRawInto(const uint8_t* data, size_t size, int method, uint64_t expectedSize,
                              uint32_t expectedCrc, uint8_t* out, z_stream_s* reuse)
{
    MemoryFeed feed(data, size);
    return runInflate(feed, method, expectedSize, expectedCrc, Sink{out, 0, true, nullptr}, reuse);
}
