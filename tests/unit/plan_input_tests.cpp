// The schedule chart at work: hit tests, the mouse modes driven by posted
// messages on a real window, keys, wheel and scroll bars, the in-place
// editor, the cell hint, the column dialog and the stored column layout.
#include "Control_fixture.h"
#include "Modal_steps.h"
#include "Poisoned_heap.h"
#include "Scripted_ui.h"

#include "controls/Ks_column_dialog.h"
#include "controls/Ks_plan.h"
#include "platform/vcl/Date_pickers.h"
#include "platform/vcl/Edit.h"
#include "platform/vcl/Work_area.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace KS;
using testing_controls::ControlTest;
using testing_controls::HeldKeys;
using testing_controls::pressKey;
using testing_controls::pumpMessages;
using testing_controls::runInLoop;
using testing_controls::shownSystemDialog;
using testing_controls::StepUntil;
using testing_controls::stopSteps;
using testing_controls::typeText;

// ---- Hit tests, on the bare geometry

// Days of 19 pixels from x = 120 (a table of 100, a margin of 20).
PlanGeometry chartGeometry()
{
    PlanGeometry g;
    g.total = 100;
    g.clientWidth = 600;
    g.clientHeight = 300;
    return g;
}

// The left edge of a day with the days unscrolled: the table's 100, the margin's 20 and 19 for
// each day. Unlike dayToX it is not clamped, so it suits points outside the window as well.
int x(int day) { return 120 + 19 * day; }

// Mode 0 is a hover, 1 a press, which looks at the selected work alone, and 2 a drag, which looks
// at every work from farther away. The cases stand in pairs one pixel apart on each side of a
// threshold.
TEST(PlanHitTest, WorkHitFindsTheNearestEdgeWithinItsThreshold)
{
    const PlanGeometry g = chartGeometry();
    std::vector<TWork> works = {
        TWork{2, 6},             // 76 pixels wide: threshold 20
        TWork{8, 10},            // 38 wide: a third, 12
        TWork{12, 12},           // a milestone: 20
        TWork{14, 20, 0, 1},     // a summary: never an edge
    };
    struct Case {
        int x;
        int mode;
        int selected; // index into works, -1 none
        TWorkEdge edge;
        int work;
    };
    // At x(6) + 21 the next start is only 38 - 21 = 17 pixels away, but that work accepts 38 / 3 =
    // 12, so nothing is hit. While dragging the reach is 60, and at x(6) + 15 the stop at 15
    // pixels beats the start at 23.
    const Case cases[] = {
        {x(2) + 3, 0, -1, weStart, 0},
        {x(6) - 19, 0, -1, weStop, 0},    // 19 < 20
        {x(6) - 20, 0, -1, weInside, 0},  // not below the threshold
        {x(6) + 19, 0, -1, weStop, 0},
        {x(6) + 21, 0, -1, weNone, -1},   // the next start is nearer, but too far for a short work
        {x(8) + 11, 0, -1, weStart, 1},
        {x(8) + 12, 0, -1, weInside, 1},  // a third of 38 is 12
        {x(12) + 19, 0, -1, weStart, 2},  // the milestone's start wins the tie with its stop
        {x(14) + 1, 0, -1, weInside, 3},  // summary: inside, not an edge
        {x(14) - 1, 0, -1, weNone, -1},
        {x(6) + 15, 2, -1, weStop, 0},    // dragging: every work, and 60
        {x(2) + 1, 1, -1, weNone, -1},    // pressing: only the selected work counts
        {x(2) + 1, 1, 1, weNone, -1},
        {x(9), 1, 1, weInside, 1},
        {x(10) - 1, 1, 1, weStop, 1},
    };
    for (const Case& c : cases) {
        // The selected work is passed as a pointer into the same vector, so the vector must not
        // grow between the calls.
        const WorkHit hit = workHitAt(g, works, c.selected < 0 ? nullptr : &works[static_cast<size_t>(c.selected)],
                                      c.x, c.mode);
        EXPECT_EQ(hit.edge, c.edge) << "x " << c.x << " mode " << c.mode;
        // A case without an expected work checks the edge alone; what the hit holds as its work is
        // then left open.
        if (c.work >= 0)
            EXPECT_EQ(hit.work, &works[static_cast<size_t>(c.work)]) << "x " << c.x;
    }
    // The drag threshold on a lone work.
    std::vector<TWork> lone = {TWork{2, 10}};
    // This work is 8 * 19 = 152 pixels wide, so neither the third of its width nor a neighbour
    // limits the reach: 60 while dragging and 20 otherwise, both exclusive.
    EXPECT_EQ(workHitAt(g, lone, nullptr, x(10) + 59, 2).edge, weStop);
    EXPECT_EQ(workHitAt(g, lone, nullptr, x(10) + 60, 2).edge, weNone);
    EXPECT_EQ(workHitAt(g, lone, nullptr, x(10) + 20, 0).edge, weNone);
    EXPECT_EQ(workHitAt(g, lone, nullptr, x(10) + 19, 0).edge, weStop);
}

TEST(PlanHitTest, WorkAtGivesTheSelectedWorkAndMilestonesMoreRoom)
{
    const PlanGeometry g = chartGeometry();
    std::vector<TWork> works = {TWork{2, 6}, TWork{12, 12}};
    // An ordinary work takes one pixel before its bar, the selected one 19. The milestone's 2 + 12
    // = 14 is exclusive as well, so 13 still hits and 14 does not.
    EXPECT_EQ(workAtX(g, works, nullptr, x(2) - 1), &works[0]);
    EXPECT_EQ(workAtX(g, works, nullptr, x(2) - 2), nullptr);
    EXPECT_EQ(workAtX(g, works, &works[0], x(2) - 19), &works[0]);
    EXPECT_EQ(workAtX(g, works, &works[0], x(6) + 20), nullptr);
    EXPECT_EQ(workAtX(g, works, nullptr, x(12) - 13), &works[1]); // 2 + half a row
    EXPECT_EQ(workAtX(g, works, nullptr, x(12) - 14), nullptr);
}

TEST(PlanHitTest, HeaderBordersResizeTheColumnLeftOfThem)
{
    // 0: 0-60, 1: hidden, 2: 60-100, 3: 100-150.
    const std::vector<ColumnSpan> spans = {{0, 60, true}, {60, 30, false}, {60, 40, true}, {100, 50, true}};
    struct Case {
        int col, x, resized;
    };
    // A border answers up to 7 pixels on either side: 60 - 53 = 7 is taken and 52 is not, 67 is
    // taken and 68 is not. On the left border of a column the one to resize is the nearest visible
    // column before it, and the first column has none, hence -1.
    const Case cases[] = {
        {0, 3, -1},   // the table's own left edge
        {0, 30, -1},
        {0, 53, 0},   // its right border
        {0, 52, -1},
        {2, 67, 0},   // the left border of 2: the previous visible column, not the hidden one
        {2, 68, -1},
        {2, 95, 2},
        {3, 104, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resizedColumnAt(spans, c.col, c.x), c.resized) << "col " << c.col << " x " << c.x;
}

// ---- The chart in a window

constexpr int kHeader = 20; // a y inside the column header

// Two table columns (text 0-60, number 60-100) and a check column made on
// demand; days of 19 pixels from x = 120; rows of 24 from y = 50.
class PlanInput : public ControlTest {
protected:
    // The base class comes first, as add() needs the form it makes. The handlers are set before
    // build(), because setting the root already asks them for the works, and a later handler would
    // find rows filled without it.
    void SetUp() override
    {
        ControlTest::SetUp();
        plan = add<TPlan>(nullptr, RECT{0, 0, 380, 260});
        TColumn& name = plan->Columns().add();
        name.setCaption(L"Name");
        name.setWidth(60);
        name.Editor = etText;
        TColumn& count = plan->Columns().add();
        count.setCaption(L"Count");
        count.setWidth(40);
        count.Editor = etNumber;
        // With no fixed columns both table columns scroll, so the key tests can reach the first
        // one as well.
        plan->Columns().FixedCount = 0;
        // Leaves room to scroll to the right; the days in view would otherwise be the whole range
        // and Position could not move.
        plan->Days.setMax(1000);
        // One work in each of the first four rows: an ordinary one on days 2 to 6, another on days
        // 8 to 12, a summary (the fourth value is 1) and a milestone on day 4. The last value is
        // the id that links and moves are recorded by.
        works = {{TWork{2, 6, 0x20A020, 0, 1}}, {TWork{8, 12, 0x20A020, 0, 2}}, {TWork{2, 6, 0x20A020, 1, 3}},
                 {TWork{4, 4, 0, 0, 4}}};
        // Rows past the list get no work. With five rows that leaves row 4 empty, which the link
        // test uses as a target without ends.
        plan->OnGetWorks = [this](TPlan*, TRow& row) {
            const size_t i = static_cast<size_t>(row.index);
            if (i < works.size())
                row.works = works[i];
        };
        // Column types overrule the text set first: a number cell shows ten times its row index
        // and a check cell is on in odd rows. The data never change after an accepted edit, so a
        // cell opened again shows the same value.
        plan->OnCellSetData = [this](TPlan*, TCell& cell) {
            cell.text = cellText ? cellText(cell) : L"Row " + std::to_wstring(cell.row->index);
            if (cell.column->Editor == etNumber)
                cell.text = std::to_wstring(cell.row->index * 10);
            if (cell.column->Editor == etBool)
                cell.checked = cell.row->index % 2 == 1;
            cell.disabled = cell.row->index == disabledRow;
        };
        plan->OnSetLink = [this](TPlan*, TWork& a, TLinkType ta, TWork& b, TLinkType tb) {
            setLinks.push_back({a.id, ta, b.id, tb});
        };
        plan->OnMoveWork = [this](TPlan*, TWork& work, int offset) { moves.push_back({work.id, offset}); };
        // The value is recorded before the answer, so a refused one counts in exits too. That lets
        // a test tell how many times it was asked.
        plan->OnEditorExit = [this](TPlan*, TRow& row, TColumn& col, const TEditorValue& value) {
            exits.push_back({row.index, col.index(), value});
            return acceptEdits;
        };
        plan->OnEditorLost = [this](TPlan*, const TLostEdit& edit) { lost.push_back(edit); };
        build(5);
    }

    // Makes one expanded root with count - 1 children, hence count rows. The old tree is destroyed
    // by the assignment, before the chart is given the new root, so this also relies on a rebuild
    // that does not read the old nodes.
    void build(int count)
    {
        root = std::make_unique<Smp_Tree>();
        auto* top = new Smp_Node_Ex;
        top->setExpanded(true);
        root->addRoot(top);
        for (int i = 1; i < count; ++i)
            top->appendChild(new Smp_Node_Ex);
        plan->setRoot(top);
        pumpMessages();
    }

    // Messages go through the queue and are handled before the call returns, together with those
    // the chart posts meanwhile. The next line of a test therefore sees the finished state.
    // Coordinates are those of the client area.
    void post(UINT message, int px, int py, WPARAM keys = 0)
    {
        PostMessageW(plan->Handle(), message, keys, MAKELPARAM(px, py));
        pumpMessages();
    }
    void press(int px, int py) { post(WM_LBUTTONDOWN, px, py, MK_LBUTTON); }
    // A move with the button held. hover() sends the same message without it, and the chart treats
    // the two differently: one carries on a drag, the other only looks for what lies under the
    // mouse.
    void drag(int px, int py) { post(WM_MOUSEMOVE, px, py, MK_LBUTTON); }
    void release(int px, int py) { post(WM_LBUTTONUP, px, py); }
    void hover(int px, int py) { post(WM_MOUSEMOVE, px, py); }
    void click(int px, int py)
    {
        press(px, py);
        release(px, py);
    }
    // Both halves are needed, since a menu may open at either; a press alone would also leave the
    // button down for the next step.
    void rightClick(int px, int py)
    {
        post(WM_RBUTTONDOWN, px, py, MK_RBUTTON);
        post(WM_RBUTTONUP, px, py);
    }
    // The turn travels in the high word as a signed 16-bit number. The cast to short and then to
    // WORD keeps the bits of a negative one: -30 becomes 0xFFE2 and is read as -30 again.
    void wheel(int delta) { post(WM_MOUSEWHEEL, 0, 0, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta)))); }

    // The middle of a row as long as the rows are not scrolled: row 1 is 50 + 24 + 12 = 86. After
    // a scroll the same y meets another row.
    static int y(int row) { return 50 + 24 * row + 12; }
    // Goes by the place in the order, not by the ID, so after a move the same number gives another
    // column. A test that moves columns keeps pointers or IDs instead.
    TColumn& column(int i) { return plan->Columns()[i]; }
    TColumn& addCheckColumn()
    {
        // The third column widens the table to 130 and pushes the days 30 pixels to the right, so
        // x() does not fit a chart with this column.
        TColumn& check = plan->Columns().add();
        check.setCaption(L"Done");
        check.setWidth(30); // 100-130: the days start at 150
        check.Editor = etBool;
        return check;
    }

    struct SetLink {
        int first;
        TLinkType firstType;
        int second;
        TLinkType secondType;
        bool operator==(const SetLink& o) const
        {
            return first == o.first && firstType == o.firstType && second == o.second && secondType == o.secondType;
        }
    };
    struct Exit {
        int row;
        int col;
        TEditorValue value;
    };

    // The tests tell what the mouse is doing by plan->mouseMode: 0 nothing, 1 drawing a link, 2
    // moving a work, 3 resizing a column, 4 moving a column, 5 hovering over a day in the header,
    // 6 panning the days.
    TPlan* plan = nullptr;
    // Owned here and not by the chart, which gets just the root node. The tree has to stay as long
    // as rows built from it are in use.
    std::unique_ptr<Smp_Tree> root;
    std::vector<std::vector<TWork>> works;
    std::vector<SetLink> setLinks;
    std::vector<std::pair<int, int>> moves;
    std::vector<Exit> exits;
    std::vector<TLostEdit> lost;
    // What the owner answers when a value is offered: true stores it and closes the editor, false
    // refuses it and keeps the editor open.
    bool acceptEdits = true;
    int disabledRow = -1;
    // Replaces the default "Row n" text when a test sets it; a number column still overrules it.
    std::function<std::wstring(const TCell&)> cellText;
};

TEST_F(PlanInput, LinkButtonsHoldTheirLeftAndTopEdgesOnly)
{
    // Link buttons come from painting the highlighted links with an image.
    auto* images = new vcl::TImageList(form.get());
    // The image must have a size and an index of its own, as a link button takes its rectangle
    // from painting. All pixels are transparent, since only the place of the button matters here.
    images->Width = images->Height = 10;
    uint32_t pixels[100] = {};
    images->addPremultiplied(pixels, 10, 10);
    plan->setImages(images);
    plan->setImageIndex(iiLink, 0);
    // Set after SetUp() has already built the rows, so the chart has not asked it yet. The second
    // build() below is what brings the link in.
    plan->OnGetLinks = [](TPlan* sender, TLinks& links) {
        TLink& link = links.add();
        link.plan = sender;
        link.type1 = ltStop;
        link.day1 = 6;
        link.row1 = 0;
        link.work1 = &sender->Rows[0]->works[0];
        link.type2 = ltStart;
        link.day2 = 8;
        link.row2 = 1;
        link.work2 = &sender->Rows[1]->works[0];
        link.span = 2;
    };
    build(5);
    // The button belongs to a highlighted link, and a link is highlighted by selecting a work at
    // one of its ends.
    plan->selectWork(&plan->Rows[0]->works[0]);
    // The list of buttons is filled while the chart paints. Without this rendering it would be
    // empty and the next line would fail.
    testing_controls::Rendered painted(plan->Handle(), plan->ClientWidth(), plan->ClientHeight());
    ASSERT_EQ(plan->LinkButtons().size(), 1u);
    const RECT r = plan->LinkButtons()[0].rect;
    TLink* link = &plan->Links[0];
    EXPECT_EQ(plan->linkButtonAt(r.left, r.top), link);
    // The rectangle is half open, as Windows rectangles are: left and top belong to it, right and
    // bottom do not. Two buttons side by side thus never claim the same pixel.
    EXPECT_EQ(plan->linkButtonAt(r.right - 1, r.bottom - 1), link);
    EXPECT_EQ(plan->linkButtonAt(r.right, r.top), nullptr);
    EXPECT_EQ(plan->linkButtonAt(r.left, r.bottom), nullptr);
    EXPECT_EQ(plan->linkButtonAt(r.left - 1, r.top), nullptr);

    // Over it the hand shows; a press with a link menu opens that menu on the link.
    hover(r.left + 1, r.top + 1);
    EXPECT_EQ(plan->Cursor(), vcl::crHandPoint);
    vcl::TPopupMenu menu(form.get());
    int popups = 0;
    menu.OnPopup = [&](vcl::TComponent*) { ++popups; };
    plan->setPopup(piLink, &menu);
    press(r.left + 1, r.top + 1);
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(plan->clickedLink(), link);
    // The press was spent on the menu, so no drag may be left over that the release below would
    // finish.
    EXPECT_EQ(plan->mouseMode, 0);
    release(r.left + 1, r.top + 1);
}

TEST_F(PlanInput, AFirstPressOnAWorkEndMovesItTheNextDrawsALink)
{
    // Two pixels inside the stop of the first work, well within the reach of its edge. The same
    // point is pressed twice, and only the selection made by the first press changes what the
    // second one does.
    press(x(6) - 2, y(0));
    EXPECT_EQ(plan->selectedWork(), &plan->Rows[0]->works[0]);
    EXPECT_EQ(plan->mouseMode, 2) << "a press that selects the work starts a move, even at its end";
    release(x(6) - 2, y(0));
    EXPECT_TRUE(moves.empty()) << "released where it was taken";
    EXPECT_EQ(plan->mouseMode, 0);

    press(x(6) - 2, y(0));
    EXPECT_EQ(plan->mouseMode, 1);
    // The mouse is 2 pixels past the start of the other work, and the drag takes that work's day
    // instead of its own position. The recorded link runs from the stop of work 1 to the start of
    // work 2.
    drag(x(8) + 2, y(1));
    EXPECT_TRUE(plan->drag.dropValid);
    EXPECT_EQ(plan->drag.day, 8) << "snapped to the target's start";
    release(x(8) + 2, y(1));
    ASSERT_EQ(setLinks.size(), 1u);
    EXPECT_TRUE((setLinks[0] == SetLink{1, ltStop, 2, ltStart}));
    EXPECT_EQ(plan->mouseMode, 0);

    // Back onto the work it started from, and onto no end at all: nothing.
    press(x(6) - 2, y(0));
    drag(x(2) + 1, y(0));
    release(x(2) + 1, y(0));
    // The work is still selected after the attempt before, so this press starts a link again at
    // once. Nothing has to be reset between the two.
    press(x(6) - 2, y(0));
    drag(x(9), y(4)); // a row without works
    EXPECT_FALSE(plan->drag.dropValid);
    release(x(9), y(4));
    EXPECT_EQ(setLinks.size(), 1u);
}

TEST_F(PlanInput, ASummaryWorkMovesButNeverLinksNorShowsAHandAtItsEnds)
{
    // A full click first, so that the summary is already selected. An ordinary work would start a
    // link at the next press on its end, and the test shows that this one does not.
    click(x(6) - 2, y(2));
    hover(x(6) - 2, y(2));
    EXPECT_EQ(plan->Cursor(), vcl::crSizeWE);
    press(x(6) - 2, y(2));
    EXPECT_EQ(plan->mouseMode, 2) << "its end is inside, not an edge";
    // 38 pixels are two days of 19. The offset counts whole days, and the owner receives it
    // together with the id of the work, 3.
    drag(x(6) - 2 + 38, y(2));
    EXPECT_EQ(plan->drag.offset, 2);
    release(x(6) - 2 + 38, y(2));
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], std::make_pair(3, 2));
    EXPECT_TRUE(setLinks.empty());

    // An ordinary work's end shows the hand, and the control answers
    // WM_SETCURSOR with it.
    click(x(4), y(0));
    hover(x(6) - 2, y(0));
    EXPECT_EQ(plan->Cursor(), vcl::crHandPoint);
    // Windows asks the window for its cursor before showing it. A true answer says that the
    // control has set the cursor itself; otherwise the default handling would replace the hand by
    // the arrow of the window class.
    EXPECT_TRUE(SendMessageW(plan->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(plan->Handle()),
                             MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
    // Ten pixels past day 12 in row 0 there is no work, so the cursor has to fall back. It must
    // also change in the header, where x = 59 is one pixel left of the first column's border.
    hover(x(12) + 10, y(0));
    EXPECT_EQ(plan->Cursor(), vcl::crDefault);
    hover(59, kHeader);
    EXPECT_EQ(plan->Cursor(), vcl::crHSplit);
}

TEST_F(PlanInput, AResizeStopsAtTheMinimumAndRecalculatesTheDays)
{
    // The table's left edge starts no resize (released off the chooser
    // button under it, so that no dialog opens).
    press(3, kHeader);
    EXPECT_EQ(plan->mouseMode, 0);
    release(30, kHeader);

    const int lastBefore = plan->Days.Last;
    // The press is 3 pixels left of the border at 60. Dragged to 5, the column would be 5 + 3 = 8
    // wide and is held at 15.
    press(57, kHeader); // the first column's right border
    ASSERT_EQ(plan->mouseMode, 3);
    drag(5, kHeader);
    release(5, kHeader);
    EXPECT_EQ(column(0).Width(), 15);
    // 15 + 40 = 55, so the chart gains 45 pixels, more than two days of 19. A resize that changed
    // the columns but not the range of days would leave the last day where it was.
    EXPECT_EQ(plan->Columns().total, 55);
    EXPECT_GT(plan->Days.Last, lastBefore) << "the freed room shows more days";

    // The second column now lies from 15 to 55, and 35 is out of reach of both borders. One pixel
    // of movement is also too little to begin moving the column.
    press(35, kHeader); // in the second column, away from its borders
    EXPECT_EQ(plan->mouseMode, 0);
    drag(36, kHeader);
    release(36, kHeader);
    EXPECT_EQ(column(1).Width(), 40);
}

TEST_F(PlanInput, ALeftBorderResizesThePreviousVisibleColumn)
{
    TColumn& third = plan->Columns().add();
    third.setWidth(50);
    // With the middle column hidden its neighbours meet at x = 60. The press at 64 is in the third
    // column, yet the border under it belongs to the first.
    column(1).setVisible(false); // 0: 0-60, 2: 60-110
    press(64, kHeader);
    ASSERT_EQ(plan->mouseMode, 3);
    // The width follows the distance dragged, not the mouse itself: 60 + (84 - 64) = 80. Setting
    // it to the mouse position would make the column jump by the 4 pixels of the grab.
    drag(84, kHeader);
    release(84, kHeader);
    EXPECT_EQ(column(0).Width(), 80) << "grabbed 5 px right of its border line at 59";
    EXPECT_EQ(column(1).Width(), 40) << "the hidden column is left alone";
    EXPECT_EQ(third.Width(), 50);
}

TEST_F(PlanInput, AHeaderDragMovesAColumn)
{
    // The columns are held by pointer, since after the drag column(0) and column(1) name each
    // other's former place.
    TColumn* first = &column(0);
    TColumn* second = &column(1);
    press(30, kHeader);
    // Six pixels are still taken for an unsteady click, fifteen start the move. Without the
    // threshold a plain click on a caption could move its column.
    drag(36, kHeader);
    EXPECT_EQ(plan->mouseMode, 0) << "not yet 8 pixels";
    drag(45, kHeader);
    ASSERT_EQ(plan->mouseMode, 4);
    // x = 80 lies in the second column, which reaches from 60 to 100. The dragged column comes
    // from the left, so it goes behind the target and the line stands at its right side.
    drag(80, kHeader);
    EXPECT_EQ(plan->drag.lineX, 100) << "after the target, as the column moves right";
    release(80, kHeader);
    EXPECT_EQ(&column(0), second);
    EXPECT_EQ(&column(1), first);
    EXPECT_EQ(first->Left, 40);
}

TEST_F(PlanInput, EscCancelsAMoveAndStopsTheAutoScroll)
{
    press(x(4), y(0)); // selects and starts a move
    drag(x(4) + 40, y(0));
    ASSERT_NE(plan->drag.offset, 0);
    typeText(plan, L"\x1b");
    EXPECT_EQ(plan->mouseMode, 0);
    // The button is still down when Esc cancels the move, so the release comes later. It must find
    // no drag to finish and report nothing.
    release(x(4) + 40, y(0));
    EXPECT_TRUE(moves.empty());

    // The cancelled press had already selected the work, so a press on its end now draws a link,
    // and a link drag is the one that scrolls by itself here.
    press(x(6) - 2, y(0)); // now a link
    ASSERT_EQ(plan->mouseMode, 1);
    // 20 pixels from the right side of the chart, near enough to start the timer. If Esc ended the
    // mode but left the timer running, the days would keep moving with no drag.
    drag(360, y(0));
    ASSERT_NE(plan->autoScrollTimer(), nullptr);
    typeText(plan, L"\x1b");
    EXPECT_EQ(plan->autoScrollTimer(), nullptr) << "no scrolling after the drag ended";
    release(360, y(0));
    EXPECT_TRUE(setLinks.empty());
}

TEST_F(PlanInput, ALinkDragHeldNearTheRightEdgeScrollsOnTimerTicks)
{
    click(x(4), y(0));
    press(x(6) - 2, y(0));
    ASSERT_EQ(plan->mouseMode, 1);
    drag(300, y(0));
    EXPECT_EQ(plan->autoScrollTimer(), nullptr) << "70 pixels from the edge";
    drag(360, y(0));
    // The pointer is read again after each step that may stop the timer, because the chart gives
    // null while no scrolling is wanted.
    vcl::TTimer* timer = plan->autoScrollTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->Interval(), 100u);
    for (int tick = 0; tick < 2; ++tick) {
        const int before = plan->Days.Position;
        // The extra 9 pixels are half a day, so the day is rounded to the nearest border instead
        // of down to the day under the mouse.
        const int day = plan->dayAt(360 + 9); // under the mouse, before the scroll
        // The tick is sent by hand, so the test neither waits for the interval nor depends on how
        // many real ticks have come.
        SendMessageW(timer->Handle(), WM_TIMER, vcl::TTimer::kTimerId, 0);
        EXPECT_EQ(plan->Days.Position, before + 1);
        EXPECT_EQ(plan->drag.day, day);
    }
    // At 360 the interval is 100 ms, ten pixels further 10 ms. Back at 250 the mouse is far from
    // the edge and the timer has to go although the button is still held.
    drag(370, y(0));
    EXPECT_EQ(plan->autoScrollTimer()->Interval(), 10u) << "nearer the edge, faster; never below 10 ms";
    drag(250, y(0));
    EXPECT_EQ(plan->autoScrollTimer(), nullptr);
    release(250, y(0));
}

TEST_F(PlanInput, ALeftDragOnTheEmptyChartPansTheDays)
{
    // The five rows end at 50 + 5 * 24 = 170, so y = 200 is below them all and there is no row or
    // work to take the press.
    press(250, 200);
    ASSERT_EQ(plan->mouseMode, 6);
    drag(212, 200); // two days to the left
    EXPECT_EQ(plan->Days.Position, 4);
    release(212, 200);
    EXPECT_EQ(plan->mouseMode, 0);
}

TEST_F(PlanInput, ATreeSignFoldsTheNodeAndRebuilds)
{
    column(0).setDrawTree(true);
    // Collects the nodes the chart reports, to check that one click gives one event and that it
    // names the root.
    std::vector<Smp_Node_Ex*> signs;
    plan->OnTreeSign = [&](TPlan*, Smp_Node_Ex* node) { signs.push_back(node); };
    click(30, y(0)); // beside the sign: only selects
    ASSERT_EQ(plan->Rows.count(), 5);
    // The sign stands at the left of the tree column. Folding the root leaves it as the only row;
    // the same click again brings back all five, so a folded node must keep its children.
    click(8, y(0));
    EXPECT_EQ(plan->Rows.count(), 1);
    ASSERT_EQ(signs.size(), 1u);
    EXPECT_EQ(signs[0], plan->Root);
    EXPECT_FALSE(plan->Root->isExpanded());
    // The cell was selected by the click beside the sign, and a second click on a selected cell
    // would open its editor. The sign has to take the click first.
    EXPECT_EQ(plan->activeEditor(), nullptr) << "a sign click opens no editor";
    click(8, y(0));
    EXPECT_EQ(plan->Rows.count(), 5);
}

TEST_F(PlanInput, TheDayHeaderShowsAHoverBalloonUntilTheMouseLeavesIt)
{
    hover(x(5) + 3, 40);
    ASSERT_EQ(plan->mouseMode, 5);
    EXPECT_EQ(plan->Cursor(), vcl::crHandPoint);
    EXPECT_EQ(plan->headerHoverDay, 5);
    EXPECT_EQ(plan->headerHoverText, dayNumberLabel(5));
    // The days are in the lower half of the header. Moving along it changes the day without
    // leaving the mode, and going up to y = 10 ends it.
    hover(x(7) + 3, 40);
    EXPECT_EQ(plan->headerHoverDay, 7);
    hover(x(7) + 3, 10); // the upper half of the header
    EXPECT_EQ(plan->mouseMode, 0);
    hover(x(5) + 3, 40);
    ASSERT_EQ(plan->mouseMode, 5);
    // A turn of the wheel changes what is under a mouse that does not move, so the balloon must
    // not wait for the next mouse move to go.
    wheel(120);
    EXPECT_EQ(plan->mouseMode, 0);
}

TEST_F(PlanInput, KeysMoveTheSelection)
{
    // Twelve rows are more than fit, so that a page key stops inside the list in some cases and at
    // its ends in others.
    build(12);
    ASSERT_EQ(plan->Rows.Last - plan->Rows.Position - 1, 6) << "the page the table assumes";
    struct Case {
        int from;
        WORD key;
        int to;
    };
    // With a page of 6, Page Down takes row 2 to 8, and from 9 it would reach 15 and is held at
    // 11. Page Up from 5 would give -1 and is held at 0.
    const Case cases[] = {
        {5, VK_PRIOR, 0}, {0, VK_PRIOR, 0}, {2, VK_NEXT, 8}, {9, VK_NEXT, 11}, {3, VK_END, 11},
        {6, VK_HOME, 0},  {4, VK_UP, 3},    {0, VK_UP, 0},   {4, VK_DOWN, 5},  {11, VK_DOWN, 11},
    };
    for (const Case& c : cases) {
        // Every case starts from the top again. Selecting a row may scroll it into view, and a
        // different position left by one case could change the page of the next.
        plan->Rows.scroll(SB_THUMBTRACK, 0);
        plan->selectCell(plan->Rows[static_cast<size_t>(c.from)], &column(1));
        plan->selectWork(nullptr);
        pressKey(plan, c.key);
        ASSERT_NE(plan->selectedRow(), nullptr);
        EXPECT_EQ(plan->selectedRow()->index, c.to) << "from " << c.from << " key " << c.key;
        EXPECT_EQ(plan->selectedColumn(), &column(1));
    }

    plan->selectCell(plan->Rows[0], &column(1));
    plan->selectWork(&plan->Rows[0]->works[0]);
    pressKey(plan, VK_LEFT);
    EXPECT_EQ(plan->selectedColumn(), &column(0));
    EXPECT_EQ(plan->selectedWork(), nullptr) << "Left leaves the chart";
    pressKey(plan, VK_LEFT);
    EXPECT_EQ(plan->selectedColumn(), &column(0)) << "nothing further left: the first column";
    // A null column with a row selected stands for the chart beside the table. Left from there
    // enters the table at its last column, and Right from the last column leads back, to a null
    // column and the first work of the row.
    plan->selectCell(plan->Rows[0], nullptr);
    pressKey(plan, VK_LEFT);
    EXPECT_EQ(plan->selectedColumn(), &column(1)) << "from the chart: the last column";
    pressKey(plan, VK_RIGHT);
    EXPECT_EQ(plan->selectedColumn(), nullptr);
    EXPECT_EQ(plan->selectedWork(), &plan->Rows[0]->works[0]) << "Right past the table: the row's first work";
}

TEST_F(PlanInput, TheWheelMovesTheSelectionAndCommitsTheEditor)
{
    // The first click selects the cell and the second opens its editor. This pair comes back in
    // many tests below; one click on a cell not yet selected opens nothing.
    click(30, y(3));
    click(30, y(3));
    ASSERT_EQ(plan->activeEditor(), plan->textEditor());
    plan->textEditor()->setText(L"Edited");
    // The wheel moves the selection from row 3 to row 2, and the value has to be stored under row
    // 3 first. Moving before the commit could hand it to the wrong row.
    wheel(120);
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].row, 3);
    EXPECT_EQ(exits[0].value.text, L"Edited");
    EXPECT_EQ(plan->activeEditor(), nullptr);
    EXPECT_EQ(plan->selectedRow()->index, 2);

    // Precise wheels: four turns of 30 make one notch.
    for (int i = 0; i < 3; ++i)
        wheel(-30);
    // Three turns of 30 make 90, short of the 120 of one notch. They have to be kept and added up,
    // or a precise wheel would never move anything.
    EXPECT_EQ(plan->selectedRow()->index, 2);
    wheel(-30);
    EXPECT_EQ(plan->selectedRow()->index, 3);

    // With Ctrl the days scroll by one step.
    plan->Days.Step = 7;
    // The position has to be at least one step from the start, or the turn back by 7 would be cut
    // at 0 and prove nothing.
    plan->Days.scroll(SB_THUMBTRACK, 21);
    const int position = plan->Days.Position;
    ASSERT_GE(position, 7);
    {
        // The key is held only within this block, so the checks and turns after it run without
        // Ctrl.
        HeldKeys ctrl({VK_CONTROL});
        wheel(120);
    }
    EXPECT_EQ(plan->Days.Position, position - 7);
    EXPECT_EQ(plan->selectedRow()->index, 3);

    // A static member, shared by all charts. It is set back right after the turn, before the
    // checks, so that no other test inherits it.
    TPlan::WheelScrollsRows = true;
    build(20);
    const TRow* selected = plan->selectedRow();
    // Two notches away from the top scroll the rows by two and leave the selection alone. The row
    // is compared by pointer, which works because nothing rebuilds the rows in between.
    wheel(-240);
    TPlan::WheelScrollsRows = false;
    EXPECT_EQ(plan->Rows.Position, 2);
    EXPECT_EQ(plan->selectedRow(), selected);
}

// The wheel turned over the open editor (where the pointer is, or where
// Windows sends it with the focus) works as over the chart.
TEST_F(PlanInput, TheWheelOverTheOpenEditorWorksAsOverTheChart)
{
    click(30, y(3));
    click(30, y(3));
    ASSERT_EQ(plan->activeEditor(), plan->textEditor());
    plan->textEditor()->setText(L"Edited");
    // Posted to the editor's own window and not to the chart, so it is the editor that has to pass
    // the turn on.
    PostMessageW(plan->textEditor()->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    pumpMessages();
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].row, 3);
    EXPECT_EQ(exits[0].value.text, L"Edited");
    EXPECT_EQ(plan->activeEditor(), nullptr);
    EXPECT_EQ(plan->selectedRow()->index, 2);
}

// Shift+wheel and the tilt wheel move the days, as Ctrl+wheel does; the
// selected row stays.
TEST_F(PlanInput, ShiftWheelAndTheTiltWheelScrollTheDays)
{
    plan->Days.Step = 7;
    // The cases go at most one step below the start and two above it. Beginning two steps in keeps
    // the lower end from cutting them.
    plan->Days.scroll(SB_THUMBTRACK, 28);
    const int start = plan->Days.Position;
    ASSERT_GE(start, 14);
    plan->selectCell(plan->Rows[3], &column(1));
    struct Case {
        const char* name;
        UINT message;
        bool shift;
        int delta;
        int days; // steps from the start
    };
    // The cases build on one another: the position goes on from where the one before left it. From
    // the start it goes one step back, two forward and one more by tilting. The first half notch
    // to the left changes nothing and the second completes it.
    const Case cases[] = {
        {"Shift+wheel away from the user", WM_MOUSEWHEEL, true, 120, -1},
        {"Shift+wheel towards the user", WM_MOUSEWHEEL, true, -240, 1},
        {"tilted right", WM_MOUSEHWHEEL, false, 120, 2},
        {"tilted left in small steps", WM_MOUSEHWHEEL, false, -60, 2},
        {"and one more", WM_MOUSEHWHEEL, false, -60, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::optional<HeldKeys> shift;
            if (c.shift)
                shift.emplace(std::initializer_list<int>{VK_SHIFT});
            // Shift is given both ways, as a held key and as a flag in the message, as a real turn
            // of the wheel would carry it.
            post(c.message, 0, 0, MAKEWPARAM(c.shift ? MK_SHIFT : 0, static_cast<WORD>(static_cast<short>(c.delta))));
        }
        EXPECT_EQ(plan->Days.Position, start + c.days * 7);
        EXPECT_EQ(plan->selectedRow()->index, 3);
    }
}

TEST_F(PlanInput, PageKeysMoveARowWhenLessThanTwoRowsShow)
{
    // Client heights (the frame takes 2) with one row, and one and a part, in view.
    for (const int height : {50 + 24 + 2, 50 + 24 + 12 + 2}) {
        plan->setBounds(0, 0, 380, height);
        pumpMessages();
        ASSERT_LE(plan->Rows.Last - plan->Rows.Position, 1) << height;
        plan->selectCell(plan->Rows[3], &column(1));
        // The page is the number of rows in view less one, which here would be 0 and leave the key
        // without effect. It has to be at least one row: 3 to 4, then twice up to 2.
        pressKey(plan, VK_NEXT);
        EXPECT_EQ(plan->selectedRow()->index, 4) << height;
        pressKey(plan, VK_PRIOR);
        pressKey(plan, VK_PRIOR);
        EXPECT_EQ(plan->selectedRow()->index, 2) << height;
    }
}

TEST_F(PlanInput, ScrollThumbsReachPositionsBeyondSixteenBits)
{
    // A thumb position posted above 32767 (its word read as signed was negative).
    plan->Days.setMax(60000);
    // 40000 does not fit a signed 16-bit number and would be read as 40000 - 65536 = -25536, which
    // the clamping would turn into the first day.
    PostMessageW(plan->Handle(), WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 40000), 0);
    pumpMessages();
    EXPECT_EQ(plan->Days.Position, 40000);
    // The rows get the same check, once by the end of a drag and once by a step of it, as both
    // codes carry the position in the message.
    build(50000);
    PostMessageW(plan->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 40000), 0);
    pumpMessages();
    EXPECT_EQ(plan->Rows.Position, 40000);
    PostMessageW(plan->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 39000), 0);
    pumpMessages();
    EXPECT_EQ(plan->Rows.Position, 39000);

    // Beyond 16 bits altogether: the thumb dragged by the mouse to the end of
    // 200000 days; the bar's tracking position gives what the word cannot.
    plan->Days.setMax(200000);
    // Gives the place of the bar on the screen, with the thumb measured from the bar's left end.
    // Half the sum of the thumb's two ends is its middle, which the press below has to meet.
    SCROLLBARINFO bar{};
    bar.cbSize = sizeof bar;
    ASSERT_TRUE(GetScrollBarInfo(plan->Handle(), OBJID_HSCROLL, &bar));
    const int thumbY = (bar.rcScrollBar.top + bar.rcScrollBar.bottom) / 2;
    const int thumbX = bar.rcScrollBar.left + (bar.xyThumbTop + bar.xyThumbBottom) / 2;
    const POINT start = plan->ScreenToClient(POINT{thumbX, thumbY});
    const POINT end = plan->ScreenToClient(POINT{bar.rcScrollBar.right - 2, thumbY});
    // The tracking loop of the press below reads these.
    PostMessageW(plan->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(start.x + 30, start.y));
    // The moves and the release are posted before the press is sent: the press enters the system's
    // own loop, which returns only when the button comes up. Without the release waiting in the
    // queue the test would hang there.
    PostMessageW(plan->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(end.x, end.y));
    PostMessageW(plan->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(end.x, end.y));
    SendMessageW(plan->Handle(), WM_NCLBUTTONDOWN, HTHSCROLL, MAKELPARAM(thumbX, thumbY));
    pumpMessages();
    EXPECT_GT(plan->Days.Position, 190000);
    // Says that the last day is exactly 200000, whatever number of days fits: with the position on
    // both sides, only Last is left to compare.
    EXPECT_EQ(plan->Days.Position, 200000 + plan->Days.Position - plan->Days.Last);
}

TEST_F(PlanInput, ScrollBarsMoveTheRangesAndTheVerticalOneCommitsTheEditor)
{
    build(20);
    // The bar of the days only changes the days. The selected cell and the position of the rows
    // are not touched by it.
    PostMessageW(plan->Handle(), WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 30), 0);
    pumpMessages();
    EXPECT_EQ(plan->Days.Position, 30);
    click(30, y(0));
    // A letter opens the editor on the cell selected by a single click, so no second click is
    // needed. The scroll by one line then has to commit the value before the rows move under it.
    pressKey(plan, 'K');
    ASSERT_EQ(plan->activeEditor(), plan->textEditor());
    PostMessageW(plan->Handle(), WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    pumpMessages();
    EXPECT_EQ(plan->Rows.Position, 1);
    EXPECT_EQ(plan->activeEditor(), nullptr);
    ASSERT_EQ(exits.size(), 1u);
}

TEST_F(PlanInput, ReadOnlyOpensNoMenuNoEditorAndStartsNoDrag)
{
    vcl::TPopupMenu menu(form.get());
    int popups = 0;
    menu.OnPopup = [&](vcl::TComponent*) { ++popups; };
    plan->setPopup(piGrid, &menu);
    plan->setPopup(piWork, &menu);
    // Opens the menu once while editing is allowed. Without this the unchanged count below could
    // also mean that the menu was never set up.
    rightClick(30, y(1));
    EXPECT_EQ(popups, 1) << "the menu opens while editable";

    plan->ReadOnly = true;
    rightClick(30, y(1));
    rightClick(x(9), y(1));
    EXPECT_EQ(popups, 1);
    click(30, y(1));
    click(30, y(1));
    EXPECT_EQ(plan->activeEditor(), nullptr);
    // The second press would start a link on an editable chart and the first one a move.
    // Read-only, both leave the mode at 0, though the first still selects the work.
    press(x(6) - 2, y(0));
    EXPECT_EQ(plan->selectedWork(), &plan->Rows[0]->works[0]) << "presses still select";
    EXPECT_EQ(plan->mouseMode, 0);
    release(x(6) - 2, y(0));
    press(x(6) - 2, y(0));
    EXPECT_EQ(plan->mouseMode, 0);
    release(x(6) - 2, y(0));
}

TEST_F(PlanInput, TheDayMenuPinsTheDayAndAPressUnpinsIt)
{
    vcl::TPopupMenu menu(form.get());
    int popups = 0;
    menu.OnPopup = [&](vcl::TComponent*) { ++popups; };
    plan->setPopup(piPlan, &menu);
    click(30, y(0));
    // Five pixels into day 10, right of the work on days 2 to 6, so the click falls on the empty
    // part of the row and asks for the day menu. The day clicked is pinned as the menu opens.
    rightClick(x(10) + 5, y(0));
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(plan->pinDay(), 10);
    EXPECT_TRUE(plan->pinShown);
    press(x(11), 200);
    // Any press in the chart unpins, here below the rows and on another day. -1 stands for no
    // pinned day.
    EXPECT_EQ(plan->pinDay(), -1);
    EXPECT_FALSE(plan->pinShown);
    release(x(11), 200);
}

// ---- Editor

TEST_F(PlanInput, ATypedLetterOpensTheTextEditorWithIt)
{
    click(30, y(1));
    // The key does two things: it opens the editor and then arrives in it as a character. The
    // editor must take the focus before that character is handled, or the first letter would be
    // lost.
    pressKey(plan, 'Q');
    ASSERT_EQ(plan->activeEditor(), plan->textEditor());
    EXPECT_NE(plan->textEditor()->Text().find(L'q'), std::wstring::npos) << "the letter is typed into it";
    const RECT r = plan->textEditor()->BoundsRect();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 50 + 24);
    // The cell is 60 by 24, and the editor leaves out its last column and last row of pixels, so
    // the grid lines stay visible: 59 by 23.
    EXPECT_EQ(r.right - r.left, 59);
    EXPECT_EQ(r.bottom - r.top, 23);
    // The editor is a child window of the chart. As a tab stop of its own it would be one more
    // station for Tab on the form.
    EXPECT_FALSE(plan->textEditor()->TabStop);
    EXPECT_EQ(plan->textEditor()->Parent(), plan);
}

TEST_F(PlanInput, EnterAndTabCommitEscDiscards)
{
    struct Case {
        WORD key;
        bool commits;
    };
    // All three keys start from the same state. The exits are cleared for each one, as the fixture
    // keeps them for the whole test.
    for (const Case c : {Case{VK_RETURN, true}, Case{VK_TAB, true}, Case{VK_ESCAPE, false}}) {
        exits.clear();
        click(30, y(2));
        click(30, y(2));
        ASSERT_EQ(plan->activeEditor(), plan->textEditor());
        EXPECT_EQ(plan->textEditor()->Text(), L"Row 2");
        plan->textEditor()->setText(L"New name");
        // The key goes to the editor itself, which has the focus while it is open, and the editor
        // has to tell the chart.
        pressKey(plan->textEditor(), c.key);
        EXPECT_EQ(plan->activeEditor(), nullptr) << c.key;
        EXPECT_FALSE(plan->textEditor()->Visible());
        ASSERT_EQ(exits.size(), c.commits ? 1u : 0u) << c.key;
        if (c.commits) {
            EXPECT_EQ(exits[0].value.type, etText);
            EXPECT_EQ(exits[0].value.text, L"New name");
        }
        // The text is read after the editor is closed. The character that follows an Enter, Tab or
        // Esc key would otherwise be typed in and show up here.
        EXPECT_EQ(plan->textEditor()->Text(), L"New name") << "no Enter character typed into it";
    }
}

TEST_F(PlanInput, ARefusedValueKeepsTheEditorOpenWithItsText)
{
    acceptEdits = false;
    click(30, y(1));
    click(30, y(1));
    plan->textEditor()->setText(L"Bad");
    // The owner refuses, so the editor keeps the focus on its text and the user can correct it.
    // Esc then closes it without asking the owner once more, even though the answer would now be
    // yes.
    pressKey(plan->textEditor(), VK_RETURN);
    EXPECT_EQ(exits.size(), 1u);
    EXPECT_EQ(plan->activeEditor(), plan->textEditor());
    EXPECT_TRUE(plan->textEditor()->Visible());
    EXPECT_EQ(plan->textEditor()->Text(), L"Bad");
    acceptEdits = true;
    pressKey(plan->textEditor(), VK_ESCAPE);
    EXPECT_EQ(plan->activeEditor(), nullptr);
}

TEST_F(PlanInput, ANumberCellClearedClosesWithoutAnEvent)
{
    click(80, y(3));
    click(80, y(3));
    ASSERT_EQ(plan->activeEditor(), plan->numberEditor());
    EXPECT_EQ(plan->numberEditor()->Text(), L"30");
    EXPECT_TRUE(GetWindowLongW(plan->numberEditor()->Handle(), GWL_STYLE) & ES_NUMBER);
    EXPECT_TRUE(GetWindowLongW(plan->numberEditor()->Handle(), GWL_STYLE) & ES_RIGHT);
    plan->numberEditor()->setText(L"");
    // An empty text is no number, so the value falls back to the 30 it was opened with. It then
    // equals the first value, and an unchanged value is not offered to the owner.
    pressKey(plan->numberEditor(), VK_RETURN);
    EXPECT_EQ(plan->activeEditor(), nullptr);
    EXPECT_TRUE(exits.empty()) << "the number falls back to the opening one";

    // The cell is still selected after Enter, so a single click opens the editor again.
    click(80, y(3));
    plan->numberEditor()->setText(L"42");
    pressKey(plan->numberEditor(), VK_RETURN);
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].value.number, 42);
}

TEST_F(PlanInput, ACheckCellTogglesOnALeftClickOnly)
{
    addCheckColumn();
    click(115, y(1));
    EXPECT_TRUE(exits.empty()) << "the first click selects";
    // The second click flips the state and offers it at once; no editor opens for a check cell.
    // Row 1 is odd and shows a check, so the value offered is false.
    click(115, y(1));
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].value.type, etBool);
    EXPECT_FALSE(exits[0].value.checked) << "row 1 is checked: the new state is unchecked";
    EXPECT_EQ(plan->activeEditor(), nullptr);

    rightClick(115, y(1));
    EXPECT_EQ(exits.size(), 1u) << "a right click flips nothing";
    pressKey(plan, 'A');
    EXPECT_EQ(exits.size(), 1u) << "a letter flips nothing";
    EXPECT_EQ(plan->activeEditor(), nullptr);
    // Space is the key that flips the cell. The letter before it shows that a check cell does not
    // take just any key the way a text cell does.
    pressKey(plan, VK_SPACE);
    EXPECT_EQ(exits.size(), 2u);
}

TEST_F(PlanInput, ADisabledCellOpensNothing)
{
    // Set after the rows were built and still obeyed, because the chart asks for the cell's data
    // when it is about to open an editor. Both ways in are tried, the mouse and a letter.
    disabledRow = 2;
    click(30, y(2));
    click(30, y(2));
    pressKey(plan, 'Q');
    EXPECT_EQ(plan->activeEditor(), nullptr);
    EXPECT_TRUE(exits.empty());
}

TEST_F(PlanInput, ADateCellOpensThePickerOnTheCellsDay)
{
    column(1).Editor = etDateTime;
    vcl::TDateTime day = 0;
    vcl::tryEncodeDateTime(vcl::DateTimeParts{2021, 3, 1}, day);
    // Replaces the fixture's handler, so every cell now has the date as its text, and the picker
    // has to read its day back from that text.
    plan->OnCellSetData = [day](TPlan*, TCell& cell) { cell.text = vcl::dateTimeText(day); };
    click(80, y(1));
    click(80, y(1));
    ASSERT_EQ(plan->activeEditor(), plan->dateEditor());
    EXPECT_EQ(plan->dateEditor()->Date(), day);
    pressKey(plan->dateEditor(), VK_RETURN);
    EXPECT_EQ(plan->activeEditor(), nullptr);
    // Enter would offer a changed day. Here the day is the one the cell already shows, so the
    // chart closes the picker without an event.
    EXPECT_TRUE(exits.empty()) << "the same day";
}

// Opens the text editor on row 2 and types into it.
class PlanEditorFocus : public PlanInput {
protected:
    void SetUp() override
    {
        PlanInput::SetUp();
        // The chart is made shorter, so that the edit at y = 210 stands free below it and gets its
        // own clicks.
        plan->setBounds(0, 0, 380, 200);
        other = add<vcl::TEdit>(nullptr, RECT{0, 210, 120, 22});
        other->TabStop = true;
        pumpMessages();
    }

    // False (with a failure) when no editor opened.
    bool openOnRow(int row, const std::wstring& text)
    {
        // One click selects the row, or opens the editor when its cell was selected already. The
        // second click follows only when nothing has opened yet, as it would otherwise land in the
        // open editor.
        click(30, y(row));
        if (!plan->activeEditor())
            click(30, y(row));
        EXPECT_EQ(plan->activeEditor(), plan->textEditor()) << "row " << row;
        // Stops here, since setting a text with no editor open would let the caller go on with a
        // case that never began. The caller wraps the result in ASSERT_TRUE to leave the test.
        if (!plan->activeEditor() || plan->activeEditor() != plan->textEditor())
            return false;
        plan->textEditor()->setText(text);
        return true;
    }

    void clickOther()
    {
        // Real mouse messages and not SetFocus(), so the focus moves the way it does for a user,
        // by the other control taking it at the press.
        PostMessageW(other->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        PostMessageW(other->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        pumpMessages();
    }

    vcl::TEdit* other = nullptr;
};

TEST_F(PlanEditorFocus, TheEditorCommitsIntoTheCellItOpenedOnWhenTheFocusLeaves)
{
    vcl::TForm window;
    // Keeps the bounds given below, beside the chart's form and not on top of it.
    window.Position = vcl::poDesigned;
    window.setBounds(450, 10, 200, 150);
    struct Case {
        const char* how;
        std::function<void()> leave;
        HWND focus; // where the focus is afterwards; null: anywhere outside the chart
        // Set where the case destroys the form: nothing of the chart or its editor may be read
        // afterwards.
        bool frees = false;
    };
    // The handles are read while this table is built, so the second window already has its own by
    // then, before it is shown for the first time.
    const Case cases[] = {
        {"Enter", [&] { pressKey(plan->textEditor(), VK_RETURN); }, plan->Handle()},
        {"a click in the chart", [&] { click(30, y(4)); }, plan->Handle()},
        {"a click on another control", [&] { clickOther(); }, other->Handle()},
        {"another window activated",
         [&] {
             window.Show();
             SetForegroundWindow(window.Handle());
             pumpMessages();
         },
         window.Handle()},
        {"the form closing",
         [&] {
             PostMessageW(form->Handle(), WM_CLOSE, 0, 0);
             pumpMessages();
         },
         nullptr},
        // Last: the form and the chart are gone.
        {"the form freed",
         [&] {
             // The form frees itself on closing, so the fixture has to give up its ownership
             // first; otherwise it would be deleted twice. The watch tells whether it is really
             // gone.
             vcl::TForm* freed = form.release();
             const AliveToken::Watch alive = freed->aliveWatch();
             freed->OnClose = [](vcl::TComponent*, vcl::TCloseAction& action) { action = vcl::caFree; };
             PostMessageW(freed->Handle(), WM_CLOSE, 0, 0);
             pumpMessages();
             EXPECT_FALSE(alive) << "the form was released";
         },
         nullptr, true},
    };
    for (const Case& c : cases) {
        // Puts every case back to the same start, with the other window away and the chart's form
        // in front. The case that closes the form leaves it hidden, and without Show() the next
        // one could not open an editor.
        window.Hide();
        form->Show();
        SetForegroundWindow(form->Handle());
        pumpMessages();
        exits.clear();
        ASSERT_TRUE(openOnRow(2, L"Typed in row 2")) << c.how;
        // The owner moves the selection while the editor is open.
        plan->selectCell(plan->Rows[0], &column(1));
        // The selection is now on row 0 and the second column. A commit that asked for the
        // selected cell at this point would store the text there instead of row 2 and the first
        // column.
        c.leave();
        ASSERT_EQ(exits.size(), 1u) << c.how;
        EXPECT_EQ(exits[0].row, 2) << c.how;
        EXPECT_EQ(exits[0].col, 0) << c.how;
        EXPECT_EQ(exits[0].value.text, L"Typed in row 2") << c.how;
        // The recorded values belong to the fixture and can be read after the form is gone, but
        // plan points to a destroyed chart from here on.
        if (c.frees)
            continue;
        EXPECT_EQ(plan->activeEditor(), nullptr) << c.how;
        EXPECT_FALSE(plan->textEditor()->Visible()) << c.how;
        EXPECT_FALSE(IsWindowVisible(plan->textEditor()->Handle())) << c.how;
        if (c.focus) {
            // The commit closes the editor, and closing must not take the focus back from the
            // window the user went to.
            EXPECT_EQ(GetFocus(), c.focus) << c.how << ": the focus stays where it went";
        } else {
            EXPECT_NE(GetFocus(), plan->Handle()) << c.how;
            EXPECT_NE(GetFocus(), plan->textEditor()->Handle()) << c.how;
        }
    }
}

TEST_F(PlanEditorFocus, ARefusedValueStaysInTheEditorWhenTheFocusLeaves)
{
    acceptEdits = false;
    ASSERT_TRUE(openOnRow(3, L"Bad"));
    // The focus leaves, the owner is asked and refuses. The editor stays open without the focus,
    // as pulling it back would hold the user in the chart.
    clickOther();
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].row, 3);
    EXPECT_EQ(plan->activeEditor(), plan->textEditor());
    EXPECT_TRUE(IsWindowVisible(plan->textEditor()->Handle()));
    EXPECT_EQ(plan->textEditor()->Text(), L"Bad");
    EXPECT_EQ(GetFocus(), other->Handle()) << "not pulled back";

    // Back in the chart the value is asked for once more, once.
    acceptEdits = true;
    click(30, y(1));
    // The click in the chart offers the value again for row 3, where it was typed. It is accepted
    // now, so the editor closes and the same click goes on to select row 1.
    ASSERT_EQ(exits.size(), 2u);
    EXPECT_EQ(exits[1].row, 3);
    EXPECT_EQ(exits[1].value.text, L"Bad");
    EXPECT_EQ(plan->activeEditor(), nullptr);
    EXPECT_EQ(plan->selectedRow()->index, 1);
}

TEST_F(PlanEditorFocus, ARefusedValueStaysWithItsRowAsTheRowsScroll)
{
    build(20);
    acceptEdits = false;
    ASSERT_TRUE(openOnRow(2, L"Bad"));
    pressKey(plan->textEditor(), VK_RETURN);
    ASSERT_EQ(exits.size(), 1u);
    // Scrolls by a message as the bar would send it. Being posted and pumped, the scroll has also
    // moved the editor when this returns.
    auto scrollTo = [&](int position) {
        PostMessageW(plan->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, position), 0);
        pumpMessages();
    };
    auto editorTop = [&] { return plan->textEditor()->BoundsRect().top; };

    scrollTo(1);
    ASSERT_EQ(plan->Rows.Position, 1);
    EXPECT_EQ(editorTop(), 50 + 24) << "it moved up with its row";
    EXPECT_TRUE(IsWindowVisible(plan->textEditor()->Handle()));

    scrollTo(3);
    // Row 2 is above the first row in view, so there is no place for the editor. It is hidden but
    // still open, and the focus goes to the chart, since a hidden window must not receive the
    // keys.
    EXPECT_FALSE(IsWindowVisible(plan->textEditor()->Handle())) << "its row is out of view";
    EXPECT_EQ(plan->activeEditor(), plan->textEditor());
    EXPECT_EQ(GetFocus(), plan->Handle());

    scrollTo(0);
    EXPECT_TRUE(IsWindowVisible(plan->textEditor()->Handle()));
    // Row 2 stands at 50 + 2 * 24 again. The editor is shown with its text and takes back the
    // focus that it had when its row went out of view.
    EXPECT_EQ(editorTop(), 50 + 48);
    EXPECT_EQ(GetFocus(), plan->textEditor()->Handle()) << "back into the editor";
    EXPECT_EQ(plan->textEditor()->Text(), L"Bad");

    // A letter typed into the chart offers the value once more and, refused,
    // brings the editor back rather than opening another.
    scrollTo(3);
    const size_t asked = exits.size();
    pressKey(plan, 'Q');
    ASSERT_EQ(exits.size(), asked + 1);
    EXPECT_EQ(plan->activeEditor(), plan->textEditor());
    EXPECT_TRUE(IsWindowVisible(plan->textEditor()->Handle()));
    EXPECT_EQ(plan->textEditor()->Text(), L"Bad") << "the letter is not typed into it";
    // Written with the current position, since the chart scrolls to show the row again and may
    // choose where it stands.
    EXPECT_EQ(editorTop(), 50 + 24 * (2 - plan->Rows.Position));
    EXPECT_EQ(GetFocus(), plan->textEditor()->Handle());

    acceptEdits = true;
    pressKey(plan->textEditor(), VK_RETURN);
    EXPECT_EQ(plan->activeEditor(), nullptr);
    // Every offer, refused or accepted, has to name the row the text was typed in, wherever the
    // rows stood at that moment.
    for (const Exit& e : exits) {
        EXPECT_EQ(e.row, 2);
        EXPECT_EQ(e.value.text, L"Bad");
    }
}

// An owner that explains a refusal in a box would show one per scroll step:
// a scroll or a wheel turn offers a value once, and a refused one is not
// offered again until the user changes it.
TEST_F(PlanEditorFocus, ARefusedValueIsAskedAboutOnceWhileTheRowsScroll)
{
    // Thirty rows leave room for every way of scrolling below; with five there would be nothing to
    // scroll.
    build(30);
    auto vscroll = [&](WORD code, int position = 0) {
        PostMessageW(plan->Handle(), WM_VSCROLL, MAKEWPARAM(code, position), 0);
        pumpMessages();
    };
    struct Case {
        const char* how;
        std::function<void()> steps;
    };
    const Case cases[] = {
        {"line steps",
         [&] {
             for (int i = 0; i < 6; ++i)
                 vscroll(SB_LINEDOWN);
             for (int i = 0; i < 6; ++i)
                 vscroll(SB_LINEUP);
         }},
        {"page steps",
         [&] {
             vscroll(SB_PAGEDOWN);
             vscroll(SB_PAGEDOWN);
             vscroll(SB_PAGEUP);
             vscroll(SB_PAGEUP);
         }},
        {"the thumb",
         [&] {
             // SB_THUMBTRACK comes once for each move of the thumb, so this is the case where a
             // question at every step would be worst. The last message is the end of the drag and
             // leads back to the top.
             for (const int position : {2, 5, 9, 4})
                 vscroll(SB_THUMBTRACK, position);
             vscroll(SB_THUMBPOSITION, 0);
         }},
        {"the wheel moving the selection",
         [&] {
             for (int i = 0; i < 4; ++i)
                 wheel(-120);
             for (int i = 0; i < 4; ++i)
                 wheel(120);
         }},
        {"the wheel scrolling the rows",
         [&] {
             // Static and so shared by all charts, hence set back at the end of the same step.
             // With it on, the wheel scrolls; with it off, as in the case before, it moves the
             // selection.
             TPlan::WheelScrollsRows = true;
             for (int i = 0; i < 4; ++i)
                 wheel(-120);
             for (int i = 0; i < 4; ++i)
                 wheel(120);
             TPlan::WheelScrollsRows = false;
         }},
    };
    for (const Case& c : cases) {
        exits.clear();
        acceptEdits = false;
        ASSERT_TRUE(openOnRow(2, L"Bad")) << c.how;
        c.steps();
        // Each way of scrolling makes several steps, and only the first may ask. The chart has to
        // remember that this very value was refused.
        ASSERT_EQ(exits.size(), 1u) << c.how << ": asked at the first step only";
        EXPECT_EQ(exits[0].row, 2) << c.how;
        EXPECT_EQ(exits[0].value.text, L"Bad") << c.how;
        EXPECT_EQ(plan->activeEditor(), plan->textEditor()) << c.how;
        EXPECT_EQ(plan->textEditor()->Text(), L"Bad") << c.how;

        // Back in view, what the user types next is a new value: asked once.
        vscroll(SB_THUMBPOSITION, 0);
        ASSERT_TRUE(IsWindowVisible(plan->textEditor()->Handle())) << c.how;
        ASSERT_EQ(GetFocus(), plan->textEditor()->Handle()) << c.how;
        // Moves the caret behind the text, so that the typed character makes it "Bad!" and not
        // "!Bad" or a text replaced as a whole.
        pressKey(plan->textEditor(), VK_END);
        typeText(plan->textEditor(), L"!");
        // Two steps, one question: the first offers the changed text, is refused, and the second
        // keeps quiet again.
        vscroll(SB_LINEDOWN);
        vscroll(SB_LINEDOWN);
        ASSERT_EQ(exits.size(), 2u) << c.how;
        EXPECT_EQ(exits[1].value.text, L"Bad!") << c.how;

        // Enter is the user's own choice: it always asks.
        vscroll(SB_THUMBPOSITION, 0);
        // The same text has just been refused, and yet Enter offers it: the memory of a refusal
        // holds back scrolls, not the user's own decision.
        pressKey(plan->textEditor(), VK_RETURN);
        EXPECT_EQ(exits.size(), 3u) << c.how;
        pressKey(plan->textEditor(), VK_ESCAPE);
        EXPECT_EQ(plan->activeEditor(), nullptr) << c.how;
        // Leaves row 2 unselected, so the next case opens its editor in the same two steps.
        plan->selectCell(plan->Rows[0], &column(0));
    }
}

// A press on a header border is one deliberate act: it offers the value
// once, and the drag that follows resizes with the refused value kept in
// its editor, over its cell, without asking again.
TEST_F(PlanEditorFocus, ABorderDragOffersARefusedValueOnceAtItsPress)
{
    struct Case {
        const char* how;
        int border; // a press near a column's right border
        int to;
        bool refusedBefore; // Enter was refused before the press
        size_t asked;
    };
    const Case cases[] = {
        {"the edited column's border", 57, 90, false, 1},
        {"another column's border", 97, 120, false, 1},
        {"the edited column's border after Enter", 57, 90, true, 2},
        {"another column's border after Enter", 97, 120, true, 2},
    };
    for (const Case& c : cases) {
        // Each case has changed one of the widths, and the presses at 57 and 97 count on borders
        // at 60 and 100.
        column(0).setWidth(60);
        column(1).setWidth(40);
        pumpMessages();
        exits.clear();
        ASSERT_TRUE(openOnRow(2, L"Bad")) << c.how;
        // Switched off only after the editor is open: the clicks that open it must not run into a
        // refusal of their own.
        acceptEdits = false;
        if (c.refusedBefore)
            pressKey(plan->textEditor(), VK_RETURN);
        // Three pixels left of a border, so the press begins a resize. It also offers the value,
        // and a refusal must not keep the resize from starting.
        press(c.border, kHeader);
        ASSERT_EQ(plan->mouseMode, 3) << c.how;
        drag((c.border + c.to) / 2, kHeader);
        drag(c.to, kHeader);
        release(c.to, kHeader);
        // The two columns make 100 before the drag. A drag by 33 or 23 pixels to the right has to
        // change that, whichever border was taken.
        EXPECT_NE(plan->Columns().total, 100) << c.how << ": resized";
        EXPECT_EQ(exits.size(), c.asked) << c.how;
        for (const Exit& e : exits)
            EXPECT_EQ(e.value.text, L"Bad") << c.how;
        ASSERT_EQ(plan->activeEditor(), plan->textEditor()) << c.how;
        EXPECT_EQ(plan->textEditor()->Text(), L"Bad") << c.how;
        // The editor follows the width of its column during the drag, so it ends one pixel before
        // the new border. When the other border is dragged it stays where it was.
        EXPECT_EQ(plan->textEditor()->BoundsRect().right, column(0).Width() - 1) << c.how << ": over its cell";

        acceptEdits = true;
        pressKey(plan->textEditor(), VK_ESCAPE);
        ASSERT_EQ(plan->activeEditor(), nullptr) << c.how;
    }
}

// An owner that explains a refusal in a box: the box takes the mouse from
// the press that asked, so that press is over when the box closes. The drag
// the user goes on with resizes or moves nothing and asks nothing more; the
// editor keeps the refused value over its cell until the next deliberate act.
TEST_F(PlanEditorFocus, ARefusalToldInABoxEndsThePressThatAskedIt)
{
    plan->OnEditorExit = [this](TPlan*, TRow& row, TColumn& col, const TEditorValue& value) {
        exits.push_back({row.index, col.index(), value});
        if (acceptEdits)
            return true;
        // The step is set up before the box opens, because MessageBoxW returns only when the box
        // is closed. The step runs in the box's own message loop and is tried until the box is
        // found, then answers it with OK.
        runInLoop({StepUntil(
            "the refusal's box",
            [] {
                const HWND box = shownSystemDialog();
                if (box)
                    PostMessageW(box, WM_COMMAND, IDOK, 0);
                return box != nullptr;
            },
            [] {})});
        MessageBoxW(plan->Handle(), L"This value is not taken.", L"Refused", MB_OK);
        // Ends the waiting in case the box has closed in some other way, so that the step cannot
        // answer a later dialog.
        stopSteps();
        return false;
    };
    struct Case {
        const char* how;
        int from; // the press in the header
        int to;   // where the drag goes and the button comes up
    };
    const Case cases[] = {
        {"the edited column's border", 57, 90},
        {"another column's border", 97, 120},
        {"a column's caption, dragged to move it", 80, 20},
    };
    for (const Case& c : cases) {
        column(0).setWidth(60);
        column(1).setWidth(40);
        pumpMessages();
        const int firstId = column(0).ID();
        exits.clear();
        // Opening the editor must not bring up a box, so the refusal is switched on only after the
        // text is typed.
        acceptEdits = true;
        ASSERT_TRUE(openOnRow(2, L"Bad")) << c.how;
        acceptEdits = false;
        // The press offers the value, the box opens and closes inside this call, and the mode
        // afterwards is 0. The moves below still carry the button, as the user may be holding it,
        // but they have no drag to belong to.
        press(c.from, kHeader);
        EXPECT_EQ(plan->mouseMode, 0) << c.how << ": the press is over";
        drag((c.from + c.to) / 2, kHeader);
        drag(c.to, kHeader);
        release(c.to, kHeader);
        EXPECT_EQ(exits.size(), 1u) << c.how << ": asked once";
        EXPECT_EQ(shownSystemDialog(), nullptr) << c.how;
        EXPECT_EQ(plan->mouseMode, 0) << c.how << ": no drag goes on";
        EXPECT_EQ(column(0).Width(), 60) << c.how << ": nothing resized";
        EXPECT_EQ(column(1).Width(), 40) << c.how;
        // The third case drags a caption across its neighbour. The ID shows that the columns kept
        // their order, which equal widths alone would not prove.
        EXPECT_EQ(column(0).ID(), firstId) << c.how << ": nothing moved";
        ASSERT_EQ(plan->activeEditor(), plan->textEditor()) << c.how;
        EXPECT_EQ(plan->textEditor()->Text(), L"Bad") << c.how;
        EXPECT_EQ(plan->textEditor()->BoundsRect().right, 59) << c.how << ": over its cell";

        // Enter is the next deliberate act: it asks again.
        acceptEdits = true;
        pressKey(plan->textEditor(), VK_RETURN);
        EXPECT_EQ(exits.size(), 2u) << c.how;
        EXPECT_EQ(plan->activeEditor(), nullptr) << c.how;
    }
}

// A press on the sign of the edited row's parent first offers the value; a
// refused value then goes with the folded row, and the owner hears of it.
TEST_F(PlanEditorFocus, AnEditFoldedAwayIsToldToTheOwner)
{
    column(0).setDrawTree(true);
    // New nodes do not tell themselves apart by their data. The numbers 100 to 104 let the report
    // of a lost edit be traced to its row: row 2 has 102.
    for (TRow* row : plan->Rows)
        row->node->data = static_cast<uint32_t>(100 + row->index);
    struct Case {
        const char* how;
        bool refusedBefore; // Enter was refused before the press
        bool accept;        // the answer at the press
        size_t asked;
        size_t told;
    };
    const Case cases[] = {
        {"taken at the press", false, true, 1, 0},
        {"refused at the press", false, false, 1, 1},
        {"refused by Enter, then at the press", true, false, 2, 1},
    };
    // The press on the sign asks once in every case, and Enter before it adds one more. The owner
    // is told of a loss exactly when the answer at the press was no.
    for (const Case& c : cases) {
        exits.clear();
        lost.clear();
        ASSERT_TRUE(openOnRow(2, L"Typed")) << c.how;
        acceptEdits = false;
        if (c.refusedBefore)
            pressKey(plan->textEditor(), VK_RETURN);
        acceptEdits = c.accept;
        // The edited row 2 is a child of the top row and goes with the fold. A refused value does
        // not stop the fold, so the chart has to close the editor and hand the text over.
        click(8, y(0)); // the sign of the top row, the parent of all others
        ASSERT_EQ(plan->Rows.count(), 1) << c.how << ": folded";
        EXPECT_EQ(exits.size(), c.asked) << c.how;
        EXPECT_EQ(plan->activeEditor(), nullptr) << c.how;
        EXPECT_FALSE(IsWindowVisible(plan->textEditor()->Handle())) << c.how;
        ASSERT_EQ(lost.size(), c.told) << c.how;
        if (c.told) {
            EXPECT_EQ(lost[0].nodeData, 102u) << c.how;
            EXPECT_EQ(lost[0].columnId, column(0).ID()) << c.how;
            EXPECT_EQ(lost[0].value.type, etText) << c.how;
            EXPECT_EQ(lost[0].value.text, L"Typed") << c.how;
        }
        // Unfolds the node again for the next case. The edit was ended by the fold, so the row
        // comes back without its editor.
        click(8, y(0));
        ASSERT_EQ(plan->Rows.count(), 5) << c.how;
        EXPECT_EQ(plan->activeEditor(), nullptr) << c.how << ": it does not come back";
    }
}

TEST_F(PlanEditorFocus, ARebuildMovesTheEditorWithItsNodeOrDropsIt)
{
    std::vector<const Smp_Node_Ex*> hidden;
    // Answers for each node afresh, so adding a node to the list takes effect at the next rebuild
    // and not before.
    plan->OnGetNodeVisible = [&](TPlan*, Smp_Node_Ex* node, bool& visible) {
        visible = std::find(hidden.begin(), hidden.end(), node) == hidden.end();
    };
    ASSERT_TRUE(openOnRow(2, L"Kept"));
    // The node is kept to show at the end that the row the value went to is still the same one,
    // though its index has changed from 2 to 1.
    Smp_Node_Ex* node = plan->Rows[2]->node;
    hidden.push_back(plan->Rows[1]->node);
    // The same root again: the filter has changed, not the tree. The editor has to find its row by
    // the node and move from 98 to 74.
    plan->setRoot(plan->Root);
    pumpMessages();
    ASSERT_EQ(plan->activeEditor(), plan->textEditor());
    EXPECT_EQ(plan->textEditor()->BoundsRect().top, 50 + 24) << "it moved up with its row";
    pressKey(plan->textEditor(), VK_RETURN);
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].row, 1);
    EXPECT_EQ(plan->Rows[1]->node, node);

    // Its row gone, the editor closes without a value, and the owner is
    // told what was typed there once the rebuild is over.
    plan->Rows[3]->node->data = 33;
    ASSERT_TRUE(openOnRow(3, L"Lost"));
    hidden.push_back(plan->Rows[3]->node);
    plan->setRoot(plan->Root);
    // A handler called within the rebuild would see half-built rows. The report comes through the
    // message queue instead, so it is there after the pump and not before.
    EXPECT_TRUE(lost.empty()) << "not from inside the rebuild";
    pumpMessages();
    EXPECT_EQ(plan->activeEditor(), nullptr);
    EXPECT_FALSE(IsWindowVisible(plan->textEditor()->Handle()));
    // The editor's window still exists, only hidden. A key that reaches it must not store the
    // value which has already been reported as lost.
    pressKey(plan->textEditor(), VK_RETURN);
    EXPECT_EQ(exits.size(), 1u);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].nodeData, 33u);
    EXPECT_EQ(lost[0].columnId, column(0).ID());
    EXPECT_EQ(lost[0].value.text, L"Lost");

    // Nothing typed, nothing lost.
    ASSERT_TRUE(openOnRow(1, L"Row 1"));
    hidden.push_back(plan->Rows[1]->node);
    plan->setRoot(plan->Root);
    pumpMessages();
    EXPECT_EQ(plan->activeEditor(), nullptr);
    EXPECT_EQ(lost.size(), 1u);
}

// Each change of the rows, the columns or the view under the open editor:
// what was typed lands on its own node and column (by Enter afterwards, or
// by the change itself), or the owner is told of it; it never lands on
// another cell, nor is it dropped without a word, and an editor left open
// is seen over its cell.
TEST_F(PlanEditorFocus, EveryChangeUnderTheOpenEditorKeepsTheTextWithItsCell)
{
    testing_controls::PoisonedHeap poisoned;
    column(0).setDrawTree(true);
    std::vector<const Smp_Node_Ex*> hidden;
    plan->OnGetNodeVisible = [&](TPlan*, Smp_Node_Ex* node, bool& visible) {
        visible = std::find(hidden.begin(), hidden.end(), node) == hidden.end();
    };
    // Holds the node and the column themselves, since the changes below move both and an index
    // would say nothing about where the text ended up.
    struct Landed {
        const Smp_Node_Ex* node;
        const TColumn* column;
        std::wstring text;
    };
    std::vector<Landed> landed;
    plan->OnEditorExit = [&](TPlan*, TRow& row, TColumn& col, const TEditorValue& value) {
        landed.push_back({row.node, &col, value.text});
        return true;
    };
    const auto wheelOverEditor = [&](UINT message, bool shift, int delta) {
        // The three arguments are captured by value: the step is called later, when the call that
        // made it is over and references to them would be dangling.
        return [&, message, shift, delta] {
            std::optional<HeldKeys> held;
            if (shift)
                held.emplace(std::initializer_list<int>{VK_SHIFT});
            PostMessageW(plan->textEditor()->Handle(), message,
                         MAKEWPARAM(shift ? MK_SHIFT : 0, static_cast<WORD>(static_cast<short>(delta))), 0);
            pumpMessages();
        };
    };
    struct Case {
        const char* change;
        std::function<void()> apply;
    };
    const Case cases[] = {
        {"a row above filtered out",
         [&] {
             hidden.push_back(plan->Rows[1]->node);
             plan->setRoot(plan->Root);
         }},
        {"its own row filtered out",
         [&] {
             hidden.push_back(plan->Rows[2]->node);
             plan->setRoot(plan->Root);
         }},
        {"everything collapsed", [&] { click(8, y(0)); }},
        {"the fixed part changed",
         [&] {
             // FixedCount is a plain field, so a new value does nothing by itself; Update() is
             // what makes the chart take notice.
             plan->Columns().FixedCount = 1;
             plan->Columns().Update();
         }},
        {"its column hidden", [&] { column(0).setVisible(false); }},
        {"its column moved after the other", [&] { plan->Columns().move(&column(0), 1); }},
        {"the other column moved before it", [&] { plan->Columns().move(&column(1), 0); }},
        {"its column narrowed to nothing", [&] { column(0).setWidth(0); }},
        {"the wheel over it", wheelOverEditor(WM_MOUSEWHEEL, false, -120)},
        {"Shift+wheel over it", wheelOverEditor(WM_MOUSEWHEEL, true, -120)},
        {"the tilt wheel over it", wheelOverEditor(WM_MOUSEHWHEEL, false, 120)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        hidden.clear();
        // A new tree for every case, as some of them fold or filter rows. The data words are then
        // set again, since new nodes do not have them.
        build(5);
        for (TRow* row : plan->Rows)
            row->node->data = static_cast<uint32_t>(100 + row->index);
        plan->Days.setPosition(0);
        landed.clear();
        lost.clear();
        ASSERT_TRUE(openOnRow(2, L"Typed"));
        // Node, column and ID are noted before the change, when row 2 and column 0 are still the
        // edited cell.
        const Smp_Node_Ex* node = plan->Rows[2]->node;
        const TColumn* edited = &column(0);
        const int editedId = edited->ID();

        c.apply();
        pumpMessages();
        // Both outcomes are allowed: the editor may stay open or be closed by the change. An open
        // one has to be visible and wide enough to see, and Enter then has to store its text.
        if (plan->activeEditor()) {
            vcl::TWinControl* editor = plan->activeEditor();
            EXPECT_TRUE(IsWindowVisible(editor->Handle())) << "an edit left open is seen";
            EXPECT_GT(editor->Width(), 0) << "an edit left open is seen";
            pressKey(editor, VK_RETURN);
            pumpMessages();
        }
        // Counts stored and lost texts together. Exactly one says that the text was neither
        // dropped in silence nor both stored and reported.
        size_t told = 0;
        for (const Landed& l : landed)
            if (l.text == L"Typed") {
                ++told;
                EXPECT_EQ(l.node, node) << "on its own node";
                EXPECT_EQ(l.column, edited) << "in its own column";
            }
        for (const TLostEdit& l : lost)
            if (l.value.text == L"Typed") {
                ++told;
                EXPECT_EQ(l.nodeData, 102u) << "told with its own node";
                EXPECT_EQ(l.columnId, editedId) << "told with its own column";
            }
        EXPECT_EQ(told, 1u) << "stored or told once";
        // A character typed now opens nothing unseen.
        typeText(plan, L"q");
        // The edited cell may be hidden or have no width by now. The letter may open an editor
        // elsewhere, but not one that the user cannot see; Esc closes it without a value.
        if (vcl::TWinControl* editor = plan->activeEditor()) {
            EXPECT_TRUE(IsWindowVisible(editor->Handle()) && editor->Width() > 0) << "a new edit is seen";
            pressKey(editor, VK_ESCAPE);
        }

        // Back to the starting layout.
        if (plan->Columns()[0].ID() != editedId)
            plan->Columns().move(plan->Columns().findItemID(editedId), 0);
        // The layout is not part of the tree, so build() does not restore it. The column moves
        // back to the front first, as the lines from here on name columns by their place.
        column(0).setVisible(true);
        column(0).setWidth(60);
        column(1).setWidth(40);
        plan->Columns().FixedCount = 0;
        plan->Columns().Update();
    }
}

TEST_F(PlanEditorFocus, ThePickersOwnDropDownDoesNotCloseIt)
{
    column(1).Editor = etDateTime;
    click(80, y(1));
    click(80, y(1));
    ASSERT_EQ(plan->activeEditor(), plan->dateEditor());
    const RECT r = plan->dateEditor()->ClientRect();
    // The drop-down button is at the right end of the picker, so four pixels from that side fall
    // on it.
    const LPARAM button = MAKELPARAM(r.right - 4, r.bottom / 2);
    PostMessageW(plan->dateEditor()->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, button);
    PostMessageW(plan->dateEditor()->Handle(), WM_LBUTTONUP, 0, button);
    pumpMessages();
    EXPECT_TRUE(plan->dateEditor()->DroppedDown());
    // The list of days is a window of its own. The focus going there must not count as leaving the
    // editor, or the picker would close as soon as it was opened.
    EXPECT_EQ(plan->activeEditor(), plan->dateEditor());
    EXPECT_TRUE(exits.empty());
    // A click on a control outside the chart is a real leave and closes the picker, and the focus
    // stays with that control.
    clickOther();
    EXPECT_EQ(plan->activeEditor(), nullptr);
    EXPECT_FALSE(IsWindowVisible(plan->dateEditor()->Handle()));
    EXPECT_EQ(GetFocus(), other->Handle());
}

TEST_F(PlanEditorFocus, TabAndShiftTabLeaveTheChart)
{
    // The tab order is now the chart, then the first edit, then this one. Tab goes to the next
    // stop, and Shift+Tab from the first wraps round to the last.
    auto* last = add<vcl::TEdit>(nullptr, RECT{130, 210, 120, 22});
    last->TabStop = true;
    pumpMessages();
    struct Case {
        bool shift;
        vcl::TEdit* to;
    };
    for (const Case c : {Case{false, other}, Case{true, last}}) {
        // The step before has left the focus in an edit, so it has to go back to the chart first.
        plan->SetFocus();
        pumpMessages();
        ASSERT_EQ(GetFocus(), plan->Handle());
        {
            HeldKeys keys(c.shift ? std::initializer_list<int>{VK_SHIFT} : std::initializer_list<int>{});
            pressKey(plan, VK_TAB);
        }
        EXPECT_EQ(GetFocus(), c.to->Handle()) << "shift " << c.shift;
    }
    // Tab in an open editor commits and stays in the chart; the next leaves it.
    ASSERT_TRUE(openOnRow(1, L"Tabbed"));
    // The first Tab is used up by the commit and leaves the focus on the chart. Only a second one,
    // with no editor open, moves on.
    pressKey(plan->textEditor(), VK_TAB);
    EXPECT_EQ(exits.size(), 1u);
    EXPECT_EQ(GetFocus(), plan->Handle());
    pressKey(plan, VK_TAB);
    EXPECT_EQ(GetFocus(), other->Handle());
}

// ---- Cell hint

TEST_F(PlanInput, AHintShowsOnlyATextThatDoesNotFit)
{
    const std::wstring text = L"A rather long task name";
    cellText = [&](const TCell&) { return text; };
    // Measures the text in the chart's own font, so that the column can be made exactly as wide as
    // needed and one pixel less. The former font goes back into the context before it is released.
    HDC dc = GetDC(plan->Handle());
    HGDIOBJ old = SelectObject(dc, plan->Font().Handle());
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(plan->Handle(), dc);
    const int w = size.cx;

    column(0).setWidth(w + 8); // 4 pixels to spare on each side
    hover(10, y(1));
    EXPECT_FALSE(plan->cellHintShown());
    EXPECT_FALSE(plan->HintWindow().Showing());

    // One pixel less than the text and its two margins of 4, and the hint has to show.
    column(0).setWidth(w + 7);
    hover(11, y(1));
    ASSERT_TRUE(plan->cellHintShown());
    ASSERT_TRUE(plan->HintWindow().Showing());
    EXPECT_EQ(plan->HintWindow().Caption(), text);
    RECT r{};
    GetWindowRect(plan->HintWindow().Handle(), &r);
    const POINT cell = plan->ClientToScreen(POINT{0, 50 + 24});
    // The frame of the hint lies one pixel outside the cell at the left and top, so its text
    // covers the cell's own. At the right it reaches as far as the text with both margins needs, w
    // + 8.
    EXPECT_EQ(r.left, cell.x - 1);
    EXPECT_EQ(r.top, cell.y - 1);
    EXPECT_EQ(r.right, cell.x + w + 8);
    EXPECT_EQ(r.bottom, cell.y + 24 - 4);

    hover(30, 240); // below the rows
    EXPECT_FALSE(plan->HintWindow().Showing());
    hover(11, y(1));
    ASSERT_TRUE(plan->HintWindow().Showing());
    // Sent directly, to act as if another window had taken the focus: the mouse has not moved, and
    // the hint still has to go.
    SendMessageW(plan->Handle(), WM_KILLFOCUS, 0, 0);
    EXPECT_FALSE(plan->HintWindow().Showing());
}

// ---- Column dialog

// Shows the dialog modelessly, runs the step and answers as it says.
class DialogUi : public ScriptedUi {
public:
    std::function<int(TColumnDialog&)> inside;
    int shown = 0;
    // Takes the place of the modal loop: the form is shown, the step runs and its result is
    // returned at once, so a test goes on in order. The cast to a reference throws if the form is
    // not the column dialog. With no step the answer is Cancel.
    int showModal(vcl::TForm& form) override
    {
        ++shown;
        form.Show();
        pumpMessages();
        const int result = inside ? inside(dynamic_cast<TColumnDialog&>(form)) : vcl::mrCancel;
        form.Hide();
        return result;
    }
};

// The numbers are state images: 0 stands for hidden, 1 for visible and 3 for the locked first
// column.
std::vector<int> states(TColumnDialog& d)
{
    std::vector<int> result;
    for (int i = 0; i < d.listColumns->itemCount(); ++i)
        result.push_back(d.listColumns->item(i)->StateIndex);
    return result;
}

// Searches the first 40 pixels of the item for the state image, since its place depends on the
// list's own layout. Two more pixels lead away from its edge. When there is none, a failure is
// noted and some point is still returned, so the caller can go on.
POINT onStateImage(TColumnDialog& d, int item)
{
    const RECT r = d.listColumns->itemRect(item);
    const int y = (r.top + r.bottom) / 2;
    for (int x = r.left; x < r.left + 40; ++x) {
        vcl::TListView::HitPart part;
        if (d.listColumns->hitTest(x, y, part) == item && part == vcl::TListView::hpStateIcon)
            return POINT{x + 2, y};
    }
    ADD_FAILURE() << "no state image on item " << item;
    return POINT{r.left + 5, y};
}

// Clicks the image as the mouse would, so the test covers the dialog's own handling and not just a
// change of the state.
void toggle(TColumnDialog& d, int item)
{
    const POINT p = onStateImage(d, item);
    SendMessageW(d.listColumns->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    SendMessageW(d.listColumns->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    pumpMessages();
}

// A click on a tool button, as the mouse gives it to the panel holding it.
void clickTool(KS_custom_button* b)
{
    // The messages go to the parent's window, so the point is counted from the parent's corner:
    // the button's own left and top plus half its size.
    HWND panel = b->Parent()->Handle();
    const int px = b->Left() + b->Width() / 2;
    const int py = b->Top() + b->Height() / 2;
    SendMessageW(panel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(px, py));
    SendMessageW(panel, WM_LBUTTONUP, 0, MAKELPARAM(px, py));
    pumpMessages();
}

void select(TColumnDialog& d, int item)
{
    d.listColumns->setSelected(item);
    pumpMessages();
}

class PlanColumnDialog : public PlanInput {
protected:
    // Adds a third column that is visible now but hidden by default, which makes restoring the
    // defaults something that can be seen. Its caption has a line break to test the list's text.
    void SetUp() override
    {
        PlanInput::SetUp();
        TColumn& third = plan->Columns().add();
        third.setCaption(L"Two\r\nlines");
        third.setWidth(50);
        third.DefaultVisible = false;
        // Four images, one for each state index up to 3. Without them the items would have no
        // state image that toggle() could click.
        auto* checks = new vcl::TImageList(form.get());
        checks->Width = checks->Height = 12;
        std::vector<uint32_t> pixels(144, 0xFF808080u);
        for (int i = 0; i < 4; ++i)
            checks->addPremultiplied(pixels.data(), 12, 12);
        plan->setCheckImages(checks);
        plan->Repaint(); // places the chooser button
        pumpMessages();
    }
    // The chooser button at the left of the first header.
    void openDialog() { click(plan->chooserButtonRect().left + 5, 25); }
    // Pointers and not indexes, so that the result shows which column stands at each place.
    std::vector<TColumn*> order()
    {
        std::vector<TColumn*> result;
        for (int i = 0; i < static_cast<int>(plan->Columns().count()); ++i)
            result.push_back(&column(i));
        return result;
    }

    DialogUi ui;
};

TEST_F(PlanColumnDialog, TheChooserButtonOpensTheDialogWithOneItemPerColumn)
{
    ui.inside = [&](TColumnDialog& d) {
        EXPECT_EQ(d.listColumns->itemCount(), 3);
        EXPECT_EQ(states(d), (std::vector<int>{3, 1, 1})) << "the first locked";
        EXPECT_EQ(d.listColumns->item(2)->SubItem, L"Two lines") << "CR LF is one line break";
        EXPECT_EQ(d.listColumns->Selected(), 0);
        // Three items of 21 pixels and 60 for the rest of the dialog make 123.
        EXPECT_EQ(d.ClientHeight(), 3 * 21 + 60);
        struct Case {
            int item;
            bool up, down;
        };
        // The locked first item cannot move, and nothing may move above it, so item 1 can only go
        // down. The last item can only go up.
        for (const Case c : {Case{0, false, false}, Case{1, false, true}, Case{2, true, false}}) {
            select(d, c.item);
            EXPECT_EQ(d.buttonUp->Enabled(), c.up) << c.item;
            EXPECT_EQ(d.buttonDown->Enabled(), c.down) << c.item;
        }
        toggle(d, 0);
        EXPECT_EQ(states(d)[0], 3) << "the first item never toggles";
        return vcl::mrCancel;
    };
    openDialog();
    EXPECT_EQ(ui.shown, 1);
    // The button was drawn pressed while the mouse was down on it and has to be released although
    // the dialog took over in between.
    EXPECT_FALSE(plan->chooserPressed);
}

namespace {
// A single screen with 400 pixels of height, given in place of the real work areas, so the result
// does not depend on the machine.
std::vector<RECT> lowScreen() { return {RECT{0, 0, 1000, 400}}; }
} // namespace

TEST_F(PlanColumnDialog, ALongListKeepsTheDialogWithinTheWorkArea)
{
    // With 33 columns the list alone would ask for 33 * 21 + 60 = 753 pixels, far more than the
    // 400 there are.
    for (int i = 0; i < 30; ++i)
        plan->Columns().add().setCaption(L"Column " + std::to_wstring(i));
    const vcl::WorkAreasSource saved = vcl::setWorkAreasSource(&lowScreen);
    RECT shown{};
    ui.inside = [&](TColumnDialog& d) {
        GetWindowRect(d.Handle(), &shown);
        return vcl::mrCancel;
    };
    openDialog();
    // Put back before the first check that can leave the test, so that a failure does not pass the
    // false screen on to other tests.
    vcl::setWorkAreasSource(saved);
    ASSERT_EQ(ui.shown, 1);
    EXPECT_GE(shown.top, 0);
    EXPECT_LE(shown.bottom, 400);
    EXPECT_GT(shown.bottom - shown.top, 200) << "as tall as the work area lets it";
}

TEST_F(PlanColumnDialog, ALinkedColumnFollowsOnlyTheColumnThatNamesIt)
{
    // The link goes one way: column 1 names column 2, and column 2 names none.
    column(1).LinkedColumn = column(2).ID();
    ui.inside = [&](TColumnDialog& d) {
        toggle(d, 1);
        EXPECT_EQ(states(d), (std::vector<int>{3, 0, 0}));
        toggle(d, 2);
        EXPECT_EQ(states(d), (std::vector<int>{3, 0, 1})) << "the other names no column";
        // Column 2 is already on when column 1 is switched on, and it stays on. The linked column
        // takes the same state; it is not simply flipped along.
        toggle(d, 1);
        EXPECT_EQ(states(d), (std::vector<int>{3, 1, 1}));
        return vcl::mrCancel;
    };
    openDialog();
}

TEST_F(PlanColumnDialog, CancelAfterRestoreDefaultsKeepsOrderVisibilityAndWidths)
{
    TColumn* a = &column(0);
    TColumn* b = &column(1);
    TColumn* c = &column(2);
    b->setWidth(77);
    ui.inside = [&](TColumnDialog& d) {
        // The item moved up stands at place 1, and the defaults bring it back to place 2 and clear
        // its check. All this happens in the dialog's list; Cancel leaves the columns themselves
        // as they were, with the width of 77 included.
        select(d, 2);
        clickTool(d.buttonUp);
        EXPECT_EQ(d.columnOf(1), c);
        clickTool(d.buttonDefaults);
        EXPECT_EQ(d.columnOf(1), b) << "back in the order of the IDs";
        EXPECT_EQ(states(d), (std::vector<int>{3, 1, 0})) << "the default visibility";
        return vcl::mrCancel;
    };
    openDialog();
    EXPECT_EQ(order(), (std::vector<TColumn*>{a, b, c}));
    EXPECT_TRUE(c->Visible());
    EXPECT_EQ(b->Width(), 77);
}

TEST_F(PlanColumnDialog, OkAppliesOrderVisibilityAndRestoredWidths)
{
    TColumn* a = &column(0);
    TColumn* b = &column(1);
    TColumn* c = &column(2);
    ui.inside = [&](TColumnDialog& d) {
        select(d, 2);
        clickTool(d.buttonUp);
        // Item 2 is now column b, since c has moved above it. The click hides it and leaves it the
        // one that the down button would move, which does nothing at the end of the list.
        toggle(d, 2);
        clickTool(d.buttonDown); // the last stays last
        return vcl::mrOk;
    };
    openDialog();
    EXPECT_EQ(order(), (std::vector<TColumn*>{a, c, b}));
    EXPECT_FALSE(b->Visible());
    // The hidden b with its 40 pixels no longer counts, which leaves 60 for a and 50 for c.
    EXPECT_EQ(plan->Columns().total, 60 + 50);

    b->setWidth(77);
    b->DefaultWidth = 33;
    // Restoring the defaults changes the width as well, but the new one reaches the column only
    // through OK: 77 becomes 33. Column c goes back to hidden, its default.
    ui.inside = [&](TColumnDialog& d) {
        clickTool(d.buttonDefaults);
        return vcl::mrOk;
    };
    openDialog();
    EXPECT_EQ(order(), (std::vector<TColumn*>{a, b, c}));
    EXPECT_EQ(b->Width(), 33);
    EXPECT_FALSE(c->Visible());
}

// A value typed into a column that is then hidden has no place to go that
// the user sees: the edit is dropped, the owner told, and nothing is stored
// in that column afterwards.
TEST_F(PlanColumnDialog, AnEditInAColumnThatIsHiddenIsDroppedAndToldNotStored)
{
    struct Case {
        const char* how;
        bool refused;
        std::function<void()> hide;
    };
    const Case cases[] = {
        {"the chooser, after a refusal", true,
         [&] {
             // The step is set here, just before the dialog opens. It unchecks item 1, the column
             // whose editor still holds the refused value.
             ui.inside = [&](TColumnDialog& d) {
                 toggle(d, 1);
                 return vcl::mrOk;
             };
             openDialog();
         }},
        {"the owner", false, [&] { column(1).setVisible(false); }},
    };
    for (const Case& c : cases) {
        // Shows the column again and selects another cell, so that the two clicks below select and
        // then open, as in the first case.
        column(1).setVisible(true);
        plan->selectCell(plan->Rows[0], &column(0));
        pumpMessages();
        exits.clear();
        lost.clear();
        click(80, y(1));
        click(80, y(1));
        ASSERT_EQ(plan->activeEditor(), plan->numberEditor()) << c.how;
        plan->numberEditor()->setText(L"42");
        acceptEdits = !c.refused;
        if (c.refused) {
            // The refusal leaves the editor open with its text, and it is in this state that the
            // column goes.
            pressKey(plan->numberEditor(), VK_RETURN);
            ASSERT_EQ(plan->activeEditor(), plan->numberEditor()) << c.how;
        }
        c.hide();
        ASSERT_FALSE(column(1).Visible()) << c.how;
        pumpMessages();
        EXPECT_EQ(plan->activeEditor(), nullptr) << c.how;
        EXPECT_FALSE(IsWindowVisible(plan->numberEditor()->Handle())) << c.how;
        ASSERT_EQ(lost.size(), 1u) << c.how;
        EXPECT_EQ(lost[0].columnId, column(1).ID()) << c.how;
        EXPECT_EQ(lost[0].value.number, 42) << c.how;

        // Enter, a digit, a click: nothing opens on the hidden column, nothing goes into it.
        const size_t asked = exits.size();
        acceptEdits = true;
        // The first key goes straight to the hidden editor, the other two to the chart, where the
        // selection might still point at the hidden column. Another editor may open, but not the
        // one of this column, and no value is offered.
        pressKey(plan->numberEditor(), VK_RETURN);
        pressKey(plan, VK_RETURN);
        pressKey(plan, '7');
        EXPECT_NE(plan->activeEditor(), plan->numberEditor()) << c.how;
        EXPECT_EQ(exits.size(), asked) << c.how;
    }
}

TEST_F(PlanColumnDialog, TheDialogRunsInItsOwnModalLoop)
{
    ScriptedUi real; // the system's showModal
    TColumnDialog dialog;
    dialog.fill(plan->Columns());
    int clientHeight = 0;
    vcl::TColor listColour = 0;
    // The steps are set up before execute(), which returns only when the dialog is closed. Height
    // and colour are read inside the loop, while the dialog is on the screen, and the click on OK
    // ends it.
    testing_controls::runInLoop({[&] {
        clientHeight = dialog.ClientHeight();
        listColour = dialog.listColumns->Color();
        SendMessageW(dialog.buttonOk->Handle(), BM_CLICK, 0, 0);
    }});
    EXPECT_TRUE(dialog.execute());
    EXPECT_EQ(clientHeight, 3 * 21 + 60);
    EXPECT_EQ(listColour, vcl::clWhite);
}

// The chart goes while its column dialog is open (its window freed as the
// plugin unloads): the dialog ends with it, and nothing of the chart is
// touched after the dialog's loop.
TEST_F(PlanColumnDialog, TheDialogEndsWithItsChartInsideItsLoop)
{
    testing_controls::PoisonedHeap poisoned;
    ScriptedUi real; // the system's showModal
    HWND dialogWindow = nullptr;
    // The first step finds the dialog as the active window and changes a check, so there would be
    // something to apply if the dialog ended with OK.
    testing_controls::runInLoop({
        [&] {
            auto* d = dynamic_cast<TColumnDialog*>(vcl::TWinControl::fromHandle(GetActiveWindow()));
            ASSERT_NE(d, nullptr);
            dialogWindow = d->Handle();
            toggle(*d, 2);
            // The pointer is cleared as the chart is destroyed, so the fixture does not keep a
            // pointer to freed memory.
            vcl::destroy(std::exchange(plan, nullptr));
            pumpMessages();
        },
        [&] {
            // Reached with a living dialog only if the chart did not take it along. It then fails
            // the test and closes the dialog, which would otherwise wait for a user.
            if (auto* d = dynamic_cast<TColumnDialog*>(vcl::TWinControl::fromHandle(dialogWindow))) {
                ADD_FAILURE() << "the dialog outlived its chart";
                d->ModalResult = vcl::mrOk;
            }
        },
    });
    // The dialog opens at the release of the button, the last message of this click. The chart is
    // gone when it returns, and nothing after it uses plan.
    openDialog();
    testing_controls::stopSteps();
    pumpMessages();
    EXPECT_FALSE(IsWindow(dialogWindow)) << "the dialog went with its chart";
}

// The keyboard alone: the list has the focus, the arrows select, Space
// toggles (never the locked first item), Enter confirms and Esc cancels.
TEST_F(PlanColumnDialog, TheKeyboardSelectsTogglesAndCloses)
{
    ScriptedUi real; // the system's showModal
    // Esc comes first on purpose: it changes nothing, so the second round still starts with the
    // third column visible. After Enter that column stays hidden.
    for (const WORD closeKey : {VK_ESCAPE, VK_RETURN}) {
        SCOPED_TRACE(closeKey == VK_RETURN ? "Enter" : "Esc");
        TColumnDialog dialog;
        dialog.fill(plan->Columns());
        std::vector<int> selected, statesBefore;
        bool listFocused = false;
        auto key = [&](WORD k) {
            // The key is posted to the window that has the focus at that moment, not to the list
            // by name, so a wrong focus shows as a wrong result. The selection is noted after each
            // key.
            PostMessageW(GetFocus(), WM_KEYDOWN, k, 1);
            PostMessageW(GetFocus(), WM_KEYUP, k, 0xC0000001);
            pumpMessages();
            selected.push_back(dialog.listColumns->Selected());
        };
        testing_controls::runInLoop({
            [&] {
                listFocused = GetFocus() == dialog.listColumns->Handle();
                key(VK_SPACE); // the first, locked
                key(VK_DOWN);
                key(VK_DOWN);
                key(VK_SPACE);
                key(VK_UP);
                statesBefore = states(dialog);
            },
            [&] { key(closeKey); },
            [&] {
                ADD_FAILURE() << "the dialog is still open";
                PostMessageW(dialog.Handle(), WM_CLOSE, 0, 0);
            },
        });
        const bool confirmed = dialog.execute();
        // The guard step's timer is stopped with it: nothing of this case
        // runs in the next one's dialog.
        testing_controls::stopSteps();
        pumpMessages();
        EXPECT_TRUE(listFocused);
        // One entry for each key: Space on the first, two steps down, Space on the third, one step
        // up and the closing key, which leaves the selection alone.
        EXPECT_EQ(selected, (std::vector<int>{0, 1, 2, 2, 1, 1}));
        EXPECT_EQ(statesBefore, (std::vector<int>{3, 1, 0}));
        EXPECT_EQ(confirmed, closeKey == VK_RETURN);
        // The dialog changes the columns only when it is told to apply, so after Esc the unchecked
        // third column is still visible.
        if (confirmed)
            dialog.apply();
        EXPECT_EQ(column(2).Visible(), !confirmed);
    }
}

// ---- Stored layout

const wchar_t kLayoutKey[] = L"Software\\Kestrane\\Common";

// Asks for the size first and then for the bytes. A value that is not there gives an empty vector,
// which the size check of the test then reports.
std::vector<uint8_t> storedLayout(const wchar_t* name)
{
    DWORD size = 0;
    DWORD type = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, kLayoutKey, name, RRF_RT_ANY, &type, nullptr, &size) != ERROR_SUCCESS)
        return {};
    std::vector<uint8_t> bytes(size);
    RegGetValueW(HKEY_CURRENT_USER, kLayoutKey, name, RRF_RT_ANY, &type, bytes.data(), &size);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    return bytes;
}

// Puts four bytes together with the lowest first. The highest is made unsigned before the shift,
// as a byte of 128 or more moved up by 24 bits would not fit a signed int.
int32_t field(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                static_cast<uint32_t>(bytes[at + 3]) << 24);
}

TEST_F(PlanInput, TheDestructorStoresTheLayoutUnderItsName)
{
    // Begins without the key, so that its absence after the first delete means that a chart
    // without a name writes nothing.
    RegDeleteKeyW(HKEY_CURRENT_USER, kLayoutKey);
    delete plan; // no name: nothing
    HKEY key = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, kLayoutKey, 0, KEY_READ, &key), ERROR_SUCCESS);

    plan = add<TPlan>(nullptr, RECT{0, 0, 300, 200});
    // In the order they are added the columns get the IDs 0, 1 and 2, and the widths let each be
    // recognised in the stored bytes.
    for (int w : {60, 70, 80})
        plan->Columns().add().setWidth(w);
    plan->Columns().move(&column(2), 0); // ID 2 first
    column(1).setVisible(false);        // ID 0
    // The name is set last, just before the chart is destroyed: the destructor writes what the
    // columns are at that moment.
    plan->RegistryName = L"PlanLayout";
    delete plan;
    const std::vector<uint8_t> bytes = storedLayout(L"PlanLayout");
    // Three numbers of 4 bytes for each of three columns make 36. The records stand in the order
    // of the IDs, not of the places: ID 2 was moved to the front and has index 0, but comes last.
    ASSERT_EQ(bytes.size(), 36u);
    const int32_t expected[3][3] = {{1, 60, 0}, {2, 70, 1}, {0, 80, 1}}; // by ID: index, width, visible
    for (size_t id = 0; id < 3; ++id)
        for (size_t f = 0; f < 3; ++f)
            EXPECT_EQ(field(bytes, id * 12 + f * 4), expected[id][f]) << "ID " << id << " field " << f;

    // Columns made anew get IDs from 3 on: no column 0, the value stays.
    plan = add<TPlan>(nullptr, RECT{0, 0, 300, 200});
    plan->Columns().add();
    plan->Columns().clear();
    plan->Columns().add().setWidth(10);
    plan->RegistryName = L"PlanLayout";
    delete plan;
    // The pointer is cleared after the last delete, so nothing that runs after the test can reach
    // the freed chart through it.
    plan = nullptr;
    EXPECT_EQ(storedLayout(L"PlanLayout"), bytes);
}

} // namespace
