// The details grid: the current topic's fields as label and value cells, the
// grid's definition, which editor or dialog each cell has and how it is asked
// for. What leaving an editor or closing a dialog stores is Details_commits.cpp.
#include "gui/window/Details_pane.h"

#include "framework/Vcl_window.h"
#include "gui/window/Pane_controls.h"

#include "controls/Grid_cell_data.h"
#include "controls/Ks_combo.h"
#include "controls/Ks_common_grid.h"
#include "controls/Ks_multi_edit.h"
#include "controls/Shown_text.h"
#include "model/Comments.h"
#include "model/Topic.h"
#include "platform/vcl/Date_time.h"
#include "platform/vcl/Image_list.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace {

// Also a marker: gridInfoOnCellData replaces this exact value by the host's secondary text colour.
// A cell given kGrey is therefore not drawn in this RGB but in whatever the host answers.
constexpr vcl::TColor kGrey = RGB(128, 128, 128);
constexpr vcl::TColor kBlack = RGB(0, 0, 0);

// Room at the right of an editable cell for its edit mark.
constexpr int kEditMarkRoom = 20;

// The host text keys of the labels in columns 0 and 2, by row; null where
// the row spans or has no second pair.
struct RowLabels {
    const char* first;
    const char* second;
};
// The row order here is repeated in the switches of infoCellValue, infoCellChange, setRowEditors
// and infoCellEdit and in isSpanRow and isInfoDialogCell; moving a row means changing them all.
// The keys are looked up through the window's getText when a cell asks for its data.
constexpr RowLabels kRowLabels[kInfoRowCount] = {
    {"column.Title.caption", nullptr},
    {"column.Description.caption", nullptr},
    {"column.Type.caption", "column.Author.caption"},
    {"column.Status.caption", "column.Date.caption"},
    {"column.Priority.caption", "column.Stage.caption"},
    {"column.Labels.caption", nullptr},
    {"column.AssignedTo.caption", "column.DueDate.caption"},
    {"column.ModifiedAuthor.caption", "column.ModifiedDate.caption"},
    {"column.BimsnippetReference.caption", "column.BimsnippetType.caption"},
    {"column.ReferencedDocument.caption", "column.RelatedTopic.caption"},
};

// The separator goes between the texts only: "a" and "b" with " | " give "a | b", and an empty
// list gives an empty text.
std::wstring joined(const std::vector<std::wstring>& texts, const std::wstring& separator)
{
    std::wstring out;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i > 0)
            out += separator;
        out += texts[i];
    }
    return out;
}

} // namespace

// The value of one cell, by column id. Ids 1 and 3 hold values, 0 and 2 labels; in a span row id 2
// lies under the value and gives it too. Without a topic and for labels the result stays as
// constructed.
InfoCellValue infoCellValue(const Topic* topic, int column, int row, size_t longest)
{
    // Cuts long texts for drawing. Passing npos as longest keeps the whole text, and a text
    // shorter than longest is returned unchanged.
    const auto start = [longest](const std::wstring& text) { return text.substr(0, longest); };
    InfoCellValue value;
    if (!topic || column == 0 || (column == 2 && !DetailsPane::isSpanRow(row)))
        return value;
    // True for the left value of a row and for every value column of a span row. Column 3 of row 4
    // gives false and so the stage; column 3 of row 0 gives true.
    const bool first = column != 3 || DetailsPane::isSpanRow(row);
    // May be null, as the snippet is made only when its cell is edited. Drawing must not make one,
    // so row 8 tests the pointer and stays blank without it.
    const BimSnippet* snippet = topic->bimSnippet.get();
    switch (row) {
    case 0:
        value.text = start(topic->Title);
        break;
    case 1:
        value.text = start(topic->Description);
        break;
    case 2:
        value = first ? InfoCellValue{topic->TopicType, RGB(215, 120, 0)} : InfoCellValue{topic->CreationAuthor, kGrey};
        break;
    case 3:
        value = first ? InfoCellValue{topic->TopicStatus, RGB(41, 128, 185)}
                      : InfoCellValue{vcl::dateTimeText(topic->CreationDate), kGrey};
        break;
    case 4:
        value = first ? InfoCellValue{topic->Priority, RGB(255, 0, 0)} : InfoCellValue{topic->Stage, RGB(0, 128, 0)};
        break;
    case 5:
        value = InfoCellValue{topic->labelsText(), kGrey};
        break;
    case 6:
        // A date of 0 stands for no date: the cell stays blank instead of showing the day that 0
        // converts to. The modified date in the next row is treated the same way.
        value = first ? InfoCellValue{start(topic->AssignedTo), kBlack}
                      : InfoCellValue{topic->DueDate != 0 ? vcl::dateValueText(topic->DueDate) : L"", kBlack};
        break;
    case 7:
        value = first ? InfoCellValue{topic->ModifiedAuthor, kGrey}
                      : InfoCellValue{topic->ModifiedDate != 0 ? vcl::dateValueText(topic->ModifiedDate) : L"", kGrey};
        break;
    case 8:
        value.colour = kBlack;
        if (snippet)
            value.text = start(first ? snippet->Reference : snippet->SnippetType);
        break;
    case 9:
        value.colour = kBlack;
        if (first) {
            value.text = joined(documentDescriptions(topic->DocumentReferences), L" | ");
        } else {
            // The limit holds for each related topic, not for the sum, and each ends with a line
            // break, the last one too. With longest 3, "ABCD" and "EF" give "ABC\nEF\n".
            for (const std::wstring& related : topic->relatedTopicTexts)
                value.text += start(related) + L"\n";
        }
        break;
    default:
        break;
    }
    return value;
}

// In these rows one value fills columns 1 to 3. They are the rows whose second label is null and
// that have no right-hand value in infoCellValue.
bool DetailsPane::isSpanRow(int row) { return row == 0 || row == 1 || row == 5; }

// Says which permission editing a cell needs. An empty result means the cell is never editable;
// Change::none is different, as such a cell can still be opened. In row 2, column 1 (the type)
// gives Change::topic and column 3 (the author) gives nothing.
std::optional<Change> infoCellChange(int column, int row)
{
    if (column < 1 || column > 3)
        return std::nullopt;
    switch (row) {
    case 0:
    case 1:
    case 5:
        return Change::topic;
    case 2:
        return column == 1 ? std::optional(Change::topic) : std::nullopt;
    case 3:
        return column == 1 ? std::optional(Change::status) : std::nullopt;
    case 4:
    case 6:
    case 8:
        // Column 0 was refused above, so this leaves columns 1 and 3, the two values of the row.
        return column != 2 ? std::optional(Change::topic) : std::nullopt;
    case 9:
        // A locked topic's documents are shown, read-only.
        return column == 1 ? std::optional(Change::none) : column == 3 ? std::optional(Change::topic) : std::nullopt;
    default:
        return std::nullopt;
    }
}

bool infoCellEditable(Topic* topic, int column, int row)
{
    const std::optional<Change> change = infoCellChange(column, row);
    // Who the user is matters only to a picture, which no cell edits.
    return topic && change && mayChange(*change, ViewTarget{topic, nullptr}, UserRights{});
}

// The cells edited in a dialog instead of in place. They must match the dialogs that infoCellEdit
// opens: row 5 in any value column, the due date at column 3 of row 6, and both values of row 9.
bool isInfoDialogCell(int column, int row)
{
    return (row == 5 && column != 0) || (row == 6 && column == 3) || (row == 9 && (column == 1 || column == 3));
}

// Makes the grid only. The editors follow in createEditors, and initGrid comes last because it
// sets handlers on both.
DetailsPane::DetailsPane(vcl::Window& window, Host& host, vcl::TWinControl* parent, vcl::TImageList* markImages)
    : window(window), host(host), plugin(&host.plugin()), parent(parent), images(markImages), edit(window, *this)
{
    gridInfo = pane_controls::make<KS_common_grid>(&window, parent, L"gridInfo", vcl::alBottom,
                                                   RECT{0, -2200, 720, -2000});
    gridInfo->setAlignWithMargins(true);
    gridInfo->setMargins(vcl::TMargins{1, 1, 1, 1});
}

void DetailsPane::createEditors()
{
    using pane_controls::cellCombo;
    using pane_controls::cellEdit;
    comboType = cellCombo(&window, parent, L"comboType");
    comboStage = cellCombo(&window, parent, L"comboStage");
    comboPriority = cellCombo(&window, parent, L"comboPriority");
    comboSnippetType = cellCombo(&window, parent, L"comboSnippetType");
    editAssignedTo = cellEdit(&window, parent, L"editAssignedTo");
    // These have the window for their parent.
    editTitle = cellEdit(&window, &window, L"editTitle");
    editDescription = cellEdit(&window, &window, L"editDescription");
    editBimsnippetReference = cellEdit(&window, &window, L"editBimsnippetReference");
    comboStatus = cellCombo(&window, &window, L"comboStatus");
}

// The host is asked at each call, so the answer can differ from one event to the next, and null
// means that no topic is shown.
Topic* DetailsPane::currentTopic() const { return host.shownTopic(); }

// ---- The grid

void DetailsPane::initGrid()
{
    gridInfo->setDefaultColWidth(40);
    gridInfo->setDefaultDrawing(false);
    gridInfo->setShowButtonAndMenu(false);
    gridInfo->DblClickActivateEditor = true;
    gridInfo->setButtonWidth(20);

    INIT_GRID def{};
    def.colCount = 4;
    def.rowCount = kInfoRowCount;
    def.alignColId = -2;
    def.fixedCols = 1;
    def.fixedRows = 0;
    std::strcpy(def.id, "Topics");
    // Labels and values alternate. The resulting ids 0 to 3 are what the rest of this code tests,
    // and get_col_id turns a grid position into such an id.
    GRID_COLUMN columns[] = {
        {"Name1", nullptr, L"888888888888", 0, 0},
        {"Value1", nullptr, L"8888888888888888", 0, 0},
        {"Name2", nullptr, L"888888888", 0, 0},
        {"Value2", nullptr, L"8888888888888888", 0, 0},
    };
    gridInfo->init_grid(&def, columns);
    // The definition measures a default row height from the fonts; the
    // form's own is kept.
    gridInfo->setDefaultRowHeight(17);
    gridInfo->Columns()[1].Align = true;
    gridInfo->Columns()[3].Align = true;
    gridInfo->setUseChecks(false);

    // The handlers hold this, so the pane must exist for as long as the grid and the editors can
    // raise events.
    gridInfo->OnCellData = [this](KS_standard_grid*, GridCellData& cell) { gridInfoOnCellData(cell); };
    gridInfo->OnCellTextRect = [this](KS_standard_grid*, RECT& rect, GridCellData& cell) {
        gridInfoOnCellTextRect(rect, cell);
    };
    gridInfo->OnCellFinish = [this](KS_standard_grid*, vcl::TCanvas& canvas, const RECT& rect, GridCellData& cell) {
        gridInfoOnCellFinish(canvas, rect, cell);
    };
    gridInfo->OnDrawCellSetRowHeight = [this](KS_standard_grid*, int row, int& height) {
        gridInfoOnCellSetRowHeight(row, height);
    };
    gridInfo->OnSelectCell = [this](vcl::TCustomGrid*, int col, int row, bool& canSelect) {
        gridInfoOnSelectCell(col, row, canSelect);
    };
    gridInfo->OnBeforeMouseDown = [this](KS_standard_grid*, vcl::TMouseButton button, vcl::TShiftState shift, int x,
                                         int y) { gridInfoOnBeforeMouseDown(button, shift, x, y); };
    gridInfo->OnEnter = [this](vcl::TComponent*) { gridInfoOnEnter(); };
    gridInfo->OnExit = [this](vcl::TComponent*) { gridInfoOnExit(); };
    const auto keepCell = [this](KS_editors_grid*, int oldCol, int oldRow, int& newCol, int& newRow, wchar_t key) {
        gridInfoOnSelectNextCell(oldCol, oldRow, newCol, newRow, key);
    };
    gridInfo->OnSelectNextCell = keepCell;

    // A text editor edits the topic that is current when it opens.
    for (KS_multi_edit* editor : {editTitle, editDescription, editAssignedTo, editBimsnippetReference}) {
        editor->OnEnter = [this, editor](vcl::TComponent*) {
            // Without the isOpen test, focus coming back to an editor that is already open would
            // begin its edit again, on whichever topic is current then.
            if (editor->Visible() && !edit.isOpen(editor))
                beginEdit(editor);
        };
    }

    comboStatus->OnEnter = [this](vcl::TComponent*) { comboStatusOnEnter(); };
    comboType->OnEnter = [this](vcl::TComponent*) { comboTypeOnEnter(); };
    comboStage->OnEnter = [this](vcl::TComponent*) { comboStageOnEnter(); };
    comboPriority->OnEnter = [this](vcl::TComponent*) { comboPriorityOnEnter(); };
    comboSnippetType->OnEnter = [this](vcl::TComponent*) { comboSnippetTypeEnter(); };
    // Leaving an editor stores it; the window never refuses the exit.
    for (const EditorExit& exit : editorExits()) {
        // Copied out of the table entry because the handlers outlive the array that editorExits
        // returns; capturing exit by reference would leave them dangling.
        vcl::TWinControl* editor = exit.editor;
        // The two kinds of editor declare OnExit with different parameters, hence the casts. Both
        // end in edit.left, which leads back to storeEdit.
        if (auto* memo = dynamic_cast<KS_multi_edit*>(editor))
            memo->OnExit = [this, editor](vcl::TComponent*, bool&) { edit.left(editor); };
        else if (auto* combo = dynamic_cast<KS_combo*>(editor))
            combo->OnExit = [this, editor](vcl::TComponent*) { edit.left(editor); };
    }
    for (KS_combo* combo : {comboStatus, comboType, comboStage, comboPriority, comboSnippetType}) {
        // The key is only looked at and not cleared, so Esc still takes effect in the combo
        // itself.
        combo->OnKeyDown = [this](vcl::TComponent*, WORD& key, vcl::TShiftState) { comboOnKeyDown(key); };
        combo->OnCloseUp = [this](vcl::TComponent*) { comboOnCloseUp(); };
    }
}

bool DetailsPane::isInfoCellEditable(int column, int row) { return infoCellEditable(currentTopic(), column, row); }

// Gives the value columns the editors of one row; -1 means the selected row. The editors belong to
// whole columns, so this must run whenever the row changes.
void DetailsPane::setRowEditors(int row)
{
    if (row == -1)
        row = gridInfo->Row();
    vcl::TWinControl* first = nullptr;
    vcl::TWinControl* second = nullptr;
    if (currentTopic()) {
        switch (row) {
        case 0:
            // The value spans the row, so both columns get the same editor.
            first = second = editTitle;
            break;
        case 1:
            first = second = editDescription;
            break;
        case 2:
            first = comboType;
            break;
        case 3:
            first = comboStatus;
            break;
        case 4:
            first = comboPriority;
            second = comboStage;
            break;
        case 6:
            first = editAssignedTo;
            break;
        case 8:
            first = editBimsnippetReference;
            second = comboSnippetType;
            break;
        default:
            break;
        }
    }
    // Both columns are set each time, also to null. Otherwise rows 5, 7 and 9, which have no
    // editor in place, would keep the one of the row selected before.
    gridInfo->setColEditorsById(1, first);
    gridInfo->setColEditorsById(3, second);
}

// Runs for drawing and, with cell.forEditor set, for filling an editor. Later steps override
// earlier ones: the black given to an editable cell yields to the value's own colour, and the
// editable state is taken back from a dialog cell.
void DetailsPane::gridInfoOnCellData(GridCellData& cell)
{
    const int c = cell.columnId;
    const int r = cell.row;
    if (isInfoCellEditable(c, r)) {
        cell.textColorOverride = kBlack;
        cell.setEditable();
    } else {
        cell.setReadOnly();
    }
    cell.kind = gctNormal;
    cell.removeTextFlags(DT_CENTER | DT_VCENTER);
    cell.clearFlags(gcfFixed);
    // Guards the index into kRowLabels below. The cell's flags are set by then, so a row outside
    // the table is still left in a defined state.
    if (r < 0 || r >= kInfoRowCount)
        return;

    const RowLabels& labels = kRowLabels[r];
    const char* label = c == 0 ? labels.first : c == 2 ? labels.second : nullptr;
    if (label) {
        cell.text = window.getText(label) + L" ";
        cell.addTextFlags(DT_RIGHT);
        return;
    }
    // Column 2 is let through, because in a span row it has no label and shows part of the value.
    if (c == 0)
        return;

    // A cell shows at most a screenful of a long text; its editor gets all.
    const size_t longest = cell.forEditor ? std::wstring::npos : screenfulOfCharacters() + 1;
    InfoCellValue value = infoCellValue(currentTopic(), c, r, longest);
    cell.text = std::move(value.text);
    // kGrey is swapped for the host's colour here. Other colours are used as infoCellValue gave
    // them, and clNotSet leaves what was set above.
    if (currentTopic() && value.colour != clNotSet)
        cell.textColorOverride = value.colour == kGrey ? static_cast<vcl::TColor>(host.secondaryTextColour())
                                                       : value.colour;
    if (isSpanRow(r)) {
        // Columns 1 to 3 of a span row get the same text and the same left and right edge, so each
        // draws the value as one wide cell.
        const RECT span = gridInfo->RectAfter(0, r);
        cell.rect.left = span.left;
        cell.rect.right = span.right;
        cell.setLabel(gridInfo->getCurrentColId() != 0);
        if (r == 0) {
            cell.fontSize += 11;
            cell.setFlags(gcfBold);
        }
    }
    // A dialog cell asked for its editor by Enter or a double click opens
    // its dialog once the grid has finished with the cell.
    if (isInfoDialogCell(c, r) && cell.forEditor && gridInfo->lastPressedKey == VK_RETURN) {
        // Keeps the grid from opening an editor in place. The message is posted rather than sent,
        // so the dialog's modal loop does not start inside this event; it carries the column id,
        // not the position.
        cell.setReadOnly();
        if (window.HandleAllocated())
            PostMessageW(window.Handle(), MSG_INFO_CELL_EDIT, static_cast<WPARAM>(c), static_cast<LPARAM>(r));
    }
}

void DetailsPane::gridInfoOnCellTextRect(RECT& rect, GridCellData& cell)
{
    // A cell from 0 to 100 across has its text from 1 to 99, or to 79 when it is editable and
    // leaves room for the mark.
    InflateRect(&rect, -1, -1);
    if (cell.hasFlags(gcfEditable))
        rect.right -= kEditMarkRoom;
}

void DetailsPane::gridInfoOnCellFinish(vcl::TCanvas& canvas, const RECT& rect, GridCellData& cell)
{
    if (!currentTopic() || !cell.hasFlags(gcfEditable) || !images)
        return;
    // Puts the mark flush with the right edge: with an image 16 wide and the edge at 100 it starts
    // at 84.
    images->Draw(canvas, rect.right - images->Width, rect.top, 1, true);
}

void DetailsPane::gridInfoOnCellSetRowHeight(int row, int& height)
{
    // Adjusts the height the grid has worked out. With a default of 17, a description of one line
    // goes from 17 to 19 and is then raised to 51, while one of 80 becomes 82; a title of 17
    // becomes 20.
    height += 2;
    if (row == 1)
        height = std::max(height, 3 * gridInfo->DefaultRowHeight());
    else if (row == 0)
        height += 1;
}

void DetailsPane::gridInfoOnSelectCell(int col, int row, bool& canSelect)
{
    const int c = gridInfo->get_col_id(col);
    // Column 1 is tested before the span rows, so that the move to column 1 made below is accepted
    // and not redirected again.
    if (c == 1) {
        setRowEditors(row);
    } else if (isSpanRow(row)) {
        // A span row is always selected at its first value column. The cell asked for is refused,
        // as the focus has already been put on the right one.
        gridInfo->FocusCell(gridInfo->get_col_nr(1), row, true);
        canSelect = false;
    } else if (c == 3) {
        setRowEditors(row);
    }
    gridInfo->InvalidateRow(row);
    // The selection has not moved yet, so Row() is still the row being left; it is redrawn
    // together with the new one.
    gridInfo->InvalidateRow(gridInfo->Row());
    host.updateCommands();
}

void DetailsPane::gridInfoOnBeforeMouseDown(vcl::TMouseButton button, vcl::TShiftState, int x, int y)
{
    if (button != vcl::mbLeft || !isSpanRow(gridInfo->Row()))
        return;
    const vcl::TGridCoord hit = gridInfo->MouseCoord(x, y);
    // A click on another column of the span row already selected would only be led back to column
    // 1, so the edit is asked for here. A click on the selected cell itself is left to the grid.
    // One on the label posts column 0, which infoCellEdit refuses.
    if (hit.Y == gridInfo->Row() && hit.X >= 0 && hit.X != gridInfo->Col() && window.HandleAllocated())
        PostMessageW(window.Handle(), MSG_INFO_CELL_EDIT, static_cast<WPARAM>(gridInfo->get_col_id(hit.X)),
                     static_cast<LPARAM>(hit.Y));
}

// The selected row is redrawn when the grid gains focus and again when it loses it.
void DetailsPane::gridInfoOnEnter() { gridInfo->InvalidateRow(gridInfo->Row()); }

void DetailsPane::gridInfoOnExit() { gridInfo->InvalidateRow(gridInfo->Row()); }

void DetailsPane::gridInfoOnSelectNextCell(int oldCol, int oldRow, int& newCol, int& newRow, wchar_t)
{
    // Overrides the next cell the grid proposes, whatever the key, so the selection stays on the
    // cell just edited.
    newCol = oldCol;
    newRow = oldRow;
}

void DetailsPane::infoCellEdit(int column, int row)
{
    // Checked again here, because the request arrives as a posted message and the topic or its
    // lock may have changed since.
    if (!isInfoCellEditable(column, row))
        return;
    switch (row) {
    case 5:
        editLabels();
        break;
    case 6:
        if (column == 3)
            editDueDate();
        break;
    case 9:
        if (column == 1)
            editTopicDocuments();
        else if (column == 3)
            editRelatedTopics();
        break;
    default:
        // Reached by a click on the title or description row. The editor opens on the grid's
        // selected cell; column plays no part in it.
        gridInfo->setEditorMode(true);
        break;
    }
}
