// The platform's check box, a system BUTTON window.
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

} // namespace vcl
