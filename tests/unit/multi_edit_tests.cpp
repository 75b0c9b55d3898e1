// The library's memo on real windows.
#include "Control_fixture.h"

#include "controls/Ks_multi_edit.h"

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
    EXPECT_TRUE(m->entered);
    refuse = false;
    next->SetFocus();
    EXPECT_EQ(form->ActiveControl(), next);
    EXPECT_EQ(exits, 2);
    EXPECT_FALSE(m->entered);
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
