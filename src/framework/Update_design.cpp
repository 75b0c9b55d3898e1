#include "framework/Update_design.h"

#include "framework/Host_api.h"

vcl_ks::UpdateDesign* g_update_design = nullptr;

namespace vcl_ks {

UpdateDesign::UpdateDesign(int32_t handle)
    : m_handle(handle)
{
    update();
}

UpdateDesign::~UpdateDesign() = default;

void UpdateDesign::update()
{
    m_theme = HostApi::get_gui_theme(m_handle);
}

void UpdateDesign::deleteRibbonSkin() {}

} // namespace vcl_ks
