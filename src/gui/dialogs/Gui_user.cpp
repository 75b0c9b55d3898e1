/*
 * Lets the user take one of three automatic names or type a custom one. The constructor lays out
 * the controls; FormShow then places the window, fills in translated captions and the host's
 * colours, and loads the stored choice. Clicks on the radio buttons and edits of the text end in
 * updateButtons, which decides whether OK can be pressed. OK writes the choice to the settings and
 * hands the resulting name to the plugin, while Cancel closes without touching either.
 */
#include "gui/dialogs/Gui_user.h"

#include "controls/Ks_captionpanel.h"
#include "framework/Helpfunctions.h"
#include "framework/Host_api.h"
#include "plugin/Plugin.h"
#include "platform/vcl/Ext_ctrls.h"
#include "platform/vcl/Std_controls.h"
#include "platform/vcl/Std_ctrls.h"

#include <windows.h>

// ---- The dialog

POINT userDialogPosition(const RECT& view, const RECT& hostWindow, SIZE dialog)
{
    // A host without a view would put the dialog half off the screen.
    const bool noView = view.left == 0 && view.top == 0 && view.right == 0 && view.bottom == 0;
    const RECT& around = noView ? hostWindow : view;
    // The middle of the area less half the dialog: an area from 100 to 1100 and a dialog 300 wide
    // give (100 + 1100 - 300) / 2 = 450, which leaves 350 on both sides.
    return POINT{(around.left + around.right - dialog.cx) / 2, (around.top + around.bottom - dialog.cy) / 2};
}

Tfrm_user::Tfrm_user(Plugin* owningPlugin, vcl::TComponent* owner)
    : vcl::TForm(owner), plugin(owningPlugin), hostWindow(owningPlugin ? owningPlugin->hostWindow : nullptr)
{
    Name = L"frm_user";
    BorderStyle = vcl::bsToolWindow;
    BorderIcons = vcl::biSystemMenu;
    Position = vcl::poDesigned;
    Font().setName(L"Tahoma");
    Font().setSize(8);
    // 262 by 252 is the client area, in which the control bounds below are counted.
    // AdjustWindowRectEx moves left and top below zero to make room for the frame, so the outer
    // size is the difference of the edges.
    RECT frame{0, 0, 262, 252};
    AdjustWindowRectEx(&frame, WS_CAPTION | WS_SYSMENU, FALSE, WS_EX_TOOLWINDOW);
    const SIZE size{frame.right - frame.left, frame.bottom - frame.top};
    setBounds(0, 0, size.cx, size.cy);

    vcl::TRadioButton** radios[] = {&rbtn_windows, &rbtn_computer, &rbtn_domain, &rbtn_custom};
    const wchar_t* names[] = {L"rbtn_windows", L"rbtn_computer", L"rbtn_domain", L"rbtn_custom"};
    for (size_t i = 0; i < std::size(radios); ++i) {
        auto* radio = new vcl::TRadioButton(this);
        radio->Name = names[i];
        // The rows start at 16, 42, 68 and 94, so the edit field at 118 sits right under the
        // fourth, custom, choice.
        radio->setBounds(16, 16 + static_cast<int>(i) * 26, 230, 17);
        radio->setParent(this);
        radio->OnClick = [this](vcl::TComponent*) { updateButtons(); };
        *radios[i] = radio;
    }
    rbtn_windows->setChecked(true);
    edt_custom_user = new vcl::TCustomEdit(this);
    edt_custom_user->Name = L"edt_custom_user";
    edt_custom_user->setBounds(34, 118, 212, 21);
    edt_custom_user->setParent(this);
    edt_custom_user->OnChange = [this](vcl::TComponent*) { edt_custom_userChange(); };
    cbx_adnim = new vcl::TCheckBox(this);
    cbx_adnim->Name = L"cbx_adnim";
    cbx_adnim->setBounds(16, 158, 230, 17);
    cbx_adnim->setParent(this);

    pnl_bottom = new vcl::TPanel(this);
    pnl_bottom->Name = L"pnl_bottom";
    pnl_bottom->setBevelOuter(vcl::bvNone);
    pnl_bottom->setHeight(46);
    pnl_bottom->setAlign(vcl::alBottom);
    pnl_bottom->setParent(this);
    pnl_bottom_line = new KS_Panel(this);
    pnl_bottom_line->Name = L"pnl_bottom_line";
    pnl_bottom_line->setBevelOuter(vcl::bvLowered);
    pnl_bottom_line->setHeight(2);
    pnl_bottom_line->setAlign(vcl::alBottom);
    pnl_bottom_line->setParent(this);
    btn_ok = new vcl::TButton(this);
    btn_ok->Name = L"btn_ok";
    btn_ok->Default = true;
    btn_ok->setBounds(86, 11, 80, 25);
    btn_ok->setParent(pnl_bottom);
    // Unlike Cancel, OK gets no ModalResult here: btn_okClick sets it once the choice is written.
    btn_ok->OnClick = [this](vcl::TComponent*) { btn_okClick(); };
    btn_cancel = new vcl::TButton(this);
    btn_cancel->Name = L"btn_cancel";
    btn_cancel->Cancel = true;
    btn_cancel->ModalResult = vcl::mrCancel;
    btn_cancel->setBounds(172, 11, 80, 25);
    btn_cancel->setParent(pnl_bottom);
}

Tfrm_user::~Tfrm_user() = default;

void Tfrm_user::CreateParams(vcl::TCreateParams& params)
{
    vcl::TForm::CreateParams(params);
    // A top-level window that the host's window owns, never a child of it.
    params.style &= ~static_cast<DWORD>(WS_CHILD);
    if (hostWindow)
        params.wndParent = hostWindow;
}

void Tfrm_user::DoShow()
{
    // Position, captions and checked state are in place before the base class does its own show
    // handling.
    FormShow();
    vcl::TForm::DoShow();
}

void Tfrm_user::placeOverView()
{
    // Starts as zeros, so a host that fills in nothing leaves the all-zero rectangle that
    // userDialogPosition takes as no view.
    int32_t view[4] = {};
    HostApi::get_view_rect(plugin->handle, view);
    RECT host{};
    if (hostWindow)
        GetWindowRect(hostWindow, &host);
    const POINT at = userDialogPosition(RECT{view[0], view[1], view[2], view[3]}, host, SIZE{Width(), Height()});
    setBounds(at.x, at.y, Width(), Height());
}

void Tfrm_user::FormShow()
{
    if (!plugin)
        return;
    placeOverView();
    const auto text = [this](const char* key) { return std::wstring(plugin->translate(key)); };
    setCaption(text("frm_user"));
    rbtn_custom->setCaption(text("rbtn_custom"));
    btn_ok->setCaption(text("btn_ok"));
    btn_cancel->setCaption(text("btn_cancel"));
    cbx_adnim->setCaption(text("cbx_adnim"));

    const auto host = [this](int32_t n) { return static_cast<vcl::TColor>(HostApi::get_gui_color(plugin->handle, n)); };
    setColor(host(1));
    pnl_bottom->setColor(host(2));
    pnl_bottom_line->set_colors(0, host(0));
    pnl_bottom_line->set_colors(1, host(5));

    {
        Stored<UserSettings> settings(plugin->userConfigPath());
        const struct {
            vcl::TRadioButton* radio;
            int32_t type;
        } automatic[] = {{rbtn_windows, UserSettings::loginName},
                         {rbtn_computer, UserSettings::loginAndComputer},
                         {rbtn_domain, UserSettings::loginAndDomain}};
        for (const auto& a : automatic) {
            a.radio->setChecked(settings.UserType == a.type);
            // The caption is the name this choice would give, made by the same function that
            // btn_okClick uses for the name it sets.
            a.radio->setCaption(currentUserName(settings, static_cast<uint8_t>(a.type)));
        }
        rbtn_custom->setChecked(settings.UserType == UserSettings::customName);
        edt_custom_user->setText(settings.CustomUser);
    }
    updateButtons();
}

void Tfrm_user::updateButtons()
{
    edt_custom_user->setEnabled(rbtn_custom->Checked());
    // Nothing checked (an unknown type in user.cfg) leaves nothing to store.
    const bool automatic = rbtn_windows->Checked() || rbtn_computer->Checked() || rbtn_domain->Checked();
    // A custom name that trims to nothing keeps OK disabled.
    const bool custom = rbtn_custom->Checked() && !trimmedText(edt_custom_user->Text()).empty();
    btn_ok->setEnabled(automatic || custom);
}

void Tfrm_user::btn_okClick()
{
    if (!btn_ok->Enabled())
        return;
    {
        Stored<UserSettings> settings(plugin->userConfigPath());
        // An enabled OK means that one of the choices is checked, so the last branch stands for
        // the custom name.
        if (rbtn_windows->Checked())
            settings.UserType = UserSettings::loginName;
        else if (rbtn_computer->Checked())
            settings.UserType = UserSettings::loginAndComputer;
        else if (rbtn_domain->Checked())
            settings.UserType = UserSettings::loginAndDomain;
        else
            settings.UserType = UserSettings::customName;
        // Stored for an automatic choice too, so the typed name is still there when the dialog is
        // shown again. It has to be set before currentUserName reads the settings.
        settings.CustomUser = edt_custom_user->Text();
        plugin->setUserName(currentUserName(settings, static_cast<uint8_t>(settings.UserType)));
    }
    ModalResult = vcl::mrOk;
}
