// A small panel for a single value, such as a total under a grid: the
// selection gradient as its face, a caption in a font of its own, as wide as
// the caption needs. Painting can be suspended while its owner changes
// several things at once.
#pragma once

#include "controls/Cmpt_common.h"
#include "platform/vcl/Ext_ctrls.h"

#include <string>

class KS_sum_panel : public vcl::TCustomPanel {
public:
    explicit KS_sum_panel(vcl::TComponent* owner = nullptr);

    // The caption never makes the panel narrower than this.
    int MinWidth = 0;
    // Stored only; the drawing does not depend on it.
    bool HilightBackground = true;

    KS_Colors& Colors() { return m_colors; }
    // Copies the colours in; no repaint.
    void set_colors(const KS_Colors& colours);
    // The panel's own caption and font (not the platform panel's).
    const std::wstring& Caption() const { return m_caption; }
    void set_caption(const std::wstring& caption);
    vcl::TFont& Font() { return m_font; }
    void set_font(const vcl::TFont& font);
    int UpdateCount() const { return m_updateCount; }

    // Width = the larger of MinWidth and the caption with two spaces in
    // Font, plus the border on both sides; then repaint.
    void update_width();
    void BeginUpdate() { ++m_updateCount; }
    // The outermost end repaints; never below 0.
    void EndUpdate();
    // The height the caption needs at the current width, bevels included.
    int GetPanelTextSize();

protected:
    void Paint() override;
    void WndProc(vcl::TMessage& message) override;

private:
    UINT alignmentFormat() const;

    KS_Colors m_colors;
    int m_updateCount = 0;
    std::wstring m_caption;
    vcl::TFont m_font;
};
