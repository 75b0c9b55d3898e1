/*
 * Edits a list of texts and its default on a working copy and writes both to the document after
 * OK. ValueList holds the rules for adding, removing, moving and renaming and knows nothing of the
 * window. The form turns grid rows into list positions, calls ValueList and then redraws, while
 * the grid asks gridCellOnData for what each cell shows, so the list stays the single source of
 * the display. editValueList runs the form as a modal step and replaces the document's list. The
 * two default commands are the exception: they work on the plugin's default configuration at once,
 * without waiting for OK.
 */
#include "gui/dialogs/Gui_edit_lists.h"

#include "gui/window/Modal_step.h"

#include "controls/Control_building.h"
#include "controls/Ks_captionpanel.h"
#include "controls/Ks_common_grid.h"
#include "controls/Ks_custom_button.h"
#include "controls/Ks_line_edit.h"
#include "framework/Helpfunctions.h"
#include "framework/Ks_plugin_base.h"
#include "gui/window/Modal_step.h"
#include "model/Comments.h"
#include "model/Defaultconfig.h"
#include "plugin/Plugin.h"
#include "platform/vcl/Actions.h"
#include "platform/Icons.h"
#include "platform/vcl/Image_list.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Std_controls.h"

#include <cmath>
#include <memory>

// ---- The list

std::wstring ValueList::defaultName()
{
    // Not a pure getter: an index outside the list is reset to -1 here, so later comparisons and
    // writes see "no default" and not a stale position.
    if (defaultIndex < 0 || defaultIndex >= static_cast<int>(items.size())) {
        defaultIndex = -1;
        return std::wstring();
    }
    return items[static_cast<size_t>(defaultIndex)];
}

int ValueList::findDefault(const std::wstring& name) const
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == name)
            return static_cast<int>(i);
    return -1;
}

int ValueList::add(int current, const std::wstring& base)
{
    // Taken before the insertion, because inserting ahead of the default shifts it. In A, B with B
    // as default, adding after A moves B from position 1 to 2, and the lookup by name at the end
    // finds it there.
    const std::wstring name = defaultName();
    std::wstring text = base;
    // The plain base is tried first. If "Label" and "Label 1" exist, the loop ends with "Label 2".
    // The test is exact, so a text differing only in case counts as free here, unlike in rename.
    for (int k = 1; findDefault(text) >= 0; ++k)
        text = base + L" " + std::to_wstring(k);
    int position = static_cast<int>(items.size());
    if (!items.empty()) {
        // Clamped to 0 up to the item count. A current position of -1, the header row, inserts at
        // the front, and one past the end appends.
        position = std::max(0, std::min(current + 1, static_cast<int>(items.size())));
        items.insert(items.begin() + position, text);
    } else {
        items.push_back(text);
    }
    defaultIndex = findDefault(name);
    return position;
}

bool ValueList::remove(int position)
{
    const std::wstring name = defaultName();
    // A list with one item refuses removal, so an edited list can't be emptied this way.
    if (items.size() < 2 || position < 0 || position >= static_cast<int>(items.size()))
        return false;
    items.erase(items.begin() + position);
    // When the default itself was removed and no equal text remains, this gives -1 and the list
    // has no default.
    defaultIndex = findDefault(name);
    return true;
}

bool ValueList::moveUp(int position)
{
    if (position <= 0 || position >= static_cast<int>(items.size()))
        return false;
    const std::wstring name = defaultName();
    std::swap(items[static_cast<size_t>(position)], items[static_cast<size_t>(position - 1)]);
    defaultIndex = findDefault(name);
    return true;
}

bool ValueList::moveDown(int position)
{
    if (position < 0 || position + 1 >= static_cast<int>(items.size()))
        return false;
    // Moving an item down swaps the same pair as moving its lower neighbour up, so the default is
    // carried along in one place only.
    return moveUp(position + 1);
}

ValueList::Rename ValueList::rename(int position, const std::wstring& text)
{
    // Trimmed before both tests, so a text of blanks counts as empty and added blanks can't make a
    // duplicate look unique.
    const std::wstring name = trimmedText(text);
    if (name.empty())
        return Rename::Empty;
    for (size_t i = 0; i < items.size(); ++i) {
        if (static_cast<int>(i) == position)
            continue; // an item may take another case of its own name
        if (CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, name.c_str(), static_cast<int>(name.size()),
                           items[i].c_str(), static_cast<int>(items[i].size())) == CSTR_EQUAL)
            return Rename::NotUnique;
    }
    // The default needs no update: it is a position, and renaming moves nothing. A position
    // outside the list still answers Done but writes nothing.
    if (position >= 0 && position < static_cast<int>(items.size()))
        items[static_cast<size_t>(position)] = name;
    return Rename::Done;
}

void ValueList::toggleDefault(int position)
{
    // There is at most one default, so choosing another item replaces the old one without a
    // separate clearing step.
    defaultIndex = defaultIndex == position ? -1 : position;
}

bool valueListChanged(const std::vector<std::wstring>& before, int defaultBefore, const ValueList& after)
{
    return before != after.items || defaultBefore != after.defaultIndex;
}

// ---- The dialog

namespace {

// Grid row 0 is the header, so list position 0 is row 1. Every conversion between rows and
// positions goes through this constant.
constexpr int kFixedRows = 1;
constexpr int kNameColumn = 1;

struct ListTexts {
    const char* caption;
    const char* item;
};

// Indexed by the list's number, so the order must match the document's valueLists. The first text
// is the window caption, the second the base name of a newly added item.
const ListTexts kListTexts[] = {
    {"caption.edit_topic_statuses", "text.status"}, {"caption.edit_topic_types", "text.type"},
    {"caption.edit_stages", "text.stage"},          {"caption.edit_priorities", "text.priority"},
    {"caption.edit_labels", "text.label"},          {"edit.bimsnippet", "column.BimsnippetType.caption"},
};

// The position of the labels entry in kListTexts; defineGrid sets up the Default column
// differently for it.
constexpr uint8_t kLabelList = 4;

// The six pictures, 20 x 20: add, remove, down, up, default, reset.
void addPictures(vcl::TImageList& images) { addIcons(images, {"plus", "minus", "down", "up", "default", "reset"}); }

KS_custom_button* toolButton(vcl::TWinControl* parent, vcl::TComponent* owner, vcl::TImageList* images,
                             vcl::TAction* action, vcl::TAlign align)
{
    auto* b = new KS_custom_button(owner);
    b->setImageList(images);
    b->setBounds(0, 0, 28, 28);
    // A button without an action gets its picture and behaviour from the caller, as the default
    // button and the separator do.
    if (action)
        b->setAction(action);
    b->setAlign(align);
    b->setParent(parent);
    return b;
}

vcl::TAction* action(vcl::TActionList* list, vcl::TComponent* owner, const wchar_t* name, int image,
                     vcl::TShortCut shortCut, std::function<void()> run)
{
    auto* a = new vcl::TAction(owner);
    a->Name = name;
    a->setImageIndex(image);
    a->setShortCut(shortCut);
    a->setActionList(list);
    // The handler keeps its own copy of `run`. The callbacks capture the form, which also owns the
    // actions.
    a->OnExecute = [run](vcl::TComponent*) { run(); };
    return a;
}

} // namespace

Tfrm_edit_lists::Tfrm_edit_lists(vcl::TComponent* owner, uint8_t index, Plugin* owningPlugin)
    : vcl::TForm(owner), listIndex(index), plugin(owningPlugin)
{
    Name = L"frm_edit_lists";
    Constraints.MinWidth = 340;
    Constraints.MinHeight = 230;
    // Without a document or with an index outside its lists, the form opens on an empty list with
    // no default.
    if (plugin && plugin->document() && listIndex < plugin->document()->valueLists.size()) {
        list.items = plugin->document()->valueLists[listIndex];
        // The document keeps the default as text, while the form works with a position; a text not
        // in the list becomes -1.
        list.defaultIndex = list.findDefault(plugin->document()->defaults[listIndex]);
    }
    // The order matters: defineGrid needs the grid and the editor, setTexts needs the actions and
    // buttons, and refreshGrid comes last so that the "no data" text is ready for the grid.
    createComponents();
    defineGrid();
    setTexts();
    refreshGrid();
}

Tfrm_edit_lists::~Tfrm_edit_lists() = default;

void Tfrm_edit_lists::createComponents()
{
    Position = vcl::poOwnerFormCenter;
    BorderIcons = vcl::biSystemMenu;
    Font().setName(L"Tahoma");
    Font().setSize(8);
    RECT frame{0, 0, 366, 270};
    // The wanted size, 366 x 270, is that of the client area; this widens it by the caption and
    // borders because setBounds takes the outer size.
    AdjustWindowRectEx(&frame, WS_CAPTION | WS_THICKFRAME | WS_SYSMENU, FALSE, 0);
    setBounds(0, 0, frame.right - frame.left, frame.bottom - frame.top);
    KeyPreview = false;

    images = new vcl::TImageList(this);
    addPictures(*images);
    actionList = new vcl::TActionList(this);
    actionList->setImages(images);
    // The image numbers are positions in the addPictures list, where down (2) comes before up (3).
    actionAdd = action(actionList, this, L"actionAdd", 0, VK_INSERT, [this] { actionAddOnExectute(); });
    actionRemove = action(actionList, this, L"actionRemove", 1, VK_DELETE, [this] { actionRemoveOnExecute(); });
    actionMoveUp = action(actionList, this, L"actionMoveUp", 3, vcl::scCtrl | VK_UP, [this] { actionMoveUpOnExecute(); });
    actionMoveDown =
        action(actionList, this, L"actionMoveDown", 2, vcl::scCtrl | VK_DOWN, [this] { actionMoveDownOnExecute(); });
    actionSetAsDefault =
        action(actionList, this, L"actionSetAsDefault", 4, 0, [this] { actionSetAsDefaultOnExecute(); });
    actionResetDefault =
        action(actionList, this, L"actionResetDefault", 5, 0, [this] { actionResetDefaultOnExecute(); });

    popup = new vcl::TPopupMenu(this);
    popup->setImages(images);
    itemSetAsDefault = new vcl::TMenuItem(this);
    itemSetAsDefault->setAction(actionSetAsDefault);
    popup->Items()->Add(itemSetAsDefault);
    itemResetDefault = new vcl::TMenuItem(this);
    itemResetDefault->setAction(actionResetDefault);
    popup->Items()->Add(itemResetDefault);

    panelBottom = sidePanel(this, this, nullptr, vcl::alBottom, 37);
    panelBottom->setBorderWidth(5);
    panelBottom->Tag = 2;
    panelButtons = sidePanel(this, panelBottom, nullptr, vcl::alRight, 185);
    panelButtons->Tag = -1;
    buttonOk = new vcl::TButton(this);
    buttonOk->Name = L"buttonOk";
    buttonOk->Default = true;
    buttonOk->ModalResult = vcl::mrOk;
    buttonOk->setBounds(10, 0, 85, 27);
    buttonOk->setParent(panelButtons);
    buttonCancel = new vcl::TButton(this);
    buttonCancel->Name = L"buttonCancel";
    buttonCancel->Cancel = true;
    buttonCancel->ModalResult = vcl::mrCancel;
    buttonCancel->setBounds(100, 0, 85, 27);
    buttonCancel->setParent(panelButtons);
    buttonRemove = toolButton(panelBottom, this, images, actionRemove, vcl::alLeft);
    buttonAdd = toolButton(panelBottom, this, images, actionAdd, vcl::alLeft);
    for (KS_custom_button* b : {buttonAdd, buttonRemove}) {
        b->setShowCaption(true);
        b->setAutoSize(true);
    }
    panelLine = sidePanel(this, this, nullptr, vcl::alBottom, 2);
    panelLine->setBevelOuter(vcl::bvLowered);

    panelMain = sidePanel(this, this, nullptr, vcl::alClient, 0);
    panelLeft = sidePanel(this, panelMain, nullptr, vcl::alRight, 39);
    panelLeft->setBorderWidth(5);
    panelLeft->setShowHint(true);
    // It has no action: a click opens the popup with the two default commands, so its picture has
    // to be set by hand.
    buttonDefault = toolButton(panelLeft, this, images, nullptr, vcl::alTop);
    buttonDefault->setImageIndex(4);
    buttonDefault->WholeBtnDropDown = true;
    buttonDefault->Vertical = true;
    buttonDefault->setFlat(true);
    buttonDefault->setPopupMenu(popup);
    buttonSeparator = toolButton(panelLeft, this, images, nullptr, vcl::alTop);
    buttonSeparator->setSeparator(true);
    buttonDown = toolButton(panelLeft, this, images, actionMoveDown, vcl::alTop);
    buttonUp = toolButton(panelLeft, this, images, actionMoveUp, vcl::alTop);

    grid = new KS_common_grid(this);
    grid->Name = L"grid";
    grid->setAlignWithMargins(true);
    grid->setMargins(vcl::TMargins{12, 12, 0, 12});
    grid->setAlign(vcl::alClient);
    grid->setShowBorder(false);
    grid->setUseChecks(false);
    grid->DblClickActivateEditor = true;
    grid->setParent(panelMain);

    editor = new KS_line_edit(this);
    editor->Name = L"editor";

    grid->OnCellData = [this](KS_standard_grid*, GridCellData& cell) { gridCellOnData(cell); };
    grid->OnSelectCellEx = [this](KS_standard_grid*, GridSelectCell& select) { gridOnSelectCell(select); };
    grid->OnCheckboxClick = [this](KS_standard_grid*, const GridCellData& cell) { gridCheckboxOnClick(cell); };
    editor->OnEnter = [this](vcl::TComponent*) { editorOnEnter(); };
    editor->OnExit = [this](vcl::TComponent*, bool& allow) { editorOnExit(allow); };
}

void Tfrm_edit_lists::defineGrid()
{
    INIT_GRID def{};
    def.colCount = 3;
    // Only a starting value, the header and one row; refreshGrid sets the real count.
    def.rowCount = 2;
    def.alignColId = kNameColumn;
    def.fixedCols = 1;
    def.fixedRows = kFixedRows;
    strcpy(def.id, "EditLists");
    def.treeColId = 0;
    def.sortArrowRoom = 1;
    GRID_COLUMN cols[] = {
        {"No", L"column_no", nullptr, 30, 0},
        {"Name", L"column_name", L"888888888888888", 0, 0},
        {"Default", L"column_def_value", nullptr, 40, static_cast<uint8_t>(listIndex == kLabelList ? 1 : 0)},
    };
    grid->init_grid(&def, cols);
    grid->setShowButtonAndMenu(false);
    grid->setColEditorsById(kNameColumn, editor);
}

void Tfrm_edit_lists::setTexts()
{
    const auto text = [this](const char* key) { return plugin ? std::wstring(plugin->translate(key)) : std::wstring(); };
    actionAdd->setCaption(text("text.add"));
    actionAdd->setHint(text("text.add"));
    actionRemove->setCaption(text("text.remove"));
    actionRemove->setHint(text("text.remove"));
    actionMoveUp->setHint(text("text.move_up"));
    actionMoveDown->setHint(text("text.move_down"));
    actionSetAsDefault->setCaption(text("text.set_as_default"));
    actionResetDefault->setCaption(text("text.reset_default"));
    buttonOk->setCaption(text("btn_ok"));
    buttonCancel->setCaption(text("btn_cancel"));
    // An index beyond the table falls back to the first entry, so the lookup stays within bounds.
    const ListTexts& texts = kListTexts[listIndex < std::size(kListTexts) ? listIndex : 0];
    setCaption(text(texts.caption));
    itemText = text(texts.item);
    noDataText = text("grid.noData");
}

void Tfrm_edit_lists::DoShow()
{
    FormShow();
    vcl::TForm::DoShow();
}

void Tfrm_edit_lists::FormShow()
{
    if (!plugin)
        return;
    plugin->applyHostColorsToGrid(*grid);
    for (KS_Panel* p : {panelBottom, panelButtons, panelMain, panelLine, panelLeft})
        plugin->applyHostColorsToPanel(*p);
}

void Tfrm_edit_lists::refreshGrid()
{
    // An empty list still gets one row under the header, in which gridCellOnData shows the "no
    // data" message. No items give 2 rows, three items give 4.
    grid->setRowCount(kFixedRows + std::max<int>(1, static_cast<int>(list.items.size())));
    grid->ClearChecks();
    grid->UpdateView();
    updateActions(grid->Row());
}

void Tfrm_edit_lists::gridCellOnData(GridCellData& cell)
{
    if (cell.row < kFixedRows) {
        // A caption still holding its key gets the host's text for it.
        const std::string key(cell.text.begin(), cell.text.end());
        const std::wstring text = plugin ? std::wstring(plugin->translate(key.c_str())) : std::wstring();
        if (!text.empty())
            cell.text = text;
        return;
    }
    const int position = cell.row - kFixedRows;
    // True for the placeholder row of an empty list, and it must be tested before the item is read
    // below.
    if (position >= static_cast<int>(list.items.size())) {
        cell.setRowMessage(noDataText);
        return;
    }
    switch (cell.columnId) {
    case 0:
        cell.text = std::to_wstring(position + 1);
        cell.addTextFlags(DT_RIGHT);
        cell.kind = 3;
        break;
    case kNameColumn:
        cell.text = list.items[static_cast<size_t>(position)];
        cell.setEditable();
        break;
    default:
        cell.setFlags(gcfCheckbox);
        // The check mark is derived from defaultIndex at each request, so the grid never stores
        // which item is the default.
        cell.checkState = position == list.defaultIndex ? 1 : 0;
        break;
    }
}

void Tfrm_edit_lists::updateActions(int row)
{
    const int p = row - kFixedRows;
    const int n = static_cast<int>(list.items.size());
    // With three items, the first can be removed and moved down, the last removed and moved up. A
    // single item allows none of the three. The ValueList methods check the position again
    // themselves.
    actionRemove->setEnabled(n >= 2 && p < n);
    actionMoveUp->setEnabled(n > 0 && p != 0 && p < n);
    actionMoveDown->setEnabled(n > 0 && p < n - 1);
}

// Uses the row named by the event instead of asking the grid for its current one.
void Tfrm_edit_lists::gridOnSelectCell(GridSelectCell& select) { updateActions(select.newRow); }

void Tfrm_edit_lists::gridCheckboxOnClick(const GridCellData& cell)
{
    const int position = cell.row - kFixedRows;
    if (position < 0 || position >= static_cast<int>(list.items.size()))
        return;
    list.toggleDefault(position);
    // The whole grid is redrawn because two rows may change: the clicked one and the one that was
    // the default before.
    grid->invalidate();
}

// Counterpart of editorOnExit, which hands the keys back only when leaving is allowed.
void Tfrm_edit_lists::editorOnEnter()
{
    // Enter, Esc and Delete belong to the editor while it is open.
    buttonOk->Default = false;
    buttonCancel->Cancel = false;
    actionRemove->setShortCut(0);
}

void Tfrm_edit_lists::editorOnExit(bool& allow)
{
    const int position = currentPosition();
    // An unmodified text is not checked, so opening and leaving the editor can't raise an error
    // about a name that was already there.
    if (editor->Modified() && position >= 0 && position < static_cast<int>(list.items.size())) {
        switch (list.rename(position, editor->Text())) {
        case ValueList::Rename::Empty:
            showError(Handle(), "message.EmptyNameError");
            allow = false;
            break;
        case ValueList::Rename::NotUnique:
            showError(Handle(), "message.UniqueNameError");
            allow = false;
            break;
        case ValueList::Rename::Done:
            break;
        }
    }
    // After a refusal the editor stays open and keeps its keys, so this is skipped. Otherwise the
    // redraw shows the stored name, which may be shorter than the typed one because it was
    // trimmed.
    if (allow) {
        buttonOk->Default = true;
        buttonCancel->Cancel = true;
        actionRemove->setShortCut(VK_DELETE);
        grid->invalidate();
    }
}

int Tfrm_edit_lists::currentPosition() const { return grid->Row() - kFixedRows; }

void Tfrm_edit_lists::selectPosition(int position)
{
    const int row = position + kFixedRows;
    if (row >= kFixedRows && row < grid->RowCount())
        grid->setRow(row);
    // Called even when the row was out of range and not changed, since the list may have changed
    // around it.
    updateActions(grid->Row());
}

void Tfrm_edit_lists::actionAddOnExectute()
{
    const int position = list.add(currentPosition(), itemText);
    // The row count must grow first: selectPosition ignores a row the grid does not have yet.
    refreshGrid();
    selectPosition(position);
}

void Tfrm_edit_lists::actionRemoveOnExecute()
{
    // The grid keeps no row checks, so the current row is the one to remove.
    list.remove(currentPosition());
    // Runs after a refused removal as well, which then only redraws the same list.
    refreshGrid();
}

void Tfrm_edit_lists::actionMoveUpOnExecute()
{
    const int position = currentPosition();
    if (!list.moveUp(position))
        return;
    refreshGrid();
    // The selection follows the moved item, so repeating the command keeps moving the same one.
    selectPosition(position - 1);
}

void Tfrm_edit_lists::actionMoveDownOnExecute()
{
    const int position = currentPosition();
    if (!list.moveDown(position))
        return;
    refreshGrid();
    selectPosition(position + 1);
}

void Tfrm_edit_lists::actionSetAsDefaultOnExecute()
{
    if (!plugin)
        return;
    DefaultConfig& config = plugin->defaultConfig();
    // Stores the working list, including edits not yet confirmed, as the configured default. The
    // document is not touched, and Cancel does not take this back.
    config.setList(listIndex, list.items);
    config.setDefault(listIndex, list.defaultName());
}

void Tfrm_edit_lists::actionResetDefaultOnExecute()
{
    if (!plugin)
        return;
    DefaultConfig& config = plugin->defaultConfig();
    config.resetList(listIndex);
    // The items are loaded before the default is looked up, because findDefault searches the new
    // items. The document receives the result only with OK.
    config.getList(listIndex, list.items);
    list.defaultIndex = list.findDefault(config.getDefault(listIndex));
    refreshGrid();
}

void editValueList(vcl::TComponent* owner, Plugin* plugin, ModalSteps& steps, uint8_t listIndex)
{
    if (!plugin || !plugin->document() || listIndex >= plugin->document()->valueLists.size())
        return;
    // The owner frees the dialog with itself (the plugin unloading inside
    // its loop); the steps then answer nothing and neither is touched again.
    auto dialog = vcl::hold<Tfrm_edit_lists>(owner, listIndex, plugin);
    // A copy of the opening state, taken before the modal loop, since the form edits its list in
    // place.
    const std::vector<std::wstring> before = dialog->list.items;
    const int defaultBefore = dialog->list.defaultIndex;
    // The list goes to the document it was read from, found again.
    const auto found = steps.run(steps.target(), Change::none, [&] { return dialog->ShowModal() == vcl::mrOk && dialog; });
    // Covers Cancel, a document that is gone and a form freed during the loop; the document keeps
    // its list in each case.
    if (!found || !found->document || !dialog)
        return;
    CommentFile& file = *found->document;
    // The default's text must be read before the swap, which puts the document's old items into
    // the form's list, where the index would point at the wrong text.
    file.defaults[listIndex] = dialog->list.defaultName();
    file.valueLists[listIndex].swap(dialog->list.items);
    // The swap left the old items in the form, so the new ones are copied back; without this the
    // comparison below would see the old list and miss the change.
    dialog->list.items = file.valueLists[listIndex];
    // Reported whenever anything differs, a new order too, so it is saved.
    if (valueListChanged(before, defaultBefore, dialog->list)) {
        plugin->setDataModified(true);
        plugin->saveRecentExtensions();
    }
}
