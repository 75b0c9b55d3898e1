// The tree grid: a common grid whose rows form a tree.
#pragma once

#include "controls/Ks_common_grid.h"

class KS_tree_grid : public KS_common_grid {
public:
    using KS_common_grid::KS_common_grid;
};
