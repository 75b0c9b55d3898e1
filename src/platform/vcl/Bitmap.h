// A 32-bit picture in memory (a DIB section, rows top first, bytes blue,
// green, red, alpha) with a canvas over its own device context.
#pragma once

#include "platform/vcl/Canvas.h"

#include <windows.h>

#include <cstdint>
#include <memory>

namespace vcl {

// How the alpha bytes are read when the bitmap is drawn.
enum TAlphaFormat : uint8_t { afIgnored, afPremultiplied };

class TBitmap {
public:
    TBitmap() = default;
    TBitmap(int width, int height) { setSize(width, height); }
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    // A new picture of that size, every byte 0; a side below 1 leaves none.
    void setSize(int width, int height);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool Empty() const { return !m_bitmap; }

    HBITMAP Handle() const { return m_bitmap; }
    // Its canvas, with the picture selected; made on first need.
    TCanvas& Canvas();
    // A row of pixels (0xAARRGGBB); drawing is flushed first.
    uint32_t* ScanLine(int y);

    TAlphaFormat AlphaFormat = afIgnored;

private:
    void release();

    int m_width = 0;
    int m_height = 0;
    HBITMAP m_bitmap = nullptr;
    uint32_t* m_bits = nullptr;
    HDC m_dc = nullptr;
    HGDIOBJ m_oldBitmap = nullptr;
    std::unique_ptr<TCanvas> m_canvas;
};

} // namespace vcl
