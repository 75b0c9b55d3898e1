// The topics window's modal steps against the stand-in host: a message that
// arrives while a dialog, the snapshot editor, a file dialog or a question is
// open may take away what the step was for. Nothing freed is followed after
// the loop, the result is dropped with one word, and a dropped result is no
// change told to the host. Also the one target of the view commands.
#include "Archive_files.h"
#include "Control_fixture.h"
#include "Language_keys.h"
#include "Menu_closer.h"
#include "Modal_steps.h"
#include "Plugin_fixture.h"
#include "Poisoned_heap.h"
#include "Scripted_file_dialog.h"
#include "Scripted_ui.h"
#include "Standin_calls.h"
#include "Temp_folder.h"
#include "Topic_fixture.h"
#include "Window_controls.h"

#include "controls/Ks_common_grid.h"
#include "controls/Ks_custom_button.h"
#include "gui/window/Details_pane.h"
#include "gui/editor/Editor_view.h"
#include "gui/Forms.h"
#include "gui/dialogs/Gui_date_time_picker.h"
#include "gui/dialogs/Gui_edit_checklist.h"
#include "gui/dialogs/Gui_edit_lists.h"
#include "gui/window/Gui_topics.h"
#include "gui/dialogs/Gui_document_reference.h"
#include "model/Comments.h"
#include "model/Topic.h"
#include "model/Viewpoint.h"
#include "platform/Text_helpers.h"
#include "platform/dx/Dx_bar.h"
#include "platform/dx/Dx_check_list_box.h"
#include "platform/dx/Dx_controls.h"
#include "platform/dx/Dx_pack.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <typeinfo>

namespace fs = std::filesystem;

namespace {

using window_controls::windowButton;

using testing_controls::pumpMessages;

// Answers every box as a scripted UI does, and every form by `answer` (OK
// when none); `interrupt` runs once, inside the first box, form or file
// dialog that opens, as a message arriving during its loop.
class StepUi : public ScriptedUi {
public:
    StepUi() { whileShown = [this] { interruptOnce(); }; }

    std::function<void()> interrupt;
    std::function<int(vcl::TForm&)> answer;
    std::vector<std::string> forms;

    void interruptOnce()
    {
        if (auto run = std::exchange(interrupt, nullptr))
            run();
    }

    int showModal(vcl::TForm& form) override
    {
        forms.push_back(typeid(form).name());
        interruptOnce();
        form.Show();
        pumpMessages();
        const int result = answer ? answer(form) : static_cast<int>(vcl::mrOk);
        form.Hide();
        return result;
    }
};

class TopicsModalSteps : public LoadedPluginTest {
protected:
    void SetUp() override
    {
        LoadedPluginTest::SetUp();
        dx::initialize();
        hostWindow = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 1400, 900,
                                     nullptr, nullptr, nullptr, nullptr);
        for (const auto& [key, text] : englishTexts())
            host::state().texts[key] = utf8ToWide(text);
        // Beside the issue-server plugin, which may replace the document.
        plugin->modulePath = L"C:\\Program Files\\Vistrel\\plugins_x64\\remarkon.dll";
        host::state().plugins[L"syncora.dll"].state = 2;
        fs::create_directories(plugin->dataFolder());
        plugin->on_plugin_load(kHandle, 0, hostWindow);
        loaded = true;
        commandFile = plugin->commandFilePath();
        if (fs::exists(commandFile)) {
            std::ifstream in(fs::path(commandFile), std::ios::binary);
            keptCommandFile.assign(std::istreambuf_iterator<char>(in), {});
            hadCommandFile = true;
        }
        std::wstring error;
        ASSERT_TRUE(host::loadModel(kSampleModel, error)) << error;
        plugin->document()->valueLists[4] = {L"Walls", L"Doors"};
    }

    void TearDown() override
    {
        LoadedPluginTest::TearDown();
        if (hadCommandFile)
            std::ofstream(fs::path(commandFile), std::ios::binary) << keptCommandFile;
        else
            fs::remove(commandFile);
        DestroyWindow(hostWindow);
    }

    void showWindow(Topic* topic)
    {
        showTopicsWindow(*plugin, nullptr, false);
        pumpMessages();
        window = _frm_topics;
        ASSERT_NE(window, nullptr);
        window->refreshTopics(false);
        ASSERT_TRUE(window->selectTopic(topic));
        pumpMessages();
    }

    // A person's click on a tool-bar button, which must be enabled.
    void click(KS_custom_button* button)
    {
        ASSERT_TRUE(button->Enabled());
        HWND parent = button->Parent()->Handle();
        const LPARAM at = MAKELPARAM(button->Left() + 4, button->Top() + 4);
        PostMessageW(parent, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageW(parent, WM_LBUTTONUP, 0, at);
        pumpMessages();
    }

    void clickRow(KS_common_grid* grid, int row)
    {
        const RECT r = grid->CellRect(1, row);
        const LPARAM pos = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        testing_controls::SystemMenuCloser closer;
        PostMessageW(grid->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, pos);
        PostMessageW(grid->Handle(), WM_LBUTTONUP, 0, pos);
        pumpMessages();
    }

    int cardRow(const Topic* topic)
    {
        const auto& shown = window->list().topics();
        return static_cast<int>(std::find(shown.begin(), shown.end(), topic) - shown.begin());
    }

    // Another plugin's topic, which that plugin removes by a message.
    Topic* topicOfOtherPlugin(const std::wstring& title)
    {
        viewer::PluginMessage made{};
        made.code = 1;
        plugin->on_plugin_message(kOtherPlugin, &made);
        Topic* topic = reinterpret_cast<Topic*>(static_cast<uintptr_t>(made.slot[0]));
        if (topic)
            topic->Title = title;
        return topic;
    }

    void removeOtherPluginsTopics()
    {
        viewer::PluginMessage remove{};
        remove.code = 0;
        plugin->on_plugin_message(kOtherPlugin, &remove);
    }

    // The issue-server plugin opens an archive of its own: the document is replaced.
    void importFromIssueServer()
    {
        const std::wstring archive = temp.file(L"server.bcf");
        const std::string guid = "5e7e0000-1111-4111-8111-000000000001";
        writeArchive(archive, {{"bcf.version", "<Version VersionId=\"2.1\"/>"},
                               {guid + "/markup.bcf",
                                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Markup><Topic Guid=\"" + guid +
                                    "\"><Title>From the server</Title></Topic></Markup>"}});
        std::ofstream(fs::path(commandFile), std::ios::binary) << "import\n" << wideToUtf8(archive);
        viewer::PluginMessage empty{};
        plugin->on_plugin_message(L"syncora.dll", &empty);
    }

    size_t changesTold() const { return host::callNames({"need_save_vlf", "need_save_changes"}).size(); }

    static constexpr const wchar_t* kOtherPlugin = L"other.dll";
    HWND hostWindow = nullptr;
    Tfrm_topics* window = nullptr;
    TempFolder temp;
    std::wstring commandFile;
    std::string keptCommandFile;
    bool hadCommandFile = false;
};

// The step's form answered with a change, so that a result would be stored.
int answerWithAChange(vcl::TForm& form)
{
    if (auto* checklist = dynamic_cast<Tfrm_edit_checklist*>(&form))
        checklist->checkList->setChecked(0, true);
    else if (auto* date = dynamic_cast<TFormDateTimePicker*>(&form))
        date->value = dateOf(2030, 1, 2);
    else if (auto* documents = dynamic_cast<TEditDocumentReference*>(&form))
        documents->references.push_back(externalReference());
    else if (auto* lists = dynamic_cast<Tfrm_edit_lists*>(&form))
        lists->list.items.push_back(L"Added in the dialog");
    return static_cast<int>(vcl::mrOk);
}

} // namespace

// Each modal step of the window, with the message that takes its target away
// arriving while it is open: another plugin removing its topic, or the issue
// server replacing the whole document.
TEST_F(TopicsModalSteps, WhatAStepWasForGoesDuringItsLoopItsResultIsDroppedWithOneWord)
{
    testing_controls::PoisonedHeap poisoned;
    enum Interruption { topicRemoved, documentReplaced };
    struct Case {
        const char* name;
        Interruption by;
        std::function<void()> start;
    };
    const auto cell = [this](int column, int row) {
        return [this, column, row] {
            PostMessageW(window->Handle(), MSG_INFO_CELL_EDIT, static_cast<WPARAM>(column), static_cast<LPARAM>(row));
            pumpMessages();
        };
    };
    const Case cases[] = {
        {"the snapshot editor", topicRemoved, [this] { click(windowButton(*window, L"buttonEditSnapshot")); }},
        {"Replace view's question", topicRemoved, [this] { click(windowButton(*window, L"buttonReplaceView")); }},
        {"Remove topic's question", topicRemoved, [this] { click(windowButton(*window, L"buttonRemoveTopic")); }},
        {"Remove comment's question", topicRemoved, [this] { click(windowButton(*window, L"buttonRemoveComment")); }},
        {"the comment's documents", topicRemoved, [this] { click(windowButton(*window, L"buttonShowDocuments")); }},
        {"the labels", topicRemoved, cell(1, 5)},
        {"the due date", topicRemoved, cell(3, 6)},
        {"the topic's documents", topicRemoved, cell(1, 9)},
        {"the related topics", topicRemoved, cell(3, 9)},
        {"the Excel export's save dialog", documentReplaced, [this] { click(window->comments().exportButton()); }},
        {"a value list", documentReplaced, [this] { window->buttonEditStatusList->Click(); }},
    };
    const std::wstring gone = HostApi::get_text(kHandle, "message.TopicGoneDuringDialog");
    const std::wstring workbook = temp.file(L"topics.xlsx");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StepUi ui;
        ScriptedFileDialog files;
        files.choices = {workbook};
        files.whileShown = [&ui] { ui.interruptOnce(); };
        ui.answer = answerWithAChange;
        ui.answers = {IDYES, IDYES, IDYES};

        if (!plugin->document() || plugin->document()->topicCount() == 0 ||
            plugin->document()->topicAt(0)->Title != L"Roof")
            plugin->openCommentFile(std::wstring());
        plugin->document()->valueLists[4] = {L"Walls", L"Doors"};
        Topic* roof = plugin->document()->topicCount() ? plugin->document()->topicAt(0) : plugin->newTopic(false);
        ASSERT_NE(roof, nullptr);
        roof->Title = L"Roof";
        const std::wstring roofView = roof->viewpoint() ? roof->viewpoint()->Guid.text() : L"";
        Topic* door = topicOfOtherPlugin(L"Door");
        ASSERT_NE(door, nullptr);
        // A new topic comes with a comment of the user's and its view.
        ASSERT_FALSE(door->comments.empty());
        Comment* comment = door->comments.front().get();
        comment->Author = plugin->currentUser().name;
        showWindow(door);
        // As a click on its row makes it current (clicks in quick
        // succession on one cell would open its editor instead).
        ASSERT_TRUE(window->comments().selectComment(comment));
        window->comments().takeRowComment();
        ASSERT_EQ(door->currentComment(), comment);
        window->updateCommands();

        size_t toldBeforeTheStepEnds = 0;
        ui.interrupt = [&] {
            if (c.by == topicRemoved)
                removeOtherPluginsTopics();
            else
                importFromIssueServer();
            toldBeforeTheStepEnds = changesTold();
        };
        c.start();
        pumpMessages();

        ASSERT_EQ(ui.interrupt, nullptr) << "the step opened";
        size_t words = 0;
        for (const ShownBox& box : ui.boxes)
            words += box.text == gone;
        EXPECT_EQ(words, 1u) << "the person is told once";
        EXPECT_EQ(changesTold(), toldBeforeTheStepEnds) << "a dropped result is no change";
        EXPECT_FALSE(fs::exists(workbook));
        EXPECT_TRUE(ui.opened.empty());
        for (int32_t i = 0; i < plugin->document()->topicCount(); ++i) {
            const Topic* left = plugin->document()->topicAt(static_cast<size_t>(i));
            EXPECT_NE(left->Title, L"Door");
            EXPECT_TRUE(left->Labels.empty());
            EXPECT_EQ(left->DueDate, 0);
            EXPECT_TRUE(left->DocumentReferences.empty());
            EXPECT_TRUE(left->relatedTopicTexts.empty());
        }
        for (const auto& list : plugin->document()->valueLists)
            EXPECT_EQ(std::count(list.begin(), list.end(), L"Added in the dialog"), 0);
        if (c.by == topicRemoved) {
            ASSERT_EQ(plugin->document()->topicCount(), 1) << "the user's topic stays";
            EXPECT_EQ(plugin->document()->topicAt(0), roof);
            EXPECT_EQ(roof->viewpoint() ? roof->viewpoint()->Guid.text() : L"", roofView);
        }
    }
}

// A reopen by the issue server replaces the topic asked about (same GUID):
// the topic removed is that replacement, and nothing of the old one is followed.
TEST_F(TopicsModalSteps, RemoveTopicRemovesTheTopicAReopenPutInItsPlace)
{
    testing_controls::PoisonedHeap poisoned;
    StepUi ui;
    Topic* roof = plugin->newTopic(false);
    Topic* door = plugin->newTopic(false);
    ASSERT_TRUE(roof && door);
    roof->Title = L"Roof";
    door->Title = L"Door";
    const ::Guid doorGuid = door->Guid;
    const std::wstring archive = temp.file(L"reopen.bcf");
    writeArchive(archive, {{"bcf.version", "<Version VersionId=\"2.1\"/>"},
                           {wideToUtf8(doorGuid.text()) + "/markup.bcf",
                            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Markup><Topic Guid=\"" +
                                wideToUtf8(doorGuid.text()) + "\"><Title>Door, as the server has it</Title></Topic></Markup>"}});
    showWindow(door);
    ui.answers = {IDYES};
    ui.interrupt = [&] {
        std::ofstream(fs::path(commandFile), std::ios::binary) << "reopen\n" << wideToUtf8(archive);
        viewer::PluginMessage empty{};
        plugin->on_plugin_message(L"syncora.dll", &empty);
        ASSERT_EQ(plugin->document()->topicCount(), 2);
    };
    click(windowButton(*window, L"buttonRemoveTopic"));
    ASSERT_EQ(ui.interrupt, nullptr) << "the question was asked";
    ASSERT_EQ(plugin->document()->topicCount(), 1);
    EXPECT_EQ(plugin->document()->topicAt(0), roof);
    EXPECT_EQ(plugin->document()->topicByGuid(doorGuid), nullptr);
    ASSERT_EQ(ui.boxes.size(), 1u) << "only the question";
}

// After a click on a card the view commands work on one target, the newest
// comment that the click makes current, and the author rule is that
// target's: a picture of another author's comment is not the user's to
// annotate, though the topic is.
TEST_F(TopicsModalSteps, ACardClickGivesTheViewCommandsOneTargetAndItsAuthorRule)
{
    StepUi ui;
    host::state().texts["message.ReplaceImage"] = L"Topic %s?";
    host::state().texts["message.ReplaceImageComment"] = L"Comment of %s?";
    Topic* other = plugin->newTopic(false);
    host::state().camera.viewPoint[0] = 11;
    Topic* topic = plugin->newTopic(false);
    ASSERT_TRUE(other && topic);
    Comment* own = topic->currentComment();
    ASSERT_NE(own, nullptr);
    host::state().camera.viewPoint[0] = 33;
    Comment* theirs = plugin->newComment(topic, false);
    ASSERT_TRUE(theirs && theirs->viewpoint() && theirs->snapshot());
    theirs->Author = L"someone else";
    ASSERT_FALSE(plugin->currentUser().editEverything);
    ASSERT_EQ(topic->CreationAuthor, plugin->currentUser().name);
    showWindow(other);

    clickRow(window->list().grid(), cardRow(topic));
    ASSERT_EQ(window->list().current(), topic);
    ASSERT_EQ(topic->currentComment(), theirs) << "the newest comment is current";
    EXPECT_FALSE(windowButton(*window, L"buttonEditSnapshot")->Enabled()) << "the rule followed the current comment";

    // A click that raced the enabling: the handler asks the rule itself.
    const std::vector<uint8_t> picture = theirs->snapshot()->bytes();
    bool opened = false;
    ui.answer = [&](vcl::TForm& form) {
        opened = dynamic_cast<TEditorView*>(&form) != nullptr;
        return static_cast<int>(vcl::mrOk);
    };
    windowButton(*window, L"buttonEditSnapshot")->OnClick(windowButton(*window, L"buttonEditSnapshot"));
    pumpMessages();
    EXPECT_FALSE(opened);
    EXPECT_EQ(theirs->snapshot()->bytes(), picture);

    host::state().camera.viewPoint[0] = 99;
    click(windowButton(*window, L"buttonGotoView"));
    EXPECT_EQ(host::state().camera.viewPoint[0], 33) << "the newest comment's view";

    const std::wstring topicView = topic->viewpoint()->Guid.text();
    const std::wstring ownView = own->viewpoint()->Guid.text();
    const std::wstring theirView = theirs->viewpoint()->Guid.text();
    ui.answers = {IDYES};
    click(windowButton(*window, L"buttonReplaceView"));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, L"Comment of " + topic->Title + L"?");
    EXPECT_NE(theirs->viewpoint()->Guid.text(), theirView);
    EXPECT_EQ(topic->viewpoint()->Guid.text(), topicView);
    EXPECT_EQ(own->viewpoint()->Guid.text(), ownView);

    // The user's own comment: the editor opens on its picture.
    clickRow(window->comments().grid(), 0);
    ASSERT_EQ(topic->currentComment(), own);
    EXPECT_TRUE(windowButton(*window, L"buttonEditSnapshot")->Enabled());
    click(windowButton(*window, L"buttonEditSnapshot"));
    EXPECT_TRUE(opened);
    EXPECT_NE(own->originalSnapshot(), nullptr) << "annotated";
}
