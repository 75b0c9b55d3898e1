/*
 * Edits a list of document references in a grid and opens or exports the documents behind them.
 * The dialog works on its own copy of the list; the grid holds no data and asks for each cell, so
 * commands change the copy and then call refresh. What a command acts on comes from
 * selectedPositions, which prefers checked rows to the current one. Every target path built from
 * an internal name goes through documentPathInFolder before a file is copied there.
 * editDocumentReferences hands the copy back to the caller only after OK and only if it differs.
 */
#include "gui/dialogs/Gui_document_reference.h"

#include "platform/File_names.h"

#include "controls/Control_building.h"
#include "controls/Ks_captionpanel.h"
#include "controls/Ks_custom_button.h"
#include "controls/Ks_multi_edit.h"
#include "controls/Ks_tree_grid.h"
#include "framework/Helpfunctions.h"
#include "framework/Host_api.h"
#include "framework/Ks_plugin_base.h"
#include "gui/dialogs/Gui_adding_link.h"
#include "model/Comments.h"
#include "model/Entry_names.h"
#include "platform/dx/Dx_controls.h"
#include "platform/vcl/Actions.h"
#include "platform/vcl/File_dialog.h"
#include "platform/Icons.h"
#include "platform/vcl/Image_list.h"
#include "platform/vcl/Std_controls.h"
#include "platform/vcl/Ui_service.h"
#include "plugin/Plugin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// These match the positions in the columns array of defineGrid, where entry 0 is the fixed column;
// reordering that array means changing them too.
constexpr int kColumnDescription = 1;
constexpr int kColumnLink = 2;
constexpr int kColumnInternal = 3;
// Export folders "<base>(1)" to "<base>(999)" are tried after "<base>".
constexpr int kExportFolderRetries = 999;

// With an error code the check does not throw on a file system error: a path that cannot be
// examined counts as absent.
bool exists(const std::wstring& path)
{
    std::error_code ignored;
    return fs::exists(fs::path(path), ignored);
}

bool isExistingFile(const std::wstring& path)
{
    std::error_code ignored;
    return fs::is_regular_file(fs::path(path), ignored);
}

// Makes the file's folder with its missing parents and copies the file
// there, over an older copy.
bool copyInto(const std::wstring& source, const std::wstring& target)
{
    std::error_code error;
    fs::create_directories(fs::path(target).parent_path(), error);
    if (error)
        return false;
    return CopyFileW(source.c_str(), target.c_str(), FALSE) != 0;
}

// The five button images, 20 x 20: add, remove, edit, open, export.
void addButtonImages(vcl::TImageList& images) { addIcons(images, {"plus", "minus", "pencil", "page", "export"}); }

} // namespace

// The lists are compared by position, so the same entries in another order count as a change. The
// Guid is not compared: entries that differ in it alone are equal here.
bool documentReferencesDiffer(const std::vector<DocumentReference>& a, const std::vector<DocumentReference>& b)
{
    if (a.size() != b.size())
        return true;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].Description != b[i].Description || a[i].ReferencedDocument != b[i].ReferencedDocument ||
            a[i].isExternal != b[i].isExternal || a[i].InternalName != b[i].InternalName)
            return true;
    return false;
}

std::wstring documentPathInFolder(const std::wstring& folder, const std::wstring& internalName)
{
    // Names come from files of other tools: every element must be a plain name.
    size_t start = 0;
    for (;;) {
        const size_t end = internalName.find_first_of(L"\\/", start);
        const std::wstring element = internalName.substr(start, end == std::wstring::npos ? end : end - start);
        // Turns away elements that are empty or made only of dots and spaces. "a\..\b" fails at
        // its second element, "\a" at its empty first one, "a\" at its empty last one, and an
        // empty name at once.
        if (element.find_first_not_of(L". ") == std::wstring::npos)
            return std::wstring();
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    // An empty result means that the name has no path in this folder; callers must test for it
    // before they use the path.
    return safeExtractionPath(folder, internalName).value_or(std::wstring());
}

// The list is copied into references, which is all the dialog edits. The Guids it held at the
// start are kept apart in originalGuids, because entries may be added and removed while the dialog
// runs. The plugin must not be null, as the base class takes it by reference.
TEditDocumentReference::TEditDocumentReference(vcl::TWinControl* owner, bool readOnly,
                                               const std::vector<DocumentReference>& list, Plugin* plugin)
    : vcl_ks::Dialog(*plugin, owner), plugin(plugin), references(list),
      originalGuids([&list] {
          std::set<::Guid> guids;
          for (const DocumentReference& r : list)
              guids.insert(r.Guid);
          return guids;
      }()),
      readOnly(readOnly)
{
    Name = L"EditDocumentReference";
    BorderIcons = vcl::biSystemMenu | vcl::biMaximize;
    Position = vcl::poOwnerFormCenter;
    Font().setName(L"Tahoma");
    Font().setSize(8);
    // The order of these calls counts: defineGrid needs the grid and the description editor,
    // styleRibbon the grid and the popup menu, and setTexts the actions and buttons. refresh comes
    // last, when the grid can ask for its cells.
    createComponents();
    defineGrid();
    styleRibbon();
    setTexts();
    setDialogClientSize(*this, 801, 264);
    refresh();
}

void TEditDocumentReference::createComponents()
{
    images = new vcl::TImageList(this);
    addButtonImages(*images);
    // The actions come before the buttons and the menu, which are both bound to them.
    createActions();

    panelBottom = new KS_Panel(this);
    panelBottom->Name = L"panelBottom";
    panelBottom->setBounds(0, 233, 801, 31);
    panelBottom->setAlign(vcl::alBottom);
    panelBottom->setBevelOuter(vcl::bvNone);
    panelBottom->ShowCaption = false;
    panelBottom->setBorderWidth(3);
    panelBottom->Tag = 2;
    panelBottom->setParent(this);
    panelLine = new KS_Panel(this);
    panelLine->Name = L"panelLine";
    panelLine->setBounds(0, 231, 801, 2);
    panelLine->setAlign(vcl::alBottom);
    panelLine->setBevelOuter(vcl::bvLowered);
    panelLine->ShowCaption = false;
    panelLine->setParent(this);

    int left = 0;
    // Creates the next image button from the left, using the running offset: add, remove and edit
    // stand at 0, 25 and 50, then the gap of 10 puts open at 85 and export at 110.
    auto button = [&](const wchar_t* name, vcl::TAction* action) {
        auto* b = new KS_custom_button(this);
        b->Name = name;
        b->setBounds(left, 0, 25, 25);
        left += 25;
        b->setAlign(vcl::alLeft);
        b->setImageList(images);
        b->setShowHint(true);
        b->setAction(action);
        b->setCaption(L"");
        b->setParent(panelBottom);
        return b;
    };
    buttonAdd = button(L"buttonAdd", actionAdd);
    buttonRemove = button(L"buttonRemove", actionRemove);
    buttonEdit = button(L"buttonEdit", actionEdit);
    left += 10; // the separator
    buttonOpen = button(L"buttonOpen", actionOpen);
    buttonOpen->setAlignWithMargins(true);
    buttonOpen->setMargins(vcl::TMargins{10, 0, 0, 0});
    buttonExport = button(L"buttonExport", actionExport);

    buttonCancel = new vcl::TButton(this);
    buttonCancel->Name = L"buttonCancel";
    buttonCancel->setBounds(-100, 0, 75, 25);
    buttonCancel->setAlign(vcl::alRight);
    buttonCancel->Cancel = true;
    buttonCancel->ModalResult = vcl::mrCancel;
    buttonCancel->setParent(panelBottom);
    buttonOk = new vcl::TButton(this);
    buttonOk->Name = L"buttonOk";
    // The negative left edges only order the right-aligned buttons: OK at -200 stands to the left
    // of Cancel at -100.
    buttonOk->setBounds(-200, 0, 75, 25);
    buttonOk->setAlign(vcl::alRight);
    buttonOk->setAlignWithMargins(true);
    buttonOk->setMargins(vcl::TMargins{0, 0, 4, 0});
    buttonOk->Default = true;
    buttonOk->ModalResult = vcl::mrOk;
    buttonOk->setParent(panelBottom);

    gridDocuments = new KS_tree_grid(this);
    gridDocuments->Name = L"gridDocuments";
    gridDocuments->setBounds(0, 0, 801, 231);
    gridDocuments->setAlign(vcl::alClient);
    gridDocuments->setBorderStyle(vcl::bsNone);
    gridDocuments->AlignColMinWidth = 250;
    gridDocuments->UseChecksOptions = 0;
    gridDocuments->setParent(this);

    editDescription = new KS_multi_edit(this);
    editDescription->Name = L"editDescription";
    editDescription->setBounds(0, 0, 100, 17);
    editDescription->setBorderStyle(vcl::bsNone);
    editDescription->WantReturns = false;
    editDescription->setVisible(false);
    editDescription->setParent(this);
    // Leaving the editor stores the text and then works out the enabled actions afresh, which
    // undoes the blanket disabling done on entry.
    editDescription->OnExit = [this](vcl::TComponent*, bool&) {
        editDescriptionOnExit();
        updateActions();
    };
    // Delete and the other shortcuts belong to the text while it is edited.
    editDescription->OnEnter = [this](vcl::TComponent*) {
        for (vcl::TAction* a : {actionAdd, actionRemove, actionEdit, actionOpen, actionExport})
            a->setEnabled(false);
    };

    createMenus();
}

void TEditDocumentReference::createActions()
{
    actions = new vcl::TActionList(this);
    actions->setImages(images);
    auto action = [&](const wchar_t* name, int image, vcl::TShortCut cut, void (TEditDocumentReference::*run)()) {
        auto* a = new vcl::TAction(this);
        a->Name = name;
        a->setImageIndex(image);
        a->setShortCut(cut);
        a->setActionList(actions);
        a->OnExecute = [this, run](vcl::TComponent*) { (this->*run)(); };
        return a;
    };
    // The numbers 0 to 4 index the images in the order in which addButtonImages adds them; a new
    // image in the middle would shift the ones after it.
    actionAdd = action(L"actionAdd", 0, vcl::scCtrl | 'D', &TEditDocumentReference::actionAddOnExecute);
    actionRemove = action(L"actionRemove", 1, VK_DELETE, &TEditDocumentReference::actionRemoveOnExecute);
    actionEdit = action(L"actionEdit", 2, vcl::scCtrl | 'E', &TEditDocumentReference::actionEditOnExecute);
    actionOpen = action(L"actionOpen", 3, vcl::scCtrl | 'O', &TEditDocumentReference::actionOpenOnExecute);
    actionExport = action(L"actionExport", 4, vcl::scCtrl | 'S', &TEditDocumentReference::actionExportOnExecute);
}

void TEditDocumentReference::createMenus()
{
    manager = new TdxBarManager(this);
    manager->Name = L"manager";
    manager->setImages(images);
    popupGrid = new TdxRibbonPopupMenu(this);
    popupGrid->Name = L"popupGrid";
    popupGrid->setBarManager(manager);
    bool group = false;
    // The null entry stands for a separator: it sets group, so the next item, open, begins a new
    // group in the menu.
    for (vcl::TAction* action : {actionAdd, actionRemove, actionEdit, static_cast<vcl::TAction*>(nullptr), actionOpen,
                                 actionExport}) {
        if (!action) {
            group = true;
            continue;
        }
        auto* item = new TdxBarLargeButton(manager);
        item->Name = L"bar" + action->Name;
        item->setAction(action);
        popupGrid->ItemLinks.Add(item, group);
        group = false;
    }
}

void TEditDocumentReference::defineGrid()
{
    GRID_COLUMN columns[] = {
        {"None", nullptr, nullptr, 15, 0},
        {"columnDesc", L"column.Desc", nullptr, 300, 0},
        {"columnLink", L"column.Link", nullptr, 400, 0},
        {"columnInternal", L"column.Internal", nullptr, 100, 0},
    };
    INIT_GRID definition{};
    definition.colCount = 4;
    definition.rowCount = 2;
    definition.alignColId = -2;
    definition.fixedCols = 1;
    definition.fixedRows = 1;
    std::strcpy(definition.id, "GridDocuments");
    definition.treeColId = 1;
    definition.sortArrowRoom = 0;
    gridDocuments->OnCellData = [this](KS_standard_grid*, GridCellData& cell) { gridDocumentsOnCellData(cell); };
    gridDocuments->init_grid(&definition, columns, false, nullptr);
    if (KS_column* link = gridDocuments->Columns().item(kColumnLink))
        link->Align = true;
    gridDocuments->setShowButtonAndMenu(false);
    // The description is edited in place through this one control, which createComponents made
    // hidden for the purpose.
    gridDocuments->setColEditorsById(kColumnDescription, editDescription);

    gridDocuments->OnSelectCell = [this](vcl::TCustomGrid*, int, int row, bool&) { gridDocumentsOnSelectCell(row); };
    gridDocuments->OnDblClick = [this](vcl::TComponent*) { gridDocumentsDblClick(); };
    gridDocuments->OnCheckboxClick = [this](KS_standard_grid*, const GridCellData& cell) {
        gridDocumentsCheckboxClick(cell);
    };
    gridDocuments->OnCheckChanged = [this](KS_standard_grid*, TRange) { gridDocumentsCheckChanged(); };
}

void TEditDocumentReference::styleRibbon()
{
    ribbon = new TdxRibbon(this);
    ribbon->Name = L"ribbon";
    // Each known theme of the host gets a matching skin; for another number the ribbon keeps the
    // scheme it was created with.
    switch (HostApi::get_gui_theme(plugin->handle)) {
    case 0:
        ribbon->setColorScheme(std::make_unique<TdxWhiteRibbon2013Skin>());
        break;
    case 1:
        ribbon->setColorScheme(std::make_unique<TdxBlueRibbonSkin>());
        break;
    case 2:
        ribbon->setColorScheme(std::make_unique<TdxBlackRibbon2010Skin>());
        break;
    default:
        break;
    }
    popupGrid->setRibbon(ribbon);
    new TdxPopup(gridDocuments, ribbon, popupGrid);
}

void TEditDocumentReference::setTexts()
{
    setText(getText("document_reference"));
    buttonOk->setCaption(getText("btn_ok"));
    buttonCancel->setCaption(getText("btn_cancel"));
    const struct {
        vcl::TAction* action;
        const char* stem;
    } texts[] = {
        {actionAdd, "action.addDocumentReference"},   {actionRemove, "action.removeDocumentReference"},
        {actionEdit, "action.editDocumentReference"}, {actionOpen, "action.openDocumentReference"},
        {actionExport, "action.exportDocuments"},
    };
    for (const auto& t : texts) {
        // A caption set on an action passes on to the controls bound to it, so the buttons have to
        // be blanked after this loop, not before.
        t.action->setCaption(getText((std::string(t.stem) + ".caption").c_str()));
        t.action->setHint(getText((std::string(t.stem) + ".hint").c_str()));
    }
    // The buttons show their images only.
    for (KS_custom_button* b : {buttonAdd, buttonRemove, buttonEdit, buttonOpen, buttonExport})
        b->setCaption(L"");
}

HWND TEditDocumentReference::ownerWindow() { return HandleAllocated() ? Handle() : nullptr; }

// ---- The grid

void TEditDocumentReference::refresh()
{
    // One row for each reference below the header. The checks are cleared further down because
    // they belong to rows, and after a change a row may show another reference.
    gridDocuments->AdditionalsRows = static_cast<int>(references.size());
    gridDocuments->ForceRedraw(false);
    gridDocuments->UpdateView();
    gridDocuments->ClearChecks();
    updateActions();
}

void TEditDocumentReference::gridDocumentsOnCellData(GridCellData& cell)
{
    if (cell.row == 0) {
        cell.kind = 3; // drawn as a fixed cell
        cell.setFlags(gcfBold);
        return;
    }
    // Row 0 is the header, so row r shows references[r - 1]. With an empty list row 1 gives
    // position 0, which is past the end, and shows the message instead.
    const int position = cell.row - 1;
    if (position >= static_cast<int>(references.size())) {
        cell.setRowMessage(getText("text.noDocumentsReferences"));
        return;
    }
    const DocumentReference& reference = references[static_cast<size_t>(position)];
    switch (cell.columnId) {
    case 0:
        cell.kind = 3;
        break;
    case kColumnDescription:
        cell.text = reference.Description;
        if (readOnly)
            cell.setReadOnly();
        break;
    case kColumnLink:
        cell.text = reference.displayName();
        if (reference.isExternal)
            cell.setFlags(gcfLink);
        break;
    case kColumnInternal:
        cell.setFlags(gcfCheckbox);
        // The box is the inverse of isExternal: ticked means that the document is internal.
        cell.checkState = reference.isExternal ? 0 : 1;
        cell.checkEnabled = !readOnly;
        break;
    default:
        break;
    }
}

// Gives indexes into references, not grid rows. Checked rows take precedence; without checks it is
// the given row, or the current one when row is negative. Row 3 gives position 2, and the header
// or the message row of an empty list gives nothing.
std::vector<int> TEditDocumentReference::selectedPositions(int row)
{
    std::vector<int> positions;
    const int count = static_cast<int>(references.size());
    if (!gridDocuments->IsChecked()) {
        const int position = (row < 0 ? gridDocuments->Row() : row) - 1;
        if (position >= 0 && position < count)
            positions.push_back(position);
        return positions;
    }
    GridCheckIterator walk;
    walk.grid = gridDocuments;
    // The walk ends at a negative row. The range test drops the header and rows beyond the list,
    // so callers can index references with the result directly.
    for (int r = walk.first(); r >= 0; r = walk.next())
        if (r - 1 >= 0 && r - 1 < count)
            positions.push_back(r - 1);
    return positions;
}

void TEditDocumentReference::updateActions(int row)
{
    const bool any = !references.empty();
    const int checked = gridDocuments->CheckCount();
    // Export is offered as soon as one selected document is internal; external ones in the same
    // selection are skipped when it runs.
    bool internalSelected = false;
    for (int position : selectedPositions(row))
        internalSelected = internalSelected || !references[static_cast<size_t>(position)].isExternal;
    actionAdd->setEnabled(!readOnly);
    actionRemove->setEnabled(!readOnly && any);
    // Editing works on a single entry, so it is off when two or more rows are checked.
    actionEdit->setEnabled(!readOnly && any && checked <= 1);
    actionOpen->setEnabled(any);
    actionExport->setEnabled(any && internalSelected);
}

void TEditDocumentReference::gridDocumentsOnSelectCell(int row)
{
    // The new row is passed on because the grid may not have moved to it yet when this event
    // fires. With checked rows the current row plays no part, so nothing needs updating.
    if (!gridDocuments->IsChecked())
        updateActions(row);
}

void TEditDocumentReference::gridDocumentsCheckChanged() { updateActions(); }

void TEditDocumentReference::gridDocumentsDblClick()
{
    if (gridDocuments->getCurrentColId() != kColumnLink)
        return;
    // Without this, checked rows would win in selectedPositions, and the double click would open
    // them instead of the row under it.
    gridDocuments->ClearChecks();
    actionOpenOnExecute();
}

void TEditDocumentReference::editDescriptionOnExit()
{
    // The text goes to the entry of the grid's current row; the range test covers the message row
    // of an empty list, which has no entry.
    const int position = gridDocuments->Row() - 1;
    if (position >= 0 && position < static_cast<int>(references.size()))
        references[static_cast<size_t>(position)].Description = editDescription->Text();
}

void TEditDocumentReference::gridDocumentsCheckboxClick(const GridCellData& cell)
{
    if (cell.checkButton != gcbLeft || readOnly)
        return;
    // A click in the header gives -1 and one in the message row of an empty list gives 0 with size
    // 0; both are ignored.
    const int position = cell.row - 1;
    if (position < 0 || position >= static_cast<int>(references.size()))
        return;
    // A refusal's box lets in the plugin's unload, which frees the dialog.
    const AliveToken::Watch alive = aliveWatch();
    switchInternal(position);
    // Refreshed after a refusal as well, so that the box shows the entry's real state again.
    if (alive)
        refresh();
}

// Turns an external reference into an internal one or the reverse. The result is built as a
// separate candidate and checked first, so a refusal leaves the entry untouched. Only the change
// to internal has conditions: the file must exist and its internal name must be free.
void TEditDocumentReference::switchInternal(int position)
{
    DocumentReference& reference = references[static_cast<size_t>(position)];
    const std::wstring path = reference.location();
    DocumentReference candidate(reference.Description, path, !reference.isExternal, documentsPath(path));
    if (!candidate.isExternal) {
        if (!isExistingFile(path)) {
            showError(ownerWindow(), "message.NoFileOnDisk", path);
            return;
        }
        // The entry's own Guid is passed for the search in the list, so that it does not collide
        // with itself. The search in the document gets the Guids from the dialog's start, since
        // the edited list now stands for those entries, including any removed here.
        const std::set<::Guid> others{reference.Guid};
        CommentFile* document = plugin->document();
        if (CommentFile::findInternalDocumentInList(references, candidate.InternalName, others) ||
            (document && document->findInternalDocument(candidate.InternalName, originalGuids))) {
            showError(ownerWindow(), "message.TargetFileExists", candidate.InternalName);
            return;
        }
    }
    reference.assignContent(candidate);
}

// ---- Commands

void TEditDocumentReference::actionAddOnExecute()
{
    // Position -1 goes with adding, where no entry exists yet; the edit command passes true and a
    // real position instead.
    if (editDocumentReference(this, plugin, references, originalGuids, false, -1))
        refresh();
}

void TEditDocumentReference::actionEditOnExecute()
{
    const std::vector<int> positions = selectedPositions();
    if (positions.empty())
        return;
    // Only the first position is used. updateActions keeps this command off while several rows are
    // checked.
    if (editDocumentReference(this, plugin, references, originalGuids, true, positions.front()))
        refresh();
}

void TEditDocumentReference::actionRemoveOnExecute()
{
    for (int position : selectedPositions())
        references.erase(references.begin() + position);
    refresh();
}

void TEditDocumentReference::actionOpenOnExecute()
{
    // A box about one document lets in the plugin's unload, which frees the dialog.
    const AliveToken::Watch alive = aliveWatch();
    // The positions are a local copy, so the loop itself survives the dialog being freed;
    // references does not, hence the test before each access.
    for (int position : selectedPositions()) {
        if (!alive)
            return;
        openDocument(references[static_cast<size_t>(position)]);
    }
}

void TEditDocumentReference::openDocument(const DocumentReference& reference)
{
    std::wstring path = reference.location();
    if (readOnly && !reference.isExternal) {
        // A locked document is opened from a copy, so that edits in another
        // program never reach the stored one.
        const std::wstring folder = plugin->document() ? plugin->document()->previewedDocumentsFolder : L"";
        const std::wstring name = reference.InternalName;
        const size_t slash = name.find_last_of(L"\\/");
        // The prefix goes in front of the file name, not the whole name: "sub\a.txt" becomes
        // "sub\", the prefix, a space and "a.txt". The subfolder is kept and copyInto creates it.
        const std::wstring previewName = (slash == std::wstring::npos ? L"" : name.substr(0, slash + 1)) +
                                         getText("text.previewedDocumentPrefix") + L" " +
                                         (slash == std::wstring::npos ? name : name.substr(slash + 1));
        path = folder.empty() ? std::wstring() : documentPathInFolder(folder, previewName);
        if (path.empty() || !copyInto(reference.location(), path)) {
            showError(ownerWindow(), "message.CantPreviewFile", name);
            return;
        }
    }
    if (!path.empty())
        ui::uiService().shellOpen(ownerWindow(), path);
}

// Finds a folder name not yet in use below the chosen folder, ending in a backslash, or returns an
// empty string when all are taken. It creates nothing itself; copyInto makes the folder with the
// first file.
std::wstring TEditDocumentReference::freeExportFolder(const std::wstring& chosen)
{
    std::wstring base = getText("text.exportedDocuments");
    if (!plugin->documentName().empty())
        base = withoutExtension(fileNameOf(plugin->documentName())) + L" - " + base;
    std::wstring root = chosen;
    if (!root.empty() && root.back() != L'\\' && root.back() != L'/')
        root += L'\\';
    std::wstring folder = root + base + L"\\";
    // For a document "Plan" and the text "Docs" this tries "Plan - Docs", then "Plan - Docs(1)"
    // and so on. When k reaches 1000, "(999)" has been found taken as well and the search gives
    // up.
    for (int k = 1; exists(folder); ++k) {
        if (k > kExportFolderRetries)
            return std::wstring();
        folder = root + base + L"(" + std::to_wstring(k) + L")\\";
    }
    return folder;
}

void TEditDocumentReference::actionExportOnExecute()
{
    ui::FolderDialogRequest request;
    request.owner = ownerWindow();
    std::wstring chosen;
    // The dialog may go inside the picker's loop, with the window that owns it.
    const AliveToken::Watch alive = aliveWatch();
    // alive is tested right after the picker returns, before any member is used; chosen is a local
    // and stays valid either way.
    if (!ui::fileDialogService().pickFolder(request, chosen) || !alive || chosen.empty())
        return;
    const std::wstring folder = freeExportFolder(chosen);
    if (folder.empty()) {
        showError(ownerWindow(), "message.CreateExportFolderRetryLimit");
        return;
    }
    // The first failure ends the export with a message; documents copied before it stay in the
    // folder.
    for (int position : selectedPositions()) {
        const DocumentReference& reference = references[static_cast<size_t>(position)];
        if (reference.isExternal)
            continue;
        // Internal names may hold subfolders, which are rebuilt below the export folder.
        const std::wstring target = documentPathInFolder(folder, reference.InternalName);
        if (target.empty() || !copyInto(reference.location(), target)) {
            showError(ownerWindow(), "message.CantExportFile", reference.InternalName,
                      target.empty() ? folder + reference.InternalName : target);
            return;
        }
    }
}

// ---- The entry

bool editDocumentReferences(vcl::TWinControl* owner, Plugin* plugin, std::vector<DocumentReference>& references,
                            bool readOnly)
{
    // The dialog's constructor dereferences the plugin, so null has to stop here.
    if (!plugin)
        return false;
    // The owner frees the dialog with itself (the plugin unloading inside its
    // loop): then nothing of it is read.
    auto dialog = vcl::hold<TEditDocumentReference>(owner, readOnly, references, plugin);
    // The handle is tested after the modal loop, because it is empty once the owner has freed the
    // dialog.
    if (dialog->ShowModal() != vcl::mrOk || !dialog)
        return false;
    // OK without a real change counts as no change, so the caller's list stays as it is and the
    // result is false.
    if (!documentReferencesDiffer(dialog->references, references))
        return false;
    // The caller tells the host once it has stored them: references it drops
    // are no change.
    references = dialog->references;
    return true;
}
