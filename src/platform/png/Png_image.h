// A picture kept as its encoded bytes (PNG, or JPEG as other tools' archives
// hold it, whatever the entry's name), decoded when needed; or, when made by
// drawing (stretched), kept as its decoded pixels and encoded as PNG only when
// its bytes are asked for. A JPEG decodes through libjpeg (Jpeg_decoder.h), a
// PNG through libpng (Png_codec.h), which also writes the PNG bytes; drawing
// goes through GDI+, which must have been started (dx::initialize).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Gdiplus {
class Bitmap;
}

namespace png {

// The limits a picture must keep before any decoder sees it.
constexpr uint32_t kMaxPngSide = 16384;
constexpr uint64_t kMaxPngPixelBytes = 256ull << 20; // at four bytes a pixel, as decoded

// Why PNG bytes were refused.
enum class PngFault {
    none,
    notPng,        // no PNG signature
    notPicture,    // neither a PNG nor a JPEG signature
    badStructure,  // a chunk runs past the end, a length is out of range, chunks out of order, no end chunk
    badHeader,     // an impossible header: zero side, unknown depth or colour type
    tooLarge,      // a side or the pixel count above the limits
    badPictureData // the compressed picture data does not inflate to exactly the declared size
};

// Checks PNG bytes without decoding them: the signature, every chunk's
// length and order, the header against the limits. With `inflateData` the
// picture data is also inflated into a small scratch buffer, and stops as
// soon as it yields more than the header declares, so that neither a bomb
// nor a cut stream reaches a decoder. Chunk checksums are not looked at.
PngFault checkPng(const void* data, size_t size, bool inflateData);

// What picture bytes hold, told by their signature.
enum class PictureFormat { unknown, png, jpeg };
PictureFormat pictureFormat(const void* data, size_t size);

struct PictureSides {
    int width = 0;
    int height = 0;
};

// Checks picture bytes as the decoders do before they start: a PNG as
// checkPng does, a JPEG by its segments up to the frame header, whose sides
// keep the same limits; notPicture for bytes that are neither. The sides go
// to `sides` when the check passes.
PngFault checkPicture(const void* data, size_t size, bool inflateData, PictureSides* sides = nullptr);
// The same for the header alone (a PNG's signature and header chunk, a
// JPEG's segments up to its frame header), for a caller that asks for every
// picture of a list; what follows the header may still turn out damaged.
PngFault checkPictureHeader(const void* data, size_t size, PictureSides* sides = nullptr);
// Whether the bytes hold a picture that decodes whole: a PNG whose picture
// data inflates to exactly its rows and whose every row's filter is known
// (the decode that draws it, without its pixels), a JPEG whose every scan
// decodes to the end without running short or meeting corrupt data. Sound structure alone
// is not enough: a picture cut short after its header, or with garbage for
// its data, passes checkPicture and still shows nothing.
bool pictureDecodes(const void* data, size_t size);
// How many times this thread decoded picture data so far, by any entry
// below: the window's thread leaves large pictures to a decoder's thread.
uint64_t decodesOnThisThread();
// A short English text for the fault, for the debug output.
const char* pngFaultText(PngFault fault);

class PngImage {
public:
    // A picture from PNG or JPEG bytes; null when the bytes fail checkPicture
    // (PNG data inflated), do not decode whole to the sides their header
    // declares, or when the picture has no width or no height. A refusal is
    // written to the debug output.
    static std::unique_ptr<PngImage> fromBytes(const void* data, size_t size);
    // The same, with the pixels the check decoded kept, for a caller that
    // draws the picture at once: premultipliedPixels then decodes nothing.
    // dropPixels lets them go again, the bytes staying.
    static std::unique_ptr<PngImage> fromBytesDecoded(const void* data, size_t size);
    // The bytes kept, not decoded: for a caller that draws the picture only
    // through fitted, at the size it shows it, and copes with a picture that
    // turns out not to decode then. Null when the structure or the header is
    // not sound (checkPicture without inflating).
    static std::unique_ptr<PngImage> fromBytesUndecoded(const void* data, size_t size);
    // The same over bytes shared with their owner, without a copy; they must
    // never change while shared (as a memory stream's shared() are not).
    static std::unique_ptr<PngImage> fromBytesUndecoded(std::shared_ptr<const std::vector<uint8_t>> bytes);
    void dropPixels();
    // The picture decoded straight to the size it is shown at: fitted into
    // maxWidth x maxHeight with its proportions, touching two sides of the
    // box. A larger PNG or JPEG is shrunk as it is decoded, each pixel the mean
    // of the pixels it covers, the full-size picture never held (a PNG's few
    // rows, an interlaced one's passes summed into the cells they fall in
    // unless shown at nearly its size; a JPEG decoded at 1/2, 1/4 or 1/8 of
    // its size where that covers the box); a smaller one is enlarged
    // by linear interpolation. Kept decoded, without its bytes. Null as for
    // fromBytes, or when a side of the box is not positive.
    static std::unique_ptr<PngImage> fromBytesFitted(const void* data, size_t size, int maxWidth, int maxHeight);
    // The PNG bytes of what fromBytesFitted makes, for a caller that stores
    // them: a JPEG's rows are encoded on this thread as another decodes
    // them. Empty when the bytes do not decode whole.
    static std::vector<uint8_t> fittedPng(const void* data, size_t size, int maxWidth, int maxHeight);
    // This picture as fromBytesFitted makes it: from the bytes, or from the
    // pixels of a picture kept decoded. Safe on any thread for a picture no
    // other thread changes.
    std::unique_ptr<PngImage> fitted(int maxWidth, int maxHeight) const;
    // The size fromBytesFitted makes of a picture of that size.
    static void fittedSize(int width, int height, int maxWidth, int maxHeight, int& fittedWidth, int& fittedHeight);
    // A picture encoded from rows of red, green and blue bytes, three per
    // pixel without row padding, the first row being the bottom one (as 3-D
    // renderers hand them out); null when a side is not positive or the
    // encoding fails.
    static std::unique_ptr<PngImage> fromBottomUpRgb(const uint8_t* pixels, int width, int height);

    // A picture encoded from 32-bit pixels (0x00RRGGBB, the alpha byte
    // ignored), rows top first without padding; null when a side is not
    // positive or the encoding fails.
    static std::unique_ptr<PngImage> fromTopDownPixels(const uint32_t* pixels, int width, int height);

    // A picture encoded from a GDI+ bitmap; null when the encoding fails.
    static std::unique_ptr<PngImage> fromBitmap(Gdiplus::Bitmap& bitmap);

    int width() const { return m_width; }
    // Made by drawing and kept as its pixels: bytes() would encode it.
    bool keptDecoded() const { return (!m_bytes || m_bytes->empty()) && !m_pixels.empty(); }
    int height() const { return m_height; }
    // The encoded picture; a picture kept decoded is encoded on the first
    // call (empty when that fails).
    const std::vector<uint8_t>& bytes() const;
    // The same bytes, to hand to another thread without a copy; null when
    // there are none.
    const std::shared_ptr<const std::vector<uint8_t>>& sharedBytes() const;
    // Tells this picture from every other made in the process, even one
    // made later at the same address: a key for caches of derived pictures.
    uint64_t serial() const { return m_serial; }

    // The picture drawn stretched into a new one of the given size with an
    // alpha channel, at full opacity, kept decoded; null when either side is
    // not positive or the drawing fails.
    std::unique_ptr<PngImage> stretched(int width, int height) const;

    // The pixels as 0xAARRGGBB with red, green and blue multiplied by alpha,
    // rows top first; empty when the bytes do not decode.
    std::vector<uint32_t> premultipliedPixels() const;
    // The same pixels without a copy, for a picture kept decoded; null for
    // one kept as its bytes.
    const uint32_t* keptPixels() const { return m_pixels.empty() ? nullptr : m_pixels.data(); }

private:
    PngImage();
    // A picture kept as the PNG bytes just encoded; null for none.
    static std::unique_ptr<PngImage> ofEncoded(std::vector<uint8_t> bytes, int width, int height);
    static std::unique_ptr<PngImage> fromPremultiplied(const uint32_t* pixels, int width, int height);
    static std::unique_ptr<PngImage> decoded(const void* data, size_t size, bool keepPixels);

    // Never changed once set: several pictures and threads may share them.
    mutable std::shared_ptr<const std::vector<uint8_t>> m_bytes;
    // Premultiplied, rows top first; empty for a picture kept encoded.
    std::vector<uint32_t> m_pixels;
    int m_width = 0;
    int m_height = 0;
    uint64_t m_serial = 0;
};

} // namespace png
