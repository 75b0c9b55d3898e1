// The page "edits": a resizable dialog base with the library's line edits
// (one with its button), a memo and combo boxes; one edit has the focus, so
// the focused and the unfocused colours show side by side.
#include "Gallery.h"

#include "controls/Ks_combo.h"
#include "controls/Ks_line_edit.h"
#include "controls/Ks_multi_edit.h"
#include "controls/Sizeform.h"
#include "platform/vcl/Std_controls.h"

namespace {

// Lays out labelled input controls on a panel that fills a resizable dialog, then moves the focus
// to the first edit. build keeps the panel in g_body, which label uses as its parent, so g_body
// has to be set before the first label. It leaves the edit in g_focusTarget and starts a timer,
// and focusLater takes the edit from there once messages are dispatched.
constexpr vcl::TColor kFocusedBackground = 0x00C8F0FF; // light amber
constexpr vcl::TColor kFocusedBorder = 0x000078D7;
vcl::TWinControl* g_focusTarget = nullptr;

// The last two numbers of bounds are a width and a height, not a right and bottom edge: {150, 20,
// 240, 21} is 240 wide and 21 high. The form is passed to the constructor as owner, while parent
// decides where the control shows.
template <class T>
T* place(vcl::TForm& form, vcl::TWinControl* parent, RECT bounds)
{
    auto* control = new T(&form);
    control->setBounds(bounds.left, bounds.top, bounds.right, bounds.bottom);
    control->setParent(parent);
    return control;
}

vcl::TWinControl* g_body = nullptr;

// Takes the same top as the control beside it and goes 3 pixels lower: for 20 the label spans 23
// to 40, next to an edit spanning 20 to 41.
void label(vcl::TForm& form, int top, const wchar_t* text)
{
    place<vcl::TLabel>(form, g_body, {16, top + 3, 130, 17})->setCaption(text);
}

template <class T>
void focusColours(T* control)
{
    control->set_color(3, kFocusedBackground);
}

// Killing the timer first makes this run once; the id is the one Windows chose, as SetTimer got no
// window.
void CALLBACK focusLater(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    if (g_focusTarget)
        g_focusTarget->SetFocus();
}

vcl::TForm* makeSizeForm()
{
    auto* form = vcl::create<TSizeForm>();
    form->MinClientWidth = 400;
    form->MinClientHeight = 300;
    return form;
}

void build(vcl::TForm& form)
{
    form.setBounds(form.Left(), form.Top(), 430, 400);
    // The dialog base does not erase its background: a panel covers it.
    auto* body = place<vcl::TPanel>(form, &form, {0, 0, 400, 300});
    body->setBevelOuter(vcl::bvNone);
    // The alignment replaces the 400 by 300 size given above; the buttons at 320 to 345 need the
    // taller panel.
    body->setAlign(vcl::alClient);
    g_body = body;

    label(form, 20, L"Line edit (focused)");
    auto* name = place<KS_line_edit>(form, g_body, {150, 20, 240, 21});
    name->setText(L"Wall north \u2013 level 2");
    focusColours(name);
    name->set_color(KS_standard_edit::ActvBorder, kFocusedBorder);

    label(form, 52, L"With its button");
    auto* path = place<KS_line_edit>(form, g_body, {150, 52, 240, 21});
    path->setText(L"C:\\Projects\\house.ifc");
    path->set_show_button(true);
    focusColours(path);

    label(form, 84, L"Digits only");
    auto* number = place<KS_line_edit>(form, g_body, {150, 84, 100, 21});
    number->CharRange = L"0123456789";
    number->setText(L"2026");
    focusColours(number);

    label(form, 116, L"Flat frame");
    auto* flat = place<KS_line_edit>(form, g_body, {150, 116, 240, 21});
    flat->setCtl3D(false);
    flat->setText(L"Drawn border");
    focusColours(flat);

    label(form, 148, L"Memo");
    auto* memo = place<KS_multi_edit>(form, g_body, {150, 148, 240, 80});
    memo->setLines({L"The opening in the north wall", L"is 20 cm wider than drawn.",
                    L"Please check before the next coordination."});
    focusColours(memo);

    label(form, 240, L"Combo box");
    auto* combo = place<KS_combo>(form, g_body, {150, 240, 240, 21});
    combo->setItems({L"Open", L"In progress", L"Resolved", L"Closed"});
    combo->setText(L"In progress");
    focusColours(combo);

    label(form, 272, L"Drop-down list");
    auto* list = place<KS_combo>(form, g_body, {150, 272, 240, 21});
    list->setStyle(vcl::csDropDownList);
    list->setItems({L"Critical", L"Major", L"Normal & minor", L"A priority whose name is far too long to fit"});
    // Counted from 0, so this picks the overlong last entry; the items must be there first.
    list->setItemIndex(3);
    focusColours(list);

    auto* ok = place<vcl::TButton>(form, g_body, {230, 320, 75, 25});
    ok->setCaption(L"OK");
    ok->Default = true;
    ok->ModalResult = vcl::mrOk;
    auto* cancel = place<vcl::TButton>(form, g_body, {315, 320, 75, 25});
    cancel->setCaption(L"Cancel");
    cancel->Cancel = true;
    cancel->ModalResult = vcl::mrCancel;

    g_focusTarget = name;
    // The callback comes through the message loop, so it runs after build has returned.
    SetTimer(nullptr, 0, 1, &focusLater);
}

gallery::PageRegistration page("edits", &build, &makeSizeForm);

} // namespace
