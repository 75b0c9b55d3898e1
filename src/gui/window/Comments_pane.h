// The topics window's comments pane: the current topic's comments in a grid,
// their count, the comment commands, and the editor of a comment's text with
// the comment it was opened on.
#pragma once

#include "gui/painters/Comment_painter.h"
#include "gui/window/Edit_session.h"

#include <windows.h>

#include <string>

class Comment;
class KS_Panel;
class KS_common_grid;
class KS_custom_button;
class KS_multi_edit;
class ModalSteps;
class Plugin;
class Topic;
struct CommandAvailability;
struct GridCellData;
struct GridEditorCell;

namespace vcl {
class TCanvas;
class TCustomGrid;
class TImageList;
class TWinControl;
class Window;
} // namespace vcl

// Posted to the window: lays the comments out again; wParam 1 selects the
// last comment afterwards.
constexpr UINT MSG_COMMENTS_LAYOUT = WM_USER + 100;

class CommentsPane : private EditSession::Pane {
public:
    // What the pane needs of the window around it.
    class Host {
    public:
        virtual Plugin& plugin() = 0;
        // The topic whose comments are shown; null for none.
        virtual Topic* shownTopic() = 0;
        virtual void commitPendingEdit() = 0;
        // The comment editor opens: an edit open elsewhere is forgotten.
        virtual void commentEditOpens() = 0;
        virtual void refreshTopics(bool selectLastComment) = 0;
        virtual void showCurrentTopic(bool selectLastComment) = 0;
        virtual void showTopicPicture() = 0;
        virtual void clearPicture() = 0;
        // After a commit into a topic, current or not (shown again or stamped).
        virtual void afterTopicCommit(Topic* topic) = 0;
        virtual void updateCommands() = 0;
        // The window's way to run a modal step (Modal_step.h).
        virtual ModalSteps& modalSteps() = 0;
        // Whether new views are made for the sibling tool.
        virtual bool viewsForSibling() = 0;
        // What was typed could not be stored, for the reason `key` names
        // (a text with the typed text in its place): the person is told.
        virtual void editNotStored(const char* key, const std::wstring& typed) = 0;

    protected:
        ~Host() = default;
    };

    // Makes the pane at the bottom of `parent`; the controls belong to
    // `window`, which is also the parent of the pane's dialogs.
    CommentsPane(vcl::Window& window, Host& host, vcl::TWinControl* parent, vcl::TImageList* buttonImages);
    CommentsPane(const CommentsPane&) = delete;
    CommentsPane& operator=(const CommentsPane&) = delete;

    // The grid's columns and events; after the window's other grids.
    void initGrid();

    // Captions and hints of the pane's own buttons from the window's text table.
    void setTexts();
    // The pane's panel and the parts of it the window lays out and colours.
    KS_Panel* panel() const { return panelComments; }
    KS_Panel* captionPanel() const { return panelCommentsText; }
    KS_Panel* buttonBar() const { return panelCommentsButtons; }
    KS_common_grid* grid() const { return gridComments; }
    // The window's settings and export buttons sit on the pane's bar.
    KS_custom_button* settingsButton() const { return buttonSettings; }
    KS_custom_button* exportButton() const { return buttonExportExcel; }
    // The font and icons the grid's cells are drawn with.
    CommentStyle& cellStyle() { return commentStyle; }

    // The pane follows the shown topic: rows, layout (posted) and count.
    void showTopicComments(bool selectLast);
    void layoutComments(bool selectLast);
    // Selects the comment's row without the selection handler; false when
    // the comment is not one of the shown topic's.
    bool selectComment(Comment* comment);
    // The comment of the grid's row becomes the topic's current one, as a
    // click on it makes it.
    void takeRowComment();
    // The grid's row moves to the topic's current comment, when it has one:
    // the row shown is what the comment commands act on.
    void followCurrentComment();
    // The comment editor is offered only while a topic is shown.
    void offerEditor(bool offered);
    void enableCommands(const CommandAvailability& available);

    // ---- The open edit
    // (Edit_session.h)
    EditSession& openEdit() { return edit; }
    bool hasOpenEdit() const { return edit.isOpen(); }
    void hideEditor();

private:
    Topic* currentTopic();
    // The caption counts the shown topic's comments.
    void updateCommentCount();
    void gridCommentsOnCellData(GridCellData& cell);
    void gridCommentsOnCellDrawBackground(vcl::TCanvas& canvas, const RECT& rect, GridCellData& cell,
                                          bool& defaultDrawing);
    void gridCommentsOnCellTextRect(RECT& rect, GridCellData& cell);
    void gridCommentsDrawCellSetRowHeight(int row, int& height);
    void gridCommentsOnSelectCell(int column, int row);
    void gridCommentsOnClick();
    void gridCommentsOnCustomEditor(GridEditorCell& cell);
    void buttonAddCommentOnClick();
    void editCommentOnExit();
    // The open edit's ends (EditSession::Pane).
    vcl::TCustomGrid* editedGrid() override;
    void storeEdit(vcl::TWinControl* editor) override;
    ModalSteps& modalSteps() override { return host.modalSteps(); }
    void editNotStored(const char* key, const std::wstring& typed) override { host.editNotStored(key, typed); }
    void buttonRemoveCommentOnClick();
    void buttonShowDocumentsClick();
    // The whole current topic shown again (its stamp, details and comments)
    // with `comment` still the current one, which the list's refresh clears.
    void showTopicKeepingComment(Comment* comment);
    // An edit stored into `comment` of `topic`: stamped, told to the host,
    // and shown where the topic is shown.
    void commentEdited(Topic& topic, Comment& comment);

    vcl::Window& window;
    Host& host;
    Plugin* plugin;
    KS_Panel* panelComments = nullptr;
    KS_Panel* panelCommentsText = nullptr;
    KS_Panel* panelCommentsButtons = nullptr;
    KS_custom_button* buttonAddComment = nullptr;
    KS_custom_button* buttonRemoveComment = nullptr;
    KS_custom_button* buttonShowDocuments = nullptr;
    KS_custom_button* buttonSettings = nullptr;
    KS_custom_button* buttonExportExcel = nullptr;
    KS_common_grid* gridComments = nullptr;
    KS_multi_edit* editComment = nullptr;
    CommentStyle commentStyle;
    EditSession edit;
};
