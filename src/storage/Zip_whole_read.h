// The loop under every read of a whole entry, from an archive or from the
// host's project: the entry's bytes in steps that 32-bit counts carry.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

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
        const size_t whole = static_cast<size_t>(size);
        while (bytes.size() < whole) {
            const size_t have = bytes.size();
            const int32_t wanted = static_cast<int32_t>(std::min<size_t>(whole - have, static_cast<size_t>(step)));
            bytes.resize(have + static_cast<size_t>(wanted));
            if (read(reinterpret_cast<uint8_t*>(&bytes[have]), wanted) != wanted) {
                bytes.clear();
                return false;
            }
        }
    } catch (const std::bad_alloc&) {
        Bytes().swap(bytes);
        return false;
    }
    return true;
}
