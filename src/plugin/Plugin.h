// The one plugin object: the ribbon, the model's topics and every flow.
#pragma once

#include "framework/Ks_plugin_base.h"

class Plugin : public vcl_ks::PluginBase {
public:
    explicit Plugin(HINSTANCE instance);
    ~Plugin() override;

    int32_t api_version_minor() override;
};
