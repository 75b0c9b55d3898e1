#include "controls/Ks_standard_grid.h"

uint8_t KS_standard_grid::touchMode = 0;
bool KS_column_grid::EnableColumnLocalization = false;

void KS_Colors::setColor(int index, vcl::TColor colour)
{
    m_colors[index] = colour;
    if (onChange)
        onChange(*this, colour);
}

KS_cell_style* KS_standard_grid::sharedCellStyles()
{
    static KS_cell_style table[cellStyleCount];
    return table;
}
