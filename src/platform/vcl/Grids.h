// Grids: a windowed control that shows a table of cells, with fixed rows and
// columns that never scroll, sizes per row and column (-1 hides one), a
// current cell with a selection, and scroll bars that follow the top row and
// left column. Every walk over the cells starts at the first visible one, so
// the cost of painting and hit tests follows the view, not the row count.
#pragma once

#include "platform/vcl/Controls.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vcl {

enum TGridOption : uint32_t {
    goFixedVertLine = 1u << 0,
    goFixedHorzLine = 1u << 1,
    goVertLine = 1u << 2,
    goHorzLine = 1u << 3,
    goRangeSelect = 1u << 4,
    goDrawFocusSelected = 1u << 5,
    goRowSizing = 1u << 6,
    goColSizing = 1u << 7,
    goRowMoving = 1u << 8,
    goColMoving = 1u << 9,
    goEditing = 1u << 10,
    goTabs = 1u << 11,
    goRowSelect = 1u << 12,
    goAlwaysShowEditor = 1u << 13,
    goThumbTracking = 1u << 14,
};
using TGridOptions = uint32_t;

enum TGridDrawStateFlag : uint8_t { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
using TGridDrawState = uint8_t;

enum TGridState : uint8_t { gsNormal, gsSelecting, gsRowSizing, gsColSizing, gsRowMoving, gsColMoving };
enum TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TBorderStyle : uint8_t { bsNone, bsSingle };

struct TGridCoord {
    int X = 0;
    int Y = 0;
};

// A range of cells, both corners included.
struct TGridRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

// The layout of one axis as the grid shows it now. Positions are client
// pixels; a cell's span is its size plus the line width, none when hidden.
struct TGridAxisDrawInfo {
    int EffectiveLineWidth = 0;
    int FixedBoundary = 0;       // end of the fixed cells
    int GridBoundary = 0;        // end of the last cell that starts inside the client area
    int GridExtent = 0;          // the client size
    int LastFullVisibleCell = 0; // last cell that ends inside the client area
    int FullVisBoundary = 0;     // end of that cell
    int FixedCellCount = 0;
    int FirstGridCell = 0; // first scrolling cell shown (LeftCol or TopRow)
    int GridCellCount = 0;
    const std::vector<int>* sizes = nullptr;

    int extent(int index) const { return (*sizes)[static_cast<size_t>(index)]; }
    // Pixels the cell takes with its line: nothing for a hidden cell.
    int span(int index) const { return extent(index) < 0 ? 0 : extent(index) + EffectiveLineWidth; }
};

struct TGridDrawInfo {
    TGridAxisDrawInfo Horz;
    TGridAxisDrawInfo Vert;
};

class TCustomGrid;
using TSelectCellEvent = std::function<void(TCustomGrid* sender, int col, int row, bool& canSelect)>;
using TDrawCellEvent = std::function<void(TCustomGrid* sender, int col, int row, const RECT& rect, TGridDrawState state)>;
using TMovedEvent = std::function<void(TCustomGrid* sender, int fromIndex, int toIndex)>;

class TCustomGrid : public TCustomControl {
public:
    explicit TCustomGrid(TComponent* owner = nullptr);

    int ColCount() const { return static_cast<int>(m_colWidths.size()); }
    void setColCount(int count);
    int RowCount() const { return static_cast<int>(m_rowHeights.size()); }
    void setRowCount(int count);
    int FixedCols() const { return m_fixedCols; }
    // Refused (nothing changes) unless 0 <= count < ColCount.
    void setFixedCols(int count);
    int FixedRows() const { return m_fixedRows; }
    void setFixedRows(int count);

    // The current cell; a change goes through FocusCell.
    int Col() const { return m_current.X; }
    void setCol(int col);
    int Row() const { return m_current.Y; }
    void setRow(int row);
    int TopRow() const { return m_topLeft.Y; }
    void setTopRow(int row);
    int LeftCol() const { return m_topLeft.X; }
    void setLeftCol(int col);

    // Out-of-range indexes read the default size and write nothing. Values
    // below -1 store -1 (hidden).
    int ColWidths(int col) const;
    void setColWidths(int col, int width);
    int RowHeights(int row) const;
    void setRowHeights(int row, int height);
    int DefaultColWidth() const { return m_defaultColWidth; }
    // Sets every column.
    void setDefaultColWidth(int width);
    int DefaultRowHeight() const { return m_defaultRowHeight; }
    // Sets every row.
    void setDefaultRowHeight(int height);
    int GridLineWidth() const { return m_gridLineWidth; }
    void setGridLineWidth(int width);

    TGridOptions Options() const { return m_options; }
    void setOptions(TGridOptions options);
    bool DefaultDrawing() const { return m_defaultDrawing; }
    void setDefaultDrawing(bool value);
    TBorderStyle BorderStyle() const { return m_borderStyle; }
    void setBorderStyle(TBorderStyle style);
    TScrollStyle ScrollBars() const { return m_scrollBars; }
    void setScrollBars(TScrollStyle style);
    TColor FixedColor = clBtnFace;

    // From the anchor to the current cell, corners ordered.
    TGridRect Selection() const;
    // The anchor becomes the top left, the current cell the bottom right.
    void setSelection(const TGridRect& selection);

    // Scrolling cells that fit whole in the client area (at least 0).
    int VisibleColCount();
    int VisibleRowCount();

    void CalcDrawInfo(TGridDrawInfo& info);
    // Client rectangle of the visible part of the range, lines left out;
    // empty when none of it shows.
    RECT BoxRect(int left, int top, int right, int bottom);
    RECT CellRect(int col, int row) { return BoxRect(col, row, col, row); }
    // The cell under a client point; -1 on an axis outside the cells.
    TGridCoord MouseCoord(int x, int y);

    void InvalidateCell(int col, int row);
    void InvalidateRow(int row);
    void InvalidateCol(int col);
    void InvalidateGrid();

    // Moves a row or column with its size (and, in a string grid, its storage).
    void MoveRow(int fromIndex, int toIndex);
    void MoveColumn(int fromIndex, int toIndex);

    TSelectCellEvent OnSelectCell;
    TDrawCellEvent OnDrawCell;
    TNotifyEvent OnTopLeftChanged;
    TMovedEvent OnRowMoved;
    TMovedEvent OnColumnMoved;

protected:
    void CreateParams(TCreateParams& params) override;
    void Dispatch(TMessage& message) override;
    void Paint() override;

    // Paints one cell; the default fills it when DefaultDrawing holds, then
    // asks OnDrawCell.
    virtual void DrawCell(int col, int row, const RECT& rect, TGridDrawState state);
    // Asked before the current cell moves; OnSelectCell may refuse.
    virtual bool SelectCell(int col, int row);
    // Which border a point grabs for sizing: state gsNormal and index -1
    // when none.
    virtual void CalcSizingState(int x, int y, TGridState& state, int& index, int& sizingPos, int& sizingOfs,
                                 TGridDrawInfo& info);
    virtual void SizeChanged(int oldColCount, int oldRowCount);
    virtual void ColWidthsChanged();
    virtual void RowHeightsChanged();
    virtual void TopLeftChanged();
    virtual void ColumnMoved(int fromIndex, int toIndex);
    virtual void RowMoved(int fromIndex, int toIndex);

    // Makes the cell current: SelectCell, then the current cell and the
    // selection (the whole row with goRowSelect), scrolled into view, the
    // old and new selection invalidated, TopLeftChanged when it scrolled,
    // then Click (even when SelectCell refused).
    void FocusCell(int col, int row, bool moveAnchor);
    // Scrolls so that the top left scrolling cell is (col, row), kept within
    // the counts; TopLeftChanged once when anything moved.
    void MoveTopLeft(int col, int row);
    // The largest top row (vertical) or left column that still fills the
    // client area.
    int maxTopLeft(bool vertical);
    void updateScrollBars();
    // Invalidates the client rectangle of a range, lines included.
    void invalidateRange(int left, int top, int right, int bottom);
    // Sizing zones of `zone` pixels around the borders (at least the line).
    void calcSizingStateIn(int x, int y, int zone, TGridState& state, int& index, int& sizingPos, int& sizingOfs,
                           TGridDrawInfo& info);

    using CellPainter = std::function<void(int col, int row, const RECT& rect, TGridDrawState state)>;
    // Walks one area of cells, from (col, row) placed at (x, y), while the
    // cells start before (stopX, stopY); hidden cells are passed over. A cell
    // is painted when its box (the cell grown by `boxExtra`) meets the
    // context's clipping region; its state is the area's plus its own.
    void walkCells(HDC dc, const TGridDrawInfo& info, int col, int row, int x, int y, int stopX, int stopY,
                   TGridDrawState area, SIZE boxExtra, const CellPainter& paint);
    // gdFocused for the current cell of a focused grid, gdSelected inside
    // the selection, added to the area's state.
    TGridDrawState cellDrawState(int col, int row, TGridDrawState area);

private:
    void changeCounts(int cols, int rows);
    void setFixed(bool rows, int count);
    void calcAxis(TGridAxisDrawInfo& axis, bool vertical);
    void scrollMessage(bool vertical, WPARAM request);
    void clampInView();
    void selectionMoved(const TGridRect& old);
    void moveIndex(int& index, int fromIndex, int toIndex);
    void paintCellLines(const TGridDrawInfo& info, int col, int row, const RECT& rect);
    // The leftmost cell from which `last` still ends inside the client area.
    int firstToShow(const TGridAxisDrawInfo& axis, int last) const;

    std::vector<int> m_colWidths;
    std::vector<int> m_rowHeights;
    int m_fixedCols = 1;
    int m_fixedRows = 1;
    TGridCoord m_current{1, 1};
    TGridCoord m_anchor{1, 1};
    TGridCoord m_topLeft{1, 1};
    int m_defaultColWidth = 64;
    int m_defaultRowHeight = 24;
    int m_gridLineWidth = 1;
    TGridOptions m_options = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
    bool m_defaultDrawing = true;
    TBorderStyle m_borderStyle = bsSingle;
    TScrollStyle m_scrollBars = ssBoth;
    int m_updatingScrollBars = 0;
};

// A grid whose cells its owner paints through OnDrawCell.
class TDrawGrid : public TCustomGrid {
public:
    using TCustomGrid::TCustomGrid;
    using TCustomGrid::BoxRect;
    using TCustomGrid::CellRect;
};

// A grid that keeps a text and an object per cell; the default drawing shows
// the text.
class TStringGrid : public TDrawGrid {
public:
    using TDrawGrid::TDrawGrid;

    // Empty (null) for a cell never written or outside the grid.
    std::wstring Cells(int col, int row) const;
    void setCells(int col, int row, const std::wstring& text);
    void* Objects(int col, int row) const;
    void setObjects(int col, int row, void* object);

protected:
    void DrawCell(int col, int row, const RECT& rect, TGridDrawState state) override;
    void SizeChanged(int oldColCount, int oldRowCount) override;
    void ColumnMoved(int fromIndex, int toIndex) override;
    void RowMoved(int fromIndex, int toIndex) override;

private:
    struct Entry {
        std::wstring text;
        void* object = nullptr;
    };
    const Entry* entry(int col, int row) const;
    Entry* writable(int col, int row);

    // By row, then column; grown on write only.
    std::vector<std::vector<Entry>> m_rows;
};

} // namespace vcl
