// The library's line edit on real windows: entry and exit, Esc, typing modes,
// the character filter, Enter to the next control, colours and the button.
#include "Control_fixture.h"

#include "controls/Ks_combo.h"
#include "controls/Ks_line_edit.h"
#include "controls/Ks_multi_edit.h"

using namespace vcl;
using testing_controls::ControlTest;
using testing_controls::HeldKeys;
using testing_controls::pressKey;
using testing_controls::pumpMessages;
using testing_controls::typeText;

// Each test gets its own fixture object, so the form and the edits put on it don't carry over from
// one test to the next.
class LineEditTest : public ControlTest {
protected:
    // Bounds are left, top, width and height, as the second edit many tests place at {10, 50, 120,
    // 21} shows.
    KS_line_edit* edit(RECT bounds = {10, 10, 120, 21})
    {
        // Asking the form for its handle after the add makes sure there is a real window before a
        // test focuses the edit or sends it messages.
        auto* e = add<KS_line_edit>(nullptr, bounds);
        form->Handle();
        return e;
    }
};

TEST_F(LineEditTest, EscRestoresTheEntryTextSelectedAndSetsAborted)
{
    auto* e = edit();
    auto* other = edit({10, 50, 120, 21});
    e->setText(L"start");
    // The text present at this moment is the one Esc has to bring back, so it must be set before
    // the focus arrives.
    ASSERT_TRUE(e->SetFocus());
    typeText(e, L"xy");
    EXPECT_EQ(e->Text(), L"xy"); // the entry selected it all
    pressKey(e, VK_ESCAPE);
    EXPECT_EQ(e->Text(), L"start");
    EXPECT_EQ(e->SelStart(), 0);
    // All five characters of "start" are selected again, just as on entry, so typing after Esc
    // would replace the whole text.
    EXPECT_EQ(e->SelLength(), 5);
    EXPECT_TRUE(e->Aborted);
    // The flag is looked at only after leaving and coming back. That pins down that a new entry
    // clears it, not which of the two steps does.
    other->SetFocus();
    e->SetFocus();
    EXPECT_FALSE(e->Aborted);
}

TEST_F(LineEditTest, RefusedExitKeepsFocusAndEscStillRestoresTheFirstEntry)
{
    auto* e = edit();
    auto* other = edit({10, 50, 120, 21});
    e->setText(L"first");
    std::vector<bool> modifiedSeen;
    bool refuse = true;
    // The handler notes whether the edit counted as modified at each attempt to leave. It reads
    // refuse by reference, so the test can turn the refusal off later without a new handler.
    e->OnExit = [&](TComponent*, bool& allow) {
        modifiedSeen.push_back(e->Modified());
        allow = !refuse;
    };
    ASSERT_TRUE(e->SetFocus());
    e->setText(L"second");
    other->SetFocus();
    // Messages still in the queue are run first, so the checks see where the focus has settled
    // after the refusal.
    pumpMessages();
    EXPECT_EQ(form->ActiveControl(), e);
    EXPECT_TRUE(e->Focused());
    // Getting the focus back after a refused exit must not count as a new entry. If it did, Esc
    // would bring back "second", the text at that moment.
    pressKey(e, VK_ESCAPE);
    EXPECT_EQ(e->Text(), L"first");
    refuse = false;
    other->SetFocus();
    EXPECT_EQ(form->ActiveControl(), other);
    // Two exits were tried. The first found the changed text, the second came after Esc had
    // restored the entry text and cleared the modified state.
    EXPECT_EQ(modifiedSeen, (std::vector<bool>{true, false}));
}

TEST_F(LineEditTest, OverwriteTyping)
{
    struct Case {
        const wchar_t* text;
        int selStart;
        int selLength;
        bool readOnly;
        const wchar_t* expected;
        int caret;
    };
    // At 2+0 in "abcdef" the X takes the place of c and the caret moves on to 3. At 1+3 the
    // characters bcd go and one X comes in, which leaves four characters and the caret at 2.
    const Case cases[] = {
        {L"abcdef", 2, 0, false, L"abXdef", 3}, // replaces the next character
        {L"abc", 3, 0, false, L"abcX", 4},      // appends at the end
        {L"abcdef", 1, 3, false, L"aXef", 2},   // three selected become one
        {L"abcdef", 2, 1, false, L"abXdef", 3}, // one selected
        {L"abcdef", 2, 0, true, L"abcdef", 2},  // read-only: nothing changes
    };
    auto* e = edit();
    e->AutoSelect = false;
    e->set_insert_mode(false);
    ASSERT_TRUE(e->SetFocus());
    for (const Case& c : cases) {
        // One edit goes through all the cases, so the read-only state has to be set again for each
        // of them.
        e->setReadOnly(c.readOnly);
        e->setText(c.text);
        // EM_SETSEL takes a start and an end, not a length, so the case 1+3 is sent as 1 and 4.
        SendMessageW(e->Handle(), EM_SETSEL, static_cast<WPARAM>(c.selStart), c.selStart + c.selLength);
        typeText(e, L"X");
        EXPECT_EQ(e->Text(), c.expected) << c.text << " " << c.selStart;
        EXPECT_EQ(e->SelStart(), c.caret) << c.text << " " << c.selStart;
    }
    // The last case left the edit read-only, which has to be undone before insert typing is tried.
    // With the caret at 1 the X now pushes b aside instead of replacing it.
    e->setReadOnly(false);
    e->set_insert_mode(true);
    e->setText(L"abc");
    SendMessageW(e->Handle(), EM_SETSEL, 1, 1);
    typeText(e, L"X");
    EXPECT_EQ(e->Text(), L"aXbc");
}

// Every edit with overwrite typing: a key its owner refuses changes neither
// the text nor the selection, so the next key works on what the user sees.
TEST_F(LineEditTest, OverwriteTypingLeavesTheSelectionAloneWhenTheOwnerRefusesTheKey)
{
    auto* line = edit();
    auto* memo = add<KS_multi_edit>(nullptr, {10, 50, 200, 60});
    auto* combo = add<KS_combo>(nullptr, {10, 120, 150, 21});
    // This style gives the combo a text field to type in, whose window is the one EditHandle()
    // supplies below.
    combo->setStyle(csDropDown);
    form->Handle();
    // The two results follow from each other: afterTyping is what X makes of the text that
    // Backspace has left, not of "abcdef".
    struct Case {
        int selStart;
        int selLength;
        const wchar_t* afterBackspace;
        const wchar_t* afterTyping;
    };
    // At 3+0 Backspace takes c and leaves the caret at 2, where X overwrites d and gives "abXef".
    // At 6+0 it takes f, and X finds nothing after the caret to replace, so it is appended.
    const Case cases[] = {
        {3, 0, L"abdef", L"abXef"}, // the caret in the middle
        {1, 2, L"adef", L"aXef"},   // two characters selected
        {6, 0, L"abcde", L"abcdeX"}, // the caret at the end
    };
    // The window that holds the text is passed separately, because in a combo it is not the
    // control's own window.
    const auto check = [&](auto* control, HWND textWindow, const char* name) {
        control->set_insert_mode(false);
        control->OnKeyPress = [](TComponent*, wchar_t& key) {
            if (key == L'#')
                key = 0;
        };
        // A failed ASSERT leaves just this lambda, so the other kinds of control are still
        // checked.
        ASSERT_TRUE(control->SetFocus()) << name;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << name << " at " << c.selStart << "+" << c.selLength);
            control->setText(L"abcdef");
            SendMessageW(textWindow, EM_SETSEL, static_cast<WPARAM>(c.selStart), c.selStart + c.selLength);
            typeText(control, L"#");
            EXPECT_EQ(control->Text(), L"abcdef");
            EXPECT_EQ(control->SelStart(), c.selStart);
            // Were the next character selected for replacement before the owner had its say, the
            // case 3+0 would show a length of 1 here.
            EXPECT_EQ(control->SelLength(), c.selLength);
            // A selection left over d would make Backspace delete d and give "abcef" instead of
            // "abdef".
            typeText(control, L"\b");
            EXPECT_EQ(control->Text(), c.afterBackspace);
            typeText(control, L"X");
            EXPECT_EQ(control->Text(), c.afterTyping);
        }
    };
    check(line, line->Handle(), "line edit");
    check(memo, memo->Handle(), "memo");
    check(combo, combo->EditHandle(), "combo");
}

TEST_F(LineEditTest, CharRangeDropsOtherCharactersButNotBackspace)
{
    auto* e = edit();
    e->CharRange = L"0123456789";
    ASSERT_TRUE(e->SetFocus());
    // The letter a and the one outside ASCII are dropped, while the digits around them still
    // arrive in order.
    typeText(e, L"1a2\u0142");
    EXPECT_EQ(e->Text(), L"12");
    // Backspace reaches the edit as a character too, and it is not in CharRange. Without its
    // exception nothing typed could be deleted.
    typeText(e, L"\b");
    EXPECT_EQ(e->Text(), L"1");
    e->setText(L"abc"); // by program: not filtered
    EXPECT_EQ(e->Text(), L"abc");
}

TEST_F(LineEditTest, CtrlASelectsAllOnlyWithoutAltAndShift)
{
    auto* e = edit();
    e->AutoSelect = false;
    e->setText(L"hello");
    ASSERT_TRUE(e->SetFocus());
    struct Case {
        std::initializer_list<int> held;
        bool selects;
    };
    const Case cases[] = {{{VK_CONTROL}, true}, {{VK_CONTROL, VK_SHIFT}, false}, {{VK_CONTROL, VK_MENU}, false}};
    for (const Case& c : cases) {
        // The caret stands at 2 with nothing selected, so a length of 5 afterwards can come only
        // from the key.
        SendMessageW(e->Handle(), EM_SETSEL, 2, 2);
        {
            HeldKeys held(c.held);
            PostMessageW(e->Handle(), WM_KEYDOWN, 'A', 1);
            // The posted key has to be handled inside this block, while HeldKeys still exists.
            pumpMessages();
        }
        EXPECT_EQ(e->SelLength() == 5, c.selects);
        e->setText(L"hello");
    }
}

TEST_F(LineEditTest, EnterMovesToTheNextTabStopWrappingOrStays)
{
    auto* first = edit({10, 10, 100, 21});
    auto* second = edit({10, 40, 100, 21});
    auto* skipped = edit({10, 70, 100, 21});
    // The last edit is disabled, so Enter in the second has to pass over it and start again from
    // the first.
    skipped->setEnabled(false);
    ASSERT_TRUE(second->SetFocus());
    pressKey(second, VK_RETURN);
    EXPECT_EQ(form->ActiveControl(), first); // wrapped past the disabled one
    // With this one out of the tab order and the third disabled, the first edit is the only stop
    // left.
    second->TabStop = false;
    pressKey(first, VK_RETURN);
    EXPECT_EQ(form->ActiveControl(), first); // nothing else qualifies
}

TEST_F(LineEditTest, ColoursFollowTheFocusAndF4ClicksAVisibleButton)
{
    auto* e = edit();
    auto* other = edit({10, 50, 120, 21});
    // Colours are given as 0x00BBGGRR, so the active background is yellow and the active text is
    // red.
    e->set_color(KS_standard_edit::NormBkgr, 0x00EEEEEE);
    e->set_color(KS_standard_edit::ActvBkgr, 0x0000FFFF);
    e->set_color(KS_standard_edit::ActvFrgr, 0x000000FF);
    EXPECT_EQ(e->Color(), 0x00EEEEEEu);
    ASSERT_TRUE(e->SetFocus());
    EXPECT_EQ(e->Color(), 0x0000FFFFu);
    EXPECT_EQ(e->Font().Color(), 0x000000FFu);
    {
        // The point lies inside the edit but far to the right of its left edge. The edit is empty,
        // so the pixel shows the background really painted, not just the stored colour.
        testing_controls::Rendered shot(form->Handle(), 200, 100);
        EXPECT_EQ(shot.colour(10 + 100, 10 + 10), 0x0000FFFFu);
    }
    int clicks = 0;
    // This press comes before a click handler is set and while the button is hidden; it must pass
    // without effect.
    pressKey(e, VK_F4);
    e->Button->OnClick = [&](TComponent* sender) {
        EXPECT_EQ(sender, e->Button);
        ++clicks;
    };
    pressKey(e, VK_F4); // hidden
    e->set_show_button(true);
    pressKey(e, VK_F4);
    // Three presses give one click, the one made while the button was showing.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(e->Button->Width(), 18);
    // With visual styles on, the button keeps one pixel free at the right edge of the client area.
    EXPECT_EQ(e->Button->Left() + e->Button->Width(),
              e->ClientWidth() - (KS_edit_button::get_visual_styles_enabled() ? 1 : 0));
    other->SetFocus();
    EXPECT_EQ(e->Color(), 0x00EEEEEEu);
}

// The text runs up to the button while it shows and over its place once it
// is hidden again.
TEST_F(LineEditTest, TheTextTakesTheButtonsRoomOnlyWhileTheButtonShows)
{
    auto* e = edit({10, 10, 160, 21});
    // EM_GETRECT gives the rectangle in which the window lays out its text, so its right side
    // tells where the text has to stop.
    auto textRight = [&] {
        RECT r{};
        SendMessageW(e->Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
        return static_cast<int>(r.right);
    };
    const int full = textRight();
    e->set_show_button(true);
    EXPECT_LE(textRight(), e->Button->Left()) << "the text stops at the button";
    e->set_show_button(false);
    // An exact match with the first reading shows that all the room comes back, not just part of
    // it.
    EXPECT_EQ(textRight(), full);
}
