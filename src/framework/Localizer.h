// Translates the texts of pack and standard controls that are text keys, and
// holds the plugin handle through which the plugin's texts are fetched.
#pragma once

#include <cstdint>
#include <string>

namespace vcl {
class TComponent;
class TControl;
} // namespace vcl

namespace vcl_ks {

class Localizer {
public:
    explicit Localizer(int32_t handle) : m_handle(handle) {}
    int32_t handle() const { return m_handle; }

    // A text that survives the round trip through the system's ANSI code
    // page is a key and becomes the host's text for it; others stay.
    std::wstring translateText(const std::wstring& text) const;

    // Tab texts, ribbon tab and context captions, combo box items, a colour
    // combo box's hint; other controls are left alone.
    void translate(vcl::TControl* control) const;
    // Captions and hints of bar items, bar captions of a bar manager.
    void translateBars(vcl::TComponent* component) const;

private:
    int32_t m_handle;
};

} // namespace vcl_ks

extern vcl_ks::Localizer* g_localizer;
