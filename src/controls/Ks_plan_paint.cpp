// The chart's painting: the table, the time axis with its headers and
// markers, the works, the links and the feedback of a drag.
#include "controls/Ks_plan.h"

#include "controls/Drawhtml.h"

#include <algorithm>
#include <cmath>

namespace KS {

namespace {

// DrawText honours DT_VCENTER only together with DT_SINGLELINE, so header texts drawn with this
// format stay on one line.
constexpr UINT headerTextFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
constexpr int chooserWidth = 16;
constexpr int arrowSize = 20;

// Selects the canvas's pen and brush into its context for the raw drawing
// helpers, which draw with what is selected.
HDC penAndBrush(vcl::TCanvas& canvas)
{
    // An empty polygon draws nothing; it is called only so that the canvas selects its current pen
    // and brush. Call this again after each change of pen or brush, and before the raw drawing
    // that depends on it.
    canvas.Polygon({});
    return canvas.Handle();
}

void headerText(vcl::TCanvas& canvas, const std::wstring& text, const RECT& r)
{
    if (!text.empty())
        drawTextInCell(canvas.fontHandle(), 0, vcl::clBlack, headerTextFormat, text, r);
}

} // namespace

void TPlan::drawImage(int slot, int x, int y, bool enabled)
{
    // Without an image list this does nothing, so only callers that need the image size have to
    // test m_images themselves.
    if (m_images)
        m_images->Draw(m_buffer.Canvas(), x, y, m_imageIndex[slot], enabled);
}

void TPlan::paintAll()
{
    // The flag is only read here; while it is set elsewhere, the buffer keeps its former content.
    if (m_painting)
        return;
    vcl::TCanvas& canvas = m_buffer.Canvas();
    canvas.Font.Assign(Font());
    HDC dc = canvas.Handle();
    const PlanGeometry g = geometry();
    const int count = Rows.count();

    paintColumnHeaders();
    for (int i = Rows.Position; i < count; ++i) {
        // The test looks at the row before, so one row past the lower edge may still be painted.
        // With row tops at 40, 60, 80, 100, 120 and a height of 100, the fifth row is painted and
        // the sixth ends the loop.
        if (i > Rows.Position && g.rowTop(i - 1) > m_height)
            break;
        paintRowCells(*Rows[static_cast<size_t>(i)]);
    }
    // Rows.Last equal to the count, one past the last index, means that the rows end within the
    // view. The rest below them is then filled across the full width; with 5 rows, Position 2, row
    // height 20 and header 40, the fill starts at 100. The axis later paints its own part over it.
    if (Rows.Last == count) {
        const int top = (count - Rows.Position) * g.rowHeight + g.headerHeight;
        fillSolidRect(canvas, RECT{0, top, m_width, m_height}, Color());
    }
    // The columns leave no room for the chart, so nothing to their right is painted.
    if (g.total >= m_width)
        return;
    // The chart painters may start left of their area, as the first week box does, so the clip is
    // what keeps them off the table.
    TClipRect clip(dc, g.total, 0, m_width, m_height);
    paintAxis();
    // From here the header is shut out as well: works and links of rows at the edge must not draw
    // over it. The axis needs the header and so comes before this.
    clip.reset(g.total, g.headerHeight, m_width, m_height);
    if (m_options & opDrawWorks) {
        for (int i = Rows.Position; i < count; ++i) {
            if (i > Rows.Position && g.rowTop(i - 1) > m_height)
                break;
            const TRow& row = *Rows[static_cast<size_t>(i)];
            for (const TWork& work : row.works)
                paintWork(row, work);
        }
    }
    // Later items cover earlier ones: the pin lies over the works, the links over the pin, and the
    // handles of the selected work over them all.
    paintPin();
    if (m_options & opDrawLinks)
        paintLinks();
    if (m_selectedWork)
        paintHandles(*m_selectedWork);
}

// ---- Table

void TPlan::paintColumnHeaders()
{
    vcl::TCanvas& canvas = m_buffer.Canvas();
    HDC dc = canvas.Handle();
    const int h = m_columns.HeaderHeight;
    bool first = true;
    for (size_t i = 0; i < m_columns.count(); ++i) {
        const TColumn& column = m_columns[static_cast<int>(i)];
        if (!column.Visible())
            continue;
        RECT r{column.Left, 0, column.Left + column.Width(), h};
        // The first visible column gives up its left 16 pixels to the chooser button. A column
        // from 0 to 100 gets the button at 0 to 16 and its caption box at 16 to 100. With no
        // visible column, m_chooserRect keeps its previous value.
        if (first) {
            m_chooserRect = RECT{column.Left, 0, column.Left + chooserWidth, h};
            drawGridMenuButton(canvas, m_chooserRect, chooserPressed, m_colors);
            r.left += chooserWidth;
            first = false;
        }
        drawBevelFrame(dc, r, m_colors, true);
        // Each step shrinks the box by a pixel, so the gradient leaves the frame visible and the
        // caption keeps clear of the gradient's edge.
        InflateRect(&r, -1, -1);
        drawVertGradient(dc, r, m_headerTop, m_headerBottom);
        InflateRect(&r, -1, -1);
        drawTextInCell(canvas.fontHandle(), 0, vcl::clBlack, DT_CENTER | DT_VCENTER | DT_WORDBREAK, column.Caption(),
                       r);
    }
}

void TPlan::paintRowCells(TRow& row)
{
    const int top = rowTop(row);
    for (size_t i = 0; i < m_columns.count(); ++i) {
        TColumn& column = m_columns[static_cast<int>(i)];
        if (!column.Visible())
            continue;
        // A new cell for each column keeps whatever was set for one cell from carrying over to the
        // next.
        TCell cell;
        cell.column = &column;
        cell.row = &row;
        cell.rect = RECT{column.Left, top, column.Left + column.Width(), top + Rows.RowHeight};
        // Columns with an editor are white, the others take the grid's background. paintCell
        // relies on this white to recognise a disabled cell it has to recolour.
        cell.background = column.Editor != etNone ? vcl::clWhite : m_colors.color(KS_Colors::Background);
        // The focus look is added on top of the select look, so the focused cell carries both
        // flags; paintCell therefore tests focus first.
        if (&row == m_selectedRow) {
            cell.parts |= cpSelectLook;
            if (&column == m_selectedColumn)
                cell.parts |= cpFocusLook;
        }
        paintCell(cell);
    }
}

void TPlan::paintCell(TCell& cell)
{
    // The handler runs before any field is read, so whatever it changes in the cell, its rectangle
    // and parts included, counts for all the painting below.
    if (OnCellSetData)
        OnCellSetData(this, cell);
    vcl::TCanvas& canvas = m_buffer.Canvas();
    HDC dc = canvas.Handle();
    RECT r = cell.rect;
    // Only the white default gives way here; a disabled cell with another background colour keeps
    // it.
    if (cell.disabled && cell.background == vcl::clWhite)
        cell.background = m_colors.color(KS_Colors::Background);
    const bool headerLook = (cell.parts & cpHeaderLook) != 0;
    // The rectangle shrinks after the frame is drawn, so that the background does not cover it. A
    // plain frame costs one pixel at the right and bottom, a header frame one on all four sides.
    if (cell.parts & cpFrame) {
        drawBevelFrame(dc, r, m_colors, headerLook);
        --r.right;
        --r.bottom;
        if (headerLook) {
            ++r.left;
            ++r.top;
        }
    }
    // The looks exclude each other in this order: header, focus, selection, plain. The selection
    // colours are mixed with the cell's own background, while the focus gradient ignores it.
    if (cell.parts & cpBackground) {
        if (headerLook) {
            drawVertGradient(dc, r, m_headerTop, m_headerBottom);
        } else if (cell.parts & cpFocusLook) {
            drawGlassGradient(canvas, r, m_colors.color(KS_Colors::FocusGradientHi),
                              m_colors.color(KS_Colors::FocusGradientMid), m_colors.color(KS_Colors::FocusGradientLo));
        } else if (cell.parts & cpSelectLook) {
            drawGlassGradient(canvas, r, mixColors(cell.background, m_colors.color(KS_Colors::SelGradientHi), 0),
                              mixColors(cell.background, m_colors.color(KS_Colors::SelGradientMid), 0),
                              mixColors(cell.background, m_colors.color(KS_Colors::SelGradientLo), 0));
        } else {
            fillSolidRect(canvas, r, cell.background);
        }
    }
    // This comes after the background and before the text, so custom drawing lies under the text.
    // It gets the rectangle inside the frame.
    if ((cell.parts & cpBackgroundEvent) && OnDrawBackground)
        OnDrawBackground(this, canvas, r, cell);
    // Without cpText the cell ends here, which also leaves out the tree lines and the check box
    // image.
    if (!(cell.parts & cpText))
        return;
    // The tree lines of a row depend on the node below it, so the next row's node is passed along,
    // or null for the last row. The text then starts to the right of the tree's indent.
    if (cell.column && cell.column->DrawTree() && cell.row && cell.row->node) {
        const int next = cell.row->index + 1;
        const Smp_Node* nextNode = next < Rows.count() ? Rows[static_cast<size_t>(next)]->node : nullptr;
        drawTreeLines(dc, cell.row->node, nextNode, false, Rows.Pad, false, Root, r.left, r.top, r.right, r.bottom);
        r.left += treeIndent(cell.row->node, Root ? Root->depth : 0, true);
    }
    r.top += Rows.Pad;
    // The style must be set before fontHandle() is asked for the font, and put back afterwards, or
    // the next cell and the headers would inherit it.
    canvas.Font.setStyle(cell.fontStyle);
    drawTextInCell(canvas.fontHandle(), 6, (cell.parts & cpFocusLook) ? vcl::clBlack : cell.textColour, cell.format,
                   cell.text, r);
    canvas.Font.setStyle(0);
    // The box is centred in what the indent and the padding have left. Between 100 and 200 an
    // image 16 wide starts at 142.
    if (m_images && cell.column && cell.column->Editor == etBool) {
        const int x = (r.left + r.right - m_images->Width) / 2;
        const int y = (r.top + r.bottom - m_images->Height) / 2;
        drawImage(cell.checked ? iiChecked : iiUnChecked, x, y, !cell.disabled);
    }
}

// ---- Time axis

int TPlan::axisBottom() const
{
    // If rows go on past the lower edge, the chart's lines run down the full height. Otherwise
    // they end on the last pixel line of the last row: 5 rows of 20 under a header of 40 give 139.
    if (Rows.Last != Rows.count())
        return m_height;
    return (Rows.count() - Rows.Position) * Rows.RowHeight + m_columns.HeaderHeight - 1;
}

void TPlan::paintAxis()
{
    vcl::TCanvas& canvas = m_buffer.Canvas();
    HDC dc = canvas.Handle();
    const int t = m_columns.total;
    const int b = axisBottom();
    if (Rows.Last == Rows.count())
        drawHorzLineDC(dc, t, b, m_strongLine, m_width);
    // The strip between the table and the first day belongs to no day, so the header painters
    // leave it out and it is filled here.
    fillSolidRect(canvas, RECT{t, 0, t + Days.LeftMargin, b}, vcl::clWhite);
    drawVertLineDC(dc, t + Days.LeftMargin - 1, 0, m_line, b);
    const RECT r{t + Days.LeftMargin, 0, m_width, b};
    // These painters also fill the day area down to the bottom, not just the header. Whatever
    // should show on top of it has to be drawn after this switch. Any other scale leaves the area
    // as it is.
    switch (Days.Scale) {
    case 1:
        paintDayHeader(r, b);
        break;
    case 2:
        paintWeekHeader(r, b);
        break;
    case 3:
        paintMonthHeader(r, b);
        break;
    default:
        break;
    }
    // The two lines frame the selected row, on the pixel line above it and on its own last one.
    if (m_selectedRow && rowVisible(*m_selectedRow)) {
        const int top = rowTop(*m_selectedRow);
        const vcl::TColor c = shiftColor(m_strongLine, -30);
        drawHorzLineDC(dc, t, top - 1, c, m_width);
        drawHorzLineDC(dc, t, top + Rows.RowHeight - 1, c, m_width);
    }
    // The balloon covers the week boxes, so it follows the header; date labels and the range
    // marker are drawn over it in turn.
    if (Days.Scale == 1 && mouseMode == 5)
        paintHeaderBalloon();
    // The difference to StartDate is in days, and its fraction is the time of day: 3.75 becomes
    // day 3.
    for (const TDateLabel& label : DateLabels)
        paintDateLabel(static_cast<int>(std::trunc(label.date - StartDate)), label.colour);
    if (RangeMarker.shown)
        paintRangeMarker(RangeMarker.first, RangeMarker.last, RangeMarker.colour);
}

void TPlan::paintHeaderBox(int left, int top, int right, int bottom, const std::wstring& text)
{
    headerText(m_buffer.Canvas(), text, RECT{left, top, right, bottom});
}

void TPlan::paintDayHeader(const RECT&, int b)
{
    vcl::TCanvas& canvas = m_buffer.Canvas();
    HDC dc = canvas.Handle();
    const int h = m_columns.HeaderHeight;
    // At least one pixel per day, so that the columns still advance when DayWidth is zero.
    const int dw = std::max(Days.DayWidth, 1);
    const vcl::TColor shaded = shiftColor(m_colors.color(KS_Colors::Background), 5);
    int left = dayToX(Days.Position, false);
    for (int d = Days.Position; d <= Days.Last; ++d, left += dw) {
        // The fill leaves out the column's last pixel, which the separating line takes. Sundays
        // get the strong line because they close the week.
        fillSolidRect(canvas, RECT{left, 0, left + dw - 1, b}, isWorkingDay(d) ? vcl::clWhite : shaded);
        drawVertLineDC(dc, left + dw - 1, 0, isSunday(d) ? m_strongLine : m_line, b);
    }
    drawHorzLineDC(dc, m_columns.total, h / 2 - 1, m_line, m_width);
    drawHorzLineDC(dc, m_columns.total, h - 1, m_line, m_width);
    // Day labels are left out when a column is narrower than 10 pixels; the columns and the week
    // boxes remain.
    if (dw > 9) {
        left = dayToX(Days.Position, false);
        for (int d = Days.Position; d <= Days.Last; ++d, left += dw)
            paintHeaderBox(left, h / 2, left + dw, h, dayLabel(d));
    }
    // Steps back to the first day of the week that holds the first visible day: Position 10 with
    // weekday index 3 gives 7, then 14, 21 and so on. The clip set in paintAll cuts off the part
    // left of the chart.
    const int firstDay = Days.Position - weekdayIndex(Days.Position);
    for (int d = firstDay; d <= Days.Last; d += 7) {
        const int x = dayToX(d, false);
        // The day columns were filled from the very top, so the upper half is painted white again
        // for the weeks. This must follow the loop over the days.
        fillSolidRect(canvas, RECT{x, 0, x + 7 * dw, h / 2 - 1}, vcl::clWhite);
        drawVertLineDC(dc, x + 7 * dw - 1, 0, m_strongLine, h / 2 - 1);
        paintHeaderBox(x, 0, x + 7 * dw - 1, h / 2 - 1, weekLabel(d));
    }
}

void TPlan::paintWeekHeader(const RECT& r, int b)
{
    vcl::TCanvas& canvas = m_buffer.Canvas();
    HDC dc = canvas.Handle();
    const int h = m_columns.HeaderHeight;
    fillSolidRect(canvas, r, vcl::clWhite);
    drawHorzLineDC(dc, m_columns.total, h / 2 - 1, m_line, m_width);
    drawHorzLineDC(dc, m_columns.total, h - 1, m_line, m_width);
    int weekStart = Days.Position;
    int monthStart = Days.Position;
    // A box is drawn only when the loop meets its last day. It therefore runs on past the last
    // visible day, so that boxes cut by the right edge are drawn too.
    for (int d = Days.Position; d <= Days.Last + 28; ++d) {
        // The first box starts at the first visible day, not at the start of its week, so its
        // label is centred in the visible part. With Position 10 and a Sunday on day 13, the box
        // covers days 10 to 13 and the next starts at 14.
        if (isSunday(d)) {
            const int x1 = dayToX(weekStart), x2 = dayToX(d + 1);
            drawVertLineDC(dc, x2 - 1, h / 2, m_line, b);
            paintHeaderBox(x1, h / 2, x2 - 1, h - 1, weekLabel(d));
            weekStart = d + 1;
        }
        // Tested after the week, so when a month ends on a Sunday its strong line covers the thin
        // one.
        if (isLastDayOfMonth(d)) {
            const int x1 = dayToX(monthStart), x2 = dayToX(d + 1);
            drawVertLineDC(dc, x2 - 1, 0, m_strongLine, b);
            paintHeaderBox(x1, 0, x2 - 1, h / 2 - 1, monthLabel(d));
            monthStart = d + 1;
        }
    }
}

void TPlan::paintMonthHeader(const RECT& r, int b)
{
    vcl::TCanvas& canvas = m_buffer.Canvas();
    HDC dc = canvas.Handle();
    const int h = m_columns.HeaderHeight;
    fillSolidRect(canvas, r, vcl::clWhite);
    drawHorzLineDC(dc, m_columns.total, h / 2 - 1, m_line, m_width);
    drawHorzLineDC(dc, m_columns.total, h - 1, m_line, m_width);
    int quarterStart = Days.Position;
    for (int d = Days.Position; d <= Days.Last + 84; ++d) {
        // The end of a quarter is also the end of a month. The else keeps the thin month line from
        // being drawn over the strong quarter line. Months get only a line in the lower half, no
        // label.
        if (isLastDayOfQuarter(d)) {
            const int x1 = dayToX(quarterStart), x2 = dayToX(d + 1);
            drawVertLineDC(dc, x2 - 1, 0, m_strongLine, b);
            paintHeaderBox(x1, 0, x2 - 1, h / 2 - 1, quarterLabel(d));
            quarterStart = d + 1;
        } else if (isLastDayOfMonth(d)) {
            drawVertLineDC(dc, dayToX(d + 1) - 1, h / 2, m_line, b);
        }
    }
}

void TPlan::paintDateLabel(int day, vcl::TColor colour)
{
    if (day < Days.Position || day > Days.Last)
        return;
    vcl::TCanvas& canvas = m_buffer.Canvas();
    const int h = m_columns.HeaderHeight;
    const int x = dayToX(day);
    const int bottom = Rows.Last == Rows.count() ? axisBottom() : m_height;
    // The bar is two pixels wide and is drawn first, so that the dot at the middle of the header
    // covers its upper end.
    fillSolidRect(canvas, RECT{x - 1, h / 2 + 3, x + 1, bottom}, colour);
    canvas.Pen.setWidth(1);
    canvas.Pen.setStyle(vcl::psSolid);
    canvas.Pen.setColor(shiftColor(colour, -30));
    canvas.Brush.setStyle(vcl::bsSolid);
    canvas.Brush.setColor(colour);
    canvas.Ellipse(RECT{x - 5, h / 2 - 4, x + 5, h / 2 + 6});
}

void TPlan::paintRangeMarker(int first, int last, vcl::TColor colour)
{
    // Only a range that lies wholly outside the view is skipped; one that is partly visible is
    // drawn in full and left to the clip.
    if (last < Days.Position || Days.Last < first)
        return;
    vcl::TCanvas& canvas = m_buffer.Canvas();
    const int x1 = dayToX(first), x2 = dayToX(last), y = m_columns.HeaderHeight / 2;
    fillSolidRect(canvas, RECT{x1 - 1, y - 1, x2 - 2, y + 1}, colour);
    canvas.Pen.setWidth(1);
    canvas.Pen.setStyle(vcl::psSolid);
    canvas.Pen.setColor(shiftColor(colour, -30));
    canvas.Brush.setStyle(vcl::bsSolid);
    canvas.Brush.setColor(colour);
    canvas.Ellipse(RECT{x1 - 5, y - 5, x1 + 5, y + 5});
    // The right dot is centred on x2 - 1, the last pixel before the day given as last.
    canvas.Ellipse(RECT{x2 - 6, y - 5, x2 + 4, y + 5});
}

void TPlan::paintHeaderBalloon()
{
    vcl::TCanvas& canvas = m_buffer.Canvas();
    const int h = m_columns.HeaderHeight;
    const int hover = headerHoverDay;
    // The tip points at the middle of the hovered day, and the box takes the place of that day's
    // week box in the upper half.
    const POINT tip{dayToX(hover) + Days.DayWidth / 2, h / 2 + 7};
    const int w = weekdayIndex(hover);
    const RECT box{dayToX(hover - w), 0, dayToX(hover - w + 7) - 1, h / 2 - 1};
    // This is always 8, as h / 2 cancels out. The pointer is 8 high and up to 16 wide.
    const int k = tip.y - box.bottom;
    // The pointer's base is held within the box, and its tip moves to the middle of what is left.
    // With a box from 0 to 69 and the tip at x = 5, the base runs from 0 to 13 and the point lands
    // at 6.
    const int right = std::min<int>(box.right - 1, tip.x + k);
    const int left = std::max<int>(tip.x - k, box.left);
    canvas.Pen.setWidth(1);
    canvas.Pen.setStyle(vcl::psSolid);
    canvas.Pen.setColor(m_strongLine);
    canvas.Brush.setStyle(vcl::bsSolid);
    canvas.Brush.setColor(balloonColour);
    canvas.Polygon({{box.left - 1, box.top - 1},
                    {box.right, box.top - 1},
                    {box.right, box.bottom},
                    {right, box.bottom},
                    {(left + right) / 2, box.bottom + k},
                    {left, box.bottom},
                    {box.left - 1, box.bottom}});
    canvas.Font.setStyle(vcl::fsBold);
    headerText(canvas, headerHoverText, box);
    canvas.Font.setStyle(0);
}

// ---- Works

void TPlan::paintWork(const TRow& row, const TWork& work)
{
    if (!workInView(work))
        return;
    vcl::TCanvas& canvas = m_buffer.Canvas();
    const PlanGeometry g = geometry();
    // The last argument shifts the bar by a number of days; it is zero except for the drag
    // feedback.
    RECT r = g.barRect(work, row.index, 0);
    const bool selected = &work == m_selectedWork;
    canvas.Pen.setWidth(1);
    canvas.Pen.setStyle(vcl::psSolid);

    if (work.summary()) {
        if (work.milestone())
            return;
        // Trimming the bottom by 6 leaves room for the two feet, which reach 4 pixels below the
        // bar.
        --r.right;
        r.top += 3;
        r.bottom -= 6;
        // A summary without a colour gets a grey hatch with what lies below showing through; one
        // with a colour gets its hatch on a shifted tone of that colour.
        const bool plain = work.colour == clNone;
        const vcl::TColor hatch = plain ? 0xD2D2D2 : shiftColor(work.colour, -40);
        canvas.Pen.setColor(hatch);
        canvas.Brush.setColor(hatch);
        canvas.Brush.setStyle(vcl::bsFDiagonal);
        // The canvas puts the brush colour behind a hatch; choose our own.
        HDC dc = penAndBrush(canvas);
        SetBkMode(dc, plain ? TRANSPARENT : OPAQUE);
        if (!plain)
            SetBkColor(dc, vcl::colorToRgb(shiftColor(work.colour, 20)));
        canvas.Polygon({{r.left, r.top},
                        {r.right, r.top},
                        {r.right, r.bottom},
                        {r.right - 4, r.bottom + 4},
                        {r.right - 8, r.bottom},
                        {r.left + 8, r.bottom},
                        {r.left + 4, r.bottom + 4},
                        {r.left, r.bottom}});
        // The works that follow expect a solid brush and an opaque background, so both are put
        // back.
        canvas.Brush.setStyle(vcl::bsSolid);
        SetBkMode(dc, OPAQUE);
        return;
    }

    if (work.milestone()) {
        vcl::TColor fill = 0x808080, outline = 0x808080;
        // Selection wins over critical here and for the bars below. A milestone is otherwise grey;
        // its own colour is not used.
        if (selected) {
            fill = m_colors.color(KS_Colors::SelGradientMid);
            outline = m_colors.color(KS_Colors::FocusGradientMid);
        } else if (work.critical) {
            fill = clCriticalFill;
            outline = clCriticalLine;
        }
        canvas.Pen.setColor(outline);
        canvas.Brush.setStyle(vcl::bsSolid);
        canvas.Brush.setColor(fill);
        drawDiamond(penAndBrush(canvas), r.left, (r.top + r.bottom) / 2, g.rowHeight / 3);
        return;
    }

    const vcl::TColor base = selected ? m_colors.color(KS_Colors::SelGradientMid)
                           : work.critical ? clCriticalFill
                                           : work.colour;
    // Only the day scale draws day by day, so that non-working days come out paler. The loop is
    // held to one day beyond the view on either side: a work from 0 to 400 with days 100 to 130
    // visible takes 32 steps, not 400.
    if (Days.Scale == 1) {
        const int from = std::max(work.start, Days.Position - 1);
        const int to = std::min(work.stop, Days.Last + 1);
        for (int d = from; d < to; ++d) {
            const vcl::TColor c = isWorkingDay(d) ? base : mixColors(base, vcl::clWhite, 0);
            const int x = g.dayToX(d);
            fillSolidRect(canvas, RECT{x, r.top, x + g.dayWidth, r.bottom}, c);
        }
    } else {
        fillSolidRect(canvas, r, base);
    }
    HDC dc = canvas.Handle();
    drawRectFrameDC(dc, r, shiftColor(base, -50));
    if (m_images) {
        // A day's cell is DayWidth / Step wide: in the week and month
        // scales DayWidth spans a whole step of days.
        const int y = (r.top + r.bottom - m_images->Height) / 2;
        const auto centred = [&](int day) { return (g.dayToX(day) + g.dayToX(day + 1) - m_images->Width) / 2; };
        // Zero means that no limit is set. Both images stand on the first day outside the
        // permitted span: notBefore 10 marks day 9, and deadline 20 marks day 20, since stop is
        // exclusive and a stop of 20 is still in time.
        if (work.notBefore != 0)
            drawImage(iiDeadline, centred(work.notBefore - 1), y);
        if (work.deadline != 0)
            drawImage(iiDeadline, centred(work.deadline), y);
    }
    const bool early = work.notBefore != 0 && work.start < work.notBefore;
    const bool late = work.deadline != 0 && work.deadline < work.stop;
    if (!early && !late)
        return;
    canvas.Pen.setColor(vcl::clRed);
    canvas.Brush.setColor(vcl::clRed);
    // Hatches the days before notBefore: a start of 8 with notBefore 10 marks days 8 and 9. The
    // minimum keeps the hatch within a work that ends before that date.
    if (early) {
        canvas.Brush.setStyle(vcl::bsFDiagonal);
        SetBkMode(penAndBrush(canvas), TRANSPARENT);
        canvas.Rectangle(RECT{g.dayToX(work.start) - 1, r.top, g.dayToX(std::min(work.stop, work.notBefore)), r.bottom});
    }
    // Hatches from the deadline to the end, or the whole bar if it starts after the deadline. The
    // hatch slants the other way, so a bar that is both early and late shows both. The background
    // mode is set again because the brush has changed.
    if (late) {
        canvas.Brush.setStyle(vcl::bsBDiagonal);
        SetBkMode(penAndBrush(canvas), TRANSPARENT);
        canvas.Rectangle(RECT{g.dayToX(std::max(work.deadline, work.start)) - 1, r.top, g.dayToX(work.stop), r.bottom});
    }
    canvas.Brush.setStyle(vcl::bsSolid);
    SetBkMode(dc, OPAQUE);
}

void TPlan::paintPin()
{
    // A pin day of -1 means there is no pin.
    if (!pinShown || m_pinDay == -1 || !m_selectedRow || !m_images)
        return;
    // The image stands with its lower edge on the middle of the selected row.
    const int middle = rowToY(m_selectedRow->index) + Rows.RowHeight / 2;
    drawImage(iiPin, dayToX(m_pinDay), middle - m_images->Height);
}

void TPlan::paintHandles(const TWork& work)
{
    HDC dc = m_buffer.Canvas().Handle();
    const RECT r = barRect(work, 0);
    const int m = (r.top + r.bottom) / 2;
    if (work.milestone()) {
        fillRectDC(dc, r.left - 2, m - 2, r.left + 3, m + 3, vcl::clBlack);
        return;
    }
    // The grips are 5 pixels square, one over each end of the bar; a milestone gets a single one
    // at its centre.
    fillRectDC(dc, r.left - 3, m - 2, r.left + 2, m + 3, vcl::clBlack);
    fillRectDC(dc, r.right - 2, m - 2, r.right + 3, m + 3, vcl::clBlack);
}

// ---- Links

void TPlan::paintLinks()
{
    // The buttons hold pointers to the links and depend on the scroll position, so the list is
    // rebuilt with each painting of the links.
    m_linkButtons.clear();
    // Highlighted links are drawn in a second pass so that no other link crosses over them.
    for (auto& link : Links.items)
        if (!link->highlighted)
            paintLink(*link);
    for (auto& link : Links.items)
        if (link->highlighted)
            paintLink(*link);
}

void TPlan::paintLink(TLink& link)
{
    // A row of -1 means that this end has no row to be drawn in.
    if (link.row1 == -1 || link.row2 == -1)
        return;
    // A link is skipped only when both ends lie on the same side of the view. With rows 10 to 25
    // visible, a link from row 3 to row 40 still passes through and is drawn.
    if ((link.row1 < Rows.Position && link.row2 < Rows.Position) || (link.row1 > Rows.Last && link.row2 > Rows.Last))
        return;
    if ((link.day1 < Days.Position && link.day2 < Days.Position) || (link.day1 > Days.Last && link.day2 > Days.Last))
        return;
    vcl::TCanvas& canvas = m_buffer.Canvas();
    const PlanGeometry g = geometry();
    const int half = g.rowHeight / 2;
    const POINT p1{g.dayToX(link.day1) - 1, g.rowToY(link.row1) + half};
    // The arrow ends where the span puts it, not at day2. With day1 10, span 3 and day2 15 it ends
    // at day 13, and a dotted line further down covers the rest up to 15.
    const POINT p2{g.dayToX(link.day1 + link.span) - 1, g.rowToY(link.row2) + half};
    const int x2 = g.dayToX(link.day2);
    const bool up = link.row2 < link.row1;
    const bool back = link.span < 0;
    const bool band = link.band && link.row1 == link.row2;
    const vcl::TColor colour = linkColour(link, m_colors.color(KS_Colors::FocusGradientMid));
    const int width = link.highlighted || link.error ? 2 : 1;
    canvas.Pen.setStyle(vcl::psSolid);
    canvas.Pen.setColor(colour);
    canvas.Pen.setWidth(width);
    canvas.Brush.setStyle(vcl::bsSolid);
    canvas.Brush.setColor(colour);
    const int route = linkRoute(link.type1, link.type2, link.span, up);
    // The distance from the middle of the row to its edge on the side the link leaves by. With
    // half 10 and p1.y 100, the line across runs at 89 going up and at 109 going down.
    const int o = up ? half + 1 : -half + 1;
    // Together with the fixed 2 in the line coordinates, s and v cut the corners by two pixels in
    // the direction of travel: p2.x - s + 2 is p2.x - 2 going forward and p2.x + 2 going back.
    const int s = back ? 0 : 4;
    const int v = up ? 0 : 4;
    HDC dc = canvas.Handle();

    if (!band) {
        const bool stopEnd = link.type1 == ltStop;
        fillRectDC(dc, stopEnd ? p1.x - 1 : p1.x - 2, p1.y - 2, stopEnd ? p1.x + 3 : p1.x + 2, p1.y + 2, colour);
    }
    // To be called right after the long horizontal line, whose end gives the height for the
    // dashes. The pen is put back there, so the next LineTo joins on.
    const auto dash = [&] {
        if (link.dashNonWorking && Days.Scale == 1) {
            const POINT at = canvas.PenPos();
            paintNonWorkingDash(at.x, at.y, link);
        }
    };
    const auto arrow = [&](int fromX, int fromY, int toX, int toY) {
        // The head is drawn with a thin pen, then the link's width is restored for the lines that
        // follow.
        canvas.Pen.setWidth(1);
        drawArrowHead(penAndBrush(canvas), fromX, fromY, arrowSize, toX, toY);
        canvas.Pen.setWidth(width);
    };
    canvas.MoveTo(p1.x, p1.y);
    switch (route) {
    case 1:
        // Route 1 runs across in the first row and then turns into the second.
        canvas.LineTo(p2.x - s + 2, p1.y);
        dash();
        canvas.LineTo(p2.x, p1.y + v - 2);
        canvas.LineTo(p2.x, p2.y);
        arrow(p2.x, p1.y, p2.x, p2.y);
        break;
    case 2:
        // Route 2 first leaves the row, runs across along its edge and then turns towards the
        // second end.
        canvas.LineTo(p1.x, p1.y - o - v + 2);
        canvas.LineTo(p1.x + s - 2, p1.y - o);
        canvas.LineTo(p2.x - s + 2, p1.y - o);
        dash();
        canvas.LineTo(p2.x, p1.y + v - o - 2);
        canvas.LineTo(p2.x, p2.y);
        arrow(p2.x, p1.y, p2.x, p2.y);
        break;
    default:
        if (band) {
            const int e = p1.y - (g.rowHeight - g.pad) / 2 + 4;
            arrow(p1.x, e, p2.x, e);
        } else {
            // The remaining route goes to the second row first and then across.
            canvas.LineTo(p1.x, p2.y - v + 2);
            canvas.LineTo(p1.x + s - 2, p2.y);
            canvas.LineTo(p2.x + s - 2, p2.y);
            dash();
            // With both ends at the same x there is no horizontal part, so the head takes its
            // direction from the vertical one.
            arrow(p1.x, p1.x == p2.x ? p1.y : p2.y, p2.x, p2.y);
        }
        break;
    }
    if (link.day1 + link.span != link.day2) {
        canvas.Pen.setStyle(vcl::psDot);
        canvas.Brush.setStyle(vcl::bsClear);
        canvas.MoveTo(p2.x, p2.y);
        canvas.LineTo(x2, p2.y);
        canvas.Pen.setStyle(vcl::psSolid);
        canvas.Brush.setStyle(vcl::bsSolid);
    }
    if (band) {
        const int y1 = p1.y - (g.rowHeight - g.pad) / 2 + 3;
        const int y2 = p1.y + (g.rowHeight - g.pad) / 2 - 4;
        // The raw pen is selected behind the canvas's back. The old one goes back, and Refresh
        // makes the canvas select its own tools afresh before it draws again.
        HGDIOBJ old = SelectObject(dc, link.highlighted ? chartPen() : darkTreeLinePen());
        MoveToEx(dc, p1.x, y1, nullptr);
        ::LineTo(dc, p2.x, y1);
        MoveToEx(dc, p1.x, y2, nullptr);
        ::LineTo(dc, p2.x, y2);
        SelectObject(dc, old);
        canvas.Refresh();
    }
    if (link.highlighted && m_images) {
        // The button goes to the end away from the selected row: the first end if the second row
        // is selected, otherwise the second end.
        const bool firstEnd = m_selectedRow && m_selectedRow->index == link.row2;
        const TLinkType type = firstEnd ? link.type1 : link.type2;
        const int day = firstEnd ? link.day1 : link.day2;
        const int row = firstEnd ? link.row1 : link.row2;
        const int iw = m_images->Width, ih = m_images->Height;
        int c = ih / 2 + 8;
        RECT button{g.dayToX(day), g.rowToY(row), g.dayToX(day) + iw, g.rowToY(row) + ih};
        // The button stands to the left of a start and to the right of a stop. It sits 4 pixels
        // below the top of the row or, to keep clear of the link's line, half its height plus 8:
        // 16 for an image 16 high.
        if (type == ltStart) {
            if (link.day1 >= link.day2 && link.day2 - link.day1 == link.span)
                c = 4;
            OffsetRect(&button, -iw - 6, c);
        } else {
            OffsetRect(&button, 4, link.day2 < link.day1 ? c : 4);
        }
        drawImage(iiLink, button.left, button.top);
        m_linkButtons.push_back(TLinkButton{button, &link});
    }
    canvas.Pen.setWidth(1);
}

void TPlan::paintNonWorkingDash(int x, int y, const TLink& link)
{
    vcl::TCanvas& canvas = m_buffer.Canvas();
    const vcl::TColor gap = shiftColor(m_colors.color(KS_Colors::GradientHi), 5);
    // GDI draws dotted pens only at width 1, which is why a highlighted link needs a second line
    // at y - 1 below.
    canvas.Pen.setWidth(1);
    canvas.Pen.setStyle(vcl::psDot);
    canvas.Brush.setStyle(vcl::bsSolid);
    canvas.Brush.setColor(gap);
    HDC dc = penAndBrush(canvas);
    // The opaque background is what breaks the line: the gaps between the dots are painted over
    // the solid line already there.
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, vcl::colorToRgb(gap));
    // The span may be negative: day1 10 with span -3 covers days 7 to 9.
    const int from = std::min(link.day1, link.day1 + link.span);
    const int to = std::max(link.day1, link.day1 + link.span);
    for (int i = from; i < to; ++i) {
        if (isWorkingDay(i))
            continue;
        // Two non-working days in a row become one stroke, without a break between them. If days 5
        // and 6 are free, the line runs up to day 7 and the loop goes on there.
        const bool nextToo = !isWorkingDay(i + 1);
        const int end = dayToX(nextToo ? i + 2 : i + 1) - 1;
        if (link.highlighted) {
            canvas.MoveTo(dayToX(i) + 1, y - 1);
            canvas.LineTo(end, y - 1);
        }
        canvas.MoveTo(dayToX(i) + 1, y);
        canvas.LineTo(end, y);
        if (nextToo)
            ++i;
    }
    // Gives paintLink back its pen, brush colour, width and pen position, as it goes on drawing
    // from this point.
    canvas.Pen.setStyle(vcl::psSolid);
    canvas.Brush.setColor(linkColour(link, m_colors.color(KS_Colors::FocusGradientMid)));
    canvas.MoveTo(x, y);
    canvas.Pen.setWidth(link.highlighted || link.error ? 2 : 1);
}

// ---- Drag feedback, drawn on the window over the copied buffer

void TPlan::paintDragFeedback(HDC dc)
{
    const PlanGeometry g = geometry();
    vcl::TCanvas canvas(dc);
    canvas.Pen.setColor(vcl::clBlack);
    canvas.Brush.setColor(vcl::clBlack);
    switch (mouseMode) {
    case 1: {
        // The feedback goes straight to the window, so the clip of the buffer does not apply and
        // the table and header need their own protection here.
        TClipRect clip(dc, g.total, g.headerHeight, m_width, m_height);
        const POINT s{g.dayToX(drag.startDay), g.rowToY(drag.startRow) + g.rowHeight / 2};
        const POINT e{g.dayToX(drag.day), g.rowToY(drag.row) + g.rowHeight / 2};
        // Nothing is drawn until the pointer has reached another day or row.
        if (s.x != e.x || s.y != e.y) {
            canvas.MoveTo(s.x, s.y);
            canvas.LineTo(s.x, e.y);
            canvas.LineTo(e.x, e.y);
            drawArrowHead(penAndBrush(canvas), s.x, s.x == e.x ? s.y : e.y, arrowSize, e.x, e.y);
            if (drag.dropValid)
                fillRectDC(dc, e.x - 4, e.y - 3, e.x + 3, e.y + 4, vcl::clBlack);
        }
        break;
    }
    case 2: {
        if (!m_selectedWork || drag.offset == 0)
            break;
        SetBkMode(dc, TRANSPARENT);
        TClipRect clip(dc, g.total, g.headerHeight, m_width, m_height);
        // The bar is outlined where it would land, shifted by the dragged number of days.
        RECT r = barRect(*m_selectedWork, drag.offset);
        if (m_selectedWork->milestone()) {
            canvas.Brush.setStyle(vcl::bsClear);
            drawDiamond(penAndBrush(canvas), r.left, (r.top + r.bottom) / 2, g.rowHeight / 3);
            // The number stands to the right of the diamond, or for a bar at the point where it
            // was grabbed. The bar's text area reaches to the edge of the window so that a short
            // bar does not cut the number off.
            OffsetRect(&r, g.rowHeight / 2, 0);
        } else {
            drawRectFrameDC(dc, r, vcl::clBlack);
            r.left += drag.grabOffset;
            r.right = m_width;
        }
        canvas.Font.Assign(Font());
        const std::wstring text = std::to_wstring(drag.offset);
        HDC fontDc = canvas.fontHandle();
        SetBkMode(fontDc, TRANSPARENT);
        DrawTextW(fontDc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_VCENTER);
        break;
    }
    case 3:
    case 4: {
        canvas.Brush.setStyle(vcl::bsClear); // the dots' gaps show what lies below
        canvas.Pen.setStyle(mouseMode == 3 ? vcl::psDot : vcl::psSolid);
        canvas.Pen.setWidth(mouseMode == 3 ? 1 : 3);
        canvas.MoveTo(drag.lineX, 0);
        // The line ends below the visible rows: header 40, Position 2, Last 7 and row height 20
        // give 140.
        canvas.LineTo(drag.lineX, g.headerHeight + (Rows.Last - Rows.Position) * g.rowHeight);
        break;
    }
    default:
        break;
    }
}

} // namespace KS
