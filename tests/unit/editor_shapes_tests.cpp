// The snapshot editor's shapes and tools: the GDI+ canvas they paint on, the
// arrow's geometry, and the tools' small state machines.
#include "Png_fixture.h"

#include "gui/editor/Shapes.h"
#include "gui/editor/Tools.h"
#include "platform/dx/Gp_canvas.h"
#include "platform/png/Png_image.h"

#include <cmath>
#include <memory>

namespace {

// Pixels are 32-bit ARGB with alpha in the top byte; the shift brings the wanted byte down and the
// cast drops those above it.
uint8_t alphaOf(uint32_t argb) { return static_cast<uint8_t>(argb >> 24); }
uint8_t redOf(uint32_t argb) { return static_cast<uint8_t>(argb >> 16); }
uint8_t blueOf(uint32_t argb) { return static_cast<uint8_t>(argb); }

TEST(ArrowGeometry, NumbersOfTheShaftAndHeads)
{
    Shape right(shapeArrow, 0, 0);
    right.width = 8;
    right.setSecondCorner(200, 0);
    ArrowGeometry g = arrowGeometry(right);
    ASSERT_TRUE(g.visible);
    // The shaft stops three widths short of the tip, 200 - 3 * 8 = 176, so that its blunt end
    // stays under the head.
    EXPECT_EQ(g.shaftEnd.x, 176);
    EXPECT_EQ(g.shaftEnd.y, 0);
    EXPECT_EQ(g.head[0].x, 200);
    EXPECT_EQ(g.head[0].y, 0);
    // Index 0 of a head is its tip, 1 and 2 are the barbs. Each lies four widths, 32, from the tip
    // and 0.2 radians off the shaft: about 31.4 back and 6.4 to the side. The tolerances allow for
    // whole-pixel coordinates.
    for (int barb : {1, 2}) {
        const double bx = 200 - g.head[barb].x, by = g.head[barb].y;
        EXPECT_NEAR(std::hypot(bx, by), 32, 1.0) << barb;
        EXPECT_NEAR(std::fabs(std::atan2(by, bx)), 0.2, 0.03) << barb;
    }
    EXPECT_EQ(g.head[1].y, -g.head[2].y) << "one barb either side";
    EXPECT_FALSE(g.hasTail);

    // Straight down: dx counts as 0.1, so the head points down.
    Shape down(shapeDoubleArrow, 50, 0);
    // With width 4 the same proportions give barbs of 16 and a shaft ending at 100 - 12 = 88.
    down.width = 4;
    down.setSecondCorner(50, 100);
    g = arrowGeometry(down);
    ASSERT_TRUE(g.visible);
    EXPECT_EQ(g.shaftEnd.x, 50);
    EXPECT_EQ(g.shaftEnd.y, 88);
    for (int barb : {1, 2}) {
        EXPECT_NEAR(g.head[barb].y, 100 - 16 * std::cos(0.2), 1.0);
        EXPECT_NEAR(std::abs(g.head[barb].x - 50), 16 * std::sin(0.2), 1.0);
        // The tail's head points up from the tail.
        EXPECT_NEAR(g.tail[barb].y, 16 * std::cos(0.2), 1.0);
    }
    EXPECT_TRUE(g.hasTail);
    EXPECT_EQ(g.tail[0].x, 50);
    EXPECT_EQ(g.tail[0].y, 0);

    // The corners are only about 6.4 apart (5 across, 4 down), too short for an arrow to be shown.
    Shape tiny(shapeArrow, 100, 100);
    tiny.setSecondCorner(105, 104);
    EXPECT_FALSE(arrowGeometry(tiny).visible);
}

using ArrowPaint = GdiplusTest;

TEST_F(ArrowPaint, HeadIsFilledAndNothingLiesPastTheTip)
{
    dx::TdxGPCanvas canvas(300, 100);
    canvas.setHighQuality();
    Shape arrow(shapeArrow, 20, 50);
    arrow.width = 8;
    arrow.colour = vcl::clBlue;
    arrow.setSecondCorner(220, 50);
    arrow.paint(canvas);

    const ArrowGeometry g = arrowGeometry(arrow);
    // The mean of the three corners lies inside the head, at about x 199. The shaft already ends
    // at 220 - 24 = 196, so this pixel tests the filling of the head.
    const int cx = (g.head[0].x + g.head[1].x + g.head[2].x) / 3;
    const int cy = (g.head[0].y + g.head[1].y + g.head[2].y) / 3;
    const uint32_t centre = canvas.pixel(cx, cy);
    EXPECT_EQ(alphaOf(centre), 255);
    EXPECT_EQ(blueOf(centre), 255);
    EXPECT_EQ(redOf(centre), 0);
    // The outline is 8 wide with round joins: at most 4 pixels past the tip.
    for (int x = 226; x < 300; ++x)
        EXPECT_EQ(alphaOf(canvas.pixel(x, 50)), 0) << x;
    // The shaft is drawn at its width.
    EXPECT_EQ(alphaOf(canvas.pixel(100, 50)), 255);
    // A shaft 8 wide reaches 4 pixels to either side of y 50, so 8 pixels below it the canvas must
    // be untouched.
    EXPECT_EQ(alphaOf(canvas.pixel(100, 58)), 0);

    // A separate canvas, so that any ink found around the tiny arrow can only be its own.
    dx::TdxGPCanvas blank(300, 100);
    Shape tiny(shapeArrow, 100, 50);
    tiny.setSecondCorner(105, 54);
    tiny.paint(blank);
    for (int x = 90; x < 120; ++x)
        for (int y = 40; y < 65; ++y)
            ASSERT_EQ(alphaOf(blank.pixel(x, y)), 0);
}

TEST_F(ArrowPaint, OutlinesAreUnfilled)
{
    dx::TdxGPCanvas canvas(100, 100);
    for (int type : {shapeEllipse, shapeRectangle}) {
        // Both shapes use the same box; without clearing, the ellipse's ink would count for the
        // rectangle.
        canvas.clear();
        Shape s(type, 10, 10);
        s.width = 2;
        s.colour = vcl::clRed;
        s.setSecondCorner(90, 90);
        s.paint(canvas);
        // The centre must stay transparent. The two probes after it are the middles of the top and
        // left sides, where an ellipse touches its box, so the same points serve both shapes. The
        // limit of 100 leaves room for smoothed edges.
        EXPECT_EQ(alphaOf(canvas.pixel(50, 50)), 0) << type;
        EXPECT_GT(alphaOf(canvas.pixel(50, 10)), 100) << type;
        EXPECT_GT(alphaOf(canvas.pixel(10, 50)), 100) << type;
    }
}

using TextShapeTest = GdiplusTest;

TEST_F(TextShapeTest, FitToTextGrowsDownOnlyAndKeepsTheWidth)
{
    dx::TdxGPCanvas canvas(400, 400);
    TextShape text(60, 100);
    text.width = 24;
    text.setSecondCorner(10, 80); // dragged up and left: normalised first
    text.fitToText(canvas);
    // x2 is still the dragged 10 here: with no text not even the corners are put in order. With
    // text they become 10 to 60 and 80 to 100.
    EXPECT_EQ(text.x2, 10) << "an empty text changes nothing";

    text.text = L"a long text that has to wrap over several lines";
    text.fitToText(canvas);
    EXPECT_EQ(text.x1, 10);
    EXPECT_EQ(text.x2, 60);
    EXPECT_EQ(text.y1, 80);
    EXPECT_GT(text.y2, 80 + 3 * 24) << "several lines of 24 points";
    // Kept as the reference for the shorter text below, which needs less room but must leave the
    // bottom edge where it is.
    const int grown = text.y2;

    text.text = L"a";
    text.fitToText(canvas);
    EXPECT_EQ(text.y2, grown) << "never shrinks";

    canvas.clear();
    text.colour = vcl::clRed;
    text.paint(canvas);
    int inked = 0;
    for (int x = 0; x < 400; ++x)
        for (int y = 0; y < 400; ++y)
            if (alphaOf(canvas.pixel(x, y)) > 0) {
                ++inked;
                // Ink may pass the right and bottom edges by less than two pixels, but not the
                // left or top ones.
                EXPECT_TRUE(x >= 10 && x < 62 && y >= 80 && y < grown + 2) << x << "," << y;
            }
    // Without this a paint that draws nothing would pass the loop above.
    EXPECT_GT(inked, 0);
}

TEST_F(TextShapeTest, ClearShapeWipesToThePreEditPicture)
{
    const auto bytes = makePng(20, 10, 0xff112233);
    const auto png = png::PngImage::fromBytes(bytes.data(), bytes.size());
    const auto picture = dx::GpPicture::decode(*png);
    ASSERT_TRUE(picture);
    dx::TdxGPCanvas canvas(40, 40);
    // Full red beforehand, so that whatever the wipe misses shows up as red.
    canvas.clear(vcl::clRed, 255);
    ClearShape(picture.get()).paint(canvas);
    EXPECT_EQ(canvas.pixel(5, 5), 0xff112233u);
    // This point lies outside the 20 by 10 picture. It must be transparent and not red: the whole
    // canvas is wiped, not only the part the picture covers.
    EXPECT_EQ(canvas.pixel(30, 30), 0u);
}

// One mouse gesture: pressed at the first corner, released at the second, and whether a shape
// should come out of it.
struct CornerCase {
    const char* name;
    int type;
    int x1, y1, x2, y2;
    bool kept;
};

TEST(Tools, DragsKeptClicksAndInvisibleArrowsDropped)
{
    // A drag of up to two pixels both ways counts as a click. Enough travel along one axis will
    // do, so the 5 by 0 rectangle is kept, while the 5 by 4 arrow is dropped because its geometry
    // is not visible.
    const CornerCase cases[] = {
        {"click", shapeEllipse, 10, 10, 11, 11, false},
        {"two pixels", shapeRectangle, 10, 10, 12, 12, false},
        {"real drag", shapeRectangle, 10, 10, 40, 30, true},
        {"drag up and left", shapeEllipse, 40, 30, 10, 10, true},
        {"flat line", shapeArrow, 10, 10, 60, 10, true},
        {"upright line", shapeDoubleArrow, 10, 10, 10, 60, true},
        {"short arrow", shapeArrow, 100, 100, 105, 104, false},
        {"short flat rectangle", shapeRectangle, 10, 10, 15, 10, true},
    };
    for (const CornerCase& c : cases) {
        std::unique_ptr<Tool> tool;
        switch (c.type) {
        case shapeEllipse: tool = std::make_unique<ToolEllipse>(); break;
        case shapeRectangle: tool = std::make_unique<ToolRectangle>(); break;
        default: tool = std::make_unique<ToolArrow>(c.type == shapeDoubleArrow ? 2 : 1); break;
        }
        tool->start(c.x1, c.y1, vcl::clGreen);
        EXPECT_TRUE(tool->active()) << c.name;
        EXPECT_FALSE(tool->done()) << c.name;
        // One move is enough for done(), however short: in the click case the midpoint (10 + 11) /
        // 2 is 10, the starting point itself.
        tool->move((c.x1 + c.x2) / 2, (c.y1 + c.y2) / 2);
        EXPECT_TRUE(tool->done()) << c.name;
        // The shape passes to the caller, or is dropped and null comes back; either way the tool
        // ends up empty and inactive.
        std::unique_ptr<Shape> shape = tool->finish(c.x2, c.y2);
        EXPECT_EQ(shape != nullptr, c.kept) << c.name;
        EXPECT_FALSE(tool->active()) << c.name;
        EXPECT_EQ(tool->shape(), nullptr) << c.name;
        if (shape) {
            EXPECT_EQ(shape->type, c.type) << c.name;
            EXPECT_EQ(shape->colour, vcl::clGreen) << c.name;
            // The second corner comes from the release point, not from the last move, which
            // stopped halfway.
            EXPECT_EQ(shape->x2, c.x2) << c.name;
        }
    }
}

// keyPress takes the key by reference and sets it to 0 when it has used it. Returning the key
// shows whether it was consumed.
wchar_t press(Tool& tool, wchar_t key)
{
    tool.keyPress(key);
    return key;
}

TEST(Tools, TextToolPhases)
{
    ToolText tool;
    EXPECT_TRUE(tool.isText());
    tool.start(10, 10, vcl::clRed);
    tool.move(80, 30);
    // finish is called twice in a text tool's life: the first call fixes the box and starts the
    // typing, a later one gives out the shape.
    EXPECT_EQ(tool.finish(80, 30), nullptr) << "the first mouse up only switches to typing";
    EXPECT_TRUE(tool.active());
    EXPECT_TRUE(tool.typing());
    tool.move(200, 200);
    EXPECT_EQ(tool.shape()->x2, 80) << "the box is fixed while typing";

    EXPECT_EQ(press(tool, 8), 0) << "Backspace on an empty text is consumed";
    EXPECT_EQ(tool.textShape()->text, L"");
    EXPECT_EQ(press(tool, 27), 27) << "other control codes are left alone";
    EXPECT_EQ(press(tool, 13), 0);
    EXPECT_TRUE(tool.done());
    // Enter marked the tool done, but with nothing typed finish returns null and keeps both the
    // shape and the typing phase, so the typing below carries on in the same box.
    EXPECT_EQ(tool.finish(0, 0), nullptr) << "an empty text is not given out";
    EXPECT_TRUE(tool.active());
    EXPECT_NE(tool.shape(), nullptr);

    EXPECT_EQ(press(tool, L'H'), 0);
    press(tool, L'i');
    press(tool, L'!');
    // Backspace takes back the exclamation mark, which leaves the two letters.
    press(tool, 8);
    EXPECT_EQ(tool.textShape()->text, L"Hi");
    std::unique_ptr<Shape> shape = tool.finish(0, 0);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(static_cast<TextShape&>(*shape).text, L"Hi");
    EXPECT_EQ(shape->colour, vcl::clRed);
    EXPECT_FALSE(tool.active());
}

TEST(Tools, ADeletedToolTakesItsShapeAlong)
{
    auto tool = std::make_unique<ToolText>();
    tool->start(1, 1, vcl::clBlack);
    tool->finish(50, 50);
    wchar_t key = L'x';
    tool->keyPress(key);
    // Deleted while typing, with its shape not given out: the tool still owns the shape and must
    // free it, once.
    tool.reset();

    ToolRectangle rectangle;
    rectangle.start(1, 1, vcl::clBlack);
    // Started again without a finish in between, so the first shape is still held at this moment.
    rectangle.start(5, 5, vcl::clBlue);
    EXPECT_EQ(rectangle.shape()->x1, 5) << "a new start drops the old shape";
    EXPECT_EQ(rectangle.shape()->colour, vcl::clBlue);
    // The tool sets its own line width of 4; a bare Shape starts with 1.
    EXPECT_EQ(rectangle.shape()->width, 4.0f);
}

TEST(Shapes, DefaultsBoundsAndValidity)
{
    Shape none;
    EXPECT_EQ(none.x1, -1);
    EXPECT_EQ(none.width, 1.0f);
    EXPECT_FALSE(none.isValid());
    Shape s(shapeEllipse, 30, 40);
    // The first corner alone makes a shape valid; a default one, with its corners at -1, is not.
    EXPECT_TRUE(s.isValid());
    // Only x runs backwards here, from 30 to 10, while y goes from 40 to 50. bounds() has to order
    // each axis by itself.
    s.setSecondCorner(10, 50);
    const RECT r = s.bounds();
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.right, 30);
    EXPECT_EQ(r.bottom, 50);
}

} // namespace
