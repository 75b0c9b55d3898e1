// A drawing surface over a device context the canvas does not own.
#pragma once

#include <windows.h>

namespace vcl {

class TCanvas {
public:
    explicit TCanvas(HDC dc = nullptr) : Handle(dc) {}
    HDC Handle;
};

} // namespace vcl
