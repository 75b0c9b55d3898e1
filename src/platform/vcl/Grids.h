// Grids: a windowed control that shows a table of cells, with fixed rows and
// columns that never scroll, sizes per row and column (-1 hides one), a
// current cell with a selection, and scroll bars that follow the top row and
// left column. Every walk over the cells starts at the first visible one, so
// the cost of painting and hit tests follows the view, not the row count.
#pragma once

#include "platform/vcl/Controls.h"
#include "platform/vcl/Std_controls.h"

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
    // The shown cell at a client position; -1 outside the cells.
    int cellAt(int pos) const;
};

struct TGridDrawInfo {
    TGridAxisDrawInfo Horz;
    TGridAxisDrawInfo Vert;
};

class TCustomGrid;

// The grid's own plain in-place edit: a borderless edit over the current
// cell. Keys that move between cells go to the grid; Esc puts the cell's
// text back and closes it.
class TInplaceEdit : public TCustomEdit {
public:
    explicit TInplaceEdit(TComponent* owner = nullptr);

    TCustomGrid* Grid() const { return m_grid; }
    void setGrid(TCustomGrid* grid) { m_grid = grid; }
    // Over the rectangle (grid client coordinates), shown; focused when the
    // grid has the focus. An empty rectangle hides it.
    void Move(const RECT& rect);
    // The text of the grid's current cell, kept for Esc.
    void UpdateContents();
    void Deselect();

protected:
    void CreateParams(TCreateParams& params) override;
    void Dispatch(TMessage& message) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(wchar_t& key) override;
    void Change() override;

private:
    TCustomGrid* m_grid = nullptr;
    std::wstring m_original;
    int m_updating = 0;
};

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

    // ---- In-place editing (goEditing). Editor mode lasts from ShowEditor
    // (F2, Enter, a click on the current cell, a typed character) to
    // HideEditor; the edit follows the current cell while it lasts.
    bool EditorMode() const { return m_editorMode; }
    void setEditorMode(bool value);
    void ShowEditor();
    // Editor mode ends; a derived grid's own edit ends with it.
    virtual void HideEditor();
    // The edit made by CreateEditor, once the editor was first shown.
    TInplaceEdit* InplaceEditor() const { return m_inplaceEdit; }
    // The text an edit of the cell starts with, and where its typing goes.
    virtual std::wstring GetEditText(int col, int row);
    virtual void SetEditText(int col, int row, const std::wstring& value);

    // ---- Mouse state, open to derived grids that start their own moves
    TGridState GridState() const { return m_gridState; }
    // The client point of the last mouse press, move or release.
    POINT HitTest() const { return m_hitTest; }
    void setHitTest(POINT point) { m_hitTest = point; }
    // Scrolls while the mouse is outside the cells during a selection or move.
    static constexpr UINT_PTR scrollTimerId = 1;
    static constexpr UINT scrollTimerInterval = 60;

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
    // The current cell is about to move, or to lose its edit, by anything
    // but the user's own move: rows or columns removed or moved, a new
    // fixed part, editing or whole-row selection switched, its column or
    // row hidden or narrowed to nothing, the selection set. The edit open
    // on it ends here, on its own cell; the plain edit hands its text over.
    virtual void CurrentCellLeaving();
    // Runs CurrentCellLeaving; false when that freed the grid.
    bool leaveCurrentCell();
    // The current cell goes to where its row or column now is (rows
    // rebuilt around it), the selection with it and the edit kept: no
    // SelectCell, no Click. The view scrolls to it (TopLeftChanged).
    void followCurrentCell(int col, int row);
    virtual void ColWidthsChanged();
    virtual void RowHeightsChanged();
    virtual void TopLeftChanged();
    virtual void ColumnMoved(int fromIndex, int toIndex);
    virtual void RowMoved(int fromIndex, int toIndex);

    // ---- Input
    // A press takes the focus first; a left press then sizes, moves the
    // current cell (Shift extends it with goRangeSelect), opens the editor
    // on the current cell with goEditing, or starts a row move in a fixed
    // column with goRowMoving.
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(wchar_t& key) override;
    // goEditing, no goRowSelect, editor mode on, a window, and the focus
    // (or goAlwaysShowEditor).
    virtual bool CanEditShow();
    // The edit the grid edits in; null leaves the cells without a plain edit.
    virtual TInplaceEdit* CreateEditor();
    // Brings the edit to the current cell (or hides it) after a move,
    // a scroll or a size change.
    void UpdateEdit();
    // Hides the edit, its text handed to the cell, editor mode kept.
    void HideEdit();
    // Row moves: the origin and destination may be changed; false refuses.
    virtual bool BeginRowDrag(int& origin, int& destination, POINT mouse);
    virtual bool CheckRowDrag(int& origin, int& destination, POINT mouse);
    virtual bool EndRowDrag(int& origin, int& destination, POINT mouse);
    // The XOR mark of a row move at the move position; drawn twice it is gone.
    virtual void DrawMove();
    // The XOR line of a size drag at the sizing position.
    void DrawSizingLine(const TGridDrawInfo& info);
    void startScrollTimer();
    void stopScrollTimer();
    // One timer step: scrolls and extends the selection or the move towards
    // the mouse when it is outside the cells.
    virtual void TimerScroll();

    TGridState m_gridState = gsNormal;
    int m_moveIndex = -1; // the row being moved
    int m_movePos = -1;   // where it would go
    int m_sizingIndex = -1;
    int m_sizingPos = 0;
    int m_sizingOfs = 0;
    POINT m_hitTest{0, 0};
    POINT m_mousePos{0, 0}; // the last point the mouse was seen at

    // Makes the cell current: SelectCell, then the current cell and the
    // selection (the whole row with goRowSelect), scrolled into view, the
    // old and new selection invalidated, TopLeftChanged when it scrolled,
    // the edit moved, then Click (even when SelectCell refused).
    virtual void FocusCell(int col, int row, bool moveAnchor);
    // The same without the edit and Click; false when SelectCell refused.
    bool MoveCurrent(int col, int row, bool moveAnchor);
    // Scrolls so that the top left scrolling cell is (col, row), kept within
    // the counts; TopLeftChanged once when anything moved.
    void MoveTopLeft(int col, int row);
    // Scrolls the current cell into view, whole where it fits.
    void clampInView();
    // The largest top row (vertical) or left column that still fills the
    // client area.
    int maxTopLeft(bool vertical);
    void updateScrollBars();
    // Sets a shown bar, redrawn only when it would look different; `old` is
    // its state now, null when it was just shown.
    void setScrollInfoShown(int bar, const SCROLLINFO& info, const SCROLLINFO* old);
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
    friend class TInplaceEdit;
    // Focus, dialog codes, characters and the scroll timer; false for
    // other messages.
    bool inputMessage(TMessage& message);
    bool hasActiveFocus();
    void rowMoveStep(int mouse, int cellHit, TGridDrawInfo& info, POINT mouseAt);
    void resizeFromDrag();
    // The shown cell nearest to `index` on an axis, looking in `step`'s
    // direction first; -1 when every scrolling cell is hidden.
    int nearestShown(bool vertical, int index, int step) const;
    // The arrow, page, Home/End and Tab moves of a key.
    void keyMove(WORD key, TShiftState shift);
    void tabMove(bool backwards, TGridCoord& target) const;
    void changeCounts(int cols, int rows);
    void setFixed(bool rows, int count);
    void calcAxis(TGridAxisDrawInfo& axis, bool vertical);
    void scrollMessage(bool vertical, WPARAM request);
    void selectionMoved(const TGridRect& old);
    void moveIndex(int& index, int fromIndex, int toIndex);
    bool movesIndex(int index, int fromIndex, int toIndex);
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
    bool m_editorMode = false;
    TInplaceEdit* m_inplaceEdit = nullptr;
    TGridCoord m_inplaceCell{-1, -1};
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
    std::wstring GetEditText(int col, int row) override { return Cells(col, row); }
    void SetEditText(int col, int row, const std::wstring& value) override { setCells(col, row, value); }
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
