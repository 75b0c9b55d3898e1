// Real windows for control tests: a shown top-level form, message pumping,
// and a control's client area rendered into a 32-bit bitmap.
#pragma once

#include "platform/vcl/Controls.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace testing_controls {

inline BOOL CALLBACK takeShownSystemDialog(HWND window, LPARAM found)
{
    wchar_t name[32] = {};
    GetClassNameW(window, name, 32);
    if (!IsWindowVisible(window) || std::wstring(name) != L"#32770")
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// The thread's shown system dialog (a message box, a file dialog), or null.
inline HWND shownSystemDialog()
{
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), takeShownSystemDialog,
                      reinterpret_cast<LPARAM>(&dialog));
    return dialog;
}

inline void pumpMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Holds Shift (or other keys) down in the thread's keyboard state.
class HeldKeys {
public:
    explicit HeldKeys(std::initializer_list<int> keys)
    {
        GetKeyboardState(m_saved);
        BYTE state[256];
        GetKeyboardState(state);
        for (int k : keys)
            state[k] = 0x80;
        SetKeyboardState(state);
    }
    ~HeldKeys() { SetKeyboardState(m_saved); }

private:
    BYTE m_saved[256];
};

inline void pressKey(vcl::TWinControl* control, WORD key)
{
    PostMessageW(control->Handle(), WM_KEYDOWN, key, 1);
    PostMessageW(control->Handle(), WM_KEYUP, key, 0xC0000001);
    pumpMessages();
}

// Typed characters, as WM_CHAR alone.
inline void typeText(vcl::TWinControl* control, const std::wstring& text)
{
    for (wchar_t c : text)
        PostMessageW(control->Handle(), WM_CHAR, c, 1);
    pumpMessages();
}

// The client area of a window as painted through WM_PRINTCLIENT, children
// included at their offsets; pixels as 0x00RRGGBB.
class Rendered {
public:
    Rendered(HWND window, int width, int height) : m_width(width), m_height(height)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HDC screen = GetDC(nullptr);
        m_dc = CreateCompatibleDC(screen);
        ReleaseDC(nullptr, screen);
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        m_old = SelectObject(m_dc, m_bitmap);
        m_bits = static_cast<uint32_t*>(bits);
        std::fill(m_bits, m_bits + width * height, 0x00FF00FFu); // sentinel
        paint(window, POINT{0, 0});
    }
    ~Rendered()
    {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    Rendered(const Rendered&) = delete;
    Rendered& operator=(const Rendered&) = delete;

    // 0x00RRGGBB, or 0xFFFFFFFF outside.
    uint32_t at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height)
            return 0xFFFFFFFFu;
        return m_bits[y * m_width + x] & 0xFFFFFF;
    }
    // The same colour as a TColor (red in the low byte).
    uint32_t colour(int x, int y) const
    {
        const uint32_t p = at(x, y);
        return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
    }

private:
    void paint(HWND window, POINT offset)
    {
        const int saved = SaveDC(m_dc);
        SetViewportOrgEx(m_dc, offset.x, offset.y, nullptr);
        SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m_dc), PRF_CLIENT | PRF_ERASEBKGND);
        RestoreDC(m_dc, saved);
        std::vector<HWND> children;
        for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            children.push_back(c);
        for (auto it = children.rbegin(); it != children.rend(); ++it) { // bottom of the z-order first
            if (!IsWindowVisible(*it))
                continue;
            RECT r{};
            GetClientRect(*it, &r);
            MapWindowPoints(*it, window, reinterpret_cast<POINT*>(&r), 2);
            const int saved2 = SaveDC(m_dc);
            IntersectClipRect(m_dc, offset.x + r.left, offset.y + r.top, offset.x + r.right, offset.y + r.bottom);
            paint(*it, POINT{offset.x + r.left, offset.y + r.top});
            RestoreDC(m_dc, saved2);
        }
    }

    int m_width;
    int m_height;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    uint32_t* m_bits = nullptr;
};

// A shown top-level form of 400 × 300 to put controls on.
class ControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<vcl::TForm>();
        form->Position = vcl::poDesigned;
        form->setBounds(10, 10, 400, 300);
        form->Show();
        SetForegroundWindow(form->Handle());
        pumpMessages();
    }
    void TearDown() override
    {
        form.reset();
        pumpMessages();
    }

    template <class T>
    T* add(vcl::TWinControl* parent, RECT bounds)
    {
        auto* control = new T(form.get());
        control->setBounds(bounds.left, bounds.top, bounds.right, bounds.bottom);
        control->setParent(parent ? parent : form.get());
        return control;
    }

    std::unique_ptr<vcl::TForm> form;
};

} // namespace testing_controls
