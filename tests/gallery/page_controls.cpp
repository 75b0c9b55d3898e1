// The page "controls": the library's panels, splitters, buttons and check
// boxes, styled by the theme follower in the host's colours and theme.
#include "Gallery.h"

#include "controls/Interactive_canvas.h"
#include "controls/Ks_captionpanel.h"
#include "controls/Ks_check_box.h"
#include "controls/Ks_custom_button.h"
#include "controls/Ks_splitter.h"
#include "framework/Host_api.h"
#include "framework/Update_design.h"
#include "platform/vcl/Image_list.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// The follower lives as long as the page's buttons paint with it.
std::unique_ptr<vcl_ks::UpdateDesign> g_design;

// Makes a 32-bit picture with a clear outer ring, a dark ring inside it and the colour in the
// middle. For size 16, columns 0 and 15 are clear, 1 and 14 dark, and 2 to 13 coloured. Pixels are
// either fully opaque or zero, so they meet the premultiplied format without any multiplication.
std::vector<uint32_t> square(int size, uint32_t rgb)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const bool edge = x < 2 || y < 2 || x >= size - 2 || y >= size - 2;
            const bool inside = x >= 1 && y >= 1 && x < size - 1 && y < size - 1;
            pixels[static_cast<size_t>(y) * size + x] = !inside ? 0 : edge ? 0xFF303030u : 0xFF000000u | rgb;
        }
    return pixels;
}

// `bounds` carries left, top, width and height, not right and bottom: {0, 40, 100, 6} is a control
// 6 high at top 40. The form owns the control whatever its parent is, so callers don't delete it.
template <class T>
T* place(vcl::TForm& form, vcl::TWinControl* parent, vcl::TAlign align, RECT bounds)
{
    auto* control = new T(&form);
    control->setBounds(bounds.left, bounds.top, bounds.right, bounds.bottom);
    control->setAlign(align);
    control->setParent(parent);
    return control;
}

// The outer bevel is switched off here, so a caller that wants one has to set it afterwards, as
// buildControls does for the lowered and raised panels.
KS_Panel* panel(vcl::TForm& form, vcl::TWinControl* parent, vcl::TAlign align, RECT bounds, intptr_t tag,
                const wchar_t* caption)
{
    auto* p = place<KS_Panel>(form, parent, align, bounds);
    p->Tag = tag;
    p->setCaption(caption);
    p->setBevelOuter(vcl::bvNone);
    return p;
}

// Lays the buttons out from left to right. The lambda holds `x` by reference and moves it on by
// the finished button's width plus a gap of 2, so the order of the calls is the order on the bar.
void toolBar(vcl::TForm& form, KS_Panel* bar, vcl::TImageList* images)
{
    auto* menu = new vcl::TPopupMenu(&form);
    auto* templ = new vcl::TMenuItem(&form);
    int x = 4;
    auto button = [&](const wchar_t* caption, int image, bool dropDown) {
        auto* b = place<KS_custom_button>(form, bar, vcl::alNone, {x, 6, 40, 28});
        b->setImageList(images);
        b->setImageIndex(image);
        b->setCaption(caption);
        if (dropDown) {
            b->setPopupMenu(menu);
            b->setMenuItem(templ);
        }
        // Comes after picture, caption and menu, which the size has to fit. The width of 40 given
        // above is just a start, and the next line reads the new one.
        b->setAutoSize(true);
        x += b->Width() + 2;
        return b;
    };
    button(L"Open", 0, false);
    button(L"Export", 1, true);
    auto* separator = place<KS_custom_button>(form, bar, vcl::alNone, {x, 6, 8, 28});
    separator->setSeparator(true);
    // The separator skips the lambda, so its width of 8 and the gap of 2 are added by hand.
    x += 10;
    auto* selected = button(L"Selected", 2, false);
    selected->set_selected(true);
    // The image list holds pictures 0 to 2, so -1 leaves this button with its caption alone.
    auto* down = button(L"Down", -1, false);
    // The group comes before the down state, as for a VCL speed button, where a button in group 0
    // cannot stay down.
    down->setGroupIndex(1);
    down->setDown(true);
    auto* disabled = button(L"Disabled", 1, true);
    disabled->setEnabled(false);
    button(L"", 2, true);
}

void buildControls(vcl::TForm& form)
{
    form.Font().setColor(static_cast<vcl::TColor>(HostApi::get_gui_color(0, 10))); // the children follow
    auto* images = new vcl::TImageList(&form);
    // The order of the colours fixes the picture numbers 0, 1 and 2 that toolBar uses.
    for (uint32_t colour : {0x2F6FD0u, 0x2FA040u, 0xD07020u}) {
        const std::vector<uint32_t> pixels = square(16, colour);
        images->addPremultiplied(pixels.data(), 16, 16);
    }

    auto* top = panel(form, &form, vcl::alTop, {0, 0, 100, 40}, 1, L"");
    toolBar(form, top, images);
    // Controls with the same alignment line up by their position, so top 40 puts the splitter
    // right under the bar of height 40. Likewise the bottom splitter starts at 394, its 6 pixels
    // above the panel at 400.
    place<KS_splitter>(form, &form, vcl::alTop, {0, 40, 100, 6});

    auto* bottom = panel(form, &form, vcl::alBottom, {0, 400, 100, 30}, 0, L"Panel, Tag 0, caption centred");
    (void)bottom;
    place<KS_splitter>(form, &form, vcl::alBottom, {0, 394, 100, 6});

    auto* left = panel(form, &form, vcl::alLeft, {0, 46, 180, 300}, 2, L"Tag 2 with a gradient");
    left->set_grad(1, 0xFFF4E8);
    left->set_grad(0, 0xC89A6A);
    auto* lowered = panel(form, left, vcl::alBottom, {0, 0, 100, 60}, -2, L"Lowered bevel");
    lowered->setBevelOuter(vcl::bvLowered);
    lowered->setBorderWidth(4);
    lowered->setBevelInner(vcl::bvRaised);
    lowered->setColor(0xF0F0F0);
    place<KS_splitter>(form, &form, vcl::alLeft, {180, 46, 6, 300});

    auto* client = panel(form, &form, vcl::alClient, {0, 0, 100, 100}, 3, L"");
    client->setBorderWidth(8);
    auto* raised = panel(form, client, vcl::alTop, {0, 0, 100, 44}, -2, L"Raised, left caption");
    raised->setBevelOuter(vcl::bvRaised);
    raised->setAlignment(vcl::taLeftJustify);
    raised->setColor(0xE8F4FF);
    // The first box starts at 60, below the raised panel, and the step of 26 puts the others at
    // 86, 112 and 138.
    int y = 60;
    for (const wchar_t* caption : {L"Check box on the panel", L"Checked", L"Red caption", L"Disabled"}) {
        auto* box = place<KS_check_box>(form, client, vcl::alNone, {12, y, 220, 20});
        box->setCaption(caption);
        y += 26;
        // The captions are plain pointers, so they are wrapped in a string to compare the text and
        // not the addresses. A changed caption in the list has to be changed in these tests too.
        if (std::wstring(caption) == L"Checked")
            box->setChecked(true);
        if (std::wstring(caption) == L"Red caption")
            box->Font().setColor(vcl::clRed);
        if (std::wstring(caption) == L"Disabled")
            box->setEnabled(false);
    }
    auto* clear = panel(form, client, vcl::alNone, {250, 60, 150, 40}, -2, L"");
    clear->set_transparent(true);
    // The parent is the transparent panel, so the position counts from that panel's corner and not
    // from the form's.
    auto* onClear = place<KS_check_box>(form, clear, vcl::alNone, {6, 10, 140, 20});
    onClear->setCaption(L"On a transparent panel");

    auto* drawing = place<TInteractiveCanvas>(form, client, vcl::alNone, {250, 120, 150, 90});
    drawing->setAlign(vcl::alNone);
    drawing->setBounds(250, 120, 150, 90);
    // The handler is stored in the control it captures, so the pointer is valid whenever the
    // control calls it.
    drawing->PaintHandler = [drawing](vcl::TCanvas* canvas) {
        const RECT r = drawing->ClientRect();
        canvas->Brush.setColor(vcl::clWhite);
        canvas->FillRect(r);
        // In a TColor the low byte is red, so this is red 0xD0, green 0x6F and blue 0x2F, an
        // orange. The same number passed to square() gives a blue.
        canvas->Pen.setColor(0x2F6FD0);
        canvas->Pen.setWidth(2);
        canvas->Ellipse(RECT{10, 10, 70, 70});
        canvas->MoveTo(80, 70);
        canvas->LineTo(140, 15);
        // Set after the ellipse, which is filled with the white brush. A clear brush keeps TextOut
        // from painting a box behind the text.
        canvas->Brush.setStyle(vcl::bsClear);
        canvas->TextOut(80, 72, L"canvas");
    };

    // Done after all controls are made, since a control added later would not be reached by this
    // pass over the children.
    g_design = std::make_unique<vcl_ks::UpdateDesign>(0);
    g_design->applyToChildren(&form);
    form.setColor(static_cast<vcl::TColor>(HostApi::get_gui_color(0, 0)));
}

gallery::PageRegistration controlsPage("controls", &buildControls);

} // namespace
