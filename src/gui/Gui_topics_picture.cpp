// The picture of the current topic or comment.
#include "gui/Gui_topics.h"

#include "controls/Ks_captionpanel.h"
#include "controls/Ks_common_grid.h"
#include "gui/Picture_decoder.h"
#include "gui/Picture_view.h"
#include "platform/png/Png_image.h"
#include "platform/vcl/Memory_stream.h"

namespace {

// The whole stream, whatever its position; null when it is not a picture
// that can be shown. The view decodes it once, at the size it shows it.
std::unique_ptr<png::PngImage> pngOf(const vcl::MemoryStream* stream)
{
    if (!stream || stream->size() == 0)
        return nullptr;
    return png::PngImage::fromBytesUndecoded(stream->data(), stream->bytes().size());
}

} // namespace

void Tfrm_topics::createPictureView()
{
    pictureView = new TPictureView(this);
    pictureView->setAlign(vcl::alClient);
    pictureView->setParent(panelTopicView);
    pictureView->setVisible(true);
    pictureView->images = imagesNormal;
    // Large pictures, the cards' and the pane's, decode away from the window.
    pictureView->decoder = std::make_shared<PictureDecoder>();
    cardPictures.useDecoder(pictureView->decoder, [this] { gridTopics->invalidate(); });
}

void Tfrm_topics::showPicture(vcl::MemoryStream* picture, vcl::MemoryStream* overlay)
{
    if (!pictureView)
        return;
    pictureView->stream = picture;
    // The same streams unchanged since they were shown need no decoding and
    // no repaint: every keystroke in the search box comes here.
    const ShownPicture now{picture, picture ? picture->stamp() : 0, overlay, overlay ? overlay->stamp() : 0};
    if (now == shownPicture)
        return;
    shownPicture = now;
    pictureView->setPicture(pngOf(picture));
    pictureView->setOverlay(pngOf(overlay));
}

void Tfrm_topics::clearPicture() { showPicture(nullptr, nullptr); }

void Tfrm_topics::resetPictureView()
{
    // The container is being replaced: nothing of the old one may still
    // show, the overlay of a comment included.
    clearPicture();
    forgetTopics();
}
