// The part of every library edit and combo box through which an editors
// grid hosts it as an in-cell editor: it binds the control to the grid,
// turns the control's exit keys into grid moves and ends the editing when
// the control loses the focus. Unbound (no grid) it leaves the control's
// keys alone, except that Enter never reaches it as a character.
#pragma once

#include "platform/vcl/Controls.h"

#include <cstdint>
#include <functional>
#include <utility>

class KS_editors_grid;

class KS_grid_capability {
public:
    explicit KS_grid_capability(vcl::TWinControl* control) : control(control) {}
    ~KS_grid_capability();
    KS_grid_capability(const KS_grid_capability&) = delete;
    KS_grid_capability& operator=(const KS_grid_capability&) = delete;

    // The system beep sounds when Enter is swallowed.
    static bool BeepOnEnter;

    // Null unbinds. Bound, the control lives on the grid (a combo box on the
    // grid's parent, so that its list can drop below the cell), flat, without
    // scroll bars and out of the tab order.
    void set_grid(KS_editors_grid* value);
    KS_editors_grid* get_grid() const { return grid; }
    bool bound() const { return grid != nullptr; }
    static void remove_Ctl3D(vcl::TWinControl* control);

    // True when the key ends the editing in the grid: the key is kept and
    // the grid is asked, by a posted message, to take the focus back.
    bool key_down(WORD& key, vcl::TShiftState shift);
    // The dialog codes a bound control adds to its own, so that its exit
    // keys reach its key handling instead of moving the form's focus.
    UINT dialog_code() const { return grid ? DLGC_WANTTAB | DLGC_WANTARROWS | DLGC_WANTALLKEYS : 0; }
    // Enter becomes 0, and so does the character of an exit key just
    // taken (a Tab would land in the text); always false.
    bool key_press(wchar_t& key);
    // The control lost the focus: the grid ends the editing, moves on by
    // the exit key and fits the row; Up and Down then move the grid's row.
    void do_exit();
    // Runs the control's exit (its event, and do_exit when it is allowed)
    // with its grid told: until the exit is over the grid knows that the
    // editor it opened is being left, and opens it nowhere meanwhile.
    void runExit(const std::function<void()>& exit);
    // The grid opened the control and its exit has not run to its end.
    bool edits() const;
    // Runs `step` with the control's exit event detached, so that the exit
    // it causes hands the owner nothing: the one way an edit ends without
    // its exit, whether the control or its grid ends it. The event is back
    // afterwards unless the step freed the control.
    template <class Step>
    void withoutExitEvent(Step step);

    KS_editors_grid* grid = nullptr;
    vcl::TWinControl* control;
    uint16_t exitKey = 0;
    uint16_t shiftState = 0;
};

// A control that carries a grid capability, so that an editors grid can
// host it. The library's edits, memo and combo box are such controls.
class KS_grid_editor {
public:
    using ExitEvent = std::function<void(vcl::TComponent* sender, bool& allow)>;

    virtual KS_grid_capability& grid_capability() = 0;
    // The event the control's exit hands its text to its owner by; null
    // for a control without one.
    virtual ExitEvent* exitEvent() { return nullptr; }

protected:
    ~KS_grid_editor() = default;
};

template <class Step>
void KS_grid_capability::withoutExitEvent(Step step)
{
    auto* editor = dynamic_cast<KS_grid_editor*>(control);
    KS_grid_editor::ExitEvent* slot = editor ? editor->exitEvent() : nullptr;
    KS_grid_editor::ExitEvent detached = slot ? std::exchange(*slot, nullptr) : nullptr;
    const AliveToken::Watch alive = control->aliveWatch(); // the step may free the control
    try {
        step();
    } catch (...) {
        if (alive && slot)
            *slot = std::move(detached);
        throw;
    }
    if (alive && slot)
        *slot = std::move(detached);
}
