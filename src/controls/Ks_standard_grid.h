// The grid family: process-wide switches, and what a grid takes its colours from.
#pragma once

#include "controls/Cmpt_common.h"
#include "platform/vcl/Colors.h"
#include "platform/vcl/Controls.h"

#include <cstdint>
#include <functional>

// One entry of a grid's cell-style table (20 bytes); the grid picks an entry
// by the state of the cell it draws.
struct KS_cell_style {
    uint32_t font = 0;
    uint32_t flags = 0;
    uint32_t alignment = 0;
    vcl::TColor textColor = vcl::clBlack;
    vcl::TColor background = vcl::clWhite;
};
static_assert(sizeof(KS_cell_style) == 20, "a cell style is five 32-bit words");

class KS_standard_grid : public vcl::TStringGrid {
public:
    explicit KS_standard_grid(vcl::TComponent* owner = nullptr);

    // Style 1: cells of kind 1; style 8: read-only background; style 9: ordinary cells.
    static constexpr int cellStyleCount = 10;

    // Non-zero switches every grid to touch sizes.
    static uint8_t touchMode;

    // The grid's own table when it has one, else the table the grids share.
    KS_cell_style* cellStyles() { return m_ownStyles ? m_ownStyles : sharedCellStyles(); }
    void useOwnCellStyles(KS_cell_style* table) { m_ownStyles = table; }
    static KS_cell_style* sharedCellStyles();

    KS_Colors Colors;

    // Redraws the frame of the grid's window (when it has one).
    void UpdateFrame();

    // Slot 0 is also made the control's PopupMenu. The slot (0 or 1) is the
    // caller's to keep.
    void setPopupMenu(int slot, vcl::TPopupMenu* menu);
    vcl::TPopupMenu* popupMenu(int slot) const { return m_popupMenus[slot]; }

protected:
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

private:
    KS_cell_style* m_ownStyles = nullptr;
    vcl::TPopupMenu* m_popupMenus[2] = {};
};

class KS_column_grid : public KS_standard_grid {
public:
    // Column captions are text keys, translated through the library's callback.
    static bool EnableColumnLocalization;
};
