// Actions on real windows: shortcuts through the form's key path, and the
// buttons and menu items linked to an action.
#include "Control_fixture.h"

#include "controls/Ks_custom_button.h"
#include "platform/dx/Dx_controls.h"
#include "platform/vcl/Std_controls.h"

using namespace vcl;
using testing_controls::ControlTest;
using testing_controls::HeldKeys;
using testing_controls::pressKey;
using testing_controls::pumpMessages;

namespace {

// Packs client coordinates as mouse messages carry them, x in the low word and y in the high word.
LPARAM at(int x, int y) { return MAKELPARAM(x, y); }

} // namespace

class ActionTest : public ControlTest {};

TEST_F(ActionTest, ShortCutRunsAnEnabledActionOnceAndPassesOnWhenDisabled)
{
    auto* edit = add<TCustomEdit>(nullptr, {10, 10, 100, 21});
    auto* list = new TActionList(form.get());
    // From here on, add names the action and hides the fixture's add<>() helper, so controls have
    // to be created above this line.
    auto* add = new TAction(form.get());
    add->setActionList(list);
    // A shortcut is the key code combined with modifier flags, so the plain D key does not match
    // this one.
    add->setShortCut(scCtrl | 'D');
    auto* remove = new TAction(form.get());
    remove->setActionList(list);
    remove->setShortCut(VK_DELETE);
    int adds = 0;
    int removes = 0;
    add->OnExecute = [&](TComponent* sender) {
        EXPECT_EQ(sender, add);
        ++adds;
    };
    remove->OnExecute = [&](TComponent*) { ++removes; };
    std::vector<WORD> editKeys;
    edit->OnKeyDown = [&](TComponent*, WORD& key, TShiftState) { editKeys.push_back(key); };
    form->Handle();
    ASSERT_TRUE(edit->SetFocus());

    {
        // Ctrl counts as held until the block ends, which is why the next key press arrives
        // without it.
        HeldKeys ctrl{VK_CONTROL};
        pressKey(edit, 'D');
    }
    pressKey(edit, 'D'); // without Ctrl: not the shortcut
    pressKey(edit, VK_DELETE);
    EXPECT_EQ(adds, 1);
    EXPECT_EQ(removes, 1);
    EXPECT_EQ(editKeys, std::vector<WORD>{'D'}) << "a shortcut that ran never reaches the control";

    add->setEnabled(false);
    remove->setEnabled(false);
    // Cleared so that the second round shows only the keys that get past the disabled actions.
    editKeys.clear();
    {
        HeldKeys ctrl{VK_CONTROL};
        pressKey(edit, 'D');
    }
    pressKey(edit, VK_DELETE);
    EXPECT_EQ(adds, 1);
    EXPECT_EQ(removes, 1);
    EXPECT_EQ(editKeys, (std::vector<WORD>{'D', VK_DELETE})) << "a disabled action leaves the key to the control";

    // An action that left its list, or whose list is gone, has no shortcut.
    add->setEnabled(true);
    // Both actions are enabled again, so the only reason left for them not to run is the missing
    // list: one is taken out of it, the other loses it when the list is deleted.
    add->setActionList(nullptr);
    remove->setEnabled(true);
    delete list;
    EXPECT_EQ(remove->ActionList(), nullptr);
    {
        HeldKeys ctrl{VK_CONTROL};
        pressKey(edit, 'D');
    }
    pressKey(edit, VK_DELETE);
    EXPECT_EQ(adds, 1);
    EXPECT_EQ(removes, 1);
}

TEST_F(ActionTest, ActionShortCutComesAfterOnShortCutAndBeforeMenuItems)
{
    auto* edit = add<TCustomEdit>(nullptr, {10, 10, 100, 21});
    auto* list = new TActionList(form.get());
    auto* action = new TAction(form.get());
    action->setActionList(list);
    action->setShortCut(scCtrl | 'K');
    std::vector<std::wstring> order;
    action->OnExecute = [&](TComponent*) { order.push_back(L"action"); };
    TPopupMenu menu(form.get());
    auto* item = new TMenuItem(form.get());
    item->ShortCut = scCtrl | 'K';
    item->OnClick = [&](TComponent*) { order.push_back(L"menu"); };
    menu.Items()->Add(item);
    form->setPopupMenu(&menu);
    // While this is true the form's handler claims the key and nothing after it is asked.
    bool take = true;
    form->OnShortCut = [&](WORD, TShiftState, bool& handled) {
        order.push_back(L"form");
        handled = take;
    };
    form->Handle();
    ASSERT_TRUE(edit->SetFocus());
    HeldKeys ctrl{VK_CONTROL};
    pressKey(edit, 'K');
    take = false;
    pressKey(edit, 'K');
    action->setEnabled(false);
    pressKey(edit, 'K');
    // Three key presses, read in turn: the form takes the first; it declines the second, which the
    // action runs, so the menu is not reached; with the action disabled the third goes on to the
    // menu item.
    EXPECT_EQ(order, (std::vector<std::wstring>{L"form", L"form", L"action", L"form", L"menu"}));
}

TEST_F(ActionTest, LinkedButtonAndMenuItemsFollowTheActionAndRunIt)
{
    auto* action = new TAction(form.get());
    action->setCaption(L"Add");
    action->setHint(L"Adds one");
    action->setImageIndex(2);
    action->setShortCut(VK_INSERT);
    int runs = 0;
    action->OnExecute = [&](TComponent*) { ++runs; };
    auto* button = add<KS_custom_button>(nullptr, {20, 30, 60, 24});
    int buttonClicks = 0;
    button->OnClick = [&](TComponent*) { ++buttonClicks; };
    // OnClick is already set at this point; linking the action takes precedence over it without
    // removing it, as the last click of the test shows.
    button->setAction(action);
    TMenuItem item(form.get());
    item.setAction(action);
    TdxBarButton bar(form.get());
    bar.setAction(action);

    // Taken at linking.
    EXPECT_EQ(button->Caption(), L"Add");
    EXPECT_EQ(button->Hint(), L"Adds one");
    EXPECT_EQ(button->ImageIndex(), 2);
    EXPECT_EQ(item.Caption(), L"Add");
    EXPECT_EQ(item.ShortCut, VK_INSERT);
    EXPECT_EQ(item.ImageIndex, 2);
    EXPECT_EQ(bar.Caption, L"Add");
    EXPECT_EQ(bar.Hint, L"Adds one");

    // Followed after each change.
    action->setCaption(L"New");
    action->setHint(L"Makes one");
    action->setImageIndex(5);
    action->setEnabled(false);
    // Gathers the five values in one shape, because the button offers them as methods while the
    // menu item and the bar button keep most of them as fields.
    struct Shown {
        std::wstring caption, hint;
        int image;
        bool enabled, visible;
    };
    auto check = [](const Shown& shown, const Shown& expected, const char* who) {
        EXPECT_EQ(shown.caption, expected.caption) << who;
        EXPECT_EQ(shown.hint, expected.hint) << who;
        EXPECT_EQ(shown.image, expected.image) << who;
        EXPECT_EQ(shown.enabled, expected.enabled) << who;
        EXPECT_EQ(shown.visible, expected.visible) << who;
    };
    const Shown expected{L"New", L"Makes one", 5, false, true};
    check({button->Caption(), button->Hint(), button->ImageIndex(), button->Enabled(), button->Visible()}, expected,
          "button");
    check({item.Caption(), item.Hint(), item.ImageIndex, item.Enabled, item.Visible}, expected, "menu item");
    check({bar.Caption, bar.Hint, bar.ImageIndex, bar.Enabled, bar.Visible}, expected, "bar button");

    // A click on the button runs the action, not OnClick; disabled, nothing.
    HWND w = form->Handle();
    auto press = [&] {
        // The mouse messages go to the form's window, which passes them to the button under the
        // point. 40,40 lies inside the button, which starts at 20,30 and is 60 wide and 24 high.
        SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, at(40, 40));
        SendMessageW(w, WM_LBUTTONUP, 0, at(40, 40));
    };
    press();
    item.Click();
    bar.Click();
    // The action is still disabled from the change above, so none of the three clicks may run it.
    EXPECT_EQ(runs, 0);
    action->setEnabled(true);
    EXPECT_TRUE(button->Enabled());
    press();
    item.Click();
    bar.Click();
    // One run for each of the button, the menu item and the bar button.
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(buttonClicks, 0);

    action->setVisible(false);
    EXPECT_FALSE(button->Visible());
    EXPECT_FALSE(item.Visible);
    EXPECT_FALSE(bar.Visible);

    // Unlinked or with the action gone, the button is on its own again.
    button->setAction(nullptr);
    action->setCaption(L"Other");
    // The unlinked button keeps the last caption it took over and no longer follows later changes.
    EXPECT_EQ(button->Caption(), L"New");
    // The menu item and the bar button are still linked, so deleting the action has to clear their
    // pointers before they are clicked below.
    delete action;
    EXPECT_EQ(item.Action(), nullptr);
    EXPECT_EQ(bar.Action(), nullptr);
    item.Click();
    bar.Click();
    // The button was hidden along with the action and unlinking did not show it again, so it must
    // be made visible for the press to reach it.
    button->setVisible(true);
    press();
    EXPECT_EQ(runs, 3);
    // With no action in the way, the button's own OnClick runs for the first time.
    EXPECT_EQ(buttonClicks, 1);
}
