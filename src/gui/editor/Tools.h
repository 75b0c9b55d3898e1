// The drawing tools of the snapshot editor: each turns a mouse drag (and,
// for texts, typed characters) into one shape.
#pragma once

#include "gui/editor/Shapes.h"

#include <memory>

class Tool {
public:
    Tool() = default;
    virtual ~Tool() = default;
    Tool(const Tool&) = delete;
    Tool& operator=(const Tool&) = delete;

    // A typed character; a key the tool used is set to 0.
    virtual void keyPress(wchar_t& key);
    virtual void paintInProgress(dx::TdxGPCanvas& canvas);
    virtual bool acceptsMouse() const { return true; }
    virtual bool isText() const { return false; }

    // Drops any shape in progress and begins a new one in the colour.
    void start(int x, int y, vcl::TColor colour);
    virtual void move(int x, int y) = 0;
    // The finished shape for the caller to own, or null: a shape that is not
    // valid or too small is dropped; a shape its tool does not yet give out
    // stays in progress.
    std::unique_ptr<Shape> finish(int x, int y);

    Shape* shape() const { return m_shape.get(); }
    bool done() const { return m_done; }
    bool active() const { return m_active; }

protected:
    virtual void begin(int x, int y) = 0;
    virtual std::unique_ptr<Shape> end(int x, int y) = 0;

    std::unique_ptr<Shape> m_shape;
    bool m_done = false;
    bool m_active = false;
};

// Ellipses, rectangles and arrows: a drag from one corner to the other.
class ToolCorners : public Tool {
public:
    void move(int x, int y) override;

protected:
    explicit ToolCorners(int type) : m_type(type) {}
    void begin(int x, int y) override;
    std::unique_ptr<Shape> end(int x, int y) override;

private:
    int m_type;
};

class ToolEllipse : public ToolCorners {
public:
    ToolEllipse() : ToolCorners(shapeEllipse) {}
};

class ToolRectangle : public ToolCorners {
public:
    ToolRectangle() : ToolCorners(shapeRectangle) {}
};

class ToolArrow : public ToolCorners {
public:
    explicit ToolArrow(int heads) : ToolCorners(heads == 2 ? shapeDoubleArrow : shapeArrow), heads(heads) {}
    const int heads;
};

// A drag places the box and fixes its width; the first mouse up switches to
// typing; Enter or the next finish gives the text out.
class ToolText : public Tool {
public:
    void keyPress(wchar_t& key) override;
    void paintInProgress(dx::TdxGPCanvas& canvas) override;
    bool isText() const override { return true; }
    void move(int x, int y) override;

    bool typing() const { return m_typing; }
    TextShape* textShape() const { return static_cast<TextShape*>(m_shape.get()); }

protected:
    void begin(int x, int y) override;
    std::unique_ptr<Shape> end(int x, int y) override;

private:
    bool m_typing = false;
};
