// The pages "document-references" and "adding-link": the dialog that lists a
// topic's documents (a link and two internal documents, one of them checked)
// and the dialog that edits one of them, as the plugin makes them.
#include "Gallery.h"
#include "Gallery_plugin.h"

#include "controls/Control_building.h"
#include "controls/Ks_tree_grid.h"
#include "framework/Plugin_base.h"
#include "gui/dialogs/Gui_adding_link.h"
#include "gui/dialogs/Gui_document_reference.h"
#include "plugin/Plugin.h"

#include <set>
#include <string>
#include <vector>

namespace {

using gallery::pagePlugin;

// The documents outlive the pages' forms, which point at them.
std::vector<DocumentReference>& documents()
{
    static std::vector<DocumentReference> list{
        DocumentReference(L"Requirements of the client", L"https://example.com/requirements.pdf", true, L""),
        DocumentReference(L"Floor plan, ground floor", L"C:\\Projects\\House\\plan-00.pdf", false,
                          L"Documents\\plan-00.pdf"),
        DocumentReference(L"Fire safety report", L"C:\\Projects\\House\\fire.docx", false,
                          L"Documents\\Reports\\fire.docx"),
    };
    return list;
}

const std::set<::Guid>& documentGuids()
{
    static const std::set<::Guid> guids = [] {
        std::set<::Guid> all;
        for (const DocumentReference& r : documents())
            all.insert(r.Guid);
        return all;
    }();
    return guids;
}

vcl::TForm* makeReferencesDialog()
{
    return vcl::create<TEditDocumentReference>(nullptr, false, documents(), &pagePlugin());
}

void buildReferencesDialog(vcl::TForm& form)
{
    auto& dialog = static_cast<TEditDocumentReference&>(form);
    dialog.setText(dialog.getText("document_reference"));
    setDialogClientSize(dialog, 801, 264);
    dialog.gridDocuments->setRow(2);
    dialog.gridDocuments->SetCheckAdd(3);
    dialog.updateActions();
}

vcl::TForm* makeAddingLinkDialog()
{
    return vcl::create<TFormAddingLink>(nullptr, 1, true, documentGuids(), documents(), &pagePlugin());
}

void buildAddingLinkDialog(vcl::TForm& form)
{
    auto& dialog = static_cast<TFormAddingLink&>(form);
    dialog.setText(dialog.getText("action.editDocumentReference.hint"));
    setDialogClientSize(dialog, 402, 238);
    dialog.loadReference(documents()[1]);
}

gallery::PageRegistration referencesPage("document-references", &buildReferencesDialog, &makeReferencesDialog);
gallery::PageRegistration addingLinkPage("adding-link", &buildAddingLinkDialog, &makeAddingLinkDialog);

} // namespace
