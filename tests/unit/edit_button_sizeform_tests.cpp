// The edit button's faces and shared theme handles; the resizable dialog base.
#include "Control_fixture.h"

#include "base/Ks_localization.h"
#include "controls/Ks_edit_button.h"
#include "controls/Ks_line_edit.h"
#include "controls/Sizeform.h"
#include "platform/vcl/Std_controls.h"

#include <map>
#include <vector>

using namespace vcl;
using testing_controls::ControlTest;
using testing_controls::pumpMessages;

namespace {

// A theme library of our own: records opens, closes and each drawn part.
struct FakeTheme {
    // The records are static because the theme functions are called through plain pointers that
    // carry no object. They therefore outlive a test, and reset() has to empty them before each
    // new count.
    static inline int opened = 0;
    static inline int closed = 0;
    static inline std::vector<std::pair<int, int>> drawn; // (part, state)
    static inline std::vector<std::wstring> classes;
    static inline std::vector<RECT> rects;

    static HTHEME WINAPI open(HWND, LPCWSTR name)
    {
        classes.push_back(name);
        // The handle is only the running count of opens, so the first is 1 and the second 2: never
        // null, distinct, and not to be read through.
        return reinterpret_cast<HTHEME>(static_cast<intptr_t>(++opened));
    }
    static HRESULT WINAPI close(HTHEME)
    {
        ++closed;
        return S_OK;
    }
    static HRESULT WINAPI draw(HTHEME, HDC, int part, int state, const RECT* r, const RECT*)
    {
        drawn.emplace_back(part, state);
        rects.push_back(*r);
        return S_OK;
    }
    // Stands in for loading the theme library: it fills the function table with the fakes and
    // reports success. The module stays null because nothing was loaded that would need freeing.
    static bool load(KS_theme_functions& f, HMODULE& library)
    {
        library = nullptr;
        f.OpenThemeData = &open;
        f.CloseThemeData = &close;
        f.DrawThemeBackground = &draw;
        return true;
    }
    // Reports that there is no theme library and leaves the function table untouched, which sends
    // the buttons to their classic faces.
    static bool none(KS_theme_functions&, HMODULE& library)
    {
        library = nullptr;
        return false;
    }
    static void reset()
    {
        opened = closed = 0;
        drawn.clear();
        classes.clear();
        rects.clear();
    }
};

// Swaps the static theme loader for one scope. Restoring it in the destructor also covers an
// ASSERT that returns early from the test, so the next test does not inherit a fake.
class LoaderScope {
public:
    explicit LoaderScope(KS_edit_button::ThemeLoader loader) : m_saved(KS_edit_button::themeLoader)
    {
        KS_edit_button::themeLoader = loader;
        FakeTheme::reset();
    }
    ~LoaderScope() { KS_edit_button::themeLoader = m_saved; }

private:
    KS_edit_button::ThemeLoader m_saved;
};

} // namespace

class EditButtonTest : public ControlTest {};

TEST_F(EditButtonTest, ThemeHandlesOpenWithTheFirstAndCloseWithTheLastInAnyOrder)
{
    LoaderScope scope(&FakeTheme::load);
    // Two passes, one for each order of deletion: the shared handles must depend on how many
    // buttons live, not on which one opened them.
    for (bool firstDiesFirst : {true, false}) {
        FakeTheme::reset();
        auto* first = new KS_edit_button(form.get());
        auto* second = new KS_edit_button(form.get());
        // Two buttons make two opens, not four: one handle for each theme class, shared by both
        // buttons.
        EXPECT_EQ(FakeTheme::opened, 2);
        EXPECT_EQ(FakeTheme::classes, (std::vector<std::wstring>{L"combobox", L"button"}));
        EXPECT_TRUE(first->IsVisualStylesEnabled());
        delete (firstDiesFirst ? first : second);
        // The remaining button still paints with the shared handles, so nothing may be closed yet.
        EXPECT_EQ(FakeTheme::closed, 0);
        delete (firstDiesFirst ? second : first);
        EXPECT_EQ(FakeTheme::closed, 2);
        EXPECT_FALSE(KS_edit_button::get_visual_styles_enabled());
    }
}

TEST_F(EditButtonTest, ThemedFacesByTypeAndState)
{
    LoaderScope scope(&FakeTheme::load);
    auto* button = new KS_edit_button(form.get());
    button->setBounds(10, 10, 18, 21);
    struct Case {
        EDIT_BUTTON_type type;
        bool down;
        bool enabled;
        int state;
    };
    // In each case the last number is the state expected to reach the draw call. The final row is
    // both pressed and disabled and expects 4, so disabled wins over pressed.
    const Case cases[] = {{EBT_COMBO, false, true, 1}, {EBT_COMBO, true, true, 3}, {EBT_COMBO, false, false, 4},
                          {EBT_IMAGE, false, true, 1}, {EBT_IMAGE, true, false, 4}};
    for (const Case& c : cases) {
        FakeTheme::drawn.clear();
        FakeTheme::rects.clear();
        button->set_type(c.type);
        button->Down = c.down;
        button->setEnabled(c.enabled);
        testing_controls::Rendered shot(form->Handle(), 100, 100);
        // An ASSERT, because the lines below read element 0 of both records.
        ASSERT_EQ(FakeTheme::drawn.size(), 1u);
        EXPECT_EQ(FakeTheme::drawn[0], std::make_pair(1, c.state));
        // The combo face fills the 18 by 21 button exactly. The image face is drawn one pixel
        // beyond it at the left, top and bottom but not at the right, giving -1, -1, 18, 22.
        const RECT expected = c.type == EBT_COMBO ? RECT{0, 0, 18, 21} : RECT{-1, -1, 18, 22};
        EXPECT_TRUE(EqualRect(&FakeTheme::rects[0], &expected));
    }
    // Deleted inside the scope, so the last button closes the fake handles before the loader is
    // put back.
    delete button;
}

TEST_F(EditButtonTest, ClassicFacesWithoutTheThemeLibraryAndTheHint)
{
    LoaderScope scope(&FakeTheme::none);
    auto* button = new KS_edit_button(form.get());
    button->setBounds(10, 10, 18, 21);
    EXPECT_FALSE(button->IsVisualStylesEnabled());
    EXPECT_EQ(button->Hint(), getLibraryText(49) + L" (F4)");
    // The classic drop-down face shows its dark arrow in the middle; the
    // disabled one does not.
    auto darkInMiddle = [&] {
        // Renders afresh at each call, so the same lambda measures the button before and after it
        // is disabled.
        testing_controls::Rendered shot(form->Handle(), 100, 100);
        int dark = 0;
        // The button covers x 10 to 27 and y 10 to 30. Scanning x 13 to 24 and y 14 to 27 leaves
        // out three or four pixels on each side, so dark border lines do not count as the arrow.
        for (int y = 14; y < 28; ++y)
            for (int x = 13; x < 25; ++x)
                if (shot.at(x, y) == 0)
                    ++dark;
        return dark;
    };
    EXPECT_GT(darkInMiddle(), 0);
    button->setEnabled(false);
    EXPECT_EQ(darkInMiddle(), 0);
    button->set_type(EBT_IMAGE);
    button->setHint(L"own");
    // Setting the type once more must not replace a hint the owner has given.
    button->set_type(EBT_IMAGE);
    EXPECT_EQ(button->Hint(), L"own");
}

TEST_F(EditButtonTest, PressedImageMovesOnePixelAndAListThatDiesIsForgotten)
{
    LoaderScope scope(&FakeTheme::none);
    auto* images = new TImageList(nullptr);
    images->Width = 4;
    images->Height = 4;
    // Sixteen opaque red pixels, one 4 by 4 image. The list takes ARGB, while the rendered colour
    // has red in its low byte, hence 0x0000FF below.
    const std::vector<uint32_t> red(16, 0xFFFF0000u);
    images->addPremultiplied(red.data(), 4, 4);
    auto* button = new KS_edit_button(form.get());
    button->setBounds(10, 10, 18, 20);
    button->set_type(EBT_IMAGE);
    button->set_images(images);
    {
        testing_controls::Rendered shot(form->Handle(), 100, 100);
        // Centred in 18 by 20, the image starts at (18 - 4) / 2 = 7 and (20 - 4) / 2 = 8 and
        // covers 7 to 10 by 8 to 11. Pressed, it covers 8 to 11 by 9 to 12. Each of the two probes
        // is therefore red in just one of the states.
        EXPECT_EQ(shot.colour(10 + 7, 10 + 8), 0x0000FFu);
        EXPECT_NE(shot.colour(10 + 11, 10 + 12), 0x0000FFu);
    }
    button->Down = true;
    {
        testing_controls::Rendered shot(form->Handle(), 100, 100);
        EXPECT_NE(shot.colour(10 + 7, 10 + 8), 0x0000FFu);
        EXPECT_EQ(shot.colour(10 + 11, 10 + 12), 0x0000FFu);
    }
    // The list dies before the button that uses it; the button must drop its pointer, or the next
    // painting would read freed memory.
    delete images;
    EXPECT_EQ(button->Images(), nullptr);
    testing_controls::Rendered shot(form->Handle(), 100, 100); // no crash
}

// ---- TSizeForm

class SizeFormTest : public ::testing::Test {
protected:
    // The hook and the flag are shared by all forms and would leak into the next test. The hook
    // goes first, because its lambda refers to locals of the finished test and pumping could still
    // call it.
    void TearDown() override
    {
        Application.OnMessage = nullptr;
        TSizeForm::sizeMoveActive = false;
        pumpMessages();
    }
};

TEST_F(SizeFormTest, SizingKeepsTheMinimumClientWidthAtTheDraggedEdge)
{
    std::unique_ptr<TSizeForm> form(create<TSizeForm>());
    form->Position = poDesigned;
    form->setBounds(100, 100, 500, 400);
    form->MinClientWidth = 300;
    form->MinClientHeight = 200;
    HWND window = form->Handle();
    RECT frame{0, 0, 300, 200};
    // WM_SIZING proposes the outer window rectangle while the minimum is given for the client
    // area, so the expected sizes need the frame of this window's own styles added.
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)));
    const LONG minW = frame.right - frame.left;
    const LONG minH = frame.bottom - frame.top;
    // A proposal too small both ways, from (100, 100) to (200, 150).
    struct Case {
        int edge;
        RECT expected;
    };
    // The edge opposite the dragged one stays put. Dragging the left edge keeps right at 200 and
    // moves left to 200 - minW; the height, not being dragged there, grows downwards from top 100.
    const Case cases[] = {
        {WMSZ_LEFT, {200 - minW, 100, 200, 100 + minH}},        {WMSZ_RIGHT, {100, 100, 100 + minW, 100 + minH}},
        {WMSZ_TOP, {100, 150 - minH, 100 + minW, 150}},         {WMSZ_TOPLEFT, {200 - minW, 150 - minH, 200, 150}},
        {WMSZ_TOPRIGHT, {100, 150 - minH, 100 + minW, 150}},    {WMSZ_BOTTOM, {100, 100, 100 + minW, 100 + minH}},
        {WMSZ_BOTTOMLEFT, {200 - minW, 100, 200, 100 + minH}},  {WMSZ_BOTTOMRIGHT, {100, 100, 100 + minW, 100 + minH}},
    };
    for (const Case& c : cases) {
        // Built anew for each edge, because the handler writes its correction into the rectangle.
        RECT proposed{100, 100, 200, 150};
        SendMessageW(window, WM_SIZING, static_cast<WPARAM>(c.edge), reinterpret_cast<LPARAM>(&proposed));
        EXPECT_TRUE(EqualRect(&proposed, &c.expected)) << "edge " << c.edge;
    }
    // 800 by 700 is above the minimum, so the proposal must come back unchanged.
    RECT large{100, 100, 900, 800};
    SendMessageW(window, WM_SIZING, WMSZ_LEFT, reinterpret_cast<LPARAM>(&large));
    EXPECT_EQ(large.left, 100);
    EXPECT_EQ(large.right, 900);
}

TEST_F(SizeFormTest, TheApplicationHookChoosesTheTypingModeOfNewForms)
{
    struct EditForm : TSizeForm {
        KS_standard_edit* edit;
        EditForm()
        {
            auto* panel = new TWinControl(this);
            panel->setParent(this);
            // The edit sits on a panel and not directly on the form, so the chosen mode has to
            // reach nested controls too.
            edit = new KS_standard_edit(this);
            edit->setParent(panel);
        }
    };
    int asked = 0;
    // 0 asks for overwriting and 1 for inserting; with -1 the hook leaves the message alone, so
    // the preset 1 stands and the form inserts.
    for (LPARAM answer : {LPARAM{0}, LPARAM{1}, LPARAM{-1}}) {
        Application.OnMessage = [&](MSG& message, bool&) {
            if (message.message == TSizeForm::kInsertModeQuery) {
                ++asked;
                EXPECT_EQ(message.lParam, 1);
                if (answer >= 0)
                    message.lParam = answer;
            }
        };
        std::unique_ptr<EditForm> form(create<EditForm>());
        EXPECT_EQ(form->edit->insert_mode(), answer != 0) << answer;
    }
    // One question for each form created, not one for each control on it.
    EXPECT_EQ(asked, 3);
    Application.OnMessage = nullptr;
    std::unique_ptr<EditForm> form(create<EditForm>());
    EXPECT_TRUE(form->edit->insert_mode());
}

TEST_F(SizeFormTest, SafeFocusIntoAHiddenPanelLeavesTheFocus)
{
    std::unique_ptr<TSizeForm> form(create<TSizeForm>());
    form->Position = poDesigned;
    auto* edit = new TCustomEdit(form.get());
    edit->setParent(form.get());
    auto* panel = new TWinControl(form.get());
    panel->setParent(form.get());
    auto* button = new TButton(form.get());
    button->setParent(panel);
    form->Show();
    pumpMessages();
    form->safeFocus(edit);
    EXPECT_EQ(form->ActiveControl(), edit);
    // Only the panel is hidden, the button's own visibility is not touched, so safeFocus has to
    // take the parents into account.
    panel->Hide();
    form->safeFocus(button);
    EXPECT_EQ(form->ActiveControl(), edit);
    panel->Show();
    form->safeFocus(button);
    EXPECT_EQ(form->ActiveControl(), button);
}

TEST_F(SizeFormTest, SizeMoveFlagFollowsTheLoopAndDiesWithItsForm)
{
    std::unique_ptr<TSizeForm> form(create<TSizeForm>());
    std::unique_ptr<TSizeForm> other(create<TSizeForm>());
    SendMessageW(form->Handle(), WM_ENTERSIZEMOVE, 0, 0);
    EXPECT_TRUE(TSizeForm::sizeMoveActive);
    SendMessageW(form->Handle(), WM_EXITSIZEMOVE, 0, 0);
    EXPECT_FALSE(TSizeForm::sizeMoveActive);
    // Enters the loop again without leaving it, so that the form is destroyed in the middle. No
    // WM_EXITSIZEMOVE follows then, and the destruction itself has to clear the flag.
    SendMessageW(form->Handle(), WM_ENTERSIZEMOVE, 0, 0);
    other.reset(); // not in a loop: leaves the flag alone
    EXPECT_TRUE(TSizeForm::sizeMoveActive);
    form.reset();
    EXPECT_FALSE(TSizeForm::sizeMoveActive);
}

TEST_F(SizeFormTest, TheShownHookHearsOfTheFormBeforeOnShow)
{
    // Static, so that the lambdas can reach it without a capture; it is cleared first because it
    // survives a repeated run of the test.
    static std::vector<std::wstring> order;
    order.clear();
    TSizeForm::shownHook = [](TSizeForm*) { order.push_back(L"hook"); };
    std::unique_ptr<TSizeForm> form(create<TSizeForm>());
    form->OnShow = [](TComponent*) { order.push_back(L"show"); };
    form->Show();
    // TearDown does not clear this hook, so it is removed here before other tests show forms.
    TSizeForm::shownHook = nullptr;
    EXPECT_EQ(order, (std::vector<std::wstring>{L"hook", L"show"}));
}
