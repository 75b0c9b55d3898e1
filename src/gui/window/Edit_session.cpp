// The open in-place edit of a pane, and its end.
#include "gui/window/Edit_session.h"

#include "controls/Ks_combo.h"
#include "controls/Ks_multi_edit.h"
#include "framework/Vcl_window.h"
#include "platform/vcl/Grids.h"

void EditSession::begin(vcl::TWinControl* editor, Topic* topic, Comment* comment)
{
    target.begin(editor, topic, comment);
}

void EditSession::commit()
{
    vcl::TWinControl* editor = target.editor;
    if (!editor)
        return;
    // Left as the person leaves it, its exit storing it; an editor without
    // the focus (or one held) is stored directly.
    if (editor->Focused())
        window.setActiveControl(pane.editedGrid());
    if (target.editor == editor)
        pane.storeEdit(editor);
    target = EditTarget{};
    close(editor);
}

void EditSession::hold()
{
    if (!target.editor)
        return;
    holding = true;
    try {
        close(target.editor);
    } catch (...) {
        holding = false;
        throw;
    }
    holding = false;
}

void EditSession::left(vcl::TWinControl* editor)
{
    if (!holding)
        pane.storeEdit(editor);
}

void EditSession::close(vcl::TWinControl* editor)
{
    vcl::TCustomGrid* grid = pane.editedGrid();
    if (editor->Focused())
        window.setActiveControl(grid);
    // Closed, and the grid out of its editing, whether or not the commit's
    // refresh hid it already: a click on a cell then selects, not edits.
    if (auto* combo = dynamic_cast<KS_combo*>(editor); combo && combo->DroppedDown())
        combo->setDroppedDown(false);
    editor->setVisible(false);
    if (grid->EditorMode())
        grid->setEditorMode(false);
}

CommitTarget EditSession::takeTyped(KS_multi_edit* editor, Change change)
{
    const CommitTarget found = pane.modalSteps().commitTarget(target, editor, change);
    if (!found && found.end != CommitEnd::notOpen)
        if (const std::optional<std::wstring> typed = typedText(*editor))
            pane.editNotStored(notStoredWord(found.end, true), *typed);
    return found;
}

CommitTarget EditSession::takeChoice(vcl::TWinControl* editor, Change change, bool chosen)
{
    const CommitTarget found = pane.modalSteps().commitTarget(target, editor, change);
    if (!found && found.end != CommitEnd::notOpen && chosen)
        pane.editNotStored(notStoredWord(found.end, false), std::wstring());
    return found;
}

std::optional<std::wstring> EditSession::typedText(const KS_multi_edit& editor)
{
    return madeValue(editor.getText(), editor.oldText);
}

std::optional<std::wstring> EditSession::chosenText(const KS_combo& combo, const std::wstring& opened, bool escaped)
{
    if (escaped || combo.ItemIndex() == -1)
        return std::nullopt;
    return madeValue(combo.Text(), opened);
}
