// The snapshot of the selected topic or comment: shrunk to fit, centred,
// framed, with an optional second picture drawn over it and an optional row
// of small image buttons along the top edge.
#pragma once

#include "platform/vcl/Controls.h"
#include "platform/vcl/Image_list.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace png {
class PngImage;
}

class PictureDecoder;

namespace vcl {
class MemoryStream;
class TBitmap;
} // namespace vcl

// Where a picture of w × h goes in a client area of cw × ch at `scale`
// picture pixels per screen pixel: the drawn rectangle, centred, and the
// part of the picture drawn there.
struct PictureFit {
    RECT display{};
    RECT source{};
};
// The scale that shrinks a picture of w × h into cw × ch (never enlarges);
// `current` when the client area has no width or no height.
double fitScale(int w, int h, int cw, int ch, double current);
PictureFit placePicture(int w, int h, int cw, int ch, double scale);

class TPictureView : public vcl::TCustomControl {
public:
    struct Button {
        RECT rect{};
        RECT hintRect{};
        int imageIndex = -1;
        std::function<void(TPictureView* sender)> onClick;
        std::wstring hint;
        bool hovered = false;
        bool pressed = false;
        bool enabled = true;
    };

    explicit TPictureView(vcl::TComponent* owner);
    ~TPictureView() override;

    // The stream the main picture came from; kept for the owner, not owned.
    vcl::MemoryStream* stream = nullptr;
    // Where the pictures went at the last paint, and the part of the picture
    // drawn there; empty while there is nothing to draw.
    RECT displayRect{};
    RECT sourceRect{};
    std::vector<Button> buttons;
    vcl::TImageList* images = nullptr; // not owned
    double scale = 1.0;
    bool autoFit = true;
    vcl::TColor hoverColor = RGB(166, 202, 240);
    vcl::TColor pressedColor = RGB(166, 202, 240);
    vcl::TColor backgroundColor = vcl::clWhite;
    // Where a large picture is decoded, so that showing it never holds up
    // the window: its frame shows at once, the picture when it came. Without
    // one, pictures are decoded in the paint.
    std::shared_ptr<PictureDecoder> decoder;
    // Nothing is being decoded for the view.
    bool decoded() const { return !m_picture.ticket && !m_overlay.ticket; }

    const png::PngImage* picture() const { return m_picture.png.get(); }
    const png::PngImage* overlay() const { return m_overlay.png.get(); }
    // Each replaces the previous picture (null: none) and repaints.
    void setPicture(std::unique_ptr<png::PngImage> picture);
    void setOverlay(std::unique_ptr<png::PngImage> overlay);

protected:
    void Paint() override;
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void MouseMove(vcl::TShiftState shift, int x, int y) override;
    void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void WndProc(vcl::TMessage& message) override;

private:
    struct Layer {
        std::unique_ptr<png::PngImage> png;
        std::unique_ptr<vcl::TBitmap> pixels; // decoded on first paint, at the size drawn
        SIZE decodedFor{};                    // the size asked for when decoded
        bool failed = false;                  // does not decode: not tried again
        uint64_t ticket = 0;                  // the decoder's, while it decodes the layer
        SIZE askedFor{};
    };

    void paintPictures(vcl::TCanvas& canvas, const RECT& client);
    bool drawLayer(vcl::TCanvas& canvas, Layer& layer);
    void askDecoder(Layer& layer, SIZE wanted);
    void replace(Layer& layer, std::unique_ptr<png::PngImage> picture);
    std::unique_ptr<vcl::TBitmap> bitmapOfSize(int width, int height);
    void layoutButtons(vcl::TCanvas& canvas);
    void paintButton(vcl::TCanvas& canvas, const Button& button);
    void invalidateRect(const RECT& r);
    void unhoverAll();

    Layer m_picture;
    Layer m_overlay;
    std::unique_ptr<vcl::TBitmap> m_spare; // a layer's bitmap let go, kept for the next
};
