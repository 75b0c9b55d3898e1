// The topics window's picture pane: the picture of the current topic or
// comment, with the annotation drawn over it, in a panel of its own.
#pragma once

#include "platform/vcl/Colors.h"

#include <cstdint>

class KS_Panel;
class TPictureView;

namespace vcl {
class MemoryStream;
class TComponent;
class TImageList;
class TPanel;
class TWinControl;
} // namespace vcl

class PicturePane {
public:
    // Makes the pane's panel in `parent`, filling what the other controls
    // there leave; the controls belong to `owner`.
    PicturePane(vcl::TComponent* owner, vcl::TWinControl* parent);
    PicturePane(const PicturePane&) = delete;
    PicturePane& operator=(const PicturePane&) = delete;

    // The picture view itself, with `buttonImages` for its buttons.
    void createView(vcl::TImageList* buttonImages);

    KS_Panel* panel() const { return panel_; }
    TPictureView* view() const { return view_; }

    // Shows `picture` with `overlay` drawn over it; neither is owned, either
    // may be null.
    void show(vcl::MemoryStream* picture, vcl::MemoryStream* overlay);
    void clear();
    // The next picture fits the pane again, whatever the person zoomed.
    void fitToPane();
    // Host colours: the buttons' hover and pressed, the background, the
    // line under the picture.
    void applyColours(vcl::TColor hover, vcl::TColor pressed, vcl::TColor background, vcl::TColor line);

private:
    // What the view was last given, by address and stamp: a refresh shows
    // the current topic again, mostly with nothing changed.
    struct ShownPicture {
        const vcl::MemoryStream* picture = nullptr;
        uint64_t pictureStamp = 0;
        const vcl::MemoryStream* overlay = nullptr;
        uint64_t overlayStamp = 0;
        bool operator==(const ShownPicture& o) const
        {
            return picture == o.picture && pictureStamp == o.pictureStamp && overlay == o.overlay &&
                   overlayStamp == o.overlayStamp;
        }
    };

    vcl::TComponent* owner_;
    KS_Panel* panel_ = nullptr;
    vcl::TPanel* line_ = nullptr;
    TPictureView* view_ = nullptr; // owned by the owner
    ShownPicture shownPicture;
};
