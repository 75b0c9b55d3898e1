// How a standard grid paints: every visible cell of the update region is
// described, drawn step by step into the shared bitmap, and copied out.
#include "controls/Drawhtml.h"
#include "controls/Ks_standard_grid.h"

#include <uxtheme.h>
#include <vsstyle.h>

#include <algorithm>
#include <climits>

// ---- Describing a cell

TGridDrawState KS_standard_grid::getGridDrawState(int col, int row)
{
    if (col < FixedCols() || row < FixedRows())
        return gdFixed;
    if (col == Col() && row == Row())
        return Focused() ? gdSelected | gdFocused : gdSelected;
    return 0;
}

bool KS_standard_grid::isHighlightedCell(int col, int row)
{
    // Fixed columns are left out, so the row's headers keep their usual look while the rest of the
    // current row is marked.
    return HighlightCurrentRow && row == Row() && col >= FixedCols();
}

bool KS_standard_grid::initCellDrawing(int col, int row, const RECT& rect, TGridDrawState state)
{
    m_cell.init(this, col, state, rect, row);
    if (isHighlightedCell(col, row))
        m_cell.setFlags(gcfHighlighted);
    return true;
}

void KS_standard_grid::invokeCellDataEvent()
{
    // The check flag is set before the event, so the owner's handler sees it and can still change
    // it. Fixed columns are left out.
    if (m_useChecks && m_cell.column >= FixedCols() && getChecks(m_cell.row) && (UseChecksOptions & ucDrawSelected))
        m_cell.setFlags(gcfSelected);
    if (m_viewValid && OnCellData)
        OnCellData(this, m_cell);
    // This comes after the event, so a one-line list stays on one line whatever format the handler
    // chose: word breaking is taken out and overflow ends in an ellipsis.
    if (m_oneLineList && m_cell.row >= FixedRows())
        m_cell.textFormat = (m_cell.textFormat | DT_SINGLELINE | DT_END_ELLIPSIS) & ~DT_WORDBREAK;
    // Taken after the event, because the handler may change m_cell.rect. The drawing steps work
    // from the bitmap's origin, so a cell at {100, 40, 180, 60} becomes {0, 0, 80, 20} here.
    m_cellRect = RECT{0, 0, m_cell.rect.right - m_cell.rect.left, m_cell.rect.bottom - m_cell.rect.top};
    m_textRect = m_cellRect;
    if (m_cell.hasFlags(gcfCheckbox)) {
        m_cell.setReadOnly();
        if (m_cell.checkEnabled)
            m_cell.clearFlags(gcfReadOnly);
    }
}

// Prepares one cell for painting, measuring or reading. The results stay behind in shared members
// (m_cell, m_cellRect, m_textRect) and in the offscreen canvas's font, so they hold only until the
// next cell is prepared. A negative state means that the state is worked out from the grid.
bool KS_standard_grid::getCellData(int col, int row, bool forEditor, int state, const RECT& rect)
{
    const TGridDrawState drawState = state < 0 ? getGridDrawState(col, row) : static_cast<TGridDrawState>(state);
    if (!initCellDrawing(col, AdjustRowNumber(row), rect, drawState))
        return false;
    m_cell.forEditor = forEditor;
    invokeCellDataEvent();
    m_cell.resolveColors();
    m_cell.applyFont(offscreenCanvas());
    return true;
}

int KS_standard_grid::GetCellState(int col, int row)
{
    const RECT rect{0, 0, ColWidths(col), RowHeights(row)};
    if (!initCellDrawing(col, AdjustRowNumber(row), rect, getGridDrawState(col, row)))
        return 0;
    invokeCellDataEvent();
    return m_cell.flags;
}

std::wstring KS_standard_grid::GetCellText(int col, int row)
{
    return getCellData(col, row, false, -1, RECT{0, 0, INT_MAX, INT_MAX}) ? m_cell.text : std::wstring();
}

const KS_FONT& KS_standard_grid::getKsFont(int index) { return fontTable()[index]; }

const KS_FONT& KS_standard_grid::GetKsFont(int kind) { return getKsFont(textElemTable()[getTextElemIndex(kind)].font); }

vcl::TFont* KS_standard_grid::getGrayedFont() { return getKsFont(textElemTable()[18].font).font; }

// ---- The walk

void KS_standard_grid::Paint()
{
    if (!m_canRepaint)
        return;
    if (!m_viewValid) {
        UpdateView();
        ValidateRect(Handle(), nullptr); // what measuring invalidated is painted now
    }
    // Tested only after the view check, so UpdateView has run even when drawing is suppressed.
    if (PaintingSuppressed)
        return;
    customPaint();
}

void KS_standard_grid::customPaint()
{
    vcl::TGridDrawInfo info;
    CalcDrawInfo(info);
    const vcl::TGridAxisDrawInfo& h = info.Horz;
    const vcl::TGridAxisDrawInfo& v = info.Vert;
    HDC dc = Canvas().Handle();
    const CellPainter paint = [this](int col, int row, const RECT& rect, TGridDrawState state) {
        drawCell(col, row, state, rect);
    };
    const SIZE box{1, 1};
    walkCells(dc, info, 0, 0, 0, 0, h.FixedBoundary, v.FixedBoundary, gdFixed, box, paint);
    walkCells(dc, info, LeftCol(), 0, h.FixedBoundary, 0, h.GridBoundary, v.FixedBoundary, gdFixed, box, paint);
    walkCells(dc, info, 0, TopRow(), 0, v.FixedBoundary, h.FixedBoundary, v.GridBoundary, gdFixed, box, paint);
    walkCells(dc, info, LeftCol(), TopRow(), h.FixedBoundary, v.FixedBoundary, h.GridBoundary, v.GridBoundary, 0, box,
              paint);
    const vcl::TColor background = Colors.color(KS_Colors::Background);
    // What lies past the last cell is filled directly. With columns ending at 300 and rows at 200
    // in a 400 by 250 window, the first fill covers x 300 to 400 down to y 200, and the second
    // covers the full width from y 200 to 250, so the two do not overlap.
    if (h.GridBoundary < h.GridExtent)
        fillSolidRectDC(dc, RECT{h.GridBoundary, 0, h.GridExtent, v.GridBoundary}, background);
    if (v.GridBoundary < v.GridExtent)
        fillSolidRectDC(dc, RECT{0, v.GridBoundary, h.GridExtent, v.GridExtent}, background);
}

void KS_standard_grid::drawCell(int col, int row, TGridDrawState state, const RECT& rect)
{
    if (!getCellData(col, row, false, state, rect))
        return;
    // The owner may have widened the cell (a row message spans the row).
    const int w = m_cellRect.right;
    const int h = m_cellRect.bottom;
    // The bitmap only grows here, so it can be larger than the cell and hold older pixels outside
    // it. The extra pixel each way is for the grid lines: an 80 by 20 cell needs 81 by 21.
    if (s_bitmap->Width() < w + 1 || s_bitmap->Height() < h + 1)
        s_bitmap->setSize(std::max(s_bitmap->Width(), w + 1), std::max(s_bitmap->Height(), h + 1));
    // The order matters, as each step draws over the one before: the background covers what the
    // previous cell left, and the frame goes over text that runs past the edge.
    if (m_cell.hasDrawParts(gdpBackground))
        drawCellBackground();
    if (m_cell.hasDrawParts(gdpText))
        drawCellText();
    drawCellFrame();
    if (m_cell.hasFlags(gcfCheckbox))
        drawCellCheckbox();
    finishCellDrawing();
    // The target is m_cell.rect and not the rect passed in, because setRowMessage, for one, moves
    // the left edge to 0.
    BitBlt(Canvas().Handle(), m_cell.rect.left, m_cell.rect.top, w + 1, h + 1, offscreenCanvas().Handle(), 0, 0,
           SRCCOPY);
}

// ---- The steps

void KS_standard_grid::drawCellBackground()
{
    vcl::TCanvas& canvas = offscreenCanvas();
    // A handler that clears defaultDrawing takes over the whole face and has to cover m_cellRect
    // itself, as the bitmap can still show a cell drawn before.
    if (OnCellDrawBackground) {
        bool defaultDrawing = true;
        OnCellDrawBackground(this, canvas, m_cellRect, m_cell, defaultDrawing);
        if (!defaultDrawing)
            return;
    }
    DrawCellBackGround(canvas, m_cellRect, m_cell);
}

void KS_standard_grid::DrawCellBackGround(vcl::TCanvas& canvas, const RECT& rect, const GridCellData& cell)
{
    auto colour = [this](int index) { return Colors.color(index); };
    // The first match wins, so a cell that is both selected and focused gets the focus gradient.
    // Kinds 1 to 3 use the header gradient, upside down for kind 2, unless a background override
    // is set; then they are filled in one colour like other cells.
    if (cell.hasFlags(gcfFocused))
        drawGlassGradient(canvas, rect, colour(KS_Colors::FocusGradientHi), colour(KS_Colors::FocusGradientMid),
                          colour(KS_Colors::FocusGradientLo));
    else if (cell.hasFlags(gcfSelected))
        drawGlassGradient(canvas, rect, colour(KS_Colors::SelGradientHi), colour(KS_Colors::SelGradientMid),
                          colour(KS_Colors::SelGradientLo));
    else if (cell.hasFlags(gcfHighlighted))
        DrawGlassCellBackground(canvas, rect, cell.textElem.background);
    else if (cell.kind >= 1 && cell.kind <= 3 && cell.backgroundOverride == clNotSet)
        drawVertGradient(canvas.Handle(), rect, cell.kind == 2 ? m_headerBottom : m_headerTop,
                         cell.kind == 2 ? m_headerTop : m_headerBottom);
    else
        fillSolidRect(canvas, rect, cell.textElem.background);
}

void KS_standard_grid::DrawGlassCellBackground(vcl::TCanvas& canvas, const RECT& rect, vcl::TColor colour)
{
    drawGlassGradient(canvas, rect, mixColors(Colors.color(KS_Colors::FocusGradientHi), colour, 25),
                      mixColors(Colors.color(KS_Colors::FocusGradientMid), colour, 25),
                      mixColors(Colors.color(KS_Colors::FocusGradientLo), colour, 25));
}

POINT KS_standard_grid::sortArrowPosition(const RECT& cell, int textWidth, UINT format, SORT_COL_TYPE type)
{
    int x;
    // For a cell 100 wide from 0, 20 high, with text 40 wide, x is 76 when centred ((40 + 100) / 2
    // + 6), 48 when right-aligned and 46 otherwise. DT_LEFT is 0 and cannot be tested as a bit, so
    // it falls to the last branch. y is 7, or 8 for sctUp.
    if (format & DT_CENTER)
        x = (textWidth + cell.left + cell.right) / 2 + 6;
    else if (format & DT_RIGHT)
        x = cell.right - textWidth - 12;
    else
        x = textWidth + cell.left + 6;
    const int y = (cell.top + cell.bottom - 6) / 2 + (type == sctUp ? 1 : 0);
    // Long text would push the arrow out of the cell; with a right edge of 100 it starts at 92 at
    // the latest, and its 7 pixels still fit.
    return POINT{std::min(x, static_cast<int>(cell.right) - 8), y};
}

void KS_standard_grid::drawSortArrow()
{
    vcl::TCanvas& canvas = offscreenCanvas();
    const POINT at = sortArrowPosition(m_cellRect, canvas.TextWidth(m_cell.text),
                                       static_cast<UINT>(m_cell.textFormat), m_sortColType);
    HBITMAP arrow = sortArrow(m_sortColType == sctUp);
    const LPARAM image = reinterpret_cast<LPARAM>(arrow);
    DrawStateW(canvas.Handle(), nullptr, nullptr, image, 0, at.x, at.y, 7, 8, DST_BITMAP | DSS_DISABLED);
    DrawStateW(canvas.Handle(), nullptr, nullptr, image, 0, at.x, at.y, 7, 8, DST_BITMAP | DSS_MONO);
}

void KS_standard_grid::drawCellText()
{
    // Drawn before the empty-text test, so a sorted column without a caption still shows its
    // arrow.
    if (m_cell.kind == gctHeader && m_cell.column == m_sortColNumber)
        drawSortArrow();
    if (m_cell.text.empty() && m_cell.secondText.empty())
        return;
    if (OnCellTextRect)
        OnCellTextRect(this, m_textRect, m_cell);
    vcl::TCanvas& canvas = offscreenCanvas();
    UINT format = static_cast<UINT>(m_cell.textFormat);
    // Right-aligned text may run out of its rectangle instead of being clipped; drawCell's copy
    // still limits what reaches the screen.
    if (format & DT_RIGHT)
        format |= DT_NOCLIP;
    int height = 0;
    if (!m_cell.text.empty())
        height = drawTextInCell(canvas.fontHandle(), getKsFont(m_cell.textElem.font).aveCharWidth, m_cell.textColor(),
                                format, m_cell.text, m_textRect);
    // The second text starts below the first by the height just drawn, or at the top when the
    // first is empty. If getGrayedFont gives null, the font already on the canvas stays in use.
    if (!m_cell.secondText.empty()) {
        m_textRect.top += height;
        const TEXT_ELEM& grayed = textElemTable()[18];
        if (const vcl::TFont* font = getGrayedFont())
            canvas.Font.Assign(*font);
        drawTextInCell(canvas.fontHandle(), getKsFont(grayed.font).aveCharWidth, grayed.textColor, format,
                       m_cell.secondText, m_textRect);
    }
}

void KS_standard_grid::drawCellFrame()
{
    const int w = m_cellRect.right;
    const int h = m_cellRect.bottom;
    if (w == 0 || h == 0)
        return;
    vcl::TCanvas& canvas = offscreenCanvas();
    if (m_cell.kind >= 1 && m_cell.kind <= 3) {
        RECT frame{0, 0, w + 1, h + 1};
        vcl::Frame3D(canvas, frame, m_cell.frameColor(Colors.color(KS_Colors::HeaderBorderHi)),
                     m_cell.frameColor(Colors.color(KS_Colors::HeaderBorderLo)), 1);
        return;
    }
    const vcl::TColor line = m_cell.frameColor(Colors.color(KS_Colors::LineColor));
    // The lines lie just outside the cell, at y = h and x = w, which is why the bitmap and the
    // copy are one pixel larger. The bottom line is w + 1 long to include the corner.
    if (m_cell.hasDrawParts(gdpBottomLine))
        drawHorzLine(canvas, 0, h, line, w + 1);
    if (m_cell.hasDrawParts(gdpRightLine))
        drawVertLine(canvas, w, 0, line, h);
}

void KS_standard_grid::drawSelectedCellFrame()
{
    vcl::TCanvas& canvas = offscreenCanvas();
    const int w = m_cellRect.right;
    const int h = m_cellRect.bottom;
    const vcl::TColor colour = Colors.color(KS_Colors::FocusedBorder);
    if (m_cell.hasDrawParts(gdpBottomLine)) {
        drawHorzLine(canvas, 0, h, colour, w + 1);
        drawHorzLine(canvas, 0, -1, colour, w + 1);
    }
    if (m_cell.hasDrawParts(gdpRightLine)) {
        drawVertLine(canvas, w, 0, colour, h);
        drawVertLine(canvas, -1, 0, colour, h);
    }
}

namespace {

// The system's check box in a 13-pixel square, in the visual style when one
// is active, as a classic frame control otherwise.
void drawSystemCheckbox(HWND window, HDC dc, int x, int y, uint8_t checkState, bool enabled)
{
    RECT box{x, y, x + 13, y + 13};
    if (HTHEME theme = OpenThemeData(window, L"BUTTON")) {
        const int states[3] = {CBS_UNCHECKEDNORMAL, CBS_CHECKEDNORMAL, CBS_MIXEDNORMAL};
        // Each check state has its disabled form three places after the normal one, so the
        // distance for the unchecked box serves all: CBS_CHECKEDNORMAL 5 becomes
        // CBS_CHECKEDDISABLED 8. checkState must be 0 to 2, which drawCellCheckbox ensures.
        const int state = states[checkState] + (enabled ? 0 : CBS_UNCHECKEDDISABLED - CBS_UNCHECKEDNORMAL);
        const HRESULT drawn = DrawThemeBackground(theme, dc, BP_CHECKBOX, state, &box, nullptr);
        CloseThemeData(theme);
        if (SUCCEEDED(drawn))
            return;
    }
    UINT flags = DFCS_BUTTONCHECK | (checkState ? DFCS_CHECKED : 0) | (enabled ? 0 : DFCS_INACTIVE);
    if (checkState == 2)
        flags |= DFCS_BUTTON3STATE;
    DrawFrameControl(dc, &box, DFC_BUTTON, flags);
}

} // namespace

void KS_standard_grid::drawCellCheckbox()
{
    vcl::TImageList* images = CheckboxImages.images;
    const int width = images ? images->Width : 16;
    const int height = images ? images->Height : 16;
    // In an 80 by 20 cell without an image list the 16-pixel square starts at (32, 2), and the
    // 13-pixel system box is set one pixel further in, at (33, 3).
    const int x = (m_cellRect.left + m_cellRect.right - width) / 2;
    const int y = (m_cellRect.top + m_cellRect.bottom - height) / 2;
    vcl::TCanvas& canvas = offscreenCanvas();
    if (OnDrawCheckbox) {
        bool defaultDrawing = true;
        OnDrawCheckbox(this, canvas, x, y, m_cell, defaultDrawing);
        if (!defaultDrawing)
            return;
    }
    if (m_cell.checkState > 2)
        return;
    if (!images)
        return drawSystemCheckbox(HandleAllocated() ? Handle() : nullptr, canvas.Handle(), x + 1, y + 1,
                                  m_cell.checkState, m_cell.checkEnabled);
    const int indexes[3] = {CheckboxImages.unchecked, CheckboxImages.checked, CheckboxImages.thirdState};
    const int index = indexes[m_cell.checkState];
    if (index >= 0 && index < images->Count())
        images->Draw(canvas, x, y, index, m_cell.checkEnabled);
}

void KS_standard_grid::finishCellDrawing()
{
    if (m_useChecks && m_cell.column == 0 && getChecks(m_cell.row) && (UseChecksOptions & ucDrawCheck))
        DrawCheckSymbol(m_cell.textElem, m_cellRect);
    // The last of the steps, so the owner can draw over the finished cell, frame and check box
    // included.
    if (OnCellFinish)
        OnCellFinish(this, offscreenCanvas(), m_cellRect, m_cell);
}

void KS_standard_grid::DrawCellText(vcl::TCanvas& canvas, const std::wstring& text, UINT format,
                                    const TEXT_ELEM& element, const RECT& rect)
{
    if (text.empty())
        return;
    // A null font leaves the canvas font as it is; otherwise the new font stays on the canvas
    // after the call.
    const KS_FONT& font = getKsFont(element.font);
    if (font.font)
        canvas.Font.Assign(*font.font);
    drawTextInCell(canvas.fontHandle(), font.aveCharWidth, element.textColor, format, text, rect);
}

void KS_standard_grid::drawSymbol(const std::wstring& symbol, const TEXT_ELEM& element, const RECT& rect)
{
    DrawCellText(offscreenCanvas(), symbol, 0, element, rect);
}

void KS_standard_grid::DrawSumSymbol(const TEXT_ELEM& element, const RECT& rect) { drawSymbol(L"\u2211", element, rect); }

void KS_standard_grid::DrawCheckSymbol(const TEXT_ELEM& element, const RECT& rect)
{
    drawSymbol(L"\u221A", element, rect);
}
