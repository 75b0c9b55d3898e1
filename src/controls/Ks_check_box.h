// The library's check box: the platform check box with a see-through label,
// its text drawn in the font's colour on whatever lies behind the box.
#pragma once

#include "platform/vcl/Std_ctrls.h"

class KS_check_box : public vcl::TCheckBox {
public:
    using vcl::TCheckBox::TCheckBox;

protected:
    void WndProc(vcl::TMessage& message) override;
};
