/*
 * Makes, shares and drops the GDI objects behind fonts, pens and brushes. A setter that stores a
 * differing value goes through changed(), which lets the selecting canvas let go, drops the handle
 * if the value is part of it, and then calls OnChange; the next handle() call makes the object
 * anew. Pens and brushes hold handles of their own, apart from the stock brush, while fonts take
 * theirs from a counted table keyed by their description. The static code tables are indexed by
 * the enums, so both must keep the same order.
 */
#include "platform/vcl/Graphics.h"

#include <map>
#include <tuple>

namespace vcl {

TGraphicsObject::~TGraphicsObject() { releaseHandle(); }

HGDIOBJ TGraphicsObject::handle()
{
    if (!m_handle) {
        m_handle = createHandle();
        // Ownership is noted when the object is made, because a setter stores its new value before
        // the old handle goes. A clear brush turned solid would otherwise answer for the solid one
        // and delete the stock NULL_BRUSH.
        m_ownsHandle = ownsHandle();
    }
    return m_handle;
}

void TGraphicsObject::releaseHandle()
{
    if (m_handle && m_ownsHandle)
        destroyHandle(m_handle);
    m_handle = nullptr;
}

void TGraphicsObject::changed(bool remake)
{
    if (m_beforeChange)
        m_beforeChange();
    if (remake)
        releaseHandle();
    // Told last, so a handler that asks for handle() gets an object made from the new values.
    if (OnChange)
        OnChange(*this);
}

int screenPixelsPerInch()
{
    static const int ppi = [] {
        HDC screen = GetDC(nullptr);
        const int value = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
        if (screen)
            ReleaseDC(nullptr, screen);
        return value > 0 ? value : 96;
    }();
    return ppi;
}

// ---- TFont

namespace {

using FontKey = std::tuple<std::wstring, int, TFontStyles, uint8_t, TFontPitch>;

struct SharedFont {
    HFONT handle;
    int users;
};

// Never destroyed: fonts in static objects may outlive any static table.
std::map<FontKey, SharedFont>& sharedFonts()
{
    static auto* fonts = new std::map<FontKey, SharedFont>;
    return *fonts;
}

} // namespace

// Given back here, while destroyHandle still resolves to TFont's own. In the base destructor it
// would be the plain DeleteObject, which would take the handle from the other fonts that share it.
TFont::~TFont() { releaseHandle(); }

void TFont::Assign(const TFont& source)
{
    if (&source == this)
        return;
    // The same face keeps its system object: grids assign a font per cell.
    const bool sameFace = m_name == source.m_name && m_height == source.m_height && m_style == source.m_style &&
                          m_charset == source.m_charset && m_pitch == source.m_pitch;
    m_name = source.m_name;
    m_height = source.m_height;
    m_style = source.m_style;
    m_color = source.m_color;
    m_charset = source.m_charset;
    m_pitch = source.m_pitch;
    changed(!sameFace);
}

void TFont::setName(const std::wstring& name) { update(m_name, name); }

void TFont::setHeight(int height) { update(m_height, height); }

// At 96 pixels per inch the default height of -11 gives 8 points (8.25 rounded), and setSize(8)
// gives -11 again (10.67 rounded). A positive height comes out as a negative size.
int TFont::Size() const { return -MulDiv(m_height, 72, screenPixelsPerInch()); }

void TFont::setSize(int points) { setHeight(-MulDiv(points, screenPixelsPerInch(), 72)); }

void TFont::setStyle(TFontStyles style) { update(m_style, style); }

// LOGFONTW has no colour, so the handle stays and only the change is told.
void TFont::setColor(TColor colour) { update(m_color, colour, false); }

void TFont::setCharset(uint8_t charset) { update(m_charset, charset); }

void TFont::setPitch(TFontPitch pitch) { update(m_pitch, pitch); }

HGDIOBJ TFont::createHandle() const
{
    LOGFONTW font{};
    font.lfHeight = m_height;
    font.lfWeight = (m_style & fsBold) ? FW_BOLD : FW_NORMAL;
    font.lfItalic = (m_style & fsItalic) ? 1 : 0;
    font.lfUnderline = (m_style & fsUnderline) ? 1 : 0;
    font.lfStrikeOut = (m_style & fsStrikeOut) ? 1 : 0;
    font.lfCharSet = m_charset;
    font.lfOutPrecision = OUT_DEFAULT_PRECIS;
    font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    font.lfQuality = DEFAULT_QUALITY;
    font.lfPitchAndFamily = m_pitch == fpFixed ? FIXED_PITCH : m_pitch == fpVariable ? VARIABLE_PITCH : DEFAULT_PITCH;
    lstrcpynW(font.lfFaceName, m_name.c_str(), LF_FACESIZE);
    const FontKey key{m_name, m_height, m_style, m_charset, m_pitch};
    auto& fonts = sharedFonts();
    const auto found = fonts.find(key);
    if (found != fonts.end()) {
        ++found->second.users;
        return found->second.handle;
    }
    HFONT made = CreateFontIndirectW(&font);
    // A failed creation is not entered in the table, so the next handle() call tries again.
    if (made)
        fonts.emplace(key, SharedFont{made, 1});
    return made;
}

void TFont::destroyHandle(HGDIOBJ handle) const
{
    // Searched by handle, since the font's fields may already describe its next face and no longer
    // give the key this handle is stored under.
    auto& fonts = sharedFonts();
    for (auto it = fonts.begin(); it != fonts.end(); ++it)
        if (it->second.handle == handle) {
            if (--it->second.users == 0) {
                DeleteObject(handle);
                fonts.erase(it);
            }
            return;
        }
    DeleteObject(handle);
}

TEXTMETRICW TFont::metrics()
{
    TEXTMETRICW tm{};
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (!dc)
        return tm;
    HGDIOBJ old = SelectObject(dc, handle());
    GetTextMetricsW(dc, &tm);
    // The old object goes back in first, so the shared font is not still selected when the device
    // context is deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    return tm;
}

// ---- TPen

void TPen::Assign(const TPen& source)
{
    if (&source == this)
        return;
    m_color = source.m_color;
    m_width = source.m_width;
    m_style = source.m_style;
    m_mode = source.m_mode;
    changed();
}

void TPen::setColor(TColor colour) { update(m_color, colour); }

void TPen::setWidth(int width) { update(m_width, width); }

void TPen::setStyle(TPenStyle style) { update(m_style, style); }

void TPen::setMode(TPenMode mode) { update(m_mode, mode, false); }

int TPen::rop2() const
{
    // Indexed by TPenMode: pmCopy is 4 and finds R2_COPYPEN.
    static const int codes[] = {R2_BLACK,       R2_WHITE,      R2_NOP,         R2_NOT,        R2_COPYPEN,   R2_NOTCOPYPEN,
                                R2_MERGEPENNOT, R2_MASKPENNOT, R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN,  R2_NOTMERGEPEN,
                                R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,      R2_NOTXORPEN};
    return codes[m_mode];
}

HGDIOBJ TPen::createHandle() const
{
    static const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
    return CreatePen(styles[m_style], m_width, colorToRgb(m_color));
}

// ---- TBrush

void TBrush::Assign(const TBrush& source)
{
    if (&source == this)
        return;
    m_color = source.m_color;
    m_style = source.m_style;
    m_bitmap = source.m_bitmap;
    changed();
}

void TBrush::setColor(TColor colour)
{
    if (colour == m_color)
        return;
    m_color = colour;
    // A new colour makes a clear brush solid; the colour it already has returns above and leaves
    // it clear.
    if (m_style == bsClear)
        m_style = bsSolid;
    changed();
}

void TBrush::setStyle(TBrushStyle style) { update(m_style, style); }

void TBrush::setBitmap(HBITMAP bitmap) { update(m_bitmap, bitmap); }

HGDIOBJ TBrush::createHandle() const
{
    // The bitmap wins over style and colour. The order has to agree with ownsHandle(), which
    // disowns only a clear brush without a bitmap.
    if (m_bitmap)
        return CreatePatternBrush(m_bitmap);
    if (m_style == bsClear)
        return GetStockObject(NULL_BRUSH);
    if (m_style == bsSolid)
        return CreateSolidBrush(colorToRgb(m_color));
    // The first two entries only hold the places of bsSolid and bsClear, which have returned
    // above.
    static const int hatches[] = {0, 0, HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL, HS_BDIAGONAL, HS_CROSS, HS_DIAGCROSS};
    return CreateHatchBrush(hatches[m_style], colorToRgb(m_color));
}

} // namespace vcl
