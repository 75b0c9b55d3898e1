// The part of every library edit and combo box through which an editors
// grid hosts it as an in-cell editor. Unbound (no grid) it leaves the
// control's keys alone, except that Enter never reaches it as a character.
#pragma once

#include "platform/vcl/Controls.h"

#include <cstdint>

class KS_editors_grid;

class KS_grid_capability {
public:
    explicit KS_grid_capability(vcl::TWinControl* control) : control(control) {}

    // The system beep sounds when Enter is swallowed.
    static bool BeepOnEnter;

    void set_grid(KS_editors_grid* value) { grid = value; }
    KS_editors_grid* get_grid() const { return grid; }
    bool bound() const { return grid != nullptr; }

    // True when the key ends the editing in the grid.
    bool key_down(WORD& key, vcl::TShiftState shift);
    // Enter becomes 0; always false.
    bool key_press(wchar_t& key);
    // The control lost the focus.
    void do_exit();

    KS_editors_grid* grid = nullptr;
    vcl::TWinControl* control;
    uint16_t exitKey = 0;
    uint16_t shiftState = 0;
};
