// The value list editor and the settings menu of the topics window, the user
// dialog and the colour form with its custom colours file.
#include "Control_fixture.h"
#include "Modal_steps.h"
#include "Plugin_fixture.h"
#include "Png_fixture.h"
#include "Scripted_file_dialog.h"
#include "Temp_folder.h"
#include "Xlsx_reader.h"
#include "Scripted_ui.h"
#include "Window_controls.h"

#include "controls/Ks_common_grid.h"
#include "controls/Ks_custom_button.h"
#include "controls/Ks_line_edit.h"
#include "gui/Forms.h"
#include "gui/dialogs/Gui_color.h"
#include "gui/dialogs/Gui_edit_lists.h"
#include "gui/window/Gui_topics.h"
#include "gui/dialogs/Gui_user.h"
#include "plugin/Window_service.h"
#include "model/Comments.h"
#include "model/Defaultconfig.h"
#include "platform/dx/Dx_color_dialog.h"
#include "platform/dx/Dx_controls.h"
#include "platform/dx/Dx_pack.h"
#include "platform/png/Png_image.h"
#include "platform/vcl/Actions.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Std_controls.h"
#include "platform/vcl/Std_ctrls.h"

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <optional>

namespace {

namespace fs = std::filesystem;
using testing_controls::pumpMessages;
using testing_controls::runInLoop;

// Binary mode keeps the line ends as they are in the file. A file that can't be opened gives an
// empty string, so tests that care about its existence ask for that separately.
std::string fileBytes(const std::wstring& path)
{
    std::ifstream in(fs::path(path), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An existing file is cut to nothing first, so no older bytes stay behind the new ones.
void writeBytes(const std::wstring& path, const std::string& bytes)
{
    std::ofstream out(fs::path(path), std::ios::binary);
    out << bytes;
}

// The modal form in front now, as its class.
template <class Form>
Form* activeForm()
{
    // The cast gives null when a form of another class is in front, which is why the callers
    // assert before they use the result.
    return dynamic_cast<Form*>(vcl::TWinControl::fromHandle(GetActiveWindow()));
}

// The message is sent, not posted, so the click has been handled when this returns.
void clickButton(vcl::TButton* button) { SendMessageW(button->Handle(), BM_CLICK, 0, 0); }

} // namespace

// ---- The list without the window

TEST(ValueListCommands, SequencesGiveTheirItemsAndCarryTheDefaultByName)
{
    using Step = std::function<void(ValueList&)>;
    // The steps run in order on one list and may check it on the way. The expected items and
    // default are compared after the last step.
    struct Case {
        const char* name;
        std::vector<std::wstring> items;
        int defaultIndex;
        std::vector<Step> steps;
        std::vector<std::wstring> expected;
        int expectedDefault;
    };
    // In the second case "S" and "S 1" are taken, so adding after row 0 gives "S 2" at 1 and the
    // next add "S 3" at 3. In the case that follows the default, B goes from 1 to 2 when S is put
    // in front, back to 1 when moved up, keeps 1 when renamed, and drops to 0 when S is removed.
    // Removing the item itself leaves -1.
    const Case cases[] = {
        {"an empty list gets the item text", {}, -1, {[](ValueList& l) { EXPECT_EQ(l.add(-1, L"S"), 0); }}, {L"S"}, -1},
        {"free numbers after the current row",
         {L"S", L"S 1"},
         -1,
         {[](ValueList& l) { EXPECT_EQ(l.add(0, L"S"), 1); }, [](ValueList& l) { EXPECT_EQ(l.add(2, L"S"), 3); }},
         {L"S", L"S 2", L"S 1", L"S 3"},
         -1},
        {"the last item stays",
         {L"A", L"B"},
         0,
         {[](ValueList& l) { EXPECT_TRUE(l.remove(0)); }, [](ValueList& l) { EXPECT_FALSE(l.remove(0)); }},
         {L"B"},
         -1},
        {"moves stop at the ends",
         {L"A", L"B", L"C"},
         -1,
         {[](ValueList& l) { EXPECT_FALSE(l.moveUp(0)); }, [](ValueList& l) { EXPECT_FALSE(l.moveDown(2)); },
          [](ValueList& l) { EXPECT_TRUE(l.moveDown(0)); }, [](ValueList& l) { EXPECT_TRUE(l.moveUp(2)); }},
         {L"B", L"C", L"A"},
         -1},
        {"the default follows its item through add, move, rename and remove",
         {L"A", L"B", L"C"},
         1,
         {[](ValueList& l) { l.add(-1, L"S"); }, [](ValueList& l) { EXPECT_EQ(l.defaultIndex, 2); },
          [](ValueList& l) { l.moveUp(2); }, [](ValueList& l) { EXPECT_EQ(l.defaultIndex, 1); },
          [](ValueList& l) { EXPECT_EQ(l.rename(1, L" Bee "), ValueList::Rename::Done); },
          [](ValueList& l) { EXPECT_EQ(l.defaultIndex, 1); }, [](ValueList& l) { l.remove(0); },
          [](ValueList& l) { EXPECT_EQ(l.defaultIndex, 0); }, [](ValueList& l) { l.remove(0); }},
         {L"A", L"C"},
         -1},
        {"names are trimmed, unique ignoring case, and may change their own case",
         {L"Open", L"Closed"},
         -1,
         {[](ValueList& l) { EXPECT_EQ(l.rename(1, L"oPEN"), ValueList::Rename::NotUnique); },
          [](ValueList& l) { EXPECT_EQ(l.rename(1, L" \t "), ValueList::Rename::Empty); },
          [](ValueList& l) { EXPECT_EQ(l.rename(0, L"OPEN"), ValueList::Rename::Done); },
          [](ValueList& l) { EXPECT_EQ(l.rename(1, L"\tDone  "), ValueList::Rename::Done); }},
         {L"OPEN", L"Done"},
         -1},
        {"the check box sets and clears the only default",
         {L"A", L"B"},
         -1,
         {[](ValueList& l) { l.toggleDefault(0); }, [](ValueList& l) { l.toggleDefault(1); },
          [](ValueList& l) { EXPECT_EQ(l.defaultIndex, 1); }, [](ValueList& l) { l.toggleDefault(1); }},
         {L"A", L"B"},
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ValueList list;
        list.items = c.items;
        list.defaultIndex = c.defaultIndex;
        // A failed check inside a step doesn't stop the steps after it; the trace above tells
        // which case it belongs to.
        for (const Step& step : c.steps)
            step(list);
        EXPECT_EQ(list.items, c.expected);
        EXPECT_EQ(list.defaultIndex, c.expectedDefault);
    }
}

TEST(ValueListCommands, AnyDifferenceOrderIncludedIsAChange)
{
    const std::vector<std::wstring> before{L"A", L"B", L"C"};
    ValueList same;
    same.items = before;
    // The default is given as an index here, and 0 stands for A in both lists.
    same.defaultIndex = 0;
    EXPECT_FALSE(valueListChanged(before, 0, same));
    ValueList swapped = same;
    std::swap(swapped.items[1], swapped.items[2]); // the default keeps its place
    EXPECT_TRUE(valueListChanged(before, 0, swapped));
    ValueList noDefault = same;
    // The items are equal this time, so the lost default alone has to count as a change.
    noDefault.defaultIndex = -1;
    EXPECT_TRUE(valueListChanged(before, 0, noDefault));
}

// ---- The topics window's dialogs

class ListsUserColour : public LoadedPluginTest {
protected:
    // Done once for the whole group of tests, not before each one.
    static void SetUpTestSuite() { dx::initialize(); }

    // Prepares a plugin attached to a visible host window. The order matters: texts first, then
    // the load, then the folder, and last the removal of files left from earlier runs.
    void SetUp() override
    {
        LoadedPluginTest::SetUp();
        // The window has a known place and size and is the owner the user dialog is expected to
        // have.
        hostWindow = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 1200, 800,
                                     nullptr, nullptr, nullptr, nullptr);
        // The texts are in place before the load; the colour dialog test below reloads the plugin
        // after it changes some.
        auto& texts = host::state().texts;
        texts["caption.edit_topic_statuses"] = L"Statuses";
        texts["text.status"] = L"S";
        texts["message.EmptyNameError"] = L"empty";
        texts["message.UniqueNameError"] = L"taken";
        texts["frm_user"] = L"User";
        texts["rbtn_custom"] = L"Custom";
        plugin->on_plugin_load(kHandle, 0, hostWindow);
        // The flag has to match the calls made. The last test clears it after it has unloaded the
        // plugin itself.
        loaded = true;
        // Some tests write into this folder before the plugin does, so it must exist.
        fs::create_directories(plugin->dataFolder());
        // Set as default and the user dialog write the plugin's own files.
        for (const std::wstring& name : {plugin->userConfigPath(), plugin->dataFolder() + L"CustomColors.dat",
                                         plugin->recentExtensionsPath(), plugin->commandFilePath(),
                                         plugin->defaultConfigPath()})
            keep(name);
    }

    void TearDown() override
    {
        // The base goes first because the plugin can still write files when it is unloaded;
        // putting the old ones back earlier would let it overwrite them.
        LoadedPluginTest::TearDown();
        DestroyWindow(hostWindow);
        // A file that existed gets its bytes back, and one that did not is deleted if the test
        // made it. The error code keeps the removal from throwing during clean-up.
        for (const auto& saved : savedFiles) {
            std::error_code ignored;
            if (saved.second)
                writeBytes(saved.first, *saved.second);
            else
                fs::remove(saved.first, ignored);
        }
    }

    // Puts the file back as it was when the test ends.
    void keep(const std::wstring& path)
    {
        // The optional tells a missing file from an empty one: the first is to be removed again,
        // the second to be written back with no bytes.
        std::optional<std::string> bytes;
        if (fs::exists(path))
            bytes = fileBytes(path);
        savedFiles.emplace_back(path, bytes);
        std::error_code ignored;
        // With its bytes saved, the file is deleted, so every test of this group starts without
        // it.
        fs::remove(path, ignored);
    }

    // Opens the topics window and lets its queued messages run, so the caller gets a window that
    // is ready for clicks.
    Tfrm_topics& window()
    {
        showTopicsWindow(*plugin, nullptr, false);
        pumpMessages();
        return *_frm_topics;
    }

    // Opens the settings menu by its button, as the person opens it.
    static void openSettings(Tfrm_topics& topics)
    {
        // Throwing ends the test here; a mere EXPECT would let it go on without an open menu.
        if (!window_controls::openMenu(topics, L"buttonSettings", L"popupSettings"))
            throw std::runtime_error("the settings button opens no menu");
    }

    // Clicks the settings named in `path` where the open settings menu shows
    // them.
    static void chooseSetting(Tfrm_topics& topics, std::initializer_list<std::wstring> path)
    {
        auto& menu = *window_controls::named<TdxBarCustomPopupMenu>(topics, L"popupSettings");
        // The path must not be empty, since its first name is used for the failure text.
        EXPECT_TRUE(window_controls::chooseInMenu(topics, menu, path)) << wideToUtf8(*path.begin());
    }

    // Refers to the plugin's own document, so a change made through it is what the dialogs will
    // see.
    CommentFile& document() { return *plugin->document(); }

    // The times the host was told that the document changed.
    static size_t changesReported() { return host::callNames({"need_save_vlf", "need_save_changes"}).size(); }

    HWND hostWindow = nullptr;
    // Keeps the message boxes shown during the test, so a test can check their number and texts.
    ScriptedUi ui;
    std::vector<std::pair<std::wstring, std::optional<std::string>>> savedFiles;
};

TEST_F(ListsUserColour, LabelsListHidesTheDefaultColumnAndCancelKeepsTheDocument)
{
    Tfrm_topics& topics = window();
    // The labels are list 4; the tests below use 0 for the statuses and 1 for the types.
    document().valueLists[4] = {L"Architecture", L"Structure"};
    bool hidden = false, statusShown = true;
    openSettings(topics);
    // The step is handed over before the menu item is chosen, because the dialog opened by that
    // choice holds the test until it closes. The step then runs inside the dialog's loop.
    runInLoop({[&] {
        auto* dialog = activeForm<Tfrm_edit_lists>();
        ASSERT_NE(dialog, nullptr);
        hidden = dialog->grid->getColHidden(2);
        // The dialog's list is emptied on purpose. The document must still have both labels after
        // Cancel, which shows that the dialog works on its own copy.
        dialog->list.items.clear();
        clickButton(dialog->buttonCancel);
    }});
    chooseSetting(topics, {L"buttonEditLabelList"});
    openSettings(topics);
    runInLoop({[&] {
        auto* dialog = activeForm<Tfrm_edit_lists>();
        ASSERT_NE(dialog, nullptr);
        statusShown = !dialog->grid->getColHidden(2);
        EXPECT_EQ(dialog->Caption(), L"Statuses");
        clickButton(dialog->buttonCancel);
    }});
    chooseSetting(topics, {L"buttonEditStatusList"});
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(statusShown);
    EXPECT_EQ(document().valueLists[4], (std::vector<std::wstring>{L"Architecture", L"Structure"}));
}

TEST_F(ListsUserColour, EditingTheStatusListKeepsTheFocusOnErrorsAndReachesTheDocumentOnOk)
{
    Tfrm_topics& topics = window();
    document().valueLists[0] = {L"Open", L"Closed"};
    // The document keeps the default by name, while the dialog's list keeps it by index.
    document().defaults[0] = L"Open";
    document().newTopic(); // the host hears of changes only with topics
    // Taken after the topic was added, so a report caused by that is not counted as the dialog's.
    const size_t reported = changesReported();
    // Shared by the steps below; it is good only while the dialog is open and is set again for the
    // second one.
    Tfrm_edit_lists* dialog = nullptr;
    // Opens the cell editor on a row's name, puts the text in and presses Enter. Modified is set
    // by hand so that the text counts as the user's.
    const auto typeName = [&](int row, const std::wstring& text) {
        dialog->grid->setCol(1);
        dialog->grid->setRow(row);
        dialog->grid->SetFocus();
        pumpMessages();
        dialog->grid->showEditor(1, row);
        pumpMessages();
        dialog->editor->setText(text);
        dialog->editor->setModified(true);
        testing_controls::pressKey(dialog->editor, VK_RETURN);
    };
    openSettings(topics);
    // Each Enter is judged in the step after it, when the message box and the focus changes it
    // caused have had their turn in the loop.
    runInLoop({
        [&] {
            dialog = activeForm<Tfrm_edit_lists>();
            ASSERT_NE(dialog, nullptr);
            // Row 2 holds the second item, Closed. The new name without its blanks equals Open but
            // for the case, so it must be refused.
            typeName(2, L"  open ");
        },
        [&] {
            // Refused: the box was shown and the editor keeps the focus and its row.
            ASSERT_EQ(ui.boxes.size(), 1u);
            EXPECT_EQ(ui.boxes[0].text, L"taken");
            EXPECT_EQ(GetFocus(), dialog->editor->Handle());
            EXPECT_FALSE(dialog->buttonOk->Default) << "Enter belongs to the editor";
            // The editor is still open on the same row, so the next attempt just replaces its
            // text. An empty name is refused with a message of its own.
            dialog->editor->setText(L"");
            dialog->editor->setModified(true);
            testing_controls::pressKey(dialog->editor, VK_RETURN);
        },
        [&] {
            ASSERT_EQ(ui.boxes.size(), 2u);
            EXPECT_EQ(ui.boxes[1].text, L"empty");
            EXPECT_EQ(GetFocus(), dialog->editor->Handle());
            // The blanks around the name must be gone in the list.
            dialog->editor->setText(L" Done ");
            dialog->editor->setModified(true);
            testing_controls::pressKey(dialog->editor, VK_RETURN);
        },
        [&] {
            EXPECT_EQ(dialog->list.items, (std::vector<std::wstring>{L"Open", L"Done"}));
            // With the name accepted and the editor done, Enter belongs to the OK button again.
            EXPECT_TRUE(dialog->buttonOk->Default);
            // Insert adds "S" after the current row; Ctrl+Up moves it up.
            dialog->grid->SetFocus();
            pumpMessages();
            // Row 1 is Open, so the new item goes between it and Done.
            dialog->grid->setRow(1);
            testing_controls::pressKey(dialog->grid, VK_INSERT);
            EXPECT_EQ(dialog->list.items, (std::vector<std::wstring>{L"Open", L"S", L"Done"}));
            {
                testing_controls::HeldKeys ctrl({VK_CONTROL});
                // The new item is the current row now; moving it up puts it before Open, whose
                // index thereby changes from 0 to 1.
                testing_controls::pressKey(dialog->grid, VK_UP);
            }
            EXPECT_EQ(dialog->list.items, (std::vector<std::wstring>{L"S", L"Open", L"Done"}));
            EXPECT_EQ(dialog->list.defaultIndex, 1) << "the default follows Open";
            // Set as default reaches the configuration, not the document.
            dialog->itemSetAsDefault->Click();
            std::vector<std::wstring> configured;
            // The configuration is read while the dialog is still open, so Set as default must
            // take effect without waiting for OK.
            plugin->defaultConfig().getList(0, configured);
            EXPECT_EQ(configured, dialog->list.items);
            EXPECT_EQ(plugin->defaultConfig().getDefault(0), L"Open");
            // Until OK is clicked the document has its old two items, whatever was done in the
            // dialog.
            EXPECT_EQ(document().valueLists[0], (std::vector<std::wstring>{L"Open", L"Closed"}));
            clickButton(dialog->buttonOk);
        },
    });
    chooseSetting(topics, {L"buttonEditStatusList"});
    EXPECT_EQ(document().valueLists[0], (std::vector<std::wstring>{L"S", L"Open", L"Done"}));
    EXPECT_EQ(document().defaults[0], L"Open");
    // All the edits together give one report to the host, and Set as default adds none.
    EXPECT_EQ(changesReported(), reported + 1);
    // SetUp removed this file, so its presence shows that it was written in this test.
    EXPECT_TRUE(fs::exists(plugin->recentExtensionsPath()));

    // Reset brings the built-in list into the dialog and configuration; the
    // document keeps its list on Cancel.
    openSettings(topics);
    runInLoop({[&] {
        dialog = activeForm<Tfrm_edit_lists>();
        ASSERT_NE(dialog, nullptr);
        dialog->itemResetDefault->Click();
        // The built-in list is not spelled out here; the dialog has to show whatever the
        // configuration holds after the reset.
        std::vector<std::wstring> builtIn;
        plugin->defaultConfig().getList(0, builtIn);
        EXPECT_EQ(dialog->list.items, builtIn);
        // Set as default had stored these three items, so a different list proves that the reset
        // replaced them.
        EXPECT_NE(builtIn, (std::vector<std::wstring>{L"S", L"Open", L"Done"}));
        clickButton(dialog->buttonCancel);
    }});
    chooseSetting(topics, {L"buttonEditStatusList"});
    EXPECT_EQ(document().valueLists[0], (std::vector<std::wstring>{L"S", L"Open", L"Done"}));
}

TEST_F(ListsUserColour, OkReportsAReorderButNotAnUnchangedList)
{
    Tfrm_topics& topics = window();
    document().valueLists[1] = {L"A", L"B", L"C"};
    // The default is the first item, which the move below doesn't touch, so the new order is the
    // sole difference.
    document().defaults[1] = L"A";
    document().newTopic();
    // The edit is made in the open dialog before OK; reported tells whether the host and the
    // recent extensions file should notice.
    struct Case {
        const char* name;
        std::function<void(Tfrm_edit_lists&)> edit;
        bool reported;
    };
    const Case cases[] = {
        {"unchanged", [](Tfrm_edit_lists&) {}, false},
        {"two other items swapped",
         [](Tfrm_edit_lists& d) {
             // Row 2 is B, and moving it down turns A, B, C into A, C, B.
             d.grid->setRow(2);
             d.actionMoveDown->Execute();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t reported = changesReported();
        std::error_code ignored;
        // Removed before each case, so that its existence afterwards speaks for this OK alone.
        fs::remove(plugin->recentExtensionsPath(), ignored);
        openSettings(topics);
        runInLoop({[&] {
            auto* dialog = activeForm<Tfrm_edit_lists>();
            ASSERT_NE(dialog, nullptr);
            c.edit(*dialog);
            clickButton(dialog->buttonOk);
        }});
        chooseSetting(topics, {L"buttonEditTypeList"});
        // The unchanged list must add no report, although OK was clicked.
        EXPECT_EQ(changesReported(), reported + (c.reported ? 1 : 0));
        EXPECT_EQ(fs::exists(plugin->recentExtensionsPath()), c.reported);
    }
    // The result of the second case; the first left the list as it was.
    EXPECT_EQ(document().valueLists[1], (std::vector<std::wstring>{L"A", L"C", L"B"}));
    EXPECT_EQ(document().defaults[1], L"A");
}

TEST_F(ListsUserColour, ExtensionsRequestWritesTheCommandFileAndTellsTheSibling)
{
    // The menu offers the request where the sibling is, to the 64-bit plugin.
    host::state().plugins[L"syncora.dll"].state = 2;
    // The path is set before the window and its menu are opened, since the offer depends on it.
    plugin->modulePath = L"C:\\Program Files\\Vistrel\\plugins_x64\\remarkon.dll";
    Tfrm_topics& topics = window();
    // The old text is longer than the new one. If the file were not cut, the rest of it would
    // follow the word checked below.
    writeBytes(plugin->commandFilePath(), "an older and much longer command");
    // Messages sent during the load and by opening the window are dropped, so the count of one
    // belongs to the command.
    host::state().sentMessages.clear();
    openSettings(topics);
    chooseSetting(topics, {L"buttonImportFromBimCollab"});
    EXPECT_EQ(fileBytes(plugin->commandFilePath()), "extensions");
    ASSERT_EQ(host::state().sentMessages.size(), 1u);
    EXPECT_EQ(host::state().sentMessages[0].first, L"syncora.dll");
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(ListsUserColour, ResetExtensionsDeletesTheRecentFileAndResetsTheConfiguration)
{
    Tfrm_topics& topics = window();
    writeBytes(plugin->recentExtensionsPath(), "recent");
    // A list that differs from the built-in one has to be there first, or the reset would have
    // nothing to show.
    plugin->defaultConfig().setList(4, {L"Mine"});
    // The menu never shows the item: its click is the only way to it.
    window_controls::menuItem(topics, L"buttonResetExtensions")->Click();
    EXPECT_FALSE(fs::exists(plugin->recentExtensionsPath()));
    std::vector<std::wstring> labels;
    plugin->defaultConfig().getList(4, labels);
    // The test asks just that the own label is gone, not which labels come instead.
    EXPECT_NE(labels, std::vector<std::wstring>{L"Mine"});
}

TEST_F(ListsUserColour, ExcelExportTakesTheQualityChosenInTheMenuAtThatMoment)
{
    Tfrm_topics& topics = window();
    Topic* topic = document().newTopic();
    // A snapshot of known size, 1000 by 500, lets the stored width tell whether the picture was
    // shrunk.
    document().setSnapshot(topic, std::make_unique<vcl::MemoryStream>(makePng(1000, 500)));
    // The topic was added to the document directly, so the window has to reload its list before
    // the topic can be selected.
    topics.refreshTopics(false);
    ASSERT_TRUE(topics.selectTopic(topic));
    // A disabled button would ignore the clicks below, and the failure would then be harder to
    // understand.
    ASSERT_TRUE(topics.comments().exportButton()->Enabled());
    ScriptedFileDialog files;
    TempFolder temp;
    // Picks a quality, exports to a file and returns the width of the first picture in it, or 0
    // when there is none or it can't be read.
    const auto exportWith = [&](const wchar_t* quality, const std::wstring& name) {
        openSettings(topics);
        chooseSetting(topics, {L"buttonImagesQualityExcel", quality});
        // The answer is prepared before the click, because the file dialog asks for it while the
        // click is being handled.
        files.choices.push_back(temp.file(name));
        // A click on the export button, as the mouse gives it to its parent.
        KS_custom_button* button = topics.comments().exportButton();
        const LPARAM at = MAKELPARAM(button->Left() + 4, button->Top() + 4);
        SendMessageW(button->Parent()->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(button->Parent()->Handle(), WM_LBUTTONUP, 0, at);
        // The book is opened only after the queued messages have run, in case part of the export
        // waits there.
        pumpMessages();
        XlsxFile book(temp.file(name));
        EXPECT_TRUE(book.isOpen());
        if (book.media.empty())
            return 0;
        const std::string bytes = book.entry(book.media[0]);
        const auto stored = png::PngImage::fromBytes(bytes.data(), bytes.size());
        return stored ? stored->width() : 0;
    };
    // Low shrinks the snapshot to its place in the sheet, High keeps it.
    EXPECT_EQ(exportWith(L"buttonImagesLowQualityExcel", L"low.xlsx"), 234);
    // The second export uses the same window and topic, so a quality remembered from the first one
    // would give 234 again.
    EXPECT_EQ(exportWith(L"buttonImagesHighQualityExcel", L"high.xlsx"), 1000);
}

// ---- The user dialog

namespace {

// Fixed names take the place of those of the machine, so the captions and stored names below are
// the same wherever the test runs.
SystemNames officeNames()
{
    SystemNames names;
    names.login = L"jan";
    names.computer = L"DESK7";
    names.netBiosName = L"DESK7";
    names.dnsDomain = L"firma.pl";
    return names;
}

// Swaps the source of the system names for as long as the object lives. The destructor puts the
// former one back even when a failed ASSERT leaves the test early.
class InjectedNames {
public:
    InjectedNames() : m_previous(setSystemNamesSource(&officeNames)) {}
    ~InjectedNames() { setSystemNamesSource(m_previous); }

private:
    SystemNamesSource m_previous;
};

} // namespace

TEST_F(ListsUserColour, UserDialogShowsTheNamesAndStoresTheChoice)
{
    InjectedNames names;
    // One row for each radio button. The stored numbers don't follow the order of the rows: the
    // domain is 3 and the custom name 2.
    struct Case {
        const char* name;
        std::function<vcl::TRadioButton*(Tfrm_user&)> radio;
        const wchar_t* typed;
        int32_t storedType;
        const wchar_t* userName;
    };
    const Case cases[] = {
        {"windows", [](Tfrm_user& d) { return d.rbtn_windows; }, L"", 0, L"jan"},
        {"computer", [](Tfrm_user& d) { return d.rbtn_computer; }, L"", 1, L"jan / DESK7"},
        {"domain", [](Tfrm_user& d) { return d.rbtn_domain; }, L"", 3, L"jan@firma.pl"},
        {"custom", [](Tfrm_user& d) { return d.rbtn_custom; }, L"  Anna Kowalska ", 2, L"Anna Kowalska"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as true, which the check box must show; one click on it has to bring false back
        // to the caller.
        bool editEverything = true;
        runInLoop({[&] {
            auto* dialog = activeForm<Tfrm_user>();
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->Caption(), L"User");
            EXPECT_EQ(dialog->rbtn_windows->Caption(), L"jan");
            EXPECT_EQ(dialog->rbtn_computer->Caption(), L"jan / DESK7");
            EXPECT_EQ(dialog->rbtn_domain->Caption(), L"jan@firma.pl");
            EXPECT_EQ(dialog->rbtn_custom->Caption(), L"Custom");
            EXPECT_TRUE(dialog->cbx_adnim->Checked());
            EXPECT_EQ(GetWindow(dialog->Handle(), GW_OWNER), hostWindow);
            // The button is looked up through the case, because the dialog doesn't exist yet when
            // the table is built.
            SendMessageW(c.radio(*dialog)->Handle(), BM_CLICK, 0, 0);
            // Just the custom case has a text to type; the other rows leave the edit as it is.
            if (*c.typed)
                dialog->edt_custom_user->setText(c.typed);
            SendMessageW(dialog->cbx_adnim->Handle(), BM_CLICK, 0, 0);
            clickButton(dialog->btn_ok);
        }});
        // This call holds the test until the step above has clicked OK.
        EXPECT_EQ(windowService().showUserDialog(*plugin, editEverything), vcl::mrOk);
        EXPECT_FALSE(editEverything);
        // Read from the file after the dialog has closed, so the check covers what was really
        // written.
        Stored<UserSettings> stored(plugin->userConfigPath());
        EXPECT_EQ(stored.UserType, c.storedType);
        // The custom name is stored with its blanks as typed, while the current user's name,
        // checked next, has them removed.
        EXPECT_EQ(stored.CustomUser, c.typed);
        EXPECT_EQ(plugin->currentUser().name, c.userName);
    }
}

TEST_F(ListsUserColour, UserDialogKeepsOkDisabledWithoutAUsableChoiceAndCancelKeepsTheFile)
{
    InjectedNames names;
    {
        // The inner block ends this object before the dialog opens, so the dialog finds the values
        // in the file.
        Stored<UserSettings> settings(plugin->userConfigPath());
        // The types in use are 0 to 3, so 7 fits none of the radio buttons and all four have to
        // stay clear.
        settings.UserType = 7;
        settings.CustomUser = L"Carl";
    }
    bool editEverything = false;
    runInLoop({[&] {
        auto* dialog = activeForm<Tfrm_user>();
        ASSERT_NE(dialog, nullptr);
        for (vcl::TRadioButton* r :
             {dialog->rbtn_windows, dialog->rbtn_computer, dialog->rbtn_domain, dialog->rbtn_custom})
            EXPECT_FALSE(r->Checked());
        EXPECT_FALSE(dialog->btn_ok->Enabled()) << "nothing to store";
        SendMessageW(dialog->rbtn_custom->Handle(), BM_CLICK, 0, 0);
        EXPECT_TRUE(dialog->edt_custom_user->Enabled());
        // The custom name already stored is enough to enable OK as soon as its radio button is
        // chosen.
        EXPECT_TRUE(dialog->btn_ok->Enabled());
        dialog->edt_custom_user->setText(L"   ");
        EXPECT_FALSE(dialog->btn_ok->Enabled()) << "a blank custom name";
        // A click sent to the disabled button must do nothing, so the result stays mrNone and the
        // dialog remains open for Cancel.
        clickButton(dialog->btn_ok);
        EXPECT_EQ(dialog->ModalResult, vcl::mrNone);
        clickButton(dialog->btn_cancel);
    }});
    EXPECT_EQ(windowService().showUserDialog(*plugin, editEverything), vcl::mrCancel);
    Stored<UserSettings> stored(plugin->userConfigPath());
    // The unknown number has to survive as well; merely showing the dialog must not replace it
    // with a known type.
    EXPECT_EQ(stored.UserType, 7);
    EXPECT_EQ(stored.CustomUser, L"Carl");
}

TEST(UserDialogPosition, CentredOnTheViewElseOnTheHostWindow)
{
    const RECT host{100, 50, 1300, 850};
    // The view is 601 wide, so the halving has a remainder to drop: (200 + 801 - 268) / 2 is 366.
    // The height gives an even 210.
    EXPECT_EQ(userDialogPosition(RECT{200, 100, 801, 600}, host, SIZE{268, 280}).x, (200 + 801 - 268) / 2);
    EXPECT_EQ(userDialogPosition(RECT{200, 100, 801, 600}, host, SIZE{268, 280}).y, (100 + 600 - 280) / 2);
    // An empty view rectangle makes the host window take its place, which centres the dialog at
    // 566, 310.
    const POINT onHost = userDialogPosition(RECT{0, 0, 0, 0}, host, SIZE{268, 280});
    EXPECT_EQ(onHost.x, (100 + 1300 - 268) / 2);
    EXPECT_EQ(onHost.y, (50 + 850 - 280) / 2);
}

// ---- Colours

TEST(CustomColorsCodec, ReadsPaddedAndBadFieldsAndWritesEightDigits)
{
    struct Case {
        const wchar_t* value;
        uint32_t slot;
    };
    // The digits are read as alpha, blue, green and red. "FF" becomes "0000FF" and, having six
    // digits now, turns opaque. "1234567" gets one zero in front, so its alpha is 01 and not full.
    // In "FFZZ00FF" only the bad pair becomes 0, and the others keep their values.
    const Case cases[] = {
        {L"FF0000FF", 0xFF0000FFu}, // opaque red
        {L"80112233", 0x80112233u},
        {L"0000FF", 0xFF0000FFu},   // six digits are opaque
        {L"FF", 0xFF0000FFu},       // short: padded to six
        {L"1234567", 0x01234567u},  // seven: padded to eight
        {L"FFZZ00FF", 0xFF0000FFu}, // a bad field reads 0
        {L"", 0},                   // empty: no colour
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.value)));
        // The letter after "Color" names the slot, so C is index 2.
        const dx::CustomColorSlots slots = dx::customColorSlotsFrom({std::wstring(L"ColorC=") + c.value});
        EXPECT_EQ(slots[2], c.slot);
        // A slot with no line of its own stays 0.
        EXPECT_EQ(slots[0], 0u);
    }
    // The first line of a slot counts; a missing slot and a zero slot leave no line.
    dx::CustomColorSlots slots = dx::customColorSlotsFrom({L"ColorA=FF0000FF", L"ColorA=FF00FF00", L"ColorP=0000FF00"});
    EXPECT_EQ(slots[0], 0xFF0000FFu);
    slots[1] = 0;
    // Slot P has an alpha of 0 but its value as a whole is not zero, so it keeps its line.
    EXPECT_EQ(dx::customColorLinesFrom(slots), (std::vector<std::wstring>{L"ColorA=FF0000FF", L"ColorP=0000FF00"}));
    EXPECT_EQ(customColorsFileText({L"ColorA=FF0000FF", L"ColorC=FF00FF00"}), "ColorA=FF0000FF\r\nColorC=FF00FF00\r\n");
    // Reading gives back the same lines without an empty one at the end, although the text closes
    // with a line break.
    EXPECT_EQ(customColorsFromFileText("ColorA=FF0000FF\r\nColorC=FF00FF00\r\n"),
              (std::vector<std::wstring>{L"ColorA=FF0000FF", L"ColorC=FF00FF00"}));
}

TEST_F(ListsUserColour, ColourDialogShowsTranslatedTextsAndKeepsCustomColoursWithAlpha)
{
    host::state().texts["ColorDialogCaption"] = L"Farbe";
    host::state().texts["ColorDialogCancel"] = L"Abbrechen";
    host::state().texts["ColorDialogBasicColors"] = L"Grundfarben";
    // The plugin is unloaded and loaded again so that the texts just changed are in use when the
    // dialog opens.
    plugin->on_plugin_unload();
    plugin->on_plugin_load(kHandle, 0, hostWindow);
    dx::initialize();

    dx::TdxColorDialog dialog;
    // One colour is half transparent and one opaque, so an alpha lost or forced to full would show
    // at the end.
    dialog.CustomColors = {L"ColorA=80112233", L"ColorC=FF0000FF"};
    std::vector<std::wstring> texts;
    runInLoop({[&] {
        const HWND shown = GetActiveWindow();
        wchar_t caption[64] = {};
        GetWindowTextW(shown, caption, 64);
        texts.push_back(caption);
        // Collects the captions of the direct children, which include the buttons and labels; each
        // is cut to the size of the buffer.
        for (HWND child = GetWindow(shown, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            GetWindowTextW(child, caption, 64);
            texts.push_back(caption);
        }
        // The OK button is found by its caption, which this test leaves untranslated. Its click
        // ends the dialog with a positive result.
        for (auto* control : vcl::TWinControl::fromHandle(shown)->Controls())
            if (auto* button = dynamic_cast<vcl::TButton*>(control); button && button->Caption() == L"OK")
                clickButton(button);
    }});
    EXPECT_TRUE(dialog.Execute(hostWindow));
    EXPECT_NE(std::find(texts.begin(), texts.end(), L"Farbe"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), L"Abbrechen"), texts.end());
    // Confirming without touching a colour must return the same lines, the alpha of 80 included.
    EXPECT_EQ(dialog.CustomColors, (std::vector<std::wstring>{L"ColorA=80112233", L"ColorC=FF0000FF"}));
}

TEST_F(ListsUserColour, CustomColoursFileIsReadOnFirstUseAndWrittenAfterOkAndAtUnload)
{
    const std::wstring path = plugin->dataFolder() + L"CustomColors.dat";
    // First run: no file, no custom colours.
    runInLoop({[&] {
        auto* form = dynamic_cast<vcl::TForm*>(vcl::TWinControl::fromHandle(GetActiveWindow()));
        ASSERT_NE(form, nullptr);
        // Setting the result closes the form as its Cancel button would, without having to find
        // that button.
        form->ModalResult = vcl::mrCancel;
    }});
    uint32_t colour = 0;
    EXPECT_FALSE(windowService().chooseColor(*plugin, colour));
    // The form outlives the closed dialog, which lets the test set its colours directly before the
    // next call.
    ASSERT_NE(_frm_color, nullptr);
    EXPECT_TRUE(_frm_color->dlg->CustomColors.empty());
    // A cancelled dialog must not leave a file behind.
    EXPECT_FALSE(fs::exists(path));

    // OK writes the file at once.
    _frm_color->dlg->CustomColors = {L"ColorB=40FF0000"};
    // This colour is what the caller must get back after OK.
    _frm_color->dlg->Color = 0xFF00FF00u;
    runInLoop({[&] {
        auto* form = dynamic_cast<vcl::TForm*>(vcl::TWinControl::fromHandle(GetActiveWindow()));
        ASSERT_NE(form, nullptr);
        form->ModalResult = vcl::mrOk;
    }});
    EXPECT_TRUE(windowService().chooseColor(*plugin, colour));
    EXPECT_EQ(colour, 0xFF00FF00u);
    // The file is checked while the form still exists, so it can't have been written by destroying
    // it.
    EXPECT_EQ(fileBytes(path), "ColorB=40FF0000\r\n");

    // A six-digit slot loads opaque and is written back with eight digits at unload.
    windowService().destroyColorForm();
    EXPECT_EQ(_frm_color, nullptr);
    // The form is gone before the file is replaced, because the next form reads the file when it
    // is made.
    writeBytes(path, "ColorC=0000FF\r\n");
    // Made by hand to look at the loaded colours before any dialog is shown. The plugin takes it
    // over through the global pointer, and the unload below must clear that.
    _frm_color = new Tfrm_color(plugin.get());
    EXPECT_EQ(dx::customColorSlotsFrom(_frm_color->dlg->CustomColors)[2], 0xFF0000FFu);
    runInLoop({[&] {
        auto* form = dynamic_cast<vcl::TForm*>(vcl::TWinControl::fromHandle(GetActiveWindow()));
        ASSERT_NE(form, nullptr);
        form->ModalResult = vcl::mrOk;
    }});
    EXPECT_TRUE(windowService().chooseColor(*plugin, colour));
    // OK has just written the file, so it is deleted; if it is there again afterwards, the unload
    // wrote it.
    fs::remove(path);
    plugin->on_plugin_unload();
    // The plugin was unloaded here, so the flag is cleared to keep the clean-up in step.
    loaded = false;
    EXPECT_EQ(_frm_color, nullptr);
    // The six digits read from the file come back as eight, with the full alpha written out.
    EXPECT_EQ(fileBytes(path), "ColorC=FF0000FF\r\n");
}
