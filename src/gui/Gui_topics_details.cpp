// The details grid: its cells and the editors of its rows.
#include "gui/Gui_topics.h"

#include "controls/Ks_common_grid.h"

void Tfrm_topics::infoCellEdit(int column, int row)
{
    if (!isInfoCellEditable(column, row))
        return;
    // The dialogs of rows 5, 6 and 9 come with the details grid's editing.
    if (row == 5 || row == 6 || row == 9)
        return;
    gridInfo->setEditorMode(true);
}

bool Tfrm_topics::isInfoCellEditable(int, int) { return false; }

void Tfrm_topics::setRowEditors(int) {}
