// The dialog in which the user chooses how the name is made.
#pragma once

#include "platform/vcl/Controls.h"
#include "plugin/User_settings.h"

#include <string>

class Plugin;
class KS_Panel;
namespace vcl {
class TButton;
class TCheckBox;
class TCustomEdit;
class TPanel;
class TRadioButton;
} // namespace vcl

// The dialog in which the user chooses how the name is made. A top-level
// tool window owned by the host's window; OK stores the choice in user.cfg.
class Tfrm_user : public vcl::TForm {
public:
    // `owner` frees the dialog when it goes itself (the plugin unloading).
    explicit Tfrm_user(Plugin* plugin, vcl::TComponent* owner = nullptr);
    ~Tfrm_user() override;

    vcl::TRadioButton* rbtn_windows = nullptr;
    vcl::TRadioButton* rbtn_computer = nullptr;
    vcl::TRadioButton* rbtn_domain = nullptr;
    vcl::TRadioButton* rbtn_custom = nullptr;
    vcl::TCustomEdit* edt_custom_user = nullptr;
    vcl::TCheckBox* cbx_adnim = nullptr;
    KS_Panel* pnl_bottom_line = nullptr;
    vcl::TPanel* pnl_bottom = nullptr;
    vcl::TButton* btn_ok = nullptr;
    vcl::TButton* btn_cancel = nullptr;

    Plugin* plugin = nullptr;
    HWND hostWindow = nullptr;

    void FormShow();
    void btn_okClick();
    void rbtn_windowsClick() { updateButtons(); }
    void rbtn_computerClick() { updateButtons(); }
    void rbtn_domainClick() { updateButtons(); }
    void rbtn_customClick() { updateButtons(); }
    void edt_custom_userChange() { updateButtons(); }
    void updateButtons();

protected:
    void CreateParams(vcl::TCreateParams& params) override;
    void DoShow() override;

private:
    void placeOverView();
};

// Where the dialog goes: centred on the host's 3-D view, or on the host's
// window when the host gives no view rectangle (all zero).
POINT userDialogPosition(const RECT& view, const RECT& hostWindow, SIZE dialog);
