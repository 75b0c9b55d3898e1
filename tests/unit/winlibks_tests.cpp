/*
 * These tests pin down how insert and overwrite mode is announced and spread. An Insert key press
 * goes through forwardInsertKey to the application's message hook, which may take it, and
 * setInsertModeAll walks a tree of controls and switches the library's own edits. The hook is
 * global state, so a guard object installs it and removes it again at the end of its scope.
 */
#include "base/Winlibks.h"
#include "controls/Ks_combo.h"
#include "controls/Ks_line_edit.h"
#include "controls/Ks_multi_edit.h"

#include <gtest/gtest.h>

namespace {

// Installs a hook that records what it was offered and takes it when told.
struct HookGuard {
    // The hook captures this, so the guard has to stay at one address while installed. Its
    // destructor clears the hook before offered is destroyed.
    explicit HookGuard(bool take)
    {
        vcl::Application.OnMessage = [this, take](MSG& m, bool& handled) {
            offered.push_back(m);
            handled = take;
        };
    }
    ~HookGuard() { vcl::Application.OnMessage = nullptr; }
    std::vector<MSG> offered;
};

} // namespace

TEST(InsertKey, OnlyAPlainInsertKeyReachesTheHook)
{
    const struct {
        uint16_t key;
        vcl::TShiftState shift;
        bool offered;
    } cases[] = {
        {VK_INSERT, 0, true},
        {VK_INSERT, vcl::ssShift, false},
        {VK_INSERT, vcl::ssAlt, false},
        {VK_INSERT, vcl::ssCtrl, false},
        {VK_SUBTRACT, 0, false},
    };
    for (const auto& c : cases) {
        HookGuard hook(true);
        // A copy is passed because forwardInsertKey changes the key, setting it to 0 when the hook
        // takes it.
        uint16_t key = c.key;
        EXPECT_EQ(forwardInsertKey(true, key, c.shift), c.offered) << c.key << "/" << c.shift;
        EXPECT_EQ(hook.offered.size(), c.offered ? 1u : 0u);
        EXPECT_EQ(key, c.offered ? 0 : c.key) << "a taken key is cleared, any other stays";
    }
}

TEST(InsertKey, TheHookLearnsTheModeAndMayDecline)
{
    {
        HookGuard hook(true);
        uint16_t key = VK_INSERT;
        forwardInsertKey(false, key, 0);
        // The key is set again because the first call was taken and left it at 0; otherwise
        // nothing would be offered here.
        forwardInsertKey(true, key = VK_INSERT, 0);
        ASSERT_EQ(hook.offered.size(), 2u);
        EXPECT_EQ(hook.offered[0].message, kInsertKeyMessage);
        EXPECT_EQ(hook.offered[0].lParam, 1) << "overwriting";
        EXPECT_EQ(hook.offered[1].lParam, 0) << "inserting";
        EXPECT_EQ(hook.offered[0].wParam, 0u);
    }
    {
        HookGuard hook(false);
        uint16_t key = VK_INSERT;
        EXPECT_FALSE(forwardInsertKey(true, key, 0));
        EXPECT_EQ(key, VK_INSERT);
    }
    // Both guards have gone out of scope, so OnMessage is null from here on.
    uint16_t key = VK_INSERT;
    EXPECT_FALSE(forwardInsertKey(true, key, 0)) << "without a hook nothing happens";
    EXPECT_EQ(key, VK_INSERT);
}

TEST(InsertMode, ReachesEveryLibraryEditBelowAControl)
{
    vcl::TForm form;
    // Every control is constructed with the form, but setParent decides what a walk reaches: edit
    // sits directly on the form, the others under the panel.
    auto* panel = new vcl::TWinControl(&form);
    panel->setParent(&form);
    auto* edit = new KS_standard_edit(&form);
    edit->setParent(&form);
    auto* nestedMemo = new KS_multi_edit(&form);
    nestedMemo->setParent(panel);
    auto* nestedCombo = new KS_combo(&form);
    nestedCombo->setParent(panel);
    auto* plain = new vcl::TComboBox(&form);
    plain->setParent(panel);

    setInsertModeAll(&form, false);
    EXPECT_FALSE(edit->insert_mode());
    EXPECT_FALSE(nestedMemo->insert_mode());
    EXPECT_FALSE(nestedCombo->insert_mode());
    setInsertModeAll(panel, true);
    EXPECT_FALSE(edit->insert_mode()) << "only what lies below the control given";
    EXPECT_TRUE(nestedMemo->insert_mode());
    EXPECT_TRUE(nestedCombo->insert_mode());
    // A null control is accepted; the check is simply that the call returns.
    setInsertModeAll(nullptr, true);
}
