// Pictures from other tools' files: every PNG is checked before a decoder
// sees it, and hostile ones are refused quickly without large allocations.
#include "Jpeg_writer.h"
#include "Png_fixture.h"
#include "Poisoned_heap.h"

#include "platform/png/Picture_decode.h"
#include "platform/png/Png_image.h"

#include <windows.h>
#include <psapi.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

using png::PngFault;

using png_parts::deflated;

// A zlib stream of `zeros` zero bytes, made piece by piece so that the test
// itself never holds them.
std::vector<uint8_t> deflatedZeros(uint64_t zeros)
{
    z_stream stream{};
    deflateInit(&stream, 9);
    std::vector<uint8_t> input(1 << 20, 0), piece(1 << 16), out;
    int flush = Z_NO_FLUSH;
    do {
        const uint64_t now = std::min<uint64_t>(zeros, input.size());
        zeros -= now;
        flush = zeros == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = input.data();
        stream.avail_in = static_cast<uInt>(now);
        do {
            stream.next_out = piece.data();
            stream.avail_out = static_cast<uInt>(piece.size());
            deflate(&stream, flush);
            out.insert(out.end(), piece.begin(), piece.end() - stream.avail_out);
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&stream);
    return out;
}

// A whole PNG of the header's size from its compressed picture data.
std::vector<uint8_t> pngWith(const std::vector<uint8_t>& header, const std::vector<uint8_t>& data,
                             bool withEnd = true)
{
    std::vector<uint8_t> out = png_parts::signature();
    png_parts::chunk(out, "IHDR", header);
    if (header[9] == 3)
        png_parts::chunk(out, "PLTE", {0, 0, 0, 255, 255, 255});
    png_parts::chunk(out, "IDAT", data);
    if (withEnd)
        png_parts::chunk(out, "IEND", {});
    return out;
}

// Grey 8-bit rows: a filter byte of 0, then `width` samples.
std::vector<uint8_t> greyRows(size_t width, size_t height) { return std::vector<uint8_t>(height * (1 + width), 0x80); }

size_t peakCommit()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PeakPagefileUsage;
}

size_t currentCommit()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PagefileUsage;
}

using PngCheck = GdiplusTest;

TEST_F(PngCheck, AcceptsWhatDecodesIncludingInterlacedPictures)
{
    const std::vector<uint8_t> written = makePng(40, 20);
    EXPECT_EQ(png::checkPng(written.data(), written.size(), true), png::PngFault::none);

    // Adam7 of 3 x 3 grey: the seven sub-pictures hold 15 filtered bytes.
    const std::vector<uint8_t> interlaced =
        pngWith(png_parts::header(3, 3, 8, 0, 1), deflated(std::vector<uint8_t>(15, 0)));
    EXPECT_EQ(png::checkPng(interlaced.data(), interlaced.size(), true), png::PngFault::none);
    const auto image = png::PngImage::fromBytes(interlaced.data(), interlaced.size());
    ASSERT_TRUE(image) << "the decoder agrees with the size the check expects";
    EXPECT_EQ(image->width(), 3);

    // A palette picture of 1-bit samples: 10 pixels pack into 2 bytes a row.
    const std::vector<uint8_t> palette =
        pngWith(png_parts::header(10, 2, 1, 3), deflated(std::vector<uint8_t>(2 * 3, 0)));
    EXPECT_EQ(png::checkPng(palette.data(), palette.size(), true), png::PngFault::none);
    EXPECT_TRUE(png::PngImage::fromBytes(palette.data(), palette.size()));
}

TEST_F(PngCheck, RefusesHostilePicturesQuicklyAndWithoutLargeAllocations)
{
    const std::vector<uint8_t> good = makePng(40, 20);
    const std::vector<uint8_t> rows = deflated(greyRows(16, 16));
    const uint64_t bombSize = 200ull << 20;
    const std::vector<uint8_t> bombData = deflatedZeros(bombSize);

    std::vector<uint8_t> hugeLength = png_parts::signature();
    png_parts::chunk(hugeLength, "IHDR", png_parts::header(16, 16, 8, 0));
    png_parts::be32(hugeLength, 0xfffffff0u);
    hugeLength.insert(hugeLength.end(), {'I', 'D', 'A', 'T', 1, 2, 3, 4});

    std::vector<uint8_t> idatBeforeHeader = png_parts::signature();
    png_parts::chunk(idatBeforeHeader, "IDAT", rows);
    png_parts::chunk(idatBeforeHeader, "IHDR", png_parts::header(16, 16, 8, 0));
    png_parts::chunk(idatBeforeHeader, "IEND", {});

    std::vector<uint8_t> split = png_parts::signature();
    png_parts::chunk(split, "IHDR", png_parts::header(16, 16, 8, 0));
    png_parts::chunk(split, "IDAT", std::vector<uint8_t>(rows.begin(), rows.begin() + 4));
    png_parts::chunk(split, "tEXt", {'a', 0, 'b'});
    png_parts::chunk(split, "IDAT", std::vector<uint8_t>(rows.begin() + 4, rows.end()));
    png_parts::chunk(split, "IEND", {});

    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        png::PngFault fault;
    } cases[] = {
        {"0 x 0", pngWith(png_parts::header(0, 0), rows), png::PngFault::badHeader},
        {"0x7FFFFFFF wide", pngWith(png_parts::header(0x7fffffff, 1), rows), png::PngFault::tooLarge},
        {"a side above 16384", pngWith(png_parts::header(16385, 1), rows), png::PngFault::tooLarge},
        {"16384 x 16384, above 256 MB of pixels", pngWith(png_parts::header(16384, 16384), rows), png::PngFault::tooLarge},
        {"unknown colour type", pngWith(png_parts::header(16, 16, 8, 5), rows), png::PngFault::badHeader},
        {"cut inside a chunk", std::vector<uint8_t>(good.begin(), good.end() - 20), png::PngFault::badStructure},
        {"no end chunk", pngWith(png_parts::header(16, 16, 8, 0), rows, false), png::PngFault::badStructure},
        {"chunk length far past the end", hugeLength, png::PngFault::badStructure},
        {"data before the header", idatBeforeHeader, png::PngFault::badStructure},
        {"picture data in two runs", split, png::PngFault::badStructure},
        {"truncated picture data",
         pngWith(png_parts::header(16, 16, 8, 0), std::vector<uint8_t>(rows.begin(), rows.begin() + rows.size() / 2)),
         png::PngFault::badPictureData},
        {"too little picture data", pngWith(png_parts::header(16, 17, 8, 0), rows), png::PngFault::badPictureData},
        {"a bomb of 200 MB declared as 16 x 16", pngWith(png_parts::header(16, 16, 8, 0), bombData),
         png::PngFault::badPictureData},
        {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, png::PngFault::notPng},
    };

    // The floor: inflating the bomb in full, once.
    const auto fullStart = std::chrono::steady_clock::now();
    {
        std::vector<uint8_t> scratch(1 << 16);
        z_stream stream{};
        inflateInit(&stream);
        stream.next_in = const_cast<Bytef*>(bombData.data());
        stream.avail_in = static_cast<uInt>(bombData.size());
        int result = Z_OK;
        while (result == Z_OK) {
            stream.next_out = scratch.data();
            stream.avail_out = static_cast<uInt>(scratch.size());
            result = inflate(&stream, Z_NO_FLUSH);
        }
        inflateEnd(&stream);
    }
    const auto fullInflate = std::chrono::steady_clock::now() - fullStart;

    const size_t before = currentCommit();
    const size_t peakBefore = peakCommit();
    const auto start = std::chrono::steady_clock::now();
    for (const auto& c : cases) {
        EXPECT_EQ(png::checkPng(c.bytes.data(), c.bytes.size(), true), c.fault) << c.name;
        EXPECT_FALSE(png::PngImage::fromBytes(c.bytes.data(), c.bytes.size())) << c.name;
    }
    const auto refusing = std::chrono::steady_clock::now() - start;

    EXPECT_LT(refusing * 4, fullInflate) << "the bomb is stopped long before it is inflated";
    // Every allocation of the decoder would raise the peak above what was in
    // use before; a few megabytes of slack for the allocator.
    EXPECT_LE(peakCommit(), std::max(peakBefore, before + (16u << 20)));
}

TEST_F(PngCheck, StructureAloneIsCheckedWithoutInflating)
{
    // The import checks each picture's chunks and header only; the decoder
    // later inflates. A cut stream passes the first, not the second.
    const std::vector<uint8_t> rows = deflated(greyRows(16, 16));
    const std::vector<uint8_t> cut =
        pngWith(png_parts::header(16, 16, 8, 0), std::vector<uint8_t>(rows.begin(), rows.begin() + rows.size() / 2));
    EXPECT_EQ(png::checkPng(cut.data(), cut.size(), false), png::PngFault::none);
    EXPECT_EQ(png::checkPng(cut.data(), cut.size(), true), png::PngFault::badPictureData);
    const std::vector<uint8_t> huge = pngWith(png_parts::header(20000, 20000), rows);
    EXPECT_EQ(png::checkPng(huge.data(), huge.size(), false), png::PngFault::tooLarge);
}

// Pictures decoded straight to the size a card shows them.
using ShrunkDecode = GdiplusTest;

// Random filtered rows of a picture: every filter type in turn, samples
// below `limit` (a palette's size) when given.
std::vector<uint8_t> filteredRows(size_t rowBytes, size_t height, uint32_t seed, unsigned limit = 256)
{
    std::vector<uint8_t> rows;
    uint32_t state = seed;
    for (size_t y = 0; y < height; ++y) {
        rows.push_back(static_cast<uint8_t>(limit < 256 ? 0 : y % 5));
        for (size_t x = 0; x < rowBytes; ++x) {
            state = state * 1664525u + 1013904223u;
            rows.push_back(static_cast<uint8_t>((state >> 24) % limit));
        }
    }
    return rows;
}

TEST_F(ShrunkDecode, DecodesEveryFormAsTheFullDecoderDoes)
{
    const std::vector<uint8_t> palette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 40, 80, 120};
    auto withChunks = [](const std::vector<uint8_t>& header, const std::vector<std::pair<const char*, std::vector<uint8_t>>>& extra,
                         const std::vector<uint8_t>& rows) {
        std::vector<uint8_t> out = png_parts::signature();
        png_parts::chunk(out, "IHDR", header);
        for (const auto& c : extra)
            png_parts::chunk(out, c.first, c.second);
        png_parts::chunk(out, "IDAT", deflated(rows));
        png_parts::chunk(out, "IEND", {});
        return out;
    };
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } forms[] = {
        {"RGB, each filter", withChunks(png_parts::header(7, 10, 8, 2), {}, filteredRows(21, 10, 1))},
        {"RGBA, each filter", withChunks(png_parts::header(7, 10, 8, 6), {}, filteredRows(28, 10, 2))},
        {"grey", withChunks(png_parts::header(9, 5, 8, 0), {}, filteredRows(9, 5, 3))},
        {"grey and alpha", withChunks(png_parts::header(9, 5, 8, 4), {}, filteredRows(18, 5, 4))},
        {"palette with transparency",
         withChunks(png_parts::header(6, 4, 8, 3), {{"PLTE", palette}, {"tRNS", {255, 0, 128}}}, filteredRows(6, 4, 5, 4))},
        {"written by GDI+", makePng(40, 20, 0x80ff8000)},
        // Left to GDI+: 16-bit samples, a transparent colour.
        {"RGB of 16 bits", withChunks(png_parts::header(5, 4, 16, 2), {}, filteredRows(30, 4, 6))},
        {"grey with a transparent grey", withChunks(png_parts::header(9, 5, 8, 0), {{"tRNS", {0, 7}}}, filteredRows(9, 5, 7))},
    };
    for (const auto& form : forms) {
        const auto full = png::PngImage::fromBytesDecoded(form.bytes.data(), form.bytes.size());
        ASSERT_TRUE(full) << form.name;
        const auto shrunk = png::PngImage::fromBytesFitted(form.bytes.data(), form.bytes.size(), full->width(),
                                                           full->height());
        ASSERT_TRUE(shrunk) << form.name;
        ASSERT_EQ(shrunk->width(), full->width()) << form.name;
        ASSERT_EQ(shrunk->height(), full->height()) << form.name;
        const std::vector<uint32_t> expected = full->premultipliedPixels(), got = shrunk->premultipliedPixels();
        ASSERT_EQ(got.size(), expected.size()) << form.name;
        int worst = 0;
        for (size_t i = 0; i < got.size(); ++i)
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(int((got[i] >> shift) & 0xFF) - int((expected[i] >> shift) & 0xFF)));
        // Premultiplying may round the other way.
        EXPECT_LE(worst, 1) << form.name;
    }
}

TEST_F(ShrunkDecode, FitsTheBoxWithEachPixelTheMeanOfThoseItCovers)
{
    // 4 x 2: a red square beside a square half white, half black.
    std::vector<uint8_t> rows;
    for (int y = 0; y < 2; ++y) {
        rows.push_back(0);
        const uint8_t right = y == 0 ? 255 : 0;
        rows.insert(rows.end(), {255, 0, 0, 255, 0, 0, right, right, right, right, right, right});
    }
    const std::vector<uint8_t> bytes = pngWith(png_parts::header(4, 2, 8, 2), deflated(rows));
    const auto shrunk = png::PngImage::fromBytesFitted(bytes.data(), bytes.size(), 2, 2);
    ASSERT_TRUE(shrunk);
    EXPECT_EQ(shrunk->width(), 2);
    EXPECT_EQ(shrunk->height(), 1);
    EXPECT_EQ(shrunk->premultipliedPixels(), (std::vector<uint32_t>{0xffff0000u, 0xff808080u}));
    // Enlarged: the outer pixels keep the colours, those between blend them.
    const auto enlarged = png::PngImage::fromBytesFitted(bytes.data(), bytes.size(), 8, 8);
    ASSERT_TRUE(enlarged);
    ASSERT_EQ(std::make_pair(enlarged->width(), enlarged->height()), std::make_pair(8, 4));
    const std::vector<uint32_t> big = enlarged->premultipliedPixels();
    EXPECT_EQ(big[0], 0xffff0000u);
    EXPECT_EQ(big[7], 0xffffffffu);
    EXPECT_EQ(big[3 * 8 + 7], 0xff000000u);
    EXPECT_EQ(big[2] & 0xff, 0u) << "between two red pixels";
    EXPECT_EQ(big[3] & 0xff, 64u) << "a quarter of the way from red to white";

    const struct {
        int width, height, maxWidth, maxHeight, fittedWidth, fittedHeight;
    } fits[] = {
        {1920, 1080, 152, 105, 152, 85}, // a capture into a card's box
        {1080, 1920, 152, 105, 59, 105},
        {100, 100, 152, 105, 105, 105}, // a small one enlarged
        {4000, 1, 152, 105, 152, 1},
    };
    for (const auto& f : fits) {
        int w = 0, h = 0;
        png::PngImage::fittedSize(f.width, f.height, f.maxWidth, f.maxHeight, w, h);
        EXPECT_EQ(std::make_pair(w, h), std::make_pair(f.fittedWidth, f.fittedHeight)) << f.width << " x " << f.height;
    }
}

TEST_F(ShrunkDecode, RefusesDataThatIsNotExactlyTheRows)
{
    const std::vector<uint8_t> rows = greyRows(16, 16);
    const std::vector<uint8_t> packed = deflated(rows);
    std::vector<uint8_t> longer = rows;
    longer.insert(longer.end(), 17, 0);
    std::vector<uint8_t> badFilter = rows;
    badFilter[17] = 9;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"cut", pngWith(png_parts::header(16, 16, 8, 0), std::vector<uint8_t>(packed.begin(), packed.begin() + packed.size() / 2))},
        {"a row too many", pngWith(png_parts::header(16, 16, 8, 0), deflated(longer))},
        {"an unknown filter", pngWith(png_parts::header(16, 16, 8, 0), deflated(badFilter))},
        {"no PNG", std::vector<uint8_t>(rows.begin(), rows.begin() + 40)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(png::PngImage::fromBytesFitted(c.bytes.data(), c.bytes.size(), 8, 8)) << c.name;
}

// The rows of an Adam7-interlaced picture, each with a filter byte of 0,
// from whole pixels of `pixelBytes` bytes, rows top first.
std::vector<uint8_t> adam7Rows(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height, size_t pixelBytes)
{
    static const uint32_t start[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
    static const uint32_t step[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
    std::vector<uint8_t> rows;
    for (int pass = 0; pass < 7; ++pass) {
        if (start[pass][0] >= width || start[pass][1] >= height)
            continue;
        for (uint32_t y = start[pass][1]; y < height; y += step[pass][1]) {
            rows.push_back(0);
            for (uint32_t x = start[pass][0]; x < width; x += step[pass][0]) {
                const auto at = pixels.begin() + static_cast<ptrdiff_t>((size_t(y) * width + x) * pixelBytes);
                rows.insert(rows.end(), at, at + static_cast<ptrdiff_t>(pixelBytes));
            }
        }
    }
    return rows;
}

// Whole pixels of `pixelBytes` random bytes each, as filter-0 rows.
std::vector<uint8_t> plainRows(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height, size_t pixelBytes)
{
    std::vector<uint8_t> rows;
    for (uint32_t y = 0; y < height; ++y) {
        rows.push_back(0);
        const auto at = pixels.begin() + static_cast<ptrdiff_t>(size_t(y) * width * pixelBytes);
        rows.insert(rows.end(), at, at + static_cast<ptrdiff_t>(width * pixelBytes));
    }
    return rows;
}

std::vector<uint8_t> randomBytes(size_t count, uint32_t seed)
{
    std::vector<uint8_t> bytes(count);
    for (auto& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return bytes;
}

// The mean of the pixels each cell of a width x height grid covers, as the
// card's shrunk decode makes it: source column x falls in cell
// x * width / sourceWidth, rows likewise.
std::vector<uint32_t> boxMeans(const std::vector<uint32_t>& source, int sourceWidth, int sourceHeight, int width,
                               int height)
{
    std::vector<uint64_t> sums(static_cast<size_t>(width) * height * 5, 0);
    for (int y = 0; y < sourceHeight; ++y)
        for (int x = 0; x < sourceWidth; ++x) {
            const size_t cell = size_t(int64_t(y) * height / sourceHeight) * width + size_t(int64_t(x) * width / sourceWidth);
            const uint32_t pixel = source[size_t(y) * sourceWidth + x];
            for (int c = 0; c < 4; ++c)
                sums[cell * 5 + c] += (pixel >> (24 - 8 * c)) & 0xFF;
            ++sums[cell * 5 + 4];
        }
    std::vector<uint32_t> means(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < means.size(); ++i) {
        const uint64_t n = sums[i * 5 + 4];
        for (int c = 0; c < 4; ++c)
            means[i] = (means[i] << 8) | static_cast<uint32_t>(n ? (sums[i * 5 + c] + n / 2) / n : 0);
    }
    return means;
}

using PngForms = GdiplusTest;

// Every PNG form decodes to the pixels another reader (GDI+) reads from it,
// whole and straight to a smaller size; an interlaced picture to the same
// pixels as its plain twin.
TEST_F(PngForms, EveryFormDecodesWholeAndShrunkAsAnotherReaderReadsIt)
{
    const uint32_t w = 37, h = 23; // passes of every interlaced size, some partial
    const std::vector<uint8_t> palette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 40, 80, 120};
    auto withChunks = [](const std::vector<uint8_t>& header,
                         const std::vector<std::pair<const char*, std::vector<uint8_t>>>& extra,
                         const std::vector<uint8_t>& rows) {
        std::vector<uint8_t> out = png_parts::signature();
        png_parts::chunk(out, "IHDR", header);
        for (const auto& c : extra)
            png_parts::chunk(out, c.first, c.second);
        png_parts::chunk(out, "IDAT", deflated(rows));
        png_parts::chunk(out, "IEND", {});
        return out;
    };
    const std::vector<uint8_t> rgba = randomBytes(size_t(w) * h * 4, 11), rgb16 = randomBytes(size_t(w) * h * 6, 12);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        std::vector<uint8_t> plainTwin; // the same picture not interlaced
    } forms[] = {
        {"RGB, each filter", withChunks(png_parts::header(w, h, 8, 2), {}, filteredRows(w * 3, h, 1)), {}},
        {"RGBA, each filter", withChunks(png_parts::header(w, h, 8, 6), {}, filteredRows(w * 4, h, 2)), {}},
        {"grey, each filter", withChunks(png_parts::header(w, h, 8, 0), {}, filteredRows(w, h, 3)), {}},
        {"grey and alpha, each filter", withChunks(png_parts::header(w, h, 8, 4), {}, filteredRows(w * 2, h, 4)), {}},
        {"grey of 1 bit", withChunks(png_parts::header(w, h, 1, 0), {}, filteredRows((w + 7) / 8, h, 5)), {}},
        {"palette with transparency",
         withChunks(png_parts::header(w, h, 8, 3), {{"PLTE", palette}, {"tRNS", {255, 0, 128}}}, filteredRows(w, h, 6, 4)),
         {}},
        {"palette of 2 bits", withChunks(png_parts::header(w, h, 2, 3), {{"PLTE", palette}}, filteredRows((w * 2 + 7) / 8, h, 7)),
         {}},
        {"RGB of 16 bits", withChunks(png_parts::header(w, h, 16, 2), {}, filteredRows(w * 6, h, 8)), {}},
        {"RGBA of 16 bits", withChunks(png_parts::header(w, h, 16, 6), {}, filteredRows(w * 8, h, 9)), {}},
        {"grey with a transparent grey", withChunks(png_parts::header(w, h, 8, 0), {{"tRNS", {0, 7}}}, filteredRows(w, h, 10)),
         {}},
        {"RGB with a transparent colour",
         withChunks(png_parts::header(w, h, 8, 2), {{"tRNS", {0, 0, 0, 0, 0, 0}}}, filteredRows(w * 3, h, 11, 2)), {}},
        {"RGBA interlaced", withChunks(png_parts::header(w, h, 8, 6, 1), {}, adam7Rows(rgba, w, h, 4)),
         withChunks(png_parts::header(w, h, 8, 6), {}, plainRows(rgba, w, h, 4))},
        {"RGB of 16 bits interlaced", withChunks(png_parts::header(w, h, 16, 2, 1), {}, adam7Rows(rgb16, w, h, 6)),
         withChunks(png_parts::header(w, h, 16, 2), {}, plainRows(rgb16, w, h, 6))},
        {"written by GDI+", makeNoisyPicture(40, 20, false), {}},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        int width = 0, height = 0;
        const std::vector<uint32_t> expected = gdiplusPixels(form.bytes, width, height);
        ASSERT_FALSE(expected.empty());
        ASSERT_TRUE(png::pictureDecodes(form.bytes.data(), form.bytes.size()));
        ASSERT_TRUE(png::PngImage::fromBytes(form.bytes.data(), form.bytes.size()));
        const auto whole = png::PngImage::fromBytesDecoded(form.bytes.data(), form.bytes.size());
        ASSERT_TRUE(whole);
        ASSERT_EQ(std::make_pair(whole->width(), whole->height()), std::make_pair(width, height));
        // Premultiplying and scaling 16 bits to 8 may round the other way.
        EXPECT_LE(worstChannelDifference(whole->premultipliedPixels(), expected), 1);
        const auto undecoded = png::PngImage::fromBytesUndecoded(form.bytes.data(), form.bytes.size());
        ASSERT_TRUE(undecoded);
        EXPECT_EQ(undecoded->premultipliedPixels(), whole->premultipliedPixels());
        if (!form.plainTwin.empty()) {
            const auto twin = png::PngImage::fromBytesDecoded(form.plainTwin.data(), form.plainTwin.size());
            ASSERT_TRUE(twin);
            EXPECT_EQ(whole->premultipliedPixels(), twin->premultipliedPixels());
        }
        // Its own size, nearly that, and smaller.
        for (const int box : {width, 30, 18, 5}) {
            const auto shrunk = png::PngImage::fromBytesFitted(form.bytes.data(), form.bytes.size(), box, box);
            ASSERT_TRUE(shrunk) << box;
            EXPECT_LE(worstChannelDifference(shrunk->premultipliedPixels(),
                                             boxMeans(expected, width, height, shrunk->width(), shrunk->height())),
                      1)
                << box;
        }
    }
}

// A PNG whose chunks are sound but whose rows do not decode is refused by
// every entry, as its data alone shows: none hands out a picture or
// allocates for the sides it declares.
TEST_F(PngForms, RowsThatDoNotDecodeAreRefusedByEveryEntry)
{
    const std::vector<uint8_t> rows = greyRows(16, 16);
    std::vector<uint8_t> longer = rows;
    longer.insert(longer.end(), 17, 0);
    const std::vector<uint8_t> rgba = randomBytes(37 * 23 * 4, 21);
    const std::vector<uint8_t> passes = adam7Rows(rgba, 37, 23, 4);
    // The first row of the third pass, after two passes of 3 rows of 5 pixels.
    std::vector<uint8_t> badPass = passes;
    const size_t thirdPass = 2 * 3 * (1 + 5 * 4);
    ASSERT_EQ(badPass.at(thirdPass), 0);
    badPass[thirdPass] = 7;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"a row with filter byte 7, its stream sound", pngWithUnknownFilter()},
        {"a stream cut halfway", pngWithCutData()},
        {"a stream that ends a row early", pngWith(png_parts::header(16, 17, 8, 0), deflated(rows))},
        {"a row too many", pngWith(png_parts::header(16, 16, 8, 0), deflated(longer))},
        {"an interlaced picture whose last pass is short",
         pngWith(png_parts::header(37, 23, 8, 6, 1), deflated(std::vector<uint8_t>(passes.begin(), passes.end() - 9)))},
        {"an interlaced picture with filter byte 7 in its third pass",
         pngWith(png_parts::header(37, 23, 8, 6, 1), deflated(badPass))},
        {"16384 x 4096 declared in a few bytes", pngWith(png_parts::header(16384, 4096, 8, 6), deflated(greyRows(64, 1)))},
    };
    const size_t before = currentCommit();
    const size_t peakBefore = peakCommit();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(png::pictureDecodes(c.bytes.data(), c.bytes.size()));
        EXPECT_FALSE(png::PngImage::fromBytes(c.bytes.data(), c.bytes.size()));
        EXPECT_FALSE(png::PngImage::fromBytesDecoded(c.bytes.data(), c.bytes.size()));
        EXPECT_FALSE(png::PngImage::fromBytesFitted(c.bytes.data(), c.bytes.size(), 8, 8));
        EXPECT_FALSE(png::PngImage::fromBytesFitted(c.bytes.data(), c.bytes.size(), 16384, 16384));
        // Kept undecoded, it still draws nothing.
        if (const auto kept = png::PngImage::fromBytesUndecoded(c.bytes.data(), c.bytes.size())) {
            EXPECT_TRUE(kept->premultipliedPixels().empty());
            EXPECT_FALSE(kept->fitted(8, 8));
        }
    }
    // Every allocation for the declared sides would raise the peak far above
    // what was in use before; a few megabytes of slack for the allocator.
    EXPECT_LE(peakCommit(), std::max(peakBefore, before + (16u << 20)));
}

// An interlaced PNG declaring 4096 x 4096 in a few hundred kilobytes (grey,
// a pixel in sixty a shade lighter at random, so that its data is no bomb)
// is judged, and shown in a card and in the pane, without the 64 MB of the
// whole picture its passes would fill: only what the shown size needs.
TEST_F(PngForms, AnInterlacedPictureCostsTheSizeItIsShownAtNotItsDeclaredSize)
{
    const uint32_t side = 4096;
    std::vector<uint8_t> rows;
    rows.reserve(size_t(side) * side + 4 * side);
    uint32_t seed = 99;
    // Each pass starts at x and y by 8, 4, 2 or 1 and steps by 8, 4, 2 or 1.
    static const uint32_t start[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
    static const uint32_t step[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
    for (int pass = 0; pass < 7; ++pass) {
        for (uint32_t y = start[pass][1]; y < side; y += step[pass][1]) {
            rows.push_back(0);
            for (uint32_t x = start[pass][0]; x < side; x += step[pass][0]) {
                seed = seed * 1103515245u + 12345u;
                rows.push_back((seed >> 16) % 61 == 0 ? 0x81 : 0x80);
            }
        }
    }
    const std::vector<uint8_t> bytes = pngWith(png_parts::header(side, side, 8, 0, 1), deflated(rows));
    rows = {};
    ASSERT_LT(bytes.size(), 1u << 20);
    ASSERT_EQ(png::checkPicture(bytes.data(), bytes.size(), true), png::PngFault::none) << "no bomb, no cut";
    const struct {
        const char* name;
        int box;
    } shown[] = {{"the verdict", 1}, {"a card", 100}, {"the pane", 800}, {"a workbook at a quarter", 1024}};
    for (const auto& s : shown) {
        SCOPED_TRACE(s.name);
        testing_controls::AllocationTotal total;
        const auto picture = png::decodePicture(bytes.data(), bytes.size(), s.box, s.box);
        const size_t taken = total.bytes();
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture->width(), s.box);
        const uint32_t centre = picture->keptPixels()[size_t(s.box / 2) * s.box + s.box / 2];
        EXPECT_EQ(centre, 0xFF808080u) << std::hex << centre;
        // The picture shown and the sums behind it, at most eight bytes a
        // pixel, and a little besides: never the 64 MB of the whole.
        EXPECT_LE(taken, size_t(s.box) * s.box * 12 + (1u << 20)) << taken;
    }
    EXPECT_TRUE(png::pictureShows(bytes.data(), bytes.size()));
}

// Every path that makes PNG bytes (a drawing's bitmap, a 3-D view's bottom-up
// rows, a screen capture's pixels, a picture kept decoded) writes one that
// our decoder and GDI+ both read to the pixels it was made from.
TEST_F(PngForms, EveryWriterMakesAPngEveryReaderReads)
{
    const int w = 61, h = 29;
    const std::vector<uint8_t> noise = randomBytes(size_t(w) * h * 4, 31);
    auto premultiply = [](uint32_t argb) {
        const uint32_t a = argb >> 24;
        auto c = [&](int shift) { return (((argb >> shift) & 0xFF) * a + 127) / 255 << shift; };
        return (a << 24) | c(16) | c(8) | c(0);
    };
    auto opaque = [&](size_t i) {
        return 0xFF000000u | uint32_t(noise[4 * i]) << 16 | uint32_t(noise[4 * i + 1]) << 8 | noise[4 * i + 2];
    };
    auto translucent = [&](size_t i) { return (opaque(i) & 0xFFFFFFu) | uint32_t(noise[4 * i + 3] | 1) << 24; };
    std::vector<uint32_t> opaquePixels(size_t(w) * h), translucentPixels(size_t(w) * h);
    for (size_t i = 0; i < opaquePixels.size(); ++i) {
        opaquePixels[i] = opaque(i);
        translucentPixels[i] = premultiply(translucent(i));
    }

    auto bitmapOf = [&](auto pixel) {
        auto bitmap = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppARGB);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                bitmap->SetPixel(x, y, Gdiplus::Color(pixel(size_t(y) * w + x)));
        return bitmap;
    };
    const auto opaqueBitmap = bitmapOf(opaque), translucentBitmap = bitmapOf(translucent);
    std::vector<uint8_t> bottomUp;
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = opaque(size_t(y) * w + x);
            bottomUp.insert(bottomUp.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
        }
    std::vector<uint32_t> withoutAlpha = opaquePixels;
    for (auto& p : withoutAlpha)
        p &= 0xFFFFFFu; // the alpha byte a capture leaves empty
    const std::vector<uint8_t> translucentPng = png::PngImage::fromBitmap(*translucentBitmap)->bytes();
    const auto keptDecoded = png::PngImage::fromBytesFitted(translucentPng.data(), translucentPng.size(), w, h);
    ASSERT_TRUE(keptDecoded && keptDecoded->keptDecoded());

    const struct {
        const char* name;
        std::unique_ptr<png::PngImage> image;
        const std::vector<uint32_t>& expected;
    } writers[] = {
        {"an opaque bitmap", png::PngImage::fromBitmap(*opaqueBitmap), opaquePixels},
        {"a translucent bitmap", png::PngImage::fromBitmap(*translucentBitmap), translucentPixels},
        {"bottom-up rows", png::PngImage::fromBottomUpRgb(bottomUp.data(), w, h), opaquePixels},
        {"top-down pixels", png::PngImage::fromTopDownPixels(withoutAlpha.data(), w, h), opaquePixels},
        {"a picture kept decoded", png::PngImage::fromBytesFitted(translucentPng.data(), translucentPng.size(), w, h),
         translucentPixels},
    };
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.name);
        ASSERT_TRUE(writer.image);
        const std::vector<uint8_t> bytes = writer.image->bytes();
        ASSERT_EQ(png::checkPng(bytes.data(), bytes.size(), true), PngFault::none);
        const auto ours = png::PngImage::fromBytesDecoded(bytes.data(), bytes.size());
        ASSERT_TRUE(ours);
        ASSERT_EQ(std::make_pair(ours->width(), ours->height()), std::make_pair(w, h));
        // Straight alpha turned premultiplied may round the other way.
        EXPECT_LE(worstChannelDifference(ours->premultipliedPixels(), writer.expected), 1);
        int gw = 0, gh = 0;
        EXPECT_LE(worstChannelDifference(gdiplusPixels(bytes, gw, gh), writer.expected), 1);
    }
}

// JPEG pictures, as other tools' archives hold them under any name: told by
// their bytes, bounded by the sides their frame header declares.
using JpegPictures = GdiplusTest;

bool nearlyBlue(uint32_t pixel)
{
    return ((pixel >> 16) & 0xFF) < 0x30 && ((pixel >> 8) & 0xFF) < 0x30 && (pixel & 0xFF) > 0xD0;
}

TEST_F(JpegPictures, DecodeEverywhereAPngDoes)
{
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        png::PictureFormat format;
    } pictures[] = {
        {"PNG", makePng(60, 40, 0xff0000ff), png::PictureFormat::png},
        {"JPEG", makeJpeg(60, 40, 0xff0000ff), png::PictureFormat::jpeg},
    };
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.name);
        ASSERT_EQ(png::pictureFormat(p.bytes.data(), p.bytes.size()), p.format);
        png::PictureSides sides;
        EXPECT_EQ(png::checkPicture(p.bytes.data(), p.bytes.size(), true, &sides), png::PngFault::none);
        EXPECT_EQ(std::make_pair(sides.width, sides.height), std::make_pair(60, 40));

        // The editor and the export: decoded at full size.
        const auto full = png::PngImage::fromBytesDecoded(p.bytes.data(), p.bytes.size());
        ASSERT_TRUE(full);
        EXPECT_EQ(std::make_pair(full->width(), full->height()), std::make_pair(60, 40));
        EXPECT_TRUE(nearlyBlue(full->premultipliedPixels().at(20 * 60 + 30)));
        EXPECT_EQ(full->bytes(), p.bytes) << "kept as it came";
        // The card: decoded at its size.
        const auto card = png::PngImage::fromBytesFitted(p.bytes.data(), p.bytes.size(), 30, 30);
        ASSERT_TRUE(card);
        EXPECT_EQ(std::make_pair(card->width(), card->height()), std::make_pair(30, 20));
        EXPECT_TRUE(nearlyBlue(card->premultipliedPixels().at(10 * 30 + 15)));
        // The picture pane: kept undecoded, decoded at the size it shows.
        const auto pane = png::PngImage::fromBytesUndecoded(p.bytes.data(), p.bytes.size());
        ASSERT_TRUE(pane);
        EXPECT_EQ(std::make_pair(pane->width(), pane->height()), std::make_pair(60, 40));
        const auto shown = pane->fitted(120, 120);
        ASSERT_TRUE(shown);
        EXPECT_EQ(std::make_pair(shown->width(), shown->height()), std::make_pair(120, 80));
        EXPECT_TRUE(nearlyBlue(shown->premultipliedPixels().at(40 * 120 + 60)));
        // The export's smaller qualities.
        const auto halved = full->stretched(30, 20);
        ASSERT_TRUE(halved);
        EXPECT_TRUE(nearlyBlue(halved->premultipliedPixels().at(10 * 30 + 15)));
    }
}

TEST_F(JpegPictures, AreRefusedByTheirFrameHeaderBeforeAnyDecoding)
{
    const std::vector<uint8_t> good = makeJpeg(64, 32);
    ASSERT_NE(jpeg_parts::frameAt(good), 0u);
    const std::vector<uint8_t> soi = {0xFF, 0xD8};
    auto joined = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        png::PngFault fault;
    } cases[] = {
        {"65535 x 65535", jpeg_parts::withDeclaredSides(good, 65535, 65535), png::PngFault::tooLarge},
        {"a side above 16384", jpeg_parts::withDeclaredSides(good, 16385, 8), png::PngFault::tooLarge},
        {"16000 x 16000, above 256 MB of pixels", jpeg_parts::withDeclaredSides(good, 16000, 16000), png::PngFault::tooLarge},
        {"a height left to a later line count", jpeg_parts::withDeclaredSides(good, 64, 0), png::PngFault::badHeader},
        {"cut before its frame", std::vector<uint8_t>(good.begin(), good.begin() + jpeg_parts::frameAt(good) + 2),
         png::PngFault::badStructure},
        {"a scan before any frame", joined(soi, {0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xD9}), png::PngFault::badStructure},
        {"a segment past the end", joined(soi, {0xFF, 0xE0, 0x40, 0x00, 'J', 'F'}), png::PngFault::badStructure},
        {"a second start of picture", joined(soi, {0xFF, 0xD8, 0x00}), png::PngFault::badStructure},
        {"a GIF", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, png::PngFault::notPicture},
    };
    const size_t peakBefore = peakCommit(), before = currentCommit();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(png::checkPicture(c.bytes.data(), c.bytes.size(), true), c.fault);
        EXPECT_FALSE(png::PngImage::fromBytes(c.bytes.data(), c.bytes.size()));
        EXPECT_FALSE(png::PngImage::fromBytesFitted(c.bytes.data(), c.bytes.size(), 100, 100));
        EXPECT_FALSE(png::PngImage::fromBytesUndecoded(c.bytes.data(), c.bytes.size()));
    }
    // A decoder given 65535 x 65535 would take 16 GB for the pixels.
    EXPECT_LE(peakCommit(), std::max(peakBefore, before + (16u << 20)));
}

// Every JPEG form the field's tools write decodes through the one decoder:
// at full size (the editor, the export), at the size a card or the pane
// shows (a half, a quarter or an eighth of it in the DCT domain, then each
// pixel the mean of those it covers), enlarged, and stretched for the
// export's smaller qualities.
TEST_F(JpegPictures, EveryFormDecodesAtEverySizeItIsShownAt)
{
    using jpeg_writer::Form;
    // Blue on the left half, red on the right: the halves meet on a block
    // edge. A grey picture keeps the green: black, then white.
    const auto halves = [](int x, int) { return x < 32 ? 0x0000FFu : 0xFF0000u; };
    const auto greyHalves = [](int x, int) { return x < 32 ? 0x000000u : 0x00FF00u; };
    const auto red = [](uint32_t p) { return (p >> 16 & 0xFF) > 0xD0 && (p >> 8 & 0xFF) < 0x30 && (p & 0xFF) < 0x30; };
    const auto black = [](uint32_t p) { return (p >> 16 & 0xFF) < 0x20 && (p >> 8 & 0xFF) < 0x20 && (p & 0xFF) < 0x20; };
    const auto white = [](uint32_t p) { return (p >> 16 & 0xFF) > 0xE0 && (p >> 8 & 0xFF) > 0xE0 && (p & 0xFF) > 0xE0; };
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        std::function<bool(uint32_t)> left, right;
    } forms[] = {
        {"baseline, by GDI+", makeJpeg(64, 48, 0xff0000ff), nearlyBlue, nearlyBlue},
        {"baseline", jpeg_writer::write(64, 48, halves, Form::baseline), nearlyBlue, red},
        {"progressive", jpeg_writer::write(64, 48, halves, Form::progressive), nearlyBlue, red},
        {"grey", jpeg_writer::write(64, 48, greyHalves, Form::grey), black, white},
        {"CMYK", jpeg_writer::write(64, 48, halves, Form::cmyk), nearlyBlue, red},
        {"YCCK", jpeg_writer::write(64, 48, halves, Form::ycck), nearlyBlue, red},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        const auto& left = form.left;
        const auto& right = form.right;
        const auto shows = [&](const png::PngImage* image, int width, int height) {
            ASSERT_TRUE(image);
            ASSERT_EQ(std::make_pair(image->width(), image->height()), std::make_pair(width, height));
            const std::vector<uint32_t> pixels = image->premultipliedPixels();
            ASSERT_EQ(pixels.size(), size_t(width) * height);
            const uint32_t l = pixels[size_t(height / 2) * width + width / 8];
            const uint32_t r = pixels[size_t(height / 2) * width + width - 1 - width / 8];
            EXPECT_TRUE(left(l)) << std::hex << l;
            EXPECT_TRUE(right(r)) << std::hex << r;
        };
        EXPECT_TRUE(png::pictureDecodes(form.bytes.data(), form.bytes.size()));
        const auto full = png::PngImage::fromBytesDecoded(form.bytes.data(), form.bytes.size());
        ASSERT_TRUE(full);
        shows(full.get(), 64, 48);
        EXPECT_EQ(full->bytes(), form.bytes) << "kept as it came";
        const auto undecoded = png::PngImage::fromBytesUndecoded(form.bytes.data(), form.bytes.size());
        ASSERT_TRUE(undecoded);
        shows(png::PngImage::fromBytes(form.bytes.data(), form.bytes.size()).get(), 64, 48);
        for (const int side : {8, 12, 20, 40, 64, 128}) {
            SCOPED_TRACE(side);
            const int height = side * 48 / 64;
            shows(png::PngImage::fromBytesFitted(form.bytes.data(), form.bytes.size(), side, side).get(), side, height);
            shows(undecoded->fitted(side, side).get(), side, height);
        }
        shows(full->stretched(32, 24).get(), 32, 24);
        shows(undecoded->stretched(16, 12).get(), 16, 12);
    }
}

// A JPEG that runs short, carries garbage for its data (which may decode
// without a bad code, and then leaves bytes over before the next marker),
// or declares far more blocks than its bytes can code (arithmetic coding
// too), is refused on every path, and costs no memory for the sides it
// declares. Padding before the end marker, or a picture whose end marker
// alone is missing (sequential, or progressive with every scan in), is
// whole: real devices write them. A progressive picture that stops between
// its scans is not.
TEST_F(JpegPictures, DamagedDataIsRefusedOnEveryPathWithoutLargeAllocations)
{
    using jpeg_writer::Form;
    const auto noise = [](int x, int y) { return uint32_t(x * 2654435761u ^ y * 40503u) & 0xFFFFFF; };
    const std::vector<uint8_t> baseline = jpeg_writer::write(96, 64, noise, Form::baseline);
    const std::vector<uint8_t> progressive = jpeg_writer::write(96, 64, noise, Form::progressive);
    const auto cut = [](const std::vector<uint8_t>& bytes, size_t size) {
        return std::vector<uint8_t>(bytes.begin(), bytes.begin() + size);
    };
    const std::vector<size_t> scans = jpeg_parts::scanMarkers(progressive);
    ASSERT_GE(scans.size(), 3u) << "a progression of several scans";
    const size_t lastScan = scans.back();
    const auto junkBeforeEnd = [](std::vector<uint8_t> bytes) {
        bytes.insert(bytes.end() - 2, 64, 0x55);
        return bytes;
    };
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool decodes;
    } cases[] = {
        {"whole", baseline, true},
        {"cut at 60 %", cut(baseline, baseline.size() * 6 / 10), false},
        {"cut after its scan's header", cut(baseline, jpeg_parts::scanDataAt(baseline)), false},
        {"garbage scan data", jpeg_parts::withGarbageScan(baseline), false},
        {"without its end marker, every scan whole", cut(baseline, baseline.size() - 2), true},
        {"padded with zeros before its end marker", jpeg_parts::withPaddingBeforeEnd(baseline, 64), true},
        {"other bytes before its end marker", junkBeforeEnd(baseline), false},
        {"progressive, without its end marker, every scan whole", cut(progressive, progressive.size() - 2), true},
        {"progressive, padded with zeros before its end marker", jpeg_parts::withPaddingBeforeEnd(progressive, 64),
         true},
        {"progressive, ending where its last scan starts", cut(progressive, lastScan), false},
        {"progressive, ending after its first scan", cut(progressive, jpeg_parts::scanMarkers(progressive).at(1)),
         false},
        {"progressive, cut inside its last scan", cut(progressive, (lastScan + progressive.size()) / 2), false},
        {"arithmetic-coded", jpeg_parts::arithmetic(96, 64), true},
        {"arithmetic-coded, declaring 16384 x 4096", jpeg_parts::arithmetic(16384, 4096), false},
        {"declaring 8192 x 8192", jpeg_parts::withDeclaredSides(baseline, 8192, 8192), false},
        {"progressive, whole", progressive, true},
        {"progressive, cut at 60 %", cut(progressive, progressive.size() * 6 / 10), false},
        {"progressive, declaring 8192 x 8192", jpeg_parts::withDeclaredSides(progressive, 8192, 8192), false},
    };
    const size_t peakBefore = peakCommit(), before = currentCommit();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint8_t* data = c.bytes.data();
        const size_t size = c.bytes.size();
        EXPECT_EQ(png::pictureDecodes(data, size), c.decodes);
        EXPECT_EQ(png::pictureShows(data, size), c.decodes);
        EXPECT_EQ(bool(png::PngImage::fromBytes(data, size)), c.decodes);
        EXPECT_EQ(bool(png::PngImage::fromBytesDecoded(data, size)), c.decodes);
        EXPECT_EQ(bool(png::PngImage::fromBytesFitted(data, size, 40, 40)), c.decodes);
        EXPECT_EQ(bool(png::PngImage::fromBytesFitted(data, size, 400, 400)), c.decodes);
        // The workbook's half size, encoded as it is decoded.
        EXPECT_EQ(!png::fittedPicturePng(data, size, 48, 32).empty(), c.decodes);
        // Its structure alone passes: the pane keeps it, and shows nothing.
        const auto pane = png::PngImage::fromBytesUndecoded(data, size);
        if (pane)
            EXPECT_EQ(bool(pane->fitted(40, 40)), c.decodes);
    }
    // A decoder given 8192 x 8192 takes 256 MB for the pixels, and a
    // progressive one 192 MB more for its coefficients.
    EXPECT_LE(peakCommit(), std::max(peakBefore, before + (16u << 20)));
}

} // namespace
