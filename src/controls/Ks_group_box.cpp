/*
 * Paints a group box whose double border is interrupted by its caption, and measures text without
 * needing a window. Paint and WndProc depend on each other: the background is not erased
 * separately, so Paint must fill the whole client area.
 */
#include "controls/Ks_group_box.h"

SIZE groupTextExtent(const vcl::TFont& font, const std::wstring& text)
{
    HDC dc = CreateCompatibleDC(nullptr);
    SIZE size{0, 0};
    {
        // The inner block ends the canvas before its device context is deleted.
        vcl::TCanvas canvas(dc);
        canvas.Font.Assign(font);
        size = canvas.TextExtent(text);
    }
    DeleteDC(dc);
    return size;
}

KS_GroupBox::KS_GroupBox(vcl::TComponent* owner) : vcl::TGroupBox(owner) {}

void KS_GroupBox::setColors(int index, vcl::TColor colour)
{
    // Any other index changes nothing and causes no repaint.
    if (index == 0)
        m_colorBorderLo = colour;
    else if (index == 1)
        m_colorBorderHi = colour;
    else
        return;
    invalidate();
}

void KS_GroupBox::setShowBorder(bool value)
{
    if (value == m_showBorder)
        return;
    m_showBorder = value;
    invalidate();
}

// Refusing here makes AdjustSize keep the bounds even with AutoSize on.
bool KS_GroupBox::CanAutoSize(int&, int&) { return false; }

void KS_GroupBox::AdjustSize()
{
    if (!AutoSize())
        return;
    int width = Width();
    int height = Height();
    if (CanAutoSize(width, height) && (width != Width() || height != Height()))
        setBounds(Left(), Top(), width, height);
}

void KS_GroupBox::WndProc(vcl::TMessage& message)
{
    // A result of 1 tells Windows the background is done, which avoids flicker.
    if (message.Msg == WM_ERASEBKGND) {
        message.Result = 1;
        return;
    }
    vcl::TGroupBox::WndProc(message);
}

void KS_GroupBox::Paint()
{
    vcl::TCanvas& canvas = Canvas();
    canvas.Brush.setStyle(vcl::bsSolid);
    canvas.Brush.setColor(Color());
    canvas.FillRect(ClientRect());
    if (!m_showBorder)
        return;
    canvas.Font.Assign(Font());
    const int h = canvas.TextHeight(L"0");
    // The border starts at mid-caption: a text height of 16 puts its top at 7. The second frame,
    // with the colours swapped, lies inside the first and makes a groove.
    RECT outer{0, h / 2 - 1, Width(), Height()};
    vcl::Frame3D(canvas, outer, m_colorBorderLo, m_colorBorderHi, 1);
    vcl::Frame3D(canvas, outer, m_colorBorderHi, m_colorBorderLo, 1);
    if (Caption().empty())
        return;
    // The caption stands on the group's colour, interrupting the top line.
    RECT text{8, 0, Width() - 8, h};
    canvas.Brush.setColor(Color());
    canvas.DrawText(Caption(), text, DT_SINGLELINE);
}
