// The column grid: its columns, life, definition, cells, header button and
// grid menu, and editors by column id. The column model, saved layouts and
// navigation live in the units beside this one.
#include "controls/Ks_column_grid.h"

#include "base/Ks_config.h"
#include "base/Ks_localization.h"
#include "controls/Accessibility.h"
#include "platform/Text_helpers.h"
#include "platform/vcl/Exception.h"

#include <algorithm>
#include <utility>

bool KS_column_grid::EnableColumnLocalization = false;
bool KS_column_grid::EnableExport = true;
bool KS_column_grid::EnableAccessibility = true;
const ui::SaveDialogRequest* KS_column_grid::SaveDialog = nullptr;
vcl::TImageList* KS_column_grid::Images = nullptr;
config::Grids* KS_column_grid::GridsConfig = nullptr;

namespace {

constexpr int menuChooseColumns = 0;
constexpr int menuExport = 1;
constexpr int menuOneLineList = 2;
constexpr int menuAdjustWidths = 3;

} // namespace

// ---- Columns

void KS_column::setVisible(bool visible)
{
    m_visible = visible;
    KS_column_grid* grid = m_collection ? m_collection->Owner() : nullptr;
    if (!visible && grid)
        grid->setColHidden(Index(), true);
}

int KS_column::Index() const { return m_collection ? m_collection->indexOf(this) : -1; }

std::wstring KS_column::DisplayName() const
{
    return Caption + L" (" + Mask + L") = " + (Editor ? Editor->Name : std::wstring());
}

const vcl::PropertyList& KS_column::publishedProperties() const
{
    static const vcl::PropertyList list{
        vcl::published("Id", &KS_column::Id),
        vcl::published("Caption", &KS_column::Caption),
        vcl::published("Mask", &KS_column::Mask),
        vcl::published("Width", &KS_column::Width).withDefault(0),
        vcl::published("Hidden", &KS_column::Hidden).withDefault(0),
        vcl::published("Disabled", &KS_column::Disabled).withDefault(0),
        vcl::published("Align", &KS_column::Align).withDefault(0),
        vcl::published("Hint", &KS_column::Hint).withDefault(0),
        vcl::published("Visible", &KS_column::Visible, &KS_column::setVisible).withDefault(1),
        vcl::published("Tag", &KS_column::Tag).withDefault(0),
    };
    return list;
}

KS_column* KS_columns::item(int index) const
{
    return index >= 0 && index < Count() ? m_items[static_cast<size_t>(index)].get() : nullptr;
}

KS_column& KS_columns::Add()
{
    m_items.push_back(std::make_unique<KS_column>(this));
    return *m_items.back();
}

void KS_columns::Assign(const KS_columns& other)
{
    if (&other == this)
        return;
    Clear();
    for (const auto& source : other.m_items) {
        KS_column& column = Add();
        column = *source;
        column.m_collection = this;
    }
}

int KS_columns::indexOf(const KS_column* column) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == column)
            return static_cast<int>(i);
    return -1;
}

// ---- Life

KS_column_grid::KS_column_grid(vcl::TComponent* owner)
    : KS_editors_grid(owner), m_columns(this), m_accessible(std::make_unique<KS::GridAccessibleHolder>(this))
{
    m_fixedCols = gridFixedCols();
    resetColumnModel();
    buildGridMenu();
}

KS_column_grid::~KS_column_grid()
{
    try {
        WriteColumnsToConfig();
    } catch (...) {
        // a layout that cannot be kept is not worth a failed close
    }
    // Screen readers may hold the object longer; it answers nothing about
    // this grid from here on.
    m_accessible.reset();
}

KS::GridAccessible* KS_column_grid::accessibleObject() const { return m_accessible ? m_accessible->object() : nullptr; }

void KS_column_grid::WndProc(vcl::TMessage& message)
{
    switch (message.Msg) {
    case WM_GETOBJECT:
        if (!EnableAccessibility || !m_accessible)
            break;
        message.Result = static_cast<LONG>(static_cast<DWORD>(message.LParam)) == OBJID_CLIENT
                             ? m_accessible->answer(message.WParam)
                             : 0;
        return;
    case WM_CREATE:
        Base::WndProc(message);
        if (m_accessible && HandleAllocated())
            m_accessible->windowCreated(Handle());
        return;
    case WM_DESTROY:
        if (m_accessible)
            m_accessible->windowDestroyed();
        break;
    default:
        break;
    }
    Base::WndProc(message);
}

void KS_column_grid::buildGridMenu()
{
    m_gridMenu = new vcl::TPopupMenu(this);
    for (int index = 0; index < 4; ++index) {
        auto* item = new vcl::TMenuItem(m_gridMenu);
        item->setCaption(getLibraryText(2 + index));
        item->ImageIndex = index;
        item->OnClick = [this](vcl::TComponent* sender) { menuItemClick(sender); };
        m_gridMenu->Items()->Add(item);
    }
    m_gridMenu->Items()->Items(menuChooseColumns)->Visible = false;
    if (!EnableExport) {
        vcl::TMenuItem* exportItem = m_gridMenu->Items()->Items(menuExport);
        exportItem->Enabled = false;
        exportItem->OnClick = nullptr;
    }
}

// ---- Definition

void KS_column_grid::init_grid(INIT_GRID* def, GRID_COLUMN* cols)
{
    if (!def)
        return;
    m_columns.Clear();
    for (int i = 0; i < def->colCount; ++i) {
        KS_column& column = m_columns.Add();
        if (!cols)
            continue;
        const GRID_COLUMN& source = cols[i];
        column.Id = source.id ? source.id : "";
        const std::wstring caption = source.caption ? source.caption : L"";
        // A column without a caption asks for no text.
        if (EnableColumnLocalization && !caption.empty()) {
            const std::string key = wideToAnsi(caption);
            const wchar_t* translated = translateLibraryText(key.c_str(), caption.c_str());
            column.Caption = translated ? translated : caption;
        } else {
            column.Caption = caption;
        }
        column.Mask = source.mask ? source.mask : L"";
        column.Width = source.width;
        column.Hidden = source.hidden != 0;
    }
    init_grid(def, false);
}

void KS_column_grid::init_grid(INIT_GRID* def, bool keepViewInvalid)
{
    if (!def)
        return;
    // No selection event reaches the owner while the grid is being defined.
    struct SelectCellAside {
        vcl::TSelectCellEvent& slot;
        vcl::TSelectCellEvent saved;
        explicit SelectCellAside(vcl::TSelectCellEvent& s) : slot(s), saved(std::move(s)) { slot = nullptr; }
        ~SelectCellAside() { slot = std::move(saved); }
    } aside(OnSelectCell);

    DontUpdateView();
    setAlignColId(-1);
    m_initGrid = *def;
    m_initGrid.id[sizeof(m_initGrid.id) - 1] = '\0';
    Id = m_initGrid.id;
    resetColCount(def->colCount);
    setRowCount(def->rowCount);
    setDefinedFixedCols(def->fixedCols);
    setFixedRows(def->fixedRows);

    for (int i = 0; i < def->colCount; ++i) {
        KS_column* column = m_columns.item(i);
        if (!column)
            continue;
        if (column->Id.empty())
            column->Id = std::to_string(i);
        if (column->Width == 0) {
            const int extra = i == 0 ? m_buttonWidth + 1 : def->sortArrowRoom ? 21 : 0;
            column->Width = FindColWidth(column->Mask, column->Caption, extra);
        }
        setColWidths(i, column->Width);
        setColHidden(i, column->Hidden);
        if (i == def->alignColId)
            AlignColMinWidth = column->Width;
    }

    SetDefaultRowHeight();
    setAlignColId(def->alignColId);
    setUseChecks(true);
    UseChecksOptions = ucDrawCheck | ucDrawSelected;
    setOptions(vcl::goVertLine | vcl::goHorzLine | vcl::goColSizing | vcl::goEditing | vcl::goThumbTracking);

    m_columnModelActive = true;
    applyFixedCols();
    ReadColumnsFromConfig();
    for (int i = 0; i < def->colCount; ++i)
        if (const KS_column* column = m_columns.item(i))
            setColEditorsById(i, column->Editor);
    setMenuColsVisible(true);

    const int first = GetFirstVisibleCol(-1);
    if (first >= gridFixedCols())
        setCol(first);
    if (!keepViewInvalid)
        UpdateView();
}

int KS_column_grid::FindColWidth(const std::wstring& mask, const std::wstring& caption, int extra)
{
    const int maskWidth = CalcCellWidth(getKsFont(textElemTable()[9].font), mask, !mask.empty(), true);
    const int captionWidth = CalcCellWidth(getKsFont(textElemTable()[1].font), caption, !caption.empty(), true);
    return std::max(maskWidth, captionWidth + extra);
}

void KS_column_grid::get_default_colors(bool fixed, TEXT_ELEM& element)
{
    const int col = fixed ? 0 : gridFixedCols();
    const int row = fixed ? 0 : FixedRows();
    if (!initCellDrawing(col, row, RECT{0, 0, 0, 0}, fixed ? gdFixed : 0))
        return;
    cellData().resolveColors();
    element = cellData().textElem;
}

// ---- Cells

bool KS_column_grid::initCellDrawing(int col, int row, const RECT& rect, TGridDrawState state)
{
    if (ColWidths(col) == -1 || RowHeights(row) == -1)
        return false;
    if (!Base::initCellDrawing(col, row, rect, state))
        return false;
    GridCellData& cell = cellData();
    if (m_columnModelActive)
        cell.columnId = get_col_id(col);
    if (row == 0) {
        cell.kind = gctHeader;
        cell.addTextFlags(DT_CENTER | DT_VCENTER);
        const KS_column* column = m_columns.item(cell.columnId);
        cell.text = column ? column->Caption : std::wstring();
    }
    if (m_showButtonAndMenu && col == 0 && row == 0)
        cell.rect.left = std::min(cell.rect.left + m_buttonWidth + 1, cell.rect.right);
    return true;
}

bool KS_column_grid::initCellSelecting(int col, int row)
{
    if (!Base::initCellSelecting(col, row))
        return false;
    m_selectCell.oldColumnId = get_col_id(Col());
    m_selectCell.newColumnId = get_col_id(col);
    return true;
}

// ---- Header button and grid menu

void KS_column_grid::finishCellDrawing()
{
    Base::finishCellDrawing();
    const GridCellData& cell = cellData();
    if (!m_showButtonAndMenu || cell.column != 0 || cell.row != 0)
        return;
    const RECT box = CellRect(0, 0);
    drawGridMenuButton(Canvas(), RECT{box.left, box.top, box.left + m_buttonWidth + 1, box.bottom + 1},
                       m_menuButtonDown, Colors);
}

RECT KS_column_grid::menuButtonRect()
{
    const RECT cell = CellRect(0, 0);
    if (!m_showButtonAndMenu || cell.right - cell.left < 0)
        return RECT{0, 0, 0, 0};
    const int width = std::min(m_buttonWidth, static_cast<int>(cell.right - cell.left) - 3);
    return RECT{cell.left, cell.top, cell.left + width, cell.bottom};
}

bool KS_column_grid::pointInMenuButtonRect(int x, int y)
{
    const RECT cell = CellRect(0, 0);
    if (!m_showButtonAndMenu || cell.right - cell.left < 0)
        return false;
    const RECT button = menuButtonRect();
    return x >= button.left && x <= button.right && y >= button.top && y <= button.bottom;
}

void KS_column_grid::setButtonWidth(int width)
{
    if (width == m_buttonWidth)
        return;
    m_buttonWidth = width;
    InvalidateCell(0, 0);
}

void KS_column_grid::setShowButtonAndMenu(bool show)
{
    if (show == m_showButtonAndMenu)
        return;
    m_showButtonAndMenu = show;
    InvalidateCell(0, 0);
}

bool KS_column_grid::getMenuColsVisible() const { return m_gridMenu->Items()->Items(menuChooseColumns)->Visible; }

void KS_column_grid::setMenuColsVisible(bool visible)
{
    m_gridMenu->Items()->Items(menuChooseColumns)->Visible = visible;
}

void KS_column_grid::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y)
{
    m_pressPoint = POINT{x, y};
    const vcl::TGridCoord cell = MouseCoord(x, y);
    m_pressCol = cell.X;
    m_pressRow = cell.Y;
    if (FixedRows() > 0 && pointInMenuButtonRect(x, y)) {
        m_menuButtonDown = true;
        InvalidateCell(0, 0);
        return;
    }
    Base::MouseDown(button, shift, x, y);
}

void KS_column_grid::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y)
{
    if (m_showButtonAndMenu && m_menuButtonDown) {
        m_menuButtonDown = false;
        InvalidateCell(0, 0);
        if (pointInMenuButtonRect(x, y)) {
            if (Enabled() && CanFocus())
                if (vcl::TForm* form = vcl::GetParentForm(this))
                    form->setActiveControl(this);
            const AliveToken::Watch alive = aliveWatch();
            popupGridMenu();
            if (!alive) // an item's handler freed the grid
                return;
        }
    }
    Base::MouseUp(button, shift, x, y);
}

void KS_column_grid::popupGridMenu()
{
    RECT cell = CellRect(0, 0);
    if (HandleAllocated())
        MapWindowPoints(Handle(), nullptr, reinterpret_cast<POINT*>(&cell), 2);
    if (OnBeforePopupGridMenu) {
        const AliveToken::Watch alive = aliveWatch();
        OnBeforePopupGridMenu(this);
        if (!alive)
            return;
    }
    vcl::TMenuItem* items = m_gridMenu->Items();
    items->Items(menuOneLineList)->Checked = OneLineList();
    items->Items(menuExport)->Visible = SaveDialog != nullptr;
    items->Items(menuAdjustWidths)->Visible = DblClickAdjustColumnSize;
    m_gridMenu->setImages(Images);
    m_gridMenu->DropDown(cell);
}

void KS_column_grid::menuItemClick(vcl::TComponent* sender)
{
    vcl::TMenuItem* items = m_gridMenu->Items();
    if (sender == items->Items(menuChooseColumns)) {
        executeColumnDialog();
    } else if (sender == items->Items(menuExport)) {
        ExportGridToFile();
    } else if (sender == items->Items(menuOneLineList)) {
        DontUpdateView();
        setOneLineList(!OneLineList());
        if (OnOneLineListChanged)
            OnOneLineListChanged(this);
        UpdateView();
        WriteColumnsToConfig();
    } else if (sender == items->Items(menuAdjustWidths)) {
        for (int position = gridFixedCols(); position < ColCount(); ++position)
            if (ColWidths(position) > 0 && position != KS_standard_grid::AlignColNumber())
                setColWidths(position, getCellsMaxWidth(position, 0));
        recalcAlignColSize(-1);
    }
}

// ---- Editors

vcl::TWinControl* KS_column_grid::getColEditorsById(int columnId) const
{
    return validColId(columnId) ? KS_editors_grid::getColEditors(get_col_nr(columnId)) : nullptr;
}

void KS_column_grid::setColEditorsById(int columnId, vcl::TWinControl* control)
{
    if (validColId(columnId))
        KS_editors_grid::setColEditors(get_col_nr(columnId), control);
}

vcl::TWinControl* KS_column_grid::getEditorForCell(int position, int row)
{
    vcl::TWinControl* editor = KS_editors_grid::getColEditors(position);
    if (!OnGetEditor)
        return editor;
    vcl::TWinControl* chosen = editor;
    OnGetEditor(this, get_col_id(position), row, chosen);
    if (chosen && chosen != editor) {
        KS_grid_capability* capability = nullptr;
        try {
            capability = getGridCapability(chosen);
        } catch (const vcl::Exception&) {
            // a control without a capability stays where it is
        }
        if (capability && capability->get_grid() != this)
            borrowEditor(chosen);
    }
    return chosen;
}

void KS_column_grid::saveColEditors(std::vector<vcl::TWinControl*>& editors) const
{
    editors.clear();
    for (int id = 0; id < ColCount(); ++id)
        editors.push_back(getColEditorsById(id));
}

void KS_column_grid::restoreColEditors(const std::vector<vcl::TWinControl*>& editors)
{
    // Every slot is emptied first: one control may serve several columns,
    // and releasing it from one slot must not unbind it from another.
    for (int position = 0; position < ColCount(); ++position)
        KS_editors_grid::setColEditors(position, nullptr);
    const int count = std::min(ColCount(), static_cast<int>(editors.size()));
    for (int id = 0; id < count; ++id)
        setColEditorsById(id, editors[static_cast<size_t>(id)]);
}
