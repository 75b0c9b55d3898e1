/*
 * Adds to the column grid a node behind each row, sorting by a press on the header, and a hint
 * that shows cell text too long for its cell. ForceRedraw is the way to bring the grid in line
 * with changed data: it recounts the rows, keeps an open editor on its node and then sets the row
 * count. Sorting passes its grid and column to the compare function through static members. The
 * hint window and the default fonts are static too, the window counted by living grids. Placing a
 * hint is a plain calculation in planCellHint, fed by updateCellHint.
 */
#include "controls/Ks_common_grid.h"

#include "controls/Shown_text.h"
#include "platform/Text_helpers.h"
#include "platform/vcl/Work_area.h"

#include <algorithm>
#include <utility>

namespace {

// An entry's position here is the index at which its built font is stored in DefFonts.
const FONTS_ELEM defaultFontDescriptions[KS_common_grid::fontCount] = {
    {"Tahoma", 8, EASTEUROPE_CHARSET, vcl::fpDefault, 0},
    {"Tahoma", 8, EASTEUROPE_CHARSET, vcl::fpDefault, 0},
    {"Tahoma", 8, EASTEUROPE_CHARSET, vcl::fpDefault, 0},
    {"Tahoma", 8, EASTEUROPE_CHARSET, vcl::fpDefault, 0},
    {"Arial", 10, EASTEUROPE_CHARSET, vcl::fpDefault, vcl::fsBold},
    {"Arial", 10, EASTEUROPE_CHARSET, vcl::fpDefault, vcl::fsBold},
    {"Arial", 10, EASTEUROPE_CHARSET, vcl::fpDefault, vcl::fsBold},
    {"Tahoma", 8, EASTEUROPE_CHARSET, vcl::fpDefault, vcl::fsItalic},
    {"Courier New", 9, EASTEUROPE_CHARSET, vcl::fpFixed, 0},
    {"Arial", 10, EASTEUROPE_CHARSET, vcl::fpDefault, vcl::fsBold},
    {"Tahoma", 8, EASTEUROPE_CHARSET, vcl::fpDefault, vcl::fsStrikeOut},
    {"Tahoma", 8, EASTEUROPE_CHARSET, vcl::fpDefault, 0},
};

// Makes repeated initialization harmless. It is cleared again when the fonts are deleted, so they
// can be rebuilt.
bool g_fontsBuilt = false;

int width(const RECT& r) { return r.right - r.left; }
int height(const RECT& r) { return r.bottom - r.top; }

} // namespace

// ---- KS_HintWindow

KS_HintWindow::KS_HintWindow() = default;

RECT KS_HintWindow::measureText(const std::wstring& text, int wrapWidth, bool wrapped)
{
    // For wrapped text the width is given and DrawText finds the height. For a single line the
    // rectangle starts empty and DrawText widens it.
    RECT r{0, 0, wrapped ? wrapWidth : 0, 0};
    HDC dc = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, Font.Handle());
    const UINT format = DT_EDITCONTROL | DT_CALCRECT | DT_NOPREFIX | (wrapped ? DT_WORDBREAK : DT_SINGLELINE);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return r;
}

// Painted off screen and copied, so a hint that follows the mouse does not flicker.
void KS_HintWindow::Paint(HDC dc)
{
    RECT client{};
    GetClientRect(Handle(), &client);
    HDC memory = CreateCompatibleDC(dc);
    // A size of 0 would make Windows return a monochrome bitmap of one pixel, hence the lower
    // limit of 1.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max(1, width(client)), std::max(1, height(client)));
    const HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    Canvas.setHandle(memory);
    if (CustomPaint) {
        CustomPaint(this);
    } else {
        Canvas.Brush.setColor(Color);
        Canvas.Rectangle(client);
        Canvas.Font.Assign(Font);
        Canvas.Brush.setStyle(vcl::bsClear);
        RECT text = client;
        if (multiLine) {
            InflateRect(&text, -1, -1);
            Canvas.DrawText(Caption(), text, DT_EDITCONTROL | DT_WORDBREAK | DT_NOPREFIX);
        } else {
            Canvas.DrawText(Caption(), text, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
        }
        Canvas.Brush.setStyle(vcl::bsSolid);
    }
    // The canvas only borrows the memory context and must let go of it before the context is
    // deleted below.
    Canvas.setHandle(nullptr);
    BitBlt(dc, 0, 0, width(client), height(client), memory, 0, 0, SRCCOPY);
    // A bitmap still selected into a context cannot be deleted, so the old one goes back first.
    SelectObject(memory, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

RECT KS_HintWindow::workAreaFor(const RECT& rect, HWND) const { return vcl::workAreaOf(rect); }

// ---- Hint placement

CellHintPlan planCellHint(const CellHintInput& input, const std::vector<RECT>& monitors,
                          const std::function<int(int width)>& wrappedHeight)
{
    CellHintPlan plan;
    const RECT& t = input.textRect;
    // No hint is planned while the text fits, less a margin of a fifth of the height. In a text
    // rectangle of 100 by 20 the limit is 96: a text 95 wide gets no hint, one 96 wide does.
    if (width(t) - height(t) / 5 > input.textSize.cx)
        return plan;
    const int x = input.cell.left + t.left;
    const int y = input.cell.top + t.top;
    // The text rectangle is relative to the cell, so the hint lies over the text itself. With the
    // cell at 50, 200 and ending at 218, the text at 2, 1 and a text size of 150 by 13, the hint
    // runs from 51, 200 to 208, 215.
    RECT r{x - 1, y - 1, x + input.textSize.cx + 6, input.cell.bottom - 3};
    r.bottom = std::max<LONG>(r.bottom, y + input.textSize.cy + 1);
    // With no monitors given the hint is compared with itself, so it never wraps.
    const RECT monitor = monitors.empty() ? r : vcl::workAreaOf(input.cell, monitors);
    if (width(r) > width(monitor)) {
        r.left = monitor.left + 1;
        r.right = monitor.right - 1;
        // The wrap width is 2 less than the hint because Paint insets wrapped text by 1 on each
        // side. On a monitor from 0 to 1920 the hint is 1918 wide and the text wraps at 1916.
        r.bottom = r.top + (wrappedHeight ? wrappedHeight(width(r) - 2) : input.textSize.cy) + 2;
        plan.multiLine = true;
    }
    plan.rect = r;
    plan.show = true;
    return plan;
}

// ---- Class-wide members

TEXT_ELEM KS_common_grid::DefElems[textElemCount] = {
    {"Markowany tekst", 0, 0, vcl::clHighlightText, vcl::clHighlight},
    {"Nagłówek tabeli", 0, 2, vcl::clBtnText, vcl::clBtnFace},
    {"Nakład zablokowany", 0, 7, 0x000000, 0xFFFFFF},
    {"Pole aktywne", 0, 0, 0x000000, vcl::clHighlight},
    {"Pole wyróżnione", 0, 0, 0x000000, 0xC0C0C0},
    {"Nazwa elementu", 0, 6, 0x0000FF, 0xFFFFFF},
    {"Opis opcji", 0, 0, 0x000000, 0xFFFFFF},
    {"Pole edytowane", 0, 0, 0x000000, 0x80FFFF},
    {"Pole niedostępne", 0, 0, 0x000000, 0xFAF1E9},
    {"Pole podstawowe", 0, 0, 0x000000, 0xFFFFFF},
    {"Tekst stały", 0, 0, 0x000000, 0xFFFFFF},
    {"Teksty przeglądane", 0, 3, 0x000000, 0xFFFFFF},
    {"Zakładka aktywna", 0, 1, 0x0000FF, vcl::clBtnFace},
    {"Zakładka nieaktywna", 0, 1, 0x000000, vcl::clBtnFace},
    {"Nazwa grupy", 0, 5, 0xFF0000, 0xFFFFFF},
    {"Nazwa rozdziału", 0, 4, 0x008000, 0xFFFFFF},
    {"Notatka", 0, 8, 0x000000, 0xFFFFFF},
    {"Nazwa kosztorysu", 0, 9, 0xFF00FF, 0xFFFFFF},
    {"Inspektor nadzoru", 0, 10, 0x808080, 0xFFFFFF},
    {"Komentarz", 0, 11, 0x000000, 0xFFFFFF},
};

KS_FONT KS_common_grid::DefFonts[fontCount] = {};
int KS_common_grid::m_ref_count = 0;
KS_HintWindow* KS_common_grid::m_hint = nullptr;
// The compare function takes no context argument, so the grid and column being sorted are kept
// here. This holds one sort at a time.
KS_common_grid* KS_common_grid::m_sort_grid = nullptr;
int KS_common_grid::m_sort_col_id = -1;

// Every grid, down to the base, takes the common grid's defaults.
TEXT_ELEM* KS_standard_grid::DefaultTextElemTable = KS_common_grid::DefElems;

KS_FONT* KS_standard_grid::defaultFontTable()
{
    // The fonts are built on request, since a plain grid may ask for them before any common grid
    // exists.
    KS_common_grid::initialize_static_variables();
    return KS_common_grid::DefFonts;
}

void KS_common_grid::SetKsFont(KS_FONT* table, const FONTS_ELEM& entry, int index)
{
    auto* font = new vcl::TFont;
    font->setName(utf8ToWide(entry.face));
    font->setSize(entry.size);
    font->setPitch(static_cast<vcl::TFontPitch>(entry.pitch));
    font->setCharset(entry.charset);
    font->setStyle(entry.style);
    // The metrics depend on all the settings above, so they are read last. The table keeps the
    // font until deinitialize_static_variables deletes it.
    const TEXTMETRICW metrics = font->metrics();
    table[index] = KS_FONT{font, metrics.tmHeight, metrics.tmAveCharWidth};
}

void KS_common_grid::initialize_static_variables()
{
    if (g_fontsBuilt)
        return;
    for (int i = 0; i < fontCount; ++i)
        SetKsFont(DefFonts, defaultFontDescriptions[i], i);
    g_fontsBuilt = true;
}

void KS_common_grid::deinitialize_static_variables()
{
    for (KS_FONT& entry : DefFonts) {
        // Font pointers taken from this table are dead from here on, so no grid may still draw
        // with them.
        delete entry.font;
        entry = KS_FONT{nullptr, 0, 0};
    }
    g_fontsBuilt = false;
}

// ---- Life

KS_common_grid::KS_common_grid(vcl::TComponent* owner) : KS_column_grid(owner)
{
    initialize_static_variables();
    // The first grid creates the hint window that all grids share, and the last one to go deletes
    // it.
    if (m_ref_count == 0)
        m_hint = new KS_HintWindow;
    ++m_ref_count;
}

// The default fonts stay until the library is unloaded: plain grids share them.
KS_common_grid::~KS_common_grid()
{
    // A later compare must not call into a destroyed grid; with the pointer null it returns 0.
    if (m_sort_grid == this)
        m_sort_grid = nullptr;
    if (--m_ref_count == 0) {
        delete m_hint;
        m_hint = nullptr;
    }
}

Smp_Node* KS_common_grid::getItem(int row) const
{
    return row >= 0 && row < static_cast<int>(rowNodes.size()) ? rowNodes[static_cast<size_t>(row)] : nullptr;
}

// ---- Sorting

void KS_common_grid::sort(int columnId)
{
    if (!validColId(columnId))
        return;
    const int position = get_col_nr(columnId);
    // Sorting by the current sort column turns the direction round; another column becomes the
    // sort column instead.
    if (position == SortColNumber())
        setSortColType(SortColType() == sctDown ? sctUp : sctDown);
    else
        setSortColNumber(position);
    sort();
}

void KS_common_grid::sort()
{
    // This only records what sort_col_proc needs and does not order any rows.
    m_sort_grid = this;
    m_sort_col_id = get_col_id(SortColNumber());
}

int KS_common_grid::sort_col_proc(const void* a, const void* b)
{
    KS_common_grid* grid = m_sort_grid;
    if (!grid || !grid->OnSortCol)
        return 0;
    // The arguments point to array elements that are themselves pointers, as qsort passes them, so
    // each is read once before the handler sees it.
    const int order = grid->OnSortCol(grid, m_sort_col_id, *static_cast<void* const*>(a), *static_cast<void* const*>(b));
    // The result is cut to -1, 0 or 1 before it may be negated, as negating the smallest int would
    // overflow. A handler's 7 becomes 1, or -1 for sctUp.
    const int sign = (order > 0) - (order < 0);
    return grid->SortColType() == sctUp ? -sign : sign;
}

// The grid's own sizing zones decide, so that the wider zones of touch mode
// never both size and sort. A double-click press starts no sizing of its own,
// hence the zones are asked rather than the grid state.
bool KS_common_grid::pressResizes(int x, int y)
{
    vcl::TGridState sizing = vcl::gsNormal;
    int index = -1, pos = 0, ofs = 0;
    vcl::TGridDrawInfo info;
    CalcSizingState(x, y, sizing, index, pos, ofs, info);
    return sizing != vcl::gsNormal || GridState() == vcl::gsColSizing || GridState() == vcl::gsRowSizing;
}

void KS_common_grid::sortByHeaderPress(vcl::TMouseButton button, int x, int y)
{
    if (!OnSortCol || button != vcl::mbLeft || getIsMenuButtonDown())
        return;
    const vcl::TGridCoord cell = MouseCoord(x, y);
    if (cell.X < 0 || cell.Y < 0 || cell.Y >= FixedRows())
        return;
    if (pressResizes(x, y))
        return;
    const int columnId = get_col_id(cell.X);
    // Without an OnCanSortCol handler every valid column may be sorted.
    if (!validColId(columnId) || (OnCanSortCol && !OnCanSortCol(this, columnId)))
        return;
    DenyRepaint();
    sort(columnId);
    // Painting is allowed again before ForceRedraw, because ForceRedraw turns it back on at its
    // end only if it was on at its start.
    AllowRepaint();
    ForceRedraw(true);
}

int KS_common_grid::recountRows()
{
    // Rows are matched by node, not by number: without an open editor on a node there is nothing
    // to follow and a plain count is enough.
    Smp_Node* edited = openEditor() ? getItem(Row()) : nullptr;
    if (!edited)
        return countGridRows();
    // countGridRows fills rowNodes anew, so the old order is copied first.
    std::vector<Smp_Node*> before = rowNodes;
    const int n = countGridRows();
    if (getItem(Row()) == edited)
        return n;
    const auto at = std::find(rowNodes.begin(), rowNodes.end(), edited);
    if (at != rowNodes.end()) {
        // The editor is not moved yet, as the new row may lie beyond the present row count. If two
        // rows appear above a node edited in row 4, this becomes 6.
        m_followedRow = static_cast<int>(at - rowNodes.begin());
        return n;
    }
    // The edited node is no longer shown: its edit ends over the rows it
    // was opened in, so that its owner stores the text on that node.
    std::swap(rowNodes, before);
    const AliveToken::Watch alive = aliveWatch();
    leaveCurrentCell();
    // Ending the edit runs the owner's code, which may change the data or destroy the grid. So the
    // rows are counted once more, or 0 is returned without touching any member.
    return alive ? countGridRows() : 0;
}

void KS_common_grid::followEditedRow()
{
    // Taking the value also clears it, so of the two calls in ForceRedraw only the first that
    // finds a value can act.
    const int row = std::exchange(m_followedRow, -1);
    if (row < 0 || row >= RowCount() || !openEditor())
        return;
    followCurrentCell(Col(), row);
    updateEditorRect();
}

void KS_common_grid::ForceRedraw(bool updateView)
{
    const bool couldRepaint = CanRepaint();
    DenyRepaint();
    DontUpdateView();
    const AliveToken::Watch alive = aliveWatch();
    const int n = recountRows();
    if (!alive)
        return;
    // A grid without data rows keeps one empty row below the fixed ones. With one fixed row and n
    // = 1 the row count becomes 2 and the current row at most 1.
    const bool keepsEmptyRow = n == FixedRows();
    // The edit moves with its node to a row that is still there before the
    // count may take its old row away.
    if (m_followedRow >= 0 && m_followedRow < RowCount())
        followEditedRow();
    {
        // The old values are saved, not assumed false, so a caller that had already switched
        // painting or events off finds them still off.
        const bool suppressed = PaintingSuppressed;
        const bool silent = NotifyWinEventsOff;
        PaintingSuppressed = true;
        NotifyWinEventsOff = true;
        setRowCount(keepsEmptyRow ? n + 1 : n);
        PaintingSuppressed = suppressed;
        NotifyWinEventsOff = silent;
    }
    // This catches a node whose new row did not exist before. When the count grows from 10 to 12
    // and the node is now in row 11, the first call was skipped and this one moves the editor.
    followEditedRow();
    if (Row() >= RowCount())
        setRow(keepsEmptyRow ? n : n - 1);
    if (updateView)
        UpdateView();
    if (couldRepaint)
        AllowRepaint();
}

// ---- Cell and selection records

bool KS_common_grid::initCellDrawing(int col, int row, const RECT& rect, TGridDrawState state)
{
    if (!KS_column_grid::initCellDrawing(col, row, rect, state))
        return false;
    // Nodes are indexed by grid row. For a row past the end the node is left as the base set it.
    if (row >= 0 && row < static_cast<int>(rowNodes.size()))
        cellData().node = rowNodes[static_cast<size_t>(row)];
    return true;
}

bool KS_common_grid::initCellSelecting(int col, int row)
{
    const bool can = KS_column_grid::initCellSelecting(col, row);
    // The node is recorded even when the base refuses the selection, and is null for a row without
    // one.
    m_selectCell.node = getItem(row);
    return can;
}

// ---- Mouse, focus and the cell hint

void KS_common_grid::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y)
{
    hideHint();
    KS_column_grid::MouseDown(button, shift, x, y);
    // Sorting follows the base's handling of the press, so that a sizing it has started shows in
    // the grid state and stops the sort.
    sortByHeaderPress(button, x, y);
}

void KS_common_grid::MouseMove(vcl::TShiftState shift, int x, int y)
{
    updateCellHint(x, y);
    KS_column_grid::MouseMove(shift, x, y);
}

void KS_common_grid::WndProc(vcl::TMessage& message)
{
    if (message.Msg == WM_KILLFOCUS)
        hideHint();
    KS_column_grid::WndProc(message);
}

void KS_common_grid::MouseLeave()
{
    hideHint();
    KS_column_grid::MouseLeave();
}

void KS_common_grid::hideHint()
{
    if (m_hint && m_hint->Showing())
        ShowWindow(m_hint->Handle(), SW_HIDE);
}

bool KS_common_grid::cellMayShowHint(int col, int row)
{
    // Column 0 and the fixed rows never show a hint, nor does a point outside the cells.
    if (col <= 0 || col >= ColCount() || row < FixedRows() || row >= RowCount())
        return false;
    // A one-line list without an active editor gives hints in all its data cells; otherwise the
    // column has to ask for them.
    if (!getActiveEditor() && OneLineList())
        return true;
    if (!columnModelActive())
        return false;
    const KS_column* column = Columns().item(get_col_id(col));
    return column && column->Hint;
}

void KS_common_grid::updateCellHint(int x, int y)
{
    if (!m_hint)
        return;
    const vcl::TGridCoord at = MouseCoord(x, y);
    if (!cellMayShowHint(at.X, at.Y)) {
        hideHint();
        return;
    }
    RECT cell = CellRect(at.X, at.Y);
    if (!getCellData(at.X, at.Y, false, -1, cell))
        return;
    // The handler gets the text rectangle before the plan is made, so the plan uses the rectangle
    // as the handler leaves it.
    if (OnCellTextRect)
        OnCellTextRect(this, textRect(), cellData());
    const std::wstring text = shownStart(cellData().text, kQuotedCharacters);
    if (text.empty()) {
        hideHint();
        return;
    }
    // The hint takes the cell's font before measuring, as the width decides whether the text fits.
    if (const vcl::TFont* font = getKsFont(cellData().textElem.font).font)
        m_hint->Font.Assign(*font);
    const RECT measured = m_hint->measureText(text, 0, false);
    // The cell becomes a screen rectangle, its two corners mapped as two points. The text
    // rectangle stays relative to the cell, as planCellHint expects.
    MapWindowPoints(Handle(), nullptr, reinterpret_cast<POINT*>(&cell), 2);
    const CellHintInput input{SIZE{width(measured), height(measured)}, cell, textRect()};
    const CellHintPlan plan = planCellHint(input, vcl::workAreas(), [&](int wrapWidth) {
        return height(m_hint->measureText(text, wrapWidth, true));
    });
    if (!plan.show) {
        hideHint();
        return;
    }
    // This runs on every mouse move, so a hint that already shows the same text in the same place
    // is left alone.
    if (m_hint->Showing() && m_hint->Caption() == text) {
        RECT now{};
        GetWindowRect(m_hint->Handle(), &now);
        if (EqualRect(&now, &plan.rect))
            return;
    }
    // Paint reads this flag, so it is set before the hint is shown.
    m_hint->multiLine = plan.multiLine;
    m_hint->ActivateHint(plan.rect, text, GetAncestor(Handle(), GA_ROOT));
}
