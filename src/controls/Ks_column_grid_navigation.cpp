// The column grid's navigation around hidden cells and its row dragging.
#include "controls/Ks_column_grid.h"

#include <cstdlib>

// ---- Steering around hidden cells

void KS_column_grid::FocusCell(int col, int row, bool moveAnchor)
{
    // The search overwrites its arguments as it walks, so it works on copies. When it fails, the
    // base gets the cell first asked for, not a half-way one.
    int c = col, r = row;
    if (steerToShownCell(c, r)) {
        col = c;
        row = r;
    }
    Base::FocusCell(col, row, moveAnchor);
}

bool KS_column_grid::SelectCell(int col, int row)
{
    // With goRowSelect the whole row is selected, so a hidden column is no reason to refuse. A row
    // height of -1 marks a hidden row and is refused in either mode.
    if (col < 0 || col >= ColCount() || (!colVisibleAt(col) && !(Options() & vcl::goRowSelect)))
        return false;
    if (row >= 0 && row < RowCount() && RowHeights(row) == -1)
        return false;
    if (!Base::SelectCell(col, row))
        return false;
    notifyWinEvents(col, row);
    return true;
}

// Runs of hidden cells are passed one by one, each step judged against the
// current cell; the step bound ends any loop the layout could make
// (everything hidden, hidden runs at an edge).
bool KS_column_grid::steerToShownCell(int& col, int& row)
{
    const int lastRow = RowCount() - 1;
    const int lastCol = ColCount() - 1;
    const int firstShown = GetFirstVisibleCol(-1);
    const int lastShown = GetLastVisibleCol(-1);
    // With no shown data column there is nowhere to go.
    const bool anyShown = firstShown >= gridFixedCols() && colVisibleAt(firstShown);
    // Each pass either returns or moves one cell on, and the moved cell is judged again from the
    // top.
    for (int step = 0; step <= ColCount() + RowCount() + 2; ++step) {
        if (col < 0 || row < 0 || col > lastCol || row > lastRow)
            return false;
        int c = -1, r = -1;
        if (colVisibleAt(col) || (Options() & vcl::goRowSelect)) {
            if (RowHeights(row) != -1)
                return true;
            // The side on which the current row lies gives the direction. From row 5, a hidden row
            // 6 leads to row 7; from row 8, a hidden row 7 leads to row 6. The column goes back to
            // the current one.
            if (Row() > row) {
                if (row > FixedRows())
                    c = Col(), r = row - 1;
            } else if (row < lastRow) {
                c = Col(), r = row + 1;
            }
        } else if (col >= Col()) {
            // Past the last column the walk wraps to the first shown column of the next row. On
            // the last row it turns back to the last shown column instead.
            if (col >= lastCol) {
                if (anyShown)
                    c = row < lastRow ? firstShown : lastShown, r = row < lastRow ? row + 1 : row;
            } else {
                c = col + 1, r = row;
            }
        } else if (col == gridFixedCols()) {
            // This mirrors the wrap to the right: from a hidden first data column to the last
            // shown column one row up, or in the top data row to the first shown column.
            if (anyShown)
                c = row > FixedRows() ? lastShown : firstShown, r = row > FixedRows() ? row - 1 : row;
        } else if (col > gridFixedCols()) {
            c = col - 1, r = row;
        }
        // An unset candidate, or one equal to the cell just judged, means there is no way on.
        if (c < 0 || r < 0 || (c == col && r == row))
            return false;
        col = c;
        row = r;
    }
    return false;
}

void KS_column_grid::handleArrowsChangeRow(WORD& key)
{
    const int firstShown = GetFirstVisibleCol(-1);
    const int lastShown = GetLastVisibleCol(-1);
    if (firstShown < gridFixedCols() || !colVisibleAt(firstShown))
        return;
    // The arrows wrap only from the outermost shown columns, and only while there is a data row to
    // go to. Setting key to 0 marks it as handled.
    if (key == VK_RIGHT && Col() == lastShown && Row() < RowCount() - 1) {
        FocusCell(firstShown, Row() + 1, true);
        key = 0;
    } else if (key == VK_LEFT && Col() == firstShown && Row() > FixedRows()) {
        FocusCell(lastShown, Row() - 1, true);
        key = 0;
    }
}

// ---- Row dragging

bool KS_column_grid::BeginRowDrag(int& origin, int& destination, POINT mouse)
{
    bool can = Base::BeginRowDrag(origin, destination, mouse);
    // The handler is asked only after the base has agreed, so it cannot allow a drag the base
    // refused.
    if (can && OnCanDragRow)
        OnCanDragRow(this, origin, destination, mouse, can);
    return can;
}

bool KS_column_grid::EndRowDrag(int& origin, int& destination, POINT mouse)
{
    bool can = Base::EndRowDrag(origin, destination, mouse);
    if (can && OnCanDropRow)
        OnCanDropRow(this, origin, destination, mouse, can);
    return can;
}

void KS_column_grid::MouseMove(vcl::TShiftState shift, int x, int y)
{
    // The pointer must leave the press point by more than 10 pixels vertically: after a press at y
    // 100 the drag starts at 111 or at 89. Presses on fixed cells start none, and the gsRowMoving
    // test keeps a running drag from starting again.
    bool startsDrag = IsMouseDown() && GridState() != vcl::gsRowMoving && (Options() & vcl::goRowMoving) &&
                      std::abs(y - m_pressPoint.y) > 10 && m_pressCol >= gridFixedCols() && m_pressRow >= FixedRows();
    if (startsDrag) {
        // While the current cell's editor is visible, moving the mouse with the button down must
        // not carry the row away.
        const vcl::TWinControl* editor = getEditorForCell(Col(), Row());
        startsDrag = !editor || !editor->Visible();
    }
    if (startsDrag) {
        int origin = m_pressRow;
        int destination = m_pressRow;
        if (BeginRowDrag(origin, destination, POINT{x, y})) {
            // BeginRowDrag can run a handler, so the button state is read again after it.
            if (!IsMouseDown())
                MouseUp(vcl::mbLeft, shift, x, y);
            CancelMouseDown();
            stopScrollTimer();
            m_gridState = vcl::gsRowMoving;
            // The move starts with source and target on the same row. The base call below then
            // already sees the gsRowMoving state.
            m_moveIndex = m_movePos = origin;
            DrawMove();
            startScrollTimer();
        }
    }
    Base::MouseMove(shift, x, y);
}
