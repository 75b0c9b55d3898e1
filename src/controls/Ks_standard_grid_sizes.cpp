// How a standard grid sizes its rows and columns: cells are measured through
// the same preparation as painting, visible rows on every scroll and size
// change, all rows only when the grid sizes itself.
#include "controls/Drawhtml.h"
#include "controls/Ks_standard_grid.h"

#include <algorithm>
#include <climits>

namespace {

// Set while checkAllRowsHeight changes the grid's height, which comes back
// through a resize.
bool g_checkingAllRows = false;

// Counts a measuring pass for as long as it lives.
struct Measuring {
    // A counter and not a flag, since findRowHeight starts one inside measureRowHeight's.
    // RowHeightsChanged passes nothing on until it is back at 0, which the destructor also sees to
    // after an exception.
    int& depth;
    explicit Measuring(int& d) : depth(d) { ++depth; }
    ~Measuring() { --depth; }
};

} // namespace

// ---- Recomputing

void KS_standard_grid::updateColsRowsSizes(int width)
{
    // Setting the align column below can come back here through ColWidthsChanged; m_viewValid is
    // false by then, so the inner call ends at once.
    if (!m_viewValid)
        return;
    m_viewValid = false; // no cell is described while the align column is set
    try {
        recalcAlignColSize(width);
    } catch (...) {
        m_viewValid = true;
        throw;
    }
    m_viewValid = true;
    if (AutoSize())
        checkAllRowsHeight();
    else
        CheckVisibleRowsHeight();
}

void KS_standard_grid::recalcAlignColSize(int width)
{
    if (width < 0)
        width = ClientWidth();
    // Cleared before the early return, because checkAllRowsHeight reads it even when there is no
    // align column.
    m_alignClamped = false;
    if (m_alignColNumber < 0 || m_alignColNumber >= ColCount())
        return;
    // With a width of 300, three columns, 1-pixel lines and other columns of 50 and 70, 123 are
    // used and 177 are left. A hidden column counts as -1 and cancels its own 1-pixel line.
    int used = ColCount() * GridLineWidth();
    for (int col = 0; col < ColCount(); ++col)
        if (col != m_alignColNumber)
            used += ColWidths(col);
    int free = width - used;
    if (free < AlignColMinWidth) {
        m_alignClamped = true;
        free = AlignColMinWidth;
    }
    // The base setter is called, because the grid's own setColWidths would store this computed
    // width as AlignColMinWidth and the column could not shrink again.
    if (ColWidths(m_alignColNumber) != free)
        vcl::TStringGrid::setColWidths(m_alignColNumber, free);
}

bool KS_standard_grid::canCheckRowsHeight()
{
    if (!m_autoRowHeight || RowCount() == 0 || !Visible())
        return false;
    auto* owner = dynamic_cast<vcl::TControl*>(Owner());
    return !owner || owner->Visible();
}

void KS_standard_grid::CheckVisibleRowsHeight()
{
    if (!canCheckRowsHeight())
        return;
    for (int row = 0; row < FixedRows(); ++row)
        UpdateRowHeight(row, false);
    // One row more than VisibleRowCount takes in a partly visible one at the bottom. The count is
    // read again on each turn, since a height just changed may let more or fewer rows fit.
    for (int row = TopRow(); row < TopRow() + VisibleRowCount() + 1 && row < RowCount(); ++row)
        UpdateRowHeight(row, false);
    updateScrollBars();
    invalidate();
}

void KS_standard_grid::checkAllRowsHeight()
{
    if (g_checkingAllRows)
        return;
    int sum = 0;
    if (canCheckRowsHeight()) {
        for (int row = 0; row < RowCount(); ++row)
            sum += UpdateRowHeight(row, false) + GridLineWidth();
        updateScrollBars();
        if (OnRowSizeChanged)
            OnRowSizeChanged(this);
    }
    if (!AutoSize()) {
        invalidate();
        return;
    }
    g_checkingAllRows = true;
    try {
        // Rows of 20, 20 and 35 with 1-pixel lines sum to 78 and give a height of 80. When the
        // align column was clamped, the columns are wider than the space given, so room for a
        // horizontal scroll bar is added.
        setHeight(sum + 2 + (m_alignClamped ? GetSystemMetrics(SM_CYHSCROLL) : 0));
    } catch (...) {
        g_checkingAllRows = false;
        throw;
    }
    g_checkingAllRows = false;
}

// ---- Row heights

int KS_standard_grid::UpdateRowHeight(int row, bool forEditor)
{
    if (!m_viewValid)
        return RowHeights(row);
    const int result = limitRowHeight(row, measureRowHeight(row, forEditor));
    // A height of -1 marks a hidden row, which must not be brought back by measuring.
    if (RowHeights(row) != result && RowHeights(row) != -1)
        setRowHeights(row, result);
    return result;
}

int KS_standard_grid::measureRowHeight(int row, bool forEditor)
{
    int result = DefaultRowHeight();
    Measuring measuring(m_measuring);
    for (int col = 0; col < ColCount(); ++col)
        if (ColWidths(col) != -1)
            result = std::max(result, findRowHeight(col, row, forEditor && col == Col()));
    if (touchMode)
        result = std::max(result, DefaultRowHeight() + 2 * touchModeMargin);
    if (OnDrawCellSetRowHeight)
        OnDrawCellSetRowHeight(this, AdjustRowNumber(row), result);
    return result;
}

int KS_standard_grid::findRowHeight(int col, int row, bool forEditor)
{
    Measuring measuring(m_measuring);
    // Only the width matters for measuring, so the height is 1. With 1-pixel lines the width is
    // just that of the column.
    if (!getCellData(col, row, forEditor, -1, RECT{0, 0, ColWidths(col) + GridLineWidth() - 1, 1}))
        return 0;
    if (OnCellTextRect)
        OnCellTextRect(this, m_textRect, m_cell);
    if (!m_cell.hasDrawParts(gdpText))
        return 0;
    int height = m_cell.text.empty() ? 0 : calculateCellHeight(m_cell.text, m_cell.textElem.font);
    if (!m_cell.secondText.empty())
        height += calculateCellHeight(m_cell.secondText, textElemTable()[18].font);
    return height;
}

int KS_standard_grid::calculateCellHeight(const std::wstring& text, int fontIndex)
{
    const KS_FONT& font = getKsFont(fontIndex);
    if (text.empty())
        return font.height + extra_cell_height();
    // Relies on the format, font and text rectangle that getCellData and the text event have just
    // left in place.
    const UINT format = static_cast<UINT>(m_cell.textFormat) | DT_CALCRECT | DT_EDITCONTROL;
    const int measured = drawTextInCell(offscreenCanvas().fontHandle(), font.aveCharWidth, 0, format, text,
                                        RECT{0, 0, m_textRect.right - m_textRect.left, 20});
    // The whole-number division tells whether a full line was measured: with a font height of 16,
    // a result of 12 gives 0 and falls back to one line, while 32 is kept. Testing the font height
    // first avoids a division by zero.
    if (font.height <= 0 || measured / font.height < 1)
        return font.height + extra_cell_height();
    return measured;
}

int KS_standard_grid::CalcCellHeight(const KS_FONT& font, int width, UINT format, const std::wstring& text)
{
    vcl::TCanvas& canvas = offscreenCanvas();
    if (font.font)
        canvas.Font.Assign(*font.font);
    if (m_oneLineList)
        format = (format & ~(DT_WORDBREAK | DT_SINGLELINE)) | DT_SINGLELINE;
    return drawTextInCell(canvas.fontHandle(), font.aveCharWidth, 0, format | DT_CALCRECT, text,
                          RECT{0, 0, width, 20});
}

int KS_standard_grid::CalcCellHeight(int kind, int width, UINT format, const std::wstring& text)
{
    return CalcCellHeight(GetKsFont(kind), width, format, text);
}

void KS_standard_grid::SetDefaultRowHeight()
{
    const int height = CalcCellHeight(gctNormal, 1000, 0, L"Mg");
    if (height != DefaultRowHeight())
        setDefaultRowHeight(height);
}

// While BlockFirstRow is on, the top visible row stands for the first row after the fixed ones:
// with one fixed row and TopRow() 5, row 5 gives 1 and row 6 stays 6.
int KS_standard_grid::AdjustRowNumber(int row) { return BlockFirstRow && row == TopRow() ? FixedRows() : row; }

// ---- Column widths

namespace {

int textWidth(HDC dc, const std::wstring& text, UINT format)
{
    // The huge rectangle keeps the text from wrapping; DT_NOPREFIX counts an ampersand as an
    // ordinary character.
    RECT r{0, 0, 0x3FFFFFFF, 0x3FFFFFFF};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_CALCRECT | DT_NOPREFIX);
    return r.right - r.left;
}

} // namespace

int KS_standard_grid::calculateCellWidth(const std::wstring& text, int fontIndex)
{
    return textWidth(offscreenCanvas().fontHandle(), text, static_cast<UINT>(m_cell.textFormat)) +
           getKsFont(fontIndex).aveCharWidth;
}

int KS_standard_grid::CalcCellWidth(const KS_FONT& font, const std::wstring& text, bool arrowRoom, bool padding)
{
    vcl::TCanvas& canvas = offscreenCanvas();
    if (font.font)
        canvas.Font.Assign(*font.font);
    return textWidth(canvas.fontHandle(), text, 0) + (arrowRoom ? 10 : 0) + (padding ? font.aveCharWidth : 0);
}

int KS_standard_grid::CalcCellWidth(int kind, const std::wstring& text, bool arrowRoom, bool padding)
{
    return CalcCellWidth(GetKsFont(kind), text, arrowRoom, padding);
}

int KS_standard_grid::GetCellTextWidth(int col, int row)
{
    Measuring measuring(m_measuring);
    int width = 0;
    if (!getCellData(col, row, false, -1, RECT{0, 0, INT_MAX, INT_MAX}))
        return 0;
    if (OnCellTextRect)
        OnCellTextRect(this, m_textRect, m_cell);
    // Labels, row messages among them, are not counted, so that a text spanning the row cannot
    // widen a single column.
    if (m_cell.hasDrawParts(gdpText) && !m_cell.hasFlags(gcfLabel)) {
        if (!m_cell.text.empty())
            width = calculateCellWidth(m_cell.text, m_cell.textElem.font);
        if (!m_cell.secondText.empty())
            width = std::max(width, calculateCellWidth(m_cell.secondText, textElemTable()[18].font));
    }
    // An indent the event gave the text is part of the width: 60 at left 4 makes 64.
    return width + m_textRect.left;
}

int KS_standard_grid::getCellsMaxWidth(int col, int rowLimit)
{
    // A rowLimit of 0 means all rows; counting starts at row 0, so the headers are measured too.
    const int rows = rowLimit ? std::min(rowLimit, RowCount()) : RowCount();
    int width = minColumnWidth;
    for (int row = 0; row < rows; ++row)
        width = std::max(width, GetCellTextWidth(col, row));
    return width + GridLineWidth();
}

int KS_standard_grid::getNearestVisibleColumn(int col)
{
    while (col > FixedCols() && ColWidths(col) == -1)
        --col;
    return col;
}

void KS_standard_grid::adjustColumnSize(int col, int rowLimit)
{
    const int c = getNearestVisibleColumn(col);
    if (c != m_alignColNumber && c >= FixedCols())
        setColWidths(c, getCellsMaxWidth(c, rowLimit));
}

void KS_standard_grid::setColWidths(int col, int width)
{
    width = std::max(-1, width);
    // A width given to the align column becomes its minimum. It is stored before the base call,
    // which can lead to recalcAlignColSize, where the old minimum would otherwise still apply.
    if (col == m_alignColNumber)
        AlignColMinWidth = width;
    vcl::TStringGrid::setColWidths(col, width);
}

int KS_standard_grid::get_some_cols_width(int first, int end)
{
    int sum = 0;
    for (int col = first; col < end; ++col)
        sum += ColWidths(col) + GridLineWidth();
    return sum;
}

int KS_standard_grid::get_some_rows_height(int first, int end)
{
    int sum = 0;
    for (int row = first; row < end; ++row)
        sum += RowHeights(row) + GridLineWidth();
    return sum;
}

// ---- Engine changes

void KS_standard_grid::CalcSizingState(int x, int y, vcl::TGridState& state, int& index, int& sizingPos,
                                       int& sizingOfs, vcl::TGridDrawInfo& info)
{
    calcSizingStateIn(x, y, touchMode ? 17 : 7, state, index, sizingPos, sizingOfs, info);
}

void KS_standard_grid::ColWidthsChanged()
{
    updateColsRowsSizes(-1);
    vcl::TStringGrid::ColWidthsChanged();
}

void KS_standard_grid::RowHeightsChanged()
{
    if (m_measuring == 0 && !PaintingSuppressed)
        vcl::TStringGrid::RowHeightsChanged();
}

void KS_standard_grid::TopLeftChanged()
{
    vcl::TStringGrid::TopLeftChanged();
    CheckVisibleRowsHeight();
}

void KS_standard_grid::SizeChanged(int oldColCount, int oldRowCount)
{
    vcl::TStringGrid::SizeChanged(oldColCount, oldRowCount);
    // The checks are resized before measuring, because preparing a cell can read getChecks for its
    // row.
    resizeChecks();
    updateColsRowsSizes(-1);
}

// ---- Cell record operations that need the grid

void GridCellData::setRowMessage(const std::wstring& message)
{
    rect.left = 0;
    if (grid)
        rect.right = grid->get_some_cols_width(0, grid->ColCount());
    kind = gctRowMessage;
    // Assigned and not added, so a selected or check box flag set earlier is dropped.
    flags = gcfReadOnly | gcfLabel;
    text = message;
    secondText.clear();
    textFormat |= DT_CENTER;
}

void GridCellData::setLabel(bool highlight)
{
    flags |= gcfLabel;
    // Only the current row can show as selected; gcfFocused is added when the grid has the focus.
    if (!highlight || !grid || row != grid->Row())
        return;
    flags |= gcfSelected;
    if (grid->Focused())
        flags |= gcfFocused;
}
