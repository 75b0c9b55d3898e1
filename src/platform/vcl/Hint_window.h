// The window that shows the hints of the plugin's forms. The process keeps
// one class of it (HintWindowClass); a replacement changes every later hint.
#pragma once

#include <windows.h>

#include <memory>

namespace vcl {

class THintWindow {
public:
    virtual ~THintWindow() = default;

    // The window class style the hint's window is registered with.
    virtual UINT classStyle() const { return CS_SAVEBITS | CS_DROPSHADOW; }
};

using HintWindowMaker = std::unique_ptr<THintWindow> (*)();

// Makes the hint windows; a plain THintWindow until something replaces it.
extern HintWindowMaker HintWindowClass;

template <class Hint>
std::unique_ptr<THintWindow> makeHintWindow()
{
    return std::make_unique<Hint>();
}

} // namespace vcl
