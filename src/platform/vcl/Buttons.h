// The platform's speed button: a graphic control that looks pressed while
// held or Down, can stay down in a group, and clicks on a release inside.
#pragma once

#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Controls.h"

namespace vcl {

enum TButtonState : int { bsUp = 0, bsDisabled = 1, bsDown = 2, bsExclusive = 3 };

class TSpeedButton : public TGraphicControl {
public:
    explicit TSpeedButton(TComponent* owner = nullptr);

    bool Down() const { return m_down; }
    // In a group, going down lets the group's other button up; going up
    // needs AllowAllUp.
    void setDown(bool down);
    int GroupIndex() const { return m_groupIndex; }
    void setGroupIndex(int index);
    bool AllowAllUp() const { return m_allowAllUp; }
    void setAllowAllUp(bool value);
    bool Flat() const { return m_flat; }
    void setFlat(bool value);

    // Drawn centred; empty for none.
    TBitmap Glyph;

    TButtonState State() const { return m_state; }

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void Dispatch(TMessage& message) override;
    void setState(TButtonState state) { m_state = state; }
    bool dragging() const { return m_dragging; }

private:
    void releaseGroup();

    bool m_down = false;
    int m_groupIndex = 0;
    bool m_allowAllUp = false;
    bool m_flat = false;
    TButtonState m_state = bsUp;
    bool m_dragging = false;
};

} // namespace vcl
