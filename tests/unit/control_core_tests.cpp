/*
 * Drives the vcl control layer through real windows: the tests build small trees of controls, send
 * the window messages the system would send, and compare what the controls did with what is
 * expected. Probe and Shape append one string per event to a shared log, so the order of events
 * across several controls can be checked as one list. The fixture empties that log before a test,
 * and reading it through logged() empties it again, so an expectation sees just the events since
 * the last read. Timers are fired by sending WM_TIMER by hand, which keeps the results independent
 * of real time. Settings that outlive a test, such as the exception hook, the hint class and the
 * work areas, are put back at its end.
 */
#include "Control_fixture.h"
#include "Poisoned_heap.h"

#include "controls/Ks_standard_grid.h"
#include "framework/Ks_window.h"
#include "platform/vcl/Edit.h"
#include "platform/vcl/Hint_window.h"
#include "platform/vcl/Timer.h"

#include <gtest/gtest.h>

#include <windowsx.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using testing_controls::ControlTest;
using testing_controls::pumpMessages;
using testing_controls::Rendered;

namespace {

// One list for all controls and handlers: separate lists could not show that one control's exit
// came before another's enter.
std::vector<std::string> g_log;

// A windowed control that writes down what reaches it.
struct Probe : vcl::TCustomControl {
    using vcl::TCustomControl::TCustomControl;
    // Prefix of the log entries. Tests with several probes give them names of their own, otherwise
    // their entries could not be told apart.
    std::string name = "probe";
    // A COLORREF, with blue in the high byte and red in the low one: 0x0000FF is red, 0x00FF00
    // green and 0xFF0000 blue.
    vcl::TColor fill = 0x0000FF;
    int paints = 0;

    // Fills the whole client area, so a pixel in another colour can come only from something
    // painted over it.
    void Paint() override
    {
        ++paints;
        RECT r = ClientRect();
        HBRUSH brush = CreateSolidBrush(fill);
        FillRect(Canvas().Handle(), &r, brush);
        // The brush was never selected into the DC, so it can go at once; without this a GDI
        // object would leak at each paint.
        DeleteObject(brush);
    }
    // This and the click and mouse overrides below log without calling the base. A test that needs
    // the base behaviour of a click, such as running OnClick, takes a plain TWinControl.
    void DblClick() override { g_log.push_back(name + " dblclick"); }
    void Click() override { g_log.push_back(name + " click"); }
    // Coordinates are relative to the control, and " double" marks the press that belongs to a
    // double click. The button is not logged.
    void MouseDown(vcl::TMouseButton, vcl::TShiftState shift, int x, int y) override
    {
        g_log.push_back(name + " down " + std::to_string(x) + "," + std::to_string(y) +
                        ((shift & vcl::ssDouble) ? " double" : ""));
    }
    void MouseUp(vcl::TMouseButton, vcl::TShiftState, int x, int y) override
    {
        g_log.push_back(name + " up " + std::to_string(x) + "," + std::to_string(y));
    }
    // Logs before calling the base, so the entry stands ahead of whatever an OnEnter handler
    // writes. DoExit keeps the same order, and the test on hiding relies on it.
    void DoEnter() override
    {
        g_log.push_back(name + " enter");
        TCustomControl::DoEnter();
    }
    void DoExit() override
    {
        g_log.push_back(name + " exit");
        TCustomControl::DoExit();
    }
    // Writes down selected messages on arrival and then passes every message on, so the control
    // still behaves as usual.
    void WndProc(vcl::TMessage& m) override
    {
        // The length is read while the message is handled, so it tells whether the new text was
        // already in place when the change was announced.
        if (m.Msg == vcl::CM_TEXTCHANGED)
            g_log.push_back(name + " textchanged " + std::to_string(Text().size()));
        if (m.Msg == vcl::CN_COMMAND)
            g_log.push_back(name + " cn_command");
        if (m.Msg == vcl::CM_MOUSEWHEEL)
            g_log.push_back(name + " wheel");
        TCustomControl::WndProc(m);
    }

};

// A control without a window.
struct Shape : vcl::TGraphicControl {
    using vcl::TGraphicControl::TGraphicControl;
    std::string name = "shape";
    vcl::TColor fill = 0x00FF00;

    void Paint() override
    {
        // Reaches 50 pixels beyond the control's left and top and far beyond its right and bottom,
        // so a missing clip would show as colour outside the bounds.
        RECT r{-50, -50, 500, 500}; // the parent clips to the control
        HBRUSH brush = CreateSolidBrush(fill);
        FillRect(Canvas().Handle(), &r, brush);
        DeleteObject(brush);
    }
    void MouseDown(vcl::TMouseButton, vcl::TShiftState, int x, int y) override
    {
        g_log.push_back(name + " down " + std::to_string(x) + "," + std::to_string(y));
    }
    void MouseUp(vcl::TMouseButton, vcl::TShiftState, int x, int y) override
    {
        g_log.push_back(name + " up " + std::to_string(x) + "," + std::to_string(y));
    }
    void MouseEnter() override { g_log.push_back(name + " enter"); }
    void MouseLeave() override { g_log.push_back(name + " leave"); }
    void Click() override { g_log.push_back(name + " click"); }
};

// Packs a point as mouse messages carry it, x in the low word and y in the high word. Mouse button
// and move messages take client coordinates of the receiving window, WM_CONTEXTMENU takes screen
// coordinates.
LPARAM at(int x, int y) { return MAKELPARAM(x, y); }

// Clears the log after the base has set up its part, so neither an earlier test nor the set-up
// itself leaves entries behind.
class ControlCore : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        g_log.clear();
    }
};

// Takes the entries and leaves the log empty. Called without using the result, it discards what
// the preparation of a test has logged.
std::vector<std::string> logged() { return std::exchange(g_log, {}); }

} // namespace

TEST(Components, ReferencesClearWhenTheirTargetDies)
{
    vcl::TForm form;
    auto* control = new vcl::TWinControl(&form);
    auto* grid = new KS_standard_grid(&form);
    auto* menu = new vcl::TPopupMenu(&form);
    auto* other = new vcl::TPopupMenu(&form);
    control->setPopupMenu(menu);
    // The grid holds the same menu in two places, so one deletion has to clear both references.
    grid->setPopupMenu(1, menu);
    grid->setPopupMenu(0, menu);
    // Letting go of the menu here must not cancel the grid's own link to it, or the grid would
    // keep dangling pointers after the delete below.
    control->setPopupMenu(other); // the old target may still be held elsewhere
    delete menu;
    EXPECT_EQ(grid->popupMenu(0), nullptr);
    EXPECT_EQ(grid->popupMenu(1), nullptr);
    EXPECT_EQ(grid->PopupMenu(), nullptr);
    EXPECT_EQ(control->PopupMenu(), other);
    delete other;
    EXPECT_EQ(control->PopupMenu(), nullptr);

    // The pack's popup of a grid lives with the grid's form.
    auto* packMenu = new TdxBarCustomPopupMenu(&form);
    auto* popup = new TdxPopup(grid, nullptr, packMenu);
    // The popup has put itself into the grid on construction; nothing here assigned it. Without
    // that the checks after its deletion would prove nothing.
    ASSERT_EQ(grid->popupMenu(1), popup);
    delete popup;
    EXPECT_EQ(grid->popupMenu(0), nullptr);
    EXPECT_EQ(grid->popupMenu(1), nullptr);

    // A holder that dies first leaves nothing behind in its target.
    auto* action = new vcl::TAction(&form);
    {
        // The item dies at the end of this scope while the action lives on. If the action still
        // knew the item, deleting the action would write into a dead stack object.
        vcl::TMenuItem item;
        item.setAction(action);
    }
    delete action;
    vcl::TMenuItem item;
    auto* second = new vcl::TAction(&form);
    item.setAction(second);
    delete second;
    EXPECT_EQ(item.Action(), nullptr);
}

// A component made with new is freed through destroy(), by every path that
// frees one: a plain delete skips its BeforeDestruction and is counted, so
// that the poisoned heap's end fails the test that made it. A component on
// the stack is no delete.
TEST(Components, OnlyAPlainDeleteOfAComponentMadeWithNewIsCounted)
{
    // One way of freeing components, with the amount by which the counter of plain deletes must
    // rise.
    struct Case {
        const char* how;
        std::function<void()> run;
        long counted;
    };
    // Mixes the two relations that free a component: the panel, the edit and the menu are owned by
    // the form, while the edit's parent is the panel. Each must be freed once, whichever side
    // reaches it first.
    const auto ownedTree = [] {
        auto* form = new vcl::TForm();
        auto* panel = new vcl::TWinControl(form);
        panel->setParent(form);
        auto* edit = new vcl::TEdit(form); // owned by the form, freed by its parent
        edit->setParent(panel);
        new vcl::TPopupMenu(form);
        // Makes the window exist, so that the teardown has to deal with windows as well as
        // objects.
        form->Handle();
        return form;
    };
    // A plain delete of the tree counts 1, not 4: only the form is deleted plainly, while the
    // panel, edit and menu are freed by the components above them.
    const Case cases[] = {
        {"destroy", [&] { vcl::destroy(ownedTree()); }, 0},
        {"a hold", [] { auto held = vcl::hold<vcl::TForm>(); }, 0},
        {"an owning pointer", [] { std::unique_ptr<vcl::TForm, vcl::Destroyer> owned(new vcl::TForm()); }, 0},
        {"on the stack", [] { vcl::TForm form; new vcl::TEdit(&form); }, 0},
        {"a menu's items cleared", [] {
             vcl::TPopupMenu menu;
             menu.Items()->Add(new vcl::TMenuItem());
             menu.Items()->Clear();
         }, 0},
        {"a plain delete", [&] { delete ownedTree(); }, 1},
        {"a plain delete of a bare component", [] { delete new vcl::TComponent(); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Compared as a difference because the counter runs on: the last two cases raise it by one
        // each, and other tests may have raised it before.
        const long before = vcl::componentsDeletedPlainly();
        c.run();
        EXPECT_EQ(vcl::componentsDeletedPlainly() - before, c.counted);
    }
}

// Align, Margins and BorderWidth as one table: every case a parent of
// 200 × 100 with its children in the order given.
TEST_F(ControlCore, AlignedChildrenShareTheClientAreaInThePlatformOrder)
{
    // The RECTs of a Child hold a width and a height in right and bottom, not edges. The checks
    // below convert the control's real edges before they compare.
    struct Child {
        vcl::TAlign align;
        // For controls with the same alignment the position decides the order. Of the two bottoms,
        // the one placed at 90 with height 10 gets the edge; the other, 15 high, must end at 90
        // and so starts at 75.
        RECT bounds; // left, top, width, height before aligning
        // Margins are 3 pixels a side. The top control spans 3 to 23, its lower margin ends at 26,
        // and the client's upper margin puts the client at 29. Its height is 100 - 29 - 3 = 68,
        // its width 200 - 6 = 194.
        bool margins;
        // Where left and right want more than there is, both keep their width and overlap: 150 and
        // 80 in 200 put the right one at 120. The client control gets width 0, not the negative
        // remainder of -30.
        RECT expected; // left, top, width, height after
    };
    struct Case {
        const char* name;
        // Taken off on both sides: with 5, a parent of 200 × 100 has a client area of 190 × 90,
        // and children count their positions from inside the border.
        int borderWidth;
        std::vector<Child> children;
    };
    using namespace vcl;
    // In the first case the client control comes first in the list yet is placed last. Top and
    // bottom take 20 each across the full width, leaving 60; left and right then take 30 and 40 of
    // the width, leaving 130 at (30, 20).
    const Case cases[] = {
        {"client after the edges whatever the order",
         0,
         {{alClient, {0, 0, 10, 10}, false, {30, 20, 130, 60}},
          {alLeft, {0, 0, 30, 5}, false, {0, 20, 30, 60}},
          {alBottom, {0, 0, 5, 20}, false, {0, 80, 200, 20}},
          {alTop, {0, 0, 5, 20}, false, {0, 0, 200, 20}},
          {alRight, {0, 0, 40, 5}, false, {160, 20, 40, 60}}}},
        {"two bottoms: the lower one at the edge",
         0,
         {{alBottom, {0, 90, 5, 10}, false, {0, 90, 200, 10}}, {alBottom, {0, 20, 5, 15}, false, {0, 75, 200, 15}}}},
        {"margins keep room on every side",
         0,
         {{alTop, {0, 0, 5, 20}, true, {3, 3, 194, 20}}, {alClient, {0, 0, 5, 5}, true, {3, 29, 194, 68}}}},
        {"a border takes its width on every side",
         5,
         {{alLeft, {0, 0, 20, 5}, false, {0, 0, 20, 90}}, {alClient, {0, 0, 5, 5}, false, {20, 0, 170, 90}}}},
        {"a client control with no room left gets no size",
         0,
         {{alLeft, {0, 0, 150, 5}, false, {0, 0, 150, 100}},
          {alRight, {0, 0, 80, 5}, false, {120, 0, 80, 100}},
          {alClient, {0, 0, 5, 5}, false, {150, 0, 0, 100}}}},
    };
    for (const Case& c : cases) {
        auto* parent = add<vcl::TWinControl>(nullptr, {0, 0, 200, 100});
        parent->setBorderWidth(c.borderWidth);
        std::vector<vcl::TControl*> made;
        for (const Child& child : c.children) {
            vcl::TControl* control = new vcl::TWinControl(form.get());
            // Margins and alignment are set before the parent, so the control is already an
            // aligned one when it joins.
            control->setAlignWithMargins(child.margins);
            control->setAlign(child.align);
            control->setParent(parent);
            made.push_back(control);
        }
        // Placed one after the other, as a user drags them.
        for (size_t i = 0; i < made.size(); ++i) {
            const RECT b = c.children[i].bounds;
            made[i]->setBounds(b.left, b.top, b.right, b.bottom);
        }
        // Checked in a loop of its own, after the last child is placed, because placing a later
        // child can still move the earlier ones.
        for (size_t i = 0; i < made.size(); ++i) {
            const RECT e = c.children[i].expected;
            const RECT b = made[i]->BoundsRect();
            EXPECT_EQ((std::vector<long>{b.left, b.top, b.right - b.left, b.bottom - b.top}),
                      (std::vector<long>{e.left, e.top, e.right, e.bottom}))
                << c.name << ", child " << i;
        }
        if (c.borderWidth) {
            const RECT client = parent->ClientRect();
            EXPECT_EQ(client.right, 200 - 2 * c.borderWidth) << "the border lies outside the client area";
        }
        delete parent;
    }
}

TEST_F(ControlCore, AlignedChildrenFollowResizeAndVisibility)
{
    auto* parent = add<vcl::TWinControl>(nullptr, {0, 0, 200, 100});
    auto* top = add<vcl::TWinControl>(parent, {0, 0, 10, 30});
    top->setAlign(vcl::alTop);
    auto* rest = add<vcl::TWinControl>(parent, {0, 0, 10, 10});
    rest->setAlign(vcl::alClient);
    EXPECT_EQ(rest->Top(), 30);
    // Only the parent is resized; the children must follow without a call of their own. The client
    // control gets 150 - 30 = 120 of the new height.
    parent->setBounds(0, 0, 300, 150);
    EXPECT_EQ(rest->Width(), 300);
    EXPECT_EQ(rest->Height(), 120);
    top->Hide();
    EXPECT_EQ(rest->Top(), 0) << "a hidden control gives its room back";
    EXPECT_EQ(rest->Height(), 150);
    top->Show();
    // Asks for the position 0, which the first top control already holds, and must end up below it
    // at 30.
    auto* second = add<vcl::TWinControl>(parent, {0, 0, 10, 20});
    second->setAlign(vcl::alTop);
    EXPECT_EQ(second->Top(), 30) << "a new control stacks after the ones in place";
    // The second control, 20 high, moves up to 0, this one follows at 20 and ends at 50, where the
    // client control then begins. The requested 60 serves just to decide the order.
    top->setTop(60);
    EXPECT_EQ(second->Top(), 0) << "moved below the other, the first changes places with it";
    EXPECT_EQ(top->Top(), 20);
    EXPECT_EQ(rest->Top(), 50);
}

TEST_F(ControlCore, DoubleClickRunsDblClickThenADoubleMouseDown)
{
    auto* probe = add<Probe>(nullptr, {10, 10, 50, 50});
    HWND w = probe->Handle();
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, at(5, 6));
    SendMessageW(w, WM_LBUTTONUP, 0, at(5, 6));
    // Windows sends this message in place of the second button press, so a double click arrives as
    // down, up, double click, up.
    SendMessageW(w, WM_LBUTTONDBLCLK, MK_LBUTTON, at(5, 6));
    SendMessageW(w, WM_LBUTTONUP, 0, at(5, 6));
    // Click runs before MouseUp, and the second release brings no further click. DblClick likewise
    // comes ahead of the MouseDown that carries the double flag.
    EXPECT_EQ(logged(), (std::vector<std::string>{"probe down 5,6", "probe click", "probe up 5,6", "probe dblclick",
                                                  "probe down 5,6 double", "probe up 5,6"}));
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, at(5, 6));
    // The control is 50 wide, so x = 70 lies outside. The control still hears of the release, in
    // its own coordinates.
    SendMessageW(w, WM_LBUTTONUP, 0, at(70, 6));
    EXPECT_EQ(logged(), (std::vector<std::string>{"probe down 5,6", "probe up 70,6"})) << "released outside: no click";
}

TEST_F(ControlCore, TextChangesAreAnnouncedAfterTheChange)
{
    auto* probe = add<Probe>(nullptr, {0, 0, 10, 10});
    probe->setText(L"abc");
    probe->setText(L"abc");
    probe->setText(L"");
    // Three calls give two entries, since setting an equal text is no change. An announcement made
    // too early would show the old lengths, 0 and then 3.
    EXPECT_EQ(logged(), (std::vector<std::string>{"probe textchanged 3", "probe textchanged 0"}));
    wchar_t buffer[8] = {};
    probe->setText(L"xy");
    // Asks the window itself, so a text kept only in the control object would not pass.
    GetWindowTextW(probe->Handle(), buffer, 8);
    EXPECT_STREQ(buffer, L"xy");
}

TEST_F(ControlCore, GraphicChildrenArePaintedByTheirParentClippedAndInOrder)
{
    auto* probe = add<Probe>(nullptr, {0, 0, 100, 60});
    auto* below = add<Shape>(probe, {10, 10, 30, 20});
    auto* above = add<Shape>(probe, {30, 20, 30, 20});
    above->fill = 0xFF0000;
    auto* hidden = add<Shape>(probe, {70, 5, 10, 10});
    hidden->Hide();
    // The first shape covers x 10 to 40 and y 10 to 30, the second x 30 to 60 and y 20 to 40. The
    // point (35, 25) lies in both, (45, 35) in the second alone, and (65, 45) is 5 pixels outside
    // it. The point (75, 10) lies in the hidden one.
    Rendered image(probe->Handle(), 100, 60);
    EXPECT_EQ(image.colour(5, 5), 0x0000FFu) << "the parent's own paint";
    EXPECT_EQ(image.colour(15, 15), 0x00FF00u);
    EXPECT_EQ(image.colour(35, 25), 0xFF0000u) << "the later child lies on top";
    EXPECT_EQ(image.colour(45, 35), 0xFF0000u);
    EXPECT_EQ(image.colour(65, 45), 0x0000FFu) << "each child is clipped to its bounds";
    EXPECT_EQ(image.colour(75, 10), 0x0000FFu) << "a hidden child is not painted";
    (void)below;
}

TEST_F(ControlCore, MouseGoesToTheTopmostEnabledGraphicChildAndStaysWhileHeld)
{
    auto* probe = add<Probe>(nullptr, {0, 0, 100, 60});
    auto* below = add<Shape>(probe, {10, 10, 30, 20});
    below->name = "below";
    auto* above = add<Shape>(probe, {30, 10, 30, 20});
    above->name = "above";
    HWND w = probe->Handle();
    // The two shapes overlap between x 30 and 40, so this point belongs to both, and the later
    // child must get it.
    SendMessageW(w, WM_MOUSEMOVE, 0, at(35, 15));
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, at(35, 15));
    // Lies over the lower shape alone. With the button held no enter or leave may be logged; both
    // come with the first move after the release.
    SendMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, at(15, 15));
    SendMessageW(w, WM_LBUTTONUP, 0, at(90, 50));
    // Positions are counted from the shape's corner at (30, 10): (35, 15) becomes 5,5 and the
    // release at (90, 50) becomes 60,40.
    EXPECT_EQ(logged(), (std::vector<std::string>{"above enter", "above down 5,5", "above up 60,40"}))
        << "captured: the release outside goes to the pressed control, with no click";
    SendMessageW(w, WM_MOUSEMOVE, 0, at(15, 15));
    above->setEnabled(false);
    // Over both shapes again, but the upper one is now disabled. The mouse stays with the lower
    // one, so this move logs nothing, and the press below is at 35 - 10 = 25 and 15 - 10 = 5.
    SendMessageW(w, WM_MOUSEMOVE, 0, at(35, 15));
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, at(35, 15));
    SendMessageW(w, WM_LBUTTONUP, 0, at(35, 15));
    SendMessageW(w, WM_MOUSEMOVE, 0, at(80, 50));
    EXPECT_EQ(logged(), (std::vector<std::string>{"above leave", "below enter", "below down 25,5", "below click",
                                                  "below up 25,5", "below leave"}))
        << "a disabled control lets the one below it have the mouse";
}

TEST_F(ControlCore, ParentsReflectNotificationsToTheChildConcerned)
{
    auto* panel = add<vcl::TWinControl>(nullptr, {0, 0, 100, 60});
    auto* probe = add<Probe>(panel, {0, 0, 10, 10});
    SendMessageW(panel->Handle(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), reinterpret_cast<LPARAM>(probe->Handle()));
    // Without a window handle in lParam the command comes from no control, so no child may hear of
    // it.
    SendMessageW(panel->Handle(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), 0);
    EXPECT_EQ(logged(), (std::vector<std::string>{"probe cn_command"}));
}

TEST_F(ControlCore, ErrorsStopAtTheWindowProcedureAndTheTimer)
{
    std::vector<std::wstring> reported;
    // The second argument is null when the thrown object is not a std::exception, as with the int
    // below. Both kinds must be caught inside, since an exception must not travel through the
    // system code that calls a window procedure.
    vcl::Application.OnException = [&](const wchar_t* where, const std::exception* e) {
        reported.push_back(std::wstring(where) + L": " + (e ? L"std" : L"other"));
    };
    auto* probe = add<vcl::TWinControl>(nullptr, {0, 0, 50, 50});
    probe->OnClick = [](vcl::TComponent*) { throw std::runtime_error("boom"); };
    SendMessageW(probe->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at(1, 1));
    SendMessageW(probe->Handle(), WM_LBUTTONUP, 0, at(1, 1));
    vcl::TTimer timer;
    timer.OnTimer = [](vcl::TComponent*) { throw 42; };
    SendMessageW(timer.Handle(), WM_TIMER, vcl::TTimer::kTimerId, 0);
    // The hook refers to a local vector and has to be removed before that vector goes.
    vcl::Application.OnException = nullptr;
    EXPECT_EQ(reported, (std::vector<std::wstring>{L"window procedure: std", L"timer: other"}));
}

TEST_F(ControlCore, TimerTicksOnlyWhileEnabled)
{
    vcl::TTimer timer;
    int ticks = 0;
    timer.OnTimer = [&](vcl::TComponent*) { ++ticks; };
    timer.setInterval(10);
    // Sent straight to the timer's window. The test pumps no messages, so a real tick of the 10 ms
    // interval cannot slip into the count.
    SendMessageW(timer.Handle(), WM_TIMER, vcl::TTimer::kTimerId, 0);
    timer.setEnabled(false);
    // A tick that arrives after the timer was switched off must not reach the handler.
    SendMessageW(timer.Handle(), WM_TIMER, vcl::TTimer::kTimerId, 0);
    EXPECT_EQ(ticks, 1);
}

TEST_F(ControlCore, WindowLinkEndsWithTheWindow)
{
    auto* probe = add<Probe>(nullptr, {0, 0, 50, 50});
    // Kept in a local, since the control can no longer be asked for it after the delete.
    HWND w = probe->Handle();
    EXPECT_EQ(vcl::TWinControl::fromHandle(w), probe);
    delete probe;
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(vcl::TWinControl::fromHandle(w), nullptr);
}

TEST_F(ControlCore, RecreatingTheWindowKeepsTheChildren)
{
    auto* panel = add<vcl::TWinControl>(nullptr, {0, 0, 100, 60});
    auto* child = add<Probe>(panel, {5, 6, 20, 10});
    child->setText(L"kept");
    HWND before = panel->Handle();
    // Destroying a parent window destroys its child windows too, so the child needs a new window
    // as well, with its text, position and parent carried over.
    panel->RecreateWnd();
    ASSERT_TRUE(panel->HandleAllocated());
    EXPECT_NE(panel->Handle(), before);
    ASSERT_TRUE(child->HandleAllocated());
    EXPECT_EQ(GetParent(child->Handle()), panel->Handle());
    EXPECT_EQ(child->Text(), L"kept");
    RECT r{};
    GetWindowRect(child->Handle(), &r);
    // GetWindowRect gives screen coordinates. The rectangle is passed as two points and mapped
    // into the panel's client area, where the child was placed at (5, 6).
    MapWindowPoints(nullptr, panel->Handle(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.top, 6);
}

TEST_F(ControlCore, ContextMenuIsFoundUpTheParents)
{
    vcl::TPopupMenu menu(form.get());
    auto* panel = add<vcl::TWinControl>(nullptr, {0, 0, 100, 60});
    panel->setPopupMenu(&menu);
    auto* probe = add<Probe>(panel, {0, 0, 50, 50});
    auto* shape = add<Shape>(panel, {60, 0, 20, 20});
    // The probe has no menu of its own, so its parent's opens. The point is in screen coordinates
    // and must arrive in the menu unchanged.
    SendMessageW(probe->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(probe->Handle()), at(123, 45));
    EXPECT_EQ(menu.PopupCount(), 1);
    EXPECT_EQ(menu.PopupPoint().x, 123);
    EXPECT_EQ(menu.PopupPoint().y, 45);
    vcl::TPopupMenu own(form.get());
    shape->setPopupMenu(&own);
    // A graphic control has no window, so the message goes to the panel and the point alone
    // selects the shape: (65, 5) lies inside its area from (60, 0) to (80, 20).
    const POINT onShape = panel->ClientToScreen(POINT{65, 5});
    SendMessageW(panel->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(panel->Handle()), at(onShape.x, onShape.y));
    EXPECT_EQ(own.PopupCount(), 1) << "a graphic control's own menu comes first";
    EXPECT_EQ(menu.PopupCount(), 1);
}

TEST_F(ControlCore, WheelGoesToTheFocusedControlThenUpItsParents)
{
    auto* outer = add<Probe>(nullptr, {0, 0, 200, 100});
    outer->name = "outer";
    auto* inner = add<Probe>(outer, {0, 0, 100, 50});
    inner->name = "inner";
    ASSERT_TRUE(inner->SetFocus());
    // Drops the entries for entering the two controls.
    logged();
    outer->OnMouseWheel = [](vcl::TControl*, vcl::TShiftState, int delta, POINT, bool& handled) {
        handled = delta > 0;
    };
    // Sent to the outer window although the inner one has the focus, so the first entry shows that
    // the focus decides. The 120 in the high word is one notch forward; being positive, it counts
    // as handled by the outer control.
    SendMessageW(outer->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(logged(), (std::vector<std::string>{"inner wheel", "outer wheel"}));
}

// ---- Focus

namespace {

struct Nested {
    Probe* left;
    Probe* a;
    Probe* right;
    Probe* b;
};

} // namespace

TEST_F(ControlCore, FocusChangesExitTheOldChainAndEnterTheNewOne)
{
    auto* left = add<Probe>(nullptr, {0, 0, 100, 100});
    left->name = "left";
    auto* a = add<Probe>(left, {0, 0, 50, 50});
    a->name = "a";
    auto* right = add<Probe>(nullptr, {100, 0, 100, 100});
    right->name = "right";
    auto* b = add<Probe>(right, {0, 0, 50, 50});
    b->name = "b";
    ASSERT_TRUE(a->SetFocus());
    // Enter runs from the outermost control inwards and exit from the innermost outwards, as the
    // next expectation shows.
    EXPECT_EQ(logged(), (std::vector<std::string>{"left enter", "a enter"}));
    EXPECT_EQ(form->ActiveControl(), a);
    EXPECT_TRUE(a->Focused());
    ASSERT_TRUE(b->SetFocus());
    EXPECT_EQ(logged(), (std::vector<std::string>{"a exit", "left exit", "right enter", "b enter"}));
    // The focus moves from a child to its own parent, which is already entered, so the child's
    // exit is the only event.
    ASSERT_TRUE(right->SetFocus());
    EXPECT_EQ(logged(), (std::vector<std::string>{"b exit"})) << "the common parent neither exits nor enters";
}

TEST_F(ControlCore, AControlThatTakesTheFocusBackKeepsIt)
{
    auto* a = add<Probe>(nullptr, {0, 0, 50, 50});
    a->name = "a";
    auto* b = add<Probe>(nullptr, {100, 0, 50, 50});
    b->name = "b";
    ASSERT_TRUE(a->SetFocus());
    // Asks for the focus in the middle of the change that is taking it away. The call on b must
    // then report false and leave the form's active control as it was.
    a->OnExit = [a](vcl::TComponent*) { a->SetFocus(); };
    logged();
    EXPECT_FALSE(b->SetFocus());
    EXPECT_EQ(logged(), (std::vector<std::string>{"a exit"})) << "no enter for b, no second exit";
    EXPECT_TRUE(a->Focused());
    EXPECT_EQ(form->ActiveControl(), a);

    // Against a click on a control the system focuses by itself.
    auto* box = new vcl::TWinControl(form.get());
    // A window of the system's BUTTON class takes the focus in its own window procedure when
    // pressed, so the change starts without a call to the control's SetFocus.
    struct Button : vcl::TWinControl {
        using vcl::TWinControl::TWinControl;
        void CreateParams(vcl::TCreateParams& p) override
        {
            // Comes first because the base fills in the parameters; the class name and style are
            // then changed on top of them.
            vcl::TWinControl::CreateParams(p);
            p.winClassName = L"BUTTON";
            p.style |= BS_PUSHBUTTON | WS_TABSTOP;
        }
    };
    delete box;
    auto* button = add<Button>(nullptr, {200, 0, 60, 20});
    SendMessageW(button->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at(5, 5));
    SendMessageW(button->Handle(), WM_LBUTTONUP, 0, at(5, 5));
    // Lets posted messages run, so the checks see the settled state.
    pumpMessages();
    EXPECT_TRUE(a->Focused());
    EXPECT_EQ(form->ActiveControl(), a);
    EXPECT_EQ(logged(), (std::vector<std::string>{"a exit"}));
}

TEST_F(ControlCore, TwoControlsThatRefuseTheirExitEnd)
{
    auto* a = add<Probe>(nullptr, {0, 0, 50, 50});
    a->name = "a";
    auto* b = add<Probe>(nullptr, {100, 0, 50, 50});
    b->name = "b";
    ASSERT_TRUE(a->SetFocus());
    a->OnExit = [a](vcl::TComponent*) { a->SetFocus(); };
    // Must never run here: b is not entered, so it has no exit to refuse. If it were entered, the
    // two handlers could pass the focus back and forth without end.
    b->OnExit = [b](vcl::TComponent*) { b->SetFocus(); };
    logged();
    // The Windows function, not the control's method, so the controls learn of the change only
    // from the window messages.
    SetFocus(b->Handle()); // as the system does on a click
    pumpMessages();
    EXPECT_EQ(logged(), (std::vector<std::string>{"a exit"})) << "one refusal, no bouncing";
    EXPECT_TRUE(a->Focused());
    EXPECT_EQ(form->ActiveControl(), a);

    // A refusal heard while another one is handled is not followed.
    a->OnExit = [a, b](vcl::TComponent*) {
        a->SetFocus();
        b->SetFocus();
    };
    EXPECT_FALSE(b->SetFocus());
    pumpMessages();
    EXPECT_EQ(logged(), (std::vector<std::string>{"a exit"}));
    EXPECT_TRUE(a->Focused());
    EXPECT_EQ(form->ActiveControl(), a);
}

TEST_F(ControlCore, HidingOrDisablingTheFocusedControlExitsItFirst)
{
    auto* panel = add<Probe>(nullptr, {0, 0, 200, 100});
    panel->name = "panel";
    panel->TabStop = true;
    auto* a = add<Probe>(panel, {0, 0, 50, 50});
    a->name = "a";
    ASSERT_TRUE(a->SetFocus());
    logged();
    // Tells whether the window was still on screen when the exit ran. "visible" means the handler
    // can still work with the control before it disappears.
    a->OnExit = [a](vcl::TComponent*) { g_log.push_back(IsWindowVisible(a->Handle()) ? "visible" : "hidden"); };
    a->Hide();
    EXPECT_EQ(logged(), (std::vector<std::string>{"a exit", "visible"}));
    EXPECT_EQ(form->ActiveControl(), panel);
    EXPECT_TRUE(panel->Focused());

    a->Show();
    // Removed so that the second half, with disabling in place of hiding, logs just the exit
    // itself.
    a->OnExit = nullptr;
    ASSERT_TRUE(a->SetFocus());
    logged();
    a->setEnabled(false);
    EXPECT_EQ(logged(), (std::vector<std::string>{"a exit"}));
    EXPECT_EQ(form->ActiveControl(), panel);
    EXPECT_FALSE(a->CanFocus());
    EXPECT_FALSE(a->SetFocus()) << "failure is reported, not thrown";
}

// A handler may free a control that the focus change under way still names:
// the one an exit took the focus back for, or one an enter was about to
// reach. The change finishes, and the next one exits and enters as usual.
TEST_F(ControlCore, AFocusChangeFinishesWhenItsHandlersFreeControlsItNames)
{
    // Declared ahead of the other locals and so ended after them. The handlers below free through
    // vcl::destroy, because a plain delete would be counted and fail the test.
    testing_controls::PoisonedHeap poisoned;
    auto* a = add<Probe>(nullptr, {0, 0, 50, 50});
    a->name = "a";
    auto* b = add<Probe>(nullptr, {100, 0, 50, 50});
    b->name = "b";
    auto* doomed = add<Probe>(nullptr, {200, 0, 50, 50});
    doomed->name = "doomed";
    ASSERT_TRUE(a->SetFocus());
    // Requests the focus for a control and frees it at once, while the change from a to b is still
    // running. The pointer is captured by reference and cleared, so the handler may run only once.
    a->OnExit = [&doomed](vcl::TComponent*) {
        doomed->SetFocus();
        vcl::destroy(doomed);
        doomed = nullptr;
    };
    // The result is left unchecked on purpose: what matters is that the change ends and that the
    // next one, below, works normally.
    b->SetFocus();
    pumpMessages();
    // The handler would call through the cleared pointer if it ran again.
    a->OnExit = nullptr;
    ASSERT_TRUE(b->SetFocus());
    EXPECT_EQ(form->ActiveControl(), b);
    logged();
    ASSERT_TRUE(a->SetFocus());
    EXPECT_EQ(form->ActiveControl(), a);
    EXPECT_EQ(logged(), (std::vector<std::string>{"b exit", "a enter"}));

    auto* panel = add<Probe>(nullptr, {0, 60, 200, 100});
    panel->name = "panel";
    auto* inner = add<Probe>(panel, {0, 0, 50, 50});
    inner->name = "inner";
    // Parents are entered first, so this runs before the enter of inner, the control the change is
    // heading for.
    panel->OnEnter = [&inner](vcl::TComponent*) {
        vcl::destroy(inner);
        inner = nullptr;
    };
    // The control is freed while its own SetFocus is still running, so nothing after the handler
    // may touch it.
    inner->SetFocus();
    pumpMessages();
    const std::vector<std::string> entered = logged();
    EXPECT_EQ(std::count(entered.begin(), entered.end(), "inner enter"), 0) << "nothing freed is entered";
    panel->OnEnter = nullptr;
    ASSERT_TRUE(b->SetFocus());
    EXPECT_EQ(form->ActiveControl(), b);
    const std::vector<std::string> last = logged();
    EXPECT_EQ(std::count(last.begin(), last.end(), "b enter"), 1);
}

TEST_F(ControlCore, ActivatingTheFormRefocusesItsActiveControl)
{
    auto* a = add<Probe>(nullptr, {0, 0, 50, 50});
    auto* b = add<Probe>(nullptr, {100, 0, 50, 50});
    ASSERT_TRUE(b->SetFocus());
    // Takes the keyboard focus from every window of the thread while the form still remembers its
    // active control.
    SetFocus(nullptr);
    // Sent by hand in place of a real activation. The focus must return to b, not to a, the
    // control created first.
    SendMessageW(form->Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_TRUE(b->Focused());
    (void)a;
}

// ---- Hints

namespace {

// Counts how many hint windows are made, which shows whether the manager used the class it was
// given.
struct CountingHint : vcl::THintWindow {
    static int made;
    CountingHint() { ++made; }
};
int CountingHint::made = 0;

} // namespace

TEST_F(ControlCore, HintsShowAfterThePauseAndHideOnLeavePressAndTime)
{
    const vcl::HintWindowMaker saved = vcl::HintWindowClass;
    vcl::HintWindowClass = &vcl::makeHintWindow<CountingHint>;
    // Static, so it keeps its value between tests and has to start from zero here.
    CountingHint::made = 0;
    vcl::HintManager& hints = vcl::HintManager::instance();
    auto* panel = add<vcl::TWinControl>(nullptr, {0, 0, 200, 100});
    auto* shape = add<Shape>(panel, {10, 10, 50, 50});
    shape->setHint(L"Tip");
    // Set on the panel alone; the shape has a text but takes the permission from its parent.
    panel->setShowHint(true);
    HWND w = panel->Handle();
    // Fires the manager's timer at once, so the test need not wait for the pause or the display
    // time.
    auto showTimer = [&] { SendMessageW(hints.Handle(), WM_TIMER, vcl::HintManager::kShowTimer, 0); };
    auto hideTimer = [&] { SendMessageW(hints.Handle(), WM_TIMER, vcl::HintManager::kHideTimer, 0); };

    SendMessageW(w, WM_MOUSEMOVE, 0, at(100, 80));
    showTimer();
    EXPECT_FALSE(hints.showing()) << "a control without a hint shows none";
    SendMessageW(w, WM_MOUSEMOVE, 0, at(20, 20));
    EXPECT_EQ(hints.anchor(), shape);
    EXPECT_FALSE(hints.showing()) << "nothing before the pause";
    showTimer();
    ASSERT_TRUE(hints.showing());
    EXPECT_EQ(CountingHint::made, 1) << "made through the replaceable class";
    HWND hint = hints.hintWindow()->Handle();
    // The hint must lie above other windows and must not become the active window when it appears,
    // or it would pull the input away from the user.
    EXPECT_TRUE(GetWindowLongW(hint, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(GetWindowLongW(hint, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
    EXPECT_NE(GetForegroundWindow(), hint);
    EXPECT_EQ(hints.hintWindow()->Caption(), L"Tip");
    hideTimer();
    EXPECT_FALSE(hints.showing()) << "gone after its time";

    // Leaving the shape, which ends at 60, and coming back starts a new pause. Without the detour
    // the mouse would not have come again.
    SendMessageW(w, WM_MOUSEMOVE, 0, at(80, 80));
    SendMessageW(w, WM_MOUSEMOVE, 0, at(20, 20));
    showTimer();
    ASSERT_TRUE(hints.showing());
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, at(20, 20));
    SendMessageW(w, WM_LBUTTONUP, 0, at(20, 20));
    EXPECT_FALSE(hints.showing()) << "a press hides it";
    // A late tick after the press must find nothing left to show.
    showTimer();
    EXPECT_FALSE(hints.showing()) << "and it stays hidden until the mouse comes again";

    SendMessageW(w, WM_MOUSEMOVE, 0, at(80, 80));
    SendMessageW(w, WM_MOUSEMOVE, 0, at(20, 20));
    showTimer();
    ASSERT_TRUE(hints.showing());
    SendMessageW(w, WM_MOUSEMOVE, 0, at(100, 80));
    EXPECT_FALSE(hints.showing()) << "leaving hides it";
    // Read before the release, since the check needs the handle of a window that is then gone.
    HWND managerWindow = hints.Handle();
    hints.release();
    EXPECT_FALSE(IsWindow(managerWindow));
    EXPECT_FALSE(IsWindow(hint)) << "nothing of this module's stays behind at unload";
    vcl::HintWindowClass = saved;
}

namespace {
// The source is handed over as the address of a plain function, which cannot capture anything, so
// the layout reaches it through this variable.
std::vector<RECT> g_workAreas;
std::vector<RECT> laidOutWorkAreas() { return g_workAreas; }
} // namespace

// A hint for a control near the corner of its monitor would reach onto the
// next monitor at the cursor's offset; it stays on the control's monitor.
TEST_F(ControlCore, AHintStaysOnTheMonitorOfItsControl)
{
    vcl::HintManager& hints = vcl::HintManager::instance();
    auto* panel = add<vcl::TWinControl>(nullptr, {0, 0, 200, 100});
    auto* shape = add<Shape>(panel, {10, 10, 50, 50});
    shape->setHint(L"A tip long enough to need some width");
    panel->setShowHint(true);
    const POINT corner = shape->ClientToScreen(POINT{0, 0});
    const RECT control{corner.x, corner.y, corner.x + 50, corner.y + 50};
    // The control's monitor ends 4 pixels after it, right and below.
    const RECT own{control.left - 400, control.top - 400, control.right + 4, control.bottom + 4};
    const struct {
        const char* where;
        RECT other;
    } layouts[] = {
        {"a monitor to the right", {own.right, own.top, own.right + 800, own.bottom}},
        {"a monitor below", {own.left, own.bottom, own.right, own.bottom + 600}},
    };
    const vcl::WorkAreasSource saved = vcl::setWorkAreasSource(&laidOutWorkAreas);
    POINT cursor{};
    GetCursorPos(&cursor);
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.where);
        // The neighbour comes first, so simply taking the first area in the list would pick the
        // wrong monitor.
        g_workAreas = {layout.other, own};
        // The real cursor and the message below name the same point: 2 pixels inside the 50 pixel
        // shape is 48, and with the shape at 10 that is 58 in the panel.
        SetCursorPos(control.right - 2, control.bottom - 2);
        // Moves off the shape first, so that the second layout starts a fresh hover as well.
        SendMessageW(panel->Handle(), WM_MOUSEMOVE, 0, at(100, 80));
        SendMessageW(panel->Handle(), WM_MOUSEMOVE, 0, at(58, 58));
        SendMessageW(hints.Handle(), WM_TIMER, vcl::HintManager::kShowTimer, 0);
        ASSERT_TRUE(hints.showing());
        RECT hint{};
        GetWindowRect(hints.hintWindow()->Handle(), &hint);
        EXPECT_GE(hint.left, own.left);
        EXPECT_GE(hint.top, own.top);
        EXPECT_LE(hint.right, own.right);
        EXPECT_LE(hint.bottom, own.bottom);
        // Hides the hint as a press would, so the next layout does not find it still showing.
        hints.pressed();
    }
    SetCursorPos(cursor.x, cursor.y); // later tests hover where it was
    vcl::setWorkAreasSource(saved);
    hints.release();
}

TEST_F(ControlCore, FontsFollowTheParentUntilSetOwnAndAnnounceTheirChange)
{
    auto* panel = add<vcl::TWinControl>(nullptr, {0, 0, 100, 100});
    auto* child = add<Probe>(panel, {0, 0, 10, 10});
    int changes = 0;
    // Counts the announcements of a font change. The counter is attached after the control is
    // made, and messages that arrive before that are not counted.
    struct Watch : vcl::TGraphicControl {
        using vcl::TGraphicControl::TGraphicControl;
        int* count = nullptr;
        void WndProc(vcl::TMessage& m) override
        {
            if (m.Msg == vcl::CM_FONTCHANGED && count)
                ++*count;
            vcl::TGraphicControl::WndProc(m);
        }
    };
    auto* watch = add<Watch>(panel, {0, 0, 10, 10});
    watch->count = &changes;
    panel->Font().setColor(vcl::clRed);
    EXPECT_EQ(child->Font().Color(), vcl::clRed);
    EXPECT_EQ(watch->Font().Color(), vcl::clRed);
    // One change on the parent is announced to the child once, not once for each step on the way.
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(child->ParentFont());
    // Changing one property is enough to end the tie to the parent. The child keeps the red it had
    // inherited and no longer follows when the parent turns blue.
    child->Font().setHeight(-20);
    EXPECT_FALSE(child->ParentFont()) << "a font of its own";
    panel->Font().setColor(vcl::clBlue);
    EXPECT_EQ(child->Font().Color(), vcl::clRed);
    EXPECT_EQ(watch->Font().Color(), vcl::clBlue);
    // Takes over the parent's whole font again, so the height of -20 is given up together with the
    // colour.
    child->setParentFont(true);
    EXPECT_EQ(child->Font().Color(), vcl::clBlue);
    EXPECT_EQ(child->Font().Height(), panel->Font().Height());
}
