/*
 * Puts the plugin's forms into the host's theme and language and links popup menus to controls.
 * Both form classes apply the theme once after construction and again on each colour change, and
 * translate through g_localizer before the base class does its own part. A dialog also reads its
 * stored bounds after construction and writes them back when destroyed. The globals used here may
 * be null, and the step that needs them is then skipped.
 */
#include "framework/Ks_window.h"

#include "base/Ks_config.h"
#include "controls/Ks_standard_grid.h"
#include "framework/Helpfunctions.h"
#include "framework/Localizer.h"
#include "framework/Update_design.h"

KS_windows_config* g_windowsGeometry = nullptr;

namespace vcl_ks {

namespace {

void applyDesignTo(vcl::TControl* form)
{
    if (g_update_design)
        g_update_design->apply(form);
}

} // namespace

// Runs after the constructors have finished, so the virtual applyDesign reaches a derived class's
// override, which a call from this class's constructor would not.
void Window::AfterConstruction() { applyDesign(); }

void Window::applyDesign() { applyDesignTo(this); }

void Window::updateColors(bool) { applyDesign(); }

void Window::translateControl(vcl::TControl* control)
{
    if (g_localizer)
        g_localizer->translate(control);
    vcl::Window::translateControl(control);
}

void Window::translateComponent(vcl::TComponent* component)
{
    if (g_localizer)
        g_localizer->translateBars(component);
    vcl::Window::translateComponent(component);
}

// Inside a destructor a virtual call stops at this class, so a derived class's savePosition is not
// reached from here. Name belongs to a base class and is still alive at this point.
Dialog::~Dialog() { savePosition(); }

void Dialog::AfterConstruction()
{
    restorePosition();
    applyDesign();
}

void Dialog::applyDesign() { applyDesignTo(this); }

void Dialog::updateColors(bool) { applyDesign(); }

void Dialog::translateControl(vcl::TControl* control)
{
    if (g_localizer)
        g_localizer->translate(control);
    vcl::Dialog::translateControl(control);
}

void Dialog::translateComponent(vcl::TComponent* component)
{
    if (g_localizer)
        g_localizer->translateBars(component);
    vcl::Dialog::translateComponent(component);
}

void Dialog::restorePosition()
{
    if (!g_windowsGeometry)
        return;
    // savePosition converts Name in the same way, so both use the same id. Dialogs with equal
    // names share one record, and renaming a form loses its stored place.
    KS_window_config* item = g_windowsGeometry->findById(wideToAnsi(Name));
    if (!item)
        return;
    item->restoreWindow(*this);
    Position = vcl::poDesigned; // keeps the restored bounds
}

void Dialog::savePosition()
{
    if (g_windowsGeometry)
        g_windowsGeometry->storeWindow(wideToAnsi(Name), *this, std::string());
}

} // namespace vcl_ks

namespace {

// The search starts at the control itself, so a form yields itself, and a button on a panel yields
// the form around the panel.
vcl::TComponent* parentFormOf(vcl::TControl* control)
{
    for (vcl::TControl* c = control; c; c = c->Parent())
        if (vcl::inheritsFrom<vcl::TForm>(c))
            return c;
    return nullptr;
}

} // namespace

TdxPopup::TdxPopup(vcl::TControl* control, TdxRibbon* ribbon, TdxBarCustomPopupMenu* menu)
    : vcl::TPopupMenu(parentFormOf(control)), m_menu(menu), m_control(control)
{
    // The popup owns neither the menu nor the control, and either may be destroyed first. The
    // notification lets it drop its pointer in time.
    if (menu)
        FreeNotification(menu);
    if (control)
        FreeNotification(control);
    if (auto* ribbonMenu = dynamic_cast<TdxRibbonPopupMenu*>(menu))
        ribbonMenu->setRibbon(ribbon);
    if (auto* grid = dynamic_cast<KS_standard_grid*>(control)) {
        grid->setPopupMenu(1, this);
        grid->setPopupMenu(0, this);
    } else if (control) {
        control->setPopupMenu(this);
    }
}

void TdxPopup::Notification(vcl::TComponent* component, vcl::TOperation operation)
{
    vcl::TPopupMenu::Notification(component, operation);
    if (operation != vcl::opRemove)
        return;
    if (component == m_menu)
        m_menu = nullptr;
    if (component == m_control)
        m_control = nullptr;
}

void TdxPopup::Popup(int x, int y)
{
    // Once Notification has cleared either pointer, opening the popup does nothing.
    if (!m_menu || !m_control)
        return;
    TdxPopupPlacement placement;
    placement.x = x;
    placement.y = y;
    // A button 80 wide and 25 high gives an ownerHeight of 25 and an ownerWidth of -80; a string
    // grid of any height gives 0 for the height. The width is passed negated in both cases.
    placement.ownerHeight = vcl::inheritsFrom<vcl::TStringGrid>(m_control) ? 0 : m_control->Height();
    placement.ownerWidth = -m_control->Width();
    m_menu->PopupEx(placement);
}
