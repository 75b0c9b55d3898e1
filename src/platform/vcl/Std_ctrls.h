// The platform's check box, a system BUTTON window, and its group box.
#pragma once

#include "platform/vcl/Controls.h"

namespace vcl {

class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent* owner = nullptr);

    bool Checked() const;
    // Runs Click when the state changes.
    void setChecked(bool checked);

protected:
    void CreateParams(TCreateParams& params) override;
    void Dispatch(TMessage& message) override;

private:
    bool m_checked = false;
};

// A frame with its caption cut into the top line, painted by itself; its
// aligned children keep inside the frame.
class TGroupBox : public TCustomControl {
public:
    explicit TGroupBox(TComponent* owner = nullptr);

    // Whether the group takes other controls as children; a group that
    // fills itself with controls of its own turns it off.
    bool AcceptsControls() const { return m_acceptsControls; }

protected:
    void Paint() override;
    void AdjustClientRect(RECT& rect) const override;
    void Dispatch(TMessage& message) override;
    // The height of the caption's line in the control's font.
    int captionHeight() const;

    bool m_acceptsControls = true;
};

} // namespace vcl
