// The window that shows the hints of the plugin's forms, and the hint manager
// that shows a control's Hint over a still mouse. The process keeps one class
// of hint window (HintWindowClass); a replacement changes every later hint.
#pragma once

#include "platform/vcl/Work_area.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace vcl {

class TControl;

// A topmost pop-up that is never activated.
class THintWindow {
public:
    THintWindow() = default;
    virtual ~THintWindow();

    THintWindow(const THintWindow&) = delete;
    THintWindow& operator=(const THintWindow&) = delete;

    // The window class style the hint's window is registered with.
    virtual UINT classStyle() const { return CS_SAVEBITS | CS_DROPSHADOW; }
    // The style its window is made with.
    virtual DWORD windowStyle() const { return WS_POPUP | WS_BORDER; }

    // The size the text needs, at the origin.
    virtual RECT CalcHintRect(int maxWidth, const std::wstring& text);
    // Shows the text in the screen rectangle, moved into the work area of
    // the monitor it lies on, or of the monitor of `anchor` (a screen
    // rectangle) when one is given; `owner` (may be null) owns the window.
    virtual void ActivateHint(RECT rect, const std::wstring& text, HWND owner = nullptr,
                              const RECT* anchor = nullptr);
    void ReleaseHandle();

    HWND Handle() const { return m_window; }
    bool Showing() const { return m_window && IsWindowVisible(m_window); }
    const std::wstring& Caption() const { return m_text; }

protected:
    virtual void Paint(HDC dc);
    // The work area the hint is kept in: its owner's monitor's, else the
    // one of the monitor the rectangle lies on.
    virtual RECT workAreaFor(const RECT& rect, HWND owner) const;

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_window = nullptr;
    std::wstring m_text;
};

using HintWindowMaker = std::unique_ptr<THintWindow> (*)();

// Makes the hint windows; a plain THintWindow until something replaces it.
extern HintWindowMaker HintWindowClass;

template <class Hint>
std::unique_ptr<THintWindow> makeHintWindow()
{
    return std::make_unique<Hint>();
}

// Shows a control's Hint 500 ms after the mouse came to rest over it, and
// hides it when the mouse leaves, on a press, or after 2500 ms. Its timers
// are WM_TIMER messages to Handle(): kShowTimer and kHideTimer.
class HintManager {
public:
    static constexpr UINT_PTR kShowTimer = 1;
    static constexpr UINT_PTR kHideTimer = 2;
    static constexpr UINT kShowPause = 500;
    static constexpr UINT kHidePause = 2500;

    static HintManager& instance();

    HWND Handle();
    TControl* anchor() const { return m_anchor; }
    // The current hint window; null before the first hint.
    THintWindow* hintWindow() const { return m_window.get(); }
    bool showing() const { return m_window && m_window->Showing(); }

    void mouseEntered(TControl* control);
    void mouseMoved(TControl* control);
    void mouseLeft(TControl* control);
    // The control's Hint now belongs to another part of it (a tool bar's
    // item under the mouse): a hint shown moves to the new text at once, as
    // a tool bar's tips do; otherwise the pause starts again.
    void hintChanged(TControl* control);
    void pressed();
    void controlDestroyed(TControl* control);
    void hide();
    // Destroys the manager's windows, whose procedures live in this module;
    // before the module is unloaded.
    void release();

private:
    HintManager() = default;
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void timer(UINT_PTR id);
    void show();

    HWND m_handle = nullptr;
    TControl* m_anchor = nullptr;
    POINT m_lastMouse{-1, -1};
    std::unique_ptr<THintWindow> m_window;
    HintWindowMaker m_maker = nullptr;
};

} // namespace vcl
