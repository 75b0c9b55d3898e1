// The one plugin object: the ribbon, the model's topics and every flow.
#pragma once

#include "framework/Ks_plugin_base.h"
#include "model/Bitmap.h"
#include "model/Comments.h"
#include "model/Line.h"
#include "platform/vcl/Hint_window.h"
#include "storage/Fileformat.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class DefaultConfig;
class KS_Panel;
class KS_standard_grid;

// The current user: stamped on what the user makes; what others made is
// locked unless the user may edit everything.
struct User {
    std::wstring name = L"unknown"; // never empty
    bool editEverything = false;    // from the user dialog only, never stored
};

// Hints of the plugin's forms are drawn without the system's drop shadow.
class THintWindowNoShadow : public vcl::THintWindow {
public:
    UINT classStyle() const override { return vcl::THintWindow::classStyle() & ~UINT(CS_DROPSHADOW); }
};

class Plugin : public vcl_ks::PluginBase {
public:
    explicit Plugin(HINSTANCE instance);
    ~Plugin() override;

    int32_t api_version_minor() override;
    viewer::PluginInfo* get_plugin_info(viewer::PluginInfo* info) override;
    void on_plugin_load(int32_t handle, uint8_t flag, HWND hostWindow) override;
    void on_plugin_unload() override;
    void on_gui_colors_change() override;

    // The plugin's version as the host reports it: four numbers joined by
    // ".", then " BETA" for a beta build.
    std::wstring pluginVersionText();

    // Replaces the open topics by an empty document for `path`.
    void openCommentFile(const std::wstring& path);
    // Enables the colour and default-state buttons when `disable` is false
    // and the model has objects, else disables them; then the topics button.
    void updateButtons(bool disable);
    // The modified mark; the host learns of it only while there are topics.
    void setDataModified(bool flag);
    // The number of topics of the open container.
    size_t topicCount() const;

    // btn_topics reads its text and the number of topics.
    void updateTopicsButton();
    void enableSaveButtons(bool enable);
    void enableUpdateButton(bool enable);

    // The default value lists, read from default.cfg on first use (the data
    // folder is not known at DLL attach) and written back with the plugin's end.
    DefaultConfig& defaultConfig();

    std::wstring userConfigPath();
    std::wstring defaultConfigPath();
    std::wstring loadedIfcFileName();
    bool isGrayBackground();
    bool isWhiteBackground();
    void applyHostColorsToGrid(KS_standard_grid& grid);
    void applyHostColorsToPanel(KS_Panel& panel);

    // The issue-server buttons exist only for the 64-bit plugin beside a
    // running issue-server plugin.
    bool isX64PluginPath();
    bool isSiblingPresent();

    void setUserName(const std::wstring& name);
    User currentUser() const { return user; }
    // Locks every topic and comment of the open container that the user may
    // not change: what others wrote, every comment before a locked one, and a
    // topic with a locked comment; nothing when the user may edit everything.
    void updateEditLocks();

    // Ribbon button ids; 0 for a button that was not made.
    int32_t btn_topics = 0;
    int32_t btn_new_topic = 0;
    int32_t btn_user = 0;
    int32_t btn_import_export = 0;
    int32_t btn_save = 0;
    int32_t btn_load = 0;
    int32_t btn_save_bimcollab = 0;
    int32_t btn_load_bimcollab = 0;
    int32_t btn_update_bimcollab = 0;
    std::wstring modelPath;
    int32_t btn_set_color = 0;
    int32_t btn_custom = 0;
    int32_t btn_original = 0;
    int32_t btn_last_selection = 0;
    int32_t btn_default_state = 0;
    int32_t btn_replace_default_state = 0;
    bool keepDocumentOnNextLoad = false;
    std::wstring recentExtensionsPath;
    std::vector<uint8_t> defaultViewState;
    std::vector<Line> defaultLines;
    std::vector<Bitmap> defaultBitmaps;
    std::vector<uint64_t> objectIdCache;
    std::set<std::wstring> trackedTopicGuids;
    std::wstring documentName;
    Topic* currentTopic = nullptr; // not owned
    FileFormat defaultSaveFormat;
    std::wstring defaultExtension;
    User user;
    std::unique_ptr<VLCommentFile> commentFile; // the open topics; null before the load and after the unload
    bool tooltipPlacing = false;
    std::vector<uint64_t> lastSelectionIds;
    std::vector<Line> viewLines;     // drawn into the 3-D view on every host draw
    std::vector<Bitmap> viewBitmaps;
    bool modified = false;
    viewer::Label labelRecord{}; // points to labelLine1 and labelLine2
    std::wstring labelLine1;
    std::wstring labelLine2;
    int32_t containerVersion = 2;

private:
    std::unique_ptr<DefaultConfig> m_defaultConfig;

protected:
    // The full path of the module that holds the plugin's code.
    virtual std::wstring ownModulePath() const;

private:
    void createRibbon();
    void readUser();
    void setButtonTexts(int32_t id, const char* key, bool withHint);
    void setButtonImages(int32_t id, const char* imageKey);
    int32_t addMenuButton(int32_t parent, const char* key);
    void translateColorDialog();
};

// Whether a module path is that of the 64-bit plugin: it holds
// "plugins_x64\remarkon.dll", in any letter case, with either separator.
bool isX64PluginPathText(const std::wstring& path);

// Shows the topics window, made on first use; selects `topic` when given.
void showTopicsWindow(Plugin& plugin, Topic* topic, bool refresh);

// The topics window's handle while the window exists, else null: the owner of
// the message boxes of the storage, exchange and model code.
HWND topicsWindowHandle();

// An error caught at the host boundary, shown to the user in an error box
// owned by the topics window, else the host's main window. The exports install
// it as the error reporter once the plugin is loaded.
void showBoundaryError(const std::wstring& where, const std::wstring& what);
