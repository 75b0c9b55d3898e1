// A list of same-sized pictures drawn by index.
#pragma once

#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Classes.h"

#include <memory>
#include <vector>

namespace vcl {

class TImageList : public TComponent {
public:
    explicit TImageList(TComponent* owner = nullptr, int width = 16, int height = 16)
        : TComponent(owner), m_width(width), m_height(height)
    {
    }

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Count() const { return static_cast<int>(m_images.size()); }
    // Takes the picture; answers its index.
    int Add(std::unique_ptr<TBitmap> image);
    // Nothing for an index out of range; a disabled picture is drawn greyed.
    void Draw(TCanvas& canvas, int x, int y, int index, bool enabled = true);

private:
    int m_width;
    int m_height;
    std::vector<std::unique_ptr<TBitmap>> m_images;
};

} // namespace vcl
