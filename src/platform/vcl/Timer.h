// A timer component: OnTimer runs every Interval milliseconds while Enabled.
// Its ticks are WM_TIMER messages to its own message-only window (Handle()).
#pragma once

#include "platform/vcl/Menus.h"

#include <windows.h>

namespace vcl {

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner = nullptr);
    ~TTimer() override;

    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    UINT Interval() const { return m_interval; }
    void setInterval(UINT interval);

    HWND Handle() const { return m_window; }
    static constexpr UINT_PTR kTimerId = 1;

    TNotifyEvent OnTimer;

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void update();

    HWND m_window = nullptr;
    bool m_enabled = true;
    UINT m_interval = 1000;
};

} // namespace vcl
