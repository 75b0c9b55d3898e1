// Cell text: plain text through DrawTextW, or, when it starts with U+0163, a
// small markup (bold, italic, underline, superscript, subscript, line and
// paragraph breaks, a text colour and three highlights) laid out word by
// word. The layout runs over a text device, so it can be measured with any
// metrics; an adapter puts a device context behind it.
#pragma once

#include "platform/vcl/Colors.h"

#include <windows.h>

#include <string>

// A text and whether it is markup: built from a cell text, whose first
// character U+0163 marks markup and is not part of the text.
struct UTF_Text {
    UTF_Text() = default;
    UTF_Text(const std::wstring& source);

    std::wstring text;
    bool html = false;
};

// What the layout needs of a device.
class TextDevice {
public:
    virtual ~TextDevice() = default;

    // Size of the text in the selected font.
    virtual SIZE measure(const wchar_t* text, int count) = 0;
    // DrawTextW: the height drawn (or, with DT_CALCRECT, the rectangle measured).
    virtual int drawText(const wchar_t* text, int count, RECT& rect, UINT format) = 0;
    // Plain text wrapped in the rectangle (`format` holds DT_WORDBREAK), as
    // drawText does; a device may lay out only the lines the rectangle shows.
    virtual int drawWrapped(const std::wstring& text, RECT& rect, UINT format);
    // Style bits (1 bold, 2 italic, 4 underline, 8 superscript, 16
    // subscript) over the font selected when the layout began; 0 is that font.
    virtual void selectStyle(int style) = 0;
    virtual COLORREF textColor() = 0;
    virtual void setTextColor(COLORREF colour) = 0;
    virtual void setBackgroundColor(COLORREF colour) = 0;
    // TRANSPARENT or OPAQUE; the mode before.
    virtual int setBackgroundMode(int mode) = 0;
    virtual POINT currentPosition() = 0;
    virtual int horizontalResolution() = 0;
    // Around one layout: what it changes is put back and its fonts freed.
    virtual void saveState() = 0;
    virtual void restoreState() = 0;
};

// A device context as a text device. The style fonts are made on first use
// from the context's font and deleted by restoreState.
class DcTextDevice : public TextDevice {
public:
    explicit DcTextDevice(HDC dc) : m_dc(dc) {}
    ~DcTextDevice() override;
    DcTextDevice(const DcTextDevice&) = delete;
    DcTextDevice& operator=(const DcTextDevice&) = delete;

    SIZE measure(const wchar_t* text, int count) override;
    int drawText(const wchar_t* text, int count, RECT& rect, UINT format) override;
    // Measures up to the screen's height and draws the lines that fit, the
    // last with an ellipsis when text is left.
    int drawWrapped(const std::wstring& text, RECT& rect, UINT format) override;
    void selectStyle(int style) override;
    COLORREF textColor() override { return GetTextColor(m_dc); }
    void setTextColor(COLORREF colour) override { SetTextColor(m_dc, colour); }
    void setBackgroundColor(COLORREF colour) override { SetBkColor(m_dc, colour); }
    int setBackgroundMode(int mode) override { return SetBkMode(m_dc, mode); }
    POINT currentPosition() override;
    int horizontalResolution() override { return GetDeviceCaps(m_dc, HORZRES); }
    void saveState() override;
    void restoreState() override;

private:
    void freeFonts();

    HDC m_dc;
    int m_saved = 0;
    HFONT m_entryFont = nullptr;
    HFONT m_fonts[32] = {};
};

// Renders (or, with DT_CALCRECT, measures) markup. `count` -1 reads to the
// terminating zero; otherwise exactly `count` characters are read. Without
// a rectangle the text starts at the current position. Measuring with a
// rectangle sets its right and bottom and gives its height + 2; otherwise
// the result is the offset of the last line. 0 without a device or text.
int DrawHTML(TextDevice& device, const wchar_t* text, int count, RECT* rect, UINT format);
int DrawHTML(HDC dc, const wchar_t* text, int count, RECT* rect, UINT format);

// Plain text or markup in the rectangle; markup with DT_CENTER is centred
// as a block and laid out left-aligned inside it.
int drawTextOrHtml(const UTF_Text& text, TextDevice& device, RECT& rect, UINT format);
int drawTextOrHtml(const UTF_Text& text, HDC dc, RECT& rect, UINT format);

// A cell's text inside its padding (half each side) and a 2-pixel margin,
// centred vertically when wrapped and asked to, drawn transparently in the
// colour. The text's height + 4; with DT_CALCRECT nothing is drawn.
int drawTextInCell(TextDevice& device, int padding, vcl::TColor colour, UINT format, const std::wstring& text,
                   const RECT& rect);
int drawTextInCell(HDC dc, int padding, vcl::TColor colour, UINT format, const std::wstring& text, const RECT& rect);
