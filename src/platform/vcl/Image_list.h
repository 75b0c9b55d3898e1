// Images of one list drawn by index: 32-bit pictures with alpha, blended
// over what is below them, and a grey, fainter form for disabled controls.
// Our own, so that a DLL needs no particular common-controls version.
#pragma once

#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Controls.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace vcl {

class TImageList : public TComponent {
public:
    explicit TImageList(TComponent* owner = nullptr) : TComponent(owner) {}

    int Width = 16;
    int Height = 16;
    int Count() const { return static_cast<int>(m_images.size()); }

    // Adds the picture of PNG bytes (GDI+ must be running); its index, or
    // -1 when the bytes do not decode.
    int addPng(const void* data, size_t size);
    // Adds pixels 0xAARRGGBB, colours already multiplied by alpha, rows top first.
    int addPremultiplied(const uint32_t* pixels, int width, int height);
    void Clear() { m_images.clear(); }

    // Nothing for an index out of range.
    void Draw(TCanvas& canvas, int x, int y, int index, bool enabled = true);

private:
    struct Image {
        TBitmap normal;
        std::unique_ptr<TBitmap> disabled; // made on first need
    };
    TBitmap& disabledOf(Image& image);

    std::vector<std::unique_ptr<Image>> m_images;
};

} // namespace vcl
