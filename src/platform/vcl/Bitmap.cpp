/*
 * Holds a DIB section and, once a canvas is asked for, a memory context with the picture selected.
 * Resizing drops both, but the canvas object stays and gets a new context at the next Canvas call.
 */
#include "platform/vcl/Bitmap.h"

namespace vcl {

TBitmap::~TBitmap()
{
    release();
    m_canvas.reset();
}

void TBitmap::release()
{
    // The canvas puts the context's own objects back, so this comes before DeleteDC.
    if (m_canvas)
        m_canvas->setHandle(nullptr);
    if (m_dc) {
        // A bitmap still selected into a context cannot be deleted.
        SelectObject(m_dc, m_oldBitmap);
        DeleteDC(m_dc);
        m_dc = nullptr;
    }
    if (m_bitmap)
        DeleteObject(m_bitmap);
    m_bitmap = nullptr;
    m_bits = nullptr;
    m_width = m_height = 0;
}

void TBitmap::setSize(int width, int height)
{
    release();
    if (width < 1 || height < 1)
        return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the first row in memory the top one.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    m_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!m_bitmap)
        return;
    m_bits = static_cast<uint32_t*>(bits);
    m_width = width;
    m_height = height;
}

TCanvas& TBitmap::Canvas()
{
    if (!m_canvas)
        m_canvas = std::make_unique<TCanvas>();
    if (!m_dc && m_bitmap) {
        m_dc = CreateCompatibleDC(nullptr);
        m_oldBitmap = SelectObject(m_dc, m_bitmap);
        m_canvas->setHandle(m_dc);
    }
    return *m_canvas;
}

uint32_t* TBitmap::ScanLine(int y)
{
    GdiFlush();
    // The row number is not checked; 32-bit rows need no padding, so row 2 of a 10-pixel-wide
    // picture starts at pixel 20.
    return m_bits ? m_bits + static_cast<size_t>(y) * m_width : nullptr;
}

} // namespace vcl
