// The controls the topics window's panes are built of.
#include "gui/window/Pane_controls.h"

#include "controls/Ks_captionpanel.h"
#include "controls/Ks_combo.h"
#include "controls/Ks_custom_button.h"
#include "controls/Ks_multi_edit.h"
#include "platform/vcl/Std_controls.h"
#include "platform/vcl/Std_ctrls.h"

namespace pane_controls {

// buttonBar() builds on this one, so whatever is set here holds for tool bars too. Caption drawing
// is turned off because a VCL panel otherwise shows its component name as its caption.
KS_Panel* panel(vcl::TComponent* owner, vcl::TWinControl* parent, const wchar_t* name, vcl::TAlign align, RECT bounds)
{
    auto* p = make<KS_Panel>(owner, parent, name, align, bounds);
    p->setBevelOuter(vcl::bvNone);
    p->ShowCaption = false;
    return p;
}

KS_Panel* buttonBar(vcl::TComponent* owner, vcl::TWinControl* parent, const wchar_t* name, vcl::TAlign align,
                    RECT bounds, int border)
{
    KS_Panel* p = panel(owner, parent, name, align, bounds);
    p->setBorderWidth(border);
    p->Tag = 1;
    return p;
}

KS_custom_button* button(vcl::TComponent* owner, vcl::TWinControl* parent, const wchar_t* name, vcl::TAlign align,
                         int position, vcl::TImageList* images, int image)
{
    // The step of 100 only sets the order among buttons of one side. Position 2 gives left 200 and
    // right 225 for a left-aligned button, but left -225 and right -200 for alRight, so a higher
    // position lies further from either edge. An alignment other than alRight takes the left-hand
    // form.
    const RECT bounds = align == vcl::alRight ? RECT{-position * 100 - 25, 0, -position * 100, 25}
                                              : RECT{position * 100, 0, position * 100 + 25, 25};
    auto* b = make<KS_custom_button>(owner, parent, name, align, bounds);
    b->setImageList(images);
    b->setImageIndex(image);
    b->setAutoSize(true);
    return b;
}

KS_multi_edit* cellEdit(vcl::TComponent* owner, vcl::TWinControl* parent, const wchar_t* name)
{
    // With alNone the parent's alignment leaves the editor where it is put; the bounds are just a
    // starting size.
    auto* edit = make<KS_multi_edit>(owner, parent, name, vcl::alNone, RECT{0, 0, 100, 17});
    edit->setBorderStyle(vcl::bsNone);
    // Return is not taken as a line break in the text.
    edit->WantReturns = false;
    edit->setVisible(false);
    return edit;
}

KS_combo* cellCombo(vcl::TComponent* owner, vcl::TWinControl* parent, const wchar_t* name)
{
    auto* combo = make<KS_combo>(owner, parent, name, vcl::alNone, RECT{0, 0, 100, 21});
    // A drop-down list lets the user pick an entry but not type one.
    combo->setStyle(vcl::csDropDownList);
    combo->setVisible(false);
    return combo;
}

} // namespace pane_controls
