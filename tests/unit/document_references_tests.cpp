// The document references dialog and the adding-link dialog as the topics
// window opens them: real modal windows driven by timed steps, the boxes,
// the shell and the folder dialog answered by script.
#include "Control_fixture.h"
#include "Modal_steps.h"
#include "Plugin_fixture.h"
#include "Scripted_file_dialog.h"
#include "Scripted_ui.h"
#include "Temp_folder.h"
#include "Topic_fixture.h"
#include "Waiting.h"
#include "Window_controls.h"

#include "controls/Ks_tree_grid.h"
#include "controls/Ks_check_box.h"
#include "controls/Ks_custom_button.h"
#include "controls/Ks_multi_edit.h"
#include "gui/Forms.h"
#include "gui/dialogs/Gui_adding_link.h"
#include "gui/window/Gui_topics.h"
#include "gui/dialogs/Gui_document_reference.h"
#include "framework/Helpfunctions.h"
#include "model/Comments.h"
#include "platform/dx/Dx_controls.h"
#include "platform/vcl/Actions.h"
#include "platform/vcl/Std_controls.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using window_controls::named;
using window_controls::windowButton;

namespace fs = std::filesystem;
using testing_controls::pumpMessages;

// Steps run one by one from a thread timer, each after the one before has
// returned; a step made by `opening` arms the next one first, so that the
// later steps act in the modal dialog it opens.
std::deque<std::function<void()>>& steps()
{
    // A function with a static, because a timer callback gets no pointer to data of its own and
    // has to reach the queue by name.
    static std::deque<std::function<void()>> pending;
    return pending;
}

// One timer at a time, whoever arms it.
bool& stepArmed()
{
    static bool armed = false;
    return armed;
}

// Takes one step off the queue and runs it. SetTimer repeats, so the timer is killed first, and
// the flag is cleared before the step so that the step itself can arm the next one.
void CALLBACK runNextStep(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    stepArmed() = false;
    if (steps().empty())
        return;
    // Out of the queue before it runs: a step that opens a modal dialog does not return until the
    // dialog closes, and meanwhile this function is entered again and must find the next step in
    // front.
    auto step = std::move(steps().front());
    steps().pop_front();
    step();
}

// Does nothing when a timer is already waiting. That lets a step make two calls, one from opening
// and one from the wrapper in runSteps, without two steps being due at once.
void armNextStep()
{
    if (steps().empty() || stepArmed())
        return;
    stepArmed() = true;
    // With no window the system picks the timer's id and hands it to the callback, which kills it
    // by that id.
    SetTimer(nullptr, 0, 20, &runNextStep);
}

// Goes on to the end of the thread's windows, as dialogs can be nested. Windows that belong to no
// form fail the cast and are passed over; setting ModalResult lets the form's own modal loop end.
BOOL CALLBACK cancelModalForm(HWND window, LPARAM)
{
    if (auto* form = dynamic_cast<vcl::TForm*>(vcl::TWinControl::fromHandle(window)); form && form->Modal())
        form->ModalResult = vcl::mrCancel;
    return TRUE;
}

// Id of the running watchdog timer, 0 for none.
UINT_PTR& watchdogTimer()
{
    static UINT_PTR timer = 0;
    return timer;
}

void stopWatchdog()
{
    if (watchdogTimer())
        KillTimer(nullptr, watchdogTimer());
    watchdogTimer() = 0;
}

// A dialog that the steps failed to close would hold the run: past the
// deadlock cap every modal form is cancelled. Each test stops it at its end.
void CALLBACK watchdog(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    watchdogTimer() = 0;
    ADD_FAILURE() << "gave up after " << testing_waits::kDeadlockCap / 1000
                  << " s waiting for the steps to close the dialogs; " << steps().size() << " steps were left";
    // The steps left go before the forms are cancelled, or they would act on whatever is shown
    // next. The count above is taken while they are still there.
    steps().clear();
    EnumThreadWindows(GetCurrentThreadId(), &cancelModalForm, 0);
}

// Call it just before the code that opens the dialog: it only queues the steps and returns, and
// they run from the message loop of the modal dialog. Each step is wrapped so that it arms the
// next one after it has returned. A new call drops what an earlier one left and starts the
// watchdog's time afresh.
void runSteps(std::initializer_list<std::function<void()>> list)
{
    steps().clear();
    for (const auto& step : list)
        steps().push_back([step] {
            step();
            armNextStep();
        });
    // A flag left set by a run that ended early would keep armNextStep from setting a timer.
    stepArmed() = false;
    armNextStep();
    stopWatchdog();
    watchdogTimer() = SetTimer(nullptr, 0, testing_waits::kDeadlockCap, &watchdog);
}

// Needed for a step whose click returns only after the dialog is closed. Without it the next step
// would be armed after that return, and nothing would close the dialog. When the click does
// return, the wrapper's own call finds a timer waiting or arms the step that follows.
std::function<void()> opening(std::function<void()> step)
{
    return [step] {
        armNextStep();
        step();
    };
}

// Keeps the first visible window that is a Form and stops there by returning FALSE; found points
// to the caller's pointer, which is left alone when nothing fits.
template <class Form>
BOOL CALLBACK findForm(HWND window, LPARAM found)
{
    if (auto* form = dynamic_cast<Form*>(vcl::TWinControl::fromHandle(window)); form && IsWindowVisible(window)) {
        *reinterpret_cast<Form**>(found) = form;
        return FALSE;
    }
    return TRUE;
}

// The shown form of that kind; null when none is shown.
template <class Form>
Form* shown()
{
    Form* found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &findForm<Form>, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Sent, not posted: it comes back only after the button's handler, and so after a modal dialog
// that the handler opens.
void click(vcl::TButton* button) { SendMessageW(button->Handle(), BM_CLICK, 0, 0); }

// A click on a control drawn by its parent, such as a tool button.
void click(vcl::TControl* control)
{
    // The middle of the control in its parent's client coordinates, which Left and Top are counted
    // in. The parent has the window, so it gets the messages.
    const LPARAM at = MAKELPARAM(control->Left() + control->Width() / 2, control->Top() + control->Height() / 2);
    SendMessageW(control->Parent()->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(control->Parent()->Handle(), WM_LBUTTONUP, 0, at);
}

// Enter where the user last typed, as a user confirms a dialog.
void pressEnter(vcl::TWinControl* control)
{
    control->SetFocus();
    testing_controls::pressKey(control, VK_RETURN);
}

void leftClickCell(KS_standard_grid* grid, int col, int row)
{
    // CellRect is used as client coordinates of the grid, as the mouse messages want them. A cell
    // from 10 to 30 is hit at 20.
    const RECT r = grid->CellRect(col, row);
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageW(grid->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(grid->Handle(), WM_LBUTTONUP, 0, at);
}

// Every file below the folder, relative to it.
std::set<std::wstring> filesBelow(const fs::path& folder)
{
    std::set<std::wstring> files;
    // A folder that is missing or cannot be read gives an end iterator and so an empty set.
    // Folders are not listed, so an empty one left behind does not show.
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(folder, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored))
        if (it->is_regular_file(ignored))
            files.insert(fs::relative(it->path(), folder).wstring());
    return files;
}

// Fixture for the dialogs: a loaded plugin with one topic, a host window, and scripted answers for
// boxes, shell and folder dialog. A modal test queues its steps, opens the dialog, which blocks,
// and then checks what the steps stored.
class DocumentDialogTest : public LoadedPluginTest {
protected:
    void SetUp() override
    {
        LoadedPluginTest::SetUp();
        hostWindow = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 900, 700,
                                     nullptr, nullptr, nullptr, nullptr);
        plugin->on_plugin_load(kHandle, 0, hostWindow);
        loaded = true;
        plugin->openCommentFile(L"");
        plugin->document()->newTopic(); // the references' owner
        data = temp.path() / L"data";
        fs::create_directories(data);
    }

    void TearDown() override
    {
        // Timers and steps go first, so that none fires while the plugin is being taken down. The
        // host window goes last, because the plugin was loaded with it.
        stopWatchdog();
        steps().clear();
        LoadedPluginTest::TearDown();
        DestroyWindow(hostWindow);
    }

    // A file on disk with some bytes; its path.
    std::wstring makeFile(const std::wstring& name, const std::string& bytes = "document")
    {
        // The name may hold folders, as in older\plan.pdf; they are made first.
        const fs::path path = data / name;
        fs::create_directories(path.parent_path());
        writeBytes(path, bytes);
        return path.wstring();
    }

    // Also writes the file, so the reference names something that exists. For plan.pdf the
    // description is "About plan.pdf" and the internal name Documents\plan.pdf, unless another is
    // given.
    DocumentReference internalDocument(const std::wstring& name, const std::wstring& internalName = L"")
    {
        return DocumentReference(L"About " + name, makeFile(name), false,
                                 internalName.empty() ? L"Documents\\" + name : internalName);
    }

    // The text a box shows for the key and its argument.
    std::wstring said(const char* key, std::vector<std::wstring> arguments = {})
    {
        // Built from the host's text for the key, so a new wording does not break the checks.
        return formatText(HostApi::get_text(kHandle, key), arguments);
    }

    std::vector<std::wstring> boxTexts() const
    {
        std::vector<std::wstring> texts;
        for (const ShownBox& box : ui.boxes)
            texts.push_back(box.text);
        return texts;
    }

    // Blocks until the dialog is closed, so runSteps has to come first. True means that the list
    // was changed and confirmed: OK with nothing changed gives false, as Cancel does.
    bool edit(std::vector<DocumentReference>& references, bool readOnly = false)
    {
        return editDocumentReferences(nullptr, plugin.get(), references, readOnly);
    }

    HWND hostWindow = nullptr;
    ScriptedUi ui;
    ScriptedFileDialog files;
    TempFolder temp;
    fs::path data;
};

// ---- The checks of the adding-link dialog

TEST_F(DocumentDialogTest, LinkChecksStopAtTheFirstFailureInOrder)
{
    const std::wstring plan = makeFile(L"plan.pdf");
    const std::wstring capital = makeFile(L"PLAN.PDF");
    const std::wstring forward = toForwardSlashes(plan);
    // With .pdf the names have 97 + 4 = 101 and 98 + 4 = 102 characters, on either side of the
    // limit.
    const std::wstring name101(97, L'n'), name102(98, L'n');
    const std::wstring folder102(102, L'f');

    std::vector<DocumentReference> references{internalDocument(L"taken.pdf", L"Documents\\taken.pdf")};
    const std::wstring editedGuid = references[0].Guid;
    // A topic of the open document holds a document that the dialog does not edit.
    Topic* topic = plugin->document()->newTopic();
    topic->DocumentReferences.push_back(internalDocument(L"elsewhere.pdf"));
    topic->DocumentReferences.push_back(internalDocument(L"mine.pdf"));
    // The GUIDs of the references the dialog edits. mine.pdf is among them, so its name in the
    // stored topic does not count as taken; elsewhere.pdf is not, so its name does.
    const std::set<::Guid> originalGuids{editedGuid, topic->DocumentReferences[1].Guid};

    // Where a row breaks several rules, the key names the first one checked: the network share has
    // no file to find either, but its empty path parts are told before that.
    const struct {
        const char* what;
        bool internal;
        std::wstring source;
        std::wstring target;
        bool editing;
        const char* key; // null: passes
    } cases[] = {
        {"a link", false, L"https://example.com/a b", L"", false, nullptr},
        {"an empty link", false, L"", L"", false, "message.EmptyLink"},
        {"a link is taken as typed", false, L"..\\\\x", L"", false, nullptr},
        {"no source", true, L"", L"Documents\\plan.pdf", false, "message.EmptySourceFilePath"},
        {"a network share", true, L"\\\\server\\share\\plan.pdf", L"Documents\\plan.pdf", false,
         "message.EmptySourceFilePathElement"},
        {"no such file", true, plan + L"x", L"Documents\\plan.pdfx", false, "message.NoFileOnDisk"},
        {"forward slashes", true, forward, L"Documents/plan.pdf", false, nullptr},
        {"no target", true, plan, L"", false, "message.EmptyTargetFilePath"},
        {"only blanks and dots", true, plan, L" . ", false, "message.EmptyTargetFilePath"},
        {"no file name", true, plan, L"Documents\\", false, "message.EmptyTargetFileName"},
        {"101 characters", true, plan, L"Documents\\" + name101 + L".pdf", false, nullptr},
        {"102 characters", true, plan, L"Documents\\" + name102 + L".pdf", false, "message.TooLongTargetFileName"},
        {"a question mark", true, plan, L"Documents\\a?.pdf", false, "message.InvalidCharacterTargetFileName"},
        {"a stream name", true, plan, L"Documents\\a.pdf:x.pdf", false, "message.InvalidCharacterTargetFileName"},
        {"extension case", true, capital, L"Documents\\plan.pdf", false, "message.MismatchTargetFileExtension"},
        {"trailing dot and blanks go", true, plan, L"Documents \\plan.pdf. .", false, nullptr},
        {"a folder up", true, plan, L"Documents\\..\\plan.pdf", false, "message.EmptyTargetFilePathElement"},
        {"up at the start", true, plan, L"..\\plan.pdf", false, "message.EmptyTargetFilePathElement"},
        {"a leading backslash", true, plan, L"\\plan.pdf", false, "message.EmptyTargetFilePathElement"},
        {"two backslashes", true, plan, L"Documents\\\\plan.pdf", false, "message.EmptyTargetFilePathElement"},
        {"a long folder", true, plan, folder102 + L"\\plan.pdf", false, "message.TooLongTargetFilePathElement"},
        {"a drive", true, plan, L"C:\\plan.pdf", false, "message.InvalidCharacterTargetFilePathElement"},
        {"taken in the list", true, plan, L"Documents\\taken.pdf", false, "message.TargetFileExists"},
        {"its own name when edited", true, plan, L"Documents\\taken.pdf", true, nullptr},
        {"taken in the document", true, plan, L"Documents\\elsewhere.pdf", false, "message.TargetFileExists"},
        {"taken by an edited one", true, plan, L"Documents\\mine.pdf", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LinkContext context;
        context.references = &references;
        // Names the reference being edited, which may keep its own name: Documents\taken.pdf is
        // refused when adding and passes when editing.
        context.editedGuid = c.editing ? editedGuid : L"";
        context.document = plugin->document();
        context.originalGuids = &originalGuids;
        const LinkCheck check = checkLinkFields(LinkFields{c.internal, c.source, c.target}, context);
        // EXPECT_STREQ takes two nulls as equal, which is how a passing row matches.
        EXPECT_STREQ(check.key, c.key);
    }
}

TEST_F(DocumentDialogTest, TargetNamesAreNormalisedAsLeavingTheFieldLeavesThem)
{
    // Slashes turn into backslashes, and each part loses its leading blanks and its trailing
    // blanks and dots. The part .. is nothing but dots, so Documents\..\x.txt becomes
    // Documents\\x.txt, whose empty part the link check then refuses.
    const struct {
        std::wstring typed;
        std::wstring left;
    } cases[] = {
        {L"Documents/a b.pdf", L"Documents\\a b.pdf"},
        {L" Documents \\ plan.pdf .", L"Documents\\plan.pdf"},
        {L"Docs..\\x...", L"Docs\\x"},
        {L"a\t\\b", L"a\\b"},
        {L"Documents\\..\\x.txt", L"Documents\\\\x.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalizedTargetPath(c.typed), c.left) << wideToUtf8(c.typed);
}

// ---- The adding-link dialog

TEST_F(DocumentDialogTest, AddingAFileFillsTheTargetAndEnterOnOkChecksTheNormalisedText)
{
    const std::wstring plan = makeFile(L"plan.pdf");
    std::vector<DocumentReference> references;
    const std::set<::Guid> originalGuids;
    bool added = false;
    std::wstring targetAfterTyping, sourceAfterLeaving, okBeforeTyping;
    bool okEnabledAtStart = true, targetShown = false;
    runSteps({
        [&] {
            TFormAddingLink* form = shown<TFormAddingLink>();
            // In a step ASSERT leaves only the step. The next one is still armed, and if none of
            // them closes the dialog, the watchdog does.
            ASSERT_NE(form, nullptr);
            okEnabledAtStart = form->buttonOk->Enabled();
            form->editDescription->setText(L"The plan");
            form->checkboxInternal->setChecked(true);
            targetShown = form->editTargetFile->Visible();
            form->editLinkOrSourceFile->SetFocus();
            // Typed, not set, so that the target is filled as it would be for a user. The forward
            // slashes are turned round when the focus leaves the field.
            testing_controls::typeText(form->editLinkOrSourceFile, toForwardSlashes(plan));
            targetAfterTyping = form->editTargetFile->Text();
            form->editTargetFile->SetFocus(); // leaves the source
            sourceAfterLeaving = form->editLinkOrSourceFile->Text();
            // A target that leads out of the document, confirmed with Enter
            // while the field still has the focus.
            form->editTargetFile->setText(L"Documents\\..\\plan.pdf");
            // The focus has not left the field, so the dialog must normalise the text itself
            // before the check. Documents\..\plan.pdf becomes Documents\\plan.pdf and fails for
            // its empty part.
            pressEnter(form->editTargetFile);
        },
        [&] {
            TFormAddingLink* form = shown<TFormAddingLink>();
            ASSERT_NE(form, nullptr) << "a failed check keeps the dialog open";
            EXPECT_EQ(form->editTargetFile->Text(), L"Documents\\\\plan.pdf");
            // Normalising mends this one, to Plans\plan.pdf, so the second Enter closes the
            // dialog.
            form->editTargetFile->setText(L"Plans \\plan.pdf.");
            pressEnter(form->editTargetFile);
        },
    });
    // Returns after the second step's Enter. false and -1 ask for a new reference; the edit test
    // passes true and the position 0 instead.
    added = editDocumentReference(nullptr, plugin.get(), references, originalGuids, false, -1);

    EXPECT_FALSE(okEnabledAtStart);
    EXPECT_TRUE(targetShown);
    EXPECT_EQ(targetAfterTyping, L"Documents\\plan.pdf") << "the target follows every change of the source";
    EXPECT_EQ(sourceAfterLeaving, plan);
    EXPECT_EQ(boxTexts(), std::vector<std::wstring>{said("message.EmptyTargetFilePathElement")});
    ASSERT_TRUE(added);
    ASSERT_EQ(references.size(), 1u);
    EXPECT_EQ(references[0].Description, L"The plan");
    EXPECT_FALSE(references[0].isExternal);
    EXPECT_EQ(references[0].InternalName, L"Plans\\plan.pdf");
    EXPECT_EQ(references[0].LocalPath, plan);
    EXPECT_EQ(references[0].Guid.size(), 36u);
}

TEST_F(DocumentDialogTest, EditingOpensWithTheReferenceAndKeepsItsGuid)
{
    std::vector<DocumentReference> references{internalDocument(L"plan.pdf")};
    const std::wstring guid = references[0].Guid;
    const std::wstring file = references[0].LocalPath;
    const std::set<::Guid> originalGuids{guid};
    std::wstring caption, source, target, label;
    bool targetVisible = false;
    // The host's file dialog answers "0": nothing was chosen.
    host::state().dialogFiles = {L"0"};
    runSteps({
        [&] {
            TFormAddingLink* form = shown<TFormAddingLink>();
            ASSERT_NE(form, nullptr);
            caption = form->Text();
            source = form->editLinkOrSourceFile->Text();
            target = form->editTargetFile->Text();
            targetVisible = form->editTargetFile->Visible();
            click(form->buttonGetFileName);
            // The answer "0" must leave the field as it was and not be put in as a path.
            EXPECT_EQ(form->editLinkOrSourceFile->Text(), source);
            // Switched to a link: the target goes; the link keeps its slashes.
            form->checkboxInternal->setChecked(false);
            label = form->labelLinkOrSourceFile->Text();
            EXPECT_FALSE(form->editTargetFile->Visible());
            form->editLinkOrSourceFile->setText(L"https://example.com/plan.pdf");
            // Confirmed as a link, so the file's internal name is dropped while the GUID stays, by
            // which the reference is known as the same one.
            click(form->buttonOk);
        },
    });
    ASSERT_TRUE(editDocumentReference(nullptr, plugin.get(), references, originalGuids, true, 0));

    EXPECT_EQ(caption, HostApi::get_text(kHandle, "action.editDocumentReference.hint"));
    EXPECT_EQ(source, file);
    EXPECT_EQ(target, L"Documents\\plan.pdf");
    EXPECT_TRUE(targetVisible);
    EXPECT_EQ(label, HostApi::get_text(kHandle, "text.Link"));
    EXPECT_EQ(host::callNames({"open_file_dialog"}).size(), 1u);
    ASSERT_EQ(references.size(), 1u);
    EXPECT_EQ(references[0].Guid, guid);
    EXPECT_TRUE(references[0].isExternal);
    EXPECT_EQ(references[0].ReferencedDocument, L"https://example.com/plan.pdf");
    EXPECT_EQ(references[0].InternalName, L"");
}

// ---- The document references dialog

TEST_F(DocumentDialogTest, ActionsFollowTheSelection)
{
    // Row 0 is the header, so reference i stands in row i + 1. Checked rows count instead of the
    // current one: with row 3 checked and row 1 current, nothing can be exported, because row 3 is
    // external. Edit needs a single row; export needs an internal document among the rows; a
    // read-only list still opens and exports.
    const struct {
        const char* what;
        bool readOnly;
        int count;           // references: internal, then external ones
        int internals;
        std::vector<int> checked;
        int row;
        bool add, remove, edit, open, exportable;
    } cases[] = {
        {"empty", false, 0, 0, {}, 1, true, false, false, false, false},
        {"empty, read-only", true, 0, 0, {}, 1, false, false, false, false, false},
        {"an internal row", false, 2, 1, {}, 1, true, true, true, true, true},
        {"an external row", false, 2, 1, {}, 2, true, true, true, true, false},
        {"one checked", false, 3, 1, {3}, 1, true, true, true, true, false},
        {"two checked", false, 3, 1, {1, 3}, 3, true, true, false, true, true},
        {"read-only", true, 2, 1, {}, 1, false, false, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<DocumentReference> list;
        for (int i = 0; i < c.count; ++i)
            list.push_back(i < c.internals ? internalDocument(L"d" + std::to_wstring(i) + L".pdf")
                                           : externalReference());
        // Created but not shown, so no steps are needed.
        std::unique_ptr<TEditDocumentReference> dialog(
            vcl::create<TEditDocumentReference>(nullptr, c.readOnly, list, plugin.get()));
        dialog->gridDocuments->setRow(c.row);
        for (int row : c.checked)
            dialog->gridDocuments->SetCheckAdd(row);
        dialog->updateActions();
        // An empty list still has one row for its message, hence 1 + max(1, 0) = 2.
        EXPECT_EQ(dialog->gridDocuments->RowCount(), 1 + std::max(1, c.count));
        EXPECT_EQ(dialog->actionAdd->Enabled(), c.add);
        EXPECT_EQ(dialog->actionRemove->Enabled(), c.remove);
        EXPECT_EQ(dialog->actionEdit->Enabled(), c.edit);
        EXPECT_EQ(dialog->actionOpen->Enabled(), c.open);
        EXPECT_EQ(dialog->actionExport->Enabled(), c.exportable);
    }
}

TEST_F(DocumentDialogTest, RemovingThreeCheckedRowsLeavesTheOthersAndMarksTheDocument)
{
    std::vector<DocumentReference> references;
    for (const wchar_t* name : {L"a.pdf", L"b.pdf", L"c.pdf", L"d.pdf"})
        references.push_back(internalDocument(name));
    // Row 3, the one left unchecked. Copied, since the dialog changes the list.
    const std::wstring kept = references[2].Guid;
    bool editEnabled = true;
    runSteps({
        [&] {
            auto* dialog = shown<TEditDocumentReference>();
            ASSERT_NE(dialog, nullptr);
            for (int row : {1, 2, 4})
                dialog->gridDocuments->SetCheckAdd(row);
            dialog->gridDocumentsCheckChanged();
            editEnabled = dialog->actionEdit->Enabled();
            // The focus goes to the grid first, because Delete pressed in the description field
            // deletes text instead.
            dialog->gridDocuments->SetFocus();
            testing_controls::pressKey(dialog->gridDocuments, VK_DELETE);
        },
        [&] { click(shown<TEditDocumentReference>()->buttonOk); },
    });
    EXPECT_TRUE(edit(references));
    EXPECT_FALSE(editEnabled);
    ASSERT_EQ(references.size(), 1u);
    EXPECT_EQ(references[0].Guid, kept);
    EXPECT_FALSE(plugin->isModified()) << "the caller tells the host once it has stored them";
}

TEST_F(DocumentDialogTest, ANameAddedEarlierInTheSameDialogIsTaken)
{
    const std::wstring first = makeFile(L"plan.pdf");
    // Another folder but the same file name, so the target filled in for it is Documents\plan.pdf
    // again.
    const std::wstring second = makeFile(L"older\\plan.pdf");
    std::vector<DocumentReference> references;
    // The Add button opens the adding dialog, which the next step fills.
    const auto add = opening([] { click(shown<TEditDocumentReference>()->buttonAdd); });
    auto fill = [&](const std::wstring& file) {
        // The path is captured by value: the step runs long after fill has returned.
        return [file] {
            TFormAddingLink* form = shown<TFormAddingLink>();
            ASSERT_NE(form, nullptr);
            form->checkboxInternal->setChecked(true);
            testing_controls::typeText(form->editLinkOrSourceFile, file);
            click(form->buttonOk);
        };
    };
    int rowsAfterFirst = 0;
    // The first fill closes its dialog with OK and lets the click behind add return. The second is
    // refused for the taken name and stays open, so a further step has to cancel it before the
    // list's own OK.
    runSteps({
        add,
        fill(first),
        [&] { rowsAfterFirst = shown<TEditDocumentReference>()->gridDocuments->RowCount(); },
        add,
        fill(second),
        [&] {
            TFormAddingLink* form = shown<TFormAddingLink>();
            ASSERT_NE(form, nullptr) << "the second stays open";
            click(form->buttonCancel);
        },
        [&] { click(shown<TEditDocumentReference>()->buttonOk); },
    });
    EXPECT_TRUE(edit(references));
    EXPECT_EQ(rowsAfterFirst, 2);
    EXPECT_EQ(boxTexts(), std::vector<std::wstring>{said("message.TargetFileExists", {L"Documents\\plan.pdf"})});
    ASSERT_EQ(references.size(), 1u);
    EXPECT_EQ(references[0].LocalPath, first);
}

TEST_F(DocumentDialogTest, TheInternalBoxNeedsAFileAndAFreeName)
{
    const std::wstring onDisk = makeFile(L"brief.pdf");
    DocumentReference missing(L"Gone", (data / L"gone.pdf").wstring(), true, L"");
    // Its own name would become Documents\taken.pdf, which the third reference holds.
    DocumentReference clashing(L"Clash", makeFile(L"sub/taken.pdf"), true, L"");
    DocumentReference taken = internalDocument(L"taken.pdf");
    DocumentReference free(L"Free", onDisk, true, L"");
    std::vector<DocumentReference> references{missing, clashing, taken, free};
    std::vector<bool> internals;
    runSteps({
        [&] {
            auto* dialog = shown<TEditDocumentReference>();
            ASSERT_NE(dialog, nullptr);
            // Column 3 is the internal box. Row 1 fails for want of a file, row 2 for its name,
            // and row 4 succeeds; row 3 is internal from the start, which gives false, false,
            // true, true.
            for (int row : {1, 2, 4})
                leftClickCell(dialog->gridDocuments, 3, row);
            for (const DocumentReference& r : dialog->references)
                internals.push_back(!r.isExternal);
            // And back to a link: the file becomes its path.
            leftClickCell(dialog->gridDocuments, 3, 4);
            internals.push_back(!dialog->references[3].isExternal);
            // Clicked a third time, so that the dialog ends with the document internal and its
            // file path taken back from the link.
            leftClickCell(dialog->gridDocuments, 3, 4);
            click(dialog->buttonOk);
        },
    });
    EXPECT_TRUE(edit(references));
    EXPECT_EQ(internals, (std::vector<bool>{false, false, true, true, false}));
    EXPECT_EQ(boxTexts(), (std::vector<std::wstring>{said("message.NoFileOnDisk", {missing.ReferencedDocument}),
                                                      said("message.TargetFileExists", {L"Documents\\taken.pdf"})}));
    EXPECT_FALSE(references[3].isExternal);
    EXPECT_EQ(references[3].InternalName, L"Documents\\brief.pdf");
    EXPECT_EQ(references[3].LocalPath, onDisk);
    EXPECT_EQ(references[3].Guid, free.Guid);
}

TEST_F(DocumentDialogTest, ALockedListOpensInternalDocumentsFromPreviewCopies)
{
    // Ends with a backslash, because names are joined to it directly, as in the expected path
    // below.
    plugin->document()->previewedDocumentsFolder = (temp.path() / L"preview").wstring() + L"\\";
    std::vector<DocumentReference> references{internalDocument(L"plan.pdf"), externalReference()};
    const std::vector<DocumentReference> before = references;
    bool descriptionReadOnly = false;
    runSteps({
        [&] {
            auto* dialog = shown<TEditDocumentReference>();
            ASSERT_NE(dialog, nullptr);
            EXPECT_FALSE(dialog->actionAdd->Enabled());
            GridCellData cell;
            cell.row = 1;
            cell.columnId = 1;
            // Asks the grid's data handler directly for the description cell of the first row, to
            // see its flags without drawing it.
            dialog->gridDocumentsOnCellData(cell);
            descriptionReadOnly = cell.hasFlags(gcfReadOnly);
            dialog->gridDocuments->SetCheckAdd(1);
            dialog->gridDocuments->SetCheckAdd(2);
            dialog->actionOpen->Execute();
            click(dialog->buttonOk);
        },
    });
    EXPECT_FALSE(edit(references, true));
    EXPECT_TRUE(descriptionReadOnly);
    // The prefix goes before the file name and not before the folder. It is this copy that is
    // opened, not the file at LocalPath.
    const std::wstring copy = plugin->document()->previewedDocumentsFolder + L"Documents\\" +
                              HostApi::get_text(kHandle, "text.previewedDocumentPrefix") + L" plan.pdf";
    ASSERT_EQ(ui.opened.size(), 2u);
    EXPECT_EQ(ui.opened[0].second, externalReference().ReferencedDocument) << "highest position first";
    EXPECT_EQ(ui.opened[1].second, copy);
    EXPECT_EQ(readBytes(copy), "document");
    EXPECT_FALSE(documentReferencesDiffer(references, before));
    EXPECT_FALSE(plugin->isModified());
}

TEST_F(DocumentDialogTest, ADoubleClickOnALinkOpensThatOneOnly)
{
    std::vector<DocumentReference> references{internalDocument(L"plan.pdf"), externalReference()};
    runSteps({
        [&] {
            auto* dialog = shown<TEditDocumentReference>();
            ASSERT_NE(dialog, nullptr);
            dialog->gridDocuments->SetCheckAdd(1);
            // Down, up, double click, up is the order in which Windows sends a double click. On
            // column 1, the description, it opens nothing; on column 2 it opens the link of row 2,
            // though row 1 is the checked one.
            for (int col : {1, 2}) {
                const RECT r = dialog->gridDocuments->CellRect(col, 2);
                const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
                SendMessageW(dialog->gridDocuments->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
                SendMessageW(dialog->gridDocuments->Handle(), WM_LBUTTONUP, 0, at);
                SendMessageW(dialog->gridDocuments->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
                SendMessageW(dialog->gridDocuments->Handle(), WM_LBUTTONUP, 0, at);
            }
            click(dialog->buttonCancel);
        },
    });
    EXPECT_FALSE(edit(references));
    ASSERT_EQ(ui.opened.size(), 1u) << "only on the link column, and the checked row is let go";
    EXPECT_EQ(ui.opened[0].second, externalReference().ReferencedDocument);
}

TEST_F(DocumentDialogTest, ExportingTwiceMakesANumberedFolder)
{
    PluginTestAccess::documentName(*plugin) = L"C:\\projects\\House.bcf";
    const fs::path target = temp.path() / L"export";
    fs::create_directories(target);
    std::vector<DocumentReference> references{internalDocument(L"plan.pdf"), externalReference(),
                                              internalDocument(L"notes.txt", L"Documents\\Notes\\notes.txt")};
    // One answer for each export. The empty one stands for a cancelled dialog, so the third run
    // asks but writes nothing.
    files.choices = {target.wstring(), target.wstring(), L""};
    runSteps({
        [&] {
            auto* dialog = shown<TEditDocumentReference>();
            ASSERT_NE(dialog, nullptr);
            dialog->gridDocuments->CheckAll();
            for (int run = 0; run < 3; ++run) // the third is cancelled
                dialog->actionExportOnExecute();
            click(dialog->buttonCancel);
        },
    });
    EXPECT_FALSE(edit(references));
    // The document's name without its folder and extension, then the text, so House.bcf gives a
    // folder starting with "House - ". The second run finds that folder taken and adds (1) to the
    // name. The external reference adds no file.
    const std::wstring base = L"House - " + std::wstring(HostApi::get_text(kHandle, "text.exportedDocuments"));
    EXPECT_EQ(filesBelow(target),
              (std::set<std::wstring>{base + L"\\Documents\\plan.pdf", base + L"\\Documents\\Notes\\notes.txt",
                                      base + L"(1)\\Documents\\plan.pdf",
                                      base + L"(1)\\Documents\\Notes\\notes.txt"}));
    EXPECT_EQ(files.folderRequests.size(), 3u);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(DocumentDialogTest, HostileInternalNamesWriteNothingOutsideTheirFolders)
{
    // One level deeper than the temporary folder, so that a name climbing two levels out of the
    // export or preview folder would still land where the file lists at the end can see it.
    const fs::path root = temp.path() / L"root";
    const fs::path exportFolder = root / L"export";
    fs::create_directories(exportFolder);
    plugin->document()->previewedDocumentsFolder = (root / L"preview").wstring() + L"\\";
    const std::vector<std::wstring> names{L"..\\..\\evil.txt", L"Documents\\..\\..\\evil.txt", L"C:\\evil.txt",
                                          L"\\evil.txt", L"Documents\\.\\evil.txt", L"Documents\\\\evil.txt",
                                          L"evil.txt:stream"};
    for (const std::wstring& name : names) {
        SCOPED_TRACE(wideToUtf8(name));
        ui.boxes.clear();
        std::vector<DocumentReference> references{internalDocument(L"evil.txt", name)};
        // Only the first round asks for a folder, so one answer does.
        files.choices = {exportFolder.wstring()};
        // Exporting comes first and previewing second, which fixes the order of the two boxes
        // checked below.
        for (bool readOnly : {false, true}) {
            runSteps({
                [&] {
                    auto* dialog = shown<TEditDocumentReference>();
                    ASSERT_NE(dialog, nullptr);
                    if (readOnly)
                        dialog->actionOpenOnExecute();
                    else
                        dialog->actionExportOnExecute();
                    click(dialog->buttonCancel);
                },
            });
            edit(references, readOnly);
        }
        ASSERT_EQ(ui.boxes.size(), 2u);
        const std::wstring folder =
            exportFolder.wstring() + L"\\" + HostApi::get_text(kHandle, "text.exportedDocuments") + L"\\";
        EXPECT_EQ(ui.boxes[0].text, said("message.CantExportFile", {name, folder + name}));
        EXPECT_EQ(ui.boxes[1].text, said("message.CantPreviewFile", {name}));
        EXPECT_TRUE(ui.opened.empty());
        EXPECT_EQ(filesBelow(root), std::set<std::wstring>{});
        // The one file is the source that internalDocument made.
        EXPECT_EQ(filesBelow(temp.path()), std::set<std::wstring>{L"data\\evil.txt"});
    }
}

TEST_F(DocumentDialogTest, ADescriptionEditedBackIsNoChange)
{
    std::vector<DocumentReference> references{internalDocument(L"plan.pdf")};
    const std::wstring original = references[0].Description;
    // The round that ends unchanged comes first; the other one leaves the new text in the list for
    // the last check.
    for (bool back : {true, false}) {
        SCOPED_TRACE(back ? "edited back" : "changed");
        runSteps({
            [&] {
                auto* dialog = shown<TEditDocumentReference>();
                ASSERT_NE(dialog, nullptr);
                dialog->gridDocuments->setRow(1);
                dialog->editDescription->setText(L"Another text");
                // Leaving the field is what stores the text, so the handler is called after each
                // change.
                dialog->editDescriptionOnExit();
                if (back) {
                    dialog->editDescription->setText(original);
                    dialog->editDescriptionOnExit();
                }
                click(dialog->buttonOk);
            },
        });
        EXPECT_EQ(edit(references), !back);
        EXPECT_FALSE(plugin->isModified()) << "the caller tells the host";
    }
    EXPECT_EQ(references[0].Description, L"Another text");
}

TEST_F(DocumentDialogTest, DeleteWhileEditingADescriptionDeletesText)
{
    std::vector<DocumentReference> references{internalDocument(L"plan.pdf")};
    bool editing = false;
    runSteps({
        [&] {
            auto* dialog = shown<TEditDocumentReference>();
            ASSERT_NE(dialog, nullptr);
            dialog->gridDocuments->SetFocus();
            dialog->gridDocuments->setRow(1);
            dialog->gridDocuments->setCol(1);
            testing_controls::pressKey(dialog->gridDocuments, VK_F2);
            editing = dialog->editDescription->Focused();
            // The caret goes to the start and Delete takes one letter, so "About plan.pdf" becomes
            // "bout plan.pdf". Had the dialog's own Delete taken the key, the row would be gone.
            testing_controls::pressKey(dialog->editDescription, VK_HOME);
            testing_controls::pressKey(dialog->editDescription, VK_DELETE);
            testing_controls::pressKey(dialog->editDescription, VK_RETURN);
            EXPECT_TRUE(dialog->actionRemove->Enabled()) << "the actions come back with the grid";
            click(dialog->buttonOk);
        },
    });
    EXPECT_TRUE(edit(references));
    EXPECT_TRUE(editing);
    ASSERT_EQ(references.size(), 1u);
    EXPECT_EQ(references[0].Description, L"bout plan.pdf");
}

TEST_F(DocumentDialogTest, TheCommentsDocumentsButtonOpensTheListReadOnlyWhenLocked)
{
    showTopicsWindow(*plugin, nullptr, false);
    pumpMessages();
    Tfrm_topics* window = _frm_topics;
    ASSERT_NE(window, nullptr);
    Topic* topic = plugin->document()->newTopic();
    Comment* comment = plugin->document()->newComment(topic);
    comment->DocumentReferences = {externalReference(), internalDocument(L"plan.pdf")};
    // The comments grid as it is once the topic is current.
    window->refreshTopics(false);
    ASSERT_TRUE(window->selectTopic(topic));
    topic->setCurrentComment(nullptr);
    window->comments().grid()->setRowCount(1);
    window->comments().grid()->setColEditors(0, named<KS_multi_edit>(*window, L"editComment"));
    window->comments().grid()->setColEditors(1, named<KS_multi_edit>(*window, L"editComment"));
    // Posted, so the layout happens only in the pumpMessages that follows, and it has to be done
    // before the button is clicked.
    PostMessageW(window->Handle(), MSG_COMMENTS_LAYOUT, 1, 0);
    pumpMessages();

    // Locked first, as that round must leave both references; the open one then removes the first.
    for (bool locked : {true, false}) {
        SCOPED_TRACE(locked ? "locked" : "open");
        comment->locked = locked;
        // Start values opposite to the expected ones, so a step that never ran fails the test.
        bool addEnabled = locked, removeEnabled = locked, shownOnce = false;
        runSteps({
            [&] {
                auto* dialog = shown<TEditDocumentReference>();
                ASSERT_NE(dialog, nullptr);
                shownOnce = true;
                addEnabled = dialog->actionAdd->Enabled();
                removeEnabled = dialog->actionRemove->Enabled();
                dialog->gridDocuments->setRow(1);
                dialog->gridDocuments->SetFocus();
                testing_controls::pressKey(dialog->gridDocuments, VK_DELETE);
                click(dialog->buttonOk);
            },
        });
        EXPECT_TRUE(windowButton(*window, L"buttonShowDocuments")->Enabled());
        // Returns when the dialog is closed, so the checks below see the finished state.
        click(windowButton(*window, L"buttonShowDocuments"));
        EXPECT_EQ(boxTexts(), std::vector<std::wstring>{});
        EXPECT_TRUE(shownOnce);
        EXPECT_EQ(addEnabled, !locked);
        EXPECT_EQ(removeEnabled, !locked);
        EXPECT_EQ(comment->DocumentReferences.size(), locked ? 2u : 1u);
    }
    EXPECT_FALSE(comment->DocumentReferences[0].isExternal) << "the first one went";
    // Here the topics window is the caller, and it marks the document after storing the list.
    EXPECT_TRUE(plugin->isModified());
}

TEST_F(DocumentDialogTest, ThePopupMenuTakesTheLookOfTheHostTheme)
{
    const struct {
        int32_t theme;
        const char* skin; // null: the menu keeps the system's look
    } cases[] = {{0, "White2013"}, {1, "Blue"}, {2, "Black2010"}, {5, nullptr}};
    std::vector<DocumentReference> references{externalReference()};
    for (const auto& c : cases) {
        host::state().theme = c.theme;
        std::unique_ptr<TEditDocumentReference> dialog(
            vcl::create<TEditDocumentReference>(nullptr, false, references, plugin.get()));
        TdxCustomRibbonSkin* skin = dialog->popupGrid->skin();
        // A missing skin is compared as the word none, which avoids reading a name through null.
        EXPECT_EQ(skin ? wideToUtf8(skin->Name()) : std::string("none"), c.skin ? c.skin : "none") << c.theme;
        ASSERT_EQ(dialog->popupGrid->ItemLinks.Count(), 5);
        EXPECT_TRUE(dialog->popupGrid->ItemLinks.Items(3)->BeginGroup) << "Open starts a group";
        EXPECT_EQ(dialog->popupGrid->ItemLinks.Items(4)->Item->Action(), dialog->actionExport);
    }
}

TEST_F(DocumentDialogTest, AnEmptyListShowsItsMessageRow)
{
    std::vector<DocumentReference> references;
    std::unique_ptr<TEditDocumentReference> dialog(
        vcl::create<TEditDocumentReference>(nullptr, false, references, plugin.get()));
    GridCellData header;
    header.row = 0;
    header.columnId = 2;
    dialog->gridDocumentsOnCellData(header);
    EXPECT_TRUE(header.hasFlags(gcfBold));
    EXPECT_EQ(header.kind, 3);
    EXPECT_EQ(dialog->Text(), HostApi::get_text(kHandle, "document_reference"));
    EXPECT_EQ(dialog->ClientWidth(), 801);
    EXPECT_EQ(dialog->ClientHeight(), 264);
    EXPECT_EQ(dialog->gridDocuments->RowCount(), 2);
}

} // namespace

namespace {

using testing_controls::shownSystemDialog;

// Steps that type into the focused field of the system's dialog once it
// shows with the focus, then press the key.
void answerSystemDialog(const std::wstring& text, WORD key)
{
    // Call it before the dialog is opened, which blocks. The first step waits until the dialog is
    // up and has the focus; if that takes too long, a dialog that is up is closed, so that the run
    // goes on.
    testing_controls::runInLoop({
        testing_controls::StepUntil(
            "the system's dialog to show with the focus", [] { return shownSystemDialog() && GetFocus(); },
            [] {
                if (HWND dialog = shownSystemDialog())
                    PostMessageW(dialog, WM_CLOSE, 0, 0);
            }),
        [=] {
            // Looked up again, because the dialog may have gone or moved its focus since the first
            // step.
            HWND focus = GetFocus();
            if (!shownSystemDialog() || !focus)
                return;
            // Posted in order, so the characters reach the field before the key that confirms
            // them. The text is captured by value, as the caller's string may be gone by then.
            for (wchar_t c : text)
                PostMessageW(focus, WM_CHAR, c, 1);
            PostMessageW(focus, WM_KEYDOWN, key, 1);
            // Bits 30 and 31 of lParam mark a key that was down and is now let go.
            PostMessageW(focus, WM_KEYUP, key, 0xC0000001);
        },
    });
}

// The system's service shows the system's folder picker; a non-ASCII folder
// typed into it comes back whole, and Esc cancels.
TEST(SystemFolderDialog, AnswersTheFolderTypedIntoIt)
{
    TempFolder temp;
    const fs::path folder = temp.path() / L"Exports \u0141\u00F3d\u017A";
    fs::create_directories(folder);
    std::wstring chosen;
    answerSystemDialog(folder.wstring(), VK_RETURN);
    EXPECT_TRUE(ui::fileDialogService().pickFolder(ui::FolderDialogRequest{}, chosen));
    EXPECT_EQ(fs::path(chosen), folder);

    answerSystemDialog(L"", VK_ESCAPE);
    // Emptied first, so that the last check shows that a cancelled pick stores nothing.
    chosen.clear();
    EXPECT_FALSE(ui::fileDialogService().pickFolder(ui::FolderDialogRequest{}, chosen));
    EXPECT_EQ(chosen, L"");
}

} // namespace
