#include "controls/Gridcap.h"

#include "controls/Ks_editors_grid.h"
#include "controls/Ks_multi_edit.h"
#include "platform/vcl/Std_controls.h"

#include <utility>

bool KS_grid_capability::BeepOnEnter = false;

KS_grid_capability::~KS_grid_capability()
{
    // The control is mostly gone by now: the grid only forgets it.
    if (KS_editors_grid* bound = std::exchange(grid, nullptr))
        bound->forgetEditor(control);
}

void KS_grid_capability::set_grid(KS_editors_grid* value)
{
    grid = value;
    if (!grid || !control)
        return;
    if (dynamic_cast<vcl::TComboBox*>(control))
        control->setParent(grid->Parent());
    else
        control->setParent(grid);
    remove_Ctl3D(control);
    if (auto* memo = dynamic_cast<KS_multi_edit*>(control))
        memo->dropScrollBars();
    control->TabStop = false;
}

void KS_grid_capability::remove_Ctl3D(vcl::TWinControl* control)
{
    // Every edit a grid hosts, the memo included, is a custom edit.
    if (auto* edit = dynamic_cast<vcl::TCustomEdit*>(control))
        edit->setCtl3D(false);
}

bool KS_grid_capability::key_down(WORD& key, vcl::TShiftState shift)
{
    const bool exits = key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE || key == VK_UP || key == VK_DOWN;
    if (!grid || !exits) {
        exitKey = 0;
        return false;
    }
    exitKey = key;
    shiftState = static_cast<uint16_t>(shift);
    // The focus moves once the control's key handling has returned.
    PostMessageW(grid->Handle(), KS_editors_grid::MessageTakeFocus, 0, 0);
    return true;
}

bool KS_grid_capability::key_press(wchar_t& key)
{
    // The character of an exit key already taken never lands in the text.
    if ((exitKey == VK_TAB && key == L'\t') || (exitKey == VK_ESCAPE && key == 0x1B)) {
        key = 0;
        return false;
    }
    if (key == L'\r') {
        key = 0;
        if (BeepOnEnter)
            MessageBeep(0);
    }
    return false;
}

void KS_grid_capability::do_exit()
{
    const uint16_t key = std::exchange(exitKey, 0);
    if (!grid)
        return;
    KS_editors_grid* bound = grid;
    // The grid's exit handlers may free the grid, and with it this editor.
    const AliveToken::Watch gridAlive = bound->aliveWatch();
    const vcl::TShiftState shift = shiftState;
    const int edited = bound->Row();
    control->Hide();
    if (!gridAlive)
        return;
    bound->lastPressedKey = key;
    bound->editor_exit();
    if (!gridAlive)
        return;
    // The edited row gives back what the editor grew it by, also when the
    // exit key moved on to another row.
    bound->UpdateRowHeight(edited, false);
    if (bound->Row() != edited)
        bound->UpdateRowHeight(bound->Row(), false);
    if (key == VK_UP || key == VK_DOWN) {
        WORD arrow = key;
        bound->replayKey(arrow, shift);
    }
}

void KS_grid_capability::runExit(const std::function<void()>& exit)
{
    if (!grid)
        return exit();
    // The exit may free the grid or the control; either tells the other.
    struct ExitOver {
        KS_editors_grid* grid;
        vcl::TWinControl* control;
        AliveToken::Watch gridAlive;
        ~ExitOver()
        {
            if (gridAlive)
                grid->exitOver(control);
        }
    } over{grid, control, grid->aliveWatch()};
    grid->exitBegins(control);
    exit();
}

bool KS_grid_capability::edits() const { return grid && grid->editsWith(control); }
