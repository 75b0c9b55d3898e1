/*
 * Checks the plugin against a fake host that records each call it gets and keeps the buttons,
 * texts, colours and models the plugin sees. Fixture tests call load() to run the plugin's
 * start-up, then compare the recorded calls or the resulting button state with exact expectations.
 * The log keeps growing, so a test that looks only at later steps clears it first. Window
 * behaviour is observed by putting a recording window service in place of the current one for the
 * length of a test. Host data that start-up reads, such as translated texts, has to be set before
 * loading.
 */
#include "unit/Language_keys.h"
#include "unit/Plugin_fixture.h"
#include "unit/Temp_folder.h"

#include "controls/Cmpt_common.h"
#include "controls/Ks_captionpanel.h"
#include "controls/Ks_common_grid.h"
#include "framework/Helpfunctions.h"
#include "plugin/Window_service.h"
#include "platform/dx/Dx_pack.h"
#include "platform/vcl/Hint_window.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

namespace fs = std::filesystem;

namespace {

// Calls whose names are missing here are dropped by ribbonLog(), so a new ribbon function has to
// be added before the exact comparisons can notice it.
const std::set<std::string> kRibbonCalls = {
    "create_group", "create_button", "create_dropdown_button", "create_sub_button", "create_sub_button2",
    "add_button", "add_separator", "set_button_text", "set_button_image", "set_button_small_image",
    "enable_button", "begin_control_group", "add_context_button"};

// Turns each recorded ribbon call into one line such as "add_button(7, 101, 102)", in call order.
// The name is widened character by character, which works because the names are plain ASCII.
std::vector<std::wstring> ribbonLog()
{
    std::vector<std::wstring> log;
    for (const auto& c : host::state().calls)
        if (kRibbonCalls.count(c.name))
            log.push_back(std::wstring(c.name.begin(), c.name.end()) + L"(" + c.args + L")");
    return log;
}

// A window service with one topics window and one colour form that a test
// can watch; it records what the plugin asked of it.
class FakeWindows : public WindowService {
public:
    // Installs the fake and keeps the service it replaces for the destructor to put back.
    // m_previous is declared last, so the flags, the log and the hook are already initialised when
    // the service is registered. Two nested fakes have to be destroyed in reverse order for the
    // right service to return.
    FakeWindows() : m_previous(setWindowService(this)) {}
    ~FakeWindows() override { setWindowService(m_previous); }

    // The create and destroy calls update this flag as well as the test. The visible and minimized
    // flags below change only when a test sets them; showing or restoring the window leaves them
    // alone.
    bool topics = false;
    bool colorForm = false;
    bool visible = false;
    bool minimized = false;
    // Holds the actions in call order. Pure queries (exists, handle, visible, minimized) are not
    // recorded, so code may ask them as often as it likes without upsetting an expectation.
    std::vector<std::string> asked;

    bool topicsWindowExists() override { return topics; }
    void createTopicsWindow(Plugin&) override
    {
        asked.push_back("create");
        // From here on topicsWindowExists() answers true, so a later show must reuse the window
        // and not log a second "create".
        topics = true;
    }
    void destroyTopicsWindow() override
    {
        // Logged only when there is a window to destroy, so repeated unloads can be told apart
        // from repeated deletions.
        if (topics)
            asked.push_back("destroy topics");
        topics = false;
    }
    // A made-up non-null value, meant for comparison only and not for passing to a Windows
    // function. It is returned even when topics is false, so a null result from the free function
    // topicsWindowHandle() has to come from its own check that the window exists.
    HWND topicsWindowHandle() override { return reinterpret_cast<HWND>(static_cast<intptr_t>(0x70)); }
    void refreshTopics(bool selectLast) override { asked.push_back(selectLast ? "refresh last" : "refresh"); }
    bool selectTopic(Topic*) override
    {
        // The topic pointer is not looked at, which lets a test pass any non-null address as a
        // topic.
        asked.push_back("select");
        return true;
    }
    bool topicsWindowVisible() override { return visible; }
    bool topicsWindowMinimized() override { return minimized; }
    void showTopicsWindow() override { asked.push_back("show"); }
    void restoreTopicsWindow() override { asked.push_back("restore"); }
    void bringTopicsWindowToFront() override { asked.push_back("front"); }
    void applyHostColors() override { asked.push_back("colours"); }
    void forgetTopics() override
    {
        asked.push_back("forget topics");
        if (onForgetTopics)
            onForgetTopics();
    }
    // Optional hook that runs inside forgetTopics(), so a test can inspect the plugin at the very
    // moment the window is told to let go.
    std::function<void()> onForgetTopics;
    void destroyColorForm() override
    {
        if (colorForm)
            asked.push_back("destroy colour form");
        colorForm = false;
    }

private:
    WindowService* m_previous;
};

} // namespace

TEST_F(LoadedPluginTest, RibbonIsMadeInOrderWithTextsHintsAndImages)
{
    load();
    const std::wstring f = plugin->pluginFolder;
    // Ids start at 100 and follow creation order, so adding or moving one button shifts all the
    // later numbers. An entry of a menu takes two steps: create_button with group -1, then
    // add_button(7, menu, entry). File names are appended to pluginFolder directly, so the folder
    // text has to end with a separator. "(null)" means that no hint was passed.
    const std::vector<std::wstring> expected = {
        L"create_group(7, 0, grp_comments)",
        L"create_button(7, 1)",
        L"set_button_text(7, 100, btn_user, btn_user.hint)",
        L"set_button_image(7, 100, " + f + L"btn_user.png)",
        L"set_button_small_image(7, 100, " + f + L"btn_user_small.png)",
        L"create_sub_button(7, 1, 0)",
        L"set_button_text(7, 101, btn_import_export, btn_import_export.hint)",
        L"set_button_image(7, 101, " + f + L"btn_import_export.png)",
        L"set_button_small_image(7, 101, " + f + L"btn_import_export_small.png)",
        L"create_button(7, -1)",
        L"add_button(7, 101, 102)",
        L"set_button_text(7, 102, btn_load, btn_load.hint)",
        L"create_button(7, -1)",
        L"add_button(7, 101, 103)",
        L"set_button_text(7, 103, btn_save, btn_save.hint)",
        L"begin_control_group(7)",
        L"create_button(7, 1)",
        L"set_button_text(7, 104, btn_topics, btn_topics.hint)",
        L"set_button_image(7, 104, " + f + L"btn_topics.png)",
        L"set_button_small_image(7, 104, " + f + L"btn_topics_small.png)",
        L"create_button(7, -1)",
        L"set_button_text(7, 105, btn_new_topic, (null))",
        L"set_button_image(7, 105, " + f + L"btn_topics.png)",
        L"set_button_small_image(7, 105, " + f + L"btn_topics_small.png)",
        L"create_sub_button2(7, 1, 0)",
        L"set_button_text(7, 106, btn_set_color, btn_set_color.hint)",
        L"set_button_image(7, 106, " + f + L"btn_set_color.png)",
        L"set_button_small_image(7, 106, " + f + L"btn_set_color_small.png)",
        L"create_button(7, -1)",
        L"add_button(7, 106, 107)",
        L"set_button_text(7, 107, btn_custom, btn_custom.hint)",
        L"create_button(7, -1)",
        L"add_button(7, 106, 108)",
        L"set_button_text(7, 108, btn_original, btn_original.hint)",
        L"add_separator(7, 106, 0)",
        L"create_button(7, -1)",
        L"add_button(7, 106, 109)",
        L"set_button_text(7, 109, btn_last_selection, btn_last_selection.hint)",
        L"create_dropdown_button(7, 1)",
        L"set_button_text(7, 110, btn_default_state, btn_default_state.hint)",
        L"set_button_image(7, 110, " + f + L"btn_default_state.png)",
        L"set_button_small_image(7, 110, " + f + L"btn_default_state_small.png)",
        L"create_button(7, -1)",
        L"add_button(7, 110, 111)",
        L"set_button_text(7, 111, btn_replace_default_state, btn_replace_default_state.hint)",
        // the empty document, the view buttons with the topic count, the save buttons
        L"enable_button(7, 103, 0)",
        L"enable_button(7, 106, 0)",
        L"enable_button(7, 110, 0)",
        L"set_button_text(7, 104, btn_topics (0), btn_topics.hint)",
        L"enable_button(7, 103, 0)",
    };
    // Compares the whole sequence, so an extra, missing or reordered ribbon call fails the test.
    EXPECT_EQ(ribbonLog(), expected);

    // Ties each stored id to the button made at that position in the log. The last three stay 0,
    // the value for a button that was not made.
    const struct {
        int32_t id;
        int32_t expected;
    } ids[] = {{plugin->buttons().user, 100},          {plugin->buttons().importExport, 101},
               {plugin->buttons().load, 102},          {plugin->buttons().save, 103},
               {plugin->buttons().topics, 104},        {plugin->buttons().newTopic, 105},
               {plugin->buttons().setColor, 106},     {plugin->buttons().custom, 107},
               {plugin->buttons().original, 108},      {plugin->buttons().lastSelection, 109},
               {plugin->buttons().defaultState, 110}, {plugin->buttons().replaceDefaultState, 111},
               {plugin->buttons().loadBimcollab, 0},  {plugin->buttons().saveBimcollab, 0},
               {plugin->buttons().updateBimcollab, 0}};
    for (const auto& i : ids)
        EXPECT_EQ(i.id, i.expected);

    // Every button answers clicks through the plugin's one callback, except
    // the import/export menu, which only opens.
    for (const auto& [id, b] : host::state().buttons)
        EXPECT_EQ(b.callback, id == plugin->buttons().importExport ? nullptr : plugin->buttonCallback) << id;
    EXPECT_EQ(host::state().groups, std::vector<std::wstring>{L"grp_comments"});
    EXPECT_EQ(button(plugin->buttons().newTopic).group, -1) << "the new-topic button is in no ribbon group";
    EXPECT_FALSE(button(plugin->buttons().newTopic).inContextMenu);

    EXPECT_EQ(PluginTestAccess::issueServerExtension(*plugin), L".bcf");
    EXPECT_EQ(PluginTestAccess::issueServerFormat(*plugin), FileFormat(FileFormat::bcf_2_1));
    EXPECT_EQ(plugin->recentExtensionsPath(), plugin->dataFolder() + L"ExtensionsRecentFile.bcf");
}

TEST_F(LoadedPluginTest, IssueServerButtonsJoinTheImportExportMenu)
{
    // The argument brings in the three issue-server buttons. They are made straight after btn_save
    // and take ids 104 to 106, so the topics button moves from 104 to 107.
    load(true);
    const int32_t menu = plugin->buttons().importExport;
    EXPECT_EQ(button(menu).children,
              (std::vector<int32_t>{plugin->buttons().load, plugin->buttons().save, plugin->buttons().loadBimcollab,
                                    plugin->buttons().saveBimcollab}));
    // The load and save entries of the issue server borrow the small picture of the update button.
    const std::wstring sync = plugin->pluginFolder + L"btn_update_bimcollab_small.png";
    for (const int32_t id : {plugin->buttons().loadBimcollab, plugin->buttons().saveBimcollab}) {
        EXPECT_EQ(button(id).smallImage, sync);
        EXPECT_EQ(button(id).image, L"") << "a small image only";
    }
    const host::Button& update = button(plugin->buttons().updateBimcollab);
    EXPECT_EQ(update.group, 1);
    EXPECT_EQ(update.text, L"btn_update_bimcollab");
    EXPECT_EQ(update.hint, L"btn_update_bimcollab.hint");
    EXPECT_EQ(update.image, plugin->pluginFolder + L"btn_update_bimcollab.png");

    // Made right after btn_save and disabled at once, before the control group.
    const auto log = ribbonLog();
    // Gives the position of the first matching line, or log.size() when the line is not in the
    // log.
    const auto at = [&](const std::wstring& line) { return std::find(log.begin(), log.end(), line) - log.begin(); };
    EXPECT_LT(at(L"set_button_text(7, 103, btn_save, btn_save.hint)"), at(L"add_button(7, 101, 104)"));
    // Id 106 is the update button here, whereas without the issue server the same number belongs
    // to the colour button.
    EXPECT_EQ(at(L"enable_button(7, 106, 0)") + 1, at(L"begin_control_group(7)"));
    EXPECT_EQ(plugin->buttons().topics, 107);
}

TEST(IssueServerButtons, OnlyForThe64BitPluginBesideARunningSibling)
{
    // Letter case and the kind of slash do not matter, but the file must be remarkon.dll and must
    // lie directly in a plugins_x64 folder. A deeper path such as plugins_x64\remarkon_data\x.dll
    // does not count.
    const struct {
        const wchar_t* path;
        bool x64;
    } paths[] = {
        {L"C:\\Program Files\\Vistrel\\plugins_x64\\remarkon.dll", true},
        {L"C:\\PROGRAM FILES\\VISTREL\\PLUGINS_X64\\REMARKON.DLL", true},
        {L"C:\\Program Files\\Vistrel\\Plugins_X64\\Remarkon.dll", true},
        {L"C:/Program Files/Vistrel/plugins_x64/remarkon.dll", true},
        {L"\\\\server\\share\\plugins_x64/Remarkon.DLL", true},
        {L"C:\\Program Files\\Vistrel\\plugins\\remarkon.dll", false},
        {L"C:\\Program Files\\Vistrel\\plugins_x64\\other.dll", false},
        {L"C:\\Program Files\\Vistrel\\plugins_x64\\remarkon_data\\x.dll", false},
        {L"", false},
    };
    // The state of the sibling as the host reports it; none when the host
    // lacks the function or does not know the plugin.
    const struct {
        // When false, the host gets no record of the sibling and the state beside it is not used.
        // Of the reported states 0 and 1 mean not running, while 2, 3 and -1 count as present.
        bool reported;
        int32_t state;
        bool present;
    } states[] = {{false, 0, false}, {true, 0, false}, {true, 1, false},
                  {true, 2, true},   {true, 3, true},  {true, -1, true}};

    for (const auto& p : paths) {
        EXPECT_EQ(isX64PluginPathText(p.path), p.x64) << p.path;
        for (const auto& s : states) {
            // Each of the 54 combinations gets a clean host, so ids, buttons and calls of one
            // round cannot leak into the next. The sibling's state and the module path have to be
            // in place before on_plugin_load, because the decision about the buttons is made
            // during that call.
            host::reset();
            if (s.reported)
                host::state().plugins[L"syncora.dll"].state = s.state;
            resetHostApiForTests();
            bindHostApi(host::lookup);
            TestablePlugin plugin;
            plugin.modulePath = p.path;
            plugin.on_plugin_load(3, 0, nullptr);

            const bool made = p.x64 && s.present;
            const std::wstring what = std::wstring(p.path) + L" state " + std::to_wstring(s.state);
            EXPECT_EQ(plugin.buttons().loadBimcollab != 0, made) << what;
            EXPECT_EQ(plugin.buttons().saveBimcollab != 0, made) << what;
            EXPECT_EQ(plugin.buttons().updateBimcollab != 0, made) << what;
            // Twelve buttons are made in any case, and the issue server adds three.
            EXPECT_EQ(host::state().buttons.size(), made ? 15u : 12u) << what;
            // The sibling is asked about only for the 64-bit plugin.
            bool asked = false;
            for (const auto& c : host::state().calls)
                asked |= c.name == "get_plugin_status2" && c.args == L"3, syncora.dll";
            EXPECT_EQ(asked, p.x64) << what;

            plugin.on_plugin_unload();
            // The qualified name bypasses virtual dispatch and runs the base class's own unload
            // after the plugin's.
            plugin.vcl_ks::PluginBase::on_plugin_unload();
        }
    }
    // There is no fixture here to tidy up, and unloading leaves the library's text hook set, so it
    // would outlive the plugins made in the loop.
    setLibraryTranslateCallback(nullptr);
}

TEST_F(LoadedPluginTest, LoadLeavesOnlyTheButtonsThatCanWorkEnabled)
{
    load(true);
    // With an empty document and no model objects there is nothing to save, update or colour, so
    // these five start disabled and the rest must be enabled.
    const std::set<int32_t> disabled = {plugin->buttons().save, plugin->buttons().saveBimcollab, plugin->buttons().updateBimcollab,
                                        plugin->buttons().setColor, plugin->buttons().defaultState};
    for (const auto& [id, b] : host::state().buttons)
        EXPECT_EQ(b.enabled, !disabled.count(id)) << b.text;
    EXPECT_EQ(button(plugin->buttons().topics).text, L"btn_topics (0)");
}

TEST_F(LoadedPluginTest, ButtonStateHelpers)
{
    load();
    // The fake host answers with the key itself when it has no text, so real texts are given to
    // show that the count is added to the translated caption and not to the key.
    host::state().texts["btn_topics"] = L"Topics";
    host::state().texts["btn_topics.hint"] = L"Show the topics";
    // Returns the arguments of the enable_button calls and then empties the whole call log, so
    // each use sees only what happened since the one before.
    auto enableCalls = [] {
        std::vector<std::wstring> calls;
        for (const auto& c : host::state().calls)
            if (c.name == "enable_button")
                calls.push_back(c.args);
        host::state().calls.clear();
        return calls;
    };
    host::state().calls.clear();

    // Without the issue-server buttons only btn_save is touched.
    plugin->enableSaveButtons(true);
    // Adds no call, because the update button's id is 0 in this set-up.
    plugin->enableUpdateButton(true);
    EXPECT_EQ(enableCalls(), std::vector<std::wstring>{L"7, 103, 1"});

    // The view buttons follow the model's objects unless told to stay off.
    const struct {
        bool disable;
        size_t objects;
        // Two objects with disable false give "7, 106, 1" and "7, 110, 1". No objects, or disable
        // true with two objects, give 0 for both buttons.
        const wchar_t* state;
    } cases[] = {{false, 2, L"1"}, {false, 0, L"0"}, {true, 2, L"0"}};
    for (const auto& c : cases) {
        host::state().objects.assign(c.objects, host::Object{});
        plugin->updateButtons(c.disable);
        const std::wstring s = c.state;
        EXPECT_EQ(enableCalls(), (std::vector<std::wstring>{L"7, 106, " + s, L"7, 110, " + s})) << c.disable;
        EXPECT_EQ(button(plugin->buttons().topics).text, L"Topics (0)");
        EXPECT_EQ(button(plugin->buttons().topics).hint, L"Show the topics");
    }
}

TEST_F(LoadedPluginTest, IssueServerButtonHelpers)
{
    load(true);
    // One call switches both the file save button and the issue-server save button; the update
    // button has its own switch.
    plugin->enableSaveButtons(true);
    plugin->enableUpdateButton(true);
    EXPECT_TRUE(button(plugin->buttons().save).enabled);
    EXPECT_TRUE(button(plugin->buttons().saveBimcollab).enabled);
    EXPECT_TRUE(button(plugin->buttons().updateBimcollab).enabled);
    plugin->enableSaveButtons(false);
    plugin->enableUpdateButton(false);
    EXPECT_FALSE(button(plugin->buttons().save).enabled);
    EXPECT_FALSE(button(plugin->buttons().saveBimcollab).enabled);
    EXPECT_FALSE(button(plugin->buttons().updateBimcollab).enabled);
}

TEST_F(LoadedPluginTest, IdentityPointsIntoThePluginAndAllocatesNothing)
{
    // This test does not call load(), because the identity must be available before the plugin is
    // started and without any host function.
    EXPECT_EQ(plugin->api_version_minor(), 49);
    EXPECT_EQ(plugin->dllFileName, L"remarkon.dll");
    viewer::PluginInfo first{};
    viewer::PluginInfo second{};
    EXPECT_EQ(plugin->get_plugin_info(&first), &first);
    plugin->get_plugin_info(&second);
    EXPECT_EQ(std::wstring(first.displayName), L"Remarkon");
    EXPECT_EQ(std::wstring(first.description), L"Add, view and share annotations to IFC file.");
    // Compares addresses, not characters: the record must point at the plugin's own strings, so
    // those strings must not be reassigned while a caller may still hold the record.
    EXPECT_EQ(first.pluginFolder, plugin->pluginFolder.c_str());
    EXPECT_EQ(first.displayName, plugin->displayName.c_str());
    for (const auto* text : {first.company, first.webPage, first.email})
        ASSERT_TRUE(text && *text);
    // The same six pointers every time: constants and texts the plugin owns.
    EXPECT_EQ(0, memcmp(&first, &second, sizeof first));
    EXPECT_EQ(plugin->get_plugin_info(nullptr), nullptr);
    EXPECT_TRUE(host::state().calls.empty()) << "nothing is asked of the host";
}

TEST_F(LoadedPluginTest, VersionTextFromTheHostsStatusRecord)
{
    load();
    // The four numbers are joined with dots as they are, and any non-zero beta value adds " BETA",
    // as the 7 in the last case shows.
    const struct {
        int32_t version[4];
        uint8_t beta;
        const wchar_t* text;
    } cases[] = {{{1, 2, 3, 4}, 0, L"1.2.3.4"}, {{2, 0, 10, 512}, 1, L"2.0.10.512 BETA"}, {{0, 0, 0, 0}, 7, L"0.0.0.0 BETA"}};
    for (const auto& c : cases) {
        viewer::PluginStatus& status = host::state().plugins[L"remarkon.dll"];
        status.state = 0; // not read for the version
        std::copy(std::begin(c.version), std::end(c.version), status.version);
        status.beta = c.beta;
        EXPECT_EQ(plugin->pluginVersionText(), c.text);
    }
    // The functions have to be looked up again for the missing one to take effect. The last case
    // left beta at 7 in the host's record, so a result without " BETA" proves that record was not
    // read.
    host::state().missing = {"get_plugin_status2"};
    resetHostApiForTests();
    bindHostApi(host::lookup);
    EXPECT_EQ(plugin->pluginVersionText(), L"0.0.0.0") << "a host without the function leaves the record zero";
}

TEST_F(LoadedPluginTest, ColourDialogTextsAndHintsWithoutShadow)
{
    // Set before load(), because the dialog texts are fetched and handed to the library during
    // start-up. Keys without a text here, such as ColorDialogBasicColors, come back unchanged.
    host::state().texts["ColorDialogCancel"] = L"Abbrechen";
    host::state().texts["ColorDialogCaption"] = L"Farbe";
    load();
    EXPECT_EQ(dx::resourceString(L"&Cancel"), L"Abbrechen");
    EXPECT_EQ(dx::resourceString(L"Color Editor"), L"Farbe");
    EXPECT_EQ(dx::resourceString(L"Basic Colors"), L"ColorDialogBasicColors");

    std::vector<std::string> colourKeys;
    for (const auto& key : askedKeys())
        if (key.rfind("ColorDialog", 0) == 0)
            colourKeys.push_back(key);
    EXPECT_EQ(colourKeys, (std::vector<std::string>{"ColorDialogCancel", "ColorDialogDefineCustomColor",
                                                    "ColorDialogAddToCustomColors", "ColorDialogBasicColors",
                                                    "ColorDialogCustomColors", "ColorDialogCaption"}));

    const auto hint = vcl::HintWindowClass();
    // Loading installs a hint window class without the shadow style, while the stock class must
    // keep it.
    EXPECT_EQ(hint->classStyle() & CS_DROPSHADOW, 0u);
    EXPECT_NE(vcl::THintWindow().classStyle() & CS_DROPSHADOW, 0u);
}

TEST_F(LoadedPluginTest, EveryTextTheRibbonAsksForIsInEnglish)
{
    const auto english = englishTexts();
    load(true);
    plugin->updateTopicsButton();
    const auto keys = askedKeys();
    // Guards the loop below, which would pass without checking anything if no keys had been
    // recorded.
    ASSERT_GT(keys.size(), 30u);
    for (const auto& key : keys)
        EXPECT_TRUE(english.count(key)) << "lang.en lacks " << key;
}

TEST_F(LoadedPluginTest, GridsAndPanelsTakeTheHostsColours)
{
    load();
    auto& colours = host::state().guiColors;
    // Gives every host colour a different value, for instance 0x060026 for number 6, so that a
    // mix-up of two numbers shows.
    for (int32_t n = 0; n < 20; ++n)
        colours[n] = 0x010000u * static_cast<uint32_t>(n) + 0x20u + static_cast<uint32_t>(n);
    // Reads the table at the time of the call, so the changes made to entries 18 and 6 further
    // down are seen by later expectations.
    const auto c = [&](int32_t n) { return static_cast<vcl::TColor>(colours[n]); };
    colours[18] = 0x10F0E0; // blue 0x10, green 0xF0, red 0xE0 (red in the low byte)

    // The grid gets its own copy of the element table, because applying the colours writes into
    // the table it was given. The check on DefElems below would fail if the shared one were
    // written.
    TEXT_ELEM own[KS_standard_grid::textElemCount];
    std::copy(std::begin(KS_common_grid::DefElems), std::end(KS_common_grid::DefElems), own);
    KS_standard_grid grid;
    grid.setTextElemTable(own);
    std::vector<std::pair<int, vcl::TColor>> changes;
    // Counts the notifications; the pairs themselves carry no information.
    grid.Colors.OnChange = [&](KS_Colors& set) {
        EXPECT_EQ(&set, &grid.Colors);
        changes.emplace_back(0, 0);
    };
    plugin->applyHostColorsToGrid(grid);

    EXPECT_EQ(grid.Color(), c(6));
    EXPECT_EQ(own[1].background, c(1));
    EXPECT_EQ(own[8].background, c(6));
    EXPECT_EQ(own[1].textColor, c(10));
    EXPECT_EQ(own[9].background, vcl::clWhite);
    // Adding 20 (0x14) to 0x10F0E0 gives blue 0x24 and red 0xF4, while green would reach 0x104 and
    // stops at 0xFF.
    const vcl::TColor lighter = 0x24FFF4; // each channel 20 up, green clamped
    const vcl::TColor set[16] = {c(4),    c(5),    c(11), c(12), lighter, lighter, lighter, c(18),
                                 c(18),   c(18),   vcl::clRed, c(7), c(9), c(8), vcl::clBtnShadow, c(6)};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(grid.Colors.color(i), set[i]) << "colour set entry " << i;
    EXPECT_EQ(changes.size(), 14u) << "each entry set once, each change told";
    EXPECT_EQ(KS_common_grid::DefElems[1].background, vcl::clBtnFace) << "the shared table is not touched";

    // Panels by their tag; the light border follows a white background.
    const struct {
        // Tags 1 to 3 choose the host colour of that number. Tag -1 turns on ParentColor and tag
        // -2 leaves the panel's colour alone. Other tags, such as 0 and 9, fall back to host
        // colour 0.
        intptr_t tag;
        bool parent;
        int32_t colour; // host colour number; -1 keeps the panel's own
    } panels[] = {{1, false, 1}, {2, false, 2}, {3, false, 3}, {-1, true, -1}, {-2, false, -1}, {0, false, 0}, {9, false, 0}};
    for (const uint32_t background : {0xC1C1C1u, 0xFFFFFFu}) {
        colours[6] = background;
        EXPECT_EQ(plugin->isGrayBackground(), background == 0xC1C1C1u);
        EXPECT_EQ(plugin->isWhiteBackground(), background == 0xFFFFFFu);
        for (const auto& p : panels) {
            KS_Panel panel;
            panel.Tag = p.tag;
            // A value that no host colour has, so a panel that should keep its own colour can be
            // told from one that was recoloured.
            panel.setColor(0x123456);
            plugin->applyHostColorsToPanel(panel);
            EXPECT_EQ(panel.Color(), p.colour < 0 ? 0x123456 : c(p.colour)) << p.tag;
            EXPECT_EQ(panel.ParentColor(), p.parent) << p.tag;
            EXPECT_EQ(panel.ColorBorderHi(), background == 0xFFFFFFu ? c(0) : c(4)) << p.tag;
            EXPECT_EQ(panel.ColorBorderLo(), c(5)) << p.tag;
        }
    }
}

TEST(ShiftColor, AddsToEachChannelWithinItsRange)
{
    // Channels are shifted one by one and clamped to 0..255, with no carry into the neighbour. For
    // 0x102030 and -20 the channels 16, 32 and 48 become 0, 12 and 28, which is 0x000C1C.
    const struct {
        vcl::TColor colour;
        int32_t amount;
        vcl::TColor result;
    } cases[] = {{0x000000, 20, 0x141414}, {0xF0F5FA, 20, 0xFFFFFF}, {0x102030, -20, 0x000C1C},
                 {0x808080, 0, 0x808080},  {0x00FF00, -300, 0},      {vcl::clWhite, -1, 0xFEFEFE}};
    for (const auto& c : cases)
        EXPECT_EQ(shiftColor(c.colour, c.amount), c.result) << std::hex << c.colour;
    // clBtnFace names a system colour and holds no channel values, so it must be looked up before
    // the shift. An amount of 0 lets the result be compared with the system's own answer.
    const uint32_t face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(static_cast<uint32_t>(shiftColor(vcl::clBtnFace, 0)), face) << "system colours are resolved";
}

TEST_F(LoadedPluginTest, TopicsWindowIsMadeOnceAndBroughtForward)
{
    load();
    // Declared inside the test body, so it is gone and the earlier service is back before the
    // fixture's teardown runs.
    FakeWindows windows;
    EXPECT_EQ(topicsWindowHandle(), nullptr);

    showTopicsWindow(*plugin, nullptr, false);
    EXPECT_EQ(windows.asked, (std::vector<std::string>{"create", "refresh", "show"}));
    EXPECT_EQ(topicsWindowHandle(), reinterpret_cast<HWND>(static_cast<intptr_t>(0x70)));

    // The window already exists now, so no case may log "create". The last step depends on its
    // state: a hidden window is shown, a minimized one restored and a visible one brought to the
    // front. "select" appears only when a topic is given.
    const struct {
        bool visible;
        bool minimized;
        bool withTopic;
        std::vector<std::string> asked;
    } cases[] = {
        {false, false, true, {"refresh last", "select", "show"}},
        {true, true, false, {"refresh last", "restore"}},
        {true, false, true, {"refresh last", "select", "front"}},
    };
    for (const auto& c : cases) {
        windows.asked.clear();
        windows.visible = c.visible;
        windows.minimized = c.minimized;
        // The fake's own address serves as a non-null topic. It is not a real Topic, so
        // showTopicsWindow may only pass it on and must not read through it.
        showTopicsWindow(*plugin, c.withTopic ? reinterpret_cast<Topic*>(&windows) : nullptr, true);
        EXPECT_EQ(windows.asked, c.asked);
    }

    // Host colours reach the window only while it exists.
    windows.asked.clear();
    plugin->on_gui_colors_change();
    EXPECT_EQ(windows.asked, std::vector<std::string>{"colours"});
}

TEST_F(LoadedPluginTest, WithoutAReplacementThePluginsOwnTopicsWindowIsShown)
{
    load();
    EXPECT_EQ(topicsWindowHandle(), nullptr);
    showTopicsWindow(*plugin, nullptr, true);
    // The handle is kept in a local because topicsWindowHandle() returns null after the unload,
    // and IsWindow still needs the old value to show that the window is really gone.
    const HWND window = topicsWindowHandle();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindowVisible(window));
    plugin->on_gui_colors_change();
    plugin->on_plugin_unload();
    // Tells the fixture that the unload has already been done.
    loaded = false;
    EXPECT_EQ(topicsWindowHandle(), nullptr);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(LoadedPluginTest, UnloadDeletesTheWindowsOnce)
{
    load();
    FakeWindows windows;
    windows.topics = true;
    windows.colorForm = true;
    plugin->on_gui_colors_change();
    windows.asked.clear();

    plugin->on_plugin_unload();
    // The order is part of the expectation: the colour form goes before the topics window.
    EXPECT_EQ(windows.asked, (std::vector<std::string>{"destroy colour form", "destroy topics"}));
    EXPECT_FALSE(dx::initialized());
    plugin->on_plugin_unload();
    EXPECT_EQ(windows.asked.size(), 2u) << "a second unload deletes nothing";
    EXPECT_NE(libraryTranslateCallback(), nullptr) << "the library keeps its text hook until the DLL goes";
    loaded = false;

    // Loading again makes a fresh empty document; the window's picture is reset.
    windows.topics = true;
    windows.asked.clear();
    plugin->openCommentFile(L"");
    EXPECT_EQ(windows.asked, std::vector<std::string>{"forget topics"});
}

// Every way the open topics are replaced lets the window go of them while
// they still live, and the new document's working folder holds nothing of
// the old one's, also when both are made for one path.
TEST_F(LoadedPluginTest, ReplacingTheOpenTopicsTellsTheWindowWhileTheyLive)
{
    load();
    FakeWindows windows;
    windows.topics = true;
    TempFolder temp;
    const std::wstring model = temp.file(L"house.ifc");
    // Working folders are made for a model or file, not for an empty path.
    host::state().modelPath = model;
    plugin->openCommentFile(model);
    // The cases run as a chain, each replacing the document that the one before left open. The
    // empty document has to come last, because it has no working folder and the next round would
    // stop at the check on oldFolder.
    const struct {
        const char* name;
        std::function<void()> replace;
    } cases[] = {
        {"the same model again", [&] { plugin->on_model_load_v2(0); }},
        {"another model", [&] {
             host::state().modelPath = temp.file(L"other.ifc");
             plugin->on_model_load_v2(0);
         }},
        {"an empty document", [&] { plugin->openCommentFile(L""); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Kept for comparing addresses only; once the document has been replaced, this pointer
        // must not be followed.
        const CommentFile* old = plugin->document();
        ASSERT_NE(old, nullptr);
        const std::wstring oldFolder = plugin->document()->workingFolder;
        ASSERT_FALSE(oldFolder.empty());
        // A stray file planted in the old folder. When the same model is opened again, the new
        // folder may have the same path, so the missing file shows that the old contents were
        // removed.
        const std::wstring leftOver = oldFolder + L"extracted.txt";
        writeBytes(leftOver, "a document of the old topics");
        bool oldStillOpen = false;
        // Starts as false and is set only by the hook, so the check fails both when the window is
        // never told and when it is told after the plugin has moved to another document.
        windows.onForgetTopics = [&] { oldStillOpen = plugin->document() == old; };
        windows.asked.clear();

        c.replace();

        // The hook refers to locals of this round, so it is removed before they go out of scope.
        windows.onForgetTopics = nullptr;
        EXPECT_NE(std::find(windows.asked.begin(), windows.asked.end(), "forget topics"), windows.asked.end());
        EXPECT_TRUE(oldStillOpen) << "the window lets go before the old topics are freed";
        ASSERT_NE(plugin->document(), nullptr);
        const std::wstring folder = plugin->document()->workingFolder;
        if (!folder.empty())
            EXPECT_TRUE(fs::is_directory(fs::path(folder))) << wideToUtf8(folder);
        EXPECT_FALSE(fs::exists(fs::path(leftOver))) << "nothing of the old document stays";
    }
}

TEST_F(LoadedPluginTest, SmallServices)
{
    load();
    EXPECT_EQ(plugin->userConfigPath(), plugin->dataFolder() + L"user.cfg");
    EXPECT_EQ(plugin->defaultConfigPath(), plugin->dataFolder() + L"default.cfg");
    EXPECT_EQ(plugin->loadedIfcFileName(), L"");
    // With several files loaded, the first one is reported.
    host::state().modelFiles = {L"C:\\m\\a.ifc", L"C:\\m\\b.ifc"};
    EXPECT_EQ(plugin->loadedIfcFileName(), L"C:\\m\\a.ifc");

    // Only an entirely empty name becomes "unknown". A single space is kept, so names are not
    // trimmed.
    for (const auto& [given, stored] : std::vector<std::pair<std::wstring, std::wstring>>{
             {L"anna", L"anna"}, {L"", L"unknown"}, {L" ", L" "}}) {
        plugin->setUserName(given);
        EXPECT_EQ(plugin->currentUser().name, stored);
    }
}
