// The schedule chart's window-free core: the rebuild of rows from a tree and
// the selection it restores, the scroll ranges, the pixel mapping, the
// calendar and header texts, link routes and colours, editor values.
#include "controls/Ks_plan.h"

#include "base/Ks_localization.h"
#include "platform/vcl/Date_time.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace KS;

// ---- Rebuild

// A tree of named nodes with data words; each node has works whose ids are
// its data word times 10 plus 1 and plus 2.
struct Tree {
    // Each node is allocated in add() and handed to the tree as a root or to its parent as a
    // child. Nothing here deletes one, so a test must not delete a node itself.
    Smp_Tree tree;
    // Finds a node again by its name. A name used twice would leave only the later node here,
    // while both stay in the tree.
    std::map<std::string, Smp_Node_Ex*> nodes;

    // Hangs a new node under its parent, or makes it a root when the parent is null. Each node is
    // expanded, since a folded one would keep its children out of the rows and change every row
    // count below.
    Smp_Node_Ex* add(const std::string& name, uint32_t data, Smp_Node_Ex* parent = nullptr)
    {
        auto* node = new Smp_Node_Ex;
        node->data = data;
        node->setExpanded(true);
        if (parent)
            parent->appendChild(node);
        else
            tree.addRoot(node);
        nodes[name] = node;
        return node;
    }
    // a { a1, a2 }, b
    static std::unique_ptr<Tree> make(uint32_t base = 0)
    {
        // With base 0 the data words run 1 to 4 in row order: a is row 0, a1 row 1, a2 row 2, b
        // row 3. The tests rely on this to tell a row's index and work ids from its data word.
        auto t = std::make_unique<Tree>();
        Smp_Node_Ex* a = t->add("a", base + 1);
        t->add("a1", base + 2, a);
        t->add("a2", base + 3, a);
        t->add("b", base + 4);
        return t;
    }
    Smp_Node_Ex* root() { return nodes["a"]; }
};

// A chart with two columns and the handlers an owner would give it. The visibility handler
// captures this, so an object must stay where it was built: a copy would still ask the list of the
// first one.
struct PlanOwner {
    TPlan plan;
    std::vector<Smp_Node_Ex*> hidden;
    PlanOwner()
    {
        plan.Columns().add().setWidth(30);
        plan.Columns().add().setWidth(40);
        plan.OnGetWorks = [](TPlan*, TRow& row) {
            // The ids follow from the last two digits of the data word: a2 has data 3, so its
            // works get 31 and 32. They depend on the node's data alone, not on its address or
            // row, so the same work can be found again in another tree.
            const int id = static_cast<int>(row.node->data % 100) * 10;
            row.works.push_back(TWork{1, 4, 0x00FF00, 0, id + 1});
            row.works.push_back(TWork{5, 7, 0x00FF00, 0, id + 2});
        };
        // The handler only ever clears the flag and leaves it as given for a node not listed, so
        // with an empty list the chart's own answer stands.
        plan.OnGetNodeVisible = [this](TPlan*, Smp_Node_Ex* node, bool& visible) {
            for (Smp_Node_Ex* h : hidden)
                if (h == node)
                    visible = false;
        };
    }
    int selectedIndex() const { return plan.selectedRow() ? plan.selectedRow()->index : -1; }
    // 0 can stand for no work here, as the smallest id the trees of these tests give is 11.
    int selectedWorkId() const { return plan.selectedWork() ? plan.selectedWork()->id : 0; }
};

// Each case selects a2 and its second work in a first tree, sets a root again and looks at what is
// still selected. The row has to come back by its data word and the work by its id, since in a new
// tree neither a pointer nor a row index would lead to them.
TEST(PlanRebuild, RestoresTheSelectionWithoutReadingTheOldTree)
{
    struct Case {
        const char* what;
        bool nullRoot;
        bool hideSelected;
        bool newTree;
        bool scribbleOldTree;
        int rows;
        int row;
        int workId;
    };
    // Hiding a1 and a2 leaves a and b, so the selection falls back to row 0 and the work is
    // dropped. In the new tree a, a2, b the data word 3 stands in row 1, and its second work has
    // id 3 * 10 + 2 = 32.
    const Case cases[] = {
        {"no root: no rows, no selection", true, false, false, false, 0, -1, 0},
        {"the selected node hidden: the first row", false, true, false, false, 2, 0, 0},
        {"a new tree: the row by data word, the work by id", false, false, true, false, 3, 1, 32},
        {"the old tree overwritten first: the same result", false, false, true, true, 3, 1, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlanOwner owner;
        auto first = Tree::make();
        owner.plan.setRoot(first->root());
        ASSERT_EQ(owner.plan.Rows.count(), 4);
        // Select a2 and its second work.
        TRow* row = owner.plan.Rows[2];
        ASSERT_TRUE(owner.plan.selectCell(row, &owner.plan.Columns()[1]));
        ASSERT_TRUE(owner.plan.selectWork(&row->works[1]));

        // Both trees live side by side until the case ends, so no new node can share an address
        // with an old one. A match by pointer would fail here instead of passing by chance.
        std::unique_ptr<Tree> second;
        Smp_Node_Ex* newRoot = first->root();
        if (c.newTree) {
            // The same data words, with a new node before a2 gone: a2 is row 1.
            second = std::make_unique<Tree>();
            Smp_Node_Ex* a = second->add("a", 1);
            second->add("a2", 3, a);
            second->add("b", 4);
            newRoot = second->root();
        }
        // Copies of the fields about to be overwritten, kept so that the old tree can be put in
        // order again before it is destroyed.
        Smp_Node_Ex saved[4];
        const char* names[] = {"a", "a1", "a2", "b"};
        if (c.scribbleOldTree) {
            // What freed memory may hold: another row's data word, links to nowhere.
            for (int i = 0; i < 4; ++i) {
                Smp_Node_Ex* n = first->nodes[names[i]];
                saved[i].data = n->data;
                saved[i].firstChild = n->firstChild;
                saved[i].nextSibling = n->nextSibling;
                // 4 is the data word of b. A rebuild that read the old node now would look for 4
                // and select b in row 2 rather than a2 in row 1, so the wrong read shows as a
                // wrong row. The links to 0x10 would crash it at the first step through the old
                // tree.
                n->data = 4;
                n->firstChild = reinterpret_cast<Smp_Node*>(0x10);
                n->nextSibling = reinterpret_cast<Smp_Node*>(0x10);
            }
        }
        if (c.hideSelected)
            owner.hidden = {first->nodes["a2"], first->nodes["a1"]};
        // The only call made while the old tree is overwritten. Whatever the chart needs to find
        // the selection again must have been noted before this point.
        owner.plan.setRoot(c.nullRoot ? nullptr : newRoot);
        if (c.scribbleOldTree) {
            // The true links go back before anything else happens, because the first tree is
            // destroyed at the end of the case and has to reach its own nodes then.
            for (int i = 0; i < 4; ++i) {
                Smp_Node_Ex* n = first->nodes[names[i]];
                n->data = saved[i].data;
                n->firstChild = saved[i].firstChild;
                n->nextSibling = saved[i].nextSibling;
                // The copies are nodes themselves and end with this case. Without their links they
                // cannot lead anything to children that belong to the tree.
                saved[i].firstChild = saved[i].nextSibling = nullptr;
            }
        }

        EXPECT_EQ(owner.plan.Rows.count(), c.rows);
        EXPECT_EQ(owner.selectedIndex(), c.row);
        EXPECT_EQ(owner.selectedWorkId(), c.workId);
        // The column stays; the pin goes.
        EXPECT_EQ(owner.plan.selectedColumn(), &owner.plan.Columns()[1]);
        EXPECT_EQ(owner.plan.pinDay(), -1);
    }
}

TEST(PlanRebuild, SelectsTheFirstColumnFromTheFixedOnesAndHighlightsLinksOfTheWork)
{
    PlanOwner owner;
    owner.plan.Columns().add().setWidth(50);
    owner.plan.Columns()[1].setVisible(false);
    auto tree = Tree::make();
    // The handler reads Rows and the works in them, so the chart may ask for links only after a
    // rebuild has filled both. It leaves the plan field alone, yet the test finds it set: the
    // chart fills it in. Each link is completed before the next is added, so no reference is used
    // after the list has grown.
    owner.plan.OnGetLinks = [](TPlan* plan, TLinks& links) {
        TLink& touching = links.add();
        touching.row1 = 0;
        touching.work1 = &plan->Rows[0]->works[0];
        touching.row2 = 1;
        touching.work2 = &plan->Rows[1]->works[0];
        TLink& other = links.add();
        other.row1 = 2;
        other.work1 = &plan->Rows[2]->works[0];
        other.row2 = 3;
        other.work2 = &plan->Rows[3]->works[0];
    };
    owner.plan.setRoot(tree->root());
    // Column 0 is fixed and column 1 hidden: column 2.
    EXPECT_EQ(owner.plan.selectedColumn(), &owner.plan.Columns()[2]);
    ASSERT_EQ(owner.plan.Links.count(), 2);
    EXPECT_EQ(owner.plan.Links[0].plan, &owner.plan);
    EXPECT_FALSE(owner.plan.Links[0].highlighted);

    // Selecting a work marks exactly the links touching it.
    ASSERT_TRUE(owner.plan.selectWork(&owner.plan.Rows[1]->works[0]));
    EXPECT_TRUE(owner.plan.Links[0].highlighted);
    EXPECT_FALSE(owner.plan.Links[1].highlighted);
    // A rebuild finds the work again and marks its links at once.
    owner.plan.selectCell(owner.plan.Rows[1], owner.plan.selectedColumn());
    // The same root set again still builds the rows and links anew, so a mark kept only on the old
    // links would be lost. Row 1 comes from a1 with data 2, which makes the work to find 2 * 10 +
    // 1 = 21.
    owner.plan.setRoot(tree->root());
    ASSERT_NE(owner.plan.selectedWork(), nullptr);
    EXPECT_EQ(owner.plan.selectedWork()->id, 21);
    EXPECT_TRUE(owner.plan.Links[0].highlighted);
}

// First a veto from each handler, then the clamping of moves by rows once the handlers are gone.
// The refused calls aim at row 3, so a call that changed the row or scrolled before asking would
// show.
TEST(PlanRebuild, RefusedSelectionsChangeNothing)
{
    PlanOwner owner;
    auto tree = Tree::make();
    owner.plan.setRoot(tree->root());
    TRow* before = owner.plan.selectedRow();
    owner.plan.OnSelectCell = [](TPlan*, TRow*, TColumn*) { return false; };
    owner.plan.OnSelectWork = [](TPlan*, TWork*) { return false; };
    EXPECT_FALSE(owner.plan.selectCell(owner.plan.Rows[3], nullptr));
    EXPECT_FALSE(owner.plan.selectWork(&owner.plan.Rows[3]->works[0]));
    EXPECT_EQ(owner.plan.selectedRow(), before);
    EXPECT_EQ(owner.plan.selectedWork(), nullptr);
    EXPECT_EQ(owner.plan.Rows.Position, 0);

    // Without a handler there is no veto, so the same kind of selection goes through from here on.
    owner.plan.OnSelectCell = nullptr;
    owner.plan.OnSelectWork = nullptr;
    owner.plan.selectWork(&owner.plan.Rows[0]->works[0]);
    owner.plan.selectRowBelow(10); // clamped to the last row; the work is dropped
    EXPECT_EQ(owner.selectedIndex(), 3);
    EXPECT_EQ(owner.plan.selectedWork(), nullptr);
    // Two up from row 3 is row 1. Five up from there would be -4 and is held at row 0, as ten down
    // was held at the last row.
    owner.plan.selectRowAbove(2);
    EXPECT_EQ(owner.selectedIndex(), 1);
    owner.plan.selectRowAbove(5);
    EXPECT_EQ(owner.selectedIndex(), 0);
}

TEST(PlanColumns, LayoutAndVisibleNeighbours)
{
    TPlan plan;
    TColumns& columns = plan.Columns();
    const int widths[] = {20, 30, 40, 50, 60};
    for (int w : widths)
        columns.add().setWidth(w);
    // Columns 2 and 4 go, which leaves 20, 30 and 50 in view. The first two are the fixed ones, so
    // column 3 is the only visible column that scrolls, and the calls with true below can find no
    // other.
    columns[2].setVisible(false);
    columns[4].setVisible(false);
    columns.FixedCount = 2;
    // Visible columns side by side; the hidden keep out of the sum.
    EXPECT_EQ(columns.total, 20 + 30 + 50);
    EXPECT_EQ(columns[3].Left, 50);
    // A new width moves every column to its right at once, with no further call: column 3 goes
    // from 50 to 20 + 35 = 55 and the sum from 100 to 105.
    columns[1].setWidth(35);
    EXPECT_EQ(columns.total, 105);
    EXPECT_EQ(columns[3].Left, 55);

    EXPECT_EQ(columns.firstVisible(), &columns[0]);
    EXPECT_EQ(columns.firstVisible(true), &columns[3]);
    EXPECT_EQ(columns.lastVisible(), &columns[3]);
    EXPECT_EQ(columns[0].nextVisible(), &columns[1]);
    EXPECT_EQ(columns[1].nextVisible(), &columns[3]);
    EXPECT_EQ(columns[3].nextVisible(), nullptr);
    EXPECT_EQ(columns[3].prevVisible(), &columns[1]);
    // Left of column 3 stand a hidden column and two fixed ones. With true neither kind counts, so
    // the search runs off the left end and gives null.
    EXPECT_EQ(columns[3].prevVisible(true), nullptr);
    columns[3].setVisible(false);
    EXPECT_EQ(columns.lastVisible(true), nullptr);
    EXPECT_EQ(columns.lastVisible(), &columns[1]);
    EXPECT_EQ(columns.total, 55);
    EXPECT_EQ(columns[1].GetDisplayName(), L"");
}

// ---- Ranges and coordinates

TEST(PlanRanges, FitAndScroll)
{
    // 10 days fit (190 px after the margin); MaxDay 4 keeps the axis at MinDay.
    RangeFit days = fitDays(3, -2, 4, 210, 20, 1, 19);
    // From day 3 ten days would reach 13, past the end at 4, so the position is drawn back, but
    // not below MinDay. The last day is -2 + 10 = 8 and may lie beyond MaxDay when the whole axis
    // fits.
    EXPECT_EQ(days.position, -2);
    EXPECT_EQ(days.last, 8);
    days = fitDays(3, 0, 100, 210, 20, 1, 19);
    EXPECT_EQ(days.position, 3);
    EXPECT_EQ(days.last, 13);
    // Widths below 1 divide as 1.
    EXPECT_EQ(fitDays(0, 0, 1000, 30, 20, 0, 0).last, 10);

    // 5 of 7 rows fit from 2 on: the list's end stays at the bottom.
    RangeFit rows = fitRows(2, 7, 50 + 5 * 24, 50, 24);
    EXPECT_EQ(rows.position, 2);
    EXPECT_EQ(rows.last, 7);
    // Four plus the five rows that fit would be 9, beyond the 7 there are, so the position is
    // drawn back to 7 - 5 = 2 and no empty room is left under the last row.
    rows = fitRows(4, 7, 50 + 5 * 24, 50, 24);
    EXPECT_EQ(rows.position, 2);
    EXPECT_EQ(rows.last, 7);
    // No room below the header and a row height of 0: the division must be guarded and the range
    // comes out empty.
    EXPECT_EQ(fitRows(0, 3, 50, 50, 0).last, 0);

    struct Case {
        int code, current, thumb, expected;
    };
    // Position 10, Last 14 (a page of 5) in 0..40.
    const Case cases[] = {
        {SB_LINEUP, 10, 0, 9},     {SB_LINEDOWN, 10, 0, 11},   {SB_PAGEUP, 10, 0, 5},
        {SB_PAGEDOWN, 10, 0, 15},  {SB_PAGEDOWN, 34, 0, 36},   {SB_THUMBTRACK, 10, 22, 22},
        {SB_THUMBPOSITION, 10, 99, 36}, {SB_TOP, 10, 0, 0},    {SB_BOTTOM, 10, 0, 36},
        {SB_LINEUP, 0, 0, 0},      {SB_ENDSCROLL, 12, 0, 12},
    };
    // The farthest target is 40 - (14 - 10) = 36, where the last position in view meets the end of
    // the range. A page down from 34 gives 39 and is cut to it, as are the thumb at 99 and
    // SB_BOTTOM. SB_ENDSCROLL keeps the current position.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(scrollTarget(c.code, c.current, c.thumb, 1, 10, 14, 0, 40), c.expected);
    }
}

TEST(PlanCoordinates, DaysRowsColumnsAndBars)
{
    PlanGeometry g;
    g.total = 100;
    g.dayPosition = 10;
    g.rowPosition = 2;
    g.clientWidth = 400;
    g.clientHeight = 300;
    // Day 10 stands at the table's 100 plus a margin of 20, and each day adds 19: day 12 is 120 +
    // 2 * 19 = 158. Day 100 would be at 1830 and day 0 at -70, so the clamped form keeps both just
    // out of view.
    EXPECT_EQ(g.dayToX(10), 120);
    EXPECT_EQ(g.dayToX(12), 158);
    EXPECT_EQ(g.dayToX(100), 420);      // at most width + margin
    EXPECT_EQ(g.dayToX(0), 80);         // at least total - margin
    EXPECT_EQ(g.dayToX(0, false), -70); // the grab offset's form
    // The left margin holds the days before the first one.
    EXPECT_EQ(g.dayAt(120), 10);
    EXPECT_EQ(g.dayAt(119), 9);
    EXPECT_EQ(g.dayAt(101), 9);
    // The division must round down, not towards zero: 100 is 20 pixels left of day 10, and -20 /
    // 19 has to give -2, hence day 8. Rows need the same, as y = 49 gives row 1 and not row 2.
    EXPECT_EQ(g.dayAt(100), 8);
    EXPECT_EQ(g.dayAt(138), 10);
    EXPECT_EQ(g.dayAt(139), 11);

    EXPECT_EQ(g.rowToY(2), 50);
    EXPECT_EQ(g.rowToY(3), 74);
    EXPECT_EQ(g.rowToY(0), 40);    // at least header - 10
    EXPECT_EQ(g.rowToY(50), 310);  // at most height + 10
    // Unlike rowToY, rowTop does not clamp: two rows above the first shown one is 50 - 2 * 24 = 2,
    // which lies inside the header.
    EXPECT_EQ(g.rowTop(0), 2);
    EXPECT_EQ(g.rowAt(49), 1);
    EXPECT_EQ(g.rowAt(50), 2);
    EXPECT_EQ(g.rowAt(98), 4);

    // Bars lie 5 and 19 below the row's top; a milestone is one day wide.
    const TWork bar{11, 13};
    const RECT r = g.barRect(bar, 3, 0);
    // Day 11 begins at 139 and the bar one pixel before it, while its right side is day 13's own
    // left, 120 + 3 * 19 = 177. The milestone starts and stops on day 11 but reaches to day 12 at
    // 158, or it would have no width.
    EXPECT_EQ(r.left, 138);
    EXPECT_EQ(r.right, 177);
    EXPECT_EQ(r.top, 74 + 5);
    EXPECT_EQ(r.bottom, 74 + 19);
    const RECT moved = g.barRect(bar, 3, 2);
    EXPECT_EQ(moved.left, r.left + 38);
    const TWork milestone{11, 11};
    EXPECT_EQ(g.barRect(milestone, 3, 0).right, 158);
    const POINT end = g.edgePoint(bar, 3, true);
    // The stop end lies one pixel inside the bar's right side, 177 - 1, at half the row's height.
    EXPECT_EQ(end.x, 176);
    EXPECT_EQ(end.y, 74 + 12);

    // Two columns 0-30 and 30-70 (a hidden one between): the left wins x = 30.
    const std::vector<ColumnSpan> columns{{0, 30, true}, {30, 99, false}, {30, 40, true}};
    EXPECT_EQ(columnAt(columns, 70, 30), 0);
    EXPECT_EQ(columnAt(columns, 70, 31), 2);
    EXPECT_EQ(columnAt(columns, 70, 70), 2);
    EXPECT_EQ(columnAt(columns, 70, 71), -1);
}

// ---- Calendar and labels

struct LibraryDefaults {
    // The expected labels below are the library's own Polish texts. A translate callback still set
    // from elsewhere would change them, so it is removed before the first label is made.
    LibraryDefaults() { setLibraryTranslateCallback(nullptr); }
};

TEST(PlanCalendar, PredicatesAndLabels)
{
    LibraryDefaults defaults;
    vcl::TDateTime jan2021 = 0;
    ASSERT_TRUE(vcl::tryEncodeDateTime(vcl::DateTimeParts{2021, 1, 1}, jan2021)); // a Friday

    // A start of 0 means days without a calendar, counted from a Monday; otherwise day is an
    // offset from the start date. The day's width picks how long a text may be, and numbered asks
    // for counted weeks, months and quarters even on a dated chart.
    struct Case {
        const char* what;
        double start;
        bool numbered;
        int dayWidth;
        int scale;
        int day;
        std::wstring dayName, week, month, quarter;
    };
    const Case cases[] = {
        {"relative day 0", 0, true, 19, 1, 0, L"Pn", L"1. tydzień", L"1. miesiąc", L"1. kwartał"},
        {"relative second week", 0, true, 19, 1, 7, L"Pn", L"2. tydzień", L"1. miesiąc", L"1. kwartał"},
        {"relative, short forms", 0, true, 12, 1, 7, L"P", L"2. tyd.", L"1. m-c", L"1"},
        {"relative, numbers only", 0, true, 9, 1, 13, L"N", L"2", L"1", L"1"},
        {"thirteenth month", 0, true, 19, 2, 12 * 28 + 27, L"N", L"52", L"13. miesiąc", L"5. kwartał"},
        {"day -1 is a Sunday", 0, true, 19, 1, -1, L"N", L"0. tydzień", L"0. miesiąc", L"0. kwartał"},
        {"day -7 is a Monday", 0, true, 14, 1, -7, L"Pn", L"0. tydzień", L"0. m-c", L"0. kw."},
        {"dated, January 2021", jan2021, false, 12, 1, 30, L"N", L"*", L"Sty 2021", L"I.21"},
        {"dated, long month", jan2021, false, 19, 3, 60, L"Wt", L"9", L"Marzec 2021", L"I kw. 2021"},
        {"dated, short numbers", jan2021, false, 9, 1, 3, L"P", L"4.01.21", L"1.21", L"I.21"},
        {"dated, quarter and year", jan2021, false, 14, 1, 100, L"N", L"*", L"Kwi 2021", L"II.2021"},
        {"dated, numbered", jan2021, true, 19, 1, 3, L"Pn", L"2. tydzień", L"1. miesiąc", L"1. kwartał"},
        {"week scale, week of the year", jan2021, false, 15, 2, 9, L"N", L"2", L"Sty 2021", L"I.2021"},
    };
    // Relative day 12 * 28 + 27 = 363 is in week 363 / 7 + 1 = 52, month 363 / 28 + 1 = 13 and
    // quarter 363 / 84 + 1 = 5. Dated, day 60 is 2 March 2021, as January and February take days 0
    // to 58. Numbered weeks begin on a Monday, so day 3, the first Monday, is already in week 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LabelStyle style{c.start, c.dayWidth, c.numbered, c.scale};
        EXPECT_EQ(dayLabel(style, c.day), c.dayName);
        if (c.week != L"*") // system month names: checked below
            EXPECT_EQ(weekLabel(style, c.day), c.week);
        EXPECT_EQ(monthLabel(style, c.day), c.month);
        EXPECT_EQ(quarterLabel(style, c.day), c.quarter);
    }
    // The dated "D MMM YY" form names the month as the system does.
    EXPECT_EQ(weekLabel(LabelStyle{jan2021, 12, false, 1}, 30), L"31 " + vcl::FormatDateTime(L"MMM", jan2021) + L" 21");
    EXPECT_EQ(dayNumberLabel(4), L"5. dzień");
}

TEST(PlanCalendar, WeeksMonthsQuartersAndWorkingDays)
{
    vcl::TDateTime jan2021 = 0;
    ASSERT_TRUE(vcl::tryEncodeDateTime(vcl::DateTimeParts{2021, 1, 1}, jan2021));
    // Relative: weeks of 7, months of 28, quarters of 84, negative days too.
    for (int d = -30; d < 200; ++d) {
        // The expected weekday adds 7 before the second remainder, because in C++ -1 % 7 is -1:
        // (-1 + 7) % 7 = 6, a Sunday.
        SCOPED_TRACE(d);
        EXPECT_EQ(weekdayIndex(0, d), ((d % 7) + 7) % 7);
        EXPECT_EQ(isSunday(0, d), ((d % 7) + 7) % 7 == 6);
        // The listed days are the multiples of 28 less one that fall in the range; a quarter ends
        // at every third of them.
        EXPECT_EQ(isLastDayOfMonth(0, d), d == -1 || d == 27 || d == 55 || d == 83 || d == 111 || d == 139 || d == 167
                                              || d == 195 || d == -29);
        EXPECT_EQ(isLastDayOfQuarter(0, d), d == -1 || d == 83 || d == 167);
        EXPECT_EQ(defaultWorkingDay(d), ((d % 7) + 7) % 7 < 5);
    }
    // Dated: 1 January 2021 is a Friday; 31 January, 31 March end a month
    // and a quarter; 28 February 2021 ends its month.
    EXPECT_EQ(weekdayIndex(jan2021, 0), 4);
    // Five days before the Friday is Sunday, 27 December 2020. Dates before the start must fall on
    // the right weekday too, as the chart can show negative days.
    EXPECT_EQ(weekdayIndex(jan2021, -5), 6);
    EXPECT_TRUE(isSunday(jan2021, 2));
    EXPECT_TRUE(isLastDayOfMonth(jan2021, 30));
    EXPECT_FALSE(isLastDayOfMonth(jan2021, 29));
    EXPECT_TRUE(isLastDayOfMonth(jan2021, 58));
    EXPECT_FALSE(isLastDayOfQuarter(jan2021, 58));
    // 31 + 28 + 31 days make the quarter, so its last day has offset 89. Day -1 is 31 December
    // 2020 and ends the quarter before.
    EXPECT_TRUE(isLastDayOfQuarter(jan2021, 89));
    EXPECT_TRUE(isLastDayOfQuarter(jan2021, -1));
}

TEST(PlanCalendar, PlatformWeekdayAndPatterns)
{
    vcl::TDateTime date = 0;
    ASSERT_TRUE(vcl::tryEncodeDateTime(vcl::DateTimeParts{2021, 3, 7}, date));
    EXPECT_EQ(vcl::DayOfTheWeek(date), 7);
    // Days are numbered from Monday as 1 to Sunday as 7. Date 0 and the dates before it check that
    // the remainder wraps round: -6 is 24 December 1899, a Sunday, and has to give 7, not 0 or
    // less.
    EXPECT_EQ(vcl::DayOfTheWeek(0), 6);  // 30 December 1899, a Saturday
    EXPECT_EQ(vcl::DayOfTheWeek(-1), 5);
    EXPECT_EQ(vcl::DayOfTheWeek(-6), 7);
    EXPECT_EQ(vcl::FormatDateTime(L"D.MM.YY", date), L"7.03.21");
    EXPECT_EQ(vcl::FormatDateTime(L"dd-mm-yyyy", date), L"07-03-2021");
    // The month names come from the system and depend on its language, so only their shape is
    // checked: not empty, not the month's number, the long one at least as long as the short one.
    const std::wstring shortName = vcl::FormatDateTime(L"MMM", date);
    const std::wstring longName = vcl::FormatDateTime(L"MMMM", date);
    EXPECT_FALSE(shortName.empty());
    EXPECT_NE(shortName, L"3");
    EXPECT_GE(longName.size(), shortName.size());
    EXPECT_EQ(vcl::FormatDateTime(L"D MMMM YYYY", date), L"7 " + longName + L" 2021");
}

// ---- Routes, colours, values

TEST(PlanLinks, RouteForEachPairOfEnds)
{
    struct Case {
        TLinkType type1, type2;
        int span;
        bool up;
        int route;
    };
    // Two equal ends look at the sign of the span only. From a stop to a start the direction
    // matters too: going forward it is route 0 down and route 1 up, going back it is route 2
    // either way. A span of 0 between unlike ends counts as forward for stop to start and as
    // backward for start to stop.
    const Case cases[] = {
        {ltStop, ltStop, 3, false, 1},  {ltStop, ltStop, 3, true, 1},   {ltStop, ltStop, -3, false, 0},
        {ltStop, ltStop, -3, true, 0},  {ltStop, ltStart, 3, false, 0}, {ltStop, ltStart, 3, true, 1},
        {ltStop, ltStart, -3, false, 2}, {ltStop, ltStart, -3, true, 2}, {ltStart, ltStop, 3, false, 2},
        {ltStart, ltStop, 3, true, 2},  {ltStart, ltStop, 0, false, 0}, {ltStart, ltStop, -3, true, 0},
        {ltStart, ltStart, 3, false, 0}, {ltStart, ltStart, 3, true, 0}, {ltStart, ltStart, -3, false, 1},
        {ltStart, ltStart, -3, true, 1}, {ltStop, ltStart, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type1 << c.type2 << " span " << c.span << " up " << c.up);
        EXPECT_EQ(linkRoute(c.type1, c.type2, c.span, c.up), c.route);
    }
}

TEST(PlanLinks, ColourByState)
{
    const vcl::TColor focus = 0x808080;
    struct Case {
        bool error, highlighted, critical;
        vcl::TColor expected;
    };
    // Each row drops the strongest state of the one before, which fixes the order: error,
    // highlighted, critical, the link's own colour. The highlighted colour is the focus colour
    // with 10 taken from each channel, 0x80 - 0x0A = 0x76.
    const Case cases[] = {
        {true, true, true, vcl::clRed},
        {false, true, true, 0x767676},
        {false, false, true, 0x1E2DFF},
        {false, false, false, 0x123456},
    };
    for (const Case& c : cases) {
        TLink link;
        link.colour = 0x123456;
        link.error = c.error;
        link.highlighted = c.highlighted;
        link.critical = c.critical;
        EXPECT_EQ(linkColour(link, focus), c.expected);
    }
}

TEST(PlanValues, EditorValuesDifferByTheirTypesField)
{
    // Sets every field whatever the type, so that a pair can agree in the field its type uses and
    // differ in all the others.
    auto value = [](TEditorType type, const wchar_t* text, int number, double date, bool checked) {
        TEditorValue v;
        v.type = type;
        v.text = text;
        v.number = number;
        v.date = date;
        v.checked = checked;
        return v;
    };
    struct Case {
        TEditorValue a, b;
        bool differ;
    };
    // Only the field named by the type may decide. Two values of type etNone still count as
    // different, and so do equal texts when their types are not the same.
    const Case cases[] = {
        {value(etText, L"a", 1, 1, false), value(etText, L"a", 2, 2, true), false},
        {value(etText, L"a", 1, 1, false), value(etText, L"b", 1, 1, false), true},
        {value(etMultiLine, L"a\nb", 0, 0, false), value(etMultiLine, L"a\nb", 5, 0, false), false},
        {value(etNumber, L"x", 3, 0, false), value(etNumber, L"y", 3, 0, false), false},
        {value(etNumber, L"x", 3, 0, false), value(etNumber, L"x", 4, 0, false), true},
        {value(etDateTime, L"", 0, 44197, false), value(etDateTime, L"z", 9, 44197, true), false},
        {value(etDateTime, L"", 0, 44197, false), value(etDateTime, L"", 0, 44198, false), true},
        {value(etBool, L"", 0, 0, true), value(etBool, L"q", 1, 1, true), false},
        {value(etBool, L"", 0, 0, true), value(etBool, L"", 0, 0, false), true},
        {value(etNone, L"", 0, 0, false), value(etNone, L"", 0, 0, false), true},
        {value(etText, L"a", 0, 0, false), value(etMultiLine, L"a", 0, 0, false), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(valuesDiffer(c.a, c.b), c.differ) << c.a.type << " " << c.b.type;
}

} // namespace
