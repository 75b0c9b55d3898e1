// The picture of the current topic or comment.
#include "gui/window/Picture_pane.h"

#include "gui/window/Pane_controls.h"
#include "gui/painters/Picture_decoder.h"
#include "gui/painters/Picture_view.h"
#include "platform/png/Png_image.h"
#include "platform/vcl/Memory_stream.h"

namespace {

// The whole stream, whatever its position; null when it is not a picture
// that can be shown. The view decodes it once, at the size it shows it.
// The bytes are the stream's own, shared: a capture of a 3-D view is a
// megabyte, and copying it cost more than the rest of a page down.
std::unique_ptr<png::PngImage> pngOf(const vcl::MemoryStream* stream)
{
    if (!stream || stream->size() == 0)
        return nullptr;
    return png::PngImage::fromBytesUndecoded(stream->shared());
}

} // namespace

PicturePane::PicturePane(vcl::TComponent* owner, vcl::TWinControl* parent) : owner_(owner)
{
    using namespace pane_controls;
    panel_ = pane_controls::panel(owner, parent, L"panelTopicView", vcl::alClient, RECT{0, 0, 720, 200});
    panel_->setAlignWithMargins(true);
    panel_->setMargins(vcl::TMargins{1, 0, 1, 0});
    panel_->Tag = 1;
    line_ = make<vcl::TPanel>(owner, panel_, L"shapeLine", vcl::alBottom, RECT{0, 199, 718, 200});
    line_->setBevelOuter(vcl::bvNone);
    line_->ShowCaption = false;
    line_->setColor(vcl::clSilver);
}

void PicturePane::createView(vcl::TImageList* buttonImages)
{
    view_ = new TPictureView(owner_);
    view_->setAlign(vcl::alClient);
    view_->setParent(panel_);
    view_->setVisible(true);
    view_->images = buttonImages;
    // Large pictures, the cards' and the pane's, decode away from the window.
    view_->decoder = std::make_shared<PictureDecoder>();
}

void PicturePane::show(vcl::MemoryStream* picture, vcl::MemoryStream* overlay)
{
    if (!view_)
        return;
    view_->stream = picture;
    // The same streams unchanged since they were shown need no decoding and
    // no repaint: every keystroke in the search box comes here.
    const ShownPicture now{picture, picture ? picture->stamp() : 0, overlay, overlay ? overlay->stamp() : 0};
    if (now == shownPicture)
        return;
    shownPicture = now;
    view_->setPicture(pngOf(picture));
    view_->setOverlay(pngOf(overlay));
}

void PicturePane::clear() { show(nullptr, nullptr); }

void PicturePane::fitToPane()
{
    if (view_ && !view_->autoFit) {
        view_->autoFit = true;
        view_->invalidate();
    }
}

void PicturePane::applyColours(vcl::TColor hover, vcl::TColor pressed, vcl::TColor background, vcl::TColor line)
{
    if (view_) {
        view_->hoverColor = hover;
        view_->pressedColor = pressed;
        view_->backgroundColor = background;
        view_->invalidate();
    }
    line_->setColor(line);
}
