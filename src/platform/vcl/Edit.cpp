/*
 * Adds the digits-only and alignment styles to those the base class has set; left alignment needs
 * none.
 */
#include "platform/vcl/Edit.h"

namespace vcl {

void TEdit::CreateParams(TCreateParams& params)
{
    TCustomEdit::CreateParams(params);
    if (NumbersOnly)
        params.style |= ES_NUMBER;
    if (Alignment == taRightJustify)
        params.style |= ES_RIGHT;
    else if (Alignment == taCenter)
        params.style |= ES_CENTER;
}

} // namespace vcl
