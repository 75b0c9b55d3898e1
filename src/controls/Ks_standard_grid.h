// The base of the library's grids. Cells are never stored for display: each
// one is described on demand in a GridCellData record (OnCellData), then
// painted in replaceable steps into a shared off-screen bitmap and copied to
// the screen. Rows grow to fit their text, one column can take the free
// width, and the grid can size itself to its rows.
#pragma once

#include "controls/Cmpt_common.h"
#include "controls/Grid_cell_data.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Colors.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/Image_list.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

enum SORT_COL_TYPE : uint8_t { sctUp = 0, sctDown = 1, sctCount = 2 };
enum TChecksOption : uint8_t { ucDrawCheck = 1, ucDrawSelected = 2 };
using TChecksOptions = uint8_t;

// First and last row of a range.
struct TRange {
    int32_t first;
    int32_t last;
};

class KS_standard_grid;
using TGridCellDataEvent = std::function<void(KS_standard_grid* sender, GridCellData& cell)>;
using TGridCellBackgroundEvent = std::function<void(KS_standard_grid* sender, vcl::TCanvas& canvas, const RECT& rect,
                                                    GridCellData& cell, bool& defaultDrawing)>;
using TGridCellTextRectEvent = std::function<void(KS_standard_grid* sender, RECT& rect, GridCellData& cell)>;
using TGridCellFinishEvent =
    std::function<void(KS_standard_grid* sender, vcl::TCanvas& canvas, const RECT& rect, GridCellData& cell)>;
using TGridRowHeightEvent = std::function<void(KS_standard_grid* sender, int row, int& height)>;
using TGridCheckChangedEvent = std::function<void(KS_standard_grid* sender, TRange range)>;
using TGridCheckRowChangedEvent = std::function<void(KS_standard_grid* sender, int row, bool oldState)>;
using TGridHeadEvent = std::function<void(KS_standard_grid* sender, int OldIndex, int NewIndex)>;
using TGridMouseEvent =
    std::function<void(KS_standard_grid* sender, vcl::TMouseButton button, vcl::TShiftState shift, int x, int y)>;
using TGridCheckboxClickEvent = std::function<void(KS_standard_grid* sender, const GridCellData& cell)>;
using TGridDrawCheckboxEvent = std::function<void(KS_standard_grid* sender, vcl::TCanvas& canvas, int x, int y,
                                                  const GridCellData& cell, bool& defaultDrawing)>;
using TGridLinkClickEvent =
    std::function<void(KS_standard_grid* sender, const GridCellData& cell, const std::wstring& link)>;
using TGridSelectCellExEvent = std::function<void(KS_standard_grid* sender, GridSelectCell& select)>;
using TGridCustomEditorEvent = std::function<void(KS_standard_grid* sender, GridEditorCell& cell)>;
using TGridNotifyEvent = std::function<void(KS_standard_grid* sender)>;

class KS_standard_grid : public vcl::TStringGrid {
public:
    explicit KS_standard_grid(vcl::TComponent* owner = nullptr);
    ~KS_standard_grid() override;

    static constexpr int textElemCount = 20;

    // ---- Process-wide settings

    // Message posted to a grid to run OnCustomEditor.
    static constexpr UINT MessageCustomEditor = WM_USER + 32;
    // Non-zero switches every grid to touch sizes.
    static uint8_t touchMode;
    static int touchModeMargin;
    static int minColumnWidth;
    static bool useWinScrolling;
    struct CheckboxImageSet {
        vcl::TImageList* images = nullptr;
        int checked = -1;
        int unchecked = -1;
        int thirdState = 0;
    };
    static CheckboxImageSet CheckboxImages;
    // Tables given to each new grid; null means the shared defaults.
    static KS_FONT* DefaultFontTable;
    static TEXT_ELEM* DefaultTextElemTable;
    // The shared defaults, built on first use.
    static KS_FONT* defaultFontTable();
    // The up or down sort arrow (7 x 8, monochrome), made on first use.
    static HBITMAP sortArrow(bool up);
    static void releaseSortArrows();
    // Live grids; the shared off-screen bitmap exists while above 0.
    static int referenceCount() { return s_referenceCount; }
    static vcl::TBitmap* sharedBitmap() { return s_bitmap; }

    // ---- Tables

    // The grid's text styles and fonts (borrowed; they outlive the grid).
    TEXT_ELEM* textElemTable() { return m_textElems ? m_textElems : DefaultTextElemTable; }
    void setTextElemTable(TEXT_ELEM* table) { m_textElems = table; }
    // The grid's styles made its own: a grid on the shared defaults gets a
    // copy of them, owned by the grid, so that writing a style changes this
    // grid only. A table installed by the owner is kept and returned.
    TEXT_ELEM* ownTextElemTable();
    KS_FONT* fontTable() { return m_fonts ? m_fonts : DefaultFontTable ? DefaultFontTable : defaultFontTable(); }
    void setFontTable(KS_FONT* table) { m_fonts = table; }

    // Selected cells of a focused grid with whole-row selection count as focused.
    bool rowSelectFocused();

    // ---- Properties

    KS_Colors Colors;
    void setColors(const KS_Colors& colours);
    vcl::TPopupMenu* PopupMenuHead() const { return m_popupMenus[1]; }
    // Slot 0 (cells) is also the control's PopupMenu; slot 1 the header's.
    void setPopupMenu(int slot, vcl::TPopupMenu* menu);
    vcl::TPopupMenu* popupMenu(int slot) const { return m_popupMenus[slot & 1]; }

    int AlignColNumber() const { return m_alignColNumber; }
    void setAlignColNumber(int col);
    int AlignColMinWidth = 0;
    bool AlwaysSelectCell = false;
    bool ArrowsChangeRow = true;
    bool AutoRowHeight() const { return m_autoRowHeight; }
    void setAutoRowHeight(bool value);
    bool BlockFirstRow = false;
    bool DblClickAdjustColumnSize = false;
    bool HighlightCurrentRow = false;
    bool OneLineList() const { return m_oneLineList; }
    void setOneLineList(bool value);
    bool ShowBorder() const { return m_showBorder; }
    void setShowBorder(bool value);
    int SortColNumber() const { return m_sortColNumber; }
    void setSortColNumber(int col);
    SORT_COL_TYPE SortColType() const { return m_sortColType; }
    void setSortColType(SORT_COL_TYPE type);
    bool UseChecks() const { return m_useChecks; }
    void setUseChecks(bool value);
    TChecksOptions UseChecksOptions = 0;

    // ---- Events

    TGridCellDataEvent OnCellData;
    TGridCellBackgroundEvent OnCellDrawBackground;
    TGridCellTextRectEvent OnCellTextRect;
    TGridCellFinishEvent OnCellFinish;
    TGridRowHeightEvent OnDrawCellSetRowHeight;
    TGridNotifyEvent OnColSizeChanged;
    TGridNotifyEvent OnRowSizeChanged;
    TGridCheckChangedEvent OnCheckChanged;
    TGridCheckRowChangedEvent OnCheckRowChanged;
    TGridHeadEvent OnClickHead;
    TGridHeadEvent OnDblClickHead;
    TGridMouseEvent OnBeforeMouseDown;
    TGridMouseEvent OnBeforeMouseUp;
    TGridMouseEvent OnAfterMouseUp;
    TGridCheckboxClickEvent OnCheckboxClick;
    TGridDrawCheckboxEvent OnDrawCheckbox;
    TGridLinkClickEvent OnLinkClick;
    TGridSelectCellExEvent OnSelectCellEx;
    TGridCustomEditorEvent OnCustomEditor;

    // ---- Virtual operations

    // Dropped while cells are measured.
    void invalidate() override;
    virtual void DontUpdateView();
    // Valid view, then the sizes recomputed.
    virtual void UpdateView();
    virtual void DenyRepaint();
    // Repainting allowed again, and the whole grid repainted.
    virtual void AllowRepaint();
    virtual bool CanRepaint() { return m_canRepaint; }
    virtual void InvalidateCell(int col, int row);
    virtual void InvalidateRow(int row);
    virtual void InvalidateCol(int col);
    // The width the cell's texts need, its text-rectangle indent included.
    virtual int GetCellTextWidth(int col, int row);
    // Fills the cell record; false: the cell is not drawn.
    virtual bool initCellDrawing(int col, int row, const RECT& rect, TGridDrawState state);
    // Fills the selection record; false vetoes the move (input side).
    virtual bool initCellSelecting(int col, int row);
    virtual void drawCellBackground();
    virtual void finishCellDrawing();
    // OnCellData, then the record completed.
    virtual void invokeCellDataEvent();
    virtual void handleArrowsChangeRow(WORD& key);
    virtual bool invokeOnSelectCellEvents(int col, int row);
    // A view made valid on a visible grid repaints it.
    virtual void setValidData(bool valid);
    virtual void recalcAlignColSize(int width);
    virtual int calculateCellHeight(const std::wstring& text, int fontIndex);
    // The height a row takes of what it asks for; all of it here.
    virtual int limitRowHeight(int /*row*/, int height) { return height; }
    virtual int calculateCellWidth(const std::wstring& text, int fontIndex);
    // Writes one row's check bit; false when nothing changed.
    virtual bool checkRow(int row, bool checked);
    // False when checks are off or the row is beyond the bits.
    virtual bool getChecks(int row);
    // For grids whose checks live in their items: one row's bit, or all
    // bits at once (rows beyond them unchecked), set as the items say,
    // without events; the count follows.
    void setCheckBit(int row, bool checked);
    void replaceCheckBits(std::vector<bool> bits);
    // Clearing and checking all reach the items that have no row now (a
    // collapsed node's children); true when any changed. Only with checks on.
    virtual bool setChecksBeyondRows(bool) { return false; }
    // Whether an item that has no row now holds a check. Only with checks on.
    virtual bool anyCheckBeyondRows() { return false; }
    // Unchecks every checked row with its event; true when any changed. A
    // grid whose checks live in its items visits only the checked ones.
    virtual bool uncheckRows();

    // ---- Drawing steps and cell queries

    // Prepares the record for any purpose (painting, measuring, queries).
    // With `state` < 0 the draw state is computed; false when not prepared.
    bool getCellData(int col, int row, bool forEditor, int state, const RECT& rect);
    TGridDrawState getGridDrawState(int col, int row);
    bool isHighlightedCell(int col, int row);
    // The cell's flags, without colours and fonts.
    int GetCellState(int col, int row);
    std::wstring GetCellText(int col, int row);
    void DrawCellBackGround(vcl::TCanvas& canvas, const RECT& rect, const GridCellData& cell);
    void DrawGlassCellBackground(vcl::TCanvas& canvas, const RECT& rect, vcl::TColor colour);
    void DrawCellText(vcl::TCanvas& canvas, const std::wstring& text, UINT format, const TEXT_ELEM& element,
                      const RECT& rect);
    void drawSymbol(const std::wstring& symbol, const TEXT_ELEM& element, const RECT& rect);
    void DrawSumSymbol(const TEXT_ELEM& element, const RECT& rect);
    void DrawCheckSymbol(const TEXT_ELEM& element, const RECT& rect);
    // Where the sort arrow of a header cell goes, beside its text.
    static POINT sortArrowPosition(const RECT& cell, int textWidth, UINT format, SORT_COL_TYPE type);
    // A frame in FocusedBorder along the cell's drawn grid lines.
    void drawSelectedCellFrame();
    const KS_FONT& GetKsFont(int kind);
    const KS_FONT& getKsFont(int index);
    vcl::TFont* getGrayedFont();
    static int getTextElemIndex(int kind) { return textElemIndexOfKind(static_cast<uint8_t>(kind)); }
    GridCellData& cellData() { return m_cell; }
    vcl::TCanvas& offscreenCanvas() { return s_bitmap->Canvas(); }
    // The rectangle texts are drawn and measured in (off-screen coordinates).
    RECT& textRect() { return m_textRect; }
    const RECT& cellRect() const { return m_cellRect; }

    // ---- Sizes

    void updateColsRowsSizes(int width);
    void CheckVisibleRowsHeight();
    void checkAllRowsHeight();
    bool canCheckRowsHeight();
    int UpdateRowHeight(int row, bool forEditor);
    // The height the row's cells ask for, as the owner adjusts it.
    int measureRowHeight(int row, bool forEditor);
    int findRowHeight(int col, int row, bool forEditor);
    int getCellsMaxWidth(int col, int rowLimit);
    void adjustColumnSize(int col, int rowLimit);
    int getNearestVisibleColumn(int col);
    void SetDefaultRowHeight();
    int CalcCellHeight(int kind, int width, UINT format, const std::wstring& text);
    int CalcCellHeight(const KS_FONT& font, int width, UINT format, const std::wstring& text);
    int CalcCellWidth(int kind, const std::wstring& text, bool arrowRoom, bool padding);
    int CalcCellWidth(const KS_FONT& font, const std::wstring& text, bool arrowRoom, bool padding);
    // Values below -1 store -1; the align column's width also becomes its minimum.
    void setColWidths(int col, int width);
    using vcl::TStringGrid::ColWidths;
    int getColWidths(int col) { return ColWidths(col); }
    int AdjustRowNumber(int row);
    bool isMetering() const { return m_measuring > 0; }
    int get_some_cols_width(int first, int end);
    int get_some_rows_height(int first, int end);
    int left_col_shift() { return get_some_cols_width(FixedCols(), LeftCol()); }
    int extra_cell_height() const { return 4; }
    int extra_cell_width(const KS_FONT& font) const { return font.aveCharWidth & ~1; }
    bool alignColumnClamped() const { return m_alignClamped; }
    bool viewValid() const { return m_viewValid; }

    // ---- Checks (one bit per row; the count follows every written bit)

    void setChecks(int row, bool value);
    bool IsChecked() const { return m_checkCount != 0; }
    int CheckCount() const { return m_checkCount; }
    // A check anywhere: on a row, or on an item that has no row now.
    bool anythingChecked() { return IsChecked() || (m_useChecks && anyCheckBeyondRows()); }
    void ClearChecks();
    // Every data row checked; reported from row 0.
    void CheckAll();
    // Only this row checked (inverted in toggle-check mode); it becomes current.
    void SetCheckOnly(int row);
    // The row's check inverted.
    void SetCheckAdd(int row);
    // The rows from the anchor to `end` checked; `end` becomes current.
    void SetCheckUpTo(int end);
    int checkAnchor() const { return m_checkAnchor; }
    bool toggleCheckMode() const { return m_toggleCheckMode; }
    void setToggleCheckMode(bool value) { m_toggleCheckMode = value; }

    // ---- Selection

    int getRow() const { return Row(); }
    // The current row, kept within the data rows.
    void setRow(int row);
    // The row made current and brought into view, and announced.
    void SelectRow(int row);
    bool IsCurrentRowVisible();
    void SetCurrentRowVisible(bool centre);
    // The cell under the mouse cursor now, and at the last hit point.
    void GetCellFromCursor(int& col, int& row);
    void getCellFromCursor(int& col, int& row);
    void ResetLastMouseHitPoint(int x, int y) { setHitTest(POINT{x, y}); }
    // The next release changes no checks.
    void NotCheckMouseUp() { m_mouseDownRow = -1; }
    // A press handled apart from the standard one (a tree's sign): its
    // release changes no checks, and it ends a double click's skip as the
    // standard press does, so the click after it is whole.
    void pressHandledApart()
    {
        m_skipNextMouseUp = false;
        NotCheckMouseUp();
    }
    int GetMouseDownRow() const { return m_mouseDownRow; }
    int lastClickedRow() const { return m_lastClickedRow; }
    bool getHasVerticalScroll();
    GridSelectCell& selectRecord() { return m_selectCell; }
    const GridEditorCell& editorRecord() const { return m_editorCell; }

    // ---- Clipboard, the custom editor and accessibility

    void CopyActiveCellToClipboard();
    // False when the clipboard could not be had.
    bool CopyCellToClipboard(int col, int row);
    // Posts MessageCustomEditor; OnCustomEditor runs after the caller returned.
    void InvokeCustomEditor(const GridCellData& cell);
    // Selection (and focus, when focused) events for the cell's child id.
    void notifyWinEvents(int col, int row);
    // The system's NotifyWinEvent, replaceable by tests.
    using WinEventNotifier = void (*)(DWORD event, HWND window, LONG object, LONG child);
    static WinEventNotifier NotifyWinEventProc;

    // Redraws the frame of the grid's window (when it has one).
    void UpdateFrame();
    // OnChange of Colors: header colours again, repaint.
    void onChangeColors();

    // Set by derived grids: Paint draws nothing and row heights stay with the grid.
    bool PaintingSuppressed = false;
    bool NotifyWinEventsOff = false;

protected:
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;
    void WndProc(vcl::TMessage& message) override;
    void keyboardContextMenu(vcl::TMessage& message);
    void Paint() override;
    void CalcSizingState(int x, int y, vcl::TGridState& state, int& index, int& sizingPos, int& sizingOfs,
                         vcl::TGridDrawInfo& info) override;
    bool SelectCell(int col, int row) override;
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void DblClick() override;
    void KeyDown(WORD& key, vcl::TShiftState shift) override;
    void KeyPress(wchar_t& key) override;
    // OnEnter and OnExit come from the focus messages themselves.
    void DoEnter() override {}
    void DoExit() override {}
    void ColWidthsChanged() override;
    void RowHeightsChanged() override;
    void TopLeftChanged() override;
    void SizeChanged(int oldColCount, int oldRowCount) override;
    // Switching AutoSize on recomputes the sizes; the height then follows the rows.
    void AdjustSize() override;

    void customPaint();
    void drawCell(int col, int row, TGridDrawState state, const RECT& rect);
    void drawCellText();
    void drawSortArrow();
    void drawCellFrame();
    void drawCellCheckbox();
    // The grid's own one-pixel border, in window coordinates.
    void paintBorder();
    void paintBorder(HDC dc);
    // The press paths of check-box and link cells; nothing outside cells.
    void checkboxClick(int col, int row, uint8_t button);
    void linkClick(int col, int row);
    void mouseWheel(WPARAM wParam);
    void scrollColumns(int columns);
    // Whole notches of a wheel message; the rest is kept for the next one.
    int wheelNotches(WPARAM wParam);
    // The view moves by rows (up for a positive count), the current row stays.
    void scrollRows(int rows);
    // Check bits as many as rows; bits of removed rows leave the count.
    void resizeChecks();
    void countChecks();

    GridSelectCell m_selectCell;
    GridEditorCell m_editorCell;
    bool m_skipNextMouseUp = false;
    bool m_toggleCheckMode = false;
    int m_checkCount = 0;
    int m_checkAnchor = 0;
    int m_mouseDownRow = -1;
    int m_lastClickedRow = 0;
    vcl::TColor m_headerTop = 0;
    vcl::TColor m_headerBottom = 0;
    int m_wheelRest = 0; // wheel delta short of a notch

private:
    static vcl::TBitmap* s_bitmap;
    static int s_referenceCount;

    TEXT_ELEM* m_textElems = nullptr;
    std::unique_ptr<TEXT_ELEM[]> m_ownTextElems; // see ownTextElemTable
    KS_FONT* m_fonts = nullptr;
    GridCellData m_cell;
    RECT m_cellRect{0, 0, 0, 0};
    RECT m_textRect{0, 0, 0, 0};
    bool m_canRepaint = true;
    bool m_viewValid = false;
    bool m_oneLineList = false;
    bool m_autoRowHeight = true;
    bool m_alignClamped = false;
    bool m_useChecks = true;
    bool m_showBorder = true;
    std::vector<bool> m_checks;
    int m_alignColNumber = -1;
    int m_measuring = 0;
    int m_sortColNumber = -1;
    SORT_COL_TYPE m_sortColType = sctDown;
    vcl::TPopupMenu* m_popupMenus[2] = {};
};
