// The editors grid on real windows: the library's edits, memo and combo box
// as in-cell editors, opened by typing and left by their exit keys.
#include "Control_fixture.h"
#include "Editor_scrolling.h"
#include "Poisoned_heap.h"

#include "controls/Ks_combo.h"
#include "controls/Ks_date_picker.h"
#include "controls/Ks_editors_grid.h"
#include "controls/Ks_line_edit.h"
#include "controls/Ks_multi_edit.h"
#include "platform/vcl/Edit.h"
#include "platform/vcl/Exception.h"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

using namespace vcl;
using testing_controls::ControlTest;
using testing_controls::HeldKeys;
using testing_controls::pressKey;
using testing_controls::pumpMessages;
using testing_controls::typeText;

namespace {

const std::wstring kUnsupported = L"Niedozwolony typ edytora w KS_editors_grid!";

// A control the grid cannot host.
class PlainEdit : public TCustomEdit {
public:
    using TCustomEdit::TCustomEdit;
};

struct NextCell {
    int oldCol, oldRow, newCol, newRow;
    wchar_t key;
    wchar_t lastPressed;
};

} // namespace

// Columns: 0 fixed, 1 line edit, 2 memo, 3 combo box, 4 without editor.
// Each editor writes its text back into the model when it is left, as an
// owner would.
class EditorsGrid : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        grid = add<KS_editors_grid>(nullptr, {10, 10, 370, 230});
        grid->setScrollBars(ssNone);
        grid->setColCount(5);
        grid->setRowCount(5);
        grid->setOptions(grid->Options() | goEditing);
        grid->setColWidths(0, 20);
        grid->setColWidths(2, 120);
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5; ++c)
                model[r][c] = L"r" + std::to_wstring(r) + L"c" + std::to_wstring(c);
        edit = new KS_line_edit(form.get());
        memo = new KS_multi_edit(form.get());
        memo->WantReturns = false;
        combo = new KS_combo(form.get());
        combo->setStyle(csDropDownList);
        combo->setItems({L"Open", L"Closed", L"Review"});
        grid->setColEditors(1, edit);
        grid->setColEditors(2, memo);
        grid->setColEditors(3, combo);
        const auto writeBack = [this](TWinControl* editor) {
            return [this, editor](TComponent*, bool& allow) {
                allow = !veto;
                if (allow)
                    model[grid->Row()][grid->Col()] = editor->Text();
            };
        };
        edit->OnExit = writeBack(edit);
        memo->OnExit = writeBack(memo);
        combo->OnExit = [this](TComponent*) { model[grid->Row()][grid->Col()] = combo->Text(); };
        grid->OnCellData = [this](KS_standard_grid*, GridCellData& cell) {
            if (cell.row > 0 && cell.column > 0)
                cell.text = model[cell.row][cell.column];
            if (cell.row == readOnlyRow && cell.column == readOnlyCol)
                cell.setReadOnly();
        };
        grid->OnKeyPress = [this](TComponent*, wchar_t& key) { gridKeys += key; };
        grid->OnSelectNextCell = [this](KS_editors_grid* g, int oldCol, int oldRow, int& newCol, int& newRow,
                                        wchar_t key) {
            moves.push_back(NextCell{oldCol, oldRow, newCol, newRow, key, g->lastPressedKey});
            if (redirect)
                redirect(newCol, newRow);
        };
        grid->UpdateView();
        ASSERT_TRUE(grid->SetFocus());
        pumpMessages();
    }

    // Makes the cell current and the grid focused, with no editor open.
    void at(int col, int row)
    {
        grid->setCol(col);
        grid->setRow(row);
        ASSERT_TRUE(grid->SetFocus());
        pumpMessages();
        ASSERT_EQ(grid->Col(), col);
        ASSERT_EQ(grid->Row(), row);
    }

    void click(int col, int row)
    {
        const RECT r = grid->CellRect(col, row);
        const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        PostMessageW(grid->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageW(grid->Handle(), WM_LBUTTONUP, 0, at);
        pumpMessages();
    }

    // The editor controls the grid shows now.
    std::vector<TWinControl*> shown() const
    {
        std::vector<TWinControl*> list;
        for (TWinControl* e : {static_cast<TWinControl*>(edit), static_cast<TWinControl*>(memo),
                               static_cast<TWinControl*>(combo), static_cast<TWinControl*>(picker)})
            if (e && e->Visible())
                list.push_back(e);
        return list;
    }

    // Any visible window on the grid that is not one of the grid's editors
    // (a plain in-place edit would be one).
    int otherVisibleChildren() const
    {
        int count = 0;
        for (HWND c = GetWindow(grid->Handle(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (IsWindowVisible(c) && c != edit->Handle() && c != memo->Handle())
                ++count;
        return count;
    }

    KS_editors_grid* grid = nullptr;
    KS_line_edit* edit = nullptr;
    KS_date_picker* picker = nullptr; // given to a column by the tests that edit dates
    KS_multi_edit* memo = nullptr;
    KS_combo* combo = nullptr;
    std::wstring model[5][5];
    int readOnlyCol = -1;
    int readOnlyRow = -1;
    bool veto = false;
    std::wstring gridKeys;
    std::vector<NextCell> moves;
    std::function<void(int& col, int& row)> redirect;
};

TEST_F(EditorsGrid, ColumnsBindTheirEditorsAndRefuseOtherControls)
{
    // Bound: on the grid (the combo box on the grid's parent), flat, without
    // scroll bars, out of the tab order and hidden.
    EXPECT_EQ(edit->Parent(), grid);
    EXPECT_EQ(memo->Parent(), grid);
    EXPECT_EQ(combo->Parent(), form.get());
    EXPECT_FALSE(edit->Ctl3D());
    EXPECT_FALSE(memo->Ctl3D());
    EXPECT_EQ(memo->ScrollBars(), ssNone);
    for (TWinControl* e : {static_cast<TWinControl*>(edit), static_cast<TWinControl*>(memo),
                           static_cast<TWinControl*>(combo)}) {
        EXPECT_FALSE(e->TabStop);
        EXPECT_FALSE(e->Visible());
    }
    EXPECT_EQ(edit->gridCapability.get_grid(), grid);
    EXPECT_EQ(grid->getColEditors(3), combo);
    EXPECT_EQ(grid->getColEditors(4), nullptr);
    EXPECT_EQ(grid->getColEditors(-1), nullptr);
    EXPECT_EQ(grid->getColEditors(99), nullptr);

    // Another class, from every door, with the exact text; nothing changes.
    auto* plain = new PlainEdit(form.get());
    try {
        grid->setColEditors(4, plain);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), kUnsupported);
    }
    EXPECT_EQ(grid->getColEditors(4), nullptr);
    EXPECT_THROW(KS_editors_grid::getGridCapability(plain), Exception);
    EXPECT_EQ(KS_editors_grid::getGridCapability(nullptr), nullptr);

    // Beyond the columns: ignored. A new control releases the old one; a
    // control that dies leaves its slot.
    auto* other = new KS_line_edit(form.get());
    grid->setColEditors(5, other);
    EXPECT_FALSE(other->gridCapability.bound());
    grid->setColEditors(1, other);
    EXPECT_FALSE(edit->gridCapability.bound());
    EXPECT_EQ(other->gridCapability.get_grid(), grid);
    // One control may serve several columns; releasing one slot keeps it
    // bound for the other, and a control that dies leaves every slot.
    grid->setColEditors(4, other);
    EXPECT_EQ(grid->getColEditors(1), other);
    EXPECT_EQ(grid->getColEditors(4), other);
    grid->setColEditors(1, edit);
    EXPECT_EQ(other->gridCapability.get_grid(), grid);
    grid->setColEditors(1, other);
    delete other;
    EXPECT_EQ(grid->getColEditors(1), nullptr);
    EXPECT_EQ(grid->getColEditors(4), nullptr);
    grid->setColEditors(2, nullptr);
    EXPECT_FALSE(memo->gridCapability.bound());
    EXPECT_EQ(combo->gridCapability.get_grid(), grid);
    delete grid;
    grid = nullptr;
    EXPECT_FALSE(combo->gridCapability.bound()) << "a grid that dies releases its editors";
}

TEST_F(EditorsGrid, BoundCapabilityTakesTheExitKeysAndPostsToTheGrid)
{
    for (WORD key : {WORD{VK_TAB}, WORD{VK_RETURN}, WORD{VK_ESCAPE}, WORD{VK_UP}, WORD{VK_DOWN}, WORD{'A'},
                     WORD{VK_LEFT}}) {
        MSG pending;
        while (PeekMessageW(&pending, grid->Handle(), KS_editors_grid::MessageTakeFocus,
                            KS_editors_grid::MessageTakeFocus, PM_REMOVE)) {
        }
        WORD k = key;
        const bool exits = key != 'A' && key != VK_LEFT;
        EXPECT_EQ(edit->gridCapability.key_down(k, ssShift), exits) << key;
        EXPECT_EQ(k, key);
        EXPECT_EQ(edit->gridCapability.exitKey, exits ? key : 0) << key;
        if (exits)
            EXPECT_EQ(edit->gridCapability.shiftState, ssShift);
        EXPECT_EQ(PeekMessageW(&pending, grid->Handle(), KS_editors_grid::MessageTakeFocus,
                               KS_editors_grid::MessageTakeFocus, PM_REMOVE) != 0,
                  exits)
            << key;
    }
}

TEST_F(EditorsGrid, TypedCharactersOpenTheEditorHoldingThem)
{
    struct Case {
        int col;
        wchar_t typed;
        TWinControl* editor;
        std::wstring text; // the editor's text after the character
    };
    const Case cases[] = {
        {1, L'x', edit, L"x"},
        {1, L'7', edit, L"7"},
        {1, L'.', edit, L"."},
        {1, L'\u0119', edit, L"\u0119"}, // a letter beyond ASCII
        {2, L'q', memo, L"q"},
        {1, L'\b', edit, L"r1c1"}, // Backspace opens the editor and goes no further
    };
    for (const Case& c : cases) {
        at(c.col, 1);
        typeText(grid, std::wstring(1, c.typed));
        EXPECT_EQ(shown(), std::vector<TWinControl*>{c.editor}) << int(c.typed);
        EXPECT_EQ(form->ActiveControl(), c.editor) << int(c.typed);
        EXPECT_TRUE(grid->EditorMode()) << int(c.typed);
        EXPECT_EQ(c.editor->Text(), c.text) << int(c.typed);
        EXPECT_EQ(grid->lastPressedKey, 0) << int(c.typed);
        pressKey(c.editor, VK_ESCAPE);
        EXPECT_TRUE(shown().empty()) << int(c.typed);
    }
    EXPECT_TRUE(gridKeys.empty()) << "characters that opened an editor are not the grid's";

    // Without AutoSelect the caret waits at the end of the cell's text.
    memo->AutoSelect = false;
    at(2, 3);
    typeText(grid, L"!");
    EXPECT_EQ(memo->Text(), L"r3c2!");
}

TEST_F(EditorsGrid, PlusAndReadOnlyCellsOpenNothing)
{
    at(1, 1);
    typeText(grid, L"+");
    EXPECT_TRUE(shown().empty());
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_TRUE(gridKeys.empty()) << "the plus sign is swallowed";

    // The owner may keep the editor closed for a character; it is the grid's.
    grid->OnCanActivateEditor = [](KS_editors_grid*, wchar_t key) { return key != L'n'; };
    typeText(grid, L"n");
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(gridKeys, L"n");
    grid->OnCanActivateEditor = nullptr;

    // A column without an editor, and an editor column the owner made
    // read-only: the character is the grid's, and no edit of any kind shows.
    readOnlyCol = 2;
    readOnlyRow = 2;
    for (const auto& [col, row] : {std::pair{4, 1}, std::pair{2, 2}}) {
        gridKeys.clear();
        at(col, row);
        typeText(grid, L"k");
        EXPECT_TRUE(shown().empty()) << col;
        EXPECT_EQ(otherVisibleChildren(), 0) << col;
        EXPECT_FALSE(grid->EditorMode()) << col;
        EXPECT_EQ(gridKeys, L"k") << col;
        EXPECT_EQ(form->ActiveControl(), grid) << col;
    }
}

TEST_F(EditorsGrid, ACharacterNoEditorTookIsNotTypedIntoTheNextOne)
{
    // The character goes to the grid; an editor opened afterwards by F2 or
    // a click on the current cell starts with the cell's own text.
    readOnlyCol = 2;
    readOnlyRow = 2;
    grid->OnCanActivateEditor = [](KS_editors_grid*, wchar_t key) { return key != L'n'; };
    struct Case {
        int col, row;
        wchar_t typed;
        bool byClick;
    };
    const Case cases[] = {
        {4, 1, L'k', false}, // a column without an editor
        {2, 2, L'k', true},  // a cell the owner made read-only
        {1, 1, L'n', false}, // the owner refused the editor for the character
    };
    for (const Case& c : cases) {
        at(c.col, c.row);
        typeText(grid, std::wstring(1, c.typed));
        ASSERT_TRUE(shown().empty()) << int(c.typed);
        at(1, 3);
        if (c.byClick)
            click(1, 3);
        else
            pressKey(grid, VK_F2);
        EXPECT_EQ(shown(), std::vector<TWinControl*>{edit}) << c.col << "," << c.row;
        EXPECT_EQ(edit->Text(), L"r3c1") << c.col << "," << c.row;
        pressKey(edit, VK_ESCAPE);
        pumpMessages();
    }
}

TEST_F(EditorsGrid, NoPlainEditShowsWhereNoEditorOpens)
{
    // The grid's own ways into editing, on cells that have no editor control
    // or whose owner refuses it.
    readOnlyCol = 1;
    readOnlyRow = 3;
    for (const auto& [col, row] : {std::pair{4, 2}, std::pair{1, 3}}) {
        at(col, row);
        pressKey(grid, VK_F2);
        EXPECT_FALSE(grid->EditorMode()) << col;
        EXPECT_EQ(otherVisibleChildren(), 0) << col;
        pressKey(grid, VK_RETURN);
        EXPECT_FALSE(grid->EditorMode()) << col;
        EXPECT_EQ(otherVisibleChildren(), 0) << col;
        grid->setEditorMode(true);
        EXPECT_FALSE(grid->EditorMode()) << col;
        EXPECT_EQ(otherVisibleChildren(), 0) << col;
        EXPECT_TRUE(shown().empty()) << col;
    }
}

TEST_F(EditorsGrid, ExitKeysWalkToTheNextEditableCell)
{
    readOnlyCol = 1;
    readOnlyRow = 2;
    struct Case {
        int col, row;
        WORD key;
        int toCol, toRow;
    };
    const Case cases[] = {
        {1, 1, VK_TAB, 2, 1},
        {2, 1, VK_RETURN, 3, 1},
        {1, 3, VK_ESCAPE, 2, 3},
        {2, 1, VK_TAB, 3, 1},
        {3, 1, VK_TAB, 2, 2},   // column 4 has no editor, (1, 2) is read-only
        {3, 4, VK_RETURN, 3, 4}, // nothing editable after the last row: stays
    };
    for (const Case& c : cases) {
        moves.clear();
        at(c.col, c.row);
        typeText(grid, L"z");
        TWinControl* editor = grid->getActiveEditor();
        ASSERT_NE(editor, nullptr) << c.col << "," << c.row;
        pressKey(editor, c.key);
        EXPECT_TRUE(shown().empty());
        EXPECT_EQ(form->ActiveControl(), grid);
        EXPECT_EQ(grid->Col(), c.toCol) << c.col << "," << c.row << " key " << c.key;
        EXPECT_EQ(grid->Row(), c.toRow) << c.col << "," << c.row << " key " << c.key;
        ASSERT_EQ(moves.size(), 1u);
        EXPECT_EQ(moves[0].key, c.key);
        EXPECT_EQ(moves[0].lastPressed, c.key) << "the exit key is there for the owner";
        EXPECT_EQ(grid->lastPressedKey, 0);
        if (c.key == VK_ESCAPE && editor != combo)
            EXPECT_EQ(model[c.row][c.col], L"r" + std::to_wstring(c.row) + L"c" + std::to_wstring(c.col));
        else if (editor != combo)
            EXPECT_EQ(model[c.row][c.col], L"z") << "the editor's exit wrote the text back";
    }

    // The owner may choose the target.
    redirect = [](int& col, int& row) {
        col = 2;
        row = 4;
    };
    std::vector<std::pair<int, int>> selected;
    grid->OnSelectCell = [&](TCustomGrid*, int col, int row, bool&) { selected.emplace_back(col, row); };
    at(1, 1);
    selected.clear();
    typeText(grid, L"y");
    pressKey(edit, VK_TAB);
    EXPECT_EQ(grid->Col(), 2);
    EXPECT_EQ(grid->Row(), 4);
    EXPECT_EQ(selected, (std::vector<std::pair<int, int>>{{2, 4}})) << "told once, of the cell reached";

    // Hidden columns are passed over; with every editor column hidden the
    // walk ends where it started.
    redirect = nullptr;
    grid->OnSelectCell = nullptr;
    grid->setColWidths(2, -1);
    at(1, 1);
    typeText(grid, L"h");
    pressKey(edit, VK_TAB);
    EXPECT_EQ(grid->Col(), 3);
    EXPECT_EQ(grid->Row(), 1);
    grid->setColWidths(3, -1);
    at(1, 4);
    typeText(grid, L"h");
    pressKey(edit, VK_TAB);
    EXPECT_EQ(grid->Col(), 1);
    EXPECT_EQ(grid->Row(), 4);
}

TEST_F(EditorsGrid, TheWalkPassesOverHiddenRowsWithoutOfferingThem)
{
    grid->setRowHeights(2, -1);
    grid->setRowHeights(3, -1);
    std::vector<GridSelectCell> offered;
    grid->OnSelectCellEx = [&](KS_standard_grid*, GridSelectCell& cell) { offered.push_back(cell); };
    for (WORD key : {VK_TAB, VK_RETURN}) {
        at(3, 1);
        offered.clear();
        typeText(grid, L"O");
        ASSERT_EQ(grid->getActiveEditor(), combo) << key;
        pressKey(combo, key);
        // Column 4 has no editor; rows 2 and 3 are hidden.
        EXPECT_EQ(grid->Col(), 1) << key;
        EXPECT_EQ(grid->Row(), 4) << key;
        ASSERT_FALSE(offered.empty()) << key;
        EXPECT_EQ(offered.back().newColumn, 1) << key;
        EXPECT_EQ(offered.back().newRow, 4) << key;
        for (const GridSelectCell& cell : offered) {
            EXPECT_TRUE(cell.newRow == 1 || cell.newRow == 4)
                << "offered " << cell.newColumn << "," << cell.newRow << " key " << key;
            EXPECT_TRUE(cell.oldColumn == 3 && cell.oldRow == 1) << key;
        }
    }
}

TEST_F(EditorsGrid, UpAndDownLeaveALineEditButStayWithACombo)
{
    at(1, 2);
    typeText(grid, L"a");
    pressKey(edit, VK_DOWN);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(grid->Row(), 3);
    EXPECT_EQ(grid->Col(), 1);
    at(1, 2);
    typeText(grid, L"b");
    pressKey(edit, VK_UP);
    EXPECT_EQ(grid->Row(), 1);

    at(3, 2);
    typeText(grid, L"O");
    ASSERT_EQ(shown(), std::vector<TWinControl*>{combo});
    const int item = combo->ItemIndex();
    pressKey(combo, VK_DOWN);
    EXPECT_EQ(shown(), std::vector<TWinControl*>{combo});
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_NE(combo->ItemIndex(), item);
}

TEST_F(EditorsGrid, MemoArrowsLeaveByArrowGoToNextCtrlAndCtrl)
{
    struct Case {
        bool arrowGoesOn;
        bool ctrl;
        bool leaves;
    };
    const Case cases[] = {{false, false, false}, {false, true, true}, {true, false, true}, {true, true, false}};
    for (const Case& c : cases) {
        memo->ArrowGoToNextCtrl = c.arrowGoesOn;
        at(2, 2);
        typeText(grid, L"m");
        ASSERT_EQ(shown(), std::vector<TWinControl*>{memo});
        {
            std::unique_ptr<HeldKeys> ctrl;
            if (c.ctrl)
                ctrl = std::make_unique<HeldKeys>(std::initializer_list<int>{VK_CONTROL});
            pressKey(memo, VK_UP);
        }
        EXPECT_EQ(memo->Visible(), !c.leaves) << c.arrowGoesOn << c.ctrl;
        EXPECT_EQ(grid->Row(), c.leaves ? 1 : 2) << c.arrowGoesOn << c.ctrl;
        if (!c.leaves)
            pressKey(memo, VK_ESCAPE);
    }
}

TEST_F(EditorsGrid, AnOpenMemoKeepsTheWheelAndAHiddenOneGivesTheFocusBack)
{
    at(2, 2);
    typeText(grid, L"w");
    ASSERT_EQ(shown(), std::vector<TWinControl*>{memo});
    PostMessageW(memo->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    pumpMessages();
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(form->ActiveControl(), memo);
    pressKey(memo, VK_ESCAPE);

    // Focus that lands in the hidden memo goes back to the grid without the
    // memo's exit event.
    int exits = 0;
    memo->OnExit = [&](TComponent*, bool&) { ++exits; };
    ASSERT_FALSE(memo->Visible());
    ::SetFocus(memo->Handle());
    pumpMessages();
    EXPECT_EQ(form->ActiveControl(), grid);
    EXPECT_EQ(exits, 0);
    EXPECT_FALSE(memo->Visible());
}

TEST_F(EditorsGrid, AVetoingEditorKeepsTheFocusAndTheCell)
{
    at(1, 1);
    typeText(grid, L"v");
    veto = true;
    click(2, 3);
    EXPECT_EQ(grid->Col(), 1);
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_TRUE(edit->Visible());
    EXPECT_EQ(form->ActiveControl(), edit);
    grid->setRow(3);
    EXPECT_EQ(grid->Row(), 1) << "a move is refused while the editor holds on";
    EXPECT_TRUE(edit->Visible());

    veto = false;
    click(2, 3);
    EXPECT_FALSE(edit->Visible());
    EXPECT_EQ(model[1][1], L"v");
    EXPECT_EQ(grid->Col(), 2);
    EXPECT_EQ(grid->Row(), 3);
}

TEST_F(EditorsGrid, TheEditorCoversItsCellAndFollowsAColumnResize)
{
    at(1, 1);
    typeText(grid, L"w");
    RECT cell = grid->CellRect(1, 1);
    InflateRect(&cell, 1, 1);
    EXPECT_EQ(edit->BoundsRect().left, cell.left);
    EXPECT_EQ(edit->BoundsRect().top, cell.top);
    EXPECT_EQ(edit->Width(), cell.right - cell.left);
    grid->setColWidths(0, 40);
    grid->setColWidths(1, 150);
    cell = grid->CellRect(1, 1);
    InflateRect(&cell, 1, 1);
    EXPECT_EQ(edit->BoundsRect().left, cell.left);
    EXPECT_EQ(edit->Width(), 152);
    EXPECT_TRUE(edit->Visible());

    // A combo box lives on the grid's parent, over the cell, inside the
    // grid's border.
    pressKey(edit, VK_TAB);
    at(3, 2);
    typeText(grid, L"C");
    RECT comboCell = grid->CellRect(3, 2);
    EXPECT_EQ(combo->Left(), grid->Left() + 1 + comboCell.left - 1);
    EXPECT_EQ(combo->Top(), grid->Top() + 1 + comboCell.top - 1);
    EXPECT_EQ(combo->ComboHeight, comboCell.bottom - comboCell.top + 2 - 6);
}

TEST_F(EditorsGrid, TheOwnerPlacesTheEditorAndKnowsWhenItIsPlacedAgain)
{
    // An owner that indents its cells indents the editor too; it is told
    // when the editor is placed again after a size change.
    std::vector<bool> placedAgain;
    grid->OnCellTextRect = [&](KS_standard_grid*, RECT& rect, GridCellData& cell) {
        if (!cell.forEditor || grid->isMetering())
            return;
        rect.left += 12;
        placedAgain.push_back(cell.hasFlags(gcfEditorReplaced));
    };
    at(1, 1);
    typeText(grid, L"i");
    const RECT cell = grid->CellRect(1, 1);
    EXPECT_EQ(edit->Left(), cell.left + 12 - 1);
    EXPECT_EQ(placedAgain, std::vector<bool>{false});
    grid->setColWidths(1, 120);
    EXPECT_EQ(edit->Left(), cell.left + 12 - 1);
    EXPECT_EQ(edit->Width(), 120 - 12 + 2);
    ASSERT_GE(placedAgain.size(), 2u);
    EXPECT_TRUE(placedAgain.back());
    EXPECT_FALSE(grid->cellData().hasFlags(gcfEditorReplaced)) << "set only while the owner is asked";
}

TEST_F(EditorsGrid, TheCellShowsTheTypingAndAGrowingMemoGrowsItsRow)
{
    at(2, 1);
    std::vector<std::wstring> seen;
    const auto describe = grid->OnCellData;
    grid->OnCellData = [&](KS_standard_grid* g, GridCellData& cell) {
        if (cell.column == 2 && cell.row == 1)
            seen.push_back(cell.text);
        describe(g, cell);
    };
    const int before = grid->RowHeights(1);
    typeText(grid, L"A");
    typeText(memo, L" long text that wraps over several lines of the narrow memo column");
    const std::wstring typed = memo->Text();
    EXPECT_EQ(typed.substr(0, 6), L"A long");
    seen.clear();
    EXPECT_EQ(grid->GetCellText(2, 1), typed) << "the cell shows the typing over the stored text";
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), typed) << "the owner is handed the typing";
    EXPECT_GT(grid->RowHeights(1), before * 2);
    EXPECT_EQ(memo->Height(), grid->RowHeights(1) + 2);

    // A view made invalid while editing (the owner refills the grid) ends
    // the edit as Enter would: written back, and on to the next cell.
    grid->setValidData(false);
    pumpMessages();
    EXPECT_FALSE(memo->Visible());
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(model[1][2], typed);
    EXPECT_EQ(grid->Col(), 3);
    grid->setValidData(true);

    // Typing that is taken back leaves the row as it was, also when the exit
    // key moves on to the next row.
    readOnlyCol = 3;
    readOnlyRow = 2;
    const int plain = grid->RowHeights(2);
    at(2, 2);
    typeText(grid, L"B");
    typeText(memo, L" long text that wraps over several lines of the narrow memo column");
    EXPECT_GT(grid->RowHeights(2), plain * 2);
    pressKey(memo, VK_ESCAPE);
    EXPECT_EQ(grid->Row(), 3);
    EXPECT_EQ(grid->RowHeights(2), plain);
}

TEST_F(EditorsGrid, DoubleClickOpensTheEditorExceptOnCheckBoxes)
{
    grid->DblClickActivateEditor = true;
    int before = 0;
    grid->OnBeforeDblClick = [&](KS_standard_grid*) { ++before; };
    const auto describe = grid->OnCellData;
    grid->OnCellData = [&](KS_standard_grid* g, GridCellData& cell) {
        describe(g, cell);
        if (cell.column == 1 && cell.row == 3)
            cell.setFlags(gcfCheckbox);
    };
    // The first press of the double click makes the cell current; the
    // double click itself opens the editor.
    for (const auto& [row, opens] : {std::pair{2, true}, std::pair{3, false}}) {
        at(1, 1);
        const RECT r = grid->CellRect(1, row);
        const LPARAM pos = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        PostMessageW(grid->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, pos);
        PostMessageW(grid->Handle(), WM_LBUTTONUP, 0, pos);
        PostMessageW(grid->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, pos);
        PostMessageW(grid->Handle(), WM_LBUTTONUP, 0, pos);
        pumpMessages();
        EXPECT_EQ(edit->Visible(), opens) << row;
        if (opens)
            pressKey(edit, VK_ESCAPE);
    }
    EXPECT_EQ(before, 2);
}

// The owner may rebuild its grid when an editor is left: the grid, and with
// it the editor, is gone before the exit's work is done, which then stops.
TEST_F(EditorsGrid, AnEditorExitThatFreesTheGridEndsQuietly)
{
    testing_controls::PoisonedHeap poisoned;
    for (int col : {1, 2, 3}) {
        SCOPED_TRACE(col);
        if (col > 1)
            SetUp();
        const AliveToken::Watch gridAlive = grid->aliveWatch();
        grid->OnSelectNextCell = [this](KS_editors_grid*, int, int, int&, int&, wchar_t) { vcl::destroy(grid); };
        at(col, 1);
        typeText(grid, L"z");
        TWinControl* editor = grid->getActiveEditor();
        ASSERT_NE(editor, nullptr);
        const AliveToken::Watch editorAlive = editor->aliveWatch();
        pressKey(editor, col == 1 ? VK_DOWN : VK_TAB); // Down replays itself on the grid
        EXPECT_FALSE(gridAlive);
        // The combo box lives on the grid's parent, the others on the grid.
        EXPECT_EQ(static_cast<bool>(editorAlive), editor == combo);
        EXPECT_EQ(form->ActiveControl(), nullptr);
        vcl::destroy(form.release());
        pumpMessages();
    }
    SetUp(); // for the fixture's own tear-down
}

// Thirty rows under a vertical scroll bar, a line edit in column 1 that
// writes its text back into the model of the row it was opened on.
class ScrolledEditorsGrid : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        grid = add<KS_editors_grid>(nullptr, {10, 10, 300, 200});
        grid->setScrollBars(ssVertical);
        grid->setColCount(3);
        grid->setRowCount(30);
        grid->setOptions(grid->Options() | goEditing);
        grid->setColWidths(0, 20);
        grid->setColWidths(1, 150);
        for (int r = 0; r < 30; ++r)
            model[r] = L"row " + std::to_wstring(r);
        edit = new KS_line_edit(form.get());
        edit->AutoSelect = false;
        grid->setColEditors(1, edit);
        edit->OnEnter = [this](TComponent*) { editedRow = grid->Row(); };
        edit->OnExit = [this](TComponent*, bool& allow) {
            allow = !veto;
            if (allow)
                model[editedRow] = edit->Text();
            ++exits;
        };
        grid->OnCellData = [this](KS_standard_grid*, GridCellData& cell) {
            if (cell.row > 0 && cell.column == 1)
                cell.text = model[cell.row];
        };
        grid->UpdateView();
        ASSERT_TRUE(grid->SetFocus());
        pumpMessages();
    }

    // Row 2 current, the view at the top, the editor opened by typing.
    void openOnRow2()
    {
        testing_controls::scrollBar(grid, SB_TOP);
        grid->setCol(1);
        grid->setRow(2);
        ASSERT_TRUE(grid->SetFocus());
        typeText(grid, L"x");
        ASSERT_TRUE(grid->getColEditors(1)->Visible());
    }

    // The column's editor becomes a memo with the line edit's handlers.
    KS_multi_edit* memoInColumn1()
    {
        auto* memo = new KS_multi_edit(form.get());
        memo->WantReturns = false;
        memo->AutoSelect = false;
        memo->OnEnter = edit->OnEnter;
        memo->OnExit = [this, memo](TComponent*, bool& allow) {
            allow = !veto;
            if (allow)
                model[editedRow] = memo->Text();
            ++exits;
        };
        grid->setColEditors(1, memo);
        return memo;
    }

    KS_editors_grid* grid = nullptr;
    KS_line_edit* edit = nullptr;
    std::wstring model[30];
    int editedRow = -1;
    int exits = 0;
    bool veto = false;
};

TEST_F(ScrolledEditorsGrid, TheEditorFollowsItsRowThroughEveryScrollMove)
{
    testing_controls::EditedGrid g;
    g.grid = grid;
    g.editor = edit;
    g.row = 2;
    g.open = [this] { openOnRow2(); };
    g.stored = [this] { return model[2]; };
    testing_controls::checkEditorFollowsItsRow(g);
    EXPECT_EQ(model[3], L"row 3");
    EXPECT_EQ(model[6], L"row 6");
}

// While its row is away the editor still edits: whatever ends the editing
// asks the owner for the value of that row, and an owner that refuses it
// gets the editor back in view, focused, holding the text. The memo hears
// of its edit from the grid, as the line edit does.
TEST_F(ScrolledEditorsGrid, AHiddenEditorEndsAsAShownOneDoes)
{
    auto other = add<TEdit>(nullptr, {10, 220, 100, 22});
    struct Case {
        const char* how;
        std::function<void()> end;
        bool leavesTheGrid;
    };
    const Case cases[] = {
        {"a click on a shown cell",
         [&] {
             const RECT r = grid->CellRect(1, grid->TopRow() + 1);
             const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
             PostMessageW(grid->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
             PostMessageW(grid->Handle(), WM_LBUTTONUP, 0, at);
             pumpMessages();
         },
         false},
        {"the focus going to another control",
         [&] {
             PostMessageW(other->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
             PostMessageW(other->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
             pumpMessages();
         },
         true},
        {"the owner moving the current row", [&] { grid->setRow(12); }, false},
    };
    const struct {
        const char* name;
        std::function<TWinControl*()> make;
    } editors[] = {
        {"line edit", [&]() -> TWinControl* { return edit; }},
        {"memo", [&]() -> TWinControl* { return memoInColumn1(); }},
    };
    for (const auto& kind : editors) {
        TWinControl* editor = kind.make();
        for (const bool refused : {false, true}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(kind.name) + ", " + c.how + (refused ? ", refused" : ""));
                openOnRow2();
                typeText(editor, L"yz");
                testing_controls::scrollBar(grid, SB_THUMBPOSITION, 8);
                ASSERT_FALSE(IsWindowVisible(editor->Handle()));
                exits = 0;
                veto = refused;

                c.end();
                EXPECT_EQ(exits, 1) << "the owner is asked once";
                if (refused) {
                    EXPECT_EQ(grid->Row(), 2);
                    EXPECT_TRUE(IsWindowVisible(editor->Handle())) << "back in view";
                    EXPECT_TRUE(grid->IsCurrentRowVisible());
                    EXPECT_EQ(editor->Text(), L"row 2xyz");
                    EXPECT_TRUE(testing_controls::focusIn(editor->Handle()));
                    veto = false;
                    pressKey(editor, VK_RETURN);
                } else {
                    EXPECT_FALSE(IsWindowVisible(editor->Handle()));
                    EXPECT_FALSE(grid->EditorMode());
                    if (c.leavesTheGrid)
                        EXPECT_EQ(GetFocus(), other->Handle());
                    else
                        EXPECT_NE(grid->Row(), 2);
                }
                EXPECT_EQ(model[2], L"row 2xyz");
                model[2] = L"row 2";
            }
        }
    }
}

// The same grid with a memo in column 2 holding a short note or a text
// taller than the view.
class WheeledEditorsGrid : public ScrolledEditorsGrid {
protected:
    void SetUp() override
    {
        ScrolledEditorsGrid::SetUp();
        grid->setColWidths(2, 100);
        for (int r = 0; r < 30; ++r)
            notes[r] = L"note " + std::to_wstring(r);
        memo = new KS_multi_edit(form.get());
        memo->AutoSelect = false;
        memo->WantReturns = false;
        grid->setColEditors(2, memo);
        memo->OnEnter = [this](TComponent*) { editedRow = grid->Row(); };
        memo->OnExit = [this](TComponent*, bool& allow) {
            allow = true;
            notes[editedRow] = memo->Text();
        };
        const auto describe = grid->OnCellData;
        grid->OnCellData = [this, describe](KS_standard_grid* g, GridCellData& cell) {
            describe(g, cell);
            if (cell.row > 0 && cell.column == 2)
                cell.text = notes[cell.row];
        };
    }

    KS_multi_edit* memo = nullptr;
    std::wstring notes[30];
};

TEST_F(WheeledEditorsGrid, TheWheelScrollsTheEditorsTextBeforeTheRows)
{
    testing_controls::PoisonedHeap poisoned;
    std::wstring tall;
    for (int line = 0; line < 60; ++line)
        tall += L"line " + std::to_wstring(line) + L" of a note taller than the view\r\n";
    for (const auto& [what, editor, text] : {std::tuple{"a short note", static_cast<TWinControl*>(memo), notes[2]},
                                             std::tuple{"a tall note", static_cast<TWinControl*>(memo), tall},
                                             std::tuple{"a line edit", static_cast<TWinControl*>(edit), model[2]}}) {
        SCOPED_TRACE(what);
        notes[2] = text;
        const int col = editor == memo ? 2 : 1;
        testing_controls::EditedGrid g;
        g.grid = grid;
        g.editor = editor;
        g.row = 2;
        g.open = [&] {
            testing_controls::scrollBar(grid, SB_TOP);
            grid->setCol(col);
            grid->setRow(2);
            ASSERT_TRUE(grid->SetFocus());
            pressKey(grid, VK_F2);
            ASSERT_TRUE(editor->Visible());
        };
        testing_controls::checkWheelScrollsTextFirst(g, text == tall);
        const std::wstring held = editor->Text();
        testing_controls::pressIntoFocus(VK_RETURN);
        EXPECT_FALSE(IsWindowVisible(editor->Handle()));
        EXPECT_EQ(col == 2 ? notes[2] : model[2], held) << "stored in its own row";
        EXPECT_EQ(notes[3], L"note 3");
    }
}

// Shift+wheel and the tilt wheel over an open editor move the columns, as
// over the grid: neither the editor's text nor the rows scroll, and the
// editor stays open on its cell, hidden while its column is out of view.
TEST_F(WheeledEditorsGrid, ShiftWheelAndTheTiltWheelOverAnOpenEditorScrollSideways)
{
    testing_controls::PoisonedHeap poisoned;
    grid->setScrollBars(ssBoth);
    grid->setColCount(6);
    grid->UpdateView();
    std::wstring tall;
    for (int line = 0; line < 60; ++line)
        tall += L"line " + std::to_wstring(line) + L" of a note taller than the view\r\n";
    notes[2] = tall;
    struct Turn {
        const char* name;
        UINT message;
        WPARAM keys;
        int delta;
    };
    const Turn turns[] = {
        {"Shift+wheel", WM_MOUSEWHEEL, MK_SHIFT, -WHEEL_DELTA},
        {"Shift+wheel, the focus in the grid", WM_MOUSEWHEEL, MK_SHIFT, -WHEEL_DELTA},
        {"the tilt wheel", WM_MOUSEHWHEEL, 0, WHEEL_DELTA},
    };
    for (TWinControl* editor : {static_cast<TWinControl*>(memo), static_cast<TWinControl*>(edit)})
        for (const Turn& turn : turns) {
            SCOPED_TRACE(std::string(editor == memo ? "a tall note" : "a line edit") + ", " + turn.name);
            const int col = editor == memo ? 2 : 1;
            testing_controls::scrollBar(grid, SB_TOP);
            PostMessageW(grid->Handle(), WM_HSCROLL, SB_LEFT, 0);
            pumpMessages();
            grid->setCol(col);
            grid->setRow(2);
            ASSERT_TRUE(grid->SetFocus());
            pressKey(grid, VK_F2);
            ASSERT_TRUE(IsWindowVisible(editor->Handle()));
            const std::wstring text = editor->Text();
            const LRESULT line = SendMessageW(editor->Handle(), EM_GETFIRSTVISIBLELINE, 0, 0);
            const int left = grid->LeftCol();
            const int top = grid->TopRow();

            const bool overTheGrid = std::string(turn.name).find("grid") != std::string::npos;
            const auto overItsCell = [&] {
                return std::abs(editor->Left() - grid->CellRect(col, 2).left) <= 2;
            };
            const auto turnOver = [&](int sign) {
                PostMessageW(overTheGrid ? grid->Handle() : GetFocus(), turn.message,
                             MAKEWPARAM(turn.keys, static_cast<WORD>(static_cast<short>(sign * turn.delta))), 0);
                pumpMessages();
            };
            turnOver(1);
            EXPECT_EQ(grid->LeftCol(), left + 1) << "the columns move";
            EXPECT_EQ(grid->TopRow(), top);
            EXPECT_EQ(grid->Row(), 2);
            EXPECT_EQ(SendMessageW(editor->Handle(), EM_GETFIRSTVISIBLELINE, 0, 0), line) << "the text stays";
            EXPECT_TRUE(grid->EditorMode()) << "the editing goes on";
            if (col >= grid->LeftCol()) {
                EXPECT_TRUE(IsWindowVisible(editor->Handle()));
                EXPECT_TRUE(overItsCell()) << editor->Left();
            } else {
                EXPECT_FALSE(IsWindowVisible(editor->Handle())) << "its column is out of view";
            }
            turnOver(-1);
            EXPECT_EQ(grid->LeftCol(), left);
            ASSERT_TRUE(IsWindowVisible(editor->Handle()));
            EXPECT_TRUE(overItsCell()) << editor->Left();
            EXPECT_EQ(editor->Text(), text);
            testing_controls::pressIntoFocus(VK_ESCAPE);
        }
}

// Rows removed under an open editor: its owner, which stores by the current
// row, is asked while the edited row is still current, and a value it
// refuses goes nowhere; the editor never stays over a cell that is gone.
TEST_F(ScrolledEditorsGrid, RowsRemovedUnderAnEditorEndItOnItsOwnRow)
{
    testing_controls::PoisonedHeap poisoned;
    edit->OnExit = [this](TComponent*, bool& allow) {
        allow = !veto;
        if (allow)
            model[grid->Row()] = edit->Text();
        ++exits;
    };
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "taken");
        grid->setRowCount(30);
        for (int r = 0; r < 30; ++r)
            model[r] = L"row " + std::to_wstring(r);
        grid->setCol(1);
        grid->setRow(20);
        ASSERT_TRUE(grid->SetFocus());
        typeText(grid, L"x");
        ASSERT_TRUE(IsWindowVisible(edit->Handle()));
        exits = 0;
        veto = refused;

        grid->setRowCount(10);
        pumpMessages();
        EXPECT_EQ(exits, 1) << "the owner is asked once";
        EXPECT_FALSE(IsWindowVisible(edit->Handle()));
        EXPECT_FALSE(grid->EditorMode());
        EXPECT_EQ(GetFocus(), grid->Handle());
        EXPECT_EQ(model[20], refused ? L"row 20" : L"row 20x");
        EXPECT_EQ(model[9], L"row 9");
        veto = false;

        // The next edit starts afresh on the row now current.
        typeText(grid, L"y");
        ASSERT_TRUE(IsWindowVisible(edit->Handle()));
        EXPECT_EQ(edit->Text(), L"row 9y");
        pressKey(edit, VK_ESCAPE);
        EXPECT_EQ(model[20], refused ? L"row 20" : L"row 20x");
    }
}

// A fixed part grown wider than the view leaves the editor no room: it
// hides, what is typed meanwhile goes nowhere, and it comes back with its
// text when the cell shows again; its text is stored on its own row.
TEST_F(ScrolledEditorsGrid, AFixedPartWiderThanTheViewHidesTheEditorUntilItsCellShows)
{
    testing_controls::PoisonedHeap poisoned;
    const int width = grid->Width();
    struct Case {
        const char* how;
        std::function<void()> crowd;
        std::function<void()> makeRoom;
    };
    const Case cases[] = {
        {"the fixed column widened", [&] { grid->setColWidths(0, width + 40); }, [&] { grid->setColWidths(0, 20); }},
        {"the grid narrowed", [&] { grid->setWidth(16); }, [&] { grid->setWidth(width); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        openOnRow2();
        c.crowd();
        pumpMessages();
        EXPECT_FALSE(IsWindowVisible(edit->Handle())) << "no room for the editor";
        EXPECT_EQ(GetFocus(), grid->Handle());
        testing_controls::typeIntoFocus(L"y");
        EXPECT_FALSE(IsWindowVisible(edit->Handle()));
        EXPECT_EQ(edit->Text(), L"row 2x") << "nothing typed unseen";

        c.makeRoom();
        pumpMessages();
        EXPECT_TRUE(IsWindowVisible(edit->Handle())) << "back over its cell";
        EXPECT_TRUE(testing_controls::focusIn(edit->Handle()));
        EXPECT_EQ(edit->Text(), L"row 2x");
        pressKey(edit, VK_RETURN);
        EXPECT_EQ(model[2], L"row 2x");
        EXPECT_EQ(model[3], L"row 3");
        model[2] = L"row 2";
    }
}

// A character beyond the basic plane is a surrogate pair of UTF-16 units:
// typing it, typing over it or with it, Backspace, Delete and Shift+Delete
// take it whole in every library edit, alone or in a grid's cell; a
// selection made with Shift and the arrows, or set by its owner, never
// holds half of one.
TEST_F(EditorsGrid, ASurrogatePairIsOneCharacterInEveryEdit)
{
    testing_controls::PoisonedHeap poisoned;
    const std::wstring e = L"\U0001F600";
    ASSERT_EQ(e.size(), 2u);
    using Act = std::function<void(TWinControl*)>;
    const auto type = [](const std::wstring& typed) -> Act { return [typed](TWinControl* c) { typeText(c, typed); }; };
    const auto press = [](WORD key, bool shift) -> Act {
        return [key, shift](TWinControl* c) {
            if (!shift)
                return pressKey(c, key);
            HeldKeys held{VK_SHIFT};
            pressKey(c, key);
        };
    };
    struct Case {
        const char* name;
        std::wstring text;
        int selStart;
        int selLength;
        bool overwrite;
        Act act;
        std::wstring expected;
        int caret;
    };
    const Case cases[] = {
        {"typed", L"abc", 1, 0, false, type(e), L"a" + e + L"bc", 3},
        {"a letter typed over a pair", L"a" + e + L"b", 1, 0, true, type(L"x"), L"axb", 2},
        {"a pair typed over a letter", L"abcdef", 3, 0, true, type(e), L"abc" + e + L"ef", 5},
        {"a pair typed over a pair", L"a" + e + L"b", 1, 0, true, type(e), L"a" + e + L"b", 3},
        {"typed over a selection ending inside a pair", L"ab" + e + L"c", 1, 2, true, type(L"x"), L"axc", 2},
        {"Backspace after a pair", L"a" + e + L"b", 3, 0, false, press(VK_BACK, false), L"ab", 1},
        {"Backspace after a pair, overwriting", L"a" + e + L"b", 3, 0, true, press(VK_BACK, false), L"ab", 1},
        {"Delete before a pair", L"a" + e + L"b", 1, 0, false, press(VK_DELETE, false), L"ab", 1},
        {"Shift+Delete after a pair", L"a" + e + L"b", 3, 0, false, press(VK_DELETE, true), L"ab", 1},
        {"Right over a pair, then typed", L"a" + e + L"b", 1, 0, false,
         [&](TWinControl* c) {
             pressKey(c, VK_RIGHT);
             typeText(c, L"x");
         },
         L"a" + e + L"xb", 4},
        {"Left over a pair, then typed", L"a" + e + L"b", 3, 0, false,
         [&](TWinControl* c) {
             pressKey(c, VK_LEFT);
             typeText(c, L"x");
         },
         L"ax" + e + L"b", 2},
        {"Shift+Right over a pair, then typed", L"a" + e + L"b", 1, 0, false,
         [&](TWinControl* c) {
             press(VK_RIGHT, true)(c);
             typeText(c, L"x");
         },
         L"axb", 2},
        {"Shift+Left over a pair, then typed", L"a" + e + L"b", 3, 0, false,
         [&](TWinControl* c) {
             press(VK_LEFT, true)(c);
             typeText(c, L"x");
         },
         L"axb", 2},
        {"Shift+Right past a pair and back, then typed", L"a" + e + L"b", 1, 0, false,
         [&](TWinControl* c) {
             press(VK_RIGHT, true)(c);
             press(VK_RIGHT, true)(c);
             press(VK_LEFT, true)(c);
             typeText(c, L"x");
         },
         L"axb", 2},
        {"Shift+Left over a pair and back, the caret at the start", L"a" + e + L"b", 4, 0, false,
         [&](TWinControl* c) {
             press(VK_LEFT, true)(c);
             press(VK_LEFT, true)(c);
             press(VK_RIGHT, true)(c);
             typeText(c, L"x");
         },
         L"a" + e + L"x", 4},
        {"a caret put inside a pair, then typed", L"a" + e + L"b", 2, 0, false, type(L"x"), L"ax" + e + L"b", 2},
        {"a selection put from inside a pair, then typed", L"a" + e + L"bc", 0, 0, false,
         [&](TWinControl* c) {
             SendMessageW(c->Handle(), EM_SETSEL, 2, 4);
             typeText(c, L"x");
         },
         L"axc", 2},
    };
    auto* line = add<KS_line_edit>(nullptr, {10, 240, 150, 21});
    auto* alone = add<KS_multi_edit>(nullptr, {170, 240, 150, 60});
    line->AutoSelect = false;
    alone->AutoSelect = false;
    const auto openIn = [&](int col) -> TCustomEdit* {
        at(col, 1);
        typeText(grid, L"q");
        return dynamic_cast<TCustomEdit*>(grid->getActiveEditor());
    };
    struct Control {
        const char* name;
        std::function<TCustomEdit*()> open;
    };
    const Control controls[] = {
        {"line edit", [&]() -> TCustomEdit* { return line->SetFocus() ? line : nullptr; }},
        {"memo", [&]() -> TCustomEdit* { return alone->SetFocus() ? alone : nullptr; }},
        {"the grid's line edit", [&] { return openIn(1); }},
        {"the grid's memo", [&] { return openIn(2); }},
    };
    for (const Control& control : controls) {
        TCustomEdit* editor = control.open();
        ASSERT_NE(editor, nullptr) << control.name;
        auto* mode = dynamic_cast<KS_insert_mode*>(editor);
        ASSERT_NE(mode, nullptr) << control.name;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(control.name) + ": " + c.name);
            mode->set_insert_mode(!c.overwrite);
            editor->setText(c.text);
            editor->setSelStart(c.selStart);
            editor->setSelLength(c.selLength);
            c.act(editor);
            EXPECT_TRUE(editor->Text() == c.expected) << editor->Text().size() << " units";
            EXPECT_EQ(editor->SelStart(), c.caret);
        }
        mode->set_insert_mode(true);
        pressKey(editor, VK_ESCAPE);
    }
}

// Whatever moves the current cell or ends editing from outside the user's
// own move ends an open edit first, on the cell it was opened on; the next
// character then opens an edit where the grid now shows the current cell,
// or nothing where no cell can show one.
TEST_F(EditorsGrid, EveryChangeUnderAnOpenEditorEndsItOnItsOwnCell)
{
    testing_controls::PoisonedHeap poisoned;
    struct Case {
        const char* change;
        std::function<void(int col)> apply; // the edited column
        // Where the next character edits: so many columns after the edited
        // one, on this row; nowhere without a column.
        std::optional<int> nextColAfter;
        int nextRow;
    };
    const Case cases[] = {
        {"fixed rows", [&](int) { grid->setFixedRows(3); }, 0, 3},
        {"fixed columns", [&](int col) { grid->setFixedCols(col + 1); }, 1, 4},
        {"the selection set", [&](int col) { grid->setSelection(TGridRect{col, 2, col, 2}); }, 0, 2},
        {"its column hidden", [&](int col) { grid->setColWidths(col, -1); }, std::nullopt, -1},
        {"its column narrowed to nothing", [&](int col) { grid->setColWidths(col, 0); }, std::nullopt, -1},
        {"its row hidden", [&](int) { grid->setRowHeights(4, -1); }, std::nullopt, -1},
        {"editing switched off", [&](int) { grid->setOptions(grid->Options() & ~goEditing); }, std::nullopt, -1},
        {"whole rows selected", [&](int) { grid->setOptions(grid->Options() | goRowSelect); }, std::nullopt, -1},
    };
    const TGridOptions options = grid->Options();
    edit->AutoSelect = false;
    memo->AutoSelect = false;
    // The date editor in the last column: its exit stores the day it shows.
    picker = new KS_date_picker(form.get());
    grid->setColEditors(4, picker);
    picker->OnExit = [this](TComponent*) { model[grid->Row()][grid->Col()] = L"day " + std::to_wstring(picker->Date()); };
    const auto picked = [this](const std::wstring&) { return L"day " + std::to_wstring(picker->Date()); };
    const auto typed = [](const std::wstring& text) { return text; };
    const int dateWidth = grid->ColWidths(4);
    struct Edited {
        const char* name;
        int col;
        // What its exit stores after the cell's text and the typed text.
        std::function<std::wstring(const std::wstring&)> stored;
    };
    const Edited editedColumns[] = {
        {"line edit", 1, typed},
        {"memo", 2, typed},
        {"date editor", 4, picked},
    };
    for (const Edited& e : editedColumns)
        for (const Case& c : cases) {
            const int editedCol = e.col;
            // The combo box after the memo takes no typed text; nothing comes after the date editor.
            if (editedCol != 1 && c.nextColAfter == 1)
                continue;
            SCOPED_TRACE(std::string(c.change) + ", " + e.name);
            const std::wstring edited = L"r4c" + std::to_wstring(editedCol);
            const int nextCol = c.nextColAfter ? editedCol + *c.nextColAfter : -1;
            at(editedCol, 4);
            typeText(grid, L"x");
            TWinControl* editor = grid->getColEditors(editedCol);
            ASSERT_TRUE(IsWindowVisible(editor->Handle()));
            if (editor != picker)
                ASSERT_EQ(editor->Text(), edited + L"x");
            const std::wstring expected = e.stored(edited + L"x");

            c.apply(editedCol);
            pumpMessages();
            EXPECT_EQ(model[4][editedCol], expected) << "stored on its own cell";
            EXPECT_TRUE(shown().empty());
            EXPECT_EQ(GetFocus(), grid->Handle());

            testing_controls::typeIntoFocus(L"y");
            if (nextCol < 0) {
                EXPECT_TRUE(shown().empty()) << "nothing opens unseen";
            } else {
                EXPECT_EQ(grid->Col(), nextCol);
                EXPECT_EQ(grid->Row(), c.nextRow);
                auto* next = grid->getColEditors(nextCol);
                EXPECT_TRUE(IsWindowVisible(next->Handle())) << "the next edit is seen";
                const std::wstring cell = L"r" + std::to_wstring(c.nextRow) + L"c" + std::to_wstring(nextCol);
                if (next != picker)
                    EXPECT_EQ(next->Text(), cell + L"y");
                const std::wstring nextExpected = e.stored(cell + L"y");
                testing_controls::pressIntoFocus(VK_RETURN);
                EXPECT_EQ(model[c.nextRow][nextCol], nextExpected);
            }
            for (int r = 0; r < 5; ++r)
                for (int col = 0; col < 5; ++col) {
                    const std::wstring fresh = L"r" + std::to_wstring(r) + L"c" + std::to_wstring(col);
                    if (!(r == 4 && col == editedCol) && !(r == c.nextRow && col == nextCol))
                        EXPECT_EQ(model[r][col], fresh) << "nothing stored in r" << r << "c" << col;
                    model[r][col] = fresh;
                }
            // Back to the starting layout.
            grid->setOptions(options);
            grid->setFixedRows(1);
            grid->setFixedCols(1);
            grid->setColWidths(1, 64);
            grid->setColWidths(2, 120);
            grid->setColWidths(4, dateWidth);
            grid->setRowHeights(4, grid->DefaultRowHeight());
            pumpMessages();
        }
}

// An edit the grid ends from outside, while the focus is in the editor or
// has gone to another window, hands its text to its owner once, on its own
// cell; the editor opened again afterwards is a fresh edit whose exit is
// asked again, the memo as much as the line edit.
TEST_F(EditorsGrid, AnEditEndedFromOutsideIsAskedOnceAndTheNextEditAfresh)
{
    testing_controls::PoisonedHeap poisoned;
    TForm elsewhere;
    elsewhere.Position = poDesigned;
    elsewhere.setBounds(450, 10, 200, 120);
    auto* field = new KS_line_edit(&elsewhere);
    field->setBounds(10, 10, 100, 21);
    field->setParent(&elsewhere);
    elsewhere.Show();
    struct Editor {
        const char* name;
        int col;
        TWinControl* control;
        KS_grid_editor::ExitEvent* exitEvent;
    };
    const Editor editors[] = {
        {"line edit", 1, edit, &edit->OnExit},
        {"memo", 2, memo, &memo->OnExit},
    };
    const struct {
        const char* where;
        bool away; // the focus goes to another window first
    } focus[] = {{"focus in the editor", false}, {"focus in another window", true}};
    edit->AutoSelect = false;
    memo->AutoSelect = false;
    for (const Editor& e : editors)
        for (const auto& f : focus) {
            SCOPED_TRACE(std::string(e.name) + ", " + f.where);
            int asked = 0;
            KS_grid_editor::ExitEvent store = *e.exitEvent;
            *e.exitEvent = [&](TComponent* sender, bool& allow) {
                ++asked;
                store(sender, allow);
            };
            const std::wstring cell4 = L"r4c" + std::to_wstring(e.col);
            const std::wstring cell3 = L"r3c" + std::to_wstring(e.col);
            SetForegroundWindow(form->Handle());
            at(e.col, 4);
            typeText(grid, L"x");
            ASSERT_TRUE(IsWindowVisible(e.control->Handle()));
            if (f.away) {
                ::SetFocus(field->Handle());
                pumpMessages();
            }

            grid->setFixedRows(3);
            pumpMessages();
            EXPECT_EQ(asked, 1);
            EXPECT_EQ(model[4][e.col], cell4 + L"x") << "stored on its own cell";
            EXPECT_EQ(model[3][e.col], cell3);
            EXPECT_TRUE(shown().empty());

            SetForegroundWindow(form->Handle());
            ASSERT_TRUE(grid->SetFocus());
            pumpMessages();
            ASSERT_EQ(grid->Row(), 3);
            testing_controls::typeIntoFocus(L"y");
            ASSERT_TRUE(IsWindowVisible(e.control->Handle())) << "opened again";
            EXPECT_EQ(e.control->Text(), cell3 + L"y");
            testing_controls::pressIntoFocus(VK_RETURN);
            EXPECT_EQ(asked, 2) << "the fresh edit's exit is asked";
            EXPECT_EQ(model[3][e.col], cell3 + L"y");

            *e.exitEvent = std::move(store);
            model[4][e.col] = cell4;
            model[3][e.col] = cell3;
            grid->setFixedRows(1);
            pumpMessages();
        }
}

// An owner that keeps the typed value when the cell moves under it is asked
// once and its value reaches no other cell.
TEST_F(EditorsGrid, AValueKeptWhenTheCellMovesUnderItReachesNoOtherCell)
{
    testing_controls::PoisonedHeap poisoned;
    int asked = 0;
    edit->OnExit = [&](TComponent*, bool& allow) {
        ++asked;
        allow = false;
    };
    edit->AutoSelect = false;
    at(1, 4);
    typeText(grid, L"x");
    ASSERT_TRUE(IsWindowVisible(edit->Handle()));
    grid->setFixedRows(3);
    pumpMessages();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(IsWindowVisible(edit->Handle()));
    EXPECT_EQ(model[3][1], L"r3c1");
    EXPECT_EQ(model[4][1], L"r4c1");
    EXPECT_EQ(grid->Row(), 3);
}
