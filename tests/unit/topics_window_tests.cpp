// The topics window as the plugin makes, shows, hides and deletes it: its
// frame, its panes at the first show, resizing limits, its settings file and
// the texts it asks the host for.
#include "Control_fixture.h"
#include "Language_keys.h"
#include "Plugin_fixture.h"
#include "Window_controls.h"

#include "controls/Ks_captionpanel.h"
#include "controls/Ks_custom_button.h"
#include "controls/Ks_common_grid.h"
#include "controls/Ks_splitter.h"
#include "controls/Ks_standard_grid.h"
#include "gui/painters/Checkboxes.h"
#include "gui/Forms.h"
#include "gui/window/Gui_topics.h"
#include "framework/Ks_window.h"
#include "platform/vcl/Image_list.h"
#include "platform/vcl/Std_ctrls.h"
#include "platform/dx/Dx_controls.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

using window_controls::dragSplitter;
using window_controls::menuItem;
using window_controls::named;
using window_controls::windowButton;

namespace fs = std::filesystem;
using testing_controls::pumpMessages;

// The picture-only switch flipped from the show menu, as a person flips it.
bool choosePictureOnly(Tfrm_topics& window)
{
    // Flips the switch rather than setting it, so calling it twice brings the layout back. The
    // result tells whether the menu choice went through, and callers assert on it before they look
    // at the layout.
    return window_controls::chooseFromMenu(window, L"buttonViewSettings", L"popupViewSettings",
                                           L"buttonShowOnlyImages");
}

// Fixture that stops short of loading the plugin: a test can first write a settings file, change
// the host's state or set the module path, and then open() loads the plugin and shows the window.
// After unload() the next open() starts over from whatever file is then on disk.
class TopicsWindowTest : public LoadedPluginTest {
protected:
    void SetUp() override
    {
        LoadedPluginTest::SetUp();
        hostWindow = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 1400, 900,
                                     nullptr, nullptr, nullptr, nullptr);
        // The folder has to exist before the plugin is loaded, because some tests write topics.cfg
        // into it first.
        fs::create_directories(plugin->dataFolder());
        config = plugin->dataFolder() + L"topics.cfg";
        // Files left by an interrupted run would otherwise pass for stored settings in the tests
        // that expect defaults.
        removeFiles();
    }

    // The files are removed after the base's tear-down, since a window that goes writes its
    // settings. The host window goes last because Windows destroys owned windows together with
    // their owner.
    void TearDown() override
    {
        LoadedPluginTest::TearDown();
        removeFiles();
        DestroyWindow(hostWindow);
    }

    void removeFiles()
    {
        // With an error code the removal does not throw, and a file that does not exist is no
        // error, so this can run whether or not a test wrote anything.
        std::error_code ignored;
        fs::remove(configPath(), ignored);
        fs::remove(configPath() + L".bad", ignored);
    }

    const std::wstring& configPath() const { return config; }

    void loadWithHost()
    {
        plugin->on_plugin_load(kHandle, 0, hostWindow);
        // Keeps open() from loading the plugin a second time; unload() clears it again.
        loaded = true;
    }

    // Loads the plugin if needed, shows the window and lets its messages run. It may be called
    // again while the window is hidden or shown, and then returns the same window. The reference
    // is good until unload(), which deletes the window. The check is an EXPECT because a
    // googletest ASSERT cannot be used in a function that returns a value.
    Tfrm_topics& open()
    {
        if (!loaded)
            loadWithHost();
        showTopicsWindow(*plugin, nullptr, false);
        pumpMessages();
        EXPECT_NE(_frm_topics, nullptr);
        return *_frm_topics;
    }

    void unload()
    {
        plugin->on_plugin_unload();
        loaded = false;
    }

    // A running total, not reset between shows, so tests compare it with a count taken earlier.
    static size_t themeAsks() { return host::callNames({"get_gui_theme"}).size(); }

    static KS_splitter& listSplitter(Tfrm_topics& window) { return *named<KS_splitter>(window, L"splitter"); }

    // The list's splitter dragged until the list is `width` wide, if it lets it.
    static void dragListTo(Tfrm_topics& window, int width)
    {
        // The splitter takes a distance, not a position: from a list 350 wide, a target of 520 is
        // a drag of +170 and a target of 300 one of -50.
        dragSplitter(listSplitter(window), width - window.list().panel()->Width());
    }

    HWND hostWindow = nullptr;
    // Path of the settings file, known only once SetUp has the plugin's data folder.
    std::wstring config;
};

TEST_F(TopicsWindowTest, LivesFromFirstShowToUnloadAndRunsFormShowOnEveryShow)
{
    loadWithHost();
    EXPECT_EQ(_frm_topics, nullptr);

    Tfrm_topics& window = open();
    // Kept as a plain handle because the window object is gone by the time the end of the test
    // asks whether the handle still names a window.
    const HWND handle = window.Handle();
    EXPECT_TRUE(IsWindowVisible(handle));
    // Owned by the host window, a top-level window of its own.
    EXPECT_EQ(GetWindow(handle, GW_OWNER), hostWindow);
    EXPECT_EQ(GetWindowLongW(handle, GWL_STYLE) & WS_CHILD, 0);
    EXPECT_EQ(window.ActiveControl(), static_cast<vcl::TWinControl*>(window.list().grid()))
        << "the list has the keyboard at first";
    RECT client{};
    GetClientRect(handle, &client);
    EXPECT_EQ(client.right, 1004);
    EXPECT_EQ(client.bottom, 705);
    // Starts at zero and is sent directly, so the minimum sizes read below are what the window's
    // own handling put there.
    MINMAXINFO limits{};
    SendMessageW(handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(limits.ptMinTrackSize.x, 960);
    EXPECT_EQ(limits.ptMinTrackSize.y, 400);

    // Closing hides; the same window shows again, and every show colours it
    // by the host's theme once.
    size_t asked = themeAsks();
    // Two rounds, so that a window that was already hidden and shown once is checked as well. The
    // count is taken afresh at the end of each round, which makes the expected step one per show.
    for (int show = 0; show < 2; ++show) {
        SendMessageW(handle, WM_CLOSE, 0, 0);
        pumpMessages();
        EXPECT_FALSE(IsWindowVisible(handle));
        // The same address means the hidden form was shown again, not a new one made.
        EXPECT_EQ(&open(), &window);
        EXPECT_TRUE(IsWindowVisible(handle));
        EXPECT_EQ(themeAsks(), asked + 1) << "show " << show;
        asked = themeAsks();
    }
    // Asking again while shown only brings it to the front.
    open();
    EXPECT_EQ(themeAsks(), asked);

    unload();
    EXPECT_EQ(_frm_topics, nullptr);
    EXPECT_EQ(g_windowsGeometry, nullptr) << "no dialog may place itself by freed settings";
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_TRUE(fs::exists(configPath())) << "the settings are written when the window goes";
}

TEST_F(TopicsWindowTest, FirstShowWithoutSettingsHasTheDesignedPanesCentredOnTheHost)
{
    Tfrm_topics& window = open();
    EXPECT_EQ(window.list().panel()->Width(), 350);
    EXPECT_EQ(window.comments().panel()->Height(), 190);
    EXPECT_EQ(window.views().toolbar()->Height(), 33);
    EXPECT_EQ(window.list().buttonBar()->Height(), 33);
    EXPECT_EQ(named<KS_Panel>(window, L"panelSelectedTopic")->Height(), 19);
    // The main pane takes the rest beside the list and its splitter.
    const KS_Panel& main = *named<KS_Panel>(window, L"panelMain");
    // With a splitter 4 wide the main pane starts at 354 and is 1004 - 354 = 650 wide.
    EXPECT_EQ(main.Left(), 350 + listSplitter(window).Width());
    EXPECT_EQ(main.Width(), 1004 - 350 - listSplitter(window).Width());
    // The clear-filter button sits right of the filter button, 25 square.
    EXPECT_GT(windowButton(window, L"buttonClearFilter")->Left(), windowButton(window, L"buttonFilter")->Left());
    EXPECT_EQ(windowButton(window, L"buttonClearFilter")->Width(), 25);

    RECT host{}, own{};
    GetWindowRect(hostWindow, &host);
    GetWindowRect(window.Handle(), &own);
    // Whole window rectangles are compared, frames included. The host spans 100 to 1500 across and
    // 50 to 950 down, so the window's left is (1600 - its width) / 2 and its top (1000 - its
    // height) / 2.
    EXPECT_EQ(own.left, (host.left + host.right - (own.right - own.left)) / 2);
    EXPECT_EQ(own.top, (host.top + host.bottom - (own.bottom - own.top)) / 2);

    // Every search field on, medium export quality, no sort.
    EXPECT_EQ(windowButton(window, L"buttonFilter")->ImageIndex(), 10);
    EXPECT_TRUE(menuItem(window, L"buttonFilterSelectAll")->Down());
    EXPECT_TRUE(menuItem(window, L"buttonImagesMediumQualityExcel")->Down());
    EXPECT_FALSE(menuItem(window, L"buttonImagesLowQualityExcel")->Down());
    // The same 25 characters that a label's text is cut to while it is typed.
    EXPECT_EQ(named<TdxBarEdit>(window, L"editCustomTitle")->MaxLength, 25);

    // Without a topic no command of a topic or comment is available.
    EXPECT_FALSE(windowButton(window, L"buttonAddComment")->Enabled());
    EXPECT_FALSE(windowButton(window, L"buttonGotoView")->Enabled());
    EXPECT_FALSE(window.comments().exportButton()->Enabled());
    EXPECT_FALSE(menuItem(window, L"buttonMenuRemoveTopic")->Enabled);
    EXPECT_TRUE(windowButton(window, L"buttonAddTopic")->Enabled());
}

TEST_F(TopicsWindowTest, SizingKeepsTheMainPaneAtLeast480Wide)
{
    Tfrm_topics& window = open();
    // The narrowest width allowed: list, splitter and 480 for the main pane. With the default list
    // that is 350 + 4 + 480 = 834.
    const int m = window.list().panel()->Width() + listSplitter(window).Width() + 480;
    struct Case {
        WPARAM edge;
        bool leftMoves;
    };
    const Case cases[] = {{WMSZ_LEFT, true},    {WMSZ_TOPLEFT, true},     {WMSZ_BOTTOMLEFT, true},
                          {WMSZ_RIGHT, false},  {WMSZ_TOPRIGHT, false},   {WMSZ_BOTTOMRIGHT, false},
                          {WMSZ_TOP, false},    {WMSZ_BOTTOM, false}};
    for (const Case& c : cases) {
        RECT r{300, 100, 300 + m - 50, 600};
        // The window answers by changing the rectangle in place. With a limit of 834 the rectangle
        // comes in 784 wide, from 300 to 1084. Dragging a left edge or left corner must give 250
        // to 1084, and the other edges 300 to 1134, so the side the person is not holding stays
        // put.
        SendMessageW(window.Handle(), WM_SIZING, c.edge, reinterpret_cast<LPARAM>(&r));
        if (c.leftMoves) {
            EXPECT_EQ(r.right, 300 + m - 50) << "edge " << c.edge;
            EXPECT_EQ(r.left, r.right - m) << "edge " << c.edge;
        } else {
            EXPECT_EQ(r.left, 300) << "edge " << c.edge;
            EXPECT_EQ(r.right, 300 + m) << "edge " << c.edge;
        }
        // Wide enough: nothing changes.
        RECT wide{300, 100, 300 + m + 10, 600};
        SendMessageW(window.Handle(), WM_SIZING, c.edge, reinterpret_cast<LPARAM>(&wide));
        EXPECT_EQ(wide.left, 300);
        EXPECT_EQ(wide.right, 300 + m + 10);
    }
}

TEST_F(TopicsWindowTest, ListSplitterRefusesToLeaveTheMainPaneUnder480)
{
    Tfrm_topics& window = open();
    // The widest list that still leaves the main pane 480: 1004 - 4 - 480 = 520.
    const int room = window.ClientWidth() - listSplitter(window).Width() - 480;
    // A drag one pixel too far leaves the list where it was.
    struct Case {
        int dragTo, width;
    };
    // The order matters, as the rows share one window: the refused drag to 521 expects the 520
    // left by the row before it, and the 420 of the last row is what the settings file must hold
    // afterwards.
    const Case cases[] = {{room, room}, {room + 1, room}, {400, 400}, {420, 420}};
    for (const Case& c : cases) {
        dragListTo(window, c.dragTo);
        EXPECT_EQ(window.list().panel()->Width(), c.width) << c.dragTo;
    }
    // The last move is what is written when the window goes.
    unload();
    Stored<Settings> stored(configPath());
    EXPECT_EQ(stored.VerticalSplitterPos, 420);
}

TEST_F(TopicsWindowTest, StoredSettingsComeBackAndAreWrittenBackUnchanged)
{
    {
        // The inner block ends this object before the file is read back and the window opened, so
        // the settings are on disk by then.
        Stored<Settings> stored(configPath());
        stored.HorizontalSplitterPos = 230;
        stored.VerticalSplitterPos = 400;
        stored.ShowAuthor = false;
        stored.ShowModifiedDate = false;
        stored.ShowAssignedTo = false;
        stored.SearchInType = false;
        stored.ExcelImagesExportQuality = ImagesExportQuality::High;
        stored.SortBy = SortColumn::Date;
        stored.SortOrder = SortType::Descending;
    }
    std::ifstream in(fs::path(configPath()), std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Closed before the plugin opens the same file.
    in.close();

    Tfrm_topics& window = open();
    EXPECT_EQ(window.comments().panel()->Height(), 230);
    EXPECT_EQ(window.list().panel()->Width(), 400);
    // Entry 2 is the search in the type, the one search field switched off above.
    EXPECT_FALSE(window.list().searchIn()[2]);
    EXPECT_EQ(windowButton(window, L"buttonFilter")->ImageIndex(), 11) << "a search field is off";
    EXPECT_TRUE(menuItem(window, L"buttonImagesHighQualityExcel")->Down());
    EXPECT_EQ(window.list().sortedBy(), SortColumn::Date);
    EXPECT_EQ(window.list().sortDirection(), SortType::Descending);
    // Called directly, because the menu's items take their pictures and pressed state from the
    // settings when the menu pops up.
    window.list().popupViewSettingsOnPopup();
    EXPECT_EQ(menuItem(window, L"buttonSortDate")->ImageIndex, 7);
    EXPECT_FALSE(menuItem(window, L"buttonShowAuthor")->Down());

    // The window's own placement is added; the rest comes back as read.
    unload();
    Stored<Settings> again(configPath());
    EXPECT_EQ(again.HorizontalSplitterPos, 230);
    EXPECT_EQ(again.VerticalSplitterPos, 400);
    EXPECT_FALSE(again.ShowAuthor);
    EXPECT_FALSE(again.ShowModifiedDate);
    EXPECT_FALSE(again.ShowAssignedTo);
    // Not set above, so it shows that a setting left alone keeps its default through the round
    // trip.
    EXPECT_TRUE(again.ShowDueDate);
    EXPECT_FALSE(again.SearchInType);
    EXPECT_EQ(again.ExcelImagesExportQuality, ImagesExportQuality::High);
    EXPECT_EQ(again.SortBy, SortColumn::Date);
    EXPECT_EQ(again.SortOrder, SortType::Descending);
    EXPECT_NE(again.WindowsGeometry.findById("frm_topics"), nullptr);
    // Checks the test's own set-up: an empty file would mean that the first block stored nothing.
    EXPECT_FALSE(written.empty());
}

TEST_F(TopicsWindowTest, PictureOnlyLayoutKeepsTheStoredListWidth)
{
    {
        Stored<Settings> stored(configPath());
        stored.VerticalSplitterPos = 380;
        stored.ShowOnlyImages = true;
    }
    Tfrm_topics& window = open();
    // The picture-only layout has a fixed width of its own, and its splitter is disabled so that a
    // drag cannot change it.
    EXPECT_EQ(window.list().panel()->Width(), 157);
    EXPECT_FALSE(listSplitter(window).Enabled());
    EXPECT_FALSE(windowButton(window, L"buttonClearFilter")->Visible());
    EXPECT_TRUE(windowButton(window, L"buttonAddTopic")->Caption().empty());
    EXPECT_TRUE(menuItem(window, L"buttonShowOnlyImages")->Down());

    ASSERT_TRUE(choosePictureOnly(window));
    EXPECT_EQ(window.list().panel()->Width(), 380) << "the stored width, not the picture-only one";
    EXPECT_TRUE(listSplitter(window).Enabled());
    EXPECT_TRUE(windowButton(window, L"buttonClearFilter")->Visible());
    EXPECT_GT(windowButton(window, L"buttonClearFilter")->Left(), windowButton(window, L"buttonFilter")->Left());

    // Back to pictures only before unloading, so that the list is 157 wide when the settings are
    // written. The file must still get 380, or the normal layout would come back too narrow.
    ASSERT_TRUE(choosePictureOnly(window));
    unload();
    Stored<Settings> again(configPath());
    EXPECT_EQ(again.VerticalSplitterPos, 380);
    EXPECT_TRUE(again.ShowOnlyImages);
}

TEST_F(TopicsWindowTest, PaneSizesThatCannotBeLaidOutAreLimited)
{
    // Stored sizes and the sizes they must lead to. An expected comments height of -1 means that
    // no exact value is checked, only that the pane stays under 705 - 200 = 505.
    struct Case {
        int list, comments;
        int expectedList, expectedComments;
    };
    // 520 = 1004 - 4 (splitter) - 480.
    const Case cases[] = {{-40, -10, 0, 0}, {900, 190, 520, 190}, {300, 5000, 300, -1}};
    for (const Case& c : cases) {
        {
            Stored<Settings> stored(configPath());
            stored.VerticalSplitterPos = c.list;
            stored.HorizontalSplitterPos = c.comments;
        }
        Tfrm_topics& window = open();
        const int room = 1004 - listSplitter(window).Width() - 480;
        // The smaller of the room and the expected width: a stored -40 gives 0, 900 is cut to 520,
        // and 300 fits and stays.
        EXPECT_EQ(window.list().panel()->Width(), room < c.expectedList ? room : c.expectedList)
            << c.list;
        if (c.expectedComments >= 0)
            EXPECT_EQ(window.comments().panel()->Height(), c.expectedComments) << c.comments;
        else
            EXPECT_LT(window.comments().panel()->Height(), 705 - 200) << c.comments;
        unload();
        // Has to follow unload(), which writes the file once more; the next row then starts from
        // its own settings alone.
        removeFiles();
    }
}

TEST_F(TopicsWindowTest, BrokenSettingsFileGivesDefaultsAndIsKeptAside)
{
    {
        std::ofstream out(fs::path(configPath()), std::ios::binary);
        out << "this is not a settings file \x01\x02\x03";
    }
    Tfrm_topics& window = open();
    EXPECT_EQ(window.list().panel()->Width(), 350);
    EXPECT_EQ(window.comments().panel()->Height(), 190);
    // Checked while the window is still open: the unreadable file is put aside when the settings
    // are read, not when they are written. The unload below then writes a new file with the
    // defaults.
    EXPECT_TRUE(fs::exists(configPath() + L".bad"));
    unload();
    Stored<Settings> again(configPath());
    EXPECT_EQ(again.VerticalSplitterPos, 350);
}

TEST_F(TopicsWindowTest, CaptionIsAskedFirstAndEveryKeyIsInTheEnglishTexts)
{
    loadWithHost();
    // Loading is done apart from open() so that its calls can be dropped here, leaving the keys
    // that opening the window asks for.
    host::state().calls.clear();
    host::state().texts["frm_topics.caption"] = L"Topics (test)";
    open();
    // The library's controls ask for their own texts while they are made;
    // of the window's texts the caption comes first.
    const std::vector<std::string> keys = askedKeys();
    const auto caption = std::find(keys.begin(), keys.end(), "frm_topics.caption");
    ASSERT_NE(caption, keys.end());
    // A search with rfind from position 0 matches only at the start, so this tests prefixes. Keys
    // of other kinds may come before the caption.
    for (auto k = keys.begin(); k != caption; ++k)
        for (const char* windowKey : {"button.", "separator.", "panel.", "text."})
            EXPECT_NE(k->rfind(windowKey, 0), 0u) << *k << " asked before the caption";
    const auto texts = englishTexts();
    for (const std::string& key : keys)
        EXPECT_TRUE(texts.count(key)) << key << " is not in lang.en";
    size_t pairs = 0;
    // Counts keys such as button.x.caption. The length is tested first because size() - 8 would
    // wrap round for a shorter key and make compare throw.
    for (const std::string& key : keys)
        if (key.rfind("button.", 0) == 0 && key.size() > 8 && key.compare(key.size() - 8, 8, ".caption") == 0)
            ++pairs;
    // A lower bound, so adding buttons does not break the test but losing captions does.
    EXPECT_GE(pairs, 76u);
    EXPECT_EQ(_frm_topics->Text(), L"Topics (test)");
}

TEST_F(TopicsWindowTest, WithoutTheHostTextFunctionCaptionsAreEmptyAndImagesStay)
{
    // The function is marked as missing before the host's functions are bound anew, and both
    // happen before the window opens, so that it is built without any texts.
    host::state().missing.insert("get_text");
    resetHostApiForTests();
    bindHostApi(host::lookup);
    Tfrm_topics& window = open();
    EXPECT_TRUE(window.Text().empty());
    EXPECT_TRUE(window.comments().exportButton()->Caption().empty());
    EXPECT_TRUE(menuItem(window, L"buttonShowOnlyImages")->Caption.empty());
    EXPECT_EQ(window.comments().exportButton()->ImageIndex(), 13);
    EXPECT_EQ(windowButton(window, L"buttonAddTopic")->ImageIndex(), 3);
}

TEST_F(TopicsWindowTest, ImportItemAndIssueServerBoxFollowTheSiblingAndTheFolder)
{
    // The check box needs only the sibling plugin; the import item needs the sibling and the
    // plugins_x64 folder together, which is why the second row has the box without the item.
    struct Case {
        bool sibling;
        const wchar_t* path;
        bool box, import;
    };
    const Case cases[] = {
        {false, L"C:\\Program Files\\Vistrel\\plugins_x64\\remarkon.dll", false, false},
        {true, L"C:\\Program Files\\Vistrel\\plugins\\remarkon.dll", true, false},
        {true, L"C:\\Program Files\\Vistrel\\plugins_x64\\remarkon.dll", true, true},
    };
    for (const Case& c : cases) {
        // The host's state outlives a round, so a sibling from an earlier row is taken out first.
        host::state().plugins.clear();
        if (c.sibling)
            host::state().plugins[L"syncora.dll"].state = 2;
        // Set before open(), which loads the plugin again after the unload of the previous row.
        plugin->modulePath = c.path;
        Tfrm_topics& window = open();
        EXPECT_EQ(named<vcl::TCheckBox>(window, L"bimcollabView")->Visible(), c.box) << c.path;
        EXPECT_EQ(menuItem(window, L"buttonImportFromBimCollab")->Visible, c.import) << c.path;
        unload();
    }
}

} // namespace

namespace {

TEST_F(TopicsWindowTest, HostThemeChoosesMenuSkinAndCheckBoxImages)
{
    struct Case {
        int32_t theme;
        const wchar_t* skin; // null: the window keeps what it had
        const wchar_t* checkboxes; // the glyphs the grids draw; null: the system's
    };
    const Case cases[] = {{0, L"White2013", L"imagesWhite"},
                          {1, L"Blue", L"imagesBlue"},
                          {2, L"Black2010", L"imagesBlack"},
                          {3, nullptr, nullptr}};
    // Each row gets a new window. A window already on screen is only brought to the front and does
    // not ask for the theme again.
    for (const Case& c : cases) {
        host::state().theme = c.theme;
        Tfrm_topics& window = open();
        const TdxRibbon& ribbon = *named<TdxRibbon>(window, L"ribbon");
        if (c.skin) {
            ASSERT_NE(ribbon.ColorScheme(), nullptr) << c.theme;
            EXPECT_STREQ(ribbon.ColorScheme()->Name(), c.skin) << c.theme;
            EXPECT_EQ(named<TdxRibbonPopupMenu>(window, L"popupSort")->skin(), ribbon.ColorScheme())
                << "the menus follow the ribbon";
        } else {
            // This row follows the black one, so an empty scheme also shows that nothing is
            // carried over from the window before.
            EXPECT_EQ(ribbon.ColorScheme(), nullptr) << c.theme;
        }
        // Shared by the grids and not owned by one window, so it too must be back to null for the
        // unknown theme. An empty name stands for null in the comparison.
        const vcl::TImageList* glyphs = KS_standard_grid::CheckboxImages.images;
        EXPECT_EQ(glyphs ? glyphs->Name : std::wstring(), c.checkboxes ? c.checkboxes : L"") << c.theme;
        // The form's colour is the host's colour 1.
        EXPECT_EQ(window.Color(), static_cast<vcl::TColor>(HostApi::get_gui_color(kHandle, 1)));
        unload();
    }
}

} // namespace
