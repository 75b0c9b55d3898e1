/*
 * Draws pictures, shapes and text with GDI+ into an off-screen 32-bit bitmap, then scales parts of
 * it onto a device context, reads single pixels or turns the whole into a PNG image. Pictures are
 * first decoded into premultiplied bitmaps of their own, which the canvas blends in or copies over
 * its content. Text takes a detour: GDI renders it into a temporary surface, whose brightness
 * becomes the alpha of a layer that GDI+ blends onto the canvas. Bitmap and graphics come into
 * being together in the constructor; when either fails, the later calls draw nothing or return an
 * empty result.
 */
#include "platform/dx/Gp_canvas.h"

#include "platform/dx/Dx_pack.h"
#include "platform/png/Png_image.h"

#include <gdiplus.h>

#include <algorithm>
#include <cmath>

namespace dx {

namespace {

// The colour value holds red in its low byte and GDI+ wants it after alpha, so the channels are
// taken apart and passed singly: 0x0000FF with alpha 128 becomes Color(128, 255, 0, 0). The top
// byte is masked off.
Gdiplus::Color gpColour(vcl::TColor colour, uint8_t alpha)
{
    const auto rgb = static_cast<uint32_t>(colour) & 0xFFFFFFu;
    return Gdiplus::Color(alpha, GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

std::unique_ptr<Gdiplus::Pen> makePen(const GpPen& pen)
{
    auto result = std::make_unique<Gdiplus::Pen>(gpColour(pen.colour, pen.alpha), pen.width);
    if (pen.dash == GpDash::dash)
        result->SetDashStyle(Gdiplus::DashStyleDash);
    return result;
}

Gdiplus::RectF boxOf(const RECT& r)
{
    return Gdiplus::RectF(static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right - r.left),
                          static_cast<float>(r.bottom - r.top));
}

// Texts go through GDI: the system's font mapping always finds a face, where
// GDI+ may know no font family at all (as under some Wine set-ups).
class TextFont {
public:
    explicit TextFont(const GpFont& font)
    {
        LOGFONTW lf{};
        // A negative height asks for the character height without internal leading, which is what
        // a point size means: 12 points give 12 * 96 / 72 = 16, so -16.
        lf.lfHeight = -static_cast<LONG>(std::lround(font.points * 96.0f / 72.0f)); // the bitmap's 96 dpi
        lf.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = font.italic ? TRUE : FALSE;
        lf.lfCharSet = DEFAULT_CHARSET;
        lf.lfQuality = ANTIALIASED_QUALITY;
        // Copies at most LF_FACESIZE - 1 characters and the terminator, so a longer face name is
        // cut rather than written past the array.
        lstrcpynW(lf.lfFaceName, font.name.c_str(), LF_FACESIZE);
        m_font = CreateFontIndirectW(&lf);
    }
    ~TextFont()
    {
        if (m_font)
            DeleteObject(m_font);
    }
    TextFont(const TextFont&) = delete;
    TextFont& operator=(const TextFont&) = delete;
    HFONT handle() const { return m_font; }

private:
    HFONT m_font = nullptr;
};

// Shared by text() and textHeight(), so that measured and drawn lines break alike. DT_NOPREFIX
// keeps '&' as a plain character; DT_EDITCONTROL leaves out a last line that fits only in part, so
// a box lower than the measured height loses that line.
constexpr UINT kTextFormat = DT_LEFT | DT_TOP | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX;

// A memory context with a top-down 32-bit bitmap of its own, black at start.
class TextSurface {
public:
    TextSurface(int width, int height) : m_width(width), m_height(height)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        // Negative for top-down rows: text() hands these bits to GDI+ with a positive stride,
        // which would show a bottom-up bitmap upside down.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        m_dc = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        // On failure the bits stay null, which text() checks before drawing.
        if (m_bitmap) {
            m_old = SelectObject(m_dc, m_bitmap);
            m_bits = static_cast<uint32_t*>(bits);
            std::fill(m_bits, m_bits + static_cast<size_t>(width) * height, 0u);
        }
    }
    ~TextSurface()
    {
        // GDI does not delete a bitmap that is still selected into a context, so the old one goes
        // back first, then the bitmap and the context are released.
        if (m_old)
            SelectObject(m_dc, m_old);
        if (m_bitmap)
            DeleteObject(m_bitmap);
        if (m_dc)
            DeleteDC(m_dc);
    }
    TextSurface(const TextSurface&) = delete;
    TextSurface& operator=(const TextSurface&) = delete;

    HDC dc() const { return m_dc; }
    uint32_t* bits() const { return m_bits; }

private:
    int m_width, m_height;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    uint32_t* m_bits = nullptr;
};

} // namespace

std::unique_ptr<GpPicture> GpPicture::decode(const png::PngImage& image)
{
    const int width = image.width(), height = image.height();
    if (!initialized() || width <= 0 || height <= 0)
        return nullptr;
    // The picture's own decoder (a JPEG's at its size, bounded by its data),
    // then copied into a bitmap of its own.
    std::vector<uint32_t> decoded;
    // Pixels the image already holds are used in place. Otherwise they are decoded into the vector
    // declared outside the branch, since they must stay alive until UnlockBits below has read
    // them.
    const uint32_t* pixels = image.keptPixels();
    if (!pixels) {
        decoded = image.premultipliedPixels();
        if (decoded.empty())
            return nullptr;
        pixels = decoded.data();
    }
    auto copy = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppPARGB);
    if (copy->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    Gdiplus::Rect all(0, 0, width, height);
    Gdiplus::BitmapData source{};
    source.Width = static_cast<UINT>(width);
    source.Height = static_cast<UINT>(height);
    // Rows are packed without padding: a picture 100 wide has 400 bytes a row.
    source.Stride = width * 4;
    source.PixelFormat = PixelFormat32bppPARGB;
    source.Scan0 = const_cast<uint32_t*>(pixels);
    // With a user input buffer, LockBits only takes note of the caller's pixels; UnlockBits moves
    // them into the bitmap. Both must succeed before the picture counts as filled.
    if (copy->LockBits(&all, Gdiplus::ImageLockModeWrite | Gdiplus::ImageLockModeUserInputBuf, PixelFormat32bppPARGB,
                       &source) != Gdiplus::Ok)
        return nullptr;
    if (copy->UnlockBits(&source) != Gdiplus::Ok)
        return nullptr;
    std::unique_ptr<GpPicture> picture(new GpPicture);
    picture->m_bitmap = std::move(copy);
    picture->m_width = width;
    picture->m_height = height;
    return picture;
}

GpPicture::~GpPicture() = default;

TdxGPCanvas::TdxGPCanvas(int width, int height)
{
    if (!initialized() || width <= 0 || height <= 0)
        return;
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppARGB);
    if (bitmap->GetLastStatus() != Gdiplus::Ok)
        return;
    auto graphics = std::make_unique<Gdiplus::Graphics>(bitmap.get());
    if (graphics->GetLastStatus() != Gdiplus::Ok)
        return;
    graphics->Clear(Gdiplus::Color(0, 0, 0, 0));
    // The members are set only once both objects are good. Moving the pointer leaves the bitmap
    // object where it is, so the graphics stays attached to it.
    m_bitmap = std::move(bitmap);
    m_graphics = std::move(graphics);
    m_width = width;
    m_height = height;
}

TdxGPCanvas::~TdxGPCanvas()
{
    m_graphics.reset(); // before the bitmap it draws on
}

// The modes stay on the graphics and affect each later drawing, so this is called before the
// shapes and pictures it is meant for.
void TdxGPCanvas::setHighQuality()
{
    if (!valid())
        return;
    m_graphics->SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    m_graphics->SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    m_graphics->SetPixelOffsetMode(Gdiplus::PixelOffsetModeHighQuality);
}

// Overwrites instead of blending: alpha 0 makes the canvas transparent again.
void TdxGPCanvas::clear(vcl::TColor colour, uint8_t alpha)
{
    if (valid())
        m_graphics->Clear(gpColour(colour, alpha));
}

void TdxGPCanvas::drawPicture(const GpPicture& picture, const RECT& target, uint8_t alpha)
{
    if (!valid() || !picture.bitmap())
        return;
    const Gdiplus::Rect to(target.left, target.top, target.right - target.left, target.bottom - target.top);
    if (alpha == 255) {
        m_graphics->DrawImage(picture.bitmap(), to, 0, 0, picture.width(), picture.height(), Gdiplus::UnitPixel);
        return;
    }
    // The fourth diagonal entry scales the picture's own alpha: with alpha 128 the factor is about
    // 0.5, so a pixel of alpha 200 is drawn with about 100.
    Gdiplus::ColorMatrix matrix = {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, alpha / 255.0f, 0},
                                    {0, 0, 0, 0, 1}}};
    Gdiplus::ImageAttributes attributes;
    attributes.SetColorMatrix(&matrix);
    m_graphics->DrawImage(picture.bitmap(), to, 0, 0, picture.width(), picture.height(), Gdiplus::UnitPixel,
                          &attributes);
}

// Replaces the canvas content, transparency included, where drawPicture() blends over it. Works
// only for a picture of exactly the canvas size; false means that it was not copied.
bool TdxGPCanvas::copyPicture(const GpPicture& picture)
{
    if (!valid() || !picture.bitmap() || picture.width() != m_width || picture.height() != m_height)
        return false;
    // Finishes pending drawing before the bitmap is locked behind the graphics' back.
    m_graphics->Flush(Gdiplus::FlushIntentionSync);
    Gdiplus::Rect all(0, 0, m_width, m_height);
    Gdiplus::BitmapData source{};
    if (picture.bitmap()->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &source) != Gdiplus::Ok)
        return false;
    // The canvas written from the picture's locked pixels as they are.
    Gdiplus::BitmapData target = source;
    // The target starts as a copy of the source's description, so it points at the same pixels,
    // while the source keeps its own for its unlock. If the lock fails, the unlock is skipped.
    const bool copied = m_bitmap->LockBits(&all, Gdiplus::ImageLockModeWrite | Gdiplus::ImageLockModeUserInputBuf,
                                           PixelFormat32bppPARGB, &target) == Gdiplus::Ok &&
                        m_bitmap->UnlockBits(&target) == Gdiplus::Ok;
    // Only now, since the canvas's UnlockBits reads from these locked pixels; done whether or not
    // the copy worked.
    picture.bitmap()->UnlockBits(&source);
    return copied;
}

void TdxGPCanvas::line(int x1, int y1, int x2, int y2, const GpPen& pen)
{
    if (!valid())
        return;
    m_graphics->DrawLine(makePen(pen).get(), x1, y1, x2, y2);
}

void TdxGPCanvas::rectangle(const RECT& r, const GpPen& pen)
{
    if (!valid())
        return;
    // GDI+ runs the right and bottom edges along r.right and r.bottom, not one pixel inside as GDI
    // does: a box from 0 to 10 has its right edge at x = 10.
    m_graphics->DrawRectangle(makePen(pen).get(), boxOf(r));
}

void TdxGPCanvas::ellipse(const RECT& r, const GpPen& pen)
{
    if (!valid())
        return;
    m_graphics->DrawEllipse(makePen(pen).get(), boxOf(r));
}

void TdxGPCanvas::polygon(const std::vector<POINT>& points, vcl::TColor fill, uint8_t fillAlpha, const GpPen& pen)
{
    if (!valid() || points.size() < 2)
        return;
    std::vector<Gdiplus::Point> corners;
    corners.reserve(points.size());
    for (const POINT& p : points)
        corners.emplace_back(p.x, p.y);
    Gdiplus::SolidBrush brush(gpColour(fill, fillAlpha));
    m_graphics->FillPolygon(&brush, corners.data(), static_cast<INT>(corners.size()));
    // Drawn after the fill, so the line lies over the fill's edge. The round join avoids long
    // spikes at sharp corners. GDI+ closes the shape itself.
    const auto outline = makePen(pen);
    outline->SetLineJoin(Gdiplus::LineJoinRound);
    m_graphics->DrawPolygon(outline.get(), corners.data(), static_cast<INT>(corners.size()));
}

void TdxGPCanvas::text(const std::wstring& text, const RECT& box, const GpFont& font, vcl::TColor colour,
                       uint8_t alpha)
{
    // The surface is cut at the canvas's right and bottom edges, so a huge box does not allocate a
    // huge bitmap.
    const int width = std::min<int>(box.right, m_width) - box.left;
    const int height = std::min<int>(box.bottom, m_height) - box.top;
    if (!valid() || text.empty() || width <= 0 || height <= 0)
        return;
    // White text on black gives each pixel's coverage; the colour is then
    // laid on with that coverage as alpha.
    TextSurface surface(width, height);
    TextFont gdiFont(font);
    if (!surface.bits() || !gdiFont.handle())
        return;
    const HGDIOBJ old = SelectObject(surface.dc(), gdiFont.handle());
    SetTextColor(surface.dc(), RGB(255, 255, 255));
    SetBkMode(surface.dc(), TRANSPARENT);
    // Lines break at the full box width, not the cut one: on a canvas 200 wide, a box from 150 to
    // 400 gets a surface of 50 but wraps at 250, as textHeight() measures it.
    RECT r{0, 0, box.right - box.left, box.bottom - box.top};
    DrawTextW(surface.dc(), text.c_str(), static_cast<int>(text.size()), &r, kTextFormat);
    // GDI may batch its drawing; without this the loop below could read pixels not yet written.
    GdiFlush();
    // gdiFont is destroyed before the surface, so it must be out of the context by then to be
    // deleted.
    SelectObject(surface.dc(), old);

    const auto rgb = static_cast<uint32_t>(vcl::colorToRgb(colour));
    const uint32_t red = GetRValue(rgb), green = GetGValue(rgb), blue = GetBValue(rgb);
    uint32_t* pixels = surface.bits();
    for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
        const uint32_t p = pixels[i];
        const uint32_t coverage = std::max({p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF});
        // Channels are multiplied by this alpha as the layer's format demands. Coverage 128 at
        // alpha 128 gives 64; pure red then becomes 0x40400000.
        const uint32_t a = coverage * alpha / 255;
        pixels[i] = (a << 24) | ((red * a / 255) << 16) | ((green * a / 255) << 8) | (blue * a / 255);
    }
    // The layer uses the surface's memory without copying it, so the surface has to outlive it.
    // The explicit size below keeps the drawing at one pixel to one.
    Gdiplus::Bitmap layer(width, height, width * 4, PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(pixels));
    m_graphics->DrawImage(&layer, box.left, box.top, width, height);
}

int TdxGPCanvas::textHeight(const std::wstring& text, int width, const GpFont& font)
{
    if (text.empty())
        return 0;
    // One pixel is enough: DT_CALCRECT only measures, and just the context is needed to hold the
    // font.
    TextSurface surface(1, 1);
    TextFont gdiFont(font);
    if (!surface.dc() || !gdiFont.handle())
        return 0;
    const HGDIOBJ old = SelectObject(surface.dc(), gdiFont.handle());
    // A zero or negative width is measured as 1. The call extends the bottom to the height of the
    // wrapped text.
    RECT r{0, 0, std::max(1, width), 0};
    DrawTextW(surface.dc(), text.c_str(), static_cast<int>(text.size()), &r, kTextFormat | DT_CALCRECT);
    SelectObject(surface.dc(), old);
    return r.bottom - r.top;
}

// Scales the source part to the target's size and blends it by alpha over what the context already
// shows.
void TdxGPCanvas::drawOnto(HDC dc, const RECT& target, const RECT& source) const
{
    if (!valid() || !dc)
        return;
    Gdiplus::Graphics g(dc);
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    // Counts pixels from their edges instead of their centres, so an enlarged part is not shifted
    // by half a source pixel.
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    g.DrawImage(m_bitmap.get(),
                Gdiplus::Rect(target.left, target.top, target.right - target.left, target.bottom - target.top),
                source.left, source.top, source.right - source.left, source.bottom - source.top, Gdiplus::UnitPixel);
}

// The result is 0xAARRGGBB, not the blue-first order of a TColor: opaque red reads 0xFFFF0000.
// Outside the canvas it is 0, the same as a fully transparent black pixel.
uint32_t TdxGPCanvas::pixel(int x, int y) const
{
    if (!valid() || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    Gdiplus::Color colour;
    m_bitmap->GetPixel(x, y, &colour);
    return colour.GetValue();
}

std::unique_ptr<png::PngImage> TdxGPCanvas::png() const
{
    if (!valid())
        return nullptr;
    // Makes sure that drawing still pending is in the bitmap before it is read.
    m_graphics->Flush(Gdiplus::FlushIntentionSync);
    return png::PngImage::fromBitmap(*m_bitmap);
}

} // namespace dx
