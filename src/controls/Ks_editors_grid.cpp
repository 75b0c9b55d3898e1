#include "controls/Ks_editors_grid.h"

#include "controls/Ks_combo.h"
#include "controls/Ks_date_picker.h"
#include "controls/Ks_line_edit.h"
#include "controls/Ks_multi_edit.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/Std_controls.h"

#include <algorithm>
#include <utility>

namespace {

const wchar_t* const kUnsupportedEditor = L"Niedozwolony typ edytora w KS_editors_grid!";

[[noreturn]] void unsupportedEditor() { throw vcl::Exception(kUnsupportedEditor); }

bool isArrowUpDown(wchar_t key) { return key == VK_UP || key == VK_DOWN; }

} // namespace

KS_editors_grid::KS_editors_grid(vcl::TComponent* owner) : KS_standard_grid(owner) {}

KS_editors_grid::~KS_editors_grid() { clearEditorList(); }

// ---- Editor slots

KS_grid_capability* KS_editors_grid::getGridCapability(vcl::TWinControl* control)
{
    if (!control)
        return nullptr;
    auto* editor = dynamic_cast<KS_grid_editor*>(control);
    if (!editor)
        unsupportedEditor();
    return &editor->grid_capability();
}

void KS_editors_grid::setColEditors(int col, vcl::TWinControl* control)
{
    if (col < 0 || col >= ColCount())
        return;
    KS_grid_capability* capability = getGridCapability(control); // refuses before anything changes
    if (m_editors.size() <= static_cast<size_t>(col))
        m_editors.resize(static_cast<size_t>(col) + 1, nullptr);
    vcl::TWinControl*& slot = m_editors[static_cast<size_t>(col)];
    // One control may serve several columns: it stays bound while another
    // slot still holds it.
    if (slot && slot != control && std::count(m_editors.begin(), m_editors.end(), slot) == 1)
        clearGridCapability(slot);
    if (capability) {
        if (KS_editors_grid* holder = capability->get_grid(); holder && holder != this)
            holder->forgetEditor(control); // the slots of one grid only, so none is left dangling
        capability->set_grid(this);
        control->Hide();
    }
    slot = control;
}

vcl::TWinControl* KS_editors_grid::getColEditors(int col) const
{
    return col >= 0 && static_cast<size_t>(col) < m_editors.size() ? m_editors[static_cast<size_t>(col)] : nullptr;
}

vcl::TWinControl* KS_editors_grid::getEditorForCell(int col, int) { return getColEditors(col); }

void KS_editors_grid::clearGridCapability(vcl::TWinControl* control)
{
    exitOver(control);
    if (m_edited == control)
        editEnded();
    m_borrowed.erase(std::remove(m_borrowed.begin(), m_borrowed.end(), control), m_borrowed.end());
    if (KS_grid_capability* capability = getGridCapability(control))
        capability->set_grid(nullptr);
}

void KS_editors_grid::RemoveEditor(vcl::TWinControl* control)
{
    if (!control)
        return;
    for (vcl::TWinControl*& slot : m_editors)
        if (slot == control) {
            clearGridCapability(slot);
            slot = nullptr;
        }
}

void KS_editors_grid::forgetEditor(vcl::TWinControl* control)
{
    exitOver(control);
    if (m_edited == control)
        editEnded();
    std::replace(m_editors.begin(), m_editors.end(), control, static_cast<vcl::TWinControl*>(nullptr));
    m_borrowed.erase(std::remove(m_borrowed.begin(), m_borrowed.end(), control), m_borrowed.end());
}

void KS_editors_grid::borrowEditor(vcl::TWinControl* control)
{
    KS_grid_capability* capability = getGridCapability(control);
    if (!capability || capability->get_grid() == this)
        return;
    if (KS_editors_grid* holder = capability->get_grid())
        holder->forgetEditor(control); // bound to one grid only, so none is left pointing at it
    capability->set_grid(this);
    m_borrowed.push_back(control);
}

void KS_editors_grid::clearEditorList()
{
    for (vcl::TWinControl* control : m_editors)
        if (control)
            clearGridCapability(control);
    m_editors.clear();
    // A borrowed control outlives the grid without a pointer back to it.
    for (vcl::TWinControl* control : std::exchange(m_borrowed, {}))
        if (KS_grid_capability* capability = getGridCapability(control); capability && capability->get_grid() == this)
            capability->set_grid(nullptr);
}

vcl::TWinControl* KS_editors_grid::getActiveEditor() { return shownEditor(); }

void KS_editors_grid::update_text_format(vcl::TWinControl* control, int32_t& format)
{
    if (auto* edit = dynamic_cast<KS_standard_edit*>(control); edit && edit->rightAligned())
        format |= DT_RIGHT;
}

bool KS_editors_grid::isVisible() const
{
    for (const vcl::TControl* c = this; c; c = c->Parent())
        if (!c->Visible())
            return false;
    return true;
}

// Letters of every alphabet open the editor, not only those below 256.
bool KS_editors_grid::isKeyThatActivateEditor(wchar_t key) { return key == 8 || !isControlChar(key); }

void KS_editors_grid::takeFocus()
{
    if (vcl::TForm* form = vcl::GetParentForm(this))
        form->setActiveControl(this);
}

void KS_editors_grid::switchEditorModeOff()
{
    if (EditorMode())
        setEditorMode(false);
}

// ---- Opening an editor

bool KS_editors_grid::prepareEditorCell(int col, int row, vcl::TWinControl* editor)
{
    if (!initCellDrawing(col, AdjustRowNumber(row), CellRect(col, row), getGridDrawState(col, row)))
        return false;
    GridCellData& cell = cellData();
    cell.forEditor = true;
    if (editor)
        cell.setFlags(gcfEditable);
    invokeCellDataEvent();
    return true;
}

bool KS_editors_grid::showEditor(int col, int row)
{
    vcl::TWinControl* editor = getEditorForCell(col, row);
    if (editor && editor == openEditor())
        return false; // open already, shown or parked
    if (!prepareEditorCell(col, row, editor))
        return true;
    m_mouseDown = false;
    GridCellData& cell = cellData();
    if (cell.hasFlags(gcfReadOnly) || !cell.hasFlags(gcfEditable)) {
        switchEditorModeOff();
        return false;
    }
    if (!editor)
        return false;
    // What is typed is seen: a cell scrolled away comes into view first,
    // and one that cannot show (hidden, or narrowed to nothing) opens none.
    if (col == Col() && row == Row() && !currentCellInView()) {
        clampInView();
        if (!currentCellInView())
            return false;
    }
    // Measuring the row fills the cell record anew, so it comes first.
    const bool scrolls =
        dynamic_cast<KS_multi_edit*>(editor) && viewValid() && measureRowHeight(row, true) > editorRoom();
    if (!prepareEditorCell(col, row, editor))
        return true;
    cell.resolveColors();
    cell.applyFont(offscreenCanvas());
    // Font, place and margins come before the text: a change of any of them
    // lays the whole text out again, which for a long paragraph costs minutes.
    prepareEditor(editor, scrolls);
    if (OnCellTextRect)
        OnCellTextRect(this, cell.rect, cell);
    setEditorRect(cell.rect);
    const int margin = getKsFont(cell.textElem.font).aveCharWidth / 2;
    SendMessageW(editor->Handle(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(margin, margin));
    fillEditor(editor);
    editOpened(editor);
    editor->Show();
    if (vcl::TForm* form = vcl::GetParentForm(editor))
        form->setActiveControl(editor);
    vcl::TControl::setPopupMenu(nullptr);
    if (lastPressedKey != 0)
        sendPendingKey(editor);
    UpdateRowHeight(row, true);
    // A text taller than the editor shows where the caret is, not its start.
    if (dynamic_cast<vcl::TCustomEdit*>(editor) && editor->HandleAllocated())
        SendMessageW(editor->Handle(), EM_SCROLLCARET, 0, 0);
    return true;
}

void KS_editors_grid::prepareEditor(vcl::TWinControl* editor, bool scrolls)
{
    if (auto* memo = dynamic_cast<KS_multi_edit*>(editor))
        memo->prepareFor(cellData().text, scrolls);
    else if (auto* edit = dynamic_cast<vcl::TCustomEdit*>(editor))
        edit->setText(std::wstring());
    editor->Font().Assign(offscreenCanvas().Font);
}

void KS_editors_grid::fillEditor(vcl::TWinControl* editor)
{
    const GridCellData& cell = cellData();
    if (auto* edit = dynamic_cast<vcl::TCustomEdit*>(editor)) {
        edit->setText(cell.text);
        if (!edit->AutoSelect) {
            const auto end = static_cast<WPARAM>(GetWindowTextLengthW(edit->Handle()));
            SendMessageW(edit->Handle(), EM_SETSEL, end, static_cast<LPARAM>(end));
        }
        return;
    }
    if (auto* combo = dynamic_cast<KS_combo*>(editor)) {
        combo->setComboText(cell.text);
        if (!combo->AutoSelect && combo->EditHandle()) {
            const auto end = static_cast<WPARAM>(combo->Text().size());
            SendMessageW(combo->EditHandle(), EM_SETSEL, end, static_cast<LPARAM>(end));
        }
        return;
    }
    if (auto* picker = dynamic_cast<KS_date_picker*>(editor)) {
        vcl::TDateTime date = 0;
        if (vcl::tryLocaleTextToDate(cell.text, date) || vcl::tryIsoTextToDate(cell.text, date))
            picker->setDateTime(date);
        return;
    }
    unsupportedEditor();
}

void KS_editors_grid::sendPendingKey(vcl::TWinControl* editor)
{
    const wchar_t key = std::exchange(lastPressedKey, 0);
    // Enter, Esc and the other control keys only opened the editor.
    if (isControlChar(key))
        return;
    SendMessageW(editor->Handle(), WM_CHAR, key, 1);
}

void KS_editors_grid::setEditorRect(RECT rect)
{
    vcl::TWinControl* editor = getEditorForCell(Col(), Row());
    if (!editor)
        return;
    InflateRect(&rect, 1, 1);
    if (auto* combo = dynamic_cast<KS_combo*>(editor)) {
        OffsetRect(&rect, Left() + 1, Top() + 1);
        combo->setBounds(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        combo->set_combo_height(rect.bottom - rect.top - 6);
        if (combo->HandleAllocated())
            SetWindowPos(combo->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        return;
    }
    editor->setBounds(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    if (auto* memo = dynamic_cast<KS_multi_edit*>(editor))
        memo->SetEditRect();
}

RECT KS_editors_grid::getEditorRect()
{
    const int col = Col();
    const int row = Row();
    if (!prepareEditorCell(col, row, getEditorForCell(col, row)))
        return CellRect(col, row);
    GridCellData& cell = cellData();
    cell.setFlags(gcfEditorReplaced);
    if (OnCellTextRect)
        OnCellTextRect(this, cell.rect, cell);
    cell.clearFlags(gcfEditorReplaced);
    return cell.rect;
}

bool KS_editors_grid::CanEditShow()
{
    // An open editor stays as it is: a parked one keeps its text.
    if (openEditor())
        return false;
    // An editor hidden by its owner's commit while the focus leaves it is
    // not opened again from inside its own exit: the editing ends with it.
    if (beingLeft(getEditorForCell(Col(), Row())))
        return false;
    // The column's control edits; the grid's plain in-place edit never shows.
    if (!KS_standard_grid::CanEditShow()) {
        if (EditorMode() && !getActiveEditor())
            switchEditorModeOff();
        return false;
    }
    if (!showEditor(Col(), Row()))
        switchEditorModeOff();
    return false;
}

// ---- Moving on after an edit

bool KS_editors_grid::findNextEditableCell(int& col, int& row)
{
    int c = Col();
    int r = Row();
    for (;;) {
        if (++c >= ColCount()) {
            c = FixedCols();
            if (++r >= RowCount())
                return false;
        }
        if (ColWidths(c) < 0 || RowHeights(r) < 0)
            continue; // hidden
        if (SelectCell(c, r) && !(GetCellState(c, r) & (gcfFixed | gcfReadOnly))) {
            col = c;
            row = r;
            return true;
        }
    }
}

void KS_editors_grid::select_next_cell(wchar_t key)
{
    if (!isVisible() || key == 0)
        return;
    // The platform's selection event is left out of the walk and told once,
    // of the cell reached.
    vcl::TSelectCellEvent setAside = std::exchange(OnSelectCell, nullptr);
    const bool told = static_cast<bool>(setAside);
    {
        struct PutBack {
            vcl::TSelectCellEvent& slot;
            vcl::TSelectCellEvent& kept;
            ~PutBack()
            {
                if (kept)
                    slot = std::move(kept);
            }
        } putBack{OnSelectCell, setAside};
        int col = Col();
        int row = Row();
        if (!isArrowUpDown(key))
            findNextEditableCell(col, row);
        if (OnSelectNextCell && viewValid())
            OnSelectNextCell(this, Col(), Row(), col, row, key);
        if (col == Col() && row == Row())
            SelectCell(col, row);
        else if (col >= 0 && row >= 0 && col < ColCount() && row < RowCount())
            FocusCell(col, row, true);
    }
    if (told) {
        bool canSelect = true;
        OnSelectCell(this, Col(), Row(), canSelect);
    }
}

bool KS_editors_grid::SelectCell(int col, int row)
{
    if (!CheckFinishEditing(getEditorForCell(Col(), Row())))
        return false;
    return KS_standard_grid::SelectCell(col, row);
}

// ---- Cells

bool KS_editors_grid::initCellDrawing(int col, int row, const RECT& rect, TGridDrawState state)
{
    if (!KS_standard_grid::initCellDrawing(col, row, rect, state))
        return false;
    if (getColEditors(col))
        cellData().setEditable();
    else
        cellData().setReadOnly();
    return true;
}

void KS_editors_grid::invokeCellDataEvent()
{
    GridCellData& cell = cellData();
    vcl::TWinControl* editor = cell.column == Col() && cell.row == Row() ? shownEditor() : nullptr;
    // While the editor is open the owner is handed what is typed, and the
    // cell measures and draws it whatever the owner puts in the record.
    // Read once: a long text costs a copy each time.
    const std::wstring typed = editor ? editor->Text() : std::wstring();
    if (editor)
        cell.text = typed;
    KS_standard_grid::invokeCellDataEvent();
    if (editor)
        cell.text = typed;
}

int KS_editors_grid::calculateCellHeight(const std::wstring& text, int fontIndex)
{
    // An open memo wraps the text in its own width, which the row must fit.
    const GridCellData& cell = cellData();
    auto* memo = cell.forEditor && cell.column == Col() && cell.row == Row()
                     ? dynamic_cast<KS_multi_edit*>(shownEditor())
                     : nullptr;
    if (memo && memo->HandleAllocated()) {
        RECT format{};
        SendMessageW(memo->Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
        RECT& r = textRect();
        r.right = r.left + (format.right - format.left) + getKsFont(fontIndex).aveCharWidth;
    }
    return KS_standard_grid::calculateCellHeight(text, fontIndex);
}

// ---- Mouse

void KS_editors_grid::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y)
{
    m_mouseDown = true;
    if (CheckFinishEditing(getEditorForCell(Col(), Row())))
        KS_standard_grid::MouseDown(button, shift, x, y);
}

void KS_editors_grid::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y)
{
    m_mouseDown = false;
    KS_standard_grid::MouseUp(button, shift, x, y);
}

void KS_editors_grid::DblClick()
{
    if (OnBeforeDblClick)
        OnBeforeDblClick(this);
    if (DblClickActivateEditor) {
        int col = -1;
        int row = -1;
        getCellFromCursor(col, row);
        if (col >= FixedCols() && row >= FixedRows() && !(GetCellState(col, row) & gcfCheckbox)) {
            PostMessageW(Handle(), WM_CHAR, VK_RETURN, 1);
            return;
        }
    }
    KS_standard_grid::DblClick();
}

// ---- Messages

void KS_editors_grid::typed(vcl::TMessage& message)
{
    const auto key = static_cast<wchar_t>(message.WParam);
    if (key == L'+')
        return;
    lastPressedKey = key;
    if (!UseKeyPress) {
        KS_standard_grid::WndProc(message);
    } else {
        if ((Options() & vcl::goEditing) && isKeyThatActivateEditor(key) &&
            (!OnCanActivateEditor || OnCanActivateEditor(this, key)))
            ShowEditor();
        if (!EditorMode() && lastPressedKey == key) {
            wchar_t pressed = key;
            KeyPress(pressed);
        }
    }
    // A character no editor took must not be typed into the next one that
    // opens (by F2, Enter or a click).
    if (!EditorMode() && lastPressedKey == key)
        lastPressedKey = 0;
}

void KS_editors_grid::WndProc(vcl::TMessage& message)
{
    switch (message.Msg) {
    case WM_KEYDOWN:
        if (!keyForOpenEditor(message))
            KS_standard_grid::WndProc(message);
        return;
    case WM_CHAR:
        if (!keyForOpenEditor(message))
            typed(message);
        return;
    case WM_SIZE:
        KS_standard_grid::WndProc(message);
        // The edited row fits the new view, and its editor stays in it.
        if (shownEditor())
            UpdateRowHeight(Row(), true);
        keepEditorInSight();
        return;
    case WM_COMMAND:
        if (HIWORD(message.WParam) == EN_CHANGE && message.LParam)
            PostMessageW(reinterpret_cast<HWND>(message.LParam), vcl::CM_TEXTCHANGED, 0, 0);
        return KS_standard_grid::WndProc(message);
    case vcl::CM_INVALIDATE:
        // The row grows with the typing while it is measured.
        if (isMetering() && shownEditor())
            return vcl::TStringGrid::invalidate();
        return KS_standard_grid::WndProc(message);
    case WM_MOUSEWHEEL:
    case vcl::CM_MOUSEWHEEL:
        return wheelMessage(message);
    case MessageTakeFocus:
        // An exit key given to a parked editor (an invalidated view's Enter).
        if (openEditor() && editorParked())
            return static_cast<void>(finishParkedEditor());
        try {
            takeFocus();
        } catch (...) {
            // The grid stays where it is; the editor keeps the focus.
        }
        return;
    default:
        KS_standard_grid::WndProc(message);
    }
}
