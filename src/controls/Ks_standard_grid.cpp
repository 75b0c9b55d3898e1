#include "controls/Ks_standard_grid.h"

uint8_t KS_standard_grid::touchMode = 0;
bool KS_column_grid::EnableColumnLocalization = false;
