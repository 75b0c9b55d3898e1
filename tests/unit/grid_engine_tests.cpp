#include "Control_fixture.h"

#include "platform/vcl/Grids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing_controls::ControlTest;
using testing_controls::pumpMessages;

namespace {

// A string grid that writes down its overridable steps.
struct RecordingGrid : vcl::TStringGrid {
    using vcl::TStringGrid::TStringGrid;
    using vcl::TCustomGrid::CalcSizingState;
    using vcl::TCustomGrid::FocusCell;

    std::vector<std::string> log;
    std::vector<std::pair<int, int>> drawn;

    bool SelectCell(int col, int row) override
    {
        log.push_back("select " + std::to_string(col) + "," + std::to_string(row));
        return vcl::TStringGrid::SelectCell(col, row);
    }
    void TopLeftChanged() override
    {
        log.push_back("topleft " + std::to_string(LeftCol()) + "," + std::to_string(TopRow()));
        vcl::TStringGrid::TopLeftChanged();
    }
    void Click() override { log.push_back("click"); }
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
    std::vector<std::string> take() { return std::exchange(log, {}); }
};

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
        g->Handle();
        pumpMessages();
        g->take();
        g->drawn.clear();
        return g;
    }

    // Widths 20, hidden, 100, 50 and one fixed column; heights 10, hidden,
    // 30, 30 and one fixed row; line width 1; client 160 x 60.
    RecordingGrid* injected()
    {
        RecordingGrid* g = grid(RECT{0, 0, 160, 60}, 4, 4);
        const int widths[] = {20, -1, 100, 50};
        const int heights[] = {10, -1, 30, 30};
        for (int i = 0; i < 4; ++i) {
            g->setColWidths(i, widths[i]);
            g->setRowHeights(i, heights[i]);
        }
        g->take();
        return g;
    }

    void paintNow(vcl::TWinControl* control)
    {
        UpdateWindow(control->Handle());
        pumpMessages();
    }
};

} // namespace

TEST_F(GridEngine, DrawInfoFollowsInjectedSizesAndTheScrollPosition)
{
    RecordingGrid* g = injected();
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
    g->setLeftCol(1);
    vcl::TGridDrawInfo info;
    g->CalcDrawInfo(info);
    EXPECT_EQ(info.Vert.FixedBoundary, 11);
    EXPECT_EQ(info.Vert.GridBoundary, 60) << "row 3 is cut at the client's bottom";
    EXPECT_EQ(info.Vert.LastFullVisibleCell, 2);
    EXPECT_EQ(info.Vert.FullVisBoundary, 42);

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
    const Case cases[] = {
        {0, 0, 0, 0},      {19, 9, 0, 0},   {20, 10, 0, 0},  // a cell owns its line
        {21, 11, 2, 2},    {120, 40, 2, 2}, {121, 41, 2, 2}, // hidden column and row skipped
        {122, 42, 3, 3},   {159, 59, 3, 3},                  // the cut cells
        {160, 20, -1, -1}, {30, 60, -1, -1}, {-1, 5, -1, -1}, // outside
    };
    for (const Case& c : cases) {
        const vcl::TGridCoord at = g->MouseCoord(c.x, c.y);
        EXPECT_EQ(at.X, c.col) << c.x << "," << c.y;
        EXPECT_EQ(at.Y, c.row) << c.x << "," << c.y;
    }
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
    g->setFixedRows(3);
    g->setFixedCols(5);
    g->setFixedRows(-1);
    EXPECT_EQ(g->FixedRows(), 1);
    EXPECT_EQ(g->FixedCols(), 1);
    EXPECT_EQ(g->ColWidths(7), g->DefaultColWidth());
    EXPECT_EQ(g->RowHeights(-2), g->DefaultRowHeight());
    g->setColWidths(7, 5);
    g->setRowHeights(-1, 5);
    g->setCells(9, 9, L"x");
    EXPECT_EQ(g->Cells(9, 9), L"");
    EXPECT_TRUE(g->take().empty()) << "out-of-range writes change nothing";
    g->setRowHeights(1, -7);
    EXPECT_EQ(g->RowHeights(1), -1);
    g->setRowHeights(1, -1);
    EXPECT_EQ(g->take(), (std::vector<std::string>{"heights"})) << "one notification per real change";

    g->setDefaultRowHeight(30);
    EXPECT_EQ(g->RowHeights(0), 30);
    EXPECT_EQ(g->RowHeights(2), 30);
    EXPECT_EQ(g->RowHeights(1), -1) << "a hidden row stays hidden";
    g->setDefaultColWidth(40);
    EXPECT_EQ(g->ColWidths(2), 40);
    EXPECT_EQ(g->take(), (std::vector<std::string>{"heights", "widths"}));

    g->setFixedCols(2);
    g->setCol(2);
    g->setFixedCols(0);
    EXPECT_EQ(g->LeftCol(), 0) << "fewer fixed columns show the first ones again";
    EXPECT_EQ(g->Col(), 0);

    g->setRowCount(1);
    EXPECT_EQ(g->FixedRows(), 0) << "the fixed rows shrink with the count";
    EXPECT_EQ(g->Row(), 0);
    g->setRowCount(4);
    EXPECT_EQ(g->RowHeights(3), 30) << "new rows take the default height";
}

TEST_F(GridEngine, FocusCellSelectsScrollsInvalidatesAndClicks)
{
    RecordingGrid* g = grid(RECT{0, 0, 200, 100}, 4, 50); // 4 full rows of 24 + 1
    g->setRow(20);
    EXPECT_EQ(g->take(), (std::vector<std::string>{"select 1,20", "topleft 1,18", "click"}));
    EXPECT_EQ(g->TopRow(), 18) << "the current row is the last fully visible one";
    EXPECT_EQ(g->VisibleRowCount(), 3);

    g->OnSelectCell = [](vcl::TCustomGrid*, int, int row, bool& can) { can = row != 5; };
    g->setRow(5);
    EXPECT_EQ(g->take(), (std::vector<std::string>{"select 1,5", "click"})) << "a refused cell still clicks";
    EXPECT_EQ(g->Row(), 20);
    EXPECT_EQ(g->TopRow(), 18);

    g->setRow(19);
    EXPECT_EQ(g->take(), (std::vector<std::string>{"select 1,19", "click"})) << "no scroll, no top-left change";

    g->setOptions(g->Options() | vcl::goRowSelect);
    g->FocusCell(3, 10, true);
    const vcl::TGridRect s = g->Selection();
    EXPECT_EQ(g->Col(), 1);
    EXPECT_EQ(s.Left, 1);
    EXPECT_EQ(s.Right, 3);
    EXPECT_EQ(s.Top, 10);
    EXPECT_EQ(s.Bottom, 10);

    g->setOptions(vcl::goRangeSelect);
    g->FocusCell(1, 2, true);
    g->FocusCell(3, 4, false);
    const vcl::TGridRect range = g->Selection();
    EXPECT_EQ(range.Left, 1);
    EXPECT_EQ(range.Top, 2);
    EXPECT_EQ(range.Right, 3);
    EXPECT_EQ(range.Bottom, 4) << "the anchor stays where it was";
    g->take();
    g->FocusCell(99, 1, true);
    EXPECT_TRUE(g->take().empty()) << "a cell outside is ignored";
}

TEST_F(GridEngine, ScrollBarsFollowTheTopRowAndHideWhenEverythingFits)
{
    RecordingGrid* g = grid(RECT{0, 0, 200, 100}, 2, 3);
    g->setScrollBars(vcl::ssBoth);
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
    EXPECT_EQ(position(), 9);
    EXPECT_EQ(g->take(), (std::vector<std::string>{"topleft 1,10"}));

    struct Step {
        WPARAM request;
        int topRow;
    };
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
    SendMessageW(g->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 60), 0);
    EXPECT_EQ(g->TopRow(), 61);
    SendMessageW(g->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
    const int last = g->TopRow();
    SendMessageW(g->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(g->TopRow(), last) << "no scrolling past the last page";
    EXPECT_EQ(g->take(), (std::vector<std::string>{"topleft 1,61", "topleft 1," + std::to_string(last)}))
        << "one top-left change per scroll";

    g->setRowCount(2);
    EXPECT_FALSE(verticalShown());
}

TEST_F(GridEngine, PaintingVisitsOnlyTheVisibleCellsOfTheUpdateRegion)
{
    RecordingGrid* g = grid(RECT{0, 0, 200, 100}, 3, 10000);
    g->setColWidths(1, -1);
    g->setRow(9999);
    paintNow(g);
    const int top = g->TopRow();
    EXPECT_GT(top, 9990);
    for (auto [col, row] : g->drawn) {
        EXPECT_NE(col, 1) << "hidden column painted";
        EXPECT_TRUE(row == 0 || row >= top) << row;
    }
    EXPECT_EQ(g->drawn.size(), 2u * 4u) << "fixed row and the three rows that fit, two visible columns";

    g->drawn.clear();
    g->InvalidateCell(2, 9999);
    paintNow(g);
    EXPECT_EQ(g->drawn, (std::vector<std::pair<int, int>>{{2, 9999}}));

    g->drawn.clear();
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
    int marker = 0;
    for (int r = 0; r < 5; ++r)
        g->setCells(1, r, L"r" + std::to_wstring(r));
    g->setObjects(2, 1, &marker);
    g->setRowHeights(1, 40);
    g->setColWidths(2, 90);

    g->MoveRow(1, 3);
    EXPECT_EQ(g->Cells(1, 1), L"r2");
    EXPECT_EQ(g->Cells(1, 3), L"r1");
    EXPECT_EQ(g->Objects(2, 3), &marker);
    EXPECT_EQ(g->RowHeights(3), 40);
    EXPECT_EQ(g->RowHeights(1), g->DefaultRowHeight());

    g->MoveColumn(2, 0);
    EXPECT_EQ(g->Objects(0, 3), &marker);
    EXPECT_EQ(g->ColWidths(0), 90);
    EXPECT_EQ(g->Cells(2, 3), L"r1") << "column 1 moved right by one";
    EXPECT_EQ(moves, (std::vector<std::string>{"row 1>3", "col 2>0"}));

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
    g->CalcSizingState(121, 5, state, index, pos, ofs, info);
    EXPECT_EQ(state, vcl::gsNormal) << "no sizing without the options";
    g->setOptions(g->Options() | vcl::goColSizing | vcl::goRowSizing);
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
    for (const Case& c : cases) {
        g->CalcSizingState(c.x, c.y, state, index, pos, ofs, info);
        EXPECT_EQ(state, c.state) << c.x << "," << c.y;
        EXPECT_EQ(index, c.index) << c.x << "," << c.y;
        if (c.state != vcl::gsNormal) {
            EXPECT_EQ(pos, c.pos) << c.x << "," << c.y;
            EXPECT_EQ(ofs, c.pos - (c.state == vcl::gsColSizing ? c.x : c.y));
        }
    }
}

TEST_F(GridEngine, DefaultDrawingFillsCellsAndWritesTheirTextInTheFont)
{
    RecordingGrid* g = grid(RECT{0, 0, 200, 100}, 3, 3);
    g->Font().setColor(vcl::clRed);
    g->Font().setHeight(-16);
    g->setCells(2, 2, L"WWWW");
    g->setColor(0x00FFFF);
    paintNow(g);
    const RECT cell = g->CellRect(2, 2);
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
    g->setDefaultDrawing(false);
    EXPECT_EQ(count(0xFF0000), 0) << "without default drawing the owner paints";
}
