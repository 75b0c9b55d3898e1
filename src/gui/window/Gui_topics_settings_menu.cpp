// The settings menu's document-wide commands: the value lists, the Excel
// export and the request for the issue server's value lists.
#include "gui/window/Gui_topics.h"

#include "controls/Ks_custom_button.h"
#include "gui/window/Excel_export.h"
#include "gui/dialogs/Gui_edit_lists.h"
#include "gui/window/Modal_step.h"
#include "model/Defaultconfig.h"
#include "plugin/Plugin.h"
#include "platform/dx/Dx_controls.h"

#include <cstdint>

// Each item of the settings menu is paired with a member function in a local table, and one loop
// turns the pairs into OnClick closures. The bar buttons and commentsPane must exist by then,
// since they are dereferenced here.
void Tfrm_topics::bindSettingsMenu()
{
    const struct {
        TdxBarButton* item;
        void (Tfrm_topics::*handler)();
    } items[] = {
        {buttonEditStatusList, &Tfrm_topics::buttonEditStatusListOnClick},
        {buttonEditTypeList, &Tfrm_topics::buttonEditTypeListOnClick},
        {buttonEditStageList, &Tfrm_topics::buttonEditStageListOnClick},
        {buttonEditPriorityList, &Tfrm_topics::buttonEditPriorityListOnClick},
        {buttonEditLabelList, &Tfrm_topics::buttonEditLabelListOnClick},
        {buttonEditBymSnippetTypeList, &Tfrm_topics::buttonEditBymSnippetTypeListClick},
        {buttonImportFromBimCollab, &Tfrm_topics::buttonImportFromBimCollabClick},
        {buttonResetExtensions, &Tfrm_topics::buttonResetExtensionsClick},
    };
    commentsPane->exportButton()->OnClick = [this](vcl::TComponent*) { buttonExportExcelOnClick(); };
    for (const auto& i : items) {
        // Copied out of the table because the closure outlives it: the table is gone when this
        // method returns, so a reference to the entry would dangle at the first click.
        const auto handler = i.handler;
        i.item->OnClick = [this, handler](vcl::TComponent*) { (this->*handler)(); };
    }
}

// The last argument picks the value list, 0 to 5 across these six handlers; it does not follow the
// order of the table above, where the type list comes second and the stage list third.
void Tfrm_topics::buttonEditStatusListOnClick() { editValueList(this, plugin, modalSteps(), 0); }
void Tfrm_topics::buttonEditTypeListOnClick() { editValueList(this, plugin, modalSteps(), 1); }
void Tfrm_topics::buttonEditStageListOnClick() { editValueList(this, plugin, modalSteps(), 2); }
void Tfrm_topics::buttonEditPriorityListOnClick() { editValueList(this, plugin, modalSteps(), 3); }
void Tfrm_topics::buttonEditLabelListOnClick() { editValueList(this, plugin, modalSteps(), 4); }
void Tfrm_topics::buttonEditBymSnippetTypeListClick() { editValueList(this, plugin, modalSteps(), 5); }

void Tfrm_topics::buttonExportExcelOnClick()
{
    // Committed before the export starts, so that text still in an open editor is already in its
    // topic.
    commitPendingEdit();
    // The quality is read now: a change in the menu counts at the next export.
    ExcelExportCommand(*plugin, modalSteps()).run(std::wstring(), static_cast<int>(settings->ExcelImagesExportQuality));
}

void Tfrm_topics::buttonImportFromBimCollabClick() { plugin->sendCommandFile("extensions"); }

void Tfrm_topics::buttonResetExtensionsClick()
{
    plugin->forgetRecentExtensions();
    // Resets seven lists, each index from 0 to 6 once, in this order; the document is marked as
    // modified after the last one.
    for (uint8_t list : {0, 1, 4, 2, 3, 6, 5})
        plugin->defaultConfig().resetList(list);
    plugin->setDataModified(true);
}
