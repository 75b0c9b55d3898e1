/*
 * Holds the chart's state and decides when it is drawn. setRoot rebuilds the rows and links
 * through the owner's events, carrying the selection across by remembered node and work id, and
 * the select methods let the owner veto a change before they scroll and repaint. Size, scroll and
 * colour changes set m_dirty and invalidate part of the window. WM_PAINT then refreshes the back
 * buffer where needed, copies it to the window and draws drag feedback on top. Pointers into rows,
 * works, links and columns live only as long as those containers keep their contents, so they are
 * cleared before or along with them.
 */
#include "controls/Ks_plan.h"

#include <algorithm>

namespace KS {

// ---- Hint and clip

void THint::Paint(HDC dc)
{
    RECT r{};
    GetClientRect(Handle(), &r);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    HGDIOBJ oldFont = SelectObject(dc, Font.Handle());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    // DT_VCENTER centres within the rectangle, so moving its top by 2 lowers the text by one
    // pixel.
    r.top += 2;
    DrawTextW(dc, Caption().c_str(), static_cast<int>(Caption().size()), &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    SelectObject(dc, oldFont);
}

// SelectClipRgn gives the context a copy of the region, so the handle stays owned by this object
// and has to be deleted here.
TClipRect::TClipRect(HDC dc, int left, int top, int right, int bottom)
    : m_dc(dc), m_region(CreateRectRgn(left, top, right, bottom))
{
    SelectClipRgn(m_dc, m_region);
}

TClipRect::~TClipRect()
{
    // A null region removes clipping altogether; a clip that was set before this object was made
    // does not come back.
    SelectClipRgn(m_dc, nullptr);
    DeleteObject(m_region);
}

void TClipRect::reset(int left, int top, int right, int bottom)
{
    // The context clips by its own copy, so the old region can go before the new one is selected.
    DeleteObject(m_region);
    m_region = CreateRectRgn(left, top, right, bottom);
    SelectClipRgn(m_dc, m_region);
}

// ---- The chart

TPlan::TPlan(vcl::TComponent* owner)
    : vcl::TCustomControl(owner), Days(this), Rows(this), Links(this), m_columns(this)
{
    setParentColor(false);
    setColor(vcl::clWhite);
    setBorderWidth(1);
    m_colors.OnChange = [this](KS_Colors&) { coloursChanged(); };
    // Setting the handler derives nothing by itself, so the line and header colours are worked out
    // once by hand.
    coloursChanged();
    m_hint = std::make_unique<THint>();
}

TPlan::~TPlan()
{
    // The editors outlive this body a little; nothing they report may
    // reach the chart any more, nor an owner that may be half gone.
    endAlive();
    stopAutoScroll();
    if (!RegistryName.empty()) {
        // An exception leaving a destructor would terminate the program, so a failure to store
        // must end here.
        try {
            writeColumnLayout();
        } catch (...) {
            // A layout that cannot be stored is not worth a failed close.
        }
    }
    m_hint.reset();
}

// Returns the width in pixels of the widest line. The 32767 pixel limit leaves wrapping
// practically to the line breaks in the text itself. Gives 0 for empty text or when no context is
// to be had.
int TPlan::measureText(const std::wstring& text)
{
    if (text.empty())
        return 0;
    // On the window's context, or on the screen's before it has a window.
    HWND window = HandleAllocated() ? Handle() : nullptr;
    HDC dc = GetDC(window);
    if (!dc)
        return 0;
    HGDIOBJ old = SelectObject(dc, Font().Handle());
    RECT r{0, 0, 32767, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_WORDBREAK);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return r.right - r.left;
}

HWND TPlan::rangeWindow() { return HandleAllocated() ? Handle() : nullptr; }

void TPlan::rangeChanged(const TRange& range)
{
    // TRange objects are told apart by address. Moving the rows also shifts the table cells and
    // the open editor, while a change of the days touches only the area right of the table.
    if (&range == static_cast<const TRange*>(&Rows)) {
        invalidateColumns();
        placeEditor();
    }
    invalidateChart();
}

void TPlan::columnsLaidOut()
{
    // The chart area begins at the table's total width, so the day range is recalculated before
    // anything is redrawn or placed.
    Days.recalc();
    invalidateColumns();
    placeEditor();
}

void TPlan::columnsReplaced()
{
    // The pointers refer to columns that no longer exist, so each is cleared before anything can
    // read it.
    m_selectedColumn = nullptr;
    m_resizedColumn = m_draggedColumn = m_targetColumn = nullptr;
    m_hintColumn = nullptr;
    dropEdit();
    // Modes 3 and 4 drag a column and cannot go on without it; the other modes keep running.
    if (mouseMode == 3 || mouseMode == 4)
        mouseMode = 0;
}

void TPlan::setColors(const KS_Colors& colours) { m_colors.Assign(&colours); }

void TPlan::setColumns(const TColumns& columns)
{
    m_columns = columns;
    invalidate();
}

void TPlan::setOptions(TOptions options)
{
    if (options == m_options)
        return;
    m_options = options;
    m_dirty = true;
    invalidate();
}

bool TPlan::holdsReference(vcl::TComponent* component) const
{
    if (!component)
        return false;
    // Callers store the new value before asking, so this reports what the slots hold after the
    // change. A menu used for both works and links is still found when only one of the two slots
    // is given up.
    if (m_images == component || m_checkImages == component || PopupMenu() == component)
        return true;
    return std::find(std::begin(m_popups), std::end(m_popups), component) != std::end(m_popups);
}

// The old target stops telling us of its end unless another slot still
// holds it; the new one starts.
void TPlan::replaceReference(vcl::TComponent* old, vcl::TComponent* value)
{
    if (old && old != value && !holdsReference(old))
        RemoveFreeNotification(old);
    if (value)
        FreeNotification(value);
}

void TPlan::setPopup(TPopupIndex index, vcl::TPopupMenu* menu)
{
    vcl::TPopupMenu* old = m_popups[index];
    m_popups[index] = menu;
    replaceReference(old, menu);
}

void TPlan::setImages(vcl::TImageList* images)
{
    vcl::TImageList* old = m_images;
    m_images = images;
    replaceReference(old, images);
    m_dirty = true;
    invalidate();
}

void TPlan::setCheckImages(vcl::TImageList* images)
{
    vcl::TImageList* old = m_checkImages;
    m_checkImages = images;
    replaceReference(old, images);
}

void TPlan::setImageIndex(TImageIndexSlot slot, int index)
{
    if (m_imageIndex[slot] == index)
        return;
    m_imageIndex[slot] = index;
    m_dirty = true;
    invalidate();
}

void TPlan::Notification(vcl::TComponent* component, vcl::TOperation operation)
{
    if (operation == vcl::opRemove) {
        // One menu may fill several slots, so the search goes on after a match.
        for (auto& menu : m_popups)
            if (menu == component)
                menu = nullptr;
        if (m_images == component) {
            m_images = nullptr;
            m_dirty = true;
        }
        if (m_checkImages == component)
            m_checkImages = nullptr;
    }
    vcl::TCustomControl::Notification(component, operation);
}

void TPlan::coloursChanged()
{
    // These colours are cached because they derive from the scheme; each change of it has to pass
    // through here.
    m_line = m_colors.color(KS_Colors::GradientHi);
    m_strongLine = shiftColor(m_line, -15);
    getHeaderGradientColors(m_colors, m_headerTop, m_headerBottom);
    m_dirty = true;
    invalidate();
}

void TPlan::setSelectedRow(TRow* row)
{
    m_selectedRow = row;
    // Copied now, while the node is the owner's current one: a later
    // rebuild must not read a tree the owner may have freed.
    m_memory.node = row ? row->node : nullptr;
    m_memory.data = row && row->node ? row->node->data : 0;
}

namespace {

// Holds painting off while the rows are rebuilt, also when an owner's
// handler throws out of the rebuild.
struct PaintingOff {
    // The flag ends as false rather than at its earlier value, so these scopes must not be nested
    // on one flag.
    bool& flag;
    explicit PaintingOff(bool& painting) : flag(painting) { flag = true; }
    ~PaintingOff() { flag = false; }
};

// BeginPaint and EndPaint, or a context handed in with WM_PRINTCLIENT.
struct PaintScope {
    HWND window;
    // Must stay declared before dc: members are initialised in declaration order, and BeginPaint
    // fills ps while dc is being initialised. Declared later, ps{} would wipe what it wrote.
    PAINTSTRUCT ps{};
    HDC dc;
    // A context handed in leaves window null, which is how the destructor knows there is no
    // EndPaint to call.
    PaintScope(HWND w, HDC given) : window(given ? nullptr : w), dc(given ? given : BeginPaint(w, &ps)) {}
    ~PaintScope()
    {
        if (window)
            EndPaint(window, &ps);
    }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
};

} // namespace

void TPlan::setRoot(Smp_Node_Ex* node)
{
    Root = node;
    {
        PaintingOff off(m_painting);
        rebuild();
    }
    // Runs once the scope has closed and the new number of rows is known.
    Rows.recalc();
}

void TPlan::rebuild()
{
    ++m_rebuilds;
    // Taken before setSelectedRow(nullptr) below empties m_memory. The work's id is read here too,
    // while the old rows still own the work; 0 stands for no work.
    SelectionMemory memory = m_memory;
    memory.workId = m_selectedWork ? m_selectedWork->id : 0;

    m_selectedWork = nullptr;
    setSelectedRow(nullptr);
    hideCellHint();
    m_pinDay = -1;
    m_clickedLink = nullptr;
    m_linkButtons.clear();
    Links.clear();
    Rows.clear();

    if (Root) {
        RebuildHooks hooks;
        if (OnGetNodeVisible)
            hooks.visible = [this](Smp_Node_Ex* n) {
                // A handler that leaves the flag alone shows the node.
                bool visible = true;
                OnGetNodeVisible(this, n, visible);
                return visible;
            };
        if (OnGetWorks)
            hooks.getWorks = [this](TRow& row) { OnGetWorks(this, row); };
        const RebuildResult result = rebuildRows(Rows, Root, memory, hooks);
        setSelectedRow(result.row);
        m_selectedWork = result.work;
        if (!m_selectedColumn && !m_selectedWork)
            m_selectedColumn = m_columns.firstVisible(true);
        // The owner is asked for links only when rows, works and selection are in place, so the
        // highlighting can start from the restored work.
        if (OnGetLinks) {
            OnGetLinks(this, Links);
            highlightLinks(Links, m_selectedWork);
        }
    }
    // Runs without a root as well, so an editor left open from the old rows is dealt with then
    // too.
    reanchorEditor();
}

// Returns false, with nothing changed, when the owner refuses. A null row clears the row selection
// without scrolling.
bool TPlan::selectCell(TRow* row, TColumn* column)
{
    if (OnSelectCell && !OnSelectCell(this, row, column))
        return false;
    // The old row has to be invalidated while m_selectedRow still points to it.
    if (m_selectedRow)
        invalidateRow(*m_selectedRow);
    setSelectedRow(row);
    m_selectedColumn = column;
    if (row) {
        if (row->index < Rows.Position)
            Rows.scroll(SB_THUMBTRACK, row->index);
        else if (row->index >= Rows.Last)
            Rows.scroll(SB_THUMBTRACK, row->index + Rows.Position - Rows.Last + 1);
        else
            invalidateRow(*row);
    }
    return true;
}

bool TPlan::selectWork(TWork* work)
{
    // Clearing the selection is offered to the owner too, as a null work.
    if (OnSelectWork && !OnSelectWork(this, work))
        return false;
    if (m_selectedWork)
        invalidateWork(*m_selectedWork);
    m_selectedWork = work;
    if (work) {
        // A work wholly to the left is reached by its end: stop 20 with Position 30 scrolls to 19.
        // One to the right is reached by its start: start 70 with Position 30 and Last 60 scrolls
        // to 70 + 30 - 60 + 1 = 41.
        if (work->stop < Days.Position)
            Days.scroll(SB_THUMBTRACK, work->stop - 1);
        else if (work->start > Days.Last)
            Days.scroll(SB_THUMBTRACK, work->start + Days.Position - Days.Last + 1);
        else
            invalidateWork(*work);
    }
    // Collects just the links whose highlighting changed, so the others need no repaint.
    std::vector<TLink*> changed;
    highlightLinks(Links, m_selectedWork, &changed);
    for (TLink* link : changed)
        invalidateLink(*link);
    m_clickedLink = nullptr;
    return true;
}

void TPlan::selectRowBelow(int n)
{
    if (!m_selectedRow || m_selectedRow->index >= Rows.count() - 1)
        return;
    if (m_selectedWork)
        selectWork(nullptr);
    // A step past the end stops at the last row: from row 7 of 10, a step of 5 gives row 9.
    const int index = std::min(m_selectedRow->index + n, Rows.count() - 1);
    selectCell(Rows[static_cast<size_t>(index)], m_selectedColumn);
}

void TPlan::selectRowAbove(int n)
{
    if (!m_selectedRow || m_selectedRow->index <= 0)
        return;
    if (m_selectedWork)
        selectWork(nullptr);
    const int index = std::max(m_selectedRow->index - n, 0);
    selectCell(Rows[static_cast<size_t>(index)], m_selectedColumn);
}

void TPlan::setPin(int day, bool shown)
{
    m_pinDay = day;
    pinShown = shown;
    invalidateChart();
}

// ---- Coordinates

PlanGeometry TPlan::geometry() const
{
    PlanGeometry g;
    g.total = m_columns.total;
    g.headerHeight = m_columns.HeaderHeight;
    g.leftMargin = Days.LeftMargin;
    // Day width, step and row height are raised to at least 1, so the geometry is never handed a
    // zero or negative scale.
    g.dayWidth = std::max(Days.DayWidth, 1);
    g.step = std::max(Days.Step, 1);
    g.dayPosition = Days.Position;
    g.rowPosition = Rows.Position;
    g.rowHeight = std::max(Rows.RowHeight, 1);
    g.pad = Rows.Pad;
    // The size cached by Resize, which is 0 until the first one.
    g.clientWidth = m_width;
    g.clientHeight = m_height;
    return g;
}

TRow* TPlan::rowAtY(int y) const
{
    const int index = rowAt(y);
    // The computed index may lie before the first scrolled row or past the last one; both count as
    // no row.
    if (index < Rows.Position || index >= Rows.count())
        return nullptr;
    return Rows[static_cast<size_t>(index)];
}

TColumn* TPlan::columnAt(int x) const
{
    // One span for each column, hidden ones included, so that the index found is also the column's
    // index.
    std::vector<ColumnSpan> spans;
    for (size_t i = 0; i < m_columns.count(); ++i) {
        const TColumn& c = m_columns[static_cast<int>(i)];
        spans.push_back(ColumnSpan{c.Left, c.Width(), c.Visible()});
    }
    // The KS:: is needed, since the member of the same name hides the free function.
    const int index = KS::columnAt(spans, m_columns.total, x);
    return index < 0 ? nullptr : const_cast<TColumn*>(&m_columns[index]);
}

// Finds the row by checking whether the work's address lies inside the row's array. The argument
// must therefore be the stored element itself; a copy gives null.
const TRow* TPlan::rowOfWork(const TWork& work) const
{
    for (const TRow* row : Rows)
        if (!row->works.empty() && &work >= row->works.data() && &work < row->works.data() + row->works.size())
            return row;
    return nullptr;
}

RECT TPlan::barRect(const TWork& work, int offset) const
{
    const TRow* row = rowOfWork(work);
    return geometry().barRect(work, row ? row->index : 0, offset);
}

POINT TPlan::edgePoint(const TWork& work, bool end) const
{
    const TRow* row = rowOfWork(work);
    return geometry().edgePoint(work, row ? row->index : 0, end);
}

bool TPlan::rowVisible(const TRow& row) const { return Rows.Position <= row.index && row.index <= Rows.Last; }

// True when the work and the view share at least one day, both ends included: a work from 20 to 30
// is in view at Position 30.
bool TPlan::workInView(const TWork& work) const { return !(Days.Last < work.start || work.stop < Days.Position); }

bool TPlan::isWorkingDay(int day) { return OnWorkingDay ? OnWorkingDay(this, day) : defaultWorkingDay(day); }

LabelStyle TPlan::labelStyle() const { return LabelStyle{StartDate, Days.DayWidth, NumberedLabels, Days.Scale}; }

// ---- Invalidation

void TPlan::invalidateColumns()
{
    // Set even without a window, so that the first paint finds the buffer out of date.
    m_dirty = true;
    if (!HandleAllocated())
        return;
    const RECT r{0, 0, m_columns.total, m_height};
    InvalidateRect(Handle(), &r, FALSE);
}

void TPlan::invalidateChart()
{
    m_dirty = true;
    if (!HandleAllocated())
        return;
    const RECT r{m_columns.total, 0, m_width, m_height};
    InvalidateRect(Handle(), &r, FALSE);
}

void TPlan::invalidateSpan(POINT p1, POINT p2)
{
    if (!HandleAllocated())
        return;
    // The points may come in any order, and the 5 pixel margin takes in what is drawn around them.
    const RECT r{std::min(p1.x, p2.x) - 5, std::min(p1.y, p2.y) - 5, std::max(p1.x, p2.x) + 5,
                 std::max(p1.y, p2.y) + 5};
    InvalidateRect(Handle(), &r, FALSE);
}

void TPlan::invalidateAround(POINT point, int r)
{
    if (!HandleAllocated())
        return;
    const RECT rect{point.x - r, point.y - r, point.x + r, point.y + r};
    InvalidateRect(Handle(), &rect, FALSE);
}

void TPlan::invalidateRow(const TRow& row)
{
    if (!HandleAllocated())
        return;
    const int top = rowTop(row);
    // Starts one pixel higher to include the line above the row. The buffer is not marked dirty
    // here, so during modes 1 to 4 this only copies it again.
    const RECT r{0, top - 1, m_width, top + Rows.RowHeight};
    InvalidateRect(Handle(), &r, FALSE);
}

void TPlan::invalidateRowChart(const TRow& row)
{
    if (!HandleAllocated())
        return;
    const int top = rowTop(row);
    const RECT r{m_columns.total, top, m_width, top + Rows.RowHeight};
    InvalidateRect(Handle(), &r, FALSE);
}

// The rows of both ends, across every day the link and its button reach.
void TPlan::invalidateLink(const TLink& link)
{
    // The span can point either way, so all three days are compared: day1 10, span -3 and day2 12
    // give 7 to 12. The right edge is taken at last + 1, the end of the last day. A 16 pixel image
    // makes the reach 26, to which invalidateSpan adds 5.
    const int first = std::min({link.day1, link.day1 + link.span, link.day2});
    const int last = std::max({link.day1, link.day1 + link.span, link.day2});
    const int imageSize = m_images ? std::max(m_images->Width, m_images->Height) : 0;
    const int reach = imageSize + 10;
    invalidateSpan(POINT{dayToX(first) - reach, std::min(rowToY(link.row1), rowToY(link.row2)) - reach},
                   POINT{dayToX(last + 1) + reach, std::max(rowToY(link.row1), rowToY(link.row2)) + Rows.RowHeight + reach});
}

void TPlan::invalidateWork(const TWork& work)
{
    if (const TRow* row = rowOfWork(work))
        invalidateRowChart(*row);
}


// ---- Messages

void TPlan::Resize()
{
    RECT r{};
    GetClientRect(Handle(), &r);
    m_width = r.right;
    m_height = r.bottom;
    // The buffer only grows, so a drag that shrinks and regrows the window
    // keeps one bitmap.
    const int w = std::max(m_buffer.Width(), m_width);
    // Each side grows separately: an 800 by 600 buffer and a 1000 by 400 window give 1000 by 600.
    const int h = std::max(m_buffer.Height(), m_height);
    if (w != m_buffer.Width() || h != m_buffer.Height()) {
        m_buffer.setSize(w, h);
        m_dirty = true;
    }
    // Both ranges are recalculated only after the new size is stored, because geometry() reads it.
    Rows.recalc();
    Days.recalc();
}

// One pixel around the client area: dark above and left, light below and right.
void TPlan::paintFrame(HDC dc)
{
    RECT w{};
    GetWindowRect(Handle(), &w);
    // A window context has its origin at the window's own corner, so only the size of the screen
    // rectangle is used.
    const int width = w.right - w.left;
    const int height = w.bottom - w.top;
    const vcl::TColor lo = m_colors.color(KS_Colors::BorderLo), hi = m_colors.color(KS_Colors::BorderHi);
    drawHorzLineDC(dc, 0, 0, lo, width);
    drawVertLineDC(dc, 0, 0, lo, height);
    drawHorzLineDC(dc, 0, height - 1, hi, width);
    drawVertLineDC(dc, width - 1, 0, hi, height);
}

void TPlan::paintMessage(vcl::TMessage& message)
{
    HDC given = reinterpret_cast<HDC>(message.WParam);
    PaintScope scope(Handle(), given);
    // A context handed in has no update region, so the whole client area is copied.
    const RECT update = given ? RECT{0, 0, m_width, m_height} : scope.ps.rcPaint;
    if (m_buffer.Width() < m_width || m_buffer.Height() < m_height) {
        m_buffer.setSize(std::max(m_buffer.Width(), m_width), std::max(m_buffer.Height(), m_height));
        m_dirty = true;
    }
    message.Result = 0;
    // Returning here still runs EndPaint through the scope, so Windows does not keep sending
    // WM_PAINT for the same area.
    if (m_buffer.Empty())
        return;
    // Idle, header hover and pan redraw the buffer at every paint. Modes 1 to 4 reuse it unless it
    // is dirty, which keeps a drag cheap.
    if (mouseMode == 0 || mouseMode == 5 || mouseMode == 6 || m_dirty) {
        paintAll();
        m_dirty = false;
    }
    BitBlt(scope.dc, update.left, update.top, update.right - update.left, update.bottom - update.top,
           m_buffer.Canvas().Handle(), update.left, update.top, SRCCOPY);
    // Drawn on the target context and not into the buffer, so the next copy wipes the old
    // feedback.
    if (mouseMode != 0)
        paintDragFeedback(scope.dc);
}

void TPlan::WndProc(vcl::TMessage& message)
{
    switch (message.Msg) {
    case WM_PAINT:
    case WM_PRINTCLIENT:
        paintMessage(message);
        return;
    case WM_ERASEBKGND:
        // Reports the background as erased; the copy from the buffer covers it, and erasing first
        // would flicker.
        message.Result = 1;
        return;
    case WM_NCPAINT:
        if (HDC dc = GetWindowDC(Handle())) {
            paintFrame(dc);
            ReleaseDC(Handle(), dc);
        }
        DefaultHandler(message);
        return;
    case WM_PRINT:
        vcl::TCustomControl::WndProc(message);
        // The base class prints first, so the frame ends up on top of what it drew.
        if (message.LParam & PRF_NONCLIENT)
            paintFrame(reinterpret_cast<HDC>(message.WParam));
        return;
    case WM_GETDLGCODE:
        // Keeps arrows, Tab and characters coming to the chart when a dialog would otherwise use
        // them for moving the focus.
        message.Result = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
        return;
    case WM_SIZE:
        // The base class handles the new size before the chart measures its client area.
        vcl::TCustomControl::WndProc(message);
        Resize();
        return;
    case WM_HSCROLL:
        Days.scroll(LOWORD(message.WParam), Days.thumbPosition(HIWORD(message.WParam)));
        message.Result = 0;
        return;
    case WM_VSCROLL:
        // The edit is settled before the rows move, while its cell is still where the user left
        // it.
        settleEditor();
        Rows.scroll(LOWORD(message.WParam), Rows.thumbPosition(HIWORD(message.WParam)));
        message.Result = 0;
        return;
    case WM_MOUSEWHEEL:
        wheel(GET_WHEEL_DELTA_WPARAM(message.WParam));
        message.Result = 0;
        return;
    case vcl::CM_MOUSEWHEEL:
        // The wheel turned over the open editor, offered to its owners.
        wheel(GET_WHEEL_DELTA_WPARAM(message.WParam));
        message.Result = 1;
        return;
    case WM_MOUSEHWHEEL:
        wheelSideways(GET_WHEEL_DELTA_WPARAM(message.WParam));
        message.Result = 0;
        return;
    case WM_KILLFOCUS:
    case WM_MOUSELEAVE:
        if (m_hint && m_hint->Showing())
            ShowWindow(m_hint->Handle(), SW_HIDE);
        m_hintShown = false;
        vcl::TCustomControl::WndProc(message);
        return;
    default:
        if (isEditorMessage(message.Msg)) {
            // Closed editors are hidden and lost edits told from a message of their own, so the
            // owner's handler does not run inside the step that ended the edit.
            afterEditorsClosed();
            return;
        }
        vcl::TCustomControl::WndProc(message);
    }
}

} // namespace KS
