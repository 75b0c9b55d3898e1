/*
 * Keeps pictures as premultiplied 32-bit bitmaps and draws one onto a canvas by its index. PNG
 * bytes are decoded and then take the same path as raw pixels; the disabled form is computed from
 * the normal one when first drawn and kept.
 */
#include "platform/vcl/Image_list.h"

#include "platform/png/Png_image.h"

#include <algorithm>

namespace vcl {

int TImageList::addPng(const void* data, size_t size)
{
    const auto png = png::PngImage::fromBytes(data, size);
    if (!png)
        return -1;
    const std::vector<uint32_t> pixels = png->premultipliedPixels();
    if (pixels.empty())
        return -1;
    return addPremultiplied(pixels.data(), png->width(), png->height());
}

int TImageList::addPremultiplied(const uint32_t* pixels, int width, int height)
{
    auto image = std::make_unique<Image>();
    image->normal.setSize(width, height);
    // A size that yields no bitmap is refused before any row is copied, and uses up no index.
    if (image->normal.Empty())
        return -1;
    for (int y = 0; y < height; ++y)
        std::copy(pixels + static_cast<size_t>(y) * width, pixels + static_cast<size_t>(y + 1) * width,
                  image->normal.ScanLine(y));
    image->normal.AlphaFormat = afPremultiplied;
    m_images.push_back(std::move(image));
    return Count() - 1;
}

TBitmap& TImageList::disabledOf(Image& image)
{
    if (image.disabled)
        return *image.disabled;
    const int w = image.normal.Width(), h = image.normal.Height();
    image.disabled = std::make_unique<TBitmap>(w, h);
    for (int y = 0; y < h; ++y) {
        const uint32_t* source = image.normal.ScanLine(y);
        uint32_t* target = image.disabled->ScanLine(y);
        for (int x = 0; x < w; ++x) {
            // The weights add up to 256, so a shift by 8 would give the luminance and 9 gives half
            // of it. Opaque white, 0xFFFFFFFF, becomes 255 * 256 >> 9 = 127 with alpha 127, or
            // 0x7F7F7F7F; colour stays within alpha, as premultiplied blending needs.
            const uint32_t p = source[x];
            // Grey by luminance, at half the opacity (still premultiplied).
            const uint32_t grey = ((p >> 16 & 0xFF) * 77 + (p >> 8 & 0xFF) * 150 + (p & 0xFF) * 29) >> 9;
            const uint32_t alpha = (p >> 24) / 2;
            target[x] = alpha << 24 | grey << 16 | grey << 8 | grey;
        }
    }
    image.disabled->AlphaFormat = afPremultiplied;
    return *image.disabled;
}

void TImageList::Draw(TCanvas& canvas, int x, int y, int index, bool enabled)
{
    if (index < 0 || index >= Count())
        return;
    Image& image = *m_images[static_cast<size_t>(index)];
    canvas.Draw(x, y, enabled ? image.normal : disabledOf(image));
}

} // namespace vcl
