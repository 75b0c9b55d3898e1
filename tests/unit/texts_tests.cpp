/*
 * Follows a text key from the code that asks for it to what the user reads: message boxes and
 * their captions, errors caught at the plugin's boundary, and the control library's own texts with
 * their defaults. It also covers opening files through the shell and switching off redrawing. The
 * host runs inside the test process and ScriptedUi records the boxes and supplies the answers, so
 * a test binds the host, creates and loads a plugin, makes a call and reads what was recorded. The
 * plugin pointer, the host's state, the error reporter and the translation callback are global, so
 * tests reset them at the start or put them back at the end.
 */
#include "Host.h"
#include "unit/Language_keys.h"
#include "unit/Scripted_ui.h"

#include "base/Ks_localization.h"
#include "framework/Boundary.h"
#include "framework/Helpfunctions.h"
#include "framework/Host_api.h"
#include "framework/Ks_plugin_base.h"
#include "model/Fileformat.h"
#include "plugin/Plugin.h"

#include "platform/vcl/Controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Made-up handle values. They serve to recognise which owner a recorded box was given.
const HWND kOwner = reinterpret_cast<HWND>(static_cast<intptr_t>(0x1234));
const HWND kHostWindow = reinterpret_cast<HWND>(static_cast<intptr_t>(0x5678));

// A plugin object whose display name a test chooses.
class NamedPlugin : public vcl_ks::PluginBase {
public:
    explicit NamedPlugin(std::wstring name)
        : vcl_ks::PluginBase(GetModuleHandleW(nullptr), L"test.dll")
        , m_name(std::move(name))
    {
        // The caption code finds the plugin through this global pointer. It is expected to be null
        // again once the object is gone, so a test should have one such object alive at a time.
        g_plugin = this;
    }

    viewer::PluginInfo* get_plugin_info(viewer::PluginInfo* info) override
    {
        // The base fills the whole structure first; the name has to be set afterwards or it would
        // be overwritten.
        cpp::PluginBase::get_plugin_info(info);
        // Points into m_name, so the structure may be used only as long as this plugin object
        // lives.
        info->displayName = m_name.c_str();
        return info;
    }

private:
    std::wstring m_name;
};

// The order counts: the host's state is reset first, then the functions bound earlier are
// forgotten, and then they are looked up anew.
void bindHost()
{
    host::reset();
    resetHostApiForTests();
    bindHostApi(host::lookup);
}

class Messages : public ::testing::Test {
protected:
    void SetUp() override
    {
        bindHost();
        // Loading comes before the texts are filled in. That works because texts are fetched from
        // the host when a box needs them, not when the plugin loads.
        plugin.on_plugin_load(1, 0, kHostWindow);
        auto& t = host::state().texts;
        t["text.Question"] = L"Question";
        t["text.Warning"] = L"Warning";
        t["text.Info"] = L"Info";
        t["text.Error"] = L"Error";
    }
    void TearDown() override { plugin.on_plugin_unload(); }

    NamedPlugin plugin{L"Remarkon"};
    ScriptedUi ui;
};

} // namespace

TEST_F(Messages, TextArgumentsCaptionAndButtons)
{
    auto& t = host::state().texts;
    t["message.SaveError"] = L"Saving failed.%s%s%s";
    t["message.One"] = L"Open %s?";
    t["message.Two"] = L"%s: %s";
    t["message.Three"] = L"%s/%s/%s";
    t["message.Percent"] = L"%s is 100%% done";
    // Only %s is a placeholder; other markers are copied as they stand. The first %s takes the
    // argument, itself "%s", which is not expanded again, and the second has no argument and
    // becomes empty.
    t["message.Hostile"] = L"%n%x%ls%p %s %s";

    // Missing arguments become empty, surplus ones are ignored, and a null key gives an empty text
    // while the caption is still built.
    const struct {
        std::function<void()> call;
        std::wstring text, caption;
        UINT flags;
    } cases[] = {
        {[] { showError(kOwner, "message.SaveError"); }, L"Saving failed.", L"Remarkon - Error", MB_OK | MB_ICONERROR},
        {[] { askQuestion(kOwner, "message.One", L"a.bcf", L"ignored"); }, L"Open a.bcf?", L"Remarkon - Question",
         MB_YESNO | MB_ICONQUESTION},
        {[] { askWarning(kOwner, "message.One", L"b"); }, L"Open b?", L"Remarkon - Warning", MB_YESNO | MB_ICONWARNING},
        {[] { showInfo(kOwner, "message.Percent", L"Export"); }, L"Export is 100% done", L"Remarkon - Info",
         MB_OK | MB_ICONINFORMATION},
        {[] { showWarning(kOwner, "message.Two", L"x", L"y"); }, L"x: y", L"Remarkon - Warning", MB_OK | MB_ICONWARNING},
        {[] { showError(kOwner, "message.Three", L"1", L"2", L"3"); }, L"1/2/3", L"Remarkon - Error", MB_OK | MB_ICONERROR},
        {[] { showInfo(kOwner, "message.Hostile", L"%s"); }, L"%n%x%ls%p %s ", L"Remarkon - Info",
         MB_OK | MB_ICONINFORMATION},
        {[] { showInfo(kOwner, nullptr, L"x"); }, L"", L"Remarkon - Info", MB_OK | MB_ICONINFORMATION},
    };
    for (const auto& c : cases) {
        // Emptied before each call, so that a size of 1 means this call showed exactly one box.
        ui.boxes.clear();
        c.call();
        ASSERT_EQ(ui.boxes.size(), 1u) << c.text;
        EXPECT_EQ(ui.boxes[0].owner, kOwner);
        EXPECT_EQ(ui.boxes[0].text, c.text);
        EXPECT_EQ(ui.boxes[0].caption, c.caption);
        EXPECT_EQ(ui.boxes[0].flags, c.flags) << c.text;
    }
}

TEST_F(Messages, QuestionsAreTrueOnlyForYes)
{
    const struct {
        std::function<bool()> ask;
        int answer;
        bool result;
    } cases[] = {
        {[] { return askQuestion(nullptr, "message.NeedSaveData"); }, IDYES, true},
        {[] { return askQuestion(nullptr, "message.NeedSaveData"); }, IDNO, false},
        {[] { return askQuestion(nullptr, "message.NeedSaveData"); }, IDCANCEL, false},
        {[] { return askWarning(nullptr, "message.NeedSaveData"); }, IDYES, true},
        {[] { return askWarning(nullptr, "message.NeedSaveData"); }, IDNO, false},
        {[] { return askWarning(nullptr, "message.NeedSaveData"); }, 0, false}, // the box could not be shown
    };
    for (const auto& c : cases) {
        // Scripts the next answer. Whatever is not IDYES, even a box that failed to open, must
        // count as no, because the caller goes ahead on true.
        ui.answers = {c.answer};
        EXPECT_EQ(c.ask(), c.result) << c.answer;
        EXPECT_EQ(ui.boxes.back().owner, nullptr);
    }
}

TEST(MessageCaptions, PrefixFollowsThePluginAndTextsFollowTheLoad)
{
    bindHost();
    ScriptedUi ui;
    host::state().texts["text.Info"] = L"Info";
    host::state().texts["message.Done"] = L"Done";

    // A plugin left over from another test would supply a prefix and spoil the checks that follow.
    ASSERT_EQ(g_plugin, nullptr);
    EXPECT_EQ(pluginCaptionPrefix(), L"");
    showInfo(nullptr, "message.Done");
    EXPECT_EQ(ui.boxes.back().caption, L"") << "no plugin object: no prefix and no texts";

    {
        // An empty display name must give no prefix at all, not a lone separator.
        NamedPlugin unnamed(L"");
        EXPECT_EQ(pluginCaptionPrefix(), L"");
    }
    EXPECT_EQ(g_plugin, nullptr);

    NamedPlugin plugin(L"Remarkon");
    EXPECT_EQ(pluginCaptionPrefix(), L"Remarkon - ");
    showInfo(nullptr, "message.Done");
    EXPECT_EQ(ui.boxes.back().text, L"") << "texts come only after the load";
    EXPECT_EQ(ui.boxes.back().caption, L"Remarkon - ");
    EXPECT_EQ(askedKeys(), std::vector<std::string>{}) << "the host is not asked before the load";

    plugin.on_plugin_load(1, 0, nullptr);
    showInfo(nullptr, "message.Done");
    EXPECT_EQ(ui.boxes.back().text, L"Done");
    EXPECT_EQ(ui.boxes.back().caption, L"Remarkon - Info");
    // The message is asked for before the caption word, and each just once.
    EXPECT_EQ(askedKeys(), (std::vector<std::string>{"message.Done", "text.Info"}));
    // Adds at least a third key to the two above, which proves that the control library's texts go
    // through the host while the plugin is loaded.
    getLibraryText(86);
    const size_t askedWhileLoaded = askedKeys().size();
    EXPECT_GT(askedWhileLoaded, 2u) << "the control library's texts come from the host too";
    plugin.on_plugin_unload();
    // After the unload the built-in default comes back. The number of keys asked for must stay the
    // same, since the host may no longer be called for this plugin.
    EXPECT_EQ(getLibraryText(86), libraryTexts[86].text);
    EXPECT_EQ(askedKeys().size(), askedWhileLoaded) << "an unloaded plugin is not asked for the library's texts";
}

TEST(MessageCaptions, AHostWithoutTextsGivesEmptyTexts)
{
    host::reset();
    // Must be set after the reset, which clears it, and before the binding, which looks the
    // functions up. That is why bindHost() is not used here.
    host::state().missing = {"get_text"};
    resetHostApiForTests();
    bindHostApi(host::lookup);
    ScriptedUi ui;
    NamedPlugin plugin(L"Remarkon");
    plugin.on_plugin_load(1, 0, nullptr);
    showError(nullptr, "message.SaveError", L"a");
    EXPECT_EQ(ui.boxes.back().text, L"");
    // The prefix comes from the plugin's own name, so it remains although the host has no texts to
    // give.
    EXPECT_EQ(ui.boxes.back().caption, L"Remarkon - ");
    plugin.on_plugin_unload();
}

TEST(ShellOpen, TrueOnlyAboveThirtyTwo)
{
    ScriptedUi ui;
    // ShellExecute reports success with a value above 32, so 32 itself is the highest value that
    // still means failure.
    for (const intptr_t result : {0, 2, 31, 32}) {
        ui.shellResult = result;
        EXPECT_FALSE(shellOpen(kOwner, L"C:\\a.pdf")) << result;
    }
    ui.shellResult = 33;
    EXPECT_TRUE(shellOpen(kOwner, L"https://example.com"));
    EXPECT_EQ(ui.opened.back(), std::make_pair(kOwner, std::wstring(L"https://example.com")));
}

TEST(ShellOpen, TheSystemRefusesFilesItCannotOpen)
{
    const fs::path file = fs::temp_directory_path() / L"remarkon-unassociated.rmkzq";
    // The temporary stream closes the file at the end of the statement, so it is not held open
    // when the shell is asked to open it.
    std::ofstream(file) << "x";
    EXPECT_FALSE(shellOpen(nullptr, file.wstring())) << "no program for the extension";
    fs::remove(file);
    // With the file removed the same call now fails for another reason and must still give false.
    EXPECT_FALSE(shellOpen(nullptr, file.wstring())) << "no such file";
}

// A plugin loaded into the host's window, with the boxes recorded.
class BoundaryErrors : public ::testing::Test {
protected:
    void SetUp() override
    {
        bindHost();
        plugin.on_plugin_load(1, 0, kHostWindow);
        host::state().texts["text.Error"] = L"Error";
        host::state().texts["message.Error"] = L"Failed: %s";
    }
    void TearDown() override { plugin.on_plugin_unload(); }

    ScriptedUi ui;
    NamedPlugin plugin{L"Remarkon"};
};

TEST_F(BoundaryErrors, ReachTheUserInAnErrorBox)
{
    host::state().texts["message.UnknownError"] = L"Unknown error.";

    // From here on guarded() hands what it catches to the error box instead of the debugger
    // output.
    setErrorReporter(showBoundaryError);
    guarded(L"on_model_load", [] { throw std::runtime_error("zipOpen"); });
    // Something thrown that is not a std::exception carries no message, so the user gets the text
    // for unknown errors.
    guarded(L"on_draw", [] { throw 7; });
    setErrorReporter(nullptr);
    // Thrown with the reporter taken away, so it must not add a third box.
    guarded(L"on_draw", [] { throw 7; });

    ASSERT_EQ(ui.boxes.size(), 2u) << "the debugger output takes errors again";
    EXPECT_EQ(ui.boxes[0].text, L"Failed: zipOpen");
    EXPECT_EQ(ui.boxes[0].caption, L"Remarkon - Error");
    EXPECT_EQ(ui.boxes[0].flags, UINT(MB_OK | MB_ICONERROR));
    EXPECT_EQ(ui.boxes[0].owner, kHostWindow) << "no topics window: the host's window owns it";
    EXPECT_EQ(ui.boxes[1].text, L"Unknown error.");

    // An event that fails while the box is open does not open another.
    ui.boxes.clear();
    setErrorReporter(showBoundaryError);
    // Runs while the box is on screen, the way a paint event can arrive during a modal box. Its
    // error is dropped, or boxes could pile up on one another.
    ui.whileShown = [] { guarded(L"on_draw", [] { throw std::runtime_error("again"); }); };
    guarded(L"on_draw", [] { throw std::runtime_error("first"); });
    ui.whileShown = nullptr;
    // Shows that boxes appear again once the first is closed. The text differs because a repeated
    // drawing error with the same text would be held back.
    guarded(L"on_draw", [] { throw std::runtime_error("later"); });
    setErrorReporter(nullptr);
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[0].text, L"Failed: first");
    EXPECT_EQ(ui.boxes[1].text, L"Failed: later");
}

TEST_F(BoundaryErrors, AFaultThatRepeatsInDrawingOrHoveringShowsOneBox)
{
    setErrorReporter(showBoundaryError);
    // Ten errors end in two boxes, one for each event, because the event's name counts as well as
    // the text.
    for (int frame = 0; frame < 5; ++frame) {
        guarded(L"on_draw", [] { throw std::runtime_error("no pen for the labels"); });
        guarded(L"on_hover", [] { throw std::runtime_error("no pen for the labels"); });
    }
    // A new text in an event that has already failed is a new fault and gets its own box.
    guarded(L"on_draw", [] { throw std::runtime_error("another fault"); });
    // What the user starts shows every time.
    guarded(L"button click", [] { throw std::runtime_error("no pen for the labels"); });
    // The same error from a click is shown both times: a user who tries again needs to see that it
    // failed again.
    guarded(L"button click", [] { throw std::runtime_error("no pen for the labels"); });
    setErrorReporter(nullptr);
    std::vector<std::wstring> texts;
    for (const ShownBox& box : ui.boxes)
        texts.push_back(box.text);
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"Failed: no pen for the labels", L"Failed: no pen for the labels",
                                                L"Failed: another fault", L"Failed: no pen for the labels",
                                                L"Failed: no pen for the labels"}));
}

namespace {

// Counts the messages a window gets, to see when it was told to stop drawing
// and when it painted.
std::vector<std::pair<HWND, UINT>> g_messages;

LRESULT CALLBACK recordingProc(HWND window, UINT message, WPARAM w, LPARAM l)
{
    // Switching drawing on and off is the same message and differs only in its parameter. Adding
    // 0x10000 to the "on" case lets one list keep the two apart.
    if (message == WM_SETREDRAW)
        g_messages.emplace_back(window, w ? WM_SETREDRAW + 0x10000 : WM_SETREDRAW);
    if (message == WM_PAINT)
        g_messages.emplace_back(window, WM_PAINT);
    // The default handling must still run. It is what changes the window's visible state on
    // WM_SETREDRAW and validates the window on WM_PAINT.
    return DefWindowProcW(window, message, w, l);
}

} // namespace

TEST(RedrawBlocker, StopsDrawingForItsScopeThenRepaintsOnceWithChildren)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = recordingProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"RemarkonRedrawTest";
    RegisterClassW(&wc);
    HWND parent = CreateWindowW(wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 200, 200, nullptr,
                                nullptr, wc.hInstance, nullptr);
    ASSERT_NE(parent, nullptr);
    HWND child = CreateWindowW(wc.lpszClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent, nullptr,
                               wc.hInstance, nullptr);
    // Finishes the first painting and empties the queue, so that paints counted later come from
    // the blocker.
    UpdateWindow(parent);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);

    g_messages.clear();
    {
        utils::WinControlRedrawBlocker blocker(parent);
        EXPECT_EQ(g_messages, (std::vector<std::pair<HWND, UINT>>{{parent, WM_SETREDRAW}}));
        // The default handling of WM_SETREDRAW takes away the visible style while drawing is off,
        // which makes the state readable from outside.
        EXPECT_FALSE(IsWindowVisible(parent)) << "drawing is off inside the scope";
        g_messages.clear();
    }
    ASSERT_FALSE(g_messages.empty());
    // Drawing must be switched on before anything else, because a repaint requested while it is
    // off would have no effect.
    EXPECT_EQ(g_messages.front(), std::make_pair(parent, UINT(WM_SETREDRAW + 0x10000)));
    EXPECT_TRUE(IsWindowVisible(parent));
    const auto painted = [](HWND w) {
        return std::count(g_messages.begin(), g_messages.end(), std::make_pair(w, UINT(WM_PAINT)));
    };
    // No messages are dispatched between the end of the scope and this check, so the paint must
    // have happened inside the blocker's destructor.
    EXPECT_EQ(painted(parent), 1) << "repainted at once, not later";
    EXPECT_EQ(painted(child), 1);

    // A null window must be accepted and lead to no message at all.
    g_messages.clear();
    { utils::WinControlRedrawBlocker nothing(nullptr); }
    EXPECT_TRUE(g_messages.empty());
    DestroyWindow(parent);
}

TEST(LibraryTexts, DefaultsUntilTheHostTranslates)
{
    // Without a callback the built-in texts apply. It is global, so one left by an earlier test
    // has to be removed first.
    setLibraryTranslateCallback(nullptr);
    // Samples from the whole table, with the first and last entries of several groups, so that a
    // shifted row is noticed. The ids -1 and 94 lie just outside the table and give an empty text;
    // they have no key to compare.
    const struct {
        int id;
        const char* key;
        std::wstring text;
    } cases[] = {
        {0, "common.close", L"Zamknij"},
        {15, "grid.cant_write_file", L"Nie można zapisać pliku. Plik może być używany przez inny program."},
        {16, "editor.too_high_value", L"Zbyt duża wartość.\n\nMaksymalna wartość to %lf"},
        {17, "editor.too_low_value", L"Zbyt mała wartość.\n\nMinimalna wartość to %lf"},
        {20, "warning.ok_cancel", L"OK|Anuluj"},
        {21, "warning.abort_retry_ignore", L"Porzuć|Ponów|Ignoruj"},
        {22, "warning.yes_no_cancel", L"Tak|Nie|Anuluj"},
        {23, "warning.yes_no", L"Tak|Nie"},
        {24, "warning.retry_cancel", L"Ponów|Anuluj"},
        {26, "warning.error", L"Błąd"},
        {35, "download.minutes_left", L"Pozostało %d m %d s"},
        {36, "download.kbytes_downloaded", L"Ściągnięto %d z %d KB"},
        {40, "print.index_hint", L"Spis treści|Pokazuje panel ze spisem treści"},
        {51, "error.out_of_memory", L"Brak dostępnej pamięci."},
        {57, "day.we", L"Śr"},
        {62, "schedule.day_no_short", L"%d. dzień"},
        {69, "schedule.quarter_year_short", L"%s kw. %d"},
        {70, "month.january", L"Styczeń"},
        {81, "month.december", L"Grudzień"},
        {82, "number.first", L"I"},
        {85, "number.fourth", L"IV"},
        {86, "open.open_in_default_app", L"Otwórz w domyślnym programie"},
        {87, "grid.column_label", L"Kolumna:"},
        {-1, nullptr, L""},
        {88, "schedule.manage_columns", L"Zarządzanie kolumnami"},
        {91, "schedule.restore_columns", L"Przywróć domyślne|Przywraca domyślne ustawienie kolumn"},
        {92, "grid.excel_workbook", L"Arkusz kalkulacyjny Excel"},
        {93, "grid.csv_files", L"Pliki CSV"},
        {94, nullptr, L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(getLibraryText(c.id), c.text) << c.id;
        if (c.key)
            EXPECT_STREQ(libraryTexts[c.id].key, c.key);
    }
    std::set<std::string> keys;
    for (const LibraryText& t : libraryTexts) {
        EXPECT_TRUE(t.key && *t.key && t.text && *t.text);
        keys.insert(t.key);
    }
    // The set drops duplicates, so its size equals the table's only if no key occurs twice.
    EXPECT_EQ(keys.size(), size_t(libraryTextCount)) << "every key once";
    EXPECT_STREQ(translateLibraryText("Autor", L"Autor"), L"Autor");

    // Installed: the callback's answer is used as it is, even an empty one.
    setLibraryTranslateCallback([](const char* key) -> const wchar_t* {
        return std::string(key) == "warning.error" ? L"Error" : L"";
    });
    EXPECT_EQ(getLibraryText(26), L"Error");
    EXPECT_EQ(getLibraryText(0), L"");
    EXPECT_STREQ(translateLibraryText("Autor", L"Autor"), L"");
    // A null answer becomes an empty text rather than falling back on the default.
    setLibraryTranslateCallback([](const char*) -> const wchar_t* { return nullptr; });
    EXPECT_EQ(getLibraryText(26), L"");
    setLibraryTranslateCallback(nullptr);
}

TEST(LibraryTexts, TheLoadedPluginTranslatesThroughTheHost)
{
    bindHost();
    NamedPlugin plugin(L"Remarkon");
    plugin.on_plugin_load(1, 0, nullptr);
    host::state().texts["warning.error"] = L"Error";
    host::state().texts["Autor"] = L"Author";
    EXPECT_EQ(getLibraryText(26), L"Error");
    // A key outside the table takes the same way through the host.
    EXPECT_STREQ(translateLibraryText("Autor", L"Autor"), L"Author");
    plugin.on_plugin_unload();
    // The callback outlives the plugin object, so it is removed to give later tests the defaults.
    setLibraryTranslateCallback(nullptr);
}

namespace {

// The printf markers of a text in order ("%d", "%s", "%lf"), and its number of
// '|'-separated parts.
std::string markers(const std::wstring& text)
{
    std::string out;
    // Stops one character before the end, so a percent sign in last place has nothing after it and
    // is not taken for a marker.
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == L'%') {
            // "%lf" is three characters long and any other marker is taken as two.
            const size_t end = text.compare(i + 1, 2, L"lf") == 0 ? i + 3 : i + 2;
            out += wideToUtf8(text.substr(i, end - i)) + " ";
            // Leaves i on the marker's last character, as the loop itself moves on by one.
            i = end - 1;
        }
    // The parts are the bars plus one. "OK|Anuluj" gives "2 parts" and a text with two %d and no
    // bar gives "%d %d 1 parts".
    return out + std::to_string(std::count(text.begin(), text.end(), L'|') + 1) + " parts";
}

} // namespace

TEST(LanguageFile, EnglishHoldsEveryKeyTheCodeAsksFor)
{
    const auto english = englishTexts();

    bindHost();
    ScriptedUi ui;
    {
        NamedPlugin plugin(L"Remarkon");
        plugin.on_plugin_load(1, 0, nullptr);
        // Forgets what was asked during loading, so the list holds only the keys of the calls
        // below.
        host::state().calls.clear();

        // Every path that turns a key into a text.
        for (int n = -5; n < 300; ++n)
            errnoMessage(n);
        for (int id = 0; id < libraryTextCount; ++id)
            getLibraryText(id);
        // A null key asks for no message, but the caption word of each kind of box is still looked
        // up.
        askQuestion(nullptr, nullptr);
        askWarning(nullptr, nullptr);
        showInfo(nullptr, nullptr);
        showWarning(nullptr, nullptr);
        showError(nullptr, nullptr);
        // An error with a text and one without use different messages, so both keys are asked for.
        showBoundaryError(L"export", L"what");
        showBoundaryError(L"export", L"");
        for (int code = FileFormat::none; code <= FileFormat::bcf_2_1_bimcollab; ++code) {
            FileFormat(code).name();
            FileFormat(code).extension();
        }
        plugin.on_plugin_unload();
    }
    setLibraryTranslateCallback(nullptr);

    const auto keys = askedKeys();
    // More keys than the library's table holds must have been asked for; otherwise the loop below
    // would miss the plugin's own texts.
    ASSERT_GT(keys.size(), size_t(libraryTextCount));
    for (const std::string& key : keys)
        EXPECT_TRUE(english.count(key)) << "lang.en lacks " << key;

    // A translation keeps the placeholders and the button parts of its default.
    for (const LibraryText& t : libraryTexts) {
        const auto it = english.find(t.key);
        // A missing key has already been reported by the loop above.
        if (it == english.end())
            continue;
        std::string text = it->second;
        // The language file writes a line break as a backslash and an n, while the defaults hold a
        // real one. Unconverted, the n could end up next to a marker and be compared as text.
        for (size_t i = 0; (i = text.find("\\n", i)) != std::string::npos;)
            text.replace(i, 2, "\n");
        // The arguments are filled in by order and type, and button captions are split at the
        // bars. A translation that drops or swaps one would garble the text or lose a button.
        EXPECT_EQ(markers(utf8ToWide(text)), markers(t.text)) << t.key;
    }
}

TEST(RedrawBlocker, TakesALibraryControlByItsWindow)
{
    vcl::TForm form;
    // Shown first, since a hidden form would pass the check inside the scope without the blocker
    // doing anything.
    ShowWindow(form.Handle(), SW_SHOW);
    {
        // Takes the control itself and must act on its window just as the overload for a window
        // handle does.
        utils::WinControlRedrawBlocker blocker(&form);
        EXPECT_FALSE(IsWindowVisible(form.Handle())) << "drawing is off inside the scope";
    }
    EXPECT_TRUE(IsWindowVisible(form.Handle()));
    { utils::WinControlRedrawBlocker nothing(static_cast<vcl::TWinControl*>(nullptr)); }
}
