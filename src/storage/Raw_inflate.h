// The one inflate loop outside the zip library: the bytes of an entry as the
// archive stores them (deflated or stored), in steps through a bounded
// buffer, checked against the size and checksum the archive declares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

struct Zip_Raw_Entry;
struct z_stream_s;

// Takes each inflated piece in order; false stops the inflate.
using InflatedPiece = std::function<bool(const uint8_t* data, size_t size)>;

enum class InflateOutcome {
    whole,    // every declared byte, with the declared checksum
    damaged,  // the data does not inflate to the declared size and checksum
    refused,  // the piece taker stopped it
};

// Inflates `size` bytes of raw deflate data (method 8), or takes stored
// bytes (method 0) as they are, handing out at most `step` bytes at a time
// and never more than `expectedSize` in all. The inflate stops at the
// declared size, whether or not the deflate stream ends there, as the zip
// library does. At least one piece is handed out, empty for an empty entry.
InflateOutcome inflateRaw(const uint8_t* data, size_t size, int method, uint64_t expectedSize, uint32_t expectedCrc,
                          const InflatedPiece& take, size_t step = 256 * 1024);
InflateOutcome inflateRaw(const Zip_Raw_Entry& entry, const InflatedPiece& take, size_t step = 256 * 1024);
// The same inflate and checks straight into `out`, which has room for
// `expectedSize` bytes: no memory is taken, for work on threads that share
// the process's heap with a busy one. On any outcome but `whole` the bytes
// in `out` mean nothing. `reuse`, a raw inflate stream set up by its owner,
// saves making one for each entry.
InflateOutcome inflateRawInto(const uint8_t* data, size_t size, int method, uint64_t expectedSize,
                              uint32_t expectedCrc, uint8_t* out, z_stream_s* reuse = nullptr);
