// Date-time values, their ISO texts and PNG pictures of the platform layer.
#include "Png_fixture.h"

#include "framework/Helpfunctions.h"
#include "platform/png/Png_image.h"
#include "platform/vcl/Date_time.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct IsoCase {
    const wchar_t* text;
    const wchar_t* written; // null: the text is refused
};

// Each accepted text is read and written again; the expected text is in UTC with three fraction
// digits, whatever form was read. For example 2016-01-01T00:30:00.5+01:00 loses its hour of offset
// and comes out as 2015-12-31T23:30:00.500Z.
TEST(DateTime, IsoTextsReadAsTheInstantTheyName)
{
    const IsoCase cases[] = {
        {L"2015-06-21T12:00:00Z", L"2015-06-21T12:00:00.000Z"},
        {L"2015-06-21T12:00:00.250Z", L"2015-06-21T12:00:00.250Z"},
        // Seven fraction digits, as other tools write them.
        {L"2017-05-22T07:51:00.0429879Z", L"2017-05-22T07:51:00.043Z"},
        {L"2015-06-21T12:00:00", L"2015-06-21T12:00:00.000Z"},
        {L"2015-06-21T12:00", L"2015-06-21T12:00:00.000Z"},
        {L"2015-06-21", L"2015-06-21T00:00:00.000Z"},
        {L"20150621T120000Z", L"2015-06-21T12:00:00.000Z"},
        // An offset moves the time to UTC, across midnight and year ends too.
        {L"2015-06-21T12:00:00+03:00", L"2015-06-21T09:00:00.000Z"},
        {L"2015-06-21T12:00:00+0300", L"2015-06-21T09:00:00.000Z"},
        {L"2015-06-21T12:00:00+03", L"2015-06-21T09:00:00.000Z"},
        {L"2015-06-21T01:30:00-02:30", L"2015-06-21T04:00:00.000Z"},
        {L"2016-01-01T00:30:00.5+01:00", L"2015-12-31T23:30:00.500Z"},
        {L"2016-02-29T23:00:00-02:00", L"2016-03-01T01:00:00.000Z"},
        {L"1899-12-29T06:00:00Z", L"1899-12-29T06:00:00.000Z"},
        {L"0001-01-01T00:00:00Z", L"0001-01-01T00:00:00.000Z"},
        {L"9999-12-31T23:59:59.999Z", L"9999-12-31T23:59:59.999Z"},
        {L"", nullptr},
        {L"hello", nullptr},
        {L"2015-02-29T00:00:00Z", nullptr},
        {L"2015-13-01", nullptr},
        {L"2015-06-21T24:00:00Z", nullptr},
        {L"2015-06-21T12:60:00Z", nullptr},
        {L"2015-06-21T12:00:00.Z", nullptr},
        {L"2015-06-21T12:00:00Zjunk", nullptr},
        {L"2015-06-21T12:00:00+3:00", nullptr},
        {L"21.06.2015 12:00", nullptr},
    };
    for (const IsoCase& c : cases) {
        // No row names this day, so a read that reported success without storing a value would
        // show in the text.
        vcl::TDateTime value = -12345;
        const bool read = vcl::tryIsoTextToDate(c.text, value);
        if (!c.written) {
            EXPECT_FALSE(read) << "'" << wideToUtf8(c.text) << "' was accepted";
            continue;
        }
        ASSERT_TRUE(read) << "'" << wideToUtf8(c.text) << "' was refused";
        EXPECT_EQ(vcl::isoText(value), c.written) << wideToUtf8(c.text);
    }
}

// -1.25 shows the rule for days before the start: the whole part -1 is 29 December 1899, and the
// fraction .25 still counts forward from midnight, giving 06:00 and not 18:00.
TEST(DateTime, StoredValuesKeepTheirMeaningThroughTheirText)
{
    // Day numbers as the platform keeps them: whole days since 30 December
    // 1899, the fraction the time of day (also for days before it).
    const struct {
        double value;
        const wchar_t* text;
    } cases[] = {
        {0.0, L"1899-12-30T00:00:00.000Z"},
        {2.75, L"1900-01-01T18:00:00.000Z"},
        {-1.25, L"1899-12-29T06:00:00.000Z"},
        {42176.5, L"2015-06-21T12:00:00.000Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vcl::isoText(c.value), c.text);
        vcl::TDateTime back = 0;
        ASSERT_TRUE(vcl::tryIsoTextToDate(c.text, back));
        // 1e-9 of a day is under 0.1 ms, finer than the milliseconds the text keeps.
        EXPECT_NEAR(back, c.value, 1e-9) << wideToUtf8(c.text);
    }
    // Any stored value written, read and written again gives the same text.
    for (double value = -700.123456; value < 80000; value += 1234.56789) {
        // The texts are compared and not the numbers, because the text ends at milliseconds:
        // -700.123456 need not come back as the same double.
        vcl::TDateTime back = 0;
        ASSERT_TRUE(vcl::tryIsoTextToDate(vcl::isoText(value), back));
        EXPECT_EQ(vcl::isoText(back), vcl::isoText(value));
    }
    EXPECT_EQ(vcl::isoText(std::nan("")), L"1899-12-30T00:00:00.000Z") << "no value writes garbage";
}

TEST(DateTime, NowIsToday)
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    // now() is held against the local clock, not UTC. With only year and month compared, a
    // midnight between the two readings matters only at the end of a month.
    const vcl::DateTimeParts p = vcl::decodeDateTime(vcl::now());
    EXPECT_EQ(p.year, st.wYear);
    EXPECT_EQ(p.month, st.wMonth);
}

using PngImage = GdiplusTest;

TEST_F(PngImage, DecodesAndStretchesOnlyRealPictures)
{
    const std::vector<uint8_t> bytes = makePng(40, 20);
    ASSERT_FALSE(bytes.empty());
    auto image = png::PngImage::fromBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 40);
    EXPECT_EQ(image->height(), 20);

    // stretched gives a new picture and leaves the source at 40 by 20, which the pixel count
    // further down relies on.
    auto small = image->stretched(30, 15);
    ASSERT_TRUE(small);
    auto again = png::PngImage::fromBytes(small->bytes().data(), small->bytes().size());
    ASSERT_TRUE(again) << "the stretched picture is a PNG";
    EXPECT_EQ(again->width(), 30);
    EXPECT_EQ(again->height(), 15);
    EXPECT_EQ(again->premultipliedPixels(), small->premultipliedPixels()) << "encoded as it is kept";
    // A side of zero or less gives null, not an empty picture.
    EXPECT_FALSE(image->stretched(0, 15));
    EXPECT_FALSE(image->stretched(30, -1));

    // Decoded with its pixels kept, or with them let go again: the same
    // picture either way, a stretched one included.
    auto decoded = png::PngImage::fromBytesDecoded(bytes.data(), bytes.size());
    ASSERT_TRUE(decoded);
    const std::vector<uint32_t> pixels = image->premultipliedPixels();
    ASSERT_EQ(pixels.size(), 40u * 20u);
    EXPECT_EQ(decoded->premultipliedPixels(), pixels);
    // With the pixels let go, the next premultipliedPixels has to get them from the PNG bytes, so
    // those must stay as they were read.
    decoded->dropPixels();
    EXPECT_EQ(decoded->premultipliedPixels(), pixels);
    EXPECT_EQ(decoded->bytes(), bytes);
    // A copy taken before the drop; a reference could change with the picture.
    const std::vector<uint32_t> smallPixels = small->premultipliedPixels();
    small->dropPixels();
    EXPECT_EQ(small->premultipliedPixels(), smallPixels);

    const std::vector<uint8_t> notPng = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};
    EXPECT_FALSE(png::PngImage::fromBytes(notPng.data(), notPng.size()));
    EXPECT_FALSE(png::PngImage::fromBytes(nullptr, 0));
    // 30 bytes end inside the first chunk: 8 of signature, 8 of length and type and 13 of data
    // make 29, so its check sum is cut off after one byte.
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 30);
    EXPECT_FALSE(png::PngImage::fromBytes(cut.data(), cut.size()));
    // A header that gives one side as 0 must be refused too.
    const std::vector<uint8_t> flat = pngHeaderOnly(10, 0);
    EXPECT_FALSE(png::PngImage::fromBytes(flat.data(), flat.size()));
}

} // namespace
