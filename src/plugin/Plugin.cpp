/*
 * Runs the plugin's life inside the host viewer: loading builds the ribbon, opens an empty
 * document and reads the user name, and unloading drops the document, the windows and the shared
 * drawing objects. openCommentFile hands its document to adoptCommentFile, which makes the topics
 * window let go of the old topics, frees them and resets the state tied to them. Button updates go
 * to the host through the ids in m_buttons, so createRibbon has to come before them. The rest maps
 * host colours onto grids and panels, derives edit locks from author names, shows the topics
 * window and reports errors caught at the host boundary.
 */
#include "plugin/Plugin.h"

#include "controls/Cmpt_common.h"
#include "controls/Ks_captionpanel.h"
#include "controls/Ks_common_grid.h"
#include "framework/Host_api.h"
#include "plugin/Window_service.h"
#include "model/Defaultconfig.h"
#include "platform/Text_helpers.h"
#include "platform/dx/Dx_pack.h"
#include "platform/vcl/Screen_cursor.h"
#include "plugin/User_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

namespace {

const wchar_t kDescription[] = L"Add, view and share annotations to IFC file.";
const wchar_t kSiblingDll[] = L"syncora.dll";

// Host GUI colour numbers.
enum HostColor : int32_t {
    // These values go unchanged to HostApi::get_gui_color, so they are the host's numbering and
    // cannot be renumbered here.
    hcPanel = 0,
    hcWindow = 1,
    hcBorderHi = 4,
    hcBorderLo = 5,
    hcBackground = 6,
    hcLine = 7,
    hcHeaderBorderHi = 8,
    hcHeaderBorderLo = 9,
    hcText = 10,
    hcGradientHi = 11,
    hcGradientLo = 12,
    hcSelection = 18,
};

// Each char becomes one wchar_t with no decoding, so the text has to be plain ASCII, as the image
// keys are.
std::wstring widen(const char* ascii) { return std::wstring(ascii, ascii + strlen(ascii)); }

// Whether two folder texts name one folder (letter case aside).
bool sameFolder(const std::wstring& a, const std::wstring& b)
{
    // Two empty texts do not match, so documents without a folder do not count as sharing one. The
    // texts are compared as they stand, without resolving relative parts or separators.
    return !a.empty() && CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// A document's folders are removed with it; one that `staying` uses as well
// is let go first.
void releaseSharedFolders(CommentFile& leaving, const CommentFile& staying)
{
    // Each folder of the leaving document is checked against both folders of the staying one,
    // since a folder may serve a different purpose in each. Clearing the text is what lets go: the
    // leaving document then no longer knows the folder it would remove.
    for (std::wstring* folder : {&leaving.workingFolder, &leaving.previewedDocumentsFolder})
        if (sameFolder(*folder, staying.workingFolder) || sameFolder(*folder, staying.previewedDocumentsFolder))
            folder->clear();
}

} // namespace

Plugin::Plugin(HINSTANCE instance)
    : vcl_ks::PluginBase(instance, L"remarkon.dll")
{
    displayName = L"Remarkon";
    // Room for the longest label line (25 characters and "..."), so that
    // rewriting a text never moves it away from a record that points to it.
    m_labelLine1.reserve(32);
    // The longest line takes 25 + 3 = 28 characters, which fits in 32 without a reallocation.
    m_labelLine2.reserve(32);
}

// Defined here, where DefaultConfig is a complete type; Plugin.h only forward-declares it, and the
// unique_ptr member needs the full type to delete it.
Plugin::~Plugin() = default;

int32_t Plugin::api_version_minor() { return 49; }

viewer::PluginInfo* Plugin::get_plugin_info(viewer::PluginInfo* info)
{
    // The maker's lines are the base's constants; nothing here is allocated.
    if (!vcl_ks::PluginBase::get_plugin_info(info))
        return info;
    // The host gets pointers, not copies: displayName has to stay unchanged and alive for as long
    // as the host may read the record.
    info->displayName = displayName.c_str();
    info->description = kDescription;
    return info;
}

void Plugin::on_plugin_load(int32_t h, uint8_t flag, HWND window)
{
    vcl_ks::PluginBase::on_plugin_load(h, flag, window);
    // Comes before openCommentFile and the button calls below, which use the ids stored here; with
    // ids still 0 they would address no button of ours.
    createRibbon();
    dx::initialize();
    translateColorDialog();
    vcl::HintWindowClass = &vcl::makeHintWindow<THintWindowNoShadow>;
    openCommentFile(std::wstring());
    readUser();
    // Passing true disables the colour and default-state buttons without asking for objects, and
    // gives the topics button its first count.
    updateButtons(true);
    enableSaveButtons(false);
    m_defaultExtension = L".bcf";
    m_defaultSaveFormat = FileFormat::bcf_2_1;
    m_recentExtensionsPath = dataFolder() + L"ExtensionsRecentFile" + L".bcf";
}

void Plugin::createRibbon()
{
    const std::wstring caption = translate("grp_comments");
    const int32_t group = HostApi::create_group(handle, 0, caption.c_str());

    m_buttons.user = HostApi::create_button(handle, group, buttonCallback);
    setButtonTexts(m_buttons.user, "btn_user", true);
    setButtonImages(m_buttons.user, "btn_user");

    m_buttons.importExport = HostApi::create_sub_button(handle, group, false);
    setButtonTexts(m_buttons.importExport, "btn_import_export", true);
    setButtonImages(m_buttons.importExport, "btn_import_export");

    m_buttons.load = addMenuButton(m_buttons.importExport, "btn_load");
    m_buttons.save = addMenuButton(m_buttons.importExport, "btn_save");

    // When this fails the three issue-server ids stay 0, and enableSaveButtons and
    // enableUpdateButton test for that before they touch the buttons.
    if (isX64PluginPath() && isSiblingPresent()) {
        const std::wstring syncImage = pluginFilePath(L"btn_update_bimcollab_small.png");
        m_buttons.loadBimcollab = addMenuButton(m_buttons.importExport, "btn_load_bimcollab");
        HostApi::set_button_small_image(handle, m_buttons.loadBimcollab, syncImage.c_str());
        m_buttons.saveBimcollab = addMenuButton(m_buttons.importExport, "btn_save_bimcollab");
        HostApi::set_button_small_image(handle, m_buttons.saveBimcollab, syncImage.c_str());
        m_buttons.updateBimcollab = HostApi::create_button(handle, group, buttonCallback);
        setButtonTexts(m_buttons.updateBimcollab, "btn_update_bimcollab", true);
        setButtonImages(m_buttons.updateBimcollab, "btn_update_bimcollab");
        // Starts disabled; enableUpdateButton(true) is what turns it on.
        HostApi::enable_button(handle, m_buttons.updateBimcollab, false);
    }

    HostApi::begin_control_group(handle);

    m_buttons.topics = HostApi::create_button(handle, group, buttonCallback);
    setButtonTexts(m_buttons.topics, "btn_topics", true);
    setButtonImages(m_buttons.topics, "btn_topics");

    // Reached only from the 3-D view's context menu.
    m_buttons.newTopic = HostApi::create_button(handle, -1, buttonCallback);
    setButtonTexts(m_buttons.newTopic, "btn_new_topic", false);
    setButtonImages(m_buttons.newTopic, "btn_topics");

    m_buttons.setColor = HostApi::create_sub_button2(handle, group, false, buttonCallback);
    setButtonTexts(m_buttons.setColor, "btn_set_color", true);
    setButtonImages(m_buttons.setColor, "btn_set_color");
    m_buttons.custom = addMenuButton(m_buttons.setColor, "btn_custom");
    m_buttons.original = addMenuButton(m_buttons.setColor, "btn_original");
    HostApi::add_separator(handle, m_buttons.setColor, 0);
    m_buttons.lastSelection = addMenuButton(m_buttons.setColor, "btn_last_selection");

    m_buttons.defaultState = HostApi::create_dropdown_button(handle, group, buttonCallback);
    setButtonTexts(m_buttons.defaultState, "btn_default_state", true);
    setButtonImages(m_buttons.defaultState, "btn_default_state");
    m_buttons.replaceDefaultState = addMenuButton(m_buttons.defaultState, "btn_replace_default_state");
}

void Plugin::readUser()
{
    // The settings are written back as they go, as every settings object is.
    Stored<UserSettings> settings(userConfigPath());
    // An empty result is turned into "unknown" by setUserName, so the name that gets stamped on
    // topics is never empty. The right to edit everything is not touched here.
    setUserName(currentUserName(settings, static_cast<uint8_t>(settings.UserType)));
}

void Plugin::setButtonTexts(int32_t id, const char* key, bool withHint)
{
    // Copied at once: the host's texts live only until its next call.
    const std::wstring text = translate(key);
    if (!withHint) {
        HostApi::set_button_text(handle, id, text.c_str(), nullptr);
        return;
    }
    // The hint's key is derived from the label's: "btn_user" gives "btn_user.hint". A button with
    // a hint therefore needs both keys among the translations.
    const std::string hintKey = std::string(key) + ".hint";
    const std::wstring hint = translate(hintKey.c_str());
    HostApi::set_button_text(handle, id, text.c_str(), hint.c_str());
}

void Plugin::setButtonImages(int32_t id, const char* imageKey)
{
    // One key names two files: "btn_user" gives "btn_user.png" and "btn_user_small.png". Buttons
    // may share a key, as the new-topic button does with the topics button.
    const std::wstring large = pluginFilePath(widen(imageKey) + L".png");
    const std::wstring small = pluginFilePath(widen(imageKey) + L"_small.png");
    HostApi::set_button_image(handle, id, large.c_str());
    HostApi::set_button_small_image(handle, id, small.c_str());
}

int32_t Plugin::addMenuButton(int32_t parent, const char* key)
{
    // Created with -1 in place of a ribbon group, then hung under its parent by add_button. No
    // image is set here, so a caller that wants one sets it afterwards.
    const int32_t id = HostApi::create_button(handle, -1, buttonCallback);
    HostApi::add_button(handle, parent, id);
    setButtonTexts(id, key, true);
    return id;
}

void Plugin::translateColorDialog()
{
    // The original text, ampersand included, is what tells the library which string to replace, so
    // it must match the library's own wording exactly.
    const struct {
        const wchar_t* original;
        const char* key;
    } texts[] = {
        {L"&Cancel", "ColorDialogCancel"},
        {L"&Define Custom Colors >>", "ColorDialogDefineCustomColor"},
        {L"&Add to Custom Colors", "ColorDialogAddToCustomColors"},
        {L"Basic Colors", "ColorDialogBasicColors"},
        {L"Custom Colors", "ColorDialogCustomColors"},
        {L"Color Editor", "ColorDialogCaption"},
    };
    for (const auto& t : texts)
        dx::setResourceString(t.original, translate(t.key));
}

void Plugin::on_plugin_unload()
{
    // The base layers' unload stays out: the localizer, the theme follower
    // and the library's text hook live until the DLL goes.
    windowService().commitPendingEdit();
    // A fresh token rather than null, because whileLoaded takes its watch through this pointer
    // without testing it.
    m_loadedSession = std::make_unique<AliveToken>(); // the old one's watches end
    // From here on document() returns null, which makes showTopicsWindow return early instead of
    // building a window again during the unload.
    m_commentFile.reset();
    m_currentTopic = nullptr;
    windowService().destroyColorForm();
    windowService().destroyCommandDialogs();
    windowService().destroyTopicsWindow();
    KS_common_grid::deinitialize_static_variables();
    KS_standard_grid::releaseSortArrows();
    releaseSharedDrawingObjects();
    vcl::HintManager::instance().release();
    dx::finalize();
}

void Plugin::on_gui_colors_change()
{
    vcl_ks::PluginBase::on_gui_colors_change();
    if (windowService().topicsWindowExists())
        windowService().applyHostColors();
}

std::wstring Plugin::pluginVersionText()
{
    viewer::PluginStatus status{};
    HostApi::get_plugin_status2(handle, dllFileName.c_str(), &status);
    std::wstring text;
    for (int i = 0; i < 4; ++i)
        text += (i ? L"." : L"") + std::to_wstring(status.version[i]);
    if (status.beta)
        text += L" BETA";
    return text;
}

void Plugin::openCommentFile(const std::wstring& path)
{
    // As every document read aside: its folder takes the place of the old
    // one's once the window has let go of the old topics and they are gone.
    adoptCommentFile(makeDetachedCommentFile(path));
}

std::unique_ptr<VLCommentFile> Plugin::makeCommentFile(const std::wstring& path)
{
    // The document is filled but not opened: the plugin's own state changes only in
    // adoptCommentFile.
    auto file = std::make_unique<VLCommentFile>(path, dataFolder());
    const DefaultConfig& lists = defaultConfig();
    for (uint8_t index = 0; index < DefaultConfig::listCount; ++index) {
        lists.getList(index, file->valueLists[index]);
        file->defaults[index] = lists.getDefault(index);
    }
    return file;
}

void Plugin::adoptCommentFile(std::unique_ptr<VLCommentFile> file)
{
    // Has to run while both documents exist: once the old one is destroyed, a folder the new one
    // also uses would already have been removed with it.
    if (m_commentFile && file)
        releaseSharedFolders(*m_commentFile, *file);
    // The window lets go of the old topics before they are freed: a message
    // box before its next refresh lets it paint.
    if (windowService().topicsWindowExists())
        windowService().forgetTopics();
    // Destroyed in a step of its own, since a plain move assignment would free the old document
    // only after the new one is in place, and settleWorkingFolder needs the old folder gone.
    m_commentFile.reset();
    m_commentFile = std::move(file);
    // The folder of the document that left is free now.
    if (m_commentFile)
        m_commentFile->settleWorkingFolder();
    // Pointed into the document just freed. Label placing ends with it, because it refers to the
    // current topic.
    m_currentTopic = nullptr;
    m_tooltipPlacing = false;
    // Set directly and not through tellHostDataModified, so replacing the document does not by
    // itself change what the host believes needs saving.
    m_modified = false;
    m_documentName.clear();
    enableSaveButtons(false);
}

void discardCommentFile(Plugin& plugin, std::unique_ptr<VLCommentFile> file)
{
    // Here the open document is the one that stays, the reverse of adoptCommentFile, so the
    // folders are released from the unwanted document.
    if (file && plugin.document())
        releaseSharedFolders(*file, *plugin.document());
    file.reset();
}

void Plugin::updateButtons(bool disable)
{
    // Called with no buffer and size 0, just for the returned count: the buttons need at least one
    // object in the model.
    const bool enable = !disable && HostApi::get_all_objects(handle, nullptr, 0) > 0;
    HostApi::enable_button(handle, m_buttons.setColor, enable);
    HostApi::enable_button(handle, m_buttons.defaultState, enable);
    updateTopicsButton();
}

void Plugin::setDataModified(bool flag)
{
    // Without topics neither the host nor m_modified changes. A caller that has just removed the
    // last topic and still has to report it uses tellHostDataModified.
    if (topicCount() == 0)
        return;
    tellHostDataModified(flag);
}

void Plugin::tellHostDataModified(bool flag)
{
    // The host keeps separate save marks: with an IFC file loaded its project file is marked,
    // otherwise its plain changes.
    if (HostApi::get_loaded_ifc_files_count(handle) != 0)
        HostApi::need_save_vlf(handle, flag);
    else
        HostApi::need_save_changes(handle, flag);
    m_modified = flag;
}

size_t Plugin::topicCount() const
{
    // Clamped before the cast, because a negative count would turn into a huge size_t. No document
    // counts as 0.
    return m_commentFile ? static_cast<size_t>(std::max(m_commentFile->topicCount(), 0)) : 0;
}

void Plugin::updateTopicsButton()
{
    const std::wstring text = translate("btn_topics") + std::wstring(L" (") + std::to_wstring(topicCount()) + L")";
    const std::wstring hint = translate("btn_topics.hint");
    HostApi::set_button_text(handle, m_buttons.topics, text.c_str(), hint.c_str());
}

void Plugin::enableSaveButtons(bool enable)
{
    HostApi::enable_button(handle, m_buttons.save, enable);
    if (m_buttons.saveBimcollab > 0)
        HostApi::enable_button(handle, m_buttons.saveBimcollab, enable);
}

void Plugin::enableUpdateButton(bool enable)
{
    if (m_buttons.updateBimcollab > 0)
        HostApi::enable_button(handle, m_buttons.updateBimcollab, enable);
}

DefaultConfig& Plugin::defaultConfig()
{
    // Made on the first call, since the path depends on the data folder. The reference stays valid
    // until the plugin is destroyed.
    if (!m_defaultConfig)
        m_defaultConfig = std::make_unique<Stored<DefaultConfig>>(defaultConfigPath());
    return *m_defaultConfig;
}

std::wstring Plugin::userConfigPath() { return dataFolder() + L"user.cfg"; }

std::wstring Plugin::defaultConfigPath() { return dataFolder() + L"default.cfg"; }

std::wstring Plugin::loadedIfcFileName()
{
    // With several files loaded the first one's name stands for the model. Both no file and a null
    // name from the host give an empty text.
    if (HostApi::get_loaded_ifc_files_count(handle) == 0)
        return std::wstring();
    const wchar_t* name = HostApi::get_loaded_ifc_filename(handle, 0);
    return name ? name : L"";
}

// Red, green and blue are equal in this value, so the byte order of the host's colour does not
// matter; the same holds for the white test below.
bool Plugin::isGrayBackground() { return HostApi::get_gui_color(handle, hcBackground) == 0xC1C1C1; }

bool Plugin::isWhiteBackground() { return HostApi::get_gui_color(handle, hcBackground) == 0xFFFFFF; }

void Plugin::applyHostColorsToGrid(KS_standard_grid& grid)
{
    auto host = [this](int32_t n) { return static_cast<vcl::TColor>(HostApi::get_gui_color(handle, n)); };
    // Points at the grid's own table, so the assignments below change the grid directly.
    TEXT_ELEM* styles = grid.textElemTable();
    grid.setColor(host(hcBackground));
    styles[1].background = host(hcWindow);
    styles[8].background = host(hcBackground);
    styles[1].textColor = host(hcText);
    // Fixed white, whatever the host's theme is.
    styles[9].background = vcl::clWhite;

    KS_Colors& colors = grid.Colors;
    colors.setColor(15, host(hcBackground));
    colors.setColor(0, host(hcBorderHi));
    colors.setColor(1, host(hcBorderLo));
    colors.setColor(13, host(hcHeaderBorderHi));
    colors.setColor(12, host(hcHeaderBorderLo));
    colors.setColor(2, host(hcGradientHi));
    colors.setColor(3, host(hcGradientLo));
    // The selection slots get the host's selection colour shifted by 20, while the focus slots
    // below take it unshifted, so that the focused cell stands out from the rest of the selection.
    const vcl::TColor selection = shiftColor(host(hcSelection), 20);
    for (int index : {4, 6, 5})
        colors.setColor(index, selection);
    const vcl::TColor focus = host(hcSelection);
    for (int index : {7, 9, 8})
        colors.setColor(index, focus);
    colors.setColor(11, host(hcLine));
}

void Plugin::applyHostColorsToPanel(KS_Panel& panel)
{
    auto host = [this](int32_t n) { return static_cast<vcl::TColor>(HostApi::get_gui_color(handle, n)); };
    switch (panel.Tag) {
    case 1:
    case 2:
    case 3:
        // Tags 1 to 3 are themselves host colour numbers, so Tag 1 gives hcWindow. An untagged
        // panel, with Tag 0, falls to the default case and gets hcPanel.
        panel.setColor(host(static_cast<int32_t>(panel.Tag)));
        break;
    case -1:
        panel.setParentColor(true);
        break;
    // The panel keeps the colour it has, but its two border colours are still set below.
    case -2:
        break;
    default:
        panel.setColor(host(hcPanel));
        break;
    }
    // On a white background the light border takes the panel colour instead of the host's light
    // border colour.
    panel.set_colors(1, isWhiteBackground() ? host(hcPanel) : host(hcBorderHi));
    panel.set_colors(0, host(hcBorderLo));
}

bool isX64PluginPathText(const std::wstring& path)
{
    static const std::wstring wanted = L"plugins_x64\\remarkon.dll";
    std::wstring folded = path;
    // Folding slashes and ASCII letters first lets "C:/Viewer/Plugins_x64/Remarkon.dll" match. The
    // search is for a part of the path, so whatever precedes the folder is irrelevant.
    for (wchar_t& c : folded)
        c = c == L'/' ? L'\\' : asciiLower(c);
    return folded.find(wanted) != std::wstring::npos;
}

std::wstring Plugin::ownModulePath() const
{
    HMODULE module = nullptr;
    // Looks the module up by the address of a function in it, which finds this DLL and not the
    // host's program, under whatever name it was loaded. The reference count is left alone, so
    // there is no handle to free.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&isX64PluginPathText), &module)) {
        fprintf(stderr, "GetModuleHandle failed, error = %d\n", static_cast<int>(GetLastError()));
        return std::wstring();
    }
    const std::wstring path = moduleFilePath(module);
    if (path.empty())
        fprintf(stderr, "GetModuleFileName failed, error = %d\n", static_cast<int>(GetLastError()));
    return path;
}

bool Plugin::isX64PluginPath()
{
    const std::wstring path = ownModulePath();
    // A path that could not be read counts as not 64-bit, and the issue-server buttons are then
    // left out.
    return !path.empty() && isX64PluginPathText(path);
}

bool Plugin::isSiblingPresent()
{
    // Zeroed first, so a record the host does not fill has state 0 and reads as absent. State 1
    // does not count as present either.
    viewer::PluginStatus status{};
    HostApi::get_plugin_status2(handle, kSiblingDll, &status);
    return status.state != 0 && status.state != 1;
}

void Plugin::setUserName(const std::wstring& name) { m_user.name = name.empty() ? L"unknown" : name; }

void Plugin::updateEditLocks()
{
    // The locks are flags stored in the topics and comments, not worked out when read, so this has
    // to run again whenever the user, the edit right or the topics change.
    if (!m_commentFile)
        return;
    const auto othersWrote = [this](const std::wstring& author) {
        // Names are compared exactly, letter case included: "Ann" and "ann" are two authors.
        return !m_user.editEverything && author != m_user.name;
    };
    for (int32_t i = 0; i < m_commentFile->topicCount(); ++i) {
        Topic* topic = m_commentFile->topicAt(static_cast<size_t>(i));
        topic->locked = othersWrote(topic->CreationAuthor);
        // A comment cannot change under a later one that stays: the lock
        // runs from the last comment back to the first.
        bool laterLocked = false;
        // For user Ann and comments by Ann, Bob and Ann, the last stays open, Bob's is locked, and
        // Ann's first is locked too because a later one is.
        for (auto c = topic->comments.rbegin(); c != topic->comments.rend(); ++c) {
            (*c)->locked = othersWrote((*c)->Author) || laterLocked;
            laterLocked = (*c)->locked;
        }
        // After the walk laterLocked is the first comment's lock, which is true as soon as one
        // comment is locked. Without comments it is false and the topic keeps the result from its
        // own author.
        if (laterLocked)
            topic->locked = true;
    }
}

void showTopicsWindow(Plugin& plugin, Topic* topic, bool refresh)
{
    // The window shows the open topics: a plugin without them (unloaded,
    // perhaps inside the questions or reports of the command that asks)
    // gets no window back.
    if (!plugin.document())
        return;
    WindowService& windows = windowService();
    if (!windows.topicsWindowExists()) {
        vcl::WaitCursor wait;
        windows.createTopicsWindow(plugin);
    }
    // Asked again because the creation above may have left no window.
    if (!windows.topicsWindowExists())
        return;
    // Refreshing comes before selecting, so the selection is made in the list as it now stands.
    windows.refreshTopics(refresh);
    if (topic)
        windows.selectTopic(topic);
    if (!windows.topicsWindowVisible())
        windows.showTopicsWindow();
    else if (windows.topicsWindowMinimized())
        windows.restoreTopicsWindow();
    else
        windows.bringTopicsWindowToFront();
}

HWND topicsWindowHandle()
{
    WindowService& windows = windowService();
    return windows.topicsWindowExists() ? windows.topicsWindowHandle() : nullptr;
}

void showBoundaryError(const std::wstring& where, const std::wstring& what)
{
    // The box lets the host go on drawing and sending events; an error that
    // repeats in them must not stack a box upon a box.
    static bool showing = false;
    // Events the host sends many times a second: each fault shows its box once.
    static std::set<std::wstring> shownRepeating;
    // These two are the events whose faults are remembered; a fault from elsewhere shows its box
    // each time, unless one is already open.
    const bool repeating = where == L"on_draw" || where == L"on_hover";
    // While a box is open the test stops at `showing`, so a repeating fault that arrives then is
    // not recorded and can still get its own box later. Place and text together form the key, so a
    // different error in on_draw is shown as well.
    if (showing || (repeating && !shownRepeating.insert(where + L"\n" + what).second)) {
        OutputDebugStringW((L"remarkon: " + where + L": " + what + L"\n").c_str());
        return;
    }
    showing = true;
    // Clears the flag on every way out, an exception from showError included; left set, it would
    // silence all later boxes.
    struct Reset {
        ~Reset() { showing = false; }
    } reset;

    // Without a topics window the host's main window owns the box, and without a plugin object the
    // owner stays null.
    HWND owner = topicsWindowHandle();
    if (!owner && g_plugin)
        owner = g_plugin->hostWindow;
    if (what.empty())
        showError(owner, "message.UnknownError");
    else
        showError(owner, "message.Error", what);
}
