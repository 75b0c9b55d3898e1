// The stand-in host's window steps on a real plugin window: the library's
// message box, in its own modal loop, found by caption and answered by
// component Name, by a button's text and by keys, as a host script does.
#include "Control_fixture.h"
#include "Modal_steps.h"
#include "Png_fixture.h"
#include "Temp_folder.h"
#include "Waiting.h"

#include "Window_steps.h"
#include "controls/Messagedialog.h"
#include "platform/vcl/Component_place.h"
#include "platform/dx/Dx_controls.h"
#include "platform/png/Png_image.h"
#include "platform/vcl/Menus.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using testing_controls::runInLoop;
using testing_controls::stopSteps;
using testing_controls::StepUntil;

namespace {

const wchar_t kCaption[] = L"Window steps box";

// Acts on the box once its modal loop runs, then waits, a step at a time,
// for the box to go; a box the actions leave open is closed once the wait
// gives up, so a failing case cannot hold the run.
int showDriven(int flags, const std::function<void(HWND)>& act, bool* dontShow = nullptr,
               const std::wstring& captions = L"")
{
    runInLoop({[&] {
                   HWND box = steps::findWindow(kCaption);
                   EXPECT_NE(box, nullptr) << "the box is found by its caption";
                   if (box)
                       act(box);
               },
               StepUntil("the steps to close the box", [] { return !steps::findWindow(kCaption); },
                         [] { PostMessageW(steps::findWindow(kCaption), WM_CLOSE, 0, 0); })});
    const int answer = showLibraryMessage(L"Carry on?", kCaption, flags, L"", captions, dontShow);
    stopSteps();
    steps::releaseKeys();
    return answer;
}

// A box still opening may not have the focus yet, as on a loaded machine; a
// person waits for it before pressing a key. No step timer is pending while a
// step runs, so pumping here runs none of them.
void waitForFocusIn(HWND box)
{
    testing_waits::pumpUntil("the focus in the box", [box] {
        const HWND focus = GetFocus();
        return focus && (focus == box || IsChild(box, focus));
    });
}

TEST(WindowSteps, AnswerTheLibraryMessageBoxInItsModalLoop)
{
    struct Case {
        const char* what;
        int flags;
        std::function<void(HWND)> act;
        int answer;
        std::wstring captions;
    };
    const std::vector<Case> cases = {
        {"second button by Name", 4, [](HWND b) { EXPECT_TRUE(steps::press(b, L"Btn2")); }, 7},
        {"button by its text, marks left out", 3, [](HWND b) { EXPECT_TRUE(steps::press(b, L"No")); }, 7, L"&Yes|&No|Cancel"},
        {"Esc", 3, [](HWND b) { waitForFocusIn(b); EXPECT_TRUE(steps::pressKey(L"Esc")); }, 2},
        {"Enter", 4, [](HWND b) { waitForFocusIn(b); EXPECT_TRUE(steps::pressKey(L"enter")); }, 6},
        {"Alt+F4 is the close box", 4, [](HWND b) { waitForFocusIn(b); EXPECT_TRUE(steps::pressKey(L"Alt+F4")); }, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(showDriven(c.flags, c.act, nullptr, c.captions), c.answer) << c.what;
}

TEST(WindowSteps, CheckBoxPressedByNameBeforeTheButton)
{
    bool dontShow = false;
    const int answer = showDriven(
        0,
        [](HWND box) {
            EXPECT_TRUE(steps::press(box, L"check_dont_show"));
            EXPECT_TRUE(steps::press(box, L"Btn1"));
        },
        &dontShow);
    EXPECT_EQ(answer, 6);
    EXPECT_TRUE(dontShow);
}

TEST(WindowSteps, FormAnswersWhereItsNamedControlsAre)
{
    vcl::ComponentPlace label, button, unknown;
    std::wstring texts;
    showDriven(0, [&](HWND box) {
        label.name = L"Txt1";
        button.name = L"Btn1";
        unknown.name = L"NoSuchControl";
        // Any window of the form answers for the whole form.
        HWND inner = GetWindow(box, GW_CHILD);
        EXPECT_EQ(SendMessageW(inner, vcl::componentPlaceMessage(), 0, reinterpret_cast<LPARAM>(&label)), 1);
        EXPECT_EQ(SendMessageW(box, vcl::componentPlaceMessage(), 0, reinterpret_cast<LPARAM>(&button)), 1);
        EXPECT_EQ(SendMessageW(box, vcl::componentPlaceMessage(), 0, reinterpret_cast<LPARAM>(&unknown)), 0);
        EXPECT_FALSE(steps::press(box, L"NoSuchControl"));
        texts = steps::windowTexts(box);
        steps::press(box, L"Btn1");
    });
    // A label has no window: it is found in its parent's, at its bounds.
    ASSERT_NE(label.window, nullptr);
    EXPECT_GT(label.rect.right - label.rect.left, 0);
    EXPECT_GT(label.rect.bottom - label.rect.top, 0);
    // A button is its own window, the whole client area.
    ASSERT_NE(button.window, nullptr);
    EXPECT_EQ(button.rect.left, 0);
    EXPECT_EQ(button.rect.top, 0);
    EXPECT_EQ(unknown.window, nullptr);
    EXPECT_NE(texts.find(L"OK\n"), std::wstring::npos) << "the button's text is read";
}

class WindowStepsMenu : public testing_controls::ControlTest {};

// The system's popup menu the thread shows; null when none is shown.
HWND shownMenu()
{
    HWND menu = FindWindowW(L"#32768", nullptr);
    return menu && IsWindowVisible(menu) ? menu : nullptr;
}

// An item of an open popup menu is pressed by its Name from inside the
// menu's tracking loop; a name the menu does not show is not pressed.
TEST_F(WindowStepsMenu, PopupMenuItemPressedByName)
{
    form->setCaption(L"Window steps form");
    auto* menu = new vcl::TPopupMenu(form.get());
    std::vector<std::wstring> clicked;
    for (const wchar_t* name : {L"itemFirst", L"itemSecond"}) {
        auto* item = new vcl::TMenuItem();
        item->Name = name;
        item->setCaption(std::wstring(name) + L" caption");
        item->OnClick = [&clicked, name](vcl::TComponent*) { clicked.push_back(name); };
        menu->Items()->Add(item);
    }
    bool unknownPressed = true;
    runInLoop({[&] {
                   HWND window = steps::findWindow(L"Window steps form");
                   ASSERT_NE(window, nullptr);
                   unknownPressed = steps::press(window, L"itemThird");
                   EXPECT_TRUE(steps::press(window, L"itemSecond"));
               },
               StepUntil("the pressed item to close the menu", [] { return !shownMenu(); }, [] { EndMenu(); })});
    POINT at = form->ClientToScreen(POINT{20, 20});
    menu->Popup(at.x, at.y);
    stopSteps();
    EXPECT_FALSE(unknownPressed);
    EXPECT_EQ(clicked, std::vector<std::wstring>{L"itemSecond"});
}

// The window's own pack menus draw their items themselves: an open one tells
// the form where its named items are, so a script presses them by Name too.
TEST_F(WindowStepsMenu, PackMenuItemPressedByName)
{
    form->setCaption(L"Window steps form");
    auto* manager = new TdxBarManager(form.get());
    auto* menu = new TdxRibbonPopupMenu(form.get());
    menu->setBarManager(manager);
    std::vector<std::wstring> clicked;
    for (const wchar_t* name : {L"buttonFirst", L"buttonSecond"}) {
        auto* button = new TdxBarButton(manager);
        button->Name = name;
        button->Caption = std::wstring(name) + L" caption";
        button->OnClick = [&clicked, name](vcl::TComponent*) { clicked.push_back(name); };
        menu->ItemLinks.Add(button);
    }
    HWND window = steps::findWindow(L"Window steps form");
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(steps::press(window, L"buttonSecond")) << "a closed menu shows no item";
    const POINT at = form->ClientToScreen(POINT{20, 20});
    menu->Popup(at.x, at.y);
    testing_controls::pumpMessages();
    ASSERT_FALSE(menu->openWindows().empty());
    EXPECT_FALSE(steps::press(window, L"buttonThird"));
    EXPECT_TRUE(steps::press(window, L"buttonSecond"));
    testing_controls::pumpMessages();
    EXPECT_EQ(clicked, std::vector<std::wstring>{L"buttonSecond"});
    EXPECT_TRUE(menu->openWindows().empty()) << "a plain button closes its menu";
}

// A plugin window moved beside the host window is in the host's screenshot
// whole, not cut at the host window's edge; where no window is, a plain
// background shows.
class WindowStepsScreenshot : public GdiplusTest {};

TEST_F(WindowStepsScreenshot, TakesInTheWindowsThatReachPastTheHost)
{
    // Windows of one colour each, painted by their class's background.
    auto filled = [](const wchar_t* name, COLORREF colour) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = CreateSolidBrush(colour);
        wc.lpszClassName = name;
        RegisterClassW(&wc);
        return name;
    };
    HWND host = CreateWindowExW(0, filled(L"ScreenshotHost", RGB(0, 0, 255)), L"host", WS_POPUP | WS_VISIBLE, 100,
                                100, 300, 200, nullptr, nullptr, nullptr, nullptr);
    HWND beside = CreateWindowExW(0, filled(L"ScreenshotBeside", RGB(255, 0, 0)), L"", WS_POPUP | WS_VISIBLE, 350,
                                  150, 200, 100, host, nullptr, nullptr, nullptr);
    testing_controls::pumpMessages();
    TempFolder folder;
    const std::wstring path = folder.file(L"both.png");
    ASSERT_TRUE(steps::captureWithWindowsOver(host, path, false));
    DestroyWindow(beside);
    DestroyWindow(host);
    const std::string bytes = readBytes(path);
    const auto png = png::PngImage::fromBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width(), 450) << "from the host's left to the right of the window beside it";
    EXPECT_EQ(png->height(), 200);
    const std::vector<uint32_t> pixels = png->premultipliedPixels();
    auto rgb = [&](int x, int y) { return pixels.at(static_cast<size_t>(y * png->width() + x)) & 0xffffffu; };
    EXPECT_EQ(rgb(20, 20), 0x0000ffu) << "the host";
    EXPECT_EQ(rgb(280, 100), 0xff0000u) << "the window over the host";
    EXPECT_EQ(rgb(400, 100), 0xff0000u) << "the window past the host's right edge";
    const COLORREF background = GetSysColor(COLOR_APPWORKSPACE);
    EXPECT_EQ(rgb(400, 20), (uint32_t(GetRValue(background)) << 16) | (GetGValue(background) << 8) | GetBValue(background))
        << "above the window beside, outside the host";
}

} // namespace
