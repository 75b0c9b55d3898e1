// The page "drawing": the shared drawing helpers and markup text, painted in
// the host's colours.
#include "Gallery.h"

#include "base/Smp_tree.h"
#include "controls/Cmpt_common.h"
#include "controls/Drawhtml.h"
#include "controls/Ks_common_grid.h"
#include "framework/Host_api.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Image_list.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace {

// The host is asked on every call, so a repaint picks up its current colours.
vcl::TColor hostColour(int32_t n) { return static_cast<vcl::TColor>(HostApi::get_gui_color(0, n)); }

// A round picture with soft edges, colours multiplied by alpha.
std::vector<uint32_t> disc(int size, uint32_t rgb)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(size) * size);
    // For size 16 the centre is 7.5, between the two middle pixels, and the radius is 7, which
    // leaves a clear margin around the disc.
    const double centre = (size - 1) / 2.0, radius = size / 2.0 - 1;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot(x - centre, y - centre);
            // Coverage falls from 1 to 0 over one pixel around the radius. With radius 7, distance
            // 6 gives 1, distance 7 gives 0.5 (alpha 127) and distance 7.5 gives 0.
            const double cover = std::clamp(radius - d + 0.5, 0.0, 1.0);
            const uint32_t a = static_cast<uint32_t>(cover * 255);
            // Scaling by alpha keeps a channel from exceeding it, as premultiplied pixels require.
            // Channel 0xD0 (208) at alpha 127 becomes 103.
            auto mul = [a](uint32_t c) { return c * a / 255; };
            pixels[static_cast<size_t>(y) * size + x] =
                a << 24 | mul(rgb >> 16 & 0xFF) << 16 | mul(rgb >> 8 & 0xFF) << 8 | mul(rgb & 0xFF);
        }
    return pixels;
}

// A window that paints all its samples itself at fixed positions. The tree nodes and pictures are
// members filled by buildSamples; the rest is worked out again at each paint.
class DrawingBoard : public vcl::TWinControl {
public:
    using vcl::TWinControl::TWinControl;

    // Links the root to two buildings and the first building to two levels, and adds the pictures
    // numbered 0 and 1. Meant to be called once, before the first paint, because paintTree and
    // paintImages rely on both.
    void buildSamples()
    {
        m_root.appendChild(&m_first);
        m_root.appendChild(&m_last);
        m_first.appendChild(&m_inner);
        m_first.appendChild(&m_innerLast);
        m_first.setExpanded(true);
        m_root.setExpanded(true);
        m_first.setExpanded(true);
        const auto blue = disc(16, 0x2F6FD0), green = disc(16, 0x2FA040);
        m_images.addPremultiplied(blue.data(), 16, 16);
        m_images.addPremultiplied(green.data(), 16, 16);
    }
    ~DrawingBoard() override
    {
        // The nodes are members and go one by one after this body, so the links between them are
        // undone first. Children come before their parent: both levels, then the buildings. The
        // root has no parent to leave.
        for (Smp_Node* n : {&m_innerLast, &m_inner, &m_last, &m_first})
            n->unlink();
    }

protected:
    void WndProc(vcl::TMessage& message) override
    {
        switch (message.Msg) {
        case WM_ERASEBKGND:
            // Reports the background as erased. paint() covers the whole client area, so erasing
            // first would just add flicker.
            message.Result = 1;
            return;
        case WM_PRINTCLIENT:
            // The sender supplies the context here, so there is no BeginPaint and no update region
            // to clear.
            paint(reinterpret_cast<HDC>(message.WParam));
            return;
        case WM_PAINT:
            // A context in WParam means that the caller wants the picture drawn there, not on the
            // window.
            if (message.WParam) {
                paint(reinterpret_cast<HDC>(message.WParam));
            } else {
                PAINTSTRUCT ps;
                // BeginPaint also marks the window as painted. Without it Windows would keep
                // sending WM_PAINT.
                HDC dc = BeginPaint(Handle(), &ps);
                paint(dc);
                EndPaint(Handle(), &ps);
            }
            return;
        default:
            vcl::TWinControl::WndProc(message);
        }
    }

private:
    void paint(HDC dc)
    {
        // Drawn off-screen first, then copied in one piece.
        const RECT client = ClientRect();
        vcl::TBitmap buffer(client.right, client.bottom);
        vcl::TCanvas& canvas = buffer.Canvas();
        // Sets the state the sections start from: the grid's font in the host's text colour.
        // caption() and label() put style and colour back to it.
        canvas.Font.Assign(*KS_standard_grid::defaultFontTable()[0].font);
        canvas.Font.setColor(hostColour(10));
        fillSolidRect(canvas, client, hostColour(6));
        // Helpers that draw text straight into the context would otherwise paint a box in the
        // background colour behind it.
        SetBkMode(canvas.Handle(), TRANSPARENT);

        paintGradients(canvas);
        paintBevels(canvas);
        paintTree(canvas);
        paintChart(canvas);
        paintMarkup(canvas);
        paintImages(canvas);
        BitBlt(dc, 0, 0, client.right, client.bottom, canvas.Handle(), 0, 0, SRCCOPY);
    }

    // Leaves the font in the regular style and the brush clear, so a section that fills through
    // the canvas has to set its brush again after a heading.
    void caption(vcl::TCanvas& canvas, int x, int y, const wchar_t* text)
    {
        canvas.Font.setStyle(vcl::fsBold);
        canvas.Brush.setStyle(vcl::bsClear);
        canvas.TextOut(x, y, text);
        canvas.Font.setStyle(0);
    }

    // Text over a light sample in black; over the page (`onPage`) in the host's text colour.
    void label(vcl::TCanvas& canvas, int x, int y, const wchar_t* text, bool onPage = false)
    {
        // The colour returns to the one paint() chose, so a label can come between any two drawing
        // steps. The brush stays clear.
        canvas.Font.setColor(onPage ? hostColour(10) : vcl::clBlack);
        canvas.Brush.setStyle(vcl::bsClear);
        canvas.TextOut(x, y, text);
        canvas.Font.setColor(hostColour(10));
    }

    void paintGradients(vcl::TCanvas& canvas)
    {
        caption(canvas, 12, 8, L"Gradients");
        KS_Colors colours;
        vcl::TColor top = 0, bottom = 0;
        getHeaderGradientColors(colours, top, bottom);
        HDC dc = canvas.Handle();
        // The order in these samples is fill, frame, text; a later fill would cover the frame and
        // the label.
        drawVertGradient(dc, RECT{12, 28, 132, 48}, top, bottom);
        drawBevelFrame(dc, RECT{12, 28, 132, 48}, colours, true);
        label(canvas, 18, 31, L"Header");
        drawVertGradient(dc, RECT{142, 28, 262, 48}, hostColour(11), hostColour(12));
        drawRectFrameDC(dc, RECT{142, 28, 262, 48}, hostColour(5));
        label(canvas, 148, 31, L"Host colours", true);
        drawGlassGradient(canvas, RECT{12, 56, 132, 78}, colours.color(KS_Colors::SelGradientHi),
                          colours.color(KS_Colors::SelGradientMid), colours.color(KS_Colors::SelGradientLo));
        label(canvas, 18, 60, L"Selected");
        drawGlassGradient(canvas, RECT{142, 56, 262, 78}, colours.color(KS_Colors::FocusGradientHi),
                          colours.color(KS_Colors::FocusGradientMid), colours.color(KS_Colors::FocusGradientLo));
        label(canvas, 148, 60, L"Focused");
        drawVertGradient(dc, RECT{12, 86, 262, 100}, 0x3F2F1F, lightenColor(0xD07030, 40));
        drawVertGradient(dc, RECT{12, 100, 262, 112}, mixColors(0x2020C0, 0xC02020, 20), 0xFFFFFF);
    }

    void paintBevels(vcl::TCanvas& canvas)
    {
        caption(canvas, 290, 8, L"Bevels and frames");
        // Three colours are replaced in this section's own object. The menu buttons below are
        // drawn with the same changed set.
        KS_Colors colours;
        colours.setColor(KS_Colors::HeaderBorderHi, vcl::clWhite);
        colours.setColor(KS_Colors::HeaderBorderLo, 0x808080);
        colours.setColor(KS_Colors::LineColor, hostColour(7));
        HDC dc = canvas.Handle();
        fillSolidRectDC(dc, RECT{290, 28, 370, 60}, vcl::clBtnFace);
        drawBevelFrame(dc, RECT{290, 28, 370, 60}, colours, true);
        label(canvas, 300, 36, L"Raised");
        fillSolidRectDC(dc, RECT{380, 28, 460, 60}, vcl::clWhite);
        drawBevelFrame(dc, RECT{380, 28, 460, 60}, colours, false);
        label(canvas, 390, 36, L"Flat");
        // A named variable, because Frame3D, as in VCL, shrinks the rectangle it is given. After a
        // frame 2 wide it would be 472, 30, 548, 58.
        RECT frame{470, 28, 550, 60};
        fillSolidRectDC(dc, frame, vcl::clBtnFace);
        vcl::Frame3D(canvas, frame, vcl::clBtnHighlight, vcl::clBtnShadow, 2);
        label(canvas, 482, 36, L"Frame3D");
        RECT sunken{560, 28, 640, 60};
        fillSolidRectDC(dc, sunken, vcl::clWindow);
        // Same call as above with shadow and highlight swapped, which makes the area look pressed
        // in.
        vcl::Frame3D(canvas, sunken, vcl::clBtnShadow, vcl::clBtnHighlight, 1);
        label(canvas, 572, 36, L"Sunken");

        caption(canvas, 290, 70, L"Grid menu button");
        drawGridMenuButton(canvas, RECT{290, 90, 310, 110}, false, colours);
        drawGridMenuButton(canvas, RECT{320, 90, 340, 110}, true, colours);
        label(canvas, 350, 93, L"normal, pressed", true);
    }

    void paintTree(vcl::TCanvas& canvas)
    {
        caption(canvas, 12, 126, L"Tree lines");
        // Lists the nodes in the order an expanded tree shows them, each parent before its
        // children. It has to match the links made in buildSamples, as the lines depend on which
        // node follows.
        const struct {
            const Smp_Node* node;
            const wchar_t* text;
        } rows[] = {{&m_root, L"Project"}, {&m_first, L"Building A"}, {&m_inner, L"Level 1"},
                    {&m_innerLast, L"Level 2"}, {&m_last, L"Building B"}};
        const int rowHeight = 18;
        HDC dc = canvas.Handle();
        for (int i = 0; i < 5; ++i) {
            const int top = 146 + i * rowHeight;
            // The last row has no node after it and passes null.
            const Smp_Node* next = i < 4 ? rows[i + 1].node : nullptr;
            // Rows are 18 high and touch, so the vertical lines join from one row to the next. The
            // last one runs from 218 to 236, clear of the heading at 252.
            drawTreeLines(dc, rows[i].node, next, false, 0, false, &m_root, 12, top, 260, top + rowHeight);
            label(canvas, 12 + treeIndent(rows[i].node, 0, true) + 4, top + 2, rows[i].text, true);
        }
        drawExpandSign(dc, RECT{140, 150, 149, 159}, false);
        drawExpandSign(dc, RECT{156, 150, 165, 159}, true);
        label(canvas, 172, 147, L"expand signs", true);
    }

    void paintChart(vcl::TCanvas& canvas)
    {
        caption(canvas, 290, 126, L"Arrow heads and diamonds");
        HDC dc = canvas.Handle();
        canvas.Pen.setColor(0x38A4F4);
        canvas.Brush.setColor(0x38A4F4);
        canvas.Polyline({{300, 200}, {380, 150}});
        canvas.Polyline({{400, 160}, {470, 160}});
        canvas.Polyline({{490, 150}, {490, 200}});
        canvas.Rectangle(RECT{0, 0, 0, 0}); // the pen and brush go into the context
        // Each head gets the same two points as its line above, with the end that carries the head
        // first. The second point gives the direction.
        drawArrowHead(dc, 300, 200, 24, 380, 150);
        drawArrowHead(dc, 400, 160, 24, 470, 160);
        drawArrowHead(dc, 490, 150, 24, 490, 200);
        canvas.Brush.setColor(0x2F6FD0);
        canvas.Pen.setColor(0x1F3F80);
        // Needed again after the colour change: the canvas passes its new pen and brush on when it
        // draws, while drawDiamond uses whatever is in the context.
        canvas.Rectangle(RECT{0, 0, 0, 0});
        drawDiamond(dc, 540, 175, 12);
        drawDiamond(dc, 580, 175, 8);
        HGDIOBJ old = SelectObject(dc, chartPen());
        MoveToEx(dc, 520, 205, nullptr);
        LineTo(dc, 640, 205);
        // The earlier pen goes back before the canvas draws again, so the chart pen does not stay
        // selected in a context the canvas manages.
        SelectObject(dc, old);
        // Objects were selected behind the canvas's back. Refresh makes it drop what it believes
        // is selected and select its own tools at the next use.
        canvas.Refresh();
    }

    void paintMarkup(vcl::TCanvas& canvas)
    {
        caption(canvas, 12, 252, L"Markup text");
        // The first character marks a text as markup. A hex escape takes in every hex digit that
        // follows, so a sample starting with a digit or a letter from A to F would need its
        // literal split after the marker. "Plain" and "Line" are fine, while "Bold" would lose its
        // B to the escape.
        const wchar_t* samples[] = {
            L"\x0163Plain, <b>bold</b>, <i>italic</i>, <u>underlined words</u> and <b><i>both</i></b>.",
            L"\x0163<font color=#C00000>Red</font>, <font color='#008000'>green</font> and "
            L"<font color=\"#0050C0\">blue <b>nested</b></font> text.",
            L"\x0163<hl>highlight</hl> <sl>selection</sl> <mk>mark</mk>",
            L"\x0163m<sup>2</sup> and H<sub>2</sub>O, x<sup>n+1</sup>",
            L"\x0163Line one<br>line two<p>A new paragraph after the break.",
            L"\x0163<b>Centred</b> block <i>of markup</i>",
            L"Plain text without the marker keeps <b>tags</b> as they are",
        };
        HDC dc = canvas.Handle();
        // The canvas lets go of its own font first, so that the one selected next is what
        // drawTextInCell finds in the context.
        canvas.Refresh();
        SelectObject(dc, KS_standard_grid::defaultFontTable()[0].font->Handle());
        KS_Colors colours;
        int top = 272;
        for (int i = 0; i < 7; ++i) {
            // Sample 4 has a line break and a paragraph, so its cell is 52 high instead of 22.
            // With gaps of 4 the tops are 272, 298, 324, 350, 376, 432 and 458. A sample inserted
            // before it shifts the numbers tested here and in `format`.
            const RECT cell{12, top, 460, top + (i == 4 ? 52 : 22)};
            fillSolidRectDC(dc, cell, vcl::clWhite);
            drawRectFrameDC(dc, cell, colours.color(KS_Colors::LineColor));
            const UINT format = i == 5 ? DT_CENTER | DT_SINGLELINE : DT_WORDBREAK;
            drawTextInCell(dc, 8, vcl::clBlack, format, samples[i], cell);
            top = cell.bottom + 4;
        }
        // Ends the use of the font selected by hand, so the next section's text is drawn with the
        // canvas's own font again.
        canvas.Refresh();
    }

    void paintImages(vcl::TCanvas& canvas)
    {
        caption(canvas, 480, 252, L"Image list");
        HDC dc = canvas.Handle();
        fillSolidRectDC(dc, RECT{480, 272, 640, 312}, 0xE0E0E0);
        // The pictures are 16 pixels in size, set 36 apart across. The disabled row is 18 below
        // the enabled one, which leaves a gap of 2.
        for (int i = 0; i < 2; ++i) {
            m_images.Draw(canvas, 490 + i * 36, 276, i, true);
            m_images.Draw(canvas, 490 + i * 36, 294, i, false);
        }
        label(canvas, 570, 276, L"enabled");
        label(canvas, 570, 294, L"disabled");
    }

    Smp_Node m_root, m_first, m_inner, m_innerLast, m_last;
    vcl::TImageList m_images;
};

void buildDrawing(vcl::TForm& form)
{
    form.setColor(static_cast<vcl::TColor>(HostApi::get_gui_color(0, 6)));
    auto* board = new DrawingBoard(&form);
    board->setParent(&form);
    // Taken once, while the page is built. The board has no alignment, so it keeps this size if
    // the form is resized later.
    const RECT client = [&] {
        RECT r;
        GetClientRect(form.Handle(), &r);
        return r;
    }();
    board->setBounds(0, 0, client.right, client.bottom);
    // Comes before the board is shown, since painting needs the linked nodes and both pictures.
    board->buildSamples();
    ShowWindow(board->Handle(), SW_SHOW);
}

gallery::PageRegistration drawingPage("drawing", &buildDrawing);

} // namespace
