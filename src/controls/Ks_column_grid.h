// The grid that knows its columns. Every column has a stable column id (its
// index in Columns, fixed when the grid is defined) and a position (where the
// underlying grid shows it now); owners, cell events and editors speak in ids
// and the grid translates. A grid is defined in one call from an INIT_GRID
// record and an array of GRID_COLUMN records. Hidden columns keep the width
// -1 and their last width in storedWidths; fixed columns swallow the hidden
// ones right after them; one align column or several Align columns take up
// the free client width. The layout (order, widths, hidden state) can be kept
// in an application's layout store under the grid's Id.
#pragma once

#include "controls/Ks_editors_grid.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Published.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace config {
class Grid;
class Grids;
} // namespace config

namespace ui {
struct SaveDialogRequest;
}

namespace xls {
class Workbook;
}

namespace KS {
class GridAccessible;
class GridAccessibleHolder;
} // namespace KS

// One column of a grid definition.
struct GRID_COLUMN {
    const char* id;         // narrow, may be null
    const wchar_t* caption; // a text key while column localisation is on; may be null
    const wchar_t* mask;    // width template, measured; may be null
    int32_t width;          // 0: computed from mask and caption
    uint8_t hidden;
};

// A grid definition, copied whole into the grid.
struct INIT_GRID {
    int32_t colCount;
    int32_t rowCount;
    int32_t alignColId; // -1 none, -2 shared among the columns with Align set
    int32_t fixedCols;
    int32_t fixedRows;
    char id[128]; // system code page, zero-terminated
    int32_t treeColId;
    uint8_t sortArrowRoom; // computed widths get room for the sort arrow
};
#if defined(__i386__)
static_assert(sizeof(GRID_COLUMN) == 20, "a column definition is three pointers, a width and a flag");
static_assert(sizeof(INIT_GRID) == 156, "a grid definition keeps its 32-bit layout");
static_assert(offsetof(INIT_GRID, treeColId) == 148, "the tree column follows the Id");
#endif

class KS_column_grid;
class KS_columns;
class Tdlg_cols;

class KS_column : public vcl::TCollectionItem {
public:
    explicit KS_column(KS_columns* collection = nullptr) : m_collection(collection) {}

    std::string Id;
    std::wstring Caption;
    std::wstring Mask;
    int32_t Width = 0;
    bool Hidden = false;
    bool Disabled = false;
    bool Align = false;
    bool Hint = false;
    vcl::TWinControl* Editor = nullptr;
    int32_t Tag = 0;

    // Offered in the column chooser; false also hides the column.
    bool Visible() const { return m_visible; }
    void setVisible(bool visible);

    // The column id: the index in the collection; -1 outside one.
    int Index() const;
    // Caption, " (", Mask, ") = " and the editor's name.
    std::wstring DisplayName() const;
    const vcl::PropertyList& publishedProperties() const override;

private:
    friend class KS_columns;
    friend class KS_column_grid;
    KS_columns* m_collection;
    bool m_visible = true;
};

// The columns of a grid by column id, owned by the grid.
class KS_columns {
public:
    explicit KS_columns(KS_column_grid* owner) : m_owner(owner) {}
    KS_columns(const KS_columns&) = delete;
    KS_columns& operator=(const KS_columns&) = delete;

    int Count() const { return static_cast<int>(m_items.size()); }
    KS_column& operator[](int index) { return *m_items.at(static_cast<size_t>(index)); }
    const KS_column& operator[](int index) const { return *m_items.at(static_cast<size_t>(index)); }
    // Null for an index outside the collection.
    KS_column* item(int index) const;
    KS_column& Add();
    void Clear() { m_items.clear(); }
    // The other collection's columns copied, without hiding anything.
    void Assign(const KS_columns& other);
    int indexOf(const KS_column* column) const;
    KS_column_grid* Owner() const { return m_owner; }

private:
    KS_column_grid* m_owner;
    std::vector<std::unique_ptr<KS_column>> m_items;
};

using TGridCanDragRowEvent =
    std::function<void(KS_standard_grid* sender, int from, int to, POINT point, bool& can)>;
using TGridDrawBackgroundEvent =
    std::function<void(KS_standard_grid* sender, vcl::TCanvas& canvas, int col, int row, const TEXT_ELEM& element,
                       const RECT& rect, uint8_t cellType, int cellState, bool& defaultDrawing)>;
using TGridExportXlsEvent = std::function<void(KS_column_grid* sender, xls::Workbook* workbook)>;
using TGridExportCsvEvent = std::function<void(KS_column_grid* sender, std::vector<std::wstring>& lines)>;
using TGridGetEditorEvent =
    std::function<void(KS_standard_grid* sender, int columnId, int row, vcl::TWinControl*& editor)>;

class KS_column_grid : public KS_editors_grid {
public:
    explicit KS_column_grid(vcl::TComponent* owner = nullptr);
    ~KS_column_grid() override;

    // ---- Class-wide settings

    // Column captions are text keys, translated through the library's callback.
    static bool EnableColumnLocalization;
    static bool EnableExport;
    static bool EnableAccessibility;
    // The export's save dialog; while unset the grid menu offers no export.
    static const ui::SaveDialogRequest* SaveDialog;
    // The grid menu's images.
    static vcl::TImageList* Images;
    // The application's layout store; without one no layout is read or written.
    static config::Grids* GridsConfig;

    // ---- Properties

    // Column ids; -2 passes unchanged, -1 is none. (AlignColNumber is the
    // base grid's, a position.)
    int getAlignColId();
    void setAlignColId(int id);
    int SortColId() { return getSortColId(); }
    void setSortColId(int id);
    int getSortColId();
    bool AlignColFixed() { return getAlignColFixed(); }
    void setAlignColFixed(bool fixed);
    bool getAlignColFixed();
    int ButtonWidth() const { return m_buttonWidth; }
    void setButtonWidth(int width);
    bool ShowButtonAndMenu() const { return m_showButtonAndMenu; }
    void setShowButtonAndMenu(bool show);
    // Sets the column count and resets the column model, also to the same count.
    void resetColCount(int count);
    KS_columns& Columns() { return m_columns; }
    void setColumns(const KS_columns& columns) { m_columns.Assign(columns); }
    // The requested count; the grid's own count also takes the hidden
    // columns right after it.
    int DefinedFixedCols() const { return m_fixedCols; }
    void setDefinedFixedCols(int count);
    std::wstring DocumentName;
    std::string Id;

    // ---- Events

    TGridCanDragRowEvent OnCanDragRow;
    TGridCanDragRowEvent OnCanDropRow;
    TGridDrawBackgroundEvent OnDrawBackground;
    TGridNotifyEvent OnOneLineListChanged;
    TGridNotifyEvent OnBeforePopupGridMenu;
    TGridNotifyEvent OnColumnDialogClose;
    TGridGetEditorEvent OnGetEditor;

    // ---- Ids and positions

    int get_col_id(int position) const;
    int get_col_nr(int columnId) const;
    bool validColId(int columnId) const { return columnId >= 0 && columnId < ColCount(); }
    int getCurrentColId() const { return get_col_id(Col()); }
    void setCurrentColId(int columnId);
    // Positions; 0 when there is none, -1 for an unknown id.
    int GetFirstVisibleCol(int columnId);
    int GetLastVisibleCol(int columnId);
    int GetFirstVisibleColId(int columnId) { return get_col_id(GetFirstVisibleCol(columnId)); }
    int GetLastVisibleColId(int columnId) { return get_col_id(GetLastVisibleCol(columnId)); }
    // The position of the (n+1)-th shown column; -1 past the last.
    int get_visible_col_nr(int n);
    RECT RectAfter(int columnId, int row);
    RECT RectBefore(int columnId, int row, bool fromFirst);

    // ---- Widths and visibility

    // By position.
    int getColWidths(int position) { return ColWidths(position); }
    void setColWidths(int position, int width);
    // By column id from here on.
    void set_width(int columnId, int width);
    bool getColHidden(int columnId);
    void setColHidden(int columnId, bool hide);
    bool getRowHidden(int row) { return RowHeights(row) == -1; }
    void setRowHidden(int row, bool hide);
    void ColDisable(int columnId, bool disable);
    void ColEnable(int columnId, bool hide);
    int storedWidth(int columnId) const;

    // ---- Editors by column id

    // By id, beside the editors grid's getColEditors and setColEditors, which
    // take positions.
    vcl::TWinControl* getColEditorsById(int columnId) const;
    void setColEditorsById(int columnId, vcl::TWinControl* control);
    // The position's editor, which OnGetEditor may replace for the cell.
    vcl::TWinControl* getEditorForCell(int position, int row) override;
    // The editor of every column id, and back.
    void saveColEditors(std::vector<vcl::TWinControl*>& editors) const;
    void restoreColEditors(const std::vector<vcl::TWinControl*>& editors);

    // ---- Definition

    void init_grid(INIT_GRID* def, GRID_COLUMN* cols);
    void init_grid(INIT_GRID* def, bool keepViewInvalid);
    const INIT_GRID& initGrid() const { return m_initGrid; }
    bool columnModelActive() const { return m_columnModelActive; }
    // The computed width of a column: the wider of the mask (cell font) and
    // the caption (header font) plus `extra`, each with padding.
    int FindColWidth(const std::wstring& mask, const std::wstring& caption, int extra);
    void recalcAlignColSize(int width) override;
    // A cell record of this grid with its colours resolved.
    void get_default_colors(bool fixed, TEXT_ELEM& element);

    // ---- Header button and grid menu

    vcl::TPopupMenu* GridMenu() const { return m_gridMenu; }
    bool getIsMenuButtonDown() const { return m_menuButtonDown; }
    bool pointInMenuButtonRect(int x, int y);
    // The button's rectangle in client coordinates (empty when off).
    RECT menuButtonRect();
    void popupGridMenu();
    bool getMenuColsVisible() const;
    void setMenuColsVisible(bool visible);
    // Swaps what two positions show; with `swapWidths` their widths follow.
    void ExchangeColumns(int p1, int p2, bool swapWidths);
    // The defined order, widths, hidden columns, editors and align column back.
    void set_to_default();
    // The column chooser over this grid, modal; every change acts at once.
    void executeColumnDialog();
    // The chooser's entries and align-column box from the grid.
    void load_cols_to_list(Tdlg_cols* dialog);

    // ---- Export to a file

    // The state of the save dialog's open-after-save box, kept between exports.
    static bool OpenAfterSave;
    // The folder the export's save dialog opens in.
    std::wstring ExportFolder;
    // Fill the workbook or the CSV lines in place of the grid's contents.
    TGridExportXlsEvent OnExportXls;
    TGridExportCsvEvent OnExportCsv;
    // The grid menu's export: the save dialog, then the chosen file written
    // and, when asked, opened.
    void ExportGridToFile();
    // Each writes one file by replacement; false (after a message) when it
    // could not be written, and the previous file is left as it was.
    bool ExportToXls(const std::wstring& fileName);
    bool ExportToCsv(const std::wstring& fileName);
    // One line per grid row; a hidden row gives an empty line.
    void exportCsvContent(std::vector<std::wstring>& lines);
    bool trySaveXls(xls::Workbook& workbook, const std::wstring& fileName);
    // The name the save dialog proposes: DocumentName and Id.
    std::wstring getGridTitle() const;
    void SetDocumentNameFromFileName(const std::wstring& fileName);

    // ---- Accessibility

    // The object screen readers are given, made on their first request;
    // null until then.
    KS::GridAccessible* accessibleObject() const;

    // ---- Layouts

    void ReadColumnsFromConfig();
    void WriteColumnsToConfig();
    void SetColumnsToGridData(config::Grid* grid);
    void SetColumnsFromGridData(config::Grid* grid);
    void addMissingColumns(config::Grid* grid);
    int getColumnIdFromString(const std::string& name) const;

protected:
    using Base = KS_editors_grid;

    // Answers screen readers' requests and tells the object about the window.
    void WndProc(vcl::TMessage& message) override;

    // A move into a hidden column or row goes to the shown cell beyond it,
    // found before anything moves, so the move happens (and is told) once.
    void FocusCell(int col, int row, bool moveAnchor) override;
    // Whether the cell may become current: shown, and the owner agrees; only
    // a cell that may is announced to screen readers.
    bool SelectCell(int col, int row) override;
    void handleArrowsChangeRow(WORD& key) override;
    bool BeginRowDrag(int& origin, int& destination, POINT mouse) override;
    bool EndRowDrag(int& origin, int& destination, POINT mouse) override;
    void MouseMove(vcl::TShiftState shift, int x, int y) override;
    bool initCellDrawing(int col, int row, const RECT& rect, TGridDrawState state) override;
    bool initCellSelecting(int col, int row) override;
    void finishCellDrawing() override;
    void ColWidthsChanged() override;
    void SizeChanged(int oldColCount, int oldRowCount) override;
    void ColumnMoved(int fromIndex, int toIndex) override;
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;

    // The underlying grid's fixed-column count.
    int gridFixedCols() const { return vcl::TCustomGrid::FixedCols(); }
    void applyFixedCols();
    void resetColumnModel();
    bool colVisibleAt(int position) const { return vcl::TCustomGrid::ColWidths(position) != -1; }
    void menuItemClick(vcl::TComponent* sender);

    std::vector<int> positionToId;
    std::vector<int> idToPosition;
    std::vector<int> storedWidths;
    POINT m_pressPoint{0, 0};
    int m_pressCol = -1;
    int m_pressRow = -1;

private:
    // The shown cell a move to (col, row) steers to; false when there is none.
    bool steerToShownCell(int& col, int& row);
    void buildGridMenu();
    // Position `position` shows `columnId` in both maps.
    void placeColumn(int position, int columnId);

    KS_columns m_columns;
    INIT_GRID m_initGrid{};
    bool m_columnModelActive = false;
    int m_fixedCols = 0;
    int m_buttonWidth = 15;
    bool m_showButtonAndMenu = true;
    bool m_menuButtonDown = false;
    vcl::TPopupMenu* m_gridMenu = nullptr;
    // Detaches the object when the grid goes, before the columns do.
    std::unique_ptr<KS::GridAccessibleHolder> m_accessible;
};
