// The topics window and its settings file: what is read into the window's
// controls at construction and written back at destruction.
#include "gui/window/Gui_topics.h"

#include "controls/Ks_captionpanel.h"
#include "controls/Ks_common_grid.h"
#include "controls/Ks_custom_button.h"
#include "controls/Ks_splitter.h"
#include "platform/dx/Dx_controls.h"
#include "plugin/Plugin.h"

#include <algorithm>

void Tfrm_topics::loadSettings()
{
    settings = loadTopicsSettings(plugin->dataFolder(), *this, kFormName, plugin->hostWindow);
    commentsPane->panel()->setHeight(settings->HorizontalSplitterPos);
    listPane->panel()->setWidth(settings->VerticalSplitterPos);
    limitPaneSizes();

    const CardSwitches cards = settings->cardSwitches();
    listPane->cards().switches = cards;
    if (cards.ShowOnlyImages)
        applyImagesOnlyLayout();

    listPane->restore(settings->searchIn(), settings->SortBy, settings->SortOrder);
    updateQualityButtons();
    // Last: nothing above may leave the dialogs a placement to follow into
    // settings that a throw deletes.
    placeDialogsBy(*settings);
}

void Tfrm_topics::limitPaneSizes()
{
    // A stored size the window cannot lay out (negative, or leaving the main
    // pane too narrow) is cut to what fits; one that fits is kept.
    const SIZE client = clientSize();
    const int widest = std::max(0, static_cast<int>(client.cx) - splitter->Width() - kMainPaneMinWidth);
    KS_Panel* list = listPane->panel();
    list->setWidth(std::clamp(list->Width(), 0, widest));
    const int tallest = std::max(0, static_cast<int>(client.cy) - panelSelectedTopic->Height() - viewsPane->toolbar()->Height() - detailsPane->grid()->Height() -
                                        2 - splitterPicture->Height() - splitterTopic->Height());
    commentsPane->panel()->setHeight(std::clamp(commentsPane->panel()->Height(), 0, tallest));
}

void Tfrm_topics::saveSettings()
{
    if (!settings)
        return;
    settings->HorizontalSplitterPos = commentsPane->panel()->Height();
    const CardSwitches& cards = listPane->cards().switches;
    settings->keepListWidth(listPane->panel()->Width(), cards.ShowOnlyImages);
    settings->setCardSwitches(cards);
    settings->setSearchIn(listPane->searchIn());
    settings->SortBy = listPane->sortedBy();
    settings->SortOrder = listPane->sortDirection();
    saveTopicsSettings(settings, *this, kFormName);
}

void Tfrm_topics::updateQualityButtons()
{
    if (settings)
        ::updateQualityButtons(*settings, *buttonImagesLowQualityExcel, *buttonImagesMediumQualityExcel,
                               *buttonImagesHighQualityExcel);
}
