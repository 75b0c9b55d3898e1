#include "Control_fixture.h"

#include "platform/vcl/Menus.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

using testing_controls::ControlTest;
using testing_controls::pumpMessages;

namespace {

vcl::TMenuItem* addItem(vcl::TMenuItem* parent, const std::wstring& caption)
{
    auto* item = new vcl::TMenuItem();
    item->setCaption(caption);
    parent->Add(item);
    return item;
}

struct MenuLine {
    std::wstring text;
    UINT type;
    UINT state;
    int subItems; // -1: no sub-menu
};

std::vector<MenuLine> readMenu(HMENU menu)
{
    std::vector<MenuLine> lines;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[64] = {};
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING | MIIM_SUBMENU;
        info.dwTypeData = text;
        info.cch = 63;
        GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
        lines.push_back({text, info.fType & (MFT_SEPARATOR | MFT_RADIOCHECK),
                         info.fState & (MFS_CHECKED | MFS_DISABLED | MFS_DEFAULT),
                         info.hSubMenu ? GetMenuItemCount(info.hSubMenu) : -1});
    }
    return lines;
}

// Runs `step` from a timer each time the thread's message loop idles, with
// the number of the tick, until it answers false.
class TimerScript {
public:
    explicit TimerScript(std::function<bool(int)> step) : m_step(std::move(step))
    {
        s_current = this;
        m_timer = SetTimer(nullptr, 0, 30, &TimerScript::tick);
    }
    ~TimerScript()
    {
        KillTimer(nullptr, m_timer);
        s_current = nullptr;
    }

private:
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD)
    {
        if (s_current && !s_current->m_step(s_current->m_ticks++)) {
            KillTimer(nullptr, s_current->m_timer);
            s_current->m_timer = 0;
        }
    }
    static TimerScript* s_current;
    std::function<bool(int)> m_step;
    UINT_PTR m_timer = 0;
    int m_ticks = 0;
};
TimerScript* TimerScript::s_current = nullptr;

HWND openSystemMenu()
{
    HWND window = FindWindowW(L"#32768", nullptr);
    return window && IsWindowVisible(window) ? window : nullptr;
}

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
    root->Items(4)->Checked = true;
    addItem(root, L"Hidden")->Visible = false;
    addItem(root, L"Off")->Enabled = false;
    vcl::TMenuItem* more = addItem(root, L"More");
    addItem(more, L"Inner");
    addItem(more, L"Gone")->Visible = false;

    vcl::SystemMenu built(*root, nullptr);
    ASSERT_NE(built.handle(), nullptr);
    const std::vector<MenuLine> expected = {
        {L"&Open", 0, MFS_DEFAULT, -1},      {L"", MFT_SEPARATOR, 0, -1},
        {L"Wrap", 0, MFS_CHECKED, -1},       {L"Small", MFT_RADIOCHECK, 0, -1},
        {L"Large", MFT_RADIOCHECK, MFS_CHECKED, -1}, {L"Off", 0, MFS_DISABLED, -1},
        {L"More", 0, 0, 1},
    };
    const std::vector<MenuLine> lines = readMenu(built.handle());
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
        item->OnClick = [&log, caption](vcl::TComponent*) {
            log.push_back(std::string("click ") + (caption[0] == L'F' ? "first" : "second") +
                          (openSystemMenu() ? " while open" : " after close"));
        };
    }
    std::vector<MenuLine> shown;
    TimerScript script([&](int tick) {
        HWND open = openSystemMenu();
        if (tick > 100) { // never hang the run
            EndMenu();
            return false;
        }
        if (!open)
            return true;
        HMENU handle = reinterpret_cast<HMENU>(SendMessageW(open, 0x01E1 /* MN_GETHMENU */, 0, 0));
        if (handle)
            shown = readMenu(handle);
        for (WPARAM key : {VK_DOWN, VK_DOWN, VK_RETURN})
            PostMessageW(open, WM_KEYDOWN, key, 0);
        return false;
    });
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
    menu->OnPopup = [&](vcl::TComponent*) { delete menu; };
    menu->Popup(50, 50); // returns before showing anything
    EXPECT_FALSE(clicked);
    EXPECT_EQ(openSystemMenu(), nullptr);
}
