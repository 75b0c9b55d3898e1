#include "controls/Gridcap.h"

bool KS_grid_capability::BeepOnEnter = false;

bool KS_grid_capability::key_down(WORD&, vcl::TShiftState)
{
    exitKey = 0;
    return false;
}

bool KS_grid_capability::key_press(wchar_t& key)
{
    if (key == L'\r') {
        key = 0;
        if (BeepOnEnter)
            MessageBeep(0);
    }
    return false;
}

void KS_grid_capability::do_exit() { exitKey = 0; }
