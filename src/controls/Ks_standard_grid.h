// The grid family: process-wide switches, and what a grid takes its colours from.
#pragma once

#include "controls/Cmpt_common.h"
#include "controls/Grid_cell_data.h"
#include "platform/vcl/Colors.h"
#include "platform/vcl/Controls.h"

#include <cstdint>
#include <functional>

class KS_standard_grid : public vcl::TStringGrid {
public:
    explicit KS_standard_grid(vcl::TComponent* owner = nullptr);

    static constexpr int textElemCount = 20;

    // Non-zero switches every grid to touch sizes.
    static uint8_t touchMode;

    // The text styles and fonts: the grid's own tables when it has them,
    // else the shared defaults (entry 1 headers, 8 read-only cells, 9
    // ordinary cells). An own table is borrowed and must outlive the grid.
    TEXT_ELEM* textElemTable() { return m_textElems ? m_textElems : DefaultTextElemTable; }
    void setTextElemTable(TEXT_ELEM* table) { m_textElems = table; }
    KS_FONT* fontTable() { return m_fonts ? m_fonts : defaultFontTable(); }
    void setFontTable(KS_FONT* table) { m_fonts = table; }
    static TEXT_ELEM* DefaultTextElemTable;
    // Built on first use.
    static KS_FONT* defaultFontTable();

    // Selected cells of a focused grid with whole-row selection count as focused.
    bool RowSelect = false;
    bool rowSelectFocused();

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
    TEXT_ELEM* m_textElems = nullptr;
    KS_FONT* m_fonts = nullptr;
    vcl::TPopupMenu* m_popupMenus[2] = {};
};

class KS_column_grid : public KS_standard_grid {
public:
    using KS_standard_grid::KS_standard_grid;
    // Column captions are text keys, translated through the library's callback.
    static bool EnableColumnLocalization;
};
