// The document references of a topic or a comment, edited in a dialog.
#pragma once

#include "framework/Ks_window.h"
#include "model/Documentreference.h"

#include <set>
#include <string>
#include <vector>

class KS_custom_button;
class KS_multi_edit;
class KS_Panel;
class KS_tree_grid;
class Plugin;
class TdxBarLargeButton;
class TdxBarManager;
class TdxRibbon;
class TdxRibbonPopupMenu;
struct GridCellData;

namespace vcl {
class TAction;
class TActionList;
class TButton;
class TImageList;
class TWinControl;
} // namespace vcl

// Shows the references in a modal dialog over `owner`; the list is written
// back only after OK and only when something differs. True when it was; the
// caller stores the list and tells the host of the change.
bool editDocumentReferences(vcl::TWinControl* owner, Plugin* plugin, std::vector<DocumentReference>& references,
                            bool readOnly);

// Whether two lists differ in what the user sees and stores: their length, or
// at some position the description, link, kind or internal name.
bool documentReferencesDiffer(const std::vector<DocumentReference>& a, const std::vector<DocumentReference>& b);

// The file a document with that internal name goes to inside `folder`;
// empty when the name could lead elsewhere (an empty, "." or ".." element, a
// drive, a stream or an absolute name).
std::wstring documentPathInFolder(const std::wstring& folder, const std::wstring& internalName);

class TEditDocumentReference : public vcl_ks::Dialog {
public:
    TEditDocumentReference(vcl::TWinControl* owner, bool readOnly, const std::vector<DocumentReference>& references,
                           Plugin* plugin);

    KS_tree_grid* gridDocuments = nullptr;
    KS_multi_edit* editDescription = nullptr;
    KS_Panel* panelLine = nullptr;
    KS_Panel* panelBottom = nullptr;
    KS_custom_button* buttonAdd = nullptr;
    KS_custom_button* buttonRemove = nullptr;
    KS_custom_button* buttonEdit = nullptr;
    KS_custom_button* buttonOpen = nullptr;
    KS_custom_button* buttonExport = nullptr;
    vcl::TButton* buttonOk = nullptr;
    vcl::TButton* buttonCancel = nullptr;
    vcl::TImageList* images = nullptr;
    vcl::TActionList* actions = nullptr;
    vcl::TAction* actionAdd = nullptr;
    vcl::TAction* actionRemove = nullptr;
    vcl::TAction* actionEdit = nullptr;
    vcl::TAction* actionOpen = nullptr;
    vcl::TAction* actionExport = nullptr;
    TdxBarManager* manager = nullptr;
    TdxRibbonPopupMenu* popupGrid = nullptr;
    TdxRibbon* ribbon = nullptr;

    Plugin* plugin;
    std::vector<DocumentReference> references;
    const std::set<::Guid> originalGuids;
    const bool readOnly;

    void gridDocumentsOnCellData(GridCellData& cell);
    void gridDocumentsOnSelectCell(int row);
    void gridDocumentsDblClick();
    void gridDocumentsCheckboxClick(const GridCellData& cell);
    void gridDocumentsCheckChanged();
    void editDescriptionOnExit();
    void actionAddOnExecute();
    void actionRemoveOnExecute();
    void actionEditOnExecute();
    void actionOpenOnExecute();
    void actionExportOnExecute();

    void refresh();
    // The states of the actions for the selection; `row` stands for the
    // current row while no row is checked (-1: the grid's current row).
    void updateActions(int row = -1);
    // The positions of the selected references, highest first: those of the
    // checked rows, else the current row's.
    std::vector<int> selectedPositions(int row = -1);

private:
    void createComponents();
    void createActions();
    void createMenus();
    void defineGrid();
    void styleRibbon();
    void setTexts();
    HWND ownerWindow();
    void switchInternal(int position);
    void openDocument(const DocumentReference& reference);
    std::wstring freeExportFolder(const std::wstring& chosen);
};
