// A bare drawing surface: its painting and mouse handling are entirely its
// owner's, through four handlers set in code.
#pragma once

#include "platform/vcl/Controls.h"

#include <functional>

class TInteractiveCanvas : public vcl::TCustomControl {
public:
    using PaintHandlerFn = std::function<void(vcl::TCanvas* canvas)>;
    using MouseHandlerFn = std::function<void(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y)>;
    using MouseMoveHandlerFn = std::function<void(vcl::TShiftState shift, int x, int y)>;

    explicit TInteractiveCanvas(vcl::TComponent* owner = nullptr);

    PaintHandlerFn PaintHandler;
    MouseHandlerFn MouseDownHandler;
    MouseHandlerFn MouseUpHandler;
    MouseMoveHandlerFn MouseMoveHandler;

protected:
    void Paint() override;
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void MouseMove(vcl::TShiftState shift, int x, int y) override;
};
