// Holds the plugin handle through which the plugin's texts are fetched.
#pragma once

#include <cstdint>

namespace vcl_ks {

class Localizer {
public:
    explicit Localizer(int32_t handle) : m_handle(handle) {}
    int32_t handle() const { return m_handle; }

private:
    int32_t m_handle;
};

} // namespace vcl_ks

extern vcl_ks::Localizer* g_localizer;
