// A single-line edit with the two settings that the library's in-place
// editors need: digits only and right-aligned text.
#pragma once

#include "platform/vcl/Std_controls.h"

namespace vcl {

class TEdit : public TCustomEdit {
public:
    using TCustomEdit::TCustomEdit;

    // Both take effect when the window is made (or made again).
    bool NumbersOnly = false;
    TAlignment Alignment = taLeftJustify;

protected:
    void CreateParams(TCreateParams& params) override;
};

} // namespace vcl
