// The controls the topics window's panes are built of, made at their design
// sizes. Aligned controls of one side stack by their position: a control
// that comes later is given bounds that put it inside those already placed
// (further from the side), so the bounds order them and give the sizes.
#pragma once

#include "controls/Control_building.h"

class KS_combo;
class KS_custom_button;
class KS_multi_edit;

namespace vcl {
class TImageList;
}

namespace pane_controls {

template <class Control>
Control* make(vcl::TComponent* owner, vcl::TWinControl* parent, const wchar_t* name, vcl::TAlign align, RECT bounds)
{
    return makeControl<Control>(owner, parent, name, bounds, align);
}

KS_Panel* panel(vcl::TComponent* owner, vcl::TWinControl* parent, const wchar_t* name, vcl::TAlign align, RECT bounds);

// A tool-bar panel: a white strip with a border round its buttons.
KS_Panel* buttonBar(vcl::TComponent* owner, vcl::TWinControl* parent, const wchar_t* name, vcl::TAlign align,
                    RECT bounds, int border);

// A button with an image, sized to its caption; `position` orders the
// buttons of one side.
KS_custom_button* button(vcl::TComponent* owner, vcl::TWinControl* parent, const wchar_t* name, vcl::TAlign align,
                         int position, vcl::TImageList* images, int image);

// Hidden in-cell editors of a grid.
KS_multi_edit* cellEdit(vcl::TComponent* owner, vcl::TWinControl* parent, const wchar_t* name);
KS_combo* cellCombo(vcl::TComponent* owner, vcl::TWinControl* parent, const wchar_t* name);

} // namespace pane_controls
