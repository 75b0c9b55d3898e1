// The topics window's details pane: the current topic's fields as label and
// value cells, the editors and dialogs of its cells, and the topic the open
// editor was opened on.
#pragma once

#include "controls/Grid_cell_data.h"
#include "gui/window/Edit_session.h"
#include "gui/window/Gui_topics_availability.h"
#include "platform/vcl/Controls.h"

#include <windows.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class KS_combo;
class KS_common_grid;
class KS_multi_edit;
class ModalSteps;
class Plugin;
class Topic;

namespace vcl {
class TCanvas;
class TCustomGrid;
class TImageList;
class TWinControl;
class Window;
} // namespace vcl

// Posted to the window by the details grid when a cell's editor is asked
// for: wParam the column id, lParam the row.
constexpr UINT MSG_INFO_CELL_EDIT = WM_USER + 101;

// The details grid's rows: title, description, type and author, status and
// date, priority and stage, labels, assigned-to and due date, modified by and
// modified, BIM snippet and its type, documents and related topics.
constexpr int kInfoRowCount = 10;

// What a value cell of the details grid shows for a topic (column id and
// row); the colour is clNotSet where the cell keeps its own.
struct InfoCellValue {
    std::wstring text;
    vcl::TColor colour = clNotSet;
};
// A free text longer than `longest` characters gives its start only.
InfoCellValue infoCellValue(const Topic* topic, int column, int row, size_t longest = std::wstring::npos);
// What editing the cell (column id, row) changes, as far as the rights rule
// goes; nothing for a cell that never edits (the labels, the stamps).
std::optional<Change> infoCellChange(int column, int row);
// Whether the topic's cell (column id, row) may be edited: the rights rule on
// the cell's change; nothing without a topic.
bool infoCellEditable(Topic* topic, int column, int row);
// The cells whose value is edited in a dialog.
bool isInfoDialogCell(int column, int row);

class DetailsPane : private EditSession::Pane {
public:
    // What the pane needs of the window around it.
    class Host {
    public:
        virtual Plugin& plugin() = 0;
        // The topic whose details are shown; null for none.
        virtual Topic* shownTopic() = 0;
        // An editor of the details opens: an edit open elsewhere is forgotten.
        virtual void detailEditOpens() = 0;
        // After a commit into a topic, current or not (shown again or stamped).
        virtual void afterTopicCommit(Topic* topic) = 0;
        virtual void updateCommands() = 0;
        // The window's way to run a modal step (Modal_step.h).
        virtual ModalSteps& modalSteps() = 0;
        // An edit's result could not be stored, for the reason `key` names
        // (a text with what was typed in its place; nothing typed for a
        // choice): the person is told.
        virtual void editNotStored(const char* key, const std::wstring& typed) = 0;
        // The colour of the secondary texts, as the list's cards draw them.
        virtual COLORREF secondaryTextColour() = 0;

    protected:
        ~Host() = default;
    };

    // Makes the grid at the bottom of `parent`; the controls belong to
    // `window`, which is also the parent of the pane's dialogs and gets the
    // grid's MSG_INFO_CELL_EDIT. `markImages` holds the edit mark (index 1).
    DetailsPane(vcl::Window& window, Host& host, vcl::TWinControl* parent, vcl::TImageList* markImages);
    DetailsPane(const DetailsPane&) = delete;
    DetailsPane& operator=(const DetailsPane&) = delete;

    // The in-cell editors, made after the controls that the grid's parent
    // stacks below them.
    void createEditors();
    // The grid's columns and events.
    void initGrid();

    static bool isSpanRow(int row);

    // The grid the window lays out and colours.
    KS_common_grid* grid() const { return gridInfo; }

    // The grid's editors for `row` (-1: its current row).
    void setRowEditors(int row);
    // The editor or dialog of the cell (column id, row), as MSG_INFO_CELL_EDIT asks.
    void infoCellEdit(int column, int row);

    // ---- The open edit
    // (Edit_session.h)
    EditSession& openEdit() { return edit; }
    bool hasOpenEdit() const { return edit.isOpen(); }
    // The text editors hidden.
    void hideEditors();

private:
    Topic* currentTopic() const;
    // An empty item, then the document's value list `list`; the last item
    // equal to `current` is selected.
    void fillValueCombo(KS_combo* combo, int list, const std::wstring& current);
    // The dialogs of the shown topic's cells.
    void editLabels();
    void editDueDate();
    void editTopicDocuments();
    void editRelatedTopics();
    // "Title (GUID)" of every other topic, in the document's order.
    std::vector<std::wstring> relatedTopicCandidates() const;
    bool isInfoCellEditable(int column, int row);
    void gridInfoOnCellData(GridCellData& cell);
    void gridInfoOnCellTextRect(RECT& rect, GridCellData& cell);
    void gridInfoOnCellFinish(vcl::TCanvas& canvas, const RECT& rect, GridCellData& cell);
    void gridInfoOnCellSetRowHeight(int row, int& height);
    void gridInfoOnSelectCell(int col, int row, bool& canSelect);
    void gridInfoOnBeforeMouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);
    void gridInfoOnEnter();
    void gridInfoOnExit();
    // Leaving an editor by an exit key keeps the cell.
    void gridInfoOnSelectNextCell(int oldCol, int oldRow, int& newCol, int& newRow, wchar_t exitKey);
    void editTitleOnExit();
    void editDescriptionOnExit();
    void editAssignedToOnExit();
    void editBimsnippetReferenceExit();
    void comboStatusOnEnter();
    void comboTypeOnEnter();
    void comboStageOnEnter();
    void comboPriorityOnEnter();
    void comboSnippetTypeEnter();
    void comboStatusOnExit();
    void comboTypeOnExit();
    void comboStageOnExit();
    void comboPriorityOnExit();
    void comboSnippetTypeExit();
    void comboOnKeyDown(WORD key);
    void comboOnCloseUp();
    void enterValueCombo(KS_combo* combo, int list, const std::wstring& current);
    // Leaving a value combo that makes `change` by storing into `field`.
    void exitValueCombo(KS_combo* combo, Change change, std::wstring Topic::*field);
    // Each editor with what leaving it stores: bound to its exit event, and
    // run by the edit session's commit for an editor closed without the focus.
    struct EditorExit {
        vcl::TWinControl* editor;
        void (DetailsPane::*store)();
    };
    std::array<EditorExit, 9> editorExits() const;
    // Remembers `editor` as the open one, editing the shown topic.
    void beginEdit(vcl::TWinControl* editor);
    // The open edit's ends (EditSession::Pane).
    vcl::TCustomGrid* editedGrid() override;
    void storeEdit(vcl::TWinControl* editor) override;
    ModalSteps& modalSteps() override { return host.modalSteps(); }
    void editNotStored(const char* key, const std::wstring& typed) override { host.editNotStored(key, typed); }
    // The topic that leaving the text editor `editor` stores into: the one
    // its open edit was opened on, found again, while the rights rule lets
    // the user change it. Null when none is open, and when the topic is gone
    // or came back in a version the user may not change; what was typed
    // then is reported, not dropped without a word.
    Topic* typedTextTarget(KS_multi_edit* editor);
    // The same for leaving a value combo that makes `change`: null also when
    // nothing was chosen; a choice that is not stored is reported.
    Topic* choiceTarget(KS_combo* combo, Change change);
    // Runs a dialog of the shown topic as a modal step (`dialog` answers
    // whether it gave a change) that makes `change` to it; the topic found
    // again when it returns, null when there is nothing to store.
    Topic* topicAfterDialog(Change change, const std::function<bool()>& dialog);

    vcl::Window& window;
    Host& host;
    Plugin* plugin;
    vcl::TWinControl* parent;
    vcl::TImageList* images; // the edit mark's
    KS_common_grid* gridInfo = nullptr;
    KS_combo* comboType = nullptr;
    KS_combo* comboStage = nullptr;
    KS_combo* comboPriority = nullptr;
    KS_combo* comboSnippetType = nullptr;
    KS_multi_edit* editAssignedTo = nullptr;
    KS_multi_edit* editTitle = nullptr;
    KS_multi_edit* editDescription = nullptr;
    KS_multi_edit* editBimsnippetReference = nullptr;
    KS_combo* comboStatus = nullptr;
    bool escapePressed = false;
    // The value an open combo was entered with: leaving it on another is a choice.
    std::wstring valueAtEntry;
    EditSession edit;
};
