// Follows the host's theme and GUI colours for the plugin's windows.
#pragma once

#include <cstdint>

namespace vcl_ks {

class UpdateDesign {
public:
    explicit UpdateDesign(int32_t handle);
    ~UpdateDesign();

    // Re-reads the host theme.
    void update();
    void deleteRibbonSkin();

    int32_t handle() const { return m_handle; }
    int32_t theme() const { return m_theme; }

private:
    int32_t m_handle;
    int32_t m_theme = 0;
};

} // namespace vcl_ks

extern vcl_ks::UpdateDesign* g_update_design;
