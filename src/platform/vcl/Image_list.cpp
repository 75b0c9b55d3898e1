#include "platform/vcl/Image_list.h"

#include <algorithm>

namespace vcl {

int TImageList::addPremultiplied(const uint32_t* pixels, int width, int height)
{
    auto image = std::make_unique<TBitmap>(width, height);
    image->AlphaFormat = afPremultiplied;
    for (int y = 0; y < height; ++y)
        std::copy(pixels + y * width, pixels + (y + 1) * width, image->ScanLine(y));
    m_images.push_back(std::move(image));
    return Count() - 1;
}

void TImageList::Draw(TCanvas& canvas, int x, int y, int index, bool)
{
    if (index < 0 || index >= Count())
        return;
    canvas.Draw(x, y, *m_images[static_cast<size_t>(index)]);
}

} // namespace vcl
