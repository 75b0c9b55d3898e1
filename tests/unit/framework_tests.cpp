/*
 * Checks the plugin's binding to its host, the plugin base classes, the error boundary and the
 * plugin object's life. The tests share one global host record, reached through host::state(), and
 * one global function table, so they first reset the host and the table and then bind, because a
 * second binding looks nothing up. Calls made through HostApi then land in the record's calls,
 * events and texts, where the tests read them back. The language tests also write real files
 * beside the test program and delete them afterwards. Other globals a test changes, such as the
 * translate callback or the touch mode, are put back by hand.
 */
#include "Host.h"

#include "base/Ks_localization.h"
#include "controls/Ks_column_grid.h"
#include "framework/Boundary.h"
#include "framework/Host_api.h"
#include "framework/Ks_plugin_base.h"
#include "framework/Localizer.h"
#include "plugin/Plugin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Global because the lookup is a plain function and can't carry a counter of its own; a test must
// zero it before binding.
int g_lookups = 0;

// Passes each name on to the real lookup, so the table it fills works as usual while the count
// grows by one per name.
void* countingLookup(const char* name)
{
    ++g_lookups;
    return host::lookup(name);
}

// A lookup that finds no name at all, which leaves the whole function table unbound.
void* nothing(const char*) { return nullptr; }

// Gives the event tests a valid callback address; nothing depends on its being run.
void VIEWER_CALL ignoreEvent() {}

// Binds the plugin's table to the stand-in host, leaving out `missing`.
void bindTo(std::set<std::string> missing = {})
{
    // The names to leave out must be in place before bindHostApi, since the lookups happen during
    // binding. The table is reset in between, or the binding would be skipped as already done.
    host::reset();
    host::state().missing = std::move(missing);
    resetHostApiForTests();
    bindHostApi(host::lookup);
}

class TestPlugin : public vcl_ks::PluginBase {
public:
    TestPlugin() : vcl_ks::PluginBase(GetModuleHandleW(nullptr), L"test.dll") {}
};

} // namespace

TEST(HostApi, MissingFunctionsGiveNeutralResults)
{
    host::reset();
    resetHostApiForTests();
    bindHostApi(nothing);

    EXPECT_EQ(HostApi::get_unit_factor(1), 1.0);
    EXPECT_EQ(HostApi::draw_absolute_image(1, nullptr), 1);
    EXPECT_EQ(HostApi::get_text(1, "key"), nullptr);
    EXPECT_EQ(HostApi::get_loaded_ifc_files_count(1), 0);
    EXPECT_EQ(HostApi::get_all_objects(1, nullptr, 0), 0);
    EXPECT_EQ(HostApi::calculate_object_id(1, "0abc"), 0u);
    EXPECT_EQ(HostApi::read_vlf_v2(1, nullptr, 10), 0);
    viewer::PluginStatus status{};
    // The 7 is a mark set beforehand: if the wrapper cleared or filled the record, the value would
    // change.
    status.state = 7;
    HostApi::get_plugin_status2(1, L"syncora.dll", &status);
    EXPECT_EQ(status.state, 7) << "a missing function leaves the record untouched";
    HostApi::invalidate(1);
    // The host record was reset but never bound, so a recorded call would mean a wrapper reached
    // the host by some other way.
    EXPECT_TRUE(host::state().calls.empty());
}

TEST(HostApi, BindsEveryNameOnceAndCallsThrough)
{
    host::reset();
    resetHostApiForTests();
    // Zeroed after the reset and just before binding, so that the count covers this binding alone.
    g_lookups = 0;
    bindHostApi(countingLookup);
    EXPECT_EQ(g_lookups, 97);
    bindHostApi(countingLookup);
    EXPECT_EQ(g_lookups, 97) << "a second binding looks nothing up";
    // The host's own list has to agree with the lookup count; a function added on one side only
    // breaks one of the two checks.
    EXPECT_EQ(host::functionNames().size(), 97u);

    host::state().objects = {{11, L"a"}, {12, L"b"}, {13, L"c"}};
    // A null buffer with size 0 asks for the count alone; the second call passes a buffer of that
    // size. With three objects both calls return 3.
    const int32_t n = HostApi::get_all_objects(5, nullptr, 0);
    ASSERT_EQ(n, 3);
    std::vector<HostId> ids(static_cast<size_t>(n));
    EXPECT_EQ(HostApi::get_all_objects(5, ids.data(), n), 3);
    EXPECT_EQ(ids, (std::vector<HostId>{11, 12, 13}));
    // The first recorded call is the counting one, so its arguments are handle 5, a null buffer
    // and size 0.
    EXPECT_EQ(host::state().calls.front().args, L"5, null, 0") << "the handle goes first, unchanged";
}

TEST(HostApi, BindsFromTheMainModuleByDefault)
{
    host::reset();
    resetHostApiForTests();
    // Without an argument the functions come from the running program, so the test program itself
    // has to offer them. The factor 0.001 set on the host and read back shows that they do.
    bindHostApi();
    host::state().unitFactor = 0.001;
    EXPECT_EQ(HostApi::get_unit_factor(1), 0.001);
}

TEST(HostApi, AHostWithoutOneEventStillDeliversTheOthers)
{
    // Only this one name fails to resolve. Registering it must then do nothing, while the event
    // registered just before it arrives as usual.
    bindTo({"on_save_vlf"});
    HostApi::on_model_load(1, ignoreEvent);
    HostApi::on_save_vlf(1, ignoreEvent);
    EXPECT_EQ(host::state().events.count("on_model_load"), 1u);
    EXPECT_EQ(host::state().events.count("on_save_vlf"), 0u);
}

TEST(PluginBase, FoldersFollowTheModuleName)
{
    bindTo();
    TestPlugin p;
    // The expected folder is built from the running program's path, because the folder name comes
    // from the module and not from the L"test.dll" given to the constructor.
    const fs::path exe = fs::path(moduleFilePath(GetModuleHandleW(nullptr)));
    EXPECT_EQ(p.pluginFolder, exe.parent_path().wstring() + L"\\remarkon_tests_data\\");
    EXPECT_EQ(p.get_data_folder_name(), L"remarkon_tests_data");
    const std::wstring data = p.dataFolder();
    // The data folder uses the bare module name, without the _data ending that the folder beside
    // the program has.
    EXPECT_EQ(data, appDataPluginFolder() + L"\\Vistrel\\plugins\\remarkon_tests\\");
    EXPECT_FALSE(appDataPluginFolder().empty());
    EXPECT_EQ(p.pluginFilePath(L"lang.en"), p.pluginFolder + L"lang.en");
}

TEST(PluginBase, DefaultsOfTheVirtualOperations)
{
    bindTo();
    TestPlugin p;
    EXPECT_EQ(p.api_version_major(), 5);
    EXPECT_EQ(p.api_version_minor(), 49);
    // Major version 4 is below the 5 reported above, and the answer for it is nonzero.
    const int32_t v[2] = {4, 0};
    EXPECT_NE(p.check_api_version(v), 0);
    EXPECT_FALSE(p.on_model_load_v2(1));
    EXPECT_EQ(p.on_drag_enter(1, 2, 3), 0);
    EXPECT_EQ(p.on_drag_over(1, 2, 3), 0);
    EXPECT_EQ(p.on_drop(1, 2, 3, 4), 0);
    // A null key gives an empty string and not a null pointer, so callers can use the result
    // directly.
    EXPECT_STREQ(p.translate(nullptr), L"");
    EXPECT_TRUE(host::state().calls.empty()) << "a null key asks the host nothing";

    viewer::PluginInfo info{};
    EXPECT_EQ(p.get_plugin_info(&info), &info);
    // The constructor's name argument shows up here, as the display name.
    EXPECT_STREQ(info.displayName, L"test.dll");
    EXPECT_EQ(info.description, nullptr);
    // Compares addresses, not text: the record points into the plugin object's own string, so it
    // must not be used after the plugin is gone.
    EXPECT_EQ(info.pluginFolder, p.pluginFolder.c_str());
    EXPECT_NE(info.company, nullptr);

    p.on_model_load();
    // The two ids are taken over from the host when a model loads, so the call above has to come
    // first.
    EXPECT_EQ(p.allObjectsId, host::state().allObjectsId);
    EXPECT_EQ(p.selectedId, host::state().selectedId);
}

// Gives each test a real plugin folder holding an English file, and removes it afterwards, so a
// language file written by one test can't be found by the next.
class LanguageFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        bindTo();
        // A temporary plugin object is made just to learn the folder; the path is copied into the
        // fixture and outlives it.
        folder = TestPlugin().pluginFolder;
        fs::create_directories(folder);
        std::ofstream(fs::path(folder) / "lang.en") << "hello=Hello\n";
    }
    void TearDown() override { fs::remove_all(folder); }

    // Picks the load_texts calls out of the host's record, in call order. Their arguments are
    // written as handle, comma, path, so cutting after the first comma and space turns "9,
    // X\lang.de" into "X\lang.de"; commas later in the path do no harm.
    std::vector<std::wstring> loadTextsPaths()
    {
        std::vector<std::wstring> paths;
        for (const auto& c : host::state().calls)
            if (c.name == "load_texts")
                paths.push_back(c.args.substr(c.args.find(L", ") + 2));
        return paths;
    }

    std::wstring folder;
};

TEST_F(LanguageFiles, AMissingLanguageFallsBackToEnglish)
{
    host::state().language = L"de";
    TestPlugin p;
    p.on_plugin_load(9, 0, nullptr);
    // No lang.de exists, so the English file is loaded after it; both attempts are seen by the
    // host, in this order.
    EXPECT_EQ(loadTextsPaths(), (std::vector<std::wstring>{folder + L"lang.de", folder + L"lang.en"}));
    EXPECT_STREQ(p.translate("hello"), L"Hello");
    EXPECT_EQ(p.handle, 9);
    p.on_plugin_unload();
}

TEST_F(LanguageFiles, AnExistingLanguageIsLoadedAlone)
{
    // The escapes are the UTF-8 bytes of U+015B and U+0107. The check below expects those two
    // characters back, so the file has to be read as UTF-8.
    std::ofstream(fs::path(folder) / "lang.pl") << "hello=Cze\xc5\x9b\xc4\x87\n";
    host::state().language = L"pl";
    TestPlugin p;
    p.on_plugin_load(9, 0, nullptr);
    EXPECT_EQ(loadTextsPaths(), (std::vector<std::wstring>{folder + L"lang.pl"}));
    EXPECT_STREQ(p.translate("hello"), L"Cze\u015b\u0107");
    p.on_plugin_unload();
}

TEST_F(LanguageFiles, WithoutGetLanguageTheBareNameIsTriedFirst)
{
    // SetUp has already bound the full table, so it must be reset before binding again without
    // this name.
    host::state().missing = {"get_language"};
    resetHostApiForTests();
    bindHostApi(host::lookup);
    TestPlugin p;
    p.on_plugin_load(9, 0, nullptr);
    // With no language to ask for, the name ends at the dot: first "lang.", then the English file.
    EXPECT_EQ(loadTextsPaths(), (std::vector<std::wstring>{folder + L"lang.", folder + L"lang.en"}));
    p.on_plugin_unload();
}

TEST(KsPluginBase, LoadConnectsTheLibraryAndUnloadUndoesIt)
{
    bindTo();
    // The callback is global and may be left from an earlier test; cleared, it makes the lookup
    // below give an empty text.
    setLibraryTranslateCallback(nullptr);
    EXPECT_EQ(translateText("hello"), L"") << "no text before the plugin is loaded";
    TestPlugin p;
    p.on_plugin_load(3, 0, nullptr);
    EXPECT_TRUE(KS_column_grid::EnableColumnLocalization);
    EXPECT_EQ(libraryTranslateCallback(), &translateForLibrary);
    ASSERT_NE(g_localizer, nullptr);
    EXPECT_EQ(g_localizer->handle(), 3);
    // The text is added after the load and is still found, so translations are asked for at the
    // time of use and not collected when the plugin loads.
    host::state().texts["column.Title.caption"] = L"Title";
    EXPECT_EQ(translateText("column.Title.caption"), L"Title");

    // The host's touch setting reaches the grids when the colour change is announced, so the event
    // has to follow the change.
    host::state().touchMode = true;
    p.on_gui_colors_change();
    EXPECT_EQ(KS_standard_grid::touchMode, 1);

    p.on_plugin_unload();
    EXPECT_EQ(g_localizer, nullptr);
    EXPECT_EQ(translateText("column.Title.caption"), L"");
    // A static of the grid class outlives this test, so it is put back for those that follow.
    KS_standard_grid::touchMode = 0;
}

TEST(Boundary, GuardedWorkNeverThrowsAndReports)
{
    // Static, so that the reporter lambda can use it without a capture.
    static std::wstring reported;
    setErrorReporter([](const std::wstring& where, const std::wstring& what) { reported = where + L": " + what; });
    // The second argument is the result to give when the work throws, so 7 comes back. The report
    // joins place and text as "export: zipOpen".
    EXPECT_EQ(guarded(L"export", 7, []() -> int { throw std::runtime_error("zipOpen"); }), 7);
    EXPECT_EQ(reported, L"export: zipOpen");
    // An int is no std::exception and has no what() to read, so the report stops after the colon.
    guarded(L"callback", [] { throw 42; });
    EXPECT_EQ(reported, L"callback: ") << "an error without a text of its own";
    // Takes the reporter away again, since it is a global setting that other tests would share.
    setErrorReporter(nullptr);
}

TEST(PluginObject, LoadsAndUnloadsInAHostWithoutAnyFunction)
{
    host::reset();
    resetHostApiForTests();
    bindHostApi(nothing);
    Plugin* p = new Plugin(GetModuleHandleW(nullptr));
    // Set by hand here, yet the plugin's destructor clears it, as the check after the delete
    // shows.
    g_plugin = p;
    p->on_plugin_load(2, 0, nullptr);
    p->on_gui_colors_change();
    p->on_model_load();
    EXPECT_TRUE(p->on_model_load_v2(0)) << "every model load is the plugin's";
    p->on_plugin_unload();
    // The library's layers stay past the plugin's unload; the DLL's end takes them.
    p->vcl_ks::PluginBase::on_plugin_unload();
    // Leaves no library callback behind for later tests once the plugin object is deleted.
    setLibraryTranslateCallback(nullptr);
    delete p;
    EXPECT_EQ(g_plugin, nullptr) << "deleting the plugin object forgets it";
    EXPECT_TRUE(host::state().calls.empty());
}
