// The combo edit on real windows: completion, its drop-down list (opening,
// size, placement, keys, mouse, wheel) and its use as a grid editor.
#include "Control_fixture.h"

#include "controls/Ks_combo_edit.h"
#include "controls/Ks_editors_grid.h"
#include "controls/Ks_line_edit.h"
#include "platform/vcl/Work_area.h"

using namespace vcl;
using testing_controls::ControlTest;
using testing_controls::pressKey;
using testing_controls::pumpMessages;
using testing_controls::typeText;

namespace {

// The tests address these by index, so the order matters: 1 is Warszawa, 2 is the item clicked,
// and 4, the last, is where Page Down has to stop.
const std::vector<std::wstring> kCities{L"Gda\u0144sk", L"Warszawa", L"Wroc\u0142aw", L"\u0141\u00F3d\u017A",
                                        L"Krak\u00F3w"};

// Lays out one monitor of the test's own for the life of the object.
class OneWorkArea {
public:
    // The area is stored before the source is installed, so the source never reports the previous
    // rectangle. The lambda captures nothing and reads the static instead, which means objects
    // alive together would share the latest area.
    explicit OneWorkArea(RECT area)
    {
        s_area = area;
        m_saved = setWorkAreasSource([] { return std::vector<RECT>{s_area}; });
    }
    // Puts back the source that was in force before, so later tests see the monitors they expect.
    ~OneWorkArea() { setWorkAreasSource(m_saved); }

private:
    static inline RECT s_area{};
    WorkAreasSource m_saved;
};

// Screen coordinates let the edit and its drop-down window, which are separate windows, be
// compared directly.
RECT screenRect(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

} // namespace

class ComboEditTest : public ControlTest {
protected:
    // Builds the combo with its button on and the cities loaded, and places a second edit on the
    // form for tests that move the focus or click elsewhere. Tests that need other items or no
    // button change that afterwards.
    KS_combo_edit* combo(RECT bounds = {10, 10, 150, 21})
    {
        auto* c = add<KS_combo_edit>(nullptr, bounds);
        c->WantReturns = false;
        c->set_show_button(true);
        c->listBox()->setItems(kCities);
        other = add<KS_line_edit>(nullptr, {10, 200, 100, 21});
        form->Handle();
        return c;
    }
    // Null until combo() has run, so a test must call that first.
    KS_line_edit* other = nullptr;
};

TEST_F(ComboEditTest, TypingCompletesFromTheFirstMatchingItem)
{
    auto* c = combo();
    ASSERT_TRUE(c->SetFocus());
    // A key-down sent straight to the window skips the message loop, so no WM_CHAR is generated
    // from it and the test posts one itself. Letter key codes are the capital letters, hence
    // towupper. Pumping after each character lets completion finish before the next one is typed
    // over its selection.
    for (wchar_t ch : std::wstring(L"Wa")) {
        SendMessageW(c->Handle(), WM_KEYDOWN, static_cast<WPARAM>(towupper(ch)), 1);
        PostMessageW(c->Handle(), WM_CHAR, ch, 1);
        pumpMessages();
    }
    EXPECT_EQ(c->getText(), L"Warszawa");
    // Warszawa has 8 letters: 2 were typed, and the 6 that completion added are selected, so the
    // next key replaces them.
    EXPECT_EQ(c->SelStart(), 2);
    EXPECT_EQ(c->SelLength(), 6);
    SendMessageW(c->Handle(), WM_KEYDOWN, VK_BACK, 1);
    PostMessageW(c->Handle(), WM_CHAR, L'\b', 1);
    pumpMessages();
    EXPECT_EQ(c->getText(), L"Wa") << "Backspace does not complete again";

    c->setText(L"");
    // The character 0x0141 differs from the key code L, so this shows that completion goes by the
    // character received and not by the key.
    SendMessageW(c->Handle(), WM_KEYDOWN, 'L', 1);
    PostMessageW(c->Handle(), WM_CHAR, 0x0141, 1);
    pumpMessages();
    EXPECT_EQ(c->getText(), L"\u0141\u00F3d\u017A");

    // The item has to begin with the text, so a text longer than the item finds nothing. The empty
    // text, which every item begins with, still gives -1 and not item 0.
    EXPECT_EQ(c->findItem(L"Warszawa and more"), -1);
    EXPECT_EQ(c->findItem(L""), -1);
    EXPECT_EQ(c->findItem(L"wa"), -1) << "case-sensitive";
}

TEST_F(ComboEditTest, WithoutTheButtonTheListNeverOpens)
{
    auto* c = combo();
    // Undoes what combo() switched on; both ways of opening, the key and the call, are then tried.
    c->set_show_button(false);
    ASSERT_TRUE(c->SetFocus());
    pressKey(c, VK_F4);
    c->setDroppedDown(true);
    EXPECT_FALSE(c->droppedDown());
    EXPECT_FALSE(IsWindowVisible(c->dropDownWindow()->Handle()));
}

TEST_F(ComboEditTest, ListHeightAndPlacementWithinTheWorkArea)
{
    auto* c = combo();
    c->listBox()->setItems({L"one", L"two", L"three"});
    ASSERT_TRUE(c->SetFocus());
    pressKey(c, VK_F4);
    ASSERT_TRUE(c->droppedDown());
    const HWND window = c->dropDownWindow()->Handle();
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // The expected height is the sum of the three measured rows plus 3 pixels, so it follows the
    // font in use instead of a fixed number.
    const int expected = c->measureItem(0) + c->measureItem(1) + c->measureItem(2) + 3;
    const RECT edit = screenRect(c->Handle());
    RECT below = screenRect(window);
    EXPECT_EQ(below.bottom - below.top, expected);
    // The edit is only 150 wide, so here the minimum decides the width.
    EXPECT_EQ(below.right - below.left, 251); // MinDropWidth + 1
    EXPECT_LE(below.top, edit.bottom + 4);
    EXPECT_GE(below.top, edit.bottom - 4);
    EXPECT_TRUE(c->Focused());
    // The list must be closed before the work area changes, because the next F4 has to open it
    // afresh and place it anew.
    pressKey(c, VK_F4);
    EXPECT_FALSE(c->droppedDown());

    // A work area that ends just below the edit: the list opens above it.
    OneWorkArea area{RECT{0, 0, 1024, edit.bottom + 10}};
    pressKey(c, VK_F4);
    const RECT above = screenRect(window);
    // The same height as before shows that the list was moved above the edit and not shrunk into
    // the 10 pixels left below.
    EXPECT_EQ(above.bottom - above.top, expected);
    EXPECT_LE(above.bottom, edit.top + 2);
}

TEST_F(ComboEditTest, WalkingKeysMoveTheListAndCopyTheItemWhileTheEditKeepsFocus)
{
    auto* c = combo();
    ASSERT_TRUE(c->SetFocus());
    pressKey(c, VK_F4);
    ASSERT_TRUE(c->droppedDown());
    pressKey(c, VK_DOWN);
    EXPECT_EQ(c->listBox()->ItemIndex(), 0);
    EXPECT_EQ(c->getText(), kCities[0]);
    pressKey(c, VK_DOWN);
    EXPECT_EQ(c->getText(), kCities[1]);
    // Page Down from item 1 stops at the last of the five items, index 4.
    pressKey(c, VK_NEXT);
    EXPECT_EQ(c->getText(), kCities[4]);
    EXPECT_TRUE(c->Focused());
    EXPECT_TRUE(c->droppedDown());
    // Walking has already copied the text, so Enter only has to close the list and leave the text
    // as it is.
    pressKey(c, VK_RETURN);
    EXPECT_FALSE(c->droppedDown());
    EXPECT_TRUE(c->Focused());
    EXPECT_EQ(c->getText(), kCities[4]);
}

TEST_F(ComboEditTest, ClickTakesAnItemAndAPressElsewhereCloses)
{
    auto* c = combo();
    ASSERT_TRUE(c->SetFocus());
    pressKey(c, VK_F4);
    KS_list_box* list = c->listBox();
    // Mouse messages carry client coordinates of the window they go to, so the centre of item 2 is
    // taken within the list itself.
    const RECT item = list->ItemRect(2);
    const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    // Moving without a button pressed already selects the item; the click that follows takes it
    // into the edit.
    PostMessageW(list->Handle(), WM_MOUSEMOVE, 0, at);
    pumpMessages();
    EXPECT_EQ(list->ItemIndex(), 2) << "the item under the mouse";
    PostMessageW(list->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(list->Handle(), WM_LBUTTONUP, 0, at);
    pumpMessages();
    EXPECT_EQ(c->getText(), kCities[2]);
    EXPECT_FALSE(c->droppedDown());
    EXPECT_TRUE(c->Focused());

    pressKey(c, VK_F4);
    ASSERT_TRUE(c->droppedDown());
    // Posted and not sent, so that the press passes through the message queue as real mouse input
    // does.
    PostMessageW(other->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    PostMessageW(other->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    pumpMessages();
    EXPECT_FALSE(c->droppedDown());
    EXPECT_FALSE(IsWindowVisible(c->dropDownWindow()->Handle()));
}

TEST_F(ComboEditTest, TheListClosesWhenAnotherWindowTakesTheActivationOrTheFocus)
{
    auto* c = combo();
    TForm elsewhere;
    elsewhere.Position = poDesigned;
    elsewhere.setBounds(450, 10, 200, 120);
    auto* field = new KS_line_edit(&elsewhere);
    field->setBounds(10, 10, 100, 21);
    field->setParent(&elsewhere);
    elsewhere.Show();
    // Each way of leaving is a lambda without captures, stored as a plain function pointer; the
    // form and the field it needs come in as arguments.
    const struct {
        const char* how;
        void (*leave)(TForm& form, KS_line_edit& field);
    } ways[] = {
        {"another window activated", [](TForm& form, KS_line_edit&) { SetForegroundWindow(form.Handle()); }},
        {"the focus moved to another window", [](TForm&, KS_line_edit& field) { ::SetFocus(field.Handle()); }},
        {"the form deactivated", [](TForm& form, KS_line_edit&) { SetActiveWindow(form.Handle()); }},
    };
    KS_drop_down_window* window = c->dropDownWindow();
    for (const auto& way : ways) {
        // The previous way left the other form active, so every round first brings the combo's
        // form back to the front.
        SetForegroundWindow(form->Handle());
        pumpMessages();
        ASSERT_TRUE(c->SetFocus()) << way.how;
        pressKey(c, VK_F4);
        ASSERT_TRUE(c->droppedDown()) << way.how;
        ASSERT_TRUE(IsWindowVisible(c->dropDownWindow()->Handle()));
        way.leave(elsewhere, *field);
        pumpMessages();
        EXPECT_FALSE(c->droppedDown()) << way.how;
        EXPECT_FALSE(IsWindowVisible(c->dropDownWindow()->Handle())) << way.how;
    }

    // Another program brought to the front tells only the top-level windows.
    SetForegroundWindow(form->Handle());
    pumpMessages();
    ASSERT_TRUE(c->SetFocus());
    pressKey(c, VK_F4);
    ASSERT_TRUE(c->droppedDown());
    // FALSE says that the application is losing the activation. The message is sent directly, so
    // it has been handled by the time of the checks and needs no pumping.
    SendMessageW(window->Handle(), WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_FALSE(c->droppedDown());
    EXPECT_FALSE(IsWindowVisible(window->Handle()));
}

TEST_F(ComboEditTest, WheelScrollsTheListAndActivationRefocusesTheEdit)
{
    auto* c = combo();
    std::vector<std::wstring> many;
    for (int i = 0; i < 60; ++i)
        many.push_back(L"item " + std::to_wstring(i));
    c->listBox()->setItems(many);
    // With 60 items and 5 rows shown there is ample room to scroll, so the end of the list cannot
    // limit the result.
    c->DropDownCount = 5;
    ASSERT_TRUE(c->SetFocus());
    pressKey(c, VK_F4);
    // The wheel delta travels in the high word, where -120 becomes 0xFF88. The messages go to the
    // edit, which has the focus, and it has to pass them on: two notches down make item 2 the top
    // one, and one notch up makes it item 1.
    SendMessageW(c->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    SendMessageW(c->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    EXPECT_EQ(c->listBox()->TopIndex(), 2);
    SendMessageW(c->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(c->listBox()->TopIndex(), 1);

    // The focus is moved away first; otherwise the last check would hold without the activation
    // doing anything.
    other->SetFocus();
    ASSERT_FALSE(c->Focused());
    SendMessageW(c->dropDownWindow()->Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
    pumpMessages();
    EXPECT_TRUE(c->Focused());
}

TEST_F(ComboEditTest, EnterWithExitAfterCloseUpGivesTheFocusBackToTheGrid)
{
    auto* grid = add<KS_editors_grid>(nullptr, {10, 10, 370, 150});
    grid->setColCount(2);
    grid->setRowCount(4);
    grid->setOptions(grid->Options() | goEditing);
    grid->setColWidths(1, 160);
    auto* c = new KS_combo_edit(form.get());
    c->WantReturns = false;
    c->set_show_button(true);
    // This flag makes the difference from the walking test, where Enter closes the list but the
    // edit keeps the focus.
    c->ExitAfterCloseUp = true;
    c->listBox()->setItems(kCities);
    grid->setColEditors(1, c);
    grid->UpdateView();
    // The current cell must be in column 1, the one that was given the combo as its editor, before
    // F2 starts editing.
    grid->setCol(1);
    grid->setRow(1);
    ASSERT_TRUE(grid->SetFocus());
    pressKey(grid, VK_F2);
    ASSERT_TRUE(c->Focused());
    pressKey(c, VK_F4);
    ASSERT_TRUE(c->droppedDown());
    pressKey(c, VK_DOWN);
    pressKey(c, VK_RETURN);
    pumpMessages();
    EXPECT_FALSE(c->droppedDown());
    EXPECT_TRUE(grid->Focused());
}

// The memo under the button paints its text clipped to the text's rectangle;
// the button beside it is drawn all the same, in every state of the edit.
TEST_F(ComboEditTest, TheButtonIsDrawnOverTheMemoFocusedOrNot)
{
    auto* c = combo({130, 80, 140, 21});
    const RECT b = c->Button->BoundsRect();
    // The button's rectangle is relative to the combo while the picture is of the whole form, so
    // the combo's origin is mapped into form coordinates.
    POINT origin{0, 0};
    MapWindowPoints(c->Handle(), form->Handle(), &origin, 1);
    // Counts the pixels of the button's rectangle that differ from the combo's background; if
    // nothing were drawn there, the count would be 0.
    auto buttonPixels = [&] {
        testing_controls::Rendered shot(form->Handle(), 400, 300);
        int drawn = 0;
        for (int y = b.top; y < b.bottom; ++y)
            for (int x = b.left; x < b.right; ++x)
                if (shot.colour(origin.x + x, origin.y + y) != colorToRgb(c->Color()))
                    ++drawn;
        return drawn;
    };
    // The order matters, since each state builds on the one before: F4 opens the list on the edit
    // that the second entry focused.
    const struct {
        const char* state;
        void (*enter)(KS_combo_edit*);
    } states[] = {
        {"unfocused", [](KS_combo_edit*) {}},
        {"focused", [](KS_combo_edit* e) { e->SetFocus(); }},
        {"open", [](KS_combo_edit* e) { pressKey(e, VK_F4); }},
    };
    for (const auto& s : states) {
        s.enter(c);
        pumpMessages();
        ASSERT_TRUE(c->Button->Visible());
        // The limit is about half the outline: for a 17 by 19 button it is 36, while a one-pixel
        // frame alone has 68.
        EXPECT_GT(buttonPixels(), (b.right - b.left) + (b.bottom - b.top)) << s.state; // its frame at least
    }
}
