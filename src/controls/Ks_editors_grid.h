// A standard grid that edits its cells in place with the library's own
// controls: each column may be given one editor control (a line edit, a
// memo or a combo box), which the grid fills from the cell's description,
// lays over the current cell, shows and focuses, and takes back when the
// user leaves it with Tab, Enter, Esc, Up or Down or clicks elsewhere. The
// grid never stores the edited value: the control's own exit handling writes
// it back, and until then the cell shows the control's text.
#pragma once

#include "controls/Gridcap.h"
#include "controls/Ks_standard_grid.h"

#include <functional>
#include <vector>

class KS_editors_grid;
using TSelectNextCellEvent = std::function<void(KS_editors_grid* sender, int OldCol, int OldRow, int& NewCol,
                                                int& NewRow, wchar_t ExitKey)>;
using TCanActivateEditorEvent = std::function<bool(KS_editors_grid* sender, wchar_t key)>;

class KS_editors_grid : public KS_standard_grid {
public:
    explicit KS_editors_grid(vcl::TComponent* owner = nullptr);
    ~KS_editors_grid() override;

    // Posted by an editor's exit key: the grid takes the focus back, which
    // ends the editing.
    static constexpr UINT MessageTakeFocus = WM_USER + 100;

    // A double click on a data cell opens its editor.
    bool DblClickActivateEditor = false;
    // Typed characters open the editor (and reach it) through the grid.
    bool UseKeyPress = true;
    // The character that opened the editor, or the key that ended the last
    // edit (Tab, Enter, Esc, Up, Down); read by owners after an edit.
    wchar_t lastPressedKey = 0;

    TSelectNextCellEvent OnSelectNextCell;
    TCanActivateEditorEvent OnCanActivateEditor;
    TGridNotifyEvent OnBeforeDblClick;

    // ---- Editor slots

    // The column's editor (null clears it). Ignored beyond ColCount. The
    // previous control is released, the new one bound and hidden. A control
    // of a class the grid cannot host raises vcl::Exception.
    void setColEditors(int col, vcl::TWinControl* control);
    vcl::TWinControl* getColEditors(int col) const;
    virtual vcl::TWinControl* getEditorForCell(int col, int row);
    // Every slot holding the control is released and cleared.
    void RemoveEditor(vcl::TWinControl* control);
    void clearEditorList();
    void clearGridCapability(vcl::TWinControl* control);
    // Null for null; raises vcl::Exception for a control that carries none.
    static KS_grid_capability* getGridCapability(vcl::TWinControl* control);
    // The open editor while it is shown over the current cell.
    vcl::TWinControl* getActiveEditor();
    // Editor mode ending ends the open edit, its exit run as when its cell
    // is left (nothing more when its owner hid it already).
    void HideEditor() override;
    // Ends the editing in `editor` when it is active; false when its exit
    // handler kept the focus.
    bool CheckFinishEditing(vcl::TWinControl* editor);
    bool IsMouseDown() const { return m_mouseDown; }
    void CancelMouseDown() { m_mouseDown = false; }
    // Right-aligned editors show their cells right-aligned.
    static void update_text_format(vcl::TWinControl* control, int32_t& format);
    // The grid and every parent up to its form are visible.
    bool isVisible() const;
    // Backspace or any character that is not a control character.
    static bool isKeyThatActivateEditor(wchar_t key);

    // ---- Editing

    virtual void editor_exit();
    virtual void select_next_cell(wchar_t key);
    virtual bool showEditor(int col, int row);
    virtual void setEditorRect(RECT rect);
    // The current cell's rectangle as the owner wants the editor placed.
    RECT getEditorRect();
    // The open editor over its cell while the cell is in view; hidden
    // (parked) while it is scrolled away, its text kept and the focus in the
    // grid; back over the cell when it returns.
    void updateEditorRect();
    // An invalidated view first ends the editing as Enter would.
    void setValidData(bool valid) override;

protected:
    friend class KS_grid_capability;

    // The current cell's editor while it edits: shown, or parked. The
    // platform grid announces every move of the current cell and every end
    // of its editor mode (CurrentCellLeaving, HideEditor), which end the
    // edit here first; this record is not read back from the platform.
    vcl::TWinControl* openEditor();

    void WndProc(vcl::TMessage& message) override;
    bool CanEditShow() override;
    // The cells edit only in their columns' controls, never in a plain edit.
    vcl::TInplaceEdit* CreateEditor() override { return nullptr; }
    bool SelectCell(int col, int row) override;
    bool initCellDrawing(int col, int row, const RECT& rect, TGridDrawState state) override;
    void invokeCellDataEvent() override;
    int calculateCellHeight(const std::wstring& text, int fontIndex) override;
    int limitRowHeight(int row, int height) override;
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void DblClick() override;
    void ColWidthsChanged() override;
    void RowHeightsChanged() override;
    void TopLeftChanged() override;
    // An editor open on a cell about to move or go ends first, its text
    // stored by its owner on its own cell, or dropped when the owner keeps it.
    void CurrentCellLeaving() override;
    // The focus leaving the grid while the editor is parked leaves the editor.
    void DoExit() override;

    // The grid's key handling, for an arrow that ended an edit.
    void replayKey(WORD& key, vcl::TShiftState shift) { KeyDown(key, shift); }
    // A capability that is going away: its control leaves every slot.
    void forgetEditor(vcl::TWinControl* control);
    // Binds a control the owner chose for one cell without giving it a slot;
    // the grid releases it like its slots' controls.
    void borrowEditor(vcl::TWinControl* control);

private:
    // The record prepared for the cell as the editor sees it; false when
    // the grid does not describe the cell.
    bool prepareEditorCell(int col, int row, vcl::TWinControl* editor);
    // The editor emptied and given the cell's font (a memo its wrapping, and
    // a scroll bar when its text is taller than the view), before it takes
    // the text.
    void prepareEditor(vcl::TWinControl* editor, bool scrolls);
    void fillEditor(vcl::TWinControl* editor);
    void sendPendingKey(vcl::TWinControl* editor);
    // The next cell right of the current one, then along the next rows,
    // that may be selected and is neither fixed nor read-only.
    bool findNextEditableCell(int& col, int& row);
    void takeFocus();
    void switchEditorModeOff();
    void typed(vcl::TMessage& message);

    // ---- The open editor (Ks_editors_grid_state.cpp)
    // The edit of the current cell is closed, or open with its editor shown
    // over the cell, or parked: hidden while the cell is out of view, its
    // text kept and the focus in the grid. This record is the one answer;
    // opening, parking, bringing back and ending go through it.
    enum class EditState { closed, shown, parked };
    // The open editor while it is shown over its cell; not one its owner
    // has hidden.
    vcl::TWinControl* shownEditor();
    bool editorParked() const { return m_editState == EditState::parked; }
    void editOpened(vcl::TWinControl* editor);
    void editEnded();
    // The current row shows whole (or is the top row), and some of the
    // current column inside the view.
    bool currentCellInView();
    // Hides the open editor while its cell is out of view and shows it when
    // the cell returns; the focus moves between it and the grid without
    // being the focus leaving the editor, so its owner is not asked.
    void parkEditor(vcl::TWinControl* editor);
    void unparkEditor(vcl::TWinControl* editor);
    // The current cell scrolled into view, which brings a parked editor back.
    void revealEditor();
    // Runs the parked editor's exit as the focus leaving it would; false
    // when its owner keeps it, back in view.
    bool finishParkedEditor();
    // The editor the grid opened is being left: its exit runs, and nothing
    // within it opens the editor again, though its owner ended the edit.
    bool beingLeft(vcl::TWinControl* editor) const { return editor && editor == m_leaving; }
    // An editor's exit begins and is over (KS_grid_capability::runExit).
    void exitBegins(vcl::TWinControl* editor);
    void exitOver(vcl::TWinControl* editor);
    // The grid opened the editor and its exit has not run to its end.
    bool editsWith(vcl::TWinControl* editor) { return editor && (editor == openEditor() || beingLeft(editor)); }
    // Keys that reach the grid while an editor is open go to the editor,
    // brought into view; false for other messages.
    bool keyForOpenEditor(vcl::TMessage& message);

    // ---- The wheel and the sizes (Ks_editors_grid_scrolling.cpp)
    void wheelMessage(vcl::TMessage& message);
    // Each notch scrolls the open editor's text, or the rows once the text
    // is at its end in that direction (or the editor is parked).
    void wheelOverEditor(int notches);
    // The height below the fixed rows: the most an edited row may take.
    int editorRoom();
    // A shown editor whose row grew or whose view shrank is scrolled back
    // into sight; one scrolled away stays parked.
    void keepEditorInSight();

    bool m_mouseDown = false;
    EditState m_editState = EditState::closed;
    vcl::TWinControl* m_edited = nullptr;
    // The opened editor whose exit runs; kept when the exit ends the edit
    // before it is over (an owner that hides the editor and refreshes).
    vcl::TWinControl* m_leaving = nullptr;
    std::vector<vcl::TWinControl*> m_editors;
    std::vector<vcl::TWinControl*> m_borrowed;
};
