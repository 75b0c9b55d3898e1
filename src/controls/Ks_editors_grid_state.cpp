// The editors grid's open editor: the one record of whether the current
// cell's edit is closed, shown over the cell or parked while the cell is
// out of view, and every way an edit is parked, brought back and ended.
#include "controls/Ks_editors_grid.h"

#include "controls/Editor_parking.h"
#include "controls/Ks_line_edit.h"
#include "controls/Ks_multi_edit.h"
#include "platform/vcl/Std_controls.h"

#include <utility>

namespace {

bool isModifierKey(WPARAM key) { return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU; }

// The form's focused control is the control or lies inside it.
bool holdsFocus(vcl::TWinControl* control)
{
    vcl::TForm* form = vcl::GetParentForm(control);
    for (vcl::TControl* c = form ? form->ActiveControl() : nullptr; c; c = c->Parent())
        if (c == control)
            return true;
    return false;
}

} // namespace

// ---- The record

vcl::TWinControl* KS_editors_grid::openEditor() { return m_edited; }

vcl::TWinControl* KS_editors_grid::shownEditor()
{
    // One its owner hid is closing: its cell shows the owner's value, not a
    // copy of the editor's text (a long text costs a copy each time).
    vcl::TWinControl* editor = openEditor();
    return editor && !editorParked() && editor->Visible() ? editor : nullptr;
}

void KS_editors_grid::editOpened(vcl::TWinControl* editor)
{
    m_edited = editor;
    m_editState = EditState::shown;
}

void KS_editors_grid::editEnded()
{
    m_edited = nullptr;
    m_editState = EditState::closed;
}

// ---- Over its cell or parked

bool KS_editors_grid::currentCellInView()
{
    vcl::TGridDrawInfo info;
    CalcDrawInfo(info);
    const int col = Col();
    const int row = Row();
    const bool rowShows = row < FixedRows() || (row >= TopRow() && row <= info.Vert.LastFullVisibleCell);
    // A fixed part wider than the view leaves no room for the cell, which
    // is still given a rectangle beyond it.
    RECT cell = CellRect(col, row);
    const RECT view{0, 0, info.Horz.GridBoundary, info.Vert.GridBoundary};
    return rowShows && IntersectRect(&cell, &cell, &view);
}

void KS_editors_grid::updateEditorRect()
{
    vcl::TWinControl* editor = openEditor();
    if (!editor)
        return;
    if (!currentCellInView()) {
        parkEditor(editor);
        return;
    }
    setEditorRect(getEditorRect());
    if (editorParked())
        unparkEditor(editor);
}

// The focus goes to the grid before the editor hides, so that hiding is no
// exit: the owner is not asked for the value yet.
void KS_editors_grid::parkEditor(vcl::TWinControl* editor)
{
    if (editorParked())
        return;
    m_editState = EditState::parked;
    bool moving = false; // the grid watches no system focus of its own
    editor_parking::park(*editor, *this, holdsFocus(editor), moving);
}

void KS_editors_grid::unparkEditor(vcl::TWinControl* editor)
{
    m_editState = EditState::shown;
    vcl::TForm* form = vcl::GetParentForm(this);
    bool moving = false;
    editor_parking::unpark(*editor, *this, form && form->ActiveControl() == this, moving);
}

void KS_editors_grid::revealEditor()
{
    clampInView();
    updateEditorRect();
}

bool KS_editors_grid::keyForOpenEditor(vcl::TMessage& message)
{
    vcl::TWinControl* editor = openEditor();
    if (!editor || (message.Msg == WM_KEYDOWN && isModifierKey(message.WParam)))
        return false;
    if (editorParked())
        revealEditor();
    // A character for an editor whose cell cannot come into view (a fixed
    // part wider than the view) goes nowhere rather than in unseen.
    if (!editor->Visible() || !editor->HandleAllocated())
        return message.Msg == WM_CHAR;
    message.Result = SendMessageW(editor->Handle(), message.Msg, message.WParam, message.LParam);
    return true;
}

// ---- Ending an edit

bool KS_editors_grid::CheckFinishEditing(vcl::TWinControl* editor)
{
    if (editor && editor == openEditor() && editorParked())
        return finishParkedEditor();
    // Only the open edit has anything to end; a control the grid did not
    // open (or one whose edit already ended) is left as it is.
    if (!editor || editor != openEditor() || !editor->Enabled() || !editor->Visible())
        return true;
    // Taking the focus runs the editor's exit, whose handler may keep it.
    vcl::TForm* form = vcl::GetParentForm(this);
    if (form && form->ActiveControl() == editor && Enabled() && CanFocus()) {
        form->setActiveControl(this);
        if (editor->Visible())
            return false;
    }
    editor->Hide();
    if (editor->Visible())
        return false;
    if (editor == m_edited)
        editEnded(); // hidden without its exit
    if (Enabled() && CanFocus())
        takeFocus();
    return true;
}

bool KS_editors_grid::finishParkedEditor()
{
    vcl::TWinControl* editor = m_edited;
    // The exit runs as for an editor the focus leaves: the edit is over
    // unless the owner keeps it, and the editor is being left meanwhile.
    exitBegins(editor);
    editEnded();
    const AliveToken::Watch alive = aliveWatch();
    const AliveToken::Watch editorAlive = editor->aliveWatch();
    editor->Perform(vcl::CM_EXIT);
    if (!alive)
        return true;
    exitOver(editor);
    if (!editorAlive || !editor->Visible())
        return true;
    // Its owner refused the value: the editor shows itself and keeps it.
    editOpened(editor);
    revealEditor();
    return false;
}

void KS_editors_grid::exitBegins(vcl::TWinControl* editor)
{
    if (editor && editor == m_edited)
        m_leaving = editor;
}

void KS_editors_grid::exitOver(vcl::TWinControl* editor)
{
    if (editor == m_leaving)
        m_leaving = nullptr;
}

void KS_editors_grid::editor_exit()
{
    editEnded();
    switchEditorModeOff();
    vcl::TControl::setPopupMenu(popupMenu(0));
    invalidate();
    // The move reads the key and may free the grid: nothing of it is
    // touched after unless it is still there.
    const AliveToken::Watch alive = aliveWatch();
    select_next_cell(lastPressedKey);
    if (alive)
        lastPressedKey = 0;
}

void KS_editors_grid::CurrentCellLeaving()
{
    KS_standard_grid::CurrentCellLeaving();
    vcl::TWinControl* editor = openEditor();
    if (!editor || CheckFinishEditing(editor))
        return;
    // Its owner kept the value, for a cell that is going: the editing ends
    // without it rather than have it reach another cell.
    getGridCapability(editor)->withoutExitEvent([&] { CheckFinishEditing(editor); });
}

void KS_editors_grid::HideEditor()
{
    // Editor mode ends the open edit with it: a shown or parked editor ends
    // on its cell as when the cell is left; one its owner hid is over.
    if (vcl::TWinControl* editor = openEditor()) {
        if (!editor->Visible() && !editorParked())
            editEnded();
        else if (!leaveCurrentCell())
            return;
    }
    KS_standard_grid::HideEditor();
}

void KS_editors_grid::setValidData(bool valid)
{
    if (!valid)
        if (vcl::TWinControl* editor = openEditor(); editor && editor->HandleAllocated())
            SendMessageW(editor->Handle(), WM_KEYDOWN, VK_RETURN, 1);
    KS_standard_grid::setValidData(valid);
}

void KS_editors_grid::DoExit()
{
    if (openEditor() && editorParked())
        finishParkedEditor();
    KS_standard_grid::DoExit();
}
