// The ribbon's commands, clicked as the host clicks them, with the dialogs'
// answers scripted and the host's calls and the open topics checked after.
#include "Host_children.h"
#include "unit/Language_keys.h"
#include "unit/Modal_steps.h"
#include "unit/Plugin_fixture.h"
#include "unit/Poisoned_heap.h"
#include "unit/Standin_calls.h"
#include "unit/Scripted_file_dialog.h"
#include "unit/Scripted_ui.h"
#include "unit/Temp_folder.h"

#include "base/Ks_config.h"
#include "framework/Helpfunctions.h"
#include "gui/dialogs/Gui_user.h"
#include "plugin/Window_service.h"
#include "platform/vcl/Controls.h"
#include "model/Comments.h"
#include "storage/Vlf.h"
#include "model/Entry_names.h"
#include "storage/Zip.h"

#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {

// The two objects of the sample model that the tests select and colour. Where both are remembered,
// the expected lists name 1002 before 1007.
const HostId kSouthWall = 1002, kDoor = 1007;

// Writes a colour the way the host's call log shows it, with eight padded digits: 0xFF0000 gives
// 0x00FF0000. That is ten characters and the terminator, so the buffer of 16 has room for any
// 32-bit value.
std::wstring hex(uint32_t value)
{
    wchar_t buffer[16];
    swprintf(buffer, 16, L"0x%08X", value);
    return buffer;
}

// Stands in for the colour form and the user dialog, and records what the
// plugin asked of the topics window.
class FakeWindows : public WindowService {
public:
    // Installing the fake hands back the service that was there before, and the destructor puts
    // that one back. m_previous is declared last, so the scripted fields already have their
    // defaults when the plugin can first reach this object.
    FakeWindows() : m_previous(setWindowService(this)) {}
    ~FakeWindows() override { setWindowService(m_previous); }

    bool exists = false;
    // Only refreshes and shows are logged, in call order. The list grows until a test clears it,
    // so a comparison covers every click since then.
    std::vector<std::string> asked;
    std::optional<uint32_t> color; // empty: the colour dialog is cancelled
    int colorDialogs = 0;
    // The dialog's result: 1 is taken as OK, 2 as Cancel, and Cancel is the default.
    int userResult = 2;
    bool userEditEverything = false;
    // Runs while the user dialog counts as open, before it returns, so a test can store settings
    // as a real dialog would.
    std::function<void()> whileUserDialog;
    // The flag the plugin passed in at the latest user dialog; empty as long as none was shown.
    std::optional<bool> userDialogStartedWith;

    // Creating and destroying the window only flip this flag. A test that needs a window to be
    // there already can set it directly.
    bool topicsWindowExists() override { return exists; }
    void createTopicsWindow(Plugin&) override { exists = true; }
    void destroyTopicsWindow() override { exists = false; }
    HWND topicsWindowHandle() override { return nullptr; }
    void refreshTopics(bool last) override { asked.push_back(last ? "refresh last" : "refresh"); }
    bool selectTopic(Topic*) override { return true; }
    bool topicsWindowVisible() override { return false; }
    bool topicsWindowMinimized() override { return false; }
    void showTopicsWindow() override { asked.push_back("show"); }
    void restoreTopicsWindow() override {}
    void bringTopicsWindowToFront() override {}
    void applyHostColors() override {}
    void forgetTopics() override {}
    void destroyColorForm() override {}

    // A cancelled dialog is counted too, and leaves the caller's colour as it was.
    bool chooseColor(Plugin&, uint32_t& chosen) override
    {
        ++colorDialogs;
        if (!color)
            return false;
        chosen = *color;
        return true;
    }

    // The incoming flag is recorded first, because the same reference carries the answer out. The
    // answer is written even when the result is Cancel, so a plugin that took the flag without
    // looking at the result would be caught.
    int showUserDialog(Plugin&, bool& editEverything) override
    {
        userDialogStartedWith = editEverything;
        if (whileUserDialog)
            whileUserDialog();
        editEverything = userEditEverything;
        return userResult;
    }

private:
    WindowService* m_previous;
};

// The BCF entry points as the plugin's, with the reads recorded and the
// export able to fail as a full disk would.
class CommandPlugin : public TestablePlugin {
public:
    struct Import {
        int32_t format;
        std::wstring path;
    };
    std::vector<Import> imports;
    bool failExport = false;

    // The read is recorded before the real import runs, so an import that fails still shows which
    // format and path were chosen for it.
    bool importBcf(FileVLFReader& reader, bool track, const std::function<bool()>& confirm = nullptr) override
    {
        imports.push_back({reader.format().code(), reader.path});
        return Plugin::importBcf(reader, track, confirm);
    }

    // With failExport set, seven bytes are written and the real export never runs. The save then
    // has a started file on its hands and must still leave the target alone.
    bool exportBcf(FileVLFWriter& writer) override
    {
        if (failExport) {
            writer.write("partial", 7);
            return false;
        }
        return Plugin::exportBcf(writer);
    }
};

// An old comments file of one record titled `title`, with no texts.
std::string oldCommentsFile(const std::wstring& title)
{
    // The record is put together as raw bytes in the machine's own byte order. A text is its
    // length in characters, then two bytes for each, with no terminator, so a text of three
    // characters takes 4 + 6 = 10 bytes. A title of n characters gives a file of 150 + 2n bytes;
    // the 17 characters of "From the old file" give 184.
    std::string bytes;
    auto raw = [&](const void* p, size_t n) { bytes.append(static_cast<const char*>(p), n); };
    auto i32 = [&](int32_t v) { raw(&v, 4); };
    auto text = [&](const std::wstring& t) {
        i32(static_cast<int32_t>(t.size()));
        raw(t.data(), t.size() * 2);
    };
    i32(2);
    i32(1);
    i32(0);
    text(title);
    text(L"ana");
    i32(0);
    const uint64_t anchor = 0;
    raw(&anchor, 8);
    const double numbers[13] = {0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    raw(numbers, sizeof numbers);
    const uint8_t tail[] = {0, 0, 0, 0, 0, 0, 0};
    raw(tail, 1);
    i32(0);
    raw(tail, 3);
    return bytes;
}

// The plugin runs against a scripted host, message boxes, file dialogs and window service. A test
// sets the answers first, clicks, then reads the logs. These logs add up over clicks, so loops
// over cases clear the ones they compare.
class PluginCommands : public LoadedPluginTest {
protected:
    void SetUp() override
    {
        LoadedPluginTest::SetUp();
        // The fixture's plugin is replaced by the recording one, so the global pointer has to be
        // moved to the new object before anything is loaded. commands() relies on this replacement
        // for its cast.
        plugin = std::make_unique<CommandPlugin>();
        g_plugin = plugin.get();
        // Message texts become their key and the argument, as in "message.LoadFileError|" followed
        // by the path, so a test can tell which message was shown and about what. Other texts stay
        // in English, which lets the open dialog's filter be compared with the real one.
        for (const auto& entry : englishTexts())
            host::state().texts[entry.first] = w(entry.first.rfind("message.", 0) == 0 ? entry.first + "|%s" : entry.second);
        load(true);
        commandFile = plugin->commandFilePath();
        // Tests write the command file themselves, so its folder has to exist even where the
        // plugin has never made it.
        fs::create_directories(fs::path(commandFile).parent_path());
        // These two files lie outside the temporary folder. Their contents are taken before a test
        // can change them, and TearDown restores them.
        keep(commandFile);
        keep(plugin->userConfigPath());
        // Drops the host calls made while loading, so a test sees only what its own steps cause.
        host::state().calls.clear();
    }

    // Puts the kept files back: a file that existed gets its old bytes, one that did not is
    // deleted. Removing a file that no test created is no error.
    void TearDown() override
    {
        for (const auto& [path, bytes] : kept) {
            if (bytes)
                writeBytes(path, *bytes);
            else
                fs::remove(path);
        }
        LoadedPluginTest::TearDown();
    }

    void keep(const std::wstring& path)
    {
        // An empty optional means the file was absent, which differs from a file that was there
        // with no bytes in it.
        kept.emplace_back(path, fs::exists(path) ? std::optional<std::string>(readBytes(path)) : std::nullopt);
    }

    CommandPlugin& commands() { return static_cast<CommandPlugin&>(*plugin); }

    // An assertion that fails here leaves only this helper. The plugin is then not told of a
    // model, but the calling test still goes on.
    void loadSample()
    {
        std::wstring error;
        ASSERT_TRUE(host::loadModel(kSampleModel, error)) << error;
        plugin->on_model_load();
    }

    Topic* topicTitled(const std::wstring& title)
    {
        Topic* topic = plugin->newTopic(false);
        topic->Title = title;
        return topic;
    }

    std::vector<std::wstring> titles()
    {
        std::vector<std::wstring> out;
        for (int32_t i = 0; i < plugin->document()->topicCount(); ++i)
            out.push_back(plugin->document()->topicAt(static_cast<size_t>(i))->Title);
        return out;
    }

    // The texts of all boxes since the list was last cleared, in the order they appeared.
    std::vector<std::wstring> shown() const
    {
        std::vector<std::wstring> texts;
        for (const ShownBox& box : ui.boxes)
            texts.push_back(box.text);
        return texts;
    }

    void click(int32_t id) { plugin->on_button_click(id); }

    // The boxes other than the BCF reader's note on a topic without a view:
    // topics made without a model have none.
    std::vector<std::wstring> problems() const
    {
        // The prefix ends in the bar that SetUp adds to each message, so only that exact key is
        // left out, whatever its argument.
        std::vector<std::wstring> texts;
        for (const std::wstring& text : shown())
            if (text.rfind(L"message.MissingViewpointFileWarning|", 0) != 0)
                texts.push_back(text);
        return texts;
    }

    // Counts messages since sentMessages was last cleared, so tests clear it before a click whose
    // own messages they want to count.
    size_t sentToIssueServer() const
    {
        size_t n = 0;
        for (const auto& sent : host::state().sentMessages)
            n += sent.first == L"syncora.dll";
        return n;
    }

    // Saves the open topics through the save command.
    void saveAs(const std::wstring& name, int filterIndex)
    {
        // Scripts one answer of the save dialog: the path and the filter entry, counted from 1.
        // Nothing is checked here, so the same helper serves saves that are meant to fail.
        dialogs.choices = {name};
        dialogs.filterIndices = {filterIndex};
        click(plugin->buttons().save);
    }

    // The filter entry of a format among the offered ones, from 1.
    int entryOf(FileFormat format)
    {
        // The position depends on what the plugin offers at the moment, so it is looked up each
        // time. The first format gives 1, and 0 means the format is not offered.
        const std::vector<FileFormat> formats = plugin->saveFormats();
        const auto found = std::find(formats.begin(), formats.end(), format);
        return found == formats.end() ? 0 : static_cast<int>(found - formats.begin()) + 1;
    }

    TempFolder temp;
    ScriptedUi ui;
    ScriptedFileDialog dialogs;
    // The fakes are members, so they outlive TearDown, and the plugin can still reach them while
    // it is being unloaded.
    FakeWindows windows;
    std::wstring commandFile;
    std::vector<std::pair<std::wstring, std::optional<std::string>>> kept;
};

} // namespace

// --- the dispatcher ----------------------------------------------------------------

TEST_F(PluginCommands, EachClickRunsItsCommandAndEndsLabelPlacing)
{
    loadSample();
    // Each case names a trace its command leaves behind, looked at right after the click. The last
    // two ids belong to no command: they must make no host call, yet they end label placing like
    // the others.
    const struct {
        const char* name;
        int32_t id;
        std::function<bool()> ran;
    } cases[] = {
        {"topics", plugin->buttons().topics, [&] { return windows.asked == std::vector<std::string>{"refresh", "show"}; }},
        {"new topic", plugin->buttons().newTopic, [&] { return plugin->topicCount() == 1 && plugin->currentTopic(); }},
        {"default state", plugin->buttons().defaultState, [&] { return host::callNames({"clear_measure"}).size() == 1; }},
        {"replace default state", plugin->buttons().replaceDefaultState,
         [&] { return !host::callNames({"get_view_state"}).empty() && !plugin->defaultView().viewState.empty(); }},
        {"unknown id", 0x7FFF, [&] { return host::state().calls.empty(); }},
        {"no id", 0, [&] { return host::state().calls.empty(); }},
    };
    for (const auto& c : cases) {
        windows.asked.clear();
        host::state().calls.clear();
        // The stored view is emptied before each click, so finding one afterwards proves that this
        // click stored it.
        PluginTestAccess::defaultView(*plugin).viewState.clear();
        PluginTestAccess::placingTooltip(*plugin) = true;
        click(c.id);
        EXPECT_TRUE(c.ran()) << c.name;
        EXPECT_FALSE(plugin->placingTooltip()) << c.name;
    }
}

// --- colours -------------------------------------------------------------------------

TEST_F(PluginCommands, TheColourMenuOffersWhatTheSelectionAllows)
{
    loadSample();
    const auto enabled = [&](int32_t id) { return host::state().buttons.at(id).enabled; };
    // Nothing is selected and nothing remembered yet, so all three entries are off.
    click(plugin->buttons().setColor);
    EXPECT_FALSE(enabled(plugin->buttons().custom));
    EXPECT_FALSE(enabled(plugin->buttons().original));
    EXPECT_FALSE(enabled(plugin->buttons().lastSelection));

    // The south wall was selected before the last colouring.
    object(kSouthWall)->selected = true;
    // The remembered object and the selected one differ on purpose: the last selection must come
    // from the plugin's memory and not from what the host has selected now.
    plugin->rememberSelection();
    object(kSouthWall)->selected = false;
    object(kDoor)->selected = true;
    click(plugin->buttons().setColor);
    EXPECT_TRUE(enabled(plugin->buttons().custom));
    EXPECT_TRUE(enabled(plugin->buttons().original));
    EXPECT_TRUE(enabled(plugin->buttons().lastSelection));
}

TEST_F(PluginCommands, CustomColourGoesToTheSelectionWhichIsThenRemembered)
{
    loadSample();
    const std::wstring selection = std::to_wstring(host::state().selectedId);
    // The dialog's colour has red in the lowest byte, the host's has blue there, so the outer two
    // bytes change places: 0x00336699 becomes 0x00996633. The second colour halves each channel,
    // rounding down, and has 0xFF on top: 99, 66, 33 become 4C, 33, 19, giving 0xFF4C3319.
    const struct {
        uint32_t vcl;
        uint32_t first, second;
    } cases[] = {
        {0x000000FF, 0x00FF0000, 0xFF7F0000}, // pure red
        {0x00336699, 0x00996633, 0xFF4C3319},
        {0xFF00000F, 0xFF0F0000, 0xFF070000}, // a system colour keeps its flag byte
    };
    for (const auto& c : cases) {
        // The command ends by clearing the selection, so both objects have to be selected again
        // for each colour.
        for (auto& o : host::state().objects)
            o.selected = o.id == kSouthWall || o.id == kDoor;
        host::state().calls.clear();
        windows.color = c.vcl;
        PluginTestAccess::placingTooltip(*plugin) = true;
        click(plugin->buttons().custom);

        // The order matters: both colours go to the selection while it still exists, then it is
        // cleared, then the view is redrawn. The remembered ids checked below must therefore be
        // taken before the clearing.
        EXPECT_EQ(calls({"assign_color", "select", "invalidate"}),
                  (std::vector<std::wstring>{L"assign_color(7, " + selection + L", " + hex(c.first) + L", null, 1, null)",
                                             L"assign_color(7, " + selection + L", " + hex(c.second) + L", null, 2, null)",
                                             L"select(7, " + selection + L", 0)", L"invalidate(7)"}))
            << hex(c.vcl);
        EXPECT_EQ(object(kDoor)->colour, c.first);
        EXPECT_EQ(object(kDoor)->secondColour, c.second);
        EXPECT_FALSE(object(kDoor)->selected);
        EXPECT_EQ(plugin->lastSelection(), (std::vector<uint64_t>{kSouthWall, kDoor}));
        EXPECT_FALSE(plugin->placingTooltip());
    }
    // Colouring belongs to the host's view and does not count as a change to the topics.
    EXPECT_FALSE(plugin->isModified());

    // The last selection comes back, then loses its colours.
    host::state().calls.clear();
    click(plugin->buttons().lastSelection);
    EXPECT_EQ(calls({"select_many", "invalidate"}),
              (std::vector<std::wstring>{L"select_many(7, [1002 1007], 2, 2)", L"invalidate(7)"}));
    EXPECT_TRUE(object(kSouthWall)->selected && object(kDoor)->selected);

    // With the wall out of the selection, only the door may lose its colour. The wall keeping its
    // own shows that the command works on the current selection and not on the remembered one.
    object(kSouthWall)->selected = false;
    host::state().calls.clear();
    click(plugin->buttons().original);
    EXPECT_EQ(calls({"deactivate_color"}), (std::vector<std::wstring>{L"deactivate_color(7, " + selection + L", 3, 0)"}));
    EXPECT_FALSE(object(kDoor)->coloured);
    EXPECT_TRUE(object(kSouthWall)->coloured);
    EXPECT_EQ(plugin->lastSelection(), (std::vector<uint64_t>{kDoor}));
    EXPECT_FALSE(object(kDoor)->selected);
}

TEST_F(PluginCommands, CancelledColourAndEmptyLastSelectionChangeNothing)
{
    loadSample();
    // The remembered wall and the selected door differ, so a cancelled command that remembered the
    // selection anyway would leave the door in the list.
    object(kSouthWall)->selected = true;
    plugin->rememberSelection();
    object(kSouthWall)->selected = false;
    object(kDoor)->selected = true;
    windows.color.reset();
    click(plugin->buttons().custom);
    EXPECT_EQ(windows.colorDialogs, 1);
    ASSERT_EQ(plugin->lastSelection(), std::vector<uint64_t>{kSouthWall});
    // Nothing was selected at the last colouring.
    object(kDoor)->selected = false;
    // Remembering with nothing selected replaces the old list with an empty one.
    plugin->rememberSelection();
    object(kDoor)->selected = true;
    ASSERT_TRUE(plugin->lastSelection().empty());
    click(plugin->buttons().lastSelection);
    // The call log was not cleared between the two clicks, so this covers the cancelled colour and
    // the empty last selection together. The door staying selected shows that an empty list does
    // not clear the selection.
    EXPECT_TRUE(calls({"assign_color", "select", "select_many", "invalidate"}).empty());
    EXPECT_TRUE(object(kDoor)->selected);
    EXPECT_FALSE(object(kDoor)->coloured);
}

// --- saving and opening -----------------------------------------------------------

TEST_F(PluginCommands, SaveOffersTheFormatsAndTheModelsName)
{
    // A name with two dots: only the last extension is dropped, so the dialog offers "Tower.v2"
    // and not "Tower".
    host::state().modelPath = L"C:\\models\\Tower.v2.ifc";
    topicTitled(L"Leak");
    click(plugin->buttons().save); // cancelled
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].fileName, L"Tower.v2");
    EXPECT_EQ(dialogs.requests[0].filter, fileDialogFilter(plugin->saveFormats()));
    EXPECT_EQ(dialogs.requests[0].filterIndex, 1);
    EXPECT_TRUE(fs::is_empty(temp.path()));
}

TEST_F(PluginCommands, SaveInEachFormatAndOpenAgain)
{
    // The format's extension is added unless the name already ends in it, in any case. A different
    // extension is kept and added to, so "other.txt" becomes "other.txt.rmk".
    const struct {
        const char* name;
        FileFormat format;
        std::wstring chosen, written;
    } cases[] = {
        {"own container, no extension", FileFormat::comments_2, L"plain", L"plain.rmk"},
        {"own container, its extension in capitals", FileFormat::comments_2, L"Upper.RMK", L"Upper.RMK"},
        {"own container, another extension", FileFormat::comments_2, L"other.txt", L"other.txt.rmk"},
        {"BCF 2.1", FileFormat::bcf_2_1, L"two.bcfzip", L"two.bcfzip"},
        {"BCF 1.0", FileFormat::bcf_1_0, L"one", L"one.bcfzip"},
    };
    for (const auto& c : cases) {
        // Starts each case with an empty document, so topics of the case before cannot get into
        // this one's file.
        plugin->openCommentFile(L"");
        topicTitled(L"Leak in the roof");
        topicTitled(L"Crack");
        plugin->setDataModified(true);
        PluginTestAccess::placingTooltip(*plugin) = true;
        const int entry = entryOf(c.format);
        ASSERT_GT(entry, 0) << c.name;
        saveAs(temp.file(c.chosen), entry);
        EXPECT_TRUE(fs::exists(temp.file(c.written))) << c.name;
        EXPECT_FALSE(plugin->isModified()) << c.name;
        EXPECT_TRUE(plugin->placingTooltip()) << c.name; // a finished save leaves label placing on
        EXPECT_EQ(problems(), std::vector<std::wstring>{}) << c.name;

        // Empties the document again before loading, so the titles read below can only come from
        // the file.
        plugin->openCommentFile(L"");
        dialogs.choices = {temp.file(c.written)};
        click(plugin->buttons().load);
        std::vector<std::wstring> read = titles();
        std::sort(read.begin(), read.end()); // archives keep topics in the order of their GUIDs
        EXPECT_EQ(read, (std::vector<std::wstring>{L"Crack", L"Leak in the roof"})) << c.name;
        EXPECT_EQ(plugin->documentName(), temp.file(c.written)) << c.name;
        EXPECT_FALSE(plugin->isModified()) << c.name;
        EXPECT_EQ(problems(), std::vector<std::wstring>{}) << c.name;
        ui.boxes.clear();
    }
    // Three own containers and two archives, nothing else left beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 5);
}

TEST_F(PluginCommands, OpenChoosesTheReaderByExtension)
{
    // One BCF archive and one own container, copied under other names.
    topicTitled(L"From a file");
    saveAs(temp.file(L"archive.bcfzip"), entryOf(FileFormat::bcf_2_1));
    saveAs(temp.file(L"own.rmk"), entryOf(FileFormat::comments_2));
    // The copies hold the same bytes under other names, so a difference in how they are read can
    // only come from the name. The last extension decides, in any case: ".bcf" is read as 2.1 even
    // after ".BcfZip", and ".bcfzip" as 1.0.
    fs::copy_file(temp.path() / L"archive.bcfzip", temp.path() / L"archive.BcfZip.bcf");
    fs::copy_file(temp.path() / L"archive.bcfzip", temp.path() / L"Mixed.BcFzIp");
    fs::copy_file(temp.path() / L"own.rmk", temp.path() / L"own.zip");
    // The model file itself is never written here; only its path matters, since the old comments
    // file is looked for beside it.
    host::state().modelPath = temp.file(L"house.ifc");
    writeBytes(host::state().modelPath + L".comments", oldCommentsFile(L"From the old file"));
    // Choosing a file of this extension reads the one beside the model instead. The bytes here are
    // no comments file, so reading them could not give the expected title, yet the chosen path
    // still becomes the document's name.
    writeBytes(temp.file(L"chosen.COMMENTS"), "never read");

    const struct {
        std::wstring chosen;
        std::optional<int32_t> bcfFormat; // empty: not read as BCF
        std::wstring title;
    } cases[] = {
        {L"Mixed.BcFzIp", FileFormat::bcf_1_0, L"From a file"},
        {L"archive.BcfZip.bcf", FileFormat::bcf_2_1, L"From a file"},
        {L"own.zip", std::nullopt, L"From a file"},
        {L"own.rmk", std::nullopt, L"From a file"},
        {L"chosen.COMMENTS", std::nullopt, L"From the old file"},
    };
    for (const auto& c : cases) {
        plugin->openCommentFile(L"");
        commands().imports.clear();
        dialogs.choices = {temp.file(c.chosen)};
        click(plugin->buttons().load);
        if (c.bcfFormat) {
            ASSERT_EQ(commands().imports.size(), 1u) << c.chosen;
            EXPECT_EQ(commands().imports[0].format, *c.bcfFormat) << c.chosen;
            EXPECT_EQ(commands().imports[0].path, temp.file(c.chosen));
        } else {
            // The own container and the old comments file must not pass through the BCF import at
            // all.
            EXPECT_TRUE(commands().imports.empty()) << c.chosen;
        }
        EXPECT_EQ(titles(), std::vector<std::wstring>{c.title}) << c.chosen;
        EXPECT_EQ(plugin->documentName(), temp.file(c.chosen));
        EXPECT_EQ(problems(), std::vector<std::wstring>{}) << c.chosen;
        ui.boxes.clear();
    }
}

TEST_F(PluginCommands, UnreadableFilesKeepTheOpenTopics)
{
    host::state().modelPath = temp.file(L"house.ifc"); // without a comments file beside it
    writeBytes(temp.file(L"junk.bcf"), "this is no zip archive");
    // Starts with the two letters a zip file starts with, so a look at the first bytes alone would
    // take it for an archive.
    writeBytes(temp.file(L"junk.rmk"), "PK but not really");
    writeBytes(temp.file(L"any.comments"), "");
    const struct {
        std::wstring chosen;
        std::wstring said;
    } cases[] = {
        {L"junk.bcf", L"message.NotBcfArchive|" + temp.file(L"junk.bcf")},
        {L"junk.rmk", L"message.LoadFileError|" + temp.file(L"junk.rmk")},
        {L"missing.bcfzip", L"message.NotBcfArchive|" + temp.file(L"missing.bcfzip")},
        {L"any.comments", L"message.OldCommentsFileUnreadable|" + temp.file(L"house.ifc.comments")},
    };
    plugin->openCommentFile(temp.file(L"open.rmk"));
    topicTitled(L"Still here");
    // The name is set to something other than a full path, so a failed load that took over the
    // chosen path, or cleared the name, would show.
    PluginTestAccess::documentName(*plugin) = L"open.rmk";
    // With unsaved changes, opening would first ask whether to go on, and that box would join the
    // one each case expects.
    plugin->setDataModified(false);
    for (const auto& c : cases) {
        ui.boxes.clear();
        dialogs.choices = {temp.file(c.chosen)};
        click(plugin->buttons().load);
        // All boxes are compared, not only the problems, so a failure must be told exactly once.
        EXPECT_EQ(shown(), std::vector<std::wstring>{c.said}) << c.chosen;
        EXPECT_EQ(titles(), std::vector<std::wstring>{L"Still here"}) << c.chosen;
        EXPECT_EQ(plugin->documentName(), L"open.rmk") << c.chosen;
    }

    // Without a model there is no old comments file to read.
    host::state().modelPath.clear();
    ui.boxes.clear();
    dialogs.choices = {temp.file(L"any.comments")};
    click(plugin->buttons().load);
    EXPECT_EQ(shown(), std::vector<std::wstring>{L"message.OldCommentsFileNeedsModel|"});
    EXPECT_EQ(titles(), std::vector<std::wstring>{L"Still here"});
}

TEST_F(PluginCommands, UnsavedChangesAreKeptUnlessTheUserAgrees)
{
    topicTitled(L"Unsaved");
    plugin->setDataModified(true);
    PluginTestAccess::placingTooltip(*plugin) = true;
    // No stops the command before the file dialog opens, and label placing goes on as if the
    // button had not been clicked.
    ui.answers = {IDNO};
    click(plugin->buttons().load);
    EXPECT_EQ(shown(), std::vector<std::wstring>{L"message.NeedSaveData|"});
    EXPECT_TRUE(dialogs.openRequests.empty());
    EXPECT_TRUE(plugin->placingTooltip());
    EXPECT_TRUE(plugin->isModified());

    // Yes, then a cancelled dialog: still nothing is lost.
    ui.answers = {IDYES};
    // After Yes the command is under way, so label placing ends even though the dialog is then
    // cancelled. The topics and their modified mark stay, because nothing is replaced until a file
    // has been chosen.
    click(plugin->buttons().load);
    ASSERT_EQ(dialogs.openRequests.size(), 1u);
    EXPECT_EQ(dialogs.openRequests[0].filter, w(englishTexts().at("load.filter2")));
    EXPECT_EQ(titles(), std::vector<std::wstring>{L"Unsaved"});
    EXPECT_TRUE(plugin->isModified());
    EXPECT_FALSE(plugin->placingTooltip());
}

TEST_F(PluginCommands, AZipWithoutOurContainerIsToldAndLeavesTheHostsMarksAlone)
{
    {
        // A zip file without our container in it.
        FileVLFWriter other(temp.file(L"empty.zip"), FileFormat::comments_2, L"", true);
        // The block closes the writer before the click, so the archive is complete when the plugin
        // opens it.
        ASSERT_TRUE(other.open(L"readme.txt") && other.write("hello", 5) && other.close());
    }
    host::state().calls.clear();
    dialogs.choices = {temp.file(L"empty.zip")};
    click(plugin->buttons().load);
    EXPECT_EQ(shown(), std::vector<std::wstring>{L"message.ReadFileError|remarkon\\comments.xml"});
    // A failed read must not tell the host that there is something to save.
    EXPECT_TRUE(calls({"need_save_vlf", "need_save_changes"}).empty());
    EXPECT_EQ(plugin->documentName(), L"");
    EXPECT_EQ(host::state().buttons.at(plugin->buttons().save).enabled, false);
}

TEST_F(PluginCommands, AFailedSaveKeepsThePreviousFile)
{
    topicTitled(L"Leak");
    writeBytes(temp.file(L"kept.bcfzip"), "previous archive");
    // A folder of the target's name lets the archive be written but makes the final replacement
    // fail.
    fs::create_directories(temp.path() / L"folder.rmk");

    // The export fails part-way.
    commands().failExport = true;
    saveAs(temp.file(L"kept.bcfzip"), entryOf(FileFormat::bcf_2_1));
    EXPECT_EQ(readBytes(temp.file(L"kept.bcfzip")), "previous archive");
    EXPECT_TRUE(plugin->isModified());

    // The archive is written but cannot take the target's place.
    plugin->setDataModified(false);
    // The modified mark was cleared just before, so finding it set afterwards shows that the
    // failed save itself sets it. The boxes were not cleared between the two saves, so the single
    // error also shows that the stopped export gave no box of its own.
    saveAs(temp.file(L"folder.rmk"), entryOf(FileFormat::comments_2));
    EXPECT_EQ(shown(), std::vector<std::wstring>{L"message.SaveError|"});
    EXPECT_TRUE(fs::is_directory(temp.path() / L"folder.rmk"));
    EXPECT_TRUE(plugin->isModified());

    // No half-written file is left anywhere.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 2);
}

TEST_F(PluginCommands, AFailedBcfExportGivesTheUserTheirViewBack)
{
    loadSample();
    // The user's view: the camera moved away from where the model opened.
    host::state().camera.viewPoint[0] += 7.5;
    // Taken after the camera was moved, so going back to the view the model opened with would not
    // pass for restoring the user's.
    const std::vector<uint8_t> userView = host::encodeViewState();

    // A topic kept as a picture and a view state: the export rebuilds its
    // view in the host, which changes the host's view.
    Topic* kept = plugin->document()->newTopic();
    kept->Title = L"Kept as a picture";
    plugin->document()->setSnapshot(kept, std::make_unique<vcl::MemoryStream>("png", 3));
    host::state().camera.viewPoint[1] += 3;
    // The topic gets a view with the camera moved 3 further, and the host is then put back to the
    // user's view. The two states differ, so an export that left the topic's view in place would
    // fail the last check.
    plugin->document()->setViewStateBytes(kept, std::make_unique<std::vector<uint8_t>>(host::encodeViewState()));
    ASSERT_TRUE(host::decodeViewState(userView.data(), userView.size()));
    // Once that view is rebuilt, the host fails, which stops the export.
    const auto rebuilt = std::make_shared<bool>(false);
    // The failure waits until a view has been set, because an earlier one would stop the export
    // while the host still showed the user's view and nothing needed restoring. The flag is
    // shared, so it stays valid for any copy of the hook.
    host::state().onCall = [rebuilt](const host::Call& call) {
        if (call.name == "set_view_state")
            *rebuilt = true;
        else if (*rebuilt && call.name == "get_childs")
            throw std::bad_alloc();
    };

    ui.answers = {IDNO}; // the model stays out of the archive
    saveAs(temp.file(L"failed.bcfzip"), entryOf(FileFormat::bcf_2_1));
    host::state().onCall = nullptr;
    EXPECT_TRUE(*rebuilt);
    EXPECT_EQ(problems(), (std::vector<std::wstring>{L"message.SaveWithIfcProject|", L"message.SaveError|"}));
    EXPECT_FALSE(fs::exists(temp.file(L"failed.bcfzip")));
    EXPECT_EQ(host::encodeViewState(), userView);
}

TEST_F(PluginCommands, ADocumentSharedByATopicAndItsCommentIsSavedOnce)
{
    writeBytes(temp.file(L"plan.pdf"), "%PDF plan");
    Topic* topic = topicTitled(L"Plan");
    Comment* comment = plugin->document()->newComment(topic);
    // Two spellings of one entry name: the zip layer finds either under the other.
    DocumentReference forTopic(L"Plan", L"plan.pdf", false, L"Documents\\plan.pdf");
    DocumentReference forComment(L"Plan again", L"Plan.pdf", false, L"documents/Plan.pdf");
    // Both references point at the same file on disk, so a second copy in the archive would be a
    // plain duplicate.
    forTopic.LocalPath = forComment.LocalPath = temp.file(L"plan.pdf");
    topic->DocumentReferences = {forTopic};
    comment->DocumentReferences = {forComment};
    for (const FileFormat format : {FileFormat(FileFormat::bcf_2_1), FileFormat(FileFormat::comments_2)}) {
        SCOPED_TRACE(format.code());
        const std::wstring path = temp.file(format.isComments2() ? L"shared.rmk" : L"shared.bcfzip");
        saveAs(path, entryOf(format));
        EXPECT_EQ(problems(), std::vector<std::wstring>{});
        int copies = 0;
        Zip_File zip(path);
        for (bool more = zip.first(); more; more = zip.next()) {
            // Folding gives capitals and forward slashes, so both spellings end in the same 18
            // characters. Only the end is compared, which leaves out any folder the format puts in
            // front.
            const std::wstring name = foldedEntryName(utf8ToWide(zip.currentName()));
            copies += name.size() >= 18 && name.compare(name.size() - 18, 18, L"DOCUMENTS/PLAN.PDF") == 0;
        }
        EXPECT_EQ(copies, 1);
        ui.boxes.clear();
    }
}

// The model asked into a BCF archive: one that is gone is a line of the
// export's one report, never a box in the middle of the write; one that a
// topic also names as its document is one entry, which the header names.
TEST_F(PluginCommands, TheModelInABcfExportIsOneEntryOrOneReportLine)
{
    loadSample();
    host::setChildren(plugin->allObjects(), {kSouthWall}); // the model's one project
    const std::wstring model = temp.file(L"house.ifc");
    Topic* topic = topicTitled(L"With the model");
    const struct {
        const char* name;
        bool modelThere;
        bool modelAsDocument;
    } cases[] = {
        {"model gone", false, false},
        {"model gone, named by a document", false, true},
        {"model there", true, false},
        {"model there, named by a document", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The model is removed and written again as the case asks, so the result does not depend
        // on the order of the cases.
        fs::remove(model);
        if (c.modelThere)
            writeBytes(model, "ISO-10303-21;");
        host::state().modelPath = model;
        topic->DocumentReferences.clear();
        if (c.modelAsDocument) {
            // The document has the model's own file name and points to the same file, so the model
            // and the document both ask for the entry "house.ifc".
            DocumentReference document(L"The model", L"house.ifc", false, L"house.ifc");
            document.LocalPath = model;
            topic->DocumentReferences = {document};
        }
        ui.boxes.clear();
        ui.answers = {IDYES}; // the model goes into the archive
        const std::wstring path = temp.file(L"with model.bcfzip");
        saveAs(path, entryOf(FileFormat::bcf_2_1));

        ASSERT_TRUE(fs::exists(path)) << "the archive is written either way";
        std::vector<std::wstring> boxes = problems();
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.front(), L"message.SaveWithIfcProject|");
        // The question about the model comes first in every case. Dropping it leaves only what the
        // export itself reported.
        boxes.erase(boxes.begin());
        int copies = 0;
        std::string markup;
        Zip_File zip(path);
        for (bool more = zip.first(); more; more = zip.next()) {
            const std::wstring name = foldedEntryName(utf8ToWide(zip.currentName()));
            // The whole name is compared, so the model counts only at the top of the archive,
            // outside any topic's folder.
            copies += name == L"HOUSE.IFC";
            if (name.size() > 10 && name.compare(name.size() - 10, 10, L"MARKUP.BCF") == 0) {
                markup.assign(zip.currentSize(), '\0');
                zip.read(&markup[0], static_cast<int32_t>(markup.size()));
            }
        }
        if (c.modelThere) {
            EXPECT_EQ(boxes, std::vector<std::wstring>{});
            EXPECT_EQ(copies, 1);
            EXPECT_NE(markup.find("<Reference>house.ifc</Reference>"), std::string::npos) << markup;
        } else {
            ASSERT_EQ(boxes.size(), 1u) << "one report, no box of its own";
            // The missing file is named inside the one report, so its message is searched for
            // within the text and not as a box of its own.
            EXPECT_EQ(boxes[0].rfind(L"message.Save.Problems|", 0), 0u) << wideToUtf8(boxes[0]);
            EXPECT_NE(boxes[0].find(L"message.Import.MissingFiles"), std::wstring::npos) << wideToUtf8(boxes[0]);
            EXPECT_EQ(copies, 0);
            // A model that could not be added must not be named in the header either, or the
            // archive would point to an entry it does not hold.
            EXPECT_EQ(markup.find("<Reference>"), std::string::npos) << markup;
        }
    }
}

// --- the user --------------------------------------------------------------------------

// The question whether the model goes into the archive lets messages in: the
// host may unload the plugin there, or another document may take the open
// one's place. Nothing freed is written; the archive holds the document open
// after the question, and none when the plugin is gone.
TEST_F(PluginCommands, ABcfExportWritesTheDocumentOpenAfterTheModelQuestion)
{
    testing_controls::PoisonedHeap poisoned;
    const struct {
        const char* name;
        bool unload;
    } cases[] = {{"the plugin unloaded", true}, {"another document opened", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves the plugin unloaded, so the second has to load it again.
        if (!loaded)
            load(true);
        loadSample();
        topicTitled(L"Typed before the save");
        host::state().modelPath = temp.file(L"house.ifc");
        writeBytes(host::state().modelPath, "ISO-10303-21;");
        ui.boxes.clear();
        ui.answers = {IDNO};
        ui.whileShown = [&] {
            ui.whileShown = nullptr;
            if (c.unload) {
                plugin->on_plugin_unload();
                // The unload is called directly on the plugin, so the fixture's own flag has to be
                // set by hand to match.
                loaded = false;
                return;
            }
            plugin->openCommentFile(std::wstring());
            topicTitled(L"Opened during the question");
        };
        // Each case has its own target, so the check that no file exists cannot be misled by the
        // archive of the other case.
        const std::wstring path = temp.file(std::string(c.name) == "another document opened" ? L"other.bcfzip"
                                                                                              : L"gone.bcfzip");
        saveAs(path, entryOf(FileFormat::bcf_2_1));

        ASSERT_FALSE(ui.boxes.empty());
        EXPECT_EQ(ui.boxes.front().text, L"message.SaveWithIfcProject|");
        EXPECT_EQ(fs::exists(path), !c.unload);
        if (c.unload)
            continue;
        // The contents of all entries are joined, so the old title would be found wherever in the
        // archive it had been written.
        std::string markups;
        Zip_File zip(path);
        for (bool more = zip.first(); more; more = zip.next()) {
            std::string entry(zip.currentSize(), '\0');
            if (!entry.empty())
                zip.read(&entry[0], static_cast<int32_t>(entry.size()));
            markups += entry;
        }
        EXPECT_NE(markups.find("Opened during the question"), std::string::npos);
        EXPECT_EQ(markups.find("Typed before the save"), std::string::npos);
    }
}

TEST_F(PluginCommands, TheUserDialogSetsNameAndEditRightsOnlyOnOk)
{
    const User before = plugin->currentUser();
    // The dialog stores its settings while it is open, whatever button then closes it. The
    // cancelled round therefore has a new name on disk and a changed flag, and the plugin must
    // take up neither.
    windows.whileUserDialog = [&] {
        Stored<UserSettings> settings(plugin->userConfigPath());
        settings.UserType = UserSettings::customName;
        settings.CustomUser = L"Zoë Builder";
    };
    windows.userEditEverything = true;

    windows.userResult = 2; // cancelled: what the dialog stored is not taken up
    click(plugin->buttons().user);
    EXPECT_EQ(plugin->currentUser().name, before.name);
    EXPECT_FALSE(plugin->currentUser().editEverything);

    windows.userResult = 1;
    // The single refresh expected below counts both clicks, so it also shows that the cancelled
    // dialog asked for none.
    windows.exists = true;
    click(plugin->buttons().user);
    EXPECT_EQ(windows.userDialogStartedWith, false);
    EXPECT_EQ(plugin->currentUser().name, L"Zoë Builder");
    EXPECT_TRUE(plugin->currentUser().editEverything);
    EXPECT_EQ(windows.asked, std::vector<std::string>{"refresh"});

    // The dialog starts from the flag the plugin holds.
    windows.userResult = 2;
    // The previous OK left the flag on, and the next dialog must start with it.
    click(plugin->buttons().user);
    EXPECT_EQ(windows.userDialogStartedWith, true);
}

TEST_F(PluginCommands, CancelledUserAndColourDialogsChangeNothing)
{
    // The plugin's own dialogs, each closed with Cancel.
    setWindowService(nullptr);
    // Closes whatever form is active at that moment and does nothing if the active window is not
    // one of the library's forms.
    const auto cancel = [] {
        if (auto* form = dynamic_cast<vcl::TForm*>(vcl::TWinControl::fromHandle(GetActiveWindow())))
            form->ModalResult = vcl::mrCancel;
    };
    const User before = plugin->currentUser();
    // The step has to be queued before the click, because the click does not return until the
    // dialog is closed.
    testing_controls::runInLoop({cancel});
    click(plugin->buttons().user);
    // The fake would pick this colour at once, so a colouring call in the log would also reveal
    // that the click went to the fake and not to the real form.
    windows.color = 0xFF;
    testing_controls::runInLoop({cancel});
    click(plugin->buttons().custom);
    // The real service has to destroy its form before the fake returns, since the fake's version
    // of this call does nothing.
    windowService().destroyColorForm();
    setWindowService(&windows);
    EXPECT_EQ(plugin->currentUser().name, before.name);
    EXPECT_TRUE(calls({"assign_color"}).empty());
}

// --- the issue server ------------------------------------------------------------------

TEST_F(PluginCommands, IssueServerCommandsWriteTheCommandFile)
{
    // An id of 0 would mean the button was never made, and the clicks below would then test
    // nothing.
    ASSERT_NE(plugin->buttons().loadBimcollab, 0);
    click(plugin->buttons().loadBimcollab);
    EXPECT_EQ(readBytes(commandFile), "import");
    EXPECT_EQ(sentToIssueServer(), 1u);

    Topic* topic = topicTitled(L"To the server");
    host::state().sentMessages.clear();
    click(plugin->buttons().saveBimcollab);
    // Only the first line is compared; what follows the command word is left open here.
    EXPECT_EQ(readBytes(commandFile).substr(0, 7), "export\n");
    EXPECT_EQ(sentToIssueServer(), 1u);

    const std::wstring tmp = plugin->dataFolder() + L"BCF_tmp.bcf";
    // The cases build on each other: the second makes the topic current again and takes its id
    // away, the third only gives an id back.
    const struct {
        const char* name;
        std::function<void()> prepare;
        std::vector<std::wstring> said;
        bool sent;
    } cases[] = {
        {"no current topic", [&] { plugin->setCurrentTopic(nullptr); },
         {L"message.BIMcollab.NoTopicSelected|"}, false},
        {"no guid", [&] { plugin->setCurrentTopic(topic); topic->Guid.clear(); },
         {L"message.MissingTopicGuid|"}, false},
        {"a topic", [&] { topic->Guid = L"3f2a-guid"; }, {}, true},
    };
    for (const auto& c : cases) {
        c.prepare();
        // An old archive and a marked command file are put in place before each click. A refused
        // update must delete the first, so that it cannot be sent later, and leave the second as
        // it is.
        writeBytes(tmp, "old temporary archive");
        writeBytes(commandFile, "untouched");
        ui.boxes.clear();
        host::state().sentMessages.clear();
        click(plugin->buttons().updateBimcollab);
        EXPECT_EQ(shown(), c.said) << c.name;
        EXPECT_EQ(sentToIssueServer(), c.sent ? 1u : 0u) << c.name;
        if (c.sent) {
            EXPECT_EQ(readBytes(commandFile).substr(0, 7), "update\n") << c.name;
            EXPECT_TRUE(fs::exists(tmp)); // the fresh archive
        } else {
            EXPECT_EQ(readBytes(commandFile), "untouched") << c.name;
            EXPECT_FALSE(fs::exists(tmp)) << c.name; // removed before the check
        }
    }
    // These archives lie in the plugin's data folder, which neither the temporary folder nor the
    // kept files cover, so the test removes them itself.
    fs::remove(tmp);
    fs::remove(plugin->dataFolder() + L"BCF_tmp" + PluginTestAccess::issueServerExtension(*plugin));
}
