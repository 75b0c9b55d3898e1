// Plugin windows and dialogs in the host's theme, translated through the
// localizer; dialogs remember their position under their form's Name.
#pragma once

#include "framework/Vcl_window.h"
#include "platform/dx/Dx_controls.h"

class KS_windows_config;

namespace vcl_ks {

class Window : public vcl::Window {
public:
    using vcl::Window::Window;

    void AfterConstruction() override;
    void applyDesign() override;
    void updateColors(bool touchMode) override;
    void translateControl(vcl::TControl* control) override;
    void translateComponent(vcl::TComponent* component) override;
};

// Build with vcl::create so that the position and the colours are applied.
class Dialog : public vcl::Dialog {
public:
    using vcl::Dialog::Dialog;
    ~Dialog() override;

    void AfterConstruction() override;
    void applyDesign() override;
    void updateColors(bool touchMode) override;
    void translateControl(vcl::TControl* control) override;
    void translateComponent(vcl::TComponent* component) override;

    virtual void restorePosition();
    virtual void savePosition();
};

} // namespace vcl_ks

// Lets a control open a pack popup menu in place of a plain one.
class TdxPopup : public vcl::TPopupMenu {
public:
    // Owned by the control's form (none without one); installed as the
    // control's popup menu, in both slots of a grid.
    TdxPopup(vcl::TControl* control, TdxRibbon* ribbon, TdxBarCustomPopupMenu* menu);

    void Popup(int x, int y) override;

    TdxBarCustomPopupMenu* menu() const { return m_menu; }
    vcl::TControl* control() const { return m_control; }

protected:
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

private:
    TdxBarCustomPopupMenu* m_menu;
    vcl::TControl* m_control;
};

// The stored positions of the dialogs; null until the topics window sets it.
extern KS_windows_config* g_windowsGeometry;
