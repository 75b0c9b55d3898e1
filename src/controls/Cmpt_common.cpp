/*
 * Holds the controls' colour set and paints their headers, frames, gradients, tree lines, chart
 * marks and menu button, with helpers for sending keys and converting text. Colour arithmetic
 * first resolves its input through vcl::colorToRgb, so system colours and plain values mix freely.
 * Straight lines and frames are one-pixel fills that end in fillSolidRectDC, while tree lines use
 * dotted pens. Those pens and the expand sign live in one SharedDrawing, built on first use.
 * releaseSharedDrawingObjects frees them: handles fetched earlier are then dead, and the next
 * request builds new ones.
 */
#include "controls/Cmpt_common.h"

#include "base/Smp_tree.h"
#include "platform/vcl/Bitmap.h"

#include <algorithm>
#include <cmath>
#include <memory>

// ---- KS_Colors

namespace {

// Indexed like KS_Colors' own constants and like the names in publishedProperties, so the three
// must keep the same order. An entry is both the starting colour and the declared default of the
// published property.
const vcl::TColor g_defaultColours[KS_Colors::count] = {
    vcl::clBtnHighlight, vcl::clBtnShadow, vcl::clBtnFace, vcl::clBtnFace, 0xEBFDFF,         0x59DAFF,
    0xACECFF,            0xAAD9FF,         0x42AEFE,       0x6EBBFF,       0x0000FF,         vcl::clBtnShadow,
    vcl::clBtnShadow,    vcl::clBtnHighlight, vcl::clBtnShadow, vcl::clBtnFace};

} // namespace

KS_Colors::KS_Colors() { std::copy(std::begin(g_defaultColours), std::end(g_defaultColours), m_colors); }

// The index is not checked; it must lie in 0 to count - 1, as for setColor.
vcl::TColor KS_Colors::defaultColor(int index) { return g_defaultColours[index]; }

void KS_Colors::changed()
{
    if (OnChange)
        OnChange(*this);
}

// Notifies even when the new colour equals the old one, so a handler that sets a colour on the
// same object would call itself again.
void KS_Colors::setColor(int index, vcl::TColor colour)
{
    m_colors[index] = colour;
    changed();
}

// Copies the array directly instead of calling setColor, so a whole set costs one notification
// rather than sixteen. A source of another class, even a derived one, copies nothing, but the
// notification still goes out.
void KS_Colors::Assign(const vcl::TPersistent* source)
{
    if (vcl::isExactly<KS_Colors>(source))
        std::copy(std::begin(static_cast<const KS_Colors*>(source)->m_colors),
                  std::end(static_cast<const KS_Colors*>(source)->m_colors), m_colors);
    changed();
}

const vcl::PropertyList& KS_Colors::publishedProperties() const
{
    // Built once, on the first call, and shared by every KS_Colors; the accessors therefore take
    // the object as a parameter and capture only the index.
    static const vcl::PropertyList list = [] {
        static const char* const names[count] = {"BorderHi",       "BorderLo",        "GradientHi",       "GradientLo",
                                                 "SelGradientHi",  "SelGradientMid",  "SelGradientLo",    "FocusGradientHi",
                                                 "FocusGradientMid", "FocusGradientLo", "ErrorColor",     "LineColor",
                                                 "HeaderBorderLo", "HeaderBorderHi",  "FocusedBorder",    "Background"};
        // The order in which the properties are listed, not their indices: FocusedBorder (14)
        // comes right after FocusGradientLo (9). Each index from 0 to 15 must appear exactly once,
        // or a colour is lost or published twice.
        static const int order[count] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 14, 10, 11, 12, 13, 15};
        vcl::PropertyList properties;
        for (int index : order) {
            vcl::Property p;
            p.name = names[index];
            // The index is captured by value because the lambda outlives the loop variable.
            p.get = [index](const vcl::TPersistent& o) {
                return vcl::PropertyValue(int64_t{static_cast<const KS_Colors&>(o).color(index)});
            };
            p.set = [index](vcl::TPersistent& o, const vcl::PropertyValue& v) {
                static_cast<KS_Colors&>(o).setColor(index, static_cast<vcl::TColor>(std::get<int64_t>(v)));
            };
            properties.push_back(p.withDefault(g_defaultColours[index]));
        }
        return properties;
    }();
    return list;
}

// ---- Colour arithmetic

namespace {

int channel(uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

// Packs red into the lowest byte, as a COLORREF does: red 254, green 174, blue 66 give 0x42AEFE.
// The clamp lets callers pass sums outside 0 to 255 without one channel spilling into the next.
vcl::TColor fromChannels(int red, int green, int blue)
{
    auto clamp = [](int c) { return static_cast<uint32_t>(std::clamp(c, 0, 255)); };
    return static_cast<vcl::TColor>(clamp(red) | clamp(green) << 8 | clamp(blue) << 16);
}

// Rounds halves to even, as the platform's own rounding does.
int roundHalfEven(double value) { return static_cast<int>(std::nearbyint(value)); }

} // namespace

// Adds the same amount to each channel, each clamped on its own, so a large shift can change the
// hue: 250, 100, 0 shifted by 20 becomes 255, 120, 20.
vcl::TColor shiftColor(vcl::TColor colour, int32_t amount)
{
    const uint32_t rgb = vcl::colorToRgb(colour);
    return fromChannels(channel(rgb, 0) + amount, channel(rgb, 8) + amount, channel(rgb, 16) + amount);
}

// Moves each channel the given percentage of its way to 255, dropping fractions: 100 at 50 percent
// gains 155 * 50 / 100 = 77 and becomes 177. Zero changes nothing and 100 gives white.
vcl::TColor lightenColor(vcl::TColor colour, int32_t percent)
{
    const uint32_t rgb = vcl::colorToRgb(colour);
    auto lighten = [percent](int c) { return c + percent * (255 - c) / 100; };
    return fromChannels(lighten(channel(rgb, 0)), lighten(channel(rgb, 8)), lighten(channel(rgb, 16)));
}

// Averages the two colours channel by channel, rounding down, then adds delta: 255 and 0 with
// delta 10 give 127 + 10 = 137. Clamping comes last, in fromChannels.
vcl::TColor mixColors(vcl::TColor first, vcl::TColor second, int32_t delta)
{
    const uint32_t a = vcl::colorToRgb(first), b = vcl::colorToRgb(second);
    auto mix = [&](int shift) { return ((channel(a, shift) + channel(b, shift)) >> 1) + delta; };
    return fromChannels(mix(0), mix(8), mix(16));
}

void getHeaderGradientColors(const KS_Colors& colours, vcl::TColor& top, vcl::TColor& bottom)
{
    // Compares the stored values, not the resolved ones: a colour set explicitly to the same shade
    // as the button face still counts as chosen. Changing either end is enough to use both as they
    // are.
    if (colours.color(KS_Colors::GradientLo) != vcl::clBtnFace || colours.color(KS_Colors::GradientHi) != vcl::clBtnFace) {
        top = static_cast<vcl::TColor>(vcl::colorToRgb(colours.color(KS_Colors::GradientHi)));
        bottom = static_cast<vcl::TColor>(vcl::colorToRgb(colours.color(KS_Colors::GradientLo)));
        return;
    }
    const uint32_t face = vcl::colorToRgb(vcl::clBtnFace);
    const int r = channel(face, 0), g = channel(face, 8), b = channel(face, 16);
    const vcl::TColor f = static_cast<vcl::TColor>(face);
    // With both ends at the button face, the gradient is derived from the current system colour.
    // Near black there is no room to darken, so only the top is lightened; near white only the
    // bottom is darkened. A face of 240, 240, 240 runs from 240 to 200, and 200, 200, 200 runs
    // from 218 to 182.
    if (r <= 24 && g <= 24 && b <= 24) {
        top = shiftColor(f, 70);
        bottom = shiftColor(f, 0);
    } else if (r >= 226 && g >= 226 && b >= 226) {
        top = shiftColor(f, 0);
        bottom = shiftColor(f, -40);
    } else {
        top = shiftColor(f, 18);
        bottom = shiftColor(f, -18);
    }
}

// ---- Fills and lines

void fillSolidRectDC(HDC dc, const RECT& rect, vcl::TColor colour) { vcl::fillOpaque(dc, rect, vcl::colorToRgb(colour)); }

void fillSolidRect(vcl::TCanvas& canvas, const RECT& rect, vcl::TColor colour) { fillSolidRectDC(canvas.Handle(), rect, colour); }

void fillRectDC(HDC dc, int left, int top, int right, int bottom, vcl::TColor colour)
{
    fillSolidRectDC(dc, RECT{left, top, right, bottom}, colour);
}

// x2 is exclusive, as is y2 in drawVertLineDC. The line is a filled rectangle one pixel thick, so
// the pen selected in the DC plays no part.
void drawHorzLineDC(HDC dc, int x1, int y, vcl::TColor colour, int x2) { fillRectDC(dc, x1, y, x2, y + 1, colour); }

void drawVertLineDC(HDC dc, int x, int y1, vcl::TColor colour, int y2) { fillRectDC(dc, x, y1, x + 1, y2, colour); }

void drawHorzLine(vcl::TCanvas& canvas, int x1, int y, vcl::TColor colour, int x2)
{
    drawHorzLineDC(canvas.Handle(), x1, y, colour, x2);
}

void drawVertLine(vcl::TCanvas& canvas, int x, int y1, vcl::TColor colour, int y2)
{
    drawVertLineDC(canvas.Handle(), x, y1, colour, y2);
}

// The right and bottom edges of the rectangle are exclusive, so the frame lies wholly inside it:
// for 0, 0, 10, 10 the last lines are row 9 and column 9.
void drawRectFrameDC(HDC dc, const RECT& rect, vcl::TColor colour)
{
    drawHorzLineDC(dc, rect.left, rect.top, colour, rect.right);
    drawHorzLineDC(dc, rect.left, rect.bottom - 1, colour, rect.right);
    drawVertLineDC(dc, rect.left, rect.top, colour, rect.bottom);
    drawVertLineDC(dc, rect.right - 1, rect.top, colour, rect.bottom);
}

void drawBevelFrame(HDC dc, const RECT& rect, const KS_Colors& colours, bool raised)
{
    if (raised) {
        // The dark lines are drawn after the light ones, so they own the top right and bottom left
        // corner pixels; swapping the order changes those corners.
        const vcl::TColor hi = colours.color(KS_Colors::HeaderBorderHi), lo = colours.color(KS_Colors::HeaderBorderLo);
        drawHorzLineDC(dc, rect.left, rect.top, hi, rect.right);
        drawVertLineDC(dc, rect.left, rect.top, hi, rect.bottom);
        drawHorzLineDC(dc, rect.left, rect.bottom - 1, lo, rect.right);
        drawVertLineDC(dc, rect.right - 1, rect.top, lo, rect.bottom);
    } else {
        // A flat frame has only a bottom and a right line, so neighbouring cells are parted by one
        // line and not two.
        const vcl::TColor line = colours.color(KS_Colors::LineColor);
        drawHorzLineDC(dc, rect.left, rect.bottom - 1, line, rect.right + 1);
        drawVertLineDC(dc, rect.right - 1, rect.top, line, rect.bottom);
    }
}

// ---- Gradients

void drawVertGradient(HDC dc, const RECT& rect, vcl::TColor top, vcl::TColor bottom)
{
    const uint32_t a = vcl::colorToRgb(top), b = vcl::colorToRgb(bottom);
    // Equal colours need a single fill; comparing the resolved values also catches a system colour
    // paired with its plain equivalent.
    if (a == b) {
        fillSolidRectDC(dc, rect, top);
        return;
    }
    const int steps = 14;
    const int height = rect.bottom - rect.top;
    for (int e = 0; e <= steps; ++e) {
        auto band = [&](int shift) {
            return roundHalfEven(channel(a, shift) + e * (channel(b, shift) - channel(a, shift)) / double(steps));
        };
        // A band's bottom is computed by the same expression as the next band's top, so rounding
        // leaves neither gaps nor overlaps. With a height of 20, band 1 starts at 20 / 14 = 1.43,
        // rounded to 1, and ends at 40 / 14 = 2.86, rounded to 3.
        const int bandTop = rect.top + roundHalfEven(e * height / double(steps));
        const int bandBottom = std::min<int>(rect.top + roundHalfEven((e + 1) * height / double(steps)), rect.bottom);
        // In rectangles lower than 14 pixels several bands round to no height and are skipped.
        if (bandBottom > bandTop)
            fillRectDC(dc, rect.left, bandTop, rect.right, bandBottom, fromChannels(band(0), band(8), band(16)));
    }
}

// Both halves end in the bottom colour, so the shade jumps at the split from bottom back to
// middle; that edge makes the glass look. The split row belongs to the lower half.
void drawGlassGradient(vcl::TCanvas& canvas, const RECT& rect, vcl::TColor top, vcl::TColor middle, vcl::TColor bottom)
{
    const int split = (rect.top + rect.bottom) / 2;
    drawVertGradient(canvas.Handle(), RECT{rect.left, rect.top, rect.right, split}, top, bottom);
    drawVertGradient(canvas.Handle(), RECT{rect.left, split, rect.right, rect.bottom}, middle, bottom);
}

// ---- Shared GDI objects

namespace {

// Owns the GDI objects that all the controls share. The accessors hand out bare handles, which
// callers must not delete.
struct SharedDrawing {
    HPEN treeLine = nullptr;
    HPEN darkTreeLine = nullptr;
    HPEN chart = nullptr;
    vcl::TBitmap sign;

    SharedDrawing()
    {
        treeLine = dottedPen(0xC0C0C0);
        darkTreeLine = dottedPen(0x808080);
        chart = dottedPen(shiftColor(0x42AEFE, -10));
        sign.setSize(18, 9);
        vcl::TCanvas& canvas = sign.Canvas();
        canvas.Pen.setColor(0xC0C0C0);
        canvas.Brush.setColor(vcl::clWhite);
        canvas.Rectangle(RECT{0, 0, 9, 9});
        canvas.Rectangle(RECT{9, 0, 18, 9});
        canvas.Pen.setColor(0x808080);
        // The bitmap holds two 9 by 9 signs side by side. The first two bars cross into a plus at
        // x = 0, and the third alone makes a minus at x = 9; drawExpandSign relies on these
        // offsets.
        const POINT bars[][2] = {{{2, 4}, {7, 4}}, {{4, 2}, {4, 7}}, {{11, 4}, {16, 4}}};
        for (const auto& bar : bars) {
            canvas.MoveTo(bar[0].x, bar[0].y);
            canvas.LineTo(bar[1].x, bar[1].y);
        }
        canvas.Refresh();
    }
    // GDI does not delete a pen that is still selected into a DC, so users must put the old pen
    // back, as drawTreeLines does.
    ~SharedDrawing()
    {
        for (HPEN pen : {treeLine, darkTreeLine, chart})
            DeleteObject(pen);
    }

    static HPEN dottedPen(vcl::TColor colour)
    {
        const LOGBRUSH brush{BS_SOLID, vcl::colorToRgb(colour), 0};
        return ExtCreatePen(PS_GEOMETRIC | PS_DOT, 1, &brush, 0, nullptr);
    }
};

std::unique_ptr<SharedDrawing>& sharedSlot()
{
    static std::unique_ptr<SharedDrawing> shared;
    return shared;
}

// Rebuilds the objects after a release, so callers should fetch handles anew for each drawing
// instead of storing them.
SharedDrawing& shared()
{
    auto& slot = sharedSlot();
    if (!slot)
        slot = std::make_unique<SharedDrawing>();
    return *slot;
}

} // namespace

HPEN treeLinePen() { return shared().treeLine; }
HPEN darkTreeLinePen() { return shared().darkTreeLine; }
HPEN chartPen() { return shared().chart; }
HBITMAP expandSignBitmap() { return shared().sign.Handle(); }
void releaseSharedDrawingObjects() { sharedSlot().reset(); }

// ---- Trees, charts and the grid-menu button

void drawExpandSign(HDC dc, const RECT& rect, bool expanded)
{
    BitBlt(dc, rect.left, rect.top, 9, 9, shared().sign.Canvas().Handle(), expanded ? 9 : 0, 0, SRCCOPY);
}

// Distance from the left edge to a node's text: 10 pixels a level, plus 16, or 10 when the sign's
// allowance is left out. At depth 2 over base 0 that is 36 with it and 30 without. A node at the
// base depth that shows no sign, having no children or hidden ones, gets 0.
int treeIndent(const Smp_Node* node, int baseDepth, bool withSign)
{
    const int depth = node->depth;
    if (depth != baseDepth || (node->firstChild && !(node->flags & Smp_Node::ChildrenHidden)))
        return (depth - baseDepth) * 10 + 16 - (withSign ? 0 : 6);
    return 0;
}

// Accepts a zone wider than the sign itself: with an indent of 36, x from 19 to 35 hits, while the
// sign covers 23 to 31. Only depth and indent are tested, so a leaf below the base depth answers
// the same way; x is measured from the tree's left edge.
bool isOnExpandSign(const Smp_Node* node, int baseDepth, int x)
{
    const int right = treeIndent(node, baseDepth, true);
    return x > right - 18 && x < right;
}

namespace {

void line(HDC dc, int x1, int y1, int x2, int y2)
{
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

} // namespace

// Draws one row's share of the tree; the full picture appears only when adjoining rows are drawn
// with matching left and base depth. nextNode is the node in the row below, or null, and decides
// whether lines run on downwards.
void drawTreeLines(HDC dc, const Smp_Node* node, const Smp_Node* nextNode, bool dark, int yOffset, bool hideRootLines,
                   const Smp_Node* root, int left, int top, int /*right*/, int bottom)
{
    if (!node)
        return;
    SIZE text{0, 0};
    // Measured with the font selected in the DC, so the row's font must be selected before the
    // call for the lines to meet the middle of the text.
    GetTextExtentPoint32W(dc, L"Wy", 2, &text);
    const int midY = yOffset + top + text.cy / 2 + 2;
    const int baseDepth = root ? root->depth : 0;
    const int x = left + treeIndent(node, baseDepth, false);
    const bool hidden = hideRootLines && node == root;
    const bool deeper = node->depth > baseDepth;
    const Smp_Node* parent = node->parent;
    const bool lastChild = parent && parent->lastChild == node;
    HGDIOBJ oldPen = SelectObject(dc, dark ? darkTreeLinePen() : treeLinePen());

    if (!node->firstChild || (node->flags & Smp_Node::ChildrenHidden)) {
        if (!hidden && deeper) {
            // This line must end at x - 13, because the LineTo below starts from the current
            // position to draw the upward half for the last child shown.
            line(dc, x + 6, midY, x - 13, midY);
            if (!parent || (!lastChild && nextNode && nextNode->parent == parent))
                line(dc, x - 13, top, x - 13, bottom);
            else
                LineTo(dc, x - 13, top - 1);
        }
    } else {
        const RECT sign{x - 7, midY - 4, x + 2, midY + 5};
        drawExpandSign(dc, sign, node->isExpanded());
        line(dc, x + 7, midY, x + 1, midY);
        if (parent && !hidden && deeper) {
            // Ends at x - 13 for the same reason: for a last child the LineTo that follows turns
            // the corner upwards from here.
            line(dc, x - 9, midY, x - 13, midY);
            if (lastChild)
                LineTo(dc, x - 13, top - 1);
            else
                line(dc, x - 13, top, x - 13, bottom);
        }
        // Starts the children's vertical line beneath the sign. A child's x is 10 larger, so its
        // own line at x - 13 falls on this node's x - 3.
        if (node->isExpanded() && nextNode && nextNode->parent == node)
            line(dc, x - 3, sign.bottom, x - 3, bottom);
    }

    // Carries the lines of higher levels through this row. Each step goes up one level and 10
    // pixels left, and draws only if the branch below that ancestor has later siblings. At depth 3
    // over base 0, x is left + 40, the node's own line is at left + 27, and the loop covers left +
    // 17 and left + 7.
    int k = 2;
    const Smp_Node* below = parent;
    for (const Smp_Node* ancestor = parent ? parent->parent : nullptr; ancestor && ancestor->depth >= baseDepth;
         below = ancestor, ancestor = ancestor->parent, ++k) {
        if (ancestor->lastChild != below)
            line(dc, x - 3 - 10 * k, top, x - 3 - 10 * k, bottom);
    }
    SelectObject(dc, oldPen);
}

// Draws a filled triangle with its tip at x2, y2, pointing away from x1, y1. Its base lies size /
// 3 behind the tip and reaches size / 6 to either side: from 0, 0 to 100, 0 with size 12, the
// corners are 96, -2 and 96, 2. The DC's current pen and brush are used.
void drawArrowHead(HDC dc, int x1, int y1, int size, int x2, int y2)
{
    // Without a direction the length would be zero and the divisions below meaningless.
    if (x1 == x2 && y1 == y2)
        return;
    const double length = std::hypot(double(x1 - x2), double(y1 - y2));
    const double ux = size * (x1 - x2) / length, uy = size * (y1 - y2) / length;
    const POINT head[] = {{x2 + roundHalfEven((ux - uy / 2) / 3), y2 + roundHalfEven((uy + ux / 2) / 3)},
                          {x2, y2},
                          {x2 + roundHalfEven((ux + uy / 2) / 3), y2 + roundHalfEven((uy - ux / 2) / 3)}};
    Polygon(dc, head, 3);
}

void drawDiamond(HDC dc, int x, int y, int radius)
{
    const POINT corners[] = {{x - radius, y}, {x, y - radius}, {x + radius, y}, {x, y + radius}};
    Polygon(dc, corners, 4);
}

void drawGridMenuGlyph(vcl::TCanvas& canvas, const RECT& rect, int offset)
{
    // The offset shifts the whole glyph right and down; the button passes 1 while pressed so that
    // it seems to sink.
    const int cx = (rect.left + rect.right) / 2 + offset;
    const int cy = (rect.top + rect.bottom) / 2 + offset;
    canvas.Polyline({{cx - 2, cy + 3}, {cx - 5, cy + 3}, {cx - 5, cy - 4}, {cx + 3, cy - 4}, {cx + 3, cy + 1}});
    canvas.Polyline({{cx - 1, cy - 4}, {cx - 1, cy + 1}});
    canvas.Polyline({{cx - 5, cy - 2}, {cx + 3, cy - 2}});
    canvas.Polyline({{cx, cy + 2}, {cx + 4, cy + 2}, {cx + 2, cy + 4}, {cx + 1, cy + 3}, {cx + 3, cy + 3}});
}

// A pressed button swaps the ends of the gradient. The bevel comes last so that the fill cannot
// cover it, and the canvas pen is left light grey, not at its former colour.
void drawGridMenuButton(vcl::TCanvas& canvas, const RECT& rect, bool pressed, const KS_Colors& colours)
{
    const vcl::TColor hi = colours.color(KS_Colors::GradientHi), lo = colours.color(KS_Colors::GradientLo);
    drawVertGradient(canvas.Handle(), rect, pressed ? lo : hi, pressed ? hi : lo);
    canvas.Pen.setColor(vcl::clBlack);
    drawGridMenuGlyph(canvas, rect, pressed ? 1 : 0);
    drawBevelFrame(canvas.Handle(), rect, colours, true);
    canvas.Pen.setColor(0xC0C0C0);
}

// ---- Keys and text

void postKeyWithShift(vcl::TWinControl* control, UINT key, vcl::TShiftState shift)
{
    if (!control)
        return;
    BYTE saved[256];
    GetKeyboardState(saved);
    // Starts from all keys up, so modifiers the user really holds, and toggles such as Caps Lock,
    // do not leak into the simulated key.
    BYTE state[256] = {};
    const struct {
        vcl::TShiftState flag;
        int key;
    } held[] = {{vcl::ssShift, VK_SHIFT},   {vcl::ssAlt, VK_MENU},     {vcl::ssCtrl, VK_CONTROL},
                {vcl::ssLeft, VK_LBUTTON}, {vcl::ssRight, VK_RBUTTON}, {vcl::ssMiddle, VK_MBUTTON}};
    for (const auto& h : held)
        if (shift & h.flag)
            state[h.key] = 0x80;
    SetKeyboardState(state);
    const bool alt = (shift & vcl::ssAlt) != 0;
    // The scan code belongs in bits 16 to 23 and the Alt flag in bit 29; key-up adds bits 30 and
    // 31. A scan code of 0x1E gives 0x001E0000 down and 0xC01E0000 up.
    LPARAM lParam = static_cast<LPARAM>(MapVirtualKeyW(key, 0)) << 16;
    if (alt)
        lParam |= 0x20000000;
    HWND window = control->Handle();
    PostMessageW(window, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key, lParam);
    PostMessageW(window, alt ? WM_SYSKEYUP : WM_KEYUP, key, static_cast<LPARAM>(static_cast<uint32_t>(lParam) | 0xC0000000u));
    MSG message;
    // The queue must be drained before the saved state returns, or the handlers would see the real
    // modifiers. Other messages waiting for this thread are dispatched too, so callers must expect
    // unrelated handlers to run.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    SetKeyboardState(saved);
}

// Translates with the thread's current keyboard state, so Shift and Caps Lock count. The result is
// a code in the keyboard layout's ANSI code page, not converted to Unicode; keys without a
// character, and dead keys, give 0.
wchar_t charFromVirtualKey(UINT key)
{
    BYTE state[256];
    GetKeyboardState(state);
    WORD chars = 0;
    const int count = ToAscii(key, MapVirtualKeyW(key, 0), state, &chars, 0);
    if (count == 1)
        return static_cast<wchar_t>(chars & 0xFF);
    if (count == 2)
        return static_cast<wchar_t>(chars);
    return 0;
}

// Returns the bytes written without the terminator, which is always added when there is a buffer.
// A null source gives an empty string, and bytes not in the table are copied as they are.
size_t cp1250ToUtf8(const char* source, char* destination, size_t size)
{
    if (!destination || size == 0)
        return 0;
    // Each letter listed must lie below U+0800, since the encoding step writes exactly two bytes.
    static const struct {
        unsigned char byte;
        char16_t letter;
    } polish[] = {{0x8C, u'Ś'}, {0x8F, u'Ź'}, {0x9C, u'ś'}, {0x9F, u'ź'}, {0xA3, u'Ł'}, {0xA5, u'Ą'},
                  {0xAF, u'Ż'}, {0xB3, u'ł'}, {0xB9, u'ą'}, {0xBF, u'ż'}, {0xC6, u'Ć'}, {0xCA, u'Ę'},
                  {0xD1, u'Ń'}, {0xD3, u'Ó'}, {0xE6, u'ć'}, {0xEA, u'ę'}, {0xF1, u'ń'}, {0xF3, u'ó'}};
    size_t out = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(source); p && *p;) {
        char piece[2];
        size_t length = 1, consumed = 1;
        piece[0] = static_cast<char>(*p);
        // These bytes take their follower along unchanged, so it is not looked up in the table:
        // 0xC2 0xB3 stays as it is instead of 0xB3 becoming ł. The test of p[1] keeps the
        // terminator from being skipped.
        if ((*p == 0xC2 || *p == 0xCE) && p[1]) {
            piece[1] = static_cast<char>(p[1]);
            length = consumed = 2;
        } else {
            for (const auto& entry : polish)
                if (entry.byte == *p) {
                    // Splits the code into its upper bits and lower six: ł is U+0142, giving 0xC5
                    // and 0x82.
                    piece[0] = static_cast<char>(0xC0 | (entry.letter >> 6));
                    piece[1] = static_cast<char>(0x80 | (entry.letter & 0x3F));
                    length = 2;
                }
        }
        // Leaves room for the terminator and never cuts a two-byte letter in half: with size 4 and
        // two bytes written, a two-byte letter no longer fits and the text ends there.
        if (out + length >= size)
            break;
        std::copy(piece, piece + length, destination + out);
        out += length;
        p += consumed;
    }
    destination[out] = '\0';
    return out;
}
