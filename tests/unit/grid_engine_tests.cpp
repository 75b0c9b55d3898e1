/*
 * Drives the string grid through real windows and messages and checks layout, scrolling, painting,
 * keyboard, mouse and the in-place editor. RecordingGrid logs the overridable steps in call order,
 * and the fixture builds grids of known pixel sizes and empties the logs, so each test sees just
 * its own steps. Expected positions are plain sums of cell sizes plus one pixel of line per
 * visible cell. Posted input takes effect only when messages are pumped, which the helpers here do
 * after each event. Selecting, scrolling and clicking share one log, so their order is checked as
 * well as their count.
 */
#include "Control_fixture.h"
#include "Editor_scrolling.h"

#include "platform/vcl/Grids.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using testing_controls::ControlTest;
using testing_controls::HeldKeys;
using testing_controls::pressKey;
using testing_controls::pumpMessages;
using testing_controls::typeText;

namespace {

// A string grid that writes down its overridable steps.
struct RecordingGrid : vcl::TStringGrid {
    using vcl::TStringGrid::TStringGrid;
    using vcl::TCustomGrid::CalcSizingState;
    using vcl::TCustomGrid::FocusCell;

    // One line per step, in the order the grid takes them; tests compare the whole list, so an
    // extra or repeated step fails too.
    std::vector<std::string> log;
    // Column and row of each cell drawn, kept apart from the log because painting comes whenever
    // Windows asks for it.
    std::vector<std::pair<int, int>> drawn;

    bool SelectCell(int col, int row) override
    {
        // Written before the base class gives its answer, so a refused cell is logged too.
        log.push_back("select " + std::to_string(col) + "," + std::to_string(row));
        return vcl::TStringGrid::SelectCell(col, row);
    }
    void TopLeftChanged() override
    {
        // Reads the position at the time of the call, so the entry shows where the grid has
        // scrolled to.
        log.push_back("topleft " + std::to_string(LeftCol()) + "," + std::to_string(TopRow()));
        vcl::TStringGrid::TopLeftChanged();
    }
    // Only logs; the base class's Click is not called.
    void Click() override { log.push_back("click"); }
    void RowMoved(int fromIndex, int toIndex) override
    {
        log.push_back("moved " + std::to_string(fromIndex) + "," + std::to_string(toIndex));
        vcl::TStringGrid::RowMoved(fromIndex, toIndex);
    }
    bool EndRowDrag(int& origin, int& destination, POINT mouse) override
    {
        // Refusing skips the base class altogether, and the drag then ends without RowMoved.
        return refuseRowDrop ? false : vcl::TStringGrid::EndRowDrag(origin, destination, mouse);
    }
    bool refuseRowDrop = false;
    void ColWidthsChanged() override
    {
        log.push_back("widths");
        vcl::TStringGrid::ColWidthsChanged();
    }
    void RowHeightsChanged() override
    {
        log.push_back("heights");
        vcl::TStringGrid::RowHeightsChanged();
    }
    void DrawCell(int col, int row, const RECT& rect, vcl::TGridDrawState state) override
    {
        drawn.emplace_back(col, row);
        vcl::TStringGrid::DrawCell(col, row, rect, state);
    }
    // Hands the log over and leaves it empty, so the next check starts from nothing.
    std::vector<std::string> take() { return std::exchange(log, {}); }
};

// Builds the grids for the tests. The helpers return raw pointers; tests that loop over cases
// delete their grid at the end of each round.
class GridEngine : public ControlTest {
protected:
    // No frame and no scroll bars unless a test asks: the client area is the
    // bounds.
    RecordingGrid* grid(RECT bounds, int cols, int rows)
    {
        auto* g = add<RecordingGrid>(nullptr, bounds);
        g->setBorderStyle(vcl::bsNone);
        g->setScrollBars(vcl::ssNone);
        g->setColCount(cols);
        g->setRowCount(rows);
        // Asking for the handle creates the window, which the messages and the scroll bar calls
        // need.
        g->Handle();
        pumpMessages();
        // Building the grid logs steps and may paint; both records are emptied so that tests see
        // just their own actions.
        g->take();
        g->drawn.clear();
        return g;
    }

    // Widths 20, hidden, 100, 50 and one fixed column; heights 10, hidden,
    // 30, 30 and one fixed row; line width 1; client 160 x 60.
    RecordingGrid* injected()
    {
        RecordingGrid* g = grid(RECT{0, 0, 160, 60}, 4, 4);
        // A size of -1 marks a hidden column or row, which is not the same as a size of 0.
        const int widths[] = {20, -1, 100, 50};
        const int heights[] = {10, -1, 30, 30};
        for (int i = 0; i < 4; ++i) {
            g->setColWidths(i, widths[i]);
            g->setRowHeights(i, heights[i]);
        }
        // Setting the sizes logged width and height changes, which are no part of the tests.
        g->take();
        return g;
    }

    void paintNow(vcl::TWinControl* control)
    {
        // UpdateWindow paints at once if something is invalid, so the drawn cells can be checked
        // right after.
        UpdateWindow(control->Handle());
        pumpMessages();
    }

    // Six columns of 40 and thirty rows of 20, one fixed of each, in a
    // client of 200 x 105: three whole columns and four whole rows show.
    RecordingGrid* keyGrid(vcl::TGridOptions extra)
    {
        // Each column takes 41 pixels and each row 21. The fixed column and three more end at 164,
        // and a fourth would need 205 of the 200. The fixed row and four more end at exactly 105.
        RecordingGrid* g = grid(RECT{0, 0, 200, 105}, 6, 30);
        g->setDefaultColWidth(40);
        g->setDefaultRowHeight(20);
        g->setOptions(g->Options() | extra);
        g->SetFocus();
        pumpMessages();
        g->take();
        return g;
    }
};

// Posted mouse input: a press, moves with the button held, a release.
void mouse(vcl::TWinControl* c, UINT message, int x, int y, WPARAM keys = 0)
{
    // Coordinates are in the client area. Pumping after each event lets a test look at the grid
    // between press, move and release.
    PostMessageW(c->Handle(), message, keys, MAKELPARAM(x, y));
    pumpMessages();
}

// Column first, then row, as in the log entries.
std::string cellOf(const vcl::TCustomGrid* g) { return std::to_string(g->Col()) + "," + std::to_string(g->Row()); }

} // namespace

TEST_F(GridEngine, DrawInfoFollowsInjectedSizesAndTheScrollPosition)
{
    RecordingGrid* g = injected();
    // With column 1 first, the fixed part ends at 21, the hidden column adds 0 and column 2 ends
    // at 21 + 101 = 122. Column 3 would end at 173, so GridBoundary stops at 160 while
    // FullVisBoundary stays at 122. With column 3 first, 21 + 51 = 72 and all fits.
    struct Case {
        int leftCol;
        int gridBoundary, lastFull, fullVisBoundary;
    };
    // Hidden column 1 takes no pixels and its line cancels.
    const Case cases[] = {
        {1, 160, 2, 122}, // column 3 would end at 173: cut at the client's edge
        {2, 160, 2, 122},
        {3, 72, 3, 72}, // everything fits
    };
    for (const Case& c : cases) {
        g->setLeftCol(c.leftCol);
        vcl::TGridDrawInfo info;
        g->CalcDrawInfo(info);
        SCOPED_TRACE("left column " + std::to_string(c.leftCol));
        EXPECT_EQ(info.Horz.EffectiveLineWidth, 1);
        EXPECT_EQ(info.Horz.FixedBoundary, 21);
        EXPECT_EQ(info.Horz.GridExtent, 160);
        EXPECT_EQ(info.Horz.FixedCellCount, 1);
        EXPECT_EQ(info.Horz.FirstGridCell, c.leftCol);
        EXPECT_EQ(info.Horz.GridCellCount, 4);
        EXPECT_EQ(info.Horz.GridBoundary, c.gridBoundary);
        EXPECT_EQ(info.Horz.LastFullVisibleCell, c.lastFull);
        EXPECT_EQ(info.Horz.FullVisBoundary, c.fullVisBoundary);
    }
    // Scrolls back, so that the checks below start again from column 1.
    g->setLeftCol(1);
    vcl::TGridDrawInfo info;
    g->CalcDrawInfo(info);
    // Rows add up the same way: 10 + 1 = 11, nothing for the hidden row, then 31 for row 2 gives
    // 42. Row 3 would end at 73, past the client's 60.
    EXPECT_EQ(info.Vert.FixedBoundary, 11);
    EXPECT_EQ(info.Vert.GridBoundary, 60) << "row 3 is cut at the client's bottom";
    EXPECT_EQ(info.Vert.LastFullVisibleCell, 2);
    EXPECT_EQ(info.Vert.FullVisBoundary, 42);

    // Dropping the vertical lines takes the line width out of the columns: 20 + 0 + 100 = 120.
    g->setOptions(g->Options() & ~vcl::goVertLine);
    g->CalcDrawInfo(info);
    EXPECT_EQ(info.Horz.EffectiveLineWidth, 0);
    EXPECT_EQ(info.Horz.FixedBoundary, 20);
    EXPECT_EQ(info.Horz.FullVisBoundary, 120) << "without lines, a hidden column still takes nothing";
}

TEST_F(GridEngine, MouseCoordAtCellEdgesNeverHitsHiddenCells)
{
    RecordingGrid* g = injected();
    struct Case {
        int x, y, col, row;
    };
    // A cell's last pixel is its line. Column 0 covers x 0 to 20, column 2 covers 21 to 121 and
    // column 3 starts at 122. Rows 0, 2 and 3 start at y 0, 11 and 42.
    const Case cases[] = {
        {0, 0, 0, 0},      {19, 9, 0, 0},   {20, 10, 0, 0},  // a cell owns its line
        {21, 11, 2, 2},    {120, 40, 2, 2}, {121, 41, 2, 2}, // hidden column and row skipped
        {122, 42, 3, 3},   {159, 59, 3, 3},                  // the cut cells
        {160, 20, -1, -1}, {30, 60, -1, -1}, {-1, 5, -1, -1}, // outside
    };
    // Both parts become -1 as soon as one is outside: at 30,60 the x lies in column 2, yet no
    // column is given.
    for (const Case& c : cases) {
        const vcl::TGridCoord at = g->MouseCoord(c.x, c.y);
        EXPECT_EQ(at.X, c.col) << c.x << "," << c.y;
        EXPECT_EQ(at.Y, c.row) << c.x << "," << c.y;
    }
    // Tries each pixel across and then down the view, since a hidden cell could still win a single
    // pixel at a border.
    for (int x = 0; x < 160; ++x)
        ASSERT_NE(g->MouseCoord(x, 20).X, 1) << x;
    for (int y = 0; y < 60; ++y)
        ASSERT_NE(g->MouseCoord(30, y).Y, 1) << y;
}

TEST_F(GridEngine, BoxRectIsTheVisiblePartOfARange)
{
    RecordingGrid* g = injected();
    struct Case {
        int left, top, right, bottom;
        RECT expected;
    };
    // Right and bottom leave out the last cell's line: cell 2,2 ends at 121, while its line takes
    // that pixel. The whole range ends at 122 + 50 = 172 and 42 + 30 = 72, so it isn't cut at the
    // client's 160 x 60.
    const Case cases[] = {
        {2, 2, 2, 2, RECT{21, 11, 121, 41}},
        {0, 0, 3, 3, RECT{0, 0, 172, 72}}, // the last cells in full, past the client edge
        {1, 1, 1, 1, RECT{0, 0, 0, 0}},    // hidden
        {3, 0, 0, 0, RECT{0, 0, 172, 10}}, // corners in any order
    };
    for (const Case& c : cases) {
        const RECT r = g->BoxRect(c.left, c.top, c.right, c.bottom);
        EXPECT_TRUE(EqualRect(&r, &c.expected))
            << c.left << "," << c.top << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    // With column 3 first, column 2 lies left of the view, so its rectangle has to be empty and
    // not negative.
    g->setLeftCol(3);
    const RECT scrolledAway = g->CellRect(2, 2);
    EXPECT_TRUE(IsRectEmpty(&scrolledAway));
    const RECT spanning = g->BoxRect(0, 2, 3, 2);
    EXPECT_EQ(spanning.left, 0);
    EXPECT_EQ(spanning.right, 21 + 50) << "column 2 is scrolled away, column 3 follows the fixed one";
}

TEST_F(GridEngine, SettersKeepToTheGridAndNeverThrow)
{
    RecordingGrid* g = grid(RECT{0, 0, 200, 100}, 3, 3);
    // Out of three rows, three fixed would leave none to scroll, and five or a negative count
    // can't exist; such values are ignored, not clamped, and both counts stay at 1.
    g->setFixedRows(3);
    g->setFixedCols(5);
    g->setFixedRows(-1);
    EXPECT_EQ(g->FixedRows(), 1);
    EXPECT_EQ(g->FixedCols(), 1);
    // Reading outside the grid gives the default size, not an error.
    EXPECT_EQ(g->ColWidths(7), g->DefaultColWidth());
    EXPECT_EQ(g->RowHeights(-2), g->DefaultRowHeight());
    g->setColWidths(7, 5);
    g->setRowHeights(-1, 5);
    g->setCells(9, 9, L"x");
    EXPECT_EQ(g->Cells(9, 9), L"");
    EXPECT_TRUE(g->take().empty()) << "out-of-range writes change nothing";
    // Any negative size is stored as -1. The second call therefore sets what is already there, and
    // only one "heights" is logged for the two.
    g->setRowHeights(1, -7);
    EXPECT_EQ(g->RowHeights(1), -1);
    g->setRowHeights(1, -1);
    EXPECT_EQ(g->take(), (std::vector<std::string>{"heights"})) << "one notification per real change";

    // A new default is given to the existing rows as well, except those that are hidden.
    g->setDefaultRowHeight(30);
    EXPECT_EQ(g->RowHeights(0), 30);
    EXPECT_EQ(g->RowHeights(2), 30);
    EXPECT_EQ(g->RowHeights(1), -1) << "a hidden row stays hidden";
    g->setDefaultColWidth(40);
    EXPECT_EQ(g->ColWidths(2), 40);
    // One entry for each default set, however many rows or columns it changed.
    EXPECT_EQ(g->take(), (std::vector<std::string>{"heights", "widths"}));

    g->setFixedCols(2);
    // Column 2 is now the first one after the fixed part, so the current cell and the view both
    // start there before the fixed columns go.
    g->setCol(2);
    g->setFixedCols(0);
    EXPECT_EQ(g->LeftCol(), 0) << "fewer fixed columns show the first ones again";
    EXPECT_EQ(g->Col(), 0);

    // A grid with a single row can't keep a fixed one and still have a current row, so the fixed
    // count drops to 0 and row 0 becomes current.
    g->setRowCount(1);
    EXPECT_EQ(g->FixedRows(), 0) << "the fixed rows shrink with the count";
    EXPECT_EQ(g->Row(), 0);
    g->setRowCount(4);
    EXPECT_EQ(g->RowHeights(3), 30) << "new rows take the default height";
}

TEST_F(GridEngine, FocusCellSelectsScrollsInvalidatesAndClicks)
{
    RecordingGrid* g = grid(RECT{0, 0, 200, 100}, 4, 50); // 4 full rows of 24 + 1
    // The fixed row takes 25 of the 100 pixels, which leaves room for three more. Row 20 is
    // brought in as the last of them, so the top becomes 18.
    g->setRow(20);
    EXPECT_EQ(g->take(), (std::vector<std::string>{"select 1,20", "topleft 1,18", "click"}));
    EXPECT_EQ(g->TopRow(), 18) << "the current row is the last fully visible one";
    EXPECT_EQ(g->VisibleRowCount(), 3);

    // Refuses row 5 alone, so the other moves in this test go on working.
    g->OnSelectCell = [](vcl::TCustomGrid*, int, int row, bool& can) { can = row != 5; };
    g->setRow(5);
    EXPECT_EQ(g->take(), (std::vector<std::string>{"select 1,5", "click"})) << "a refused cell still clicks";
    EXPECT_EQ(g->Row(), 20);
    EXPECT_EQ(g->TopRow(), 18);

    // Rows 18 to 20 are in view, so going to 19 needs no scroll and logs no top-left change.
    g->setRow(19);
    EXPECT_EQ(g->take(), (std::vector<std::string>{"select 1,19", "click"})) << "no scroll, no top-left change";

    g->setOptions(g->Options() | vcl::goRowSelect);
    // With row select the asked column 3 isn't kept: the current column is the first after the
    // fixed one, and the selection runs from it to the last.
    g->FocusCell(3, 10, true);
    const vcl::TGridRect s = g->Selection();
    EXPECT_EQ(g->Col(), 1);
    EXPECT_EQ(s.Left, 1);
    EXPECT_EQ(s.Right, 3);
    EXPECT_EQ(s.Top, 10);
    EXPECT_EQ(s.Bottom, 10);

    // Replaces all the options, so row select is off again here.
    g->setOptions(vcl::goRangeSelect);
    // The last argument says whether the anchor moves too. True puts both ends at 1,2; false then
    // takes only the current cell to 3,4, and the selection spans the two.
    g->FocusCell(1, 2, true);
    g->FocusCell(3, 4, false);
    const vcl::TGridRect range = g->Selection();
    EXPECT_EQ(range.Left, 1);
    EXPECT_EQ(range.Top, 2);
    EXPECT_EQ(range.Right, 3);
    EXPECT_EQ(range.Bottom, 4) << "the anchor stays where it was";
    g->take();
    // Column 99 doesn't exist, so the call ends before SelectCell is asked and before a click.
    g->FocusCell(99, 1, true);
    EXPECT_TRUE(g->take().empty()) << "a cell outside is ignored";
}

TEST_F(GridEngine, ScrollBarsFollowTheTopRowAndHideWhenEverythingFits)
{
    // Three rows of 25 pixels need 75 of the 100, so no vertical bar is called for yet.
    RecordingGrid* g = grid(RECT{0, 0, 200, 100}, 2, 3);
    g->setScrollBars(vcl::ssBoth);
    // Asks Windows about the bar itself: rgstate[0] holds the state of the whole bar, the later
    // entries those of its parts.
    auto verticalShown = [&] {
        SCROLLBARINFO info{sizeof info, {}, 0, 0, 0, 0, {}};
        GetScrollBarInfo(g->Handle(), OBJID_VSCROLL, &info);
        return !(info.rgstate[0] & STATE_SYSTEM_INVISIBLE);
    };
    auto position = [&] {
        SCROLLINFO si{sizeof si, SIF_POS | SIF_RANGE, 0, 0, 0, 0, 0};
        GetScrollInfo(g->Handle(), SB_VERT, &si);
        return si.nPos;
    };
    EXPECT_FALSE(verticalShown());
    g->setRowCount(100);
    EXPECT_TRUE(verticalShown());
    g->take();

    g->setTopRow(10);
    // The bar counts from the first row that can scroll, so its position is the top row less the
    // one fixed row: 10 - 1 = 9.
    EXPECT_EQ(position(), 9);
    EXPECT_EQ(g->take(), (std::vector<std::string>{"topleft 1,10"}));

    struct Step {
        WPARAM request;
        int topRow;
    };
    // Each step starts where the one before it ended. A thumb position of 40 means top row 41,
    // because the fixed row is added back.
    const Step steps[] = {
        {SB_LINEDOWN, 11},
        {SB_LINEUP, 10},
        {SB_PAGEDOWN, 10 + g->VisibleRowCount()},
        {MAKEWPARAM(SB_THUMBPOSITION, 40), 41},
        {MAKEWPARAM(SB_THUMBTRACK, 60), 41}, // no tracking without goThumbTracking
        {SB_TOP, 1},
    };
    for (const Step& s : steps) {
        SendMessageW(g->Handle(), WM_VSCROLL, s.request, 0);
        EXPECT_EQ(g->TopRow(), s.topRow) << LOWORD(s.request);
        EXPECT_EQ(position(), s.topRow - 1) << LOWORD(s.request);
    }
    g->take();
    g->setOptions(g->Options() | vcl::goThumbTracking);
    // The same request that was ignored above now scrolls while the thumb is dragged: position 60
    // gives top row 61.
    SendMessageW(g->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 60), 0);
    EXPECT_EQ(g->TopRow(), 61);
    SendMessageW(g->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
    // The last top row depends on how many rows fit, so it is read from the grid and used as the
    // limit below.
    const int last = g->TopRow();
    SendMessageW(g->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(g->TopRow(), last) << "no scrolling past the last page";
    EXPECT_EQ(g->take(), (std::vector<std::string>{"topleft 1,61", "topleft 1," + std::to_string(last)}))
        << "one top-left change per scroll";

    // Two rows fit again, and the bar has to go away and not just be greyed.
    g->setRowCount(2);
    EXPECT_FALSE(verticalShown());
}

// In a long list most steps move the thumb by less than a pixel, and the bar
// is then not drawn again: its position must still follow every step, and
// the thumb must move once the steps add up to a pixel.
TEST_F(GridEngine, ALongListsScrollBarFollowsStepsTooSmallToMoveItsThumb)
{
    // So many rows that one pixel of the bar stands for far more than one row.
    RecordingGrid* g = grid(RECT{0, 0, 200, 100}, 2, 200000);
    g->setScrollBars(vcl::ssVertical);
    // What Windows has stored for the bar, whether or not the bar was drawn again.
    auto position = [&] {
        SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
        GetScrollInfo(g->Handle(), SB_VERT, &si);
        return si.nPos;
    };
    // The thumb's place in pixels, as Windows reports it; it can stand still while the position
    // changes.
    auto thumbTop = [&] {
        SCROLLBARINFO info{sizeof info, {}, 0, 0, 0, 0, {}};
        GetScrollBarInfo(g->Handle(), OBJID_VSCROLL, &info);
        return info.xyThumbTop;
    };
    const int startThumb = thumbTop();
    // The grid starts at top row 1, which is position 0, so after each line the position equals
    // the number of steps.
    for (int step = 1; step <= 40; ++step) {
        SendMessageW(g->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
        ASSERT_EQ(position(), step) << "line " << step;
        // Setting the same top row again must not put back an older position.
        g->setTopRow(g->TopRow()); // an update that changes nothing
        ASSERT_EQ(position(), step) << "line " << step;
    }
    EXPECT_EQ(thumbTop(), startThumb) << "forty rows of 200 000 are less than a pixel of the bar";
    struct Step {
        WPARAM request;
        int topRow;
    };
    g->setTopRow(30001);
    EXPECT_EQ(position(), 30000);
    EXPECT_GT(thumbTop(), startThumb) << "a jump far down moves the thumb";
    // After paging from 30001 by a view, one line up gives one less, hence 30000 plus the same
    // count. The view's height is read once, before the steps run.
    const Step steps[] = {
        {SB_PAGEDOWN, 30001 + g->VisibleRowCount()},
        {SB_LINEUP, 30000 + g->VisibleRowCount()},
        {SB_TOP, 1},
    };
    for (const Step& s : steps) {
        SendMessageW(g->Handle(), WM_VSCROLL, s.request, 0);
        EXPECT_EQ(g->TopRow(), s.topRow) << LOWORD(s.request);
        EXPECT_EQ(position(), s.topRow - 1) << LOWORD(s.request);
    }
    EXPECT_EQ(thumbTop(), startThumb) << "back at the top";
    // The last position also has to match the top row, at the far end of the range.
    SendMessageW(g->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(position(), g->TopRow() - 1);
    EXPECT_GT(thumbTop(), startThumb);
}

TEST_F(GridEngine, PaintingVisitsOnlyTheVisibleCellsOfTheUpdateRegion)
{
    RecordingGrid* g = grid(RECT{0, 0, 200, 100}, 3, 10000);
    // Hidden, so it must not be painted even though it lies between two visible columns.
    g->setColWidths(1, -1);
    // Goes to the last row, so painting has to start far down the list and not walk through the
    // rows above.
    g->setRow(9999);
    paintNow(g);
    const int top = g->TopRow();
    EXPECT_GT(top, 9990);
    for (auto [col, row] : g->drawn) {
        EXPECT_NE(col, 1) << "hidden column painted";
        // The fixed row is always in view; other rows must be at or below the top one.
        EXPECT_TRUE(row == 0 || row >= top) << row;
    }
    EXPECT_EQ(g->drawn.size(), 2u * 4u) << "fixed row and the three rows that fit, two visible columns";

    g->drawn.clear();
    // Only this cell is invalid now, so no neighbour and no fixed cell may be drawn with it.
    g->InvalidateCell(2, 9999);
    paintNow(g);
    EXPECT_EQ(g->drawn, (std::vector<std::pair<int, int>>{{2, 9999}}));

    g->drawn.clear();
    // The row's region reaches across the fixed column as well, so cells 0 and 2 are drawn; column
    // 1 is hidden.
    g->InvalidateRow(top);
    paintNow(g);
    EXPECT_EQ(g->drawn, (std::vector<std::pair<int, int>>{{0, top}, {2, top}}));
}

TEST_F(GridEngine, MovingRowsAndColumnsCarriesSizesAndStorage)
{
    RecordingGrid* g = grid(RECT{0, 0, 300, 200}, 4, 5);
    std::vector<std::string> moves;
    g->OnRowMoved = [&](vcl::TCustomGrid*, int from, int to) {
        moves.push_back("row " + std::to_string(from) + ">" + std::to_string(to));
    };
    g->OnColumnMoved = [&](vcl::TCustomGrid*, int from, int to) {
        moves.push_back("col " + std::to_string(from) + ">" + std::to_string(to));
    };
    // Only its address matters: it is the object tied to a cell, and finding the same address
    // later shows where the cell went.
    int marker = 0;
    for (int r = 0; r < 5; ++r)
        g->setCells(1, r, L"r" + std::to_wstring(r));
    g->setObjects(2, 1, &marker);
    g->setRowHeights(1, 40);
    g->setColWidths(2, 90);

    // Row 1 is taken out and put in at 3, and the rows between move up: r0, r2, r3, r1, r4. Height
    // 40 and the object travel with it.
    g->MoveRow(1, 3);
    EXPECT_EQ(g->Cells(1, 1), L"r2");
    EXPECT_EQ(g->Cells(1, 3), L"r1");
    EXPECT_EQ(g->Objects(2, 3), &marker);
    EXPECT_EQ(g->RowHeights(3), 40);
    EXPECT_EQ(g->RowHeights(1), g->DefaultRowHeight());

    // Column 2 goes to the front, so the order becomes 2, 0, 1, 3. The texts of old column 1 are
    // now in column 2, and width 90 is in column 0.
    g->MoveColumn(2, 0);
    EXPECT_EQ(g->Objects(0, 3), &marker);
    EXPECT_EQ(g->ColWidths(0), 90);
    EXPECT_EQ(g->Cells(2, 3), L"r1") << "column 1 moved right by one";
    EXPECT_EQ(moves, (std::vector<std::string>{"row 1>3", "col 2>0"}));

    // Shrinking and growing again must give empty rows, not the old texts. Row 3 held r1 before.
    g->setRowCount(2);
    g->setRowCount(5);
    EXPECT_EQ(g->Cells(2, 3), L"") << "rows cut off lose their storage";
}

TEST_F(GridEngine, SizingZonesSitOnTheBordersOfVisibleCells)
{
    RecordingGrid* g = injected();
    vcl::TGridDrawInfo info;
    vcl::TGridState state;
    int index = 0, pos = 0, ofs = 0;
    // 121 is the end of column 2, a spot that would allow sizing if the option were on.
    g->CalcSizingState(121, 5, state, index, pos, ofs, info);
    EXPECT_EQ(state, vcl::gsNormal) << "no sizing without the options";
    g->setOptions(g->Options() | vcl::goColSizing | vcl::goRowSizing);
    // For a point outside the zones the index is -1; its position isn't checked.
    struct Case {
        int x, y;
        vcl::TGridState state;
        int index, pos;
    };
    // Line width 1 and a 7-pixel zone: [L - 3, L + 4] around L, the end of a cell.
    const Case cases[] = {
        {118, 5, vcl::gsColSizing, 2, 121}, {125, 5, vcl::gsColSizing, 2, 121}, {117, 5, vcl::gsNormal, -1, 0},
        {126, 5, vcl::gsNormal, -1, 0},     {158, 5, vcl::gsColSizing, 3, 160}, // the cut cell at the edge
        {121, 20, vcl::gsNormal, -1, 0},    // only inside the fixed rows
        {5, 41, vcl::gsRowSizing, 2, 41},   {5, 12, vcl::gsNormal, -1, 0},      // the hidden row has no border
    };
    // All cases share one set of output variables, so values from the case before must be
    // overwritten each time, even when nothing is hit.
    for (const Case& c : cases) {
        g->CalcSizingState(c.x, c.y, state, index, pos, ofs, info);
        EXPECT_EQ(state, c.state) << c.x << "," << c.y;
        EXPECT_EQ(index, c.index) << c.x << "," << c.y;
        if (c.state != vcl::gsNormal) {
            EXPECT_EQ(pos, c.pos) << c.x << "," << c.y;
            // The offset is the distance from the mouse to the border: at x 118 it is 121 - 118 =
            // 3, at 125 it is -4. A drag can add it so the border doesn't jump to the pointer.
            EXPECT_EQ(ofs, c.pos - (c.state == vcl::gsColSizing ? c.x : c.y));
        }
    }
}

TEST_F(GridEngine, DefaultDrawingFillsCellsAndWritesTheirTextInTheFont)
{
    RecordingGrid* g = grid(RECT{0, 0, 200, 100}, 3, 3);
    g->Font().setColor(vcl::clRed);
    g->Font().setHeight(-16);
    // Wide letters give enough pixels of the pure text colour to count.
    g->setCells(2, 2, L"WWWW");
    // The grid's colour has red in its lowest byte, while the picture is read with red in the
    // highest, so 0x00FFFF here is counted as 0xFFFF00 below.
    g->setColor(0x00FFFF);
    paintNow(g);
    const RECT cell = g->CellRect(2, 2);
    // Renders the window afresh on each call, so it can be used again after a setting changes.
    // Each matching pixel of the cell adds one.
    auto count = [&](uint32_t rgb) {
        testing_controls::Rendered picture(g->Handle(), 200, 100);
        int n = 0;
        for (int y = cell.top; y < cell.bottom; ++y)
            for (int x = cell.left; x < cell.right; ++x)
                n += picture.at(x, y) == rgb;
        return n;
    };
    EXPECT_GT(count(0xFF0000), 10) << "the text in the font's colour";
    EXPECT_GT(count(0xFFFF00), 100) << "the cell in the grid's colour";
    // Nothing else paints the text in this test, so none of its colour may be left.
    g->setDefaultDrawing(false);
    EXPECT_EQ(count(0xFF0000), 0) << "without default drawing the owner paints";
}

TEST_F(GridEngine, KeysMoveTheCurrentCellAndScrollOnceAsATable)
{
    // One key press with its starting cell, the cell it should end on and the exact steps on the
    // way.
    struct Case {
        const char* name;
        vcl::TGridOptions options;
        int startCol, startRow;
        WORD key;
        int held; // a key held down, or 0
        bool veto;
        const char* cell;
        std::vector<std::string> log;
    };
    // Three whole columns and four whole rows show. Going to column 5 therefore scrolls to column
    // 3, and row 29 brings the top to 26. Page down scrolls by four before it selects, while the
    // other moves select first. With row select, Right scrolls the view and leaves the cell alone.
    const Case cases[] = {
        {"down", 0, 1, 1, VK_DOWN, 0, false, "1,2", {"select 1,2", "click"}},
        {"right", 0, 1, 1, VK_RIGHT, 0, false, "2,1", {"select 2,1", "click"}},
        {"up at the top", 0, 1, 1, VK_UP, 0, false, "1,1", {}},
        {"page down", 0, 1, 1, VK_NEXT, 0, false, "1,5", {"topleft 1,5", "select 1,5", "click"}},
        {"home", 0, 3, 2, VK_HOME, 0, false, "1,2", {"select 1,2", "click"}},
        {"end", 0, 1, 2, VK_END, 0, false, "5,2", {"select 5,2", "topleft 3,1", "click"}},
        {"ctrl+end", 0, 1, 1, VK_END, VK_CONTROL, false, "5,29", {"select 5,29", "topleft 3,26", "click"}},
        {"tab wraps", vcl::goTabs, 5, 1, VK_TAB, 0, false, "1,2", {"select 1,2", "topleft 1,1", "click"}},
        {"tab without goTabs", 0, 3, 1, VK_TAB, 0, false, "3,1", {}},
        {"shift+down", vcl::goRangeSelect, 1, 1, VK_DOWN, VK_SHIFT, false, "1,2", {"select 1,2", "click"}},
        {"veto", 0, 1, 1, VK_DOWN, 0, true, "1,1", {"select 1,2", "click"}},
        {"right with row select", vcl::goRowSelect, 1, 1, VK_RIGHT, 0, false, "1,1", {"topleft 2,1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh grid for each case, since options, scroll position and the veto handler would
        // carry over.
        RecordingGrid* g = keyGrid(c.options);
        g->setCol(c.startCol);
        g->setRow(c.startRow);
        // Moving to the starting cell selects and may scroll; those steps are dropped before the
        // key is pressed.
        g->take();
        // Set after the starting moves, which it would otherwise refuse as well.
        if (c.veto)
            g->OnSelectCell = [](vcl::TCustomGrid*, int, int, bool& can) { can = false; };
        {
            // The block ends the hold before the checks, so no later key press sees it held.
            HeldKeys held({c.held});
            pressKey(g, c.key);
        }
        EXPECT_EQ(cellOf(g), c.cell);
        EXPECT_EQ(g->take(), c.log);
        if (c.held == VK_SHIFT) {
            const vcl::TGridRect s = g->Selection();
            EXPECT_EQ(s.Top, 1) << "the anchor stays";
            EXPECT_EQ(s.Bottom, 2);
        }
        // Removes the grid before the next one takes the same place and the focus.
        delete g;
    }
}

TEST_F(GridEngine, MovesOverHiddenCellsEndWithoutLooping)
{
    RecordingGrid* g = keyGrid(vcl::goTabs);
    // From column 1 the first key goes to 2 and the second has to jump over 3 to 4.
    g->setColWidths(3, -1);
    g->take();
    pressKey(g, VK_RIGHT);
    pressKey(g, VK_RIGHT);
    EXPECT_EQ(cellOf(g), "4,1") << "the hidden column is passed over";
    // Hides all the columns a cell can move to. The search for a visible one must then give up;
    // the current cell stays in column 4, hidden as it is.
    for (int col = 1; col < 6; ++col)
        g->setColWidths(col, -1);
    g->take();
    for (const WORD key : {VK_RIGHT, VK_LEFT, VK_TAB, VK_HOME, VK_END}) {
        pressKey(g, key);
        EXPECT_EQ(cellOf(g), "4,1") << "key " << key;
    }
    {
        // With Ctrl, End would also change the row, but without a visible column it must stay
        // where it is.
        HeldKeys ctrl({VK_CONTROL});
        pressKey(g, VK_END);
    }
    EXPECT_EQ(cellOf(g), "4,1");
    EXPECT_EQ(g->take(), std::vector<std::string>{}) << "nothing was even asked";
}

TEST_F(GridEngine, DialogCodeWantsArrowsAndTabOnlyWithGoTabs)
{
    RecordingGrid* g = keyGrid(0);
    // Only the two bits in question are compared, so other flags in the answer don't matter.
    EXPECT_EQ(g->Perform(WM_GETDLGCODE) & (DLGC_WANTARROWS | DLGC_WANTTAB), DLGC_WANTARROWS);
    g->setOptions(g->Options() | vcl::goTabs);
    EXPECT_EQ(g->Perform(WM_GETDLGCODE) & (DLGC_WANTARROWS | DLGC_WANTTAB), DLGC_WANTARROWS | DLGC_WANTTAB);
}

TEST_F(GridEngine, EnterTogglesAndF2SetsEditorModeInThePlainEdit)
{
    RecordingGrid* g = keyGrid(vcl::goEditing);
    g->setCells(1, 1, L"abc");
    // Text in the next row shows later that the edit loads the cell it moves to.
    g->setCells(1, 2, L"second");
    pressKey(g, VK_F2);
    ASSERT_TRUE(g->EditorMode());
    // The same edit object serves the whole test; it is shown, hidden and moved between cells, so
    // the pointer stays good.
    vcl::TInplaceEdit* edit = g->InplaceEditor();
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->Visible());
    EXPECT_EQ(edit->Text(), L"abc");
    const RECT cell = g->CellRect(1, 1);
    EXPECT_EQ(edit->BoundsRect().left, cell.left);
    EXPECT_EQ(edit->BoundsRect().top, cell.top);
    EXPECT_TRUE(edit->Focused());

    // Selects the old text, so typing replaces it and the cell ends as "xy" and not "abcxy".
    edit->SelectAll();
    typeText(edit, L"xy");
    EXPECT_EQ(g->Cells(1, 1), L"xy") << "typing reaches the cell";
    // The key goes to the edit, but Down is passed to the grid and moves the current cell.
    pressKey(edit, VK_DOWN);
    EXPECT_EQ(cellOf(g), "1,2");
    EXPECT_TRUE(edit->Visible()) << "the edit follows the current cell";
    EXPECT_EQ(edit->Text(), L"second");
    typeText(edit, L"zz");
    // Esc goes back to the text the edit had when it came to this cell, so "zz" is dropped.
    pressKey(edit, VK_ESCAPE);
    EXPECT_FALSE(g->EditorMode());
    EXPECT_FALSE(edit->Visible());
    EXPECT_EQ(g->Cells(1, 2), L"second") << "Esc puts the text back";

    pressKey(g, VK_RETURN);
    EXPECT_TRUE(g->EditorMode()) << "Enter opens";
    pressKey(edit, VK_RETURN);
    EXPECT_FALSE(g->EditorMode()) << "and closes";
    EXPECT_FALSE(edit->Visible());
    EXPECT_TRUE(g->Focused());

    // The character isn't lost in opening the editor: it becomes the whole text, in place of
    // "second".
    typeText(g, L"q");
    EXPECT_TRUE(g->EditorMode()) << "a typed character opens the editor";
    EXPECT_EQ(edit->Text(), L"q");
}

// A fixed part grown wider than the view leaves the plain edit no room: it
// hides with the focus given to the grid, what is typed meanwhile goes
// nowhere, and it comes back over its cell with its text and the focus
// when the cell shows again.
TEST_F(GridEngine, AFixedPartWiderThanTheViewHidesThePlainEditUntilItsCellShows)
{
    // Each case takes the room away and then undoes exactly that change, so the cell ends up where
    // it was.
    struct Case {
        const char* how;
        std::function<void(vcl::TCustomGrid*)> crowd;
        std::function<void(vcl::TCustomGrid*)> makeRoom;
    };
    // The view is 200 x 105. A fixed column of 260 or a fixed row of 160 is larger than that, and
    // a width of 30 is less than the 41 the fixed column needs.
    const Case cases[] = {
        {"the fixed column widened", [](vcl::TCustomGrid* g) { g->setColWidths(0, 260); },
         [](vcl::TCustomGrid* g) { g->setColWidths(0, 40); }},
        {"the fixed row made taller", [](vcl::TCustomGrid* g) { g->setRowHeights(0, 160); },
         [](vcl::TCustomGrid* g) { g->setRowHeights(0, 20); }},
        {"the grid narrowed", [](vcl::TCustomGrid* g) { g->setWidth(30); },
         [](vcl::TCustomGrid* g) { g->setWidth(200); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        RecordingGrid* g = keyGrid(vcl::goEditing);
        g->setCells(1, 1, L"abc");
        // Opens the editor and replaces "abc", so the cell holds "x" before the room goes.
        typeText(g, L"x");
        vcl::TInplaceEdit* edit = g->InplaceEditor();
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(IsWindowVisible(edit->Handle()));

        c.crowd(g);
        pumpMessages();
        EXPECT_FALSE(IsWindowVisible(edit->Handle())) << "no room for the edit";
        EXPECT_EQ(GetFocus(), g->Handle());
        // Posted to whatever has the focus, which is the grid now. A typed character would
        // normally open the editor, and here it must not.
        PostMessageW(GetFocus(), WM_CHAR, L'y', 1);
        pumpMessages();
        EXPECT_FALSE(IsWindowVisible(edit->Handle()));
        EXPECT_EQ(g->Cells(1, 1), L"x") << "nothing typed unseen";

        c.makeRoom(g);
        pumpMessages();
        EXPECT_TRUE(IsWindowVisible(edit->Handle())) << "back over its cell";
        EXPECT_EQ(GetFocus(), edit->Handle());
        EXPECT_EQ(edit->BoundsRect().left, g->CellRect(1, 1).left);
        // Added after the "x" that was already there: "xz" shows that the edit came back with its
        // text and that "y" went nowhere.
        typeText(edit, L"z");
        pressKey(edit, VK_RETURN);
        EXPECT_EQ(g->Cells(1, 1), L"xz");
        EXPECT_EQ(cellOf(g), "1,1");
        delete g;
    }
}

TEST_F(GridEngine, ClickOnTheCurrentCellOpensTheEditorOthersMove)
{
    RecordingGrid* g = keyGrid(vcl::goEditing);
    const RECT current = g->CellRect(1, 1);
    const RECT other = g->CellRect(2, 2);
    // The first press lands on another cell, so it only makes that cell current.
    mouse(g, WM_LBUTTONDOWN, other.left + 5, other.top + 5, MK_LBUTTON);
    mouse(g, WM_LBUTTONUP, other.left + 5, other.top + 5);
    EXPECT_EQ(cellOf(g), "2,2");
    EXPECT_FALSE(g->EditorMode());
    EXPECT_EQ(g->take(), (std::vector<std::string>{"select 2,2", "click"}));
    (void)current;
    // The same spot again, but the cell is current now, and this press opens the editor.
    mouse(g, WM_LBUTTONDOWN, other.left + 5, other.top + 5, MK_LBUTTON);
    mouse(g, WM_LBUTTONUP, other.left + 5, other.top + 5);
    EXPECT_TRUE(g->EditorMode());
    ASSERT_NE(g->InplaceEditor(), nullptr);
    EXPECT_TRUE(g->InplaceEditor()->Visible());
}

TEST_F(GridEngine, APressTakesTheFocusFirstAndStopsWhenAnExitKeepsIt)
{
    RecordingGrid* g = keyGrid(0);
    auto* other = add<vcl::TCustomEdit>(nullptr, RECT{0, 150, 100, 24});
    // While this is true, the edit takes the focus back as soon as it is about to lose it.
    bool keep = true;
    other->OnExit = [&](vcl::TComponent*) {
        if (keep)
            other->SetFocus();
    };
    other->SetFocus();
    pumpMessages();
    std::vector<std::string> downs;
    // Counts the presses the grid passes on to its owner, which should be none while the focus is
    // refused.
    g->OnMouseDown = [&](vcl::TControl*, vcl::TMouseButton, vcl::TShiftState, int, int) { downs.push_back("down"); };
    const RECT target = g->CellRect(2, 3);
    mouse(g, WM_LBUTTONDOWN, target.left + 3, target.top + 3, MK_LBUTTON);
    mouse(g, WM_LBUTTONUP, target.left + 3, target.top + 3);
    EXPECT_TRUE(other->Focused());
    EXPECT_EQ(cellOf(g), "1,1") << "the press went no further";
    EXPECT_TRUE(downs.empty());

    // The same press as before, now with the focus free to move: the cell changes and the owner
    // hears of it once.
    keep = false;
    mouse(g, WM_LBUTTONDOWN, target.left + 3, target.top + 3, MK_LBUTTON);
    mouse(g, WM_LBUTTONUP, target.left + 3, target.top + 3);
    EXPECT_TRUE(g->Focused());
    EXPECT_EQ(cellOf(g), "2,3");
    EXPECT_EQ(downs.size(), 1u);
}

TEST_F(GridEngine, ShiftClickExtendsWithRangeSelectAndTheTimerScrollsASelection)
{
    RecordingGrid* g = keyGrid(vcl::goRangeSelect);
    const RECT a = g->CellRect(1, 1);
    const RECT b = g->CellRect(2, 3);
    // The current cell is 1,1, and the shift press leaves the anchor there, so the selection spans
    // 1,1 to 2,3.
    mouse(g, WM_LBUTTONDOWN, b.left + 3, b.top + 3, MK_LBUTTON | MK_SHIFT);
    mouse(g, WM_LBUTTONUP, b.left + 3, b.top + 3, MK_SHIFT);
    vcl::TGridRect s = g->Selection();
    EXPECT_EQ(s.Left, 1);
    EXPECT_EQ(s.Top, 1);
    EXPECT_EQ(s.Right, 2);
    EXPECT_EQ(s.Bottom, 3);

    mouse(g, WM_LBUTTONDOWN, a.left + 3, a.top + 3, MK_LBUTTON);
    EXPECT_EQ(g->GridState(), vcl::gsSelecting);
    // KillTimer succeeds only for a timer that exists. It also stops the real one, so just the
    // ticks posted below scroll the grid and the count is exact.
    EXPECT_TRUE(KillTimer(g->Handle(), vcl::TCustomGrid::scrollTimerId)) << "the scroll timer runs";
    mouse(g, WM_MOUSEMOVE, a.left + 3, 300, MK_LBUTTON); // below the cells
    g->take();
    // Five ticks take the row from 1 to 6. Four rows fit, so with 6 as the last one the top is 3.
    for (int tick = 0; tick < 5; ++tick)
        PostMessageW(g->Handle(), WM_TIMER, vcl::TCustomGrid::scrollTimerId, 0);
    pumpMessages();
    EXPECT_EQ(cellOf(g), "1,6") << "a row a tick";
    EXPECT_EQ(g->TopRow(), 3);
    mouse(g, WM_LBUTTONUP, a.left + 3, 300);
    EXPECT_EQ(g->GridState(), vcl::gsNormal);
    s = g->Selection();
    EXPECT_EQ(s.Top, 1);
    EXPECT_EQ(s.Bottom, 6);
    // A late tick can still be in the queue after the button is up; it must not move the cell.
    PostMessageW(g->Handle(), WM_TIMER, vcl::TCustomGrid::scrollTimerId, 0);
    pumpMessages();
    EXPECT_EQ(cellOf(g), "1,6") << "no scrolling once released";
}

TEST_F(GridEngine, ASizingDragSetsTheWidthOnceOnRelease)
{
    RecordingGrid* g = keyGrid(vcl::goColSizing);
    // Column 1's border: fixed 41 + 40.
    mouse(g, WM_LBUTTONDOWN, 81, 10, MK_LBUTTON);
    EXPECT_EQ(g->GridState(), vcl::gsColSizing);
    // Moves only shift the marking line; the width is taken from where the button is released.
    mouse(g, WM_MOUSEMOVE, 95, 10, MK_LBUTTON);
    mouse(g, WM_MOUSEMOVE, 111, 12, MK_LBUTTON);
    EXPECT_EQ(g->ColWidths(1), 40) << "nothing changes while dragging";
    mouse(g, WM_LBUTTONUP, 111, 12);
    // Column 1 starts at 41, so a border dropped at 111 makes it 111 - 41 = 70 wide.
    EXPECT_EQ(g->ColWidths(1), 70);
    // A single entry for the whole drag, however many moves it had.
    EXPECT_EQ(g->take(), std::vector<std::string>{"widths"});
    EXPECT_EQ(cellOf(g), "1,1") << "a sizing press moves no cell";
}

TEST_F(GridEngine, RowsMoveFromTheFixedColumnWithTheirHeights)
{
    // Runs the same drag twice; only the answer of EndRowDrag differs.
    for (const bool refuse : {false, true}) {
        SCOPED_TRACE(refuse ? "refused" : "accepted");
        RecordingGrid* g = keyGrid(vcl::goRowMoving);
        g->refuseRowDrop = refuse;
        // An uneven height and a text mark the row, so it can be told from the others after the
        // move.
        g->setRowHeights(1, 15);
        g->setCells(1, 1, L"first");
        g->take();
        // Rows: fixed 0-20, row 1 21-36, row 2 37-57, row 3 58-78.
        mouse(g, WM_LBUTTONDOWN, 10, 25, MK_LBUTTON);
        EXPECT_EQ(g->GridState(), vcl::gsRowMoving);
        mouse(g, WM_MOUSEMOVE, 10, 45, MK_LBUTTON);
        mouse(g, WM_MOUSEMOVE, 10, 65, MK_LBUTTON);
        mouse(g, WM_LBUTTONUP, 10, 65);
        EXPECT_EQ(g->GridState(), vcl::gsNormal);
        // A refused drop leaves the rows as they were and sends no notice.
        if (refuse) {
            EXPECT_EQ(g->take(), std::vector<std::string>{});
            EXPECT_EQ(g->Cells(1, 1), L"first");
        } else {
            // Released at y 65, inside row 3. Row 1 goes there with its height of 15, and the old
            // row 2 moves up with its 20.
            EXPECT_EQ(g->take(), std::vector<std::string>{"moved 1,3"});
            EXPECT_EQ(g->RowHeights(3), 15);
            EXPECT_EQ(g->RowHeights(1), 20);
            EXPECT_EQ(g->Cells(1, 3), L"first");
        }
        delete g;
    }
}

TEST_F(GridEngine, ARowMovePastTheLastRowScrollsARowATick)
{
    RecordingGrid* g = keyGrid(vcl::goRowMoving);
    mouse(g, WM_LBUTTONDOWN, 10, 25, MK_LBUTTON); // row 1 in the fixed column
    // Stops the real timer as well as proving it ran, so just the two ticks posted below scroll.
    ASSERT_TRUE(KillTimer(g->Handle(), vcl::TCustomGrid::scrollTimerId)) << "the scroll timer runs";
    mouse(g, WM_MOUSEMOVE, 10, 200, MK_LBUTTON); // below the cells: the last whole row
    for (int tick = 0; tick < 2; ++tick)
        PostMessageW(g->Handle(), WM_TIMER, vcl::TCustomGrid::scrollTimerId, 0);
    pumpMessages();
    // Two ticks move the top from 1 to 3, so the last whole row is 6 and the dragged row lands
    // there.
    EXPECT_EQ(g->TopRow(), 3);
    mouse(g, WM_LBUTTONUP, 10, 200);
    EXPECT_EQ(g->take(), (std::vector<std::string>{"topleft 1,2", "topleft 1,3", "moved 1,6"}));
}

TEST_F(GridEngine, MoveAndSizingMarksAreDrawnInvertedAndTakenAway)
{
    RecordingGrid* g = keyGrid(vcl::goRowMoving | vcl::goColSizing);
    paintNow(g);
    // Reads the window's own pixels; the marks are drawn on top of the picture and leave no other
    // trace to check.
    HDC dc = GetDC(g->Handle());
    const COLORREF line = GetPixel(dc, 100, 21);  // row 1's top, where its move mark goes
    const COLORREF column = GetPixel(dc, 81, 50); // column 1's right border
    mouse(g, WM_LBUTTONDOWN, 10, 25, MK_LBUTTON);
    // Inverting flips all 24 colour bits, so drawing the same mark a second time brings the old
    // pixel back.
    EXPECT_EQ(GetPixel(dc, 100, 21), line ^ 0xFFFFFF);
    mouse(g, WM_MOUSEMOVE, 10, 45, MK_LBUTTON);
    EXPECT_EQ(GetPixel(dc, 100, 21), line) << "the mark moved on";
    // Let go at y 26, back inside row 1, so the row returns to its own place before the sizing
    // part begins.
    mouse(g, WM_LBUTTONUP, 10, 21 + 5);
    // The sizing line is dotted: count the inverted pixels of the border.
    const auto inverted = [&] {
        // Column 1's border is the line at x 81. The count starts below the fixed row and covers
        // 78 pixels, of which a dotted line inverts only some.
        int n = 0;
        for (int y = 22; y < 100; ++y)
            n += GetPixel(dc, 81, y) == (column ^ 0xFFFFFF);
        return n;
    };
    mouse(g, WM_LBUTTONDOWN, 81, 10, MK_LBUTTON);
    EXPECT_GT(inverted(), 20) << "the sizing line";
    // The line goes to the new position, and the one at 81 has to be taken away completely.
    mouse(g, WM_MOUSEMOVE, 90, 10, MK_LBUTTON);
    EXPECT_EQ(inverted(), 0);
    mouse(g, WM_LBUTTONUP, 90, 10);
    ReleaseDC(g->Handle(), dc);
}

// The plain edit open on a cell while the current cell is moved from
// outside: what was typed stays in its own cell, the edit comes to the cell
// now current, and the next keys type there.
TEST_F(GridEngine, ThePlainEditFollowsEveryMoveOfTheCurrentCellFromOutside)
{
    // Each change moves or hides the current cell while the edit is open on 1,5.
    struct Case {
        const char* change;
        std::function<void(RecordingGrid*)> apply;
        int nextCol, nextRow; // -1: no cell shows an edit
    };
    // Row 5 lies outside three fixed rows, yet setting them makes the first row after them, 3, the
    // current one. Two fixed columns push the cell from column 1 to 2 and keep the row.
    const Case cases[] = {
        {"fixed rows", [](RecordingGrid* g) { g->setFixedRows(3); }, 1, 3},
        {"fixed columns", [](RecordingGrid* g) { g->setFixedCols(2); }, 2, 5},
        {"the selection set", [](RecordingGrid* g) { g->setSelection(vcl::TGridRect{1, 2, 1, 2}); }, 1, 2},
        {"its column hidden", [](RecordingGrid* g) { g->setColWidths(1, -1); }, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        RecordingGrid* g = keyGrid(vcl::goEditing);
        // Each cell's text names its place, such as r5c1, so a character that lands in the wrong
        // cell can be found.
        const auto fresh = [](int col, int row) { return L"r" + std::to_wstring(row) + L"c" + std::to_wstring(col); };
        for (int row = 0; row < g->RowCount(); ++row)
            for (int col = 0; col < g->ColCount(); ++col)
                g->setCells(col, row, fresh(col, row));
        g->setCol(1);
        g->setRow(5);
        pressKey(g, VK_F2);
        vcl::TInplaceEdit* edit = g->InplaceEditor();
        ASSERT_NE(edit, nullptr);
        // End puts the caret behind the text, so the character is added and doesn't replace it.
        // The keys go to the window that has the focus, which checks the focus too.
        testing_controls::pressIntoFocus(VK_END);
        testing_controls::typeIntoFocus(L"x");
        ASSERT_EQ(g->Cells(1, 5), L"r5c1x");

        c.apply(g);
        pumpMessages();
        // The change must neither lose what was typed nor undo it.
        EXPECT_EQ(g->Cells(1, 5), L"r5c1x");
        if (c.nextCol < 0) {
            EXPECT_FALSE(IsWindowVisible(edit->Handle())) << "no edit over a hidden cell";
        } else {
            EXPECT_EQ(cellOf(g), std::to_string(c.nextCol) + "," + std::to_string(c.nextRow));
            ASSERT_TRUE(IsWindowVisible(edit->Handle()));
            const RECT cell = g->CellRect(c.nextCol, c.nextRow);
            EXPECT_EQ(edit->BoundsRect().left, cell.left) << "over the current cell";
            EXPECT_EQ(edit->BoundsRect().top, cell.top);
            // The edit now holds the new cell's text and still has the focus, since these keys
            // aren't aimed at it directly.
            testing_controls::pressIntoFocus(VK_END);
            testing_controls::typeIntoFocus(L"y");
            EXPECT_EQ(g->Cells(c.nextCol, c.nextRow), fresh(c.nextCol, c.nextRow) + L"y");
        }
        // Goes through all the cells and skips just the ones typed into. For the hidden column the
        // next cell is -1,-1, which matches none, so only 1,5 is left out.
        for (int row = 0; row < g->RowCount(); ++row)
            for (int col = 0; col < g->ColCount(); ++col)
                if (!(col == 1 && row == 5) && !(col == c.nextCol && row == c.nextRow))
                    EXPECT_EQ(g->Cells(col, row), fresh(col, row)) << "nothing typed into " << col << "," << row;
        delete g;
    }
}
