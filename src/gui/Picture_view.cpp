/*
 * Shows a picture with an overlay on top, shrunk to fit a control, and a row of buttons with hint
 * boxes. The setters store an image and ask for a repaint; painting works out the scale,
 * displayRect and sourceRect, then draws both layers through that one placement. Each paint also
 * lays out the buttons, and the mouse handlers hit-test against the rectangles that the last paint
 * left. The handlers change only the hovered and pressed flags and invalidate what those flags
 * affect.
 */
#include "gui/Picture_view.h"

#include "platform/png/Png_image.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/Messages.h"

#include <algorithm>

namespace {

constexpr int kButtonMargin = 5;
constexpr vcl::TColor kFrameColour = RGB(192, 192, 192);

// Right and bottom edges are outside, so neighbouring buttons, which share an edge, cannot both
// contain a point.
bool contains(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

bool isEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

} // namespace

// The scale counts picture pixels per screen pixel, so a value above 1 shrinks. It starts at 1.0,
// so a small picture is not enlarged, and the larger ratio wins: 800 x 600 in 400 x 400 gives
// max(2.0, 1.5) = 2.0. An empty client area keeps the current scale.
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

// For 800 x 600 at scale 2.0 in 400 x 400 the display is 400 x 300 at (0, 50) and the source is
// the whole picture. At scale 1.0 both sides are too long, so the source is cut to its top left
// 400 x 400 and shown unscaled.
PictureFit placePicture(int w, int h, int cw, int ch, double scale)
{
    PictureFit fit;
    // Keeps a zero scale out of the divisions below.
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

TPictureView::~TPictureView() = default;

void TPictureView::setPicture(std::unique_ptr<png::PngImage> picture)
{
    m_picture.png = std::move(picture);
    // drawLayer rebuilds the bitmap only when there is none, so the one made from the former image
    // has to go.
    m_picture.pixels.reset();
    invalidate();
}

void TPictureView::setOverlay(std::unique_ptr<png::PngImage> overlay)
{
    m_overlay.png = std::move(overlay);
    m_overlay.pixels.reset();
    invalidate();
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
        // Emptied so that no frame is drawn around a picture that failed.
        displayRect = RECT{};
        sourceRect = RECT{};
    }
    canvas.Pen.setStyle(vcl::psSolid);
    canvas.Pen.setWidth(1);
    canvas.Pen.setColor(kFrameColour);
    if (!isEmpty(displayRect)) {
        // A clear brush makes Rectangle draw the outline only; a solid one would paint over the
        // picture.
        canvas.Brush.setStyle(vcl::bsClear);
        canvas.Rectangle(displayRect);
    }
    // Done on each paint because the hint sizes need a canvas to measure text.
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
    // Without autoFit, the scale set from outside stays in force.
    if (autoFit)
        scale = fitScale(reference->width(), reference->height(), cw, ch, scale);
    const PictureFit fit = placePicture(reference->width(), reference->height(), cw, ch, scale);
    displayRect = fit.display;
    sourceRect = fit.source;
    // placePicture counts from (0, 0), so the result is moved to the client area's origin.
    OffsetRect(&displayRect, client.left, client.top);
    // The picture goes first, so that the overlay blends over it.
    drawLayer(canvas, m_picture);
    drawLayer(canvas, m_overlay);
}

// The layer's pixels from the source rectangle into the display rectangle;
// a layer smaller than the source gives only the part it has.
void TPictureView::drawLayer(vcl::TCanvas& canvas, Layer& layer)
{
    // The empty source test also keeps zero out of the divisions by fullW and fullH.
    if (!layer.png || isEmpty(displayRect) || isEmpty(sourceRect))
        return;
    // Converted at the first draw after a change and kept for later paints. The pixels are
    // premultiplied because GdiAlphaBlend expects that with AC_SRC_ALPHA.
    if (!layer.pixels) {
        const std::vector<uint32_t> premultiplied = layer.png->premultipliedPixels();
        const int w = layer.png->width(), h = layer.png->height();
        // The copy below reads w * h pixels, so a shorter buffer would be overrun.
        if (premultiplied.size() != static_cast<size_t>(w) * h)
            return;
        auto bitmap = std::make_unique<vcl::TBitmap>(w, h);
        if (bitmap->Empty())
            return;
        for (int y = 0; y < h; ++y)
            std::copy_n(premultiplied.data() + static_cast<size_t>(y) * w, w, bitmap->ScanLine(y));
        bitmap->AlphaFormat = vcl::afPremultiplied;
        layer.pixels = std::move(bitmap);
    }
    // GdiAlphaBlend fails when the source rectangle reaches outside the bitmap, so it is clipped
    // to this layer's own size.
    const int sw = std::min<int>(sourceRect.right, layer.pixels->Width()) - sourceRect.left;
    const int sh = std::min<int>(sourceRect.bottom, layer.pixels->Height()) - sourceRect.top;
    if (sw <= 0 || sh <= 0)
        return;
    const int fullW = sourceRect.right - sourceRect.left, fullH = sourceRect.bottom - sourceRect.top;
    // The display shrinks in the same proportion: with a source 800 wide shown at 400, a layer 200
    // wide gets 400 * 200 / 800 = 100. The product is taken in 64 bits so that it cannot overflow
    // an int.
    const int dw = static_cast<int>(static_cast<int64_t>(displayRect.right - displayRect.left) * sw / fullW);
    const int dh = static_cast<int>(static_cast<int64_t>(displayRect.bottom - displayRect.top) * sh / fullH);
    if (dw <= 0 || dh <= 0)
        return;
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    GdiAlphaBlend(canvas.Handle(), displayRect.left, displayRect.top, dw, dh, layer.pixels->Canvas().Handle(),
                  sourceRect.left, sourceRect.top, sw, sh, blend);
}

void TPictureView::layoutButtons(vcl::TCanvas& canvas)
{
    // Icons 16 high give a side of 24: the first button spans 5 to 29, the second 29 to 53.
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
    // Pressed wins over hovered, and a disabled button stays white whatever its flags say.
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
    // FALSE skips erasing, since Paint fills the whole client area itself.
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
        // Both areas change: the button's fill, and the hint box that appears or goes.
        invalidateRect(b.rect);
        invalidateRect(b.hintRect);
    }
    vcl::TCustomControl::MouseMove(shift, x, y);
}

void TPictureView::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y)
{
    // Disabled buttons get the flag too; paintButton and MouseUp test enabled. A press elsewhere
    // clears a flag left set.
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
    // A copy of the handler, so that the call does not depend on the button list still being
    // there.
    std::function<void(TPictureView*)> click;
    for (Button& b : buttons) {
        if (!b.pressed)
            continue;
        b.pressed = false;
        invalidateRect(b.rect);
        // Letting go outside the pressed button cancels the click.
        if (contains(b.rect, x, y) && b.enabled && b.onClick)
            click = b.onClick;
    }
    // Taken before the inherited call, which may run code that frees the view; after it, only
    // locals are read until alive is tested.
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
    // No mouse move arrives once the pointer is outside, so the last button would otherwise stay
    // lit with its hint open.
    if (message.Msg == vcl::CM_MOUSELEAVE)
        unhoverAll();
    vcl::TCustomControl::WndProc(message);
    // The picture is fitted to the whole client area: a new size moves every
    // pixel, not only the strip that the system exposes.
    if (message.Msg == WM_SIZE && HandleAllocated())
        InvalidateRect(Handle(), nullptr, FALSE);
}
