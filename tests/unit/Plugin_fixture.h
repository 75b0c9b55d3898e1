// A plugin object loaded into the stand-in host, for tests of the plugin's
// own operations. The module path that decides the issue-server buttons is
// the test's to choose.
#pragma once

#include "Host.h"

#include "base/Ks_localization.h"
#include "framework/Host_api.h"
#include "plugin/Plugin.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class TestablePlugin : public Plugin {
public:
    TestablePlugin() : Plugin(GetModuleHandleW(nullptr)) { modulePath = Plugin::ownModulePath(); }

    std::wstring modulePath;

protected:
    std::wstring ownModulePath() const override { return modulePath; }
};

class LoadedPluginTest : public ::testing::Test {
protected:
    static constexpr int32_t kHandle = 7;

    void SetUp() override
    {
        host::reset();
        resetHostApiForTests();
        bindHostApi(host::lookup);
        plugin = std::make_unique<TestablePlugin>();
        g_plugin = plugin.get();
    }

    void TearDown() override
    {
        if (!plugin)
            return; // skipped before the plugin was made
        if (loaded)
            plugin->on_plugin_unload();
        // What the DLL's end does for the layers that the plugin's unload keeps.
        plugin->vcl_ks::PluginBase::on_plugin_unload();
        setLibraryTranslateCallback(nullptr);
        plugin.reset();
    }

    // Loads as the 64-bit plugin beside a running issue-server plugin, or not.
    void load(bool issueServer = false)
    {
        if (issueServer) {
            plugin->modulePath = L"C:\\Program Files\\Vistrel\\plugins_x64\\remarkon.dll";
            host::state().plugins[L"syncora.dll"].state = 2;
        }
        plugin->on_plugin_load(kHandle, 0, nullptr);
        loaded = true;
    }

    const host::Button& button(int32_t id) { return host::state().buttons.at(id); }

    std::unique_ptr<TestablePlugin> plugin;
    bool loaded = false;
};
