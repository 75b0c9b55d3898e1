// A GDI+ drawing surface over a bitmap of its own: anti-aliased shapes with
// pens of fractional width, alpha and dashes, wrapped anti-aliased text, and
// pictures. GDI+ must have been started (dx::initialize); without it the
// canvas is empty (valid() is false) and draws nothing.
#pragma once

#include "platform/vcl/Colors.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Gdiplus {
class Bitmap;
class Graphics;
} // namespace Gdiplus

namespace png {
class PngImage;
}

namespace dx {

enum class GpDash { solid, dash };

struct GpPen {
    vcl::TColor colour = 0;
    float width = 1.0f;
    GpDash dash = GpDash::solid;
    uint8_t alpha = 255;
};

struct GpFont {
    std::wstring name = L"Tahoma";
    float points = 8.0f;
    bool bold = false;
    bool italic = false;
};

// A PNG decoded once, for drawing again and again.
class GpPicture {
public:
    // Null when the picture does not decode.
    static std::unique_ptr<GpPicture> decode(const png::PngImage& image);
    ~GpPicture();

    int width() const { return m_width; }
    int height() const { return m_height; }
    Gdiplus::Bitmap* bitmap() const { return m_bitmap.get(); }

private:
    GpPicture() = default;
    std::unique_ptr<Gdiplus::Bitmap> m_bitmap;
    int m_width = 0;
    int m_height = 0;
};

class TdxGPCanvas {
public:
    // A transparent bitmap of the given size.
    TdxGPCanvas(int width, int height);
    ~TdxGPCanvas();
    TdxGPCanvas(const TdxGPCanvas&) = delete;
    TdxGPCanvas& operator=(const TdxGPCanvas&) = delete;

    bool valid() const { return m_graphics != nullptr; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // High-quality smoothing and interpolation.
    void setHighQuality();

    // Every pixel to the colour at the alpha (0: transparent).
    void clear(vcl::TColor colour = 0, uint8_t alpha = 0);
    // The picture scaled into the rectangle.
    void drawPicture(const GpPicture& picture, const RECT& target, uint8_t alpha = 255);
    // Every pixel replaced by the picture's, which has the canvas's size:
    // a copy, without the resampling drawPicture does. False when the sizes
    // differ or the copy fails.
    bool copyPicture(const GpPicture& picture);

    void line(int x1, int y1, int x2, int y2, const GpPen& pen);
    void rectangle(const RECT& r, const GpPen& pen);
    void ellipse(const RECT& r, const GpPen& pen);
    void polygon(const std::vector<POINT>& points, vcl::TColor fill, uint8_t fillAlpha, const GpPen& pen);

    // Left- and top-aligned, wrapped at the box's width, anti-aliased.
    void text(const std::wstring& text, const RECT& box, const GpFont& font, vcl::TColor colour, uint8_t alpha = 255);
    // The height the text takes wrapped at the width, rounded up.
    int textHeight(const std::wstring& text, int width, const GpFont& font);

    // The part (source) of the bitmap drawn into the part (target) of a device context.
    void drawOnto(HDC dc, const RECT& target, const RECT& source) const;
    // 0xAARRGGBB, not premultiplied; 0 outside.
    uint32_t pixel(int x, int y) const;
    // The bitmap encoded as PNG; null when encoding fails.
    std::unique_ptr<png::PngImage> png() const;

private:
    std::unique_ptr<Gdiplus::Bitmap> m_bitmap;
    std::unique_ptr<Gdiplus::Graphics> m_graphics;
    int m_width = 0;
    int m_height = 0;
};

} // namespace dx
