// The library's group box: an etched frame in two colours of its own with
// the caption cut into its top line. It answers its AutoSize height through
// CanAutoSize, which the groups built on it fill in.
#pragma once

#include "platform/vcl/Std_ctrls.h"

#include <string>

class KS_GroupBox : public vcl::TGroupBox {
public:
    explicit KS_GroupBox(vcl::TComponent* owner = nullptr);

    vcl::TColor ColorBorderLo() const { return m_colorBorderLo; }
    vcl::TColor ColorBorderHi() const { return m_colorBorderHi; }
    // Index 0: ColorBorderLo, 1: ColorBorderHi, then repaint; any other
    // index does nothing.
    void setColors(int index, vcl::TColor colour);
    bool ShowBorder() const { return m_showBorder; }
    // Frame and caption, or neither.
    void setShowBorder(bool value);

    // With AutoSize, takes the size CanAutoSize answers.
    void AdjustSize() override;

protected:
    // The size the group wants; false keeps the present one.
    virtual bool CanAutoSize(int& newWidth, int& newHeight);
    void Paint() override;
    void WndProc(vcl::TMessage& message) override;

private:
    vcl::TColor m_colorBorderLo = vcl::clBtnShadow;
    vcl::TColor m_colorBorderHi = vcl::clBtnHighlight;
    bool m_showBorder = true;
};

// The size of a text in the font, measured on a context like the screen's.
SIZE groupTextExtent(const vcl::TFont& font, const std::wstring& text);
