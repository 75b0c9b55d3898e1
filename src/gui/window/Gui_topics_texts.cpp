// The topics window's captions and hints from the host's text table, by key.
#include "gui/window/Gui_topics.h"
#include "gui/window/Menu_building.h"

#include "controls/Ks_captionpanel.h"
#include "controls/Ks_custom_button.h"
#include "gui/painters/Topic_card_painter.h"
#include "platform/dx/Dx_controls.h"
#include "platform/vcl/Std_ctrls.h"

#include <string>

using menu_building::keyStem;

void Tfrm_topics::setCaption() { setText(getText("frm_topics.caption")); }

void Tfrm_topics::setTexts()
{
    setCaption();
    auto caption = [this](const std::string& stem) { return getText(("button." + stem + ".caption").c_str()); };
    auto hint = [this](const std::string& stem) { return getText(("button." + stem + ".hint").c_str()); };
    auto setBar = [&](TdxBarItem* item, const std::string& stem) {
        item->Caption = caption(stem);
        item->Hint = hint(stem);
    };
    auto setButton = [&](vcl::TControl* control, const std::string& stem) {
        control->setCaption(caption(stem));
        control->setHint(hint(stem));
    };

    listPane->setTexts();
    for (KS_custom_button* b : {commentsPane->addButton(), commentsPane->removeButton()})
        setButton(b, keyStem(b->Name));
    setButton(commentsPane->exportButton(), "ExportExcel");
    setBar(buttonImagesQualityExcel, keyStem(buttonImagesQualityExcel->Name));
    setButton(viewsPane->replaceViewButton(), "ReplaceView");
    setButton(viewsPane->tooltipButton(), "Tooltip");
    TdxBarItem* const menuItems[] = {
        viewsPane->setPositionItem(),
        viewsPane->bottomItem(),
        viewsPane->removeTooltipItem(),
        buttonEditTypeList,
        buttonEditStatusList,
        buttonEditStageList,
        buttonEditPriorityList,
        buttonEditLabelList,
        buttonEditBymSnippetTypeList,
        buttonImportFromBimCollab,
        buttonResetExtensions,
        viewsPane->showAllTooltipsItem(),
        viewsPane->hideAllTooltipsItem(),
    };
    for (TdxBarItem* item : menuItems)
        setBar(item, keyStem(item->Name));
    setButton(viewsPane->editSnapshotButton(), "EditSnapshot");

    setButton(viewsPane->gotoViewButton(), "GoToView");
    setBar(viewsPane->menuGotoViewItem(), "GoToView");
    setBar(viewsPane->menuReplaceViewItem(), "ReplaceView");
    setBar(viewsPane->menuTooltipItem(), "Tooltip");
    setButton(commentsPane->documentsButton(), "Documents");
    setButton(viewsPane->siblingViewBox(), "BimcollabView");
    setBar(viewsPane->customTextItem(), "CustomText");
    setBar(buttonImagesLowQualityExcel, "LowQuality");
    setBar(buttonImagesMediumQualityExcel, "MediumQuality");
    setBar(buttonImagesHighQualityExcel, "HighQuality");
    commentsPane->settingsButton()->setHint(getText("button.Settings.hint"));
    separatorEdit->Caption = getText("separator.Edit.caption");
    separatorSettings->Caption = getText("separator.Settings.caption");
    panelSelectedTopic->setCaption(getText("panel.SelectedTopic.caption"));
    TopicPainter::noTopicsText = getText("text.NoTopics");
}
