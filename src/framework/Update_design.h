// Follows the host's theme and GUI colours for the plugin's windows, and owns
// the ribbon skin with which the library's buttons paint their backgrounds.
#pragma once

#include "platform/dx/Dx_controls.h"

#include <cstdint>
#include <memory>
#include <string>

class KS_custom_button;

namespace vcl {
class TCanvas;
class TControl;
} // namespace vcl

namespace vcl_ks {

class UpdateDesign {
public:
    // Installs the button painters, bound to this object, then takes the
    // host's theme. A failure leaves no painter installed and passes on.
    explicit UpdateDesign(int32_t handle);
    // Takes out the painters that are still this object's.
    virtual ~UpdateDesign();

    UpdateDesign(const UpdateDesign&) = delete;
    UpdateDesign& operator=(const UpdateDesign&) = delete;

    // Replaces the ribbon skin by one of the host's current theme.
    void update();
    void deleteRibbonSkin();

    // A new skin of the host's theme: blue, black, else white.
    virtual std::unique_ptr<TdxCustomRibbonSkin> createRibbonSkin();
    // Look-and-feel skin names for page and tab controls, and for bar managers.
    std::wstring pageSkinName();
    std::wstring barSkinName();

    // The control's own colour by its Tag (1 to 3: that host colour, else
    // host colour 0), then its children.
    void apply(vcl::TControl* control);
    // Styles the child controls by their kind and the bar managers the
    // control owns.
    void applyToChildren(vcl::TControl* control);

    void drawButtonNormal(KS_custom_button& button, vcl::TCanvas& canvas);
    void drawButtonHover(KS_custom_button& button, vcl::TCanvas& canvas);
    void drawButtonDown(KS_custom_button& button, vcl::TCanvas& canvas);
    void drawDropDownArrow(KS_custom_button& button, vcl::TCanvas& canvas);

    int32_t handle() const { return m_handle; }
    // Asked anew on every call.
    int32_t theme() const;
    TdxCustomRibbonSkin* ribbonSkin() const { return m_ribbonSkin.get(); }

private:
    vcl::TColor hostColor(int32_t n) const;
    void styleChild(vcl::TControl* child);
    void installPainters();
    void removePainters();

    int32_t m_handle;
    std::unique_ptr<TdxCustomRibbonSkin> m_ribbonSkin;
};

} // namespace vcl_ks

extern vcl_ks::UpdateDesign* g_update_design;
