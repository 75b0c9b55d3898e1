#include "controls/Ks_column_grid.h"

#include "base/Ks_config.h"
#include "base/Ks_localization.h"
#include "controls/Accessibility.h"
#include "framework/Helpfunctions.h"
#include "platform/vcl/Exception.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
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

// The view marked not valid for as long as it lives, then put back.
class ViewInvalid {
public:
    explicit ViewInvalid(KS_standard_grid& grid) : m_grid(grid), m_valid(grid.viewValid()) { grid.setValidData(false); }
    ~ViewInvalid() { m_grid.setValidData(m_valid); }
    ViewInvalid(const ViewInvalid&) = delete;
    ViewInvalid& operator=(const ViewInvalid&) = delete;

private:
    KS_standard_grid& m_grid;
    bool m_valid;
};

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

// ---- Ids and positions

void KS_column_grid::resetColumnModel()
{
    const size_t count = static_cast<size_t>(ColCount());
    positionToId.resize(count);
    idToPosition.resize(count);
    storedWidths.resize(count);
    for (size_t i = 0; i < count; ++i) {
        positionToId[i] = idToPosition[i] = static_cast<int>(i);
        storedWidths[i] = ColWidths(static_cast<int>(i));
    }
}

void KS_column_grid::setColCount(int count)
{
    const int old = ColCount();
    vcl::TCustomGrid::setColCount(count);
    if (ColCount() == old)
        resetColumnModel();
}

void KS_column_grid::SizeChanged(int oldColCount, int oldRowCount)
{
    Base::SizeChanged(oldColCount, oldRowCount);
    if (ColCount() != oldColCount)
        resetColumnModel();
}

int KS_column_grid::get_col_id(int position) const
{
    if (!m_columnModelActive || position == -2)
        return position;
    if (position < 0 || position >= ColCount() || static_cast<size_t>(position) >= positionToId.size())
        return -1;
    return positionToId[static_cast<size_t>(position)];
}

int KS_column_grid::get_col_nr(int columnId) const
{
    if (!m_columnModelActive || columnId == -2)
        return columnId;
    if (columnId < 0 || columnId >= ColCount() || static_cast<size_t>(columnId) >= idToPosition.size())
        return -1;
    return idToPosition[static_cast<size_t>(columnId)];
}

void KS_column_grid::placeColumn(int position, int columnId)
{
    const int oldPosition = idToPosition[static_cast<size_t>(columnId)];
    const int displaced = positionToId[static_cast<size_t>(position)];
    positionToId[static_cast<size_t>(position)] = columnId;
    idToPosition[static_cast<size_t>(columnId)] = position;
    positionToId[static_cast<size_t>(oldPosition)] = displaced;
    idToPosition[static_cast<size_t>(displaced)] = oldPosition;
}

void KS_column_grid::setCurrentColId(int columnId)
{
    if (validColId(columnId))
        setCol(get_col_nr(columnId));
}

int KS_column_grid::getAlignColId()
{
    const int position = KS_standard_grid::AlignColNumber();
    return position == -2 ? -2 : get_col_id(position);
}

void KS_column_grid::setAlignColId(int id)
{
    KS_standard_grid::setAlignColNumber(id == -2 ? -2 : validColId(id) ? get_col_nr(id) : -1);
}

int KS_column_grid::getSortColId()
{
    const int position = SortColNumber();
    return position == -2 ? -2 : get_col_id(position);
}

void KS_column_grid::setSortColId(int id)
{
    setSortColNumber(id == -2 ? -2 : validColId(id) ? get_col_nr(id) : -1);
}

int KS_column_grid::GetFirstVisibleCol(int columnId)
{
    if (columnId != -1 && !validColId(columnId))
        return -1;
    const int start = columnId == -1 ? gridFixedCols() - 1 : get_col_nr(columnId);
    for (int position = start + 1; position < ColCount(); ++position)
        if (colVisibleAt(position))
            return position;
    return 0;
}

int KS_column_grid::GetLastVisibleCol(int columnId)
{
    if (columnId != -1 && !validColId(columnId))
        return -1;
    const int start = columnId == -1 ? ColCount() : get_col_nr(columnId);
    for (int position = start - 1; position >= gridFixedCols(); --position)
        if (colVisibleAt(position))
            return position;
    return 0;
}

int KS_column_grid::get_visible_col_nr(int n)
{
    for (int position = 0; position < ColCount(); ++position)
        if (colVisibleAt(position) && n-- == 0)
            return position;
    return -1;
}

RECT KS_column_grid::RectAfter(int columnId, int row)
{
    const int first = GetFirstVisibleCol(columnId);
    if (first < 0)
        return RECT{0, 0, 0, 0};
    return BoxRect(first, row, ColCount() - 1, row);
}

RECT KS_column_grid::RectBefore(int columnId, int row, bool fromFirst)
{
    const int last = GetLastVisibleCol(columnId);
    if (last < 0)
        return RECT{0, 0, 0, 0};
    return BoxRect(fromFirst ? 0 : gridFixedCols(), row, last, row);
}

// ---- Widths and visibility

int KS_column_grid::storedWidth(int columnId) const
{
    return columnId >= 0 && static_cast<size_t>(columnId) < storedWidths.size()
               ? storedWidths[static_cast<size_t>(columnId)]
               : -1;
}

void KS_column_grid::setColWidths(int position, int width)
{
    const int id = get_col_id(position);
    if (!validColId(id) || width == storedWidth(id))
        return;
    set_width(id, width);
    if (viewValid())
        WriteColumnsToConfig();
}

void KS_column_grid::set_width(int columnId, int width)
{
    if (!validColId(columnId) || static_cast<size_t>(columnId) >= storedWidths.size())
        return;
    ViewInvalid invalid(*this);
    storedWidths[static_cast<size_t>(columnId)] = width;
    if (columnId == getAlignColId())
        AlignColMinWidth = width;
    else
        vcl::TCustomGrid::setColWidths(get_col_nr(columnId), width);
}

bool KS_column_grid::getColHidden(int columnId)
{
    const int position = validColId(columnId) ? get_col_nr(columnId) : -1;
    return position < 0 || !colVisibleAt(position);
}

void KS_column_grid::setColHidden(int columnId, bool hide)
{
    if (!validColId(columnId) || static_cast<size_t>(columnId) >= storedWidths.size())
        return;
    const int position = get_col_nr(columnId);
    {
        ViewInvalid invalid(*this);
        if (!getColHidden(columnId))
            storedWidths[static_cast<size_t>(columnId)] = ColWidths(position);
        vcl::TCustomGrid::setColWidths(position, hide ? -1 : storedWidths[static_cast<size_t>(columnId)]);
        applyFixedCols();
    }
    Base::ColWidthsChanged();
}

void KS_column_grid::setRowHidden(int row, bool hide)
{
    if (row < 0 || row >= RowCount())
        return;
    {
        ViewInvalid invalid(*this);
        setRowHeights(row, hide ? -1 : DefaultRowHeight());
    }
    Base::RowHeightsChanged();
}

void KS_column_grid::ColDisable(int columnId, bool disable)
{
    if (!validColId(columnId))
        return;
    setColHidden(columnId, disable);
    if (KS_column* column = m_columns.item(columnId)) {
        column->Disabled = true;
        column->Hidden = disable;
        if (disable)
            column->m_visible = false;
    }
}

void KS_column_grid::ColEnable(int columnId, bool hide)
{
    KS_column* column = validColId(columnId) ? m_columns.item(columnId) : nullptr;
    if (!column)
        return;
    if (column->Disabled)
        setColHidden(columnId, hide);
    column->Disabled = false;
    column->Hidden = hide;
    column->m_visible = true;
}

void KS_column_grid::setFixedCols(int count)
{
    m_fixedCols = count;
    applyFixedCols();
}

void KS_column_grid::applyFixedCols()
{
    if (!m_columnModelActive)
        return vcl::TCustomGrid::setFixedCols(m_fixedCols);
    for (int position = std::max(0, m_fixedCols); position < ColCount(); ++position)
        if (colVisibleAt(position))
            return vcl::TCustomGrid::setFixedCols(position);
}

void KS_column_grid::ColWidthsChanged()
{
    Base::ColWidthsChanged();
    if (!viewValid())
        return;
    for (int position = 0; position < ColCount(); ++position) {
        int width = ColWidths(position);
        if (width >= 0 && width < minColumnWidth) {
            // Comes back here; the narrow column is then already wide enough.
            vcl::TCustomGrid::setColWidths(position, minColumnWidth);
            width = minColumnWidth;
        }
        const int id = get_col_id(position);
        if (width >= 0 && id >= 0 && static_cast<size_t>(id) < storedWidths.size())
            storedWidths[static_cast<size_t>(id)] = width;
    }
    if (m_columnModelActive)
        WriteColumnsToConfig();
}

// ---- Align columns

void KS_column_grid::recalcAlignColSize(int width)
{
    if (KS_standard_grid::AlignColNumber() != -2)
        return Base::recalcAlignColSize(width);
    if (width < 0)
        width = ClientWidth();
    int fixedWidth = ColCount() * GridLineWidth();
    std::vector<int> shared;
    for (int position = 0; position < ColCount(); ++position) {
        const KS_column* column = m_columns.item(get_col_id(position));
        if (!column || !column->Align)
            fixedWidth += ColWidths(position);
        else if (colVisibleAt(position))
            shared.push_back(position);
    }
    if (shared.empty())
        return;
    const int available = width - fixedWidth;
    const int each = std::max(available / static_cast<int>(shared.size()), AlignColMinWidth);
    int rest = available;
    for (size_t i = 0; i + 1 < shared.size(); ++i) {
        vcl::TCustomGrid::setColWidths(shared[i], each);
        rest -= each;
    }
    vcl::TCustomGrid::setColWidths(shared.back(), std::max(rest, AlignColMinWidth));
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
        if (EnableColumnLocalization) {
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
    setColCount(def->colCount);
    setRowCount(def->rowCount);
    setFixedCols(def->fixedCols);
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
            setColEditors(i, column->Editor);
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
            popupGridMenu();
        }
    }
    Base::MouseUp(button, shift, x, y);
}

void KS_column_grid::popupGridMenu()
{
    const RECT cell = CellRect(0, 0);
    POINT at{cell.left, cell.bottom};
    if (HandleAllocated())
        ::ClientToScreen(Handle(), &at);
    if (OnBeforePopupGridMenu)
        OnBeforePopupGridMenu(this);
    vcl::TMenuItem* items = m_gridMenu->Items();
    items->Items(menuOneLineList)->Checked = OneLineList();
    items->Items(menuExport)->Visible = SaveDialog != nullptr;
    items->Items(menuAdjustWidths)->Visible = DblClickAdjustColumnSize;
    m_gridMenu->setImages(Images);
    m_gridMenu->Popup(at.x, at.y);
}

void KS_column_grid::menuItemClick(vcl::TComponent* sender)
{
    vcl::TMenuItem* items = m_gridMenu->Items();
    if (sender == items->Items(menuOneLineList)) {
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

// ---- Moving columns

void KS_column_grid::ExchangeColumns(int p1, int p2, bool swapWidths)
{
    if (!m_columnModelActive || p1 < 0 || p2 < 0 || p1 >= ColCount() || p2 >= ColCount() || p1 == p2)
        return;
    const int alignId = getAlignColId();
    const int sortId = getSortColId();
    const bool alignFixed = getAlignColFixed();
    {
        ViewInvalid invalid(*this);
        DenyRepaint();
        KS_standard_grid::setAlignColNumber(-1);
        const int id1 = positionToId[static_cast<size_t>(p1)];
        const int id2 = positionToId[static_cast<size_t>(p2)];
        positionToId[static_cast<size_t>(p1)] = id2;
        positionToId[static_cast<size_t>(p2)] = id1;
        idToPosition[static_cast<size_t>(id1)] = p2;
        idToPosition[static_cast<size_t>(id2)] = p1;
        vcl::TWinControl* editor1 = KS_editors_grid::getColEditors(p1);
        vcl::TWinControl* editor2 = KS_editors_grid::getColEditors(p2);
        KS_editors_grid::setColEditors(p1, nullptr);
        KS_editors_grid::setColEditors(p2, nullptr);
        KS_editors_grid::setColEditors(p1, editor2);
        KS_editors_grid::setColEditors(p2, editor1);
        if (swapWidths) {
            const int w1 = ColWidths(p1);
            vcl::TCustomGrid::setColWidths(p1, ColWidths(p2));
            vcl::TCustomGrid::setColWidths(p2, w1);
            if (alignId >= 0)
                vcl::TCustomGrid::setColWidths(get_col_nr(alignId), AlignColMinWidth);
        }
        setSortColId(sortId);
    }
    AllowRepaint();
    applyFixedCols();
    setAlignColId(alignId);
    if (alignFixed)
        setAlignColFixed(true);
}

void KS_column_grid::ColumnMoved(int fromIndex, int toIndex)
{
    Base::ColumnMoved(fromIndex, toIndex);
    if (!m_columnModelActive || fromIndex == toIndex)
        return;
    const int step = toIndex < fromIndex ? 1 : -1;
    for (int position = toIndex; position != fromIndex; position += step)
        ExchangeColumns(position, fromIndex, false);
}

bool KS_column_grid::getAlignColFixed()
{
    if (!m_columnModelActive)
        return false;
    const int align = KS_standard_grid::AlignColNumber();
    return align >= 0 && gridFixedCols() == align + 1 && GetLastVisibleCol(-1) != align;
}

void KS_column_grid::setAlignColFixed(bool fixed)
{
    if (!m_columnModelActive)
        return;
    int count = m_initGrid.fixedCols;
    if (fixed && validColId(m_initGrid.alignColId)) {
        const int after = get_col_nr(m_initGrid.alignColId) + 1;
        if (after < ColCount())
            count = after;
    }
    vcl::TCustomGrid::setFixedCols(count);
}

// ---- Layouts

int KS_column_grid::getColumnIdFromString(const std::string& name) const
{
    const int count = std::min(ColCount(), m_columns.Count());
    for (int id = 0; id < count; ++id)
        if (m_columns[id].Id == name)
            return id;
    return -1;
}

void KS_column_grid::WriteColumnsToConfig()
{
    if (!m_columnModelActive || !GridsConfig || Id.empty())
        return;
    config::Grid* grid = GridsConfig->findById(Id);
    if (!grid) {
        grid = &GridsConfig->add();
        grid->Id = Id;
    }
    SetColumnsToGridData(grid);
}

void KS_column_grid::ReadColumnsFromConfig()
{
    if (!m_columnModelActive || !GridsConfig || Id.empty())
        return;
    if (config::Grid* grid = GridsConfig->findById(Id))
        SetColumnsFromGridData(grid);
}

void KS_column_grid::SetColumnsToGridData(config::Grid* grid)
{
    if (!grid)
        return;
    grid->Align = getAlignColId() == m_initGrid.alignColId;
    grid->OneLineList = OneLineList();
    grid->Columns.clear();
    for (int position = 0; position < ColCount(); ++position) {
        const int id = get_col_id(position);
        const KS_column* column = m_columns.item(id);
        config::GridColumn& saved = grid->Columns.add();
        saved.Name = column ? column->Id : std::to_string(id);
        saved.Width = storedWidth(id);
        saved.Hidden = getColHidden(id);
    }
}

void KS_column_grid::addMissingColumns(config::Grid* grid)
{
    const int count = std::min(ColCount(), m_columns.Count());
    for (int id = 0; id < count; ++id) {
        const KS_column& column = m_columns[id];
        bool listed = false;
        for (size_t k = 0; k < grid->Columns.count() && !listed; ++k)
            listed = grid->Columns[k].Name == column.Id;
        if (listed)
            continue;
        config::GridColumn& added = grid->Columns.insert(std::min(static_cast<size_t>(id), grid->Columns.count()));
        added.Name = column.Id;
        added.Width = column.Width;
        added.Hidden = column.Hidden;
    }
}

void KS_column_grid::SetColumnsFromGridData(config::Grid* grid)
{
    if (!grid || !m_columnModelActive)
        return;
    const bool wasValid = viewValid();
    DontUpdateView();
    std::vector<vcl::TWinControl*> editors;
    saveColEditors(editors);
    KS_standard_grid::setAlignColNumber(-1);
    if (static_cast<size_t>(ColCount()) != grid->Columns.count())
        addMissingColumns(grid);
    size_t k = 0;
    while (k < grid->Columns.count()) {
        const config::GridColumn saved = grid->Columns[k];
        const int id = getColumnIdFromString(saved.Name);
        // A column the grid no longer has, one listed twice or one past the
        // grid's count leaves the layout.
        const bool placedBefore = id >= 0 && get_col_nr(id) < static_cast<int>(k);
        if (id < 0 || placedBefore || k >= static_cast<size_t>(ColCount())) {
            grid->Columns.erase(k);
            continue;
        }
        placeColumn(static_cast<int>(k), id);
        // The align column's width comes from the free width, not the layout.
        if (!(grid->Align && id == m_initGrid.alignColId)) {
            set_width(id, saved.Width);
            setColHidden(id, saved.Hidden);
        }
        ++k;
    }
    setAlignColId(grid->Align ? m_initGrid.alignColId : -1);
    setOneLineList(grid->OneLineList);
    restoreColEditors(editors);
    if (wasValid)
        UpdateView();
}

// ---- Editors

vcl::TWinControl* KS_column_grid::getColEditors(int columnId) const
{
    return validColId(columnId) ? KS_editors_grid::getColEditors(get_col_nr(columnId)) : nullptr;
}

void KS_column_grid::setColEditors(int columnId, vcl::TWinControl* control)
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
        editors.push_back(getColEditors(id));
}

void KS_column_grid::restoreColEditors(const std::vector<vcl::TWinControl*>& editors)
{
    // Every slot is emptied first: one control may serve several columns,
    // and releasing it from one slot must not unbind it from another.
    for (int position = 0; position < ColCount(); ++position)
        KS_editors_grid::setColEditors(position, nullptr);
    const int count = std::min(ColCount(), static_cast<int>(editors.size()));
    for (int id = 0; id < count; ++id)
        setColEditors(id, editors[static_cast<size_t>(id)]);
}

// ---- Steering around hidden cells

void KS_column_grid::FocusCell(int col, int row, bool moveAnchor)
{
    int c = col, r = row;
    if (steerToShownCell(c, r)) {
        col = c;
        row = r;
    }
    Base::FocusCell(col, row, moveAnchor);
}

bool KS_column_grid::SelectCell(int col, int row)
{
    if (col < 0 || col >= ColCount() || (!colVisibleAt(col) && !(Options() & vcl::goRowSelect)))
        return false;
    if (row >= 0 && row < RowCount() && RowHeights(row) == -1)
        return false;
    if (!Base::SelectCell(col, row))
        return false;
    notifyWinEvents(col, row);
    return true;
}

// Runs of hidden cells are passed one by one, each step judged against the
// current cell; the step bound ends any loop the layout could make
// (everything hidden, hidden runs at an edge).
bool KS_column_grid::steerToShownCell(int& col, int& row)
{
    const int lastRow = RowCount() - 1;
    const int lastCol = ColCount() - 1;
    const int firstShown = GetFirstVisibleCol(-1);
    const int lastShown = GetLastVisibleCol(-1);
    // With no shown data column there is nowhere to go.
    const bool anyShown = firstShown >= gridFixedCols() && colVisibleAt(firstShown);
    for (int step = 0; step <= ColCount() + RowCount() + 2; ++step) {
        if (col < 0 || row < 0 || col > lastCol || row > lastRow)
            return false;
        int c = -1, r = -1;
        if (colVisibleAt(col) || (Options() & vcl::goRowSelect)) {
            if (RowHeights(row) != -1)
                return true;
            if (Row() > row) {
                if (row > FixedRows())
                    c = Col(), r = row - 1;
            } else if (row < lastRow) {
                c = Col(), r = row + 1;
            }
        } else if (col >= Col()) {
            if (col >= lastCol) {
                if (anyShown)
                    c = row < lastRow ? firstShown : lastShown, r = row < lastRow ? row + 1 : row;
            } else {
                c = col + 1, r = row;
            }
        } else if (col == gridFixedCols()) {
            if (anyShown)
                c = row > FixedRows() ? lastShown : firstShown, r = row > FixedRows() ? row - 1 : row;
        } else if (col > gridFixedCols()) {
            c = col - 1, r = row;
        }
        if (c < 0 || r < 0 || (c == col && r == row))
            return false;
        col = c;
        row = r;
    }
    return false;
}

void KS_column_grid::handleArrowsChangeRow(WORD& key)
{
    const int firstShown = GetFirstVisibleCol(-1);
    const int lastShown = GetLastVisibleCol(-1);
    if (firstShown < gridFixedCols() || !colVisibleAt(firstShown))
        return;
    if (key == VK_RIGHT && Col() == lastShown && Row() < RowCount() - 1) {
        FocusCell(firstShown, Row() + 1, true);
        key = 0;
    } else if (key == VK_LEFT && Col() == firstShown && Row() > FixedRows()) {
        FocusCell(lastShown, Row() - 1, true);
        key = 0;
    }
}

// ---- Row dragging

bool KS_column_grid::BeginRowDrag(int& origin, int& destination, POINT mouse)
{
    bool can = Base::BeginRowDrag(origin, destination, mouse);
    if (can && OnCanDragRow)
        OnCanDragRow(this, origin, destination, mouse, can);
    return can;
}

bool KS_column_grid::EndRowDrag(int& origin, int& destination, POINT mouse)
{
    bool can = Base::EndRowDrag(origin, destination, mouse);
    if (can && OnCanDropRow)
        OnCanDropRow(this, origin, destination, mouse, can);
    return can;
}

void KS_column_grid::MouseMove(vcl::TShiftState shift, int x, int y)
{
    bool startsDrag = IsMouseDown() && GridState() != vcl::gsRowMoving && (Options() & vcl::goRowMoving) &&
                      std::abs(y - m_pressPoint.y) > 10 && m_pressCol >= gridFixedCols() && m_pressRow >= FixedRows();
    if (startsDrag) {
        const vcl::TWinControl* editor = getEditorForCell(Col(), Row());
        startsDrag = !editor || !editor->Visible();
    }
    if (startsDrag) {
        int origin = m_pressRow;
        int destination = m_pressRow;
        if (BeginRowDrag(origin, destination, POINT{x, y})) {
            if (!IsMouseDown())
                MouseUp(vcl::mbLeft, shift, x, y);
            CancelMouseDown();
            stopScrollTimer();
            m_gridState = vcl::gsRowMoving;
            m_moveIndex = m_movePos = origin;
            DrawMove();
            startScrollTimer();
        }
    }
    Base::MouseMove(shift, x, y);
}
