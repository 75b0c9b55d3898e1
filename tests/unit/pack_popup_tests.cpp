/*
 * Drives a pack popup menu through posted mouse and key messages and checks what stays open, which
 * buttons are down and which handlers ran. The fixture builds one menu with a sub-menu. Its
 * helpers post to the root menu window, even for items of the sub-menu, and pump until the
 * messages are handled. They therefore need an open menu: a test opens it first and takes the
 * window handle before an action that may close it. Later tests cover placement, throwing or
 * deleting handlers, and the bridge that ties a menu to a control.
 */
#include "Control_fixture.h"

#include "controls/Ks_custom_button.h"
#include "controls/Ks_standard_grid.h"
#include "framework/Ks_window.h"
#include "platform/dx/Dx_controls.h"
#include "platform/vcl/Menus.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using testing_controls::ControlTest;
using testing_controls::pumpMessages;

namespace {

template <class T>
T* item(TdxBarManager* manager, const wchar_t* caption)
{
    auto* result = new T(manager);
    result->Caption = caption;
    return result;
}

// With group 0 a button toggles on its own; buttons sharing another number release each other.
// CloseSubMenuOnClick is turned off so that several clicks can follow in one open menu.
TdxBarButton* check(TdxBarManager* manager, const wchar_t* caption, int group = 0, bool allowAllUp = false)
{
    auto* button = item<TdxBarButton>(manager, caption);
    button->ButtonStyle = bsChecked;
    button->CloseSubMenuOnClick = false;
    button->GroupIndex = group;
    button->AllowAllUp = allowAllUp;
    return button;
}

// A menu in the shape of the topics window's: a captioned header, check
// buttons, two radio groups, a plain button and a sub-menu with an edi
class PackPopup : public ControlTest {
protected:
    void SetUp() override
    {
        // The base goes first, since the form that owns the manager and the menu comes from it.
        ControlTest::SetUp();
        manager = new TdxBarManager(form.get());
        menu = new TdxRibbonPopupMenu(form.get());
        menu->setBarManager(manager);
        header = item<TdxBarSeparator>(manager, L"Show");
        a = check(manager, L"Author");
        r1 = check(manager, L"Title", 1);
        r2 = check(manager, L"Date", 1);
        s1 = check(manager, L"Low", 2, true);
        plain = item<TdxBarButton>(manager, L"Remove");
        sub = item<TdxBarSubItem>(manager, L"Label");
        edit = item<TdxBarEdit>(manager, L"Text");
        edit->MaxLength = 25;
        inner = item<TdxBarButton>(manager, L"Inner");
        // The list type is spelled out because the header and the buttons have different pointer
        // types, from which none could be deduced.
        for (TdxBarItem* i : std::initializer_list<TdxBarItem*>{header, a, r1, r2, s1})
            menu->ItemLinks.Add(i);
        menu->ItemLinks.Add(plain, true);
        menu->ItemLinks.Add(sub, true);
        sub->ItemLinks.Add(edit);
        sub->ItemLinks.Add(inner);
        // Logs whether any menu window was still there when the handler ran, which tells closing
        // before the click from closing after it.
        plain->OnClick = [this](vcl::TComponent*) { log.push_back(opened() ? "click while open" : "click after close"); };
    }

    void open(int x = 100, int y = 100)
    {
        menu->Popup(x, y);
        pumpMessages();
    }
    // Counts the open levels: 1 for the menu alone, 2 with its sub-menu.
    size_t opened() const { return menu->openWindows().size(); }
    // The first window is the menu itself. With nothing open there is no front element, so call
    // this only while the menu is shown.
    HWND root() const { return menu->openWindows().front(); }

    // Posts a click to the menu (which holds the mouse) at a screen poin
    void clickAt(POINT screen)
    {
        // An item of the sub-menu lies outside the root window, so the converted point may be
        // negative or beyond its client area.
        ScreenToClient(root(), &screen);
        const LPARAM at = MAKELPARAM(screen.x, screen.y);
        PostMessageW(root(), WM_MOUSEMOVE, 0, at);
        PostMessageW(root(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageW(root(), WM_LBUTTONUP, 0, at);
        pumpMessages();
    }
    void click(TdxBarItem* target)
    {
        RECT r{};
        // A failed ASSERT leaves only this helper; the calling test goes on without the click.
        ASSERT_TRUE(menu->itemRect(target, r)) << "not shown";
        clickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    void key(WPARAM code)
    {
        PostMessageW(root(), WM_KEYDOWN, code, 0); // the menu level has the focus
        pumpMessages();
    }

    TdxBarManager* manager = nullptr;
    TdxRibbonPopupMenu* menu = nullptr;
    TdxBarSeparator* header = nullptr;
    TdxBarButton *a = nullptr, *r1 = nullptr, *r2 = nullptr, *s1 = nullptr, *plain = nullptr, *inner = nullptr;
    TdxBarSubItem* sub = nullptr;
    TdxBarEdit* edit = nullptr;
    std::vector<std::string> log;
};

} // namespace

TEST_F(PackPopup, CheckButtonsToggleInTheOpenMenuAndGroupsActAsRadios)
{
    open();
    ASSERT_EQ(opened(), 1u);
    // The rows build on each other: each gives the button to click and the state of all four
    // afterwards. Clicking Date releases Title, clicking Date again changes nothing, and Low in
    // group 2 leaves group 1 alone.
    const struct {
        TdxBarButton* target;
        bool a, r1, r2, s1;
    } steps[] = {
        {a, true, false, false, false},  {a, false, false, false, false}, {r1, false, true, false, false},
        {r2, false, false, true, false}, {r2, false, false, true, false}, // a group keeps one down
        {s1, false, false, true, true},  {s1, false, false, true, false}, // unless all may be up
    };
    int step = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(step++);
        click(s.target);
        EXPECT_EQ(opened(), 1u) << "a check button keeps its menu open";
        EXPECT_EQ(a->Down(), s.a);
        EXPECT_EQ(r1->Down(), s.r1);
        EXPECT_EQ(r2->Down(), s.r2);
        EXPECT_EQ(s1->Down(), s.s1);
    }
}

TEST_F(PackPopup, ActionsThatCloseTheMenu)
{
    // Each case starts from a freshly opened menu and gives the levels left open and what the
    // plain item logged.
    const struct {
        const char* name;
        std::function<void()> act;
        size_t openAfter;
        std::vector<std::string> log;
    } cases[] = {
        {"an ordinary item closes, then clicks", [this] { click(plain); }, 0, {"click after close"}},
        {"a click outside closes", [this] { clickAt(POINT{5, 5}); }, 0, {}},
        {"Esc closes the menu", [this] { key(VK_ESCAPE); }, 0, {}},
        {"Esc closes only the sub-menu",
         [this] {
             click(sub);
             key(VK_ESCAPE);
         },
         1, {}},
        {"Left closes the sub-menu",
         [this] {
             click(sub);
             key(VK_LEFT);
         },
         1, {}},
        {"keys reach and click the item",
         [this] {
             // The first Down lands on Author and the fifth on Remove, which Return then clicks.
             for (int i = 0; i < 5; ++i)
                 key(VK_DOWN); // past the header, four check buttons
             key(VK_RETURN);
         },
         0, {"click after close"}},
        {"the owner form hiding closes", [this] { form->Hide(); }, 0, {}},
        {"the application losing activation closes",
         [this] {
             // Sent, not posted, so the menu has handled it before the pump starts.
             SendMessageW(root(), WM_ACTIVATEAPP, FALSE, 0);
             pumpMessages();
         },
         0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // The case that hides the form leaves it hidden for the next one.
        form->Show();
        open();
        ASSERT_EQ(opened(), 1u);
        // Kept from before the action, as root() cannot be asked once the menu has closed.
        const HWND window = root();
        c.act();
        EXPECT_EQ(opened(), c.openAfter);
        EXPECT_EQ(log, c.log);
        if (c.openAfter == 0)
            EXPECT_FALSE(IsWindow(window)) << "the window is gone";
        // Closes what the sub-menu cases leave open; for the others the menu is closed already.
        menu->CloseUp();
    }
}

TEST_F(PackPopup, SubMenuRunsItsOnPopupBeforeItShowsAndTheEditTakesTyping)
{
    std::vector<size_t> levelsAtPopup;
    sub->OnPopup = [&](vcl::TComponent*) {
        // One level at this moment means that the sub-menu's window is not up yet, so the handler
        // can still set what it will show.
        levelsAtPopup.push_back(opened());
        edit->setText(L"start");
    };
    int changes = 0;
    edit->OnChange = [&](vcl::TComponent*) { ++changes; };
    open();
    key(VK_UP); // wraps round to the sub-menu, the last item
    key(VK_RIGHT);
    ASSERT_EQ(opened(), 2u);
    EXPECT_EQ(levelsAtPopup, std::vector<size_t>{1u});
    // Setting the text in OnPopup may have counted as a change; from here only keystrokes do.
    changes = 0;
    // The text starts with the 5 letters of "start", so the limit of 25 leaves room for 20 of the
    // 30 characters. The other 10 are dropped without an OnChange.
    for (int i = 0; i < 30; ++i)
        PostMessageW(root(), WM_CHAR, L'a' + i % 26, 0);
    pumpMessages();
    EXPECT_EQ(edit->Text().size(), 25u) << "MaxLength";
    EXPECT_EQ(edit->Text().substr(0, 5), L"start");
    EXPECT_EQ(changes, 20) << "one change per accepted keystroke";
    // Backspace counts as a change as well: 24 characters and 21 changes.
    key(VK_BACK);
    EXPECT_EQ(edit->Text().size(), 24u);
    EXPECT_EQ(changes, 21);
    EXPECT_EQ(opened(), 2u) << "typing keeps the menu open";
}

TEST_F(PackPopup, LettersMarkedWithAnAmpersandChooseTheirItem)
{
    a->Caption = L"&Author";
    r1->Caption = L"&Title";
    r2->Caption = L"&Time"; // the same letter twice: the highlight moves, nothing is chosen
    s1->Caption = L"Lo&w";
    plain->Caption = L"&Remove";
    sub->Caption = L"&Label";
    inner->Caption = L"&Inner";
    header->Caption = L"Save && show"; // a plain '&', no letter
    int innerClicks = 0;
    inner->OnClick = [&](vcl::TComponent*) { ++innerClicks; };
    // The message is a parameter because the edit takes a WM_CHAR as typing, while a WM_SYSCHAR, a
    // letter with Alt, still chooses an item.
    auto type = [this](UINT message, wchar_t ch) {
        PostMessageW(root(), message, ch, 0);
        pumpMessages();
    };
    const struct {
        const char* name;
        std::function<void()> act;
        size_t openAfter;
        std::vector<std::string> log;
        bool a, r1, r2, s1;
        int innerClicks;
    } cases[] = {
        {"a letter chooses its item", [&] { type(WM_CHAR, L'r'); }, 0, {"click after close"}, false, false, false, false,
         0},
        {"in either case", [&] { type(WM_CHAR, L'R'); }, 0, {"click after close"}, false, false, false, false, 0},
        {"a check button toggles in the open menu", [&] { type(WM_CHAR, L'a'); }, 1, {}, true, false, false, false, 0},
        {"the marked letter need not be the first", [&] { type(WM_CHAR, L'W'); }, 1, {}, false, false, false, true, 0},
        {"a shared letter only moves the highlight",
         [&] {
             // The first 't' highlights Title and the second Time; neither button is pressed.
             type(WM_CHAR, L't');
             type(WM_CHAR, L't');
         },
         1, {}, false, false, false, false, 0},
        {"to the next item with it",
         [&] {
             // The highlight ends on Time, so Return presses r2 and not r1.
             type(WM_CHAR, L't');
             type(WM_CHAR, L't');
             key(VK_RETURN);
         },
         1, {}, false, false, true, false, 0},
        {"a letter nobody marks", [&] { type(WM_CHAR, L's'); }, 1, {}, false, false, false, false, 0},
        {"a sub-menu opens",
         [&] {
             // The sub-menu opens with its first item, the edit, highlighted. The log stays empty
             // because only the Remove item writes to it.
             type(WM_CHAR, L'l');
             EXPECT_EQ(opened(), 2u);
             type(WM_CHAR, L'i'); // typed into the edit, which has the highlight
             type(WM_SYSCHAR, L'i'); // Alt chooses
         },
         0, {}, false, false, false, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        innerClicks = 0;
        // The buttons keep their state when the menu closes, so each case clears them. This must
        // work for Title and Date too, though clicks can never leave both of them up once one is
        // down.
        for (TdxBarButton* b : {a, r1, r2, s1})
            b->setDown(false);
        open();
        ASSERT_EQ(opened(), 1u);
        c.act();
        EXPECT_EQ(opened(), c.openAfter);
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(a->Down(), c.a);
        EXPECT_EQ(r1->Down(), c.r1);
        EXPECT_EQ(r2->Down(), c.r2);
        EXPECT_EQ(s1->Down(), c.s1);
        EXPECT_EQ(innerClicks, c.innerClicks);
        menu->CloseUp();
    }
    // Over all the cases a single letter reached the edit: the 'i' typed without Alt.
    EXPECT_EQ(edit->Text(), L"i");
}

TEST_F(PackPopup, TheEditItemEditsLikeAnEdit)
{
    struct Stroke {
        UINT message; // WM_KEYDOWN or WM_CHAR
        WPARAM code;
        bool shift;
    };
    // Ctrl with a letter arrives as a WM_CHAR holding the letter's place in the alphabet: 1 for A,
    // 3 for C, 22 for V and 24 for X. The typed bar makes the caret visible in the resulting text.
    const Stroke left{WM_KEYDOWN, VK_LEFT, false}, right{WM_KEYDOWN, VK_RIGHT, false},
        home{WM_KEYDOWN, VK_HOME, false}, end{WM_KEYDOWN, VK_END, false}, del{WM_KEYDOWN, VK_DELETE, false},
        back{WM_KEYDOWN, VK_BACK, false}, shiftLeft{WM_KEYDOWN, VK_LEFT, true},
        shiftRight{WM_KEYDOWN, VK_RIGHT, true}, shiftHome{WM_KEYDOWN, VK_HOME, true},
        shiftEnd{WM_KEYDOWN, VK_END, true}, all{WM_CHAR, 0x01, false}, copy{WM_CHAR, 0x03, false},
        paste{WM_CHAR, 0x16, false}, cut{WM_CHAR, 0x18, false}, bar{WM_CHAR, L'|', false};
    // Each case edits "hello" with the caret at its end, so two Lefts and a bar give "hel|lo". In
    // the last case four pastes fill the 25 characters, and the fifth paste and the bar add
    // nothing. What was copied may outlast a case, so each one that pastes copies or cuts first.
    const struct {
        const char* name;
        std::vector<Stroke> strokes;
        const wchar_t* text;
    } cases[] = {
        {"typing starts after the text", {bar}, L"hello|"},
        {"Left moves the caret", {left, left, bar}, L"hel|lo"},
        {"Right moves it back", {left, left, right, bar}, L"hell|o"},
        {"Home and End", {home, bar, end, bar}, L"|hello|"},
        {"Delete takes the character after the caret", {home, right, del}, L"hllo"},
        {"Backspace the one before", {left, back}, L"helo"},
        {"Delete at the end and Backspace at the start change nothing", {del, home, back, bar}, L"|hello"},
        {"Shift+Right selects and typing replaces", {home, shiftRight, shiftRight, bar}, L"|llo"},
        {"Shift+Left and Delete", {shiftLeft, shiftLeft, del}, L"hel"},
        {"Left ends a selection at its start", {shiftHome, left, bar}, L"|hello"},
        {"Right at its end", {home, shiftEnd, right, bar}, L"hello|"},
        {"Ctrl+A, Ctrl+C and Ctrl+V", {all, copy, end, paste}, L"hellohello"},
        {"Ctrl+X cuts", {home, shiftRight, cut, end, paste}, L"elloh"},
        {"copying nothing keeps the clipboard", {all, copy, home, copy, end, paste}, L"hellohello"},
        {"pasting stops at MaxLength",
         {all, copy, home, paste, paste, paste, paste, paste, bar},
         L"hellohellohellohellohello"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        edit->setText(L"hello");
        open();
        key(VK_UP); // the sub-menu, the last item
        key(VK_RIGHT);
        ASSERT_EQ(opened(), 2u);
        for (const Stroke& s : c.strokes) {
            // Lives to the end of the loop body, so Shift is still held while the pumped message
            // is handled and released before the next stroke.
            testing_controls::HeldKeys keys({s.shift ? VK_SHIFT : 0});
            PostMessageW(root(), s.message, s.code, 0);
            pumpMessages();
        }
        EXPECT_EQ(edit->Text(), c.text);
        EXPECT_EQ(opened(), 2u) << "Left and Right keep the sub-menu open while editing";
        menu->CloseUp();
    }
    // Off the edit, Left closes the sub-menu again.
    open();
    key(VK_UP);
    key(VK_RIGHT);
    // Moves the highlight from the edit to Inner; on the edit, Left would only move the caret.
    key(VK_DOWN);
    key(VK_LEFT);
    EXPECT_EQ(opened(), 1u);
    menu->CloseUp();
}

namespace {
// The work area source is a plain function without arguments, so each case hands it its rectangle
// through this variable.
RECT g_workArea{};
std::vector<RECT> injectedWorkArea() { return {g_workArea}; }
} // namespace

// The owner width's sign says nothing about the direction: a menu opens
// right of and below its point, and flips only where the work area ends.
TEST_F(PackPopup, PlacementOpensAtThePointAndFlipsOnlyAtTheWorkAreaEdge)
{
    TdxPopupPlacement placement;
    placement.x = 300;
    placement.y = 400;
    placement.ownerHeight = 20;
    placement.ownerWidth = -50;
    // This first opening only measures the menu; the expected rectangles below are built from its
    // width and height.
    menu->PopupEx(placement);
    RECT r{};
    GetWindowRect(root(), &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    menu->CloseUp();
    struct Case {
        const char* name;
        int ownerHeight;
        RECT work;
        RECT expected;
    };
    const RECT roomy{0, 0, 2000, 1500};
    // The owner spans 50 pixels from x = 300 whatever the sign of its width, so its right edge is
    // 350. For a menu 120 wide the second case ends the work area at 419, one short of 420, and
    // the menu moves to 230..350. Upwards it ends at 400 - 20 = 380, the owner's top.
    const Case cases[] = {
        {"room enough: at the point", 20, roomy, {300, 400, 300 + width, 400 + height}},
        {"no room right: ends at the owner's right edge", 20, {0, 0, 300 + width - 1, 1500},
         {350 - width, 400, 350, 400 + height}},
        {"no room below: above the owner", 20, {0, 0, 2000, 400 + height - 1}, {300, 380 - height, 300 + width, 380}},
        {"no owner height (a grid's context menu): ends at the point", 0, {0, 0, 300 + width - 1, 400 + height - 1},
         {300 - width, 400 - height, 300, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_workArea = c.work;
        const vcl::WorkAreasSource previous = vcl::setWorkAreasSource(&injectedWorkArea);
        placement.ownerHeight = c.ownerHeight;
        menu->PopupEx(placement);
        // Put back as soon as PopupEx has placed the menu, so the injected area reaches no other
        // case or test.
        vcl::setWorkAreasSource(previous);
        GetWindowRect(root(), &r);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
        menu->CloseUp();
    }
}

TEST_F(PackPopup, ErrorsOfHandlersStopAtTheMenuWindow)
{
    int reported = 0;
    // An exception from a handler is to end up here instead of leaving the menu's window
    // procedure.
    vcl::Application.OnException = [&](const wchar_t*, const std::exception*) { ++reported; };
    a->OnClick = [](vcl::TComponent*) { throw std::runtime_error("handler"); };
    int popups = 0;
    sub->OnPopup = [&](vcl::TComponent*) { ++popups; };
    open();
    click(a);
    EXPECT_EQ(reported, 1);
    EXPECT_TRUE(a->Down()) << "toggled before its handler ran";
    EXPECT_EQ(opened(), 1u) << "the menu goes on";
    click(sub);
    // The second click finds the sub-menu open and must neither close it nor run OnPopup again.
    click(sub);
    EXPECT_EQ(opened(), 2u);
    EXPECT_EQ(popups, 1) << "clicking an open sub-menu's item keeps it";
    // The application object outlives this test, while the handler refers to a local counter.
    vcl::Application.OnException = nullptr;
}

TEST_F(PackPopup, HandlersMayDeleteTheMenuOrTheForm)
{
    // The menu is destroyed inside its own click, so it must not touch its members once the
    // handler returns. From then until the next assignment the fixture's pointer dangles, and
    // opened() and root() must not be called.
    a->OnClick = [this](vcl::TComponent*) { delete menu; };
    open();
    const HWND window = root();
    click(a);
    EXPECT_FALSE(IsWindow(window)) << "deleting the shown menu closes it";

    menu = new TdxRibbonPopupMenu(form.get());
    // The plain item belongs to the manager, not to the deleted menu, so a new menu can link it.
    menu->ItemLinks.Add(plain);
    // Destroying the form takes the manager, the items and the new menu with it, so none of the
    // fixture's pointers may be used after this click.
    plain->OnClick = [this](vcl::TComponent*) { form.reset(); };
    open();
    click(plain);
    EXPECT_EQ(form, nullptr);
    form = std::make_unique<vcl::TForm>(); // for TearDown
}

TEST_F(PackPopup, AnItemLinkedIntoTwoMenusKeepsOneStateAndLeavesBoth)
{
    sub->ItemLinks.Add(a, true); // the topic grid's menu repeats the label menu's items
    open();
    click(sub);
    click(a); // the sub-menu's link, the deepest one shown
    // The pressed state belongs to the item and not to one of its links, so both menus show the
    // same.
    EXPECT_TRUE(a->Down());
    ASSERT_EQ(opened(), 2u);
    const int menuLinks = menu->ItemLinks.Count(), subLinks = sub->ItemLinks.Count();
    // Deleting the item has to take its link out of both lists, or the next opening would reach a
    // freed object.
    delete a; // while shown
    a = nullptr;
    EXPECT_EQ(opened(), 0u) << "the menu closes rather than show a deleted item";
    EXPECT_EQ(menu->ItemLinks.Count(), menuLinks - 1);
    EXPECT_EQ(sub->ItemLinks.Count(), subLinks - 1);
    open(); // shows what is left
    EXPECT_EQ(opened(), 1u);
}

TEST_F(PackPopup, PopupBridgeAndItsMenuAndControlForgetEachOther)
{
    auto* grid = add<KS_standard_grid>(nullptr, {0, 0, 200, 100});
    auto* popup = new TdxPopup(grid, nullptr, menu);
    // The menu goes first and the control second. The bridge survives both and clears its pointer
    // each time, which is why it can still be asked and is deleted last.
    delete menu;
    menu = nullptr;
    EXPECT_EQ(popup->menu(), nullptr);
    popup->Popup(10, 10); // nothing to show
    delete grid;
    EXPECT_EQ(popup->control(), nullptr);
    delete popup;
}

TEST_F(PackPopup, CustomButtonOpensItsPackMenuAndComesUpAtOnce)
{
    auto* button = add<KS_custom_button>(nullptr, {250, 30, 60, 24});
    button->WholeBtnDropDown = true;
    int clicks = 0;
    button->OnClick = [&](vcl::TComponent*) { ++clicks; };
    new TdxPopup(button, nullptr, menu);
    // The point lies inside the button, which covers 250 to 310 across and 30 to 54 down in the
    // form; the messages go to the form's window.
    const LPARAM at = MAKELPARAM(260, 40);
    // SendMessage returns only after the press has been handled, so the checks below need no pump.
    SendMessageW(form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    EXPECT_EQ(opened(), 1u) << "open before the press returns";
    EXPECT_EQ(button->State(), vcl::bsUp);
    SendMessageW(form->Handle(), WM_LBUTTONUP, 0, at);
    pumpMessages();
    // The press went into opening the menu, so the release must not count as a click.
    EXPECT_EQ(clicks, 0);
    RECT r{};
    GetWindowRect(root(), &r);
    // The button is 24 high, so (0, 24) in its own coordinates is its lower left corner.
    const POINT corner = button->ClientToScreen(POINT{0, 24});
    EXPECT_EQ(r.left, corner.x) << "below the button, from its left edge";
    EXPECT_EQ(r.top, corner.y);
}
