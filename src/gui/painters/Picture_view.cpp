#include "gui/painters/Picture_view.h"

#include "gui/painters/Picture_decoder.h"
#include "platform/png/Png_image.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/Messages.h"

#include <algorithm>

namespace {

constexpr int kButtonMargin = 5;
constexpr vcl::TColor kFrameColour = RGB(192, 192, 192);

bool contains(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

bool isEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

} // namespace

double fitScale(int w, int h, int cw, int ch, double current)
{
    if (cw <= 0 || ch <= 0)
        return current;
    double s = 1.0;
    if (w > cw)
        s = std::max(s, static_cast<double>(w) / cw);
    if (h > ch)
        s = std::max(s, static_cast<double>(h) / ch);
    return s;
}

PictureFit placePicture(int w, int h, int cw, int ch, double scale)
{
    PictureFit fit;
    if (w <= 0 || h <= 0 || scale <= 0)
        return fit;
    int dw = static_cast<int>(w / scale);
    int dh = static_cast<int>(h / scale);
    int sw = w;
    int sh = h;
    // Rounding (or a scale set by hand) may leave the picture larger than
    // the client area: what does not fit is cut from the right and bottom.
    if (dw > cw) {
        sw = std::min(w, static_cast<int>(cw * scale));
        dw = cw;
    }
    if (dh > ch) {
        sh = std::min(h, static_cast<int>(ch * scale));
        dh = ch;
    }
    const int left = (cw - dw) / 2;
    const int top = (ch - dh) / 2;
    fit.display = RECT{left, top, left + dw, top + dh};
    fit.source = RECT{0, 0, sw, sh};
    return fit;
}

TPictureView::TPictureView(vcl::TComponent* owner) : vcl::TCustomControl(owner) { DoubleBuffered = true; }

TPictureView::~TPictureView()
{
    replace(m_picture, nullptr);
    replace(m_overlay, nullptr);
}

void TPictureView::replace(Layer& layer, std::unique_ptr<png::PngImage> picture)
{
    if (layer.ticket && decoder)
        decoder->cancel(layer.ticket);
    if (layer.pixels)
        m_spare = std::move(layer.pixels);
    layer = Layer();
    layer.png = std::move(picture);
}

void TPictureView::setPicture(std::unique_ptr<png::PngImage> picture)
{
    replace(m_picture, std::move(picture));
    invalidate();
}

void TPictureView::setOverlay(std::unique_ptr<png::PngImage> overlay)
{
    replace(m_overlay, std::move(overlay));
    invalidate();
}

// The layer decoded at `wanted` on the decoder's thread; the view paints
// again when it came. Only the layer's latest ask is ever delivered: a new
// ask or a new picture cancels the one before.
void TPictureView::askDecoder(Layer& layer, SIZE wanted)
{
    if (layer.ticket && layer.askedFor.cx == wanted.cx && layer.askedFor.cy == wanted.cy)
        return;
    if (layer.ticket)
        decoder->cancel(layer.ticket);
    const bool isPicture = &layer == &m_picture;
    layer.askedFor = wanted;
    layer.ticket = decoder->decode(
        layer.png->sharedBytes(), wanted,
        [this, isPicture, wanted](std::unique_ptr<png::PngImage> decoded) {
            Layer& l = isPicture ? m_picture : m_overlay;
            l.ticket = 0;
            l.pixels.reset();
            const std::vector<uint32_t> pixels = decoded ? decoded->premultipliedPixels() : std::vector<uint32_t>();
            const int w = decoded ? decoded->width() : 0, h = decoded ? decoded->height() : 0;
            if (pixels.empty() || pixels.size() != static_cast<size_t>(w) * h) {
                l.failed = true;
            } else {
                auto bitmap = bitmapOfSize(w, h);
                if (!bitmap->Empty()) {
                    for (int y = 0; y < h; ++y)
                        std::copy_n(pixels.data() + static_cast<size_t>(y) * w, w, bitmap->ScanLine(y));
                    bitmap->AlphaFormat = vcl::afPremultiplied;
                    l.pixels = std::move(bitmap);
                    l.decodedFor = wanted;
                }
            }
            invalidate();
        },
        true);
}

// A bitmap to decode into: the last one let go when it has that size (the
// next topic's picture mostly has), as making one costs more than filling it.
std::unique_ptr<vcl::TBitmap> TPictureView::bitmapOfSize(int width, int height)
{
    std::unique_ptr<vcl::TBitmap> bitmap = std::move(m_spare);
    if (bitmap && bitmap->Width() == width && bitmap->Height() == height)
        return bitmap;
    return std::make_unique<vcl::TBitmap>(width, height);
}

// ---- Painting

void TPictureView::Paint()
{
    vcl::TCanvas& canvas = Canvas();
    const RECT client = ClientRect();
    canvas.Brush.setStyle(vcl::bsSolid);
    canvas.Brush.setColor(backgroundColor);
    canvas.FillRect(client);
    // A picture that cannot be drawn leaves the background alone; a paint
    // must never fail.
    try {
        paintPictures(canvas, client);
    } catch (...) {
        displayRect = RECT{};
        sourceRect = RECT{};
    }
    canvas.Pen.setStyle(vcl::psSolid);
    canvas.Pen.setWidth(1);
    canvas.Pen.setColor(kFrameColour);
    if (!isEmpty(displayRect)) {
        canvas.Brush.setStyle(vcl::bsClear);
        canvas.Rectangle(displayRect);
    }
    layoutButtons(canvas);
    for (const Button& b : buttons)
        paintButton(canvas, b);
}

void TPictureView::paintPictures(vcl::TCanvas& canvas, const RECT& client)
{
    const png::PngImage* reference = m_picture.png ? m_picture.png.get() : m_overlay.png.get();
    if (!reference) {
        // Nothing shows: no frame of an earlier picture either.
        displayRect = RECT{};
        sourceRect = RECT{};
        return;
    }
    const int cw = client.right - client.left;
    const int ch = client.bottom - client.top;
    if (autoFit)
        scale = fitScale(reference->width(), reference->height(), cw, ch, scale);
    const PictureFit fit = placePicture(reference->width(), reference->height(), cw, ch, scale);
    displayRect = fit.display;
    sourceRect = fit.source;
    OffsetRect(&displayRect, client.left, client.top);
    // A picture that does not decode shows as none: no frame either.
    const bool pictureDrawn = drawLayer(canvas, m_picture);
    const bool overlayDrawn = drawLayer(canvas, m_overlay);
    if (!(m_picture.png ? pictureDrawn : overlayDrawn)) {
        displayRect = RECT{};
        sourceRect = RECT{};
    }
}

// The layer's pixels from the source rectangle into the display rectangle;
// a layer smaller than the source gives only the part it has. The layer is
// decoded once at the size it is drawn, not at its own, so a capture of a
// 3-D view costs a few rows of memory while it decodes and a picture of the
// pane's size after. False when it does not decode.
bool TPictureView::drawLayer(vcl::TCanvas& canvas, Layer& layer)
{
    if (!layer.png || isEmpty(displayRect) || isEmpty(sourceRect))
        return true;
    const int lw = layer.png->width(), lh = layer.png->height();
    const int fullW = sourceRect.right - sourceRect.left, fullH = sourceRect.bottom - sourceRect.top;
    const int displayW = displayRect.right - displayRect.left, displayH = displayRect.bottom - displayRect.top;
    // Never enlarged: the pane draws a small picture at its own size.
    auto shown = [](int side, int display, int full) {
        return static_cast<int>(std::clamp<int64_t>((int64_t(side) * display + full / 2) / full, 1, side));
    };
    const SIZE wanted{shown(lw, displayW, fullW), shown(lh, displayH, fullH)};
    if (layer.failed)
        return false;
    const bool current = layer.pixels && layer.decodedFor.cx == wanted.cx && layer.decodedFor.cy == wanted.cy;
    bool waiting = false;
    if (!current && decoder && !layer.png->keptDecoded() && PictureDecoder::worthIt(lw, lh)) {
        // The frame shows at once, and the pixels of an earlier size
        // stretched; the picture at this size when it came.
        askDecoder(layer, wanted);
        waiting = layer.ticket != 0;
        if (waiting && !layer.pixels)
            return true;
    }
    if (!current && !waiting) {
        if (layer.pixels)
            m_spare = std::move(layer.pixels);
        const std::unique_ptr<png::PngImage> decoded = layer.png->fitted(wanted.cx, wanted.cy);
        const std::vector<uint32_t> premultiplied = decoded ? decoded->premultipliedPixels() : std::vector<uint32_t>();
        const int w = decoded ? decoded->width() : 0, h = decoded ? decoded->height() : 0;
        if (premultiplied.empty() || premultiplied.size() != static_cast<size_t>(w) * h) {
            layer.failed = true;
            return false;
        }
        auto bitmap = bitmapOfSize(w, h);
        if (bitmap->Empty())
            return false;
        for (int y = 0; y < h; ++y)
            std::copy_n(premultiplied.data() + static_cast<size_t>(y) * w, w, bitmap->ScanLine(y));
        bitmap->AlphaFormat = vcl::afPremultiplied;
        layer.pixels = std::move(bitmap);
        layer.decodedFor = wanted;
    }
    const int sw = std::min<int>(sourceRect.right, lw) - sourceRect.left;
    const int sh = std::min<int>(sourceRect.bottom, lh) - sourceRect.top;
    if (sw <= 0 || sh <= 0)
        return true;
    const int dw = static_cast<int>(static_cast<int64_t>(displayW) * sw / fullW);
    const int dh = static_cast<int>(static_cast<int64_t>(displayH) * sh / fullH);
    if (dw <= 0 || dh <= 0)
        return true;
    // The source rectangle in the decoded pixels.
    const int bw = layer.pixels->Width(), bh = layer.pixels->Height();
    auto inPixels = [](int at, int decoded, int side) { return static_cast<int>(int64_t(at) * decoded / side); };
    const int left = inPixels(sourceRect.left, bw, lw), top = inPixels(sourceRect.top, bh, lh);
    const int right = std::max(left + 1, inPixels(sourceRect.left + sw, bw, lw));
    const int bottom = std::max(top + 1, inPixels(sourceRect.top + sh, bh, lh));
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    GdiAlphaBlend(canvas.Handle(), displayRect.left, displayRect.top, dw, dh, layer.pixels->Canvas().Handle(), left,
                  top, right - left, bottom - top, blend);
    return true;
}

void TPictureView::layoutButtons(vcl::TCanvas& canvas)
{
    const int side = images ? images->Height + 8 : 20;
    for (size_t i = 0; i < buttons.size(); ++i) {
        Button& b = buttons[i];
        const int left = kButtonMargin + static_cast<int>(i) * side;
        b.rect = RECT{left, kButtonMargin, left + side, kButtonMargin + side};
        const SIZE text = canvas.TextExtent(b.hint);
        b.hintRect = RECT{left, b.rect.bottom + 5, left + text.cx + 5, b.rect.bottom + text.cy + 10};
    }
}

void TPictureView::paintButton(vcl::TCanvas& canvas, const Button& b)
{
    vcl::TColor fill = vcl::clWhite;
    if (b.enabled && b.pressed)
        fill = pressedColor;
    else if (b.enabled && b.hovered)
        fill = hoverColor;
    canvas.Brush.setStyle(vcl::bsSolid);
    canvas.Brush.setColor(fill);
    canvas.Rectangle(b.rect);
    if (images && b.imageIndex >= 0) {
        const int side = b.rect.right - b.rect.left;
        images->Draw(canvas, b.rect.left + (side - images->Width) / 2, b.rect.top + (side - images->Height) / 2,
                     b.imageIndex, b.enabled);
    }
    if (!(b.hovered && b.enabled))
        return;
    canvas.Brush.setColor(vcl::clWhite);
    canvas.Rectangle(b.hintRect);
    canvas.Brush.setStyle(vcl::bsClear);
    RECT r = b.hintRect;
    canvas.DrawText(b.hint, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// ---- Mouse

void TPictureView::invalidateRect(const RECT& r)
{
    if (HandleAllocated())
        InvalidateRect(Handle(), &r, FALSE);
}

void TPictureView::MouseMove(vcl::TShiftState shift, int x, int y)
{
    for (Button& b : buttons) {
        const bool over = contains(b.rect, x, y);
        if (over == b.hovered)
            continue;
        b.hovered = over;
        invalidateRect(b.rect);
        invalidateRect(b.hintRect);
    }
    vcl::TCustomControl::MouseMove(shift, x, y);
}

void TPictureView::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y)
{
    for (Button& b : buttons) {
        const bool in = contains(b.rect, x, y);
        if (in == b.pressed)
            continue;
        b.pressed = in;
        invalidateRect(b.rect);
    }
    vcl::TCustomControl::MouseDown(button, shift, x, y);
}

void TPictureView::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y)
{
    std::function<void(TPictureView*)> click;
    for (Button& b : buttons) {
        if (!b.pressed)
            continue;
        b.pressed = false;
        invalidateRect(b.rect);
        if (contains(b.rect, x, y) && b.enabled && b.onClick)
            click = b.onClick;
    }
    const AliveToken::Watch alive = aliveWatch();
    vcl::TCustomControl::MouseUp(button, shift, x, y);
    // Last: the handler may free the view.
    if (click && alive)
        click(this);
}

void TPictureView::unhoverAll()
{
    for (Button& b : buttons) {
        if (!b.hovered)
            continue;
        b.hovered = false;
        invalidateRect(b.rect);
        invalidateRect(b.hintRect);
    }
}

void TPictureView::WndProc(vcl::TMessage& message)
{
    if (message.Msg == vcl::CM_MOUSELEAVE)
        unhoverAll();
    vcl::TCustomControl::WndProc(message);
    // The picture is fitted to the whole client area: a new size moves every
    // pixel, not only the strip that the system exposes.
    if (message.Msg == WM_SIZE && HandleAllocated())
        InvalidateRect(Handle(), nullptr, FALSE);
}
