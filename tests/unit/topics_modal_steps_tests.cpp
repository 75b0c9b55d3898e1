// The topics window's modal steps against the stand-in host: a message that
// arrives while a dialog, the snapshot editor, a file dialog or a question is
// open may take away what the step was for. Nothing freed is followed after
// the loop, the result is dropped with one word, and a dropped result is no
// change told to the host. Also the one target of the view commands.
#include "Archive_files.h"
#include "Hostile_archives.h"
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

#include "controls/Interactive_canvas.h"
#include "controls/Ks_common_grid.h"
#include "controls/Interactive_canvas.h"
#include "controls/Ks_custom_button.h"
#include "controls/Ks_line_edit.h"
#include "controls/Ks_multi_edit.h"
#include "gui/window/Details_pane.h"
#include "gui/window/List_pane.h"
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
#include "platform/vcl/Clipboard.h"
#include "gui/painters/Picture_decoder.h"
#include "platform/dx/Dx_bar.h"
#include "platform/dx/Dx_check_list_box.h"
#include "platform/dx/Dx_controls.h"
#include "platform/dx/Dx_pack.h"
#include "platform/vcl/Date_pickers.h"
#include "Waiting.h"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <typeinfo>

namespace fs = std::filesystem;

namespace {

using window_controls::windowButton;

using testing_controls::pumpMessages;

// Answers every box as a scripted UI does. Every form runs its own modal
// loop, as the window runs it, and is answered from inside that loop by
// `answer` (OK when none); `interrupt` runs once, inside the first box, form
// or file dialog that opens, as a message arriving during its loop.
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
        // The form is found again by its window at each step: the message
        // may take it away with what it was opened for.
        const HWND shown = form.Handle();
        const auto modalForm = [shown] {
            auto* open = dynamic_cast<vcl::TForm*>(vcl::TWinControl::fromHandle(shown));
            return open && open->Modal() ? open : nullptr;
        };
        testing_controls::runInLoop({[this] { interruptOnce(); },
                                     [this, modalForm] {
                                         if (vcl::TForm* open = modalForm())
                                             open->ModalResult = answer ? answer(*open) : static_cast<int>(vcl::mrOk);
                                     },
                                     [modalForm] {
                                         // Left open by its answer: closed, so that a failing case ends.
                                         if (vcl::TForm* open = modalForm()) {
                                             ADD_FAILURE() << "the form stayed open after its answer";
                                             open->ModalResult = vcl::mrCancel;
                                         }
                                     }});
        const int result = ui::UiService::showModal(form);
        testing_controls::pendingSteps().clear();
        return result;
    }
};

// Runs `run` once from a timer of the thread while a system menu is open:
// inside the menu's own loop, as a message arriving there would; the menu is
// then ended.
class InsideAMenu {
public:
    explicit InsideAMenu(std::function<void()> run) : m_timer(SetTimer(nullptr, 0, 30, &InsideAMenu::tick))
    {
        s_run = std::move(run);
    }
    ~InsideAMenu()
    {
        KillTimer(nullptr, m_timer);
        s_run = nullptr;
    }
    InsideAMenu(const InsideAMenu&) = delete;
    InsideAMenu& operator=(const InsideAMenu&) = delete;

private:
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD)
    {
        const HWND menu = FindWindowW(L"#32768", nullptr);
        if (!menu || !IsWindowVisible(menu) || !s_run)
            return;
        std::exchange(s_run, nullptr)();
        EndMenu();
    }
    static inline std::function<void()> s_run;
    UINT_PTR m_timer;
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
        keep(commandFile, keptCommandFile, hadCommandFile);
        // A value list edited by a step writes the recent lists, which every
        // later window would load.
        extensionsFile = plugin->recentExtensionsPath();
        keep(extensionsFile, keptExtensionsFile, hadExtensionsFile);
        std::wstring error;
        ASSERT_TRUE(host::loadModel(kSampleModel, error)) << error;
        plugin->document()->valueLists[4] = {L"Walls", L"Doors"};
    }

    void TearDown() override
    {
        LoadedPluginTest::TearDown();
        restore(commandFile, keptCommandFile, hadCommandFile);
        restore(extensionsFile, keptExtensionsFile, hadExtensionsFile);
        DestroyWindow(hostWindow);
    }

    static void keep(const std::wstring& path, std::string& bytes, bool& had)
    {
        had = fs::exists(path);
        if (!had)
            return;
        std::ifstream in(fs::path(path), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }

    static void restore(const std::wstring& path, const std::string& bytes, bool had)
    {
        std::error_code ignored;
        if (had)
            std::ofstream(fs::path(path), std::ios::binary) << bytes;
        else
            fs::remove(path, ignored);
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

    // A person's click on a tool-bar button, which must be enabled: Edit
    // picture is once the verdict on its picture has come.
    void click(KS_custom_button* button)
    {
        ASSERT_TRUE(testing_waits::pumpUntil("the button to be enabled", [&] { return button->Enabled(); }));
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
    Topic* topicOfOtherPlugin(const std::wstring& title, const wchar_t* sender = kOtherPlugin)
    {
        viewer::PluginMessage made{};
        made.code = 1;
        plugin->on_plugin_message(sender, &made);
        Topic* topic = reinterpret_cast<Topic*>(static_cast<uintptr_t>(made.slot[0]));
        if (topic)
            topic->Title = title;
        return topic;
    }

    void removeOtherPluginsTopics(const wchar_t* sender = kOtherPlugin)
    {
        viewer::PluginMessage remove{};
        remove.code = 0;
        plugin->on_plugin_message(sender, &remove);
    }

    // Another plugin asks the window to show the topics again.
    void refreshFromOtherPlugin()
    {
        viewer::PluginMessage refresh{};
        refresh.code = 3;
        plugin->on_plugin_message(kOtherPlugin, &refresh);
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

    // The issue server sends back the topics of `archive`: those of the
    // open GUIDs take the places of the open ones.
    void reopenFromIssueServer(const std::wstring& archive)
    {
        std::ofstream(fs::path(commandFile), std::ios::binary) << "reopen\n" << wideToUtf8(archive);
        viewer::PluginMessage empty{};
        plugin->on_plugin_message(L"syncora.dll", &empty);
    }

    // The open topics as the issue server has them, `topic` written by
    // another author when `otherAuthor` (the user's open topics stay the user's).
    std::wstring serverArchive(Topic* topic, bool otherAuthor)
    {
        const std::wstring archive = temp.file(L"server-" + std::to_wstring(++archives) + L".bcf");
        std::vector<std::pair<std::wstring*, std::wstring>> authors{{&topic->CreationAuthor, topic->CreationAuthor}};
        for (const auto& comment : topic->comments)
            authors.emplace_back(&comment->Author, comment->Author);
        if (otherAuthor)
            for (auto& [author, kept] : authors)
                *author = L"someone else";
        exportBcfFile(*plugin, archive, FileFormat::bcf_2_1);
        for (auto& [author, kept] : authors)
            *author = kept;
        return archive;
    }

    // The details editor of `row` (title 0, description 1) opened by Enter,
    // `text` typed into it and not left.
    KS_multi_edit* typeIntoDetails(int row, const std::wstring& text)
    {
        KS_common_grid* grid = window->details().grid();
        SetForegroundWindow(window->Handle());
        window->setActiveControl(grid);
        grid->FocusCell(1, row, true);
        pumpMessages();
        testing_controls::pressKey(grid, VK_RETURN);
        pumpMessages();
        auto* editor = window_controls::named<KS_multi_edit>(*window, row == 0 ? L"editTitle" : L"editDescription");
        if (!editor->Visible())
            return nullptr;
        editor->setText(std::wstring());
        testing_controls::typeText(editor, text);
        return editor;
    }

    // The comment editor opened on the row of `comment` by a double click,
    // `text` typed into it and not left.
    KS_multi_edit* typeIntoComment(Comment* comment, const std::wstring& text)
    {
        KS_common_grid* grid = window->comments().grid();
        if (!window->comments().selectComment(comment))
            return nullptr;
        const RECT r = grid->CellRect(1, grid->Row());
        const LPARAM pos = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        PostMessageW(grid->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, pos);
        PostMessageW(grid->Handle(), WM_LBUTTONUP, 0, pos);
        PostMessageW(grid->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, pos);
        PostMessageW(grid->Handle(), WM_LBUTTONUP, 0, pos);
        pumpMessages();
        auto* editor = window_controls::named<KS_multi_edit>(*window, L"editComment");
        if (!editor->Visible())
            return nullptr;
        editor->setText(std::wstring());
        testing_controls::typeText(editor, text);
        return editor;
    }

    // Whether the window's focus rests on a control a person can see (or on
    // none): an unfinished focus change leaves it on a hidden editor.
    bool focusSettled() const
    {
        const vcl::TWinControl* focused = window->FocusedControl();
        return !focused || focused->Visible();
    }

    // What a step stores, read from the target found by its GUIDs (null when gone).
    struct Found {
        Topic* topic;
        Comment* comment;
    };
    // A modal step of the window, as a person starts it, and what it stores.
    struct Step {
        const char* name;
        bool forTheDocument; // a step of the whole document: its target goes with the document
        std::function<void()> start;
        std::function<bool(const Found&)> stored;
    };

    // Every dialog, question and file dialog the window opens, on the topic
    // shown and its current comment; the workbook is the export's choice,
    // and the view's GUID before the step is the caller's to set.
    std::vector<Step> everyStep(const std::wstring& workbook, std::wstring& viewBefore)
    {
        const auto cell = [this](int column, int row) {
            return [this, column, row] {
                PostMessageW(window->Handle(), MSG_INFO_CELL_EDIT, static_cast<WPARAM>(column),
                             static_cast<LPARAM>(row));
                pumpMessages();
            };
        };
        const auto button = [this](const wchar_t* name) { return [this, name] { click(windowButton(*window, name)); }; };
        const auto valueList = [this](const wchar_t* item) {
            return [this, item] { window_controls::menuItem(*window, item)->Click(); };
        };
        return {
            {"the snapshot editor", false, button(L"buttonEditSnapshot"),
             [](const Found& f) { return f.comment && f.comment->originalSnapshot(); }},
            {"Replace view's question", false, button(L"buttonReplaceView"),
             [&viewBefore](const Found& f) {
                 return f.comment && f.comment->viewpoint() && f.comment->viewpoint()->Guid.text() != viewBefore;
             }},
            {"Remove topic's question", false, button(L"buttonRemoveTopic"), [](const Found& f) { return !f.topic; }},
            {"Remove comment's question", false, button(L"buttonRemoveComment"),
             [](const Found& f) { return f.topic && !f.comment; }},
            {"the comment's documents", false, button(L"buttonShowDocuments"),
             [](const Found& f) { return f.comment && f.comment->DocumentReferences.size() == 1; }},
            {"the labels", false, cell(1, 5), [](const Found& f) { return f.topic && !f.topic->Labels.empty(); }},
            {"the due date", false, cell(3, 6), [](const Found& f) { return f.topic && f.topic->DueDate != 0; }},
            {"the topic's documents", false, cell(1, 9),
             [](const Found& f) { return f.topic && !f.topic->DocumentReferences.empty(); }},
            {"the related topics", false, cell(3, 9),
             [](const Found& f) { return f.topic && !f.topic->relatedTopicTexts.empty(); }},
            {"the Excel export's save dialog", true, [this] { click(window->comments().exportButton()); },
             [workbook](const Found&) { return fs::exists(workbook); }},
            {"a value list", true, valueList(L"buttonEditStatusList"),
             [this](const Found&) {
                 long added = 0;
                 for (const auto& list : plugin->document()->valueLists)
                     added += std::count(list.begin(), list.end(), L"Added in the dialog");
                 return added == 1;
             }},
        };
    }

    // The plugin loaded again after an unload, as the host loads it.
    void reload()
    {
        dx::initialize();
        plugin->on_plugin_load(kHandle, 0, hostWindow);
        loaded = true;
    }

    // `text` typed into the editor of the list's first name, not left; its
    // exit hands the list as it leaves it to `atExit`.
    static bool typeIntoList(Tfrm_edit_lists& dialog, const std::wstring& text, std::vector<std::wstring>& atExit)
    {
        if (dialog.list.items.empty())
            return false;
        dialog.grid->setCol(1);
        dialog.grid->setRow(1);
        dialog.grid->SetFocus();
        pumpMessages();
        dialog.grid->showEditor(1, 1);
        pumpMessages();
        if (!dialog.editor->Visible())
            return false;
        dialog.editor->setText(text);
        dialog.editor->setModified(true);
        auto exit = dialog.editor->OnExit;
        dialog.editor->OnExit = [&dialog, &atExit, exit](vcl::TComponent* sender, bool& allow) {
            if (exit)
                exit(sender, allow);
            atExit = dialog.list.items;
        };
        return true;
    }

    // The list's first name emptied in its editor, which is then left for
    // the OK button: its exit refuses the name with a box.
    static void leaveListNameEmpty(Tfrm_edit_lists& dialog)
    {
        if (dialog.list.items.empty())
            return;
        dialog.grid->setCol(1);
        dialog.grid->setRow(1);
        dialog.grid->SetFocus();
        pumpMessages();
        dialog.grid->showEditor(1, 1);
        pumpMessages();
        if (!dialog.editor->Visible())
            return;
        dialog.editor->setText(std::wstring());
        dialog.editor->setModified(true);
        testing_controls::pressKey(dialog.editor, VK_TAB);
        pumpMessages();
    }

    // A shape drawn across the snapshot editor's picture, then Esc, which
    // closes the editor with the question whether to keep the shape.
    static void drawAShapeAndCancel(TEditorView& editor)
    {
        const HWND canvas = editor.canvasView->Handle();
        {
            testing_controls::HeldKeys ctrl({VK_CONTROL});
            PostMessageW(canvas, WM_KEYDOWN, 'E', 1);
            PostMessageW(canvas, WM_KEYUP, 'E', 0xC0000001);
            pumpMessages();
        }
        const RECT d = editor.displayRect();
        const POINT from{d.left + (d.right - d.left) / 4, d.top + (d.bottom - d.top) / 4};
        const POINT to{d.left + (d.right - d.left) * 3 / 4, d.top + (d.bottom - d.top) * 3 / 4};
        PostMessageW(canvas, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
        PostMessageW(canvas, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((from.x + to.x) / 2, (from.y + to.y) / 2));
        PostMessageW(canvas, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
        pumpMessages();
        PostMessageW(canvas, WM_KEYDOWN, VK_ESCAPE, 1);
    }

    int archives = 0;

    static constexpr const wchar_t* kOtherPlugin = L"other.dll";
    HWND hostWindow = nullptr;
    Tfrm_topics* window = nullptr;
    TempFolder temp;
    std::wstring commandFile;
    std::string keptCommandFile;
    bool hadCommandFile = false;
    std::wstring extensionsFile;
    std::string keptExtensionsFile;
    bool hadExtensionsFile = false;
};

// The forms of the thread whose windows are still there, by type.
BOOL CALLBACK collectForm(HWND window, LPARAM data)
{
    if (auto* form = dynamic_cast<vcl::TForm*>(vcl::TWinControl::fromHandle(window)))
        reinterpret_cast<std::vector<std::string>*>(data)->push_back(typeid(*form).name());
    return TRUE;
}

std::vector<std::string> openForms()
{
    std::vector<std::string> forms;
    EnumThreadWindows(GetCurrentThreadId(), &collectForm, reinterpret_cast<LPARAM>(&forms));
    return forms;
}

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

// Each modal step of the window, with a message arriving while it is open:
// a refresh, another plugin removing a topic of its own, the issue server
// sending the target back (written by the user, or by someone else, which
// locks it), and the target going (its plugin removes it, or the issue server
// replaces the whole document). The result lands on the target found again;
// it is dropped with one word only when the target is gone, and never lands
// on a version the user may not change.
TEST_F(TopicsModalSteps, AStepsResultLandsOnItsTargetFoundAgainOrIsDroppedWithOneWord)
{
    testing_controls::PoisonedHeap poisoned;
    enum Disturbance { refresh, unrelatedRemoval, reopenSameAuthor, reopenOtherAuthor, targetGone };
    const char* const disturbances[] = {"refresh", "unrelated removal", "reopen, same author",
                                        "reopen, other author", "target gone"};
    const std::wstring workbook = temp.file(L"topics.xlsx");
    std::wstring viewBefore;
    const std::vector<Step> steps = everyStep(workbook, viewBefore);
    const std::wstring gone = HostApi::get_text(kHandle, "message.TopicGoneDuringDialog");
    const std::wstring locked = HostApi::get_text(kHandle, "message.TopicLockedDuringDialog");
    for (const Step& step : steps) {
        for (const Disturbance by : {refresh, unrelatedRemoval, reopenSameAuthor, reopenOtherAuthor, targetGone}) {
            SCOPED_TRACE(std::string(step.name) + ", " + disturbances[by]);
            StepUi ui;
            ScriptedFileDialog files;
            files.choices = {workbook};
            files.whileShown = [&ui] { ui.interruptOnce(); };
            ui.answer = answerWithAChange;
            ui.answers = {IDYES, IDYES, IDYES};
            fs::remove(workbook);

            plugin->openCommentFile(std::wstring());
            plugin->document()->valueLists[4] = {L"Walls", L"Doors"};
            Topic* roof = plugin->newTopic(false);
            ASSERT_NE(roof, nullptr);
            roof->Title = L"Roof";
            const ::Guid roofGuid = roof->Guid;
            ASSERT_NE(topicOfOtherPlugin(L"Shed", L"third.dll"), nullptr);
            Topic* door = topicOfOtherPlugin(L"Door");
            ASSERT_NE(door, nullptr);
            // A new topic comes with a comment of the user's and its view.
            ASSERT_FALSE(door->comments.empty());
            Comment* comment = door->comments.front().get();
            const ::Guid doorGuid = door->Guid;
            const ::Guid commentGuid = comment->Guid;
            viewBefore = comment->viewpoint() ? comment->viewpoint()->Guid.text() : L"";
            const std::wstring archive =
                by == reopenSameAuthor || by == reopenOtherAuthor ? serverArchive(door, by == reopenOtherAuthor) : L"";
            showWindow(door);
            // As a click on its row makes it current (clicks in quick
            // succession on one cell would open its editor instead).
            ASSERT_TRUE(window->comments().selectComment(comment));
            window->comments().takeRowComment();
            ASSERT_EQ(door->currentComment(), comment);

            size_t toldBeforeTheStepEnds = 0;
            ui.interrupt = [&] {
                switch (by) {
                case refresh:
                    refreshFromOtherPlugin();
                    break;
                case unrelatedRemoval:
                    removeOtherPluginsTopics(L"third.dll");
                    break;
                case reopenSameAuthor:
                case reopenOtherAuthor:
                    reopenFromIssueServer(archive);
                    break;
                case targetGone:
                    if (step.forTheDocument)
                        importFromIssueServer();
                    else
                        removeOtherPluginsTopics();
                    break;
                }
                toldBeforeTheStepEnds = changesTold();
            };
            step.start();
            pumpMessages();

            ASSERT_EQ(ui.interrupt, nullptr) << "the step opened";
            size_t goneWords = 0, lockedWords = 0;
            for (const ShownBox& box : ui.boxes) {
                goneWords += box.text == gone;
                lockedWords += box.text == locked;
            }
            Found found{plugin->document()->topicByGuid(doorGuid), nullptr};
            if (found.topic)
                for (const auto& c : found.topic->comments)
                    if (c->Guid == commentGuid)
                        found.comment = c.get();
            const bool dropped = by == targetGone;
            const bool refused = by == reopenOtherAuthor && !step.forTheDocument;
            EXPECT_EQ(goneWords, dropped ? 1u : 0u) << "\"removed or replaced\" only when the target is gone";
            EXPECT_EQ(lockedWords, refused ? 1u : 0u);
            // (With its target gone a removal's result cannot be told from the removal.)
            if (!dropped)
                EXPECT_EQ(step.stored(found), !refused);
            if (dropped || refused) {
                EXPECT_EQ(changesTold(), toldBeforeTheStepEnds) << "a result not stored is no change";
                EXPECT_TRUE(ui.opened.empty()) << "no workbook is opened";
            }
            if (!step.forTheDocument || !dropped) {
                Topic* roofAgain = plugin->document()->topicByGuid(roofGuid);
                ASSERT_NE(roofAgain, nullptr) << "the user's other topic stays";
                EXPECT_TRUE(roofAgain->Labels.empty()) << "nothing lands on another topic";
                EXPECT_EQ(roofAgain->DueDate, 0);
            }
        }
    }
}

// The host unloads the plugin from inside each modal step of the window: the
// window goes, and its dialog with it, whose exit runs while both are whole;
// after the loop nothing freed is touched (the window, its steps, the
// dialog). Text typed into a value list's editor reaches the list by the
// editor's exit before the dialog goes.
TEST_F(TopicsModalSteps, EveryStepEndsCleanlyWhenThePluginUnloadsInsideItsLoop)
{
    testing_controls::PoisonedHeap poisoned;
    const std::wstring workbook = temp.file(L"topics.xlsx");
    std::wstring viewBefore;
    struct Row {
        Step step;
        // Runs inside the step's loop and opens a box or dialog there, in
        // whose loop the unload comes; null: the unload comes in the step's loop.
        std::function<void(StepUi&)> inside;
        // The unload waits for the next box or dialog that opens after
        // `inside`, which opens none itself (the word after the loop).
        bool inTheNextBox = false;
        // The text of that box: the word that the target went when null.
        const char* nextBox = nullptr;
        // The file the save dialog gives, the workbook when empty.
        std::wstring chosenFile;
    };
    const auto activeDialog = [] { return vcl::TWinControl::fromHandle(GetActiveWindow()); };
    std::vector<Row> rows;
    std::deque<std::string> names;
    for (Step& step : everyStep(workbook, viewBefore)) {
        const std::string name = step.name;
        rows.push_back({step, nullptr});
        // The step's topic goes inside its loop: the unload comes in the
        // word that says so, after the loop.
        if (!step.forTheDocument) {
            names.push_back(name + ", its target gone during it");
            rows.push_back({{names.back().c_str(), false, step.start, nullptr},
                            [this](StepUi&) { removeOtherPluginsTopics(); }, true});
        }
        if (name == "the snapshot editor")
            rows.push_back({{"the snapshot editor's question whether to keep a drawing", false, step.start, nullptr},
                            [activeDialog](StepUi&) {
                                auto* editor = dynamic_cast<TEditorView*>(activeDialog());
                                if (!editor)
                                    return;
                                const HWND canvas = editor->canvasView->Handle();
                                // The rectangle tool, clicked on the bar.
                                const RECT item = editor->bar->itemRect(editor->buttonRectangle);
                                const LPARAM middle =
                                    MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
                                PostMessageW(editor->bar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, middle);
                                PostMessageW(editor->bar->Handle(), WM_LBUTTONUP, 0, middle);
                                pumpMessages();
                                const RECT d = editor->displayRect();
                                const int x = (d.left + d.right) / 2, y = (d.top + d.bottom) / 2;
                                PostMessageW(canvas, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(d.left + 5, d.top + 5));
                                PostMessageW(canvas, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
                                PostMessageW(canvas, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
                                pumpMessages();
                                // Closed by its title bar: the question comes as the loop ends.
                                PostMessageW(editor->Handle(), WM_CLOSE, 0, 0);
                            },
                            true, "image_editor.dlg_save_confirm"});
        if (name == "the topic's documents")
            rows.push_back({{"the link dialog of the topic's documents", false, step.start, nullptr},
                            [this, activeDialog](StepUi&) {
                                if (auto* dialog = dynamic_cast<TEditDocumentReference*>(activeDialog()))
                                    click(dialog->buttonAdd);
                            }});
        // The editor closed after a shape is drawn: the unload comes in its
        // question whether to keep the shape.
        if (name == "the snapshot editor")
            rows.push_back({{"the snapshot editor's save question", false, step.start, nullptr},
                            [activeDialog](StepUi&) {
                                if (auto* editor = dynamic_cast<TEditorView*>(activeDialog()))
                                    drawAShapeAndCancel(*editor);
                            },
                            true, "image_editor.dlg_save_confirm"});
        // A workbook in a folder that is not there: the unload comes in the
        // question whether to choose another file.
        if (name == "the Excel export's save dialog")
            rows.push_back({{"the Excel export's question when the file cannot be written", true, step.start, nullptr},
                            [](StepUi&) {}, true, "message.CantWriteFile",
                            temp.file(L"no such folder\\topics.xlsx")});
        if (name == "a value list") {
            // A name left empty asks from inside the editor's exit, in the
            // grid's own leaving of the cell.
            rows.push_back({{"the empty name's box of a value list", true, step.start, nullptr},
                            [activeDialog](StepUi&) {
                                if (auto* lists = dynamic_cast<Tfrm_edit_lists*>(activeDialog()))
                                    leaveListNameEmpty(*lists);
                            }});
            // The system's own menu loop, opened by the context-menu key.
            rows.push_back({{"the menu of a value list's default button", true, step.start, nullptr},
                            [activeDialog](StepUi& ui) {
                                auto* lists = dynamic_cast<Tfrm_edit_lists*>(activeDialog());
                                if (!lists)
                                    return;
                                const InsideAMenu inside([&ui] { ui.interruptOnce(); });
                                // A right click on the button, which its panel's window takes.
                                KS_custom_button* button = lists->buttonDefault;
                                const HWND panel = button->Parent()->Handle();
                                POINT at{button->Left() + 4, button->Top() + 4};
                                ClientToScreen(panel, &at);
                                PostMessageW(panel, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(panel), MAKELPARAM(at.x, at.y));
                                pumpMessages();
                            }});
        }
    }
    // The 3-D label's items used in its open menu after the topic went: the
    // unload comes in the word that says so.
    for (const wchar_t* item : {L"buttonRemoveTooltip", L"buttonBottom", L"buttonSetPosition", L"editCustomTitle"}) {
        names.push_back("the label menu's " + wideToUtf8(item) + ", its topic gone while the menu is open");
        rows.push_back({{names.back().c_str(), false,
                         [this, item] {
                             Topic* shown = window->list().current();
                             shown->tooltip = std::make_unique<Tooltip>();
                             shown->tooltip->IfcGuid = L"0abcdefghijklmnopqrstu";
                             shown->tooltip->Text = L"Door label";
                             TdxBarCustomPopupMenu* menu =
                                 window_controls::openMenu(*window, L"buttonTooltip", L"popupTooltip");
                             if (!menu)
                                 return;
                             removeOtherPluginsTopics();
                             pumpMessages();
                             const auto named = [this](const wchar_t* name) {
                                 return window_controls::named<TdxBarItem>(*window, name);
                             };
                             if (std::wstring(item) == L"editCustomTitle") {
                                 window_controls::clickMenuItem(*menu, named(L"subItemCustomText"));
                                 window_controls::clickMenuItem(*menu, named(item));
                                 SendMessageW(menu->openWindows().back(), WM_CHAR, L'X', 1);
                             } else {
                                 window_controls::clickMenuItem(*menu, named(item));
                             }
                             pumpMessages();
                             if (window) // no word came: the menu is still the window's
                                 menu->CloseUp();
                         },
                         nullptr},
                        nullptr});
    }
    rows.push_back({{"the word that typed text was not stored", false,
                     [this] {
                         if (typeIntoDetails(0, L"Typed before the removal"))
                             removeOtherPluginsTopics();
                         pumpMessages();
                     },
                     nullptr},
                    nullptr});
    // The topics list's column chooser, from its grid menu.
    rows.push_back({{"the topics list's column chooser", true,
                     [this] { window->list().grid()->GridMenu()->Items()->Items(0)->Click(); }, nullptr},
                    nullptr});
    // Not the window's own: the host's colour command, while the window is open.
    rows.push_back({{"the colour dialog", true, [this] { plugin->on_button_click(plugin->buttons().custom); }, nullptr},
                    nullptr});
    rows.push_back({{"the user dialog", true, [this] { plugin->on_button_click(plugin->buttons().user); }, nullptr},
                    nullptr});
    const std::wstring gone = HostApi::get_text(kHandle, "message.TopicGoneDuringDialog");
    for (const Row& row : rows) {
        const Step& step = row.step;
        SCOPED_TRACE(step.name);
        if (!loaded)
            reload();
        StepUi ui;
        ScriptedFileDialog files;
        files.choices = {row.chosenFile.empty() ? workbook : row.chosenFile};
        files.whileShown = [&ui] { ui.interruptOnce(); };
        ui.answer = answerWithAChange;
        ui.answers = {IDYES, IDYES, IDYES};
        plugin->openCommentFile(std::wstring());
        plugin->document()->valueLists[4] = {L"Walls", L"Doors"};
        // Another topic, which the related topics' dialog offers.
        ASSERT_NE(topicOfOtherPlugin(L"Shed", L"third.dll"), nullptr);
        Topic* door = topicOfOtherPlugin(L"Door");
        ASSERT_NE(door, nullptr);
        ASSERT_FALSE(door->comments.empty());
        Comment* comment = door->comments.front().get();
        showWindow(door);
        ASSERT_TRUE(window->comments().selectComment(comment));
        window->comments().takeRowComment();

        std::vector<std::wstring> listAtExit;
        std::vector<std::string> formsLeftOpen;
        bool typed = false;
        const bool typeIntoTheList = std::string(step.name) == "a value list";
        const auto unload = [&] {
            auto* lists = dynamic_cast<Tfrm_edit_lists*>(vcl::TWinControl::fromHandle(GetActiveWindow()));
            if (lists && typeIntoTheList)
                typed = typeIntoList(*lists, L"Renamed", listAtExit);
            plugin->on_plugin_unload();
            loaded = false;
            window = nullptr;
            formsLeftOpen = openForms();
        };
        bool nestedOpened = false;
        ui.interrupt = [&] {
            if (!row.inside)
                return unload();
            ui.interrupt = [&] {
                nestedOpened = true;
                unload();
            };
            row.inside(ui);
            if (ui.interrupt && !row.inTheNextBox) { // it did not open: the step's loop must still end
                ui.interrupt = nullptr;
                unload();
            }
        };
        step.start();
        pumpMessages();

        EXPECT_EQ(ui.interrupt, nullptr) << "the step opened";
        if (row.inside)
            EXPECT_TRUE(nestedOpened) << "the box or dialog inside opened";
        if (row.inTheNextBox) {
            // Up to the first place a file's name goes in.
            const std::wstring expected = row.nextBox ? HostApi::get_text(kHandle, row.nextBox) : gone;
            const std::wstring start = expected.substr(0, expected.find(L'%'));
            EXPECT_TRUE(!ui.boxes.empty() && ui.boxes.back().text.compare(0, start.size(), start) == 0)
                << "the unload came in the box: " << wideToUtf8(start);
        }
        EXPECT_EQ(_frm_topics, nullptr);
        EXPECT_EQ(_frm_color, nullptr);
        EXPECT_EQ(formsLeftOpen, std::vector<std::string>()) << "no form of the plugin outlives its unload";
        EXPECT_EQ(typed, typeIntoTheList) << "a name typed into the list's editor";
        if (typed)
            EXPECT_NE(std::find(listAtExit.begin(), listAtExit.end(), L"Renamed"), listAtExit.end())
                << "the editor's exit ran with the typed name";
    }
}

// The host unloads the plugin inside the file dialogs of the ribbon's open
// and save commands, inside the question whether the issue server's topics
// may replace the open ones, or inside the open command's question whether
// the archive's model opens and its word that the model could not be read,
// with the window open: the command ends there, nothing is written, read or
// handed to the host for the plugin that went, and no window comes back; also
// where the box or dialog fails after the unload, which nobody is told of.
TEST_F(TopicsModalSteps, OpenSaveAndImportEndWhenThePluginUnloadsInTheirLoops)
{
    testing_controls::PoisonedHeap poisoned;
    const std::wstring archive = temp.file(L"to open.bcfzip");
    plugin->openCommentFile(std::wstring());
    ASSERT_NE(topicOfOtherPlugin(L"In the archive"), nullptr);
    {
        ScriptedUi asked; // the model stays out of the archive
        asked.answers = {IDNO};
        exportBcfFile(*plugin, archive, FileFormat::bcf_2_1);
    }
    ASSERT_TRUE(fs::exists(archive));
    // One topic whose views are not in the archive: read, with a report.
    const std::wstring withProblems = temp.file(L"with problems.bcf");
    hostile::writeManyViews(withProblems, 1);
    const std::wstring written = temp.file(L"saved.bcfzip");
    // An archive that carries its model, which the open command offers to open.
    const std::wstring withModel = temp.file(L"with model.bcfzip");
    const std::string guid = "5e7e0000-2222-4222-8222-000000000002";
    writeArchive(withModel, {{"bcf.version", "<Version VersionId=\"2.1\"/>"},
                             {guid + "/markup.bcf", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Markup><Topic Guid=\"" +
                                                        guid + "\"><Title>With its model</Title></Topic></Markup>"},
                             {"Carried.ifc", "ISO-10303-21;\nEND-ISO-10303-21;\n"}});
    const fs::path extracted = fs::path(plugin->dataFolder()) / "IfcFiles_TMP" / "Carried.ifc";
    // One whose model's name leads out of the folder it would go to: not extracted, which a box says.
    const std::wstring withModelOutside = temp.file(L"with model outside.bcfzip");
    writeArchive(withModelOutside,
                 {{"bcf.version", "<Version VersionId=\"2.1\"/>"},
                  {guid + "/markup.bcf", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Markup><Topic Guid=\"" + guid +
                                             "\"><Title>With its model</Title></Topic></Markup>"},
                  {"Up/../Carried.ifc", "ISO-10303-21;\nEND-ISO-10303-21;\n"}});
    const auto ribbon = [this](int32_t RibbonButtons::*button) {
        return [this, button] { plugin->on_button_click(plugin->buttons().*button); };
    };
    const struct {
        const char* name;
        std::function<void()> start;
        std::wstring chosen;
        bool inABox; // else in the file dialog
        // The key of the box the unload comes in; the first box when null.
        const char* box = nullptr;
        // The buttons pressed in the boxes: the open topics may go.
        std::deque<int> answers = {IDYES};
        // The box fails after the unload, as a box whose owner went may.
        bool failsAfter = false;
    } cases[] = {
        {"the open dialog", ribbon(&RibbonButtons::load), archive, false},
        {"the save dialog", ribbon(&RibbonButtons::save), written, false},
        {"the issue server's question", [this] { importFromIssueServer(); }, L"", true},
        {"the open command's report of what the archive lacked", ribbon(&RibbonButtons::load), withProblems, true,
         "message.Import.Problems"},
        // Yes, as the person answers after the plugin went.
        {"the open command's question whether the archive's model opens", ribbon(&RibbonButtons::load), withModel,
         true, "message.OpenIfcFromBCFQuestion", {IDYES, IDYES}},
        {"the open command's word that the archive's model could not be read", ribbon(&RibbonButtons::load),
         withModelOutside, true, "message.ReadFileError", {IDYES, IDYES}},
        {"the open command's question whether the archive's model opens, failing after it",
         ribbon(&RibbonButtons::load), withModel, true, "message.OpenIfcFromBCFQuestion", {IDYES, IDYES}, true},
        {"the open dialog, failing after it", ribbon(&RibbonButtons::load), archive, false, nullptr, {IDYES}, true},
        {"the save dialog, failing after it", ribbon(&RibbonButtons::save), written, false, nullptr, {IDYES}, true},
        {"the issue server's question, failing after it", [this] { importFromIssueServer(); }, L"", true, nullptr,
         {IDYES}, true},
        {"the issue server's import, in its report",
         [this, withProblems] {
             std::ofstream(fs::path(commandFile), std::ios::binary) << "import\n" << wideToUtf8(withProblems);
             viewer::PluginMessage empty{};
             plugin->on_plugin_message(L"syncora.dll", &empty);
         },
         L"", true, "message.Import.Problems"},
        // The server's version is another author's: what was typed is told.
        {"the issue server's reopen, in the word that typed text was not stored",
         [this] {
             Topic* door = plugin->newTopic(false);
             door->Title = L"Door";
             const std::wstring archive = serverArchive(door, true);
             showWindow(door);
             if (typeIntoDetails(0, L"Typed before the reopen"))
                 reopenFromIssueServer(archive);
         },
         L"", true, "message.TypedTextLocked"},
        // A document of the topic is gone: the export for the issue server says so.
        {"the issue server's send, in the report of its export",
         [this, ribbon] {
             Topic* topic = plugin->document()->topicAt(0);
             topic->DocumentReferences = {DocumentReference(L"Plan", temp.file(L"gone.pdf"), false, L"Documents\\gone.pdf")};
             ribbon(&RibbonButtons::saveBimcollab)();
         },
         L"", true, "message.Save.Problems"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!loaded)
            reload();
        plugin->openCommentFile(std::wstring());
        Topic* topic = topicOfOtherPlugin(L"Open before");
        ASSERT_NE(topic, nullptr);
        showWindow(topic);
        std::error_code ignored;
        fs::remove(extracted, ignored);
        ScriptedUi ui;
        ui.answers = c.answers;
        ScriptedFileDialog files;
        files.choices = {c.chosen};
        bool unloaded = false;
        size_t boxesAtUnload = 0;
        const auto unload = [&] {
            if (std::exchange(unloaded, true))
                return;
            boxesAtUnload = ui.boxes.size();
            plugin->on_plugin_unload();
            loaded = false;
            window = nullptr;
        };
        const std::wstring boxText = c.box ? HostApi::get_text(kHandle, c.box) : std::wstring();
        const std::wstring boxStart = boxText.substr(0, boxText.find(L'%'));
        size_t messagesAtUnload = 0;
        size_t changesAtUnload = 0;
        size_t modelsLoadedAtUnload = 0;
        (c.inABox ? ui.whileShown : files.whileShown) = [&] {
            if (c.box && (ui.boxes.empty() || ui.boxes.back().text.compare(0, boxStart.size(), boxStart) != 0))
                return;
            messagesAtUnload = host::state().sentMessages.size();
            changesAtUnload = changesTold();
            modelsLoadedAtUnload = host::callNames({"load_ifc"}).size();
            unload();
            if (c.failsAfter)
                throw std::runtime_error("the box failed");
        };
        c.start();
        pumpMessages();
        EXPECT_TRUE(unloaded) << "the dialog or question opened";
        EXPECT_EQ(_frm_topics, nullptr) << "no window for the plugin that went";
        EXPECT_EQ(plugin->document(), nullptr) << "nothing read for it";
        EXPECT_FALSE(fs::exists(written)) << "nothing written";
        EXPECT_EQ(ui.boxes.size(), boxesAtUnload) << "no word from the plugin that went";
        EXPECT_EQ(host::state().sentMessages.size(), messagesAtUnload) << "nothing sent for it";
        EXPECT_EQ(changesTold(), changesAtUnload) << "no change told for it";
        EXPECT_EQ(host::callNames({"load_ifc"}).size(), modelsLoadedAtUnload) << "no model handed to the host for it";
        EXPECT_FALSE(fs::exists(extracted)) << "no model extracted for it";
    }
}

// Text typed into the details or a comment and not left, then another plugin
// removes the topic, or the issue server sends it back: into a version the
// user may change the text goes, and otherwise the person is told what was
// typed. Either way the editor closes and what is typed afterwards on
// another topic is stored.
TEST_F(TopicsModalSteps, TypedTextOutlivesARemovalOrAReopenOfItsTopic)
{
    testing_controls::PoisonedHeap poisoned;
    enum Field { title, description, comment };
    enum Disturbance { removal, reopenLocked, reopenWithoutTheComment, reopenSameAuthor };
    struct Case {
        const char* name;
        Field field;
        Disturbance by;
        const char* reported; // the message that tells of the text, null when it is stored
    };
    const Case cases[] = {
        {"title, removal", title, removal, "message.TypedTextTopicGone"},
        {"description, removal", description, removal, "message.TypedTextTopicGone"},
        {"comment, removal", comment, removal, "message.TypedTextTopicGone"},
        {"title, locked reopen", title, reopenLocked, "message.TypedTextLocked"},
        {"description, locked reopen", description, reopenLocked, "message.TypedTextLocked"},
        {"comment, locked reopen", comment, reopenLocked, "message.TypedTextLocked"},
        {"comment, reopen without it", comment, reopenWithoutTheComment, "message.TypedTextCommentGone"},
        {"title, reopen", title, reopenSameAuthor, nullptr},
        {"comment, reopen", comment, reopenSameAuthor, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StepUi ui;
        plugin->openCommentFile(std::wstring());
        Topic* roof = plugin->newTopic(false);
        ASSERT_NE(roof, nullptr);
        roof->Title = L"Roof";
        const ::Guid roofGuid = roof->Guid;
        Topic* door = c.by == removal ? topicOfOtherPlugin(L"Door") : plugin->newTopic(false);
        ASSERT_NE(door, nullptr);
        door->Title = L"Door";
        const ::Guid doorGuid = door->Guid;
        std::wstring archive;
        if (c.by != removal)
            archive = serverArchive(door, c.by == reopenLocked);
        // A comment the server has not seen yet.
        Comment* typedComment = c.by == reopenWithoutTheComment ? plugin->newComment(door, false)
                                                                 : door->comments.front().get();
        ASSERT_NE(typedComment, nullptr);
        const ::Guid commentGuid = typedComment->Guid;
        showWindow(door);

        const std::wstring typed = L"Typed before the message";
        KS_multi_edit* editor = c.field == comment ? typeIntoComment(typedComment, typed)
                                                   : typeIntoDetails(c.field == title ? 0 : 1, typed);
        ASSERT_NE(editor, nullptr);
        if (c.by == removal)
            removeOtherPluginsTopics();
        else
            reopenFromIssueServer(archive);
        pumpMessages();

        EXPECT_FALSE(editor->Visible());
        EXPECT_TRUE(focusSettled()) << "the focus change finished";
        size_t told = 0;
        for (const ShownBox& box : ui.boxes)
            told += box.text.find(typed) != std::wstring::npos;
        if (c.reported) {
            const std::wstring words = HostApi::get_text(kHandle, c.reported);
            ASSERT_EQ(told, 1u) << "the person is told what was typed, once";
            for (const ShownBox& box : ui.boxes)
                if (box.text.find(typed) != std::wstring::npos)
                    EXPECT_EQ(box.text.compare(0, words.find(L"%s"), words, 0, words.find(L"%s")), 0)
                        << wideToUtf8(box.text);
        } else {
            EXPECT_EQ(told, 0u);
            Topic* again = plugin->document()->topicByGuid(doorGuid);
            ASSERT_NE(again, nullptr);
            if (c.field == title)
                EXPECT_EQ(again->Title, typed) << "stored into the server's version";
            for (const auto& kept : again->comments)
                if (kept->Guid == commentGuid && c.field == comment)
                    EXPECT_EQ(kept->Text, typed) << "stored into the server's version";
        }

        // Typed afterwards on another topic: every edit is stored.
        roof = plugin->document()->topicByGuid(roofGuid);
        ASSERT_NE(roof, nullptr);
        ASSERT_TRUE(window->selectTopic(roof));
        pumpMessages();
        KS_multi_edit* later = typeIntoDetails(0, L"Roof north");
        ASSERT_NE(later, nullptr) << "the title editor opens";
        Comment* roofComment = roof->comments.front().get();
        KS_multi_edit* laterComment = typeIntoComment(roofComment, L"Typed afterwards");
        ASSERT_NE(laterComment, nullptr) << "the comment editor opens";
        EXPECT_EQ(roof->Title, L"Roof north");
        testing_controls::pressKey(laterComment, VK_TAB);
        pumpMessages();
        EXPECT_EQ(roofComment->Text, L"Typed afterwards");
        EXPECT_TRUE(focusSettled());
    }
}

// Every in-place commit of the details and the comments, with a message
// arriving while its editor or dialog is open: another plugin removes the
// topic, or the issue server sends it back written by someone else (locked
// for the user) or by the user. The commit asks the rights rule on the topic
// found again: what it allows is stored into the server's version (the
// status changes also on a locked topic); otherwise nothing is stored and
// one box says so.
TEST_F(TopicsModalSteps, EveryInPlaceCommitAsksTheRightsRuleOnItsTargetFoundAgain)
{
    testing_controls::PoisonedHeap poisoned;
    enum Disturbance { removal, reopenLocked, reopenSameAuthor };
    const char* const disturbances[] = {"removal", "locked reopen", "same-author reopen"};
    enum Kind { memo, combo, comment, dialog };
    struct Commit {
        const char* name;
        Kind kind;
        int column;
        int row;
        Change change;
        std::function<std::wstring(const Topic&)> read;
        std::wstring meant; // what the edit stores
    };
    const auto field = [](std::wstring Topic::*member) {
        return [member](const Topic& t) { return t.*member; };
    };
    const auto snippet = [](std::wstring BimSnippet::*member) {
        return [member](const Topic& t) { return t.bimSnippet ? t.bimSnippet.get()->*member : L"(none)"; };
    };
    const std::wstring typed = L"Typed before the message";
    const Commit commits[] = {
        {"title", memo, 1, 0, Change::topic, field(&Topic::Title), typed},
        {"description", memo, 1, 1, Change::topic, field(&Topic::Description), typed},
        {"assigned to", memo, 1, 6, Change::topic, field(&Topic::AssignedTo), typed},
        {"snippet reference", memo, 1, 8, Change::topic, snippet(&BimSnippet::Reference), typed},
        {"type", combo, 1, 2, Change::topic, field(&Topic::TopicType), L"Remark"},
        {"status", combo, 1, 3, Change::status, field(&Topic::TopicStatus), L"Closed"},
        {"priority", combo, 1, 4, Change::topic, field(&Topic::Priority), L"High"},
        {"stage", combo, 3, 4, Change::topic, field(&Topic::Stage), L"Construction"},
        {"snippet type", combo, 3, 8, Change::topic, snippet(&BimSnippet::SnippetType), L"IFC4"},
        {"comment", comment, 1, 0, Change::comment,
         [](const Topic& t) { return t.comments.empty() ? L"(none)" : t.comments.front()->Text; }, typed},
        {"due date", dialog, 3, 6, Change::topic, [](const Topic& t) { return t.DueDate != 0 ? L"set" : L""; }, L"set"},
        {"labels", dialog, 1, 5, Change::topic,
         [](const Topic& t) { return t.Labels.empty() ? L"" : t.Labels.front(); }, L"Walls"},
    };
    for (const Commit& commit : commits) {
        for (const Disturbance by : {removal, reopenLocked, reopenSameAuthor}) {
            SCOPED_TRACE(std::string(commit.name) + ", " + disturbances[by]);
            StepUi ui;
            ui.answer = answerWithAChange;
            plugin->openCommentFile(std::wstring());
            auto& lists = plugin->document()->valueLists;
            lists[0] = {L"Open", L"In progress", L"Closed"};
            lists[1] = {L"Error", L"Remark"};
            lists[2] = {L"Design", L"Construction"};
            lists[3] = {L"Low", L"Normal", L"High"};
            lists[4] = {L"Walls", L"Doors"};
            lists[5] = {L"IFC2X3", L"IFC4"};
            Topic* roof = plugin->newTopic(false);
            ASSERT_NE(roof, nullptr);
            roof->Title = L"Roof";
            const ::Guid roofGuid = roof->Guid;
            Topic* door = by == removal ? topicOfOtherPlugin(L"Door") : plugin->newTopic(false);
            ASSERT_NE(door, nullptr);
            ASSERT_FALSE(door->comments.empty());
            door->Title = L"Door";
            door->TopicType = L"Error";
            // The status list's second and third: the choice is a change.
            door->TopicStatus = L"In progress";
            door->Priority = L"Normal";
            door->Stage = L"Design";
            door->bimSnippet = std::make_unique<BimSnippet>();
            door->bimSnippet->SnippetType = L"IFC2X3";
            const ::Guid doorGuid = door->Guid;
            const std::wstring before = commit.read(*door);
            ASSERT_NE(before, commit.meant);
            const std::wstring archive = by == removal ? L"" : serverArchive(door, by == reopenLocked);
            showWindow(door);
            const auto disturb = [&] {
                if (by == removal)
                    removeOtherPluginsTopics();
                else
                    reopenFromIssueServer(archive);
            };

            vcl::TWinControl* editor = nullptr;
            if (commit.kind == comment) {
                editor = typeIntoComment(door->comments.front().get(), typed);
            } else if (commit.kind == dialog) {
                ui.interrupt = disturb;
                PostMessageW(window->Handle(), MSG_INFO_CELL_EDIT, static_cast<WPARAM>(commit.column),
                             static_cast<LPARAM>(commit.row));
                pumpMessages();
                ASSERT_EQ(ui.interrupt, nullptr) << "the dialog opened";
            } else {
                KS_common_grid* grid = window->details().grid();
                SetForegroundWindow(window->Handle());
                window->setActiveControl(grid);
                grid->FocusCell(commit.column, commit.row, true);
                pumpMessages();
                testing_controls::pressKey(grid, VK_RETURN);
                pumpMessages();
                editor = grid->getActiveEditor();
                ASSERT_NE(editor, nullptr);
                if (auto* memoEditor = dynamic_cast<KS_multi_edit*>(editor)) {
                    ASSERT_EQ(commit.kind, memo);
                    memoEditor->setText(std::wstring());
                    testing_controls::typeText(memoEditor, typed);
                } else {
                    // The next item of the dropped list, chosen and not left.
                    testing_controls::pressKey(editor, VK_DOWN);
                }
            }
            if (commit.kind != dialog) {
                ASSERT_NE(editor, nullptr);
                ASSERT_TRUE(editor->Visible());
                disturb();
                pumpMessages();
                EXPECT_FALSE(editor->Visible());
                EXPECT_TRUE(focusSettled()) << "the focus change finished";
            }

            Topic* found = plugin->document()->topicByGuid(doorGuid);
            const bool allowed = by == reopenSameAuthor || (by == reopenLocked && commit.change == Change::status);
            ASSERT_EQ(found != nullptr, by != removal);
            if (found)
                EXPECT_EQ(commit.read(*found), allowed ? commit.meant : before) << "stored only where the rule allows";
            if (found && !allowed)
                EXPECT_FALSE(found->modified) << "a refused commit marks nothing";
            const bool typedText = commit.kind == memo || commit.kind == comment;
            const char* word = allowed ? nullptr
                               : by == removal ? (typedText ? "message.TypedTextTopicGone" : "message.TopicGoneDuringDialog")
                                               : (typedText ? "message.TypedTextLocked" : "message.TopicLockedDuringDialog");
            // The boxes that tell of a result not stored, by their words.
            std::vector<std::pair<const char*, const ShownBox*>> told;
            for (const ShownBox& box : ui.boxes)
                for (const char* key : {"message.TypedTextTopicGone", "message.TypedTextLocked",
                                        "message.TypedTextCommentGone", "message.TopicGoneDuringDialog",
                                        "message.TopicLockedDuringDialog"}) {
                    const std::wstring words = HostApi::get_text(kHandle, key);
                    const size_t fixed = std::min(words.find(L"%s"), words.size());
                    if (box.text.compare(0, fixed, words, 0, fixed) == 0)
                        told.emplace_back(key, &box);
                }
            ASSERT_EQ(told.size(), word ? 1u : 0u) << "one word when nothing is stored, none otherwise";
            if (word) {
                EXPECT_STREQ(told[0].first, word);
                if (typedText)
                    EXPECT_NE(told[0].second->text.find(typed), std::wstring::npos) << "the box quotes what was typed";
            }
            Topic* roofAgain = plugin->document()->topicByGuid(roofGuid);
            ASSERT_NE(roofAgain, nullptr);
            EXPECT_EQ(roofAgain->Title, L"Roof") << "nothing lands on another topic";
            EXPECT_TRUE(roofAgain->Labels.empty());
        }
    }
}

// The issue server sends the topic back, written by the user with other
// values, while an editor of the details or the comments, or one of their
// dialogs, is open. Left as it opened, the editor stores nothing: the
// server's value stays and nothing is stamped. Touched, it stores what was
// typed or chosen over the server's value.
TEST_F(TopicsModalSteps, AnEditorLeftAsItOpenedStoresNothingOverTheServersValue)
{
    testing_controls::PoisonedHeap poisoned;
    enum Kind { memo, combo, comment, dialog };
    using Read = std::function<std::wstring(const Topic&)>;
    using Write = std::function<void(Topic&, const std::wstring&)>;
    struct Editor {
        const char* name;
        Kind kind;
        int column;
        int row;
        Read read;
        Write write;
        std::wstring local;   // the value as the editor opens on it
        std::wstring server;  // the value the issue server sends back
        std::wstring touched; // what the editor stores when touched
    };
    const auto field = [](std::wstring Topic::*member) -> std::pair<Read, Write> {
        return {[member](const Topic& t) { return t.*member; },
                [member](Topic& t, const std::wstring& v) { t.*member = v; }};
    };
    const auto snippet = [](std::wstring BimSnippet::*member) -> std::pair<Read, Write> {
        return {[member](const Topic& t) { return t.bimSnippet ? t.bimSnippet.get()->*member : L"(none)"; },
                [member](Topic& t, const std::wstring& v) {
                    if (!t.bimSnippet)
                        t.bimSnippet = std::make_unique<BimSnippet>();
                    t.bimSnippet.get()->*member = v;
                }};
    };
    const std::pair<Read, Write> commentText{
        [](const Topic& t) { return t.comments.empty() ? L"(none)" : t.comments.front()->Text; },
        [](Topic& t, const std::wstring& v) { t.comments.front()->Text = v; }};
    const std::pair<Read, Write> dueDate{
        [](const Topic& t) { return t.DueDate == 0 ? std::wstring() : std::to_wstring(static_cast<long long>(t.DueDate)); },
        [](Topic& t, const std::wstring& v) { t.DueDate = v.empty() ? 0 : std::stod(v); }};
    const std::pair<Read, Write> labels{
        [](const Topic& t) {
            std::wstring all;
            for (const std::wstring& label : t.Labels)
                all += label + L";";
            return all;
        },
        [](Topic& t, const std::wstring& v) {
            t.Labels.clear();
            for (size_t at = 0, end; (end = v.find(L';', at)) != std::wstring::npos; at = end + 1)
                t.Labels.push_back(v.substr(at, end - at));
        }};
    const std::wstring typed = L"Typed before the message";
    const std::wstring server = L"Changed on the server";
    const auto editor = [](const char* name, Kind kind, int column, int row, const std::pair<Read, Write>& access,
                           std::wstring local, std::wstring server, std::wstring touched) {
        return Editor{name, kind, column, row, access.first, access.second, local, server, touched};
    };
    const Editor editors[] = {
        editor("title", memo, 1, 0, field(&Topic::Title), L"Door", server, typed),
        editor("description", memo, 1, 1, field(&Topic::Description), L"Local description", server, typed),
        editor("assigned to", memo, 1, 6, field(&Topic::AssignedTo), L"local@example.com", server, typed),
        editor("snippet reference", memo, 1, 8, snippet(&BimSnippet::Reference), L"local.ifc", server, typed),
        editor("comment", comment, 1, 0, commentText, L"Local comment", server, typed),
        editor("type", combo, 1, 2, field(&Topic::TopicType), L"Error", server, L"Remark"),
        editor("status", combo, 1, 3, field(&Topic::TopicStatus), L"In progress", server, L"Closed"),
        editor("priority", combo, 1, 4, field(&Topic::Priority), L"Normal", server, L"High"),
        editor("stage", combo, 3, 4, field(&Topic::Stage), L"Design", server, L"Construction"),
        editor("snippet type", combo, 3, 8, snippet(&BimSnippet::SnippetType), L"IFC2X3", server, L"IFC4"),
        editor("due date", dialog, 3, 6, dueDate, std::to_wstring(static_cast<long long>(dateOf(2029, 5, 6))),
               std::to_wstring(static_cast<long long>(dateOf(2031, 3, 4))),
               std::to_wstring(static_cast<long long>(dateOf(2030, 1, 2)))),
        editor("labels", dialog, 1, 5, labels, L"", L"Doors;", L"Walls;"),
    };
    for (const Editor& e : editors) {
        for (const bool touched : {false, true}) {
            SCOPED_TRACE(std::string(e.name) + (touched ? ", touched" : ", left as it opened"));
            StepUi ui;
            ui.answer = [touched](vcl::TForm& form) {
                if (!touched)
                    return static_cast<int>(vcl::mrOk);
                // The date dialog reads its day from its calendar.
                if (auto* date = dynamic_cast<TFormDateTimePicker*>(&form))
                    date->datePicker->setDate(dateOf(2030, 1, 2));
                return answerWithAChange(form);
            };
            plugin->openCommentFile(std::wstring());
            auto& lists = plugin->document()->valueLists;
            lists[0] = {L"Open", L"In progress", L"Closed"};
            lists[1] = {L"Error", L"Remark"};
            lists[2] = {L"Design", L"Construction"};
            lists[3] = {L"Low", L"Normal", L"High"};
            lists[4] = {L"Walls", L"Doors"};
            lists[5] = {L"IFC2X3", L"IFC4"};
            Topic* door = plugin->newTopic(false);
            ASSERT_NE(door, nullptr);
            ASSERT_FALSE(door->comments.empty());
            const ::Guid doorGuid = door->Guid;
            door->Title = L"Door";
            e.write(*door, e.server);
            door->comments.front()->ModifiedAuthor = L"on the server";
            const std::wstring archive = serverArchive(door, false);
            door->comments.front()->ModifiedAuthor.clear();
            e.write(*door, e.local);
            ASSERT_EQ(e.read(*door), e.local);
            showWindow(door);
            const auto reopen = [&] { reopenFromIssueServer(archive); };

            vcl::TWinControl* open = nullptr;
            if (e.kind == comment) {
                KS_common_grid* grid = window->comments().grid();
                ASSERT_TRUE(window->comments().selectComment(door->comments.front().get()));
                const RECT r = grid->CellRect(1, grid->Row());
                const LPARAM pos = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
                PostMessageW(grid->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, pos);
                PostMessageW(grid->Handle(), WM_LBUTTONUP, 0, pos);
                PostMessageW(grid->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, pos);
                PostMessageW(grid->Handle(), WM_LBUTTONUP, 0, pos);
                pumpMessages();
                open = window_controls::named<KS_multi_edit>(*window, L"editComment");
            } else if (e.kind == dialog) {
                ui.interrupt = reopen;
                PostMessageW(window->Handle(), MSG_INFO_CELL_EDIT, static_cast<WPARAM>(e.column),
                             static_cast<LPARAM>(e.row));
                pumpMessages();
                ASSERT_EQ(ui.interrupt, nullptr) << "the dialog opened";
            } else {
                KS_common_grid* grid = window->details().grid();
                SetForegroundWindow(window->Handle());
                window->setActiveControl(grid);
                grid->FocusCell(e.column, e.row, true);
                pumpMessages();
                testing_controls::pressKey(grid, VK_RETURN);
                pumpMessages();
                open = grid->getActiveEditor();
            }
            if (e.kind != dialog) {
                ASSERT_NE(open, nullptr);
                ASSERT_TRUE(open->Visible());
                if (auto* text = dynamic_cast<KS_multi_edit*>(open)) {
                    ASSERT_EQ(text->getText(), e.local) << "the editor opens on the local value";
                    if (touched) {
                        text->setText(std::wstring());
                        testing_controls::typeText(text, typed);
                    }
                } else if (touched) {
                    testing_controls::pressKey(open, VK_DOWN); // the next item, chosen and not left
                }
                reopen();
                pumpMessages();
                EXPECT_FALSE(open->Visible());
            }

            Topic* found = plugin->document()->topicByGuid(doorGuid);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(e.read(*found), touched ? e.touched : e.server);
            for (const ShownBox& box : ui.boxes)
                for (const char* key : {"message.TypedTextLocked", "message.TopicLockedDuringDialog",
                                        "message.TypedTextTopicGone", "message.TopicGoneDuringDialog"}) {
                    const std::wstring words = HostApi::get_text(kHandle, key);
                    const size_t fixed = std::min(words.find(L"%s"), words.size());
                    EXPECT_NE(box.text.compare(0, fixed, words, 0, fixed), 0)
                        << "the user may change the topic: nothing to tell: " << wideToUtf8(box.text);
                }
            if (!touched) {
                EXPECT_FALSE(found->modified) << "nothing stored, nothing marked";
                ASSERT_FALSE(found->comments.empty());
                EXPECT_EQ(found->comments.front()->ModifiedAuthor, L"on the server") << "no comment stamped";
            }
        }
    }
}

// The 3-D label's menu open on the user's topic, and a message while it is
// open: another plugin removes the topic and another author's topic becomes
// current, or the issue server sends the topic back written by another
// author. Its text typed, Remove label and the orientation then change no
// label: they act on the topic the menu opened on, found again, and only
// where the user may change it; one box says why. Undisturbed they act.
TEST_F(TopicsModalSteps, TheLabelMenuActsOnItsTopicFoundAgainUnderTheRightsRule)
{
    testing_controls::PoisonedHeap poisoned;
    enum Disturbance { none, removal, reopenLocked };
    const char* const disturbances[] = {"undisturbed", "removal", "locked reopen"};
    enum Action { typeText, removeLabel, orientation };
    const char* const actions[] = {"custom text", "remove label", "orientation"};
    const auto labelOf = [](Topic& topic, const std::wstring& text) {
        topic.tooltip = std::make_unique<Tooltip>();
        topic.tooltip->IfcGuid = L"0abcdefghijklmnopqrstu";
        topic.tooltip->Text = text;
        topic.tooltip->Bottom = true;
    };
    const auto labelText = [](const Topic* topic) {
        return !topic ? L"(gone)" : topic->tooltip ? topic->tooltip->Text + (topic->tooltip->Bottom ? L", bottom" : L", top")
                                                   : L"(none)";
    };
    for (const Action action : {typeText, removeLabel, orientation}) {
        for (const Disturbance by : {none, removal, reopenLocked}) {
            SCOPED_TRACE(std::string(actions[action]) + ", " + disturbances[by]);
            StepUi ui;
            plugin->openCommentFile(std::wstring());
            // Another author's topic, which the user may not change.
            Topic* roof = plugin->newTopic(false);
            ASSERT_NE(roof, nullptr);
            roof->Title = L"Roof";
            roof->CreationAuthor = L"someone else";
            for (const auto& c : roof->comments)
                c->Author = L"someone else";
            labelOf(*roof, L"Roof label");
            const ::Guid roofGuid = roof->Guid;
            Topic* door = by == removal ? topicOfOtherPlugin(L"Door") : plugin->newTopic(false);
            ASSERT_NE(door, nullptr);
            labelOf(*door, L"Door label");
            const ::Guid doorGuid = door->Guid;
            const std::wstring archive = by == reopenLocked ? serverArchive(door, true) : L"";
            showWindow(door);

            TdxBarCustomPopupMenu* menu = window_controls::openMenu(*window, L"buttonTooltip", L"popupTooltip");
            ASSERT_NE(menu, nullptr);
            if (by == removal)
                removeOtherPluginsTopics();
            else if (by == reopenLocked)
                reopenFromIssueServer(archive);
            pumpMessages();
            if (by == removal)
                ASSERT_EQ(window->list().current(), plugin->document()->topicByGuid(roofGuid))
                    << "the other author's topic became current";

            const size_t boxesBefore = ui.boxes.size();
            const auto item = [this](const wchar_t* name) { return window_controls::named<TdxBarItem>(*window, name); };
            auto* edit = window_controls::named<TdxBarEdit>(*window, L"editCustomTitle");
            if (menu->openWindows().empty()) {
                // The reopen's box closed the menu: a choice that raced it
                // still reaches the item.
                ASSERT_EQ(by, reopenLocked);
                if (action == typeText)
                    edit->setText(edit->Text() + L"XY");
                else
                    item(action == removeLabel ? L"buttonRemoveTooltip" : L"buttonBottom")->Click();
            } else if (action == typeText) {
                ASSERT_TRUE(window_controls::clickMenuItem(*menu, item(L"subItemCustomText")));
                ASSERT_TRUE(window_controls::clickMenuItem(*menu, item(L"editCustomTitle")));
                if (by != removal)
                    ASSERT_EQ(edit->Text(), L"Door label");
                for (const wchar_t c : std::wstring(L"XY"))
                    SendMessageW(menu->openWindows().back(), WM_CHAR, c, 1);
                pumpMessages();
            } else {
                ASSERT_TRUE(window_controls::clickMenuItem(
                    *menu, item(action == removeLabel ? L"buttonRemoveTooltip" : L"buttonBottom")));
            }
            menu->CloseUp();
            pumpMessages();

            EXPECT_EQ(labelText(plugin->document()->topicByGuid(roofGuid)), L"Roof label, bottom")
                << "nothing lands on the other author's topic";
            const std::wstring doorLabel = labelText(plugin->document()->topicByGuid(doorGuid));
            if (by == removal)
                EXPECT_EQ(doorLabel, L"(gone)");
            else if (by == reopenLocked)
                EXPECT_EQ(doorLabel, L"Door label, bottom") << "the locked version keeps its label";
            else
                EXPECT_EQ(doorLabel, action == typeText      ? L"Door labelXY, bottom"
                                : action == removeLabel ? L"(none)"
                                                        : L"Door label, top");
            const std::wstring gone = HostApi::get_text(kHandle, "message.TopicGoneDuringDialog");
            const std::wstring locked = HostApi::get_text(kHandle, "message.TopicLockedDuringDialog");
            size_t told = 0;
            for (size_t i = boxesBefore; i < ui.boxes.size(); ++i)
                told += ui.boxes[i].text == (by == removal ? gone : locked);
            EXPECT_EQ(told, by == none ? 0u : 1u) << "one word, however many keys";
            EXPECT_EQ(ui.boxes.size() - boxesBefore, told) << "no other box";
        }
    }
}

// The plugin unloads while the 3-D label's menu is open: the menu goes with
// the window, and its items, used as the menu's last messages come, touch
// nothing freed.
TEST_F(TopicsModalSteps, TheLabelMenuGoesCleanlyWhenThePluginUnloadsWhileItIsOpen)
{
    testing_controls::PoisonedHeap poisoned;
    for (const wchar_t* item : {L"buttonRemoveTooltip", L"buttonBottom", L"buttonSetPosition", L"editCustomTitle"}) {
        SCOPED_TRACE(wideToUtf8(item));
        if (!loaded)
            reload();
        StepUi ui;
        plugin->openCommentFile(std::wstring());
        Topic* door = plugin->newTopic(false);
        ASSERT_NE(door, nullptr);
        door->tooltip = std::make_unique<Tooltip>();
        door->tooltip->IfcGuid = L"0abcdefghijklmnopqrstu";
        door->tooltip->Text = L"Door label";
        showWindow(door);
        TdxBarCustomPopupMenu* menu = window_controls::openMenu(*window, L"buttonTooltip", L"popupTooltip");
        ASSERT_NE(menu, nullptr);
        const auto named = [this](const wchar_t* name) { return window_controls::named<TdxBarItem>(*window, name); };
        if (std::wstring(item) == L"editCustomTitle") {
            ASSERT_TRUE(window_controls::clickMenuItem(*menu, named(L"subItemCustomText")));
            ASSERT_TRUE(window_controls::clickMenuItem(*menu, named(item)));
        }
        const std::vector<HWND> levels = menu->openWindows();
        ASSERT_FALSE(levels.empty());
        const HWND last = levels.back();
        // A key and a click already on their way reach the menu's windows after the unload.
        PostMessageW(last, WM_CHAR, L'X', 1);
        PostMessageW(last, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
        PostMessageW(last, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
        plugin->on_plugin_unload();
        loaded = false;
        window = nullptr;
        pumpMessages();
        EXPECT_EQ(_frm_topics, nullptr);
        for (HWND level : levels)
            EXPECT_FALSE(IsWindow(level)) << "the menu went with the window";
    }
}

// Text typed or pasted that cannot be stored is never cut: the box quotes
// its start and says that the whole of it is on the clipboard, where it is,
// whatever the person copied meanwhile.
TEST_F(TopicsModalSteps, TypedTextNotStoredIsKeptWholeOnTheClipboard)
{
    testing_controls::PoisonedHeap poisoned;
    enum Field { title, description, comment };
    enum Disturbance { removal, reopenLocked };
    struct Case {
        const char* name;
        Field field;
        Disturbance by;
        const char* word;
    };
    const Case cases[] = {
        {"description, removal", description, removal, "message.TypedTextTopicGoneOnClipboard"},
        {"title, locked reopen", title, reopenLocked, "message.TypedTextLockedOnClipboard"},
        {"comment, removal", comment, removal, "message.TypedTextTopicGoneOnClipboard"},
        {"comment, locked reopen", comment, reopenLocked, "message.TypedTextLockedOnClipboard"},
    };
    // Far longer than a box quotes.
    std::wstring pasted;
    while (pasted.size() < 6000)
        pasted += L"Sentence " + std::to_wstring(pasted.size()) + L" of the pasted paragraph. ";
    const std::wstring expected = L"Typed, " + pasted + L"and the end.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StepUi ui;
        plugin->openCommentFile(std::wstring());
        Topic* door = c.by == removal ? topicOfOtherPlugin(L"Door") : plugin->newTopic(false);
        ASSERT_NE(door, nullptr);
        ASSERT_FALSE(door->comments.empty());
        const std::wstring archive = c.by == removal ? L"" : serverArchive(door, true);
        showWindow(door);

        KS_multi_edit* editor = c.field == comment ? typeIntoComment(door->comments.front().get(), L"Typed, ")
                                                   : typeIntoDetails(c.field == title ? 0 : 1, L"Typed, ");
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(vcl::setClipboardText(editor->Handle(), pasted));
        testing_controls::typeText(editor, L"\x16"); // Ctrl+V
        testing_controls::typeText(editor, L"and the end.");
        ASSERT_TRUE(editor->getText() == expected);
        // The person copies something else before the message arrives.
        ASSERT_TRUE(vcl::setClipboardText(editor->Handle(), L"copied meanwhile"));
        if (c.by == removal)
            removeOtherPluginsTopics();
        else
            reopenFromIssueServer(archive);
        pumpMessages();

        const std::wstring words = HostApi::get_text(kHandle, c.word);
        const size_t at = words.find(L"%s");
        ASSERT_NE(at, std::wstring::npos);
        std::vector<const ShownBox*> told;
        for (const ShownBox& box : ui.boxes)
            if (box.text.compare(0, at, words, 0, at) == 0)
                told.push_back(&box);
        ASSERT_EQ(told.size(), 1u) << "one box";
        const std::wstring& text = told[0]->text;
        EXPECT_NE(text.find(expected.substr(0, 1000)), std::wstring::npos) << "the box quotes the start";
        EXPECT_EQ(text.find(expected.substr(0, 2000)), std::wstring::npos) << "and only the start";
        const std::wstring said = words.substr(at + 2);
        ASSERT_GE(text.size(), said.size());
        EXPECT_EQ(text.compare(text.size() - said.size(), said.size(), said), 0)
            << "the box says where the whole text is: " << wideToUtf8(text.substr(text.size() - said.size()));
        const std::wstring kept = vcl::clipboardText(window->Handle());
        EXPECT_EQ(kept.size(), expected.size());
        EXPECT_TRUE(kept == expected) << "the whole text is on the clipboard";
    }
}

namespace {

// Another program's hold on the clipboard: opened by a window of a thread of
// its own, and kept until the holder goes.
class ClipboardHolder {
public:
    ClipboardHolder()
    {
        thread = std::thread([this] {
            HWND owner = CreateWindowExW(0, L"STATIC", L"holder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
            const bool opened = owner && OpenClipboard(owner);
            {
                std::lock_guard<std::mutex> lock(mutex);
                state = opened ? holding : failed;
            }
            changed.notify_all();
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [this] { return state == releasing; });
            if (opened)
                CloseClipboard();
            if (owner)
                DestroyWindow(owner);
        });
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return state != starting; });
    }
    ~ClipboardHolder()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            state = releasing;
        }
        changed.notify_all();
        thread.join();
    }
    bool holds()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return state == holding;
    }

private:
    enum State { starting, holding, failed, releasing } state = starting;
    std::mutex mutex;
    std::condition_variable changed;
    std::thread thread;
};

} // namespace

// Another program holds the clipboard, longer than it is waited for, as the
// text that cannot be stored is told: the box quotes its start and names a
// file that holds all of it.
TEST_F(TopicsModalSteps, TypedTextNotStoredIsKeptWholeInAFileWhenTheClipboardIsBusy)
{
    testing_controls::PoisonedHeap poisoned;
    enum Field { description, comment };
    enum Disturbance { removal, reopenLocked };
    struct Case {
        const char* name;
        Field field;
        Disturbance by;
        const char* word;
    };
    const Case cases[] = {
        {"description, removal", description, removal, "message.TypedTextTopicGoneInFile"},
        {"comment, locked reopen", comment, reopenLocked, "message.TypedTextLockedInFile"},
    };
    std::wstring pasted = L"Emoji \xD83D\xDE00 and \x017C\x00F3\x0142w, ";
    while (pasted.size() < 6000)
        pasted += L"Sentence " + std::to_wstring(pasted.size()) + L" of the pasted paragraph.\r\n";
    const std::wstring expected = L"Typed, " + pasted + L"and the end.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StepUi ui;
        plugin->openCommentFile(std::wstring());
        Topic* door = c.by == removal ? topicOfOtherPlugin(L"Door") : plugin->newTopic(false);
        ASSERT_NE(door, nullptr);
        ASSERT_FALSE(door->comments.empty());
        const std::wstring archive = c.by == removal ? L"" : serverArchive(door, true);
        showWindow(door);

        KS_multi_edit* editor = c.field == comment ? typeIntoComment(door->comments.front().get(), L"Typed, ")
                                                   : typeIntoDetails(1, L"Typed, ");
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(vcl::setClipboardText(editor->Handle(), pasted));
        testing_controls::typeText(editor, L"\x16"); // Ctrl+V
        testing_controls::typeText(editor, L"and the end.");
        ASSERT_TRUE(editor->getText() == expected);
        {
            ClipboardHolder holder;
            ASSERT_TRUE(holder.holds());
            if (c.by == removal)
                removeOtherPluginsTopics();
            else
                reopenFromIssueServer(archive);
            pumpMessages();
        }

        const std::wstring words = HostApi::get_text(kHandle, c.word);
        const size_t at = words.find(L"%s");
        ASSERT_NE(at, std::wstring::npos);
        const std::wstring beforeFile = words.substr(at + 2, words.rfind(L"%s") - at - 2);
        std::vector<const ShownBox*> told;
        for (const ShownBox& box : ui.boxes)
            if (box.text.compare(0, at, words, 0, at) == 0)
                told.push_back(&box);
        ASSERT_EQ(told.size(), 1u) << "one box";
        const std::wstring& text = told[0]->text;
        EXPECT_NE(text.find(expected.substr(0, 1000)), std::wstring::npos) << "the box quotes the start";
        EXPECT_EQ(text.find(expected.substr(0, 2000)), std::wstring::npos) << "and only the start";
        const size_t named = text.rfind(beforeFile);
        ASSERT_NE(named, std::wstring::npos) << wideToUtf8(text.substr(text.size() - 200));
        const fs::path file = text.substr(named + beforeFile.size());
        ASSERT_TRUE(fs::exists(file)) << "the box names the file: " << file.string();
        EXPECT_TRUE(file.parent_path().wstring() + L"\\" == plugin->dataFolder()) << "in the data folder";
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        in.close();
        fs::remove(file);
        ASSERT_EQ(bytes.compare(0, 3, "\xEF\xBB\xBF"), 0) << "marked as UTF-8";
        const std::wstring kept = utf8ToWide(bytes.substr(3));
        EXPECT_EQ(kept.size(), expected.size());
        EXPECT_TRUE(kept == expected) << "the whole text is in the file";
    }
}

// A reopen by the issue server replaces the topic asked about (same GUID)
// with a version written by nobody the user is: the rights rule, asked again
// on that replacement, keeps it, the person is told why, and nothing of the
// old topic is followed.
TEST_F(TopicsModalSteps, RemoveTopicNeverRemovesAReplacementLockedForTheUser)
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
        reopenFromIssueServer(archive);
        ASSERT_EQ(plugin->document()->topicCount(), 2);
    };
    click(windowButton(*window, L"buttonRemoveTopic"));
    ASSERT_EQ(ui.interrupt, nullptr) << "the question was asked";
    ASSERT_EQ(plugin->document()->topicCount(), 2);
    const Topic* replacement = plugin->document()->topicByGuid(doorGuid);
    ASSERT_NE(replacement, nullptr);
    EXPECT_EQ(replacement->Title, L"Door, as the server has it");
    ASSERT_EQ(ui.boxes.size(), 2u) << "the question and one word";
    EXPECT_EQ(ui.boxes[1].text, HostApi::get_text(kHandle, "message.TopicLockedDuringDialog"));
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
    // Once the verdict on the comment's picture has come, only the rule keeps it disabled.
    const PictureDecoder& decoder = *window->list().pictures().decoder();
    ASSERT_TRUE(testing_waits::pumpUntil("the pictures' decoder to be idle", [&] { return decoder.idle(); }));
    pumpMessages();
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
    click(windowButton(*window, L"buttonEditSnapshot"));
    EXPECT_TRUE(opened);
    EXPECT_NE(own->originalSnapshot(), nullptr) << "annotated";
}

// A title committed while a comment is current: the refresh that follows
// keeps the comment current and its row shown, so Go to view, Documents,
// Edit picture and Remove comment all act on that comment. After a click on
// the current card all act on the topic: the comment commands are not offered.
TEST_F(TopicsModalSteps, AfterATitleCommitEveryCommandActsOnOneTarget)
{
    StepUi ui;
    ui.answer = answerWithAChange;
    host::state().camera.viewPoint[0] = 11;
    Topic* topic = plugin->newTopic(false);
    ASSERT_NE(topic, nullptr);
    Comment* first = topic->currentComment();
    host::state().camera.viewPoint[0] = 33;
    Comment* newest = plugin->newComment(topic, false);
    ASSERT_TRUE(first && newest && newest->snapshot());
    showWindow(topic);
    clickRow(window->comments().grid(), 1);
    ASSERT_EQ(topic->currentComment(), newest);

    KS_multi_edit* title = typeIntoDetails(0, L"Door north");
    ASSERT_NE(title, nullptr);
    testing_controls::pressKey(title, VK_TAB);
    pumpMessages();
    ASSERT_EQ(topic->Title, L"Door north");
    EXPECT_EQ(topic->currentComment(), newest) << "the refresh after the commit keeps the current comment";
    EXPECT_EQ(window->comments().grid()->Row(), 1) << "and its row";

    host::state().camera.viewPoint[0] = 99;
    click(windowButton(*window, L"buttonGotoView"));
    EXPECT_EQ(host::state().camera.viewPoint[0], 33) << "the comment's view";
    click(windowButton(*window, L"buttonShowDocuments"));
    EXPECT_EQ(newest->DocumentReferences.size(), 1u);
    EXPECT_TRUE(first->DocumentReferences.empty());
    click(windowButton(*window, L"buttonEditSnapshot"));
    EXPECT_NE(newest->originalSnapshot(), nullptr) << "the comment's picture annotated";
    EXPECT_EQ(first->originalSnapshot(), nullptr);
    ui.answers = {IDYES};
    click(windowButton(*window, L"buttonRemoveComment"));
    ASSERT_EQ(topic->comments.size(), 1u);
    EXPECT_EQ(topic->comments.front().get(), first);

    // A click on the current card: the topic itself is the target.
    clickRow(window->list().grid(), cardRow(topic));
    ASSERT_EQ(topic->currentComment(), nullptr);
    EXPECT_FALSE(windowButton(*window, L"buttonRemoveComment")->Enabled());
    EXPECT_FALSE(windowButton(*window, L"buttonShowDocuments")->Enabled());
    host::state().camera.viewPoint[0] = 99;
    click(windowButton(*window, L"buttonGotoView"));
    EXPECT_EQ(host::state().camera.viewPoint[0], 11) << "the topic's view";
}

