#include "platform/png/Jpeg_frame.h"

namespace png {

namespace {

uint32_t bigEndian16(const uint8_t* bytes) { return (uint32_t(bytes[0]) << 8) | bytes[1]; }

// The start-of-frame markers C0 to CF, except those the same range gives to
// the Huffman tables (C4), an extension (C8) and arithmetic conditioning (CC).
bool startsFrame(uint8_t code) { return (code & 0xF0) == 0xC0 && code != 0xC4 && code != 0xC8 && code != 0xCC; }

// Markers that stand alone, without a length: restarts and TEM.
bool standsAlone(uint8_t code) { return (code >= 0xD0 && code <= 0xD7) || code == 0x01; }

PngFault frameSides(const uint8_t* body, uint32_t length, PictureSides& sides)
{
    // Length, precision, height, width, component count, three bytes a component.
    if (length < 8 || length < 8 + 3 * uint32_t(body[7]))
        return PngFault::badStructure;
    const uint32_t height = bigEndian16(body + 3), width = bigEndian16(body + 5);
    if (width == 0 || height == 0 || body[7] == 0)
        return PngFault::badHeader;
    if (width > kMaxPngSide || height > kMaxPngSide || uint64_t(width) * height * 4 > kMaxPngPixelBytes)
        return PngFault::tooLarge;
    sides.width = static_cast<int>(width);
    sides.height = static_cast<int>(height);
    return PngFault::none;
}

} // namespace

bool hasJpegSignature(const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    return data && size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

PngFault readJpegFrame(const void* data, size_t size, PictureSides& sides)
{
    if (!hasJpegSignature(data, size))
        return PngFault::notPicture;
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t at = 2;
    for (;;) {
        if (at >= size || bytes[at] != 0xFF)
            return PngFault::badStructure;
        while (at < size && bytes[at] == 0xFF) // fill bytes may precede a marker
            ++at;
        if (at >= size)
            return PngFault::badStructure;
        const uint8_t code = bytes[at++];
        if (standsAlone(code))
            continue;
        // A second start, the end or the scan before any frame: no picture.
        if (code == 0x00 || code == 0xD8 || code == 0xD9 || code == 0xDA)
            return PngFault::badStructure;
        if (size - at < 2)
            return PngFault::badStructure;
        const uint32_t length = bigEndian16(bytes + at);
        if (length < 2 || size - at < length)
            return PngFault::badStructure;
        if (startsFrame(code))
            return frameSides(bytes + at, length, sides);
        at += length;
    }
}

} // namespace png
