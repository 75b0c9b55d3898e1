// The column grid's saved layouts: the order, widths and hidden columns
// written to and read from the grids' settings.
#include "controls/Ks_column_grid.h"

#include "base/Ks_config.h"

#include <algorithm>

// ---- Layouts

int KS_column_grid::getColumnIdFromString(const std::string& name) const
{
    // The search stops at the shorter of the grid's count and the column collection, which can
    // differ. Names compare exactly, and when two columns share an Id the lower column id is the
    // one found.
    const int count = std::min(ColCount(), m_columns.Count());
    for (int id = 0; id < count; ++id)
        if (m_columns[id].Id == name)
            return id;
    return -1;
}

void KS_column_grid::WriteColumnsToConfig()
{
    if (!m_columnModelActive || !GridsConfig || Id.empty())
        return;
    config::Grid* grid = GridsConfig->findById(Id);
    if (!grid) {
        grid = &GridsConfig->add();
        grid->Id = Id;
    }
    SetColumnsToGridData(grid);
}

void KS_column_grid::ReadColumnsFromConfig()
{
    if (!m_columnModelActive || !GridsConfig || Id.empty())
        return;
    if (config::Grid* grid = GridsConfig->findById(Id))
        SetColumnsFromGridData(grid);
}

void KS_column_grid::SetColumnsToGridData(config::Grid* grid)
{
    if (!grid)
        return;
    // Only a yes or no is kept, not which column aligns. Reading it back gives either the defined
    // align column or none.
    grid->Align = getAlignColId() == m_initGrid.alignColId;
    grid->OneLineList = OneLineList();
    grid->Columns.clear();
    // Entries are written in position order, so an entry's index in the list is the position it
    // gets back in SetColumnsFromGridData.
    for (int position = 0; position < ColCount(); ++position) {
        const int id = get_col_id(position);
        const KS_column* column = m_columns.item(id);
        config::GridColumn& saved = grid->Columns.add();
        saved.Name = column ? column->Id : std::to_string(id);
        // The stored width is saved because a hidden column's current width is only the marker -1;
        // with that saved, the column could not come back at its old size.
        saved.Width = storedWidth(id);
        saved.Hidden = getColHidden(id);
    }
}

void KS_column_grid::addMissingColumns(config::Grid* grid)
{
    const int count = std::min(ColCount(), m_columns.Count());
    for (int id = 0; id < count; ++id) {
        const KS_column& column = m_columns[id];
        bool listed = false;
        for (size_t k = 0; k < grid->Columns.count() && !listed; ++k)
            listed = grid->Columns[k].Name == column.Id;
        if (listed)
            continue;
        // A missing column goes in at its defined place, or at the end of a shorter list: id 5
        // with three entries lands at index 3.
        config::GridColumn& added = grid->Columns.insert(std::min(static_cast<size_t>(id), grid->Columns.count()));
        added.Name = column.Id;
        added.Width = column.Width;
        added.Hidden = column.Hidden;
    }
}

void KS_column_grid::SetColumnsFromGridData(config::Grid* grid)
{
    if (!grid || !m_columnModelActive)
        return;
    const bool wasValid = viewValid();
    DontUpdateView();
    std::vector<vcl::TWinControl*> editors;
    saveColEditors(editors);
    // The base grid holds the align column as a position, which would name a different column as
    // soon as placeColumn moves ids, so it is off until the order is complete.
    KS_standard_grid::setAlignColNumber(-1);
    if (static_cast<size_t>(ColCount()) != grid->Columns.count())
        addMissingColumns(grid);
    size_t k = 0;
    while (k < grid->Columns.count()) {
        const config::GridColumn saved = grid->Columns[k];
        const int id = getColumnIdFromString(saved.Name);
        // A column the grid no longer has, one listed twice or one past the
        // grid's count leaves the layout.
        const bool placedBefore = id >= 0 && get_col_nr(id) < static_cast<int>(k);
        // Positions below k are settled, so an id already there came from an earlier entry. After
        // an erase k stays put, since the next entry slides into it: in A, X, B with X unknown, B
        // is read at k = 1 and takes position 1.
        if (id < 0 || placedBefore || k >= static_cast<size_t>(ColCount())) {
            grid->Columns.erase(k);
            continue;
        }
        placeColumn(static_cast<int>(k), id);
        // The align column's width comes from the free width, not the layout.
        if (!(grid->Align && id == m_initGrid.alignColId)) {
            // The width goes first: set_width gives the column a real width and so shows it, which
            // would undo a hide done before it.
            set_width(id, saved.Width);
            setColHidden(id, saved.Hidden);
        }
        ++k;
    }
    setAlignColId(grid->Align ? m_initGrid.alignColId : -1);
    setOneLineList(grid->OneLineList);
    restoreColEditors(editors);
    if (wasValid)
        UpdateView();
}
