// The comments grid of the current topic and the comment commands.
#include "gui/Gui_topics.h"

#include "controls/Ks_captionpanel.h"
#include "controls/Ks_common_grid.h"
#include "controls/Ks_custom_button.h"
#include "controls/Ks_multi_edit.h"
#include "framework/Ks_plugin_base.h"
#include "gui/Gui_topics_availability.h"
#include "gui/Guidocumentreference.h"
#include "gui/Comment_painter.h"
#include "gui/Topic_card_painter.h"
#include "model/Comments.h"
#include "model/Topic.h"
#include "platform/Text_helpers.h"
#include "platform/vcl/Date_time.h"
#include "platform/vcl/Std_ctrls.h"
#include "plugin/Plugin.h"

#include <algorithm>
#include <utility>

namespace {

// The grid handlers compare these with a cell's columnId, so they must match the ids of the grid's
// columns.
constexpr int kCommentColumn = 1;
constexpr int kIconColumn = 2;

// Marks only the comment. The topic's modified flag and the plugin's data-modified state are left
// to the caller.
void stamp(Comment& comment, const Plugin& plugin)
{
    comment.ModifiedDate = vcl::now();
    comment.ModifiedAuthor = plugin.currentUser().name;
}

} // namespace

void Tfrm_topics::installCommentPainterImages()
{
    // The painters' image settings are static, so they hold for painters created afresh on each
    // draw, as gridCommentsOnCellDrawBackground does.
    CommentPainter::footerImages = images;
    CommentPainter::footerImageIndex = 1;
    CommentPainter::commentImages = imagesLarge;
    CommentPainter::commentImageIndex = 0;
    CommentPainter::documentImages = imagesLarge;
    CommentPainter::documentImageIndex = 1;
    TopicPainter::countImages = images;
    TopicPainter::countImageIndex = 9;
}

// Ties the grid, the comment editor and the buttons to this window. The handlers capture `this`,
// so none of them may fire once the window is gone.
void Tfrm_topics::initCommentsGrid()
{
    gridComments->DblClickActivateEditor = true;
    gridComments->OnCellData = [this](KS_standard_grid*, GridCellData& cell) { gridCommentsOnCellData(cell); };
    gridComments->OnCellDrawBackground = [this](KS_standard_grid*, vcl::TCanvas& canvas, const RECT& rect,
                                                GridCellData& cell, bool& defaultDrawing) {
        gridCommentsOnCellDrawBackground(canvas, rect, cell, defaultDrawing);
    };
    gridComments->OnCellTextRect = [this](KS_standard_grid*, RECT& rect, GridCellData& cell) {
        gridCommentsOnCellTextRect(rect, cell);
    };
    gridComments->OnDrawCellSetRowHeight = [this](KS_standard_grid*, int row, int& height) {
        gridCommentsDrawCellSetRowHeight(row, height);
    };
    // The grid's permission flag is left unnamed and untouched: a row change is followed here,
    // never refused.
    gridComments->OnSelectCell = [this](vcl::TCustomGrid*, int col, int row, bool&) {
        gridCommentsOnSelectCell(col, row);
    };
    gridComments->OnClick = [this](vcl::TComponent*) { gridCommentsOnClick(); };
    gridComments->OnCustomEditor = [this](KS_standard_grid*, GridEditorCell& cell) {
        gridCommentsOnCustomEditor(cell);
    };
    // The comment editor edits the comment of the row it opens on.
    editComment->OnEnter = [this](vcl::TComponent*) {
        // The target is taken once per edit. When focus comes back to an editor that is already
        // open, the second test keeps the first target, even if the grid's row has changed since.
        if (editComment->Visible() && openEdit.editor != editComment)
            beginEdit(editComment, currentTopic, commentAt(currentTopic, -1, gridComments->Row()));
    };
    editComment->OnExit = [this](vcl::TComponent*, bool& allow) { editCommentOnExit(allow); };
    buttonAddComment->OnClick = [this](vcl::TComponent*) { buttonAddCommentOnClick(); };
    buttonRemoveComment->OnClick = [this](vcl::TComponent*) { buttonRemoveCommentOnClick(); };
    buttonShowDocuments->OnClick = [this](vcl::TComponent*) { buttonShowDocumentsClick(); };
}

// Sizes the grid to the current topic's comments at once, but leaves layout and the selection of
// the last row to a posted message, which is handled only when the message loop runs again. Code
// that needs the new row count can go on directly after this call.
void Tfrm_topics::showTopicComments(bool selectLast)
{
    const size_t count = currentTopic ? currentTopic->comments.size() : 0;
    // At least one row stays below the fixed ones, to carry the "no comments" message. With no
    // fixed rows, 0 comments give 1 row and 3 comments give 3.
    gridComments->setRowCount(static_cast<int>(std::max<size_t>(count, 1)) + gridComments->FixedRows());
    if (HandleAllocated())
        PostMessageW(Handle(), MSG_COMMENTS_LAYOUT, selectLast ? 1 : 0, 0);
    updateCommentCount();
    updateCommands();
}

// Sends the grid a WM_SIZE with its present client size, so that it runs its size handling
// although nothing was resized, then repaints it and selects the last row if asked.
void Tfrm_topics::layoutComments(bool selectLast)
{
    if (gridComments->HandleAllocated())
        gridComments->Perform(WM_SIZE, SIZE_RESTORED,
                              MAKELPARAM(gridComments->ClientWidth(), gridComments->ClientHeight()));
    gridComments->UpdateView();
    // Rows count from 0, so 4 rows make this 3. A value below FixedRows() means that there is no
    // row to select.
    const int last = gridComments->RowCount() - 1;
    if (!selectLast || last < gridComments->FixedRows())
        return;
    if (gridComments->Row() == last)
        gridCommentsOnSelectCell(gridComments->Col(), last); // the grid announces only a move
    else
        gridComments->SelectRow(last);
}

void Tfrm_topics::updateCommentCount()
{
    const size_t count = currentTopic ? currentTopic->comments.size() : 0;
    panelCommentsText->setCaption(formatText(getText("text.comments_d"), {std::to_wstring(count)}));
}

// Moves the grid to the comment without the effects of a user's selection: neither the current
// comment nor the picture changes. Returns false when the comment is not in the current topic. The
// search compares addresses only, so a pointer to a deleted comment is not read.
bool Tfrm_topics::selectComment(Comment* comment)
{
    if (!currentTopic || !comment)
        return false;
    const auto& comments = currentTopic->comments;
    const auto found = std::find_if(comments.begin(), comments.end(),
                                    [comment](const std::unique_ptr<Comment>& c) { return c.get() == comment; });
    if (found == comments.end())
        return false;
    const int row = static_cast<int>(found - comments.begin()) + gridComments->FixedRows();
    // Detached during the move, since gridCommentsOnSelectCell would set the current comment and
    // show its picture. Both the normal path and the catch below put the handler back; without
    // that the grid would stop following selections.
    vcl::TSelectCellEvent detached = std::exchange(gridComments->OnSelectCell, nullptr);
    try {
        gridComments->SelectRow(row);
    } catch (...) {
        gridComments->OnSelectCell = std::move(detached);
        throw;
    }
    gridComments->OnSelectCell = std::move(detached);
    return true;
}

// Shows the current topic anew and then returns to the given comment, which must come second
// because the first step may move the selection. With a null comment, or one that is not in the
// topic, the view stays as showCurrentTopic left it.
void Tfrm_topics::showTopicKeepingComment(Comment* comment)
{
    showCurrentTopic(false);
    if (!currentTopic || !comment)
        return;
    // Moving the grid while an editor is being left would open it again.
    if (commentAt(currentTopic, -1, gridComments->Row()) != comment && !selectComment(comment))
        return;
    currentTopic->setCurrentComment(comment);
    showTopicPicture();
}

// ---- The grid's events

void Tfrm_topics::gridCommentsOnCellData(GridCellData& cell)
{
    // Row -1 stands for the grid's current row, here and in the other handlers that use commentAt.
    const Comment* comment = commentAt(currentTopic, cell.row, gridComments->Row());
    // Read-only is the starting point; the branches below open single cells, so the message row
    // and a locked comment's text stay closed to editing.
    cell.setReadOnly();
    if (!comment) {
        cell.setRowMessage(getText("text.no_comments"));
        return;
    }
    cell.clearDrawParts(0x3D); // the painter draws text and lines
    cell.text = comment->Text;
    if (cell.columnId == kCommentColumn) {
        if (!comment->locked)
            cell.setEditable();
    } else if (cell.columnId == kIconColumn) {
        // Enter or a double click on the icon opens the documents instead.
        if (cell.forEditor && gridComments->lastPressedKey == VK_RETURN)
            cell.invokeCustomEditor();
        else
            cell.setEditable();
    }
}

void Tfrm_topics::gridCommentsOnCellDrawBackground(vcl::TCanvas& canvas, const RECT& rect, GridCellData& cell,
                                                   bool& defaultDrawing)
{
    Comment* comment = commentAt(currentTopic, cell.row, gridComments->Row());
    // Default drawing stays on for a row without a comment, which lets the grid draw the message
    // set in gridCommentsOnCellData.
    if (!comment)
        return;
    defaultDrawing = false;
    CommentPainter painter(comment);
    if (cell.columnId == kCommentColumn)
        painter.paint(canvas, rect, &cell);
    else if (cell.columnId == kIconColumn)
        painter.paintIcon(canvas, rect, &cell);
}

// Places the editor over the text that the painter draws, with a small margin. For a cell at
// (30,50)-(230,110) the painter gets (0,0)-(200,60); if it answers (10,20)-(190,50), the margin
// makes that (6,18)-(194,52) and the offset (36,68)-(224,102).
void Tfrm_topics::gridCommentsOnCellTextRect(RECT& rect, GridCellData& cell)
{
    if (!cell.forEditor)
        return;
    Comment* comment = commentAt(currentTopic, cell.row, gridComments->Row());
    if (!comment)
        return;
    // The editor's rectangle is in the grid's coordinates, the painter's in the cell's.
    const RECT cellRect{0, 0, rect.right - rect.left, rect.bottom - rect.top};
    RECT text = CommentPainter(comment).textRect(gridComments->offscreenCanvas(), cellRect, &cell);
    InflateRect(&text, 4, 2);
    OffsetRect(&text, rect.left, rect.top);
    rect = text;
}

void Tfrm_topics::gridCommentsDrawCellSetRowHeight(int row, int& height)
{
    Comment* comment = commentAt(currentTopic, row, gridComments->Row());
    if (!comment)
        return;
    vcl::TCanvas& canvas = gridComments->offscreenCanvas();
    vcl::TFont saved;
    // The measuring is done on the grid's own offscreen canvas, so its font is copied here and put
    // back at the end for whatever is drawn next.
    saved.Assign(canvas.Font);
    const int width = gridComments->ClientWidth();
    // The row of the comment being typed follows the editor's text.
    if (openEdit.editor == editComment && comment == openEdit.comment && editComment->Visible()) {
        // The painter measures the comment's own text, so the editor's text is swapped in for the
        // measurement and out again right after. The typed text is stored only in
        // editCommentOnExit.
        std::wstring stored = std::exchange(comment->Text, editComment->getText());
        height = CommentPainter(comment).rowHeight(canvas, width);
        comment->Text = std::move(stored);
    } else {
        height = CommentPainter(comment).rowHeight(canvas, width);
    }
    canvas.Font.Assign(saved);
}

void Tfrm_topics::gridCommentsOnSelectCell(int, int row)
{
    // Without a topic there is no comment to make current, and a picture left from before must not
    // stay in view.
    if (!currentTopic) {
        picturePane->clear();
        return;
    }
    Comment* comment = commentAt(currentTopic, row, gridComments->Row());
    currentTopic->setCurrentComment(comment);
    showTopicPicture();
}

// Repeats the work of gridCommentsOnSelectCell because a click on the row that is already current
// is no move, and the grid then announces no selection.
void Tfrm_topics::gridCommentsOnClick()
{
    if (!currentTopic)
        return;
    Comment* comment = commentAt(currentTopic, -1, gridComments->Row());
    currentTopic->setCurrentComment(comment);
    showTopicPicture();
    // Set before updateCommands, so that the commands are updated with the comments as their
    // context.
    commentContext = true;
    updateCommands();
}

void Tfrm_topics::gridCommentsOnCustomEditor(GridEditorCell& cell)
{
    if (cell.columnId == kIconColumn)
        buttonShowDocumentsClick();
}

// ---- Commands

void Tfrm_topics::buttonAddCommentOnClick()
{
    // Text still in an editor is stored on its own comment before the new one is added and the
    // grid moves.
    commitPendingEdit();
    if (Topic* topic = currentTopic) {
        // A null result means that no comment was made; topic, data state and selection then stay
        // as they are.
        if (Comment* comment = plugin->newComment(topic, bimcollabView->Checked())) {
            // The flag has to be set before the topic is shown: showing is what stamps a modified
            // topic, as afterTopicCommit notes.
            topic->modified = true;
            topic->setCurrentComment(comment);
            plugin->setDataModified(true);
            showTopicKeepingComment(comment);
            setActiveControl(gridComments);
            commentContext = true;
        }
    }
    updateCommands();
}

// Stores the typed text in the comment on which the edit was opened, which need not be in the
// current row or topic any more.
void Tfrm_topics::editCommentOnExit(bool&)
{
    Comment* comment = nullptr;
    // Taking the target also clears it, so a second exit for the same edit ends here. It is null
    // as well when the topic or the comment no longer exists.
    Topic* topic = takeEditTarget(editComment, &comment);
    if (!topic || !comment)
        return;
    std::wstring text = trimmedText(editComment->getText());
    // Compared after trimming: adding only outer blanks to the text changes no date, author or
    // modified state.
    if (text == comment->Text)
        return;
    topic->modified = true;
    comment->Text = std::move(text);
    stamp(*comment, *plugin);
    plugin->setDataModified(true);
    gridComments->UpdateView();
    // Leaving the editor by choosing another topic gets here with `topic` no longer current. That
    // topic is then stamped by afterTopicCommit rather than shown again.
    if (topic == currentTopic)
        showTopicKeepingComment(comment);
    else
        afterTopicCommit(topic);
}

void Tfrm_topics::buttonRemoveCommentOnClick()
{
    commitPendingEdit();
    Topic* topic = currentTopic;
    Comment* comment = commentAt(topic, -1, gridComments->Row());
    if (topic && comment) {
        if (askQuestion(Handle(), "message.RemoveCommentQuestion", comment->Text, std::wstring())) {
            // `comment` must not be used after this call. The code below looks up its row afresh.
            plugin->commentFile->deleteComment(topic, comment);
            plugin->setDataModified(true);
            refreshTopics(false);
            // The rows follow the comments at once, so the next comment is
            // found at the same row, or the one before at the end.
            showTopicComments(false);
            // With three comments and the middle one removed, row 1 now holds the former third.
            // Read through currentTopic, since refreshTopics may have changed it.
            if (Comment* next = commentAt(currentTopic, -1, gridComments->Row())) {
                currentTopic->setCurrentComment(next);
                showTopicPicture();
            } else {
                // The topic keeps its own picture, if it has one.
                showTopicPicture();
                buttonShowDocuments->setEnabled(false);
            }
        }
        setActiveControl(gridComments);
    }
    // Also runs when the question was declined or no comment was there, so the count and the
    // commands are brought up to date either way.
    showTopicComments(false);
}

void Tfrm_topics::buttonShowDocumentsClick()
{
    commitPendingEdit();
    if (!currentTopic) {
        showError(Handle(), "message.NoActiveTopic");
        return;
    }
    Comment* comment = commentAt(currentTopic, -1, gridComments->Row());
    if (!comment) {
        showError(Handle(), "message.NoActiveComment");
        return;
    }
    // A copy, as with the topic's dialogs: the comment is found again when
    // the dialog returns.
    Topic* topic = currentTopic;
    // The ids are copied before the dialog opens, because the objects behind the pointers may be
    // gone when it returns.
    const std::wstring topicGuid = topic->Guid;
    const std::wstring commentGuid = comment->Guid;
    std::vector<DocumentReference> references = comment->DocumentReferences;
    // The dialog works on the copied list, so leaving it without accepting changes nothing in the
    // comment.
    if (!editDocumentReferences(this, plugin, references, comment->locked))
        return;
    // The topic comes first: findCommentAgain answers null for a null topic, so the single test
    // below covers the loss of either.
    topic = findTopicAgain(topic, topicGuid);
    comment = findCommentAgain(topic, comment, commentGuid);
    if (!comment) {
        showError(Handle(), "message.TopicGoneDuringDialog");
        return;
    }
    comment->DocumentReferences = std::move(references);
    topic->modified = true;
    stamp(*comment, *plugin);
    gridComments->UpdateView();
    if (topic == currentTopic)
        showTopicKeepingComment(comment);
    else
        afterTopicCommit(topic);
}
