/*
 * Drives a KS_standard_grid with posted mouse and wheel messages and simulated keys, then compares
 * its checks, current cell, scroll position and raised events with what is expected. The GridInput
 * fixture builds a focused grid of known geometry, so a test can turn a cell into a pixel, act on
 * it and pump the queue before it looks at the result. Handlers write to a shared log that is
 * emptied on reading, so an expectation covers the events since the last reading. Accessibility
 * notifications go through a static hook of the grid class, which the fixture replaces before a
 * test and puts back after it.
 */
#include "Control_fixture.h"
#include "Menu_closer.h"
#include "Scripted_ui.h"
#include "Waiting.h"

#include "controls/Ks_standard_grid.h"
#include "platform/vcl/Clipboard.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using testing_controls::ControlTest;
using testing_controls::HeldKeys;
using testing_controls::pressKey;
using testing_controls::pumpMessages;
using testing_controls::typeText;

namespace {

struct WinEvent {
    DWORD event;
    LONG object;
    LONG child;
};
// Global because the recorder is a free function with no fixture to write to; SetUp empties it so
// that one test does not see the events of another.
std::vector<WinEvent> g_winEvents;

// The window handle is dropped, so a test that counts events has to clear the list right before
// the step it measures.
void recordWinEvent(DWORD event, HWND, LONG object, LONG child) { g_winEvents.push_back({event, object, child}); }

// Three columns of 60 (one fixed) and ten rows of 20 (one fixed), every
// row 20 high, no border and no scroll bars: the cells lie where the
// arithmetic says. Events are written down in `log`.
class GridInput : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        g_winEvents.clear();
        // The notifier is static, shared by all grids, so the old one must be kept before it is
        // replaced; otherwise later tests would go on writing to the list.
        m_saved = KS_standard_grid::NotifyWinEventProc;
        KS_standard_grid::NotifyWinEventProc = &recordWinEvent;
    }
    void TearDown() override
    {
        // Put back before the base class tears down, so whatever the grids announce from here on
        // no longer reaches the recorder.
        KS_standard_grid::NotifyWinEventProc = m_saved;
        ControlTest::TearDown();
    }

    // Returns a grid that has its window, its focus and an empty queue, with row 1 and column 1
    // current. The rows argument includes the fixed header row, so the default of 10 gives data
    // rows 1 to 9.
    KS_standard_grid* grid(int rows = 10)
    {
        auto* g = add<KS_standard_grid>(nullptr, RECT{0, 0, 300, 240});
        g->setShowBorder(false);
        g->setScrollBars(vcl::ssNone);
        g->setColCount(3);
        g->setRowCount(rows);
        g->setDefaultColWidth(60);
        g->setDefaultRowHeight(20);
        g->setAutoRowHeight(false); // heights stay as set
        // Looks at `describe` at the time of the call, so a test may set or replace it after the
        // grid is built. While it is empty the cell is left as the grid prepared it.
        g->OnCellData = [this](KS_standard_grid*, GridCellData& cell) {
            if (describe)
                describe(cell);
        };
        g->OnCheckChanged = [this](KS_standard_grid*, TRange r) {
            log.push_back("range " + std::to_string(r.first) + ".." + std::to_string(r.last));
        };
        g->Handle();
        g->UpdateView();
        g->SetFocus();
        // Handles what showing and focusing have queued, so that the messages a test posts later
        // are not mixed with it.
        pumpMessages();
        return g;
    }

    // A cell takes its size plus one pixel of grid line, 61 by 21, and the point lies 10 pixels
    // inside. For example at(1, 2) is (71, 52), in the cell that starts at (61, 42). This holds
    // while nothing is scrolled and the default sizes are in use.
    static POINT at(int col, int row) { return POINT{col * 61 + 10, row * 21 + 10}; }

    // Posts a press and a release at the same point and handles both before it returns. `keys`
    // takes MK_ flags for Ctrl and Shift; Alt has no such flag and must be held separately.
    void click(KS_standard_grid* g, POINT p, vcl::TMouseButton button = vcl::mbLeft, WPARAM keys = 0)
    {
        const UINT down = button == vcl::mbLeft ? WM_LBUTTONDOWN : button == vcl::mbRight ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
        const WPARAM held = button == vcl::mbLeft ? MK_LBUTTON : button == vcl::mbRight ? MK_RBUTTON : MK_MBUTTON;
        PostMessageW(g->Handle(), down, keys | held, MAKELPARAM(p.x, p.y));
        // For all three buttons Windows numbers the release message one above the press. The
        // button's own flag is left out here, because by then it is no longer down.
        PostMessageW(g->Handle(), down + 1, keys, MAKELPARAM(p.x, p.y));
        pumpMessages();
    }

    // Asks row by row, the fixed row included, instead of trusting CheckCount, so the two can be
    // compared with each other.
    static std::set<int> checkedRows(KS_standard_grid* g)
    {
        std::set<int> rows;
        for (int r = 0; r < g->RowCount(); ++r)
            if (g->getChecks(r))
                rows.insert(r);
        return rows;
    }

    // Hands over the log and leaves it empty, so a second call in a row returns nothing.
    std::vector<std::string> take() { return std::exchange(log, {}); }

    std::vector<std::string> log;
    std::function<void(GridCellData&)> describe;

private:
    KS_standard_grid::WinEventNotifier m_saved = nullptr;
};

} // namespace

// Each case checks some rows, makes one click and compares the whole set of checked rows, so a
// wrongly kept row fails as well as a missing one.
TEST_F(GridInput, ReleaseDecidesTheChecksAsATable)
{
    struct Case {
        const char* name;
        bool toggle;
        // Ordered, so the lowest row comes first and becomes the anchor: with {2} before, a Shift
        // click on row 5 gives {2, 3, 4, 5}.
        std::set<int> before;
        int col, row;
        vcl::TMouseButton button;
        WPARAM keys;
        bool alt;
        std::set<int> after;
    };
    // In toggle mode a Ctrl click with nothing checked also takes the row being left: the grid
    // starts on row 1, so a click on row 4 gives {1, 4}, while a click on row 1 itself gives {1}.
    const Case cases[] = {
        {"check column, plain", false, {}, 0, 2, vcl::mbLeft, 0, false, {2}},
        {"check column, plain, others go", false, {3, 4}, 0, 2, vcl::mbLeft, 0, false, {2}},
        {"data cell of an unchecked row", false, {3, 4}, 1, 2, vcl::mbLeft, 0, false, {}},
        {"data cell of a checked row", false, {3, 4}, 1, 3, vcl::mbLeft, 0, false, {3}},
        {"ctrl adds", false, {3}, 1, 5, vcl::mbLeft, MK_CONTROL, false, {3, 5}},
        {"ctrl removes", false, {3, 4}, 2, 3, vcl::mbLeft, MK_CONTROL, false, {4}},
        {"shift from the anchor", false, {2}, 1, 5, vcl::mbLeft, MK_SHIFT, false, {2, 3, 4, 5}},
        {"alt clears", false, {3}, 0, 2, vcl::mbLeft, 0, true, {}},
        {"right changes nothing", false, {3}, 0, 2, vcl::mbRight, 0, false, {3}},
        {"middle clears", false, {3}, 0, 2, vcl::mbMiddle, 0, false, {}},
        {"header row clears", false, {3}, 1, 0, vcl::mbLeft, 0, false, {}},
        {"toggle: check column", true, {}, 0, 2, vcl::mbLeft, 0, false, {2}},
        {"toggle: unchecked data cell", true, {}, 1, 2, vcl::mbLeft, 0, false, {2}},
        {"toggle: checked data cell clears", true, {3, 4}, 1, 3, vcl::mbLeft, 0, false, {}},
        {"toggle: ctrl adds", true, {3}, 1, 5, vcl::mbLeft, MK_CONTROL, false, {3, 5}},
        {"toggle: ctrl with nothing checked takes the row left", true, {}, 1, 4, vcl::mbLeft, MK_CONTROL, false, {1, 4}},
        {"toggle: ctrl on the current row checks it", true, {}, 1, 1, vcl::mbLeft, MK_CONTROL, false, {1}},
        {"toggle: shift", true, {2}, 1, 4, vcl::mbLeft, MK_SHIFT, false, {2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KS_standard_grid* g = grid();
        g->setToggleCheckMode(c.toggle);
        // The emptiness test is needed because an empty set has no first element to read.
        if (!c.before.empty())
            g->SetCheckOnly(*c.before.begin()); // the first one is the anchor
        // The first row is set a second time here, which changes nothing, so the anchor and the
        // count stay right.
        for (int r : c.before)
            g->setChecks(r, true);
        {
            // Alt is not part of a mouse message, so it is held as a key for the length of the
            // block; 0 stands for no key.
            HeldKeys alt({c.alt ? VK_MENU : 0});
            click(g, at(c.col, c.row), c.button, c.keys);
        }
        EXPECT_EQ(checkedRows(g), c.after);
        EXPECT_EQ(g->CheckCount(), static_cast<int>(c.after.size()));
        // The next case puts its grid in the same place, so this one has to go first.
        delete g;
    }
}

// Pressing on row 2 and releasing on row 3 must neither check one of them nor clear row 4, which
// was checked before. The messages are posted by hand because click() uses one point for both.
TEST_F(GridInput, AReleaseOnAnotherRowThanThePressChangesNoChecks)
{
    KS_standard_grid* g = grid();
    g->setChecks(4, true);
    const POINT from = at(0, 2);
    const POINT to = at(0, 3);
    PostMessageW(g->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    PostMessageW(g->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
    pumpMessages();
    EXPECT_EQ(checkedRows(g), std::set<int>{4});
    // After this call the grid remembers no pressed row, which it reports as -1.
    g->NotCheckMouseUp();
    EXPECT_EQ(g->GetMouseDownRow(), -1);
}

// Covers the count, the event for a single row and the event for a range, including calls that
// change nothing and so must raise nothing.
TEST_F(GridInput, CheckOperationsCountEveryBitOnceAndReportWhatChanged)
{
    KS_standard_grid* g = grid();
    int rowEvents = 0;
    g->OnCheckRowChanged = [&](KS_standard_grid*, int, bool) { ++rowEvents; };
    g->setChecks(3, true);
    g->setChecks(3, true);
    EXPECT_EQ(g->CheckCount(), 1);
    EXPECT_EQ(rowEvents, 1) << "the second call changes nothing";
    g->OnCheckChanged = nullptr; // without a range handler every call is still compared
    g->setChecks(3, true);
    g->setChecks(3, false);
    g->setChecks(3, false);
    EXPECT_EQ(g->CheckCount(), 0);
    EXPECT_FALSE(g->IsChecked());

    // A fresh grid, since the first one has lost its range handler. The log has not been read yet,
    // so the next expectation also proves that the single row changes above raised no range event.
    g = grid();
    g->CheckAll();
    EXPECT_EQ(take(), std::vector<std::string>{"range 0..9"}) << "reported from row 0, fixed rows too";
    // Ten rows less the fixed one: the reported range starts at row 0, but row 0 itself stays
    // unchecked.
    EXPECT_EQ(g->CheckCount(), 9);
    EXPECT_FALSE(g->getChecks(0));
    g->ClearChecks();
    EXPECT_EQ(take(), std::vector<std::string>{"range 0..9"});
    g->ClearChecks();
    EXPECT_EQ(take(), std::vector<std::string>{}) << "nothing changed, nothing reported";

    struct UpTo {
        const char* name;
        bool anchorChecked;
        int anchor, end;
        const char* range;
    };
    // The range names the rows that changed, not the rows that are checked. From anchor 5 up to
    // row 2, rows 2 to 5 end up checked; if 5 was checked before, the report is 2..4, otherwise
    // 2..5.
    const UpTo cases[] = {
        {"down to, anchor checked before", true, 5, 2, "range 2..4"},
        {"up to, anchor checked before", true, 2, 5, "range 3..5"},
        {"down to, anchor checked now", false, 5, 2, "range 2..5"},
        {"up to, anchor checked now", false, 2, 5, "range 2..5"},
    };
    for (const UpTo& c : cases) {
        SCOPED_TRACE(c.name);
        g->ClearChecks();
        g->SelectRow(c.anchor); // the last clicked row is the anchor of an empty set
        if (c.anchorChecked)
            g->SetCheckOnly(c.anchor);
        // Throws away what the preparation reported, so that the call under test is seen alone.
        take();
        g->SetCheckUpTo(c.end);
        EXPECT_EQ(take(), std::vector<std::string>{c.range});
        EXPECT_EQ(checkedRows(g).size(), 4u);
        EXPECT_EQ(g->CheckCount(), 4);
        EXPECT_EQ(g->Row(), c.end);
    }
}

// Shows that shrinking the grid really drops the checks of the removed rows, and that a walk over
// the checked rows may remove rows as it goes.
TEST_F(GridInput, CheckBitsFollowTheRowCountAndTheIteratorSurvivesRemovals)
{
    KS_standard_grid* g = grid();
    GridCheckIterator it{0, g};
    g->setRow(4);
    EXPECT_EQ(it.first(), 4) << "nothing checked: the current row";
    EXPECT_EQ(it.next(), -1);

    for (int r : {2, 5, 7})
        g->setChecks(r, true);
    std::vector<int> walked;
    // The walk goes from the highest checked row to the lowest, which is why removal is possible:
    // setRowCount(7) leaves rows 0 to 6, so 5 and 2 are still there to be found. After row 2 the
    // walk must end with -1 and not fall back to the current row.
    for (int r = it.first(); r >= 0; r = it.next()) {
        walked.push_back(r);
        g->setRowCount(r); // the row and everything below it go
    }
    EXPECT_EQ(walked, (std::vector<int>{7, 5, 2}));
    EXPECT_EQ(g->CheckCount(), 0) << "removed rows leave the count";

    g->setRowCount(10);
    EXPECT_EQ(checkedRows(g), std::set<int>{}) << "rows added later start unchecked";
    // Row 8 disappears when the count becomes 8, as rows 0 to 7 remain. Growing again must not
    // bring its old check back.
    g->setChecks(8, true);
    g->setRowCount(8);
    g->setRowCount(10);
    EXPECT_FALSE(g->getChecks(8));
    EXPECT_EQ(g->CheckCount(), 0);
}

TEST_F(GridInput, KeysCheckCopyAndWrapRows)
{
    KS_standard_grid* g = grid();
    {
        HeldKeys ctrl({VK_CONTROL});
        pressKey(g, 'A');
    }
    EXPECT_EQ(g->CheckCount(), 9);
    g->ClearChecks();

    // Shift+Down with nothing checked checks the row being left, 3, and moves on to 4, which stays
    // unchecked.
    g->setRow(3);
    {
        HeldKeys shift({VK_SHIFT});
        pressKey(g, VK_DOWN);
    }
    EXPECT_EQ(checkedRows(g), std::set<int>{3}) << "the row left is checked";
    EXPECT_EQ(g->Row(), 4);

    // Puts the cell's position into its text, so the copied text tells which cell was current.
    describe = [](GridCellData& cell) { cell.text = L"cell " + std::to_wstring(cell.column) + L"," + std::to_wstring(cell.row); };
    {
        HeldKeys ctrl({VK_CONTROL});
        pressKey(g, 'C');
    }
    EXPECT_EQ(vcl::clipboardText(g->Handle()), L"cell 1,4");

    // Column 2 is the last of three and column 0 is fixed, so Right goes from (2, 4) to (1, 5) and
    // Left goes back the same way.
    g->setCol(2);
    pressKey(g, VK_RIGHT);
    EXPECT_EQ(g->Col(), 1);
    EXPECT_EQ(g->Row(), 5) << "right past the last column goes on in the next row";
    pressKey(g, VK_LEFT);
    EXPECT_EQ(g->Col(), 2);
    EXPECT_EQ(g->Row(), 4);
    // With wrapping off, Right in the last column stays in row 4.
    g->ArrowsChangeRow = false;
    pressKey(g, VK_RIGHT);
    EXPECT_EQ(g->Row(), 4);
}

TEST_F(GridInput, CopyingACellNeverThrows)
{
    KS_standard_grid* g = grid();
    describe = [](GridCellData&) { throw std::runtime_error("broken cell"); };
    // Starts as true, so that the false checked below can come only from the call.
    bool copied = true;
    EXPECT_NO_THROW(copied = g->CopyCellToClipboard(1, 2));
    EXPECT_FALSE(copied);
    describe = [](GridCellData& cell) { cell.text = L"Zażółć"; };
    EXPECT_TRUE(g->CopyCellToClipboard(1, 2));
    EXPECT_EQ(vcl::clipboardText(nullptr), L"Zażółć");

    // Another thread holds the clipboard when the copy begins (the cell is
    // described first) and lets it go a moment later: the copy waits for it.
    // The copy tries for a fixed time of its own, so the hold starts with
    // the copy rather than before it.
    HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Both events are manual reset and stay signalled once set, so it does not matter whether the
    // waiting side arrives before or after the signal.
    HANDLE copying = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The same thread opens and closes the clipboard. In between it waits for the copy to begin,
    // with a time limit, so a copy that does not get that far cannot hang the test.
    std::thread holder([opened, copying] {
        OpenClipboard(nullptr);
        SetEvent(opened);
        const bool copyBegan = WaitForSingleObject(copying, testing_waits::kDeadlockCap) == WAIT_OBJECT_0;
        if (copyBegan)
            Sleep(20); // past the copy's first attempt
        CloseClipboard();
    });
    // The copy must not start before the clipboard is held, or it would succeed without having
    // waited.
    EXPECT_EQ(WaitForSingleObject(opened, testing_waits::kDeadlockCap), WAIT_OBJECT_0)
        << "gave up waiting for the other thread to open the clipboard";
    // Runs inside the copy, which makes it the signal that the copy has begun.
    describe = [copying](GridCellData& cell) {
        SetEvent(copying);
        cell.text = L"after the wait";
    };
    EXPECT_TRUE(g->CopyCellToClipboard(1, 2));
    SetEvent(copying); // a copy that never described the cell holds nothing up
    // The thread still uses the event handles, so it must have ended before they are closed.
    holder.join();
    CloseHandle(copying);
    CloseHandle(opened);
    EXPECT_EQ(vcl::clipboardText(nullptr), L"after the wait");
}

// A notch is 120, and a negative delta moves down. Smaller deltas are added up until they make a
// notch, and what is left over is dropped when the direction changes.
TEST_F(GridInput, WheelNotchesMoveRowsAndSmallStepsAddUp)
{
    struct Case {
        const char* name;
        int start;
        std::vector<int> deltas;
        int row;
    };
    // In the turning back case -90 is dropped when 60 arrives, and 60 + 60 makes one notch up,
    // from row 3 to 2. A plain sum would be 30 and move nothing.
    const Case cases[] = {
        {"a notch down", 3, {-120}, 4},
        {"a notch up", 3, {120}, 2},
        {"two notches at once", 3, {-240}, 5},
        {"four small steps make one notch", 3, {-30, -30, -30, -30}, 4},
        {"three small steps make none", 3, {-30, -30, -30}, 3},
        {"turning back starts again", 3, {-90, 60, 60}, 2},
        {"the last row stays", 9, {-120}, 9},
        {"the first data row stays", 1, {120}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new grid for each case, so no part of a notch is carried over from the case before.
        KS_standard_grid* g = grid();
        g->setRow(c.start);
        int how = -1;
        // Attached after setRow, so it records selections made by the wheel and not the one that
        // prepares the start.
        g->OnSelectCellEx = [&](KS_standard_grid*, GridSelectCell& s) { how = s.how; };
        // The delta is a signed 16-bit value in the high word. Going through short to WORD keeps
        // the bits of a negative delta and stops its sign from spreading any further.
        for (int d : c.deltas)
            PostMessageW(g->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(d))), 0);
        pumpMessages();
        EXPECT_EQ(g->Row(), c.row);
        if (c.row != c.start)
            EXPECT_EQ(how, 3) << "selected by the wheel";
        delete g;
    }
}

TEST_F(GridInput, WithWindowsScrollingTheWheelScrollsTheView)
{
    // Switches a static setting that other grids share; the destructor turns it off however the
    // test is left.
    struct WinScrolling {
        WinScrolling() { KS_standard_grid::useWinScrolling = true; }
        ~WinScrolling() { KS_standard_grid::useWinScrolling = false; }
    } scope;
    KS_standard_grid* g = grid(40);
    g->setScrollBars(vcl::ssVertical);
    struct Case {
        int delta;
        int topRow;
    };
    // The cases build on each other, one row for a notch: the top row goes 1, 2, 3, 2, 5, 3.
    const Case cases[] = {{-120, 2}, {-120, 3}, {120, 2}, {-360, 5}, {240, 3}};
    for (const Case& c : cases) {
        PostMessageW(g->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(c.delta))), 0);
        pumpMessages();
        EXPECT_EQ(g->TopRow(), c.topRow) << c.delta;
    }
    EXPECT_EQ(g->Row(), 1) << "the current row stays";
}

// Shift+wheel and the tilt wheel move the columns, as in any Windows list;
// the rows and the current cell stay.
TEST_F(GridInput, ShiftWheelAndTheTiltWheelScrollSideways)
{
    KS_standard_grid* g = grid(40);
    // Twenty columns of 61 pixels are far wider than the grid's 300, so there is room to scroll
    // sideways.
    g->setColCount(20);
    g->setScrollBars(vcl::ssBoth);
    g->UpdateView();
    pumpMessages();
    struct Case {
        const char* name;
        UINT message;
        WPARAM keys;
        int delta;
        int columns; // from the first scrolling column
    };
    // The signs are opposed: a negative delta with Shift moves right, while the tilt wheel moves
    // right on a positive one. The offsets are running totals from the first column: 1, 3, 2, 3,
    // 1.
    const Case cases[] = {
        {"Shift+wheel towards the user", WM_MOUSEWHEEL, MK_SHIFT, -120, 1},
        {"Shift+wheel again", WM_MOUSEWHEEL, MK_SHIFT, -240, 3},
        {"Shift+wheel away", WM_MOUSEWHEEL, MK_SHIFT, 120, 2},
        {"tilted right", WM_MOUSEHWHEEL, 0, 120, 3},
        {"tilted left twice", WM_MOUSEHWHEEL, 0, -240, 1},
    };
    // Read after the columns and scroll bars are in place, so the cases are measured from the
    // final layout.
    const int topRow = g->TopRow();
    const int row = g->Row();
    const int first = g->LeftCol();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PostMessageW(g->Handle(), c.message, MAKEWPARAM(c.keys, static_cast<WORD>(static_cast<short>(c.delta))), 0);
        pumpMessages();
        EXPECT_EQ(g->LeftCol(), first + c.columns);
        EXPECT_EQ(g->TopRow(), topRow);
        EXPECT_EQ(g->Row(), row);
    }
}

// Past 65 535 rows a position no longer fits a scroll message's 16 bits.
TEST_F(GridInput, TheWheelScrollsALongListByItsNotches)
{
    struct WinScrolling {
        WinScrolling() { KS_standard_grid::useWinScrolling = true; }
        ~WinScrolling() { KS_standard_grid::useWinScrolling = false; }
    } scope;
    // Row 69000 cut to 16 bits would be 3464, so a position that passed through a scroll message
    // would be far off and fail the cases below.
    KS_standard_grid* g = grid(70000);
    g->setScrollBars(vcl::ssVertical);
    g->setTopRow(69000);
    // A failed ASSERT leaves the test at once, and the scope object above still resets the static
    // setting.
    ASSERT_EQ(g->TopRow(), 69000);
    struct Case {
        int delta;
        int topRow;
    };
    const Case cases[] = {{-360, 69003}, {240, 69001}, {-120, 69002}, {120, 69001}};
    for (const Case& c : cases) {
        PostMessageW(g->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(c.delta))), 0);
        pumpMessages();
        EXPECT_EQ(g->TopRow(), c.topRow) << c.delta;
    }
    g->setTopRow(3);
    // 600 is five notches up from row 3, more than there is room for.
    PostMessageW(g->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(600))), 0);
    pumpMessages();
    EXPECT_EQ(g->TopRow(), 1) << "stops at the first scrolling row";
}

// invokeCustomEditor does not run the editor on the spot: the handler finishes first, and the
// editor still gets the cell that was asked for, although the click itself is on another one.
TEST_F(GridInput, TheCustomEditorRunsAfterThePostingHandlerReturned)
{
    KS_standard_grid* g = grid();
    describe = [](GridCellData& cell) { cell.text = L"text " + std::to_wstring(cell.row); };
    g->OnCustomEditor = [this](KS_standard_grid*, GridEditorCell& cell) {
        // Narrows the text character by character, which is enough for the plain ASCII text used
        // here.
        log.push_back("editor " + std::to_string(cell.column) + "," + std::to_string(cell.row) + " " +
                      std::string(cell.text.begin(), cell.text.end()));
    };
    g->OnBeforeMouseDown = [this](KS_standard_grid* sender, vcl::TMouseButton, vcl::TShiftState, int, int) {
        // Makes cell (2, 6) the one held by cellData, which the next call then works on.
        sender->GetCellState(2, 6);
        sender->cellData().invokeCustomEditor();
        log.push_back("handler done");
    };
    click(g, at(1, 1));
    EXPECT_EQ(take(), (std::vector<std::string>{"handler done", "editor 2,6 text 6"}));
}

// Column 1 holds a check box in row 2, a link in row 3 and a mail link in row 4; the handlers that
// are set decide which of them answer.
TEST_F(GridInput, CheckBoxAndLinkCellsAnswerPressesAndKeys)
{
    KS_standard_grid* g = grid();
    describe = [](GridCellData& cell) {
        if (cell.column == 1 && cell.row == 2)
            cell.setFlags(gcfCheckbox);
        if (cell.column == 1 && cell.row == 3) {
            cell.setFlags(gcfLink);
            cell.text = L"https://example.org/";
        }
        if (cell.column == 1 && cell.row == 4) {
            cell.setFlags(gcfMailLink);
            cell.text = L"someone@example.org";
        }
    };
    ScriptedUi shell;
    g->OnLinkClick = [this](KS_standard_grid*, const GridCellData&, const std::wstring& link) {
        log.push_back("link " + std::string(link.begin(), link.end()));
    };
    click(g, at(1, 3));
    EXPECT_EQ(take(), std::vector<std::string>{"link https://example.org/"});
    // A mail link goes to the shell with "mailto:" put in front, not to OnLinkClick. The log is
    // not read in between, so the empty log expected further down proves the latter.
    click(g, at(1, 4));
    ASSERT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(shell.opened[0].second, L"mailto:someone@example.org");

    g->OnCheckboxClick = [this](KS_standard_grid*, const GridCellData& cell) {
        log.push_back("box " + std::to_string(cell.row) + " by " + std::to_string(cell.checkButton));
    };
    click(g, at(1, 3));
    EXPECT_EQ(take(), std::vector<std::string>{}) << "with a check-box handler, presses are for check boxes";
    // The right press also makes the cell current, so the space typed next reaches the same check
    // box. The handler sees 3 for the right button and 1 for the space key.
    click(g, at(1, 2), vcl::mbRight);
    typeText(g, L" ");
    EXPECT_EQ(take(), (std::vector<std::string>{"box 2 by 3", "box 2 by 1"}));

    g->setRow(4);
    shell.opened.clear();
    typeText(g, L"\r");
    EXPECT_EQ(shell.opened.size(), 1u) << "Enter opens a mail link when links are handled";
    // Enter depends on OnLinkClick being set even though the mail link does not call it; without
    // the handler the count stays at 1.
    g->OnLinkClick = nullptr;
    typeText(g, L"\r");
    EXPECT_EQ(shell.opened.size(), 1u) << "and only then";
}

// Menu 0 belongs to the data cells, menu 1 to the header and the empty area; a right press decides
// which one PopupMenu returns.
TEST_F(GridInput, PressesRaiseHeaderEventsAndPickThePopupMenu)
{
    testing_controls::SystemMenuCloser closer;
    KS_standard_grid* g = grid(5);
    vcl::TPopupMenu cells(form.get());
    vcl::TPopupMenu head(form.get());
    g->setPopupMenu(0, &cells);
    g->setPopupMenu(1, &head);
    g->OnClickHead = [this](KS_standard_grid*, int col, int row) {
        log.push_back("head " + std::to_string(col) + "," + std::to_string(row));
    };
    g->OnDblClickHead = [this](KS_standard_grid*, int col, int row) {
        log.push_back("dblhead " + std::to_string(col) + "," + std::to_string(row));
    };
    g->OnDblClick = [this](vcl::TComponent*) { log.push_back("dblclick"); };
    click(g, at(2, 0));
    EXPECT_EQ(take(), std::vector<std::string>{"head 2,0"});

    click(g, at(2, 3), vcl::mbRight);
    EXPECT_EQ(g->PopupMenu(), &cells);
    EXPECT_EQ(g->Row(), 3) << "a right press on a data cell makes it current";
    // Five rows of 21 pixels end at 105, so y = 200 is still inside the grid but on no cell.
    click(g, POINT{100, 200}, vcl::mbRight); // below the last row
    EXPECT_EQ(g->PopupMenu(), &head);
    click(g, at(1, 0), vcl::mbRight);
    EXPECT_EQ(g->PopupMenu(), &head);

    const POINT header = at(2, 0);
    const POINT data = at(1, 2);
    // Posts the four messages of a real double click, in which WM_LBUTTONDBLCLK takes the place of
    // the second press. The header gives a head event for each of the two clicks, with the double
    // click event before the second; the data cell gives a single dblclick.
    for (const POINT p : {header, data}) {
        PostMessageW(g->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        PostMessageW(g->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
        PostMessageW(g->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        PostMessageW(g->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
        pumpMessages();
    }
    EXPECT_EQ(take(), (std::vector<std::string>{"head 2,0", "dblhead 2,0", "head 2,0", "dblclick"}));

    // A double click at a header border fits the column instead.
    g->DblClickAdjustColumnSize = true;
    describe = [](GridCellData& cell) {
        if (cell.column == 2)
            cell.text = L"a text much wider than sixty pixels";
    };
    const RECT border = g->CellRect(2, 0);
    // One pixel inside the right edge of column 2 and within the header row, which counts as the
    // border.
    PostMessageW(g->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(border.right - 1, 5));
    PostMessageW(g->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(border.right - 1, 5));
    pumpMessages();
    // The column was 60 wide. The exact width depends on the font, so a lower bound is tested.
    EXPECT_GT(g->ColWidths(2), 100);
    EXPECT_EQ(take(), std::vector<std::string>{"head 2,0"}) << "no header double click";
}

TEST_F(GridInput, FocusRaisesEnterAndExitOnceWithANullSenderAndAnnouncesTheCell)
{
    auto* other = add<vcl::TCustomEdit>(nullptr, RECT{0, 250, 100, 24});
    KS_standard_grid* g = grid();
    g->setRow(3);
    g->setCol(2);
    // Takes the focus away first, so that the SetFocus below is a real change and raises OnEnter.
    other->SetFocus();
    pumpMessages();
    std::vector<vcl::TComponent*> senders;
    g->OnEnter = [&](vcl::TComponent* sender) {
        senders.push_back(sender);
        log.push_back("enter");
    };
    g->OnExit = [&](vcl::TComponent* sender) {
        senders.push_back(sender);
        log.push_back("exit");
    };
    g_winEvents.clear();
    g->SetFocus();
    pumpMessages();
    other->SetFocus();
    pumpMessages();
    EXPECT_EQ(take(), (std::vector<std::string>{"enter", "exit"}));
    EXPECT_EQ(senders, (std::vector<vcl::TComponent*>{nullptr, nullptr}));
    // Gaining the focus announces the current cell; losing it announces nothing.
    ASSERT_EQ(g_winEvents.size(), 1u);
    EXPECT_EQ(g_winEvents[0].event, static_cast<DWORD>(EVENT_OBJECT_FOCUS));
    EXPECT_EQ(g_winEvents[0].object, OBJID_CLIENT);
    // The child id is row * 1000 + column + 1, so row 3 and column 2 give 3003.
    EXPECT_EQ(g_winEvents[0].child, 3 * 1000 + 2 + 1);

    g_winEvents.clear();
    g->SelectRow(5);
    ASSERT_EQ(g_winEvents.size(), 1u) << "not focused: the selection only";
    EXPECT_EQ(g_winEvents[0].event, static_cast<DWORD>(EVENT_OBJECT_SELECTION));
    EXPECT_EQ(g_winEvents[0].child, 5 * 1000 + 2 + 1);
    g->SetFocus();
    // Drops the announcement made by taking the focus, leaving the two that SelectRow makes: the
    // selection first, then the focus.
    g_winEvents.clear();
    g->SelectRow(6);
    ASSERT_EQ(g_winEvents.size(), 2u);
    EXPECT_EQ(g_winEvents[1].event, static_cast<DWORD>(EVENT_OBJECT_FOCUS));
    g->NotifyWinEventsOff = true;
    g_winEvents.clear();
    g->SelectRow(7);
    EXPECT_TRUE(g_winEvents.empty());
}

// `how` tells where a selection came from: 1 for a press and 2 for a key, next to the 3 for the
// wheel tested above. Clearing canSelect in the handler keeps the current row.
TEST_F(GridInput, SelectionEventsCarryHowAndMayRefuse)
{
    KS_standard_grid* g = grid();
    std::vector<std::string> seen;
    bool refuse = false;
    g->OnSelectCellEx = [&](KS_standard_grid*, GridSelectCell& s) {
        seen.push_back(std::to_string(s.oldRow) + "->" + std::to_string(s.newRow) + " how " + std::to_string(s.how));
        s.canSelect = !refuse;
    };
    click(g, at(1, 4));
    pressKey(g, VK_DOWN);
    EXPECT_EQ(seen, (std::vector<std::string>{"1->4 how 1", "4->5 how 2"}));
    refuse = true;
    pressKey(g, VK_DOWN);
    EXPECT_EQ(g->Row(), 5);
    refuse = false;
    // The refused move was recorded too, so the list is emptied before the next step.
    seen.clear();
    // Without this flag set, the test makes no claim about a press on the current cell; with it,
    // the handler is asked although old and new row are both 5.
    g->AlwaysSelectCell = true;
    click(g, at(1, 5));
    EXPECT_EQ(seen, (std::vector<std::string>{"5->5 how 1", "5->5 how 0"}))
        << "a press on the current cell asks once more before the platform's own";
}
