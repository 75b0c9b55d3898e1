// The topic cards of the topics window's list: their common height, where
// each part of a card goes, and what a paint puts into the cell.
#include "Png_fixture.h"

#include "controls/Grid_cell_data.h"
#include "controls/Ks_standard_grid.h"
#include "gui/painters/Topic_card_painter.h"
#include "model/Comments.h"
#include "model/Topic.h"
#include "platform/png/Png_image.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/Image_list.h"

#include <memory>

namespace {

// Card options with these switches, as the show menu sets them.
CardOptions cards(bool imagesOnly, bool description, bool author, bool date, bool status, bool type, bool stage,
                  bool priority, bool labels)
{
    CardOptions options;
    // The initialiser goes by position, so the arguments must stand in the order of the members of
    // CardSwitches; two swapped booleans would still compile and switch the wrong parts.
    options.switches = CardSwitches{imagesOnly, description, author, date, status, type, stage, priority, labels};
    return options;
}

// RECT has no comparison of its own, and as text a failed expectation prints all four edges at
// once.
std::string rectText(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

int tenPerCharacter(const std::wstring& text) { return 10 * static_cast<int>(text.size()); }

// Adds to what the topic already holds. The comments stay empty, as the card tests use only their
// number.
void addComments(Topic& topic, int count)
{
    for (int i = 0; i < count; ++i)
        topic.comments.push_back(std::make_unique<Comment>());
}

TEST(TopicCard, HeightFollowsTheSwitchesAndThePictureMinimum)
{
    // The heights are for a text line of 13. The title alone takes 13 + 12 = 25, and five further
    // lines of 13 + 6 bring it to 120. A picture sets a minimum that follows the list's width, 104
    // at 300, so the 120 of the full text wins over it. With images only, the lines add nothing
    // and the height is 100.
    struct Case {
        bool imagesOnly, lines, anyPicture;
        int listWidth, expected;
    } cases[] = {
        {false, false, false, 300, 13 + 12},
        {false, true, false, 300, 13 + 12 + 5 * (13 + 6)},
        {true, true, true, 300, 100},
        {false, false, true, 300, 104},
        {false, false, true, 301, 105},
        {false, false, true, 100, 34},
        {false, true, true, 300, 120},
    };
    for (const Case& c : cases) {
        // One flag turns on description, author, date, status and labels together, which are the
        // five extra lines of the expected 120.
        const bool l = c.lines;
        const CardOptions options = cards(c.imagesOnly, l, l, l, l, false, false, false, l);
        EXPECT_EQ(TopicPainter::cardHeightFor(options, 13, c.listWidth, c.anyPicture), c.expected)
            << c.imagesOnly << c.lines << c.anyPicture << " " << c.listWidth;
    }
    EXPECT_EQ(pictureWidthFor(100), 144);
    // A zero size gives zero in both conversions, not a negative or minimum value.
    EXPECT_EQ(pictureWidthFor(0), 0);
    EXPECT_EQ(minCardHeightFor(0), 0);
}

TEST(TopicCard, MeasuresTheLineHeightOnAFreshCanvas)
{
    const CardOptions options = cards(false, false, false, false, false, false, false, false, false);
    vcl::TBitmap scratch(1, 1);
    // The font size has to be set before measuring, since the expected height is compared with one
    // taken at the options' own size. A bitmap of one pixel is enough, because measuring draws
    // nothing.
    scratch.Canvas().Font.setSize(options.FontSize);
    const int h = scratch.Canvas().TextHeight(L"Mg");
    // Without this check a measurement of 0 on both sides would let the next comparison pass.
    EXPECT_GT(h, 0);
    EXPECT_EQ(TopicPainter::cardHeight(options, 300, false), h + 12);
}

TEST(TopicCard, LaysOutTheParts)
{
    // This test has no GdiplusTest fixture behind it, so it does the initialisation itself before
    // decoding an image.
    dx::initialize();
    // Both temporaries live until the end of the full expression, so the pointer passed stays
    // valid throughout the call.
    const auto png = png::PngImage::fromBytes(makePng(40, 20).data(), makePng(40, 20).size());
    ASSERT_NE(png, nullptr);
    // One topic serves all the blocks below, and changes made in one carry over: the three
    // comments added in the third block are still there in the last.
    Topic topic;
    topic.TopicType = L"Error";
    topic.TopicStatus = L"Open";
    topic.Priority = L"High";
    topic.Stage = L"Design";

    {   // Title only, no picture: the title starts 31 from the left.
        const CardOptions options = cards(false, false, false, false, false, false, false, false, false);
        TopicPainter p(options, &topic, nullptr);
        p.layout(RECT{0, 0, 277, 40}, tenPerCharacter);
        EXPECT_EQ(p.rectPicture.right, 25);
        // Without a picture the strip at the left is 25 wide, and the title follows after a gap of
        // 6. Its right edge keeps 3 from the card's: 277 - 3 = 274.
        EXPECT_EQ(rectText(p.rectTitle), rectText(RECT{31, 3, 274, 19}));
        EXPECT_TRUE(IsRectEmpty(&p.rectStatus));
    }
    {   // Picture only: 144 wide, centred, nothing else.
        const CardOptions options = cards(true, true, true, true, true, true, true, true, true);
        TopicPainter p(options, &topic, png.get());
        p.layout(RECT{0, 0, 277, 100}, tenPerCharacter);
        // A height of 100 gives a width of 144, and the middle of 277 is 138 in whole pixels, so
        // the picture runs from 66 to 210 although every text switch is on.
        EXPECT_EQ(rectText(p.rectPicture), rectText(RECT{138 - 72, 0, 138 + 72, 100}));
        EXPECT_TRUE(IsRectEmpty(&p.rectTitle));
    }
    {   // Everything: lines at the pitch of 16, the status parts side by side
        // and the count in the last 29 pixels.
        const CardOptions options = cards(false, true, true, true, true, true, true, true, true);
        addComments(topic, 3);
        TopicPainter p(options, &topic, png.get());
        p.layout(RECT{0, 0, 400, 120}, tenPerCharacter);
        // The width follows the height at 1.44 to 1, rounded: 120 gives 172.8, so 173. The texts
        // start 6 further on, at 179.
        EXPECT_EQ(rectText(p.rectPicture), rectText(RECT{0, 0, 173, 120}));
        EXPECT_EQ(p.rectTitle.left, 179);
        EXPECT_EQ(p.rectDescription.top, 19);
        EXPECT_EQ(p.rectAuthor.top, 35);
        EXPECT_EQ(p.rectDate.top, 51);
        EXPECT_EQ(p.rectLabels.top, 83);
        // Each status part is its text plus 6: "Error" takes 50 + 6 = 56 and ends at 235, where
        // the status begins.
        EXPECT_EQ(rectText(p.rectType), rectText(RECT{179, 67, 179 + 56, 83}));
        EXPECT_EQ(rectText(p.rectStatus), rectText(RECT{235, 67, 235 + 46, 83}));
        EXPECT_EQ(rectText(p.rectPriority), rectText(RECT{281, 67, 281 + 46, 83}));
        // "Design" would need 66 and end at 393, but the count begins at 400 - 3 - 29 = 368, so
        // the stage is cut there.
        EXPECT_EQ(rectText(p.rectStage), rectText(RECT{327, 67, 368, 83}));
        EXPECT_EQ(rectText(p.rectCommentCount), rectText(RECT{368, 67, 397, 83}));
    }
    {   // An empty type leaves no gap; long texts are cut at the count and
        // later parts vanish.
        const CardOptions options = cards(false, false, false, false, true, true, true, true, false);
        topic.TopicType.clear();
        topic.TopicStatus = std::wstring(30, L'S');
        TopicPainter p(options, &topic, nullptr);
        p.layout(RECT{0, 0, 277, 40}, tenPerCharacter);
        EXPECT_EQ(p.rectStatus.left, 31);
        // Thirty characters need 306 from 31, far beyond the count's left edge at 274 - 29 = 245.
        // The status is cut at that edge, and nothing remains for priority and stage.
        EXPECT_EQ(p.rectStatus.right, 274 - 29);
        EXPECT_TRUE(IsRectEmpty(&p.rectPriority));
        EXPECT_TRUE(IsRectEmpty(&p.rectStage));
        EXPECT_TRUE(IsRectEmpty(&p.rectType));
    }
}

// Paints one card into a bitmap and reads the pixels back. A test sets the options first, then
// calls paint, then asks at or marked; successive paints go over the same bitmap, so the pixels
// are those of the last one.
class TopicCardPaint : public GdiplusTest {
protected:
    static constexpr int W = 300, H = 60;

    // A null topic stands for an empty list. The painter is built anew on each call and takes the
    // options as they are at that moment.
    void paint(Topic* topic, int32_t flags, png::PngImage* picture = nullptr)
    {
        cell.init(&grid, 1, 0, RECT{0, 0, W, H}, 0);
        cell.flags = flags;
        cell.textElem.background = vcl::clWhite;
        TopicPainter painter(options, topic, picture);
        painter.paint(bitmap.Canvas(), RECT{0, 0, W, H}, &cell, picture != nullptr);
    }
    // GetPixel gives CLR_INVALID outside the bitmap, which equals no real colour, so a rectangle
    // reaching beyond it would count as marked.
    COLORREF at(int x, int y) { return GetPixel(bitmap.Canvas().Handle(), x, y); }
    // Whether any pixel of the rectangle differs from the colour.
    bool marked(RECT r, COLORREF background)
    {
        // Right and bottom are excluded, as usual for a RECT; an empty rectangle is never marked.
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (at(x, y) != background)
                    return true;
        return false;
    }

    CardOptions options;
    KS_standard_grid grid;
    GridCellData cell;
    // One pixel more each way than the card, because the separating line is drawn at y = H, just
    // below the cell's rectangle.
    vcl::TBitmap bitmap{W + 1, H + 1};
};

TEST_F(TopicCardPaint, FillsByStateAndDrawsTheCountInItsCorner)
{
    options = cards(false, false, false, false, true, true, true, true, false);
    Topic topic;
    addComments(topic, 3);
    const struct {
        int32_t flags;
        COLORREF expected;
    } states[] = {
        {0, RGB(255, 255, 255)},
        {gcfSelected, vcl::colorToRgb(grid.Colors.color(KS_Colors::SelGradientLo))},
        {gcfSelected | gcfFocused, vcl::colorToRgb(grid.Colors.color(KS_Colors::FocusGradientMid))},
    };
    for (const auto& s : states) {
        paint(&topic, s.flags);
        // This point lies right of the text area, which ends at W - 3, and below the status line,
        // so it shows the fill alone.
        EXPECT_EQ(at(W - 2, H - 2), s.expected) << s.flags;
        EXPECT_EQ(at(W / 2, H), vcl::colorToRgb(grid.Colors.color(KS_Colors::LineColor)));
    }
    // The status line (19 to 35) holds only the count: its texts are empty.
    EXPECT_TRUE(marked(RECT{W - 3 - 29, 19, W - 3, 35}, states[2].expected));
    // The last paint was the focused one, hence its colour. A single differing pixel would fail
    // this, so the fill must also be uniform over these rows.
    EXPECT_FALSE(marked(RECT{0, 19, W - 3 - 29, 35}, states[2].expected));
}

TEST_F(TopicCardPaint, FitsThePictureAndShowsTheNoTopicsText)
{
    options = cards(false, false, false, false, false, false, false, false, false);
    Topic topic;
    const std::vector<uint8_t> red = makePng(200, 50, 0xffff0000);
    const auto png = png::PngImage::fromBytes(red.data(), red.size());
    ASSERT_NE(png, nullptr);
    paint(&topic, 0, png.get());
    // An 86 × 60 rectangle: the picture 86 × 21, centred vertically.
    EXPECT_EQ(at(40, 30), RGB(255, 0, 0));
    // The band of 21 rows starts near (60 - 21) / 2 = 19, so row 5 is above it; x = 95 in the next
    // check is beyond its width of 86.
    EXPECT_EQ(at(40, 5), RGB(255, 255, 255));
    EXPECT_EQ(at(95, 30), RGB(255, 255, 255));

    options.noTopicsText = L"No topics here";
    paint(nullptr, 0);
    EXPECT_TRUE(marked(RECT{W / 2 - 20, H / 2 - 5, W / 2 + 20, H / 2 + 5}, RGB(255, 255, 255)));
    // The red picture of the first paint covered part of these columns, so this also shows that
    // the second paint clears what was there.
    EXPECT_FALSE(marked(RECT{0, 0, 40, H}, RGB(255, 255, 255)));
    EXPECT_FALSE(marked(RECT{0, 0, W, 15}, RGB(255, 255, 255)));
}

TEST_F(TopicCardPaint, AReplacedPictureIsDrawnAnew)
{
    options = cards(false, false, false, false, false, false, false, false, false);
    Topic topic;
    // Each preview freed before the next is made, as a replaced snapshot's
    // is: the new one may well come at the old one's address.
    for (const uint32_t colour : {0xffff0000u, 0xff0000ffu, 0xffff0000u}) {
        const std::vector<uint8_t> bytes = makePng(200, 50, colour);
        const auto source = png::PngImage::fromBytes(bytes.data(), bytes.size());
        ASSERT_NE(source, nullptr);
        const auto preview = source->stretched(200, 50);
        ASSERT_NE(preview, nullptr);
        paint(&topic, 0, preview.get());
        // The PNG colour has red in its high bits and a COLORREF in its low byte, so the channels
        // are taken apart: 0xff0000ff becomes RGB(0, 0, 255).
        EXPECT_EQ(at(40, 30), RGB((colour >> 16) & 0xff, (colour >> 8) & 0xff, colour & 0xff)) << std::hex << colour;
    }
}

// What a person reads on one line: a description's line breaks as blanks,
// never as boxes; the comment count's bubble an image (fonts may lack the
// emoji), left of the number, wider counts given the room they need.
// The title reads on one line like the description; a text megabytes long
// shows the start that fits with its ellipsis, as a short overlong one does.
TEST_F(TopicCardPaint, TitleAndDescriptionShowOneLineOfWhatFits)
{
    options = cards(false, true, false, false, false, false, false, false, false);
    const struct {
        const char* part;
        RECT rect;
        std::wstring Topic::*field;
    } parts[] = {
        {"title", RECT{31, 3, W - 3, 19}, &Topic::Title},
        {"description", RECT{31, 19, W - 3, 35}, &Topic::Description},
    };
    for (const auto& part : parts) {
        SCOPED_TRACE(part.part);
        // Only the field under test is filled, so a difference between two results can come from
        // nothing else on the card.
        auto pixels = [&](const std::wstring& text) {
            Topic topic;
            topic.*part.field = text;
            paint(&topic, 0);
            std::vector<COLORREF> shown;
            for (int y = part.rect.top; y < part.rect.bottom; ++y)
                for (int x = part.rect.left; x < part.rect.right; ++x)
                    shown.push_back(at(x, y));
            return shown;
        };
        const auto blanks = pixels(L"Crack along the frame, see");
        // Two empty pictures would be equal as well, so the reference must first be shown to
        // contain something.
        EXPECT_NE(blanks, pixels(L"")) << "drawn";
        // A CR LF pair counts as one blank, and so does a lone LF or CR; otherwise the words after
        // it would be shifted.
        EXPECT_TRUE(pixels(L"Crack\r\nalong\nthe frame,\rsee") == blanks) << "line breaks drawn as blanks";

        std::wstring overlong;
        // The running numbers make the text differ along its length, and 400 characters cannot fit
        // the 266 pixels of the line.
        for (int i = 0; overlong.size() < 400; ++i)
            overlong += L"plaster " + std::to_wstring(i) + L"\n";
        // Over four million letters follow the same start, all of them past the visible part.
        const std::wstring huge = overlong + std::wstring(4 << 20, L'w');
        EXPECT_TRUE(pixels(huge) == pixels(overlong)) << "the start that fits, then the ellipsis";
    }
}

TEST_F(TopicCardPaint, TextsReadOnOneLineAndTheCountShowsItsBubble)
{
    options = cards(false, true, false, false, true, false, false, false, false);
    const RECT description{31, 19, W - 3, 35};
    auto descriptionPixels = [&](const std::wstring& text) {
        Topic topic;
        topic.Description = text;
        paint(&topic, 0);
        std::vector<COLORREF> pixels;
        for (int y = description.top; y < description.bottom; ++y)
            for (int x = description.left; x < description.right; ++x)
                pixels.push_back(at(x, y));
        return pixels;
    };
    const auto blanks = descriptionPixels(L"Crack along the frame, see");
    EXPECT_NE(blanks, descriptionPixels(L"")) << "the description is drawn";
    for (const wchar_t* broken : {L"Crack\r\nalong\nthe frame,\rsee", L"Crack along\r\nthe frame, see"})
        EXPECT_TRUE(descriptionPixels(broken) == blanks) << "line breaks drawn as blanks";

    // A bubble of one colour, so that it shows where it is drawn.
    vcl::TImageList bubbles;
    // Full alpha, so the premultiplied value equals the plain colour and the pixels can be
    // compared with RGB(0, 0xA0, 0).
    std::vector<uint32_t> green(16 * 16, 0xFF00A000u);
    bubbles.addPremultiplied(green.data(), 16, 16);
    // The options keep a pointer to this local list, so it must outlive every paint that uses
    // them.
    options.countImages = &bubbles;
    options.countImageIndex = 0;
    for (int comments : {3, 12}) {
        Topic topic;
        addComments(topic, comments);
        // The painter inside paint is out of reach; a second one with the same options, topic and
        // rectangle tells where the count lies.
        TopicPainter painter(options, &topic, nullptr);
        painter.layout(RECT{0, 0, W, H}, tenPerCharacter);
        paint(&topic, 0);
        const RECT count = painter.rectCommentCount;
        // One digit needs at least 29 pixels, two digits 29 + 8 = 37.
        EXPECT_GE(count.right - count.left, 29 + 8 * (comments >= 10 ? 1 : 0)) << comments;
        // If no green is found both stay -1, and the check against the count's left edge fails.
        int greenFrom = -1, greenTo = -1;
        for (int x = count.left; x < count.right; ++x)
            if (at(x, (count.top + count.bottom) / 2) == RGB(0, 0xA0, 0)) {
                greenFrom = greenFrom < 0 ? x : greenFrom;
                greenTo = x;
            }
        EXPECT_GE(greenFrom, count.left) << comments << " comments: the bubble shows in the count";
        EXPECT_LT(greenTo, count.right - 4) << comments << " comments: the number stays right of it";
        // The bubble is a filled square with the same right edge on all its rows, so any mark
        // beyond it belongs to the number.
        EXPECT_TRUE(marked(RECT{greenTo + 1, count.top, count.right, count.bottom}, RGB(255, 255, 255)))
            << comments << " comments: the number is drawn";
    }
}

} // namespace
