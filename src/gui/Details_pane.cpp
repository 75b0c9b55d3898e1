// The details grid: the current topic's fields as label and value cells, the
// editors and dialogs of its cells, and what leaving an editor or closing a
// dialog stores.
#include "gui/Details_pane.h"

#include "framework/Ks_plugin_base.h"
#include "framework/Vcl_window.h"
#include "gui/Pane_controls.h"

#include "controls/Grid_cell_data.h"
#include "controls/Ks_combo.h"
#include "controls/Ks_common_grid.h"
#include "controls/Ks_multi_edit.h"
#include "controls/Shown_text.h"
#include "gui/Gui_date_time_picker.h"
#include "gui/Gui_edit_checklist.h"
#include "gui/Guidocumentreference.h"
#include "gui/Topic_card_painter.h"
#include "model/Comments.h"
#include "model/Topic.h"
#include "platform/Text_helpers.h"
#include "platform/vcl/Date_time.h"
#include "platform/vcl/Image_list.h"
#include "plugin/Plugin.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Works as a marker as well as a colour: gridInfoOnCellData swaps this exact value for the
// painter's secondary text colour, so a cell given kGrey is not drawn in this RGB.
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
// Indexed by grid row. The row numbers in infoCellValue, infoCellEditable, isInfoDialogCell,
// setRowEditors and infoCellEdit follow this order, so moving a row here means changing the cases
// there too.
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

// The document's value lists, by number.
enum ValueList { kStatusList = 0, kTypeList = 1, kStageList = 2, kPriorityList = 3, kLabelList = 4, kSnippetTypeList = 5 };

std::wstring joined(const std::vector<std::wstring>& texts, const std::wstring& separator)
{
    std::wstring out;
    for (size_t i = 0; i < texts.size(); ++i) {
        // The separator goes between entries only: "a" and "b" with " | " give "a | b", one entry
        // stays as it is and an empty list gives an empty text.
        if (i > 0)
            out += separator;
        out += texts[i];
    }
    return out;
}

// Line breaks typed into a one-line field become blanks.
std::wstring withoutLineBreaks(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // The pair CR LF counts as one break and gives one blank, so "a\r\nb" becomes "a b". The
        // extra step of i skips the LF; other characters are copied.
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') {
            out += L' ';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Whether the text differs from what the editor was given when it opened.
bool typedInto(const KS_multi_edit& editor) { return editor.getText() != editor.oldText; }

// Asking creates an empty snippet when the topic has none, so the caller always gets something to
// write to. Code that only displays, such as infoCellValue, reads the pointer and copes with null
// instead.
BimSnippet& snippetOf(Topic& topic)
{
    if (!topic.bimSnippet)
        topic.bimSnippet = std::make_unique<BimSnippet>();
    return *topic.bimSnippet;
}

} // namespace

// Gives the text and colour of one value cell without touching the grid. Label cells, unknown rows
// and a null topic give a default value. `longest` cuts the texts that can be long; npos leaves
// them whole.
InfoCellValue infoCellValue(const Topic* topic, int column, int row, size_t longest)
{
    const auto start = [longest](const std::wstring& text) { return text.substr(0, longest); };
    InfoCellValue value;
    // Column 2 holds a label in an ordinary row but belongs to the value in a span row: column 2
    // of row 5 gives the labels text, column 2 of row 6 gives nothing.
    if (!topic || column == 0 || (column == 2 && !DetailsPane::isSpanRow(row)))
        return value;
    // Picks the left or right field of the row's pair. Only column 3 of a row that does not span
    // gives the right one; in a span row columns 1 to 3 all give the same field.
    const bool first = column != 3 || DetailsPane::isSpanRow(row);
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
        // A DueDate of 0 means that no date is set and shows as an empty cell; ModifiedDate in the
        // next row is treated the same way.
        value = first ? InfoCellValue{start(topic->AssignedTo), kBlack}
                      : InfoCellValue{topic->DueDate != 0 ? vcl::dateValueText(topic->DueDate) : L"", kBlack};
        break;
    case 7:
        value = first ? InfoCellValue{topic->ModifiedAuthor, kGrey}
                      : InfoCellValue{topic->ModifiedDate != 0 ? vcl::dateValueText(topic->ModifiedDate) : L"", kGrey};
        break;
    case 8:
        // The colour is set even when the topic has no snippet; only the text then stays empty.
        value.colour = kBlack;
        if (snippet)
            value.text = start(first ? snippet->Reference : snippet->SnippetType);
        break;
    case 9:
        value.colour = kBlack;
        if (first) {
            value.text = joined(documentDescriptions(topic->DocumentReferences), L" | ");
        } else {
            // Each related text is cut on its own, so one long title does not push out the others.
            // Every entry ends with a line break, the last included: "A" and "B" give "A\nB\n".
            for (const std::wstring& related : topic->relatedTopicTexts)
                value.text += start(related) + L"\n";
        }
        break;
    default:
        break;
    }
    return value;
}

// The rows of title, description and labels, which hold a single value across columns 1 to 3.
// Drawing, selection, clicks and the choice of editor all ask here, so a new span row must be
// added here as well.
bool DetailsPane::isSpanRow(int row) { return row == 0 || row == 1 || row == 5; }

// Decides from the topic's lock and the cell's place alone, so it can be asked for painting and
// again just before an edit starts. Column 0 is never editable, and a null topic makes nothing
// editable.
bool infoCellEditable(const Topic* topic, int column, int row)
{
    if (!topic || column < 1 || column > 3)
        return false;
    const bool unlocked = !topic->locked;
    switch (row) {
    case 0:
    case 1:
    case 5:
        // The column does not matter here, because columns 1 to 3 of a span row are one value.
        return unlocked;
    case 2:
        return column == 1 && unlocked;
    case 3:
        // The status can be changed on a locked topic too, and exitValueCombo accordingly makes no
        // check of the lock. The creation date in column 3 cannot be edited.
        return column == 1;
    case 4:
    case 6:
    case 8:
        return column != 2 && unlocked;
    case 9:
        // The documents cell opens on a locked topic as well, since editTopicDocuments hands the
        // lock on to its dialog. Related topics need an unlocked topic.
        return column == 1 || (column == 3 && unlocked);
    default:
        return false;
    }
}

// Cells edited in a dialog instead of in the grid. They must match the rows that infoCellEdit
// sends to a dialog, and setRowEditors gives them no in-cell editor.
bool isInfoDialogCell(int column, int row)
{
    return (row == 5 && column != 0) || (row == 6 && column == 3) || (row == 9 && (column == 1 || column == 3));
}

// Makes only the grid. createEditors has to follow, and then initGrid, which attaches handlers to
// the editors and so needs them to exist.
DetailsPane::DetailsPane(vcl::Window& window, Host& host, vcl::TWinControl* parent, vcl::TImageList* markImages)
    : window(window), host(host), plugin(&host.plugin()), parent(parent), images(markImages)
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

// Asked anew at each use, because the shown topic can change between events. It can be null, so
// callers test it. Storing an edit goes through openEdit instead, which remembers the topic the
// editor was opened for.
Topic* DetailsPane::currentTopic() const { return host.shownTopic(); }

// The host is told first and the new target is recorded after it, so whatever the host does about
// an earlier edit still finds that edit's target. With no current topic nothing is recorded, and
// the later exit stores nothing.
void DetailsPane::beginEdit(vcl::TWinControl* editor)
{
    // One editor is open at a time: one open elsewhere was left.
    host.detailEditOpens();
    openEdit.begin(editor, currentTopic());
}

void DetailsPane::hideEditors()
{
    // Only the four text editors are hidden here; the combos are left alone.
    for (KS_multi_edit* editor : {editTitle, editDescription, editAssignedTo, editBimsnippetReference})
        editor->setVisible(false);
}

// Ends the open edit at once and stores its value through the same exit handlers that a normal
// loss of focus uses. With no edit open it does nothing, so it can be called at any time.
void DetailsPane::commitEdit()
{
    // Kept in a local because the exit handlers empty openEdit, while the control is still needed
    // for the closing steps at the end.
    vcl::TWinControl* editor = openEdit.editor;
    if (!editor)
        return;
    KS_common_grid* grid = gridInfo;
    // Left as the person leaves it, its exit storing it; an editor without
    // the focus is stored directly.
    if (editor->Focused())
        window.setActiveControl(grid);
    // Still the same editor means that no exit handler has taken the edit yet. Each of them calls
    // openEdit.take, which empties the target, so after an exit caused by the focus change this
    // block is skipped.
    if (openEdit.editor == editor) {
        bool allow = true;
        if (editor == editTitle)
            editTitleOnExit(allow);
        else if (editor == editDescription)
            editDescriptionOnExit(allow);
        else if (editor == editAssignedTo)
            editAssignedToOnExit(allow);
        else if (editor == editBimsnippetReference)
            editBimsnippetReferenceExit(allow);
        else if (editor == comboStatus)
            comboStatusOnExit();
        else if (editor == comboType)
            comboTypeOnExit();
        else if (editor == comboStage)
            comboStageOnExit();
        else if (editor == comboPriority)
            comboPriorityOnExit();
        else if (editor == comboSnippetType)
            comboSnippetTypeExit();
    }
    // Emptied here too, for an editor that matches none of the branches above.
    openEdit = EditTarget{};

    // Closed, and the grid out of its editing, whether or not the commit's
    // refresh hid it already: a click on a cell then selects, not edits.
    if (auto* combo = dynamic_cast<KS_combo*>(editor); combo && combo->DroppedDown())
        combo->setDroppedDown(false);
    editor->setVisible(false);
    if (grid->EditorMode())
        grid->setEditorMode(false);
}

// ---- The grid

void DetailsPane::initGrid()
{
    // Sets up the grid and connects it and the editors to this pane. createEditors must have run,
    // as the editor pointers are used below.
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

    // The handlers capture this pane's address, so the pane must not be destroyed while the grid
    // or the editors can still raise events.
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
            // Entering an editor whose edit is already open must not begin it again: that would
            // tie the typed text to whatever topic is current by then.
            if (editor->Visible() && openEdit.editor != editor)
                beginEdit(editor);
        };
    }
    // The exit handlers ignore `allow`, so leaving a text editor is never refused; a value that
    // may not be stored is just dropped.
    editTitle->OnExit = [this](vcl::TComponent*, bool& allow) { editTitleOnExit(allow); };
    editDescription->OnExit = [this](vcl::TComponent*, bool& allow) { editDescriptionOnExit(allow); };
    editAssignedTo->OnExit = [this](vcl::TComponent*, bool& allow) { editAssignedToOnExit(allow); };
    editBimsnippetReference->OnExit = [this](vcl::TComponent*, bool& allow) { editBimsnippetReferenceExit(allow); };

    comboStatus->OnEnter = [this](vcl::TComponent*) { comboStatusOnEnter(); };
    comboType->OnEnter = [this](vcl::TComponent*) { comboTypeOnEnter(); };
    comboStage->OnEnter = [this](vcl::TComponent*) { comboStageOnEnter(); };
    comboPriority->OnEnter = [this](vcl::TComponent*) { comboPriorityOnEnter(); };
    comboSnippetType->OnEnter = [this](vcl::TComponent*) { comboSnippetTypeEnter(); };
    comboStatus->OnExit = [this](vcl::TComponent*) { comboStatusOnExit(); };
    comboType->OnExit = [this](vcl::TComponent*) { comboTypeOnExit(); };
    comboStage->OnExit = [this](vcl::TComponent*) { comboStageOnExit(); };
    comboPriority->OnExit = [this](vcl::TComponent*) { comboPriorityOnExit(); };
    comboSnippetType->OnExit = [this](vcl::TComponent*) { comboSnippetTypeExit(); };
    // All five combos share one key handler and one close-up handler. That works with the single
    // escapePressed flag, because enterValueCombo resets it each time a combo is entered.
    for (KS_combo* combo : {comboStatus, comboType, comboStage, comboPriority, comboSnippetType}) {
        combo->OnKeyDown = [this](vcl::TComponent*, WORD& key, vcl::TShiftState) { comboOnKeyDown(key); };
        combo->OnCloseUp = [this](vcl::TComponent*) { comboOnCloseUp(); };
    }
}

bool DetailsPane::isInfoCellEditable(int column, int row) { return infoCellEditable(currentTopic(), column, row); }

// The grid keeps one editor per column, not per cell, so the editors of columns 1 and 3 have to be
// exchanged whenever the row changes. A row of -1 means the grid's current row.
void DetailsPane::setRowEditors(int row)
{
    if (row == -1)
        row = gridInfo->Row();
    // Null stays for cells without an in-cell editor: the read-only ones, those with a dialog
    // (rows 5 and 9, and the due date in row 6), and all cells when there is no topic.
    vcl::TWinControl* first = nullptr;
    vcl::TWinControl* second = nullptr;
    if (currentTopic()) {
        switch (row) {
        case 0:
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
    // Null is passed on purpose, to take away the editor that the previous row left on the column.
    gridInfo->setColEditorsById(1, first);
    gridInfo->setColEditorsById(3, second);
}

// Answers the grid both when it paints a cell and when it fetches the text for an editor;
// `forEditor` tells the two apart. It works with column ids, not with column positions.
void DetailsPane::gridInfoOnCellData(GridCellData& cell)
{
    const int c = cell.columnId;
    const int r = cell.row;
    // The black set here is a default for editable cells; a value with a colour of its own
    // replaces it further down.
    if (isInfoCellEditable(c, r)) {
        cell.textColorOverride = kBlack;
        cell.setEditable();
    } else {
        cell.setReadOnly();
    }
    cell.kind = gctNormal;
    cell.removeTextFlags(DT_CENTER | DT_VCENTER);
    cell.clearFlags(gcfFixed);
    // Keeps a row outside the table from indexing past kRowLabels.
    if (r < 0 || r >= kInfoRowCount)
        return;

    const RowLabels& labels = kRowLabels[r];
    // Column 2 of a span row has a null label and so falls through to the value code below, which
    // treats it as part of the value.
    const char* label = c == 0 ? labels.first : c == 2 ? labels.second : nullptr;
    if (label) {
        cell.text = window.getText(label) + L" ";
        cell.addTextFlags(DT_RIGHT);
        return;
    }
    if (c == 0)
        return;

    // A cell shows at most a screenful of a long text; its editor gets all.
    const size_t longest = cell.forEditor ? std::wstring::npos : screenfulOfCharacters() + 1;
    InfoCellValue value = infoCellValue(currentTopic(), c, r, longest);
    cell.text = std::move(value.text);
    if (currentTopic() && value.colour != clNotSet)
        cell.textColorOverride = value.colour == kGrey ? static_cast<vcl::TColor>(TopicPainter::secondaryTextColour())
                                                       : value.colour;
    if (isSpanRow(r)) {
        // Columns 1 to 3 of a span row all get the same left and right edge, taken from the area
        // after column 0, so the value is laid out over the whole width whichever of them is
        // drawn.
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
        // Made read-only for this request, so that the grid does not open an in-cell editor as
        // well as the dialog.
        cell.setReadOnly();
        if (window.HandleAllocated())
            PostMessageW(window.Handle(), MSG_INFO_CELL_EDIT, static_cast<WPARAM>(c), static_cast<LPARAM>(r));
    }
}

void DetailsPane::gridInfoOnCellTextRect(RECT& rect, GridCellData& cell)
{
    // The mark's room is taken off after the one-pixel inset: in an editable cell from 0 to 100
    // the text runs from 1 to 79, in a read-only one from 1 to 99.
    InflateRect(&rect, -1, -1);
    if (cell.hasFlags(gcfEditable))
        rect.right -= kEditMarkRoom;
}

void DetailsPane::gridInfoOnCellFinish(vcl::TCanvas& canvas, const RECT& rect, GridCellData& cell)
{
    if (!currentTopic() || !cell.hasFlags(gcfEditable) || !images)
        return;
    // Set against the right edge by the image's own width. Images wider than kEditMarkRoom would
    // run into the text.
    images->Draw(canvas, rect.right - images->Width, rect.top, 1, true);
}

void DetailsPane::gridInfoOnCellSetRowHeight(int row, int& height)
{
    // Two pixels go to every row before the row's own rule. With the default height of 17, a
    // description measured at 17 becomes 19 and is raised to 51, while one measured at 60 becomes
    // 62. A title row gains 3 in all.
    height += 2;
    if (row == 1)
        height = std::max(height, 3 * gridInfo->DefaultRowHeight());
    else if (row == 0)
        height += 1;
}

void DetailsPane::gridInfoOnSelectCell(int col, int row, bool& canSelect)
{
    // The grid passes a column position, while the rules here go by column id, hence the
    // conversion here and the one back for FocusCell.
    const int c = gridInfo->get_col_id(col);
    if (c == 1) {
        setRowEditors(row);
    } else if (isSpanRow(row)) {
        // A span row is always selected at column 1. Another column of it is refused and the focus
        // sent there instead; column 1 is tested first, so the redirected cell itself is accepted.
        gridInfo->FocusCell(gridInfo->get_col_nr(1), row, true);
        canSelect = false;
    } else if (c == 3) {
        setRowEditors(row);
    }
    // Both the requested row and the grid's current row are repainted, so neither keeps the look
    // it had before the move.
    gridInfo->InvalidateRow(row);
    gridInfo->InvalidateRow(gridInfo->Row());
    host.updateCommands();
}

void DetailsPane::gridInfoOnBeforeMouseDown(vcl::TMouseButton button, vcl::TShiftState, int x, int y)
{
    if (button != vcl::mbLeft || !isSpanRow(gridInfo->Row()))
        return;
    // The selection of a span row stays at column 1, so a click further right in the same value
    // would not hit the selected cell. It is turned into an edit request: with row 1 selected, a
    // click on column 3 posts column 3, row 1.
    const vcl::TGridCoord hit = gridInfo->MouseCoord(x, y);
    if (hit.Y == gridInfo->Row() && hit.X >= 0 && hit.X != gridInfo->Col() && window.HandleAllocated())
        PostMessageW(window.Handle(), MSG_INFO_CELL_EDIT, static_cast<WPARAM>(gridInfo->get_col_id(hit.X)),
                     static_cast<LPARAM>(hit.Y));
}

void DetailsPane::gridInfoOnEnter() { gridInfo->InvalidateRow(gridInfo->Row()); }

void DetailsPane::gridInfoOnExit() { gridInfo->InvalidateRow(gridInfo->Row()); }

void DetailsPane::gridInfoOnSelectNextCell(int oldCol, int oldRow, int& newCol, int& newRow, wchar_t)
{
    // Staying on the old cell cancels the grid's own step to a next cell.
    newCol = oldCol;
    newRow = oldRow;
}

void DetailsPane::infoCellEdit(int column, int row)
{
    // Checked again here because the request can arrive by a posted message, and the topic may
    // have been changed or locked since. It also drops a click on a label, as column 0 is never
    // editable.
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
        // Opens the editor at the grid's current cell; `column` and `row` serve only for the check
        // and the choice above.
        gridInfo->setEditorMode(true);
        break;
    }
}

// ---- Text editors

void DetailsPane::editTitleOnExit(bool&)
{
    // Taken before any test, so the edit is over even when nothing gets stored. The topic is the
    // one the editor was opened for, not the one shown now.
    Topic* topic = openEdit.take(editTitle, plugin->commentFile.get());
    if (!topic || !typedInto(*editTitle) || topic->locked)
        return;
    std::wstring value = trimmedText(withoutLineBreaks(editTitle->getText()));
    // Compared after trimming, so a title that gained only blanks at its ends changes nothing.
    if (value == topic->Title)
        return;
    topic->modified = true;
    plugin->setDataModified(true);
    topic->Title = std::move(value);
    plugin->topicChanged(topic, false);
    // Related topics are kept as texts made from titles, so the texts are brought up to date after
    // the new title is in place.
    if (plugin->commentFile)
        plugin->commentFile->updateRelatedTopicTexts();
    host.afterTopicCommit(topic);
}

void DetailsPane::editDescriptionOnExit(bool&)
{
    Topic* topic = openEdit.take(editDescription, plugin->commentFile.get());
    if (!topic || !typedInto(*editDescription) || topic->locked)
        return;
    std::wstring value = trimmedText(editDescription->getText());
    // Compared before the assignment below, which overwrites the old text. Line breaks are kept
    // here, unlike in the title and the assigned person.
    if (value != topic->Description)
        topic->modified = true;
    topic->Description = std::move(value);
    plugin->topicChanged(topic, false);
    plugin->setDataModified(true);
    host.afterTopicCommit(topic);
}

void DetailsPane::editAssignedToOnExit(bool&)
{
    Topic* topic = openEdit.take(editAssignedTo, plugin->commentFile.get());
    if (!topic || !typedInto(*editAssignedTo) || topic->locked)
        return;
    std::wstring value = trimmedText(withoutLineBreaks(editAssignedTo->getText()));
    if (value != topic->AssignedTo)
        topic->modified = true;
    topic->AssignedTo = std::move(value);
    plugin->topicChanged(topic, false);
    plugin->setDataModified(true);
    host.afterTopicCommit(topic);
}

void DetailsPane::editBimsnippetReferenceExit(bool&)
{
    Topic* topic = openEdit.take(editBimsnippetReference, plugin->commentFile.get());
    if (!topic)
        return;
    BimSnippet& snippet = snippetOf(*topic);
    // The reference is stored exactly as typed, without trimming, and is compared with the stored
    // one rather than with the editor's opening text.
    std::wstring value = editBimsnippetReference->getText();
    if (value == snippet.Reference || topic->locked)
        return;
    topic->modified = true;
    snippet.Reference = std::move(value);
    plugin->topicChanged(topic, false);
    plugin->setDataModified(true);
    host.afterTopicCommit(topic);
}

// ---- Value combos

void DetailsPane::fillValueCombo(KS_combo* combo, int list, const std::wstring& current)
{
    // The list starts with a blank entry, by which a value can be cleared, so the document's
    // entries begin at index 1. With "Open" and "Closed" in the list and "Closed" current, the
    // selected index is 2.
    std::vector<std::wstring> items{std::wstring()};
    // Stays -1 when the current value is not in the list. exitValueCombo stores nothing for -1, so
    // opening and leaving the combo does not wipe such a value.
    int selected = -1;
    if (plugin->commentFile && list >= 0 && static_cast<size_t>(list) < plugin->commentFile->valueLists.size()) {
        for (const std::wstring& text : plugin->commentFile->valueLists[static_cast<size_t>(list)]) {
            items.push_back(text);
            if (text == current)
                selected = static_cast<int>(items.size()) - 1;
        }
    }
    combo->setItems(items);
    combo->setItemIndex(selected);
}

void DetailsPane::enterValueCombo(KS_combo* combo, int list, const std::wstring& current)
{
    // Reset on entry, since an Escape in an earlier combo would otherwise keep this one from
    // storing.
    escapePressed = false;
    beginEdit(combo);
    fillValueCombo(combo, list, current);
    // Dropped down last, when the items and the selection are in place.
    combo->setDroppedDown(true);
}

void DetailsPane::exitValueCombo(KS_combo* combo, std::wstring Topic::*field)
{
    // Taken before Escape is looked at, so a cancelled edit is closed as well. `field` says which
    // text of the topic to store, which lets one routine serve status, type, stage and priority.
    Topic* topic = openEdit.take(combo, plugin->commentFile.get());
    if (escapePressed || !topic || combo->ItemIndex() == -1)
        return;
    std::wstring value = combo->Text();
    if (value == topic->*field)
        return;
    topic->modified = true;
    topic->*field = std::move(value);
    plugin->setDataModified(true);
    host.afterTopicCommit(topic);
}

void DetailsPane::comboStatusOnEnter()
{
    enterValueCombo(comboStatus, kStatusList, currentTopic() ? currentTopic()->TopicStatus : std::wstring());
}

void DetailsPane::comboTypeOnEnter()
{
    enterValueCombo(comboType, kTypeList, currentTopic() ? currentTopic()->TopicType : std::wstring());
}

void DetailsPane::comboStageOnEnter()
{
    enterValueCombo(comboStage, kStageList, currentTopic() ? currentTopic()->Stage : std::wstring());
}

void DetailsPane::comboPriorityOnEnter()
{
    enterValueCombo(comboPriority, kPriorityList, currentTopic() ? currentTopic()->Priority : std::wstring());
}

void DetailsPane::comboSnippetTypeEnter()
{
    std::wstring current;
    if (currentTopic())
        current = snippetOf(*currentTopic()).SnippetType;
    enterValueCombo(comboSnippetType, kSnippetTypeList, current);
}

void DetailsPane::comboStatusOnExit() { exitValueCombo(comboStatus, &Topic::TopicStatus); }

void DetailsPane::comboTypeOnExit() { exitValueCombo(comboType, &Topic::TopicType); }

void DetailsPane::comboStageOnExit() { exitValueCombo(comboStage, &Topic::Stage); }

void DetailsPane::comboPriorityOnExit() { exitValueCombo(comboPriority, &Topic::Priority); }

// Has its own routine because the type lives in the snippet, where a pointer to a member of Topic
// cannot reach. The steps are those of exitValueCombo.
void DetailsPane::comboSnippetTypeExit()
{
    Topic* topic = openEdit.take(comboSnippetType, plugin->commentFile.get());
    if (escapePressed || !topic || comboSnippetType->ItemIndex() == -1)
        return;
    BimSnippet& snippet = snippetOf(*topic);
    std::wstring value = comboSnippetType->Text();
    if (value == snippet.SnippetType)
        return;
    topic->modified = true;
    snippet.SnippetType = std::move(value);
    plugin->setDataModified(true);
    host.afterTopicCommit(topic);
}

void DetailsPane::comboOnKeyDown(WORD key)
{
    // The combo puts its text back itself; the exit must not store it.
    if (key == VK_ESCAPE)
        escapePressed = true;
}

// Giving the focus to the grid makes the combo lose it, and its exit then stores the choice. A
// pick from the list therefore takes effect at once, without a further click elsewhere.
void DetailsPane::comboOnCloseUp() { window.setActiveControl(gridInfo); }

// ---- Dialogs
//
// A dialog edits a copy: issue-server messages handled in its modal loop may
// replace or delete the topic. The result goes to the topic found again by
// its GUID; when it is gone the result is dropped, and the user told.

Topic* DetailsPane::topicAfterDialog(Topic* topic, const ::Guid& guid)
{
    // Callers come here only after the dialog was confirmed, so a cancelled dialog brings no
    // message. A null result means that they must stop without storing.
    Topic* found = findTopicAgain(plugin->commentFile.get(), topic, guid);
    if (!found)
        showError(window.Handle(), "message.TopicGoneDuringDialog");
    return found;
}

void DetailsPane::editLabels()
{
    Topic* topic = currentTopic();
    if (!topic || !plugin->commentFile)
        return;
    // Copied before the dialog opens, because the topic may no longer exist afterwards and its
    // GUID could not be read from it.
    const ::Guid guid = topic->Guid;
    const std::vector<std::wstring> labelList = plugin->commentFile->valueLists[kLabelList];
    std::vector<std::wstring> labels = topic->Labels;
    // A second copy to compare with, since the dialog changes `labels` in place.
    const std::vector<std::wstring> before = labels;
    if (!editChecklist(&window, plugin, labelList, labels, false))
        return;
    // OK on an unchanged choice stamps nothing.
    if (labels == before || !(topic = topicAfterDialog(topic, guid)))
        return;
    topic->Labels = std::move(labels);
    topic->modified = true;
    host.afterTopicCommit(topic);
}

std::vector<std::wstring> DetailsPane::relatedTopicCandidates() const
{
    std::vector<std::wstring> candidates;
    const Topic* topic = currentTopic();
    if (!topic || !plugin->commentFile)
        return candidates;
    const CommentFile& file = *plugin->commentFile;
    for (int32_t i = 0; i < file.topicCount(); ++i) {
        const Topic* other = file.topicAt(static_cast<size_t>(i));
        // The topic itself is left out, so it cannot be related to itself. The GUID in brackets
        // keeps two topics with the same title apart in the list.
        if (other && other->Guid != topic->Guid)
            candidates.push_back(other->Title + L" (" + other->Guid + L")");
    }
    return candidates;
}

void DetailsPane::editRelatedTopics()
{
    Topic* topic = currentTopic();
    if (!topic || !plugin->commentFile)
        return;
    const ::Guid guid = topic->Guid;
    const std::vector<std::wstring> candidates = relatedTopicCandidates();
    std::vector<std::wstring> related = topic->relatedTopicTexts;
    const std::vector<std::wstring> before = related;
    if (!editChecklist(&window, plugin, candidates, related, true))
        return;
    if (related == before || !(topic = topicAfterDialog(topic, guid)) || !plugin->commentFile)
        return;
    topic->relatedTopicTexts = std::move(related);
    topic->modified = true;
    // Called once the new texts are stored, so that the GUIDs are matched to the new choice and
    // not to the old one.
    plugin->commentFile->updateRelatedTopicGuids();
    host.afterTopicCommit(topic);
}

void DetailsPane::editDueDate()
{
    Topic* topic = currentTopic();
    if (!topic)
        return;
    const ::Guid guid = topic->Guid;
    vcl::TDateTime due = topic->DueDate;
    // The topic is looked up only when the date dialog returned true, because || stops at the
    // first true operand.
    if (!pickDateTime(plugin, &window, due) || !(topic = topicAfterDialog(topic, guid)))
        return;
    topic->DueDate = due;
    plugin->setDataModified(true);
    topic->modified = true;
    host.afterTopicCommit(topic);
}

void DetailsPane::editTopicDocuments()
{
    Topic* topic = currentTopic();
    if (!topic)
        return;
    const ::Guid guid = topic->Guid;
    std::vector<DocumentReference> references = topic->DocumentReferences;
    // The lock is read while the topic is still known to exist, before the dialog's loop runs;
    // `topic` is then replaced by the one found again.
    if (!editDocumentReferences(&window, plugin, references, topic->locked) || !(topic = topicAfterDialog(topic, guid)))
        return;
    topic->DocumentReferences = std::move(references);
    topic->modified = true;
    host.afterTopicCommit(topic);
}
