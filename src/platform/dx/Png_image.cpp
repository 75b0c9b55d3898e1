/*
 * Makes PNG-holding images through GDI+ and gives their pixels back. An image keeps only the
 * encoded bytes with its width and height, so premultipliedPixels and stretched decode those bytes
 * again on each call. fromBytes stores the caller's bytes as they came, while the raw-pixel makers
 * and stretched draw or copy into a GDI+ bitmap and pass it to encoded, which compresses it
 * through a memory stream. GDI+ has to be running before these are called. A failed step ends in a
 * null image or an empty pixel vector.
 */
#include "platform/dx/Png_image.h"

#include <windows.h>
#include <gdiplus.h>
#include <shlwapi.h>

#include <cstring>

namespace dx {

namespace {

struct ComRelease {
    void operator()(IUnknown* object) const
    {
        if (object)
            object->Release();
    }
};
using StreamPtr = std::unique_ptr<IStream, ComRelease>;

const CLSID pngEncoder = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};

bool hasPngSignature(const void* data, size_t size)
{
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return data && size >= sizeof signature && std::memcmp(data, signature, sizeof signature) == 0;
}

// Saves into a growing memory stream, then copies the stream into the vector. On a false return
// the vector may already be resized or partly filled, so its contents count only after true.
bool encodePng(Gdiplus::Bitmap& bitmap, std::vector<uint8_t>& bytes)
{
    IStream* raw = nullptr;
    // TRUE ties the memory block to the stream: the last Release frees it, so no early return has
    // to.
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &raw)))
        return false;
    StreamPtr stream(raw);
    if (bitmap.Save(stream.get(), &pngEncoder, nullptr) != Gdiplus::Ok)
        return false;
    STATSTG stat{};
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)))
        return false;
    bytes.resize(static_cast<size_t>(stat.cbSize.QuadPart));
    // Saving moved the stream's position, so it goes back to the start or the read would not begin
    // at the signature.
    LARGE_INTEGER start{};
    if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr)))
        return false;
    ULONG read = 0;
    if (FAILED(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read)) || read != bytes.size())
        return false;
    return true;
}

} // namespace

// The signature check keeps out the other formats GDI+ would open, and the size limit keeps the
// cast to UINT exact. The bitmap serves only to prove the bytes open and to tell the sides.
std::unique_ptr<PngImage> PngImage::fromBytes(const void* data, size_t size)
{
    if (!hasPngSignature(data, size) || size > 0x7fffffff)
        return nullptr;
    StreamPtr stream(SHCreateMemStream(static_cast<const BYTE*>(data), static_cast<UINT>(size)));
    if (!stream)
        return nullptr;
    // GDI+ may read from the stream as long as the bitmap lives, so the stream is declared first
    // and destroyed last.
    Gdiplus::Bitmap bitmap(stream.get());
    if (bitmap.GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    const int width = static_cast<int>(bitmap.GetWidth());
    const int height = static_cast<int>(bitmap.GetHeight());
    if (width <= 0 || height <= 0)
        return nullptr;
    std::unique_ptr<PngImage> image(new PngImage);
    const auto* first = static_cast<const uint8_t*>(data);
    image->m_bytes.assign(first, first + size);
    image->m_width = width;
    image->m_height = height;
    return image;
}

// The sides are stored as given, not read from the bitmap, so the caller must pass the bitmap's
// own.
std::unique_ptr<PngImage> PngImage::encoded(Gdiplus::Bitmap& bitmap, int width, int height)
{
    std::unique_ptr<PngImage> image(new PngImage);
    if (!encodePng(bitmap, image->m_bytes))
        return nullptr;
    image->m_width = width;
    image->m_height = height;
    return image;
}

std::unique_ptr<PngImage> PngImage::fromBottomUpRgb(const uint8_t* pixels, int width, int height)
{
    if (!pixels || width <= 0 || height <= 0)
        return nullptr;
    Gdiplus::Bitmap bitmap(width, height, PixelFormat24bppRGB);
    if (bitmap.GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    Gdiplus::Rect all(0, 0, width, height);
    Gdiplus::BitmapData locked{};
    if (bitmap.LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat24bppRGB, &locked) != Gdiplus::Ok)
        return nullptr;
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    for (int row = 0; row < height; ++row) {
        // Source rows are packed without padding and start with the lowest. At width 5 a source
        // row takes 15 bytes and a locked one 16; at height 4, source row 0 lands in bitmap row 3.
        const uint8_t* source = pixels + static_cast<size_t>(row) * rowBytes;
        // The bitmap's rows run top-down at its own stride, blue first.
        auto* target = static_cast<uint8_t*>(locked.Scan0) +
                       static_cast<ptrdiff_t>(height - 1 - row) * static_cast<ptrdiff_t>(locked.Stride);
        for (size_t x = 0; x < rowBytes; x += 3) {
            target[x] = source[x + 2];
            target[x + 1] = source[x + 1];
            target[x + 2] = source[x];
        }
    }
    // Unlocking hands the written pixels to the bitmap, so it must come before encoding.
    if (bitmap.UnlockBits(&locked) != Gdiplus::Ok)
        return nullptr;
    return encoded(bitmap, width, height);
}

std::unique_ptr<PngImage> PngImage::fromTopDownPixels(const uint32_t* pixels, int width, int height)
{
    if (!pixels || width <= 0 || height <= 0)
        return nullptr;
    // The bitmap works directly on the caller's pixels without copying them, so they must stay
    // valid until encoded returns. This format ignores the fourth byte, so the result is opaque
    // whatever alpha the pixels carry.
    Gdiplus::Bitmap bitmap(width, height, width * 4, PixelFormat32bppRGB,
                           reinterpret_cast<BYTE*>(const_cast<uint32_t*>(pixels)));
    if (bitmap.GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    return encoded(bitmap, width, height);
}

std::vector<uint32_t> PngImage::premultipliedPixels() const
{
    std::vector<uint32_t> pixels;
    StreamPtr stream(SHCreateMemStream(m_bytes.data(), static_cast<UINT>(m_bytes.size())));
    if (!stream)
        return pixels;
    Gdiplus::Bitmap bitmap(stream.get());
    if (bitmap.GetLastStatus() != Gdiplus::Ok)
        return pixels;
    pixels.resize(static_cast<size_t>(m_width) * m_height);
    Gdiplus::Rect all(0, 0, m_width, m_height);
    // With the user buffer flag GDI+ converts straight into the vector, which must already have
    // its full size. Rows are packed: a width of 3 gives a stride of 12 bytes.
    Gdiplus::BitmapData target{};
    target.Width = static_cast<UINT>(m_width);
    target.Height = static_cast<UINT>(m_height);
    target.Stride = m_width * 4;
    target.PixelFormat = PixelFormat32bppPARGB;
    target.Scan0 = pixels.data();
    if (bitmap.LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf, PixelFormat32bppPARGB,
                        &target) != Gdiplus::Ok) {
        pixels.clear();
        return pixels;
    }
    bitmap.UnlockBits(&target);
    return pixels;
}

// Fills exactly the given size, without keeping the proportions, and leaves this image unchanged.
std::unique_ptr<PngImage> PngImage::stretched(int width, int height) const
{
    if (width <= 0 || height <= 0)
        return nullptr;
    StreamPtr stream(SHCreateMemStream(m_bytes.data(), static_cast<UINT>(m_bytes.size())));
    if (!stream)
        return nullptr;
    Gdiplus::Bitmap source(stream.get());
    if (source.GetLastStatus() != Gdiplus::Ok)
        return nullptr;

    Gdiplus::Bitmap target(width, height, PixelFormat32bppARGB);
    if (target.GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    {
        // The inner scope ends the Graphics before the target is encoded, so no drawing is still
        // pending on it.
        Gdiplus::Graphics canvas(&target);
        if (canvas.GetLastStatus() != Gdiplus::Ok)
            return nullptr;
        canvas.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        canvas.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        if (canvas.DrawImage(&source, Gdiplus::Rect(0, 0, width, height)) != Gdiplus::Ok)
            return nullptr;
    }
    return encoded(target, width, height);
}

} // namespace dx
