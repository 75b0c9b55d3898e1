// What stored window positions need of a form: its bounds, its window state
// and its window. Forms implement it; tests use small fakes.
#pragma once

#include <windows.h>

namespace vcl {

enum TWindowState : int { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

class FormPlacement {
public:
    virtual ~FormPlacement() = default;

    virtual int Left() const = 0;
    virtual int Top() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void setLeft(int value) = 0;
    virtual void setTop(int value) = 0;
    virtual void setWidth(int value) = 0;
    virtual void setHeight(int value) = 0;
    virtual void setWindowState(TWindowState state) = 0;
    virtual HWND windowHandle() const = 0;
};

} // namespace vcl
