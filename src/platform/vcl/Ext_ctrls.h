// The platform's panel and splitter.
#pragma once

#include "platform/vcl/Controls.h"

#include <functional>

namespace vcl {

enum TBevelCut : int { bvNone = 0, bvLowered = 1, bvRaised = 2, bvSpace = 3 };
enum TAlignment : int { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

// A container with bevels and a caption; its aligned children keep clear of
// the bevels and of its border, which it paints inside its client area.
class TCustomPanel : public TCustomControl {
public:
    explicit TCustomPanel(TComponent* owner = nullptr);

    TBevelCut BevelOuter() const { return m_bevelOuter; }
    void setBevelOuter(TBevelCut bevel);
    TBevelCut BevelInner() const { return m_bevelInner; }
    void setBevelInner(TBevelCut bevel);
    int BevelWidth() const { return m_bevelWidth; }
    void setBevelWidth(int width);
    TAlignment Alignment() const { return m_alignment; }
    void setAlignment(TAlignment alignment);
    bool ShowCaption = true;

protected:
    void Paint() override;
    void AdjustClientRect(RECT& rect) const override;
    int nonClientBorder() const override { return 0; }
    void Dispatch(TMessage& message) override;

private:
    void changed();

    TBevelCut m_bevelOuter = bvRaised;
    TBevelCut m_bevelInner = bvNone;
    int m_bevelWidth = 1;
    TAlignment m_alignment = taCenter;
};

// The panel forms place; controls that draw a caption or a font of their own
// build on TCustomPanel.
class TPanel : public TCustomPanel {
public:
    using TCustomPanel::TCustomPanel;
};

// A bar between an aligned control and the rest: dragging it resizes that
// neighbour (the control aligned to the same side just before it).
class TSplitter : public TGraphicControl {
public:
    using CanResizeEvent = std::function<void(TSplitter* sender, int& newSize, bool& accept)>;

    explicit TSplitter(TComponent* owner = nullptr);

    // The neighbour is kept at least this big; with AutoSnap a drag below
    // half of it closes the neighbour.
    int MinSize = 30;
    bool AutoSnap = true;
    bool Beveled() const { return m_beveled; }
    void setBeveled(bool value);

    CanResizeEvent OnCanResize;
    TNotifyEvent OnMoved;
    TNotifyEvent OnPaint;

    // The control the splitter resizes; null when none lies next to it.
    TControl* findNeighbour() const;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    bool vertical() const { return Align() == alLeft || Align() == alRight; }

private:
    int neighbourSize(const TControl* neighbour) const;
    void resizeTo(int size);

    bool m_beveled = false;
    TControl* m_dragged = nullptr;
    POINT m_downAt{0, 0};
    int m_downSize = 0;
};

} // namespace vcl
