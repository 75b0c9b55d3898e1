#include "controls/Ks_check_box.h"

#include "controls/Ks_captionpanel.h"

void KS_check_box::WndProc(vcl::TMessage& message)
{
    switch (message.Msg) {
    case vcl::CN_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(message.WParam);
        SetTextColor(dc, vcl::colorToRgb(Font().Color()));
        SetBkMode(dc, TRANSPARENT);
        message.Result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
        return;
    }
    case WM_ERASEBKGND:
        // What shows through the hollow brush is the parent, painted anew.
        paintParentBackground(*this, reinterpret_cast<HDC>(message.WParam));
        message.Result = 1;
        return;
    case vcl::CM_TEXTCHANGED:
    case vcl::CM_ENABLEDCHANGED:
        // The old caption goes with a fresh background under the whole box.
        if (HandleAllocated())
            RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
        break;
    default:
        break;
    }
    vcl::TCheckBox::WndProc(message);
}
