// JPEG pictures decoded through libjpeg-turbo, row by row, at the smallest
// of full, half, quarter and eighth size (scaled in the DCT domain, each
// cheaper than the one before) that still covers the size asked for. A
// picture counts as decoded only when every scan is read to its end: data
// that runs short or is corrupt anywhere refuses it, however far it got; a
// missing end marker alone does not, once every scan is in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace png {

struct JpegOutput {
    // Told the size the rows will have, before the first; false stops the
    // decode (as a refusal).
    std::function<bool(int width, int height)> begin;
    // Each row, top first, as opaque 0xFFRRGGBB; may be empty to decode only.
    std::function<void(const uint32_t* row)> row;
};

// Decodes the JPEG at the smallest scale whose result is at least
// minWidth x minHeight, full size when either is not positive. False when
// the bytes are no JPEG the decoder takes, declare more blocks than their
// entropy-coded data can hold, run short, or carry corrupt data.
bool decodeJpeg(const void* data, size_t size, int minWidth, int minHeight, const JpegOutput& output);

} // namespace png
