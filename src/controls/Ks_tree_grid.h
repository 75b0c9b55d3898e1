// The tree grid: a standard grid whose rows form a tree.
#pragma once

#include "controls/Ks_standard_grid.h"

class KS_tree_grid : public KS_standard_grid {
public:
    using KS_standard_grid::KS_standard_grid;
};
