// The grid the plugin's windows use, and the default text styles and fonts
// that every grid takes unless it brings its own.
#pragma once

#include "controls/Ks_column_grid.h"

#include <cstdint>

// One default font as described: face, points, character set, pitch and
// style bits (1 bold, 2 italic, 4 underline, 8 strike-out).
struct FONTS_ELEM {
    const char* face;
    int32_t size;
    uint8_t charset;
    uint8_t pitch;
    uint8_t style;
};

class KS_common_grid : public KS_column_grid {
public:
    explicit KS_common_grid(vcl::TComponent* owner = nullptr);
    ~KS_common_grid() override;

    static constexpr int fontCount = 12;

    static TEXT_ELEM DefElems[textElemCount];
    // Empty until initialize_static_variables.
    static KS_FONT DefFonts[fontCount];

    // Entry `index` of the table gets a new font made from the description,
    // with its metrics read in a memory context like the screen's.
    static void SetKsFont(KS_FONT* table, const FONTS_ELEM& entry, int index);
    // Builds the default fonts once; the second call does nothing.
    static void initialize_static_variables();
    // Frees the default fonts; the next use builds them again.
    static void deinitialize_static_variables();

private:
    static int m_ref_count;
};
