/*
 * Forwards picture bytes to PngImage and turns missing input or a failed allocation into the same
 * null or empty result as a picture that does not decode, so callers have one failure to handle.
 */
#include "platform/png/Picture_decode.h"

#include <new>

namespace png {

std::unique_ptr<PngImage> decodePicture(const void* data, size_t size, int maxWidth, int maxHeight)
{
    if (!data || size == 0)
        return nullptr;
    try {
        return PngImage::fromBytesFitted(data, size, maxWidth, maxHeight);
    } catch (const std::bad_alloc&) {
        return nullptr; // shown as a picture that does not decode
    }
}

std::vector<uint8_t> fittedPicturePng(const void* data, size_t size, int maxWidth, int maxHeight)
{
    if (!data || size == 0)
        return {};
    try {
        return PngImage::fittedPng(data, size, maxWidth, maxHeight);
    } catch (const std::bad_alloc&) {
        return {}; // stored as a picture that does not decode
    }
}

bool pictureShows(const void* data, size_t size) { return decodePicture(data, size, 1, 1) != nullptr; }

bool editorHolds(const void* data, size_t size)
{
    PictureSides sides;
    // The header check runs first because it fills the sides. Widening before multiplying avoids
    // int overflow; 8000 x 5000 is exactly the limit and still passes.
    return checkPictureHeader(data, size, &sides) == PngFault::none &&
           uint64_t(sides.width) * uint64_t(sides.height) <= kMostEditedPixels;
}

} // namespace png
