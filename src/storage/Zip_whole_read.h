// The loop under every read of a whole entry, from an archive or from the
// host's project, and under the copy of an entry's stored bytes: the
// entry's bytes in steps that 32-bit counts carry.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

// Walks `size` bytes in steps of at most `step`: `each(done, count)` takes
// the `count` bytes after the first `done`, and false from it ends the walk
// as failed.
template <class Each>
bool walkInSteps(uint64_t size, int32_t step, Each each)
{
    for (uint64_t done = 0; done < size;) {
        const int32_t count = static_cast<int32_t>(std::min<uint64_t>(size - done, static_cast<uint64_t>(step)));
        if (!each(done, count))
            return false;
        done += static_cast<uint64_t>(count);
    }
    return true;
}

// Reads `size` bytes into `bytes` through `read(buffer, count)`, which gives
// how many arrived. Memory grows with what arrives, not with what the size
// promises, since sizes come from headers that can lie. False (and `bytes`
// emptied) when fewer arrive or no memory can be had for them.
template <class Bytes, class Read>
bool readWholeInSteps(uint64_t size, int32_t step, Bytes& bytes, Read read)
{
    bytes.clear();
    if (size > SIZE_MAX / 2)
        return false;
    try {
        const bool whole = walkInSteps(size, step, [&](uint64_t done, int32_t count) {
            const size_t have = static_cast<size_t>(done);
            bytes.resize(have + static_cast<size_t>(count));
            return read(reinterpret_cast<uint8_t*>(&bytes[have]), count) == count;
        });
        if (!whole) {
            bytes.clear();
            return false;
        }
    } catch (const std::bad_alloc&) {
        Bytes().swap(bytes);
        return false;
    }
    return true;
}
