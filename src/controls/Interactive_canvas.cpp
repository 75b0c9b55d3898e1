/*
 * Hands painting and mouse events to the owner's handlers, passing over a handler that is not set,
 * and keeps the canvas locked while the paint handler draws.
 */
#include "controls/Interactive_canvas.h"

TInteractiveCanvas::TInteractiveCanvas(vcl::TComponent* owner) : vcl::TCustomControl(owner)
{
    setAlign(vcl::alClient);
    DoubleBuffered = true;
}

void TInteractiveCanvas::Paint()
{
    if (!PaintHandler)
        return;
    vcl::TCanvas& canvas = Canvas();
    canvas.Lock();
    try {
        PaintHandler(&canvas);
    } catch (...) {
        // A handler that throws would otherwise leave the canvas locked, so the lock is released
        // before the exception goes on.
        canvas.Unlock();
        throw;
    }
    canvas.Unlock();
}

void TInteractiveCanvas::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y)
{
    if (MouseDownHandler)
        MouseDownHandler(button, shift, x, y);
}

void TInteractiveCanvas::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y)
{
    if (MouseUpHandler)
        MouseUpHandler(button, shift, x, y);
}

void TInteractiveCanvas::MouseMove(vcl::TShiftState shift, int x, int y)
{
    if (MouseMoveHandler)
        MouseMoveHandler(shift, x, y);
}
