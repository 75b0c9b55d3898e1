// The column chooser, opened from the grid menu; the test acts while the
// dialog is up, in place of its modal loop.
#include "Control_fixture.h"
#include "Modal_steps.h"
#include "Poisoned_heap.h"
#include "Scripted_ui.h"

#include "base/Ks_localization.h"
#include "controls/Dlg_cols.h"
#include "controls/Ks_column_grid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using testing_controls::ControlTest;
using testing_controls::pumpMessages;

namespace {

// Shows the dialog modelessly, runs the step, and closes it as OK would.
class ChooserUi : public ScriptedUi {
public:
    // Replaced by the tests between openings. It may be empty, and then the dialog is only shown
    // and closed.
    std::function<void(Tdlg_cols&)> inside;
    int shown = 0;
    // Stands in for the modal loop: inside runs straight from here with the dialog visible. The
    // form must be a Tdlg_cols, since the cast to a reference throws for another class.
    int showModal(vcl::TForm& form) override
    {
        ++shown;
        form.Show();
        // Lets the shown window handle its pending messages before the step measures entries or
        // sends clicks.
        pumpMessages();
        if (inside)
            inside(dynamic_cast<Tdlg_cols&>(form));
        form.Hide();
        return vcl::mrOk;
    }
};

// The caption of an entry is kept in SubItem; the result follows the order of the entries, which
// is the display order of the offered columns.
std::vector<std::wstring> texts(Tdlg_cols& d)
{
    std::vector<std::wstring> result;
    for (int i = 0; i < d.list->itemCount(); ++i)
        result.push_back(d.list->item(i)->SubItem);
    return result;
}

// As the tests show, 1 is a shown column, 0 a hidden one and 3 an entry that cannot be toggled.
std::vector<int> states(Tdlg_cols& d)
{
    std::vector<int> result;
    for (int i = 0; i < d.list->itemCount(); ++i)
        result.push_back(d.list->item(i)->StateIndex);
    return result;
}

// A point on the entry's state image, and one on its text.
POINT onStateImage(Tdlg_cols& d, int item)
{
    const RECT r = d.list->itemRect(item);
    const int y = (r.top + r.bottom) / 2;
    // The place of the image is found by asking the list, along the middle of the row and within
    // 40 pixels of its left edge. The answer lies two pixels past the first hit, to stay off the
    // border.
    for (int x = r.left; x < r.left + 40; ++x) {
        vcl::TListView::HitPart part;
        if (d.list->hitTest(x, y, part) == item && part == vcl::TListView::hpStateIcon)
            return POINT{x + 2, y};
    }
    // Marks the test as failed yet still returns a point, so the caller runs on to its own checks.
    ADD_FAILURE() << "no state image found for entry " << item;
    return POINT{r.left + 5, y};
}

POINT onText(Tdlg_cols& d, int item)
{
    const RECT r = d.list->itemRect(item);
    // 60 pixels in is beyond the 40 searched for the state image.
    return POINT{r.left + 60, (r.top + r.bottom) / 2};
}

void mouse(vcl::TWinControl* c, UINT message, POINT p)
{
    // Sent, so the list has handled the message on return; the pump then delivers whatever it
    // posted.
    SendMessageW(c->Handle(), message, message == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELPARAM(p.x, p.y));
    pumpMessages();
}

// Column 2 is not offered, so entries and column ids part after entry 1: entry 2 is column 3,
// entry 3 is column 4, entry 4 is column 5. Positions in the grid still count the column not
// offered.
class ColumnChooser : public ControlTest {
protected:
    // Columns: 0 (no caption), 1 two lines, 2 not offered, 3 disabled,
    // 4 plain, 5 the align column.
    // On the fixture's form, or on `on`, which owns it.
    KS_column_grid* defined(int alignColId = 5, vcl::TForm* on = nullptr)
    {
        KS_column_grid* g = nullptr;
        if (on) {
            g = new KS_column_grid(on);
            g->setBounds(0, 0, 380, 200);
            g->setParent(on);
        } else {
            g = add<KS_column_grid>(nullptr, RECT{0, 0, 380, 200});
        }
        GRID_COLUMN cols[] = {
            {"a", L"", nullptr, 30, 0},     {"b", L"Two\nlines", nullptr, 60, 0}, {"c", L"Gone", nullptr, 50, 0},
            {"d", L"Locked", nullptr, 70, 0}, {"e", L"Plain", nullptr, 80, 0},    {"f", L"Rest", nullptr, 90, 0},
        };
        INIT_GRID def{};
        // Must match the number of entries in cols, which init_grid gets as a bare pointer.
        def.colCount = 6;
        def.rowCount = 3;
        def.alignColId = alignColId;
        def.fixedCols = 1;
        def.fixedRows = 1;
        std::strcpy(def.id, "Chooser");
        g->init_grid(&def, cols);
        // The two settings differ: a column made invisible is left out of the chooser, while a
        // disabled one is listed but locked. Hiding through the chooser is a third thing, read
        // with getColHidden.
        g->Columns()[2].setVisible(false);
        g->Columns()[3].Disabled = true;
        g->Handle();
        pumpMessages();
        return g;
    }
    // The chooser is the first item of the grid menu. The click returns only after the dialog has
    // closed, so tests can check the grid right after it.
    void open(KS_column_grid* g) { g->GridMenu()->Items()->Items(0)->Click(); }

    ChooserUi ui;
};

} // namespace

TEST_F(ColumnChooser, TheMenuOpensItWithTheOfferedColumnsInDisplayOrder)
{
    KS_column_grid* g = defined();
    int closed = 0;
    g->OnColumnDialogClose = [&](KS_standard_grid*) { ++closed; };
    // Swaps columns 4 and 1, so the grid order becomes 0, 4, 2, 3, 1, 5. Without column 2 the
    // entries are 0, "Plain", "Locked", "Two lines", "Rest", and the line break in the caption
    // turns into a space.
    g->ExchangeColumns(4, 1, true);
    ui.inside = [&](Tdlg_cols& d) {
        EXPECT_EQ(texts(d), (std::vector<std::wstring>{getLibraryText(7), L"Plain", L"Locked", L"Two lines", L"Rest"}));
        // Column 0, the disabled column and the align column carry 3; the two that can be toggled
        // carry 1.
        EXPECT_EQ(states(d), (std::vector<int>{3, 1, 3, 1, 3}));
        EXPECT_EQ(d.list->Selected(), 1);
        EXPECT_TRUE(d.btn_dolicz->Enabled());
        EXPECT_TRUE(d.btn_dolicz->Checked());
        EXPECT_EQ(d.btn_dolicz->Caption(), getLibraryText(8) + L" Rest");
        COLORREF colour = 0;
        d.list_custom_draw_item(2, colour);
        EXPECT_EQ(colour, 0x808080u) << "locked entries are grey";
        // Reset so that the second call shows it leaves the colour alone for an entry that is not
        // locked.
        colour = 0;
        d.list_custom_draw_item(1, colour);
        EXPECT_EQ(colour, 0u);
    };
    open(g);
    EXPECT_EQ(ui.shown, 1);
    EXPECT_EQ(closed, 1);
}

// Goes through press and release pairs on the entries: only a pair on the same state image may
// hide or show a column, and the grid changes at once, while the dialog is still open.
TEST_F(ColumnChooser, AToggleNeedsPressAndReleaseOnOneStateImage)
{
    KS_column_grid* g = defined();
    ui.inside = [&](Tdlg_cols& d) {
        // Entry 1 is column 1, entry 3 column 4; entry 2 is locked.
        mouse(d.list, WM_LBUTTONDOWN, onStateImage(d, 1));
        mouse(d.list, WM_LBUTTONUP, onText(d, 1));
        EXPECT_FALSE(g->getColHidden(1)) << "released beside the image";
        mouse(d.list, WM_LBUTTONDOWN, onStateImage(d, 1));
        mouse(d.list, WM_LBUTTONUP, onStateImage(d, 3));
        EXPECT_FALSE(g->getColHidden(1) || g->getColHidden(4)) << "released on another entry";
        // -1 means no press is pending. A release elsewhere has to clear it, or a later release
        // could complete an old press.
        EXPECT_EQ(d.list->pressedItem, -1);

        mouse(d.list, WM_LBUTTONDOWN, onStateImage(d, 1));
        mouse(d.list, WM_LBUTTONUP, onStateImage(d, 1));
        EXPECT_TRUE(g->getColHidden(1));
        EXPECT_EQ(d.list->item(1)->StateIndex, 0);
        // The second full click undoes the first, so the column is visible again.
        mouse(d.list, WM_LBUTTONDOWN, onStateImage(d, 1));
        mouse(d.list, WM_LBUTTONUP, onStateImage(d, 1));
        EXPECT_FALSE(g->getColHidden(1));

        mouse(d.list, WM_LBUTTONDOWN, onStateImage(d, 2));
        mouse(d.list, WM_LBUTTONUP, onStateImage(d, 2));
        EXPECT_EQ(d.list->item(2)->StateIndex, 3) << "locked";
    };
    open(g);
}

// Moves act on the grid directly, so each is checked there by position and id, and in the list by
// text and state.
TEST_F(ColumnChooser, MovesStopAtTheFirstAndLastEntriesAndCarryTheWidths)
{
    KS_column_grid* g = defined();
    g->setSortColId(4);
    ui.inside = [&](Tdlg_cols& d) {
        d.list->setSelected(1);
        // Entry 0 keeps its place, so entry 1 is already as high as an entry can go.
        d.move_up_click();
        EXPECT_EQ(g->get_col_id(1), 1) << "entry 1 does not move up";
        d.list->setSelected(4);
        d.move_down_click();
        EXPECT_EQ(g->get_col_id(5), 5) << "the last entry does not move down";

        // Entry 3 sits at position 4 because position 2 belongs to the column not offered. Moving
        // up swaps it with column 3, so position 3 then holds column 4 and its width of 80.
        d.list->setSelected(3); // column 4 at position 4
        d.move_up_click();
        EXPECT_EQ(d.list->Selected(), 2);
        EXPECT_EQ(g->get_col_id(3), 4);
        EXPECT_EQ(g->get_col_id(4), 3);
        EXPECT_EQ(g->ColWidths(3), 80) << "the width goes with its column";
        EXPECT_EQ(g->getSortColId(), 4) << "the sort column stays on its column";
        EXPECT_EQ(texts(d)[2], L"Plain");
        EXPECT_EQ(states(d)[2], 1);
        EXPECT_EQ(states(d)[3], 3);

        // Brings back the initial order: column 3 returns to position 3 and "Locked" to entry 2.
        d.btn_default_click();
        EXPECT_EQ(g->get_col_id(3), 3);
        EXPECT_EQ(texts(d)[2], L"Locked");
    };
    open(g);
}

TEST_F(ColumnChooser, TheAlignBoxDecidesTheAlignColumnAfterClosing)
{
    KS_column_grid* g = defined();
    ui.inside = [&](Tdlg_cols& d) { d.btn_dolicz->setChecked(false); };
    open(g);
    EXPECT_EQ(g->getAlignColId(), -1);
    // The grid still knows its align column although getAlignColId answered -1: checking the box
    // again brings back 5.
    ui.inside = [&](Tdlg_cols& d) { d.btn_dolicz->setChecked(true); };
    open(g);
    EXPECT_EQ(g->getAlignColId(), 5);

    // A grid defined without an align column has nothing for the box to switch, so it is disabled
    // and shows another text.
    KS_column_grid* none = defined(-1);
    ui.inside = [&](Tdlg_cols& d) {
        EXPECT_FALSE(d.btn_dolicz->Enabled());
        EXPECT_EQ(d.btn_dolicz->Caption(), getLibraryText(9));
    };
    open(none);
}

TEST_F(ColumnChooser, FewEntriesSelectNothingMissingAndTheDialogFitsItsMonitor)
{
    KS_column_grid* g = defined();
    // Leaves only column 0 on offer. The dialog otherwise starts on entry 1, which does not exist
    // here, so nothing may be selected.
    for (int id = 1; id < 6; ++id)
        g->Columns()[id].setVisible(false);
    ui.inside = [&](Tdlg_cols& d) {
        EXPECT_EQ(d.list->itemCount(), 1);
        EXPECT_EQ(d.list->Selected(), -1);
        MONITORINFO info{};
        // GetMonitorInfoW needs the size filled in beforehand; the work area it returns excludes
        // the taskbar.
        info.cbSize = sizeof info;
        GetMonitorInfoW(MonitorFromWindow(d.Handle(), MONITOR_DEFAULTTONEAREST), &info);
        RECT r{};
        GetWindowRect(d.Handle(), &r);
        EXPECT_LE(r.bottom - r.top, info.rcWork.bottom - info.rcWork.top);
    };
    open(g);

    struct Case {
        int entries, available, expected;
    };
    // The height is 20 + (entries + 1) * 17 + 80, capped at the available height. Three entries
    // give 20 + 68 + 80 = 168; 500 would need 8617 and get 700.
    for (const Case& c : {Case{0, 1000, 20 + 17 + 80}, Case{3, 1000, 20 + 68 + 80}, Case{500, 700, 700}})
        EXPECT_EQ(columnChooserClientHeight(20, 17, c.entries, 80, c.available), c.expected) << c.entries;
}

// The person at the keyboard: the arrows select, Space toggles the selected
// column (never a locked one), and Enter or Esc close the dialog.
TEST_F(ColumnChooser, TheKeyboardSelectsTogglesAndCloses)
{
    ScriptedUi real; // the system's modal loop
    for (const WORD closeKey : {VK_RETURN, VK_ESCAPE}) {
        SCOPED_TRACE(closeKey == VK_RETURN ? "Enter" : "Esc");
        KS_column_grid* g = defined();
        Tdlg_cols* d = nullptr;
        HWND focusAtOpen = nullptr, listWindow = nullptr;
        std::vector<int> selected, statesBefore;
        // Keys go where the focus is, as the keyboard sends them.
        auto key = [&](WORD k) {
            // The focus is asked for anew each time, so a key follows it if it moves. The bits of
            // the release say that the key was down and is now going up.
            PostMessageW(GetFocus(), WM_KEYDOWN, k, 1);
            PostMessageW(GetFocus(), WM_KEYUP, k, 0xC0000001);
            pumpMessages();
            selected.push_back(d->list->Selected());
        };
        // The steps run in turn inside the modal loop: the first works the list, the second
        // presses the closing key, and the third is a guard that ends the dialog if that key did
        // not.
        testing_controls::runInLoop({
            [&] {
                d = dynamic_cast<Tdlg_cols*>(vcl::TWinControl::fromHandle(GetActiveWindow()));
                ASSERT_NE(d, nullptr);
                focusAtOpen = GetFocus();
                listWindow = d->list->Handle();
                key(VK_DOWN);  // 2, locked
                key(VK_SPACE);
                key(VK_DOWN);  // 3, column 4
                key(VK_SPACE);
                key(VK_UP);
                key(VK_UP);    // 1, column 1
                key(VK_SPACE);
                key(VK_DOWN);
                key(VK_DOWN);
                key(VK_DOWN);
                key(VK_DOWN);  // stays on the last
                // Copied while the dialog is open, since its list is not to be read after closing.
                statesBefore = states(*d);
            },
            [&] { key(closeKey); },
            [&] {
                ADD_FAILURE() << "the dialog is still open";
                PostMessageW(d->Handle(), WM_CLOSE, 0, 0);
            },
        });
        open(g);
        // The guard step's timer is stopped with it: nothing of this case
        // runs in the next one's dialog.
        testing_controls::stopSteps();
        pumpMessages();
        selected.pop_back(); // the one after closing
        // Starting from entry 1: Down to 2, Space, Down to 3, Space, Up twice to 1, Space, then
        // Down to 2, 3, 4 and once more at 4. Space never moves the selection.
        EXPECT_EQ(selected, (std::vector<int>{2, 2, 3, 3, 2, 1, 1, 2, 3, 4, 4}));
        EXPECT_EQ(statesBefore, (std::vector<int>{3, 0, 3, 0, 3}));
        // Holds for Esc as for Enter: toggles reach the grid at once and leaving with Esc does not
        // take them back.
        EXPECT_TRUE(g->getColHidden(1) && g->getColHidden(4));
        EXPECT_FALSE(g->getColHidden(3) || g->getColHidden(5));
        EXPECT_EQ(focusAtOpen, listWindow) << "the list has the focus when the dialog opens";
    }
}

// The grid goes while its chooser is open (its window freed as the plugin
// unloads, or the grid alone): the dialog ends with it, and nothing of the
// grid is touched after the dialog's loop.
TEST_F(ColumnChooser, TheDialogEndsWithItsGridInsideItsLoop)
{
    // Declared first, so among the locals here it is the last to be destroyed.
    testing_controls::PoisonedHeap poisoned;
    ScriptedUi real; // the system's modal loop
    for (const bool wholeWindow : {true, false}) {
        SCOPED_TRACE(wholeWindow ? "the grid's window freed" : "the grid freed alone");
        // A form of its own, not the fixture's, because the test destroys it; it owns the grid,
        // which therefore goes with it.
        vcl::TForm* window = vcl::create<vcl::TForm>();
        window->Position = vcl::poDesigned;
        window->setBounds(20, 20, 400, 300);
        window->Show();
        pumpMessages();
        KS_column_grid* g = defined(5, window);
        int closed = 0;
        g->OnColumnDialogClose = [&](KS_standard_grid*) { ++closed; };
        // A window handle can still be tested after the dialog object is gone, which a pointer to
        // the dialog could not.
        HWND dialogWindow = nullptr;
        testing_controls::runInLoop({
            [&] {
                auto* d = dynamic_cast<Tdlg_cols*>(vcl::TWinControl::fromHandle(GetActiveWindow()));
                ASSERT_NE(d, nullptr);
                dialogWindow = d->Handle();
                mouse(d->list, WM_LBUTTONDOWN, onStateImage(*d, 3)); // a column hidden first
                mouse(d->list, WM_LBUTTONUP, onStateImage(*d, 3));
                // Happens within a step of the dialog's own loop, so menu click, dialog and loop
                // are all still on the stack when the grid goes.
                vcl::destroy(wholeWindow ? static_cast<vcl::TComponent*>(window) : g);
                pumpMessages();
            },
            [&] {
                // Looks the dialog up again by its handle instead of keeping a pointer. If it is
                // still there, setting ModalResult ends the loop, so the test fails but does not
                // hang.
                if (auto* d = dynamic_cast<Tdlg_cols*>(vcl::TWinControl::fromHandle(dialogWindow))) {
                    ADD_FAILURE() << "the dialog outlived its grid";
                    d->ModalResult = vcl::mrOk;
                }
            },
        });
        open(g);
        testing_controls::stopSteps();
        pumpMessages();
        EXPECT_FALSE(IsWindow(dialogWindow)) << "the dialog went with its grid";
        // Closing normally raises this event once; with the grid destroyed it must not be raised.
        EXPECT_EQ(closed, 0) << "a grid gone tells nothing";
        // In the first pass the window went inside the loop; only in the second is it left for the
        // test to free.
        if (!wholeWindow)
            vcl::destroy(window);
    }
}
