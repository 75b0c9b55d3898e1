// The topics window's captions and hints from the host's text table, by key.
#include "gui/Gui_topics.h"

#include "controls/Ks_captionpanel.h"
#include "controls/Ks_custom_button.h"
#include "gui/Topic_card_painter.h"
#include "platform/dx/Dx_controls.h"
#include "platform/vcl/Std_ctrls.h"

#include <string>

namespace {

// The name of a control without its leading "button".
std::string keyStem(const std::wstring& name)
{
    // Each wide character is narrowed to one char, so only plain ASCII names come through
    // unchanged, as the text keys need.
    std::string stem(name.begin(), name.end());
    const std::string prefix = "button";
    // "buttonSortTitle" gives "SortTitle". A name without the prefix, or shorter than it, is
    // returned whole; the comparison is case-sensitive.
    return stem.compare(0, prefix.size(), prefix) == 0 ? stem.substr(prefix.size()) : stem;
}

} // namespace

void Tfrm_topics::setCaption() { setText(getText("frm_topics.caption")); }

// Texts are found in two ways: by a key made from the control's Name, or by a stem written out
// here. For the first way the Name is part of the key, so renaming such a control also needs a new
// entry in the text table. The controls, those of the panes included, must exist and have their
// names before this runs, as none is checked for null.
void Tfrm_topics::setTexts()
{
    setCaption();
    // The joined key is a temporary that lives until getText returns, so its c_str() is valid for
    // the call.
    auto caption = [this](const std::string& stem) { return getText(("button." + stem + ".caption").c_str()); };
    auto hint = [this](const std::string& stem) { return getText(("button." + stem + ".hint").c_str()); };
    // Bar items take their texts through plain members and window controls through setters, hence
    // two helpers for the same pair of keys.
    auto setBar = [&](TdxBarItem* item, const std::string& stem) {
        item->Caption = caption(stem);
        item->Hint = hint(stem);
    };
    auto setButton = [&](vcl::TControl* control, const std::string& stem) {
        control->setCaption(caption(stem));
        control->setHint(hint(stem));
    };

    // A button named buttonAddTopic reads "button.AddTopic.caption" and "button.AddTopic.hint".
    for (KS_custom_button* b : {buttonAddTopic, buttonRemoveTopic, commentsPane->addButton(), commentsPane->removeButton()})
        setButton(b, keyStem(b->Name));
    // The declared element type turns the various button pointers into the base pointer that
    // setBar takes.
    TdxBarItem* const shows[] = {
        buttonShowOnlyImages,         buttonShowDescription,        buttonShowType,
        buttonShowAuthor,             buttonShowStatus,             buttonShowDate,
        buttonShowPriority,           buttonShowStage,              buttonShowLabels,
        buttonShowAssignedTo,         buttonShowDueDate,            buttonShowModifiedAuthor,
        buttonShowModifiedDate,       buttonShowBimSnippetReference, buttonShowBimSnippetType,
        buttonShowReferencedDocument, buttonShowRelatedTopic,
    };
    for (TdxBarItem* item : shows)
        setBar(item, keyStem(item->Name));
    // With the stem written out, the key does not depend on the control's Name.
    setButton(commentsPane->exportButton(), "ExportExcel");
    // The casts give the braced list a single element type; a range-for cannot deduce one from
    // differing pointer types.
    for (TdxBarItem* item : {static_cast<TdxBarItem*>(buttonImagesQualityExcel),
                             static_cast<TdxBarItem*>(buttonHideClosed)})
        setBar(item, keyStem(item->Name));
    setButton(viewsPane->replaceViewButton(), "ReplaceView");
    setButton(viewsPane->tooltipButton(), "Tooltip");
    // Items of the views pane stand among the window's own, since the key depends only on the Name
    // and not on the owner. The order has no effect on the texts.
    TdxBarItem* const menuItems[] = {
        viewsPane->setPositionItem(),
        viewsPane->bottomItem(),
        viewsPane->removeTooltipItem(),
        buttonFilterSelectAll,
        buttonFilterTitle,
        buttonFilterDescription,
        buttonFilterType,
        buttonFilterAuthor,
        buttonFilterStatus,
        buttonFilterCreationDate,
        buttonFilterPriority,
        buttonFilterStage,
        buttonFilterLabels,
        buttonFilterAssignedTo,
        buttonFilterDueDate,
        buttonFilterModifiedAuthor,
        buttonFilterModifiedDate,
        buttonFilterBimSnippetReference,
        buttonFilterBimSnippetType,
        buttonFilterDocumentReferences,
        buttonFilterRelatedTopics,
        buttonNoSort,
        buttonSortTitle,
        buttonSortDescription,
        buttonSortType,
        buttonSortAuthor,
        buttonSortStatus,
        buttonSortDate,
        buttonSortPriority,
        buttonSortStage,
        buttonSortLabels,
        buttonSortAssignedTo,
        buttonSortDueDate,
        buttonSortModifiedAuthor,
        buttonSortModifiedDate,
        buttonSortBimSnippetReference,
        buttonSortBimSnippetType,
        buttonSortDocumentReferences,
        buttonSortRelatedTopics,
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

    // The pane's button and its menu item share a stem, so one table entry serves both and their
    // wording cannot drift apart. ReplaceView and Tooltip are shared in the same way with the
    // buttons set further up.
    setButton(viewsPane->gotoViewButton(), "GoToView");
    setBar(viewsPane->menuGotoViewItem(), "GoToView");
    setBar(viewsPane->menuReplaceViewItem(), "ReplaceView");
    setBar(buttonMenuRemoveTopic, "RemoveTopic");
    setBar(viewsPane->menuTooltipItem(), "Tooltip");
    setButton(commentsPane->documentsButton(), "Documents");
    setButton(viewsPane->siblingViewBox(), "BimcollabView");
    setBar(viewsPane->customTextItem(), "CustomText");
    // The stems differ from the member names, so keyStem is not used for these three.
    setBar(buttonImagesLowQualityExcel, "LowQuality");
    setBar(buttonImagesMediumQualityExcel, "MediumQuality");
    setBar(buttonImagesHighQualityExcel, "HighQuality");
    // From here on only one text is set for each control: hints for these buttons, captions for
    // the separators and the panel. The text not set here is left as it was.
    buttonFilter->setHint(getText("button.Filter.hint"));
    buttonClearFilter->setHint(getText("button.ClearFilter.hint"));
    buttonSort->setHint(getText("button.SortSettings.hint"));
    buttonViewSettings->setHint(getText("button.ViewSettings.hint"));
    commentsPane->settingsButton()->setHint(getText("button.Settings.hint"));
    separatorShow->Caption = getText("separator.Show.caption");
    separatorSearchIn->Caption = getText("separator.SearchIn.caption");
    separatorSortBy->Caption = getText("separator.SortBy.caption");
    separatorEdit->Caption = getText("separator.Edit.caption");
    separatorSettings->Caption = getText("separator.Settings.caption");
    panelSelectedTopic->setCaption(getText("panel.SelectedTopic.caption"));
    // A static of the painter, so it holds for every card list and is seen at the next repaint.
    TopicPainter::noTopicsText = getText("text.NoTopics");
}
