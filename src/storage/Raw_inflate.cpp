#include "storage/Raw_inflate.h"

#include "storage/Zip.h"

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

InflateOutcome takeStored(const uint8_t* data, size_t size, uint64_t expectedSize, uint32_t expectedCrc,
                          const Sink& sink)
{
    if (size != expectedSize)
        return InflateOutcome::damaged;
    uLong crc = crc32(0, Z_NULL, 0);
    size_t done = 0;
    do {
        const size_t piece = std::min(size - done, std::max<size_t>(sink.roomAt(done, expectedSize), 1));
        crc = crc32(crc, data + done, static_cast<uInt>(piece));
        if (sink.fills)
            std::memcpy(sink.at(done), data + done, piece);
        if (!sink.hand(data + done, piece))
            return InflateOutcome::refused;
        done += piece;
    } while (done < size);
    return crc == expectedCrc ? InflateOutcome::whole : InflateOutcome::damaged;
}

// A raw inflate stream: the caller's, reset, or one of its own for this entry.
class RawStream {
public:
    explicit RawStream(z_stream_s* reuse) : m_stream(reuse ? *reuse : m_own), m_owned(!reuse)
    {
        m_ready = reuse ? inflateReset(reuse) == Z_OK : inflateInit2(&m_own, -MAX_WBITS) == Z_OK;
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

InflateOutcome runInflate(const uint8_t* data, size_t size, int method, uint64_t expectedSize, uint32_t expectedCrc,
                          const Sink& sink, z_stream_s* reuse)
{
    if (method == 0)
        return takeStored(data, size, expectedSize, expectedCrc, sink);
    if (method != Z_DEFLATED)
        return InflateOutcome::damaged;
    RawStream raw(reuse);
    if (!raw.ready())
        return InflateOutcome::damaged;
    z_stream& stream = raw.get();

    uLong crc = crc32(0, Z_NULL, 0);
    uint64_t total = 0;
    size_t fed = 0;
    bool handedOut = false;
    for (;;) {
        if (stream.avail_in == 0 && fed < size) {
            const size_t piece = std::min(size - fed, kLargestFeed);
            stream.next_in = const_cast<Bytef*>(data + fed);
            stream.avail_in = static_cast<uInt>(piece);
            fed += piece;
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
        if (produced == 0 && stream.avail_in == 0 && fed == size)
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
    return runInflate(data, size, method, expectedSize, expectedCrc, Sink{buffer.data(), buffer.size(), false, &take},
                      nullptr);
}

InflateOutcome inflateRaw(const Zip_Raw_Entry& entry, const InflatedPiece& take, size_t step)
{
    return inflateRaw(entry.data.data(), entry.data.size(), entry.method, entry.uncompressedSize, entry.crc, take,
                      step);
}

InflateOutcome inflateRawInto(const uint8_t* data, size_t size, int method, uint64_t expectedSize,
                              uint32_t expectedCrc, uint8_t* out, z_stream_s* reuse)
{
    return runInflate(data, size, method, expectedSize, expectedCrc, Sink{out, 0, true, nullptr}, reuse);
}
