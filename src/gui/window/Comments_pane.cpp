// The comments grid of the current topic and the comment commands.
#include "gui/window/Comments_pane.h"

#include "gui/window/Pane_controls.h"

#include "controls/Ks_captionpanel.h"
#include "controls/Ks_common_grid.h"
#include "controls/Ks_custom_button.h"
#include "controls/Ks_multi_edit.h"
#include "controls/Shown_text.h"
#include "framework/Ks_plugin_base.h"
#include "framework/Vcl_window.h"
#include "gui/window/Gui_topics_availability.h"
#include "gui/dialogs/Gui_document_reference.h"
#include "gui/window/Modal_step.h"
#include "gui/painters/Comment_painter.h"
#include "model/Comments.h"
#include "model/Topic.h"
#include "platform/Text_helpers.h"
#include "platform/vcl/Date_time.h"
#include "platform/vcl/Std_ctrls.h"
#include "plugin/Plugin.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

constexpr int kCommentColumn = 1;
constexpr int kIconColumn = 2;

// Records the current user and time as the last change; commentEdited() calls it for text and
// documents alike.
void stamp(Comment& comment, const Plugin& plugin)
{
    comment.ModifiedDate = vcl::now();
    comment.ModifiedAuthor = plugin.currentUser().name;
}

} // namespace

// Asked of the host each time and may be null. The host can show another topic after a commit or a
// dialog, so ask again after those instead of keeping an earlier pointer.
Topic* CommentsPane::currentTopic() { return host.shownTopic(); }

// Builds the controls only; initGrid() wires their events and setTexts() sets captions. The design
// heights fill the panel's 190: 19 for the heading, 138 for the grid and 33 for the buttons.
CommentsPane::CommentsPane(vcl::Window& window, Host& host, vcl::TWinControl* parent, vcl::TImageList* buttonImages)
    : window(window), host(host), plugin(&host.plugin()), edit(window, *this)
{
    using namespace pane_controls;
    vcl::TComponent* owner = &window;
    panelComments = pane_controls::panel(owner, parent, L"panelComments", vcl::alBottom, RECT{0, 0, 720, 190});
    panelComments->Tag = 1;
    panelCommentsText = pane_controls::panel(owner, panelComments, L"panelCommentsText", vcl::alTop, RECT{0, 0, 720, 19});
    panelCommentsButtons =
        pane_controls::buttonBar(owner, panelComments, L"panelCommentsButtons", vcl::alBottom, RECT{0, 157, 720, 190}, 4);
    buttonAddComment = button(owner, panelCommentsButtons, L"buttonAddComment", vcl::alLeft, 0, buttonImages, 3);
    buttonRemoveComment =
        button(owner, panelCommentsButtons, L"buttonRemoveComment", vcl::alLeft, 1, buttonImages, 4);
    buttonShowDocuments =
        button(owner, panelCommentsButtons, L"buttonShowDocuments", vcl::alLeft, 2, buttonImages, 12);
    buttonSettings = button(owner, panelCommentsButtons, L"buttonSettings", vcl::alRight, 0, buttonImages, 5);
    buttonSettings->WholeBtnDropDown = true;
    buttonExportExcel = button(owner, panelCommentsButtons, L"buttonExportExcel", vcl::alRight, 1, buttonImages, 13);
    gridComments = make<KS_common_grid>(owner, panelComments, L"gridComments", vcl::alClient, RECT{0, 19, 720, 157});
    editComment = cellEdit(owner, panelComments, L"editComment");
}

void CommentsPane::setTexts()
{
    auto setButton = [this](KS_custom_button* b, const std::string& stem) {
        b->setCaption(window.getText(("button." + stem + ".caption").c_str()));
        b->setHint(window.getText(("button." + stem + ".hint").c_str()));
    };
    setButton(buttonAddComment, "AddComment");
    setButton(buttonRemoveComment, "RemoveComment");
    setButton(buttonShowDocuments, "Documents");
}

void CommentsPane::initGrid()
{
    gridComments->resetColCount(3);
    gridComments->setFixedRows(0);
    gridComments->setColWidths(0, -1);
    gridComments->setColWidths(1, 653);
    gridComments->setColWidths(2, 64);
    gridComments->setAlignColNumber(1);
    gridComments->setDefaultRowHeight(15);
    gridComments->setDefaultDrawing(false);
    gridComments->setOptions(vcl::goFixedVertLine | vcl::goFixedHorzLine | vcl::goVertLine | vcl::goHorzLine |
                             vcl::goRangeSelect | vcl::goEditing);
    // Leaving the editor by an exit key keeps the cell.
    gridComments->OnSelectNextCell = [](KS_editors_grid*, int oldCol, int oldRow, int& newCol, int& newRow, wchar_t) {
        newCol = oldCol;
        newRow = oldRow;
    };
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
    gridComments->OnSelectCell = [this](vcl::TCustomGrid*, int col, int row, bool&) {
        gridCommentsOnSelectCell(col, row);
    };
    gridComments->OnClick = [this](vcl::TComponent*) { gridCommentsOnClick(); };
    gridComments->OnCustomEditor = [this](KS_standard_grid*, GridEditorCell& cell) {
        gridCommentsOnCustomEditor(cell);
    };
    // The comment editor edits the comment of the row it opens on.
    editComment->OnEnter = [this](vcl::TComponent*) {
        // Entering an editor whose session is already open must not begin a second one. The host
        // is told first and the comment looked up afterwards, so the session gets the topic and
        // row that hold once the host has reacted.
        if (editComment->Visible() && !edit.isOpen(editComment)) {
            host.commentEditOpens();
            edit.begin(editComment, currentTopic(), commentAt(currentTopic(), -1, gridComments->Row()));
        }
    };
    editComment->OnExit = [this](vcl::TComponent*, bool&) { edit.left(editComment); };
    buttonAddComment->OnClick = [this](vcl::TComponent*) { buttonAddCommentOnClick(); };
    buttonRemoveComment->OnClick = [this](vcl::TComponent*) { buttonRemoveCommentOnClick(); };
    buttonShowDocuments->OnClick = [this](vcl::TComponent*) { buttonShowDocumentsClick(); };
}

// Gives the grid a row per comment but at least one, in which gridCommentsOnCellData() puts the
// message for an empty list. The layout is posted, not done here, so the caller goes on before the
// rows are laid out; wParam carries selectLast.
void CommentsPane::showTopicComments(bool selectLast)
{
    const size_t count = currentTopic() ? currentTopic()->comments.size() : 0;
    gridComments->setRowCount(static_cast<int>(std::max<size_t>(count, 1)) + gridComments->FixedRows());
    if (window.HandleAllocated())
        PostMessageW(window.Handle(), MSG_COMMENTS_LAYOUT, selectLast ? 1 : 0, 0);
    updateCommentCount();
    host.updateCommands();
}

// Sends the grid a WM_SIZE with its present size, so that it handles sizing again though nothing
// was resized, then refreshes it and selects the last row if asked. With 4 comments and no fixed
// rows that is row 3.
void CommentsPane::layoutComments(bool selectLast)
{
    if (gridComments->HandleAllocated())
        gridComments->Perform(WM_SIZE, SIZE_RESTORED,
                              MAKELPARAM(gridComments->ClientWidth(), gridComments->ClientHeight()));
    gridComments->UpdateView();
    const int last = gridComments->RowCount() - 1;
    if (!selectLast || last < gridComments->FixedRows())
        return;
    if (gridComments->Row() == last)
        gridCommentsOnSelectCell(gridComments->Col(), last); // the grid announces only a move
    else
        gridComments->SelectRow(last);
}

void CommentsPane::updateCommentCount()
{
    const size_t count = currentTopic() ? currentTopic()->comments.size() : 0;
    panelCommentsText->setCaption(formatText(window.getText("text.comments_d"), {std::to_wstring(count)}));
}

// Moves the grid to the comment's row, found by address in the shown topic. False, with nothing
// moved, when there is no topic or the comment isn't in it.
bool CommentsPane::selectComment(Comment* comment)
{
    if (!currentTopic() || !comment)
        return false;
    const auto& comments = currentTopic()->comments;
    const auto found = std::find_if(comments.begin(), comments.end(),
                                    [comment](const std::unique_ptr<Comment>& c) { return c.get() == comment; });
    if (found == comments.end())
        return false;
    const int row = static_cast<int>(found - comments.begin()) + gridComments->FixedRows();
    // With the handler detached, the move changes neither the topic's current comment nor the
    // picture; callers do that themselves where they need it. The handler is put back on a throw
    // too, or later selections would go unnoticed.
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

// Finishes a change already stored in the comment: marks topic and data as modified, stamps the
// comment and refreshes. The topic is passed in because the edited comment may belong to one that
// is no longer shown.
void CommentsPane::commentEdited(Topic& topic, Comment& comment)
{
    topic.modified = true;
    stamp(comment, *plugin);
    plugin->setDataModified(true);
    if (&topic == currentTopic()) {
        gridComments->UpdateView();
        showTopicKeepingComment(&comment);
    } else {
        // The rows are measured by the refresh: the commit may come while
        // the shown topic is being replaced.
        host.afterTopicCommit(&topic);
    }
}

// Refreshes the shown topic and returns to the given comment. The topic is looked up again after
// the refresh, and a comment that isn't in it leaves the current one alone.
void CommentsPane::showTopicKeepingComment(Comment* comment)
{
    host.showCurrentTopic(false);
    if (!currentTopic() || !comment)
        return;
    // Moving the grid while an editor is being left would open it again.
    if (commentAt(currentTopic(), -1, gridComments->Row()) != comment && !selectComment(comment))
        return;
    // Needed even after selectComment(), which moves the row without the handler that would set
    // this.
    currentTopic()->setCurrentComment(comment);
    host.showTopicPicture();
    host.updateCommands();
}

// Works the opposite way from a click: the row follows the topic's current comment. Picture and
// commands are left as they are.
void CommentsPane::followCurrentComment()
{
    Topic* topic = currentTopic();
    Comment* comment = topic ? topic->currentComment() : nullptr;
    // Moving the grid while an editor is being left would open it again.
    if (comment && commentAt(topic, -1, gridComments->Row()) != comment)
        selectComment(comment);
}

void CommentsPane::takeRowComment() { gridCommentsOnClick(); }

// Covers the first two columns only; the icon column isn't given the comment editor, as it leads
// to the documents.
void CommentsPane::offerEditor(bool offered)
{
    vcl::TWinControl* comment = offered ? editComment : nullptr;
    gridComments->setColEditorsById(0, comment);
    gridComments->setColEditorsById(1, comment);
}

void CommentsPane::enableCommands(const CommandAvailability& a)
{
    buttonAddComment->setEnabled(a.buttonAddComment);
    buttonRemoveComment->setEnabled(a.buttonRemoveComment);
    buttonExportExcel->setEnabled(a.buttonExportExcel);
    buttonShowDocuments->setEnabled(a.buttonShowDocuments);
}

void CommentsPane::hideEditor() { editComment->setVisible(false); }

vcl::TCustomGrid* CommentsPane::editedGrid() { return gridComments; }

void CommentsPane::storeEdit(vcl::TWinControl* editor)
{
    if (editor == editComment)
        editCommentOnExit();
}

// ---- The grid's events

void CommentsPane::gridCommentsOnCellData(GridCellData& cell)
{
    Comment* comment = commentAt(currentTopic(), cell.row, gridComments->Row());
    // Read-only is the starting state, so the message row and comments the user may not change
    // stay that way; the branches below only open it up.
    cell.setReadOnly();
    if (!comment) {
        cell.setRowMessage(window.getText("text.no_comments"));
        return;
    }
    // The editor must get the whole text, since what it holds on leaving is stored as the
    // comment's text and a shortened copy would cut the comment. Drawing gets at most one
    // character more than a screenful.
    cell.clearDrawParts(0x3D); // the painter draws text and lines
    // The painter draws from the comment; its editor gets the whole text.
    // Copied into the record's own room: a fresh block for every cell of a
    // long comment costs more than the copy.
    cell.text.assign(comment->Text, 0, cell.forEditor ? std::wstring::npos : screenfulOfCharacters() + 1);
    // Only the text cell depends on the right to change the comment. The icon cell doesn't,
    // because buttonShowDocumentsClick() checks that right itself and opens the documents
    // read-only without it.
    if (cell.columnId == kCommentColumn) {
        if (mayChange(Change::comment, ViewTarget{currentTopic(), comment}, UserRights{}))
            cell.setEditable();
    } else if (cell.columnId == kIconColumn) {
        // Enter or a double click on the icon opens the documents instead.
        if (cell.forEditor && gridComments->lastPressedKey == VK_RETURN)
            cell.invokeCustomEditor();
        else
            cell.setEditable();
    }
}

void CommentsPane::gridCommentsOnCellDrawBackground(vcl::TCanvas& canvas, const RECT& rect, GridCellData& cell,
                                                   bool& defaultDrawing)
{
    Comment* comment = commentAt(currentTopic(), cell.row, gridComments->Row());
    // A row without a comment isn't painted here: defaultDrawing stays as the grid passed it, and
    // the cell carries the message from gridCommentsOnCellData().
    if (!comment)
        return;
    defaultDrawing = false;
    CommentPainter painter(commentStyle, comment);
    if (cell.columnId == kCommentColumn)
        painter.paint(canvas, rect, &cell);
    else if (cell.columnId == kIconColumn)
        painter.paintIcon(canvas, rect, &cell);
}

void CommentsPane::gridCommentsOnCellTextRect(RECT& rect, GridCellData& cell)
{
    if (!cell.forEditor)
        return;
    Comment* comment = commentAt(currentTopic(), cell.row, gridComments->Row());
    if (!comment)
        return;
    // The editor's rectangle is in the grid's coordinates, the painter's in the cell's.
    const RECT cellRect{0, 0, rect.right - rect.left, rect.bottom - rect.top};
    RECT text = CommentPainter(commentStyle, comment).textRect(gridComments->offscreenCanvas(), cellRect, &cell);
    // For a cell at left 0, top 40 where the painter gives (6, 4, 600, 50), this widens it to (2,
    // 2, 604, 52), and the offset then makes it (2, 42, 604, 92).
    InflateRect(&text, 4, 2);
    OffsetRect(&text, rect.left, rect.top);
    rect = text;
}

void CommentsPane::gridCommentsDrawCellSetRowHeight(int row, int& height)
{
    Comment* comment = commentAt(currentTopic(), row, gridComments->Row());
    if (!comment)
        return;
    vcl::TCanvas& canvas = gridComments->offscreenCanvas();
    vcl::TFont saved;
    // The offscreen canvas belongs to the grid and is shared with its drawing, so the font is put
    // back after the measuring.
    saved.Assign(canvas.Font);
    const int width = gridComments->ClientWidth();
    // The row of the comment being typed follows the editor's text.
    if (edit.isOpen(editComment) && comment == edit.opened().comment && editComment->Visible()) {
        // The painter works on the comment itself, so the typed text takes the place of the stored
        // one just for the measuring. The stored text must return: editCommentOnExit() compares
        // against it and would otherwise take the edit for no change.
        std::wstring stored = std::exchange(comment->Text, editComment->getText());
        height = CommentPainter(commentStyle, comment).rowHeight(canvas, width);
        comment->Text = std::move(stored);
    } else {
        height = CommentPainter(commentStyle, comment).rowHeight(canvas, width);
    }
    canvas.Font.Assign(saved);
}

void CommentsPane::gridCommentsOnSelectCell(int, int row)
{
    if (!currentTopic()) {
        host.clearPicture();
        return;
    }
    // The row announced by the event is passed on, as the grid's own may still be the one being
    // left.
    Comment* comment = commentAt(currentTopic(), row, gridComments->Row());
    currentTopic()->setCurrentComment(comment);
    host.showTopicPicture();
    // The view commands work on the current comment: their rule follows it.
    host.updateCommands();
}

void CommentsPane::gridCommentsOnClick()
{
    if (!currentTopic())
        return;
    // Taken from the grid's current row, as a click on the row already selected brings no
    // selection event. takeRowComment() uses this same path.
    Comment* comment = commentAt(currentTopic(), -1, gridComments->Row());
    currentTopic()->setCurrentComment(comment);
    host.showTopicPicture();
    host.updateCommands();
}

void CommentsPane::gridCommentsOnCustomEditor(GridEditorCell& cell)
{
    if (cell.columnId == kIconColumn)
        buttonShowDocumentsClick();
}

// ---- Commands

void CommentsPane::buttonAddCommentOnClick()
{
    // Typed text is stored before a new comment becomes current. The topic is read only after
    // that, as the commit can refresh what is shown.
    host.commitPendingEdit();
    if (Topic* topic = currentTopic()) {
        if (Comment* comment = plugin->newComment(topic, host.viewsForSibling())) {
            topic->modified = true;
            topic->setCurrentComment(comment);
            plugin->setDataModified(true);
            showTopicKeepingComment(comment);
            window.setActiveControl(gridComments);
        }
    }
    host.updateCommands();
}

void CommentsPane::editCommentOnExit()
{
    // The target comes from the edit session, not from the grid's row, which may already be
    // another one. The editor's text is read only if there is a target.
    const CommitTarget found = edit.takeTyped(editComment, Change::comment);
    const std::optional<std::wstring> typed = found ? EditSession::typedText(*editComment) : std::nullopt;
    if (!typed)
        return;
    std::wstring text = trimmedText(*typed);
    // Opening and leaving the editor isn't a change. If Done is stored and Done with a blank after
    // it is typed, trimming makes them equal, and the comment isn't stamped nor the data marked as
    // modified.
    if (text == found.comment->Text)
        return;
    found.comment->Text = std::move(text);
    commentEdited(*found.topic, *found.comment);
}

void CommentsPane::buttonRemoveCommentOnClick()
{
    // Stored first, so the question quotes the text as just typed and no open edit still refers to
    // the comment when it is deleted.
    host.commitPendingEdit();
    Topic* topic = currentTopic();
    Comment* comment = topic ? topic->currentComment() : nullptr;
    if (topic && comment) {
        ModalSteps& steps = host.modalSteps();
        // The window can go away while the question is open. The watch is a local, so it can still
        // be read then, when the pane's members no longer can.
        const AliveToken::Watch windowAlive = window.aliveWatch();
        // The target goes in and comes back as found, with the topic and comment to work on after
        // the question. It is empty unless the removal is to go ahead; use it and not the pointers
        // from before.
        const auto found = steps.run(steps.target(topic, comment), Change::comment, [&] {
            return askQuestion(window.Handle(), "message.RemoveCommentQuestion", shownStart(comment->Text, kQuotedCharacters),
                               std::wstring());
        });
        if (!windowAlive)
            return; // the plugin unloaded during the question
        if (found) {
            // Neither comment nor found->comment may be used after this call.
            plugin->document()->deleteComment(found->topic, found->comment);
            plugin->setDataModified(true);
            host.refreshTopics(false);
            // The rows follow the comments at once, so the next comment is
            // found at the same row, or the one before at the end.
            showTopicComments(false);
            // With 4 comments, deleting the one in row 1 leaves row 1 showing the former row 2.
            // Deleting row 3 leaves 3 rows, so the grid ends on row 2.
            if (Comment* next = commentAt(currentTopic(), -1, gridComments->Row())) {
                currentTopic()->setCurrentComment(next);
                host.showTopicPicture();
            } else {
                // The topic keeps its own picture, if it has one.
                host.showTopicPicture();
                buttonShowDocuments->setEnabled(false);
            }
        }
        window.setActiveControl(gridComments);
    }
    // Also reached when the user declined or no comment was current; it renews the count and the
    // commands.
    showTopicComments(false);
}

void CommentsPane::buttonShowDocumentsClick()
{
    host.commitPendingEdit();
    Topic* topic = currentTopic();
    if (!topic) {
        showError(window.Handle(), "message.NoActiveTopic");
        return;
    }
    Comment* comment = topic->currentComment();
    if (!comment) {
        showError(window.Handle(), "message.NoActiveComment");
        return;
    }
    // A copy, as with the topic's dialogs: the comment is found again when
    // the dialog returns. The documents of a comment the user may not
    // change are only shown.
    std::vector<DocumentReference> references = comment->DocumentReferences;
    ModalSteps& steps = host.modalSteps();
    // Checked before the dialog to choose its mode. A read-only showing is run as Change::none, so
    // that the step doesn't ask for the right the user lacks.
    const bool readOnly = !steps.allowed(Change::comment, steps.target(topic, comment));
    const auto found = steps.run(steps.target(topic, comment), readOnly ? Change::none : Change::comment,
                                 [&] { return editDocumentReferences(&window, plugin, references, readOnly); });
    if (!found)
        return;
    // Other code may have replaced the topic or comment while the dialog was open, so the earlier
    // pointers give way to those in found.
    topic = found->topic;
    comment = found->comment;
    comment->DocumentReferences = std::move(references);
    commentEdited(*topic, *comment);
}
