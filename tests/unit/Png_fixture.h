// PNG pictures made for tests through GDI+, and a fixture that starts GDI+.
#pragma once

#include "platform/dx/Dx_pack.h"

#include <windows.h>
#include <gdiplus.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

class GdiplusTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { dx::initialize(); }
};

// The bitmap encoded by the GDI+ encoder `format`.
inline std::vector<uint8_t> encodedAs(Gdiplus::Bitmap& bitmap, const CLSID& format)
{
    IStream* stream = nullptr;
    CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    std::vector<uint8_t> bytes;
    if (bitmap.Save(stream, &format, nullptr) == Gdiplus::Ok) {
        STATSTG stat{};
        stream->Stat(&stat, STATFLAG_NONAME);
        bytes.resize(static_cast<size_t>(stat.cbSize.QuadPart));
        LARGE_INTEGER start{};
        stream->Seek(start, STREAM_SEEK_SET, nullptr);
        ULONG read = 0;
        stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    }
    stream->Release();
    return bytes;
}

// A picture of the given size filled with one colour, as a PNG or a JPEG.
inline std::vector<uint8_t> makePicture(int width, int height, Gdiplus::ARGB colour, bool jpeg)
{
    Gdiplus::Bitmap bitmap(width, height, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics canvas(&bitmap);
        Gdiplus::SolidBrush brush{Gdiplus::Color(colour)};
        canvas.FillRectangle(&brush, 0, 0, width, height);
    }
    const CLSID png = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
    const CLSID jpg = {0x557cf401, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
    return encodedAs(bitmap, jpeg ? jpg : png);
}

// A picture of the given size in shades of red that change from pixel to
// pixel: a JPEG of it is mostly scan data, which a cut then falls into.
inline std::vector<uint8_t> makeNoisyPicture(int width, int height, bool jpeg)
{
    Gdiplus::Bitmap bitmap(width, height, PixelFormat32bppARGB);
    uint32_t seed = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            const BYTE red = BYTE(0xC0 + ((seed >> 16) & 0x3F)), other = BYTE((seed >> 24) & 0x1F);
            bitmap.SetPixel(x, y, Gdiplus::Color(0xFF, red, other, other));
        }
    const CLSID png = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
    const CLSID jpg = {0x557cf401, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
    return encodedAs(bitmap, jpeg ? jpg : png);
}

// A PNG of the given size filled with one colour.
inline std::vector<uint8_t> makePng(int width, int height, Gdiplus::ARGB colour = 0xff3366cc)
{
    return makePicture(width, height, colour, false);
}

// The same as a JPEG.
inline std::vector<uint8_t> makeJpeg(int width, int height, Gdiplus::ARGB colour = 0xff3366cc)
{
    return makePicture(width, height, colour, true);
}

// PNG files put together chunk by chunk, for pictures GDI+ would not write.
namespace png_parts {

inline uint32_t crc(const uint8_t* data, size_t size)
{
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < size; ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return c ^ 0xffffffffu;
}

inline void be32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

inline std::vector<uint8_t> signature() { return {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}; }

inline void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    be32(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    be32(out, crc(body.data(), body.size()));
}

inline std::vector<uint8_t> header(uint32_t width, uint32_t height, uint8_t depth = 8, uint8_t colourType = 6,
                                   uint8_t interlace = 0)
{
    std::vector<uint8_t> data;
    be32(data, width);
    be32(data, height);
    data.insert(data.end(), {depth, colourType, 0, 0, interlace});
    return data;
}

inline std::vector<uint8_t> deflated(const std::vector<uint8_t>& raw)
{
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9);
    out.resize(size);
    return out;
}

} // namespace png_parts

// The pixels GDI+ reads from picture bytes, premultiplied 0xAARRGGBB rows
// top first; empty when it reads none. Another reader than ours.
inline std::vector<uint32_t> gdiplusPixels(const std::vector<uint8_t>& bytes, int& width, int& height)
{
    std::vector<uint32_t> pixels;
    width = height = 0;
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)))
        return pixels;
    ULONG written = 0;
    stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    {
        Gdiplus::Bitmap bitmap(stream);
        if (bitmap.GetLastStatus() == Gdiplus::Ok) {
            width = static_cast<int>(bitmap.GetWidth());
            height = static_cast<int>(bitmap.GetHeight());
            pixels.resize(static_cast<size_t>(width) * height);
            Gdiplus::Rect all(0, 0, width, height);
            Gdiplus::BitmapData target{};
            target.Width = static_cast<UINT>(width);
            target.Height = static_cast<UINT>(height);
            target.Stride = width * 4;
            target.PixelFormat = PixelFormat32bppPARGB;
            target.Scan0 = pixels.data();
            if (bitmap.LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                                PixelFormat32bppPARGB, &target) == Gdiplus::Ok)
                bitmap.UnlockBits(&target);
            else
                pixels.clear();
        }
    }
    stream->Release();
    return pixels;
}

// The largest difference of any channel between two pictures' pixels; 256
// when their sizes differ.
inline int worstChannelDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    if (a.size() != b.size())
        return 256;
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8) {
            const int d = int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF);
            worst = std::max(worst, d < 0 ? -d : d);
        }
    return worst;
}

// A whole 1 x 1 grey PNG that decodes, told apart from others by the text
// chunk that carries `tag`.
inline std::string tinyPng(char tag)
{
    std::vector<uint8_t> out = png_parts::signature();
    png_parts::chunk(out, "IHDR", png_parts::header(1, 1, 8, 0));
    png_parts::chunk(out, "tEXt", {'t', 0, static_cast<uint8_t>(tag)});
    png_parts::chunk(out, "IDAT", png_parts::deflated({0, 0x80}));
    png_parts::chunk(out, "IEND", {});
    return std::string(out.begin(), out.end());
}

// A 16 x 16 grey PNG whose picture data stops halfway: chunks and header
// sound, so it passes for a picture until it is decoded.
inline std::vector<uint8_t> pngWithCutData()
{
    const std::vector<uint8_t> rows = png_parts::deflated(std::vector<uint8_t>(16 * 17, 0x80));
    std::vector<uint8_t> out = png_parts::signature();
    png_parts::chunk(out, "IHDR", png_parts::header(16, 16, 8, 0));
    png_parts::chunk(out, "IDAT", std::vector<uint8_t>(rows.begin(), rows.begin() + rows.size() / 2));
    png_parts::chunk(out, "IEND", {});
    return out;
}

// A reddish RGB PNG whose rows are sound but for one with
// filter byte 7, which no PNG filter has; its compressed data inflates to
// exactly the rows, so only a decoder that reads the rows tells.
inline std::vector<uint8_t> pngWithUnknownFilter(uint32_t width = 120, uint32_t height = 80)
{
    std::vector<uint8_t> rows;
    for (uint32_t y = 0; y < height; ++y) {
        rows.push_back(y == height / 2 ? 7 : 0);
        for (uint32_t x = 0; x < width; ++x)
            rows.insert(rows.end(), {0xE0, uint8_t(x * 7), uint8_t(y * 3)});
    }
    std::vector<uint8_t> out = png_parts::signature();
    png_parts::chunk(out, "IHDR", png_parts::header(width, height, 8, 2));
    png_parts::chunk(out, "IDAT", png_parts::deflated(rows));
    png_parts::chunk(out, "IEND", {});
    return out;
}

// A PNG declaring `width` x `height` whose picture data is one short grey
// row: sound chunks in a few bytes.
inline std::vector<uint8_t> pngHeaderAndData(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> out = png_parts::signature();
    png_parts::chunk(out, "IHDR", png_parts::header(width, height));
    png_parts::chunk(out, "IDAT", png_parts::deflated(std::vector<uint8_t>(65, 0x80)));
    png_parts::chunk(out, "IEND", {});
    return out;
}

// A PNG whose header says it is `width` x `height` (zero allowed), with no
// picture data: well-formed chunks, nothing to decode.
inline std::vector<uint8_t> pngHeaderOnly(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> out = png_parts::signature();
    png_parts::chunk(out, "IHDR", png_parts::header(width, height));
    png_parts::chunk(out, "IEND", {});
    return out;
}

// JPEG files changed in place, for pictures GDI+ would not write.
namespace jpeg_parts {

// Where the frame header's length field lies, found by walking the
// segments; 0 when there is none.
inline size_t frameAt(const std::vector<uint8_t>& jpeg)
{
    for (size_t at = 2; at + 4 <= jpeg.size();) {
        const uint8_t code = jpeg[at + 1];
        if (code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC)
            return at + 2;
        at += 2 + (size_t(jpeg[at + 2]) << 8 | jpeg[at + 3]);
    }
    return 0;
}

// Where the first scan's data starts, just after its header; 0 when there
// is no scan.
inline size_t scanDataAt(const std::vector<uint8_t>& jpeg)
{
    for (size_t at = 2; at + 4 <= jpeg.size();) {
        const size_t length = size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
        if (jpeg[at + 1] == 0xDA)
            return at + 2 + length;
        at += 2 + length;
    }
    return 0;
}

// Where each scan's marker lies, in the order of the scans: the segments
// walked, and each scan's data skipped up to the next marker.
inline std::vector<size_t> scanMarkers(const std::vector<uint8_t>& jpeg)
{
    std::vector<size_t> found;
    for (size_t at = 2; at + 4 <= jpeg.size() && jpeg[at + 1] != 0xD9;) {
        const bool scan = jpeg[at + 1] == 0xDA;
        if (scan)
            found.push_back(at);
        at += 2 + (size_t(jpeg[at + 2]) << 8 | jpeg[at + 3]);
        if (!scan)
            continue;
        // Stuffed zeros and restart markers belong to the data.
        auto inData = [&](size_t i) {
            return jpeg[i] != 0xFF || jpeg[i + 1] == 0x00 || (jpeg[i + 1] >= 0xD0 && jpeg[i + 1] <= 0xD7);
        };
        while (at + 1 < jpeg.size() && inData(at))
            ++at;
    }
    return found;
}

// The JPEG with its scan data (up to the end marker) replaced by bytes that
// follow no code: every marker and table as before.
inline std::vector<uint8_t> withGarbageScan(std::vector<uint8_t> jpeg)
{
    uint32_t seed = 777;
    for (size_t at = scanDataAt(jpeg); at + 2 < jpeg.size(); ++at) {
        seed = seed * 1103515245u + 12345u;
        jpeg[at] = uint8_t(seed >> 16);
        if (jpeg[at] == 0xFF)
            jpeg[at] = 0xFE;
    }
    return jpeg;
}

// The JPEG with the sides its frame header declares replaced.
inline std::vector<uint8_t> withDeclaredSides(std::vector<uint8_t> jpeg, uint16_t width, uint16_t height)
{
    const size_t frame = frameAt(jpeg);
    jpeg[frame + 3] = uint8_t(height >> 8);
    jpeg[frame + 4] = uint8_t(height);
    jpeg[frame + 5] = uint8_t(width >> 8);
    jpeg[frame + 6] = uint8_t(width);
    return jpeg;
}

// The JPEG stating `dpi` dots per inch in a JFIF segment right after its
// start: the one it has there changed, else one put in.
inline std::vector<uint8_t> withDpi(std::vector<uint8_t> jpeg, uint8_t dpi)
{
    if (!(jpeg[2] == 0xFF && jpeg[3] == 0xE0))
        jpeg.insert(jpeg.begin() + 2, {0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0});
    jpeg[2 + 11] = 1;
    jpeg[2 + 12] = 0;
    jpeg[2 + 13] = dpi;
    jpeg[2 + 14] = 0;
    jpeg[2 + 15] = dpi;
    return jpeg;
}

// The JPEG with `count` zero bytes before its end marker, as some devices
// pad their files: every scan whole.
inline std::vector<uint8_t> withPaddingBeforeEnd(std::vector<uint8_t> jpeg, size_t count)
{
    jpeg.insert(jpeg.end() - 2, count, 0x00);
    return jpeg;
}

// An arithmetic-coded grey JPEG of the given sides, put together by hand (the
// encoder here codes only Huffman): one scan of a few zero bytes, which the
// decoder reads as flat blocks, then the end marker.
inline std::vector<uint8_t> arithmetic(uint16_t width, uint16_t height)
{
    std::vector<uint8_t> out = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    out.insert(out.end(), 64, 0x01); // a quantisation table of ones
    out.insert(out.end(), {0xFF, 0xC9, 0x00, 0x0B, 0x08, uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8),
                           uint8_t(width), 0x01, 0x01, 0x11, 0x00});
    out.insert(out.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00});
    out.insert(out.end(), 16, 0x00);
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

} // namespace jpeg_parts

