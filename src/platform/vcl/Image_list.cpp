#include "platform/vcl/Image_list.h"

namespace vcl {

int TImageList::Add(std::unique_ptr<TBitmap> image)
{
    m_images.push_back(std::move(image));
    return Count() - 1;
}

void TImageList::Draw(TCanvas& canvas, int x, int y, int index, bool enabled)
{
    if (index < 0 || index >= Count() || !m_images[static_cast<size_t>(index)])
        return;
    TBitmap& image = *m_images[static_cast<size_t>(index)];
    if (enabled) {
        canvas.Draw(x, y, image);
        return;
    }
    // Greyed: the picture's shape in the shadow colour.
    HDC source = image.Canvas().Handle();
    for (int row = 0; row < image.Height(); ++row)
        for (int col = 0; col < image.Width(); ++col) {
            const COLORREF pixel = GetPixel(source, col, row);
            const int light = (GetRValue(pixel) + GetGValue(pixel) + GetBValue(pixel)) / 3;
            if (light < 192)
                SetPixel(canvas.Handle(), x + col, y + row, GetSysColor(COLOR_BTNSHADOW));
        }
}

} // namespace vcl
