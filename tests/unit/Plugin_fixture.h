// A plugin object loaded into the stand-in host, for tests of the plugin's
// own operations. The module path that decides the issue-server buttons is
// the test's to choose.
#pragma once

#include "Host.h"

#include "base/Ks_localization.h"
#include "framework/Host_api.h"
#include "plugin/Window_service.h"
#include "platform/vcl/Controls.h"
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

// The plugin's own state that no single command sets: tests set it up as a
// load, an import or a command would have left it, and read what a load made.
class PluginTestAccess {
public:
    // Set by an import that hands its archive's model to the host.
    static bool& keepDocumentOnNextLoad(Plugin& plugin) { return plugin.m_keepDocumentOnNextLoad; }
    // What earlier loads left.
    static std::vector<uint64_t>& objectIdCache(Plugin& plugin) { return plugin.m_objectIdCache; }
    static DefaultView& defaultView(Plugin& plugin) { return plugin.m_defaultView; }
    static const std::wstring& modelPath(const Plugin& plugin) { return plugin.m_modelPath; }
    static const std::wstring& hiddenFolderPath(const Plugin& plugin) { return plugin.m_hiddenFolderPath; }
    // The Version this plugin reads up to: an older or newer plugin.
    static int32_t& containerVersion(Plugin& plugin) { return plugin.m_containerVersion; }
    // What the window's commands and the open command leave behind.
    static bool& placingTooltip(Plugin& plugin) { return plugin.m_tooltipPlacing; }
    static bool& modified(Plugin& plugin) { return plugin.m_modified; }
    static std::wstring& documentName(Plugin& plugin) { return plugin.m_documentName; }
    // What the issue-server exchange writes.
    static const std::wstring& issueServerExtension(const Plugin& plugin) { return plugin.m_defaultExtension; }
    static FileFormat issueServerFormat(const Plugin& plugin) { return plugin.m_defaultSaveFormat; }
};

// Answers the user dialog that the user's button opens; everything else goes
// to the window service that was installed before.
class UserDialogAnswer : public WindowService {
public:
    explicit UserDialogAnswer(bool editEverything)
        : m_inner(windowService()), m_editEverything(editEverything), m_previous(setWindowService(this))
    {
    }
    ~UserDialogAnswer() override { setWindowService(m_previous); }

    bool topicsWindowExists() override { return m_inner.topicsWindowExists(); }
    void createTopicsWindow(Plugin& plugin) override { m_inner.createTopicsWindow(plugin); }
    void destroyTopicsWindow() override { m_inner.destroyTopicsWindow(); }
    HWND topicsWindowHandle() override { return m_inner.topicsWindowHandle(); }
    void refreshTopics(bool last) override { m_inner.refreshTopics(last); }
    bool selectTopic(Topic* topic) override { return m_inner.selectTopic(topic); }
    bool topicsWindowVisible() override { return m_inner.topicsWindowVisible(); }
    bool topicsWindowMinimized() override { return m_inner.topicsWindowMinimized(); }
    void showTopicsWindow() override { m_inner.showTopicsWindow(); }
    void restoreTopicsWindow() override { m_inner.restoreTopicsWindow(); }
    void bringTopicsWindowToFront() override { m_inner.bringTopicsWindowToFront(); }
    void applyHostColors() override { m_inner.applyHostColors(); }
    void forgetTopics() override { m_inner.forgetTopics(); }
    void commitPendingEdit() override { m_inner.commitPendingEdit(); }
    void holdPendingEdit() override { m_inner.holdPendingEdit(); }
    void destroyColorForm() override { m_inner.destroyColorForm(); }
    void destroyCommandDialogs() override { m_inner.destroyCommandDialogs(); }
    bool chooseColor(Plugin& plugin, uint32_t& color) override { return m_inner.chooseColor(plugin, color); }
    int showUserDialog(Plugin&, bool& editEverything) override
    {
        editEverything = m_editEverything;
        return vcl::mrOk;
    }

private:
    WindowService& m_inner;
    bool m_editEverything;
    WindowService* m_previous;
};

// The user says in the user dialog whether they may edit everything; the
// name the test gave stays.
inline void chooseEditEverything(Plugin& plugin, bool editEverything)
{
    const std::wstring name = plugin.currentUser().name;
    {
        UserDialogAnswer answer(editEverything);
        plugin.on_button_click(plugin.buttons().user);
    }
    plugin.setUserName(name);
    plugin.updateEditLocks();
}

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
