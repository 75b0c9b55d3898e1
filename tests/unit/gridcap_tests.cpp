// The grid capability of the library's editors while no grid is bound.
#include "controls/Gridcap.h"

#include <gtest/gtest.h>

TEST(GridCapability, UnboundItTakesNoKeyButSwallowsEnterAndClearsTheExitKey)
{
    KS_grid_capability capability(nullptr);
    EXPECT_FALSE(capability.bound());
    for (WORD key : {WORD{VK_TAB}, WORD{VK_RETURN}, WORD{VK_ESCAPE}, WORD{VK_UP}, WORD{VK_DOWN}, WORD{'A'}}) {
        // Set again for each key, so each one has to clear it by itself.
        capability.exitKey = 99;
        WORD k = key;
        EXPECT_FALSE(capability.key_down(k, 0)) << key;
        EXPECT_EQ(k, key) << "the key stays the control's";
        EXPECT_EQ(capability.exitKey, 0) << key;
    }
    for (bool beep : {false, true}) {
        // A static switch, put back to false after the loop. In both settings Enter becomes 0,
        // which swallows it, although key_press returns false; other characters pass unchanged.
        KS_grid_capability::BeepOnEnter = beep;
        wchar_t enter = L'\r';
        wchar_t letter = L'a';
        EXPECT_FALSE(capability.key_press(enter));
        EXPECT_FALSE(capability.key_press(letter));
        EXPECT_EQ(enter, 0);
        EXPECT_EQ(letter, L'a');
    }
    KS_grid_capability::BeepOnEnter = false;
    capability.exitKey = VK_TAB;
    capability.do_exit();
    EXPECT_EQ(capability.exitKey, 0);
}
