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

// Posted to the chart: hide the editors that closed while the focus was
// moving elsewhere. Hiding a focused control moves the focus to its
// parent, which would take it back from where the user put it.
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

UINT hideEditorsMessage()
{
    static const UINT id = RegisterWindowMessageW(L"KS.TPlan.hideEditors");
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
                finishEditor(true, focusWithin(editor->Handle(), true, GetFocus()) || GetFocus() == Handle());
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
    if (m_editor && !finishEditor(true, true)) {
        revealEditor();
        return false;
    }
    if (!row || !column || column->Editor == etNone || ReadOnly)
        return false;
    TCell cell = makeCell(*row, *column);
    if (OnCellSetData)
        OnCellSetData(this, cell);
    if (cell.disabled)
        return false;
    m_opening = TEditorValue{};
    m_opening.type = column->Editor;
    switch (column->Editor) {
    case etText:
        m_opening.text = cell.text;
        editorFor(etText)->setText(cell.text);
        break;
    case etMultiLine:
        return false;
    case etNumber:
        editorFor(etNumber)->setText(cell.text);
        m_opening.number = textToIntDef(cell.text, 0);
        break;
    case etDateTime: {
        vcl::TDateTime date = 0;
        if (!vcl::tryLocaleTextToDate(cell.text, date))
            date = vcl::now();
        m_opening.date = wholeDay(date);
        static_cast<vcl::TDateTimePicker*>(editorFor(etDateTime))->setDateTime(m_opening.date);
        break;
    }
    case etBool:
        m_opening.checked = !cell.checked;
        if (OnEditorExit && (key == 0 || key == VK_RETURN || key == VK_SPACE))
            OnEditorExit(this, *row, *column, m_opening);
        return false;
    default:
        return false;
    }
    m_editor = editorFor(column->Editor);
    m_editRow = row;
    m_editColumn = column;
    m_editNode = row->node;
    ++m_editSession;
    m_editorParked = false;
    m_editor->setBounds(column->Left, rowTop(*row), column->Width() - 1, Rows.RowHeight - 1);
    m_editor->setVisible(true);
    m_editor->SetFocus();
    return true;
}

void TPlan::closeEditor(bool commit) { finishEditor(commit, true); }

bool TPlan::finishEditor(bool commit, bool refocus)
{
    if (!m_editor)
        return true;
    if (m_inEditorExit)
        return false; // the owner's handler is deciding on this value
    if (commit && OnEditorExit && m_editRow && m_editColumn) {
        TEditorValue v;
        v.type = m_opening.type;
        switch (v.type) {
        case etText:
            v.text = m_editor->Text();
            break;
        case etNumber:
            v.number = textToIntDef(m_editor->Text(), m_opening.number);
            break;
        case etDateTime:
            v.date = wholeDay(static_cast<vcl::TDateTimePicker*>(m_editor)->Date());
            break;
        default:
            break;
        }
        if (valuesDiffer(v, m_opening)) {
            const unsigned session = m_editSession;
            const AliveToken::Watch alive = aliveWatch();
            bool accepted = false;
            m_inEditorExit = true;
            try {
                accepted = OnEditorExit(this, *m_editRow, *m_editColumn, v);
            } catch (...) {
                if (alive)
                    m_inEditorExit = false;
                throw;
            }
            if (!alive)
                return true;
            m_inEditorExit = false;
            if (session != m_editSession || !m_editor)
                return true; // the handler closed or reopened the editor itself
            if (!accepted)
                return false;
        }
    }
    vcl::TWinControl* editor = std::exchange(m_editor, nullptr);
    m_editRow = nullptr;
    m_editColumn = nullptr;
    m_editNode = nullptr;
    m_editorParked = false;
    if (!refocus) {
        if (HandleAllocated())
            PostMessageW(Handle(), hideEditorsMessage(), 0, 0);
        return true;
    }
    if (CanFocus())
        SetFocus();
    editor->setVisible(false);
    return true;
}

void TPlan::editorFocusLost(vcl::TWinControl* editor, HWND to)
{
    if (editor != m_editor || m_pressing || m_inEditorExit || m_placingEditor)
        return;
    // The focus moving into the editor's own parts (a child window, the
    // picker's drop-down calendar, owned by the form) is not leaving it.
    if (editor->HandleAllocated() && focusWithin(editor->Handle(), editor == m_dateEditor, to))
        return;
    finishEditor(true, false);
}

void TPlan::dropEditor()
{
    if (!m_editor)
        return;
    m_editor = nullptr;
    m_editRow = nullptr;
    m_editColumn = nullptr;
    m_editNode = nullptr;
    m_editorParked = false;
    ++m_editSession;
    if (HandleAllocated())
        PostMessageW(Handle(), hideEditorsMessage(), 0, 0);
}

void TPlan::reanchorEditor()
{
    if (!m_editor)
        return;
    const auto found = Rows.nodeIndex.find(m_editNode);
    if (!m_editNode || found == Rows.nodeIndex.end() || !m_editColumn) {
        dropEditor();
        return;
    }
    m_editRow = Rows[static_cast<size_t>(found->second)];
    placeEditor();
}

// Over its cell while the row shows; hidden while the row is scrolled
// away, the text kept. A focused editor hands the focus to the chart as it
// hides and takes it back when its row returns; neither move is the focus
// leaving the editor.
void TPlan::placeEditor()
{
    if (!m_editor || !m_editRow || !m_editColumn || m_painting)
        return;
    const int index = m_editRow->index;
    const bool shows = index >= Rows.Position && index <= Rows.Last;
    const bool wasPlacing = std::exchange(m_placingEditor, true);
    if (shows) {
        m_editor->setBounds(m_editColumn->Left, rowTop(*m_editRow), m_editColumn->Width() - 1, Rows.RowHeight - 1);
        if (m_editorParked) {
            m_editorParked = false;
            m_editor->setVisible(true);
            if (HandleAllocated() && GetFocus() == Handle())
                m_editor->SetFocus();
        }
    } else if (!m_editorParked) {
        m_editorParked = true;
        if (m_editor->HandleAllocated() && focusWithin(m_editor->Handle(), m_editor == m_dateEditor, GetFocus()) &&
            CanFocus())
            SetFocus();
        m_editor->setVisible(false);
    }
    m_placingEditor = wasPlacing;
}

void TPlan::revealEditor()
{
    if (!m_editor || !m_editRow)
        return;
    const int index = m_editRow->index;
    if (index < Rows.Position)
        Rows.setPosition(index);
    else if (index > Rows.Last)
        Rows.setPosition(Rows.Position + index - Rows.Last);
    placeEditor();
    if (m_editor && m_editor->Visible() && m_editor->CanFocus())
        m_editor->SetFocus();
}

void TPlan::hideClosedEditors()
{
    for (vcl::TWinControl* editor : {static_cast<vcl::TWinControl*>(m_textEditor),
                                     static_cast<vcl::TWinControl*>(m_numberEditor),
                                     static_cast<vcl::TWinControl*>(m_dateEditor)})
        if (editor && editor != m_editor && editor->Visible())
            editor->setVisible(false);
}

bool TPlan::isEditorMessage(UINT message) { return message == hideEditorsMessage(); }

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
