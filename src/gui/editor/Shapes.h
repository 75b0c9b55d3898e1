// What the user draws over a snapshot: outlines, arrows, texts and the entry
// that clears back to the pre-edit picture. Coordinates are pixels of the
// snapshot image.
#pragma once

#include "platform/dx/Gp_canvas.h"
#include "platform/vcl/Colors.h"
#include "platform/vcl/Graphics.h"

#include <windows.h>

#include <memory>
#include <string>

enum ShapeType : int { shapeNone = 0, shapeEllipse = 1, shapeRectangle = 2, shapeText = 3, shapeArrow = 4, shapeDoubleArrow = 5 };

class Shape {
public:
    Shape() = default;
    // The second corner one pixel right of and below the first.
    Shape(int type, int x, int y);
    virtual ~Shape() = default;

    virtual void paint(dx::TdxGPCanvas& canvas) const;

    void setSecondCorner(int x, int y);
    RECT bounds() const;
    bool isValid() const;
    // A click without a drag, or an arrow too short to be drawn.
    bool isTooSmall() const;

    int type = shapeNone;
    int x1 = -1;
    int y1 = -1;
    int x2 = -1;
    int y2 = -1;
    vcl::TColor colour = vcl::clBlack;
    // The pen width in pixels; a text's point size.
    float width = 1.0f;

protected:
    // All of x1, x2 and y1 unset: nothing to paint.
    bool isUnset() const { return x1 == -1 && x2 == -1 && y1 == -1; }
};

// Where an arrow's parts go; nothing is drawn when not visible.
struct ArrowGeometry {
    bool visible = false;
    POINT shaftEnd{};
    POINT head[3]{};
    bool hasTail = false;
    POINT tail[3]{};
};

ArrowGeometry arrowGeometry(const Shape& arrow);

class TextShape : public Shape {
public:
    TextShape(int x, int y);

    void paint(dx::TdxGPCanvas& canvas) const override;
    // Grows the box downwards until the text fits its width; never shrinks
    // it and never changes its width.
    void fitToText(dx::TdxGPCanvas& canvas);

    std::wstring text;
    std::unique_ptr<vcl::TFont> font = std::make_unique<vcl::TFont>();

private:
    dx::GpFont gpFont() const;
};

// Wipes everything drawn before it back to the pre-edit picture.
class ClearShape : public Shape {
public:
    explicit ClearShape(const dx::GpPicture* preEdit) : preEdit(preEdit) {}

    void paint(dx::TdxGPCanvas& canvas) const override;

    const dx::GpPicture* preEdit = nullptr;
};
