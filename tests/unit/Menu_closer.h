// Closes any system menu the thread tracks, from a timer, while it lives:
// a test that opens a popup menu by a click gets its control back.
#pragma once

#include <windows.h>

namespace testing_controls {

class SystemMenuCloser {
public:
    SystemMenuCloser() : m_timer(SetTimer(nullptr, 0, 40, &SystemMenuCloser::tick)) {}
    ~SystemMenuCloser() { KillTimer(nullptr, m_timer); }
    SystemMenuCloser(const SystemMenuCloser&) = delete;
    SystemMenuCloser& operator=(const SystemMenuCloser&) = delete;

private:
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) { EndMenu(); }
    UINT_PTR m_timer;
};

} // namespace testing_controls
