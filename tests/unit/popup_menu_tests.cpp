/*
 * Checks popup menus from the conversion of items to Windows menu lines through to their place on
 * the screen. Opening a system menu blocks the test inside the menu's own message loop, so a
 * MenuAnswer must exist before the call that opens one: its timer runs inside that loop, inspects
 * the menu and posts the keys that close it. What it sees goes into locals of the test, which are
 * compared after the opening call has returned. The form tests open their menus with mouse and
 * keyboard messages, then check focus, lifetime and position. The pack menu is the exception: its
 * window stays open after the click, so it is measured directly and closed by code.
 */
#include "Control_fixture.h"
#include "Poisoned_heap.h"
#include "Waiting.h"

#include "controls/Ks_column_grid.h"
#include "controls/Ks_custom_button.h"
#include "framework/Ks_window.h"
#include "platform/vcl/Menus.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using testing_controls::ControlTest;
using testing_controls::pumpMessages;

namespace {

// The item is already in its parent when this returns, so callers set its marks and handlers
// through the pointer afterwards.
vcl::TMenuItem* addItem(vcl::TMenuItem* parent, const std::wstring& caption)
{
    auto* item = new vcl::TMenuItem();
    item->setCaption(caption);
    parent->Add(item);
    return item;
}

// One line as Windows reports it, reduced to the flag bits the tests compare, so that expected
// values can be written as plain constants.
struct MenuLine {
    std::wstring text;
    UINT type;
    UINT state;
    int subItems; // -1: no sub-menu
};

// Reads one level only. A sub-menu is represented by its number of lines, so a parent with one
// visible child gives 1.
std::vector<MenuLine> readMenu(HMENU menu)
{
    std::vector<MenuLine> lines;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        // Buffer and info are made afresh for each item, because the call writes the text length
        // back into cch. The zeroed buffer makes a separator, which has no text, read as an empty
        // string.
        wchar_t text[64] = {};
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING | MIIM_SUBMENU;
        info.dwTypeData = text;
        info.cch = 63;
        GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
        // Other bits, such as the highlight of the selected line, are masked out, or a menu read
        // while open could differ from the same menu read unshown.
        lines.push_back({text, info.fType & (MFT_SEPARATOR | MFT_RADIOCHECK),
                         info.fState & (MFS_CHECKED | MFS_DISABLED | MFS_DEFAULT),
                         info.hSubMenu ? GetMenuItemCount(info.hSubMenu) : -1});
    }
    return lines;
}

// #32768 is the window class Windows gives its menus. Null means no menu is visible, so the tests
// use this both to wait for a menu and to prove that it has gone.
HWND openSystemMenu()
{
    HWND window = FindWindowW(L"#32768", nullptr);
    return window && IsWindowVisible(window) ? window : nullptr;
}

// Acts once on the system menu the thread shows, from a timer that the
// menu's loop runs, as soon as the menu is open; past the deadlock cap it
// fails and ends the menu, so that a run never hangs.
class MenuAnswer {
public:
    explicit MenuAnswer(std::function<void(HWND)> act) : m_act(std::move(act))
    {
        // The timer callback carries no pointer of its own, so the object is reached through this
        // static. Hence only one MenuAnswer may exist at a time.
        s_current = this;
        // A timer without a window is dispatched by whichever message loop the thread is running,
        // the menu's modal loop included. It repeats every 30 ms until tick stops it.
        m_timer = SetTimer(nullptr, 0, 30, &MenuAnswer::tick);
    }
    ~MenuAnswer()
    {
        // Zero means that tick has already stopped the timer.
        if (m_timer)
            KillTimer(nullptr, m_timer);
        s_current = nullptr;
    }
    MenuAnswer(const MenuAnswer&) = delete;
    MenuAnswer& operator=(const MenuAnswer&) = delete;

private:
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD)
    {
        MenuAnswer* self = s_current;
        // KillTimer does not remove a timer message that is already queued, so a tick can still
        // arrive after the answer was given or the object destroyed.
        if (!self || !self->m_timer)
            return;
        HWND menu = openSystemMenu();
        if (!menu && !self->m_deadline.passed())
            return;
        // The timer is stopped and cleared before the action runs: an action that sends messages
        // could let another tick in, and the menu would be answered twice.
        KillTimer(nullptr, self->m_timer);
        self->m_timer = 0;
        if (menu) {
            self->m_act(menu);
        } else {
            self->m_deadline.fail("the system menu to show");
            // Ends any menu loop still active on this thread, so that the blocked opening call can
            // return and the test can report the failure.
            EndMenu();
        }
    }
    static MenuAnswer* s_current;
    std::function<void(HWND)> m_act;
    UINT_PTR m_timer = 0;
    testing_waits::Deadline m_deadline;
};
MenuAnswer* MenuAnswer::s_current = nullptr;

} // namespace

TEST(SystemPopupMenu, ItemsBecomeMenuLinesWithTheirMarks)
{
    vcl::TPopupMenu menu;
    vcl::TMenuItem* root = menu.Items();
    addItem(root, L"&Open")->Default = true;
    addItem(root, L"-");
    addItem(root, L"Wrap")->Checked = true;
    for (const wchar_t* caption : {L"Small", L"Large"}) {
        vcl::TMenuItem* radio = addItem(root, caption);
        radio->RadioItem = true;
        radio->GroupIndex = 1;
    }
    // Index 4 is Large: Open, the separator, Wrap and Small take 0 to 3.
    root->Items(4)->Checked = true;
    addItem(root, L"Hidden")->Visible = false;
    addItem(root, L"Off")->Enabled = false;
    vcl::TMenuItem* more = addItem(root, L"More");
    addItem(more, L"Inner");
    addItem(more, L"Gone")->Visible = false;

    // Builds the menu without showing it, so no MenuAnswer is needed. Eight items go in and seven
    // lines are expected, since Hidden gives none; More counts 1 sub-item because Gone is left out
    // as well.
    vcl::SystemMenu built(*root, nullptr);
    ASSERT_NE(built.handle(), nullptr);
    const std::vector<MenuLine> expected = {
        {L"&Open", 0, MFS_DEFAULT, -1},      {L"", MFT_SEPARATOR, 0, -1},
        {L"Wrap", 0, MFS_CHECKED, -1},       {L"Small", MFT_RADIOCHECK, 0, -1},
        {L"Large", MFT_RADIOCHECK, MFS_CHECKED, -1}, {L"Off", 0, MFS_DISABLED, -1},
        {L"More", 0, 0, 1},
    };
    const std::vector<MenuLine> lines = readMenu(built.handle());
    // Must stop the test on a mismatch, since the loop below indexes both vectors with the same i.
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].text, expected[i].text);
        EXPECT_EQ(lines[i].type, expected[i].type);
        EXPECT_EQ(lines[i].state, expected[i].state);
        EXPECT_EQ(lines[i].subItems, expected[i].subItems);
    }
}

TEST_F(ControlTest, SystemPopupMenuRunsTheChoiceAfterItHasClosed)
{
    vcl::TPopupMenu menu(form.get());
    std::vector<std::string> log;
    menu.OnPopup = [&](vcl::TComponent*) { log.push_back("popup"); };
    for (const wchar_t* caption : {L"First", L"Second"}) {
        vcl::TMenuItem* item = addItem(menu.Items(), caption);
        // The caption is captured by value because the loop variable is gone when the click comes;
        // the literal it points to lives on. Looking for the menu window inside the handler
        // records whether the choice ran before or after the menu closed.
        item->OnClick = [&log, caption](vcl::TComponent*) {
            log.push_back(std::string("click ") + (caption[0] == L'F' ? "first" : "second") +
                          (openSystemMenu() ? " while open" : " after close"));
        };
    }
    std::vector<MenuLine> shown;
    MenuAnswer answer([&](HWND open) {
        // The message asks the menu window for its HMENU, so the lines read are those of the menu
        // really on screen.
        HMENU handle = reinterpret_cast<HMENU>(SendMessageW(open, 0x01E1 /* MN_GETHMENU */, 0, 0));
        if (handle)
            shown = readMenu(handle);
        // Nothing is selected when the menu opens: the first Down selects First, the second
        // Second, and Enter chooses it. The keys are posted, not sent, so that the menu's loop
        // handles them after this callback has returned.
        for (WPARAM key : {VK_DOWN, VK_DOWN, VK_RETURN})
            PostMessageW(open, WM_KEYDOWN, key, 0);
    });
    // Blocks until the menu has closed and the chosen handler has run, which is why "returned"
    // must come last in the log.
    menu.Popup(50, 50);
    log.push_back("returned");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, L"Second");
    EXPECT_EQ(log, (std::vector<std::string>{"popup", "click second after close", "returned"}));
}

TEST_F(ControlTest, SystemPopupMenuSurvivesAHandlerThatDeletesIt)
{
    auto* menu = new vcl::TPopupMenu(form.get());
    bool clicked = false;
    addItem(menu->Items(), L"Only")->OnClick = [&](vcl::TComponent*) { clicked = true; };
    // The handler frees the menu while Popup is still running on it. No MenuAnswer is armed, so
    // the test depends on Popup returning without entering a menu loop, and the pointer must not
    // be used after the call.
    menu->OnPopup = [&](vcl::TComponent*) { delete menu; };
    menu->Popup(50, 50); // returns before showing anything
    EXPECT_FALSE(clicked);
    EXPECT_EQ(openSystemMenu(), nullptr);
}

// ---- Menus on a form: focus, handlers that free their window, placement

namespace {

enum class MenuOf { GridButton, ControlContext, CustomButton };
const char* nameOf(MenuOf kind)
{
    return kind == MenuOf::GridButton ? "grid menu button" : kind == MenuOf::ControlContext ? "control's menu" : "custom button";
}

// A column grid with a header row (and so its menu button) and a cells
// menu, and a drop-down button with a plain menu, both on the test's form.
class MenusOnAForm : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        populate();
    }

    // A new form with the same controls, for a case that freed the last one.
    void rebuild()
    {
        // If the case has already freed the form, release() yields null here. The control and menu
        // pointers of the fixture stay stale until populate() replaces them.
        vcl::destroy(form.release());
        pumpMessages();
        ControlTest::SetUp();
        populate();
    }

    // The bounds set here are repeated as numbers in open(), which aims its clicks by them; change
    // both together.
    void populate()
    {
        grid = new KS_column_grid(form.get());
        grid->setBounds(10, 40, 300, 150);
        grid->setParent(form.get());
        INIT_GRID def{};
        def.colCount = 3;
        def.rowCount = 6;
        def.alignColId = -1;
        def.fixedCols = 1;
        // Makes row 0 the header, so the first row a user can stand on is 1.
        def.fixedRows = 1;
        def.treeColId = -1;
        GRID_COLUMN cols[] = {{"a", nullptr, nullptr, 40, 0}, {"b", nullptr, nullptr, 60, 0}, {"c", nullptr, nullptr, 60, 0}};
        grid->init_grid(&def, cols);
        cellsMenu = new vcl::TPopupMenu(form.get());
        // Slot 0 is the menu for the cells and slot 1 the one for the header; a right click on the
        // header makes the latter the grid's current PopupMenu.
        grid->setPopupMenu(0, cellsMenu);
        headerMenu = new vcl::TPopupMenu(form.get());
        grid->setPopupMenu(1, headerMenu);
        buttonMenu = new vcl::TPopupMenu(form.get());
        button = new KS_custom_button(form.get());
        button->setBounds(10, 5, 60, 24);
        button->setParent(form.get());
        button->setPopupMenu(buttonMenu);
        for (vcl::TPopupMenu* menu : {cellsMenu, headerMenu, buttonMenu})
            addItem(menu->Items(), L"Something");
        // Counts every time the grid loses the focus, which lets a test notice a loss that was
        // undone before it could look.
        grid->OnExit = [this](vcl::TComponent*) { ++gridExits; };
        ASSERT_TRUE(grid->SetFocus());
        pumpMessages();
    }

    vcl::TPopupMenu* menuOf(MenuOf kind) const
    {
        return kind == MenuOf::GridButton ? grid->GridMenu() : kind == MenuOf::ControlContext ? cellsMenu : buttonMenu;
    }

    // Opens the menu the way a user does and returns once it has closed.
    void open(MenuOf kind)
    {
        HWND window = form->Handle(), gridWindow = grid->Handle(); // a handler may free either
        switch (kind) {
        case MenuOf::GridButton: {
            const RECT corner = grid->CellRect(0, 0);
            const LPARAM on = MAKELPARAM(3, (corner.top + corner.bottom) / 2);
            SendMessageW(gridWindow, WM_LBUTTONDOWN, MK_LBUTTON, on);
            // If a handler freed the window during the button-down message, the handle is dead by
            // now and this call merely fails. That is why handles are used here and not the
            // control pointers.
            SendMessageW(gridWindow, WM_LBUTTONUP, 0, on);
            break;
        }
        case MenuOf::ControlContext: {
            // WM_CONTEXTMENU carries screen coordinates, unlike the mouse messages around it,
            // which take client ones.
            const POINT at = grid->ClientToScreen(POINT{150, 100});
            SendMessageW(gridWindow, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(gridWindow), MAKELPARAM(at.x, at.y));
            break;
        }
        case MenuOf::CustomButton: {
            // The button is reached through the form's window, so the point is in form
            // coordinates: x = 66, four pixels inside the right edge at 70, and y = 17, half way
            // down its height of 24.
            const LPARAM strip = MAKELPARAM(10 + 60 - 4, 5 + 12);
            SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, strip);
            SendMessageW(window, WM_LBUTTONUP, 0, strip);
            break;
        }
        }
        pumpMessages();
    }

    KS_column_grid* grid = nullptr;
    KS_custom_button* button = nullptr;
    vcl::TPopupMenu* cellsMenu = nullptr;
    vcl::TPopupMenu* headerMenu = nullptr;
    vcl::TPopupMenu* buttonMenu = nullptr;
    int gridExits = 0;
};

// Answers the system menu once it shows: the last item with Up and Enter,
// or Esc.
std::function<void(HWND)> answerMenu(bool choose, bool& shown)
{
    // The flag is held by reference, so it must outlive the MenuAnswer that stores this function.
    return [choose, &shown](HWND open) {
        shown = true;
        if (choose) {
            // With nothing selected, Up wraps to the last item. A test therefore appends its own
            // item last and hits it however many items stand before it.
            PostMessageW(open, WM_KEYDOWN, VK_UP, 0);
            PostMessageW(open, WM_KEYDOWN, VK_RETURN, 0);
        } else {
            PostMessageW(open, WM_KEYDOWN, VK_ESCAPE, 0);
        }
    };
}

} // namespace

TEST_F(MenusOnAForm, FocusAndActivationComeBackAfterEveryMenu)
{
    for (MenuOf kind : {MenuOf::GridButton, MenuOf::ControlContext, MenuOf::CustomButton})
        for (bool choose : {true, false}) {
            SCOPED_TRACE(std::string(nameOf(kind)) + (choose ? ", chosen" : ", dismissed"));
            ASSERT_EQ(GetActiveWindow(), form->Handle());
            ASSERT_EQ(GetFocus(), grid->Handle());
            gridExits = 0;
            // Added last, because answerMenu chooses the last item.
            vcl::TMenuItem* probe = addItem(menuOf(kind)->Items(), L"Probe");
            int clicks = 0;
            bool focusBackAtClick = false;
            probe->OnClick = [&](vcl::TComponent*) {
                ++clicks;
                focusBackAtClick = GetActiveWindow() == form->Handle() && GetFocus() == grid->Handle();
            };
            bool shown = false;
            {
                // The inner scope destroys the answer, and with it any timer still running, before
                // the checks begin.
                MenuAnswer answer(answerMenu(choose, shown));
                open(kind);
            }
            EXPECT_TRUE(shown);
            EXPECT_EQ(clicks, choose ? 1 : 0);
            if (choose)
                EXPECT_TRUE(focusBackAtClick) << "the choice runs once focus is back";
            EXPECT_EQ(GetActiveWindow(), form->Handle());
            EXPECT_EQ(GetForegroundWindow(), form->Handle());
            EXPECT_EQ(GetFocus(), grid->Handle());
            EXPECT_EQ(form->ActiveControl(), grid);
            EXPECT_EQ(gridExits, 0) << "the grid never lost the focus";
            // Its handler refers to locals of this pass, and the next pass on the same menu
            // expects its own probe to be last.
            delete probe;
            // Keys reach the grid again at once.
            const int row = grid->Row();
            testing_controls::pressKey(grid, VK_DOWN);
            EXPECT_EQ(grid->Row(), row + 1);
            // Back to the first row below the header, so that the Down key has a row to move to in
            // each of the six passes.
            grid->setRow(1);
        }
}

// A menu item's handler may free the control that opened the menu, or its
// whole form: nothing touches them afterwards.
TEST_F(MenusOnAForm, AChoiceMayFreeTheControlOrTheForm)
{
    testing_controls::PoisonedHeap poisoned;
    for (MenuOf kind : {MenuOf::GridButton, MenuOf::ControlContext, MenuOf::CustomButton})
        for (bool wholeForm : {false, true}) {
            SCOPED_TRACE(std::string(nameOf(kind)) + (wholeForm ? ", frees the form" : ", frees its control"));
            // Each case destroys a control or the form, so the next one needs new ones; menuOf()
            // and the pointers below must be read after this.
            rebuild();
            vcl::TControl* control = kind == MenuOf::CustomButton ? static_cast<vcl::TControl*>(button) : grid;
            // The watches are taken while both objects live and can be tested after their death,
            // when the pointers no longer can.
            const AliveToken::Watch controlAlive = control->aliveWatch();
            const AliveToken::Watch formAlive = form->aliveWatch();
            addItem(menuOf(kind)->Items(), L"Free")->OnClick = [&](vcl::TComponent*) {
                // release() takes the form from the fixture first, so that the fixture does not
                // free it a second time.
                if (wholeForm)
                    vcl::destroy(form.release());
                else
                    vcl::destroy(control);
            };
            bool shown = false;
            {
                MenuAnswer answer(answerMenu(true, shown));
                open(kind);
            }
            EXPECT_TRUE(shown);
            EXPECT_FALSE(controlAlive);
            // Freeing the control must leave the form alive; freeing the form takes the control
            // with it, so controlAlive is false in both cases.
            EXPECT_EQ(static_cast<bool>(formAlive), !wholeForm);
            pumpMessages();
        }
}

namespace {

// Kept at namespace scope because the injected source is a plain function without captures. It is
// read at each call, so changing it takes effect with the next menu.
RECT g_workArea{};
std::vector<RECT> injectedWorkArea() { return {g_workArea}; }

// The screen rectangle of the system menu that `open` shows; empty when none.
RECT systemMenuRect(const std::function<void()>& open)
{
    // Stays empty if no menu shows, which the width check in the placement test then reports.
    RECT shownAt{};
    MenuAnswer answer([&](HWND menu) {
        // Measured before Esc is posted, while the menu is certainly still on screen.
        GetWindowRect(menu, &shownAt);
        PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    open();
    return shownAt;
}

POINT topLeft(const RECT& r) { return POINT{r.left, r.top}; }

} // namespace

// Where each menu opens: a drop-down below its control from the control's
// left edge, a context menu at the cursor, a keyboard menu of a grid at its
// current cell; each flips only at the edge of the work area (injected: the
// form is near the screen's top-left, and the work areas reach further up
// and left, as a second monitor's may).
TEST_F(MenusOnAForm, MenusOpenWhereTheUserExpectsThem)
{
    // A second drop-down button, with a pack menu behind the bridge.
    auto* packButton = new KS_custom_button(form.get());
    packButton->setBounds(100, 5, 60, 24);
    packButton->setParent(form.get());
    auto* manager = new TdxBarManager(form.get());
    auto* pack = new TdxRibbonPopupMenu(form.get());
    pack->setBarManager(manager);
    for (const wchar_t* caption : {L"One", L"Two"}) {
        auto* item = new TdxBarButton(manager);
        item->Caption = caption;
        pack->ItemLinks.Add(item);
    }
    // Ties the pack menu to the button, so that a click on the button's strip opens it.
    new TdxPopup(packButton, nullptr, pack);

    const auto screenRect = [](vcl::TControl* control) {
        const POINT p = control->ClientToScreen(POINT{0, 0});
        return RECT{p.x, p.y, p.x + control->Width(), p.y + control->Height()};
    };
    const RECT plainButton = screenRect(button), packed = screenRect(packButton);
    RECT headerCell = grid->CellRect(0, 0);
    // Passing the rectangle as two points turns both corners from client to screen coordinates in
    // one call.
    MapWindowPoints(grid->Handle(), nullptr, reinterpret_cast<POINT*>(&headerCell), 2);
    const POINT cursor = grid->ClientToScreen(POINT{150, 100});
    // Puts the current cell away from the cursor point and the header, so a keyboard menu opened
    // at either of those would be noticed.
    grid->setCol(2);
    grid->setRow(3);
    RECT current = grid->CellRect(2, 3);
    MapWindowPoints(grid->Handle(), nullptr, reinterpret_cast<POINT*>(&current), 2);

    // Returns a function and opens nothing yet: the menu must open only after the case's work area
    // is set. The kind is captured by value because this parameter is gone by then.
    const auto system = [&](MenuOf kind) { return [this, kind] { return systemMenuRect([&] { open(kind); }); }; };
    const auto byKeyboard = [&] {
        // After a right click on the header, which leaves the header menu set.
        const RECT header = grid->CellRect(1, 0);
        SendMessageW(grid->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(header.left + 5, header.top + 5));
        EXPECT_EQ(grid->PopupMenu(), headerMenu);
        return systemMenuRect([&] {
            // Shift has to count as held while the F10 message is handled, so the object lives
            // until the end of this lambda.
            testing_controls::HeldKeys shift{VK_SHIFT};
            SendMessageW(grid->Handle(), WM_SYSKEYDOWN, VK_F10, 1);
        });
    };
    const auto packed_ = [&] {
        // The same strip as on the first button, four pixels inside the right edge: x = 156 of
        // 160, y = 17.
        const LPARAM strip = MAKELPARAM(100 + 60 - 4, 5 + 12);
        SendMessageW(form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, strip);
        SendMessageW(form->Handle(), WM_LBUTTONUP, 0, strip);
        RECT shown{};
        // This menu does not block, so its window is still open after the click. With no window
        // the rectangle stays empty and the case fails as not shown.
        if (!pack->openWindows().empty())
            GetWindowRect(pack->openWindows().front(), &shown);
        pack->CloseUp();
        pumpMessages();
        return shown;
    };

    enum Corner { TopLeft, TopRight, BottomLeft, BottomRight };
    const RECT roomy{-2000, -2000, 4000, 3000};
    // Leaves five pixels below y, too few for a menu, so it has to flip upwards.
    const auto noRoomBelow = [&](LONG y) { return RECT{-2000, -2000, 4000, y + 5}; };
    // Leaves five pixels right of x. From the left edge of a 60 pixel button a menu then has 65
    // pixels, and a wider one must end at the button's right edge, not at the edge of the work
    // area.
    const auto noRoomRight = [&](LONG x) { return RECT{-2000, -2000, x + 5, 3000}; };
    struct Case {
        const char* name;
        std::function<RECT()> show;
        RECT work;
        // The corner that stays fixed whatever the menu's size: a menu that flips up is pinned by
        // its bottom, one that flips left by its right side.
        Corner corner; // of the menu, expected at `at`
        POINT at;
    };
    const Case cases[] = {
        {"button drop-down", system(MenuOf::CustomButton), roomy, TopLeft, {plainButton.left, plainButton.bottom}},
        {"button drop-down, no room below: above the button", system(MenuOf::CustomButton),
         noRoomBelow(plainButton.bottom), BottomLeft, {plainButton.left, plainButton.top}},
        {"button drop-down, no room right: ends at the button's right edge", system(MenuOf::CustomButton),
         noRoomRight(plainButton.right), TopRight, {plainButton.right, plainButton.bottom}},
        {"grid menu button: below the header cell", system(MenuOf::GridButton), roomy, TopLeft,
         {headerCell.left, headerCell.bottom}},
        {"context menu: at the cursor", system(MenuOf::ControlContext), roomy, TopLeft, cursor},
        {"context menu, no room right or below: ends at the cursor", system(MenuOf::ControlContext),
         RECT{-2000, -2000, cursor.x + 5, cursor.y + 5}, BottomRight, cursor},
        {"Shift+F10 on a grid: at the current cell", byKeyboard, roomy, TopLeft, {current.left, current.bottom}},
        {"pack drop-down", packed_, roomy, TopLeft, {packed.left, packed.bottom}},
        {"pack drop-down, no room below: above the button", packed_, noRoomBelow(packed.bottom), BottomLeft,
         {packed.left, packed.top}},
        {"pack drop-down, no room right: ends at the button's right edge", packed_, noRoomRight(packed.right),
         TopRight, {packed.right, packed.bottom}},
    };
    // Taken before the loop, so that the checks at the end count only the openings made by the
    // cases.
    const int cellsShown = cellsMenu->PopupCount(), headerShown = headerMenu->PopupCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_workArea = c.work;
        const vcl::WorkAreasSource previous = vcl::setWorkAreasSource(&injectedWorkArea);
        const RECT shown = c.show();
        // Restored before the assertion below, which leaves the test on failure and would
        // otherwise keep the injected work area in force for later tests.
        vcl::setWorkAreasSource(previous);
        ASSERT_GT(shown.right - shown.left, 10) << "no menu showed";
        // Picks the two edges that meet in the expected corner; BottomLeft, for example, compares
        // left and bottom.
        const POINT corner{c.corner == TopLeft || c.corner == BottomLeft ? shown.left : shown.right,
                           c.corner == TopLeft || c.corner == TopRight ? shown.top : shown.bottom};
        EXPECT_EQ(corner.x, c.at.x);
        EXPECT_EQ(corner.y, c.at.y);
    }
    EXPECT_EQ(cellsMenu->PopupCount(), cellsShown + 3) << "twice by the mouse, once by the keyboard";
    EXPECT_EQ(headerMenu->PopupCount(), headerShown) << "the header menu never, though set last";
}
