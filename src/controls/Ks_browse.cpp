/*
 * Shows 8-bit report lines in a string grid whose columns act as steps of horizontal scrolling. A
 * line's text is kept in cell column 0 and its box-drawing characters in column 1, and a row is
 * painted from there as one long strip. Lines arrive through GetTextLine, either all at once in
 * fill or, after prepare, when DrawCell meets a row still marked unread in Objects(0, row). Both
 * ways end in add_line, which splits the line, stores it and widens the columns; adding row 0
 * starts the column layout afresh.
 */
#include "controls/Ks_browse.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr UINT kGraphicsCodePage = 1250; // the table below is in its terms
const char* const kNoData = "Brak funkcji danych !";

struct HalfLine {
    BrowseEdge edge;
    int type;
};

struct GraphicsDrawing {
    wchar_t code;
    std::vector<HalfLine> lines;
    int block = -1; // DRAW_RECT_type, or -1
};

// V stands for the top and the bottom half with the same type.
const std::vector<GraphicsDrawing>& drawings()
{
    using E = BrowseEdge;
    const auto V = [](int t) { return std::vector<HalfLine>{{E::edgeTop, t}, {E::edgeBottom, t}}; };
    const auto join = [](std::vector<HalfLine> a, const std::vector<HalfLine>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const E L = edgeLeft, R = edgeRight, T = edgeTop, B = edgeBottom;
    // The codes are those of the graphics after conversion to wide characters. Entry 196, with {L,
    // 1} and {R, 1}, gives two half-lines that meet in the middle and so form one unbroken
    // horizontal line. The table is static, so the pointers drawingOf returns stay valid.
    static const std::vector<GraphicsDrawing> table = {
        {322, V(4)},
        {238, V(4)},
        {180, join({{L, 1}}, V(4))},
        {181, join({{L, 6}}, V(4))},
        {182, join({{L, 0}}, V(16))},
        {184, {{L, 10}, {B, 3}}},
        {261, {{L, 6}, {T, 15}, {B, 17}}},
        {351, V(16)},
        {187, {{L, 11}, {B, 17}}},
        {317, {{L, 9}, {T, 15}}},
        {733, {{L, 2}, {T, 16}}},
        {318, {{L, 10}, {T, 5}}},
        {380, {{L, 1}, {B, 4}}},
        {233, {{L, 1}, {B, 4}}},
        {340, {{R, 1}, {T, 4}}},
        {193, {{L, 1}, {R, 1}, {T, 4}}},
        {194, {{L, 1}, {R, 1}, {B, 4}}},
        {258, join({{R, 1}}, V(4))},
        {196, {{L, 1}, {R, 1}}},
        {313, join({{L, 1}, {R, 1}}, V(4))},
        {262, join({{R, 8}}, V(4))},
        {199, join({{R, 2}}, V(16))},
        {268, {{R, 11}, {T, 17}}},
        {201, {{R, 9}, {B, 15}}},
        {280, {{L, 9}, {R, 11}, {T, 12}}},
        {203, {{L, 11}, {R, 9}, {B, 14}}},
        {282, {{R, 8}, {T, 17}, {B, 15}}},
        {205, {{L, 10}, {R, 10}}},
        {206, {{L, 6}, {R, 8}, {T, 12}, {B, 14}}},
        {270, {{L, 10}, {R, 10}, {T, 3}}},
        {272, {{L, 1}, {R, 1}, {T, 16}}},
        {323, {{L, 10}, {R, 10}, {B, 5}}},
        {327, {{L, 1}, {R, 1}, {B, 16}}},
        {211, {{R, 0}, {T, 16}}},
        {212, {{R, 10}, {T, 5}}},
        {336, {{R, 10}, {B, 3}}},
        {214, {{R, 0}, {B, 16}}},
        {215, join({{L, 0}, {R, 2}}, V(16))},
        {344, {{L, 10}, {R, 10}, {T, 3}, {B, 5}}},
        {366, {{L, 1}, {T, 4}}},
        {218, {{R, 1}, {B, 4}}},
        {368, {}, drWhole},
        {221, {}, drLeft},
    };
    return table;
}

// Null for a character without a drawing, such as the spaces splitGraphics leaves; draw_graphics
// passes over those.
const GraphicsDrawing* drawingOf(wchar_t code)
{
    for (const GraphicsDrawing& d : drawings())
        if (d.code == code)
            return &d;
    return nullptr;
}

std::wstring toWide(const std::string& text, UINT codePage)
{
    if (text.empty())
        return {};
    // This call only measures. With an explicit length no terminating null is counted, so the
    // result is exactly n characters long; a failed conversion gives n = 0 and an empty string.
    const int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(std::max(0, n)), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

} // namespace

const std::string KS_browse::f_graphics = "\xDA\xC2\xBF\xC3\xC5\xB4\xC0\xC1\xD9\xB3\xC4\xC9\xCB\xBB\xCC\xCE\xB9\xC8\xCA"
                                          "\xBC\xBA\xCD\xD5\xD1\xB8\xC6\xD8\xB5\xD3\xD0\xBD\xC7\xD7\xB6\xD6\xD2\xB7"
                                          "\xD4\xCF\xBE\xDB\xDD";
const std::string KS_browse::s_graphics = "\xEE\xE9\xDA\xC2\xC3\xC5\xB4\xC0\xC1\xD9\xC4\xC9\xCB\xBB\xCC\xCE\xC8\xBC"
                                          "\xBA\xCD\xD5\xB8\xD8\xB5\xD0\xBD\xC7\xD7\xB6\xD6\xD2\xB7\xD4\xCF\xBE\xDB"
                                          "\xDD\xB2";
UINT KS_browse::textCodePage = CP_ACP;

// Types 0 to 5 are a single line, the rest a pair lying w to either side of the middle; 7 and 13
// give nothing. The type also sets where a line ends: w before the centre coordinate, on it or w
// after it, counted rightwards or downwards whichever edge the line starts from.
std::vector<std::pair<POINT, POINT>> halfLineSegments(const RECT& box, BrowseEdge edge, COOPERANT_type type, int w)
{
    std::vector<std::pair<POINT, POINT>> out;
    if (type < 0 || type > 17 || type == 7 || type == 13)
        return out;
    // Right and bottom are the box's last pixels, hence the + 1: a box from 0 to 7 has its centre
    // at 4.
    const int cx = (box.left + box.right + 1) / 2;
    const int cy = (box.top + box.bottom + 1) / 2;
    const bool horizontal = edge == edgeLeft || edge == edgeRight;
    const int start = edge == edgeLeft ? box.left : edge == edgeRight ? box.right : edge == edgeTop ? box.top : box.bottom;
    const int dir = (edge == edgeLeft || edge == edgeTop) ? 1 : -1;
    const int centre = horizontal ? cx : cy;
    const int across = horizontal ? cy : cx;
    const int steps[3] = {-w, 0, w};
    const auto add = [&](int at, int endOffset) {
        // LineTo leaves out its end pixel, so a one-pixel pen goes one step further to cover the
        // centre. From the left edge at 0 with the centre at 4 and no offset, the end is 5 and
        // pixels 0 to 4 are drawn.
        const int end = centre + endOffset + (w == 1 ? dir : 0);
        if (horizontal)
            out.push_back({POINT{start, at}, POINT{end, at}});
        else
            out.push_back({POINT{at, start}, POINT{at, end}});
    };
    if (type <= 5) {
        add(across, steps[type % 3]);
    } else if (type == 6 || type == 8 || type == 12 || type == 14) {
        const int end = (type == 6 || type == 12) ? -w : w;
        add(across - w, end);
        add(across + w, end);
    } else {
        // The two lines get opposite offsets, as the outer and inner line of a double corner need.
        // Type 9 gives k = 0: the line at across - w ends at -w, the one at across + w at +w.
        // Types 10 and 16 give k = 1 and end both at the centre.
        const int k = type <= 11 ? type - 9 : type - 15;
        add(across - w, steps[k]);
        add(across + w, steps[2 - k]);
    }
    return out;
}

RECT blockPart(const RECT& box, DRAW_RECT_type part)
{
    // Turns the inclusive box into the exclusive rectangle FillRect expects. Halves are rounded
    // down and share their boundary: a box 7 pixels wide splits into 3 on the left and 4 on the
    // right.
    const RECT whole{box.left, box.top, box.right + 1, box.bottom + 1};
    const int halfW = (whole.right - whole.left) / 2;
    const int halfH = (whole.bottom - whole.top) / 2;
    switch (part) {
    case drLeft:
        return RECT{whole.left, whole.top, whole.left + halfW, whole.bottom};
    case drRight:
        return RECT{whole.left + halfW, whole.top, whole.right, whole.bottom};
    case drUpper:
        return RECT{whole.left, whole.top, whole.right, whole.top + halfH};
    case drLower:
        return RECT{whole.left, whole.top + halfH, whole.right, whole.bottom};
    default:
        return whole;
    }
}

// Both strings keep the line's length, so an index still means the same column when text and
// graphics are painted over each other.
std::string splitGraphics(std::string& text, bool fullGraphics)
{
    const std::string& set = fullGraphics ? KS_browse::f_graphics : KS_browse::s_graphics;
    std::string graph = text;
    for (size_t i = 0; i < text.size(); ++i) {
        if (set.find(text[i]) != std::string::npos)
            text[i] = ' ';
        else
            graph[i] = ' ';
    }
    return graph;
}

// ---- The control

KS_browse::KS_browse(vcl::TComponent* owner) : vcl::TStringGrid(owner)
{
    setFixedRows(0);
    setFixedCols(0);
    // Without grid lines and with equal columns, column c starts at c * cellWidth, which the
    // drawing methods rely on.
    setGridLineWidth(0);
    setColCount(2);
    setRowCount(1);
    setDefaultDrawing(false);
    setOptions(vcl::goThumbTracking);
    m_blockBrush = CreateSolidBrush(vcl::colorToRgb(Font().Color()));
    set_default_dimentions();
    set_letters_dimentions();
}

KS_browse::~KS_browse()
{
    if (m_blockBrush)
        DeleteObject(m_blockBrush);
}

// Measures on the screen's device context, so the control needs no window yet.
SIZE KS_browse::textSize(const std::wstring& text) const
{
    SIZE size{};
    HDC dc = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, const_cast<vcl::TFont&>(Font()).Handle());
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size;
}

void KS_browse::set_default_dimentions()
{
    // Cells start out square. reset_cols_width may widen cellWidth later, but the row height stays
    // as set here.
    cellWidth = textSize(L"Wy").cy + 4;
    setDefaultRowHeight(cellWidth);
}

void KS_browse::set_letters_dimentions()
{
    const SIZE w = textSize(L"W");
    letterWidth = w.cx;
    letterHeight = w.cy;
    // One pixel for every 15 of letter height, rounded to the nearest and at least 1: a height of
    // 16 gives 1, a height of 23 gives 2.
    m_penWidth = std::max(1, (letterHeight + 7) / 15);
    if (Font().Style() & vcl::fsBold)
        m_penWidth *= 2;
}

void KS_browse::reset_rows_height()
{
    set_default_dimentions();
    for (int r = 0; r < RowCount(); ++r)
        setRowHeights(r, DefaultRowHeight());
}

// Only adds columns, so a short line never takes away the room a longer one needed. With
// fixedChars set, the width follows from the character count and row 0 alone decides it.
void KS_browse::reset_cols_width(const std::string& text, int row)
{
    int width = 0;
    if (fixedChars > 0) {
        if (row != 0)
            return;
        width = fixedChars * textSize(L"W").cx + 4;
    } else {
        width = textSize(toWide(text, textCodePage)).cx + 4;
    }
    int n = (width + cellWidth - 1) / cellWidth;
    if (ColCount() >= n)
        return;
    longestRow = row;
    // Beyond 20 columns the cells grow instead. A width of 1000 with 20-pixel cells would need 50
    // columns, so cellWidth becomes 50 and n becomes 20.
    if (n > 20) {
        cellWidth = (width + 19) / 20;
        n = (width + cellWidth - 1) / cellWidth;
    }
    setColCount(n);
    for (int c = 0; c < n; ++c)
        setColWidths(c, cellWidth);
}

void KS_browse::clear()
{
    setRowCount(1);
    setColCount(2);
    setCells(0, 0, L"");
    setCells(1, 0, L"");
    setObjects(0, 0, nullptr);
    longestRow = 0;
}

void KS_browse::add_line(std::string text, int row)
{
    if (row == 0) {
        set_default_dimentions();
        setColCount(2);
        longestRow = 0;
    }
    if (row >= RowCount())
        setRowCount(row + 1);
    // Measured before the split, while the line still holds its graphics characters.
    if (fixedChars == 0 || row == 0)
        reset_cols_width(text, row);
    std::string graph;
    if (DrawFrames)
        graph = splitGraphics(text, FullGrahics);
    if (ChangeText)
        ChangeText(this, row, text, graph);
    if (DrawFrames)
        setCells(1, row, toWide(graph, kGraphicsCodePage));
    setCells(0, row, toWide(text, textCodePage));
    // ChangeText may have lengthened either part, so both are measured again.
    if (fixedChars == 0) {
        reset_cols_width(text, row);
        reset_cols_width(graph, row);
    }
}

// Marks the rows unread and leaves the reading to read_line_data, which passes userData to the
// event. The width comes from chars, since there are no lines to measure yet.
void KS_browse::prepare(void* param, int chars, int rows)
{
    clear();
    fixedChars = chars;
    userData = param;
    setRowCount(std::max(1, rows));
    if (GetTextLine) {
        // The mark can be any non-null pointer: unread() only compares it with null.
        for (int r = 0; r < RowCount(); ++r)
            setObjects(0, r, reinterpret_cast<void*>(1));
        reset_cols_width(std::string(), 0);
    } else {
        add_line(kNoData, 0);
    }
}

// With rows at 0 or below, lines are read until the event returns false; otherwise rows is the
// upper limit.
void KS_browse::fill(void* param, int rows)
{
    clear();
    fixedChars = 0;
    userData = param;
    if (rows > 0)
        setRowCount(rows);
    if (!GetTextLine) {
        add_line(kNoData, 0);
        return;
    }
    int row = 0;
    for (; rows <= 0 || row < rows; ++row) {
        std::string text;
        if (!GetTextLine(this, row, text, param))
            break;
        if (row >= RowCount())
            setRowCount(row + 1);
        add_line(text, row);
    }
    // Drops rows set up in advance that got no line: 10 asked for and 4 delivered leaves 4. One
    // row stays even when there are no lines.
    setRowCount(std::max(1, row));
}

void KS_browse::read_line_data(int row)
{
    if (!unread(row))
        return;
    // The mark is cleared before the event runs, so a repaint during the event does not read the
    // row again. A refused read leaves a blank line and is not retried.
    setObjects(0, row, nullptr);
    std::string text;
    if (!GetTextLine || !GetTextLine(this, row, text, userData))
        text.clear();
    add_line(text, row);
}

int KS_browse::get_some_cols_width(int from, int to) const
{
    int sum = 0;
    for (int c = from; c < to; ++c)
        sum += ColWidths(c) + GridLineWidth();
    return sum;
}

void KS_browse::set_font(const vcl::TFont& font)
{
    Font().Assign(font);
    Canvas().Font.Assign(font);
    set_letters_dimentions();
    reset_rows_height();
    // The row that last widened the columns stands for all the others here. Its cell is converted
    // back because reset_cols_width takes 8-bit text.
    const std::wstring longest = Cells(0, longestRow);
    std::string narrow;
    const int n = WideCharToMultiByte(textCodePage, 0, longest.c_str(), static_cast<int>(longest.size()), nullptr,
                                      0, nullptr, nullptr);
    narrow.resize(static_cast<size_t>(std::max(0, n)));
    WideCharToMultiByte(textCodePage, 0, longest.c_str(), static_cast<int>(longest.size()), narrow.data(), n,
                        nullptr, nullptr);
    reset_cols_width(narrow, longestRow);
}

void KS_browse::WndProc(vcl::TMessage& message)
{
    vcl::TStringGrid::WndProc(message);
    // The constructor measured with the font of that moment; the sizes are taken again with the
    // one in use when the window is created.
    if (message.Msg == WM_CREATE)
        set_font(Font());
}

void KS_browse::set_color(int index, vcl::TColor colour)
{
    if (index < NormFrgr || index > ActvBkgr)
        return;
    m_colors[index] = colour;
    Update();
}

void KS_browse::Update()
{
    const bool focused = Focused();
    const vcl::TColor t = m_colors[focused ? ActvFrgr : NormFrgr];
    const vcl::TColor b = m_colors[focused ? ActvBkgr : NormBkgr];
    vcl::TCanvas& canvas = Canvas();
    // Nothing is repainted when the colours already match, as when focus moves between equal
    // colour pairs.
    if (Color() == b && canvas.Brush.Color() == b && Font().Color() == t && canvas.Font.Color() == t)
        return;
    if (b != Color() || b != canvas.Brush.Color()) {
        setColor(b);
        canvas.Brush.setColor(b);
    }
    if (t != Font().Color() || t != canvas.Font.Color()) {
        Font().setColor(t);
        canvas.Font.Assign(Font());
        canvas.Pen.setColor(t);
        // A GDI brush cannot change its colour, so the one for blocks is replaced along with the
        // text colour.
        if (m_blockBrush)
            DeleteObject(m_blockBrush);
        m_blockBrush = CreateSolidBrush(vcl::colorToRgb(t));
    }
    invalidate();
}

void KS_browse::DoEnter()
{
    Update();
    vcl::TStringGrid::DoEnter();
}

void KS_browse::DoExit()
{
    Update();
    vcl::TStringGrid::DoExit();
}

// The first cell drawn in a row paints everything from itself to the right edge, and the
// neighbours that follow are skipped. With LeftCol 0, cell 0 paints and stores 1 as the next
// column; cell 1 matches that, is skipped and stores 2.
void KS_browse::DrawCell(int col, int row, const RECT& rect, vcl::TGridDrawState)
{
    read_line_data(row);
    if (col == LeftCol())
        m_lastDrawCol = -1;
    const bool draw = row != m_lastDrawRow || col != m_lastDrawCol;
    m_lastDrawRow = row;
    m_lastDrawCol = col + 1;
    // Rounded up to count a partly visible column: 205 pixels of 20-pixel cells make 11. After the
    // last one the memory is reset, so that the next pass over the same row paints again.
    const int visible = cellWidth > 0 ? (ClientWidth() + cellWidth - 1) / cellWidth : 0;
    if (m_lastDrawCol == LeftCol() + visible)
        m_lastDrawCol = -1;
    if (!draw)
        return;
    const RECT rowRect{rect.left, rect.top, ClientWidth(), rect.bottom};
    prepare_draw(std::string(), rowRect, row, col);
    draw_text(Cells(0, row), rowRect, row, col);
    if (DrawFrames)
        draw_graphics(Cells(1, row), col, rowRect);
}

void KS_browse::prepare_draw(const std::string&, const RECT& rect, int, int)
{
    Canvas().Brush.setColor(Color());
    Canvas().FillRect(rect);
}

void KS_browse::draw_text(const std::wstring& text, const RECT& rect, int, int col)
{
    HDC dc = Canvas().Handle();
    Canvas().Font.Assign(Font());
    const HGDIOBJ oldFont = SelectObject(dc, Font().Handle());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, vcl::colorToRgb(Font().Color()));
    // The line starts where column 0 would lie and clipping cuts off what is scrolled out: column
    // 3 at x = 0 with 20-pixel cells puts the text at -58.
    ExtTextOutW(dc, rect.left - col * cellWidth + 2, rect.top + 2, ETO_CLIPPED, &rect, text.c_str(),
                static_cast<UINT>(text.size()), nullptr);
    SelectObject(dc, oldFont);
}

void KS_browse::draw_graphics(const std::wstring& graph, int col, const RECT& rowRect)
{
    HDC dc = Canvas().Handle();
    HPEN pen = CreatePen(PS_SOLID, m_penWidth, vcl::colorToRgb(Font().Color()));
    const HGDIOBJ oldPen = SelectObject(dc, pen);
    SetROP2(dc, R2_COPYPEN);
    for (size_t i = 0; i < graph.size(); ++i) {
        const GraphicsDrawing* d = drawingOf(graph[i]);
        if (!d)
            continue;
        RECT box;
        // Characters are placed by the width of "W", so the graphics line up with the text only in
        // a fixed-pitch font. The box is letterHeight + 4 pixels high, like a default row, which
        // lets vertical lines join from row to row.
        box.left = rowRect.left + static_cast<int>(i) * letterWidth - col * cellWidth;
        box.right = box.left + letterWidth - 1;
        box.top = rowRect.top;
        box.bottom = box.top + letterHeight + 3;
        if (box.left > rowRect.right)
            break;
        for (const HalfLine& line : d->lines)
            draw_line(dc, box, line.edge, line.type);
        if (d->block >= 0)
            draw_rect(dc, box, static_cast<DRAW_RECT_type>(d->block));
    }
    // The pen must be out of the device context before it can be deleted.
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

void KS_browse::draw_line(HDC dc, const RECT& box, BrowseEdge from, COOPERANT_type type)
{
    for (const auto& [a, b] : halfLineSegments(box, from, type, m_penWidth)) {
        MoveToEx(dc, a.x, a.y, nullptr);
        LineTo(dc, b.x, b.y);
    }
}

void KS_browse::draw_rect(HDC dc, const RECT& box, DRAW_RECT_type part)
{
    const RECT r = blockPart(box, part);
    FillRect(dc, &r, m_blockBrush);
}

void KS_browse::KeyDown(WORD& key, vcl::TShiftState shift)
{
    // Keys scroll the view instead of moving a cell, so the current row first follows the top one.
    // In a VCL grid Ctrl with Up or Down scrolls by a line, while Ctrl with Page Up or Page Down
    // stays within the page, so it is added for the former and removed for the latter.
    setRow(TopRow());
    switch (key) {
    case VK_UP:
    case VK_DOWN:
        shift |= vcl::ssCtrl;
        break;
    case VK_PRIOR:
    case VK_NEXT:
        shift &= ~static_cast<vcl::TShiftState>(vcl::ssCtrl);
        break;
    case VK_RIGHT:
        key = 0;
        // Scrolls only while the columns from LeftCol on overrun the client area: 12 columns of 20
        // pixels with LeftCol 2 take 200, so a 180-pixel client scrolls and a 200-pixel one does
        // not.
        if ((ColCount() - LeftCol()) * cellWidth > ClientWidth()) {
            setLeftCol(LeftCol() + 1);
            setCol(LeftCol());
        }
        break;
    case VK_LEFT:
        key = 0;
        if (LeftCol() != 0) {
            setLeftCol(LeftCol() - 1);
            setCol(LeftCol());
        }
        break;
    default:
        break;
    }
    vcl::TStringGrid::KeyDown(key, shift);
}
