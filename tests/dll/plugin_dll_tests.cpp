// Loads the built remarkon.dll into this executable, which exports the
// stand-in host's functions as the host's executable does, and drives the
// plugin only through its exports.
#include "Host.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// GetProcAddress matches names exactly and by case, so each string, "get_api_verion" included,
// must be spelled as the DLL exports it.
const char* const kExports[] = {"get_api_verion", "get_plugin_info", "on_plugin_load", "on_plugin_unload",
                                "on_gui_colors_change", "on_model_load_v2", "on_model_save_v2", "on_drag_enter",
                                "on_drag_over", "on_drop", "_frm_topics", "_frm_color", "_FormAddingLink",
                                "_EditorView"};

// The order counts: the registration test compares this list with the host's call log position by
// position and splits it after the fifteenth name, "on_object_list_changed".
const std::vector<std::string> kEvents = {
    "on_measure_change", "on_model_clear", "on_main_form_close", "on_selection_change",
    "on_hover", "on_draw", "on_draw_object_click", "on_context_menu",
    "on_gallery_item_context_menu", "on_tab_change", "on_tab_sheet_placement", "on_tab_sheet_change",
    "on_plugin_message", "on_property_change", "on_object_list_changed", "on_model_load",
    "on_save_vlf"};

// A null module handle asks Windows for the running executable's path, so the result is the folder
// of the test program, where remarkon.dll has to lie.
fs::path binFolder()
{
    wchar_t path[MAX_PATH * 4] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    return fs::path(path).parent_path();
}

// Ties the DLL's stay in memory to a C++ scope. A failed load doesn't throw but leaves module
// null, so callers assert on it before they use get().
struct LoadedPlugin {
    explicit LoadedPlugin(const fs::path& dll) : module(LoadLibraryW(dll.c_str())) {}
    ~LoadedPlugin()
    {
        if (module)
            FreeLibrary(module);
    }
    // T must match the export's real signature and calling convention, since the cast checks
    // nothing. For an exported variable the result is the variable's address. A missing name gives
    // null, and pointers obtained here must not be used once the DLL is unloaded.
    template <class T>
    T get(const char* name) const
    {
        return reinterpret_cast<T>(GetProcAddress(module, name));
    }
    HMODULE module;
};

using GetApiVersion = int32_t(VIEWER_CALL*)(const int32_t*, int32_t*);
using GetPluginInfo = viewer::PluginInfo*(VIEWER_CALL*)(viewer::PluginInfo*);
using OnPluginLoad = void(VIEWER_CALL*)(int32_t, uint8_t, HWND);
using NoArgs = void(VIEWER_CALL*)();
using OnDrop = int32_t(VIEWER_CALL*)(int32_t, int32_t, int32_t, int32_t);
using OnModelLoadV2 = bool(VIEWER_CALL*)(uint8_t);

// Gives each test a reset host and its own load of the DLL. Tests that call on_plugin_load also
// call on_plugin_unload themselves, as TearDown only releases the library.
class PluginDll : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::reset();
        plugin = std::make_unique<LoadedPlugin>(binFolder() / "remarkon.dll");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
        // module without checking it again.
        ASSERT_NE(plugin->module, nullptr) << "remarkon.dll not found beside the tests";
    }
    void TearDown() override { plugin.reset(); }

    std::unique_ptr<LoadedPlugin> plugin;
};

} // namespace

TEST_F(PluginDll, ExportsEveryNameUndecorated)
{
    for (const char* name : kExports)
        EXPECT_NE(plugin->get<void*>(name), nullptr) << name;
    // _frm_topics is a variable, not a function: the lookup yields its address, and one
    // dereference reads the window pointer held in it.
    EXPECT_EQ(*plugin->get<void**>("_frm_topics"), nullptr) << "no topics window before it is opened";
}

TEST_F(PluginDll, ReportsApiVersionToAnyHost)
{
    auto getApiVersion = plugin->get<GetApiVersion>("get_api_verion");
    const int32_t hosts[][2] = {{4, 0}, {6, 10}, {5, 49}, {0, 0}};
    for (const auto& hostVersion : hosts) {
        // Starting from -1 makes a call that writes nothing fail the checks below.
        int32_t out[2] = {-1, -1};
        EXPECT_NE(getApiVersion(hostVersion, out), 0);
        EXPECT_EQ(out[0], 5);
        EXPECT_EQ(out[1], 49);
    }
}

TEST_F(PluginDll, PluginInfoPointsIntoThePlugin)
{
    viewer::PluginInfo info{};
    EXPECT_EQ(plugin->get<GetPluginInfo>("get_plugin_info")(&info), &info);
    ASSERT_NE(info.pluginFolder, nullptr);
    // The expected text adds the backslash by hand because path::wstring() gives none after
    // "remarkon_data", while the plugin's folder string ends with one.
    EXPECT_EQ(std::wstring(info.pluginFolder), (binFolder() / "remarkon_data").wstring() + L"\\");
    EXPECT_NE(info.displayName, nullptr);
}

TEST_F(PluginDll, RegistersSeventeenEventsAroundItsLoad)
{
    std::set<std::string> watched(kEvents.begin(), kEvents.end());
    watched.insert("load_texts");
    plugin->get<OnPluginLoad>("on_plugin_load")(4, 0, nullptr);

    // Builds 18 names: the first fifteen events, one "load_texts", then "on_model_load" and
    // "on_save_vlf". Moving the text loading within on_plugin_load therefore breaks this test.
    std::vector<std::string> expected(kEvents.begin(), kEvents.begin() + 15);
    expected.push_back("load_texts");
    expected.insert(expected.end(), kEvents.begin() + 15, kEvents.end());
    EXPECT_EQ(host::callNames(watched), expected);
    // Arguments are logged as text with the handle first, as in "4, 200, 150, ptr", so one
    // character is enough for a one-digit handle.
    for (const auto& c : host::state().calls)
        if (watched.count(c.name))
            EXPECT_EQ(c.args.substr(0, 1), L"4") << c.name << " gets the handle given to on_plugin_load";

    // The message callback answers true for any message, also one it ignores.
    auto message = reinterpret_cast<viewer::MessageCallback>(host::state().events.at("on_plugin_message"));
    viewer::PluginMessage record{};
    record.code = 77;
    EXPECT_EQ(message(L"other.dll", &record), 1);

    EXPECT_TRUE(host::fire("on_model_load"));
    EXPECT_TRUE(host::fire("on_draw"));
    plugin->get<NoArgs>("on_plugin_unload")();
}

TEST_F(PluginDll, NeutralExportsAnswerZero)
{
    plugin->get<OnPluginLoad>("on_plugin_load")(4, 0, nullptr);
    EXPECT_EQ(plugin->get<OnDrop>("on_drop")(1, 2, 3, 4), 0);
    // on_drag_enter is called through the OnDrop type, which stands for four int32_t arguments and
    // an int32_t result.
    EXPECT_EQ(plugin->get<OnDrop>("on_drag_enter")(1, 2, 3, 0), 0);
    plugin->get<NoArgs>("on_gui_colors_change")();
    plugin->get<NoArgs>("on_plugin_unload")();
}

TEST_F(PluginDll, FallsBackToEnglishForAnUnknownLanguage)
{
    // Set before on_plugin_load, because the texts are loaded during that call.
    host::state().language = L"xx";
    plugin->get<OnPluginLoad>("on_plugin_load")(4, 0, nullptr);
    EXPECT_EQ(host::callNames({"load_texts"}).size(), 2u) << "lang.xx is missing, lang.en follows";
    plugin->get<NoArgs>("on_plugin_unload")();
}

TEST(PluginDllName, FoldersComeFromTheDllFileName)
{
    host::reset();
    const fs::path folder = fs::temp_directory_path() / L"remarkon dll \u0142\u00f3d\u017a";
    fs::create_directories(folder);
    const fs::path copy = folder / "my.plugin.dll";
    fs::copy_file(binFolder() / "remarkon.dll", copy, fs::copy_options::overwrite_existing);
    {
        // The inner scope unloads the copy before remove_all, since Windows refuses to delete a
        // DLL that is still loaded.
        LoadedPlugin p(copy);
        ASSERT_NE(p.module, nullptr);
        viewer::PluginInfo info{};
        p.get<GetPluginInfo>("get_plugin_info")(&info);
        // Only the last extension is dropped: "my.plugin.dll" gives "my.plugin_data".
        EXPECT_EQ(std::wstring(info.pluginFolder), folder.wstring() + L"\\my.plugin_data\\");
    }
    fs::remove_all(folder);
}

TEST(PluginDllRibbon, IssueServerButtonsFollowTheDllsOwnFolder)
{
    const fs::path folder = fs::temp_directory_path() / L"remarkon ribbon" / L"Plugins_X64";
    fs::create_directories(folder);
    fs::copy_file(binFolder() / "remarkon.dll", folder / "Remarkon.dll", fs::copy_options::overwrite_existing);

    const struct {
        fs::path dll;
        size_t buttons;
    } cases[] = {{binFolder() / "remarkon.dll", 12}, {folder / "Remarkon.dll", 15}};
    for (const auto& c : cases) {
        host::reset();
        // Set alike for both cases, so the difference between 12 and 15 buttons comes from the
        // DLL's path alone.
        host::state().plugins[L"syncora.dll"].state = 2;
        {
            LoadedPlugin p(c.dll);
            ASSERT_NE(p.module, nullptr);
            p.get<OnPluginLoad>("on_plugin_load")(4, 0, nullptr);
            EXPECT_EQ(host::state().buttons.size(), c.buttons) << c.dll;

            // A click reaches the plugin through the callback it gave the host.
            int32_t topics = 0;
            for (const auto& [id, b] : host::state().buttons)
                if (b.text.size() > 4 && b.text.compare(b.text.size() - 4, 4, L" (0)") == 0)
                    topics = id;
            ASSERT_NE(topics, 0);
            // Drops the calls logged during loading, so that the count below covers this click
            // alone.
            host::state().calls.clear();
            EXPECT_TRUE(host::click(topics));
            EXPECT_EQ(host::callNames({"clicked_button"}).size(), 1u);
            p.get<NoArgs>("on_plugin_unload")();
        }
    }
    fs::remove_all(folder.parent_path());
}

TEST_F(PluginDll, ATopicIsMadeFromTheViewsContextMenu)
{
    plugin->get<OnPluginLoad>("on_plugin_load")(4, 0, nullptr);
    std::wstring error;
    // The empty L"" prefix turns the adjoining narrow literals, the macro's included, into one
    // wide string.
    ASSERT_TRUE(host::loadModel(L"" REMARKON_SOURCE_DIR "/host/models/sample-house.xml", error)) << error;
    EXPECT_TRUE(plugin->get<OnModelLoadV2>("on_model_load_v2")(0));
    // These two values come back as the 200 and 150 in the render_screenshot arguments checked
    // below.
    host::state().viewRect[2] = 200;
    host::state().viewRect[3] = 150;
    host::state().calls.clear();

    // The user's right click: the plugin offers its one entry.
    ASSERT_TRUE(host::fire("on_context_menu"));
    int32_t entry = 0;
    for (const auto& [id, b] : host::state().buttons)
        if (b.inContextMenu)
            entry = entry ? -1 : id;
    ASSERT_GT(entry, 0) << "exactly one entry";
    EXPECT_EQ(host::state().buttons[entry].text, L"New topic");

    // Choosing it makes the topic with the view's picture and state, marks
    // the project modified and counts the topic on the ribbon.
    ASSERT_TRUE(host::click(entry));
    const auto names = host::callNames({"clicked_button", "render_screenshot", "get_direction_camera",
                                        "get_view_state", "need_save_vlf"});
    EXPECT_EQ(names.front(), "clicked_button");
    EXPECT_EQ(std::count(names.begin(), names.end(), "render_screenshot"), 2) << "the topic's and the comment's";
    EXPECT_EQ(std::count(names.begin(), names.end(), "get_direction_camera"), 2);
    EXPECT_GE(std::count(names.begin(), names.end(), "get_view_state"), 4);
    EXPECT_TRUE(host::state().needSaveVlf);
    for (const auto& c : host::state().calls)
        if (c.name == "render_screenshot")
            EXPECT_EQ(c.args, L"4, 200, 150, ptr");
    bool counted = false;
    for (const auto& [id, b] : host::state().buttons)
        counted = counted || b.text == L"Topics (1)";
    EXPECT_TRUE(counted);

    plugin->get<NoArgs>("on_plugin_unload")();
}
