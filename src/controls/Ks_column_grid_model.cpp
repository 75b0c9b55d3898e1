// The column grid's column model: ids and positions, widths, hidden and
// disabled columns, the align column and moving columns.
#include "controls/Ks_column_grid.h"

#include <algorithm>

namespace {

// The view marked not valid for as long as it lives, then put back.
class ViewInvalid {
public:
    // The earlier state is remembered instead of assuming true, so these blocks nest: setColHidden
    // inside set_to_default puts back false, and ColWidthsChanged goes on returning early until
    // the outermost block ends.
    explicit ViewInvalid(KS_standard_grid& grid) : m_grid(grid), m_valid(grid.viewValid()) { grid.setValidData(false); }
    ~ViewInvalid() { m_grid.setValidData(m_valid); }
    ViewInvalid(const ViewInvalid&) = delete;
    ViewInvalid& operator=(const ViewInvalid&) = delete;

private:
    KS_standard_grid& m_grid;
    bool m_valid;
};

} // namespace

// ---- Ids and positions

void KS_column_grid::resetColumnModel()
{
    const size_t count = static_cast<size_t>(ColCount());
    positionToId.resize(count);
    idToPosition.resize(count);
    storedWidths.resize(count);
    for (size_t i = 0; i < count; ++i) {
        // Both maps start as the identity, so any earlier reordering is forgotten. From here on
        // they must stay inverses of each other.
        positionToId[i] = idToPosition[i] = static_cast<int>(i);
        storedWidths[i] = ColWidths(static_cast<int>(i));
    }
}

void KS_column_grid::resetColCount(int count)
{
    const int old = ColCount();
    vcl::TCustomGrid::setColCount(count);
    // A changed count resets the model through SizeChanged; this covers the call that leaves the
    // count as it was.
    if (ColCount() == old)
        resetColumnModel();
}

void KS_column_grid::SizeChanged(int oldColCount, int oldRowCount)
{
    Base::SizeChanged(oldColCount, oldRowCount);
    if (ColCount() != oldColCount)
        resetColumnModel();
}

int KS_column_grid::get_col_id(int position) const
{
    // Without an active model ids and positions are the same number, passed on unchecked. -2 is
    // the marker for shared align columns, not a position, so it passes too.
    if (!m_columnModelActive || position == -2)
        return position;
    // The map's size is checked besides the count because SizeChanged runs the base class before
    // the maps are resized, and in between the two can differ.
    if (position < 0 || position >= ColCount() || static_cast<size_t>(position) >= positionToId.size())
        return -1;
    return positionToId[static_cast<size_t>(position)];
}

int KS_column_grid::get_col_nr(int columnId) const
{
    if (!m_columnModelActive || columnId == -2)
        return columnId;
    if (columnId < 0 || columnId >= ColCount() || static_cast<size_t>(columnId) >= idToPosition.size())
        return -1;
    return idToPosition[static_cast<size_t>(columnId)];
}

void KS_column_grid::placeColumn(int position, int columnId)
{
    // The two columns trade places, so both maps stay complete. With ids 0, 1, 2 in order, placing
    // id 2 at position 0 gives 2, 1, 0. A column already in place is left as it is. Neither
    // argument is checked here, and widths and editors do not move along.
    const int oldPosition = idToPosition[static_cast<size_t>(columnId)];
    const int displaced = positionToId[static_cast<size_t>(position)];
    positionToId[static_cast<size_t>(position)] = columnId;
    idToPosition[static_cast<size_t>(columnId)] = position;
    positionToId[static_cast<size_t>(oldPosition)] = displaced;
    idToPosition[static_cast<size_t>(displaced)] = oldPosition;
}

void KS_column_grid::setCurrentColId(int columnId)
{
    if (validColId(columnId))
        setCol(get_col_nr(columnId));
}

int KS_column_grid::getAlignColId()
{
    const int position = KS_standard_grid::AlignColNumber();
    return position == -2 ? -2 : get_col_id(position);
}

void KS_column_grid::setAlignColId(int id)
{
    KS_standard_grid::setAlignColNumber(id == -2 ? -2 : validColId(id) ? get_col_nr(id) : -1);
}

int KS_column_grid::getSortColId()
{
    const int position = SortColNumber();
    return position == -2 ? -2 : get_col_id(position);
}

void KS_column_grid::setSortColId(int id)
{
    setSortColNumber(id == -2 ? -2 : validColId(id) ? get_col_nr(id) : -1);
}

int KS_column_grid::GetFirstVisibleCol(int columnId)
{
    if (columnId != -1 && !validColId(columnId))
        return -1;
    // For -1 the search begins at the first column that is not fixed: with two fixed columns start
    // is 1 and position 2 is tried first.
    const int start = columnId == -1 ? gridFixedCols() - 1 : get_col_nr(columnId);
    for (int position = start + 1; position < ColCount(); ++position)
        if (colVisibleAt(position))
            return position;
    return 0;
}

int KS_column_grid::GetLastVisibleCol(int columnId)
{
    if (columnId != -1 && !validColId(columnId))
        return -1;
    const int start = columnId == -1 ? ColCount() : get_col_nr(columnId);
    for (int position = start - 1; position >= gridFixedCols(); --position)
        if (colVisibleAt(position))
            return position;
    return 0;
}

int KS_column_grid::get_visible_col_nr(int n)
{
    for (int position = 0; position < ColCount(); ++position)
        if (colVisibleAt(position) && n-- == 0)
            return position;
    return -1;
}

RECT KS_column_grid::RectAfter(int columnId, int row)
{
    const int first = GetFirstVisibleCol(columnId);
    if (first < 0)
        return RECT{0, 0, 0, 0};
    return BoxRect(first, row, ColCount() - 1, row);
}

RECT KS_column_grid::RectBefore(int columnId, int row, bool fromFirst)
{
    const int last = GetLastVisibleCol(columnId);
    if (last < 0)
        return RECT{0, 0, 0, 0};
    return BoxRect(fromFirst ? 0 : gridFixedCols(), row, last, row);
}

// ---- Widths and visibility

int KS_column_grid::storedWidth(int columnId) const
{
    return columnId >= 0 && static_cast<size_t>(columnId) < storedWidths.size()
               ? storedWidths[static_cast<size_t>(columnId)]
               : -1;
}

void KS_column_grid::setColWidths(int position, int width)
{
    const int id = get_col_id(position);
    if (!validColId(id) || width == storedWidth(id))
        return;
    set_width(id, width);
    // set_width works with the view marked invalid, so ColWidthsChanged has not saved the layout;
    // it is saved here unless the caller had the view invalid already.
    if (viewValid())
        WriteColumnsToConfig();
}

void KS_column_grid::set_width(int columnId, int width)
{
    if (!validColId(columnId) || static_cast<size_t>(columnId) >= storedWidths.size())
        return;
    ViewInvalid invalid(*this);
    storedWidths[static_cast<size_t>(columnId)] = width;
    // The align column's actual width comes from the free client width, so a width given to it
    // becomes its minimum instead. Shared align columns do not match here, as getAlignColId then
    // returns -2.
    if (columnId == getAlignColId())
        AlignColMinWidth = width;
    else
        vcl::TCustomGrid::setColWidths(get_col_nr(columnId), width);
}

bool KS_column_grid::getColHidden(int columnId)
{
    const int position = validColId(columnId) ? get_col_nr(columnId) : -1;
    // An unknown id counts as hidden.
    return position < 0 || !colVisibleAt(position);
}

void KS_column_grid::setColHidden(int columnId, bool hide)
{
    if (!validColId(columnId) || static_cast<size_t>(columnId) >= storedWidths.size())
        return;
    const int position = get_col_nr(columnId);
    {
        ViewInvalid invalid(*this);
        // The width is recorded only while the column is shown. Hiding a column of width 80 twice
        // stores 80 the first time and skips the second, when the current width is -1, so showing
        // it brings back 80.
        if (!getColHidden(columnId))
            storedWidths[static_cast<size_t>(columnId)] = ColWidths(position);
        vcl::TCustomGrid::setColWidths(position, hide ? -1 : storedWidths[static_cast<size_t>(columnId)]);
        applyFixedCols();
    }
    Base::ColWidthsChanged();
}

void KS_column_grid::setRowHidden(int row, bool hide)
{
    if (row < 0 || row >= RowCount())
        return;
    {
        ViewInvalid invalid(*this);
        // Rows have no stored height, so a row shown again gets the default height whatever it had
        // before.
        setRowHeights(row, hide ? -1 : DefaultRowHeight());
    }
    Base::RowHeightsChanged();
}

void KS_column_grid::ColDisable(int columnId, bool disable)
{
    if (!validColId(columnId))
        return;
    setColHidden(columnId, disable);
    if (KS_column* column = m_columns.item(columnId)) {
        column->Disabled = true;
        // set_to_default reads Hidden and the visible flag, so both follow the change here and a
        // disabled column stays hidden after a reset.
        column->Hidden = disable;
        if (disable)
            column->m_visible = false;
    }
}

void KS_column_grid::ColEnable(int columnId, bool hide)
{
    KS_column* column = validColId(columnId) ? m_columns.item(columnId) : nullptr;
    if (!column)
        return;
    if (column->Disabled)
        setColHidden(columnId, hide);
    column->Disabled = false;
    column->Hidden = hide;
    column->m_visible = true;
}

void KS_column_grid::setDefinedFixedCols(int count)
{
    m_fixedCols = count;
    applyFixedCols();
}

void KS_column_grid::applyFixedCols()
{
    if (!m_columnModelActive)
        return vcl::TCustomGrid::setFixedCols(m_fixedCols);
    // The fixed count grows over hidden columns until the next shown one: one fixed column with
    // positions 1 and 2 hidden and 3 shown gives 3. m_fixedCols keeps the requested number, so the
    // count shrinks again when they reappear. If nothing further is shown, the grid's count is
    // left alone.
    for (int position = std::max(0, m_fixedCols); position < ColCount(); ++position)
        if (colVisibleAt(position))
            return vcl::TCustomGrid::setFixedCols(position);
}

void KS_column_grid::ColWidthsChanged()
{
    Base::ColWidthsChanged();
    // Changes made under ViewInvalid stop here, so a half-finished rearrangement neither
    // overwrites the stored widths nor reaches the layout store.
    if (!viewValid())
        return;
    for (int position = 0; position < ColCount(); ++position) {
        int width = ColWidths(position);
        if (width >= 0 && width < minColumnWidth) {
            // Comes back here; the narrow column is then already wide enough.
            vcl::TCustomGrid::setColWidths(position, minColumnWidth);
            width = minColumnWidth;
        }
        const int id = get_col_id(position);
        // A hidden column's -1 is not recorded, which keeps the width it will return to.
        if (width >= 0 && id >= 0 && static_cast<size_t>(id) < storedWidths.size())
            storedWidths[static_cast<size_t>(id)] = width;
    }
    if (m_columnModelActive)
        WriteColumnsToConfig();
}

// ---- Align columns

void KS_column_grid::recalcAlignColSize(int width)
{
    if (KS_standard_grid::AlignColNumber() != -2)
        return Base::recalcAlignColSize(width);
    if (width < 0)
        width = ClientWidth();
    // One grid line is counted for every column. A hidden column without Align then adds its width
    // of -1 below, which takes back a one-pixel line.
    int fixedWidth = ColCount() * GridLineWidth();
    std::vector<int> shared;
    for (int position = 0; position < ColCount(); ++position) {
        const KS_column* column = m_columns.item(get_col_id(position));
        if (!column || !column->Align)
            fixedWidth += ColWidths(position);
        else if (colVisibleAt(position))
            shared.push_back(position);
    }
    if (shared.empty())
        return;
    const int available = width - fixedWidth;
    // The last shared column takes the rounding remainder: 301 free pixels over three columns give
    // 100, 100 and 101. The minimum wins over the fit, so with a minimum of 120 each gets 120 and
    // together they exceed the free width.
    const int each = std::max(available / static_cast<int>(shared.size()), AlignColMinWidth);
    int rest = available;
    for (size_t i = 0; i + 1 < shared.size(); ++i) {
        vcl::TCustomGrid::setColWidths(shared[i], each);
        rest -= each;
    }
    vcl::TCustomGrid::setColWidths(shared.back(), std::max(rest, AlignColMinWidth));
}

// ---- Moving columns

void KS_column_grid::ExchangeColumns(int p1, int p2, bool swapWidths)
{
    if (!m_columnModelActive || p1 < 0 || p2 < 0 || p1 >= ColCount() || p2 >= ColCount() || p1 == p2)
        return;
    // An edit of either column ends on its own column before they trade places.
    if ((Col() == p1 || Col() == p2) && !leaveCurrentCell())
        return;
    // The base grid keeps the align and sort columns as positions. They are remembered as ids here
    // and translated back after the swap, so they follow their columns.
    const int alignId = getAlignColId();
    const int sortId = getSortColId();
    const bool alignFixed = getAlignColFixed();
    {
        ViewInvalid invalid(*this);
        DenyRepaint();
        KS_standard_grid::setAlignColNumber(-1);
        const int id1 = positionToId[static_cast<size_t>(p1)];
        const int id2 = positionToId[static_cast<size_t>(p2)];
        positionToId[static_cast<size_t>(p1)] = id2;
        positionToId[static_cast<size_t>(p2)] = id1;
        idToPosition[static_cast<size_t>(id1)] = p2;
        idToPosition[static_cast<size_t>(id2)] = p1;
        vcl::TWinControl* editor1 = KS_editors_grid::getColEditors(p1);
        vcl::TWinControl* editor2 = KS_editors_grid::getColEditors(p2);
        // Both positions are emptied before the editors are crossed over, so neither control is
        // assigned to two positions at once.
        KS_editors_grid::setColEditors(p1, nullptr);
        KS_editors_grid::setColEditors(p2, nullptr);
        KS_editors_grid::setColEditors(p1, editor2);
        KS_editors_grid::setColEditors(p2, editor1);
        if (swapWidths) {
            const int w1 = ColWidths(p1);
            vcl::TCustomGrid::setColWidths(p1, ColWidths(p2));
            vcl::TCustomGrid::setColWidths(p2, w1);
            // The align column's width was only what happened to be free, so it falls back to the
            // minimum until the align column is set again below.
            if (alignId >= 0)
                vcl::TCustomGrid::setColWidths(get_col_nr(alignId), AlignColMinWidth);
        }
        setSortColId(sortId);
    }
    AllowRepaint();
    // The order matters: the swap may have brought a hidden column next to the fixed ones, so the
    // fixed count is worked out anew, and setAlignColFixed comes last because it replaces that
    // count.
    applyFixedCols();
    setAlignColId(alignId);
    if (alignFixed)
        setAlignColFixed(true);
}

void KS_column_grid::set_to_default()
{
    if (!m_columnModelActive)
        return;
    const int sortId = getSortColId();
    std::vector<vcl::TWinControl*> editors;
    {
        ViewInvalid invalid(*this);
        DenyRepaint();
        KS_standard_grid::setAlignColNumber(-1);
        saveColEditors(editors);
        const int count = std::min(ColCount(), m_columns.Count());
        for (int id = 0; id < count; ++id)
            KS_editors_grid::setColEditors(id, nullptr);
        // Going up through the ids, each swap touches only positions not yet settled. From the
        // order 2, 0, 1, placing id 0 gives 0, 2, 1 and placing id 1 gives 0, 1, 2. Once placed,
        // an id equals its position, so the calls by position can take it directly.
        for (int id = 0; id < count; ++id) {
            placeColumn(id, id);
            KS_editors_grid::setColEditors(id, editors[static_cast<size_t>(id)]);
            vcl::TCustomGrid::setColWidths(id, m_columns[id].Width);
            // A column the chooser does not offer stays hidden too.
            if (m_columns[id].Hidden || !m_columns[id].Visible())
                setColHidden(id, true);
        }
        setSortColId(sortId);
        if (validColId(m_initGrid.alignColId))
            vcl::TCustomGrid::setColWidths(m_initGrid.alignColId, AlignColMinWidth);
    }
    AllowRepaint();
    setAlignColId(m_initGrid.alignColId);
    // As in set_width, the align column's defined width serves as its minimum.
    if (validColId(m_initGrid.alignColId))
        AlignColMinWidth = m_columns[m_initGrid.alignColId].Width;
    applyFixedCols();
}

void KS_column_grid::ColumnMoved(int fromIndex, int toIndex)
{
    Base::ColumnMoved(fromIndex, toIndex);
    if (!m_columnModelActive || fromIndex == toIndex)
        return;
    // The move is replayed on the maps as swaps with fromIndex, starting at the target. Moving A
    // from 0 to 2 in A, B, C swaps 2 with 0 for C, B, A, then 1 with 0 for B, C, A.
    const int step = toIndex < fromIndex ? 1 : -1;
    for (int position = toIndex; position != fromIndex; position += step)
        ExchangeColumns(position, fromIndex, false);
}

bool KS_column_grid::getAlignColFixed()
{
    if (!m_columnModelActive)
        return false;
    const int align = KS_standard_grid::AlignColNumber();
    // An align column at position 2 counts as fixed when exactly three columns are.
    // GetLastVisibleCol looks only beyond the fixed columns and returns 0 when none is shown
    // there, so the last test matters for an align column at position 0 with nothing shown after
    // it.
    return align >= 0 && gridFixedCols() == align + 1 && GetLastVisibleCol(-1) != align;
}

void KS_column_grid::setAlignColFixed(bool fixed)
{
    if (!m_columnModelActive)
        return;
    int count = m_initGrid.fixedCols;
    if (fixed && validColId(m_initGrid.alignColId)) {
        const int after = get_col_nr(m_initGrid.alignColId) + 1;
        // Everything up to and including the align column becomes fixed. If it stands last, the
        // defined count is used instead, since the grid needs at least one column that is not
        // fixed.
        if (after < ColCount())
            count = after;
    }
    vcl::TCustomGrid::setFixedCols(count);
}
