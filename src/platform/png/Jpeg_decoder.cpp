#include "platform/png/Jpeg_decoder.h"

#include "platform/png/Png_image.h"

#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <new>
#include <vector>

namespace png {

namespace {

// Thrown out of the library in place of its long jump: it is built to let
// exceptions unwind through its frames.
struct Refused {};

void refuse(j_common_ptr) { throw Refused{}; }

// What the warnings told while the picture was read.
struct Errors : jpeg_error_mgr {
    // Bytes that should have come later were missing: only the end marker
    // may be, and only once every scanline is read.
    bool endMissing = false;
};

// Bytes discarded before the end marker that are only padding: zeros or
// fill, as some devices write after the last scan. The library points just
// past them when it warns.
bool paddingBeforeEnd(j_common_ptr common)
{
    const int discarded = common->err->msg_parm.i[0], marker = common->err->msg_parm.i[1];
    const jpeg_source_mgr* source = reinterpret_cast<j_decompress_ptr>(common)->src;
    if (marker != 0xD9 || discarded <= 0 || !source)
        return false;
    const JOCTET* end = source->next_input_byte;
    return std::all_of(end - discarded, end, [](JOCTET b) { return b == 0x00 || b == 0xFF; });
}

// Warnings about the picture data refuse it: corrupt data, a bad code, a
// broken progression, data that runs short inside a scan, bytes left over
// where a marker belongs (garbage for data can decode without a bad code,
// and then leaves some). Two that real devices cause on sound pictures do
// not: padding before the end marker, and a file that stops where only its
// end marker is missing (judged once the rows are read). Those about the
// metadata do not either.
void warn(j_common_ptr common, int level)
{
    if (level >= 0)
        return; // trace messages
    switch (common->err->msg_code) {
    case JWRN_ADOBE_XFORM:
    case JWRN_BOGUS_ICC:
    case JWRN_JFIF_MAJOR:
        return;
    case JWRN_EXTRANEOUS_DATA:
        if (paddingBeforeEnd(common))
            return;
        throw Refused{};
    case JWRN_JPEG_EOF:
        static_cast<Errors*>(common->err)->endMissing = true;
        return;
    default:
        throw Refused{};
    }
}

// Whether the scans read brought every coefficient of every component to
// its full precision: the last refinement of each is in.
bool everyCoefficientRefined(const jpeg_decompress_struct& info)
{
    if (!info.coef_bits)
        return false;
    for (int c = 0; c < info.num_components; ++c)
        for (int k = 0; k < DCTSIZE2; ++k)
            if (info.coef_bits[c][k] != 0)
                return false;
    return true;
}

// A file that ends early is whole only when its scans were read to their
// last block without running short (which the decoder warns of
// separately) and none is missing: a sequential picture's one scan held
// every component, a progressive one's scans refined every coefficient to
// the end (it may have stopped right after an earlier scan). Huffman codes
// only: an arithmetic decoder fills a short scan in silently.
bool wholeWithoutEnd(const jpeg_decompress_struct& info)
{
    if (info.arith_code || info.output_scanline != info.output_height)
        return false;
    if (info.progressive_mode)
        return everyCoefficientRefined(info);
    return info.input_scan_number == 1 && info.comps_in_scan == info.num_components;
}

// Each block of a Huffman-coded picture takes at least one bit of the
// coded data (its DC difference), so bytes that cannot hold that many bits
// are no picture of the sides they declare; the decoder would only fill
// them in. Arithmetic coding can code a flat block in a small part of a
// bit; a picture is taken while its blocks average at least an eighth of a
// bit each, far below what any photo or capture needs, so that a few bytes
// declaring millions of pixels are refused before any is decoded.
bool blocksFit(const jpeg_decompress_struct& info, size_t size)
{
    uint64_t blocks = 0;
    for (int c = 0; c < info.num_components; ++c)
        blocks += uint64_t(info.comp_info[c].width_in_blocks) * info.comp_info[c].height_in_blocks;
    return blocks <= uint64_t(size) * (info.arith_code ? 64 : 8);
}

// What the library may take for a picture held whole in memory (a
// progressive one's coefficients, 128 bytes a block): as much as its
// bytes can stand for, never less than a plain photo needs.
long memoryFor(size_t size)
{
    const uint64_t most = std::max<uint64_t>(uint64_t(64) << 20, uint64_t(size) * 1024);
    return static_cast<long>(std::min<uint64_t>(most, 0x7fffffff));
}

// The smallest of 1/8, 2/8, 4/8 and 8/8 whose result covers the size.
void chooseScale(jpeg_decompress_struct& info, int minWidth, int minHeight)
{
    info.scale_denom = 8;
    for (const unsigned eighths : {1u, 2u, 4u, 8u}) {
        info.scale_num = eighths;
        jpeg_calc_output_dimensions(&info);
        const bool covers = minWidth > 0 && minHeight > 0 && info.output_width >= unsigned(minWidth) &&
                            info.output_height >= unsigned(minHeight);
        if (covers)
            return;
    }
}

uint32_t fromCmyk(const uint8_t* p, bool inverted)
{
    // Adobe's writers store the inks inverted, and say so by their marker.
    const uint32_t c = inverted ? p[0] : 255 - p[0], m = inverted ? p[1] : 255 - p[1],
                   y = inverted ? p[2] : 255 - p[2], k = inverted ? p[3] : 255 - p[3];
    return 0xFF000000u | ((c * k + 127) / 255) << 16 | ((m * k + 127) / 255) << 8 | ((y * k + 127) / 255);
}

// Ends the decompressor on every way out.
struct Decompressor {
    jpeg_decompress_struct info{};
    Errors errors{};
    Decompressor()
    {
        info.err = jpeg_std_error(&errors);
        errors.error_exit = refuse;
        errors.emit_message = warn;
    }
    ~Decompressor() { jpeg_destroy_decompress(&info); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
};

bool decode(jpeg_decompress_struct& info, const void* data, size_t size, int minWidth, int minHeight,
            const JpegOutput& output)
{
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, static_cast<const unsigned char*>(data), static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        return false;
    if (info.image_width > kMaxPngSide || info.image_height > kMaxPngSide ||
        uint64_t(info.image_width) * info.image_height * 4 > kMaxPngPixelBytes || !blocksFit(info, size))
        return false;
    info.mem->max_memory_to_use = memoryFor(size);
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    chooseScale(info, minWidth, minHeight);
    jpeg_start_decompress(&info);
    const int width = static_cast<int>(info.output_width), height = static_cast<int>(info.output_height);
    if (output.begin && !output.begin(width, height))
        return false;
    // Four bytes a pixel either way: blue, green, red, opaque; or the inks.
    std::vector<uint32_t> samples(static_cast<size_t>(width)), row(cmyk ? samples.size() : 0);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {reinterpret_cast<JSAMPLE*>(samples.data())};
        jpeg_read_scanlines(&info, rows, 1);
        if (!output.row)
            continue;
        if (cmyk) {
            const auto* inks = reinterpret_cast<const uint8_t*>(samples.data());
            for (int x = 0; x < width; ++x)
                row[size_t(x)] = fromCmyk(inks + 4 * size_t(x), info.saw_Adobe_marker);
        }
        output.row(cmyk ? row.data() : samples.data());
    }
    // A missing end marker is told while the last rows are read ahead.
    if (static_cast<Errors*>(info.err)->endMissing && !wholeWithoutEnd(info))
        return false;
    jpeg_finish_decompress(&info);
    return true;
}

} // namespace

bool decodeJpeg(const void* data, size_t size, int minWidth, int minHeight, const JpegOutput& output)
{
    if (!data || size < 4 || size > 0x7fffffff)
        return false;
    try {
        Decompressor decompressor;
        return decode(decompressor.info, data, size, minWidth, minHeight, output);
    } catch (const Refused&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace png
