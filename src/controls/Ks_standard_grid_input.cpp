// The standard grid's answer to the user: row checks, the selection events,
// check-box and link cells, header clicks, keys, the wheel, the custom-editor
// request and accessibility notifications.
#include "controls/Ks_standard_grid.h"

#include "platform/vcl/Clipboard.h"
#include "platform/vcl/Ui_service.h"

#include <algorithm>
#include <climits>

namespace {

// Has the notifier's signature, so NotifyWinEventProc can point at it. notifyWinEvents calls
// through that pointer and sends nothing while it is null.
void systemNotifyWinEvent(DWORD event, HWND window, LONG object, LONG child)
{
    NotifyWinEvent(event, window, object, child);
}

constexpr int kWheelNotch = WHEEL_DELTA;

} // namespace

KS_standard_grid::WinEventNotifier KS_standard_grid::NotifyWinEventProc = &systemNotifyWinEvent;

// ---- Checks

bool KS_standard_grid::getChecks(int row)
{
    // With checks off every row reads as unchecked, even though its bit may still be set. A row
    // outside the bits also reads as unchecked instead of failing.
    return m_useChecks && row >= 0 && static_cast<size_t>(row) < m_checks.size() && m_checks[static_cast<size_t>(row)];
}

// The old bit is compared on every call, so the count cannot drift.
bool KS_standard_grid::checkRow(int row, bool checked)
{
    if (!m_useChecks || row < 0 || static_cast<size_t>(row) >= m_checks.size())
        return false;
    const bool old = m_checks[static_cast<size_t>(row)];
    if (old == checked)
        return false;
    m_checks[static_cast<size_t>(row)] = checked;
    m_checkCount += checked ? 1 : -1;
    // The bit and the count are already updated when the handler runs, so getChecks(row) inside it
    // gives the new state and only the argument gives the old one.
    if (OnCheckRowChanged)
        OnCheckRowChanged(this, row, old);
    InvalidateRow(row);
    return true;
}

// The quiet counterpart of checkRow: no event and no repaint. It also works with checks off, when
// it changes the bit and leaves the count alone.
void KS_standard_grid::setCheckBit(int row, bool checked)
{
    if (row < 0 || static_cast<size_t>(row) >= m_checks.size() || m_checks[static_cast<size_t>(row)] == checked)
        return;
    m_checks[static_cast<size_t>(row)] = checked;
    if (m_useChecks)
        m_checkCount += checked ? 1 : -1;
}

void KS_standard_grid::replaceCheckBits(std::vector<bool> bits)
{
    // Kept beyond the rows while a rebuild is about to grow them.
    const size_t size = std::max(bits.size(), static_cast<size_t>(std::max(RowCount(), 0)));
    // The size is taken before the move, because a moved-from vector's size can't be relied on.
    // Three bits for ten rows become ten with the last seven clear; five bits for three rows stay
    // five.
    m_checks = std::move(bits);
    m_checks.resize(size, false);
    countChecks();
}

// With checks off the bits are kept but none counts.
void KS_standard_grid::countChecks()
{
    m_checkCount = m_useChecks ? static_cast<int>(std::count(m_checks.begin(), m_checks.end(), true)) : 0;
}

// A row added later never starts checked: the bits of removed rows are
// cleared with them.
void KS_standard_grid::resizeChecks()
{
    m_checks.resize(static_cast<size_t>(std::max(RowCount(), 0)), false);
    countChecks();
}

// Raises OnCheckRowChanged through checkRow, but not OnCheckChanged.
void KS_standard_grid::setChecks(int row, bool value)
{
    if (m_useChecks)
        checkRow(row, value);
}

bool KS_standard_grid::uncheckRows()
{
    bool changed = false;
    // Starts at row 0, fixed rows included, while CheckAll starts at the first data row. The |=
    // does not short-circuit, so checkRow runs for each row even after one has changed.
    for (int row = 0; row < RowCount(); ++row)
        changed |= checkRow(row, false);
    return changed;
}

void KS_standard_grid::ClearChecks()
{
    bool changed = uncheckRows();
    if (m_useChecks)
        changed |= setChecksBeyondRows(false);
    m_checkCount = 0;
    // One event for the whole operation, after the OnCheckRowChanged events of the single rows,
    // and none if no bit changed.
    if (changed && OnCheckChanged)
        OnCheckChanged(this, TRange{0, RowCount() - 1});
}

void KS_standard_grid::CheckAll()
{
    bool changed = false;
    for (int row = FixedRows(); row < RowCount(); ++row)
        changed |= checkRow(row, true);
    if (m_useChecks)
        changed |= setChecksBeyondRows(true);
    if (changed && OnCheckChanged)
        OnCheckChanged(this, TRange{0, RowCount() - 1});
}

void KS_standard_grid::SetCheckOnly(int row)
{
    ClearChecks();
    m_checkAnchor = row;
    // Toggle mode must not go through SetCheckAdd here. Nothing is checked after ClearChecks, so
    // SetCheckAdd would take the last clicked row as its anchor and check that row as well.
    if (m_toggleCheckMode)
        checkRow(row, !getChecks(row));
    else
        SetCheckAdd(row);
    setRow(row);
    // Only for toggle mode: in the other mode SetCheckAdd has already raised this event.
    if (m_toggleCheckMode && m_useChecks && OnCheckChanged)
        OnCheckChanged(this, TRange{row, row});
}

void KS_standard_grid::SetCheckAdd(int row)
{
    // The first added row in toggle mode brings the previously clicked row with it. With nothing
    // checked and 4 as the last clicked row, adding row 7 checks both 4 and 7. A last clicked row
    // of 0 counts as none.
    if (m_toggleCheckMode && !IsChecked()) {
        m_checkAnchor = m_lastClickedRow != 0 ? m_lastClickedRow : row;
        // The row itself as the anchor is inverted once, below: twice would
        // leave a Ctrl+click on the current row without effect.
        if (m_checkAnchor >= FixedRows() && m_checkAnchor != row)
            checkRow(m_checkAnchor, !getChecks(m_checkAnchor));
    }
    checkRow(row, !getChecks(row));
    if (m_useChecks && OnCheckChanged)
        OnCheckChanged(this, TRange{row, row});
    if (m_toggleCheckMode)
        m_lastClickedRow = row;
}

// The range reported holds the rows whose bits this call changed: the
// anchor only when it was not checked before.
void KS_standard_grid::SetCheckUpTo(int end)
{
    // The anchor is chosen anew only while nothing is checked, so repeated Shift+clicks extend
    // from the same row.
    if (!IsChecked())
        m_checkAnchor = m_lastClickedRow != 0 ? m_lastClickedRow : end;
    m_checkAnchor = std::max(m_checkAnchor, FixedRows());
    const int anchor = m_checkAnchor;
    // The anchor is checked apart from the loop, because its result decides whether the reported
    // range includes it.
    const bool anchorChanged = checkRow(anchor, true);
    // With anchor 3 and end 6 the loop checks 4, 5 and 6; with anchor 6 and end 3 it checks 5, 4
    // and 3. When both are the same row the step is -1 and the loop ends before its first pass.
    const int step = end > anchor ? 1 : -1;
    bool changed = anchorChanged;
    for (int row = anchor + step; row != end + step; row += step)
        changed |= checkRow(row, true);
    // For equal anchor and end this range is reversed, but it is never reported: then only the
    // anchor can have changed, and the next statement replaces the range.
    TRange range = end > anchor ? TRange{anchor + 1, end} : TRange{end, anchor - 1};
    if (anchorChanged)
        range = end > anchor ? TRange{anchor, end} : TRange{end, anchor};
    if (changed && m_useChecks && OnCheckChanged)
        OnCheckChanged(this, range);
    setRow(end);
}

// Lets a caller treat checked rows and the current row alike. With nothing checked it gives the
// current row, and the following next() gives -1, so a loop runs once.
int GridCheckIterator::first()
{
    if (!grid)
        return -1;
    if (!grid->IsChecked())
        return grid->getRow();
    // One past the last row, since next() looks strictly below this position.
    row = grid->RowCount();
    return next();
}

int GridCheckIterator::next()
{
    if (!grid || !grid->IsChecked())
        return -1;
    // Walks from the bottom up: with rows 2 and 5 checked it gives 5, then 2, then -1. Deleting
    // the row just returned therefore does not shift the rows still to come, and the min keeps the
    // start inside a grid that has shrunk meanwhile.
    for (int r = std::min(row, grid->RowCount()) - 1; r >= grid->FixedRows(); --r)
        if (grid->getChecks(r)) {
            row = r;
            return r;
        }
    return -1;
}

// ---- Selection

void KS_standard_grid::setRow(int row)
{
    const int last = RowCount() - 1;
    // Without data rows there is nothing to select. Otherwise the row is clamped: with one fixed
    // row and ten rows in all, 0 becomes 1 and 50 becomes 9.
    if (last < FixedRows())
        return;
    vcl::TStringGrid::setRow(std::max(FixedRows(), std::min(row, last)));
}

void KS_standard_grid::SelectRow(int row)
{
    setRow(row);
    // In a scrolled view the selection is moved off the topmost visible row to the one below. At
    // the very start of the data the first row may stay selected.
    if (BlockFirstRow && Row() == TopRow() && TopRow() > FixedRows())
        setRow(Row() + 1);
    m_lastClickedRow = row;
    const int visible = VisibleRowCount();
    // Leaves one more row visible below the selected one. With ten visible rows and row 20
    // selected, the top becomes 12 and the view shows 12 to 21.
    if (Row() >= TopRow() + visible)
        setTopRow(Row() - visible + 2);
    notifyWinEvents(Col(), Row());
}

bool KS_standard_grid::IsCurrentRowVisible() { return TopRow() <= Row() && Row() < TopRow() + VisibleRowCount(); }

void KS_standard_grid::SetCurrentRowVisible(bool centre)
{
    UpdateView();
    const int visible = VisibleRowCount();
    const bool allVisible = visible >= RowCount() - FixedRows();
    // n is the greatest distance from the top row that the current row may have. With ten visible
    // rows, top 5 and current row 20, plain mode gives n = 9 and a new top of 11; centring gives n
    // = 5 and a new top of 15. Centring is dropped when all data rows fit.
    const int n = centre && !allVisible ? visible / 2 : visible - 1;
    if (Row() - TopRow() > n)
        setTopRow(Row() - n);
    else if (Row() < TopRow())
        setTopRow(std::max(Row() - 4, FixedRows()));
}

bool KS_standard_grid::initCellSelecting(int col, int row)
{
    m_selectCell.oldRow = Row();
    m_selectCell.oldColumn = Col();
    m_selectCell.oldColumnId = Col();
    m_selectCell.newRow = row;
    m_selectCell.newColumn = col;
    m_selectCell.newColumnId = col;
    // Starts out as allowed, so the selection stands unless a handler clears this.
    m_selectCell.canSelect = true;
    m_selectCell.node = nullptr;
    return true;
}

bool KS_standard_grid::invokeOnSelectCellEvents(int col, int row)
{
    if (!OnSelectCellEx && !OnSelectCell)
        return true;
    if (!initCellSelecting(col, row))
        return false;
    if (OnSelectCellEx)
        OnSelectCellEx(this, m_selectCell);
    // Runs second and takes its values from the same record that OnSelectCellEx was given. The
    // answer returned is the record's canSelect after both.
    if (OnSelectCell)
        OnSelectCell(this, m_selectCell.newColumn, m_selectCell.newRow, m_selectCell.canSelect);
    m_selectCell.how = 0;
    return m_selectCell.canSelect;
}

bool KS_standard_grid::SelectCell(int col, int row)
{
    if (HighlightCurrentRow) {
        // Both rows need repainting, the one to be entered and the one being left, because the
        // highlight moves between them.
        InvalidateRow(row);
        InvalidateRow(Row());
    }
    const bool can = invokeOnSelectCellEvents(col, row);
    m_selectCell.how = 0; // also when no handler heard it
    return can;
}

// Uses the cursor's position at the moment of the call. The method whose name differs only in its
// first letter uses the point held by HitTest instead, so the two can give different cells.
void KS_standard_grid::GetCellFromCursor(int& col, int& row)
{
    POINT p{};
    GetCursorPos(&p);
    const vcl::TGridCoord c = MouseCoord(ScreenToClient(p).x, ScreenToClient(p).y);
    col = c.X;
    row = c.Y;
}

void KS_standard_grid::getCellFromCursor(int& col, int& row)
{
    const vcl::TGridCoord c = MouseCoord(HitTest().x, HitTest().y);
    col = c.X;
    row = c.Y;
}

bool KS_standard_grid::getHasVerticalScroll()
{
    if (!HandleAllocated())
        return false;
    SCROLLBARINFO info{};
    // GetScrollBarInfo fails unless the size is filled in first. Element 0 of rgstate describes
    // the scroll bar as a whole.
    info.cbSize = sizeof info;
    return GetScrollBarInfo(Handle(), OBJID_VSCROLL, &info) && !(info.rgstate[0] & STATE_SYSTEM_INVISIBLE);
}

// ---- Clipboard, custom editor, accessibility

void KS_standard_grid::CopyActiveCellToClipboard() { CopyCellToClipboard(Col(), Row()); }

bool KS_standard_grid::CopyCellToClipboard(int col, int row)
{
    try {
        return vcl::setClipboardText(HandleAllocated() ? Handle() : nullptr, GetCellText(col, row));
    } catch (...) {
        return false; // a failing cell description costs the copy, nothing more
    }
}

// The cell is copied into m_editorCell because the message is posted: it is handled after this
// call has returned, and carries no data of its own. Without a window the copy is made but nothing
// is posted.
void KS_standard_grid::InvokeCustomEditor(const GridCellData& cell)
{
    m_editorCell.row = cell.row;
    m_editorCell.column = cell.column;
    m_editorCell.columnId = cell.columnId;
    m_editorCell.text = cell.text;
    m_editorCell.node = cell.node;
    if (HandleAllocated())
        PostMessageW(Handle(), MessageCustomEditor, 0, 0);
}

void GridCellData::invokeCustomEditor()
{
    if (grid)
        grid->InvokeCustomEditor(*this);
}

void KS_standard_grid::notifyWinEvents(int col, int row)
{
    if (NotifyWinEventsOff || !HandleAllocated() || !NotifyWinEventProc)
        return;
    // Packs the cell into one number: row 3, column 2 gives 3003. The added 1 keeps cell 0,0 away
    // from 0, which is CHILDID_SELF and means the whole control. The numbers are unique for up to
    // 1000 columns, and code that turns them back into cells must use the same formula.
    const LONG child = row * 1000 + col + 1;
    NotifyWinEventProc(EVENT_OBJECT_SELECTION, Handle(), OBJID_CLIENT, child);
    if (Focused())
        NotifyWinEventProc(EVENT_OBJECT_FOCUS, Handle(), OBJID_CLIENT, child);
}

// ---- Mouse

void KS_standard_grid::checkboxClick(int col, int row, uint8_t button)
{
    if (col < 0 || row < 0)
        return;
    // GetCellState is called for this cell before cellData() is read; keep that order. A disabled
    // check box ignores the click.
    if (!(GetCellState(col, row) & gcfCheckbox) || !cellData().checkEnabled)
        return;
    cellData().checkButton = button;
    if (OnCheckboxClick)
        OnCheckboxClick(this, cellData());
}

void KS_standard_grid::linkClick(int col, int row)
{
    if (col < 0 || row < 0)
        return;
    const int flags = GetCellState(col, row);
    // A cell flagged as a link goes to the handler. A mail link is opened through the shell,
    // unless the cell is also a link and a handler is set.
    if ((flags & gcfLink) && OnLinkClick)
        OnLinkClick(this, cellData(), cellData().text);
    else if (flags & gcfMailLink)
        ui::uiService().shellOpen(HandleAllocated() ? Handle() : nullptr, L"mailto:" + cellData().text);
}

void KS_standard_grid::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y)
{
    // Taken before the base class moves the selection, so it holds the row that was current before
    // this press. SetCheckAdd and SetCheckUpTo use it as their anchor.
    m_lastClickedRow = Row();
    if (OnBeforeMouseDown)
        OnBeforeMouseDown(this, button, shift, x, y);
    const vcl::TGridCoord cell = MouseCoord(x, y);
    if (button == vcl::mbRight) {
        // A right click selects the data cell under it first, so the popup menu applies to that
        // cell.
        if (cell.X >= FixedCols() && cell.Y >= FixedRows())
            FocusCell(cell.X, cell.Y, true);
        vcl::TControl::setPopupMenu(cell.Y < FixedRows() ? PopupMenuHead() : popupMenu(0));
    }
    if (!m_skipNextMouseUp)
        m_mouseDownRow = cell.Y;
    m_skipNextMouseUp = false;
    vcl::TGridState sizing = vcl::gsNormal;
    int index = -1, pos = 0, ofs = 0;
    vcl::TGridDrawInfo info;
    CalcSizingState(x, y, sizing, index, pos, ofs, info);
    // A press on a border that starts a resize must not also count as a click on a check box or
    // link.
    if (sizing == vcl::gsNormal) {
        const uint8_t code = button == vcl::mbLeft ? gcbLeft : button == vcl::mbRight ? gcbRight : gcbMiddle;
        if (OnCheckboxClick)
            checkboxClick(cell.X, cell.Y, code);
        else if (OnLinkClick)
            linkClick(cell.X, cell.Y);
    }
    // Tells the selection handlers where the change came from: 1 for the mouse, 2 for a key, 3 for
    // the wheel. It must be set before the base class call, which can lead to SelectCell;
    // SelectCell resets it to 0.
    m_selectCell.how = 1;
    // Pressing the cell that is already current changes no selection, so with AlwaysSelectCell the
    // events are raised here.
    if (AlwaysSelectCell && cell.X == Col() && cell.Y == Row())
        invokeOnSelectCellEvents(cell.X, cell.Y);
    vcl::TStringGrid::MouseDown(button, shift, x, y);
    // Read after the base class call, which is what puts the grid into a sizing state. A header
    // press that began a resize is no header click.
    const bool sizingNow = GridState() == vcl::gsColSizing || GridState() == vcl::gsRowSizing;
    if (!sizingNow && button == vcl::mbLeft && cell.Y >= 0 && cell.Y < FixedRows() && viewValid() && OnClickHead)
        OnClickHead(this, cell.X, cell.Y);
}

void KS_standard_grid::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y)
{
    if (m_skipNextMouseUp)
        return;
    if (OnBeforeMouseUp)
        OnBeforeMouseUp(this, button, shift, x, y);
    vcl::TStringGrid::MouseUp(button, shift, x, y);
    if (m_useChecks && FixedCols() > 0) {
        const vcl::TGridCoord cell = MouseCoord(x, y);
        // Checks change only when press and release fall in the same row, so dragging to another
        // row leaves them alone. The right button leaves them alone too.
        if (cell.Y != m_mouseDownRow || button == vcl::mbRight || cell.X < 0 || cell.Y < 0)
            return;
        const bool alt = (shift & vcl::ssAlt) != 0;
        const bool modifier = (shift & (vcl::ssShift | vcl::ssCtrl)) != 0;
        const bool checked = getChecks(cell.Y);
        // Decides between clearing and checking. In toggle mode a plain click on a checked row
        // clears all checks. In the other mode a plain click on a data cell of an unchecked row
        // does so, while one in a fixed column checks just that row.
        bool clear = button != vcl::mbLeft || alt || cell.Y < FixedRows();
        if (m_toggleCheckMode)
            clear = clear || (checked && !modifier);
        else
            clear = clear || (cell.X >= FixedCols() && !modifier && !checked);
        if (clear) {
            if (anythingChecked())
                ClearChecks();
        } else if (shift & vcl::ssShift) {
            SetCheckUpTo(cell.Y);
        } else if (shift & vcl::ssCtrl) {
            SetCheckAdd(cell.Y);
        } else {
            SetCheckOnly(cell.Y);
        }
    }
    m_skipNextMouseUp = false;
    if (OnAfterMouseUp)
        OnAfterMouseUp(this, button, shift, x, y);
}

void KS_standard_grid::DblClick()
{
    const vcl::TGridCoord cell = MouseCoord(HitTest().x, HitTest().y);
    if (cell.X < 0 || cell.Y < 0)
        return;
    if (cell.Y >= FixedRows()) {
        m_skipNextMouseUp = true;
        return vcl::TStringGrid::DblClick();
    }
    if (!viewValid())
        return;
    const int x = HitTest().x;
    const RECT r = CellRect(cell.X, cell.Y);
    // The right edge is tried first and sizes the clicked column. The left edge belongs to the
    // column before it: with the edge at 100, a double-click at 100 to 103 sizes the previous
    // column.
    if (DblClickAdjustColumnSize && std::abs(x - r.right) < 4)
        return adjustColumnSize(cell.X, INT_MAX);
    if (DblClickAdjustColumnSize && std::abs(x - r.left) <= 3)
        return adjustColumnSize(cell.X - 1, INT_MAX);
    vcl::TGridState sizing = vcl::gsNormal;
    int index = -1, pos = 0, ofs = 0;
    vcl::TGridDrawInfo info;
    CalcSizingState(HitTest().x, HitTest().y, sizing, index, pos, ofs, info);
    if (sizing == vcl::gsNormal && OnDblClickHead)
        OnDblClickHead(this, cell.X, cell.Y);
}

// ---- Keys

// Right past the last shown column goes on at the next row's first data
// column, Left before the first data column at the previous row's last.
void KS_standard_grid::handleArrowsChangeRow(WORD& key)
{
    if (key != VK_RIGHT && key != VK_LEFT)
        return;
    // A negative width marks a column as not shown, so the search for the first and last usable
    // columns skips it. If none is left, the key is passed on unchanged.
    int first = FixedCols();
    while (first < ColCount() && ColWidths(first) < 0)
        ++first;
    int last = ColCount() - 1;
    while (last >= first && ColWidths(last) < 0)
        --last;
    if (first > last)
        return;
    // With columns 1 to 3 shown, Right in column 3 of row 2 goes to column 1 of row 3. Setting the
    // key to 0 makes KeyDown stop before the base class moves the cell again. On the last row the
    // key passes through.
    if (key == VK_RIGHT && Col() >= last && Row() < RowCount() - 1) {
        FocusCell(first, Row() + 1, true);
        key = 0;
    } else if (key == VK_LEFT && Col() <= first && Row() > FixedRows()) {
        FocusCell(last, Row() - 1, true);
        key = 0;
    }
}

void KS_standard_grid::KeyDown(WORD& key, vcl::TShiftState shift)
{
    if (ArrowsChangeRow) {
        handleArrowsChangeRow(key);
        if (key == 0)
            return;
    }
    const bool ctrl = (shift & vcl::ssCtrl) != 0;
    // Alt is excluded because AltGr arrives as Ctrl+Alt on many keyboard layouts.
    if (m_useChecks && ctrl && !(shift & vcl::ssAlt) && key == 'A') {
        DontUpdateView();
        CheckAll();
        UpdateView();
    }
    // Runs before the base class moves the current row, so the row being left is the one inverted:
    // Shift+Down on row 4 inverts 4 and then goes to 5.
    if (m_useChecks && (shift & vcl::ssShift) && (key == VK_UP || key == VK_DOWN))
        SetCheckAdd(Row());
    if (ctrl && key == 'C')
        CopyActiveCellToClipboard();
    m_selectCell.how = 2;
    vcl::TStringGrid::KeyDown(key, shift);
}

void KS_standard_grid::KeyPress(wchar_t& key)
{
    // Enter acts as a click on the current cell's link and Space as a click on its check box. The
    // base class receives the key in either case.
    if (key == L'\r') {
        const int flags = GetCellState(Col(), Row());
        if (OnLinkClick && (flags & (gcfLink | gcfMailLink)))
            linkClick(Col(), Row());
    } else if (key == L' ' && OnCheckboxClick) {
        checkboxClick(Col(), Row(), gcbSpace);
    }
    vcl::TStringGrid::KeyPress(key);
}

// ---- The wheel

// Deltas short of a notch add up per grid, so a fine-grained wheel moves a
// row per notch's worth, not a row per step.
int KS_standard_grid::wheelNotches(WPARAM wParam)
{
    const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
    if ((delta > 0 && m_wheelRest < 0) || (delta < 0 && m_wheelRest > 0))
        m_wheelRest = 0; // the wheel turned back
    // Three deltas of 50 add up to 50, 100 and 150: the third returns one notch and leaves 30.
    // Integer division truncates towards zero, so -150 likewise gives -1 and leaves -30.
    m_wheelRest += delta;
    const int notches = m_wheelRest / kWheelNotch;
    m_wheelRest -= notches * kWheelNotch;
    return notches;
}

// Never past the last full page.
void KS_standard_grid::scrollRows(int rows)
{
    // A positive count moves towards the start. With top 50 and a limit of 90, -45 stops at 90.
    // The inner max covers a view already beyond the limit: from top 95, scrolling down stays at
    // 95 instead of jumping back to 90.
    setTopRow(std::max(FixedRows(), std::min(TopRow() - rows, std::max(maxTopLeft(true), TopRow()))));
}

// Columns to the left for a positive count, as the scroll bar's arrows move them.
void KS_standard_grid::scrollColumns(int columns)
{
    for (; columns > 0; --columns)
        Perform(WM_HSCROLL, SB_LINELEFT, 0);
    for (; columns < 0; ++columns)
        Perform(WM_HSCROLL, SB_LINERIGHT, 0);
}

void KS_standard_grid::mouseWheel(WPARAM wParam)
{
    const int notches = wheelNotches(wParam);
    if (notches == 0)
        return;
    // Shift turns the wheel sideways, as everywhere in Windows.
    if (GET_KEYSTATE_WPARAM(wParam) & MK_SHIFT)
        return scrollColumns(notches);
    // In this mode the wheel moves the current row rather than the view. setRow clamps the result,
    // so a fast turn stops at the first or last data row.
    if (!useWinScrolling) {
        m_selectCell.how = 3;
        setRow(Row() - notches);
        return;
    }
    if (notches == -1)
        Perform(WM_VSCROLL, SB_LINEDOWN, 0);
    else if (notches == 1)
        Perform(WM_VSCROLL, SB_LINEUP, 0);
    else // a thumb message carries 16 bits, too few for a long list: the view moves itself
        scrollRows(notches);
}
