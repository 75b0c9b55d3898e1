// The comments pane of the topics window over the stand-in host: the grid's
// rows and count, adding, editing in place and removing comments, and the
// documents command from the icon cell.
#include "Control_fixture.h"
#include "Editor_scrolling.h"
#include "Language_keys.h"
#include "Menu_closer.h"
#include "Modal_steps.h"
#include "Plugin_fixture.h"
#include "Scripted_ui.h"
#include "Standin_calls.h"
#include "Topic_fixture.h"
#include "Window_controls.h"

#include "controls/Ks_captionpanel.h"
#include "controls/Ks_common_grid.h"
#include "controls/Ks_custom_button.h"
#include "controls/Ks_multi_edit.h"
#include "gui/Forms.h"
#include "gui/window/Gui_topics.h"
#include "gui/window/Gui_topics_availability.h"
#include "gui/painters/Comment_painter.h"
#include "model/Comments.h"
#include "platform/Text_helpers.h"
#include "platform/vcl/Date_time.h"
#include "platform/vcl/Memory_stream.h"

#include <filesystem>

namespace {

using window_controls::named;
using window_controls::windowButton;

namespace fs = std::filesystem;
using testing_controls::pumpMessages;

// Runs the topics window over a host window of its own. A test calls open() first, because window
// and grid are null until then, makes topics in the plugin's document with newTopic(), and shows
// one with showTopic(). Mouse input is posted as window messages and pumped, so it takes the same
// path as a user's, and the tests then compare the grid, the editor and the document.
class CommentsPane : public LoadedPluginTest {
protected:
    void SetUp() override
    {
        // The base sets up first because the lines below already use the plugin.
        LoadedPluginTest::SetUp();
        hostWindow = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 1400, 900,
                                     nullptr, nullptr, nullptr, nullptr);
        fs::create_directories(plugin->dataFolder());
        std::error_code ignored;
        // A topics.cfg left by an earlier test would otherwise still be there when open() loads
        // the plugin. The overload with an error code does not throw if the removal fails.
        fs::remove(plugin->dataFolder() + L"topics.cfg", ignored);
        // The boxes and texts in English, as a user reads them.
        for (const auto& [key, text] : englishTexts())
            host::state().texts[key] = utf8ToWide(text);
    }

    void TearDown() override
    {
        // Scripted steps stop before anything they could act on is taken down. The host window
        // goes last, since the plugin was given its handle on loading.
        testing_controls::stopSteps();
        LoadedPluginTest::TearDown();
        DestroyWindow(hostWindow);
    }

    Tfrm_topics& open()
    {
        // The plugin must be loaded with the host window before the topics window is shown, and
        // the messages pumped before the window and its grid are picked up.
        plugin->on_plugin_load(kHandle, 0, hostWindow);
        loaded = true;
        showTopicsWindow(*plugin, nullptr, false);
        pumpMessages();
        window = _frm_topics;
        EXPECT_NE(window, nullptr);
        grid = window->comments().grid();
        return *window;
    }

    // Adds the topic straight to the document, so the window does not list it until
    // refreshTopics() or showTopic() runs. The comments are dated one day apart from 5 March 2024,
    // which makes the last one the newest.
    Topic* newTopic(int comments)
    {
        Topic* topic = plugin->document()->newTopic();
        topic->Title = L"Wall";
        for (int i = 0; i < comments; ++i) {
            Comment* comment = plugin->document()->newComment(topic);
            comment->Text = L"Comment " + std::to_wstring(i + 1);
            comment->Author = L"anna";
            comment->Date = dateOf(2024, 3, 5 + i, 10, 0, 0);
        }
        return topic;
    }

    // What the list does when a topic becomes current: the comments grid
    // gets its rows and an editor, and lays out with the newest selected.
    void showTopic(Topic* topic)
    {
        // The list must be refreshed first, or a topic just made in the document could not be
        // found and selected. A failed assertion leaves only this helper, and the test goes on.
        window->refreshTopics(false);
        ASSERT_TRUE(window->selectTopic(topic));
        topic->setCurrentComment(nullptr);
        // A topic without comments still gets one row, which holds the message that there are
        // none.
        grid->setRowCount(std::max<int>(static_cast<int>(topic->comments.size()), 1));
        grid->setColEditors(0, commentEditor());
        grid->setColEditors(1, commentEditor());
        // The layout is posted, not called, so it happens inside pumpMessages() and the rows have
        // their final heights only after that.
        PostMessageW(window->Handle(), MSG_COMMENTS_LAYOUT, 1, 0);
        pumpMessages();
    }

    // Sends the sequence Windows produces: down and up for a click, followed by a double-click
    // message and another up for a double click. The position is in the control's client
    // coordinates, and the effects are visible once the messages are pumped.
    void click(vcl::TWinControl* control, POINT at, bool doubleClick = false)
    {
        const LPARAM pos = MAKELPARAM(at.x, at.y);
        PostMessageW(control->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, pos);
        PostMessageW(control->Handle(), WM_LBUTTONUP, 0, pos);
        if (doubleClick) {
            PostMessageW(control->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, pos);
            PostMessageW(control->Handle(), WM_LBUTTONUP, 0, pos);
        }
        pumpMessages();
    }

    // A button paints on its panel: the click goes to the panel's window.
    void press(KS_custom_button* button)
    {
        click(button->Parent(), POINT{button->Left() + button->Width() / 2, button->Top() + button->Height() / 2});
    }

    POINT cellMiddle(int col, int row)
    {
        // Asked of the grid on each call, because row heights and scrolling move the cells. A
        // point kept from before a layout may lie in another row.
        const RECT r = grid->CellRect(col, row);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    // Opens the comment editor on a row the way a user does: a double click.
    void openEditor(int row)
    {
        click(grid, cellMiddle(1, row), true);
        ASSERT_TRUE(commentEditor()->Visible());
    }

    // The editor of a comment's text, found in the window by name.
    KS_multi_edit* commentEditor() const { return named<KS_multi_edit>(*window, L"editComment"); }

    HWND hostWindow = nullptr;
    // Set by open() and not deleted in TearDown(); the fixture only points at them.
    Tfrm_topics* window = nullptr;
    KS_common_grid* grid = nullptr;
};

TEST_F(CommentsPane, ATopicWithoutCommentsShowsOneMessageRowThatNeverEdits)
{
    open();
    Topic* topic = newTopic(0);
    showTopic(topic);

    EXPECT_EQ(grid->RowCount(), 1);
    EXPECT_EQ(grid->GetCellText(1, 0), L"No comments");
    EXPECT_EQ(window->comments().captionPanel()->Caption(), L"Comments (0)");
    // Tries each way in: a double click on the text cell, then a click on the icon cell followed
    // by Enter. None may open the editor or make a comment current.
    click(grid, cellMiddle(1, 0), true);
    click(grid, cellMiddle(2, 0));
    testing_controls::pressKey(grid, VK_RETURN);
    EXPECT_FALSE(commentEditor()->Visible());
    EXPECT_EQ(topic->currentComment(), nullptr);
}

// A translated count text is put in as text: a stray placeholder never
// reads an argument that is not there.
TEST_F(CommentsPane, CountGoesThroughTheSafeFormatter)
{
    // Replaces the English text that SetUp() stored, so it has to come before open(). The first
    // placeholder takes the count whatever its letter, %n stays as plain text, and %d finds no
    // argument left and becomes empty. Two comments thus give "2 %n  comments", with two spaces
    // where %d stood.
    host::state().texts["text.comments_d"] = L"%s %n %d comments";
    open();
    showTopic(newTopic(2));
    EXPECT_EQ(window->comments().captionPanel()->Caption(), L"2 %n  comments");
}

TEST_F(CommentsPane, AddingACommentSelectsItAndMakesItCurrentInTheCommentContext)
{
    open();
    Topic* topic = newTopic(1);
    showTopic(topic);

    press(windowButton(*window, L"buttonAddComment"));
    ASSERT_EQ(topic->comments.size(), 2u);
    // A new comment is appended, so it is the last in the topic and its row is 1, counted from
    // zero.
    Comment* added = topic->comments.back().get();
    EXPECT_EQ(added->Text, L"New comment");
    EXPECT_EQ(added->Author, plugin->currentUser().name);
    EXPECT_EQ(topic->currentComment(), added);
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(viewTargetOf(topic).comment, added) << "a following view replacement asks about the comment";
    // The whole topic shows again: its change mark became its stamp.
    EXPECT_FALSE(topic->modified);
    // Adding a comment counts as a change of the topic too, so the topic carries the current user
    // as its last editor.
    EXPECT_EQ(topic->ModifiedAuthor, plugin->currentUser().name);
    EXPECT_EQ(window->comments().captionPanel()->Caption(), L"Comments (2)");
    EXPECT_TRUE(windowButton(*window, L"buttonRemoveComment")->Enabled());
    EXPECT_TRUE(windowButton(*window, L"buttonShowDocuments")->Enabled());
}

// What is typed into a comment goes to that comment, whatever the person
// does next: add a comment, or click another card with either button.
TEST_F(CommentsPane, TheTypedTextGoesToTheCommentItWasTypedInto)
{
    open();
    enum Next { addComment, rightClickCard, leftClickCard };
    // Each pass starts from an empty document and leaves the editor in a different way, without
    // pressing Enter first. The text has to be stored by the leaving itself.
    for (Next next : {rightClickCard, leftClickCard, addComment}) {
        SCOPED_TRACE(next == addComment ? "add comment" : next == rightClickCard ? "right click" : "left click");
        // Two cards only, both in sight.
        while (plugin->document()->topicCount() > 0)
            plugin->document()->deleteTopic(plugin->document()->topicAt(0));
        Topic* topic = newTopic(2);
        Topic* other = newTopic(1);
        window->refreshTopics(false);
        ASSERT_TRUE(window->selectTopic(topic));
        pumpMessages();
        // Kept as a pointer so that the check at the end looks at the comment that was edited,
        // whichever topic or comment is current by then.
        Comment* edited = topic->comments[0].get();
        openEditor(0);
        ASSERT_EQ(grid->Row(), 0);
        EXPECT_EQ(commentEditor()->getText(), edited->Text) << "the editor opens on the row's comment";
        testing_controls::typeText(commentEditor(), L"Typed here");
        // Calls made while the topics were set up are counted here, so only an increase after the
        // typing shows that the change was reported to the host.
        const size_t reportedBefore = host::callNames({"need_save_vlf", "need_save_changes"}).size();

        if (next == addComment) {
            press(windowButton(*window, L"buttonAddComment"));
            ASSERT_EQ(topic->comments.size(), 3u);
            EXPECT_EQ(topic->comments.back()->Text, L"New comment") << "the new comment keeps its own text";
            EXPECT_EQ(topic->currentComment(), topic->comments.back().get());
        } else {
            // The list may order its topics differently from the document, so the row to click is
            // looked up by the topic's position in the list.
            const auto& shown = window->list().topics();
            const RECT r = window->list().grid()->CellRect(
                1, static_cast<int>(std::find(shown.begin(), shown.end(), other) - shown.begin()));
            const LPARAM pos = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            const bool right = next == rightClickCard;
            // Has to exist before the click is pumped: a popup menu runs its own message loop
            // until it is dismissed and would hold pumpMessages() there.
            testing_controls::SystemMenuCloser closer;
            PostMessageW(window->list().grid()->Handle(), right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN,
                         right ? MK_RBUTTON : MK_LBUTTON, pos);
            PostMessageW(window->list().grid()->Handle(), right ? WM_RBUTTONUP : WM_LBUTTONUP, 0, pos);
            pumpMessages();
            EXPECT_EQ(window->list().current(), other);
            EXPECT_EQ(other->comments[0]->Text, L"Comment 1");
        }
        EXPECT_EQ(edited->Text, L"Typed here");
        EXPECT_EQ(edited->ModifiedAuthor, plugin->currentUser().name);
        // The neighbouring comment keeps its text, so the typed text was not stored by a row or a
        // current comment that had already changed.
        EXPECT_EQ(topic->comments[1]->Text, L"Comment 2");
        EXPECT_GT(host::callNames({"need_save_vlf", "need_save_changes"}).size(), reportedBefore);
        EXPECT_FALSE(commentEditor()->Visible());
    }
}

TEST_F(CommentsPane, TypingGrowsTheRowAndLeavingStoresTrimmedTextWithAStamp)
{
    open();
    Topic* topic = newTopic(2);
    showTopic(topic);
    ASSERT_EQ(topic->currentComment(), topic->comments[1].get()) << "the newest comment is selected";
    Comment* comment = topic->comments[1].get();
    // The height with one line of text, against which the growth is measured both while typing and
    // after storing.
    const int before = grid->RowHeights(1);

    openEditor(1);
    // Two spaces in front and the one left after the last word give the trimming something to
    // remove at both ends.
    std::wstring longText = L"  ";
    for (int i = 0; i < 60; ++i)
        longText += L"plaster ";
    testing_controls::typeText(commentEditor(), longText);
    EXPECT_GT(grid->RowHeights(1), before + 20) << "the row follows the text being typed";
    EXPECT_EQ(comment->Text, L"Comment 2") << "nothing is stored while typing";
    EXPECT_TRUE(comment->ModifiedAuthor.empty());

    // Taken before Enter closes the editor, so the stored text is compared with what the editor
    // really held.
    const std::wstring typed = commentEditor()->getText();
    testing_controls::pressKey(commentEditor(), VK_RETURN);
    EXPECT_FALSE(commentEditor()->Visible());
    EXPECT_EQ(comment->Text, trimmedText(typed));
    // rfind with position 0 can match only at the start, so a result of 0 means the text begins
    // with the word.
    EXPECT_EQ(comment->Text.rfind(L"plaster", 0), 0u) << "stored trimmed";
    EXPECT_EQ(comment->ModifiedAuthor, plugin->currentUser().name);
    // Dates count in days, so 1.0 / 24 / 60 allows one minute between the stamp and this check.
    EXPECT_NEAR(comment->ModifiedDate, vcl::now(), 1.0 / 24 / 60);
    EXPECT_FALSE(topic->modified) << "stamped";
    EXPECT_NEAR(topic->ModifiedDate, vcl::now(), 1.0 / 24 / 60);
    EXPECT_EQ(topic->currentComment(), comment) << "the edited comment stays current";
    EXPECT_GT(grid->RowHeights(1), before + 20);
    EXPECT_EQ(topic->comments[0]->Text, L"Comment 1");
}

// The editor lies over the painted text: the text rectangle of the cell
// grown by 4 pixels left and right and 2 up and down.
TEST_F(CommentsPane, TheEditorLiesOverTheCommentText)
{
    open();
    Topic* topic = newTopic(1);
    showTopic(topic);
    const RECT cell = grid->CellRect(1, 0);
    const RECT editor = grid->getEditorRect();
    // The painted text starts 12 pixels inside the cell, so the editor starts 8 from the left and
    // 10 from the top.
    EXPECT_EQ(editor.left, cell.left + 12 - 4);
    EXPECT_EQ(editor.top, cell.top + 12 - 2);
    EXPECT_EQ(editor.right, cell.right - 12 + 4);
    // This leaves out the footer's line height, so it is a loose upper bound. By the layout, a
    // line height of 16 puts the text's end 34 above the cell's bottom and the editor's end 32
    // above it, well clear of 18.
    EXPECT_LT(editor.bottom, cell.bottom - 12 - 6) << "above the footer";
    EXPECT_GT(editor.bottom, editor.top + 8);
}

// The editor keeps the last text it edited after it is left; another
// comment that becomes current is measured by its own text.
TEST_F(CommentsPane, AClosedEditorsTextNeverSizesAnotherRow)
{
    open();
    // The taller window and panel give row 1 room to grow while row 0 stays in sight, since row 0
    // is clicked afterwards.
    window->setBounds(window->Left(), window->Top(), window->Width(), 1000);
    window->comments().panel()->setHeight(600);
    Topic* topic = newTopic(2);
    showTopic(topic);
    // The height of a row with one line of text, measured before any editing.
    const int plain = grid->RowHeights(0);
    openEditor(1);
    std::wstring longText;
    for (int i = 0; i < 60; ++i)
        longText += L"plaster ";
    testing_controls::typeText(commentEditor(), longText);
    testing_controls::pressKey(commentEditor(), VK_RETURN);
    ASSERT_GT(grid->RowHeights(1), plain + 20);

    // Makes the first comment current while the hidden editor still holds the sixty words typed
    // into the other one.
    click(grid, cellMiddle(1, 0));
    ASSERT_EQ(topic->currentComment(), topic->comments[0].get());
    // Lays out once more on purpose: a layout that measured the current row by the editor's
    // leftover text would make row 0 as tall as row 1.
    window->comments().layoutComments(false);
    EXPECT_EQ(grid->RowHeights(0), plain);
}

TEST_F(CommentsPane, LeavingTheEditorWithoutAChangeStoresAndStampsNothing)
{
    open();
    Topic* topic = newTopic(1);
    showTopic(topic);
    Comment* comment = topic->comments[0].get();
    // Enter stores and Escape gives up, but with the text untouched both must leave the comment as
    // it was. A stamp here would mark a comment as edited merely because it had been opened.
    for (WORD key : {VK_RETURN, VK_ESCAPE}) {
        openEditor(0);
        testing_controls::pressKey(commentEditor(), key);
        EXPECT_FALSE(commentEditor()->Visible()) << key;
        EXPECT_EQ(comment->Text, L"Comment 1");
        EXPECT_TRUE(comment->ModifiedAuthor.empty());
        // A date of 0 stands for a comment that was never edited.
        EXPECT_EQ(comment->ModifiedDate, 0);
        EXPECT_FALSE(topic->modified);
    }
}

TEST_F(CommentsPane, ALockedCommentNeverOpensTheEditor)
{
    open();
    Topic* topic = newTopic(1);
    // Locked before the topic is shown, so the grid never sees the comment unlocked.
    topic->comments[0]->locked = true;
    showTopic(topic);
    click(grid, cellMiddle(1, 0), true);
    EXPECT_FALSE(commentEditor()->Visible());
}

TEST_F(CommentsPane, RemovingAsksAndTheLastRemovalClearsTheCurrentComment)
{
    // Made before the window opens so that the questions are answered by the script and recorded
    // in ui.boxes. An answer is supplied before each press of the remove button.
    ScriptedUi ui;
    open();
    Topic* topic = newTopic(2);
    showTopic(topic);

    // No: nothing changes.
    ui.answers = {IDNO};
    // showTopic() left the newest comment selected, so the question must be about "Comment 2".
    press(windowButton(*window, L"buttonRemoveComment"));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].text.find(L"Comment 2"), std::wstring::npos) << "the question names the comment";
    EXPECT_EQ(topic->comments.size(), 2u);

    // Yes on the last row: the comment before it becomes current.
    ui.answers = {IDYES};
    press(windowButton(*window, L"buttonRemoveComment"));
    ASSERT_EQ(topic->comments.size(), 1u);
    EXPECT_EQ(topic->comments[0]->Text, L"Comment 1");
    EXPECT_EQ(topic->currentComment(), topic->comments[0].get());
    EXPECT_TRUE(windowButton(*window, L"buttonShowDocuments")->Enabled());
    EXPECT_EQ(window->comments().captionPanel()->Caption(), L"Comments (1)");

    ui.answers = {IDYES};
    // Removes the only comment left. With no row to move to, the current comment becomes null, the
    // buttons that need a comment are disabled and the message row returns.
    press(windowButton(*window, L"buttonRemoveComment"));
    EXPECT_TRUE(topic->comments.empty());
    EXPECT_EQ(topic->currentComment(), nullptr);
    EXPECT_FALSE(windowButton(*window, L"buttonShowDocuments")->Enabled());
    EXPECT_FALSE(windowButton(*window, L"buttonRemoveComment")->Enabled());
    EXPECT_EQ(grid->RowCount(), 1);
    EXPECT_EQ(grid->GetCellText(1, 0), L"No comments");
}

TEST_F(CommentsPane, EnterOrDoubleClickOnTheIconCellAsksForTheDocuments)
{
    ScriptedUi ui;
    open();
    Topic* topic = newTopic(1);
    topic->comments[0]->DocumentReferences = {externalReference()};
    showTopic(topic);
    // Whatever dialog the documents command shows is closed again.
    auto closeDialog = [this] {
        const HWND active = GetActiveWindow();
        if (active && active != window->Handle())
            PostMessageW(active, WM_CLOSE, 0, 0);
    };
    // Queued before the input, because a modal dialog would keep pumpMessages() from returning. A
    // step that finds the topics window active, or no window, does nothing, so more steps than
    // dialogs do no harm.
    testing_controls::runInLoop({closeDialog, closeDialog, closeDialog, closeDialog});

    for (bool doubleClick : {false, true}) {
        SCOPED_TRACE(doubleClick);
        // The record keeps the last cell asked for. Without this reset the second pass could
        // succeed on what the first one left behind.
        const_cast<GridEditorCell&>(grid->editorRecord()) = GridEditorCell{};
        if (doubleClick) {
            click(grid, cellMiddle(2, 0), true);
        } else {
            // A single click only selects the icon cell; the Enter that follows asks for the
            // documents.
            click(grid, cellMiddle(2, 0));
            testing_controls::pressKey(grid, VK_RETURN);
        }
        pumpMessages();
        EXPECT_EQ(grid->editorRecord().columnId, 2);
        EXPECT_EQ(grid->editorRecord().row, 0);
        EXPECT_FALSE(commentEditor()->Visible());
    }
    EXPECT_TRUE(ui.boxes.empty()) << "a comment is there: no error";
    EXPECT_EQ(topic->comments[0]->DocumentReferences.size(), 1u);
}

TEST_F(CommentsPane, TheDocumentsCommandNeedsATopicAndAComment)
{
    ScriptedUi ui;
    open();
    // A newly opened window has no current topic, which the first pass relies on.
    ASSERT_EQ(window->list().current(), nullptr);
    // Neither without a topic nor on a topic without comments is the command
    // offered, and Enter on the icon cell asks for nothing.
    for (const bool withTopic : {false, true}) {
        SCOPED_TRACE(withTopic ? "a topic without comments" : "no topic");
        if (withTopic)
            showTopic(newTopic(0));
        EXPECT_FALSE(windowButton(*window, L"buttonShowDocuments")->Enabled());
        // Cleared so that column 2 can appear in the record only through the input below.
        const_cast<GridEditorCell&>(grid->editorRecord()) = GridEditorCell{};
        click(grid, cellMiddle(2, 0));
        testing_controls::pressKey(grid, VK_RETURN);
        pumpMessages();
        EXPECT_NE(grid->editorRecord().columnId, 2) << "no documents asked for";
        EXPECT_TRUE(ui.boxes.empty());
    }
}

// Comments from other tools may carry a snapshot that is not a picture.
TEST_F(CommentsPane, ACommentWhosePictureDoesNotDecodeIsSelectedQuietly)
{
    std::wstring error;
    // The test needs a comment that has a viewpoint to carry the snapshots, so a model is loaded
    // first and the comment comes from the plugin, not from the newTopic() helper.
    ASSERT_TRUE(host::loadModel(kSampleModel, error)) << error;
    open();
    Topic* topic = newTopic(0);
    Comment* comment = plugin->newComment(topic, false);
    ASSERT_NE(comment, nullptr);
    ASSERT_NE(comment->viewpoint(), nullptr);
    const char garbage[] = "not a picture at all";
    // Makes a new stream per call, since each setter is given a stream of its own. The size
    // includes the closing zero of the literal, so 21 bytes are written.
    auto bytes = [&] {
        auto stream = std::make_unique<vcl::MemoryStream>();
        stream->write(garbage, sizeof garbage);
        return stream;
    };
    // Storing the bytes succeeds although they are no picture, so it is the selecting below that
    // meets the failed decoding.
    ASSERT_TRUE(comment->setOriginalSnapshot(bytes()));
    ASSERT_TRUE(comment->setSnapshot(bytes()));
    showTopic(topic);
    EXPECT_EQ(topic->currentComment(), comment);
    // Selects the comment a second time, now by a click, and it must remain both the current
    // comment and the target for a view.
    click(grid, cellMiddle(1, 0));
    EXPECT_EQ(topic->currentComment(), comment);
    EXPECT_EQ(viewTargetOf(topic).comment, comment);
}

TEST_F(CommentsPane, TheGridDrawsEachCommentWithItsFooterAndIcon)
{
    open();
    Topic* topic = newTopic(4);
    // Starts as 300 letters without a gap. The loop puts spaces at 1, 10, 19 and so on, leaving
    // words of eight letters, so the text can wrap between words.
    topic->comments[1]->Text = std::wstring(300, L'w');
    for (size_t i = 1; i < topic->comments[1]->Text.size(); i += 9)
        topic->comments[1]->Text[i] = L' ';
    // Only row 0 gets documents and an edit, so the other rows serve as the plain case for both
    // the modified line and the icon.
    topic->comments[0]->DocumentReferences = {externalReference(), internalReference()};
    topic->comments[0]->ModifiedAuthor = L"bert";
    topic->comments[0]->ModifiedDate = dateOf(2024, 3, 9, 12, 0, 0);
    // Makes room for all four rows at once. The picture covers only the visible client area, and
    // the loop below asserts that each row ends inside it.
    window->setBounds(window->Left(), window->Top(), window->Width(), 1000);
    window->comments().panel()->setHeight(600);
    showTopic(topic);
    pumpMessages();

    EXPECT_GT(grid->RowHeights(1), grid->RowHeights(0)) << "the long comment's row is taller";
    const int width = grid->ClientWidth();
    const int height = grid->ClientHeight();
    // Taken once after the layout has settled; all checks below read this one picture.
    testing_controls::Rendered shot(grid->Handle(), width, height);
    // Pixels other than the one at the area's top-left corner.
    auto inkIn = [&](int left, int top, int right, int bottom) {
        int ink = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                ink += shot.at(x, y) != shot.at(left, top) ? 1 : 0;
        return ink;
    };
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        const RECT cell = grid->CellRect(1, row);
        ASSERT_LT(cell.bottom, height);
        EXPECT_GT(inkIn(cell.left + 12, cell.top + 12, cell.left + 100, cell.top + 24), 0) << "text";
        // The footer line is looked for in the 16 pixels that end 12 above the cell's bottom, and
        // stops 24 before the right edge so that the footer icon at 18 is not counted as text.
        EXPECT_GT(inkIn(cell.right - 160, cell.bottom - 28, cell.right - 24, cell.bottom - 12), 0) << "created";
        const int modified = inkIn(cell.left + 12, cell.bottom - 28, cell.left + 60, cell.bottom - 12);
        // Checks both directions: row 0 must have ink at the footer's left and rows 1 to 3 must
        // have none.
        EXPECT_EQ(modified > 0, row == 0) << "modified line only once edited";
        EXPECT_GT(inkIn(cell.right - 18, cell.bottom - 28, cell.right - 2, cell.bottom - 12), 0) << "footer icon";
    }
    // The icon cells: the same comment icon on the unselected plain rows,
    // another one on the row with documents.
    auto sameIcon = [&](int a, int b) {
        const RECT ra = grid->CellRect(2, a);
        const RECT rb = grid->CellRect(2, b);
        for (int dy = 0; dy < 32; ++dy)
            for (int dx = 0; dx < 32; ++dx)
                if (shot.at(ra.left + 18 + dx, ra.top + 14 + dy) != shot.at(rb.left + 18 + dx, rb.top + 14 + dy))
                    return false;
        return true;
    };
    // Row 3 is left out because showTopic() selected it as the newest, and a selected row may be
    // drawn differently.
    EXPECT_TRUE(sameIcon(1, 2));
    EXPECT_FALSE(sameIcon(0, 1));
}

// A second window of the plugin, as the gallery makes one, draws its cards
// and comments by its own options: what its show menu switches, and its
// going, leave this window's cards and comment icons as they were.
TEST_F(CommentsPane, AnotherWindowLeavesThisOnesCardsAndCommentIcons)
{
    open();
    showTopic(newTopic(2));
    KS_common_grid* list = window->list().grid();
    // Remembered before the second window exists, as is the icon's ink below, so both can be
    // compared after it has gone.
    const int cardHeight = list->DefaultRowHeight();
    // Pixels of the first row's comment icon other than its cell's corner.
    auto iconInk = [&] {
        testing_controls::Rendered shot(grid->Handle(), grid->ClientWidth(), grid->ClientHeight());
        const RECT cell = grid->CellRect(2, 0);
        int ink = 0;
        for (int y = cell.top + 14; y < cell.top + 46; ++y)
            for (int x = cell.left + 18; x < cell.left + 50; ++x)
                ink += shot.at(x, y) != shot.at(cell.left + 2, cell.top + 2) ? 1 : 0;
        return ink;
    };
    const int ink = iconInk();
    // With no ink at the start, the equal count at the end would prove nothing.
    ASSERT_GT(ink, 0);
    {
        // Owned by this block, so the second window is destroyed at the closing brace, before this
        // window is refreshed and measured again.
        auto other = std::make_unique<Tfrm_topics>(plugin.get());
        other->Show();
        pumpMessages();
        ASSERT_TRUE(window_controls::chooseFromMenu(*other, L"buttonViewSettings", L"popupViewSettings",
                                                    L"buttonShowOnlyImages"));
        // Shows that the menu choice took effect in the other window; otherwise the unchanged
        // height here would mean little.
        EXPECT_EQ(other->list().grid()->DefaultRowHeight(), 100);
    }
    // Makes this window draw its cards again, so an option changed by the other window would show
    // now.
    window->refreshTopics(false);
    pumpMessages();
    EXPECT_EQ(list->DefaultRowHeight(), cardHeight) << "this window's cards keep their texts";
    EXPECT_EQ(iconInk(), ink) << "this window's comment icons stay";
}

// Fourteen comments, the second being edited: the editor follows its
// comment as the grid scrolls, and what is typed goes to that comment.
TEST_F(CommentsPane, TheEditorFollowsItsCommentThroughEveryScrollMove)
{
    open();
    window->setBounds(window->Left(), window->Top(), window->Width(), 1000);
    // Low enough that fourteen rows do not fit, which gives the grid something to scroll.
    window->comments().panel()->setHeight(400);
    Topic* topic = newTopic(14);
    showTopic(topic);

    // The shared check gets the grid, the editor and the row, and two callbacks that it can run
    // whenever it needs: one opens the editor on row 1, the other reads that comment's stored text
    // at that moment. They refer to locals of this test, so the check must run before it ends.
    testing_controls::EditedGrid edits;
    edits.grid = grid;
    edits.editor = commentEditor();
    edits.row = 1;
    edits.open = [&] { openEditor(1); };
    edits.stored = [&] { return topic->comments[1]->Text; };
    testing_controls::checkEditorFollowsItsRow(edits);
    // The comments on either side keep their texts, so no scroll move sent the typing to the row
    // that took the edited one's place.
    EXPECT_EQ(topic->comments[0]->Text, L"Comment 1");
    EXPECT_EQ(topic->comments[2]->Text, L"Comment 3");
}

} // namespace
