// The schedule chart's answers to the user: hit tests, the mouse modes
// (link drag, work move, column resize and move, day-header hover, pan),
// context menus and the pin, the keys, the wheel and the scroll bars.
#include "controls/Ks_plan.h"

#include <algorithm>
#include <cstdlib>

namespace KS {

// Shared by all charts. While false, wheel notches move the selected row; when true they scroll
// the rows and leave the selection alone.
bool TPlan::WheelScrollsRows = false;

namespace {

constexpr int kBorderZone = 8;  // how near a column border a press resizes
constexpr int kScrollZone = 70; // how near an edge a link drag scrolls
constexpr int kNotch = WHEEL_DELTA;

bool isEdge(TWorkEdge edge) { return edge == weStart || edge == weStop; }

} // namespace

// ---- Hit tests

TWork* TPlan::workAt(TRow& row, int x) { return workAtX(geometry(), row.works, m_selectedWork, x); }

// The callers here pass mode 1 for presses and idle hovering, 2 while a link is dragged and 0 when
// it is released.
WorkHit TPlan::workHit(TRow& row, int x, int mode) { return workHitAt(geometry(), row.works, m_selectedWork, x, mode); }

TLink* TPlan::linkButtonAt(int x, int y) const
{
    // The left and top edges belong to a button, the right and bottom ones do not, so two buttons
    // that touch never both match. The first match wins.
    for (const TLinkButton& button : m_linkButtons)
        if (button.rect.left <= x && x < button.rect.right && button.rect.top <= y && y < button.rect.bottom)
            return button.link;
    return nullptr;
}

std::vector<ColumnSpan> TPlan::columnSpans() const
{
    std::vector<ColumnSpan> spans;
    // Hidden columns get a span too, with their visibility beside it. This keeps a span's index
    // equal to the column's index, which resizedColumnAt relies on when it turns the result back
    // into a column.
    for (size_t i = 0; i < m_columns.count(); ++i) {
        const TColumn& c = m_columns[static_cast<int>(i)];
        spans.push_back(ColumnSpan{c.Left, c.Width(), c.Visible()});
    }
    return spans;
}

TColumn* TPlan::resizedColumnAt(TColumn* col, int x) const
{
    if (!col)
        return nullptr;
    // The KS:: prefix picks the free function; without it the name would find this method. A
    // negative index means that no border is near enough.
    const int index = KS::resizedColumnAt(columnSpans(), col->index(), x);
    return index < 0 ? nullptr : const_cast<TColumn*>(&m_columns[index]);
}

// ---- Mouse

void TPlan::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y)
{
    vcl::TCustomControl::MouseDown(button, shift, x, y);
    pinShown = false;
    hideCellHint();
    // Kept beyond the press: the pan, the start of a column move and the chooser button all
    // measure from this point.
    m_downPoint = POINT{x, y};
    // -1 stands for no pinned day. The pin set by an earlier right press lasts until the next
    // press of any button.
    if (m_pinDay != -1) {
        m_pinDay = -1;
        invalidateColumns();
        invalidateChart();
    }
    // Read before the focus moves and the edit is committed, because the owner's handler runs in
    // between and can take the capture away.
    const bool held = HandleAllocated() && GetCapture() == Handle();
    if (CanFocus()) {
        // The press commits the editor just below, once; its losing the
        // focus to the chart is not a second commit.
        const TSessionFlag moving = m_edit.movingFocusScope(aliveWatch());
        SetFocus();
    }
    closeEditor(true);
    // A box the owner showed about the value took the mouse, and the button
    // came up over it: the press that asked is over, and no drag starts
    // that only another press could end (and ask again).
    if (held && GetCapture() != Handle())
        return;

    // Looked up only after closeEditor: the owner's handler may have rebuilt the rows there, and a
    // row found earlier could be gone.
    TColumn* col = columnAt(x);
    TRow* row = rowAtY(y);
    if (Popup(piLink)) {
        m_clickedLink = linkButtonAt(x, y);
        if (m_clickedLink) {
            showPopup(piLink, x, y, false);
            return;
        }
    }
    if (button == vcl::mbLeft && col && y < m_columns.HeaderHeight && pressOnHeader(x, y, col))
        return;
    TWork* hit = nullptr;
    if (row) {
        if (pressOnRow(button, x, y, *row, col, hit))
            return;
    } else {
        // If the day-header hover is still on after pressBelowRows, the press ends here. Going on
        // would replace the hover with a pan or cancel it.
        const bool wasHovering = mouseMode == 5;
        pressBelowRows(x, y, col);
        if (wasHovering && mouseMode == 5)
            return;
    }
    // A left press on an empty spot of the chart starts a pan. The scroll position is stored with
    // the pointer's x, since MouseMove works out each new position from the start of the pan and
    // not from the previous move.
    if (button == vcl::mbLeft && !hit && !col) {
        mouseMode = 6;
        m_panPosition = Days.Position;
        m_panX = x;
    } else if (mouseMode != 0) {
        cancelMode();
    }
}

// A press on a column header: near a border it starts a resize (true);
// elsewhere it may become a column move.
bool TPlan::pressOnHeader(int x, int, TColumn* col)
{
    TColumn* resized = resizedColumnAt(col, x);
    if (!resized) {
        // Nothing is dragged yet. hoverIdle turns the press into a column move once the pointer
        // has gone far enough, and MouseUp forgets it otherwise.
        m_headerPressed = true;
        return false;
    }
    mouseMode = 3;
    m_resizedColumn = resized;
    drag.lineX = resized->Left + resized->Width() - 1;
    // The distance from pointer to border is kept so that the border does not jump to the pointer.
    // With Left 100 and Width 80 the line is at 179; a press at 176 gives a grab of 3, and moving
    // to 196 puts the line at 199, which MouseUp turns into a width of 100.
    m_resizeGrab = drag.lineX - x;
    invalidate();
    return true;
}

// True when the press is fully handled (tree sign, a drag started).
bool TPlan::pressOnRow(vcl::TMouseButton button, int x, int y, TRow& row, TColumn* col, TWork*& hit)
{
    Smp_Node* node = row.node;
    const int baseDepth = Root ? Root->depth : 0;
    // The sign counts only for a left press in the column that draws the tree, on a node that has
    // children and does not hide them. The position is passed relative to the column's left edge.
    const bool treeSign = button == vcl::mbLeft && col && col->DrawTree() && node && node->firstChild &&
                          !(node->flags & Smp_Node::ChildrenHidden) && isOnExpandSign(node, baseDepth, x - col->Left);
    hit = workAt(row, x);
    // Read before the cell is selected or an editor opened. If the count differs afterwards, row,
    // node and hit may refer to things that no longer exist, so the press must stop without
    // touching them.
    const unsigned rebuilds = m_rebuilds;
    // The first press on a cell only selects it; a second press on the same cell opens its editor.
    if (&row != m_selectedRow || col != m_selectedColumn)
        selectCell(&row, col);
    // Only the left button edits: a right press is for the menu. An editor
    // still open kept a value refused a moment ago: it is not asked twice.
    else if (col && !treeSign && button == vcl::mbLeft && !m_edit.active())
        openEditor(&row, col, 0);
    if (rebuilds != m_rebuilds) {
        hit = nullptr; // the owner rebuilt the rows: the press has nothing left to act on
        return true;
    }
    bool changed = false;
    if (hit != m_selectedWork)
        changed = selectWork(hit);
    // The node is toggled before the owner is told, so the handler sees the new state. The rows
    // are refreshed last, and the return keeps the old row and hit from being used after that.
    if (treeSign) {
        node->setExpanded(!node->isExpanded());
        if (OnTreeSign)
            OnTreeSign(this, static_cast<Smp_Node_Ex*>(node));
        setRoot(Root);
        return true;
    }
    // The order decides which menu appears: a work of type 0 first, then the table cell, then the
    // empty chart. The last one needs a spot without any work, so a work of another type in the
    // chart gets no menu.
    if (button == vcl::mbRight && mouseMode == 0) {
        if (hit && hit->type == 0 && Popup(piWork)) {
            showPopup(piWork, x, y, false);
        } else if (col && Popup(piGrid)) {
            showPopup(piGrid, x, y, false);
        } else if (!col && !hit && Popup(piPlan)) {
            // The pin survives only if the day is not before the first one shown and the selected
            // row has a work of type 0. Otherwise it goes back to -1 and no menu opens.
            m_pinDay = dayAt(x);
            if (m_pinDay < Days.Position) {
                m_pinDay = -1;
            } else if (m_selectedRow && std::any_of(m_selectedRow->works.begin(), m_selectedRow->works.end(),
                                                    [](const TWork& w) { return w.type == 0; })) {
                pinShown = true;
                showPopup(piPlan, x, y, true);
            } else {
                m_pinDay = -1;
            }
        }
    }
    // Returning false hands the press back to MouseDown, which may still start a pan if no work
    // was hit.
    if (button != vcl::mbLeft || col)
        return false;
    const WorkHit e = workHit(row, x, 1);
    if (e.edge == weNone || ReadOnly || !m_selectedWork)
        return false;
    // A press that has just selected the work moves it, even when it lands on an edge. Only an
    // edge of a work that was selected before starts a link, so drawing a link takes a press to
    // select and another to drag.
    if (changed || e.edge == weInside) {
        mouseMode = 2;
        m_moveGrab = x - dayToX(m_selectedWork->start, false);
        drag.grabOffset = x - dayToX(m_selectedWork->start);
        drag.offset = 0;
        invalidateRowChart(row);
    } else {
        mouseMode = 1;
        m_linkStart = e.edge == weStop ? ltStop : ltStart;
        // Both ends of the link start at the pressed edge. The drop stays invalid until dragLink
        // finds an edge under the pointer.
        drag.startRow = drag.row = row.index;
        drag.startDay = drag.day = e.edge == weStop ? m_selectedWork->stop : m_selectedWork->start;
        drag.dropValid = false;
        invalidateAround(POINT{x, y}, 10);
    }
    return true;
}

// A press on a header or below the last row: the day menu, the column
// chooser button.
void TPlan::pressBelowRows(int x, int y, TColumn* col)
{
    const int h = m_columns.HeaderHeight;
    // Only the lower half of the header opens the day menu: with a height of 40 that is y from 21
    // to 39. The mouse button is not looked at, so a left press opens it too.
    if (!col && Days.Scale == 1 && h / 2 < y && y < h) {
        if (Popup(piDays)) {
            m_pinDay = dayAt(x);
            showPopup(piDays, x, y, false);
        }
        if (mouseMode == 5)
            return;
    }
    const RECT& r = m_chooserRect;
    if (r.left <= m_downPoint.x && m_downPoint.x < r.right && r.top <= m_downPoint.y && m_downPoint.y < r.bottom) {
        // This only arms the button. The dialog opens in MouseUp, and only if the release is over
        // the button as well.
        chooserPressed = true;
        invalidateColumns();
        invalidate();
    }
}

void TPlan::MouseMove(vcl::TShiftState shift, int x, int y)
{
    vcl::TCustomControl::MouseMove(shift, x, y);
    m_lastMouse = POINT{x, y};
    TColumn* col = columnAt(x);
    TRow* row = rowAtY(y);
    // Mode 0 is idle, 1 a link drag, 2 a work move, 3 a column resize, 4 a column move, 5 the
    // day-header hover and 6 a pan.
    switch (mouseMode) {
    case 0:
        hoverIdle(x, y, row, col);
        break;
    case 1:
        dragLink(x, y, row, col);
        break;
    case 2:
        if (m_selectedWork) {
            // The added half width makes the work change days halfway instead of at the border:
            // DayWidth 20 adds 10 pixels at Step 1 and 5 at Step 2. A Step of 0 counts as 1, which
            // avoids dividing by zero. The grab is taken off so that the work's start is measured,
            // not the pointer.
            const int d = dayAt(x + Days.DayWidth / (2 * std::max(Days.Step, 1)) - m_moveGrab);
            drag.offset = d - m_selectedWork->start;
            if (m_selectedRow)
                invalidateRowChart(*m_selectedRow);
        }
        break;
    case 3:
        // The strip around the old line is invalidated before lineX changes, and the new one after
        // it; otherwise the old line would stay on the screen.
        invalidateSpan(POINT{drag.lineX - 1, 0}, POINT{drag.lineX + 1, m_height});
        drag.lineX = x + m_resizeGrab;
        invalidateSpan(POINT{drag.lineX - 1, 0}, POINT{drag.lineX + 1, m_height});
        break;
    case 4:
        if (col) {
            m_targetColumn = col;
            // The line shows the side on which the column will land. Over a column with Left 100
            // and Width 50, one dragged from the left gets the line at 150 and one from the right
            // gets it at 100.
            const int insertion =
                m_draggedColumn && m_draggedColumn->Left < col->Left ? col->Left + col->Width() : col->Left;
            if (insertion != drag.lineX) {
                invalidateSpan(POINT{drag.lineX - 2, 0}, POINT{drag.lineX + 2, m_height});
                drag.lineX = insertion;
                invalidateSpan(POINT{drag.lineX - 2, 0}, POINT{drag.lineX + 2, m_height});
            }
        }
        break;
    case 5:
        hoverDayHeader(x, y);
        break;
    case 6: {
        // Both days are looked up afresh on each move, so they refer to the same scroll position.
        // The chart moves twice the distance: with a at 40 and b at 37 the position becomes the
        // pan's start plus 6.
        const int a = dayAt(m_downPoint.x);
        const int b = dayAt(x);
        if (a != b)
            Days.scroll(SB_THUMBTRACK, m_panPosition + 2 * (a - b));
        break;
    }
    default:
        break;
    }
}

// No button held: cursors, the cell hint, a header press turning into a
// column move, the day header's hover.
void TPlan::hoverIdle(int x, int y, TRow* row, TColumn* col)
{
    const int h = m_columns.HeaderHeight;
    if (m_headerPressed && col && std::abs(x - m_downPoint.x) > kBorderZone) {
        m_headerPressed = false;
        mouseMode = 4;
        // The column is taken from where the button went down, as the pointer may already be over
        // its neighbour. The target stays null until the next move, so a release right now moves
        // nothing.
        m_draggedColumn = columnAt(m_downPoint.x);
        drag.lineX = m_draggedColumn ? m_draggedColumn->Left : x;
        m_targetColumn = nullptr;
        invalidate();
        return;
    }
    if (linkButtonAt(x, y)) {
        setCursor(vcl::crHandPoint);
        return;
    }
    if (col || !row) {
        if (!col || y >= h) {
            if (!col && h / 2 < y && y < h) {
                mouseMode = 5;
                setCursor(vcl::crHandPoint);
                // Called at once so that the label is there without another mouse move. It also
                // sets the mode back to 0 if the pointer is too close to the table.
                hoverDayHeader(x, y);
                return;
            }
            setCursor(vcl::crDefault);
            if (col && row)
                showCellHint(col, row);
            else
                hideCellHint();
        } else {
            // This is the same test as in pressOnHeader, so the split cursor shows exactly where a
            // press would start a resize.
            setCursor(resizedColumnAt(col, x) ? vcl::crHSplit : vcl::crDefault);
        }
        return;
    }
    const WorkHit e = workHit(*row, x, 1);
    setCursor(isEdge(e.edge) ? vcl::crHandPoint : e.edge == weInside ? vcl::crSizeWE : vcl::crDefault);
}

void TPlan::dragLink(int x, int y, TRow* row, TColumn* col)
{
    if (!m_selectedWork)
        return;
    const PlanGeometry g = geometry();
    const POINT start = edgePoint(*m_selectedWork, m_linkStart == ltStop);
    // The span of the old line has to be invalidated before drag.day and drag.row are overwritten,
    // as they are the only record of where it ended.
    invalidateSpan(start, POINT{g.dayToX(drag.day), g.rowToY(drag.row) + g.rowHeight / 2});
    drag.day = dayAt(x + Days.DayWidth / 2);
    drag.row = rowAt(y);
    drag.dropValid = false;
    if (!col && row) {
        const WorkHit e = workHit(*row, x, 2);
        if (isEdge(e.edge)) {
            drag.dropValid = true;
            // The free end snaps to the day of the edge found. releaseLink searches from this day
            // and not from the pointer, so the snap also decides what the link attaches to.
            drag.day = e.edge == weStop ? e.work->stop : e.work->start;
        }
    }
    const int total = m_columns.total;
    // The distance becomes the timer's interval, so scrolling speeds up towards the edge: 60
    // pixels from the right edge gives 60 ms, 20 pixels gives 20 ms. The sideways zones are tested
    // first and win in the corners.
    if (x > m_width - kScrollZone)
        startAutoScroll(m_width - x, SB_LINEDOWN, 0);
    else if (x < total)
        startAutoScroll(x - total + kScrollZone, SB_LINEUP, 0);
    else if (y > m_height - kScrollZone)
        startAutoScroll(m_height - y, SB_LINEDOWN, 1);
    else if (y < m_columns.HeaderHeight)
        startAutoScroll(y - m_columns.HeaderHeight + kScrollZone, SB_LINEUP, 1);
    else {
        stopAutoScroll();
        invalidateSpan(start, POINT{g.dayToX(drag.day), g.rowToY(drag.row) + g.rowHeight / 2});
    }
}

void TPlan::hoverDayHeader(int x, int y)
{
    const int h = m_columns.HeaderHeight;
    if (x > m_columns.total + Days.LeftMargin && h / 2 < y && y < h) {
        headerHoverDay = dayAt(x);
        headerHoverText = NumberedLabels ? dayNumberLabel(headerHoverDay) : weekLabel(headerHoverDay);
        balloonColour = vcl::clWhite;
    } else {
        // Outside the lower half of the header the hover ends. The header is invalidated below in
        // both cases, so that the label is either redrawn or removed.
        mouseMode = 0;
    }
    if (HandleAllocated()) {
        const RECT r{m_columns.total, 0, m_width, h};
        InvalidateRect(Handle(), &r, FALSE);
    }
    m_dirty = true;
}

void TPlan::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y)
{
    vcl::TCustomControl::MouseUp(button, shift, x, y);
    // Stopped before any handler of the owner runs, so that no timer tick goes on scrolling while
    // the handler is busy.
    stopAutoScroll();
    switch (mouseMode) {
    case 1:
        releaseLink(y);
        cancelMode();
        break;
    case 2:
        if (OnMoveWork && m_selectedWork && drag.offset != 0) {
            // The work and the offset are copied first because cancelMode sets the offset to 0.
            // The mode ends before the owner is called, so no drag is still active if its handler
            // rebuilds the rows or shows a dialog.
            TWork& work = *m_selectedWork;
            const int offset = drag.offset;
            cancelMode();
            OnMoveWork(this, work, offset);
        } else {
            cancelMode();
        }
        break;
    case 3:
        if (m_resizedColumn) {
            // The line lies on the column's last pixel, hence the added 1. Dragging it past the
            // left edge gives a small or negative width, which MinWidth replaces.
            m_resizedColumn->setWidth(std::max(drag.lineX - m_resizedColumn->Left + 1, m_columns.MinWidth));
            m_resizedColumn = nullptr;
        }
        Days.recalc();
        cancelMode();
        break;
    case 4:
        if (m_targetColumn && m_draggedColumn)
            m_columns.move(m_draggedColumn, m_targetColumn->index());
        m_draggedColumn = m_targetColumn = nullptr;
        cancelMode();
        break;
    case 5:
        // A hover is not held by a button, so a release does not end it and there is nothing to
        // finish below.
        return;
    case 6:
        cancelMode();
        break;
    default:
        break;
    }
    m_headerPressed = false;
    if (chooserPressed) {
        chooserPressed = false;
        invalidateColumns();
        invalidate();
        const RECT& r = m_chooserRect;
        // Last: the chart may go inside the dialog's loop.
        if (r.left <= x && x < r.right && r.top <= y && y < r.bottom)
            chooseColumns();
    }
}

void TPlan::releaseLink(int y)
{
    TRow* row = rowAtY(y);
    if (!row || !OnSetLink || !m_selectedWork)
        return;
    // The row comes from the pointer, but x comes from the day the drag last snapped to. A link
    // needs an edge of a work other than the one it started from; any other release is dropped
    // silently.
    const WorkHit e = workHit(*row, dayToX(drag.day), 0);
    if (isEdge(e.edge) && e.work != m_selectedWork)
        OnSetLink(this, *m_selectedWork, m_linkStart, *e.work, e.edge == weStop ? ltStop : ltStart);
}

void TPlan::cancelMode()
{
    mouseMode = 0;
    // Without this the selected work could still be taken as shifted. The column pointers and the
    // scroll timer are not touched here, so callers that end a drag clear those themselves.
    drag.offset = 0;
    m_dirty = true;
    invalidate();
}

// ---- Context menus and auto-scroll

void TPlan::showPopup(int index, int x, int y, bool markPin)
{
    if (ReadOnly || index < 0 || index > piGrid)
        return;
    vcl::TPopupMenu* menu = m_popups[index];
    if (!menu)
        return;
    if (markPin) {
        m_dirty = true;
        invalidateAround(POINT{x, y}, 2 * Days.DayWidth);
    }
    const POINT screen = ClientToScreen(POINT{x, y});
    menu->Popup(screen.x, screen.y);
}

void TPlan::startAutoScroll(int distance, int code, int axis)
{
    // Code and axis are stored on each call, so a running timer changes direction without being
    // made again. A new timer starts at 100 ms; the next move sets the interval from the distance,
    // never below 10 ms.
    m_scrollCode = code;
    m_scrollAxis = axis;
    if (m_autoScroll) {
        m_autoScroll->setInterval(static_cast<UINT>(std::max(distance, 10)));
        return;
    }
    m_autoScroll.reset(vcl::create<vcl::TTimer>());
    m_autoScroll->OnTimer = [this](vcl::TComponent*) { autoScrollTick(); };
    m_autoScroll->setInterval(100);
    m_autoScroll->setEnabled(true);
}

void TPlan::stopAutoScroll() { m_autoScroll.reset(); }

void TPlan::autoScrollTick()
{
    // The pointer may rest near the edge while the timer runs, and then no MouseMove arrives. The
    // link's free end is therefore worked out from the last known position.
    drag.day = dayAt(m_lastMouse.x + Days.DayWidth / 2);
    drag.row = rowAt(m_lastMouse.y);
    if (m_scrollAxis == 0)
        Days.scroll(m_scrollCode, 0);
    else
        Rows.scroll(m_scrollCode, 0);
}

// ---- Keys

void TPlan::KeyPress(wchar_t& key)
{
    vcl::TCustomControl::KeyPress(key);
    if (key == VK_ESCAPE && mouseMode != 0) {
        // A drag held near an edge would go on scrolling after it ended.
        stopAutoScroll();
        m_resizedColumn = m_draggedColumn = m_targetColumn = nullptr;
        cancelMode();
    }
}

void TPlan::KeyDown(WORD& key, vcl::TShiftState shift)
{
    vcl::TCustomControl::KeyDown(key, shift);
    // The inherited call comes first, and a key it sets to 0 counts as used up.
    if (key == 0)
        return;
    if (key == VK_TAB && (shift & (vcl::ssCtrl | vcl::ssAlt)) == 0) {
        // The chart keeps Tab from the form's dialog keys, so it moves on
        // itself: a table cell is no stop of its own.
        key = 0;
        leaveByTab((shift & vcl::ssShift) == 0);
        return;
    }
    if (m_selectedRow) {
        const int i = m_selectedRow->index;
        const int n = Rows.count();
        // At least a row: with less than two rows in view a page would be none.
        const int page = std::max(Rows.Last - Rows.Position - 1, 1);
        auto clearWork = [this] {
            if (m_selectedWork)
                selectWork(nullptr);
        };
        auto toRow = [this, &clearWork](int index) {
            clearWork();
            selectCell(Rows[static_cast<size_t>(index)], m_selectedColumn);
        };
        switch (key) {
        // With Position 10 and Last 20 a page is 9 rows. From row 4, Page Up would reach -5 and is
        // held at row 0; Page Down is held at the last row in the same way.
        case VK_PRIOR:
            if (i > 0)
                toRow(std::max(i - page, 0));
            break;
        case VK_NEXT:
            if (i < n - 1)
                toRow(std::min(i + page, n - 1));
            break;
        case VK_END:
            if (i < n - 1)
                toRow(n - 1);
            break;
        case VK_HOME:
            if (i > 0)
                toRow(0);
            break;
        case VK_LEFT: {
            clearWork();
            // With no column selected, the selection comes from the chart into the last visible
            // column. On the first column there is no previous one, so the fallback keeps the
            // selection there.
            TColumn* c = m_selectedColumn ? m_selectedColumn->prevVisible(true) : m_columns.lastVisible(true);
            if (!c)
                c = m_columns.firstVisible(true);
            selectCell(m_selectedRow, c);
            break;
        }
        case VK_UP:
            selectRowAbove(1);
            break;
        case VK_RIGHT: {
            TColumn* c = m_selectedColumn ? m_selectedColumn->nextVisible() : nullptr;
            TRow* row = m_selectedRow;
            selectCell(row, c);
            // Past the last column the selection leaves the table with a null column and goes to
            // the row's first work, if it has one.
            if (!c && !row->works.empty())
                selectWork(&row->works[0]);
            break;
        }
        case VK_DOWN:
            selectRowBelow(1);
            break;
        default:
            break;
        }
    }
    if (!m_selectedRow || !m_selectedColumn || m_selectedColumn->Editor == etNone)
        return;
    const wchar_t typed = charFromVirtualKey(key);
    // Keys handled in the switch above arrive here as well. Apart from Enter, only a key that
    // yields a character from 32 to 255 opens an editor.
    if (key != VK_RETURN && (typed < 32 || typed > 255))
        return;
    // The key that opened the editor went to the chart, so it is posted on to the editor;
    // otherwise the first typed character would be lost. Enter only opens. A check box is toggled
    // inside openEditor, which returns false, so nothing is posted for it.
    if (openEditor(m_selectedRow, m_selectedColumn, key) && key != VK_RETURN)
        postKeyWithShift(m_edit.editor(), key, shift);
}

void TPlan::leaveByTab(bool forward)
{
    // The search starts from the outermost parent, so Tab can leave the panel that holds the
    // chart. If no next control is found, the focus stays here.
    vcl::TWinControl* top = this;
    while (top->Parent())
        top = top->Parent();
    if (vcl::TWinControl* next = vcl::findNextControl(top, this, forward))
        next->SetFocus();
}

// ---- Wheel and scroll bars

namespace {

// Small turns of precise wheels add up to whole notches; `rest` keeps what
// is short of one.
int wholeNotches(int& rest, int delta)
{
    rest += delta;
    // Division rounds towards zero, so both directions behave alike. With a notch of 120, three
    // turns of 50 give 0, 0 and 1 notch with 30 left over; three of -50 give -1 with -30 left.
    const int notches = rest / kNotch;
    rest -= notches * kNotch;
    return notches;
}

} // namespace

void TPlan::wheel(int delta)
{
    // The hover label names the day that was under the pointer, which scrolling may change, so the
    // hover ends first.
    if (mouseMode == 5)
        cancelMode();
    const int notches = wholeNotches(m_wheelRest, delta);
    if (notches == 0)
        return;
    // With Ctrl, or with Shift as everywhere in Windows, the days scroll.
    if (vcl::keyboardShift() & (vcl::ssCtrl | vcl::ssShift)) {
        // Turning the wheel up goes back in time: one notch with Step 7 takes position 50 to 43.
        // wheelSideways has the opposite sign and would go to 57.
        Days.scroll(SB_THUMBTRACK, Days.Position - notches * Days.Step);
        return;
    }
    // Reached only when rows or the selection are about to move; scrolling the days returns above
    // and leaves the editor as it is.
    settleEditor();
    if (WheelScrollsRows)
        Rows.scroll(SB_THUMBTRACK, Rows.Position - notches);
    else if (notches < 0)
        selectRowBelow(-notches);
    else
        selectRowAbove(notches);
}

void TPlan::wheelSideways(int delta)
{
    if (mouseMode == 5)
        cancelMode();
    // The tilt has its own remainder, so part of a notch in one direction never completes a notch
    // in the other.
    const int notches = wholeNotches(m_tiltRest, delta);
    if (notches != 0)
        Days.scroll(SB_THUMBTRACK, Days.Position + notches * Days.Step);
}

} // namespace KS
