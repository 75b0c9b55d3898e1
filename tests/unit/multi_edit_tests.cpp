// The library's memo on real windows.
#include "Control_fixture.h"
#include "Menu_closer.h"

#include "controls/Ks_multi_edit.h"
#include "controls/Soft_breaks.h"
#include "platform/vcl/Clipboard.h"

#include "Poisoned_heap.h"

#include <algorithm>
#include <functional>
#include <vector>

using namespace vcl;
using testing_controls::ControlTest;
using testing_controls::HeldKeys;
using testing_controls::pressKey;
using testing_controls::pumpMessages;
using testing_controls::typeText;

TEST(FlushReturn, RunsOfLineBreaksBecomeOneSpaceAndTrailingBlanksGo)
{
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"one\r\ntwo", L"one two"},
        {L"a\r\nb\r\nc", L"a b c"},
        {L"one\r\n\r\n\ntwo", L"one two"},
        {L"line\r\n", L"line"},
        {L"line \t\r\n  ", L"line"},
        {L"\r\nlead", L" lead"},
        {L"", L""},
    };
    for (const auto& [text, expected] : cases) {
        std::wstring value = text;
        KS_multi_edit::flush_return(value);
        EXPECT_EQ(value, expected);
    }
}

class MultiEditTest : public ControlTest {
protected:
    KS_multi_edit* memo(RECT bounds = {10, 10, 200, 60})
    {
        auto* m = add<KS_multi_edit>(nullptr, bounds);
        form->Handle();
        return m;
    }
    // A memo of a few lines, focused, whose caret stays where a test puts it:
    // room for the long paragraphs below in short lines.
    KS_multi_edit* focusedMemo()
    {
        auto* m = memo({10, 10, 300, 120});
        m->AutoSelect = false;
        EXPECT_TRUE(m->SetFocus());
        return m;
    }
    // The item of the memo's context menu that `accelerator` chooses.
    static void chooseFromMenu(KS_multi_edit* m, wchar_t accelerator)
    {
        testing_controls::SystemMenuCloser closer;
        PostMessageW(m->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m->Handle()), MAKELPARAM(-1, -1));
        PostMessageW(m->Handle(), WM_CHAR, accelerator, 1);
        pumpMessages();
    }
    // Prose of at least `length` characters, in one paragraph.
    static std::wstring prose(size_t length)
    {
        std::wstring text;
        while (text.size() < length)
            text += L"The plaster is cracked along the window frame. ";
        return text;
    }
};

TEST_F(MultiEditTest, FlushReturnsShowsLinesAsOne)
{
    auto* m = memo();
    m->set_flush_ret(true);
    m->setText(L"first\r\nsecond");
    EXPECT_EQ(m->Text(), L"first second");
    m->set_flush_ret(false);
    m->setText(L"x\r\ny");
    m->set_flush_ret(true);
    EXPECT_EQ(m->Text(), L"x y");
}

TEST_F(MultiEditTest, WithoutWantReturnsEnterMovesOnCtrlEnterBreaksTheLineTabLeaves)
{
    auto* m = memo();
    auto* next = add<TCustomEdit>(nullptr, {10, 100, 100, 21});
    m->WantReturns = false;
    m->AutoSelect = false;
    m->setText(L"ab");
    ASSERT_TRUE(m->SetFocus());
    SendMessageW(m->Handle(), EM_SETSEL, 2, 2);
    {
        HeldKeys ctrl{VK_CONTROL};
        pressKey(m, VK_RETURN); // translated to a line feed
    }
    EXPECT_EQ(m->Text(), L"ab\r\n");
    EXPECT_EQ(form->ActiveControl(), m);
    pressKey(m, VK_RETURN);
    EXPECT_EQ(m->Text(), L"ab\r\n");
    EXPECT_EQ(form->ActiveControl(), next);

    ASSERT_TRUE(m->SetFocus());
    pressKey(m, VK_TAB);
    EXPECT_EQ(form->ActiveControl(), next);
    m->WantTabs = true;
    ASSERT_TRUE(m->SetFocus());
    pressKey(m, VK_TAB);
    EXPECT_EQ(form->ActiveControl(), m);
}

TEST_F(MultiEditTest, WithWantReturnsEnterBreaksTheLine)
{
    auto* m = memo();
    add<TCustomEdit>(nullptr, {10, 100, 100, 21});
    m->AutoSelect = false;
    ASSERT_TRUE(m->SetFocus());
    typeText(m, L"a");
    pressKey(m, VK_RETURN);
    typeText(m, L"b");
    EXPECT_EQ(m->Lines(), (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_EQ(form->ActiveControl(), m);
}

TEST_F(MultiEditTest, EscRestoresAndARefusedExitSeesModifiedAndKeepsTheFocus)
{
    auto* m = memo();
    auto* next = add<TCustomEdit>(nullptr, {10, 100, 100, 21});
    m->setText(L"entry");
    int exits = 0;
    bool modified = false;
    bool refuse = true;
    m->OnExit = [&](TComponent*, bool& allow) {
        ++exits;
        modified = m->Modified();
        allow = !refuse;
    };
    ASSERT_TRUE(m->SetFocus());
    typeText(m, L"typed");
    pressKey(m, VK_ESCAPE);
    EXPECT_EQ(m->Text(), L"entry");
    EXPECT_EQ(m->SelLength(), 5);
    EXPECT_TRUE(m->Aborted);
    m->setText(L"changed");
    next->SetFocus();
    pumpMessages();
    EXPECT_EQ(form->ActiveControl(), m);
    EXPECT_TRUE(modified);
    EXPECT_TRUE(m->entered());
    refuse = false;
    next->SetFocus();
    EXPECT_EQ(form->ActiveControl(), next);
    EXPECT_EQ(exits, 2);
    EXPECT_FALSE(m->entered());
}

TEST_F(MultiEditTest, OverwriteTypingInTheMemo)
{
    auto* m = memo();
    m->AutoSelect = false;
    m->set_insert_mode(false);
    m->setText(L"abcd");
    ASSERT_TRUE(m->SetFocus());
    SendMessageW(m->Handle(), EM_SETSEL, 1, 1);
    typeText(m, L"XY");
    EXPECT_EQ(m->Text(), L"aXYd");
}

namespace {

// The window's text of the memo, soft line ends and all.
std::wstring windowText(TWinControl* m)
{
    const int length = GetWindowTextLengthW(m->Handle());
    std::wstring shown(static_cast<size_t>(length) + 1, L'\0');
    shown.resize(static_cast<size_t>(GetWindowTextW(m->Handle(), shown.data(), length + 1)));
    return shown;
}

// The longest paragraph the memo's window lays out whole, in characters:
// the longest run of its text without a line end (hard or soft), whose
// wrapping costs the square of its length.
size_t longestLaidOut(TWinControl* m)
{
    const std::wstring shown = windowText(m);
    size_t longest = 0;
    size_t start = 0;
    for (size_t end = shown.find(L'\n'); ; end = shown.find(L'\n', start)) {
        const size_t stop = end == std::wstring::npos ? shown.size() : end;
        longest = std::max(longest, stop - start);
        if (end == std::wstring::npos)
            return longest;
        start = end + 1;
    }
}

void pressWith(TWinControl* m, int held, WORD key)
{
    HeldKeys keys{held};
    pressKey(m, key);
}

} // namespace

// Next to a soft line end the memo put into a long paragraph of characters
// beyond the basic plane, Delete, Backspace and overwrite typing reach the
// character beyond the end, and take it whole.
TEST_F(MultiEditTest, ASurrogatePairBeyondASoftLineEndIsOneCharacter)
{
    testing_controls::PoisonedHeap poisoned;
    const std::wstring e = L"\U0001F600";
    std::wstring text;
    for (int k = 0; k < 5000; ++k)
        text += e;
    auto* m = focusedMemo();
    struct Case {
        const char* name;
        bool afterTheEnd; // the caret after the soft end, else before it
        bool overwrite;
        std::function<void()> act;
        size_t removedAt; // the pair gone, before the first soft end's position
        const wchar_t* put;
        int caret; // from the first soft end's position
    };
    const Case cases[] = {
        {"Delete before the end", false, false, [&] { pressKey(m, VK_DELETE); }, 0, L"", 0},
        {"Backspace after the end", true, false, [&] { pressKey(m, VK_BACK); }, 2, L"", -2},
        {"typed over after the end", true, true, [&] { typeText(m, L"x"); }, 0, L"x", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m->set_insert_mode(!c.overwrite);
        m->setText(text);
        const std::wstring shown = windowText(m);
        const size_t end = shown.find(L"\r\r\n");
        ASSERT_NE(end, std::wstring::npos) << "the paragraph is shown in short lines";
        const auto caret = static_cast<WPARAM>(c.afterTheEnd ? end + 3 : end);
        SendMessageW(m->Handle(), EM_SETSEL, caret, static_cast<LPARAM>(caret));
        c.act();
        std::wstring expected = text;
        expected.replace(end - c.removedAt, 2, c.put);
        EXPECT_TRUE(m->Text() == expected) << m->Text().size() << " units";
        EXPECT_EQ(m->SelStart(), static_cast<int>(end) + c.caret);
    }
    m->set_insert_mode(true);

    // Right before the end passes it and the pair beyond; what is typed
    // goes in after that pair.
    m->setText(text);
    const size_t end = windowText(m).find(L"\r\r\n");
    SendMessageW(m->Handle(), EM_SETSEL, end, static_cast<LPARAM>(end));
    pressKey(m, VK_RIGHT);
    typeText(m, L"x");
    EXPECT_TRUE(m->Text() == std::wstring(text).insert(end + 2, L"x"));
    EXPECT_EQ(m->SelStart(), static_cast<int>(end) + 3);
}

// Undo takes back the last change as a plain edit does: a run of typing at
// the caret is one change, an undo undone redoes it, Alt+Backspace undoes
// as Ctrl+Z does, and a text set anew has nothing to undo.
TEST_F(MultiEditTest, UndoTakesBackTheLastRunOfTypingAndRedoes)
{
    testing_controls::PoisonedHeap poisoned;
    auto* m = memo();
    m->AutoSelect = false;
    m->setText(L"one two");
    ASSERT_TRUE(m->SetFocus());
    EXPECT_EQ(SendMessageW(m->Handle(), EM_CANUNDO, 0, 0), 0);
    const auto ctrlZ = [&] { pressWith(m, VK_CONTROL, 'Z'); };
    const auto altBackspace = [&] {
        PostMessageW(m->Handle(), WM_SYSKEYDOWN, VK_BACK, 1 | (1 << 29));
        PostMessageW(m->Handle(), WM_SYSKEYUP, VK_BACK, 0xC0000001 | (1 << 29));
        pumpMessages();
    };
    for (const auto& undo : {std::function<void()>(ctrlZ), std::function<void()>(altBackspace)}) {
        m->setText(L"one two");
        m->setSelStart(3);
        typeText(m, L" and a half");
        pressKey(m, VK_BACK);
        pressKey(m, VK_BACK);
        EXPECT_EQ(m->Text(), L"one and a ha two");
        EXPECT_NE(SendMessageW(m->Handle(), EM_CANUNDO, 0, 0), 0);
        undo();
        EXPECT_EQ(m->Text(), L"one and a half two") << "the run of Backspace";
        undo();
        EXPECT_EQ(m->Text(), L"one and a ha two") << "undone again, it is done again";
        m->setSelStart(0);
        typeText(m, L"Just ");
        undo();
        EXPECT_EQ(m->Text(), L"one and a ha two");
        EXPECT_EQ(m->SelStart(), 0);
        EXPECT_EQ(m->SelLength(), 0);
    }
}

// A long paragraph holding a carriage return of its own without a line feed,
// pasted into a short text, is laid out in short lines like any other, and
// edits beside that carriage return keep every character.
TEST_F(MultiEditTest, ALongParagraphWithALoneCarriageReturnIsLaidOutInShortLines)
{
    testing_controls::PoisonedHeap poisoned;
    std::wstring paragraph = prose(8000);
    const size_t lone = 4000;
    paragraph.insert(lone, L"\r");
    auto* m = memo({10, 10, 300, 120});
    m->AutoSelect = false;
    m->setText(L"Short");
    ASSERT_TRUE(m->SetFocus());
    ASSERT_TRUE(vcl::setClipboardText(m->Handle(), paragraph));
    m->setSelStart(5);
    pressWith(m, VK_CONTROL, 'V');
    std::wstring expected = L"Short" + paragraph;
    EXPECT_TRUE(m->Text() == expected);
    EXPECT_LE(longestLaidOut(m), 1100u) << "the paste is laid out in short lines";

    // Enter after the carriage return, and a letter between it and a line
    // break deleted: the text's own "\r\r\n" stays.
    const size_t at = 5 + lone + 1;
    m->setSelStart(static_cast<int>(at));
    pressKey(m, VK_RETURN);
    expected.insert(at, L"\r\n");
    EXPECT_TRUE(m->Text() == expected);
    m->setSelStart(static_cast<int>(at));
    typeText(m, L"x");
    m->setSelStart(static_cast<int>(at + 1));
    pressKey(m, VK_BACK);
    EXPECT_TRUE(m->Text() == expected);
    pressWith(m, VK_CONTROL, 'Z');
    expected.insert(at, L"x");
    EXPECT_TRUE(m->Text() == expected) << "the Backspace undone";
}

// Positions either side of soft ends: at the start, back to back, at the
// end, and inside one, where a long text is walked from end to end.
TEST(SoftEnds, PositionsFallOnTheSameCharacterEitherSide)
{
    const struct {
        std::wstring shown;
        std::vector<size_t> text;  // toText of every position of shown, 0 .. size
        std::vector<size_t> shownAt; // toShown of every position of the text, 0 .. size
    } cases[] = {
        {L"ab\r\r\ncd\r\r\n\r\r\ne", {0, 1, 2, 2, 2, 2, 3, 4, 4, 4, 4, 4, 4, 4, 5}, {0, 1, 2, 6, 7, 14}},
        {L"\r\r\nx", {0, 0, 0, 0, 1}, {0, 4}},
        {L"xy\r\r\n", {0, 1, 2, 2, 2, 2}, {0, 1, 2}},
        {L"plain", {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        for (size_t at = 0; at < c.text.size(); ++at)
            EXPECT_EQ(soft_breaks::toText(c.shown, at), c.text[at]) << "toText " << at << " of case " << &c - cases;
        for (size_t at = 0; at < c.shownAt.size(); ++at)
            EXPECT_EQ(soft_breaks::toShown(c.shown, at), c.shownAt[at]) << "toShown " << at << " of case " << &c - cases;
    }
    // Past either end: the end.
    EXPECT_EQ(soft_breaks::toText(L"ab\r\r\nc", 99), 3u);
    EXPECT_EQ(soft_breaks::toShown(L"ab\r\r\nc", 99), 6u);
}

// A text holding "\r\r\n" of its own, alone, back to back, after further
// carriage returns or beside a line break, keeps it through its soft ends,
// and every "\r\r\n" of the text shown is one of them.
TEST(SoftEnds, ATextsOwnSoftEndSequenceComesBackWhole)
{
    std::wstring words;
    while (words.size() < 300)
        words += L"cracked plaster ";
    const std::wstring texts[] = {
        words + L"\r\r\n" + words,
        L"\r\r\n" + words + L"\r\r\n",
        words + L"\r\r\n\r\r\n" + words,
        words + L"\r\r\r\n" + words + L"\r\n\r\r\n",
        L"a\rb\r\r\nc" + words,
    };
    for (const std::wstring& text : texts) {
        for (size_t every : {size_t(16), size_t(100)}) {
            const std::wstring shown = soft_breaks::inserted(text, every);
            EXPECT_TRUE(soft_breaks::removed(shown) == text) << "case " << &text - texts << " every " << every;
            size_t ends = 0;
            for (size_t at = shown.find(L"\r\r\n"); at != std::wstring::npos; at = shown.find(L"\r\r\n", at + 1))
                ++ends;
            EXPECT_EQ(ends, (shown.size() - text.size()) / 3) << "case " << &text - texts << " every " << every;
            EXPECT_EQ(soft_breaks::toText(shown, shown.size()), text.size());
        }
    }
}

// Every sibling of a change across the memo's soft line ends is one step
// for Undo: the cut and delete keys and menu items, a paste holding line
// breaks, a lone carriage return and characters beyond the basic plane,
// and such characters typed as their two halves. Undo brings back the
// text before the step, never half a pair; undone again, the step is back.
TEST_F(MultiEditTest, UndoTakesBackEveryKindOfStepAcrossSoftLineEnds)
{
    testing_controls::PoisonedHeap poisoned;
    std::wstring paragraph;
    while (paragraph.size() < 6000)
        paragraph += L"The plaster \U0001F600 is cracked along the frame. ";
    auto* m = focusedMemo();
    const std::wstring pasted = L"one\r\ntwo\rthree \U0001F4A9 four" + paragraph;
    struct Case {
        const char* name;
        std::wstring before;
        int from, length; // the selection the step starts from, in the text
        std::function<void()> step;
        std::wstring after;
    };
    const int cutAt = 1000;
    const auto without = [&](int at, int length) { return std::wstring(paragraph).erase(size_t(at), size_t(length)); };
    const Case cases[] = {
        {"Ctrl+X", paragraph, cutAt, 200, [&] { pressWith(m, VK_CONTROL, 'X'); }, without(cutAt, 200)},
        {"Shift+Delete", paragraph, cutAt, 200, [&] { pressWith(m, VK_SHIFT, VK_DELETE); }, without(cutAt, 200)},
        {"menu Cut", paragraph, cutAt, 200, [&] { chooseFromMenu(m, L't'); }, without(cutAt, 200)},
        {"Delete of a selection", paragraph, cutAt, 200, [&] { pressKey(m, VK_DELETE); }, without(cutAt, 200)},
        {"menu Delete", paragraph, cutAt, 200, [&] { chooseFromMenu(m, L'd'); }, without(cutAt, 200)},
        {"Ctrl+V of lines, a lone CR and a pair", L"Short", 5, 0, [&] { pressWith(m, VK_CONTROL, 'V'); },
         L"Short" + pasted},
        {"Shift+Insert of the same", L"Short", 5, 0, [&] { pressWith(m, VK_SHIFT, VK_INSERT); }, L"Short" + pasted},
        {"menu Paste of the same", L"Short", 5, 0, [&] { chooseFromMenu(m, L'p'); }, L"Short" + pasted},
        {"a pair typed as its halves", paragraph, cutAt, 0, [&] { typeText(m, L"a\U0001F600b"); },
         std::wstring(paragraph).insert(size_t(cutAt), L"a\U0001F600b")},
        {"a pair typed into a short text", L"Short", 5, 0, [&] { typeText(m, L"\U0001F600\U0001F600"); },
         L"Short\U0001F600\U0001F600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m->setText(c.before);
        ASSERT_TRUE(vcl::setClipboardText(m->Handle(), pasted));
        m->setSelStart(c.from);
        m->setSelLength(c.length);
        c.step();
        ASSERT_TRUE(m->Text() == c.after) << m->Text().size() << " for " << c.after.size();
        pressWith(m, VK_CONTROL, 'Z');
        EXPECT_TRUE(m->Text() == c.before) << m->Text().size() << " for " << c.before.size();
        pressWith(m, VK_CONTROL, 'Z');
        EXPECT_TRUE(m->Text() == c.after) << "undone again, it is done again";
    }
}

// Keys beside a carriage return of the text's own keep every character, and
// the paragraph stays in short lines for them and for every key after them,
// also where the key makes a "\r\r\n" of the text's own (Enter after the
// carriage return, the letter between it and a line break deleted). The
// caret stands where a plain edit puts it, and Undo takes the key back and
// brings it again across the new layout.
TEST_F(MultiEditTest, KeysBesideALoneCarriageReturnKeepTheParagraphInShortLines)
{
    testing_controls::PoisonedHeap poisoned;
    const std::wstring half = prose(4000);
    const std::wstring paragraph = half + L"\rZ\r\n" + half + L"\r\r\r\n" + half;
    auto* m = focusedMemo();
    const size_t at = 5 + half.size() + 1; // just after the carriage return, before the Z
    const size_t run = at + 3 + half.size(); // three carriage returns, the last before a line feed
    const auto paste = [&](const std::wstring& text) {
        ASSERT_TRUE(vcl::setClipboardText(m->Handle(), text));
        pressWith(m, VK_CONTROL, 'V');
    };
    const auto menuUndo = [&] { chooseFromMenu(m, L'u'); };
    const struct {
        const char* name;
        size_t caret;
        std::function<void()> key;
        std::function<void(std::wstring&)> change;
        size_t caretAfter;
        size_t selected = 0; // from the caret
    } keys[] = {
        {"a letter", at, [&] { typeText(m, L"x"); }, [&](std::wstring& t) { t.insert(at, L"x"); }, at + 1},
        {"Enter", at, [&] { pressKey(m, VK_RETURN); }, [&](std::wstring& t) { t.insert(at, L"\r\n"); }, at + 2},
        {"Backspace of the carriage return", at, [&] { pressKey(m, VK_BACK); },
         [&](std::wstring& t) { t.erase(at - 1, 1); }, at - 1},
        {"Backspace of the letter before a line break", at + 1, [&] { pressKey(m, VK_BACK); },
         [&](std::wstring& t) { t.erase(at, 1); }, at},
        {"Delete of the letter before a line break", at, [&] { pressKey(m, VK_DELETE); },
         [&](std::wstring& t) { t.erase(at, 1); }, at},
        {"Delete of the carriage return", at - 1, [&] { pressKey(m, VK_DELETE); },
         [&](std::wstring& t) { t.erase(at - 1, 1); }, at - 1},
        {"a paste of a word", at, [&] { paste(L"ab"); }, [&](std::wstring& t) { t.insert(at, L"ab"); }, at + 2},
        {"a paste of a line break", at, [&] { paste(L"\r\n"); }, [&](std::wstring& t) { t.insert(at, L"\r\n"); },
         at + 2},
        {"Delete of the first of a run of carriage returns", run, [&] { pressKey(m, VK_DELETE); },
         [&](std::wstring& t) { t.erase(run, 1); }, run},
        {"Backspace inside a run of carriage returns", run + 2, [&] { pressKey(m, VK_BACK); },
         [&](std::wstring& t) { t.erase(run + 1, 1); }, run + 1},
        {"Ctrl+X of the letter before a line break", at, [&] { pressWith(m, VK_CONTROL, 'X'); },
         [&](std::wstring& t) { t.erase(at, 1); }, at, 1},
        {"a letter typed over the letter before a line break", at, [&] { typeText(m, L"y"); },
         [&](std::wstring& t) { t.replace(at, 1, L"y"); }, at + 1, 1},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        m->setText(L"Short");
        ASSERT_TRUE(vcl::setClipboardText(m->Handle(), paragraph));
        m->setSelStart(5);
        pressWith(m, VK_CONTROL, 'V');
        const std::wstring before = L"Short" + paragraph;
        ASSERT_TRUE(m->Text() == before);
        EXPECT_LE(longestLaidOut(m), 1100u) << "the paste, with a \"\\r\\r\\n\" of its own";
        std::wstring expected = before;
        m->setSelStart(static_cast<int>(k.caret));
        m->setSelLength(static_cast<int>(k.selected));
        k.key();
        k.change(expected);
        EXPECT_TRUE(m->Text() == expected) << m->Text().size() << " for " << expected.size();
        EXPECT_EQ(m->SelStart(), static_cast<int>(k.caretAfter));
        EXPECT_LE(longestLaidOut(m), 1100u) << "the key beside the carriage return";

        pressWith(m, VK_CONTROL, 'Z');
        EXPECT_TRUE(m->Text() == before) << "the key undone";
        EXPECT_EQ(m->SelStart(), static_cast<int>(k.caret));
        EXPECT_EQ(m->SelLength(), static_cast<int>(k.selected));
        EXPECT_LE(longestLaidOut(m), 1100u) << "the key undone";
        menuUndo();
        EXPECT_TRUE(m->Text() == expected) << "undone again by the menu, the key is done again";
        EXPECT_LE(longestLaidOut(m), 1100u) << "the key done again";

        m->setSelStart(100);
        typeText(m, L"ab");
        expected.insert(100, L"ab");
        EXPECT_TRUE(m->Text() == expected);
        EXPECT_LE(longestLaidOut(m), 1100u) << "a key elsewhere after it";
        // Beside the carriage return again, after the key's own layout.
        m->setSelStart(static_cast<int>(at + 2));
        typeText(m, L"q");
        expected.insert(at + 2, L"q");
        EXPECT_TRUE(m->Text() == expected);
        EXPECT_LE(longestLaidOut(m), 1100u) << "a second key beside it";
    }
}

// A long paragraph whose only carriage returns are those of a "\r\r\n" of its
// own (no lone one elsewhere): keys inside that sequence, between its
// carriage returns or before its line feed, keep every character, the
// paragraph stays in short lines, and Undo takes the key back and brings it
// again.
TEST_F(MultiEditTest, KeysInsideATextsOwnSoftEndSequenceKeepEveryCharacter)
{
    testing_controls::PoisonedHeap poisoned;
    const std::wstring half = prose(4000);
    const std::wstring paragraph = half + L"w\r\r\nq" + half;
    auto* m = focusedMemo();
    const size_t between = half.size() + 2; // after the first carriage return
    const size_t beforeFeed = between + 1;  // after the second
    const struct {
        const char* name;
        size_t caret;
        std::function<void()> key;
        const wchar_t* put;
        size_t erased; // before the caret
    } keys[] = {
        {"Enter between the carriage returns", between, [&] { pressKey(m, VK_RETURN); }, L"\r\n", 0},
        {"Enter before the line feed", beforeFeed, [&] { pressKey(m, VK_RETURN); }, L"\r\n", 0},
        {"a letter between the carriage returns", between, [&] { typeText(m, L"x"); }, L"x", 0},
        {"a letter before the line feed", beforeFeed, [&] { typeText(m, L"x"); }, L"x", 0},
        {"a paste before the line feed", beforeFeed,
         [&] {
             ASSERT_TRUE(vcl::setClipboardText(m->Handle(), L"ab"));
             pressWith(m, VK_CONTROL, 'V');
         },
         L"ab", 0},
        {"Backspace of the first carriage return", between, [&] { pressKey(m, VK_BACK); }, L"", 1},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        m->setText(paragraph);
        ASSERT_LE(longestLaidOut(m), 1100u) << "shown in short lines";
        m->setSelStart(static_cast<int>(k.caret));
        k.key();
        std::wstring expected = paragraph;
        expected.replace(k.caret - k.erased, k.erased, k.put);
        EXPECT_TRUE(m->Text() == expected) << m->Text().size() << " for " << expected.size();
        EXPECT_EQ(m->SelStart(), static_cast<int>(k.caret - k.erased + wcslen(k.put)));
        EXPECT_LE(longestLaidOut(m), 1100u);
        pressWith(m, VK_CONTROL, 'Z');
        EXPECT_TRUE(m->Text() == paragraph) << "the key undone";
        pressWith(m, VK_CONTROL, 'Z');
        EXPECT_TRUE(m->Text() == expected) << "undone again, the key is done again";
    }
}

// Two paragraphs short enough to be laid out whole, joined by a key into one
// that is not: the joined paragraph is shown in short lines for that key
// and every key after it, whichever key took the line break out, and Undo
// takes the key back and brings it again.
TEST_F(MultiEditTest, AKeyJoiningTwoParagraphsIntoALongOneKeepsItInShortLines)
{
    testing_controls::PoisonedHeap poisoned;
    const std::wstring half = prose(2800);
    auto* m = focusedMemo();
    const size_t at = half.size();
    const struct {
        const char* name;
        const wchar_t* lineBreak;
        size_t from, length; // the selection the key starts from
        std::function<void()> key;
        size_t erasedFrom, erased;
        const wchar_t* put = L""; // in place of what the key erased
    } keys[] = {
        {"Backspace after a line break", L"\r\n", at + 2, 0, [&] { pressKey(m, VK_BACK); }, at, 2},
        {"Delete before a line break", L"\r\n", at, 0, [&] { pressKey(m, VK_DELETE); }, at, 2},
        {"Backspace after a lone carriage return", L"\r", at + 1, 0, [&] { pressKey(m, VK_BACK); }, at, 1},
        {"Ctrl+X across a line break", L"\r\n", at - 2, 6, [&] { pressWith(m, VK_CONTROL, 'X'); }, at - 2, 6},
        {"Shift+Delete across a line break", L"\r\n", at - 2, 6, [&] { pressWith(m, VK_SHIFT, VK_DELETE); },
         at - 2, 6},
        {"menu Delete across a line break", L"\r\n", at - 2, 6, [&] { chooseFromMenu(m, L'd'); }, at - 2, 6},
        {"a letter typed over a lone carriage return", L"\r", at, 1, [&] { typeText(m, L"x"); }, at, 1, L"x"},
        {"a letter typed over a line break", L"\r\n", at - 1, 4, [&] { typeText(m, L"x"); }, at - 1, 4, L"x"},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        const std::wstring before = half + k.lineBreak + half;
        m->setText(before);
        ASSERT_TRUE(soft_breaks::wrapsCheaply(before)) << "each paragraph is laid out whole";
        m->setSelStart(static_cast<int>(k.from));
        m->setSelLength(static_cast<int>(k.length));
        k.key();
        std::wstring expected = std::wstring(before).replace(k.erasedFrom, k.erased, k.put);
        const size_t caret = k.erasedFrom + wcslen(k.put);
        EXPECT_TRUE(m->Text() == expected) << m->Text().size() << " for " << expected.size();
        EXPECT_EQ(m->SelStart(), static_cast<int>(caret));
        EXPECT_LE(longestLaidOut(m), 1100u) << "the joined paragraph";
        // Typing goes on as a run of its own after a letter typed over the break.
        m->setSelStart(static_cast<int>(k.erasedFrom));
        typeText(m, L"ab");
        expected.insert(k.erasedFrom, L"ab");
        EXPECT_TRUE(m->Text() == expected);
        EXPECT_LE(longestLaidOut(m), 1100u) << "a key after the join";
        pressWith(m, VK_CONTROL, 'Z');
        EXPECT_TRUE(m->Text() == std::wstring(expected).erase(k.erasedFrom, 2)) << "the typing undone";
        EXPECT_LE(longestLaidOut(m), 1100u) << "the typing undone";
        pressWith(m, VK_CONTROL, 'Z');
        EXPECT_TRUE(m->Text() == expected) << "undone again, the typing is done again";
    }
}

// A line break typed after a carriage return of the text's own makes a
// "\r\r\n" of its own: Backspace after it, and Delete before it, take the
// line break whole, as they do any other, so Enter and Backspace leave the
// text as it was; Undo brings the line break back.
TEST_F(MultiEditTest, ALineBreakTypedAfterALoneCarriageReturnIsTakenWhole)
{
    testing_controls::PoisonedHeap poisoned;
    const std::wstring half = prose(4000);
    const std::wstring paragraph = half + L"\r" + half;
    auto* m = focusedMemo();
    const size_t at = half.size() + 1; // after the carriage return
    const struct {
        const char* name;
        size_t caret; // after Enter
        std::function<void()> key;
    } keys[] = {
        {"Backspace", at + 2, [&] { pressKey(m, VK_BACK); }},
        {"Shift+Delete", at + 2, [&] { pressWith(m, VK_SHIFT, VK_DELETE); }},
        {"Delete", at, [&] { pressKey(m, VK_DELETE); }},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        m->setText(paragraph);
        m->setSelStart(static_cast<int>(at));
        pressKey(m, VK_RETURN);
        const std::wstring entered = std::wstring(paragraph).insert(at, L"\r\n");
        ASSERT_TRUE(m->Text() == entered);
        m->setSelStart(static_cast<int>(k.caret));
        k.key();
        EXPECT_TRUE(m->Text() == paragraph) << m->Text().size() << " for " << paragraph.size();
        EXPECT_EQ(m->SelStart(), static_cast<int>(at));
        EXPECT_LE(longestLaidOut(m), 1100u);
        pressWith(m, VK_CONTROL, 'Z');
        EXPECT_TRUE(m->Text() == entered) << "the key undone";
    }
}
