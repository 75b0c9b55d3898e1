// The schedule chart's in-place editor over a table cell (a text box, a
// number box or a date picker; a check box is toggled without one) and the
// hint that shows a cell's text in full when it does not fit.
#include "controls/Ks_plan.h"

#include "platform/vcl/Date_pickers.h"
#include "platform/vcl/Date_time.h"
#include "platform/vcl/Edit.h"

#include <commctrl.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cwchar>
#include <functional>
#include <utility>

namespace KS {

namespace {

int textToIntDef(const std::wstring& text, int fallback)
{
    if (text.empty())
        return fallback;
    wchar_t* end = nullptr;
    errno = 0;
    const long value = std::wcstol(text.c_str(), &end, 10);
    if (errno != 0 || *end != L'\0' || value < INT_MIN || value > INT_MAX)
        return fallback;
    return static_cast<int>(value);
}

double wholeDay(double date) { return std::floor(date); }

// The editors keep Esc, Enter and Tab from the form, which would close a
// dialog or move the focus with them: the chart's handler decides. They tell
// the chart when the focus leaves them, with the window that takes it.
template <class Base>
class CellEditor : public Base {
public:
    using Base::Base;

    std::function<void(HWND to)> OnFocusLost;

protected:
    void WndProc(vcl::TMessage& message) override
    {
        Base::WndProc(message);
        if (message.Msg == WM_GETDLGCODE)
            message.Result |= DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTARROWS;
        else if (message.Msg == WM_KILLFOCUS && OnFocusLost)
            OnFocusLost(reinterpret_cast<HWND>(message.WParam));
    }
};

// The window is the editor, one of its children or the drop-down calendar
// of a picker (which the form owns, not the picker).
bool focusWithin(HWND editor, bool picker, HWND window)
{
    if (!window)
        return false;
    if (window == editor || IsChild(editor, window))
        return true;
    if (!picker)
        return false;
    const auto calendar = reinterpret_cast<HWND>(SendMessageW(editor, DTM_GETMONTHCAL, 0, 0));
    return calendar && (window == calendar || IsChild(calendar, window));
}

// Posted to the chart when an edit ended while the focus was moving
// elsewhere, or was dropped in the middle of a step: the editors that closed
// hide, and the owner hears of a lost value, once the step is over. Hiding a
// focused control moves the focus to its parent, which would take it back
// from where the user put it.
UINT editorsClosedMessage()
{
    static const UINT id = RegisterWindowMessageW(L"KS.TPlan.editorsClosed");
    return id;
}

} // namespace

TCell TPlan::makeCell(TRow& row, TColumn& column)
{
    TCell cell;
    cell.column = &column;
    cell.row = &row;
    const int top = rowTop(row);
    cell.rect = RECT{column.Left, top, column.Left + column.Width(), top + Rows.RowHeight};
    cell.background = column.Editor != etNone ? vcl::clWhite : m_colors.color(KS_Colors::Background);
    return cell;
}

// Made on first use, kept hidden between uses.
vcl::TWinControl* TPlan::editorFor(TEditorType type)
{
    auto prepare = [this](auto* editor) {
        editor->OnFocusLost = [this, editor, alive = aliveWatch()](HWND to) {
            if (alive)
                editorFocusLost(editor, to);
        };
        editor->TabStop = false;
        editor->setVisible(false);
        editor->setParent(this);
        editor->OnKeyDown = [this](vcl::TComponent*, WORD& key, vcl::TShiftState) { editorKeyDown(key); };
        editor->OnKeyPress = [](vcl::TComponent*, wchar_t& key) {
            if (key == L'\r')
                key = 0;
        };
    };
    switch (type) {
    case etText:
        if (!m_textEditor) {
            auto* editor = new CellEditor<vcl::TEdit>(this);
            m_textEditor = editor;
            prepare(editor);
        }
        return m_textEditor;
    case etNumber:
        if (!m_numberEditor) {
            auto* editor = new CellEditor<vcl::TEdit>(this);
            m_numberEditor = editor;
            m_numberEditor->NumbersOnly = true;
            m_numberEditor->Alignment = vcl::taRightJustify;
            prepare(editor);
        }
        return m_numberEditor;
    case etDateTime:
        if (!m_dateEditor) {
            auto* editor = new CellEditor<vcl::TDateTimePicker>(this);
            m_dateEditor = editor;
            prepare(editor);
            // The calendar also closes when the focus leaves it for another
            // control, which keeps the focus then.
            m_dateEditor->OnCloseUp = [this, editor](vcl::TComponent*) {
                commitEdit(false, focusWithin(editor->Handle(), true, GetFocus()) || GetFocus() == Handle());
            };
        }
        return m_dateEditor;
    default:
        return nullptr;
    }
}

void TPlan::editorKeyDown(WORD& key)
{
    if (key != VK_ESCAPE && key != VK_RETURN && key != VK_TAB)
        return;
    const bool commit = key != VK_ESCAPE;
    key = 0;
    closeEditor(commit);
}

bool TPlan::openEditor(TRow* row, TColumn* column, WORD key)
{
    // An editor still open holds a value its owner refused: it is offered
    // once more, and when refused again it stays, brought into view, and
    // nothing else opens.
    if (m_edit.active() && !commitEdit(true, true)) {
        revealEditor();
        return false;
    }
    if (!row || !column || !column->holdsEditor() || column->Editor == etNone || ReadOnly)
        return false;
    TCell cell = makeCell(*row, *column);
    if (OnCellSetData)
        OnCellSetData(this, cell);
    if (cell.disabled)
        return false;
    TEditorValue opening;
    opening.type = column->Editor;
    switch (column->Editor) {
    case etText:
        opening.text = cell.text;
        editorFor(etText)->setText(cell.text);
        break;
    case etMultiLine:
        return false;
    case etNumber:
        editorFor(etNumber)->setText(cell.text);
        opening.number = textToIntDef(cell.text, 0);
        break;
    case etDateTime: {
        vcl::TDateTime date = 0;
        if (!vcl::tryLocaleTextToDate(cell.text, date))
            date = vcl::now();
        opening.date = wholeDay(date);
        static_cast<vcl::TDateTimePicker*>(editorFor(etDateTime))->setDateTime(opening.date);
        break;
    }
    case etBool:
        opening.checked = !cell.checked;
        if (OnEditorExit && (key == 0 || key == VK_RETURN || key == VK_SPACE))
            OnEditorExit(this, *row, *column, opening);
        return false;
    default:
        return false;
    }
    vcl::TWinControl* editor = editorFor(column->Editor);
    m_edit.begin(*editor, *row, *column, opening);
    editor->setBounds(column->Left, rowTop(*row), column->Width() - 1, Rows.RowHeight - 1);
    editor->setVisible(true);
    editor->SetFocus();
    return true;
}

void TPlan::closeEditor(bool commit)
{
    if (commit)
        commitEdit(true, true);
    else if (m_edit.active() && !m_edit.asking())
        endEdit(true);
}

TEditorValue TPlan::editedValue() const
{
    const TEditorValue& opening = m_edit.opening();
    vcl::TWinControl* editor = m_edit.editor();
    TEditorValue v;
    v.type = opening.type;
    switch (v.type) {
    case etText:
        v.text = editor->Text();
        break;
    case etNumber:
        v.number = textToIntDef(editor->Text(), opening.number);
        break;
    case etDateTime:
        v.date = wholeDay(static_cast<vcl::TDateTimePicker*>(editor)->Date());
        break;
    default:
        break;
    }
    return v;
}

bool TPlan::commitEdit(bool deliberate, bool refocus)
{
    if (!m_edit.active())
        return true;
    if (m_edit.asking())
        return false; // the owner's handler is deciding on this value
    if (OnEditorExit) {
        const TEditorValue v = editedValue();
        switch (m_edit.offer(v, deliberate)) {
        case TEditSession::Offer::unchanged:
            break;
        case TEditSession::Offer::kept:
            return false;
        case TEditSession::Offer::ask:
            switch (askOwner(v)) {
            case Answer::taken:
                break;
            case Answer::refused:
                m_edit.refused(v);
                return false;
            case Answer::settled:
                return true;
            }
            break;
        }
    }
    endEdit(refocus);
    return true;
}

TPlan::Answer TPlan::askOwner(const TEditorValue& value)
{
    const unsigned run = m_edit.run();
    const AliveToken::Watch alive = aliveWatch();
    bool accepted = false;
    {
        const TSessionFlag asking = m_edit.askingScope(alive);
        accepted = OnEditorExit(this, *m_edit.row(), *m_edit.column(), value);
    }
    if (!alive || run != m_edit.run())
        return Answer::settled; // the handler closed the editor, or its form
    return accepted ? Answer::taken : Answer::refused;
}

void TPlan::endEdit(bool refocus)
{
    vcl::TWinControl* editor = m_edit.end();
    if (!refocus) {
        if (HandleAllocated())
            PostMessageW(Handle(), editorsClosedMessage(), 0, 0);
        return;
    }
    if (CanFocus())
        SetFocus();
    editor->setVisible(false);
}

void TPlan::editorFocusLost(vcl::TWinControl* editor, HWND to)
{
    if (editor != m_edit.editor() || m_edit.movingFocus() || m_edit.asking())
        return;
    // The focus moving into the editor's own parts (a child window, the
    // picker's drop-down calendar, owned by the form) is not leaving it.
    if (editor->HandleAllocated() && focusWithin(editor->Handle(), editor == m_dateEditor, to))
        return;
    commitEdit(false, false);
}

void TPlan::dropEdit()
{
    if (!m_edit.active())
        return;
    // A value the owner's handler is deciding on is in its hands already.
    const TEditorValue v = editedValue();
    if (!m_edit.asking() && valuesDiffer(v, m_edit.opening()))
        m_lostEdits.push_back(TLostEdit{m_edit.nodeData(), m_edit.column()->ID(), v});
    m_edit.end();
    if (HandleAllocated())
        PostMessageW(Handle(), editorsClosedMessage(), 0, 0);
}

void TPlan::reanchorEditor()
{
    if (!m_edit.active())
        return;
    const auto found = Rows.nodeIndex.find(m_edit.node());
    if (!m_edit.node() || found == Rows.nodeIndex.end()) {
        dropEdit();
        return;
    }
    m_edit.follow(*Rows[static_cast<size_t>(found->second)]);
    placeEditor();
}

// Over its cell while the row shows; parked while the row is scrolled
// away, by the rule every in-place editor host follows. A column hidden or
// narrowed to nothing is no place to store a value unseen: the edit is
// dropped, as when its row goes.
void TPlan::placeEditor()
{
    if (!m_edit.active() || m_painting)
        return;
    if (!m_edit.column()->holdsEditor()) {
        dropEdit();
        return;
    }
    vcl::TWinControl* editor = m_edit.editor();
    const TRow& row = *m_edit.row();
    const TColumn& column = *m_edit.column();
    if (rowVisible(row)) {
        editor->setBounds(column.Left, rowTop(row), column.Width() - 1, Rows.RowHeight - 1);
        if (m_edit.parked())
            m_edit.unpark(*this, HandleAllocated() && GetFocus() == Handle());
    } else if (!m_edit.parked()) {
        m_edit.park(*this, editor->HandleAllocated() &&
                               focusWithin(editor->Handle(), editor == m_dateEditor, GetFocus()) && CanFocus());
    }
}

void TPlan::revealEditor()
{
    if (!m_edit.active())
        return;
    const int index = m_edit.row()->index;
    if (index < Rows.Position)
        Rows.setPosition(index);
    else if (index > Rows.Last)
        Rows.setPosition(Rows.Position + index - Rows.Last);
    placeEditor();
    vcl::TWinControl* editor = m_edit.editor();
    if (editor && editor->Visible() && editor->CanFocus())
        editor->SetFocus();
}

void TPlan::afterEditorsClosed()
{
    hideClosedEditors();
    tellLostEdits();
}

void TPlan::hideClosedEditors()
{
    for (vcl::TWinControl* editor : {static_cast<vcl::TWinControl*>(m_textEditor),
                                     static_cast<vcl::TWinControl*>(m_numberEditor),
                                     static_cast<vcl::TWinControl*>(m_dateEditor)})
        if (editor && editor != m_edit.editor() && editor->Visible())
            editor->setVisible(false);
}

void TPlan::tellLostEdits()
{
    const std::vector<TLostEdit> lost = std::exchange(m_lostEdits, {});
    const AliveToken::Watch alive = aliveWatch();
    for (const TLostEdit& edit : lost) {
        if (!alive || !OnEditorLost)
            return;
        OnEditorLost(this, edit);
    }
}

bool TPlan::isEditorMessage(UINT message) { return message == editorsClosedMessage(); }

// ---- Cell hint

void TPlan::showCellHint(TColumn* column, TRow* row)
{
    if (!column || !row || (m_hintShown && m_hintRow == row && m_hintColumn == column))
        return;
    TCell cell = makeCell(*row, *column);
    if (OnCellSetData)
        OnCellSetData(this, cell);
    if (!(cell.parts & cpText))
        return;
    int left = cell.rect.left;
    if (column->DrawTree() && row->node)
        left += treeIndent(row->node, Root ? Root->depth : 0, true);
    vcl::TCanvas& canvas = m_buffer.Canvas();
    canvas.Font.Assign(Font());
    canvas.Font.setStyle(cell.fontStyle);
    const int w = canvas.TextWidth(cell.text);
    if (cell.rect.right - left < w + 8 && HandleAllocated()) {
        const POINT topLeft = ClientToScreen(POINT{left, cell.rect.top});
        const POINT bottomRight = ClientToScreen(POINT{left + w + 8, cell.rect.bottom});
        const RECT r{topLeft.x - 1, topLeft.y - 1, bottomRight.x, bottomRight.y - 4};
        m_hint->Font.Assign(canvas.Font);
        m_hint->ActivateHint(r, cell.text, Handle());
        m_hintRow = row;
        m_hintColumn = column;
        m_hintShown = true;
    } else {
        hideCellHint();
    }
    canvas.Font.setStyle(0);
}

void TPlan::hideCellHint()
{
    m_hintRow = nullptr;
    m_hintColumn = nullptr;
    m_hintShown = false;
    if (m_hint && m_hint->Showing())
        ShowWindow(m_hint->Handle(), SW_HIDE);
}

} // namespace KS
