/*
 * Paints outlines, arrows, texts and the clearing entry onto a canvas, and judges which shapes are
 * worth keeping. Shape::paint picks the drawing by type; texts and the clearing entry override it.
 * Corners stay in the order they were dragged: bounds sorts them for boxes, but arrows read them
 * raw because the order gives their direction. A text's height is settled by fitToText, which
 * paint does not call.
 */
#include "gui/editor/Shapes.h"

#include <algorithm>
#include <cmath>

namespace {

dx::GpPen solidPen(vcl::TColor colour, float width) { return dx::GpPen{colour, width, dx::GpDash::solid, 255}; }

constexpr double kPi = 3.14159265358979323846;

// The head's outline is this wide whatever the arrow's width.
constexpr float kHeadOutline = 8.0f;

// The first corner is the tip; the others lie four widths away, 0.2 radians either side of theta,
// so theta must point from the tip back along the shaft.
void headTriangle(POINT (&corners)[3], int x, int y, double theta, float width)
{
    const double length = 4.0 * width;
    corners[0] = POINT{x, y};
    corners[1] = POINT{static_cast<LONG>(std::trunc(x + length * std::cos(theta + 0.2))),
                       static_cast<LONG>(std::trunc(y + length * std::sin(theta + 0.2)))};
    corners[2] = POINT{static_cast<LONG>(std::trunc(x + length * std::cos(theta - 0.2))),
                       static_cast<LONG>(std::trunc(y + length * std::sin(theta - 0.2)))};
}

void paintHead(dx::TdxGPCanvas& canvas, const POINT (&corners)[3], vcl::TColor colour)
{
    canvas.polygon({corners[0], corners[1], corners[2]}, colour, 255, solidPen(colour, kHeadOutline));
}

void paintArrow(dx::TdxGPCanvas& canvas, const Shape& arrow)
{
    const ArrowGeometry g = arrowGeometry(arrow);
    if (!g.visible)
        return;
    canvas.line(arrow.x1, arrow.y1, g.shaftEnd.x, g.shaftEnd.y, solidPen(arrow.colour, arrow.width));
    paintHead(canvas, g.head, arrow.colour);
    if (g.hasTail)
        paintHead(canvas, g.tail, arrow.colour);
}

} // namespace

Shape::Shape(int type, int x, int y) : type(type), x1(x), y1(y), x2(x + 1), y2(y + 1), width(4.0f) {}

void Shape::setSecondCorner(int x, int y)
{
    x2 = x;
    y2 = y;
}

RECT Shape::bounds() const
{
    return RECT{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

bool Shape::isValid() const { return type != shapeNone && x1 != -1 && y1 != -1; }

bool Shape::isTooSmall() const
{
    // A text is judged by its tool: its box may be a click, its text makes it.
    if (type == shapeText)
        return false;
    const RECT r = bounds();
    // Both sides must be small: a 2 by 2 drag goes, a 50 by 0 one stays.
    if (r.right - r.left <= 2 && r.bottom - r.top <= 2)
        return true;
    return (type == shapeArrow || type == shapeDoubleArrow) && !arrowGeometry(*this).visible;
}

void Shape::paint(dx::TdxGPCanvas& canvas) const
{
    if (isUnset())
        return;
    switch (type) {
    case shapeEllipse: canvas.ellipse(bounds(), solidPen(colour, width)); break;
    case shapeRectangle: canvas.rectangle(bounds(), solidPen(colour, width)); break;
    case shapeArrow:
    case shapeDoubleArrow: paintArrow(canvas, *this); break;
    default: break;
    }
}

ArrowGeometry arrowGeometry(const Shape& arrow)
{
    ArrowGeometry g;
    // A zero difference still gives the head a direction.
    double dx = arrow.x2 - arrow.x1;
    double dy = arrow.y2 - arrow.y1;
    if (std::fabs(dx) < 0.1)
        dx = 0.1;
    if (std::fabs(dy) < 0.1)
        dy = 0.1;
    // One side of 8 is enough: 7 by 7 is refused, 8 by 0 passes. Past this check len cannot be
    // zero, so it can be divided by.
    if (std::fabs(dx) < 8 && std::fabs(dy) < 8)
        return g;
    g.visible = true;

    const int idx = arrow.x2 - arrow.x1;
    const int idy = arrow.y2 - arrow.y1;
    const double len = std::sqrt(double(idx) * idx + double(idy) * idy);
    // The shaft stops three widths before the tip, inside the head: from (0,0) to (100,0) at width
    // 4 it ends at (88,0), while the head reaches back to x = 84.
    const double shaft = len - 3.0 * arrow.width;
    g.shaftEnd = POINT{static_cast<LONG>(std::trunc(arrow.x1 + shaft * idx / len)),
                       static_cast<LONG>(std::trunc(arrow.y1 + shaft * idy / len))};

    const double theta = std::atan2(dy, dx) + kPi;
    headTriangle(g.head, arrow.x2, arrow.y2, theta, arrow.width);
    if (arrow.type == shapeDoubleArrow) {
        g.hasTail = true;
        headTriangle(g.tail, arrow.x1, arrow.y1, theta + kPi, arrow.width);
    }
    return g;
}

TextShape::TextShape(int x, int y) : Shape(shapeText, x, y) {}

dx::GpFont TextShape::gpFont() const
{
    dx::GpFont f;
    f.name = font->Name();
    f.points = static_cast<float>(std::trunc(width));
    f.bold = (font->Style() & vcl::fsBold) != 0;
    f.italic = (font->Style() & vcl::fsItalic) != 0;
    return f;
}

void TextShape::paint(dx::TdxGPCanvas& canvas) const
{
    if (isUnset())
        return;
    font->setSize(static_cast<int>(std::trunc(width)));
    canvas.text(text, bounds(), gpFont(), colour, 255);
}

void TextShape::fitToText(dx::TdxGPCanvas& canvas)
{
    if (text.empty())
        return;
    // Sorting makes y2 the bottom edge, so growth goes down: a box dragged from (100,80) to
    // (40,50) becomes (40,50) to (100,80), and a needed height of 45 moves y2 to 95.
    const RECT r = bounds();
    x1 = r.left;
    y1 = r.top;
    x2 = r.right;
    y2 = r.bottom;
    const int needed = canvas.textHeight(text, x2 - x1, gpFont());
    if (needed > y2 - y1)
        y2 = y1 + needed;
}

// No isUnset check, as the corners of this entry start unset. preEdit is not owned and must
// outlive it.
void ClearShape::paint(dx::TdxGPCanvas& canvas) const
{
    canvas.clear();
    if (preEdit)
        canvas.drawPicture(*preEdit, RECT{0, 0, preEdit->width(), preEdit->height()}, 255);
}
