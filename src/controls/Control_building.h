// The helpers every window builds its controls with: a control made, named,
// placed and parented in one step, a borderless panel along a side, a
// dialog sized by its client area and kept on its monitor.
#pragma once

#include "controls/Ks_captionpanel.h"
#include "platform/vcl/Controls.h"

#include <windows.h>

template <class Control>
Control* makeControl(vcl::TComponent* owner, vcl::TWinControl* parent, const wchar_t* name, RECT bounds,
                     vcl::TAlign align = vcl::alNone)
{
    auto* control = new Control(owner);
    if (name)
        control->Name = name;
    control->setBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
    control->setAlign(align);
    control->setParent(parent);
    return control;
}

// A panel without bevel or caption along `align`: `size` wide on the left or
// right, `size` high at the top or bottom, filling a client alignment.
KS_Panel* sidePanel(vcl::TComponent* owner, vcl::TWinControl* parent, const wchar_t* name, vcl::TAlign align,
                    int size);

// Sizes the form so that its client area is `width` by `height`.
void setDialogClientSize(vcl::TForm& form, int width, int height);

// Keeps a form whole on the monitor it lies on: no taller than the work
// area, and moved up as far as its bottom needs.
void keepOnWorkArea(vcl::TForm& form);
