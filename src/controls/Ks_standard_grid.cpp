/*
 * Covers the grid's set-up, its properties, its repaint control and its window messages. Property
 * setters store their value and mostly end in invalidate(), which sends CM_INVALIDATE back through
 * WndProc(), where it is dropped while cells are measured. m_viewValid and m_canRepaint are
 * separate flags: the first marks the view as valid, the second lets WM_SIZE recompute the sizes.
 * All grids share one off-screen bitmap, which the first creates and the last deletes.
 */
#include "controls/Ks_standard_grid.h"

#include <windowsx.h>

#include <algorithm>

uint8_t KS_standard_grid::touchMode = 0;
int KS_standard_grid::touchModeMargin = 4;
int KS_standard_grid::minColumnWidth = 10;
bool KS_standard_grid::useWinScrolling = false;
KS_standard_grid::CheckboxImageSet KS_standard_grid::CheckboxImages;
KS_FONT* KS_standard_grid::DefaultFontTable = nullptr;
vcl::TBitmap* KS_standard_grid::s_bitmap = nullptr;
int KS_standard_grid::s_referenceCount = 0;

namespace {

// The arrows, one row a word, set bits the background.
const uint8_t upArrowBits[16] = {0xFE, 0, 0xFE, 0, 0xEE, 0, 0xC6, 0, 0x82, 0, 0x00, 0, 0xFE, 0, 0xFE, 0};
const uint8_t downArrowBits[16] = {0xFE, 0, 0xFE, 0, 0x00, 0, 0x82, 0, 0xC6, 0, 0xEE, 0, 0xFE, 0, 0xFE, 0};

HBITMAP g_sortArrows[2] = {};

} // namespace

// The handle stays in a cache shared by all grids, so callers must not delete it. CreateBitmap
// takes rows padded to 16 bits, hence two bytes for 7 pixels.
HBITMAP KS_standard_grid::sortArrow(bool up)
{
    HBITMAP& arrow = g_sortArrows[up ? 0 : 1];
    if (!arrow)
        arrow = CreateBitmap(7, 8, 1, 1, up ? upArrowBits : downArrowBits);
    return arrow;
}

void KS_standard_grid::releaseSortArrows()
{
    for (HBITMAP& arrow : g_sortArrows) {
        if (arrow)
            DeleteObject(arrow);
        // Cleared so that the next sortArrow() makes a new bitmap; handles given out earlier are
        // no longer valid.
        arrow = nullptr;
    }
}

KS_standard_grid::KS_standard_grid(vcl::TComponent* owner) : vcl::TStringGrid(owner)
{
    if (s_referenceCount++ == 0)
        s_bitmap = new vcl::TBitmap(1, 1);
    Colors.OnChange = [this](KS_Colors&) { onChangeColors(); };
    // Called directly because the header colours must be set even if no colour ever changes.
    onChangeColors();
    setColor(vcl::clWhite);
    setDefaultDrawing(false);
    setBorderStyle(vcl::bsNone);
    // With no system frame, this width leaves the one-pixel strip outside the client area that
    // paintBorder() fills.
    setBorderWidth(1);
    m_checks.assign(static_cast<size_t>(RowCount()), false);
}

KS_standard_grid::~KS_standard_grid()
{
    // The handler holds this grid's pointer and must not run during destruction.
    Colors.OnChange = nullptr;
    if (--s_referenceCount == 0) {
        delete s_bitmap;
        s_bitmap = nullptr;
    }
}

TEXT_ELEM* KS_standard_grid::ownTextElemTable()
{
    TEXT_ELEM* current = textElemTable();
    // A table other than the shared one is either the owner's or the copy from an earlier call, so
    // repeated calls do not copy again.
    if (!current || (m_textElems && m_textElems != DefaultTextElemTable))
        return current;
    // If the table was reset to null since, this frees the earlier copy; pointers into it must not
    // be kept.
    m_ownTextElems.reset(new TEXT_ELEM[textElemCount]);
    std::copy(current, current + textElemCount, m_ownTextElems.get());
    m_textElems = m_ownTextElems.get();
    return m_textElems;
}

bool KS_standard_grid::rowSelectFocused() { return (Options() & vcl::goRowSelect) && Focused(); }

// ---- Properties

void KS_standard_grid::setColors(const KS_Colors& colours)
{
    Colors.Assign(&colours);
    // Installed again after Assign, so that the handler is this grid's whatever the assignment did
    // to it.
    Colors.OnChange = [this](KS_Colors&) { onChangeColors(); };
    onChangeColors();
}

void KS_standard_grid::onChangeColors()
{
    getHeaderGradientColors(Colors, m_headerTop, m_headerBottom);
    invalidate();
}

void KS_standard_grid::setPopupMenu(int slot, vcl::TPopupMenu* menu)
{
    setReference(m_popupMenus[slot & 1], menu);
    if (slot == 0)
        vcl::TControl::setPopupMenu(menu);
}

void KS_standard_grid::Notification(vcl::TComponent* component, vcl::TOperation operation)
{
    vcl::TStringGrid::Notification(component, operation);
    if (operation != vcl::opRemove)
        return;
    // One menu may fill both slots, so the loop goes on after a match.
    for (vcl::TPopupMenu*& slot : m_popupMenus)
        if (slot == component)
            slot = nullptr;
}

void KS_standard_grid::setAlignColNumber(int col)
{
    if (col == m_alignColNumber)
        return;
    m_alignColNumber = col;
    ColWidthsChanged();
}

void KS_standard_grid::setAutoRowHeight(bool value)
{
    if (value == m_autoRowHeight)
        return;
    m_autoRowHeight = value;
    invalidate();
}

void KS_standard_grid::setOneLineList(bool value)
{
    m_oneLineList = value;
    invalidate();
}

void KS_standard_grid::setShowBorder(bool value)
{
    if (value == m_showBorder)
        return;
    m_showBorder = value;
    // The width goes with the flag: without a border no strip is left outside the client area.
    setBorderWidth(value ? 1 : 0);
    UpdateFrame();
}

void KS_standard_grid::setSortColNumber(int col)
{
    if (col == m_sortColNumber)
        return;
    m_sortColNumber = col;
    invalidate();
}

void KS_standard_grid::setSortColType(SORT_COL_TYPE type)
{
    if (type == m_sortColType)
        return;
    m_sortColType = type;
    invalidate();
}

void KS_standard_grid::setUseChecks(bool value)
{
    m_useChecks = value;
    resizeChecks();
}

void KS_standard_grid::AdjustSize()
{
    // The -1 stands where WM_SIZE passes the new client width.
    if (AutoSize())
        updateColsRowsSizes(-1);
}

// ---- View validity and repainting

void KS_standard_grid::DontUpdateView() { m_viewValid = false; }

void KS_standard_grid::UpdateView()
{
    m_viewValid = true;
    updateColsRowsSizes(-1);
}

void KS_standard_grid::setValidData(bool valid)
{
    // Unlike UpdateView(), this repaints without recomputing any sizes.
    m_viewValid = valid;
    if (valid && Visible())
        invalidate();
}

// invalidate() does not look at this flag; here it holds back the size update in WM_SIZE.
void KS_standard_grid::DenyRepaint() { m_canRepaint = false; }

void KS_standard_grid::AllowRepaint()
{
    m_canRepaint = true;
    invalidate();
}

void KS_standard_grid::invalidate() { Perform(vcl::CM_INVALIDATE); }

void KS_standard_grid::InvalidateCell(int col, int row) { invalidateRange(col, row, col, row); }

// Runs from the fixed columns to the partly visible one: with LeftCol 2 and 5 whole columns (2 to
// 6), it ends at 7.
void KS_standard_grid::InvalidateRow(int row) { invalidateRange(0, row, LeftCol() + VisibleColCount(), row); }

void KS_standard_grid::InvalidateCol(int col) { invalidateRange(col, 0, col, TopRow() + VisibleRowCount()); }

void KS_standard_grid::UpdateFrame()
{
    // Asking for Handle() would create the window, so the check comes first.
    if (HandleAllocated())
        RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

// ---- Messages

void KS_standard_grid::WndProc(vcl::TMessage& message)
{
    switch (message.Msg) {
    case WM_SIZE:
        vcl::TStringGrid::WndProc(message);
        // The base goes first, so the sizes are computed for a grid that already knows its new
        // extent.
        if (m_canRepaint)
            updateColsRowsSizes(LOWORD(message.LParam));
        return;
    case WM_SETFOCUS:
        // The child id is unique for up to 1000 columns: row 3, column 2 gives 3003. The added 1
        // keeps the first cell off 0, which means the window itself.
        if (NotifyWinEventProc)
            NotifyWinEventProc(EVENT_OBJECT_FOCUS, Handle(), OBJID_CLIENT, Row() * 1000 + Col() + 1);
        if (OnEnter)
            OnEnter(nullptr);
        return vcl::TStringGrid::WndProc(message);
    case WM_KILLFOCUS:
        if (OnExit)
            OnExit(nullptr);
        return vcl::TStringGrid::WndProc(message);
    case WM_MOUSEWHEEL:
        mouseWheel(message.WParam);
        message.Result = 0;
        return;
    case vcl::CM_MOUSEWHEEL:
        // The wheel turned over the grid's in-place edit, offered to its owners.
        mouseWheel(message.WParam);
        message.Result = 1;
        return;
    case WM_MOUSEHWHEEL:
        scrollColumns(-wheelNotches(message.WParam));
        message.Result = 0;
        return;
    case WM_CONTEXTMENU:
        // A position of (-1, -1) marks a keyboard request. The call puts a real screen point into
        // the message, which the base then handles like a click.
        if (GET_X_LPARAM(message.LParam) == -1 && GET_Y_LPARAM(message.LParam) == -1)
            keyboardContextMenu(message);
        return vcl::TStringGrid::WndProc(message);
    case MessageCustomEditor:
        if (OnCustomEditor)
            OnCustomEditor(this, m_editorCell);
        return vcl::TStringGrid::WndProc(message);
    case WM_ERASEBKGND:
        // Reports the background as erased, since cells are painted over it from the off-screen
        // bitmap; erasing first would flicker.
        message.Result = 1;
        return;
    case WM_NCPAINT:
        if (!m_showBorder)
            return vcl::TStringGrid::WndProc(message);
        paintBorder();
        // The default procedure still has to draw the rest of the non-client area, such as the
        // scroll bars.
        message.Result = DefWindowProcW(Handle(), message.Msg, message.WParam, message.LParam);
        return;
    case WM_PRINT:
        vcl::TStringGrid::WndProc(message);
        // The base does not draw this border, so a print that includes the non-client area gets it
        // here, on the caller's DC.
        if (m_showBorder && (message.LParam & PRF_NONCLIENT))
            paintBorder(reinterpret_cast<HDC>(message.WParam));
        return;
    case vcl::CM_ENABLEDCHANGED:
        invalidate();
        return vcl::TStringGrid::WndProc(message);
    case vcl::CM_FONTCHANGED:
        invalidate();
        return;
    case vcl::CM_INVALIDATE:
        // The base method is named explicitly: the grid's own invalidate() would send this message
        // again without end.
        if (m_measuring == 0)
            vcl::TStringGrid::invalidate();
        return;
    default:
        vcl::TStringGrid::WndProc(message);
    }
}

// A menu asked for from the keyboard (Shift+F10, the menu key) is about the
// current cell: the cells' menu, whatever a right click on the header left
// behind, opened at the cell's bottom-left corner as far as it is in view.
void KS_standard_grid::keyboardContextMenu(vcl::TMessage& message)
{
    if (vcl::TControl::PopupMenu()) // none while an editor is open
        vcl::TControl::setPopupMenu(popupMenu(0));
    const RECT client = ClientRect();
    const RECT cell = CellRect(Col(), Row());
    POINT at{client.left, client.top};
    // A cell scrolled out of view has an empty rectangle and leaves the menu at the client corner.
    if (cell.right > cell.left && cell.bottom > cell.top)
        at = POINT{std::max(cell.left, client.left), std::min(cell.bottom, client.bottom)};
    at = ClientToScreen(at);
    // Screen coordinates are negative left of or above the main monitor; 16 bits keep the sign, so
    // -100 is packed as 0xFF9C and read back as -100.
    message.LParam = MAKELPARAM(static_cast<int16_t>(at.x), static_cast<int16_t>(at.y));
}

void KS_standard_grid::paintBorder()
{
    HDC dc = GetWindowDC(Handle());
    paintBorder(dc);
    ReleaseDC(Handle(), dc);
}

void KS_standard_grid::paintBorder(HDC dc)
{
    RECT window{};
    GetWindowRect(Handle(), &window);
    // A window 200 wide gives w = 199, its last pixel column, and lines w + 1 = 200 long.
    const int w = window.right - window.left - 1;
    const int h = window.bottom - window.top - 1;
    const vcl::TColor lo = Colors.color(KS_Colors::BorderLo);
    drawHorzLineDC(dc, 0, 0, lo, w + 1);
    drawHorzLineDC(dc, 0, h, Colors.color(KS_Colors::BorderHi), w + 1);
    // The sides come last and cover both bottom corners, which therefore show BorderLo, not
    // BorderHi.
    drawVertLineDC(dc, 0, 0, lo, h + 1);
    drawVertLineDC(dc, w, 0, lo, h + 1);
}
