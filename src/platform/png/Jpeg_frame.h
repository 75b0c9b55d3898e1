// The frame header of a JPEG picture, found by walking its segments from the
// start of the file: the sides it declares are known before any decoder
// allocates for them.
#pragma once

#include "platform/png/Png_image.h"

#include <cstddef>
#include <cstdint>

namespace png {

// Whether the bytes start as every JPEG file does (start of image, then a marker).
bool hasJpegSignature(const void* data, size_t size);

// The sides of the first frame, checked against the PNG limits: notPicture
// without the signature, badStructure when a segment runs past the end or
// the scan starts before any frame, badHeader for a side of zero (left to a
// later line count, which no decoder here takes), tooLarge past the limits.
PngFault readJpegFrame(const void* data, size_t size, PictureSides& sides);

} // namespace png
