#include "platform/png/Png_image.h"

#include "platform/png/Jpeg_decoder.h"
#include "platform/png/Jpeg_frame.h"
#include "platform/png/Png_codec.h"

#include <windows.h>
#include <gdiplus.h>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>

namespace png {

namespace {

bool hasPngSignature(const void* data, size_t size)
{
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return data && size >= sizeof signature && std::memcmp(data, signature, sizeof signature) == 0;
}

uint32_t bigEndian32(const uint8_t* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}

bool isChunkType(const uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

bool isLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

struct PngHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t bitDepth = 0;
    uint8_t colourType = 0;
    bool interlaced = false;
};

uint32_t samplesPerPixel(uint8_t colourType)
{
    switch (colourType) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 1;
    case 4: return 2;
    case 6: return 4;
    default: return 0;
    }
}

bool validDepth(uint8_t colourType, uint8_t depth)
{
    switch (colourType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6: return depth == 8 || depth == 16;
    default: return false;
    }
}

PngFault readHeader(const uint8_t* body, uint32_t length, PngHeader& header)
{
    if (length != 13)
        return PngFault::badStructure;
    header.width = bigEndian32(body);
    header.height = bigEndian32(body + 4);
    header.bitDepth = body[8];
    header.colourType = body[9];
    const uint8_t compression = body[10], filter = body[11], interlace = body[12];
    header.interlaced = interlace == 1;
    if (header.width == 0 || header.height == 0 || !validDepth(header.colourType, header.bitDepth) ||
        compression != 0 || filter != 0 || interlace > 1)
        return PngFault::badHeader;
    if (header.width > kMaxPngSide || header.height > kMaxPngSide ||
        uint64_t(header.width) * header.height * 4 > kMaxPngPixelBytes)
        return PngFault::tooLarge;
    return PngFault::none;
}

// The most a deflate stream inflates to per byte: a match of 258 bytes in
// two bits.
constexpr uint64_t kMostInflatedPerByte = 1032;

// The filtered rows of a picture of that size: a filter byte, then the packed samples.
uint64_t rowsSize(uint64_t width, uint64_t height, uint64_t bitsPerPixel)
{
    if (width == 0 || height == 0)
        return 0;
    return height * (1 + (width * bitsPerPixel + 7) / 8);
}

// What the picture data inflates to, by the header; Adam7 stores seven sub-pictures.
uint64_t inflatedSize(const PngHeader& header)
{
    const uint64_t bits = uint64_t(samplesPerPixel(header.colourType)) * header.bitDepth;
    if (!header.interlaced)
        return rowsSize(header.width, header.height, bits);
    static const int start[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
    static const int step[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
    uint64_t total = 0;
    for (int pass = 0; pass < 7; ++pass) {
        const uint64_t columns = (header.width + step[pass][0] - 1 - start[pass][0]) / step[pass][0];
        const uint64_t rows = (header.height + step[pass][1] - 1 - start[pass][1]) / step[pass][1];
        total += rowsSize(header.width > uint32_t(start[pass][0]) ? columns : 0,
                          header.height > uint32_t(start[pass][1]) ? rows : 0, bits);
    }
    return total;
}

// Inflates the picture data piece by piece into a scratch buffer that is
// thrown away; stops at the first byte beyond `expected`.
class BoundedInflater {
public:
    explicit BoundedInflater(uint64_t expected) : m_expected(expected)
    {
        m_ready = inflateInit(&m_stream) == Z_OK;
    }
    ~BoundedInflater()
    {
        if (m_ready)
            inflateEnd(&m_stream);
    }
    BoundedInflater(const BoundedInflater&) = delete;
    BoundedInflater& operator=(const BoundedInflater&) = delete;

    // False once the data is known to be bad.
    bool feed(const uint8_t* data, uint32_t size)
    {
        if (!m_ready)
            return false;
        if (m_ended)
            return true; // bytes after the end of the stream are not the picture's
        m_stream.next_in = const_cast<Bytef*>(data);
        m_stream.avail_in = size;
        while (m_stream.avail_in > 0) {
            m_stream.next_out = m_scratch;
            m_stream.avail_out = sizeof m_scratch;
            const int result = inflate(&m_stream, Z_NO_FLUSH);
            m_produced += sizeof m_scratch - m_stream.avail_out;
            if (m_produced > m_expected)
                return false;
            if (result == Z_STREAM_END) {
                m_ended = true;
                return true;
            }
            if (result != Z_OK && !(result == Z_BUF_ERROR && m_stream.avail_in == 0))
                return false;
        }
        return true;
    }

    bool complete() const { return m_ended && m_produced == m_expected; }

private:
    z_stream m_stream{};
    uint8_t m_scratch[1 << 16];
    uint64_t m_expected;
    uint64_t m_produced = 0;
    bool m_ready = false;
    bool m_ended = false;
};

// Means of the source pixels over the cells of a smaller grid: source rows
// go in one by one, premultiplied 0xAARRGGBB; each target row comes out once
// its last source row is in.
class Shrinker {
public:
    Shrinker(int sourceWidth, int sourceHeight, int width, int height, uint32_t* target)
        : m_sourceHeight(sourceHeight), m_width(width), m_height(height), m_target(target),
          m_column(static_cast<size_t>(sourceWidth)), m_columnSpan(static_cast<size_t>(width), 0),
          m_sums(static_cast<size_t>(width) * 4, 0)
    {
        for (int x = 0; x < sourceWidth; ++x) {
            m_column[static_cast<size_t>(x)] = static_cast<uint32_t>(int64_t(x) * width / sourceWidth);
            ++m_columnSpan[m_column[static_cast<size_t>(x)]];
        }
    }

    // Told how many target rows are complete, after each.
    std::function<void(int rows)> rowsDone;

    void addRow(const uint32_t* row)
    {
        const int targetRow = static_cast<int>(int64_t(m_row) * m_height / m_sourceHeight);
        if (targetRow != m_targetRow)
            flush();
        m_targetRow = targetRow;
        ++m_rowsIn;
        uint64_t* sums = m_sums.data();
        const uint32_t* column = m_column.data();
        for (size_t x = 0, n = m_column.size(); x < n; ++x) {
            const uint32_t pixel = row[x];
            uint64_t* cell = sums + 4 * size_t(column[x]);
            cell[0] += pixel >> 24;
            cell[1] += (pixel >> 16) & 0xFF;
            cell[2] += (pixel >> 8) & 0xFF;
            cell[3] += pixel & 0xFF;
        }
        if (++m_row == m_sourceHeight)
            flush();
    }

private:
    void flush()
    {
        if (m_rowsIn == 0)
            return;
        uint32_t* out = m_target + static_cast<size_t>(m_targetRow) * m_width;
        for (int x = 0; x < m_width; ++x) {
            const uint64_t count = uint64_t(m_columnSpan[static_cast<size_t>(x)]) * m_rowsIn;
            uint64_t* cell = &m_sums[4 * static_cast<size_t>(x)];
            uint32_t pixel = 0;
            for (int c = 0; c < 4; ++c) {
                pixel = (pixel << 8) | static_cast<uint32_t>(count ? (cell[c] + count / 2) / count : 0);
                cell[c] = 0;
            }
            out[x] = pixel;
        }
        m_rowsIn = 0;
        if (rowsDone)
            rowsDone(m_targetRow + 1);
    }

    int m_sourceHeight;
    int m_width;
    int m_height;
    uint32_t* m_target;
    std::vector<uint32_t> m_column;     // the target column of each source column
    std::vector<uint32_t> m_columnSpan; // source columns per target column
    std::vector<uint64_t> m_sums;       // alpha, red, green, blue per target column
    int m_row = 0;
    int m_targetRow = 0;
    uint64_t m_rowsIn = 0;
};

// Premultiplied pixels resampled to a larger size, each target pixel
// interpolated linearly between the four source pixels around its centre.
std::vector<uint32_t> enlarged(const std::vector<uint32_t>& source, int sourceWidth, int sourceHeight, int width,
                               int height)
{
    // Positions in 1/256 of a source pixel.
    auto positions = [](int target, int from, std::vector<int>& index, std::vector<uint32_t>& weight) {
        index.resize(static_cast<size_t>(target));
        weight.resize(static_cast<size_t>(target));
        for (int i = 0; i < target; ++i) {
            const int64_t at = std::max<int64_t>(0, ((2 * int64_t(i) + 1) * from * 256 / target - 256) / 2);
            index[static_cast<size_t>(i)] = static_cast<int>(std::min<int64_t>(at >> 8, from - 1));
            weight[static_cast<size_t>(i)] = at >> 8 >= from - 1 ? 0 : static_cast<uint32_t>(at & 255);
        }
    };
    std::vector<int> xs, ys;
    std::vector<uint32_t> xw, yw;
    positions(width, sourceWidth, xs, xw);
    positions(height, sourceHeight, ys, yw);
    std::vector<uint32_t> out(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const uint32_t* top = source.data() + static_cast<size_t>(ys[static_cast<size_t>(y)]) * sourceWidth;
        const uint32_t* bottom = ys[static_cast<size_t>(y)] + 1 < sourceHeight ? top + sourceWidth : top;
        const uint32_t wy = yw[static_cast<size_t>(y)];
        for (int x = 0; x < width; ++x) {
            const int left = xs[static_cast<size_t>(x)];
            const int right = left + 1 < sourceWidth ? left + 1 : left;
            const uint32_t wx = xw[static_cast<size_t>(x)];
            uint32_t pixel = 0;
            for (int shift = 24; shift >= 0; shift -= 8) {
                auto c = [shift](uint32_t p) { return (p >> shift) & 0xFF; };
                const uint32_t upper = c(top[left]) * (256 - wx) + c(top[right]) * wx;
                const uint32_t lower = c(bottom[left]) * (256 - wx) + c(bottom[right]) * wx;
                pixel = (pixel << 8) | ((upper * (256 - wy) + lower * wy + 32768) >> 16);
            }
            out[static_cast<size_t>(y) * width + x] = pixel;
        }
    }
    return out;
}

} // namespace

PngFault checkPng(const void* data, size_t size, bool inflateData)
{
    if (!hasPngSignature(data, size))
        return PngFault::notPng;
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t at = 8;
    PngHeader header;
    std::unique_ptr<BoundedInflater> inflater;
    bool seenHeader = false, seenPalette = false, inData = false, afterData = false;
    uint64_t dataBytes = 0;
    for (;;) {
        if (size - at < 12)
            return PngFault::badStructure; // no end chunk
        const uint32_t length = bigEndian32(bytes + at);
        const uint8_t* type = bytes + at + 4;
        if (length > 0x7fffffffu || size - at - 12 < length)
            return PngFault::badStructure;
        for (int i = 0; i < 4; ++i)
            if (!isLetter(type[i]))
                return PngFault::badStructure;
        const uint8_t* body = type + 4;
        const bool isHeader = isChunkType(type, "IHDR");
        if (seenHeader == isHeader)
            return PngFault::badStructure; // the header comes first, and once
        if (isHeader) {
            const PngFault fault = readHeader(body, length, header);
            if (fault != PngFault::none)
                return fault;
            seenHeader = true;
            if (inflateData)
                inflater = std::make_unique<BoundedInflater>(inflatedSize(header));
        } else if (isChunkType(type, "IDAT")) {
            if (afterData || (header.colourType == 3 && !seenPalette))
                return PngFault::badStructure;
            inData = true;
            dataBytes += length;
            if (inflater && !inflater->feed(body, length))
                return PngFault::badPictureData;
        } else if (isChunkType(type, "IEND")) {
            if (!inData)
                return PngFault::badStructure;
            if (inflater && !inflater->complete())
                return PngFault::badPictureData;
            // Too few bytes to hold the rows at any compression: no decoder
            // need allocate for them.
            if (dataBytes * kMostInflatedPerByte < inflatedSize(header))
                return PngFault::badPictureData;
            return PngFault::none; // what follows the end chunk is not the picture's
        } else if (isChunkType(type, "PLTE")) {
            if (seenPalette || inData || length == 0 || length % 3 != 0 || length > 256 * 3)
                return PngFault::badStructure;
            seenPalette = true;
        } else if (type[0] >= 'A' && type[0] <= 'Z') {
            return PngFault::badStructure; // a critical chunk no decoder here knows
        }
        if (inData && !isChunkType(type, "IDAT"))
            afterData = true;
        at += 12 + size_t(length);
    }
}

PictureFormat pictureFormat(const void* data, size_t size)
{
    if (hasPngSignature(data, size))
        return PictureFormat::png;
    if (hasJpegSignature(data, size))
        return PictureFormat::jpeg;
    return PictureFormat::unknown;
}

namespace {

// The header chunk comes first in every sound PNG.
PngFault readPngHeader(const uint8_t* bytes, size_t size, PngHeader& header)
{
    if (size < 8 + 12 + 13 || bigEndian32(bytes + 8) != 13 || !isChunkType(bytes + 12, "IHDR"))
        return PngFault::badStructure;
    return readHeader(bytes + 16, 13, header);
}

bool interlacedPng(const void* data, size_t size)
{
    PngHeader header;
    return hasPngSignature(data, size) &&
           readPngHeader(static_cast<const uint8_t*>(data), size, header) == PngFault::none && header.interlaced;
}

PictureSides sidesOf(const PngHeader& header)
{
    return PictureSides{static_cast<int>(header.width), static_cast<int>(header.height)};
}

} // namespace

PngFault checkPictureHeader(const void* data, size_t size, PictureSides* sides)
{
    PictureSides found;
    PngFault fault = PngFault::notPicture;
    if (hasPngSignature(data, size)) {
        PngHeader header;
        fault = readPngHeader(static_cast<const uint8_t*>(data), size, header);
        found = sidesOf(header);
    } else if (hasJpegSignature(data, size)) {
        fault = readJpegFrame(data, size, found);
    }
    if (fault == PngFault::none && sides)
        *sides = found;
    return fault;
}

PngFault checkPicture(const void* data, size_t size, bool inflateData, PictureSides* sides)
{
    if (hasPngSignature(data, size)) {
        const PngFault fault = checkPng(data, size, inflateData);
        if (fault == PngFault::none)
            return checkPictureHeader(data, size, sides);
        return fault;
    }
    return checkPictureHeader(data, size, sides);
}

const char* pngFaultText(PngFault fault)
{
    switch (fault) {
    case PngFault::none: return "no fault";
    case PngFault::notPng: return "not a PNG picture";
    case PngFault::notPicture: return "neither a PNG nor a JPEG picture";
    case PngFault::badStructure: return "damaged PNG chunks";
    case PngFault::badHeader: return "impossible PNG header";
    case PngFault::tooLarge: return "picture larger than the limits";
    case PngFault::badPictureData: return "picture data does not inflate to its declared size";
    }
    return "unknown fault";
}

PngImage::PngImage()
{
    // Pictures are also decoded away from the window's thread.
    static std::atomic<uint64_t> made{0};
    m_serial = ++made;
}

const std::shared_ptr<const std::vector<uint8_t>>& PngImage::sharedBytes() const
{
    if (!m_bytes && !m_pixels.empty()) {
        const auto image = fromPremultiplied(m_pixels.data(), m_width, m_height);
        if (image)
            m_bytes = image->m_bytes;
    }
    return m_bytes;
}

const std::vector<uint8_t>& PngImage::bytes() const
{
    static const std::vector<uint8_t> none;
    const auto& shared = sharedBytes();
    return shared ? *shared : none;
}

std::unique_ptr<PngImage> PngImage::fromBytes(const void* data, size_t size) { return decoded(data, size, false); }

std::unique_ptr<PngImage> PngImage::fromBytesDecoded(const void* data, size_t size)
{
    return decoded(data, size, true);
}

std::unique_ptr<PngImage> PngImage::fromBytesUndecoded(const void* data, size_t size)
{
    if (size > 0x7fffffff || pictureFormat(data, size) == PictureFormat::unknown)
        return nullptr;
    const auto* first = static_cast<const uint8_t*>(data);
    return fromBytesUndecoded(std::make_shared<const std::vector<uint8_t>>(first, first + size));
}

std::unique_ptr<PngImage> PngImage::fromBytesUndecoded(std::shared_ptr<const std::vector<uint8_t>> bytes)
{
    PictureSides sides;
    if (!bytes || bytes->size() > 0x7fffffff ||
        checkPicture(bytes->data(), bytes->size(), false, &sides) != PngFault::none)
        return nullptr;
    // A sound header has sides of at least one pixel.
    std::unique_ptr<PngImage> image(new PngImage);
    image->m_bytes = std::move(bytes);
    image->m_width = sides.width;
    image->m_height = sides.height;
    return image;
}

std::unique_ptr<PngImage> PngImage::fitted(int maxWidth, int maxHeight) const
{
    if (m_pixels.empty())
        return m_bytes ? fromBytesFitted(m_bytes->data(), m_bytes->size(), maxWidth, maxHeight) : nullptr;
    if (maxWidth <= 0 || maxHeight <= 0)
        return nullptr;
    int width = 0, height = 0;
    fittedSize(m_width, m_height, maxWidth, maxHeight, width, height);
    std::unique_ptr<PngImage> image(new PngImage);
    if (width <= m_width && height <= m_height) {
        image->m_pixels.assign(static_cast<size_t>(width) * height, 0u);
        Shrinker shrinker(m_width, m_height, width, height, image->m_pixels.data());
        for (int y = 0; y < m_height; ++y)
            shrinker.addRow(m_pixels.data() + static_cast<size_t>(y) * m_width);
    } else {
        image->m_pixels = enlarged(m_pixels, m_width, m_height, width, height);
    }
    image->m_width = width;
    image->m_height = height;
    return image;
}

void PngImage::dropPixels()
{
    // A picture kept only decoded has nothing else to draw from.
    if (m_bytes && !m_bytes->empty())
        std::vector<uint32_t>().swap(m_pixels);
}

void PngImage::fittedSize(int width, int height, int maxWidth, int maxHeight, int& fittedWidth, int& fittedHeight)
{
    // In whole numbers, so that one side is the box's exactly: a painter
    // that fits the result into the same box draws it as it is.
    if (int64_t(width) * maxHeight >= int64_t(height) * maxWidth) {
        fittedWidth = maxWidth;
        fittedHeight = static_cast<int>(std::max<int64_t>(1, int64_t(height) * maxWidth / width));
    } else {
        fittedHeight = maxHeight;
        fittedWidth = static_cast<int>(std::max<int64_t>(1, int64_t(width) * maxHeight / height));
    }
}

namespace {

thread_local uint64_t t_decodes = 0;

void reportRefusal(PngFault fault)
{
    if (fault != PngFault::notPng && fault != PngFault::notPicture)
        OutputDebugStringA((std::string("remarkon: picture refused: ") + pngFaultText(fault) + "\n").c_str());
}

// A JPEG decoded at the smallest scale that covers width x height, each
// pixel of `target` the mean of those decoded that it covers; a scale that
// gives that size exactly (the half of a photo with even sides) fills
// `target` with its rows as they are.
// `rowsDone` is told how many rows of `target` are complete, after each.
bool shrinkJpeg(const void* data, size_t size, int width, int height, uint32_t* target,
                const std::function<void(int rows)>& rowsDone = {})
{
    std::unique_ptr<Shrinker> shrinker;
    int done = 0;
    JpegOutput output;
    output.begin = [&](int decodedWidth, int decodedHeight) {
        if (decodedWidth != width || decodedHeight != height) {
            shrinker = std::make_unique<Shrinker>(decodedWidth, decodedHeight, width, height, target);
            shrinker->rowsDone = rowsDone;
        }
        return true;
    };
    output.row = [&](const uint32_t* row) {
        if (shrinker) {
            shrinker->addRow(row);
            return;
        }
        std::copy(row, row + width, target + size_t(done) * size_t(width));
        if (rowsDone)
            rowsDone(++done);
        else
            ++done;
    };
    if (decodeJpeg(data, size, width, height, output))
        return true;
    OutputDebugStringA("remarkon: picture refused: JPEG data cut short or corrupt\n");
    return false;
}

// A JPEG decoded whole at its size, which must be the one its header declared.
bool decodeWholeJpeg(const void* data, size_t size, int width, int height, std::vector<uint32_t>& pixels)
{
    size_t filled = 0;
    JpegOutput output;
    output.begin = [&](int decodedWidth, int decodedHeight) {
        if (decodedWidth != width || decodedHeight != height)
            return false;
        pixels.assign(static_cast<size_t>(width) * height, 0u);
        return true;
    };
    output.row = [&](const uint32_t* row) {
        std::copy(row, row + width, pixels.begin() + static_cast<ptrdiff_t>(filled));
        filled += static_cast<size_t>(width);
    };
    if (decodeJpeg(data, size, 0, 0, output))
        return true;
    pixels.clear();
    OutputDebugStringA("remarkon: picture refused: JPEG data cut short or corrupt\n");
    return false;
}

// A PNG decoded whole at its size, the one its header declared, straight
// into `pixels`: an interlaced picture's passes fill them in place.
bool decodeWholePngInto(const void* data, size_t size, int width, int height, uint32_t* pixels)
{
    uint64_t filled = 0;
    const bool decoded =
        decodePngPasses(data, size, [&](uint32_t y, uint32_t x, uint32_t step, const uint32_t* row, uint32_t count) {
            if (y >= uint32_t(height) || x + uint64_t(count - 1) * step >= uint32_t(width))
                return;
            uint32_t* out = pixels + size_t(y) * size_t(width) + x;
            for (uint32_t i = 0; i < count; ++i, out += step)
                *out = row[i];
            filled += count;
        });
    if (decoded && filled == uint64_t(width) * uint64_t(height))
        return true;
    reportRefusal(PngFault::badPictureData);
    return false;
}

bool decodeWholePng(const void* data, size_t size, int width, int height, std::vector<uint32_t>& pixels)
{
    pixels.assign(static_cast<size_t>(width) * height, 0u);
    if (decodeWholePngInto(data, size, width, height, pixels.data()))
        return true;
    pixels.clear();
    return false;
}

// Which cell of a smaller grid each source column and row falls into, as
// the Shrinker divides them, and how many fall into each.
struct CellGrid {
    CellGrid(int sourceWidth, int sourceHeight, int width, int height)
        : width(width), height(height), column(map(sourceWidth, width, columnSpan)),
          row(map(sourceHeight, height, rowSpan))
    {
    }
    // The most source pixels one cell takes.
    uint64_t mostPerCell() const
    {
        return uint64_t(*std::max_element(columnSpan.begin(), columnSpan.end())) *
               *std::max_element(rowSpan.begin(), rowSpan.end());
    }

    int width, height;
    std::vector<uint32_t> columnSpan, rowSpan;
    std::vector<uint32_t> column, row;

private:
    static std::vector<uint32_t> map(int source, int cells, std::vector<uint32_t>& span)
    {
        std::vector<uint32_t> cell(static_cast<size_t>(source));
        span.assign(static_cast<size_t>(cells), 0);
        for (int i = 0; i < source; ++i) {
            cell[size_t(i)] = static_cast<uint32_t>(int64_t(i) * cells / source);
            ++span[cell[size_t(i)]];
        }
        return cell;
    }
};

// An interlaced PNG shrunk as its passes come, each pixel added to its
// cell's sums in any order; the same means as the Shrinker's. The sums, in
// words just wide enough for the cell, are all that is held.
template <typename Sum>
bool shrinkPassesInto(const void* data, size_t size, const CellGrid& grid, uint32_t* target)
{
    std::vector<Sum> sums(size_t(grid.width) * size_t(grid.height) * 4, Sum(0));
    const bool decoded =
        decodePngPasses(data, size, [&](uint32_t y, uint32_t x, uint32_t step, const uint32_t* row, uint32_t count) {
            if (y >= grid.row.size() || x + uint64_t(count - 1) * step >= grid.column.size())
                return;
            Sum* cells = sums.data() + size_t(grid.row[y]) * size_t(grid.width) * 4;
            for (uint32_t i = 0; i < count; ++i, x += step) {
                Sum* cell = cells + 4 * size_t(grid.column[x]);
                const uint32_t pixel = row[i];
                cell[0] = Sum(cell[0] + (pixel >> 24));
                cell[1] = Sum(cell[1] + ((pixel >> 16) & 0xFF));
                cell[2] = Sum(cell[2] + ((pixel >> 8) & 0xFF));
                cell[3] = Sum(cell[3] + (pixel & 0xFF));
            }
        });
    if (!decoded) {
        reportRefusal(PngFault::badPictureData);
        return false;
    }
    for (int y = 0; y < grid.height; ++y)
        for (int x = 0; x < grid.width; ++x) {
            const uint64_t count = uint64_t(grid.columnSpan[size_t(x)]) * grid.rowSpan[size_t(y)];
            const Sum* cell = sums.data() + (size_t(y) * size_t(grid.width) + size_t(x)) * 4;
            uint32_t pixel = 0;
            for (int c = 0; c < 4; ++c)
                pixel = (pixel << 8) | static_cast<uint32_t>(count ? (uint64_t(cell[c]) + count / 2) / count : 0);
            target[size_t(y) * size_t(grid.width) + size_t(x)] = pixel;
        }
    return true;
}

// An interlaced PNG fitted to width x height (no larger than its own
// sides): its passes summed into the cells where that holds less than the
// picture would, else (a picture shown at nearly its own size) the picture
// held whole as its passes fill it, then shrunk.
bool shrinkInterlacedPng(const void* data, size_t size, int sourceWidth, int sourceHeight, int width, int height,
                         uint32_t* target)
{
    if (width == sourceWidth && height == sourceHeight)
        return decodeWholePngInto(data, size, width, height, target);
    const CellGrid grid(sourceWidth, sourceHeight, width, height);
    const uint64_t most = grid.mostPerCell() * 255;
    const auto cheaper = [&](uint64_t sumBytes) {
        return uint64_t(width) * uint64_t(height) * 4 * sumBytes < uint64_t(sourceWidth) * uint64_t(sourceHeight) * 4;
    };
    if (most <= 0xFFFF && cheaper(2))
        return shrinkPassesInto<uint16_t>(data, size, grid, target);
    if (most <= 0xFFFFFFFF && cheaper(4))
        return shrinkPassesInto<uint32_t>(data, size, grid, target);
    if (cheaper(8))
        return shrinkPassesInto<uint64_t>(data, size, grid, target);
    std::vector<uint32_t> whole;
    if (!decodeWholePng(data, size, sourceWidth, sourceHeight, whole))
        return false;
    Shrinker shrinker(sourceWidth, sourceHeight, width, height, target);
    for (int y = 0; y < sourceHeight; ++y)
        shrinker.addRow(whole.data() + size_t(y) * size_t(sourceWidth));
    return true;
}

// Picture bytes of either format decoded whole at the size their header declared.
bool decodeWhole(const void* data, size_t size, int width, int height, std::vector<uint32_t>& pixels)
{
    if (hasJpegSignature(data, size))
        return decodeWholeJpeg(data, size, width, height, pixels);
    return decodeWholePng(data, size, width, height, pixels);
}

// Whether every row or scan decodes, no pixels made.
bool decodesThrough(const void* data, size_t size)
{
    // A JPEG at an eighth of its size: every scan is still read to its end.
    if (hasJpegSignature(data, size))
        return decodeJpeg(data, size, 1, 1, JpegOutput{});
    if (decodePng(data, size, {}))
        return true;
    reportRefusal(PngFault::badPictureData);
    return false;
}

// Premultiplied 0xAARRGGBB to straight alpha.
uint32_t unpremultiplied(uint32_t pixel)
{
    const uint32_t a = pixel >> 24;
    if (a == 255 || a == 0)
        return a == 0 ? 0 : pixel;
    auto channel = [&](int shift) { return std::min<uint32_t>(255, (((pixel >> shift) & 0xFF) * 255 + a / 2) / a) << shift; };
    return (a << 24) | channel(16) | channel(8) | channel(0);
}

// The rows encoded as PNG bytes; empty when the encoder fails.
std::vector<uint8_t> encoded(int width, int height, bool opaque, const PngRowSource& rowAt)
{
    std::vector<uint8_t> bytes;
    if (!encodePng(width, height, opaque, rowAt, bytes))
        bytes.clear();
    return bytes;
}

bool opaqueRows(const PngRowSource& rowAt, int width, int height)
{
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = rowAt(y);
        for (int x = 0; x < width; ++x)
            if (row[x] < 0xFF000000u)
                return false;
    }
    return true;
}

// A GDI+ bitmap's pixels locked as straight 0xAARRGGBB for reading, for as
// long as this lives.
class LockedPixels {
public:
    explicit LockedPixels(Gdiplus::Bitmap& bitmap) : m_bitmap(bitmap)
    {
        Gdiplus::Rect all(0, 0, static_cast<INT>(bitmap.GetWidth()), static_cast<INT>(bitmap.GetHeight()));
        m_locked = bitmap.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &m_data) == Gdiplus::Ok;
    }
    ~LockedPixels()
    {
        if (m_locked)
            m_bitmap.UnlockBits(&m_data);
    }
    LockedPixels(const LockedPixels&) = delete;
    LockedPixels& operator=(const LockedPixels&) = delete;

    bool locked() const { return m_locked; }
    const uint32_t* row(int y) const
    {
        return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(m_data.Scan0) +
                                                 static_cast<ptrdiff_t>(y) * m_data.Stride);
    }

private:
    Gdiplus::Bitmap& m_bitmap;
    Gdiplus::BitmapData m_data{};
    bool m_locked = false;
};

} // namespace

uint64_t decodesOnThisThread() { return t_decodes; }

bool pictureDecodes(const void* data, size_t size)
{
    ++t_decodes;
    return size <= 0x7fffffff && checkPicture(data, size, false) == PngFault::none && decodesThrough(data, size);
}

std::unique_ptr<PngImage> PngImage::fromBytesFitted(const void* data, size_t size, int maxWidth, int maxHeight)
{
    if (maxWidth <= 0 || maxHeight <= 0 || size > 0x7fffffff)
        return nullptr;
    PictureSides sides;
    const PngFault fault = checkPicture(data, size, false, &sides);
    if (fault != PngFault::none) {
        reportRefusal(fault);
        return nullptr;
    }
    ++t_decodes;
    const int sourceWidth = sides.width, sourceHeight = sides.height;
    int width = 0, height = 0;
    fittedSize(sourceWidth, sourceHeight, maxWidth, maxHeight, width, height);
    // Shrunk as it is decoded; a picture to be enlarged is decoded at its
    // own size first.
    const bool shrinking = width <= sourceWidth && height <= sourceHeight;
    std::unique_ptr<PngImage> image(new PngImage);
    image->m_width = shrinking ? width : sourceWidth;
    image->m_height = shrinking ? height : sourceHeight;
    image->m_pixels.assign(static_cast<size_t>(image->m_width) * image->m_height, 0u);
    Shrinker shrinker(sourceWidth, sourceHeight, image->m_width, image->m_height, image->m_pixels.data());
    if (hasJpegSignature(data, size)) {
        // Decoded in the DCT domain at the smallest scale that still covers the box.
        if (!shrinkJpeg(data, size, image->m_width, image->m_height, image->m_pixels.data()))
            return nullptr;
    } else if (interlacedPng(data, size)) {
        // Its passes never held whole unless it is shown at nearly its size.
        if (!shrinkInterlacedPng(data, size, sourceWidth, sourceHeight, image->m_width, image->m_height,
                                 image->m_pixels.data()))
            return nullptr;
    } else if (!decodePng(data, size, [&](const uint32_t* row) { shrinker.addRow(row); })) {
        reportRefusal(PngFault::badPictureData);
        return nullptr;
    }
    if (!shrinking) {
        image->m_pixels = enlarged(image->m_pixels, sourceWidth, sourceHeight, width, height);
        image->m_width = width;
        image->m_height = height;
    }
    return image;
}

namespace {

// Rows of a picture decoded on one thread and read on another as each is
// complete.
class RowsHandedOver {
public:
    void done(int rows)
    {
        AcquireSRWLockExclusive(&m_lock);
        m_rows = rows;
        ReleaseSRWLockExclusive(&m_lock);
        WakeAllConditionVariable(&m_changed);
    }
    void finished(bool whole)
    {
        AcquireSRWLockExclusive(&m_lock);
        m_finished = true;
        m_whole = whole;
        ReleaseSRWLockExclusive(&m_lock);
        WakeAllConditionVariable(&m_changed);
    }
    // Whether row y came; false when the decode ended without it.
    bool waitFor(int y)
    {
        AcquireSRWLockExclusive(&m_lock);
        while (m_rows <= y && !m_finished)
            SleepConditionVariableSRW(&m_changed, &m_lock, INFINITE, 0);
        const bool came = m_rows > y;
        ReleaseSRWLockExclusive(&m_lock);
        return came;
    }
    bool whole()
    {
        AcquireSRWLockExclusive(&m_lock);
        const bool whole = m_finished && m_whole;
        ReleaseSRWLockExclusive(&m_lock);
        return whole;
    }

private:
    SRWLOCK m_lock = SRWLOCK_INIT;
    CONDITION_VARIABLE m_changed = CONDITION_VARIABLE_INIT;
    int m_rows = 0;
    bool m_finished = false;
    bool m_whole = false;
};

// Runs `work` on a thread of its own; waits for it when it goes.
class Helper {
public:
    explicit Helper(std::function<void()> work) : m_work(std::move(work))
    {
        m_thread = CreateThread(nullptr, 0, &Helper::run, this, 0, nullptr);
    }
    ~Helper()
    {
        if (m_thread) {
            WaitForSingleObject(m_thread, INFINITE);
            CloseHandle(m_thread);
        }
    }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;
    bool running() const { return m_thread != nullptr; }

private:
    static DWORD WINAPI run(void* self)
    {
        static_cast<Helper*>(self)->m_work();
        return 0;
    }
    std::function<void()> m_work;
    HANDLE m_thread = nullptr;
};

} // namespace

std::vector<uint8_t> PngImage::fittedPng(const void* data, size_t size, int maxWidth, int maxHeight)
{
    PictureSides sides;
    int width = 0, height = 0;
    const bool overlapped = maxWidth > 0 && maxHeight > 0 && size <= 0x7fffffff && hasJpegSignature(data, size) &&
                            checkPicture(data, size, false, &sides) == PngFault::none;
    if (overlapped)
        fittedSize(sides.width, sides.height, maxWidth, maxHeight, width, height);
    // A JPEG is opaque, so its encoding need not see every row first: it
    // starts with the first row decoded. Any other picture, or one to be
    // enlarged, is decoded first.
    if (!overlapped || width > sides.width || height > sides.height) {
        const std::unique_ptr<PngImage> image = fromBytesFitted(data, size, maxWidth, maxHeight);
        return image ? image->bytes() : std::vector<uint8_t>();
    }
    ++t_decodes;
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    RowsHandedOver rows;
    std::vector<uint8_t> bytes;
    {
        Helper decoder([&] {
            bool whole = false;
            try {
                whole = shrinkJpeg(data, size, width, height, pixels.data(), [&](int done) { rows.done(done); });
            } catch (const std::bad_alloc&) {
            }
            rows.finished(whole);
        });
        if (!decoder.running())
            rows.finished(shrinkJpeg(data, size, width, height, pixels.data(), [&](int done) { rows.done(done); }));
        const PngRowSource rowAt = [&](int y) {
            return rows.waitFor(y) ? pixels.data() + size_t(y) * size_t(width) : nullptr;
        };
        if (!encodePng(width, height, true, rowAt, bytes))
            bytes.clear();
    }
    // Every row may be in and the data still found damaged after them.
    if (!rows.whole())
        bytes.clear();
    return bytes;
}

std::unique_ptr<PngImage> PngImage::decoded(const void* data, size_t size, bool keepPixels)
{
    if (size > 0x7fffffff)
        return nullptr;
    PictureSides sides;
    const PngFault fault = checkPicture(data, size, false, &sides);
    if (fault != PngFault::none) {
        reportRefusal(fault);
        return nullptr;
    }
    ++t_decodes;
    // Pixels only when they are kept; else it is enough to know that the
    // whole picture decodes.
    std::unique_ptr<PngImage> image(new PngImage);
    if (keepPixels ? !decodeWhole(data, size, sides.width, sides.height, image->m_pixels)
                   : !decodesThrough(data, size))
        return nullptr;
    const auto* first = static_cast<const uint8_t*>(data);
    image->m_bytes = std::make_shared<const std::vector<uint8_t>>(first, first + size);
    image->m_width = sides.width;
    image->m_height = sides.height;
    return image;
}

std::unique_ptr<PngImage> PngImage::ofEncoded(std::vector<uint8_t> bytes, int width, int height)
{
    if (bytes.empty())
        return nullptr;
    std::unique_ptr<PngImage> image(new PngImage);
    image->m_bytes = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    image->m_width = width;
    image->m_height = height;
    return image;
}

std::unique_ptr<PngImage> PngImage::fromBitmap(Gdiplus::Bitmap& bitmap)
{
    const int width = static_cast<int>(bitmap.GetWidth());
    const int height = static_cast<int>(bitmap.GetHeight());
    if (width <= 0 || height <= 0)
        return nullptr;
    const LockedPixels pixels(bitmap);
    if (!pixels.locked())
        return nullptr;
    const PngRowSource rowAt = [&](int y) { return pixels.row(y); };
    // A picture without transparency is stored without its alpha: a
    // quarter fewer bytes to pack.
    return ofEncoded(encoded(width, height, opaqueRows(rowAt, width, height), rowAt), width, height);
}

std::unique_ptr<PngImage> PngImage::fromBottomUpRgb(const uint8_t* pixels, int width, int height)
{
    if (!pixels || width <= 0 || height <= 0)
        return nullptr;
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    std::vector<uint32_t> line(static_cast<size_t>(width));
    const PngRowSource rowAt = [&](int y) {
        const uint8_t* source = pixels + static_cast<size_t>(height - 1 - y) * rowBytes;
        for (size_t x = 0; x < line.size(); ++x, source += 3)
            line[x] = 0xFF000000u | (uint32_t(source[0]) << 16) | (uint32_t(source[1]) << 8) | source[2];
        return line.data();
    };
    return ofEncoded(encoded(width, height, true, rowAt), width, height);
}

std::unique_ptr<PngImage> PngImage::fromTopDownPixels(const uint32_t* pixels, int width, int height)
{
    if (!pixels || width <= 0 || height <= 0)
        return nullptr;
    // Stored without alpha: the encoder drops the byte these pixels ignore.
    const PngRowSource rowAt = [&](int y) { return pixels + static_cast<size_t>(y) * width; };
    return ofEncoded(encoded(width, height, true, rowAt), width, height);
}

std::unique_ptr<PngImage> PngImage::fromPremultiplied(const uint32_t* pixels, int width, int height)
{
    const PngRowSource rowAt = [&](int y) { return pixels + static_cast<size_t>(y) * width; };
    if (opaqueRows(rowAt, width, height))
        return ofEncoded(encoded(width, height, true, rowAt), width, height);
    std::vector<uint32_t> line(static_cast<size_t>(width));
    const PngRowSource straight = [&](int y) {
        std::transform(rowAt(y), rowAt(y) + width, line.begin(), unpremultiplied);
        return line.data();
    };
    return ofEncoded(encoded(width, height, false, straight), width, height);
}

std::vector<uint32_t> PngImage::premultipliedPixels() const
{
    if (!m_pixels.empty())
        return m_pixels;
    std::vector<uint32_t> pixels;
    if (m_bytes) {
        ++t_decodes;
        decodeWhole(m_bytes->data(), m_bytes->size(), m_width, m_height, pixels);
    }
    return pixels;
}

std::unique_ptr<PngImage> PngImage::stretched(int width, int height) const
{
    if (width <= 0 || height <= 0 || static_cast<uint64_t>(width) * height * 4 > kMaxPngPixelBytes)
        return nullptr;
    // Drawn from the decoded pixels: a JPEG is decoded by the same decoder
    // as everywhere else, and a picture kept decoded is not encoded first.
    std::vector<uint32_t> decoded;
    const uint32_t* pixels = keptPixels();
    if (!pixels) {
        decoded = premultipliedPixels();
        if (decoded.empty())
            return nullptr;
        pixels = decoded.data();
    }
    Gdiplus::Bitmap source(m_width, m_height, m_width * 4, PixelFormat32bppPARGB,
                           reinterpret_cast<BYTE*>(const_cast<uint32_t*>(pixels)));
    if (source.GetLastStatus() != Gdiplus::Ok)
        return nullptr;

    // Drawn straight into the pixels the picture keeps: no encoding now, and
    // none later unless someone asks for the bytes.
    std::unique_ptr<PngImage> image(new PngImage);
    image->m_pixels.assign(static_cast<size_t>(width) * height, 0u);
    {
        Gdiplus::Bitmap target(width, height, width * 4, PixelFormat32bppPARGB,
                               reinterpret_cast<BYTE*>(image->m_pixels.data()));
        if (target.GetLastStatus() != Gdiplus::Ok)
            return nullptr;
        Gdiplus::Graphics canvas(&target);
        if (canvas.GetLastStatus() != Gdiplus::Ok)
            return nullptr;
        canvas.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        canvas.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        if (canvas.DrawImage(&source, Gdiplus::Rect(0, 0, width, height)) != Gdiplus::Ok)
            return nullptr;
    }
    image->m_width = width;
    image->m_height = height;
    return image;
}

} // namespace png
