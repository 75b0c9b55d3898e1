// The browse list: splitting lines into text and graphics, the half-line
// and block geometry, frames drawn as pixels, lines fetched when painted,
// the column rule and the keys.
#include "Control_fixture.h"

#include "controls/Ks_browse.h"

#include <map>

using namespace vcl;
using testing_controls::ControlTest;
using testing_controls::pressKey;
using testing_controls::pumpMessages;
using testing_controls::Rendered;

// splitGraphics divides a line into two strings of equal length: it blanks the graphics bytes in
// its argument and returns them at the same positions, with spaces where letters stand. Each
// column therefore has its character in one string and a space in the other.
TEST(BrowseText, SplitsPolishLettersOrGraphicsByTheSet)
{
    // ł ż ą Ć Ę Ń Ó in Windows-1250, then ┌ ─ ┐ and ║ in code page 437.
    const std::string polish = "\xB3\xBF\xB9\xC6\xCA\xD1\xD3";
    struct Case {
        std::string line;
        bool full;
        std::string text, graph;
    };
    // The flag decides bytes that mean something in both sets. In "x\xDA\xC4\xBF" the last byte
    // stays in the text as a letter when the flag is false, and moves to the graphics as a corner
    // when it is true.
    const Case cases[] = {
        {"a" + polish, false, "a" + polish, std::string(8, ' ')},
        {"a" + polish, true, "a       ", " " + polish},
        {"x\xDA\xC4\xBF", false, "x  \xBF", " \xDA\xC4 "},
        {"x\xDA\xC4\xBF", true, "x   ", " \xDA\xC4\xBF"},
        {"\xB2\xBA", false, "  ", "\xB2\xBA"}, // the shade counts only without the full set
        {"\xB2\xBA", true, "\xB2 ", " \xBA"},
    };
    for (const Case& c : cases) {
        // A copy, because the call rewrites its argument and the table is const.
        std::string text = c.line;
        const std::string graph = splitGraphics(text, c.full);
        EXPECT_EQ(text, c.text) << c.line << " " << c.full;
        EXPECT_EQ(graph, c.graph) << c.line << " " << c.full;
    }
}

TEST(BrowseText, HalfLineGeometry)
{
    // Right and bottom name the last pixel inside, not the one after it, so the centre is (0 + 7 +
    // 1) / 2 = 4 across and (0 + 15 + 1) / 2 = 8 down.
    const RECT box{0, 0, 7, 15}; // centre (4, 8)
    using Seg = std::vector<std::pair<POINT, POINT>>;
    struct Case {
        BrowseEdge edge;
        int type, w;
        std::vector<int> coords; // x1 y1 x2 y2 per segment
    };
    // A double line runs at distance w on either side of the centre: type 6 with w 2 gives y 8 - 2
    // = 6 and 8 + 2 = 10, both stopping at x 4 - 2 = 2. In type 11 the upper one runs on to 4 + 2
    // = 6. The last three rows expect no segment at all.
    const Case cases[] = {
        {edgeLeft, 1, 1, {0, 8, 5, 8}},                  // the end pixel drawn too
        {edgeRight, 1, 1, {7, 8, 3, 8}},
        {edgeTop, 4, 1, {4, 0, 4, 9}},
        {edgeBottom, 3, 1, {4, 15, 4, 6}}, // cy - w, one more pixel upwards
        {edgeLeft, 0, 2, {0, 8, 2, 8}},
        {edgeLeft, 2, 2, {0, 8, 6, 8}},
        {edgeLeft, 6, 2, {0, 6, 2, 6, 0, 10, 2, 10}},
        {edgeRight, 8, 2, {7, 6, 6, 6, 7, 10, 6, 10}},
        {edgeLeft, 9, 1, {0, 7, 4, 7, 0, 9, 6, 9}},
        {edgeLeft, 11, 2, {0, 6, 6, 6, 0, 10, 2, 10}},
        {edgeTop, 15, 2, {2, 0, 2, 6, 6, 0, 6, 10}},
        {edgeTop, 16, 1, {3, 0, 3, 9, 5, 0, 5, 9}},
        {edgeBottom, 12, 2, {2, 15, 2, 6, 6, 15, 6, 6}},
        {edgeLeft, 7, 1, {}},
        {edgeTop, 13, 1, {}},
        {edgeLeft, 18, 1, {}},
    };
    for (const Case& c : cases) {
        // Flattened so that one comparison covers the number of segments, their order and their
        // direction.
        std::vector<int> got;
        for (const auto& [a, b] : halfLineSegments(box, c.edge, c.type, c.w))
            got.insert(got.end(), {static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(b.x),
                                   static_cast<int>(b.y)});
        EXPECT_EQ(got, c.coords) << "edge " << c.edge << " type " << c.type << " w " << c.w;
    }
}

TEST(BrowseText, BlockHalves)
{
    // The box includes its last pixels, but the expected rectangles exclude right and bottom as
    // GDI does: 17 becomes 18 and 15 becomes 16. The halves meet at (10 + 17 + 1) / 2 = 14 and at
    // 8, with no gap or overlap.
    const RECT box{10, 0, 17, 15};
    const std::map<int, RECT> expected{{drLeft, {10, 0, 14, 16}}, {drRight, {14, 0, 18, 16}},
                                       {drUpper, {10, 0, 18, 8}}, {drLower, {10, 8, 18, 16}},
                                       {drWhole, {10, 0, 18, 16}}};
    for (const auto& [part, r] : expected) {
        const RECT got = blockPart(box, static_cast<DRAW_RECT_type>(part));
        EXPECT_TRUE(EqualRect(&got, &r)) << part;
    }
}

class BrowseTest : public ControlTest {
protected:
    // The code page is a static member shared by all browse lists, so a value set by one test
    // would otherwise carry over into the next.
    void TearDown() override
    {
        KS_browse::textCodePage = CP_ACP;
        ControlTest::TearDown();
    }
    // Without scroll bars and border the first cell starts at pixel (0, 0), which the pixel
    // positions computed in the tests rely on. The default size is the one passed to Rendered.
    KS_browse* browse(RECT bounds = {0, 0, 380, 200})
    {
        auto* b = add<KS_browse>(nullptr, bounds);
        b->setScrollBars(ssNone);
        b->setBorderStyle(bsNone);
        return b;
    }
    // Looks at the lowest colour byte alone, which is enough to tell a black line from a light
    // background.
    static bool dark(uint32_t pixel) { return (pixel & 0xFF) < 0x80; }
};

TEST_F(BrowseTest, FramesAreDrawnOnAnyCodePage)
{
    KS_browse::textCodePage = 1252; // a system whose letters are not Polish
    auto* b = browse();
    const std::vector<std::string> lines{"\xDA\xC4\xBF", "\xC9\xCD\xBB"};
    // The source ends the list by returning false; fill counts the rows delivered before that,
    // here two.
    b->GetTextLine = [&](KS_browse*, int row, std::string& text, void*) {
        if (row >= static_cast<int>(lines.size()))
            return false;
        text = lines[static_cast<size_t>(row)];
        return true;
    };
    form->Handle();
    b->fill(nullptr, 0);
    ASSERT_EQ(b->RowCount(), 2);
    // The cell text keeps only the letter half of the split. All three bytes went to the graphics,
    // \xBF included, as they do with the full set.
    EXPECT_EQ(b->Cells(0, 0), L"   ");
    const int lw = b->letterWidth;
    const int w = b->penWidth();
    // Asserted because the fixed offsets of 2 and 3 pixels below only hit or miss the lines as
    // intended with a thin pen.
    ASSERT_EQ(w, 1);
    const int rowHeight = b->DefaultRowHeight();
    Rendered r(b->Handle(), 380, 200);
    for (int row : {0, 1}) {
        const int top = row * rowHeight;
        // The same centre rule as in the geometry test, with top + letterHeight + 3 as the last
        // pixel row. A letter height of 12 in row 0 gives (0 + 0 + 12 + 3 + 1) / 2 = 8; a letter
        // width of 8 gives cx0 = 4 and cx1 = 12.
        const int cy = (top + top + b->letterHeight + 3 + 1) / 2;
        const int cx0 = (0 + lw - 1 + 1) / 2;
        const int cx1 = (lw + lw + lw - 1 + 1) / 2;
        if (row == 0) {
            // ┌: right and down from the centre; ─: across; nothing above ┌.
            EXPECT_TRUE(dark(r.at(cx0 + 1, cy)));
            EXPECT_TRUE(dark(r.at(cx0, cy + 2)));
            EXPECT_FALSE(dark(r.at(cx0, cy - 2)));
            EXPECT_FALSE(dark(r.at(0, cy)));
            EXPECT_TRUE(dark(r.at(cx1, cy)));
            // The first pixel of the second cell: the line must reach the cell's edge, or
            // neighbouring characters would not join.
            EXPECT_TRUE(dark(r.at(lw, cy)));
        } else {
            // ═ is two lines, one pen width above and below the centre.
            EXPECT_TRUE(dark(r.at(cx1, cy - w)));
            EXPECT_TRUE(dark(r.at(cx1, cy + w)));
            EXPECT_FALSE(dark(r.at(cx1, cy)));
            EXPECT_TRUE(dark(r.at(cx0 + 2, cy - w)));
            // The outer vertical line of the double corner, left of the centre and below it.
            EXPECT_TRUE(dark(r.at(cx0 - w, cy + 3)));
        }
    }
}

TEST_F(BrowseTest, PreparedRowsAreFetchedOnceWhenPainted)
{
    auto* b = browse();
    std::map<int, int> fetched;
    b->GetTextLine = [&](KS_browse*, int row, std::string& text, void* param) {
        EXPECT_EQ(param, &fetched);
        ++fetched[row];
        text = "line " + std::to_string(row);
        return true;
    };
    form->Handle();
    b->prepare(&fetched, 40, 500);
    EXPECT_EQ(b->RowCount(), 500);
    // prepare sets the row count without calling the source. The first rendering below fetches the
    // visible rows, and the second must find them stored, so each count stays at 1.
    EXPECT_TRUE(fetched.empty());
    { Rendered r(b->Handle(), 380, 200); }
    { Rendered r(b->Handle(), 380, 200); }
    // Without this the loop would pass on an empty map.
    ASSERT_FALSE(fetched.empty());
    for (const auto& [row, count] : fetched)
        EXPECT_EQ(count, 1) << row;
    // Row 499 lies far below the 200 pixels shown, so painting must not ask for it.
    EXPECT_EQ(fetched.count(499), 0u);
    EXPECT_EQ(b->Cells(0, 0), L"line 0");
}

TEST_F(BrowseTest, WithoutALineSourceOneLineSaysSo)
{
    auto* b = browse();
    form->Handle();
    // GetTextLine is left unset. Both ways of loading must then put the message, Polish for "no
    // data function", in the first row.
    b->fill(nullptr, 0);
    EXPECT_EQ(b->Cells(0, 0), L"Brak funkcji danych !");
    b->prepare(nullptr, 0, 10);
    EXPECT_EQ(b->Cells(0, 0), L"Brak funkcji danych !");
}

TEST_F(BrowseTest, AWideLineNeedsAtMostAboutTwentyColumnsAndArrowsScroll)
{
    auto* b = browse();
    const std::string wide(300, 'W');
    b->GetTextLine = [&](KS_browse*, int row, std::string& text, void*) {
        if (row >= 50)
            return false;
        text = row == 3 ? wide : "short";
        return true;
    };
    form->Handle();
    b->fill(nullptr, 0);
    EXPECT_EQ(b->longestRow, 3);
    // The line is spread over several grid columns, few in number but together wide enough. With
    // letters 8 pixels wide, 300 of them need 2400 pixels, so 21 columns must be at least 115
    // wide.
    EXPECT_LE(b->ColCount(), 21);
    EXPECT_GE(b->ColCount() * b->cellWidth, b->letterWidth * 300);
    ASSERT_TRUE(b->SetFocus());
    pressKey(b, VK_DOWN);
    pressKey(b, VK_DOWN);
    EXPECT_EQ(b->TopRow(), 2) << "Down scrolls the view by a line";
    pressKey(b, VK_RIGHT);
    EXPECT_EQ(b->LeftCol(), 1);
    // The second press comes when the view is already at column 0 and must leave it there.
    pressKey(b, VK_LEFT);
    pressKey(b, VK_LEFT);
    EXPECT_EQ(b->LeftCol(), 0);
}

TEST_F(BrowseTest, BoldFontDoublesThePen)
{
    auto* b = browse();
    form->Handle();
    const int plain = b->penWidth();
    TFont bold;
    // Starts from the current font, so that the style is the only difference and the doubled pen
    // can come from nothing else.
    bold.Assign(b->Font());
    bold.setStyle(fsBold);
    b->set_font(bold);
    EXPECT_EQ(b->penWidth(), plain * 2);
}
