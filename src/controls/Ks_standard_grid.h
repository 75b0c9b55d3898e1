// Process-wide switches of the grid family.
#pragma once

#include <cstdint>

class KS_standard_grid {
public:
    // Non-zero switches every grid to touch sizes.
    static uint8_t touchMode;
};

class KS_column_grid {
public:
    // Column captions are text keys, translated through the library's callback.
    static bool EnableColumnLocalization;
};
