/*
 * Tests a grid whose rows are built from a tree of nodes: which nodes get a row, how clicks and
 * keys change expansion, checks and the current row, and what becomes of sorting, painting and an
 * open editor when the rows are rebuilt. A Forest supplies a small named tree, the fixture turns a
 * root node into a three-column grid, and results are read back as node names, with "-" for a row
 * without a node. Expansion and checks are stored in the nodes while the check count belongs to
 * the grid, so the two can differ until a rebuild such as ForceRedraw.
 */
#include "Control_fixture.h"
#include "Editor_scrolling.h"
#include "Poisoned_heap.h"

#include "base/Smp_tree.h"
#include "controls/Ks_line_edit.h"
#include "controls/Ks_tree_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

using testing_controls::ControlTest;
using testing_controls::HeldKeys;
using testing_controls::pressKey;
using testing_controls::pumpMessages;
using testing_controls::Rendered;

namespace {

// Sort handlers receive void pointers and cast them straight to Named, so Smp_Node has to stay the
// first base, at the same address as the whole object.
struct Named : Smp_Node {
    explicit Named(std::string n) : name(std::move(n)) {}
    std::string name;
};

// A           (expanded)
//   A1        (expanded)
//     A1a
//     A1b
//   A2        (hidden)
//   A3        (children not shown, expanded)
//     A3x
// B           (collapsed)
//   B1
// C
// D
struct Forest {
    // The nodes made by add() are handed to this tree; Forest itself deletes none of them.
    Smp_Tree tree;
    // Raw pointers under the names the nodes were created with. An entry is not updated when a
    // test deletes its node, so that name must not be looked up afterwards, and it keeps the old
    // key when an editor changes the node's name.
    std::map<std::string, Named*> by;

    // Rooted at A, the grid shows A in row 1, A1 in 2, A1a in 3, A1b in 4, A3 in 5, B in 6, C in 7
    // and D in 8, below the header in row 0. A2, A3x and B1 get no row. Many expected values below
    // rest on these numbers.
    Forest()
    {
        Named* a = add(nullptr, "A");
        Named* a1 = add(a, "A1");
        add(a1, "A1a");
        add(a1, "A1b");
        add(a, "A2")->flags |= Smp_Node::Hidden;
        Named* a3 = add(a, "A3");
        a3->flags |= Smp_Node::ChildrenHidden;
        add(a3, "A3x");
        Named* b = add(nullptr, "B");
        add(b, "B1");
        add(nullptr, "C");
        add(nullptr, "D");
        for (const char* open : {"A", "A1", "A3"})
            by[open]->setExpanded(true);
    }
    // A null parent makes a top-level node. Names have to be unique, because a second node of the
    // same name would replace the first in the map.
    Named* add(Named* parent, const std::string& name)
    {
        auto* node = new Named(name);
        if (parent)
            parent->appendChild(node);
        else
            tree.addRoot(node);
        by[name] = node;
        return node;
    }
    // Throws std::out_of_range for an unknown name, where the map's own operator[] would insert a
    // null pointer and pass it on to the grid.
    Named* operator[](const std::string& name) { return by.at(name); }
};

// The cast is unchecked, so a grid under test may hold no other node type than Named. Null, as the
// header and the additional rows give it, becomes "-".
std::string nameOf(Smp_Node* node) { return node ? static_cast<Named*>(node)->name : "-"; }

// Sends a plain left click at client coordinates. SendMessageW returns after the grid has handled
// the message, so the press is complete before the release goes out; the pump then runs whatever
// was posted in response, such as a repaint.
void press(vcl::TWinControl* control, int x, int y)
{
    SendMessageW(control->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(control->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    pumpMessages();
}

// GoogleTest constructs a new fixture for each test, so a test may expand, check, hide or delete
// nodes of f without affecting the next one.
class TreeGrid : public ControlTest {
protected:
    // Three columns (0 fixed), the tree in column 1, a header row.
    KS_tree_grid* defined(Smp_Node* root)
    {
        auto* g = add<KS_tree_grid>(nullptr, RECT{0, 0, 380, 260});
        g->setShowBorder(false);
        g->setScrollBars(vcl::ssNone);
        GRID_COLUMN cols[] = {
            {"Nr", L"Nr", L"888", 0, 0},
            {"Name", L"Name", L"888888888888", 0, 0},
            {"Note", L"Note", L"88888888", 0, 0},
        };
        // Fields not set here start at zero. One fixed row makes row 0 the header, so nodes start
        // at row 1. The row count of 2 is a starting value: with A as root the grid ends up with 9
        // rows, and with a null root it has the header and one empty row.
        INIT_GRID def{};
        def.colCount = 3;
        def.rowCount = 2;
        def.alignColId = -1;
        def.fixedCols = 1;
        def.fixedRows = 1;
        def.treeColId = 1;
        // Text is supplied for the tree column alone. Column 2 therefore stays empty, which the
        // painting tests need when they compare its pixels. Copying char by char into the wide
        // text works because the names are ASCII.
        g->OnCellData = [](KS_standard_grid*, GridCellData& cell) {
            if (cell.row > 0 && cell.columnId == 1 && cell.node) {
                const std::string name = nameOf(cell.node);
                cell.text.assign(name.begin(), name.end());
            }
        };
        g->init_grid(&def, cols, false, root);
        g->Handle();
        pumpMessages();
        return g;
    }
    // The header is included, so an index into the result is also the row number.
    std::vector<std::string> rows(KS_tree_grid* g)
    {
        std::vector<std::string> names;
        for (int r = 0; r < g->RowCount(); ++r)
            names.push_back(nameOf(g->getItem(r)));
        return names;
    }
    Forest f;
};

} // namespace

TEST_F(TreeGrid, RowsFollowTheRootsTheLimitTheVetoAndTheAdditionalRows)
{
    // A rootCount of 0 sets no limit, while 2 stops after two top-level nodes: from A that gives A
    // with its branch and B, but not C. A null veto lets every node through.
    struct Case {
        const char* what;
        std::vector<std::string> roots;
        int rootCount;
        int additional;
        bool onTop;
        const char* veto;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"one root stands for its siblings", {"A"}, 0, 0, false, nullptr,
         {"-", "A", "A1", "A1a", "A1b", "A3", "B", "C", "D"}},
        {"two top-level nodes", {"A"}, 2, 0, false, nullptr, {"-", "A", "A1", "A1a", "A1b", "A3", "B"}},
        {"rows on top", {"C"}, 0, 2, true, nullptr, {"-", "-", "-", "C", "D"}},
        {"rows below", {"C"}, 0, 2, false, nullptr, {"-", "C", "D", "-", "-"}},
        {"a vetoed node keeps its children", {"A"}, 0, 0, false, "A1",
         {"-", "A", "A1a", "A1b", "A3", "B", "C", "D"}},
        {"no root: one empty row", {}, 0, 0, false, nullptr, {"-", "-"}},
        {"a later root stops at placed nodes", {"C", "A"}, 0, 0, false, nullptr,
         {"-", "C", "D", "A", "A1", "A1a", "A1b", "A3", "B"}},
        {"a deeper root ends at its parent's level", {"A1a"}, 0, 0, false, nullptr, {"-", "A1a", "A1b"}},
    };
    // One grid serves all cases, so each round has to set the additional rows, their place, the
    // veto and the root count anew, or it would inherit them from the case before.
    KS_tree_grid* g = defined(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g->AdditionalsRows = c.additional;
        g->setAdditionalRowsOnTop(c.onTop);
        // The names are compared by content, since the left side is a std::string. Clearing show
        // takes the row from A1 alone: A1a and A1b still get theirs.
        g->OnNodeCount = [&](KS_tree_grid*, Smp_Node* node, bool& show) {
            if (c.veto && nameOf(node) == c.veto)
                show = false;
        };
        g->ClearRoots();
        g->setRootCount(c.rootCount);
        for (const std::string& root : c.roots)
            g->AddRoot(f[root]);
        EXPECT_EQ(rows(g), c.expected);
        // The look-up from node to row has to be the exact inverse of getItem. Rows without a
        // node, the header and the additional ones, have nothing to look up and are skipped.
        for (int r = 0; r < g->RowCount(); ++r)
            if (Smp_Node* node = g->getItem(r))
                EXPECT_EQ(g->getRowFromNodesMap(node), r) << nameOf(node);
    }
}

TEST_F(TreeGrid, LookUpsOutsideTheRowsAnswerNothing)
{
    // With A1 as root the grid covers A1 and its following siblings. A lies one level above, so it
    // has no indentation in this grid and its offset is 0.
    KS_tree_grid* g = defined(f["A1"]);
    EXPECT_EQ(g->getNode(-1), nullptr);
    EXPECT_EQ(g->getNode(999), nullptr);
    EXPECT_EQ(g->getItem(0), nullptr) << "header row";
    EXPECT_EQ(g->getRowFromNodesMap(f["A2"]), -1) << "hidden";
    EXPECT_EQ(g->getRowFromNodesMap(nullptr), -1);
    EXPECT_EQ(g->GetNodeOffset(nullptr, true), 0);
    EXPECT_EQ(g->GetNodeOffset(f["A"], true), 0) << "shallower than the root";
    // A1a and A1b are equally deep, so the difference comes from the flag alone: with true the
    // offset reaches past the sign area to where the text starts.
    EXPECT_GT(g->GetNodeOffset(f["A1a"], true), g->GetNodeOffset(f["A1b"], false));
    EXPECT_EQ(KS_tree_grid::countVisibleNodes(f["A"]), 7);
    // A hidden node is passed over in favour of the next sibling that can be shown, here from A2
    // to A3.
    EXPECT_EQ(KS_tree_grid::getFirstVisibleNode(f["A2"]), f["A3"]);
    EXPECT_EQ(KS_tree_grid::getFirstVisibleNode(nullptr), nullptr);
}

TEST_F(TreeGrid, OnlyAPressStrictlyInsideTheSignAreaToggles)
{
    KS_tree_grid* g = defined(f["A"]);
    const int row = g->getRowFromNodesMap(f["A1"]);
    const RECT cell = g->CellRect(1, row);
    // The text starts here, and the sign area lies to its left. Both borders are exclusive: right
    // - 18 and right do not toggle, while the 17 pixels from right - 17 to right - 1 do.
    const int right = cell.left + g->GetNodeOffset(f["A1"], true);
    const int y = (cell.top + cell.bottom) / 2;

    press(g, right - 18, y);
    EXPECT_TRUE(f["A1"]->isExpanded()) << "the area's left edge is outside";
    EXPECT_EQ(g->Row(), row) << "the press selects as usual";
    press(g, right, y);
    EXPECT_TRUE(f["A1"]->isExpanded()) << "the text's start is outside";

    // The first pixel inside the area. Collapsing removes the rows of A1a and A1b below A1, so A1
    // keeps its row number and stays current.
    press(g, right - 17, y);
    EXPECT_FALSE(f["A1"]->isExpanded());
    EXPECT_EQ(g->getRowFromNodesMap(f["A1a"]), -1) << "the rows were rebuilt";
    EXPECT_EQ(g->Row(), row);

    // The same place on a node without children only selects.
    const int leaf = g->getRowFromNodesMap(f["C"]);
    press(g, g->CellRect(1, leaf).left + 5, (g->CellRect(1, leaf).top + g->CellRect(1, leaf).bottom) / 2);
    EXPECT_EQ(g->Row(), leaf);
}

TEST_F(TreeGrid, TheEventsDecideTheExpandedState)
{
    KS_tree_grid* g = defined(f["A"]);
    std::vector<bool> asked;
    // The handler is told the state asked for and returns whether to allow it. Returning !expand
    // refuses an expansion and would allow a collapse, so B stays collapsed after being asked once
    // with true.
    g->OnExpandCollapse = [&](KS_tree_grid*, Smp_Node*, bool expand) {
        asked.push_back(expand);
        return !expand;
    };
    const int row = g->getRowFromNodesMap(f["B"]);
    const RECT cell = g->CellRect(1, row);
    const int right = cell.left + g->GetNodeOffset(f["B"], true);
    press(g, right - 5, (cell.top + cell.bottom) / 2);
    EXPECT_EQ(asked, std::vector<bool>{true});
    EXPECT_FALSE(f["B"]->isExpanded()) << "the handler refused";

    g->OnExpandCollapse = nullptr;
    // This handler answers with the opposite of the state it is given, so the press leaves B
    // collapsed and B1 without a row. The click point from before can be used again because the
    // refused press moved no rows.
    g->OnTreeSignClick = [](KS_tree_grid*, Smp_Node*, bool expanded) { return !expanded; };
    press(g, right - 5, (cell.top + cell.bottom) / 2);
    EXPECT_FALSE(f["B"]->isExpanded()) << "the sign-click handler has the last word";
    EXPECT_EQ(g->getRowFromNodesMap(f["B1"]), -1);
}

TEST_F(TreeGrid, ShiftKeysExpandAndCollapseTheCurrentNode)
{
    KS_tree_grid* g = defined(f["A"]);
    SetFocus(g->Handle());
    g->setRow(g->getRowFromNodesMap(f["B"]));
    // Shift stays held to the end of the test, so all four key presses below count as Shift
    // combinations. Right expands and Left collapses, while Space switches to the other state.
    HeldKeys shift({VK_SHIFT});
    pressKey(g, VK_RIGHT);
    EXPECT_TRUE(f["B"]->isExpanded());
    EXPECT_NE(g->getRowFromNodesMap(f["B1"]), -1);
    pressKey(g, VK_LEFT);
    EXPECT_FALSE(f["B"]->isExpanded());
    pressKey(g, VK_SPACE);
    EXPECT_TRUE(f["B"]->isExpanded());
    pressKey(g, VK_SPACE);
    EXPECT_FALSE(f["B"]->isExpanded());
    EXPECT_EQ(g->Row(), g->getRowFromNodesMap(f["B"]));
}

TEST_F(TreeGrid, AHiddenTreeColumnMovesTheTreeToTheNextVisibleColumn)
{
    KS_tree_grid* g = defined(f["A"]);
    const int row = g->getRowFromNodesMap(f["A1a"]);
    EXPECT_TRUE(g->GetCellState(1, row) & gcfTreeCell);
    EXPECT_FALSE(g->GetCellState(2, row) & gcfTreeCell);
    // The tree column is named by its id, which stays 1 while the column is hidden;
    // realTreeColumnId gives the column that carries the tree at the moment. GetCellState wants a
    // position, hence get_col_nr to translate id 2 once a column before it is hidden.
    g->setColHidden(1, true);
    EXPECT_EQ(g->realTreeColumnId(), 2);
    EXPECT_TRUE(g->GetCellState(g->get_col_nr(2), row) & gcfTreeCell);
    g->setColHidden(1, false);
    EXPECT_EQ(g->realTreeColumnId(), 1);
}

TEST_F(TreeGrid, TreeLinesAndSignsAreDrawnOnlyInTheTreeColumn)
{
    KS_tree_grid* g = defined(f["A"]);
    g->invalidate();
    pumpMessages();
    // The picture is taken once, after the pump has let the repaint run, and both counts read from
    // it.
    Rendered shot(g->Handle(), 380, 260);
    // Counts the pixels in the colour of the lines and signs within one column, from row 1 down so
    // that the header's own drawing is left out. The horizontal limits come from row 1 and hold
    // for the whole column; the vertical ones are fetched for each row.
    auto countSilver = [&](int col) {
        int n = 0;
        const RECT c = g->CellRect(col, 1);
        for (int row = 1; row < g->RowCount(); ++row) {
            const RECT r = g->CellRect(col, row);
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = c.left; x < c.right; ++x)
                    n += shot.colour(x, y) == 0xC0C0C0;
        }
        return n;
    };
    EXPECT_GT(countSilver(1), 20);
    EXPECT_EQ(countSilver(2), 0);
}

TEST_F(TreeGrid, ChecksLiveInTheNodesAcrossARebuild)
{
    KS_tree_grid* g = defined(f["A"]);
    g->checkRow(g->getRowFromNodesMap(f["A1b"]), true);
    EXPECT_TRUE(f["A1b"]->flags & Smp_Node::Checked);

    // Collapsing and expanding with a rebuild after each takes the row of A1b away and creates a
    // new one. The check can survive this because it is a flag of the node and not of the row.
    g->expandWithEvent(f["A1"], false);
    g->ForceRedraw(true);
    g->expandWithEvent(f["A1"], true);
    g->ForceRedraw(true);
    g->ClearChecks();
    EXPECT_FALSE(f["A1b"]->flags & Smp_Node::Checked) << "clearing reaches the node";
    // These two calls change the nodes without telling the grid. SetChecksFromNodes then brings
    // the rows into line with the flags, which gives a count of 2.
    f["A1b"]->setChecked(true);
    f["D"]->setChecked(true);
    g->SetChecksFromNodes();
    EXPECT_EQ(g->CheckCount(), 2);
    EXPECT_TRUE(g->getChecks(g->getRowFromNodesMap(f["A1b"])));
    EXPECT_TRUE(g->getChecks(g->getRowFromNodesMap(f["D"])));
    EXPECT_FALSE(g->getChecks(g->getRowFromNodesMap(f["A1a"])));
    g->setUseChecks(false);
    EXPECT_FALSE(g->getChecks(g->getRowFromNodesMap(f["D"])));
}

TEST_F(TreeGrid, ABranchCheckCoversTheDeeperRowsThatFollow)
{
    KS_tree_grid* g = defined(f["A"]);
    // The branch of A1 in row 2 takes in rows 3 and 4, which are deeper, and ends at A3 in row 5,
    // which is on the level of A1 again.
    g->check_branch(g->getRowFromNodesMap(f["A1"]), true);
    std::vector<std::string> checked;
    for (int r = 0; r < g->RowCount(); ++r)
        if (g->getChecks(r))
            checked.push_back(nameOf(g->getItem(r)));
    EXPECT_EQ(checked, (std::vector<std::string>{"A1", "A1a", "A1b"}));

    // A row without a node ends the branch.
    g->AdditionalsRows = 1;
    g->setRoot(f["A1a"]);
    g->ClearChecks();
    g->setRow(1);
    g->check_current_branch(true);
    EXPECT_EQ(g->CheckCount(), 1);
}

TEST_F(TreeGrid, SelectingAHiddenNodeExpandsItsAncestors)
{
    // Both are collapsed before the grid exists, so its first rows are A, B, C and D, and A1b is
    // two closed levels down.
    f["A"]->setExpanded(false);
    f["A1"]->setExpanded(false);
    KS_tree_grid* g = defined(f["A"]);
    ASSERT_EQ(g->getRowFromNodesMap(f["A1b"]), -1);
    // The second argument asks for the node itself to be expanded as well and the third for it to
    // be checked. The result tells whether the rows had to be rebuilt: true here because A and A1
    // were opened, false below for C, which already has a row.
    EXPECT_TRUE(g->select_node(f["A1b"], false, false));
    EXPECT_TRUE(f["A"]->isExpanded() && f["A1"]->isExpanded());
    EXPECT_EQ(g->Row(), g->getRowFromNodesMap(f["A1b"]));
    EXPECT_FALSE(g->PaintingSuppressed);

    EXPECT_FALSE(g->select_node(f["C"], false, false)) << "shown: no rebuild";
    EXPECT_EQ(g->Row(), g->getRowFromNodesMap(f["C"]));
    EXPECT_TRUE(g->select_node(f["B"], true, false)) << "expand asked of a collapsed node";
    EXPECT_NE(g->getRowFromNodesMap(f["B1"]), -1);
    EXPECT_FALSE(g->select_node(nullptr, true, false));
    EXPECT_FALSE(g->select_node(f["A2"], false, false)) << "a hidden node never gets a row";
    g->select_node(f["D"], false, true);
    EXPECT_TRUE(g->getChecks(g->getRowFromNodesMap(f["D"])));
}

TEST_F(TreeGrid, ARemovedRootIsNeverWalkedAgain)
{
    KS_tree_grid* g = defined(f["A"]);
    // This node is not part of the Forest's tree, so the test has to delete it. RemoveRoot must
    // come first: the rebuild after the delete walks the remaining roots, and a root still listed
    // would lead it into freed memory.
    auto* extra = new Named("E");
    extra->appendChild(new Named("E1"));
    extra->setExpanded(true);
    // The result is the index of the new root, with A at 0.
    EXPECT_EQ(g->AddRoot(extra), 1);
    EXPECT_EQ(rows(g).back(), "E1");
    g->RemoveRoot(extra);
    delete extra;
    g->ForceRedraw(true);
    ASSERT_EQ(g->roots().size(), 1u);
    EXPECT_EQ(rows(g).back(), "D");
}

TEST_F(TreeGrid, TheMenuItemsExpandAndCollapseEverything)
{
    KS_tree_grid* g = defined(f["A"]);
    vcl::TMenuItem* items = g->GridMenu()->Items();
    // Item 4 is a separator, item 5 expands everything and item 6 collapses everything.
    ASSERT_EQ(items->Count(), 7);
    EXPECT_EQ(items->Items(4)->Caption(), L"-");
    EXPECT_TRUE(items->Items(5)->Visible);
    items->Items(5)->Click();
    EXPECT_TRUE(f["B"]->isExpanded());
    EXPECT_FALSE(f["C"]->isExpanded()) << "no children, no state";
    EXPECT_NE(g->getRowFromNodesMap(f["B1"]), -1);
    items->Items(6)->Click();
    EXPECT_FALSE(f["A"]->isExpanded() || f["A1"]->isExpanded() || f["B"]->isExpanded());
    EXPECT_TRUE(f["A3"]->isExpanded()) << "children not shown: left alone";
    EXPECT_EQ(rows(g), (std::vector<std::string>{"-", "A", "B", "C", "D"}));

    // A grid without nodes has nothing to expand, so the item is not offered there.
    KS_tree_grid* flat = defined(nullptr);
    EXPECT_FALSE(flat->GridMenu()->Items()->Items(5)->Visible);
}

TEST_F(TreeGrid, SortingOrdersTheNodesAndTheRowsFollow)
{
    KS_tree_grid* g = defined(f["A"]);
    g->OnSortCol = [](KS_standard_grid*, int, void* a, void* b) {
        return static_cast<Named*>(a)->name.compare(static_cast<Named*>(b)->name);
    };
    // With this comparison sctUp puts the greater name first among siblings: A3 before A1 and A1b
    // before A1a. The top level keeps its order. ForceRedraw is what turns the new order of the
    // nodes into rows.
    g->setSortColType(sctUp);
    g->sort(1);
    g->ForceRedraw(true);
    EXPECT_EQ(rows(g), (std::vector<std::string>{"-", "A", "A3", "A1", "A1b", "A1a", "B", "C", "D"}));
}

// The user's path: Ctrl+clicks check rows, Shift+arrows expand and
// collapse, the header's sort orders the nodes. The grid's count, iterator, events and painting
// must keep following the checked nodes through every rebuild.
TEST_F(TreeGrid, ChecksFollowTheirNodesThroughCollapseExpandAndSort)
{
    KS_tree_grid* g = defined(f["A"]);
    g->OnSortCol = [](KS_standard_grid*, int, void* a, void* b) {
        return static_cast<Named*>(a)->name.compare(static_cast<Named*>(b)->name);
    };
    std::vector<std::string> events;
    // The flag is the state before the change, so a row that was unchecked is recorded with "+"
    // and one that was checked with "-".
    g->OnCheckRowChanged = [&](KS_standard_grid*, int row, bool old) {
        events.push_back(nameOf(g->getItem(row)) + (old ? "-" : "+"));
    };
    // Clicks in column 2, away from the expand signs, and looks the row up at the time of the
    // click, because earlier steps move the nodes to other rows. The named node has to have a row
    // at that moment.
    auto ctrlClick = [&](const std::string& name) {
        const RECT r = g->CellRect(2, g->getRowFromNodesMap(f[name]));
        HeldKeys ctrl({VK_CONTROL});
        const LPARAM at = MAKELPARAM(r.left + 5, (r.top + r.bottom) / 2);
        SendMessageW(g->Handle(), WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, at);
        SendMessageW(g->Handle(), WM_LBUTTONUP, MK_CONTROL, at);
        pumpMessages();
    };
    // Shift+Right expands the current node, Shift+Left collapses it.
    auto shiftKey = [&](const std::string& name, WORD key) {
        g->setRow(g->getRowFromNodesMap(f[name]));
        HeldKeys shift({VK_SHIFT});
        pressKey(g, key);
    };
    // The iterator walks from the last row up to the first and ends with -1. With C and A3 checked
    // the result is C, A3, whereas painted() goes down the rows and gives A3, C.
    auto iterated = [&] {
        std::vector<std::string> names;
        GridCheckIterator it{0, g};
        for (int r = it.first(); r != -1; r = it.next())
            names.push_back(nameOf(g->getItem(r)));
        return names;
    };
    // A checked row is painted as selected in the data columns: the empty
    // third column differs from that of an unchecked row.
    auto painted = [&] {
        g->setRow(g->getRowFromNodesMap(f["A"]));
        g->invalidate();
        pumpMessages();
        Rendered shot(g->Handle(), 380, 260);
        const RECT plain = g->CellRect(2, g->getRowFromNodesMap(f["B1"]));
        const uint32_t background = shot.colour(plain.right - 3, plain.top + 3);
        std::vector<std::string> names;
        for (int row = 1; row < g->RowCount(); ++row) {
            const RECT r = g->CellRect(2, row);
            if (nameOf(g->getItem(row)) != "A" && shot.colour(r.right - 3, r.top + 3) != background)
                names.push_back(nameOf(g->getItem(row)));
        }
        return names;
    };
    using Names = std::vector<std::string>;

    // D starts in row 8. Expanding B moves it to row 9 and collapsing A1 moves it to row 7, so a
    // check kept by row number would end up on another node or on none.
    ctrlClick("D");
    ASSERT_EQ(events, Names{"D+"});
    SetFocus(g->Handle());
    shiftKey("B", VK_RIGHT); // D moves down a row
    shiftKey("A1", VK_LEFT); // and up two: a different node collapses
    ASSERT_TRUE(f["B"]->isExpanded());
    ASSERT_FALSE(f["A1"]->isExpanded());
    EXPECT_EQ(g->CheckCount(), 1);
    EXPECT_EQ(iterated(), Names{"D"});
    EXPECT_EQ(painted(), Names{"D"});

    events.clear();
    ctrlClick("C");
    ctrlClick("D");
    EXPECT_EQ(events, (Names{"C+", "D-"}));
    EXPECT_FALSE(f["D"]->flags & Smp_Node::Checked);
    EXPECT_EQ(g->CheckCount(), 1);
    EXPECT_EQ(iterated(), Names{"C"});
    EXPECT_EQ(painted(), Names{"C"});

    // A downward sort by name turns A1 and A3 round; the top level stays.
    ctrlClick("A3");
    g->setSortColType(sctUp);
    g->sort(1);
    g->ForceRedraw(true);
    ASSERT_EQ(rows(g), (Names{"-", "A", "A3", "A1", "B", "B1", "C", "D"}));
    EXPECT_EQ(g->CheckCount(), 2);
    EXPECT_EQ(iterated(), (Names{"C", "A3"}));
    EXPECT_EQ(painted(), (Names{"A3", "C"}));
    events.clear();
    // A3 and A1 have changed places since A3 was checked. The events name the nodes now in those
    // rows, which shows that the click, the flag and the row agree after the sort.
    ctrlClick("A3");
    ctrlClick("A1");
    EXPECT_EQ(events, (Names{"A3-", "A1+"}));
    EXPECT_EQ(g->CheckCount(), 2);
    EXPECT_EQ(iterated(), (Names{"C", "A1"}));
    EXPECT_EQ(painted(), (Names{"A1", "C"}));
}

namespace {

// Clicks as a person makes them: posted to the grid's queue with the keys
// held, then the queue drained.
void click(KS_tree_grid* g, int x, int y, std::initializer_list<int> keys = {})
{
    // The keys must remain held until the pump has returned, because posted messages are not
    // handled before that. A click with VK_CONTROL posts MK_LBUTTON | MK_CONTROL (1 | 8 = 9) for
    // the press and 8 for the release; keys other than Ctrl and Shift add no bit.
    HeldKeys held(keys);
    WPARAM state = 0;
    for (int key : keys)
        state |= key == VK_CONTROL ? MK_CONTROL : key == VK_SHIFT ? MK_SHIFT : 0;
    PostMessageW(g->Handle(), WM_LBUTTONDOWN, MK_LBUTTON | state, MAKELPARAM(x, y));
    PostMessageW(g->Handle(), WM_LBUTTONUP, state, MAKELPARAM(x, y));
    pumpMessages();
}

// Aims 4 pixels inside the right edge, since in the tree column the expand sign sits at the left.
// The node must have a row.
void clickCell(KS_tree_grid* g, int col, Smp_Node* node, std::initializer_list<int> keys = {})
{
    const RECT r = g->CellRect(col, g->getRowFromNodesMap(node));
    click(g, r.right - 4, (r.top + r.bottom) / 2, keys);
}

// Hits the middle of the sign area: it spans the 17 pixels before the start of the text, from 17
// to 1 pixels left of it, and 9 is the centre.
void clickSign(KS_tree_grid* g, Smp_Node* node)
{
    const RECT r = g->CellRect(1, g->getRowFromNodesMap(node));
    click(g, r.left + g->GetNodeOffset(node, true) - 9, (r.top + r.bottom) / 2);
}

// Names come back from the bottom row to the top one, the order of the iterator. Use it while
// something is checked: with no checks the iterator yields the current row instead.
std::vector<std::string> checkedNodes(KS_tree_grid* g)
{
    std::vector<std::string> names;
    GridCheckIterator it{0, g};
    for (int r = it.first(); r != -1; r = it.next())
        names.push_back(nameOf(g->getItem(r)));
    return names;
}

} // namespace

TEST_F(TreeGrid, APressOnAnExpandSignKeepsTheChecks)
{
    using Names = std::vector<std::string>;
    KS_tree_grid* g = defined(f["A"]);
    // Three positions of the sign are tried in turn: in a row that is not current, in the current
    // row while column 2 is current, and in the current cell itself. Ctrl+clicks between them add
    // checks, so a lost one would show in the next list.
    clickCell(g, 2, f["C"], {VK_CONTROL});
    clickCell(g, 2, f["D"], {VK_CONTROL});
    ASSERT_EQ(g->CheckCount(), 2);

    clickSign(g, f["B"]);
    EXPECT_TRUE(f["B"]->isExpanded());
    EXPECT_EQ(g->Row(), g->getRowFromNodesMap(f["B"]));
    EXPECT_EQ(checkedNodes(g), (Names{"D", "C"})) << "another row's sign";

    clickCell(g, 2, f["B"], {VK_CONTROL});
    ASSERT_EQ(g->Col(), 2);
    clickSign(g, f["B"]);
    EXPECT_FALSE(f["B"]->isExpanded());
    EXPECT_EQ(checkedNodes(g), (Names{"D", "C", "B"})) << "the current row's sign, another column current";

    // The current cell's own sign: the press before it was on the same row.
    clickCell(g, 1, f["A1"], {VK_CONTROL});
    ASSERT_EQ(g->Col(), 1);
    ASSERT_EQ(g->CheckCount(), 4);
    clickSign(g, f["A1"]);
    EXPECT_FALSE(f["A1"]->isExpanded());
    EXPECT_EQ(checkedNodes(g), (Names{"D", "C", "B", "A1"})) << "the current cell's sign";

    // The header keeps the flat grids' rule: a click there clears.
    const RECT head = g->CellRect(2, 0);
    click(g, head.left + 5, (head.top + head.bottom) / 2);
    EXPECT_EQ(g->CheckCount(), 0);
}

TEST_F(TreeGrid, ClearingAndCheckingAllReachTheNodesUnderCollapsedOnes)
{
    using Names = std::vector<std::string>;
    KS_tree_grid* g = defined(f["A"]);
    SetFocus(g->Handle());
    clickSign(g, f["B"]);
    clickCell(g, 2, f["B1"], {VK_CONTROL});
    clickCell(g, 2, f["C"], {VK_CONTROL});
    // B1 loses its row here but keeps its flag, so the list names C alone while two nodes are
    // still checked.
    clickSign(g, f["B"]);
    ASSERT_EQ(checkedNodes(g), Names{"C"});

    // A plain click on an unchecked row clears every check.
    clickCell(g, 2, f["D"]);
    ASSERT_EQ(g->CheckCount(), 0);
    clickSign(g, f["B"]);
    EXPECT_EQ(g->CheckCount(), 0) << "B1's check came back";
    EXPECT_FALSE(f["B1"]->flags & Smp_Node::Checked);

    // Ctrl+A with B and A1 collapsed checks what their expanding shows.
    clickSign(g, f["B"]);
    // With B and A1 collapsed six rows are left: A, A1, A3, B, C and D. Checking all counts these
    // six, and expanding again brings B1, A1a and A1b, which were checked under their parents, for
    // nine in the list.
    clickSign(g, f["A1"]);
    {
        // The inner block releases Ctrl before the next clicks, which have to be plain ones.
        HeldKeys ctrl({VK_CONTROL});
        pressKey(g, 'A');
    }
    ASSERT_EQ(g->CheckCount(), 6);
    clickSign(g, f["B"]);
    clickSign(g, f["A1"]);
    EXPECT_EQ(checkedNodes(g), (Names{"D", "C", "B1", "B", "A3", "A1b", "A1a", "A1", "A"}));
    EXPECT_FALSE(f["A2"]->flags & Smp_Node::Checked) << "a hidden node is never a row";
    EXPECT_FALSE(f["A3x"]->flags & Smp_Node::Checked) << "nor are the children of A3";

    // A click in the check column keeps only that row checked.
    clickSign(g, f["B"]);
    // Column 0 holds the checks. B is collapsed first, so the check of B1 has to be cleared
    // although it has no row at the time of the click.
    clickCell(g, 0, f["C"]);
    clickSign(g, f["B"]);
    EXPECT_EQ(checkedNodes(g), Names{"C"});
}

TEST_F(TreeGrid, WithChecksOffNothingCountsAsChecked)
{
    // Set before the grid is built, so the first build of the rows already counts it.
    f["D"]->setChecked(true);
    KS_tree_grid* g = defined(f["A"]);
    ASSERT_EQ(g->CheckCount(), 1);

    g->setUseChecks(false);
    EXPECT_EQ(g->CheckCount(), 0);
    clickSign(g, f["B"]); // the rows are rebuilt from the nodes
    EXPECT_EQ(g->CheckCount(), 0);
    EXPECT_FALSE(g->IsChecked());
    GridCheckIterator it{0, g};
    EXPECT_EQ(it.first(), g->Row()) << "nothing checked: the walk gives the current row";
    EXPECT_EQ(it.next(), -1);
    // With checks off neither the check column nor Ctrl+click may write to a node. B1 can be
    // clicked because the press on B's sign above gave it a row.
    clickCell(g, 0, f["C"]);
    clickCell(g, 2, f["B1"], {VK_CONTROL});
    EXPECT_FALSE(f["C"]->flags & Smp_Node::Checked);
    EXPECT_FALSE(f["B1"]->flags & Smp_Node::Checked);

    // The owner's check is kept for when checks come back on.
    g->setUseChecks(true);
    EXPECT_EQ(checkedNodes(g), std::vector<std::string>{"D"});
}

// The release rule clears whatever is checked, also when only a node under
// a collapsed one holds a check and no shown row counts it.
TEST_F(TreeGrid, AClearReachesACheckThatOnlyAHiddenNodeHolds)
{
    struct Case {
        const char* how;
        std::function<void(KS_tree_grid* g, Forest& forest)> clear;
    };
    const Case cases[] = {
        {"a plain click on an unchecked row", [](KS_tree_grid* g, Forest& forest) { clickCell(g, 2, forest["D"]); }},
        {"a click on the header",
         [](KS_tree_grid* g, Forest&) {
             const RECT head = g->CellRect(2, 0);
             click(g, head.left + 5, (head.top + head.bottom) / 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Declared before the grid, and the grid is deleted as the last step of the round, so the
        // grid never outlives the nodes it points to.
        Forest forest;
        KS_tree_grid* g = defined(forest["A"]);
        int reported = 0;
        g->OnCheckChanged = [&](KS_standard_grid*, TRange) { ++reported; };
        clickSign(g, forest["B"]);
        clickCell(g, 2, forest["B1"], {VK_CONTROL});
        clickSign(g, forest["B"]);
        ASSERT_FALSE(forest["B"]->isExpanded());
        ASSERT_TRUE(forest["B1"]->flags & Smp_Node::Checked);
        ASSERT_EQ(g->CheckCount(), 0) << "no shown row holds it";
        // The Ctrl+click of the preparation may have been reported too. From here exactly one
        // report is expected, although no shown row loses a check.
        reported = 0;

        c.clear(g, forest);
        EXPECT_FALSE(forest["B1"]->flags & Smp_Node::Checked);
        EXPECT_EQ(reported, 1);
        clickSign(g, forest["B"]);
        EXPECT_EQ(g->CheckCount(), 0) << "nothing comes back on expand";
        delete g;
    }
}

// A clear reaches the checks under the grid's roots, and no other: a root
// stands for itself and its following siblings, down to every depth, shown or
// not; what lies before a later root or outside a deeper one keeps its check.
// A row whose node its owner unchecked since the rebuild still leaves no
// check counted.
TEST_F(TreeGrid, AClearReachesEveryCheckUnderItsRootsAndNoOther)
{
    using Names = std::vector<std::string>;
    // Every case divides the same six nodes, A1a, A3x, A2, B1, C and D, between cleared and kept.
    // With A3 and C as roots, A1a and A2 keep their checks because they come before A3, and B1
    // because neither root covers B.
    struct Case {
        const char* how;
        std::vector<std::string> roots;
        Names cleared;
        Names kept;
    };
    const Case cases[] = {
        {"the first root", {"A"}, {"A1a", "A3x", "A2", "B1", "C", "D"}, {}},
        {"a later root", {"B"}, {"B1", "C", "D"}, {"A1a", "A3x", "A2"}},
        {"a later root, then one in its chain", {"B", "C"}, {"B1", "C", "D"}, {"A1a", "A3x", "A2"}},
        {"a deeper root", {"A1"}, {"A1a", "A3x", "A2"}, {"B1", "C", "D"}},
        {"a deeper root and a later one", {"A3", "C"}, {"A3x", "C", "D"}, {"A1a", "A2", "B1"}},
    };
    for (const char* path : {"a plain click", "the owner's clear"})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(path) + ", " + c.how);
            Forest forest;
            KS_tree_grid* g = defined(forest[c.roots.front()]);
            // Starts at 1, since the first root was already given to defined().
            for (size_t i = 1; i < c.roots.size(); ++i)
                g->AddRoot(forest[c.roots[i]]);
            // Setting the flags directly leaves the grid's count alone. That is why it is 1 after
            // the Ctrl+click below, even where C and D have rows.
            for (const Names* names : {&c.cleared, &c.kept})
                for (const std::string& name : *names)
                    forest[name]->setChecked(true);
            // A row checked, then unchecked by its owner behind the grid.
            Smp_Node* shown = forest[c.roots.front()];
            clickCell(g, 2, shown, {VK_CONTROL});
            ASSERT_EQ(g->CheckCount(), 1);
            // Now the node is unchecked while the grid still counts its row. A clear has to bring
            // that count to 0 as well, besides the flags it finds in the nodes.
            shown->setChecked(false);
            int reported = 0;
            g->OnCheckChanged = [&](KS_standard_grid*, TRange) { ++reported; };

            if (std::string(path) == "a plain click")
                clickCell(g, 2, shown);
            else
                g->ClearChecks();
            for (const std::string& name : c.cleared)
                EXPECT_FALSE(forest[name]->flags & Smp_Node::Checked) << name;
            for (const std::string& name : c.kept)
                EXPECT_TRUE(forest[name]->flags & Smp_Node::Checked) << name;
            EXPECT_EQ(g->CheckCount(), 0);
            EXPECT_FALSE(g->anythingChecked());
            EXPECT_EQ(reported, 1);
            delete g;
        }
}

// A node the owner leaves out of the rows keeps its check where the user
// cannot see it: every clear reaches it, and checking all leaves it alone,
// as it leaves hidden nodes. A checked node the owner frees is no check.
TEST_F(TreeGrid, ChecksOfNodesTheOwnerFiltersOutAreClearedAndNeverCheckedByCheckAll)
{
    // Declared first, so it is in place for every node and grid made in the loop and goes away
    // after them.
    testing_controls::PoisonedHeap poisoned;
    struct Case {
        const char* how;
        std::function<void(KS_tree_grid* g, Forest& forest)> clear;
    };
    const Case cases[] = {
        {"a plain click on an unchecked row", [](KS_tree_grid* g, Forest& forest) { clickCell(g, 2, forest["D"]); }},
        {"a click on the header",
         [](KS_tree_grid* g, Forest&) {
             const RECT head = g->CellRect(2, 0);
             click(g, head.left + 5, (head.top + head.bottom) / 2);
         }},
        {"the owner's clear", [](KS_tree_grid* g, Forest&) { g->ClearChecks(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Forest forest;
        KS_tree_grid* g = defined(forest["A"]);
        bool filtering = true;
        // Decides for every node, so switching filtering off and rebuilding gives C and A1b their
        // rows back without a new handler.
        g->OnNodeCount = [&](KS_tree_grid*, Smp_Node* node, bool& show) {
            show = !filtering || (node != forest["C"] && node != forest["A1b"]);
        };
        int reported = 0;
        g->OnCheckChanged = [&](KS_standard_grid*, TRange) { ++reported; };
        forest["C"]->setChecked(true);
        forest["A1b"]->setChecked(true);
        // The handler and the two flags take effect with this rebuild. Afterwards the two ways of
        // asking differ: CheckCount counts shown rows and gives 0, while anythingChecked also
        // finds the checks of nodes without a row.
        g->ForceRedraw(true);
        ASSERT_EQ(g->getRowFromNodesMap(forest["C"]), -1);
        ASSERT_EQ(g->CheckCount(), 0) << "no row holds them";
        ASSERT_TRUE(g->anythingChecked());

        c.clear(g, forest);
        EXPECT_FALSE(forest["C"]->flags & Smp_Node::Checked);
        EXPECT_FALSE(forest["A1b"]->flags & Smp_Node::Checked);
        EXPECT_FALSE(g->anythingChecked());
        EXPECT_EQ(reported, 1);

        clickSign(g, forest["A1"]); // A1b's parent collapsed
        SetFocus(g->Handle());
        {
            HeldKeys ctrl({VK_CONTROL});
            pressKey(g, 'A');
        }
        EXPECT_TRUE(forest["A1a"]->flags & Smp_Node::Checked) << "under a collapsed node";
        EXPECT_TRUE(forest["D"]->flags & Smp_Node::Checked);
        EXPECT_FALSE(forest["C"]->flags & Smp_Node::Checked) << "filtered out";
        EXPECT_FALSE(forest["A1b"]->flags & Smp_Node::Checked) << "filtered out";
        filtering = false;
        g->ForceRedraw(true);
        EXPECT_FALSE(g->getChecks(g->getRowFromNodesMap(forest["C"])));

        // The owner frees checked nodes: under a collapsed one, and a whole
        // checked branch; nothing is left to clear.
        g->ClearChecks();
        clickSign(g, forest["B"]);
        forest["B1"]->setChecked(true);
        forest["A1a"]->setChecked(true);
        // The map still holds pointers to the deleted nodes, so B1 and A1 are not looked up again
        // in this round. The rows are rebuilt before the grid is asked about checks or clicked.
        delete forest["B1"];
        delete forest["A1"];
        g->ForceRedraw(true);
        EXPECT_FALSE(g->anythingChecked());
        clickCell(g, 2, forest["D"]);
        EXPECT_EQ(g->CheckCount(), 0);
        vcl::destroy(g);
    }
}

// A double click on an expand sign ends there: the plain click after it
// runs the check rule in full.
TEST_F(TreeGrid, ADoubleClickOnASignLeavesTheNextClickWhole)
{
    for (const bool current : {true, false}) {
        SCOPED_TRACE(current ? "the current cell's sign" : "another row's sign");
        Forest forest;
        KS_tree_grid* g = defined(forest["A"]);
        SetFocus(g->Handle());
        for (const char* name : {"A3", "C", "D"})
            clickCell(g, 2, forest[name], {VK_CONTROL});
        ASSERT_EQ(g->CheckCount(), 3);
        // The sign is tried both in the current cell and in a row that is not current, because the
        // two presses can take different paths through the grid's rule for clearing on release.
        if (current) {
            g->setCol(1);
            g->setRow(g->getRowFromNodesMap(forest["A1"]));
        }
        const RECT r = g->CellRect(1, g->getRowFromNodesMap(forest["A1"]));
        const LPARAM at = MAKELPARAM(r.left + g->GetNodeOffset(forest["A1"], true) - 9, (r.top + r.bottom) / 2);
        // Windows makes double-click messages from real input and not from posted presses, so the
        // second press is posted as WM_LBUTTONDBLCLK itself. A release carries no button in its
        // state.
        for (UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP})
            PostMessageW(g->Handle(), message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, at);
        pumpMessages();
        ASSERT_EQ(g->CheckCount(), 3) << "the sign keeps the checks";

        // The row of B is looked up now, so the step works whether the double click left A1
        // expanded or collapsed.
        clickCell(g, 2, forest["B"]);
        EXPECT_EQ(g->CheckCount(), 0) << "a plain click on an unchecked row clears";
        clickCell(g, 2, forest["C"], {VK_CONTROL});
        EXPECT_EQ(checkedNodes(g), std::vector<std::string>{"C"});
        delete g;
    }
}

// A line edit on a node's name in a long tree follows its row as the view
// scrolls, and the name typed goes to the node it was opened on.
TEST_F(TreeGrid, AnOpenEditorFollowsItsNodeThroughEveryScrollMove)
{
    Smp_Tree tree;
    std::vector<Named*> nodes;
    for (int i = 0; i < 30; ++i) {
        nodes.push_back(new Named("node " + std::to_string(i)));
        tree.addRoot(nodes.back());
    }
    // The first node as root stands for all 30 siblings, far more than fit into the grid's 260
    // pixels. The scroll bar that defined() turns off is needed here.
    KS_tree_grid* g = defined(nodes[0]);
    g->setScrollBars(vcl::ssVertical);
    auto* edit = new KS_line_edit(form.get());
    edit->AutoSelect = false;
    g->setColEditors(1, edit);
    Named* edited = nullptr;
    // The node is remembered when the editor opens and written on exit. The text therefore goes to
    // that node even if the current row has changed in between.
    edit->OnEnter = [&](vcl::TComponent*) { edited = static_cast<Named*>(g->get_current_node()); };
    edit->OnExit = [&](vcl::TComponent*, bool&) {
        const std::wstring text = edit->Text();
        edited->name.assign(text.begin(), text.end()); // ASCII only here
    };

    testing_controls::EditedGrid edits;
    edits.grid = g;
    edits.editor = edit;
    // Row 2 shows nodes[1], because row 0 is the header and nodes[0] is in row 1. The check on
    // nodes[2] at the end covers the neighbour below.
    edits.row = 2;
    edits.open = [&] {
        g->setCol(1);
        g->setRow(2);
        ASSERT_TRUE(g->SetFocus());
        testing_controls::typeText(g, L"x");
    };
    edits.stored = [&] { return std::wstring(nodes[1]->name.begin(), nodes[1]->name.end()); };
    testing_controls::checkEditorFollowsItsRow(edits);
    EXPECT_EQ(nodes[2]->name, "node 2");
    delete g;
}

// Rows rebuilt under an open line edit on a node's name, with an owner that
// stores by the current row: the edit follows its node to its new row and
// goes on taking keys there, or ends on its node when the node is no longer
// shown; no other node gets the text.
TEST_F(TreeGrid, RowsRebuiltUnderAnOpenEditKeepItOnItsNode)
{
    testing_controls::PoisonedHeap poisoned;
    struct Case {
        const char* change;
        std::string edited;
        std::function<void(Forest&, KS_tree_grid*)> apply;
        std::string nextEdited; // the node the next keys edit; empty: the current one after the change
        bool ends = false;      // the change ends the edit even where its node stays current
    };
    const Case cases[] = {
        {"a branch above collapsed", "D",
         [](Forest& t, KS_tree_grid* g) {
             t["A"]->setExpanded(false);
             g->ForceRedraw(true);
         },
         "D"},
        {"a branch above filtered out", "D",
         [](Forest& t, KS_tree_grid* g) {
             t["A"]->flags |= Smp_Node::Hidden;
             g->ForceRedraw(true);
         },
         "D"},
        {"everything collapsed", "A1b", [](Forest&, KS_tree_grid* g) { g->change_all_state(false); }, "D"},
        {"its own branch collapsed", "A1b",
         [](Forest& t, KS_tree_grid* g) {
             t["A1"]->setExpanded(false);
             g->ForceRedraw(true);
         },
         ""},
        {"itself filtered out", "C",
         [](Forest& t, KS_tree_grid* g) {
             t["C"]->flags |= Smp_Node::Hidden;
             g->ForceRedraw(true);
         },
         ""},
        {"the nodes sorted", "A1a",
         [](Forest&, KS_tree_grid* g) {
             g->OnSortCol = [](KS_standard_grid*, int, void* a, void* b) {
                 return static_cast<Named*>(a)->name.compare(static_cast<Named*>(b)->name);
             };
             g->setSortColType(sctUp);
             g->sort(1);
             g->ForceRedraw(true);
         },
         "A1a"},
        {"a fixed row more", "D", [](Forest&, KS_tree_grid* g) { g->setFixedRows(2); }, "", true},
        {"the fixed rows over its own", "A1a", [](Forest&, KS_tree_grid* g) { g->setFixedRows(4); }, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        Forest t;
        KS_tree_grid* g = defined(t["A"]);
        auto* edit = new KS_line_edit(form.get());
        // Typed keys have to extend the name and not replace it: "x" turns A1b into A1bx.
        edit->AutoSelect = false;
        g->setColEditors(1, edit);
        int exits = 0;
        // Unlike the test before, this owner stores into whichever node is current on exit. The
        // grid therefore has to end the edit while the edited node is still the current one, or
        // another node would receive the text.
        edit->OnExit = [&](vcl::TComponent*, bool&) {
            ++exits;
            if (auto* node = static_cast<Named*>(g->get_current_node())) {
                const std::wstring text = edit->Text();
                node->name.assign(text.begin(), text.end()); // ASCII only here
            }
        };
        const std::vector<std::string> before = rows(g);
        // The position in the list equals the row number because the list includes the header.
        const int row = static_cast<int>(std::find(before.begin(), before.end(), c.edited) - before.begin());
        g->setCol(1);
        g->setRow(row);
        ASSERT_TRUE(g->SetFocus());
        testing_controls::typeText(g, L"x");
        ASSERT_TRUE(IsWindowVisible(edit->Handle()));

        c.apply(t, g);
        pumpMessages();
        // Where a case names no node, the one that takes the next keys is read from the grid after
        // the change.
        const std::string nextEdited = c.nextEdited.empty() ? nameOf(g->get_current_node()) : c.nextEdited;
        ASSERT_NE(nextEdited, "-") << "a node is current";
        // The edit is expected to go on when the same node takes the next keys, unless the change
        // ends it in any case, as changing the number of fixed rows does.
        const bool follows = !c.ends && nextEdited == c.edited;
        if (follows) {
            EXPECT_EQ(exits, 0) << "the edit goes on";
            EXPECT_EQ(nameOf(g->get_current_node()), c.edited);
            EXPECT_TRUE(IsWindowVisible(edit->Handle()));
            const RECT cell = g->CellRect(1, g->Row());
            EXPECT_EQ(edit->BoundsRect().top, cell.top - 1) << "over its node's new row";
        } else {
            EXPECT_EQ(exits, 1);
            EXPECT_EQ(t[c.edited]->name, c.edited + "x") << "stored on its node";
            EXPECT_FALSE(IsWindowVisible(edit->Handle()));
            EXPECT_EQ(GetFocus(), g->Handle());
        }

        // The keys go to whatever has the focus: the editor if it followed its node, otherwise the
        // grid, which opens the editor anew on the current node. So the same node ends up with
        // "xy", and a different one with just "y".
        testing_controls::typeIntoFocus(L"y");
        ASSERT_TRUE(IsWindowVisible(edit->Handle()));
        testing_controls::pressIntoFocus(VK_RETURN);
        EXPECT_EQ(t[nextEdited]->name, nextEdited + (nextEdited == c.edited ? "xy" : "y"));
        // The keys of the map are the original names, so a differing name reveals a node that was
        // written to by mistake.
        for (const auto& [name, node] : t.by)
            if (name != c.edited && name != nextEdited)
                EXPECT_EQ(node->name, name) << "nothing stored on " << name;
        vcl::destroy(g);
    }
}
