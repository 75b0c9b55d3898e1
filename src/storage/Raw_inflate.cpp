#include "storage/Raw_inflate.h"

#include "storage/Zip.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace {

// zlib counts in 32-bit steps: larger inputs are fed in parts.
constexpr size_t kLargestFeed = static_cast<size_t>(1) << 30;

InflateOutcome takeStored(const uint8_t* data, size_t size, uint64_t expectedSize, uint32_t expectedCrc,
                          const InflatedPiece& take, size_t step)
{
    if (size != expectedSize)
        return InflateOutcome::damaged;
    uLong crc = crc32(0, Z_NULL, 0);
    size_t done = 0;
    do {
        const size_t piece = std::min({size - done, step, kLargestFeed});
        crc = crc32(crc, data + done, static_cast<uInt>(piece));
        if (!take(data + done, piece))
            return InflateOutcome::refused;
        done += piece;
    } while (done < size);
    return crc == expectedCrc ? InflateOutcome::whole : InflateOutcome::damaged;
}

} // namespace

InflateOutcome inflateRaw(const uint8_t* data, size_t size, int method, uint64_t expectedSize, uint32_t expectedCrc,
                          const InflatedPiece& take, size_t step, z_stream_s* reuse)
{
    step = std::max<size_t>(std::min(step, kLargestFeed), 1);
    if (method == 0)
        return takeStored(data, size, expectedSize, expectedCrc, take, step);
    if (method != Z_DEFLATED)
        return InflateOutcome::damaged;

    z_stream own{};
    if (reuse ? inflateReset(reuse) != Z_OK : inflateInit2(&own, -MAX_WBITS) != Z_OK)
        return InflateOutcome::damaged;
    struct End {
        z_stream* stream;
        ~End()
        {
            if (stream)
                inflateEnd(stream);
        }
    } end{reuse ? nullptr : &own};
    z_stream& stream = reuse ? *reuse : own;

    std::vector<uint8_t> out(static_cast<size_t>(std::min<uint64_t>(std::max<uint64_t>(expectedSize, 1), step)));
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
        const uint64_t wanted = std::min<uint64_t>(out.size(), expectedSize - total);
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(wanted);
        const int result = wanted == 0 ? Z_STREAM_END : inflate(&stream, Z_SYNC_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
            return InflateOutcome::damaged;
        const size_t produced = static_cast<size_t>(wanted) - stream.avail_out;
        if (produced > 0 || !handedOut) {
            crc = crc32(crc, out.data(), static_cast<uInt>(produced));
            total += produced;
            handedOut = true;
            if (!take(out.data(), produced))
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

InflateOutcome inflateRaw(const Zip_Raw_Entry& entry, const InflatedPiece& take, size_t step)
{
    return inflateRaw(entry.data.data(), entry.data.size(), entry.method, entry.uncompressedSize, entry.crc, take,
                      step);
}
