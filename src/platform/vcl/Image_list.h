// Images of one list drawn by index: 32-bit pictures with alpha.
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

    // Adds pixels 0xAARRGGBB, colours already multiplied by alpha, rows top first.
    int addPremultiplied(const uint32_t* pixels, int width, int height);
    void Clear() { m_images.clear(); }

    // Nothing for an index out of range.
    void Draw(TCanvas& canvas, int x, int y, int index, bool enabled = true);

private:
    std::vector<std::unique_ptr<TBitmap>> m_images;
};

} // namespace vcl
