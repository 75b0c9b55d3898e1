/*
 * Drives a column grid through real windows and messages and checks what the user, the owner's
 * handlers and the stored layout then see. Each test defines a grid from an INIT_GRID and a column
 * list, changes it by call, mouse or keyboard, and compares positions, ids, widths, editors and
 * events. The thread through all tests is the difference between a column's id, fixed by its index
 * in the definition, and its position, which moves. Settings such as the layout store and the
 * localisation flag are static members of the grid class, so the fixture resets them after each
 * test. Layout tests define a second grid with the same id to read back what the first one wrote.
 */
#include "Control_fixture.h"
#include "Editor_scrolling.h"
#include "Menu_closer.h"
#include "Poisoned_heap.h"
#include "Temp_folder.h"

#include "base/Ks_config.h"
#include "base/Ks_localization.h"
#include "controls/Accessibility.h"
#include "controls/Ks_column_grid.h"
#include "controls/Ks_combo.h"
#include "controls/Ks_line_edit.h"

#include "platform/vcl/File_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

using testing_controls::ControlTest;
using testing_controls::pumpMessages;
using testing_controls::Rendered;

namespace {

// The using-declarations bring the inherited members into the struct's public part, so tests can
// call cell preparation and focus steering directly instead of only through messages.
struct TestGrid : KS_column_grid {
    using KS_column_grid::KS_column_grid;
    using KS_column_grid::FocusCell;
    using KS_column_grid::handleArrowsChangeRow;
    using KS_column_grid::initCellDrawing;
    using KS_column_grid::SelectCell;

    // What the grid shows, as column ids by position.
    std::vector<int> order()
    {
        std::vector<int> ids;
        for (int p = 0; p < ColCount(); ++p)
            ids.push_back(get_col_id(p));
        return ids;
    }
    // Resizes a column as the user's drag does.
    void userResize(int position, int width) { vcl::TCustomGrid::setColWidths(position, width); }
    // The qualified call asks the base grid for the count it really works with. That may exceed
    // DefinedFixedCols, because hidden columns right after the fixed ones are counted in: with one
    // fixed column and columns 1 and 2 hidden this gives 3.
    int underlyingFixedCols() const { return vcl::TCustomGrid::FixedCols(); }
    vcl::TWinControl* editorAt(int position) const { return KS_editors_grid::getColEditors(position); }
};

// Sends one mouse message in client coordinates and then drains the queue, so that whatever the
// handler posted has also happened before the test looks at the grid.
void mouse(vcl::TWinControl* control, UINT message, POINT at)
{
    // A button-up carries no MK_LBUTTON, since the button is no longer held by then. The other
    // messages carry it, so a WM_MOUSEMOVE sent through here counts as a drag.
    SendMessageW(control->Handle(), message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(at.x, at.y));
    pumpMessages();
}

POINT middle(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Builds a definition with everything not named here zeroed. alignColId takes a column id, -1 for
// no align column, or -2 when the columns flagged Align share the free width.
INIT_GRID definition(int cols, int rows, int alignColId, int fixedCols, int fixedRows, const char* id = "",
                     bool sortArrowRoom = false)
{
    INIT_GRID def{};
    def.colCount = cols;
    def.rowCount = rows;
    def.alignColId = alignColId;
    def.fixedCols = fixedCols;
    def.fixedRows = fixedRows;
    // Copies at most one character less than the buffer holds. The last byte keeps its zero from
    // the initialiser, so a longer id is cut but still terminated.
    std::strncpy(def.id, id, sizeof def.id - 1);
    def.treeColId = -1;
    def.sortArrowRoom = sortArrowRoom ? 1 : 0;
    return def;
}

// The width DrawText gives a single-line text in a font.
int measured(vcl::TFont* font, const std::wstring& text)
{
    // A memory DC is enough for measuring text. The earlier font object is selected back before
    // the DC is deleted, so the caller's font isn't left selected in it.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font->Handle());
    RECT r{0, 0, 0, 0};
    // DT_CALCRECT only computes the rectangle and draws nothing. DT_NOPREFIX makes an ampersand
    // count as a character instead of an underline mark.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteDC(dc);
    return r.right - r.left;
}

class ColumnGrid : public ControlTest {
protected:
    void TearDown() override
    {
        // The store a test installs is usually a local of that test and already gone here. A grid
        // writes its layout when it is deleted, so the pointer has to be cleared before the base
        // teardown runs.
        KS_column_grid::GridsConfig = nullptr;
        KS_column_grid::EnableColumnLocalization = false;
        KS_column_grid::EnableAccessibility = true;
        setLibraryTranslateCallback(nullptr);
        ControlTest::TearDown();
    }

    // No border and no scroll bars: the client area is the bounds.
    TestGrid* grid(RECT bounds)
    {
        auto* g = add<TestGrid>(nullptr, bounds);
        g->setShowBorder(false);
        g->setScrollBars(vcl::ssNone);
        return g;
    }

    // Four columns "a".."d" of the given widths (0: computed), `hidden` by id.
    TestGrid* defined(INIT_GRID def, std::vector<int> widths, std::vector<int> hidden = {}, RECT bounds = {0, 0, 380, 200})
    {
        // Needs at least def.colCount entries in widths and at most six columns, since both widths
        // and the id table are indexed by column without a check. Ids listed in hidden that match
        // no column are ignored.
        TestGrid* g = grid(bounds);
        std::vector<GRID_COLUMN> cols;
        static const char* const ids[] = {"a", "b", "c", "d", "e", "f"};
        for (int i = 0; i < def.colCount; ++i) {
            bool hide = false;
            for (int h : hidden)
                hide = hide || h == i;
            // Caption and mask stay null, so a width of 0 leaves the grid nothing but its own
            // minimum to compute from, unless the column is the align column.
            cols.push_back(GRID_COLUMN{ids[i], nullptr, nullptr, widths[static_cast<size_t>(i)], hide ? uint8_t(1) : uint8_t(0)});
        }
        g->init_grid(&def, cols.data());
        return g;
    }
};

} // namespace

// Before a definition both lookups hand back their argument, even a negative one. Afterwards only
// the ids of real columns and the special values -1 and -2 survive, and everything else becomes
// -1.
TEST_F(ColumnGrid, IdsAndPositionsAreTheSameNumbersUntilTheGridIsDefined)
{
    TestGrid* g = grid(RECT{0, 0, 300, 200});
    g->resetColCount(3);
    struct Case {
        // For example -7 comes back as -7 before the definition and as -1 after it with three
        // columns, while 2 is the last valid number in both states.
        int argument, before, after;
    } cases[] = {{5, 5, -1}, {-2, -2, -2}, {-1, -1, -1}, {3, 3, -1}, {2, 2, 2}, {-7, -7, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(g->get_col_id(c.argument), c.before) << c.argument;
        EXPECT_EQ(g->get_col_nr(c.argument), c.before) << c.argument;
    }
    INIT_GRID def = definition(3, 4, -1, 1, 1);
    GRID_COLUMN cols[3] = {{"x", nullptr, nullptr, 40, 0}, {"y", nullptr, nullptr, 40, 0}, {"z", nullptr, nullptr, 40, 0}};
    g->init_grid(&def, cols);
    for (const Case& c : cases) {
        EXPECT_EQ(g->get_col_id(c.argument), c.after) << c.argument;
        EXPECT_EQ(g->get_col_nr(c.argument), c.after) << c.argument;
    }

    // Swaps positions 1 and 2, so position 1 shows id 2 and id 1 is found at position 2. From here
    // on get_col_id and get_col_nr are true inverses instead of the identity.
    g->ExchangeColumns(1, 2, false);
    EXPECT_EQ(g->order(), (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(g->get_col_nr(1), 2);
    g->resetColCount(3);
    EXPECT_EQ(g->order(), (std::vector<int>{0, 1, 2})) << "setting the count, even to the same, restores the order";
}

TEST_F(ColumnGrid, DefinitionSetsCountsOptionsIdsAndStartsAtTheFirstShownColumn)
{
    TestGrid* g = grid(RECT{0, 0, 380, 200});
    // Sets two options the definition does not use. The exact comparison of Options below then
    // proves that defining replaces the whole set and doesn't merely add to it.
    g->setOptions(g->Options() | vcl::goRowSelect | vcl::goRangeSelect);
    INIT_GRID def = definition(4, 6, -1, 1, 1, "Layout");
    GRID_COLUMN cols[4] = {{nullptr, L"No", nullptr, 30, 0},
                           {"", L"Name", nullptr, 60, 1},
                           {"kept", L"Size", nullptr, 50, 0},
                           {nullptr, nullptr, nullptr, 40, 0}};
    g->init_grid(&def, cols);
    EXPECT_EQ(g->Id, "Layout");
    EXPECT_EQ(g->ColCount(), 4);
    EXPECT_EQ(g->RowCount(), 6);
    EXPECT_EQ(g->FixedRows(), 1);
    EXPECT_EQ(g->Options(), vcl::goVertLine | vcl::goHorzLine | vcl::goColSizing | vcl::goEditing | vcl::goThumbTracking);
    EXPECT_TRUE(g->UseChecks());
    EXPECT_EQ(g->UseChecksOptions, ucDrawCheck | ucDrawSelected);
    // A column given no id takes its index as text, here "0", so that a saved layout can still
    // name it. A given id such as "kept" is left alone.
    EXPECT_EQ(g->Columns()[0].Id, "0");
    EXPECT_EQ(g->Columns()[1].Id, "1");
    EXPECT_EQ(g->Columns()[2].Id, "kept");
    EXPECT_EQ(g->Columns()[3].Caption, L"");
    EXPECT_EQ(g->Col(), 2) << "column 1 is hidden, so the first shown data column is 2";
    EXPECT_TRUE(g->getMenuColsVisible());
    EXPECT_TRUE(g->viewValid());

    // The form with a bool applies only the grid's definition to the existing columns. Column 1
    // therefore stays hidden, which shows as a width of -1.
    g->init_grid(&def, true);
    EXPECT_FALSE(g->viewValid()) << "the caller asked to refill before the first view";
    EXPECT_EQ(g->ColWidths(1), -1) << "the second form keeps the columns as they are";
}

TEST_F(ColumnGrid, NoSelectCellEventWhileDefining)
{
    TestGrid* g = grid(RECT{0, 0, 380, 200});
    int calls = 0;
    g->OnSelectCell = [&](vcl::TCustomGrid*, int, int, bool&) { ++calls; };
    INIT_GRID def = definition(3, 5, -1, 1, 1);
    GRID_COLUMN cols[3] = {{"a", nullptr, nullptr, 40, 0}, {"b", nullptr, nullptr, 40, 1}, {"c", nullptr, nullptr, 40, 0}};
    // Puts the current cell on the column the definition is about to hide. Defining must then move
    // it to column 2, and that is the move the handler must not hear about. The counter is cleared
    // because this call may itself raise the event.
    g->setCol(1);
    calls = 0;
    g->init_grid(&def, cols);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(g->Col(), 2);
    g->setRow(3);
    EXPECT_GT(calls, 0) << "the handler is back afterwards";
}

TEST_F(ColumnGrid, CaptionsAreTranslatedByKeyWhenLocalised)
{
    // Stands in for the application's translator. It knows one key and answers null for others,
    // which covers both the translated caption and the missing one. The key arrives as narrow text
    // although captions are given as wide text.
    setLibraryTranslateCallback([](const char* key) -> const wchar_t* {
        if (std::strcmp(key, "column.Title.caption") == 0)
            return L"Title";
        return nullptr;
    });
    KS_column_grid::EnableColumnLocalization = true;
    TestGrid* g = grid(RECT{0, 0, 380, 200});
    INIT_GRID def = definition(3, 3, -1, 1, 1);
    GRID_COLUMN cols[3] = {{"a", L"column.Title.caption", nullptr, 40, 0},
                           {"b", L"column.Unknown.caption", nullptr, 40, 0},
                           {"c", nullptr, nullptr, 40, 0}};
    g->init_grid(&def, cols);
    EXPECT_EQ(g->Columns()[0].Caption, L"Title");
    EXPECT_EQ(g->Columns()[1].Caption, L"") << "an unknown key gives the callback's empty answer";

    // With the flag off the same definition keeps the caption literally, so the key itself is
    // shown. The columns are defined again because captions are set at that time.
    KS_column_grid::EnableColumnLocalization = false;
    g->init_grid(&def, cols);
    EXPECT_EQ(g->Columns()[0].Caption, L"column.Title.caption");
}

// A given width of 0 asks the grid to compute one. The expected values are built from the grid's
// own fonts, so the test holds whatever fonts the machine provides.
TEST_F(ColumnGrid, ComputedWidthIsTheWiderOfMaskAndCaptionWithPaddingAndRoom)
{
    TestGrid* g = grid(RECT{0, 0, 380, 200});
    // Captions are measured in the font of text element 1 and masks in that of element 9.
    // Measuring both in the same font would give wrong expectations as soon as the two differ.
    const KS_FONT& header = g->getKsFont(g->textElemTable()[1].font);
    const KS_FONT& cell = g->getKsFont(g->textElemTable()[9].font);
    const std::wstring caption = L"Caption";
    const std::wstring longMask = L"888888888888888888888888";
    const int captionWidth = measured(header.font, caption) + 10 + header.aveCharWidth;
    const int maskWidth = measured(cell.font, longMask) + 10 + cell.aveCharWidth;
    // Guards the expected values below: the mask must win over the caption even when the caption
    // also gets 21 pixels for the sort arrow. Otherwise column c would not keep maskWidth in the
    // second case.
    ASSERT_GT(maskWidth, captionWidth + 21);

    // The first column adds the menu button and one pixel but never the arrow room. Column b grows
    // by 21 with the arrow, column c doesn't because its mask is wider anyway, and column d,
    // without any text, has only the average character width to start from.
    struct Case {
        bool sortArrowRoom;
        int expected[4];
    } cases[] = {
        {false, {captionWidth + g->ButtonWidth() + 1, captionWidth, maskWidth, cell.aveCharWidth}},
        {true, {captionWidth + g->ButtonWidth() + 1, captionWidth + 21, maskWidth, cell.aveCharWidth + 21}},
    };
    for (const Case& c : cases) {
        INIT_GRID def = definition(4, 3, -1, 1, 1, "", c.sortArrowRoom);
        GRID_COLUMN cols[4] = {{"a", caption.c_str(), nullptr, 0, 0},
                               {"b", caption.c_str(), L"", 0, 0},
                               {"c", caption.c_str(), longMask.c_str(), 0, 0},
                               {"d", nullptr, nullptr, 0, 0}};
        g->init_grid(&def, cols);
        for (int id = 0; id < 4; ++id) {
            EXPECT_EQ(g->Columns()[id].Width, c.expected[id]) << "column " << id << " arrow room " << c.sortArrowRoom;
            EXPECT_EQ(g->ColWidths(id), c.expected[id]) << "column " << id;
        }
    }
}

// A hidden column has width -1 in the grid, so its real width must be remembered elsewhere and per
// id. The test resizes, hides twice and moves columns to show that the remembered width is neither
// overwritten by -1 nor tied to a position.
TEST_F(ColumnGrid, HiddenColumnsComeBackAtTheirLastWidth)
{
    TestGrid* g = defined(definition(4, 4, -1, 1, 1), {40, 80, 70, 60});
    g->setColHidden(2, true);
    EXPECT_TRUE(g->getColHidden(2));
    EXPECT_EQ(g->ColWidths(2), -1);
    g->userResize(1, 120);
    g->userResize(3, 5);
    EXPECT_EQ(g->ColWidths(3), KS_standard_grid::minColumnWidth) << "a user resize keeps the minimum width";
    g->setColHidden(2, false);
    EXPECT_EQ(g->ColWidths(2), 70);
    EXPECT_EQ(g->ColWidths(1), 120);

    // Hidden twice stays at the width from before the first hide.
    g->userResize(2, 90);
    g->setColHidden(2, true);
    g->setColHidden(2, true);
    g->setColHidden(2, false);
    EXPECT_EQ(g->ColWidths(2), 90);

    // After a move the width still follows the column id.
    g->ExchangeColumns(2, 3, true);
    // After the exchange id 2 sits at position 3. setColHidden takes the id and ColWidths the
    // position, so hiding 2 has to show up at 3.
    g->setColHidden(2, true);
    EXPECT_EQ(g->ColWidths(3), -1);
    g->setColHidden(2, false);
    EXPECT_EQ(g->ColWidths(3), 90);

    // The two directions differ on purpose: clearing the flag hides the column at once, setting it
    // again does not bring the column back. Code that wants it shown must call setColHidden.
    g->Columns()[1].setVisible(false);
    EXPECT_TRUE(g->getColHidden(1)) << "Visible false hides";
    g->Columns()[1].setVisible(true);
    EXPECT_TRUE(g->getColHidden(1)) << "Visible true only changes the flag";
}

TEST_F(ColumnGrid, DisablingAndEnablingColumns)
{
    TestGrid* g = defined(definition(4, 4, -1, 1, 1), {40, 80, 70, 60});
    g->ColDisable(2, true);
    // Bound by reference, so the checks after ColEnable read the column's new state and not a copy
    // from the time it was disabled.
    const KS_column& c = g->Columns()[2];
    EXPECT_TRUE(g->getColHidden(2));
    EXPECT_TRUE(c.Disabled);
    EXPECT_TRUE(c.Hidden);
    EXPECT_FALSE(c.Visible());
    g->ColEnable(2, false);
    EXPECT_FALSE(g->getColHidden(2));
    EXPECT_EQ(g->ColWidths(2), 70);
    EXPECT_FALSE(c.Disabled);
    EXPECT_TRUE(c.Visible());

    // The second argument ends up in the column's Hidden flag, while getColHidden tells what the
    // grid shows now. Column 3 was never disabled, so it stays on screen although its flag is set,
    // and the two answers differ.
    g->ColEnable(3, true);
    EXPECT_FALSE(g->getColHidden(3)) << "a column that was not disabled keeps its state";
    EXPECT_TRUE(g->Columns()[3].Hidden);
}

// The base grid works with one unbroken fixed block. Hidden columns directly after the defined
// fixed ones are counted into it, so 1 defined plus columns 1 and 2 hidden gives 3, and showing
// column 2 again ends the block after column 1.
TEST_F(ColumnGrid, FixedColumnsTakeTheHiddenColumnsRightAfterThem)
{
    TestGrid* g = defined(definition(5, 4, -1, 1, 1), {30, 40, 40, 40, 40}, {1, 2});
    EXPECT_EQ(g->DefinedFixedCols(), 1);
    EXPECT_EQ(g->underlyingFixedCols(), 3);
    g->setColHidden(2, false);
    EXPECT_EQ(g->underlyingFixedCols(), 2);
    g->setColHidden(1, false);
    EXPECT_EQ(g->underlyingFixedCols(), 1);
    g->setColHidden(3, true);
    EXPECT_EQ(g->underlyingFixedCols(), 1) << "a hidden column further right does not join";

    // With every column after the fixed range hidden the count stays as it was.
    g->setColHidden(1, true);
    // Columns 1, 2 and 3 are now hidden in a row, so the block grows to 1 + 3 = 4.
    g->setColHidden(2, true);
    EXPECT_EQ(g->underlyingFixedCols(), 4);
    // Hiding the last shown column would raise the fixed count to 5, equal to the column count. A
    // grid needs at least one column that isn't fixed, so the count stays at 4.
    g->setColHidden(4, true);
    EXPECT_EQ(g->underlyingFixedCols(), 4);
}

// With -2 as align id, the columns flagged Align share what the others leave. In a 500 pixel grid
// that is 500 - 4 for the grid lines - 60 - 40 = 396, so each of the two gets 198.
TEST_F(ColumnGrid, SharedAlignColumnsSplitTheFreeWidth)
{
    TestGrid* g = defined(definition(4, 3, -2, 1, 1), {60, 50, 40, 50}, {}, RECT{0, 0, 500, 200});
    g->Columns()[1].Align = true;
    g->Columns()[3].Align = true;
    g->UpdateView();
    EXPECT_EQ(g->ColWidths(1), 198);
    EXPECT_EQ(g->ColWidths(3), 198);
    EXPECT_EQ(g->getAlignColId(), -2);

    // The minimum applies to each sharing column by itself, even when the sum no longer fits: 2 *
    // 250 is more than the 396 pixels that are free.
    g->AlignColMinWidth = 250;
    g->UpdateView();
    EXPECT_EQ(g->ColWidths(1), 250);
    EXPECT_EQ(g->ColWidths(3), 250);

    // An uneven split gives the rest to the last shared column.
    g->AlignColMinWidth = 0;
    // One more pixel in column 0 leaves 395 to share. Division gives 197 to column 1, and column 3
    // takes the remaining 198, so no pixel is lost at the right edge.
    g->userResize(0, 61);
    EXPECT_EQ(g->ColWidths(1), 197);
    EXPECT_EQ(g->ColWidths(3), 198);

    // A hidden Align column leaves the free width to the others.
    g->setColHidden(1, true);
    EXPECT_EQ(g->ColWidths(3), 500 - (4 + 61 + 40));
}

// The align column's own width is given as 0 and plays no part. It gets 500 - 3 lines - 150 for
// the other two = 347, and keeps that width when it moves to position 1.
TEST_F(ColumnGrid, OneAlignColumnById)
{
    TestGrid* g = defined(definition(3, 3, 2, 1, 1), {100, 50, 0}, {}, RECT{0, 0, 500, 200});
    EXPECT_EQ(g->getAlignColId(), 2);
    EXPECT_EQ(g->ColWidths(2), 500 - (3 + 150));
    g->ExchangeColumns(1, 2, true);
    EXPECT_EQ(g->getAlignColId(), 2) << "the align column follows its id";
    // The base class speaks of positions, so after the exchange it answers 1 where getAlignColId
    // still answers id 2.
    EXPECT_EQ(g->KS_standard_grid::AlignColNumber(), 1);
    EXPECT_EQ(g->ColWidths(1), 500 - (3 + 150));
    EXPECT_EQ(g->ColWidths(2), 50);
}

TEST_F(ColumnGrid, InvalidColumnIdsChangeNothing)
{
    TestGrid* g = defined(definition(3, 4, -1, 1, 1), {40, 50, 60});
    g->setSortColId(1);
    g->setAlignColId(-1);
    const std::vector<int> widths{g->ColWidths(0), g->ColWidths(1), g->ColWidths(2)};
    // 3 is the first id past the end and -3 the first below the special values -1 and -2. Setters
    // must ignore such ids, and the queries need an answer that is harmless to act on: hidden, -1,
    // or an empty rectangle.
    for (int id : {3, 7, -3, 1000}) {
        g->set_width(id, 99);
        g->setColHidden(id, true);
        g->ColDisable(id, true);
        g->ColEnable(id, true);
        g->setCurrentColId(id);
        EXPECT_TRUE(g->getColHidden(id)) << id;
        EXPECT_EQ(g->GetFirstVisibleCol(id), -1) << id;
        EXPECT_EQ(g->GetLastVisibleCol(id), -1) << id;
        EXPECT_EQ(g->storedWidth(id), -1) << id;
        const RECT after = g->RectAfter(id, 1);
        EXPECT_TRUE(after.right <= after.left) << id;
    }
    g->setAlignColId(5);
    EXPECT_EQ(g->getAlignColId(), -1);
    // The sort column was 1 until now. Unlike the other setters, this one doesn't ignore an
    // unknown id but clears the sort column, so it can't go on pointing at a column the caller no
    // longer means.
    g->setSortColId(9);
    EXPECT_EQ(g->getSortColId(), -1) << "an unknown sort id means no sort column";
    EXPECT_EQ((std::vector<int>{g->ColWidths(0), g->ColWidths(1), g->ColWidths(2)}), widths);
    EXPECT_EQ(g->Col(), 1);
}

// Column 3 is hidden, so the shown ones are 0, 1, 2 and 4. Every lookup below has to step over the
// gap between 2 and 4.
TEST_F(ColumnGrid, VisibleColumnsAndRectanglesAroundAColumn)
{
    TestGrid* g = defined(definition(5, 4, -1, 1, 1), {30, 40, 50, 60, 70}, {3});
    // Called with -1, the two searches cover the whole data part and give its first and last shown
    // column, 1 and 4. Called with a column, they look after it and before it, without including
    // it.
    EXPECT_EQ(g->GetFirstVisibleCol(-1), 1);
    EXPECT_EQ(g->GetLastVisibleCol(-1), 4);
    EXPECT_EQ(g->GetFirstVisibleCol(2), 4);
    EXPECT_EQ(g->GetLastVisibleCol(4), 2);
    EXPECT_EQ(g->GetLastVisibleCol(1), 0) << "none before the first data column";
    // Counts shown columns from 0: the shown list is 0, 1, 2, 4, so index 3 is column 4 and index
    // 4 is past the end.
    EXPECT_EQ(g->get_visible_col_nr(3), 4);
    EXPECT_EQ(g->get_visible_col_nr(4), -1);

    // The rectangle spans from the next shown cell, column 2, to the right edge of the last one,
    // column 4, in the same row.
    const RECT after = g->RectAfter(1, 2);
    const RECT cell2 = g->CellRect(2, 2), cell4 = g->CellRect(4, 2);
    EXPECT_EQ(after.left, cell2.left);
    EXPECT_EQ(after.right, cell4.right);
    // The last argument decides whether the fixed columns belong to the range. With true it starts
    // at column 0, with false at column 1, the first data column.
    const RECT before = g->RectBefore(4, 2, true);
    EXPECT_EQ(before.left, g->CellRect(0, 2).left);
    EXPECT_EQ(before.right, cell2.right);
    EXPECT_EQ(g->RectBefore(4, 2, false).left, g->CellRect(1, 2).left);
}

TEST_F(ColumnGrid, HeaderCellsAndColumnIdsInTheRecords)
{
    TestGrid* g = grid(RECT{0, 0, 380, 200});
    INIT_GRID def = definition(4, 4, -1, 1, 1);
    GRID_COLUMN cols[4] = {{"a", L"A", nullptr, 40, 0},
                           {"b", L"B", nullptr, 40, 0},
                           {"c", L"C", nullptr, 40, 1},
                           {"d", L"D", nullptr, 40, 0}};
    g->init_grid(&def, cols);
    // Positions now hold the ids 0, 3, 2, 1, with id 2 hidden. Position 1 must therefore draw
    // caption "D" and report id 3, which a record filled by position would get wrong.
    g->ExchangeColumns(1, 3, false);
    const RECT rect{0, 0, 40, 20};
    ASSERT_TRUE(g->initCellDrawing(1, 0, rect, gdFixed));
    // One record serves all cells and is refilled by each preparation, so this reference shows the
    // values of the latest successful initCellDrawing. A refused cell says so by its return value,
    // and the record is not meant to be read then.
    GridCellData& cell = g->cellData();
    EXPECT_EQ(cell.kind, gctHeader);
    EXPECT_EQ(cell.text, L"D");
    EXPECT_EQ(cell.columnId, 3);
    EXPECT_TRUE(cell.hasTextFlags(DT_CENTER | DT_VCENTER));
    ASSERT_TRUE(g->initCellDrawing(3, 2, rect, 0));
    EXPECT_EQ(cell.columnId, 1);
    EXPECT_EQ(cell.kind, gctNormal);
    EXPECT_FALSE(g->initCellDrawing(2, 2, rect, 0)) << "a hidden column is not prepared";
    g->setRowHidden(2, true);
    EXPECT_FALSE(g->initCellDrawing(1, 2, rect, 0)) << "nor a hidden row";
    g->setRowHidden(2, false);
    EXPECT_EQ(g->RowHeights(2), g->DefaultRowHeight());

    ASSERT_TRUE(g->initCellDrawing(0, 0, rect, gdFixed));
    EXPECT_EQ(cell.rect.left, g->ButtonWidth() + 1) << "the header's first cell leaves room for the button";
    g->setShowButtonAndMenu(false);
    ASSERT_TRUE(g->initCellDrawing(0, 0, rect, gdFixed));
    EXPECT_EQ(cell.rect.left, 0);

    GridSelectCell seen{};
    // The event's record gives both kinds of number. Going from position 1 to 3 reports the ids 3
    // and 1, so a handler can store by id without looking it up.
    g->OnSelectCellEx = [&](KS_standard_grid*, GridSelectCell& select) { seen = select; };
    g->setCol(1);
    g->setCol(3);
    EXPECT_EQ(seen.oldColumn, 1);
    EXPECT_EQ(seen.oldColumnId, 3);
    EXPECT_EQ(seen.newColumn, 3);
    EXPECT_EQ(seen.newColumnId, 1);
}

TEST_F(ColumnGrid, MenuButtonIsPaintedInTheCornerAndHitWithinTheCell)
{
    TestGrid* g = defined(definition(3, 4, -1, 1, 1), {60, 60, 60});
    g->UpdateView();
    UpdateWindow(g->Handle());
    pumpMessages();
    const RECT corner = g->CellRect(0, 0);
    {
        // One pixel larger each way than the button and the corner cell, because the button also
        // covers the grid line to its right and the one below. The comparison loops run up to and
        // including those pixels.
        vcl::TBitmap expected(g->ButtonWidth() + 1, corner.bottom + 1);
        drawGridMenuButton(expected.Canvas(), RECT{0, 0, g->ButtonWidth() + 1, corner.bottom + 1}, false, g->Colors);
        Rendered picture(g->Handle(), 380, 200);
        int differing = 0;
        // Compares colour only: the mask drops the top byte of the bitmap's pixel, which carries
        // no colour. Mismatches are counted and checked once, so a wrong picture gives one failure
        // and not hundreds.
        for (int y = 0; y <= corner.bottom; ++y)
            for (int x = 0; x <= g->ButtonWidth(); ++x)
                differing += picture.at(x, y) != (expected.ScanLine(y)[x] & 0xFFFFFF);
        EXPECT_EQ(differing, 0);
    }
    struct Hit {
        int x, y;
        bool inside;
    } hits[] = {{0, 0, true}, {g->ButtonWidth(), corner.bottom, true}, {g->ButtonWidth() + 1, 2, false},
                {2, corner.bottom + 1, false}};
    for (const Hit& h : hits)
        EXPECT_EQ(g->pointInMenuButtonRect(h.x, h.y), h.inside) << h.x << "," << h.y;

    // The first column is now narrower than the usual button needs. The hit area shrinks with it:
    // x = 9 still belongs to the button and x = 10 does not.
    g->userResize(0, 12);
    EXPECT_TRUE(g->pointInMenuButtonRect(9, 2));
    EXPECT_FALSE(g->pointInMenuButtonRect(10, 2)) << "a narrow first column gets a button that fits";
    g->setShowButtonAndMenu(false);
    EXPECT_FALSE(g->pointInMenuButtonRect(2, 2));
}

TEST_F(ColumnGrid, MenuButtonPressesAndOpensTheMenuOnlyWhenReleasedOnIt)
{
    TestGrid* g = defined(definition(3, 4, -1, 1, 1), {60, 60, 60});
    // A popup menu runs its own modal loop until it is dismissed, so the closer has to exist
    // before the first release on the button, or the test would wait there.
    testing_controls::SystemMenuCloser closer;
    vcl::TPopupMenu* menu = g->GridMenu();
    int before = 0;
    g->OnBeforePopupGridMenu = [&](KS_standard_grid*) { ++before; };
    const RECT corner = g->CellRect(0, 0);
    const POINT onButton{4, (corner.top + corner.bottom) / 2};
    const POINT offButton{g->ButtonWidth() + 8, onButton.y};
    // Moves the current row away from the corner first. If the press were passed on to the grid's
    // normal mouse handling, the row or the mouse-down state checked below could change.
    g->setRow(2);

    mouse(g, WM_LBUTTONDOWN, onButton);
    EXPECT_TRUE(g->getIsMenuButtonDown());
    EXPECT_EQ(g->Row(), 2) << "the press goes no further";
    EXPECT_FALSE(g->IsMouseDown());
    mouse(g, WM_LBUTTONUP, offButton);
    EXPECT_FALSE(g->getIsMenuButtonDown());
    EXPECT_EQ(menu->PopupCount(), 0) << "released elsewhere, only the button is redrawn";

    // Sets the state the menu should reflect when it opens: item 2 is checked while rows show one
    // line, and item 3 is offered while columns may be fitted to their contents.
    g->setOneLineList(true);
    g->DblClickAdjustColumnSize = true;
    mouse(g, WM_LBUTTONDOWN, onButton);
    mouse(g, WM_LBUTTONUP, onButton);
    EXPECT_EQ(menu->PopupCount(), 1);
    EXPECT_EQ(before, 1);
    // The menu opens at the lower left corner of the corner cell. PopupPoint is in screen
    // coordinates, so the client point is converted before comparing.
    POINT expected{corner.left, corner.bottom};
    ClientToScreen(g->Handle(), &expected);
    EXPECT_EQ(menu->PopupPoint().x, expected.x);
    EXPECT_EQ(menu->PopupPoint().y, expected.y);
    vcl::TMenuItem* items = menu->Items();
    EXPECT_TRUE(items->Items(0)->Visible);
    EXPECT_FALSE(items->Items(1)->Visible) << "no export without a save dialog";
    EXPECT_TRUE(items->Items(2)->Checked);
    EXPECT_TRUE(items->Items(3)->Visible);

    // With a save dialog the export is offered.
    const ui::SaveDialogRequest saveDialog;
    // The pointer is static and refers to a local object, and the fixture's TearDown does not
    // clear it. It is taken back as soon as the second popup is done.
    KS_column_grid::SaveDialog = &saveDialog;
    mouse(g, WM_LBUTTONDOWN, onButton);
    mouse(g, WM_LBUTTONUP, onButton);
    KS_column_grid::SaveDialog = nullptr;
    EXPECT_EQ(menu->PopupCount(), 2);
    EXPECT_TRUE(items->Items(1)->Visible);

    // Switched off, the corner is an ordinary header cell.
    g->setShowButtonAndMenu(false);
    mouse(g, WM_LBUTTONDOWN, onButton);
    EXPECT_FALSE(g->getIsMenuButtonDown());
    mouse(g, WM_LBUTTONUP, onButton);
    EXPECT_EQ(menu->PopupCount(), 2);
}

TEST_F(ColumnGrid, GridMenuHoldsTheFourLibraryItems)
{
    TestGrid* g = grid(RECT{0, 0, 300, 200});
    vcl::TMenuItem* items = g->GridMenu()->Items();
    ASSERT_EQ(items->Count(), 4);
    // The captions are four consecutive library texts starting at number 2, and the images are
    // numbered from 0 in the same order. Inserting an item means shifting both together.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(items->Items(i)->Caption(), getLibraryText(2 + i));
        EXPECT_EQ(items->Items(i)->ImageIndex, i);
    }
    EXPECT_FALSE(g->getMenuColsVisible()) << "until the grid is defined";
}

TEST_F(ColumnGrid, MenuCommandsSwitchOneLineRowsAndFitWidths)
{
    config::Grids store;
    KS_column_grid::GridsConfig = &store;
    TestGrid* g = defined(definition(4, 4, 3, 1, 1, "Menu"), {30, 200, 200, 0});
    g->OnCellData = [](KS_standard_grid*, GridCellData& cell) {
        if (cell.row > 0 && cell.column == 1)
            cell.text = L"short";
        else if (cell.row > 0 && cell.column == 2)
            cell.text = L"a rather longer text in this column";
    };
    int switched = 0;
    g->OnOneLineListChanged = [&](KS_standard_grid*) { ++switched; };
    vcl::TMenuItem* items = g->GridMenu()->Items();
    // Clicking the item switches the property, tells the owner once and writes the layout under
    // the grid's id, all without a resize or deletion of the grid.
    items->Items(2)->Click();
    EXPECT_TRUE(g->OneLineList());
    EXPECT_EQ(switched, 1);
    ASSERT_NE(store.findById("Menu"), nullptr);
    EXPECT_TRUE(store.findById("Menu")->OneLineList);
    items->Items(2)->Click();
    EXPECT_FALSE(g->OneLineList());

    // Taken before fitting, for comparison. Columns 1 and 2 shrink to their widest cell text, and
    // the width they give up has to arrive in the align column.
    const int alignBefore = g->ColWidths(3);
    items->Items(3)->Click();
    EXPECT_EQ(g->ColWidths(1), g->getCellsMaxWidth(1, 0));
    EXPECT_EQ(g->ColWidths(2), g->getCellsMaxWidth(2, 0));
    EXPECT_LT(g->ColWidths(1), g->ColWidths(2));
    EXPECT_EQ(g->ColWidths(0), 30) << "fixed columns keep their width";
    EXPECT_GT(g->ColWidths(3), alignBefore) << "the align column takes what the others gave up";
}

TEST_F(ColumnGrid, MovedColumnsKeepTheModelInStep)
{
    TestGrid* g = defined(definition(4, 4, -1, 1, 1), {30, 40, 50, 60});
    g->setSortColId(3);
    // Takes the column at position 3 out and puts it in at position 1, so the ones between shift
    // right by one. The widths 40, 50, 60 become 60, 40, 50, and the sort id 3 is now found at
    // position 1.
    g->MoveColumn(3, 1);
    EXPECT_EQ(g->order(), (std::vector<int>{0, 3, 1, 2}));
    EXPECT_EQ((std::vector<int>{g->ColWidths(1), g->ColWidths(2), g->ColWidths(3)}), (std::vector<int>{60, 40, 50}));
    EXPECT_EQ(g->getSortColId(), 3);
    EXPECT_EQ(g->SortColNumber(), 1);
    g->MoveColumn(1, 3);
    EXPECT_EQ(g->order(), (std::vector<int>{0, 1, 2, 3}));
    g->MoveColumn(2, 3);
    EXPECT_EQ(g->order(), (std::vector<int>{0, 1, 3, 2}));
    // Checks that the two lookup tables are still inverse to each other after several moves, since
    // an update of only one of them would break this.
    for (int id = 0; id < 4; ++id)
        EXPECT_EQ(g->get_col_id(g->get_col_nr(id)), id);
}

// ---- Saved layouts

TEST_F(ColumnGrid, LayoutsRoundTripThroughTheStore)
{
    config::Grids store;
    KS_column_grid::GridsConfig = &store;
    TestGrid* g = defined(definition(4, 4, -1, 1, 1, "Grid1"), {30, 40, 50, 60});
    EXPECT_EQ(store.findById("Grid1"), nullptr) << "defining writes nothing";
    // The arguments mix both kinds of number: the exchange and the resize take positions, hiding
    // takes an id. The order becomes 0, 3, 2, 1, so the resize of position 1 changes column "d" to
    // 77.
    g->ExchangeColumns(1, 3, true);
    g->setColHidden(2, true);
    g->userResize(1, 77);
    ASSERT_NE(store.findById("Grid1"), nullptr) << "a user resize writes the layout";
    const config::Grid& saved = *store.findById("Grid1");
    // Entries are stored in shown order and found again by name, so entry 1 is "d". The hidden
    // column "c" is saved with 50, its width from before hiding, and not with the grid's -1.
    ASSERT_EQ(saved.Columns.count(), 4u);
    EXPECT_EQ(saved.Columns[1].Name, "d");
    EXPECT_EQ(saved.Columns[1].Width, 77);
    EXPECT_EQ(saved.Columns[2].Name, "c");
    EXPECT_TRUE(saved.Columns[2].Hidden);
    EXPECT_EQ(saved.Columns[2].Width, 50);

    // A second grid with the same id and the same definition takes order, widths and hidden
    // columns from the store, ahead of what its definition says.
    TestGrid* again = defined(definition(4, 4, -1, 1, 1, "Grid1"), {30, 40, 50, 60});
    EXPECT_EQ(again->order(), (std::vector<int>{0, 3, 2, 1}));
    EXPECT_EQ(again->ColWidths(1), 77);
    EXPECT_TRUE(again->getColHidden(2));
    again->setColHidden(2, false);
    EXPECT_EQ(again->ColWidths(2), 50);

    KS_column_grid::GridsConfig = nullptr;
    TestGrid* plain = defined(definition(4, 4, -1, 1, 1, "Grid1"), {30, 40, 50, 60});
    EXPECT_EQ(plain->order(), (std::vector<int>{0, 1, 2, 3})) << "without a store the definition holds";
}

// Saved layouts may come from a different set of columns. Entries naming no defined column are
// dropped, and defined columns missing from the layout are put in at their own index.
TEST_F(ColumnGrid, StaleEntriesLeaveAndNewColumnsJoinTheLayout)
{
    config::Grids store;
    config::Grid& saved = store.add();
    saved.Id = "G";
    struct Entry {
        const char* name;
        int width;
        bool hidden;
    } entries[] = {{"a", 31, false}, {"d", 61, false}, {"b", 41, true}, {"gone", 99, false}};
    for (const Entry& e : entries) {
        config::GridColumn& c = saved.Columns.add();
        c.Name = e.name;
        c.Width = e.width;
        c.Hidden = e.hidden;
    }
    KS_column_grid::GridsConfig = &store;
    TestGrid* g = defined(definition(5, 4, -1, 1, 1, "G"), {30, 40, 50, 60, 70});
    // The saved names a, d, b give 0, 3, 1 once "gone" is dropped. Column 2 goes in at index 2,
    // giving 0, 3, 2, 1, and column 4 at index 4.
    EXPECT_EQ(g->order(), (std::vector<int>{0, 3, 2, 1, 4}));
    EXPECT_EQ(g->ColWidths(0), 31);
    EXPECT_EQ(g->ColWidths(1), 61);
    EXPECT_EQ(g->ColWidths(2), 50) << "column c was missing and came in at its own index with its width";
    EXPECT_TRUE(g->getColHidden(1));
    // Defining the grid also brings the store itself into line: the stale entry is gone and the
    // two new columns stand in it at the places the grid gave them.
    std::vector<std::string> names;
    for (size_t k = 0; k < saved.Columns.count(); ++k)
        names.push_back(saved.Columns[k].Name);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "d", "c", "b", "e"}));

    // A column listed twice keeps its first place; the order stays a permutation.
    config::Grid& twice = store.add();
    twice.Id = "H";
    for (const char* name : {"b", "b", "a", "c", "d", "e"})
        twice.Columns.add().Name = name;
    TestGrid* h = defined(definition(5, 4, -1, 1, 1, "H"), {30, 40, 50, 60, 70});
    // The second "b" is skipped, so b, a, c, d, e remain. Keeping both would put id 1 at two
    // positions and push another column out of the grid.
    EXPECT_EQ(h->order(), (std::vector<int>{1, 0, 2, 3, 4}));
    EXPECT_EQ(twice.Columns.count(), 5u);
    for (int id = 0; id < 5; ++id)
        EXPECT_EQ(h->get_col_id(h->get_col_nr(id)), id);
}

namespace {

// An application's settings holding its grids' layouts.
class LayoutSettings : public KS_config {
public:
    using KS_config::KS_config;
    config::Grids Grids;
    // Lists the member that is kept in the settings file. The list is built once and shared by all
    // instances, which works because it holds a pointer to member and not the address of one
    // object's data.
    const vcl::PropertyList& publishedProperties() const override
    {
        static const vcl::PropertyList list{vcl::published("Grids", &LayoutSettings::Grids)};
        return list;
    }
};

} // namespace

TEST_F(ColumnGrid, LayoutsKeptInASettingsFileComeBack)
{
    TempFolder dir;
    const std::wstring path = dir.file(L"grids.cfg");
    {
        // The inner scope ends the first settings object before a second one opens the same path.
        // The layout can only come back if it reached the file by then.
        Stored<LayoutSettings> settings(path);
        KS_column_grid::GridsConfig = &settings.Grids;
        TestGrid* g = defined(definition(3, 3, -1, 1, 1, "Saved"), {30, 40, 50});
        g->ExchangeColumns(1, 2, true);
        g->setColHidden(1, true);
        g->setOneLineList(true);
        // The grid has to go while the settings are still alive, because its destructor writes
        // into them. Only after that is the static pointer cleared and the settings object closed.
        delete g; // writes the layout
        KS_column_grid::GridsConfig = nullptr;
    }
    Stored<LayoutSettings> settings(path);
    KS_column_grid::GridsConfig = &settings.Grids;
    TestGrid* g = defined(definition(3, 3, -1, 1, 1, "Saved"), {30, 40, 50});
    EXPECT_EQ(g->order(), (std::vector<int>{0, 2, 1}));
    EXPECT_TRUE(g->getColHidden(1));
    // The saved order is 0, 2, 1, so position 1 shows id 2 with its 50 pixels. Id 1 waits hidden
    // at position 2 and returns there with its 40.
    EXPECT_EQ(g->ColWidths(1), 50);
    EXPECT_TRUE(g->OneLineList());
    g->setColHidden(1, false);
    EXPECT_EQ(g->ColWidths(2), 40);
}

TEST_F(ColumnGrid, SavedAlignFlagKeepsTheDefinedAlignColumn)
{
    config::Grids store;
    KS_column_grid::GridsConfig = &store;
    TestGrid* g = defined(definition(3, 3, 2, 1, 1, "A"), {100, 50, 0}, {}, RECT{0, 0, 500, 200});
    g->setOneLineList(true);
    g->WriteColumnsToConfig();
    config::Grid& saved = *store.findById("A");
    EXPECT_TRUE(saved.Align);
    EXPECT_TRUE(saved.OneLineList);
    saved.Columns[2].Width = 400; // not used while the flag is set: the free width decides
    TestGrid* again = defined(definition(3, 3, 2, 1, 1, "A"), {100, 50, 0}, {}, RECT{0, 0, 500, 200});
    EXPECT_EQ(again->getAlignColId(), 2);
    EXPECT_EQ(again->ColWidths(2), 500 - (3 + 150));
    EXPECT_TRUE(again->OneLineList());

    // The saved flag overrules the definition the other way too: once it is cleared, a grid
    // defined with align column 2 starts without any.
    saved.Align = false;
    TestGrid* without = defined(definition(3, 3, 2, 1, 1, "A"), {100, 50, 0}, {}, RECT{0, 0, 500, 200});
    EXPECT_EQ(without->getAlignColId(), -1);
}

// ---- Navigation

TEST_F(ColumnGrid, ArrowsWrapBetweenRowsOverHiddenColumns)
{
    TestGrid* g = defined(definition(4, 8, -1, 1, 1), {30, 40, 50, 60}, {1});
    g->setCol(2);
    g->setRow(5);
    ASSERT_TRUE(g->SetFocus());
    pumpMessages();
    // The shown data columns are 2 and 3. Left from the first of them goes to the last one in the
    // row above, (3, 4), and Right from there comes back to (2, 5).
    testing_controls::pressKey(g, VK_LEFT);
    EXPECT_EQ(g->Col(), 3);
    EXPECT_EQ(g->Row(), 4);
    testing_controls::pressKey(g, VK_RIGHT);
    EXPECT_EQ(g->Col(), 2);
    EXPECT_EQ(g->Row(), 5);

    // The key is passed by reference, so a caller can tell from an unchanged value that this step
    // left the key alone and other handling still applies.
    WORD key = VK_UP;
    g->handleArrowsChangeRow(key);
    EXPECT_EQ(key, VK_UP) << "other keys pass";
    g->setRow(1);
    key = VK_LEFT;
    g->handleArrowsChangeRow(key);
    EXPECT_EQ(key, VK_LEFT) << "no row above the first data row";
}

TEST_F(ColumnGrid, MovesIntoHiddenColumnsAndRowsAreSteeredToShownCells)
{
    // Columns 0 fixed, 1 shown, 2 and 3 hidden, 4 shown, 5 hidden; row 4 hidden, row 6 the last and hidden.
    TestGrid* g = defined(definition(6, 7, -1, 1, 1), {30, 40, 40, 40, 40, 40}, {2, 3, 5});
    g->setRowHidden(4, true);
    g->setRowHidden(6, true);
    struct Case {
        int fromCol, fromRow, toCol, toRow, endCol, endRow;
        const char* what;
    } cases[] = {
        {1, 2, 2, 2, 4, 2, "right over a hidden run"},
        {4, 2, 3, 2, 1, 2, "left over a hidden run"},
        {4, 2, 5, 2, 1, 3, "right past the last shown column wraps to the next row"},
        {4, 5, 5, 5, 4, 5, "wrapping into the hidden last row stays put"},
        {1, 3, 1, 4, 1, 5, "down over a hidden row"},
        {1, 5, 1, 4, 1, 3, "up over a hidden row"},
        {1, 5, 1, 6, 1, 5, "a hidden last row is not entered"},
    };
    // The starting cell is checked first, because setCol and setRow go through the same steering
    // and could end elsewhere. The direction comes from start and target: from 1 to hidden 2 it
    // goes on right to 4, from 4 to hidden 3 it goes left to 1.
    for (const Case& c : cases) {
        g->setCol(c.fromCol);
        g->setRow(c.fromRow);
        ASSERT_EQ(g->Col(), c.fromCol) << c.what;
        ASSERT_EQ(g->Row(), c.fromRow) << c.what;
        g->FocusCell(c.toCol, c.toRow, true);
        EXPECT_EQ(g->Col(), c.endCol) << c.what;
        EXPECT_EQ(g->Row(), c.endRow) << c.what;
    }
}

// Kept at namespace level because the notifier is a plain function pointer and a lambda with
// captures could not be assigned to it.
std::vector<LONG> g_announced; // the child ids of selection events

void recordSelection(DWORD event, HWND, LONG, LONG child)
{
    if (event == EVENT_OBJECT_SELECTION)
        g_announced.push_back(child);
}

// A move over hidden rows lands once: one click, one announcement of the
// cell reached; a move the owner refuses is not announced.
TEST_F(ColumnGrid, AMoveOverHiddenRowsClicksAndAnnouncesOnce)
{
    // The notifier is a static shared by all grids, so the earlier one is kept and put back at the
    // end of the test.
    const auto savedNotifier = KS_standard_grid::NotifyWinEventProc;
    KS_standard_grid::NotifyWinEventProc = &recordSelection;
    TestGrid* g = defined(definition(3, 8, -1, 1, 1), {30, 40, 40});
    g->setRowHidden(3, true);
    g->setRowHidden(4, true);
    int clicks = 0;
    g->OnClick = [&](vcl::TComponent*) { ++clicks; };
    bool refuse = false;
    g->OnSelectCell = [&](vcl::TCustomGrid*, int, int, bool& can) { can = !refuse; };
    g->SetFocus();
    pumpMessages();
    struct Case {
        const char* what;
        int fromRow;
        std::function<void()> move;
        bool refused;
        int endRow;
    } cases[] = {
        {"down by setRow", 2, [&] { g->setRow(3); }, false, 5},
        {"up by setRow", 5, [&] { g->setRow(4); }, false, 2},
        {"down by the arrow key", 2, [&] { testing_controls::pressKey(g, VK_DOWN); }, false, 5},
        {"up by the arrow key", 5, [&] { testing_controls::pressKey(g, VK_UP); }, false, 2},
        {"refused", 2, [&] { g->setRow(3); }, true, 2},
        {"refused, no hidden row", 2, [&] { g->setRow(1); }, true, 2},
    };
    for (const Case& c : cases) {
        // Refusal is switched off while the start cell is set, or the setup itself would be
        // refused. Clicks and announcements are cleared after that, so only the move under test is
        // counted.
        refuse = false;
        g->setCol(1);
        g->setRow(c.fromRow);
        ASSERT_EQ(g->Row(), c.fromRow) << c.what;
        refuse = c.refused;
        clicks = 0;
        g_announced.clear();
        c.move();
        EXPECT_EQ(g->Row(), c.endRow) << c.what;
        if (c.refused) {
            EXPECT_TRUE(g_announced.empty()) << c.what;
        } else {
            EXPECT_EQ(clicks, 1) << c.what;
            // A cell's child id is row * 1000 + column + 1. Landing in row 5, column 1 gives 5002,
            // and a second entry for a hidden row on the way would fail the comparison.
            EXPECT_EQ(g_announced, std::vector<LONG>{c.endRow * 1000 + 1 + 1}) << c.what;
        }
    }
    KS_standard_grid::NotifyWinEventProc = savedNotifier;
}

TEST_F(ColumnGrid, ExitKeysPassOverHiddenRowsWithoutSteeringOnTheWay)
{
    // Only column 1 edits; row 3 is hidden between the edited cell and the
    // next editable one. Probing the hidden row would steer the current cell
    // away while the walk is still choosing.
    auto* edit = new KS_line_edit(form.get());
    edit->setParent(form.get());
    TestGrid* g = defined(definition(4, 6, -1, 1, 1), {30, 40, 40, 40});
    g->setOptions(g->Options() | vcl::goEditing);
    // Only column 1 has an editor, so after row 2 the next editable cell lies in a later row. Row
    // 3 is hidden, which leaves (1, 4) for both Tab and Enter.
    g->setColEditorsById(1, edit);
    g->setRowHidden(3, true);
    std::vector<GridSelectCell> offered;
    g->OnSelectCellEx = [&](KS_standard_grid*, GridSelectCell& cell) { offered.push_back(cell); };
    for (WORD key : {VK_TAB, VK_RETURN}) {
        g->setCol(1);
        g->setRow(2);
        ASSERT_TRUE(g->SetFocus());
        pumpMessages();
        // Cleared after the start cell is set, so the list holds only what opening the editor and
        // the exit key offered.
        offered.clear();
        testing_controls::typeText(g, L"k");
        ASSERT_EQ(g->getActiveEditor(), edit) << key;
        testing_controls::pressKey(edit, key);
        EXPECT_EQ(g->Col(), 1) << key;
        EXPECT_EQ(g->Row(), 4) << key;
        ASSERT_FALSE(offered.empty()) << key;
        EXPECT_EQ(offered.back().newColumn, 1) << key;
        EXPECT_EQ(offered.back().newRow, 4) << key;
        // While the next cell is being chosen the current cell must still be (1, 2) in every
        // offer, and the hidden row may not be offered at all. Only the last offer is the real
        // move.
        for (const GridSelectCell& cell : offered) {
            EXPECT_NE(cell.newRow, 3) << "offered " << cell.newColumn << ",3 key " << key;
            EXPECT_TRUE(cell.oldColumn == 1 && cell.oldRow == 2)
                << "the current cell moved to " << cell.oldColumn << "," << cell.oldRow << " key " << key;
        }
    }
}

TEST_F(ColumnGrid, SteeringEndsWhenNothingCanBeShown)
{
    // The three layouts are: all data columns hidden beside a fixed one, no column shown at all,
    // and a single data column left. The first two give a search for a shown column nothing to
    // find.
    struct Layout {
        int fixedCols;
        std::vector<int> hidden;
    } layouts[] = {{1, {1, 2, 3}}, {0, {0, 1, 2, 3}}, {1, {2, 3}}};
    for (const Layout& layout : layouts) {
        TestGrid* g = defined(definition(4, 5, -1, layout.fixedCols, 1), {30, 40, 40, 40}, layout.hidden);
        for (int row : {1, 2, 4})
            for (int col : {0, 1, 2, 3}) {
                const int beforeCol = g->Col(), beforeRow = g->Row();
                g->FocusCell(col, row, true); // returns: no endless steering
                // Any of three ends is fine: the column did not change, the new one is shown, or
                // it lies in the fixed part. What matters most is that the call came back.
                EXPECT_TRUE(g->Col() == beforeCol || !g->getColHidden(g->get_col_id(g->Col())) ||
                            g->Col() < g->underlyingFixedCols())
                    << "fixed " << layout.fixedCols << " to " << col << "," << row;
                (void)beforeRow;
            }
        WORD key = VK_RIGHT;
        g->handleArrowsChangeRow(key);
        key = VK_LEFT;
        g->handleArrowsChangeRow(key);
        delete g;
    }
}

// ---- Row dragging

TEST_F(ColumnGrid, RowDragsStartBeyondTenPixelsUnderTheOwnersVeto)
{
    TestGrid* g = defined(definition(3, 8, -1, 1, 1), {30, 60, 60});
    g->setOptions(g->Options() | vcl::goRowMoving);
    std::vector<std::pair<int, int>> moved;
    g->OnRowMoved = [&](vcl::TCustomGrid*, int from, int to) { moved.emplace_back(from, to); };
    bool allowDrag = true, allowDrop = true;
    int asked = 0;
    // Asked with the pressed row as both source and target, since the drag hasn't gone anywhere
    // yet. The answer starts out as true, so a handler that does nothing allows the drag.
    g->OnCanDragRow = [&](KS_standard_grid*, int from, int to, POINT, bool& can) {
        ++asked;
        EXPECT_EQ(from, 2);
        EXPECT_EQ(to, 2);
        EXPECT_TRUE(can);
        can = allowDrag;
    };
    g->OnCanDropRow = [&](KS_standard_grid*, int from, int, POINT, bool& can) {
        EXPECT_EQ(from, 2);
        can = allowDrop;
    };
    const POINT press = middle(g->CellRect(1, 2));
    const POINT drop = middle(g->CellRect(1, 5));

    // 10 pixels either way is still a click and asks nobody. At 11 the owner is asked once: a
    // refusal leaves the grid in its normal state, a refused drop starts the drag but moves
    // nothing, and with both allowed row 2 goes to 5.
    struct Case {
        int dy;
        bool drag, drop;
        bool moving;
        size_t moves;
    } cases[] = {{10, true, true, false, 0}, {-10, true, true, false, 0}, {11, false, true, false, 0},
                 {11, true, false, true, 0}, {-11, true, true, true, 1}};
    for (const Case& c : cases) {
        allowDrag = c.drag;
        allowDrop = c.drop;
        moved.clear();
        asked = 0;
        g->setRow(7); // a press on the current cell would start editing instead
        mouse(g, WM_LBUTTONDOWN, press);
        mouse(g, WM_MOUSEMOVE, POINT{press.x, press.y + c.dy});
        EXPECT_EQ(g->GridState() == vcl::gsRowMoving, c.moving) << c.dy << " drag " << c.drag;
        EXPECT_EQ(asked, std::abs(c.dy) > 10 ? 1 : 0) << c.dy;
        // Only a drag that has started is carried on to row 5. The other cases are released where
        // they are, so a wrong start can't be hidden by a long move.
        if (c.moving)
            mouse(g, WM_MOUSEMOVE, drop);
        mouse(g, WM_LBUTTONUP, c.moving ? drop : POINT{press.x, press.y + c.dy});
        EXPECT_EQ(moved.size(), c.moves) << c.dy << " drop " << c.drop;
        EXPECT_EQ(g->GridState(), vcl::gsNormal);
        if (!moved.empty())
            EXPECT_EQ(moved[0], std::make_pair(2, 5));
        if (!c.moving)
            EXPECT_FALSE(g->IsMouseDown());
    }

    // A press in a fixed column, in the header or in a grid without row
    // moving never drags here.
    asked = 0;
    const POINT header = middle(g->CellRect(1, 0));
    mouse(g, WM_LBUTTONDOWN, header);
    mouse(g, WM_MOUSEMOVE, POINT{header.x, header.y + 40});
    EXPECT_EQ(g->GridState(), vcl::gsNormal) << "the header row is not dragged";
    mouse(g, WM_LBUTTONUP, POINT{header.x, header.y + 40});
    EXPECT_EQ(asked, 0);
    // The fixed column has its own row moving in the base grid, which may ask the owner by itself
    // at the press. That is why the count is checked against at most one and not zero.
    const POINT fixedCell = middle(g->CellRect(0, 2));
    mouse(g, WM_LBUTTONDOWN, fixedCell);
    mouse(g, WM_MOUSEMOVE, POINT{fixedCell.x, fixedCell.y + 20});
    mouse(g, WM_LBUTTONUP, POINT{fixedCell.x, fixedCell.y + 20});
    g->setOptions(g->Options() & ~vcl::goRowMoving);
    mouse(g, WM_LBUTTONDOWN, press);
    mouse(g, WM_MOUSEMOVE, POINT{press.x, press.y + 20});
    EXPECT_EQ(g->GridState(), vcl::gsNormal);
    mouse(g, WM_LBUTTONUP, POINT{press.x, press.y + 20});
    EXPECT_LE(asked, 1) << "the engine's own move from a fixed column asks once at its press";
}

// ---- Editors by column id

TEST_F(ColumnGrid, EditorsFollowTheirColumnIds)
{
    auto* first = new KS_line_edit(form.get());
    first->setParent(form.get());
    auto* second = new KS_line_edit(form.get());
    second->setParent(form.get());
    TestGrid* g = grid(RECT{0, 0, 380, 200});
    INIT_GRID def = definition(4, 4, -1, 1, 1);
    GRID_COLUMN cols[4] = {{"a", nullptr, nullptr, 30, 0}, {"b", nullptr, nullptr, 40, 0},
                           {"c", nullptr, nullptr, 40, 0}, {"d", nullptr, nullptr, 40, 0}};
    g->init_grid(&def, cols);
    g->Columns()[2].Editor = first;
    // Columns()[2].Editor only records the wish. Defining the grid again, with the columns kept,
    // installs it as the editor of that column.
    g->init_grid(&def, false);
    EXPECT_EQ(g->getColEditorsById(2), first) << "the definition installs the columns' editors";
    g->setColEditorsById(3, second);
    g->ExchangeColumns(1, 2, false);
    EXPECT_EQ(g->getColEditorsById(2), first);
    EXPECT_EQ(g->editorAt(1), first);
    g->MoveColumn(3, 1);
    EXPECT_EQ(g->getColEditorsById(3), second);
    EXPECT_EQ(g->editorAt(1), second);
    EXPECT_EQ(g->getColEditorsById(9), nullptr);
    g->setColEditorsById(9, first); // ignored

    std::vector<vcl::TWinControl*> saved;
    g->saveColEditors(saved);
    // The saved list is indexed by id. The shown order is now 0, 3, 2, 1, so a list by position
    // would have second before first, and restoring it after another move would give editors to
    // the wrong columns.
    EXPECT_EQ(saved, (std::vector<vcl::TWinControl*>{nullptr, nullptr, first, second}));
    g->setColEditorsById(2, nullptr);
    g->setColEditorsById(3, nullptr);
    g->restoreColEditors(saved);
    EXPECT_EQ(g->getColEditorsById(2), first);
    EXPECT_EQ(g->getColEditorsById(3), second);

    // The owner picks per cell by column id; a borrowed editor is bound to this grid.
    auto* other = new KS_line_edit(form.get());
    other->setParent(form.get());
    std::vector<std::pair<int, int>> asked;
    g->OnGetEditor = [&](KS_standard_grid*, int columnId, int row, vcl::TWinControl*& editor) {
        asked.emplace_back(columnId, row);
        if (row == 3)
            editor = other;
    };
    // The handler receives the column's own editor as its starting value. For row 2 it changes
    // nothing, so first is used, and for row 3 it puts its own in place.
    EXPECT_EQ(g->getEditorForCell(g->get_col_nr(2), 2), first);
    EXPECT_EQ(g->getEditorForCell(g->get_col_nr(2), 3), other);
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{2, 2}, {2, 3}}));
    EXPECT_EQ(KS_editors_grid::getGridCapability(other)->get_grid(), g);

    // A borrowed editor that outlives the grid is left without a pointer to it.
    auto* combo = new KS_combo(form.get());
    g->OnGetEditor = [&](KS_standard_grid*, int, int, vcl::TWinControl*& editor) { editor = combo; };
    EXPECT_EQ(g->getEditorForCell(g->get_col_nr(2), 1), combo);
    ASSERT_EQ(combo->gridCapability.get_grid(), g);
    // The combo belongs to the form and outlives the grid here. The grid has to release the
    // binding while it is being destroyed, or the combo would keep a pointer to freed memory.
    delete g;
    EXPECT_FALSE(combo->gridCapability.bound());
    delete combo;
}

// ---- Accessibility

TEST_F(ColumnGrid, ScreenReadersGetTheGridsObjectForTheClientArea)
{
    TestGrid* g = defined(definition(3, 4, -1, 1, 1), {30, 40, 50});
    EXPECT_EQ(SendMessageW(g->Handle(), WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_WINDOW)), 0);
    EXPECT_EQ(g->accessibleObject(), nullptr) << "made on the first request for the client area";

    // The reply is a handle to the marshalled object, not a pointer. It can be turned into an
    // interface only once, which is why the second request below sends the message again.
    const LRESULT answer = SendMessageW(g->Handle(), WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT));
    ASSERT_GT(answer, 0);
    IAccessible* object = nullptr;
    ASSERT_EQ(ObjectFromLresult(answer, IID_IAccessible, 0, reinterpret_cast<void**>(&object)), S_OK);
    ASSERT_NE(object, nullptr);
    LONG count = 0;
    EXPECT_EQ(object->get_accChildCount(&count), S_OK);
    // Counts as rows * 1000 + columns, here 4003, in keeping with the numbering of cells by
    // thousands. It is not the number of cells, which would be 12.
    EXPECT_EQ(count, 4 * 1000 + 3);
    KS::GridAccessible* own = g->accessibleObject();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->window(), g->Handle());

    const LRESULT again = SendMessageW(g->Handle(), WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT));
    IAccessible* second = nullptr;
    ASSERT_EQ(ObjectFromLresult(again, IID_IAccessible, 0, reinterpret_cast<void**>(&second)), S_OK);
    EXPECT_EQ(g->accessibleObject(), own) << "one object per grid";
    second->Release();

    g->RecreateWnd();
    EXPECT_EQ(own->window(), g->Handle()) << "the object follows a new window";
    g->DestroyHandle();
    EXPECT_EQ(own->window(), nullptr);

    // The test still holds a COM reference, so the object outlives the grid. It must notice that
    // its grid is gone and answer E_FAIL instead of reading it.
    delete g;
    EXPECT_EQ(object->get_accChildCount(&count), E_FAIL) << "a freed grid's object answers nothing";
    object->Release();

    KS_column_grid::EnableAccessibility = false;
    TestGrid* plain = defined(definition(3, 4, -1, 1, 1), {30, 40, 50});
    SendMessageW(plain->Handle(), WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT));
    EXPECT_EQ(plain->accessibleObject(), nullptr);
    KS_column_grid::EnableAccessibility = true;
}

TEST_F(ColumnGrid, DefaultLayoutBringsBackOrderWidthsHiddenColumnsEditorsAndTheSortColumn)
{
    auto* edit = new KS_line_edit(form.get());
    edit->setParent(form.get());
    TestGrid* g = defined(definition(5, 4, -1, 1, 1), {30, 60, 70, 80, 90}, {3});
    g->setColEditors(2, edit);
    g->setSortColId(4);
    g->Columns()[4].setVisible(false);
    g->Columns()[4].setVisible(true); // offered again, still hidden until the default
    // Together the two exchanges turn the order into 0, 4, 3, 2, 1. With one column shown, one
    // hidden and one widened besides, nothing but the defined state can meet the expectations
    // below.
    g->ExchangeColumns(1, 4, true);
    g->ExchangeColumns(2, 3, true);
    g->setColHidden(3, false);
    g->setColHidden(1, true);
    g->set_width(2, 150);

    g->set_to_default();
    struct Expected {
        int width;
        vcl::TWinControl* editor;
    };
    // Column 3 is hidden again because it was defined so, and column 2 drops from 150 to its
    // defined 70. Column 4 comes back at 90: its visible flag was set again earlier, which only
    // the return to the default acts on.
    const Expected expected[] = {{30, nullptr}, {60, nullptr}, {70, edit}, {-1, nullptr}, {90, nullptr}};
    for (int id = 0; id < 5; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(g->get_col_nr(id), id);
        EXPECT_EQ(g->get_col_id(id), id);
        EXPECT_EQ(g->ColWidths(id), expected[id].width);
        EXPECT_EQ(g->getColEditors(id), expected[id].editor);
    }
    EXPECT_EQ(g->getSortColId(), 4) << "the sort column follows its id";
}

// ---- The open edit under changes of the columns

// Columns hidden, exchanged, moved or a new fixed part under an open line
// edit, with an owner that stores by the current row and column id: the
// text lands on the column it was typed in, and the next character edits
// the cell the grid now shows as current.
TEST_F(ColumnGrid, ColumnChangesUnderAnOpenEditKeepItsTextOnItsColumn)
{
    testing_controls::PoisonedHeap poisoned;
    // Each case changes the columns while text is being typed in column editedId of row 2. nextId
    // and nextRow name the cell in which typing must go on.
    struct Case {
        const char* change;
        std::function<void(TestGrid*)> apply;
        int nextId; // the column the next character edits
        int editedId = 1;
        bool follows = false; // the edit goes on in its column, which moved
        int nextRow = 2;      // the row the next character edits
    };
    // An exchange leaves the current position alone, so position 1 then shows column 2, while a
    // column moved by the grid takes the current cell along. Where the edit ends as with Enter,
    // the next editable cell follows: from column 2 with column 1 hidden that is column 2 in row
    // 3.
    const Case cases[] = {
        {"its column hidden", [](TestGrid* g) { g->setColHidden(1, true); }, 2},
        {"exchanged with the next", [](TestGrid* g) { g->ExchangeColumns(1, 2, false); }, 2},
        {"moved by the grid", [](TestGrid* g) { g->MoveColumn(1, 3); }, 1},
        {"a wider fixed part", [](TestGrid* g) { g->setDefinedFixedCols(2); }, 2},
        {"narrowed to nothing", [](TestGrid* g) { g->setColWidths(g->get_col_nr(1), 0); }, 2},
        {"exchanged with the one before", [](TestGrid* g) { g->ExchangeColumns(2, 1, true); }, 1, 2},
        // Another column hidden ends the edit as Enter does, on its own column.
        {"the column before it hidden", [](TestGrid* g) { g->setColHidden(1, true); }, 2, 2, false, 3},
        {"a column after it hidden", [](TestGrid* g) { g->setColHidden(3, true); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        TestGrid* g = defined(definition(4, 4, -1, 1, 1), {30, 60, 60, 60});
        g->setOptions(g->Options() | vcl::goEditing);
        // Holds only cells that were written, and others read as a default such as "N2.1". The
        // size of the map thus tells how many different cells received text.
        std::map<std::pair<int, int>, std::wstring> model; // (row, id)
        const auto text = [&](int row, int id) {
            const auto it = model.find({row, id});
            return it != model.end() ? it->second : L"N" + std::to_wstring(row) + L"." + std::to_wstring(id);
        };
        g->OnCellData = [&](KS_standard_grid*, GridCellData& cell) {
            if (cell.row > 0 && cell.columnId > 0)
                cell.text = text(cell.row, cell.columnId);
        };
        KS_line_edit* edits[3] = {nullptr, new KS_line_edit(form.get()), new KS_line_edit(form.get())};
        for (int id : {1, 2}) {
            // Without selecting the text on entry, a typed character is added to it and doesn't
            // replace it: "N2.1" becomes "N2.1x", so a lost or replaced text shows.
            edits[id]->AutoSelect = false;
            g->setColEditorsById(id, edits[id]);
            // Stores under whatever cell is current at the time of the exit. If the grid changed
            // its columns before closing the edit, the text would land on the wrong id, so it must
            // close the edit first.
            edits[id]->OnExit = [&, id](vcl::TComponent*, bool&) {
                model[{g->Row(), g->get_col_id(g->Col())}] = edits[id]->Text();
            };
        }
        g->UpdateView();
        g->setCol(g->get_col_nr(c.editedId));
        g->setRow(2);
        ASSERT_TRUE(g->SetFocus());
        pumpMessages();
        testing_controls::typeText(g, L"x");
        KS_line_edit* edited = edits[c.editedId];
        ASSERT_TRUE(IsWindowVisible(edited->Handle()));
        // Computed before the change, because text() reads the model that the closing edit is
        // about to write.
        const std::wstring typed = text(2, c.editedId) + L"x";

        c.apply(g);
        pumpMessages();
        if (c.follows) {
            EXPECT_TRUE(model.empty()) << "the edit goes on";
            EXPECT_TRUE(IsWindowVisible(edited->Handle()));
            EXPECT_EQ(g->get_col_id(g->Col()), c.editedId) << "on its own column";
            const RECT cell = g->CellRect(g->Col(), 2);
            EXPECT_EQ(edited->BoundsRect().left, cell.left - 1) << "over its column's new place";
            EXPECT_EQ(edited->Text(), typed);
        } else {
            EXPECT_EQ(text(2, c.editedId), typed) << "stored on its own column";
            EXPECT_FALSE(IsWindowVisible(edits[1]->Handle()));
            EXPECT_FALSE(IsWindowVisible(edits[2]->Handle()));
            EXPECT_EQ(GetFocus(), g->Handle());
        }

        // Goes to whichever window has the focus, not to the grid by name. It therefore also
        // proves that a user could simply type on after the change.
        testing_controls::typeIntoFocus(L"y");
        EXPECT_EQ(g->get_col_id(g->Col()), c.nextId);
        KS_line_edit* next = edits[c.nextId];
        ASSERT_TRUE(IsWindowVisible(next->Handle())) << "the next edit is seen";
        EXPECT_EQ(g->Row(), c.nextRow);
        // Mostly the untouched default of the next cell. In the case moved by the grid it is the
        // same cell again, so it already reads "N2.1x" and ends as "N2.1xy".
        const std::wstring start = c.follows ? typed : text(c.nextRow, c.nextId);
        EXPECT_EQ(next->Text(), start + L"y");
        testing_controls::pressIntoFocus(VK_RETURN);
        EXPECT_EQ(text(c.nextRow, c.nextId), start + L"y");
        // Two writes into one cell leave a single entry, as after the move by the grid. In the
        // other cases the edited cell and the next one are different and give two.
        const bool sameCell = c.nextId == c.editedId && c.nextRow == 2;
        EXPECT_EQ(model.size(), sameCell ? 1u : 2u) << "no other cell written";
        // The grid is destroyed inside the loop, before model and edits leave their scope, because
        // its cell handler refers to the model by reference.
        vcl::destroy(g);
    }
}

