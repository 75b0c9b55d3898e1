/*
 * Puts a real grid control in a window, lets it measure and paint, and checks the sizes it
 * computes, the events it raises and the pixels it leaves. Most tests go the same way: grid()
 * builds the control, `describe` says what the cells hold, UpdateView and paintNow run the layout
 * and the painting, and then the recorded `calls` or a Rendered copy of the window are compared.
 * `describe` has to be set before UpdateView wherever the contents decide row heights, since
 * measuring reads the cells too. The touch mode and the check-box images are static and so shared
 * between grids, which is why a test that changes them puts them back.
 */
#include "Control_fixture.h"
#include "Gdi_count.h"

#include "controls/Cmpt_common.h"
#include "controls/Ks_common_grid.h"
#include "controls/Ks_standard_grid.h"
#include "platform/vcl/Bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

using testing_controls::ControlTest;
using testing_controls::pumpMessages;
using testing_controls::Rendered;

namespace {

// One recorded OnCellData call. The measuring flag is taken from the grid at the moment of the
// call, so a test can tell a cell asked for its height from a cell asked for painting.
struct Call {
    int col, row;
    bool measuring;
};

// Makes CalcSizingState public, so that the sizing zones can be tested with plain coordinates
// instead of mouse messages.
struct TestGrid : KS_standard_grid {
    using KS_standard_grid::KS_standard_grid;
    using KS_standard_grid::CalcSizingState;
};

// The grid's handler writes into members of this fixture. Each test gets a fresh fixture object,
// so `calls` starts empty and `describe` starts unset.
class StandardGrid : public ControlTest {
protected:
    // No border and no scroll bars: the client area is the bounds. Every
    // OnCellData call is written down; `describe` fills the cells.
    TestGrid* grid(RECT bounds, int cols, int rows)
    {
        auto* g = add<TestGrid>(nullptr, bounds);
        g->setShowBorder(false);
        g->setScrollBars(vcl::ssNone);
        g->setColCount(cols);
        g->setRowCount(rows);
        // `describe` is looked up at each call, not copied, so a test may assign it after grid()
        // has returned. While it is unset the cells are still recorded but stay as the grid
        // prepared them.
        g->OnCellData = [this](KS_standard_grid* sender, GridCellData& cell) {
            calls.push_back(Call{cell.column, cell.row, sender->isMetering()});
            if (describe)
                describe(cell);
        };
        return g;
    }
    void paintNow(vcl::TWinControl* control)
    {
        // UpdateWindow sends WM_PAINT at once, but only if the window has an update region. A test
        // that expects a second paint must therefore cause an invalidation first.
        UpdateWindow(control->Handle());
        pumpMessages();
    }

    std::vector<Call> calls;
    std::function<void(GridCellData&)> describe;
};

// The picture's pixels at x from `top` to `bottom` against the reference's
// column refX, whose row 0 lies at `origin`.
bool sameColumn(const Rendered& picture, int x, int top, int bottom, int origin, vcl::TBitmap& reference, int refX)
{
    // `bottom` is excluded. The caller must keep y - origin inside the reference's height; with a
    // cell at 21, y = 22 reads reference row 1.
    for (int y = top; y < bottom; ++y) {
        // The mask drops the unused top byte, so that only red, green and blue are compared.
        const uint32_t expected = reference.ScanLine(y - origin)[refX] & 0xFFFFFF;
        if (picture.at(x, y) != expected) {
            ADD_FAILURE() << "pixel at " << x << "," << y << ": " << std::hex << picture.at(x, y) << " instead of "
                          << expected;
            // Stopping at the first difference gives one failure for a wrong background instead of
            // one for each pixel row. The failure is already registered here, so callers may
            // ignore the result.
            return false;
        }
    }
    return true;
}

} // namespace

TEST_F(StandardGrid, CellsAreDescribedOnlyFromTheFirstPaintAndOnlyWhereVisible)
{
    TestGrid* g = grid(RECT{0, 0, 300, 200}, 4, 6);
    // A width of -1 hides the column.
    g->setColWidths(2, -1);
    // Creates the window without painting it, which separates describing cells on creation from
    // describing them on paint.
    g->Handle();
    EXPECT_TRUE(calls.empty()) << "nothing before the first paint";
    EXPECT_FALSE(g->viewValid());
    paintNow(g);
    EXPECT_TRUE(g->viewValid()) << "the first paint validates the view";
    ASSERT_FALSE(calls.empty());
    for (const Call& c : calls)
        EXPECT_NE(c.col, 2) << "a hidden column is never described";

    calls.clear();
    // With the list emptied and one cell invalidated, the next paint must ask for exactly that
    // cell. The call must also be a painting one: repainting a cell does not measure its row
    // again.
    g->InvalidateCell(3, 4);
    paintNow(g);
    ASSERT_EQ(calls.size(), 1u) << "only the update region is prepared";
    EXPECT_EQ(calls[0].col, 3);
    EXPECT_EQ(calls[0].row, 4);
    EXPECT_FALSE(calls[0].measuring);

    g->DenyRepaint();
    calls.clear();
    g->invalidate();
    paintNow(g);
    EXPECT_TRUE(calls.empty()) << "no painting while repainting is denied";
    // No further invalidate() follows. Allowing painting again must be enough to bring the cells
    // back, or a change made while it was denied would stay unseen.
    g->AllowRepaint();
    paintNow(g);
    EXPECT_FALSE(calls.empty()) << "allowing again repaints the grid";
}

TEST_F(StandardGrid, JumpingToTheEndOfManyRowsPreparesOnlyTheVisibleCells)
{
    TestGrid* g = grid(RECT{0, 0, 300, 200}, 3, 10000);
    g->UpdateView();
    paintNow(g);
    calls.clear();
    // Rows count from 0, so this is the last of the 10000.
    g->setRow(9999);
    paintNow(g);
    const int top = g->TopRow();
    // From 9981 on at most 19 rows remain, which is what a 200 pixel high view has to be filled
    // with.
    EXPECT_GT(top, 9980);
    ASSERT_FALSE(calls.empty());
    // Row 0 is the header and stays in view however far the grid is scrolled. One row above the
    // top row is tolerated.
    for (const Call& c : calls)
        ASSERT_TRUE(c.row == 0 || c.row >= top - 1) << "row " << c.row << " prepared";
    // The limit is 120 calls for three columns, enough for the visible rows to be both measured
    // and painted. Walking through all the rows would take 30000.
    EXPECT_LT(calls.size(), 3u * 40u) << "measuring and painting follow the view";
}

TEST_F(StandardGrid, BackgroundsFollowTheCellStateInOrder)
{
    TestGrid* g = grid(RECT{0, 0, 200, 300}, 2, 9);
    // Without row selection, and with row 8 made current below, rows 1 to 7 get their look from
    // what `describe` gives them and not from the selection.
    g->setOptions(g->Options() & ~vcl::goRowSelect);
    // The heights must stay at exactly 20, the height of the reference bitmap. A gradient is
    // spread over the height, so a row of another height would have other colours at the same
    // offset.
    g->setAutoRowHeight(false);
    g->setDefaultRowHeight(20);
    g->setColWidths(1, 60);
    // One counter for each row, 0 to 8, indexed directly by the cell's row.
    std::vector<int> backgroundCalls(9, 0);
    g->OnCellDrawBackground = [&](KS_standard_grid*, vcl::TCanvas& canvas, const RECT& rect, GridCellData& cell,
                                  bool& defaultDrawing) {
        if (cell.column != 1)
            return;
        ++backgroundCalls[static_cast<size_t>(cell.row)];
        // Row 8 paints its own background and clears defaultDrawing, which keeps the grid from
        // drawing its background over it. The pixel check of row 8 further down proves that the
        // fill survived.
        if (cell.row == 8) {
            fillSolidRect(canvas, rect, 0xFF0000);
            defaultDrawing = false;
        }
    };
    // Each row shows one rule, and row 1 carries three flags at once to show which of them wins.
    // No cell gets a text, so near the left edge there is nothing but background to compare.
    describe = [](GridCellData& cell) {
        if (cell.column != 1)
            return;
        switch (cell.row) {
        case 1: cell.setFlags(gcfFocused | gcfSelected | gcfHighlighted); break; // focus over highlight
        case 2: cell.setFlags(gcfSelected); break;
        case 3: cell.setFlags(gcfHighlighted); break;
        case 4: cell.kind = 1; break;
        case 5: cell.kind = 2; break;
        case 6: cell.kind = 3; cell.backgroundOverride = 0x00FF00; break;
        case 7: cell.clearDrawParts(gdpBackground); break;
        default: break;
        }
    };
    g->setRow(8);
    g->UpdateView();
    paintNow(g);
    const RECT cell1 = g->CellRect(1, 1);
    Rendered picture(g->Handle(), 200, 300);

    auto colour = [&](int index) { return g->Colors.color(index); };
    // As large as a cell of column 1. All the rows are drawn into this one bitmap in turn, each
    // covering the one before.
    vcl::TBitmap reference(60, 20);
    const RECT r{0, 0, 60, 20};
    // Draws the expected background and compares one pixel column, three pixels in from the cell's
    // left edge. The first and last pixel rows are left out, so a 20 pixel cell is compared over
    // reference rows 1 to 18.
    auto expectGradient = [&](int row, const std::function<void()>& draw) {
        SCOPED_TRACE("row " + std::to_string(row));
        draw();
        const RECT cell = g->CellRect(1, row);
        sameColumn(picture, cell.left + 3, cell.top + 1, cell.bottom - 1, cell.top, reference, 3);
    };
    expectGradient(1, [&] {
        drawGlassGradient(reference.Canvas(), r, colour(KS_Colors::FocusGradientHi), colour(KS_Colors::FocusGradientMid),
                          colour(KS_Colors::FocusGradientLo));
    });
    expectGradient(2, [&] {
        drawGlassGradient(reference.Canvas(), r, colour(KS_Colors::SelGradientHi), colour(KS_Colors::SelGradientMid),
                          colour(KS_Colors::SelGradientLo));
    });
    // A highlighted cell uses the focus gradient with each of its three colours mixed with the
    // background of a normal cell, so the expected colours are computed with the same mixColors
    // call.
    const vcl::TColor normal = KS_common_grid::DefElems[9].background;
    expectGradient(3, [&] {
        drawGlassGradient(reference.Canvas(), r, mixColors(colour(KS_Colors::FocusGradientHi), normal, 25),
                          mixColors(colour(KS_Colors::FocusGradientMid), normal, 25),
                          mixColors(colour(KS_Colors::FocusGradientLo), normal, 25));
    });
    vcl::TColor top = 0, bottom = 0;
    // Fills both colours by reference. Kind 1 runs from top to bottom colour, and kind 2 is the
    // same gradient with the two ends exchanged.
    getHeaderGradientColors(g->Colors, top, bottom);
    expectGradient(4, [&] { drawVertGradient(reference.Canvas().Handle(), r, top, bottom); });
    expectGradient(5, [&] { drawVertGradient(reference.Canvas().Handle(), r, bottom, top); });
    // The reference is filled through the same function and colour value as the cell, so the byte
    // order of the colour plays no part in the comparison.
    expectGradient(6, [&] { fillSolidRect(reference.Canvas(), r, 0x00FF00); });
    expectGradient(8, [&] { fillSolidRect(reference.Canvas(), r, 0xFF0000); });
    // Row 7 has no pixel comparison, as no background is drawn for it; the missing event is the
    // evidence. Row 8 is checked for at least one call because a cell may be painted more than
    // once.
    EXPECT_EQ(backgroundCalls[7], 0) << "a cleared background part gets no background event";
    EXPECT_GE(backgroundCalls[8], 1);
    EXPECT_EQ(cell1.right - cell1.left, 60);
}

TEST_F(StandardGrid, SortArrowSitsBesideTheTextAndKeepsOffTheRightEdge)
{
    const RECT cell{0, 0, 100, 20};
    struct Case {
        int textWidth;
        UINT format;
        SORT_COL_TYPE type;
        int x, y;
    };
    // The arrow starts 6 pixels after the text: left-aligned text 30 wide gives 36, and centred
    // text ends at 65 and gives 71. For right-aligned text it goes in front: the text starts at 70
    // and the arrow 12 earlier, at 58. Text 90 wide would give 96 or 101, so the limit of 100 - 8
    // = 92 applies. The upward arrow sits one pixel lower than the others.
    const Case cases[] = {
        {30, DT_CENTER, sctDown, 71, 7}, {30, DT_RIGHT, sctDown, 58, 7},  {30, 0, sctUp, 36, 8},
        {90, 0, sctDown, 92, 7},         {90, DT_CENTER, sctCount, 92, 7}, // clamped 8 from the edge
    };
    for (const Case& c : cases) {
        const POINT at = KS_standard_grid::sortArrowPosition(cell, c.textWidth, c.format, c.type);
        EXPECT_EQ(at.x, c.x) << c.textWidth << " " << c.format;
        EXPECT_EQ(at.y, c.y) << c.textWidth << " " << c.format;
    }

    // Drawn: the header of the sort column has dark arrow pixels there.
    TestGrid* g = grid(RECT{0, 0, 300, 100}, 3, 3);
    // The width must match the 100 wide rectangle from which the expected arrow position is
    // computed below.
    g->setColWidths(1, 100);
    g->setSortColNumber(1);
    describe = [](GridCellData& cell) {
        if (cell.row == 0 && cell.column == 1)
            cell.addTextFlags(DT_RIGHT);
    };
    g->UpdateView();
    paintNow(g);
    Rendered picture(g->Handle(), 300, 100);
    const RECT header = g->CellRect(1, 0);
    // The header cell has flags but no text, hence a text width of 0. The rectangle starts at 0,0,
    // so the result is relative to the cell, and the header's left and top are added when the
    // pixels are read.
    const POINT at = KS_standard_grid::sortArrowPosition(RECT{0, 0, 100, header.bottom - header.top}, 0, DT_RIGHT,
                                                         sctDown);
    int dark = 0;
    // Covers the 7 by 8 pixels of the arrow's bitmap.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 7; ++x) {
            const uint32_t p = picture.at(header.left + at.x + x, header.top + at.y + y);
            // A pixel counts as dark when its three channels add up to less than 288, an average
            // below 96. Asking for a few dark pixels rather than an exact shape leaves room for
            // the background gradient.
            dark += ((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF)) < 3 * 0x60;
        }
    EXPECT_GE(dark, 6) << "the arrow's triangle";
}

TEST_F(StandardGrid, BorderIsDrawnInTheColoursOfTheSet)
{
    TestGrid* g = grid(RECT{0, 0, 120, 80}, 2, 2);
    // These colours are in TColor order, with red in the lowest byte. The bitmap read back below
    // has red in the third byte, which is why the same red is written 0xFF0000 there.
    g->Colors.setColor(KS_Colors::BorderLo, 0x0000FF);
    g->Colors.setColor(KS_Colors::BorderHi, 0x00FF00);
    g->setShowBorder(true);
    EXPECT_EQ(g->BorderWidth(), 1);

    vcl::TBitmap window(120, 80);
    // PRF_NONCLIENT asks for the frame alone, so the cells cannot paint over the edge pixels under
    // test.
    SendMessageW(g->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(window.Canvas().Handle()), PRF_NONCLIENT);
    auto at = [&](int x, int y) { return window.ScanLine(y)[x] & 0xFFFFFF; };
    const uint32_t red = 0xFF0000, green = 0x00FF00; // as stored: 0x00RRGGBB
    // The corners are left out here because they belong to the sides: the left and right columns
    // are BorderLo from the first row to the last, and only the bottom edge between them is
    // BorderHi.
    for (int x = 1; x < 119; ++x) {
        ASSERT_EQ(at(x, 0), red) << x;
        ASSERT_EQ(at(x, 79), green) << x;
    }
    for (int y = 0; y < 80; ++y) {
        ASSERT_EQ(at(0, y), red) << y;
        ASSERT_EQ(at(119, y), red) << y;
    }
    g->setShowBorder(false);
    EXPECT_EQ(g->BorderWidth(), 0);
}

TEST_F(StandardGrid, AlignColumnTakesTheFreeWidthDownToItsMinimum)
{
    TestGrid* g = grid(RECT{0, 0, 500, 200}, 3, 2);
    g->setColWidths(0, 100);
    g->setColWidths(2, 50);
    g->setAlignColNumber(1);
    g->UpdateView();
    // 500 minus the widths 100 and 50 and one pixel of grid line for each of the three columns
    // leaves 347.
    EXPECT_EQ(g->ColWidths(1), 347);
    EXPECT_FALSE(g->alignColumnClamped());

    // A minimum of 400 needs 553 pixels in all, more than the 500 there are, so the column stops
    // at its minimum and reports being clamped.
    g->AlignColMinWidth = 400;
    g->setAutoSize(true);
    EXPECT_EQ(g->ColWidths(1), 400);
    EXPECT_TRUE(g->alignColumnClamped());
    // Each row takes its height and one pixel of line. In this overflowing state the control's
    // height also includes 2 pixels and the height of a horizontal scroll bar.
    const int rows = g->RowHeights(0) + 1 + g->RowHeights(1) + 1;
    EXPECT_EQ(g->Height(), rows + 2 + GetSystemMetrics(SM_CYHSCROLL));

    g->setColWidths(1, 120);
    EXPECT_EQ(g->AlignColMinWidth, 120) << "setting the align column's width sets its minimum";
}

TEST_F(StandardGrid, RowHeightsFitTheTextInTheCellFont)
{
    TestGrid* g = grid(RECT{0, 0, 400, 300}, 2, 5);
    g->setColWidths(1, 120);
    const std::wstring longText = L"a text long enough to wrap over several lines of a narrow column";
    describe = [&](GridCellData& cell) {
        if (cell.column == 1 && cell.row == 2)
            cell.text = longText;
    };
    // Hides the row. Neither the automatic height nor the touch mode's extra height may turn -1
    // into a real height, which would make the row appear.
    g->setRowHeights(4, -1);
    g->UpdateView();

    const KS_FONT& font = g->getKsFont(KS_common_grid::DefElems[9].font);
    vcl::TBitmap scratch(10, 10);
    // The expected height is measured with the same font the grid takes for a normal cell, so the
    // test holds whatever font the system supplies.
    scratch.Canvas().Font.Assign(*font.font);
    // Half an average character stays free on both sides. With an average width of 6, for example,
    // the text has 120 - 6 = 114 pixels to wrap in.
    const int padding = font.aveCharWidth / 2;
    RECT r{0, 0, 120 - 2 * padding, 0};
    // DT_CALCRECT only measures. The flags decide where lines break, so leaving out one of them
    // could give another number of lines than the grid gets.
    const int textHeight =
        scratch.Canvas().DrawText(longText, r, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    // Makes sure the text needs more than two lines; with a single line the next check would say
    // nothing about wrapping.
    ASSERT_GT(textHeight, 2 * font.height) << "the text wraps";
    EXPECT_EQ(g->RowHeights(2), textHeight + 4);
    EXPECT_EQ(g->RowHeights(3), std::max(g->DefaultRowHeight(), font.height + 4)) << "an empty row";
    EXPECT_EQ(g->RowHeights(4), -1) << "a hidden row stays hidden";

    // Touch mode adds 8 pixels to the row height. It is a static setting, so it is put back right
    // after the measuring, before any check.
    KS_standard_grid::touchMode = 1;
    g->CheckVisibleRowsHeight();
    KS_standard_grid::touchMode = 0;
    EXPECT_EQ(g->RowHeights(3), g->DefaultRowHeight() + 8);
    EXPECT_EQ(g->RowHeights(4), -1);

    // A rectangle 1000 wide keeps the sample on one line. The default row height is the height of
    // that line plus the same 4 pixels that text rows get.
    RECT mg{0, 0, 1000, 0};
    scratch.Canvas().DrawText(L"Mg", mg, DT_CALCRECT | DT_NOPREFIX);
    g->SetDefaultRowHeight();
    EXPECT_EQ(g->DefaultRowHeight(), (mg.bottom - mg.top) + 4);
}

TEST_F(StandardGrid, MeasuringDropsInvalidationAndReportsItself)
{
    TestGrid* g = grid(RECT{0, 0, 300, 200}, 3, 4);
    bool measured = false;
    describe = [&](GridCellData&) {
        if (g->isMetering()) {
            measured = true;
            // Asks for a repaint in the middle of measuring, as a cell handler might do by
            // changing a property. If the request were kept, measuring inside a paint could lead
            // to yet another paint.
            g->invalidate();
        }
    };
    g->UpdateView();
    paintNow(g);
    // Empties the update region, so that a region found afterwards can only come from the steps
    // that follow.
    ValidateRect(g->Handle(), nullptr);
    g->UpdateRowHeight(1, false);
    EXPECT_TRUE(measured);
    EXPECT_FALSE(GetUpdateRect(g->Handle(), nullptr, FALSE)) << "no repaint requested while measuring";
    // The same call outside measuring does take effect, so requests are dropped just for that time
    // and not switched off.
    g->invalidate();
    EXPECT_TRUE(GetUpdateRect(g->Handle(), nullptr, FALSE));
}

TEST_F(StandardGrid, SizingZonesWidenInTouchMode)
{
    TestGrid* g = grid(RECT{0, 0, 400, 200}, 4, 4);
    // Column borders can be grabbed only with this option set.
    g->setOptions(g->Options() | vcl::goColSizing);
    vcl::TGridDrawInfo info;
    vcl::TGridState state;
    int index = 0, pos = 0, ofs = 0;
    const int border = g->CellRect(1, 0).right; // end of column 1
    struct Case {
        int touch, offset;
        bool grabbed;
    };
    // Each pair holds the last offset that still grabs the border and the first that does not. The
    // zone runs from -3 to 4 pixels around the border, and in touch mode from -8 to 9.
    const Case cases[] = {{0, 4, true}, {0, 5, false}, {0, -3, true}, {0, -4, false},
                          {1, 9, true}, {1, 10, false}, {1, -8, true}, {1, -9, false}};
    for (const Case& c : cases) {
        KS_standard_grid::touchMode = static_cast<uint8_t>(c.touch);
        // A y of 5 lies in the header row. The call fills the state and the index, and the index
        // names the column to the left of the border, the one that would change its width.
        g->CalcSizingState(border + c.offset, 5, state, index, pos, ofs, info);
        EXPECT_EQ(state == vcl::gsColSizing, c.grabbed) << c.touch << " " << c.offset;
        if (c.grabbed)
            EXPECT_EQ(index, 1);
    }
    KS_standard_grid::touchMode = 0;
}

TEST_F(StandardGrid, RowMessageAndLabelCells)
{
    TestGrid* g = grid(RECT{0, 0, 400, 200}, 3, 4);
    const int widths[] = {100, 50, 30};
    for (int i = 0; i < 3; ++i)
        g->setColWidths(i, widths[i]);
    GridCellData cell;
    // The rectangle is that of column 1: it starts after column 0 and its line, at 101, and is 50
    // wide.
    cell.init(g, 1, 0, RECT{101, 25, 151, 49}, 2);
    cell.setFlags(gcfBold | gcfEditable);
    cell.secondText = L"below";
    cell.setRowMessage(L"archived");
    EXPECT_EQ(cell.rect.left, 0);
    // The message spreads over the whole row: 100 + 50 + 30 and three grid lines make 183. The
    // second text set before must be gone, or it would be drawn along with the message.
    EXPECT_EQ(cell.rect.right, 183);
    EXPECT_EQ(cell.flags, 0x28);
    EXPECT_EQ(cell.kind, 8);
    EXPECT_EQ(cell.text, L"archived");
    EXPECT_TRUE(cell.secondText.empty());
    EXPECT_TRUE(cell.hasTextFlags(DT_CENTER | DT_WORDBREAK));

    g->setRow(2);
    struct Case {
        int row;
        bool highlight;
        int32_t flags;
    };
    // The extra bit 0x01 appears only when a highlight is asked for and the cell lies in the
    // current row, 2. Either condition alone gives 0x20.
    for (const Case& c : {Case{2, true, 0x21}, Case{2, false, 0x20}, Case{3, true, 0x20}}) {
        GridCellData label;
        label.init(g, 1, 0, RECT{0, 0, 10, 10}, c.row);
        label.setLabel(c.highlight);
        EXPECT_EQ(label.flags, c.flags) << c.row << " " << c.highlight;
    }
}

TEST_F(StandardGrid, SharedStateAndSwitches)
{
    // The count is compared with its value at the start, so grids that already exist do not
    // matter.
    const int before = KS_standard_grid::referenceCount();
    auto* first = new TestGrid(form.get());
    auto* second = new TestGrid(form.get());
    EXPECT_EQ(KS_standard_grid::referenceCount(), before + 2);
    ASSERT_NE(KS_standard_grid::sharedBitmap(), nullptr);
    // Both grids are deleted here instead of being left to the form, so that the count can be seen
    // to fall again.
    delete first;
    delete second;
    EXPECT_EQ(KS_standard_grid::referenceCount(), before);

    TestGrid* g = grid(RECT{0, 0, 400, 300}, 2, 3);
    g->setColWidths(1, 300);
    g->setDefaultRowHeight(120);
    g->setAutoRowHeight(false);
    g->UpdateView();
    paintNow(g);
    vcl::TBitmap* shared = KS_standard_grid::sharedBitmap();
    // The bitmap must hold the largest cell painted so far with its grid line: 300 + 1 by 120 + 1.
    EXPECT_GE(shared->Width(), 301);
    EXPECT_GE(shared->Height(), 121);
    g->setColWidths(1, 20);
    g->setDefaultRowHeight(10);
    // Cells of 20 by 10 would do with far less, yet the size must not drop. Shrinking would mean
    // allocating again whenever grids with large and small cells paint in turn.
    paintNow(g);
    EXPECT_GE(shared->Width(), 301) << "the shared bitmap only grows";

    EXPECT_EQ(g->SortColType(), sctDown);
    EXPECT_EQ(g->AlignColNumber(), -1);
    EXPECT_TRUE(g->ArrowsChangeRow);
    EXPECT_TRUE(g->UseChecks());
    EXPECT_EQ(KS_standard_grid::MessageCustomEditor, 0x420u);
    EXPECT_EQ(KS_standard_grid::CheckboxImages.thirdState, 0);
    EXPECT_NE(KS_standard_grid::sortArrow(true), KS_standard_grid::sortArrow(false));
    // GetObjectW reads the size and depth from the bitmap handle: 7 by 8 pixels at one bit each.
    BITMAP arrow{};
    GetObjectW(KS_standard_grid::sortArrow(true), sizeof arrow, &arrow);
    EXPECT_EQ(arrow.bmWidth, 7);
    EXPECT_EQ(arrow.bmHeight, 8);
    EXPECT_EQ(arrow.bmBitsPixel, 1);

    auto* menu = new vcl::TPopupMenu(form.get());
    // Index 1 selects the header's menu, so the ordinary PopupMenu property has to stay empty.
    g->setPopupMenu(1, menu);
    EXPECT_EQ(g->PopupMenu(), nullptr) << "the header menu is not the control's";
    EXPECT_EQ(g->PopupMenuHead(), menu);

    KS_Colors other;
    other.setColor(KS_Colors::LineColor, 0x123456);
    g->setColors(other);
    EXPECT_EQ(g->Colors.color(KS_Colors::LineColor), 0x123456);
}

TEST_F(StandardGrid, RepaintingLeavesNoGdiObjectsBehind)
{
    TestGrid* g = grid(RECT{0, 0, 300, 200}, 4, 20);
    g->setSortColNumber(1);
    describe = [](GridCellData& cell) {
        cell.text = L"cell " + std::to_wstring(cell.row);
        cell.secondText = cell.row % 2 ? L"note" : L"";
        if (cell.row % 3 == 0)
            cell.setFlags(gcfBold | gcfLink);
    };
    g->UpdateView();
    // Painting once before counting lets the grid create what it keeps between paints, such as
    // fonts and the shared bitmap. Without it these would look like leaks.
    paintNow(g);
    const int before = liveGdiObjects();
    // One object lost in each paint would show as a difference of 200.
    for (int i = 0; i < 200; ++i) {
        g->invalidate();
        paintNow(g);
    }
    EXPECT_EQ(liveGdiObjects(), before);
}

// A font made anew for a cell would show as a handle the first paint never
// drew with; the kept fonts hand out the same handles every time.
TEST_F(StandardGrid, RepaintingDrawsWithTheFontsOfTheFirstPaint)
{
    TestGrid* g = grid(RECT{0, 0, 300, 400}, 3, 24);
    describe = [](GridCellData& cell) {
        cell.text = L"cell " + std::to_wstring(cell.row);
        cell.secondText = cell.row % 4 == 1 ? L"note" : L"";
        // The row modulo 4 picks one of four styles, and column 2 adds the sizes 12 and 13, so the
        // paint has to switch between many fonts.
        const int32_t styles[] = {0, gcfBold, gcfItalic | gcfStrikeOut, gcfLink};
        cell.setFlags(styles[cell.row % 4]);
        if (cell.column == 2)
            cell.fontSize = 12 + cell.row % 2;
    };
    std::set<HGDIOBJ> seen;
    bool collecting = true;
    int unseen = 0;
    // Works in two phases. While `collecting` is true the font handle in use at the end of each
    // cell is remembered; afterwards each handle that is not in the set is counted.
    g->OnCellFinish = [&](KS_standard_grid*, vcl::TCanvas& canvas, const RECT&, GridCellData&) {
        HGDIOBJ font = canvas.Font.Handle();
        if (collecting)
            seen.insert(font);
        else if (!seen.count(font))
            ++unseen;
    };
    g->UpdateView();
    paintNow(g);
    // With fewer handles the check that no new one turns up could pass without any real switching
    // of fonts.
    ASSERT_GE(seen.size(), 4u) << "the rows draw in several styles";
    collecting = false;
    const int before = liveGdiObjects();
    for (int i = 0; i < 3; ++i) {
        g->invalidate();
        paintNow(g);
    }
    EXPECT_EQ(unseen, 0);
    EXPECT_EQ(liveGdiObjects(), before);
}

// Without published glyphs a check-box cell still shows a check box, and
// each check state looks different.
TEST_F(StandardGrid, CheckBoxCellsWithoutPublishedImagesDrawTheSystemCheckBox)
{
    // The image list is static, so it is saved here and put back as soon as the picture is taken.
    vcl::TImageList* const published = KS_standard_grid::CheckboxImages.images;
    KS_standard_grid::CheckboxImages.images = nullptr;
    TestGrid* g = grid(RECT{0, 0, 200, 200}, 2, 6);
    g->setColWidths(1, 60);
    // Row 1 holds the current cell; rows 2 to 5 the boxes.
    describe = [](GridCellData& cell) {
        if (cell.column != 1 || cell.row < 2)
            return;
        cell.setFlags(gcfCheckbox);
        // Rows 2, 3 and 4 get the states 0, 1 and 2. Row 5 gets state 0 again but is disabled, so
        // it differs from row 2 in nothing but that.
        cell.checkState = static_cast<uint8_t>((cell.row - 2) % 3);
        cell.checkEnabled = cell.row != 5;
    };
    g->UpdateView();
    paintNow(g);
    Rendered picture(g->Handle(), 200, 200);
    KS_standard_grid::CheckboxImages.images = published;
    // The cell's pixels as text, and how many differ from its corner.
    auto look = [&](int row, int& marked) {
        const RECT cell = g->CellRect(1, row);
        // One pixel inside the corner, off the cell's edge and away from the box, which gives the
        // plain background colour.
        const uint32_t background = picture.at(cell.left + 1, cell.top + 1);
        std::string pixels;
        marked = 0;
        for (int y = cell.top; y < cell.bottom; ++y)
            for (int x = cell.left; x < cell.right; ++x) {
                const uint32_t p = picture.at(x, y);
                marked += p != background;
                // Written as text, two cells can be compared with a single EXPECT_NE.
                pixels += std::to_string(p) + ",";
            }
        return pixels;
    };
    int unchecked = 0, checked = 0, third = 0, disabled = 0;
    const std::string a = look(2, unchecked), b = look(3, checked), c = look(4, third), d = look(5, disabled);
    EXPECT_GT(unchecked, 20) << "a box is drawn";
    EXPECT_GT(checked, unchecked) << "the check mark adds to the box";
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_NE(a, d) << "a disabled box looks different";
}

TEST_F(StandardGrid, TextColourLinkThenOverrideThenError)
{
    TestGrid* g = grid(RECT{0, 0, 300, 200}, 2, 5);
    g->setColWidths(1, 150);
    g->Colors.setColor(KS_Colors::ErrorColor, 0x0000FF);
    describe = [](GridCellData& cell) {
        if (cell.column != 1 || cell.row == 0)
            return;
        // Wide letters give enough pixels in the pure text colour; pixels blended at the edges of
        // the strokes do not match and are not counted.
        cell.text = L"WWWWWW";
        cell.setFlags(gcfLink | gcfReadOnly);
        // The rows build up: row 1 is just a link, row 2 adds the override and row 3 the error on
        // top, so each row shows which colour wins over the ones before.
        if (cell.row >= 2)
            cell.textColorOverride = 0x00A000;
        if (cell.row == 3)
            cell.setFlags(gcfError);
    };
    // Keeps the current cell away from rows 1 to 3, whose colours are counted.
    g->setRow(4);
    g->UpdateView();
    paintNow(g);
    Rendered picture(g->Handle(), 300, 200);
    auto count = [&](int row, uint32_t colour) {
        const RECT cell = g->CellRect(1, row);
        int n = 0;
        for (int y = cell.top; y < cell.bottom; ++y)
            for (int x = cell.left; x < cell.right; ++x)
                n += picture.colour(x, y) == colour;
        return n;
    };
    EXPECT_GT(count(1, 0xFF0000), 10) << "a read-only link is blue";
    EXPECT_GT(count(2, 0x00A000), 10) << "the override wins over the link";
    EXPECT_EQ(count(2, 0xFF0000), 0);
    EXPECT_GT(count(3, 0x0000FF), 10) << "the error colour wins over both";
    EXPECT_EQ(count(3, 0x00A000), 0);
}

TEST_F(StandardGrid, CheckedRowsShowTheCheckMarkInTheFirstColumn)
{
    TestGrid* g = grid(RECT{0, 0, 300, 200}, 3, 4);
    // Without fixed columns column 0 is an ordinary data column, the one that has to show the
    // mark.
    g->setFixedCols(0);
    g->setColWidths(0, 30);
    g->UseChecksOptions = ucDrawCheck;
    g->setAutoRowHeight(false);
    // The current row is moved away from rows 1 and 2, so that its background does not disturb the
    // pixel counts.
    g->setRow(3);
    g->checkRow(1, true);
    EXPECT_TRUE(g->getChecks(1));
    EXPECT_FALSE(g->getChecks(2));
    // The grid has 4 rows; asking about one beyond them answers false.
    EXPECT_FALSE(g->getChecks(99));
    g->UpdateView();
    paintNow(g);
    Rendered picture(g->Handle(), 300, 200);
    // Counts the pixels that differ from one near the cell's corner and leaves out the outermost
    // pixels, so lines at the edge are not taken for a mark.
    auto ink = [&](int row) {
        const RECT cell = g->CellRect(0, row);
        int n = 0;
        for (int y = cell.top + 1; y < cell.bottom - 1; ++y)
            for (int x = cell.left + 1; x < cell.right - 1; ++x)
                n += picture.colour(x, y) != picture.colour(cell.left + 1, cell.top + 1);
        return n;
    };
    EXPECT_GT(ink(1), 3) << "a check mark in the unfixed first column";
    EXPECT_EQ(ink(2), 0);
}

TEST_F(StandardGrid, BlockedFirstRowShowsTheFirstDataRowAtTheTop)
{
    TestGrid* g = grid(RECT{0, 0, 300, 120}, 2, 50);
    g->BlockFirstRow = true;
    std::vector<int> heightRows;
    g->OnDrawCellSetRowHeight = [&](KS_standard_grid*, int row, int&) { heightRows.push_back(row); };
    g->UpdateView();
    g->setTopRow(10);
    // Only the row at the top of the view is mapped to row 1. The next one, 11, keeps its number.
    EXPECT_EQ(g->AdjustRowNumber(10), 1);
    EXPECT_EQ(g->AdjustRowNumber(11), 11);
    // Drops what was described before this paint, so that row 10 can be shown to be absent from
    // it.
    calls.clear();
    paintNow(g);
    bool sawFirst = false, sawTop = false;
    for (const Call& c : calls) {
        sawFirst |= c.row == 1;
        sawTop |= c.row == 10;
    }
    EXPECT_TRUE(sawFirst) << "the top visible position describes the first data row";
    EXPECT_FALSE(sawTop);
    EXPECT_NE(std::find(heightRows.begin(), heightRows.end(), 1), heightRows.end())
        << "the height event gets the mapped row";
}
