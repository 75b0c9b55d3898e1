// The schedule chart's in-place editor over a table cell (a text box, a
// number box or a date picker; a check box is toggled without one) and the
// hint that shows a cell's text in full when it does not fit.
#include "controls/Ks_plan.h"

#include "platform/vcl/Date_pickers.h"
#include "platform/vcl/Date_time.h"
#include "platform/vcl/Edit.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cwchar>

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
// dialog or move the focus with them: the chart's handler decides.
template <class Base>
class CellEditor : public Base {
public:
    using Base::Base;

protected:
    void WndProc(vcl::TMessage& message) override
    {
        Base::WndProc(message);
        if (message.Msg == WM_GETDLGCODE)
            message.Result |= DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTARROWS;
    }
};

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
    auto prepare = [this](vcl::TWinControl* editor) {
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
            m_textEditor = new CellEditor<vcl::TEdit>(this);
            prepare(m_textEditor);
        }
        return m_textEditor;
    case etNumber:
        if (!m_numberEditor) {
            m_numberEditor = new CellEditor<vcl::TEdit>(this);
            m_numberEditor->NumbersOnly = true;
            m_numberEditor->Alignment = vcl::taRightJustify;
            prepare(m_numberEditor);
        }
        return m_numberEditor;
    case etDateTime:
        if (!m_dateEditor) {
            m_dateEditor = new CellEditor<vcl::TDateTimePicker>(this);
            prepare(m_dateEditor);
            m_dateEditor->OnCloseUp = [this](vcl::TComponent*) { closeEditor(true); };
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

void TPlan::openEditor(TRow* row, TColumn* column, WORD key)
{
    closeEditor(false);
    if (!row || !column || column->Editor == etNone || ReadOnly)
        return;
    TCell cell = makeCell(*row, *column);
    if (OnCellSetData)
        OnCellSetData(this, cell);
    if (cell.disabled)
        return;
    m_opening = TEditorValue{};
    m_opening.type = column->Editor;
    switch (column->Editor) {
    case etText:
        m_opening.text = cell.text;
        editorFor(etText)->setText(cell.text);
        break;
    case etMultiLine:
        return;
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
        if (OnEditorExit && m_selectedRow && m_selectedColumn && (key == 0 || key == VK_RETURN || key == VK_SPACE))
            OnEditorExit(this, *m_selectedRow, *m_selectedColumn, m_opening);
        return;
    default:
        return;
    }
    m_editor = editorFor(column->Editor);
    m_editor->setBounds(column->Left, rowTop(*row), column->Width() - 1, Rows.RowHeight - 1);
    m_editor->setVisible(true);
    m_editor->SetFocus();
}

void TPlan::closeEditor(bool commit)
{
    if (!m_editor || !m_editor->Visible())
        return;
    TEditorValue v;
    v.type = m_opening.type;
    bool accepted = true;
    if (commit) {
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
        if (OnEditorExit && m_selectedRow && m_selectedColumn && valuesDiffer(v, m_opening))
            accepted = OnEditorExit(this, *m_selectedRow, *m_selectedColumn, v);
    }
    if (!accepted)
        return;
    vcl::TWinControl* editor = m_editor;
    m_editor = nullptr;
    if (CanFocus())
        SetFocus();
    editor->setVisible(false);
}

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
