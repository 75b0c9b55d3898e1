// The grid the plugin's windows use. On top of the column grid it sorts by a
// click on a header cell (the owner compares the items), supplies the default
// text styles and fonts that every grid takes unless it brings its own, shows
// the whole text of a cell that does not fit in a hint, and keeps the tree
// nodes of its rows for the tree grid.
#pragma once

#include "controls/Ks_column_grid.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/Hint_window.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Smp_Node;

// One default font as described: face, points, character set, pitch and
// style bits (1 bold, 2 italic, 4 underline, 8 strike-out).
struct FONTS_ELEM {
    const char* face;
    int32_t size;
    uint8_t charset;
    uint8_t pitch;
    uint8_t style;
};

// The hint of the common grids: white, without a border of its own window,
// framed and filled by its own painting.
class KS_HintWindow : public vcl::THintWindow {
public:
    KS_HintWindow();

    // When set, it alone paints the hint.
    std::function<void(KS_HintWindow* hint)> CustomPaint;
    // Word-wrapped text instead of one centred line.
    bool multiLine = false;
    vcl::TColor Color = 0xFFFFFF;
    vcl::TFont Font;
    // The canvas over the hint while it paints.
    vcl::TCanvas Canvas;

    DWORD windowStyle() const override { return WS_POPUP; }
    // The text's size in the hint's font: one line, or wrapped at `width`.
    RECT measureText(const std::wstring& text, int width, bool wrapped);

protected:
    void Paint(HDC dc) override;
    // The hint stays on the monitor of the cell it covers.
    RECT workAreaFor(const RECT& rect, HWND owner) const override;
};

// Where a cell's hint goes, worked out from measured sizes alone.
struct CellHintInput {
    SIZE textSize{0, 0};  // the text measured on one line
    RECT cell{0, 0, 0, 0}; // the cell's grid rectangle, in screen coordinates
    RECT textRect{0, 0, 0, 0}; // the grid's text rectangle, relative to the cell
};

struct CellHintPlan {
    bool show = false;
    RECT rect{0, 0, 0, 0}; // screen coordinates
    bool multiLine = false;
};

// No hint when the text rectangle is wide enough for the text; otherwise
// the hint covers the text, narrowed to the work area of the cell's monitor
// (of `monitors`, the one the cell lies on most, else the nearest) when it is
// wider, then as high as `wrappedHeight` says the text needs at that width.
CellHintPlan planCellHint(const CellHintInput& input, const std::vector<RECT>& monitors,
                          const std::function<int(int width)>& wrappedHeight);

using TSortColEvent = std::function<int(KS_standard_grid* sender, int sortColId, void* a, void* b)>;
using TCanSortColEvent = std::function<bool(KS_standard_grid* sender, int sortColId)>;

class KS_common_grid : public KS_column_grid {
public:
    explicit KS_common_grid(vcl::TComponent* owner = nullptr);
    ~KS_common_grid() override;

    static constexpr int fontCount = 12;

    // Owners move the focus themselves, as a selection handler that sends
    // it to another cell of the row.
    using KS_column_grid::FocusCell;

    // ---- Properties and events

    // Rows without a node that a tree grid keeps above or below its nodes.
    int AdditionalsRows = 0;
    // Compares two items for the sort column; header clicks sort only while set.
    TSortColEvent OnSortCol;
    // False vetoes sorting by that column.
    TCanSortColEvent OnCanSortCol;

    // One node per row, null for rows without one; empty in a plain common grid.
    std::vector<Smp_Node*> rowNodes;
    // The row's node; null outside the list.
    Smp_Node* getItem(int row) const;

    // ---- Class-wide members

    static TEXT_ELEM DefElems[textElemCount];
    // Empty until initialize_static_variables.
    static KS_FONT DefFonts[fontCount];
    // The hint of every common grid; exists while a common grid lives.
    static KS_HintWindow* hintWindow() { return m_hint; }
    static int liveGrids() { return m_ref_count; }
    static KS_common_grid* sortGrid() { return m_sort_grid; }
    static int sortColId() { return m_sort_col_id; }

    // Entry `index` of the table gets a new font made from the description,
    // with its metrics read in a memory context like the screen's.
    static void SetKsFont(KS_FONT* table, const FONTS_ELEM& entry, int index);
    // Builds the default fonts once; the second call does nothing.
    static void initialize_static_variables();
    // Frees the default fonts; the next use builds them again.
    static void deinitialize_static_variables();

    // The comparison of the sort in progress, over pointers to the items:
    // OnSortCol of the sorting grid, reversed for an upward sort.
    static int sort_col_proc(const void* a, const void* b);

    // ---- Operations

    // The number of rows the grid should have.
    virtual int countGridRows() { return RowCount(); }
    // A header click on that column: the same column turns the direction,
    // another becomes the sort column in the same direction; then sort().
    virtual void sort(int columnId);
    // Makes this grid and its sort column the sort in progress; the common
    // grid orders nothing itself.
    virtual void sort();
    // The row count again from countGridRows(); one empty data row stays.
    // An open edit follows its node to its new row, or ends on that node
    // when the node is no longer shown.
    void ForceRedraw(bool updateView);
    void hideHint();

protected:
    bool initCellDrawing(int col, int row, const RECT& rect, TGridDrawState state) override;
    bool initCellSelecting(int col, int row) override;
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void MouseMove(vcl::TShiftState shift, int x, int y) override;
    void MouseLeave() override;

    // Whether a press at (x, y) sizes a column or row rather than sorting.
    bool pressResizes(int x, int y);
    void sortByHeaderPress(vcl::TMouseButton button, int x, int y);
    void updateCellHint(int x, int y);
    bool cellMayShowHint(int col, int row);
    void WndProc(vcl::TMessage& message) override;

private:
    // countGridRows() with the open edit kept on its node: the row the node
    // went to is kept for followEditedRow; a node no longer shown ends the
    // edit first, over the rows it was opened in.
    int recountRows();
    // The current cell and the editor moved to the edited node's new row.
    void followEditedRow();

    int m_followedRow = -1;
    static int m_ref_count;
    static KS_HintWindow* m_hint;
    static KS_common_grid* m_sort_grid;
    static int m_sort_col_id;
};
