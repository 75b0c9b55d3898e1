#include "platform/png/Png_codec.h"

#include "platform/png/Png_image.h"

#include <png.h>
#include <zlib.h>

#include <cstring>
#include <new>
#include <vector>

namespace png {

namespace {

// Thrown out of the library in place of its long jump: it is built to let
// exceptions unwind through its frames.
struct Refused {};

[[noreturn]] void refuse(png_structp, png_const_charp) { throw Refused{}; }

void ignoreWarning(png_structp, png_const_charp) {}

// Past the second last row a sound stream holds the last row, which no
// writer packs into more than twice its own size, then its end: a few
// bytes, and no more than a writer's empty flush blocks. Anything longer is
// data beyond the rows, refused before it is inflated.
constexpr size_t kMostBytesOfTheEnd = 4096;

// The picture data's chunk type as libpng reports the chunk it reads.
constexpr png_uint_32 kDataChunk = png_uint_32('I') << 24 | png_uint_32('D') << 16 | png_uint_32('A') << 8 | 'T';

// The bytes libpng reads, from memory.
struct Source {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool lastRow = false;
    size_t mostForLastRow = 0;
    size_t readForLastRow = 0;
};

void readFrom(png_structp png, png_bytep out, size_t length)
{
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (length > source->size - source->at)
        png_error(png, "cut short");
    if (source->lastRow && png_get_io_chunk_type(png) == kDataChunk &&
        (png_get_io_state(png) & PNG_IO_CHUNK_DATA) != 0) {
        source->readForLastRow += length;
        if (source->readForLastRow > source->mostForLastRow)
            png_error(png, "picture data beyond the rows");
    }
    std::memcpy(out, source->data + source->at, length);
    source->at += length;
}

class ReadStruct {
public:
    ReadStruct()
    {
        m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, refuse, ignoreWarning);
        if (m_png)
            m_info = png_create_info_struct(m_png);
        if (!m_png || !m_info)
            throw Refused{};
    }
    ~ReadStruct() { png_destroy_read_struct(&m_png, &m_info, nullptr); }
    ReadStruct(const ReadStruct&) = delete;
    ReadStruct& operator=(const ReadStruct&) = delete;

    png_structp png() const { return m_png; }
    png_infop info() const { return m_info; }

private:
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
};

// What a picture may make libpng allocate: its sides within our limits, a
// chunk no longer than the bytes that hold it, and no ancillary chunk kept
// (their colour spaces and texts are not shown; a transparent colour is
// read all the same).
void limit(png_structp png, size_t size)
{
    png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
    png_set_chunk_malloc_max(png, size);
    png_set_chunk_cache_max(png, 16);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    // Checksums are not looked at: the stream's own check covers the rows.
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
}

// Every form to 8-bit blue, green, red and alpha bytes: 0xAARRGGBB read as
// a little-endian word.
void toBgra(png_structp png)
{
    png_set_expand(png); // a palette to its colours, fewer than 8 bits to 8, a transparent colour to alpha
    png_set_strip_16(png); // the high byte, as other readers take it
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
}

void premultiply(uint32_t* row, size_t width)
{
    for (size_t x = 0; x < width; ++x) {
        const uint32_t pixel = row[x], a = pixel >> 24;
        if (a == 255)
            continue;
        auto channel = [&](int shift) { return (((pixel >> shift) & 0xFF) * a + 127) / 255 << shift; };
        row[x] = (a << 24) | channel(16) | channel(8) | channel(0);
    }
}

// libpng reads what follows the rows within its call for the last row, and
// there only warns about data beyond them: from that call on, such data
// refuses the picture, and no more of it is read than the last row needs.
void lastRowComing(png_structp png, Source& source, size_t rowBytes)
{
    source.lastRow = true;
    source.mostForLastRow = 2 * rowBytes + kMostBytesOfTheEnd;
    png_set_benign_errors(png, 0);
}

void readRows(ReadStruct& reader, Source& source, const std::function<void(const uint32_t* row)>& row)
{
    png_structp png = reader.png();
    if (row)
        toBgra(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, reader.info());
    const uint32_t width = png_get_image_width(png, reader.info());
    const uint32_t height = png_get_image_height(png, reader.info());
    const size_t rowBytes = png_get_rowbytes(png, reader.info());
    auto isLast = [&](int pass, uint32_t y) { return pass == passes - 1 && y == height - 1; };
    if (!row) {
        std::vector<png_byte> scratch(rowBytes);
        for (int pass = 0; pass < passes; ++pass)
            for (uint32_t y = 0; y < height; ++y) {
                if (isLast(pass, y))
                    lastRowComing(png, source, rowBytes);
                png_read_row(png, scratch.data(), nullptr);
            }
        return;
    }
    // The passes of an interlaced picture each fill part of every row.
    std::vector<uint32_t> rows(size_t(width) * (passes > 1 ? height : 1));
    for (int pass = 0; pass < passes; ++pass)
        for (uint32_t y = 0; y < height; ++y) {
            uint32_t* line = rows.data() + (passes > 1 ? size_t(y) * width : 0);
            if (isLast(pass, y))
                lastRowComing(png, source, rowBytes);
            png_read_row(png, reinterpret_cast<png_bytep>(line), nullptr);
            if (passes == 1) {
                premultiply(line, width);
                row(line);
            }
        }
    if (passes > 1)
        for (uint32_t y = 0; y < height; ++y) {
            uint32_t* line = rows.data() + size_t(y) * width;
            premultiply(line, width);
            row(line);
        }
}

// Each pass's rows as they are read, placed by the pass's geometry; a
// plain picture is its one pass.
void readPasses(ReadStruct& reader, Source& source, const PngPassRow& pixels)
{
    png_structp png = reader.png();
    toBgra(png);
    // Without interlace handling libpng hands out each pass's rows as they are.
    png_read_update_info(png, reader.info());
    const uint32_t width = png_get_image_width(png, reader.info());
    const uint32_t height = png_get_image_height(png, reader.info());
    const size_t rowBytes = png_get_rowbytes(png, reader.info());
    const bool interlaced = png_get_interlace_type(png, reader.info()) != PNG_INTERLACE_NONE;
    struct Pass {
        int number;
        uint32_t columns, rows;
    };
    std::vector<Pass> passes;
    if (!interlaced)
        passes.push_back(Pass{0, width, height});
    else
        for (int pass = 0; pass < 7; ++pass)
            if (PNG_PASS_COLS(width, pass) != 0 && PNG_PASS_ROWS(height, pass) != 0) // libpng skips empty passes
                passes.push_back(Pass{pass, PNG_PASS_COLS(width, pass), PNG_PASS_ROWS(height, pass)});
    std::vector<uint32_t> line(rowBytes / 4 + 1);
    for (const Pass& pass : passes) {
        const uint32_t x = interlaced ? PNG_PASS_START_COL(pass.number) : 0;
        const uint32_t step = interlaced ? 1u << PNG_PASS_COL_SHIFT(pass.number) : 1u;
        for (uint32_t r = 0; r < pass.rows; ++r) {
            if (&pass == &passes.back() && r == pass.rows - 1)
                lastRowComing(png, source, rowBytes);
            png_read_row(png, reinterpret_cast<png_bytep>(line.data()), nullptr);
            premultiply(line.data(), pass.columns);
            pixels(interlaced ? PNG_ROW_FROM_PASS_ROW(r, pass.number) : r, x, step, line.data(), pass.columns);
        }
    }
}

// The output of the encoder, appended to a vector.
void writeTo(png_structp png, png_bytep data, size_t length)
{
    auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

void flushNothing(png_structp) {}

class WriteStruct {
public:
    WriteStruct()
    {
        m_png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, refuse, ignoreWarning);
        if (m_png)
            m_info = png_create_info_struct(m_png);
        if (!m_png || !m_info)
            throw Refused{};
    }
    ~WriteStruct() { png_destroy_write_struct(&m_png, &m_info); }
    WriteStruct(const WriteStruct&) = delete;
    WriteStruct& operator=(const WriteStruct&) = delete;

    png_structp png() const { return m_png; }
    png_infop info() const { return m_info; }

private:
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
};

} // namespace

namespace {

// Reads the picture's header, then its rows by `readRows`, then its end;
// false on any refusal on the way.
template <typename ReadRows>
bool readPicture(const void* data, size_t size, const ReadRows& readRows)
{
    try {
        ReadStruct reader;
        Source source{static_cast<const uint8_t*>(data), size};
        png_set_read_fn(reader.png(), &source, readFrom);
        limit(reader.png(), size);
        png_read_info(reader.png(), reader.info());
        readRows(reader, source);
        png_read_end(reader.png(), nullptr);
        return true;
    } catch (const Refused&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace

bool decodePng(const void* data, size_t size, const std::function<void(const uint32_t* row)>& row)
{
    return readPicture(data, size, [&](ReadStruct& reader, Source& source) { readRows(reader, source, row); });
}

bool decodePngPasses(const void* data, size_t size, const PngPassRow& pixels)
{
    return readPicture(data, size, [&](ReadStruct& reader, Source& source) { readPasses(reader, source, pixels); });
}

bool encodePng(int width, int height, bool opaque, const PngRowSource& rowAt, std::vector<uint8_t>& bytes)
{
    if (width <= 0 || height <= 0)
        return false;
    bytes.clear();
    try {
        WriteStruct writer;
        png_structp png = writer.png();
        png_set_write_fn(png, &bytes, writeTo, flushNothing);
        png_set_IHDR(png, writer.info(), uint32_t(width), uint32_t(height), 8,
                     opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
        // One cheap filter for every row, then runs and Huffman codes only:
        // a photo's noise packs no tighter for a search of earlier matches
        // (which costs several times as long), and a drawing's flat areas
        // are runs once filtered.
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
        png_set_compression_level(png, 1);
        png_set_compression_strategy(png, Z_RLE);
        png_write_info(png, writer.info());
        png_set_bgr(png);
        if (opaque)
            png_set_filler(png, 0, PNG_FILLER_AFTER);
        for (int y = 0; y < height; ++y) {
            const uint32_t* row = rowAt(y);
            if (!row)
                throw Refused{};
            png_write_row(png, reinterpret_cast<png_const_bytep>(row));
        }
        png_write_end(png, nullptr);
        return true;
    } catch (const Refused&) {
    } catch (const std::bad_alloc&) {
    }
    bytes.clear();
    return false;
}

} // namespace png
