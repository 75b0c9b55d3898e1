// The topics window's captions and hints from the host's text table, by key;
// each pane sets those of its own controls.
#include "gui/window/Gui_topics.h"
#include "gui/window/Menu_building.h"

#include "controls/Ks_captionpanel.h"
#include "controls/Ks_custom_button.h"
#include "platform/dx/Dx_controls.h"

#include <string>

using menu_building::keyStem;

void Tfrm_topics::setCaption() { setText(getText("frm_topics.caption")); }

// Can be run again: it overwrites captions and hints and creates nothing. The panes, menu items
// and separators must exist first.
void Tfrm_topics::setTexts()
{
    setCaption();
    // The stem is the middle of the key: "ExportExcel" reads "button.ExportExcel.caption" here and
    // "button.ExportExcel.hint" below. The joined string is a temporary that lives until getText
    // returns.
    auto caption = [this](const std::string& stem) { return getText(("button." + stem + ".caption").c_str()); };
    auto hint = [this](const std::string& stem) { return getText(("button." + stem + ".hint").c_str()); };
    auto setBar = [&](TdxBarItem* item, const std::string& stem) {
        item->Caption = caption(stem);
        item->Hint = hint(stem);
    };

    listPane->setTexts();
    commentsPane->setTexts();
    viewsPane->setTexts();
    // The button belongs to the comments pane but gets its texts here, after that pane's setTexts,
    // so these are the ones that stay.
    KS_custom_button* exportButton = commentsPane->exportButton();
    exportButton->setCaption(caption("ExportExcel"));
    exportButton->setHint(hint("ExportExcel"));
    commentsPane->settingsButton()->setHint(getText("button.Settings.hint"));
    TdxBarItem* const menuItems[] = {
        buttonImagesQualityExcel, buttonEditTypeList,        buttonEditStatusList,
        buttonEditStageList,      buttonEditPriorityList,    buttonEditLabelList,
        buttonEditBymSnippetTypeList, buttonImportFromBimCollab, buttonResetExtensions,
    };
    // These items take their stem from the component name, so renaming a component changes the key
    // it looks up.
    for (TdxBarItem* item : menuItems)
        setBar(item, keyStem(item->Name));
    // The three quality items name their stem outright, so their keys, such as
    // "button.LowQuality.caption", do not depend on the component names.
    setBar(buttonImagesLowQualityExcel, "LowQuality");
    setBar(buttonImagesMediumQualityExcel, "MediumQuality");
    setBar(buttonImagesHighQualityExcel, "HighQuality");
    separatorEdit->Caption = getText("separator.Edit.caption");
    separatorSettings->Caption = getText("separator.Settings.caption");
    panelSelectedTopic->setCaption(getText("panel.SelectedTopic.caption"));
}
