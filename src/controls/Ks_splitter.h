// The library's splitter: the platform splitter's sizing with a look of its
// own when Beveled: a lowered or raised double line, diagonal stripes or a
// row of dots, in two colours.
#pragma once

#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Ext_ctrls.h"

enum TBevelType : uint8_t { bvtLowered = 0, bvtRaised = 1, bvtStripes = 2, bvtDots = 3 };

class KS_splitter : public vcl::TSplitter {
public:
    explicit KS_splitter(vcl::TComponent* owner = nullptr);

    // Each stores a changed value and runs update(); an unchanged one does
    // nothing.
    void setBevelType(TBevelType type);
    void setDotCount(int count);
    void setColorBorderLo(vcl::TColor colour);
    void setColorBorderHi(vcl::TColor colour);

    TBevelType BevelType() const { return m_bevelType; }
    int DotCount() const { return m_dotCount; }
    vcl::TColor ColorBorderHi() const { return m_colorBorderHi; }
    vcl::TColor ColorBorderLo() const { return m_colorBorderLo; }

    // Rebuilds the stripe pattern (stripe style only), then repaints. The
    // pattern keeps the Color of that moment.
    void update();
    void Loaded() override;

    // The 4 × 4 tile of the stripe style.
    vcl::TBitmap& pattern() { return m_pattern; }

protected:
    void Paint() override;

private:
    void createStripesPattern();
    void drawBeveled();
    void drawStripes();
    void drawDots();

    TBevelType m_bevelType = bvtLowered;
    vcl::TColor m_colorBorderHi = vcl::clBtnHighlight;
    vcl::TColor m_colorBorderLo = vcl::clBtnShadow;
    int m_dotCount = 5;
    vcl::TBitmap m_pattern;
};
