// The grid's input: mouse presses, drags and the scroll timer, keys, and the
// plain in-place edit.
#include "platform/vcl/Grids.h"

#include <windowsx.h>

#include <algorithm>
#include <utility>

namespace vcl {

namespace {

// The grid's canvas on a context of its window, outside painting, with the
// pen put back afterwards.
class WindowCanvas {
public:
    // Members initialise in declaration order, so the window's context is obtained and the
    // canvas's earlier handle noted before setHandle replaces it. The pen is copied here too,
    // because callers restyle it through xorPen.
    explicit WindowCanvas(TCustomGrid& grid, HWND window)
        : m_canvas(grid.Canvas()), m_window(window), m_dc(GetDC(window)), m_saved(m_canvas.Handle())
    {
        m_pen.Assign(m_canvas.Pen);
        m_canvas.setHandle(m_dc);
    }
    // Runs in reverse of the setup: the pen and the old handle go back first, so the canvas no
    // longer refers to the context when ReleaseDC gives it up.
    ~WindowCanvas()
    {
        m_canvas.Pen.Assign(m_pen);
        m_canvas.setHandle(m_saved);
        ReleaseDC(m_window, m_dc);
    }
    WindowCanvas(const WindowCanvas&) = delete;
    WindowCanvas& operator=(const WindowCanvas&) = delete;

    TCanvas& canvas() { return m_canvas; }

private:
    TCanvas& m_canvas;
    HWND m_window;
    HDC m_dc;
    HDC m_saved;
    TPen m_pen;
};

// White in xor mode inverts the pixels under the line, so drawing the same line a second time
// restores them. The drag code relies on this to erase its marks without a repaint.
void xorPen(TPen& pen, TPenStyle style, int width)
{
    pen.setColor(clWhite);
    pen.setStyle(style);
    pen.setWidth(width);
    pen.setMode(pmXor);
}

// A fixed part wider or taller than the view leaves no room for the cell,
// which is still given a rectangle beyond it.
bool cellInView(TCustomGrid& grid, TGridCoord at)
{
    TGridDrawInfo info;
    grid.CalcDrawInfo(info);
    RECT cell = grid.CellRect(at.X, at.Y);
    const RECT view{0, 0, info.Horz.GridBoundary, info.Vert.GridBoundary};
    // IntersectRect also yields FALSE for an empty rectangle, so a cell of no width or height
    // counts as out of view. With a GridBoundary of 100, a cell from 120 to 180 fails, while one
    // from 80 to 140 passes on its visible part.
    return IntersectRect(&cell, &cell, &view) != FALSE;
}

} // namespace

// ---- Editor mode

void TCustomGrid::setEditorMode(bool value)
{
    if (!value)
        return HideEditor();
    ShowEditor();
    // ShowEditor may leave no edit behind, since UpdateEdit returns early when CanEditShow refuses
    // or CreateEditor gives null.
    if (m_inplaceEdit)
        m_inplaceEdit->Deselect();
}

// The mode is set even when the edit can't be shown yet. A later UpdateEdit, such as the one on
// WM_SETFOCUS, then opens it.
void TCustomGrid::ShowEditor()
{
    m_editorMode = true;
    UpdateEdit();
}

// Ends the mode as well as the edit. HideEdit alone keeps m_editorMode, so the next UpdateEdit
// opens the edit again, perhaps on another cell.
void TCustomGrid::HideEditor()
{
    m_editorMode = false;
    HideEdit();
}

// Default text hooks: cells read as empty and edited text is dropped, so a grid that stores text
// has to override both.
std::wstring TCustomGrid::GetEditText(int, int) { return std::wstring(); }
void TCustomGrid::SetEditText(int, int, const std::wstring&) {}

// True when the focus is on the grid or anything inside it, the in-place edit included. The
// control chain is asked first, then the window focus itself.
bool TCustomGrid::hasActiveFocus()
{
    if (!HandleAllocated())
        return false;
    for (TWinControl* c = FocusedControl(); c; c = c->Parent())
        if (c == this)
            return true;
    const HWND focus = GetFocus();
    return focus && (focus == Handle() || IsChild(Handle(), focus));
}

bool TCustomGrid::CanEditShow()
{
    // The mask compares two flags at once: goEditing must be set and goRowSelect clear. Without
    // goAlwaysShowEditor the focus must also be within the grid.
    return (m_options & (goRowSelect | goEditing)) == goEditing && m_editorMode && HandleAllocated() &&
           ((m_options & goAlwaysShowEditor) || hasActiveFocus());
}

TInplaceEdit* TCustomGrid::CreateEditor() { return new TInplaceEdit(this); }

// Brings the edit in line with the current cell: it creates the edit on first need, commits and
// reloads it when the cell changed, then places it. It can be called after any move, as it does
// nothing when editing isn't possible.
void TCustomGrid::UpdateEdit()
{
    if (!CanEditShow())
        return;
    // Worked out before HideEdit below, which resets m_inplaceCell to -1. After an earlier
    // HideEdit the cell is -1 as well, so the text is read afresh even on the same cell.
    const bool moved = m_inplaceCell.X != m_current.X || m_inplaceCell.Y != m_current.Y;
    if (!m_inplaceEdit) {
        m_inplaceEdit = CreateEditor();
        if (!m_inplaceEdit)
            return;
        m_inplaceEdit->setGrid(this);
        m_inplaceEdit->setParent(this);
    } else if (moved) {
        // Writes the text to the cell being left while m_inplaceCell still names it; only
        // afterwards is the new cell recorded.
        HideEdit();
    }
    if (moved) {
        m_inplaceCell = m_current;
        m_inplaceEdit->UpdateContents();
        m_inplaceEdit->SelectAll();
    }
    // While its cell has no room in the view the edit steps aside with its
    // text: the focus goes to the grid first, without an exit, so that
    // nothing typed lands in an edit no one sees. The next placement with
    // room shows it again with the focus.
    if (!cellInView(*this, m_current)) {
        if (m_inplaceEdit->HandleAllocated() && GetFocus() == m_inplaceEdit->Handle())
            passFocusTo(this);
        m_inplaceEdit->Hide();
        return;
    }
    const RECT cell = CellRect(m_current.X, m_current.Y);
    // Back from aside, the edit takes the focus as it gave it: no enter,
    // so its selection stays as the user left it.
    if (!moved && !m_inplaceEdit->Visible() && GetFocus() == Handle()) {
        m_inplaceEdit->setBounds(cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top);
        m_inplaceEdit->Show();
        passFocusTo(m_inplaceEdit);
        return;
    }
    m_inplaceEdit->Move(cell);
}

void TCustomGrid::HideEdit()
{
    if (!m_inplaceEdit)
        return;
    // The cell is cleared before SetEditText runs, so a nested HideEdit or Change finds no cell
    // and doesn't write again. A cell of -1 means there is nothing to commit.
    const TGridCoord cell = std::exchange(m_inplaceCell, TGridCoord{-1, -1});
    if (cell.X >= 0 && cell.Y >= 0)
        SetEditText(cell.X, cell.Y, m_inplaceEdit->Text());
    m_inplaceEdit->Hide();
}

// ---- Mouse

void TCustomGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    m_hitTest = m_mousePos = POINT{x, y};
    // Commits the edit's text before the focus moves or the current cell changes. m_editorMode
    // stays as it was, so UpdateEdit can bring the edit back on this press or on release.
    HideEdit();
    if (CanFocus() && !SetFocus()) {
        // An exit handler kept the focus elsewhere: the press ends here.
        if (HandleAllocated() && GetCapture() == Handle())
            ReleaseCapture();
        return;
    }
    if (button == mbLeft && !(shift & ssDouble)) {
        TGridDrawInfo info;
        CalcDrawInfo(info);
        // Sets m_gridState to a sizing state when the press is on a border that can be dragged,
        // and fills in the index, line position and offset that MouseMove and resizeFromDrag use.
        CalcSizingState(x, y, m_gridState, m_sizingIndex, m_sizingPos, m_sizingOfs, info);
        if (m_gridState != gsNormal) {
            DrawSizingLine(info);
            return;
        }
        const TGridCoord hit = MouseCoord(x, y);
        if (hit.X >= m_fixedCols && hit.Y >= m_fixedRows) {
            if (m_options & goEditing) {
                // A press on the cell that is already current opens the editor. A press on another
                // cell moves there, and UpdateEdit shows the edit only if the editor mode is
                // already on.
                if (hit.X == m_current.X && hit.Y == m_current.Y)
                    ShowEditor();
                else {
                    MoveCurrent(hit.X, hit.Y, true);
                    UpdateEdit();
                }
                Click();
            } else {
                m_gridState = gsSelecting;
                startScrollTimer();
                // Without Shift the press starts a new selection; with Shift it extends the
                // existing one, as the later drag moves do.
                MoveCurrent(hit.X, hit.Y, !(shift & ssShift));
            }
        } else if ((m_options & goRowMoving) && hit.X >= 0 && hit.X < m_fixedCols && hit.Y >= m_fixedRows) {
            m_moveIndex = m_movePos = hit.Y;
            // Both indexes go by reference, so an override may change the row taken or its target
            // before the drag starts, or refuse the drag by returning false.
            if (BeginRowDrag(m_moveIndex, m_movePos, POINT{x, y})) {
                m_gridState = gsRowMoving;
                // Pending painting is finished before the xor line is drawn. A paint arriving
                // afterwards would wipe the line, and the next DrawMove would then leave a mark
                // instead of erasing one.
                UpdateWindow(Handle());
                DrawMove();
                startScrollTimer();
            }
        }
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomGrid::MouseMove(TShiftState shift, int x, int y)
{
    // m_mousePos outlives this call: TimerScroll uses it to go on scrolling while the mouse rests
    // outside the cells.
    m_hitTest = m_mousePos = POINT{x, y};
    TGridDrawInfo info;
    CalcDrawInfo(info);
    switch (m_gridState) {
    case gsSelecting: {
        const TGridCoord hit = MouseCoord(x, y);
        // Fixed cells and points outside the cells are ignored here; moving on past the edge is
        // left to TimerScroll.
        if (hit.X >= m_fixedCols && hit.Y >= m_fixedRows && (hit.X != m_current.X || hit.Y != m_current.Y))
            MoveCurrent(hit.X, hit.Y, false);
        break;
    }
    case gsRowMoving:
        rowMoveStep(y, info.Vert.cellAt(y), info, POINT{x, y});
        break;
    case gsRowSizing:
    case gsColSizing:
        DrawSizingLine(info); // out
        // Changed strictly between the two draws: the first must hit the old position to erase it.
        // The offset keeps the line at the same distance from the mouse as at the press.
        m_sizingPos = (m_gridState == gsRowSizing ? y : x) + m_sizingOfs;
        DrawSizingLine(info); // in again
        break;
    default:
        break;
    }
    TCustomControl::MouseMove(shift, x, y);
}

void TCustomGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    m_hitTest = POINT{x, y};
    // Returns the state to gsNormal on leaving the function by whatever path, after the inherited
    // MouseUp has run. The branches and DrawMove still need the drag's state until then.
    struct Normal {
        TGridState& state;
        ~Normal() { state = gsNormal; }
    } normal{m_gridState};
    switch (m_gridState) {
    case gsSelecting:
        // Takes in the release point as a last drag step, so the selection ends at the cell under
        // the mouse.
        MouseMove(shift, x, y);
        stopScrollTimer();
        UpdateEdit();
        Click();
        break;
    case gsRowSizing:
    case gsColSizing:
        resizeFromDrag();
        break;
    case gsRowMoving:
        DrawMove();
        stopScrollTimer();
        // EndRowDrag runs before the comparison because it may change both indexes. A row dropped
        // on its own place isn't moved.
        if (EndRowDrag(m_moveIndex, m_movePos, POINT{x, y}) && m_moveIndex != m_movePos)
            MoveRow(m_moveIndex, m_movePos);
        UpdateEdit();
        break;
    default:
        UpdateEdit();
    }
    TCustomControl::MouseUp(button, shift, x, y);
}

// The size a border drag leaves: from the cell's start to the line; one
// pixel or less changes nothing.
void TCustomGrid::resizeFromDrag()
{
    TGridDrawInfo info;
    CalcDrawInfo(info);
    // The second draw erases the line, and it has to come before the new size shifts or repaints
    // what lies beneath.
    DrawSizingLine(info);
    const bool cols = m_gridState == gsColSizing;
    const TGridAxisDrawInfo& axis = cols ? info.Horz : info.Vert;
    int pos = m_sizingPos;
    // In a mirrored window the line's position is turned round to count from the other side: with
    // a client width of 400, position 150 becomes 250.
    if (cols && (GetWindowLongW(Handle(), GWL_EXSTYLE) & WS_EX_LAYOUTRTL))
        pos = ClientWidth() - pos;
    int start = axis.FixedBoundary;
    // Adds up the cells before the sized one, from the first scrolled into view. With a
    // FixedBoundary of 50, FirstGridCell 3, spans of 60 and index 5, start is 170, so a line at
    // 250 gives a size of 80.
    for (int i = axis.FirstGridCell; i < m_sizingIndex && i < axis.GridCellCount; ++i)
        start += axis.span(i);
    const int size = pos - start;
    if (size <= 1)
        return;
    if (cols)
        TCustomGrid::setColWidths(m_sizingIndex, size);
    else
        TCustomGrid::setRowHeights(m_sizingIndex, size);
}

// Toggles the line at m_sizingPos, so calls must come in pairs with the same position and state:
// once to show the line and once to remove it.
void TCustomGrid::DrawSizingLine(const TGridDrawInfo& info)
{
    if (!HandleAllocated())
        return;
    WindowCanvas scope(*this, Handle());
    TCanvas& c = scope.canvas();
    xorPen(c.Pen, psDot, 1);
    if (m_gridState == gsRowSizing) {
        c.MoveTo(0, m_sizingPos);
        c.LineTo(info.Horz.GridBoundary, m_sizingPos);
    } else {
        c.MoveTo(m_sizingPos, 0);
        c.LineTo(m_sizingPos, info.Vert.GridBoundary);
    }
}

// Row drag hooks that accept by default. The references let an override correct the row or the
// target as well as refuse.
bool TCustomGrid::BeginRowDrag(int&, int&, POINT) { return true; }
bool TCustomGrid::CheckRowDrag(int&, int&, POINT) { return true; }
bool TCustomGrid::EndRowDrag(int&, int&, POINT) { return true; }

void TCustomGrid::DrawMove()
{
    if (m_gridState != gsRowMoving || !HandleAllocated())
        return;
    const RECT r = CellRect(0, m_movePos);
    // The line marks where the row would land: below the target when moving down, above it
    // otherwise. Moving row 3 to 6 marks the bottom of row 6; moving it to 1 marks the top of row
    // 1.
    const int pos = m_movePos > m_moveIndex ? r.bottom : r.top;
    WindowCanvas scope(*this, Handle());
    TCanvas& c = scope.canvas();
    xorPen(c.Pen, psDot, 5);
    c.MoveTo(0, pos);
    c.LineTo(ClientWidth(), pos);
}

// One step of a row move towards the mouse: beyond the fixed rows or the
// last whole row it scrolls by a row.
void TCustomGrid::rowMoveStep(int mouse, int cellHit, TGridDrawInfo& info, POINT mouseAt)
{
    // A reference into info, so each CalcDrawInfo(info) below refreshes what axis shows after a
    // scroll.
    const TGridAxisDrawInfo& axis = info.Vert;
    if (cellHit == m_movePos || (m_movePos == axis.FixedCellCount && mouse < axis.FixedBoundary) ||
        (m_movePos == axis.GridCellCount - 1 && mouse > axis.GridBoundary))
        return;
    // Erases the line before any scrolling, while CellRect still gives the place where it was
    // drawn.
    DrawMove();
    if (mouse < axis.FixedBoundary) {
        if (m_movePos > axis.FixedCellCount) {
            scrollMessage(true, SB_LINEUP);
            UpdateWindow(Handle());
            CalcDrawInfo(info);
        }
        cellHit = axis.FirstGridCell;
    } else if (mouse >= axis.FullVisBoundary) {
        // Going down, the mark first jumps to the last whole row and scrolling starts on a later
        // step, once it stands there. The timer repeats these steps while the mouse rests.
        if (m_movePos == axis.LastFullVisibleCell && m_movePos < axis.GridCellCount - 1) {
            scrollMessage(true, SB_LINEDOWN);
            UpdateWindow(Handle());
            CalcDrawInfo(info);
        }
        cellHit = axis.LastFullVisibleCell;
    } else if (cellHit < 0) {
        cellHit = m_movePos;
    }
    // A refused target leaves m_movePos alone, and the draw that follows puts the line back where
    // it was.
    if (CheckRowDrag(m_moveIndex, cellHit, mouseAt))
        m_movePos = cellHit;
    DrawMove();
}

void TCustomGrid::startScrollTimer()
{
    // With no callback given, the ticks arrive as WM_TIMER, which inputMessage hands to
    // TimerScroll.
    if (HandleAllocated())
        SetTimer(Handle(), scrollTimerId, scrollTimerInterval, nullptr);
}

void TCustomGrid::stopScrollTimer()
{
    if (HandleAllocated())
        KillTimer(Handle(), scrollTimerId);
}

void TCustomGrid::TimerScroll()
{
    TGridDrawInfo info;
    CalcDrawInfo(info);
    const POINT p = m_mousePos;
    if (m_gridState == gsRowMoving)
        return rowMoveStep(p.y, info.Vert.cellAt(p.y), info, p);
    if (m_gridState != gsSelecting)
        return;
    // While selecting, each tick moves the current cell by one shown cell on each axis where the
    // mouse is outside, extending the selection. At the edge nearestShown comes back to the
    // current cell, and the check below then does nothing.
    TGridCoord target = m_current;
    if (p.x < info.Horz.FixedBoundary)
        target.X = nearestShown(false, m_current.X - 1, -1);
    else if (p.x > info.Horz.FullVisBoundary)
        target.X = nearestShown(false, m_current.X + 1, 1);
    if (p.y < info.Vert.FixedBoundary)
        target.Y = nearestShown(true, m_current.Y - 1, -1);
    else if (p.y > info.Vert.FullVisBoundary)
        target.Y = nearestShown(true, m_current.Y + 1, 1);
    if (target.X >= 0 && target.Y >= 0 && (target.X != m_current.X || target.Y != m_current.Y))
        MoveCurrent(target.X, target.Y, false);
}

// ---- Keys

int TCustomGrid::nearestShown(bool vertical, int index, int step) const
{
    const std::vector<int>& sizes = vertical ? m_rowHeights : m_colWidths;
    const int first = vertical ? m_fixedRows : m_fixedCols;
    const int last = static_cast<int>(sizes.size()) - 1;
    index = std::max(first, std::min(index, last));
    for (const int dir : {step, -step})
        for (int i = index; i >= first && i <= last; i += dir)
            if (sizes[static_cast<size_t>(i)] >= 0)
                return i;
    return -1;
}

// Walks the scrolling cells row by row, wrapping at both ends and passing over hidden ones. With 4
// columns, 1 fixed, going forward from column 3 of row 2 leads to column 1 of row 3. If nothing
// else is shown, target keeps the caller's value.
void TCustomGrid::tabMove(bool backwards, TGridCoord& target) const
{
    const int cells = ColCount() * RowCount();
    TGridCoord c = m_current;
    for (int step = 0; step < cells; ++step) {
        if (backwards) {
            if (--c.X < m_fixedCols) {
                c.X = ColCount() - 1;
                if (--c.Y < m_fixedRows)
                    c.Y = RowCount() - 1;
            }
        } else if (++c.X >= ColCount()) {
            c.X = m_fixedCols;
            if (++c.Y >= RowCount())
                c.Y = m_fixedRows;
        }
        if (c.X == m_current.X && c.Y == m_current.Y)
            return; // round the grid: nothing else to go to
        if (ColWidths(c.X) >= 0 && RowHeights(c.Y) >= 0) {
            target = c;
            return;
        }
    }
}

void TCustomGrid::KeyDown(WORD& key, TShiftState shift)
{
    TCustomControl::KeyDown(key, shift);
    // The inherited handler can consume the key by setting it to zero.
    if (key == 0)
        return;
    if (key == VK_F2) {
        if (m_options & goEditing)
            setEditorMode(true);
        return;
    }
    keyMove(key, shift);
}

// Works out a new current cell and a new top-left on copies, then applies both at the end. Ctrl
// with Up or Down scrolls without moving the current cell, as do Left and Right when whole rows
// are selected.
void TCustomGrid::keyMove(WORD key, TShiftState shift)
{
    const bool rowSelect = (m_options & goRowSelect) != 0;
    const int page = std::max(1, VisibleRowCount());
    TGridCoord cur = m_current;
    TGridCoord top = m_topLeft;
    // nearestShown may turn back when nothing lies ahead. A result that doesn't advance in the
    // direction of step is dropped, so an arrow key never moves the wrong way.
    auto stepTo = [this](bool vertical, int from, int step) {
        const int i = nearestShown(vertical, from + step, step);
        return (i < 0 || (step > 0 ? i <= from : i >= from)) ? from : i;
    };
    if (shift & ssCtrl) {
        switch (key) {
        case VK_UP: top.Y = stepTo(true, top.Y, -1); break;
        case VK_DOWN: top.Y = stepTo(true, top.Y, 1); break;
        case VK_HOME:
            cur = TGridCoord{nearestShown(false, m_fixedCols, 1), nearestShown(true, m_fixedRows, 1)};
            break;
        case VK_END:
            cur = TGridCoord{nearestShown(false, ColCount() - 1, -1), nearestShown(true, RowCount() - 1, -1)};
            break;
        default: return;
        }
    } else {
        switch (key) {
        case VK_UP: cur.Y = stepTo(true, cur.Y, -1); break;
        case VK_DOWN: cur.Y = stepTo(true, cur.Y, 1); break;
        case VK_LEFT: (rowSelect ? top.X : cur.X) = stepTo(false, rowSelect ? top.X : cur.X, -1); break;
        case VK_RIGHT: (rowSelect ? top.X : cur.X) = stepTo(false, rowSelect ? top.X : cur.X, 1); break;
        case VK_NEXT:
            // A page past the end is clamped by nearestShown: with 30 rows, page 10 from row 25
            // asks for 35 and gets 29 if that is shown. The view moves by the same page and is
            // clamped further down.
            cur.Y = nearestShown(true, cur.Y + page, 1);
            top.Y += page;
            break;
        case VK_PRIOR:
            cur.Y = nearestShown(true, cur.Y - page, -1);
            top.Y -= page;
            break;
        case VK_HOME:
            (rowSelect ? cur.Y : cur.X) = nearestShown(rowSelect, rowSelect ? m_fixedRows : m_fixedCols, 1);
            break;
        case VK_END:
            (rowSelect ? cur.Y : cur.X) = nearestShown(rowSelect, rowSelect ? RowCount() - 1 : ColCount() - 1, -1);
            break;
        case VK_TAB:
            if (!(m_options & goTabs) || (shift & ssAlt))
                return;
            tabMove((shift & ssShift) != 0, cur);
            shift &= ~ssShift; // Tab never extends the selection
            break;
        default: return;
        }
    }
    // The fixed count is applied last, so it wins if maxTopLeft should give less.
    top.X = std::max(m_fixedCols, std::min(top.X, maxTopLeft(false)));
    top.Y = std::max(m_fixedRows, std::min(top.Y, maxTopLeft(true)));
    if (top.X != m_topLeft.X || top.Y != m_topLeft.Y)
        MoveTopLeft(top.X, top.Y);
    if (cur.X < 0 || cur.Y < 0)
        return; // every scrolling cell of an axis is hidden
    if (cur.X != m_current.X || cur.Y != m_current.Y)
        FocusCell(cur.X, cur.Y, !(shift & ssShift));
}

void TCustomGrid::KeyPress(wchar_t& key)
{
    TCustomControl::KeyPress(key);
    // Enter toggles the editor only where editing is allowed and the edit isn't permanently shown;
    // otherwise the key passes on untouched.
    if (key != L'\r' || (m_options & (goEditing | goAlwaysShowEditor)) != goEditing)
        return;
    if (m_editorMode)
        HideEditor();
    else
        ShowEditor();
    key = 0;
}

// ---- Messages

bool TCustomGrid::inputMessage(TMessage& message)
{
    if (message.Msg >= WM_MOUSEFIRST && message.Msg <= WM_MBUTTONDBLCLK && message.Msg != WM_MOUSEWHEEL)
        m_hitTest = POINT{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
    switch (message.Msg) {
    case WM_NCHITTEST:
        // This message carries screen coordinates, unlike the mouse messages above. Returning
        // false leaves the hit test itself to the usual handling.
        m_hitTest = ScreenToClient(POINT{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)});
        return false;
    case WM_GETDLGCODE:
        // Tells a dialog's keyboard handling to leave the arrows to the grid, and Tab as well when
        // goTabs is set.
        message.Result = DLGC_WANTARROWS;
        if (m_options & goTabs)
            message.Result |= DLGC_WANTTAB;
        if ((m_options & (goEditing | goRowSelect)) == goEditing)
            message.Result |= DLGC_WANTCHARS;
        return true;
    case WM_TIMER:
        if (message.WParam != scrollTimerId)
            return false;
        TimerScroll();
        return true;
    case WM_CHAR: {
        const auto ch = static_cast<wchar_t>(message.WParam);
        // Control characters other than Backspace are left to the usual handling, so Enter still
        // reaches KeyPress.
        if ((m_options & (goEditing | goRowSelect)) != goEditing || (ch != L'\b' && ch < L' '))
            return false;
        // A typed character opens the editor and becomes its first input.
        ShowEditor();
        // Checked again because ShowEditor may not have shown anything. When the edit opens afresh
        // UpdateEdit has selected its text, so the posted character replaces the old contents.
        if (m_inplaceEdit && m_inplaceEdit->Visible() && m_inplaceEdit->HandleAllocated())
            PostMessageW(m_inplaceEdit->Handle(), WM_CHAR, message.WParam, 0);
        return true;
    }
    case WM_SETFOCUS: {
        // The focus change runs the exit of the control left, whose handler
        // may free the grid with its window (a box lets in the plugin's unload).
        const AliveToken::Watch alive = aliveWatch();
        TCustomControl::Dispatch(message);
        if (!alive)
            return true;
        // Focus returning from the grid's own edit is skipped. UpdateEdit gives the focus back to
        // the grid when it puts the edit aside, and would otherwise be entered again from here.
        if (!m_inplaceEdit || !m_inplaceEdit->HandleAllocated() ||
            reinterpret_cast<HWND>(message.WParam) != m_inplaceEdit->Handle()) {
            const TGridRect s = Selection();
            invalidateRange(s.Left, s.Top, s.Right, s.Bottom);
            UpdateEdit();
        }
        return true;
    }
    case WM_KILLFOCUS: {
        const AliveToken::Watch alive = aliveWatch();
        TCustomControl::Dispatch(message);
        if (!alive)
            return true;
        const TGridRect s = Selection();
        invalidateRange(s.Left, s.Top, s.Right, s.Bottom);
        // WParam is the window gaining the focus. Going to the grid's own edit isn't leaving; for
        // any other window the text is committed, and m_editorMode stays so that the edit can
        // return with the focus.
        if (m_inplaceEdit && m_inplaceEdit->HandleAllocated() &&
            reinterpret_cast<HWND>(message.WParam) != m_inplaceEdit->Handle())
            HideEdit();
        return true;
    }
    case WM_CANCELMODE:
        TCustomControl::Dispatch(message);
        if (m_gridState == gsSelecting || m_gridState == gsRowMoving) {
            // The line is erased while the state is still gsRowMoving, as DrawMove does nothing in
            // any other state.
            if (m_gridState == gsRowMoving)
                DrawMove();
            stopScrollTimer();
            m_gridState = gsNormal;
        }
        return true;
    default:
        return false;
    }
}

// ---- The plain in-place edit

TInplaceEdit::TInplaceEdit(TComponent* owner) : TCustomEdit(owner)
{
    // Starts hidden; the grid shows it once it has a cell with room.
    setVisible(false);
    setBorderStyle(bsNone);
    TabStop = false;
}

void TInplaceEdit::CreateParams(TCreateParams& params)
{
    TCustomEdit::CreateParams(params);
    params.style &= ~static_cast<DWORD>(WS_TABSTOP);
}

void TInplaceEdit::Dispatch(TMessage& message)
{
    TCustomEdit::Dispatch(message);
    if (message.Msg == WM_GETDLGCODE) {
        // Adds to the inherited answer, so keys such as Enter and Escape reach the edit instead of
        // a dialog's default handling.
        message.Result |= DLGC_WANTARROWS | DLGC_WANTALLKEYS;
        if (m_grid && (m_grid->Options() & goTabs))
            message.Result |= DLGC_WANTTAB;
    }
}

void TInplaceEdit::Move(const RECT& rect)
{
    if (IsRectEmpty(&rect)) {
        Hide();
        return;
    }
    setBounds(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    Show();
    // Takes the focus only from the grid itself, so placing the edit doesn't pull it away from
    // another control.
    if (m_grid && m_grid->Focused())
        SetFocus();
}

void TInplaceEdit::UpdateContents()
{
    if (!m_grid)
        return;
    // Kept for Escape to restore. UpdateEdit records the current cell as the edited one just
    // before this call, so Col and Row name the same cell.
    m_original = m_grid->GetEditText(m_grid->Col(), m_grid->Row());
    // While the count is above zero, Change doesn't write the loaded text straight back to the
    // grid.
    ++m_updating;
    setText(m_original);
    --m_updating;
}

void TInplaceEdit::Deselect()
{
    // A start beyond the text is cut to its end, which leaves the caret there with nothing
    // selected.
    if (HandleAllocated())
        SendMessageW(Handle(), EM_SETSEL, 0x7FFFFFFF, static_cast<LPARAM>(-1));
}

void TInplaceEdit::Change()
{
    // Each edit by the user reaches the grid at once. With no cell recorded, as after HideEdit,
    // there is nowhere to write.
    if (m_grid && !m_updating && m_grid->m_inplaceCell.X >= 0)
        m_grid->SetEditText(m_grid->m_inplaceCell.X, m_grid->m_inplaceCell.Y, Text());
    TCustomEdit::Change();
}

// Decides which keys belong to the grid. Up, Down, Page Up, Page Down and Tab without Alt go
// there; Left, Right, Home and End do so only with goAlwaysShowEditor and Ctrl or the caret at
// that end. In "abc", Right at position 3 leaves the cell, while at 2, or with text selected, it
// stays in the edit.
void TInplaceEdit::KeyDown(WORD& key, TShiftState shift)
{
    if (!m_grid)
        return TCustomEdit::KeyDown(key, shift);
    const bool forward = (m_grid->Options() & goAlwaysShowEditor) != 0;
    const int length = static_cast<int>(Text().size());
    const bool atStart = SelStart() == 0 && SelLength() == 0;
    const bool atEnd = SelStart() == length && SelLength() == 0;
    bool toGrid = false;
    switch (key) {
    case VK_ESCAPE:
        // The cell gets its text back and the editing ends.
        setText(m_original);
        // Comes after the text is put back, because HideEdit writes whatever the edit then holds
        // into the cell.
        m_grid->HideEditor();
        key = 0;
        return;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
        toGrid = true;
        break;
    case VK_TAB:
        toGrid = !(shift & ssAlt);
        break;
    case VK_LEFT:
    case VK_HOME:
        toGrid = forward && ((shift & ssCtrl) || atStart);
        break;
    case VK_RIGHT:
    case VK_END:
        toGrid = forward && ((shift & ssCtrl) || atEnd);
        break;
    default:
        break;
    }
    if (toGrid) {
        m_grid->KeyDown(key, shift);
        // Consumed, so the edit doesn't act on a key the grid has already handled.
        key = 0;
        return;
    }
    TCustomEdit::KeyDown(key, shift);
}

void TInplaceEdit::KeyPress(wchar_t& key)
{
    // The grid sees the character first, so Enter can close the editor and a zeroed key stops
    // here. Tab, Escape and Enter are then dropped even if the grid left them, and don't become
    // text.
    if (m_grid)
        m_grid->KeyPress(key);
    if (key == L'\t' || key == 0x1B || key == L'\r')
        key = 0;
    if (key != 0)
        TCustomEdit::KeyPress(key);
}

} // namespace vcl
