// The library's layout panel: bevels in two colours of its own, a plain or
// vertically graded fill and its caption, all painted by itself; or, without
// bevels and when transparent, its parent's background.
#pragma once

#include "controls/Cmpt_common.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Ext_ctrls.h"
#include "platform/vcl/Image_list.h"

#include <functional>
#include <utility>
#include <vector>

class KS_Panel : public vcl::TPanel {
public:
    explicit KS_Panel(vcl::TComponent* owner = nullptr);

    // Index 0: ColorBorderLo, 1: ColorBorderHi; repaints even when unchanged.
    // Any other index does nothing.
    void set_colors(int index, vcl::TColor colour);
    // Index 0: ColorGradientLo, 1: ColorGradientHi; then repaints.
    void set_grad(int index, vcl::TColor colour);
    void set_transparent(bool value);

    vcl::TColor ColorBorderLo() const { return m_colorBorderLo; }
    vcl::TColor ColorBorderHi() const { return m_colorBorderHi; }
    vcl::TColor ColorGradientLo() const { return m_colorGradientLo; }
    vcl::TColor ColorGradientHi() const { return m_colorGradientHi; }
    bool Transparent() const { return m_transparent; }

protected:
    void Paint() override;
    void WndProc(vcl::TMessage& message) override;

private:
    vcl::TColor m_colorBorderLo = vcl::clBtnShadow;
    vcl::TColor m_colorBorderHi = vcl::clBtnHighlight;
    vcl::TColor m_colorGradientHi = 0;
    vcl::TColor m_colorGradientLo = 0;
    bool m_transparent = false;
};

// Paints the control's parent (its background, itself and its graphic
// children) into the device context, lined up under the control.
void paintParentBackground(vcl::TWinControl& control, HDC dc);

// Asked before a caption panel collapses or expands; false in `allow` vetoes.
using TExpandEvent = std::function<void(vcl::TComponent* sender, bool& allow)>;

// A collapsible panel under a caption bar drawn in the selection gradient,
// with an optional image before the caption. A click on the bar collapses
// the panel to the bar (its children hidden) or expands it to its former
// height.
class KS_CaptionPanel : public vcl::TPanel {
public:
    explicit KS_CaptionPanel(vcl::TComponent* owner = nullptr);

    int CaptionHeight() const { return m_captionHeight; }
    void set_caption_height(int height);
    // Stored; the bar takes its colours from Colors().
    vcl::TColor CaptionColor() const { return m_captionColor; }
    void set_caption_color(vcl::TColor colour);
    // Index 0: CollapsedImage, 1: ExpandedImage (-1 none); repaints.
    void set_images(int index, int image);
    int CollapsedImage() const { return m_collapsedImage; }
    int ExpandedImage() const { return m_expandedImage; }
    vcl::TImageList* Images() const { return m_images; }
    void setImages(vcl::TImageList* images);
    vcl::TFont& CaptionFont() { return m_captionFont; }
    void set_caption_font(const vcl::TFont& font);
    // Copies the colours in; no repaint.
    KS_Colors& Colors() { return m_colors; }
    void set_colors(const KS_Colors& colours);
    bool Expanded() const { return m_expanded; }
    // Handlers may veto; see OnCollapse and OnExpand.
    void set_expanded(bool value);
    // Paint leaves the body to the child controls.
    bool QuickRepaint = true;

    TExpandEvent OnCollapse;
    TExpandEvent OnExpand;

    // Form code about to set the stored properties: until Loaded,
    // set_expanded only stores the value.
    void beginLoading() { m_loading = true; }
    // A panel stored collapsed collapses now.
    void Loaded() override;

    // Never lower than the bar while collapsed.
    void setBounds(int left, int top, int width, int height) override;
    int savedHeight() const { return m_savedHeight; }
    const vcl::TBitmap& barBitmap() const { return m_bar; }

protected:
    void AdjustClientRect(RECT& rect) const override;
    void Click() override;
    void Paint() override;
    void WndProc(vcl::TMessage& message) override;
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

private:
    void sizeBar();
    void drawBar();

    int m_savedHeight = 0;
    bool m_savedAutoSize = false;
    int m_captionHeight = 22;
    vcl::TColor m_captionColor = vcl::systemColor(COLOR_ACTIVECAPTION);
    bool m_expanded = true;
    int m_collapsedImage = -1;
    int m_expandedImage = -1;
    vcl::TBitmap m_bar;
    vcl::TImageList* m_images = nullptr;
    vcl::TFont m_captionFont;
    KS_Colors m_colors;
    int m_minHeight = 0;
    bool m_loading = false;
    // The children the last collapse hid, to show again on expanding; one
    // the program had hidden itself stays hidden.
    std::vector<std::pair<vcl::TControl*, AliveToken::Watch>> m_hiddenByCollapse;
};
