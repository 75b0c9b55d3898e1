/*
 * Drives real grid windows with mouse and key input and checks what the grid and its owner's
 * callbacks make of it: sorting by header clicks, sizing columns, row counts, the nodes behind
 * rows, and the hint for texts too long for their cell. Most tests build their grid through the
 * fixture, whose cell callback looks texts up when a cell is drawn. The sorting grid, the hint
 * window and the touch mode are shared by all grids of the class, so tests put back what they
 * change there. The hint's placement is also checked as plain arithmetic, without a window.
 */
#include "Control_fixture.h"
#include "Editor_scrolling.h"
#include "Poisoned_heap.h"

#include "base/Smp_tree.h"
#include "controls/Ks_common_grid.h"
#include "controls/Ks_line_edit.h"
#include "controls/Ks_tree_grid.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using testing_controls::ControlTest;
using testing_controls::pumpMessages;
using testing_controls::Rendered;

namespace {

// A common grid whose owner decides how many rows it should have.
struct CountedGrid : KS_common_grid {
    using KS_common_grid::KS_common_grid;
    // Counts the header row too, so 1 stands for a grid without data.
    int rows = 0;
    int countGridRows() override { return rows; }
};

// A common grid whose owner lists the nodes it shows, one a row.
struct ListedGrid : KS_common_grid {
    using KS_common_grid::KS_common_grid;
    // Borrowed pointers: the test owns the nodes and must keep them alive as long as the grid can
    // look at them.
    std::vector<Smp_Node*> shown;
    int countGridRows() override
    {
        // Counting also rebuilds the node list. The null in front stands for the header, so an
        // index in rowNodes is a grid row: four nodes give five entries, and the first node lies
        // in row 1.
        rowNodes.assign(1, nullptr);
        rowNodes.insert(rowNodes.end(), shown.begin(), shown.end());
        return static_cast<int>(rowNodes.size());
    }
};

// The tests cast a grid's nodes back to this type, which holds because they put nothing else into
// a ListedGrid.
struct Titled : Smp_Node {
    explicit Titled(std::wstring t) : title(std::move(t)) {}
    std::wstring title;
};

// Coordinates are relative to the control's client area. SendMessageW returns after the control
// has handled the message; pumping then lets through whatever that handling posted.
void press(vcl::TWinControl* control, int x, int y)
{
    SendMessageW(control->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(control->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    pumpMessages();
}

void hover(vcl::TWinControl* control, int x, int y)
{
    SendMessageW(control->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    pumpMessages();
}

// The shared window can be null, as there is none when no common grid exists, so it is tested
// before it is asked.
bool hintShowing()
{
    KS_HintWindow* hint = KS_common_grid::hintWindow();
    return hint && hint->Showing();
}

const wchar_t* const kLongText =
    L"A long remark about the door opening in the north wall, far wider than its narrow column";

class CommonGrid : public ControlTest {
protected:
    // Four columns defined in one call (column 0 fixed), a header row and
    // `rows` data rows; cell texts "row,col" unless `texts` has one.
    template <class Grid = KS_common_grid>
    Grid* defined(int rows, int width = 380)
    {
        auto* g = add<Grid>(nullptr, RECT{0, 0, width, 220});
        g->setShowBorder(false);
        g->setScrollBars(vcl::ssNone);
        GRID_COLUMN cols[] = {
            {"Nr", L"Nr", L"888", 0, 0},
            {"Title", L"Title", L"88888888", 0, 0},
            {"Status", L"Status", L"888888", 0, 0},
            {"Note", L"Note", L"8888888888", 0, 0},
        };
        INIT_GRID def{};
        def.colCount = 4;
        // Callers count data rows only; the header is added here, so defined(3) has rows 0 to 3.
        def.rowCount = rows + 1;
        def.alignColId = -1;
        def.fixedCols = 1;
        def.fixedRows = 1;
        // Looks the text up at each request, so a test may change texts after the grid is built.
        // Header cells return early and keep the text they came with.
        g->OnCellData = [this](KS_standard_grid*, GridCellData& cell) {
            if (cell.row == 0)
                return;
            const auto it = texts.find(std::make_pair(cell.row, cell.columnId));
            cell.text = it != texts.end() ? it->second
                                          : std::to_wstring(cell.row) + L"," + std::to_wstring(cell.columnId);
        };
        g->init_grid(&def, cols);
        g->Handle();
        pumpMessages();
        return g;
    }

    // Keyed by row and column id, not by the column's position on screen. A cell without an entry
    // shows its own key, such as "2,1".
    std::map<std::pair<int, int>, std::wstring> texts;
};

} // namespace

// The steps run on one grid and each builds on the sort state left by the one before, so their
// order matters. A click on the sorted column turns the direction, and a click on another column
// moves the sort but keeps the direction. A refused click or one within 3 pixels of a column
// border leaves both alone.
TEST_F(CommonGrid, HeaderClicksSortOnlyWhenAskedAndAwayFromTheColumnBorders)
{
    KS_common_grid* g = defined(3);
    std::vector<int> asked;
    bool veto = false;
    g->OnCanSortCol = [&](KS_standard_grid*, int id) {
        asked.push_back(id);
        return !veto;
    };
    auto header = [&](int position) { return g->CellRect(position, 0); };
    auto centre = [&](int position) { return (header(position).left + header(position).right) / 2; };
    const int headerY = header(1).top + 3;
    // Only its presence matters here: the steps look at the chosen column and direction, not at an
    // order of items.
    const TSortColEvent compare = [](KS_standard_grid*, int, void*, void*) { return 0; };

    struct Step {
        const char* what;
        bool assigned;
        bool vetoed;
        int x;
        int y;
        int sortCol;
        SORT_COL_TYPE type;
    } steps[] = {
        {"nobody compares", false, false, centre(2), headerY, -1, sctDown},
        {"first click", true, false, centre(2), headerY, 2, sctDown},
        {"same column turns", true, false, centre(2), headerY, 2, sctUp},
        {"and back", true, false, centre(2), headerY, 2, sctDown},
        {"turned again", true, false, centre(2), headerY, 2, sctUp},
        {"another column keeps the direction", true, false, centre(3), headerY, 3, sctUp},
        {"vetoed", true, true, centre(1), headerY, 3, sctUp},
        {"3 px from the right side", true, false, header(1).right - 3, headerY, 3, sctUp},
        {"4 px from the right side", true, false, header(1).right - 4, headerY, 1, sctUp},
        {"3 px from the left side", true, false, header(2).left + 3, headerY, 1, sctUp},
        {"4 px from the left side", true, false, header(2).left + 4, headerY, 2, sctUp},
        {"a data row", true, false, centre(3), g->CellRect(3, 2).top + 3, 2, sctUp},
    };
    for (const Step& s : steps) {
        // An empty callback means that nobody can compare, and then a click must not even ask for
        // permission.
        g->OnSortCol = s.assigned ? compare : TSortColEvent();
        veto = s.vetoed;
        press(g, s.x, s.y);
        EXPECT_EQ(g->SortColNumber(), s.sortCol) << s.what;
        EXPECT_EQ(g->SortColType(), s.type) << s.what;
    }
    // These are the five clicks on a column's middle that sort, the vetoed one and the two at 4
    // pixels from a side. The click without a comparer, the two at 3 pixels and the one on a data
    // row do not ask.
    EXPECT_EQ(asked.size(), 8u) << "asked once for every sorting click and the veto";

    // Without column sizing the border zone sorts too.
    g->setOptions(g->Options() & ~vcl::goColSizing);
    // The same kind of spot was refused in the steps above. The sort stood on column 2, so a 1
    // here can only come from this press.
    press(g, header(1).right - 2, headerY);
    EXPECT_EQ(g->SortColNumber(), 1);
}

// A header press near a column border either sizes the column or sorts, by
// the sizing zone the press falls in: 7 pixels wide, 17 in touch mode.
TEST_F(CommonGrid, AHeaderPressNearABorderSizesOrSortsNeverBoth)
{
    KS_common_grid* g = defined(3);
    // Counts the questions put to the owner. Each is answered with yes, so one more question means
    // that the press was taken as a sort.
    int sorts = 0;
    g->OnSortCol = [](KS_standard_grid*, int, void*, void*) { return 0; };
    g->OnCanSortCol = [&](KS_standard_grid*, int) {
        ++sorts;
        return true;
    };
    // The mode is static and reaches every grid. The checks in the loop do not end the test on
    // failure, so the line that restores it is still reached.
    const uint8_t wasTouch = KS_standard_grid::touchMode;
    const int width = g->ColWidths(1);
    // The last distance that sizes is 3 pixels, or 8 in touch mode, on both sides of the border.
    // Counting both sides and the border pixel gives 3 + 1 + 3 = 7 and 8 + 1 + 8 = 17.
    struct Case {
        bool touch;
        bool leftSide; // of column 2, else the right side of column 1
        int distance;
        bool sizes;
    } cases[] = {
        {false, false, 3, true}, {false, false, 4, false}, {false, true, 3, true},  {false, true, 4, false},
        {true, false, 3, true},  {true, false, 6, true},   {true, false, 8, true},  {true, false, 9, false},
        {true, true, 5, true},   {true, true, 8, true},    {true, true, 9, false},  {true, true, 12, false},
    };
    for (const Case& c : cases) {
        KS_standard_grid::touchMode = c.touch;
        // An earlier case may have widened the column. The width goes back before the positions
        // are read, since both the right side of column 1 and the left side of column 2 depend on
        // it.
        g->setColWidths(1, width);
        const RECT header1 = g->CellRect(1, 0);
        const int x = c.leftSide ? g->CellRect(2, 0).left + c.distance : header1.right - c.distance;
        const int y = header1.top + 3;
        const int sortsBefore = sorts;
        SendMessageW(g->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        // The drag of 10 pixels is what makes sizing visible: a press in the zone alone would
        // leave the width as it was. Either side of the border sizes column 1, the one to its
        // left.
        SendMessageW(g->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 10, y));
        SendMessageW(g->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(x + 10, y));
        pumpMessages();
        const bool sized = g->ColWidths(1) != width;
        const bool sorted = sorts != sortsBefore;
        const std::string what = std::string(c.touch ? "touch, " : "") + std::to_string(c.distance) + " px from the " +
                                 (c.leftSide ? "left" : "right") + " side";
        EXPECT_EQ(sized, c.sizes) << what;
        EXPECT_EQ(sorted, !c.sizes) << what;
    }
    KS_standard_grid::touchMode = wasTouch;
}

// qsort passes no context, so the comparison finds its grid and column id in static state, which
// the header press or sort() must have set before.
TEST_F(CommonGrid, TheSortInProgressComparesThroughTheOwnerByColumnId)
{
    KS_common_grid* g = defined(3);
    g->ExchangeColumns(1, 3, true); // position 1 now shows column id 3
    std::vector<int> ids;
    g->OnSortCol = [&](KS_standard_grid* sender, int id, void* a, void* b) {
        EXPECT_EQ(sender, g);
        ids.push_back(id);
        // The owner gets the items themselves, although qsort hands over pointers to the array's
        // elements; sort_col_proc takes off that one level.
        return *static_cast<int*>(a) - *static_cast<int*>(b);
    };
    int values[] = {5, 1, 4, 2, 3};
    // Starts from the unsorted values at every call, so the second result does not lean on the
    // first.
    auto sorted = [&] {
        std::vector<int*> items;
        for (int& v : values)
            items.push_back(&v);
        std::qsort(items.data(), items.size(), sizeof(int*), &KS_common_grid::sort_col_proc);
        std::vector<int> out;
        for (int* p : items)
            out.push_back(*p);
        return out;
    };

    press(g, (g->CellRect(1, 0).left + g->CellRect(1, 0).right) / 2, 3);
    EXPECT_EQ(KS_common_grid::sortGrid(), g);
    EXPECT_EQ(KS_common_grid::sortColId(), 3);
    ASSERT_EQ(g->SortColType(), sctDown);
    // Down gives rising values. The owner's comparison stays the same for both directions, and the
    // grid reverses its result for up.
    EXPECT_EQ(sorted(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(ids.front(), 3);

    // Takes a column id, not a position. Id 3 is already the sorted column, so this turns the
    // direction just as a second click would.
    g->sort(3);
    ASSERT_EQ(g->SortColType(), sctUp);
    EXPECT_EQ(sorted(), (std::vector<int>{5, 4, 3, 2, 1}));

    // An id the grid does not have changes nothing.
    g->sort(7);
    g->sort(-1);
    // This is the position: the column with id 3 stands at position 1 since the exchange.
    EXPECT_EQ(g->SortColNumber(), 1);
    EXPECT_EQ(g->SortColType(), sctUp);
}

// The owner's count replaces the grid's row count, but never goes below the header and one data
// row. A current row past the new end moves to the last row: from row 4 with three rows left, rows
// 0 to 2, it goes to row 2.
TEST_F(CommonGrid, ForceRedrawKeepsOneEmptyDataRowAndTheCurrentRowInside)
{
    CountedGrid* g = defined<CountedGrid>(6);
    struct Case {
        int currentRow;
        int counted;
        int rowCount;
        int row;
    } cases[] = {
        {1, 1, 2, 1},  // only the header: one empty data row stays
        {1, 5, 5, 1},
        {4, 3, 3, 2},  // the current row was past the end
        {2, 1, 2, 1},
    };
    for (const Case& c : cases) {
        // Brings back six rows before each case, so that the starting row exists whatever the last
        // case left.
        g->rows = 6;
        g->ForceRedraw(true);
        g->setRow(c.currentRow);
        g->rows = c.counted;
        g->ForceRedraw(true);
        EXPECT_EQ(g->RowCount(), c.rowCount) << c.counted;
        EXPECT_EQ(g->Row(), c.row) << c.counted;
        EXPECT_TRUE(g->CanRepaint());
    }
}

// The grid has more rows than the node list has entries. Rows past its end, and negative ones,
// give a null node rather than a read outside the list.
TEST_F(CommonGrid, RowNodesReachTheCellAndSelectionRecords)
{
    KS_common_grid* g = defined(4);
    Smp_Node first, second;
    g->rowNodes = {nullptr, &first, &second};
    EXPECT_EQ(g->getItem(2), &second);
    EXPECT_EQ(g->getItem(3), nullptr);
    EXPECT_EQ(g->getItem(-1), nullptr);

    std::map<int, Smp_Node*> seen;
    // Takes the place of the fixture's callback. It is filled while painting, which is why the
    // grid is invalidated and updated before the map is read.
    g->OnCellData = [&](KS_standard_grid*, GridCellData& cell) { seen[cell.row] = cell.node; };
    g->invalidate();
    UpdateWindow(g->Handle());
    pumpMessages();
    EXPECT_EQ(seen[1], &first);
    EXPECT_EQ(seen[2], &second);
    EXPECT_EQ(seen[3], nullptr);

    std::vector<Smp_Node*> selected;
    g->OnSelectCellEx = [&](KS_standard_grid*, GridSelectCell& select) { selected.push_back(select.node); };
    g->setRow(2);
    g->setRow(3);
    // One notice for each move, already carrying the node of the row being selected; row 3 has
    // none.
    EXPECT_EQ(selected, (std::vector<Smp_Node*>{&second, nullptr}));
}

TEST(CellHintPlan, TheHintCoversTheTextOnTheCellsMonitor)
{
    const std::vector<RECT> monitors = {RECT{0, 0, 1920, 1040}, RECT{1920, 0, 3840, 1040}};
    // Replaces the measuring of wrapped text with fixed heights: 28 pixels for widths above 1000,
    // otherwise 42. A bottom of 229 therefore shows that the wide measure was used.
    const auto wrapped = [](int width) { return width > 1000 ? 28 : 42; };
    struct Case {
        const char* what;
        SIZE text;
        RECT cell;
        // Relative to the cell's corner, while the cell and the monitors share screen coordinates.
        // A text at {2, 1} in a cell at {100, 200} puts the hint at 100 + 2 - 1 = 101 and 200 + 1
        // - 1 = 200, so its text covers the cell's own.
        RECT textRect;
        std::vector<RECT> monitors;
        bool show;
        RECT rect;
        bool multiLine;
    } cases[] = {
        {"fits", {90, 14}, {100, 200, 200, 220}, {0, 0, 100, 20}, monitors, false, {}, false},
        {"exactly no room to spare", {96, 14}, {100, 200, 200, 220}, {0, 0, 100, 20}, monitors, true,
         {99, 199, 202, 217}, false},
        {"long, on the first monitor", {500, 14}, {100, 200, 200, 220}, {2, 1, 100, 20}, monitors, true,
         {101, 200, 608, 217}, false},
        {"wider than the first monitor", {2500, 14}, {100, 200, 200, 220}, {0, 0, 100, 20}, monitors, true,
         {1, 199, 1919, 229}, true},
        {"wider than the second monitor it lies on", {2500, 14}, {2000, 200, 2100, 220}, {0, 0, 100, 20},
         monitors, true, {1921, 199, 3839, 229}, true},
        {"half on the second monitor", {2500, 14}, {1900, 200, 2000, 220}, {0, 0, 100, 20}, monitors, true,
         {1921, 199, 3839, 229}, true},
        {"no monitor known", {2500, 14}, {100, 200, 200, 220}, {0, 0, 100, 20}, {}, true, {99, 199, 2606, 217},
         false},
    };
    // A text can be narrower than its cell and still get a hint: 96 in 100 does, 90 does not. One
    // line ends 6 pixels after the text, as in 100 + 2500 + 6 = 2606. If that passes the monitor,
    // the hint spans it less a pixel on each side, 1 to 1919, and wraps. The cell from 1900 to
    // 2000 has 80 of its 100 pixels on the second monitor and uses that one.
    for (const Case& c : cases) {
        const CellHintPlan plan = planCellHint(CellHintInput{c.text, c.cell, c.textRect}, c.monitors, wrapped);
        EXPECT_EQ(plan.show, c.show) << c.what;
        if (!c.show)
            continue;
        EXPECT_EQ(plan.rect.left, c.rect.left) << c.what;
        EXPECT_EQ(plan.rect.top, c.rect.top) << c.what;
        EXPECT_EQ(plan.rect.right, c.rect.right) << c.what;
        EXPECT_EQ(plan.rect.bottom, c.rect.bottom) << c.what;
        EXPECT_EQ(plan.multiLine, c.multiLine) << c.what;
    }
}

// An owner's font table may leave fonts out: the cells and the hint then
// keep the font they have rather than fail.
TEST_F(CommonGrid, AFontTableWithoutFontsStillPaintsAndHints)
{
    texts[{1, 2}] = kLongText;
    KS_common_grid* g = defined(3);
    // Has the full number of entries, each with sizes but a null font, so whichever entry a cell
    // or the hint picks has no font to offer.
    KS_FONT fonts[KS_common_grid::fontCount];
    for (KS_FONT& f : fonts)
        f = KS_FONT{nullptr, 13, 6};
    g->setFontTable(fonts);
    g->Columns()[2].Hint = true;
    g->OnCellData = [](KS_standard_grid*, GridCellData& cell) {
        cell.text = cell.column == 2 && cell.row == 1 ? kLongText : L"text";
        // Has the cell painted with a second text as well, so that drawing it is also tried
        // without a font.
        cell.secondText = L"grayed";
    };
    g->invalidate();
    UpdateWindow(g->Handle());
    pumpMessages();
    const RECT r = g->CellRect(2, 1);
    hover(g, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    EXPECT_TRUE(hintShowing());
    g->hideHint();
    // The array is local while the grid lives on in the form, so the table is withdrawn before the
    // array goes.
    g->setFontTable(nullptr);
}

TEST_F(CommonGrid, ACellHintShowsTheWholeTextOfCellsThatDoNotFit)
{
    texts[{1, 2}] = kLongText;
    texts[{2, 2}] = L"ok";
    KS_common_grid* g = defined(3);
    g->Columns()[2].Hint = true;
    g->SetFocus();
    pumpMessages();
    auto middle = [&](int col, int row) {
        const RECT r = g->CellRect(col, row);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    auto hoverCell = [&](int col, int row) {
        const POINT p = middle(col, row);
        hover(g, p.x, p.y);
    };

    hoverCell(2, 1);
    ASSERT_TRUE(hintShowing());
    KS_HintWindow* hint = KS_common_grid::hintWindow();
    EXPECT_EQ(hint->Caption(), kLongText);
    // The frame is painted by the hint itself, not drawn by Windows; the black corner pixel below
    // is that frame.
    EXPECT_FALSE(GetWindowLongW(hint->Handle(), GWL_STYLE) & WS_BORDER);
    RECT placed{};
    GetWindowRect(hint->Handle(), &placed);
    RECT cell = g->CellRect(2, 1);
    // CellRect is in the grid's client coordinates and GetWindowRect in screen ones. The 2
    // converts both corners of the rectangle as two points.
    MapWindowPoints(g->Handle(), nullptr, reinterpret_cast<POINT*>(&cell), 2);
    EXPECT_EQ(placed.left, cell.left - 1);
    EXPECT_EQ(placed.top, cell.top - 1);
    EXPECT_GT(placed.right, cell.right);
    {
        Rendered picture(hint->Handle(), placed.right - placed.left, placed.bottom - placed.top);
        EXPECT_EQ(picture.colour(0, 0), 0x000000u) << "framed";
        EXPECT_EQ(picture.colour(1, 1), 0xFFFFFFu) << "white";
    }
    // The fill is red, since a COLORREF holds red in its low byte. It reaches the corner too, so
    // neither the black frame nor the white ground is painted once a custom painter is set.
    hint->CustomPaint = [](KS_HintWindow* self) {
        self->Canvas.Brush.setColor(0x0000FF);
        self->Canvas.FillRect(RECT{0, 0, 4000, 4000});
    };
    {
        Rendered picture(hint->Handle(), placed.right - placed.left, placed.bottom - placed.top);
        EXPECT_EQ(picture.colour(0, 0), 0x0000FFu) << "the custom painting alone";
        EXPECT_EQ(picture.colour(1, 1), 0x0000FFu);
    }
    // The hint window is shared by all common grids, so a painter left in place would paint the
    // hints of others too.
    hint->CustomPaint = nullptr;

    // Run in order. The return to the long text makes the hint visible again, so the move to
    // column 0 after it has something to hide.
    struct Move {
        const char* what;
        int col, row;
        bool shows;
    } moves[] = {
        {"a text that fits", 2, 2, false}, {"back to the long text", 2, 1, true},
        {"column 0", 0, 1, false},        {"a column without hints", 3, 1, false},
        {"the header", 2, 0, false},
    };
    for (const Move& m : moves) {
        hoverCell(m.col, m.row);
        EXPECT_EQ(hintShowing(), m.shows) << m.what;
    }

    hoverCell(2, 1);
    ASSERT_TRUE(hintShowing());
    const POINT p = middle(1, 2);
    // The button stays down during the check, which shows that the press hides the hint and not
    // the release.
    SendMessageW(g->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    EXPECT_FALSE(hintShowing()) << "a press hides it";
    SendMessageW(g->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));

    hoverCell(2, 1);
    ASSERT_TRUE(hintShowing());
    SetFocus(form->Handle());
    pumpMessages();
    EXPECT_FALSE(hintShowing()) << "losing the focus hides it";

    // A one-line list offers the hint in every column but 0.
    texts[{1, 3}] = kLongText;
    // Column 3 never had its Hint flag set and gave no hint before, so the one that appears now is
    // due to the one-line list.
    g->setOneLineList(true);
    hoverCell(3, 1);
    EXPECT_TRUE(hintShowing());
    hoverCell(0, 1);
    EXPECT_FALSE(hintShowing());

    // While a cell's editor is open only the columns with hints offer one.
    auto* edit = new KS_line_edit(form.get());
    g->setColEditors(1, edit);
    g->setCol(1);
    g->setRow(2);
    g->SetFocus();
    // Opening the editor narrows the offer again although the one-line list is still on: column 3
    // falls silent, while column 2 keeps its hint through its own flag.
    ASSERT_TRUE(g->showEditor(1, 2));
    pumpMessages();
    ASSERT_NE(g->getActiveEditor(), nullptr);
    hoverCell(3, 1);
    EXPECT_FALSE(hintShowing());
    hoverCell(2, 1);
    EXPECT_TRUE(hintShowing());
}

TEST_F(CommonGrid, TheSharedHintOutlivesTheFormItLastShowedOn)
{
    texts[{1, 2}] = kLongText;
    // Lives through the whole test, so the shared hint is not dropped for want of a grid when the
    // other form goes. What is left to check is that it does not depend on that form's window.
    KS_common_grid* staying = defined(3);
    staying->Columns()[2].Hint = true;
    {
        vcl::TForm other;
        other.Position = vcl::poDesigned;
        other.setBounds(420, 10, 300, 200);
        other.Show();
        // Owned by the other form and freed with it at the end of the block, while the hint is
        // still showing for it.
        auto* g = new KS_common_grid(&other);
        g->setBounds(0, 0, 280, 150);
        g->setParent(&other);
        g->resetColCount(3);
        g->setRowCount(3);
        g->setFixedRows(1);
        g->setOneLineList(true);
        g->OnCellData = [](KS_standard_grid*, GridCellData& cell) {
            if (cell.row > 0)
                cell.text = kLongText;
        };
        g->UpdateView();
        pumpMessages();
        const RECT r = g->CellRect(1, 1);
        hover(g, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        ASSERT_TRUE(hintShowing());
    }
    pumpMessages();
    const RECT r = staying->CellRect(2, 1);
    hover(staying, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    EXPECT_TRUE(hintShowing());
}

TEST_F(CommonGrid, TheSharedHintLivesWhileACommonGridDoes)
{
    // Grids from elsewhere may be alive, so the counts are compared with this start, and the hint
    // must be gone only if it was 0.
    const int before = KS_common_grid::liveGrids();
    {
        // A tree grid counts as a common grid as well, hence two more and not one.
        KS_tree_grid tree;
        KS_common_grid plain;
        EXPECT_EQ(KS_common_grid::liveGrids(), before + 2);
        EXPECT_NE(KS_common_grid::hintWindow(), nullptr);
    }
    EXPECT_EQ(KS_common_grid::liveGrids(), before);
    if (before == 0)
        EXPECT_EQ(KS_common_grid::hintWindow(), nullptr);

    // A freed grid is no longer compared through.
    {
        KS_common_grid sorting;
        sorting.resetColCount(3);
        // Answers 1, so the 0 expected after the grid is gone cannot have come from this callback.
        sorting.OnSortCol = [](KS_standard_grid*, int, void*, void*) { return 1; };
        sorting.sort(1);
        EXPECT_EQ(KS_common_grid::sortGrid(), &sorting);
        EXPECT_EQ(KS_common_grid::sortColId(), 1);
    }
    EXPECT_EQ(KS_common_grid::sortGrid(), nullptr);
    int a = 1, b = 2;
    // sort_col_proc expects what qsort passes, the address of an element that is itself a pointer.
    int* pa = &a;
    int* pb = &b;
    EXPECT_EQ(KS_common_grid::sort_col_proc(&pa, &pb), 0);
}

// The owner's list of rows changed under an open line edit, with an owner
// that stores by the current row's node: the edit follows its node, or ends
// on it when the node is no longer listed; the next keys edit the row the
// grid shows as current.
TEST_F(CommonGrid, RowsListedAnewUnderAnOpenEditKeepItOnItsNode)
{
    testing_controls::PoisonedHeap poisoned;
    struct Case {
        const char* change;
        int edited;                    // index in the nodes
        std::vector<int> listedAfter;  // indexes in the nodes
        int nextEdited;
    };
    // Nodes 0 to 3 are listed at first and node 4 is not. Taking out node 2, edited in row 3,
    // leaves node 3 in that row, so it is edited next. With only nodes 0 and 1 left, row 4 is past
    // the end and the last row, node 1, becomes current.
    const Case cases[] = {
        {"a row above taken out", 3, {0, 2, 3}, 3},
        {"rows added above", 1, {4, 0, 1, 2, 3}, 1},
        {"the edited row taken out", 2, {0, 1, 3}, 3},
        {"the last rows taken out", 3, {0, 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // Owns the nodes apart from the list, so one that is no longer listed stays alive and can
        // still take the text of its edit. The grid is destroyed at the end of the round, before
        // them.
        std::vector<std::unique_ptr<Titled>> nodes;
        for (const wchar_t* t : {L"a", L"b", L"c", L"d", L"z"})
            nodes.push_back(std::make_unique<Titled>(t));
        ListedGrid* g = defined<ListedGrid>(4);
        g->OnCellData = [](KS_standard_grid*, GridCellData& cell) {
            if (cell.row > 0 && cell.columnId == 1 && cell.node)
                cell.text = static_cast<Titled*>(cell.node)->title;
        };
        for (int i = 0; i < 4; ++i)
            g->shown.push_back(nodes[static_cast<size_t>(i)].get());
        g->ForceRedraw(true);
        auto* edit = new KS_line_edit(form.get());
        // Typing must add to the title instead of replacing it, so that "d" becomes "dx" and both
        // parts can be checked.
        edit->AutoSelect = false;
        g->setColEditorsById(1, edit);
        int exits = 0;
        edit->OnExit = [&](vcl::TComponent*, bool&) {
            ++exits;
            // Stores on whatever node the current row has at that moment. The edit must therefore
            // end before the grid changes its row or its nodes, or the text would land on another
            // node.
            if (auto* node = static_cast<Titled*>(g->getItem(g->Row())))
                node->title = edit->Text();
        };
        g->setCol(g->get_col_nr(1));
        // An index in the nodes is one less than its row, because of the header.
        g->setRow(c.edited + 1);
        ASSERT_TRUE(g->SetFocus());
        testing_controls::typeText(g, L"x");
        ASSERT_TRUE(IsWindowVisible(edit->Handle()));

        // Changing the list alone does nothing to the grid; its rows and nodes are renewed when
        // ForceRedraw asks for the count.
        g->shown.clear();
        for (int i : c.listedAfter)
            g->shown.push_back(nodes[static_cast<size_t>(i)].get());
        g->ForceRedraw(true);
        pumpMessages();
        Titled* edited = nodes[static_cast<size_t>(c.edited)].get();
        Titled* next = nodes[static_cast<size_t>(c.nextEdited)].get();
        // Read after the redraw. If the edit goes on, nothing is stored yet and this is still the
        // single letter, without the x.
        const std::wstring nextStart = next->title;
        const bool follows = next == edited;
        if (follows) {
            EXPECT_EQ(exits, 0) << "the edit goes on";
            EXPECT_EQ(g->getItem(g->Row()), edited);
            EXPECT_TRUE(IsWindowVisible(edit->Handle()));
            EXPECT_EQ(edit->BoundsRect().top, g->CellRect(g->Col(), g->Row()).top - 1) << "over its node's row";
        } else {
            EXPECT_EQ(exits, 1);
            EXPECT_EQ(edited->title, std::wstring(1, L"abcdz"[c.edited]) + L"x") << "stored on its node";
            EXPECT_FALSE(IsWindowVisible(edit->Handle()));
            EXPECT_EQ(GetFocus(), g->Handle());
        }

        // Goes into the edit that is still open, or opens a new one on the row that is now
        // current.
        testing_controls::typeIntoFocus(L"y");
        ASSERT_TRUE(IsWindowVisible(edit->Handle()));
        testing_controls::pressIntoFocus(VK_RETURN);
        // A followed edit holds both keys, so "d" ends as "dxy". Otherwise the x went to the old
        // node and the next one gets only the y, so "d" ends as "dy".
        EXPECT_EQ(next->title, (follows ? nextStart + L"x" : nextStart) + L"y");
        for (const auto& node : nodes)
            if (node.get() != edited && node.get() != next)
                EXPECT_EQ(node->title.size(), 1u) << "nothing stored on " << std::string(node->title.begin(), node->title.end());
        vcl::destroy(g);
    }
}
