/*
 * Reports caught exceptions through one application-wide handler and turns a mouse message's key
 * bits into a shift state.
 */
#include "platform/vcl/Application.h"

namespace vcl {

TApplication Application;

void handleException(const wchar_t* where) noexcept
{
    try {
        // Rethrown to learn its type; with no exception in flight this would end the program.
        throw;
    } catch (const std::exception& e) {
        try {
            if (Application.OnException) {
                Application.OnException(where, &e);
                return;
            }
        } catch (...) {
        }
        // Reached without a handler, or when the handler itself threw.
        OutputDebugStringA(e.what());
    } catch (...) {
        try {
            if (Application.OnException) {
                Application.OnException(where, nullptr);
                return;
            }
        } catch (...) {
        }
    }
    OutputDebugStringW(where);
}

TShiftState shiftFromMouseKeys(WPARAM keys)
{
    TShiftState shift = 0;
    if (keys & MK_SHIFT)
        shift |= ssShift;
    if (keys & MK_CONTROL)
        shift |= ssCtrl;
    if (keys & MK_LBUTTON)
        shift |= ssLeft;
    if (keys & MK_RBUTTON)
        shift |= ssRight;
    if (keys & MK_MBUTTON)
        shift |= ssMiddle;
    // The message's key bits do not include Alt, so the keyboard state is asked; negative means
    // held.
    if (GetKeyState(VK_MENU) < 0)
        shift |= ssAlt;
    return shift;
}

} // namespace vcl
