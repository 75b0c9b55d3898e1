/*
 * Carries a shape from mouse down to its owner: start has begin create it, move drags its second
 * corner, and finish takes it from end and drops what is not worth keeping. Corner tools give
 * their shape out at the first finish. The text tool needs two, with the typing in between; until
 * end returns a shape, the tool stays active and keeps it.
 */
#include "gui/editor/Tools.h"

#include <windows.h>

#include <cwctype>
#include <string>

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

// The first call only switches to typing. Later ones give the text out, but an empty text or a box
// without area stays in progress. The mouse position is ignored, so a closing click does not
// resize the box.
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

namespace {

// Backspace: the last character, both halves of a surrogate pair.
void eraseLastCharacter(std::wstring& text)
{
    if (text.empty())
        return;
    const size_t size = text.size();
    const bool pair = size >= 2 && IS_LOW_SURROGATE(text[size - 1]) && IS_HIGH_SURROGATE(text[size - 2]);
    text.resize(size - (pair ? 2 : 1));
}

// Ctrl+Backspace, as in an edit: the blanks before the caret and the word
// before them.
void eraseLastWord(std::wstring& text)
{
    size_t end = text.size();
    while (end > 0 && iswspace(text[end - 1]))
        --end;
    // With the blanks gone, the word follows: "one two  " is cut to "one ", keeping the blank
    // before the word.
    while (end > 0 && !iswspace(text[end - 1]))
        --end;
    text.resize(end);
}

constexpr wchar_t kCtrlBackspace = 0x7F;

} // namespace

void ToolText::keyPress(wchar_t& key)
{
    TextShape* text = textShape();
    if (!text)
        return;
    // Tested before the printable range, since 0x7F is above 32 and would be typed as a character.
    if (key == kCtrlBackspace) {
        eraseLastWord(text->text);
    } else if (key >= 32) {
        text->text += key;
    } else if (key == 8) {
        eraseLastCharacter(text->text);
    } else if (key == 13) {
        // Enter only raises done; the text comes out when finish is called.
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
    // Fitted before bounds is read, so the frame encloses the whole text. The frame is drawn here
    // and not by TextShape::paint, so a finished text has none.
    text->fitToText(canvas);
    const RECT box = text->bounds();
    canvas.rectangle(box, dx::GpPen{vcl::clBlack, 2.0f, dx::GpDash::solid, 100});
    canvas.rectangle(box, dx::GpPen{RGB(192, 192, 192), 2.9f, dx::GpDash::dash, 200});
    text->paint(canvas);
}
