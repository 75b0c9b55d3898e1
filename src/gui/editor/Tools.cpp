#include "gui/editor/Tools.h"

void Tool::keyPress(wchar_t&) {}

void Tool::paintInProgress(dx::TdxGPCanvas& canvas)
{
    if (m_shape && m_shape->isValid())
        m_shape->paint(canvas);
}

void Tool::start(int x, int y, vcl::TColor colour)
{
    m_shape.reset();
    m_active = true;
    m_done = false;
    begin(x, y);
    if (m_shape)
        m_shape->colour = colour;
}

std::unique_ptr<Shape> Tool::finish(int x, int y)
{
    std::unique_ptr<Shape> shape = end(x, y);
    if (!shape)
        return nullptr;
    m_shape.reset();
    m_active = false;
    if (!shape->isValid() || shape->isTooSmall())
        return nullptr;
    return shape;
}

void ToolCorners::begin(int x, int y)
{
    m_shape = std::make_unique<Shape>(m_type, x, y);
    m_done = false;
}

void ToolCorners::move(int x, int y)
{
    if (!m_shape)
        return;
    m_shape->setSecondCorner(x, y);
    m_done = true;
}

std::unique_ptr<Shape> ToolCorners::end(int x, int y)
{
    if (!m_shape)
        return nullptr;
    m_shape->setSecondCorner(x, y);
    return std::move(m_shape);
}

void ToolText::begin(int x, int y)
{
    m_shape = std::make_unique<TextShape>(x, y);
    m_typing = false;
    m_done = false;
}

void ToolText::move(int x, int y)
{
    if (m_shape && !m_typing)
        m_shape->setSecondCorner(x, y);
}

std::unique_ptr<Shape> ToolText::end(int, int)
{
    if (!m_shape)
        return nullptr;
    if (!m_typing) {
        m_typing = true;
        return nullptr;
    }
    const RECT r = m_shape->bounds();
    if (textShape()->text.empty() || r.right == r.left || r.bottom == r.top)
        return nullptr;
    return std::move(m_shape);
}

void ToolText::keyPress(wchar_t& key)
{
    TextShape* text = textShape();
    if (!text)
        return;
    if (key >= 32) {
        text->text += key;
    } else if (key == 8) {
        if (!text->text.empty())
            text->text.pop_back();
    } else if (key == 13) {
        m_done = true;
    } else {
        return;
    }
    key = 0;
}

void ToolText::paintInProgress(dx::TdxGPCanvas& canvas)
{
    TextShape* text = textShape();
    if (!text || !text->isValid())
        return;
    text->fitToText(canvas);
    const RECT box = text->bounds();
    canvas.rectangle(box, dx::GpPen{vcl::clBlack, 2.0f, dx::GpDash::solid, 100});
    canvas.rectangle(box, dx::GpPen{RGB(192, 192, 192), 2.9f, dx::GpDash::dash, 200});
    text->paint(canvas);
}
