/*
 * Offers a plain Insert key to the application's message hook and spreads a typing mode through a
 * tree of controls; the two functions share no state.
 */
#include "base/Winlibks.h"

#include "base/Ks_edits.h"
#include "platform/vcl/Controls.h"

bool forwardInsertKey(bool insertMode, uint16_t& key, vcl::TShiftState shift)
{
    if (key != VK_INSERT || (shift & (vcl::ssShift | vcl::ssAlt | vcl::ssCtrl)) != 0)
        return false;
    if (!vcl::Application.OnMessage)
        return false;
    MSG message = {};
    message.message = kInsertKeyMessage;
    message.lParam = insertMode ? 0 : 1;
    bool handled = false;
    vcl::Application.OnMessage(message, handled);
    if (!handled)
        return false;
    // Only a handled message clears the key; otherwise the caller still finds VK_INSERT in it.
    key = 0;
    return true;
}

void setInsertModeAll(vcl::TControl* control, bool insertMode)
{
    auto* parent = dynamic_cast<vcl::TWinControl*>(control);
    if (!parent)
        return;
    for (vcl::TControl* child : parent->Controls()) {
        // A child can be container and edit at once, so both tests run.
        if (dynamic_cast<vcl::TWinControl*>(child))
            setInsertModeAll(child, insertMode);
        if (auto* edit = dynamic_cast<KS_insert_mode*>(child))
            edit->set_insert_mode(insertMode);
    }
}
