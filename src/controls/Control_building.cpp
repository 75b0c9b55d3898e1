/*
 * Builds side panels and fits dialogs to a client size and to their monitor's work area, all by
 * plain bounds arithmetic.
 */
#include "controls/Control_building.h"

#include "platform/vcl/Work_area.h"

#include <algorithm>

KS_Panel* sidePanel(vcl::TComponent* owner, vcl::TWinControl* parent, const wchar_t* name, vcl::TAlign align,
                    int size)
{
    auto* p = new KS_Panel(owner);
    if (name)
        p->Name = name;
    p->setBevelOuter(vcl::bvNone);
    p->ShowCaption = false;
    if (align == vcl::alLeft || align == vcl::alRight)
        p->setWidth(size);
    else if (align != vcl::alClient)
        p->setHeight(size);
    p->setAlign(align);
    p->setParent(parent);
    return p;
}

void setDialogClientSize(vcl::TForm& form, int width, int height)
{
    // Called for its effect: the window must exist before its frame can be measured as outer size
    // minus client size.
    form.Handle();
    form.setBounds(form.Left(), form.Top(), form.Width() - form.ClientWidth() + width,
                   form.Height() - form.ClientHeight() + height);
}

void keepOnWorkArea(vcl::TForm& form)
{
    const RECT work = vcl::workAreaOf(form.Handle());
    const int height = std::min<int>(form.Height(), work.bottom - work.top);
    // With a work area from 0 to 1000, a 300 high form at 800 moves to 700.
    const int top = std::max<int>(work.top, std::min<int>(form.Top(), work.bottom - height));
    form.setBounds(form.Left(), top, form.Width(), height);
}
