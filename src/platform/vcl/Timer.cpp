/*
 * Turns WM_TIMER messages into OnTimer calls through one hidden window per timer. The constructor
 * makes the window and ties the object to it, and later changes of state or interval meet in
 * update, which restarts the system timer. Ticks arrive on the thread that made the timer, so that
 * thread has to run a message loop.
 */
#include "platform/vcl/Timer.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/Module_instance.h"

namespace vcl {

namespace {

const wchar_t kTimerClass[] = L"RemarkonTimer";

} // namespace

TTimer::TTimer(TComponent* owner) : TComponent(owner)
{
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &TTimer::windowProc;
        wc.hInstance = moduleInstance();
        wc.lpszClassName = kTimerClass;
        // A class left from an earlier registration counts as success.
        return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    (void)registered;
    m_window = CreateWindowExW(0, kTimerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, moduleInstance(), nullptr);
    if (m_window)
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    update();
}

TTimer::~TTimer()
{
    if (m_window) {
        KillTimer(m_window, kTimerId);
        // The link is cut first, so messages sent while the window is destroyed find no timer
        // object.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
}

void TTimer::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    update();
}

void TTimer::setInterval(UINT interval)
{
    if (interval == m_interval)
        return;
    m_interval = interval;
    update();
}

void TTimer::update()
{
    if (!m_window)
        return;
    // Killing the old timer first makes a changed interval count from now; an interval of 0 leaves
    // it stopped.
    KillTimer(m_window, kTimerId);
    if (m_enabled && m_interval > 0)
        SetTimer(m_window, kTimerId, m_interval, nullptr);
}

LRESULT CALLBACK TTimer::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == kTimerId) {
        auto* self = reinterpret_cast<TTimer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // KillTimer leaves a WM_TIMER already posted in the queue, so a late tick can arrive after
        // disabling; the m_enabled test drops it.
        if (self && self->m_enabled && self->OnTimer)
            guardedCallback(L"timer", [self] { self->OnTimer(self); });
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace vcl
