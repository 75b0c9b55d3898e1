// The topics window and its settings file: what is read into the window's
// controls at construction and written back at destruction.
#include "gui/Gui_topics.h"

#include "controls/Ks_captionpanel.h"
#include "controls/Ks_common_grid.h"
#include "controls/Ks_custom_button.h"
#include "controls/Ks_splitter.h"
#include "gui/Topic_card_painter.h"
#include "platform/dx/Dx_controls.h"
#include "plugin/Plugin.h"

#include <algorithm>

// Stored sizes go into the controls first and are then cut by limitPaneSizes, which reads them
// back from there. The search fields must be in the filter before updateSearchInButtons runs,
// since the buttons are set from it. The sort is only remembered here: this method neither sorts
// the topics nor updates the sort buttons.
void Tfrm_topics::loadSettings()
{
    settings = loadTopicsSettings(plugin->dataFolder(), *this, kFormName, plugin->hostWindow);
    commentsPane->panel()->setHeight(settings->HorizontalSplitterPos);
    panelTopics->setWidth(settings->VerticalSplitterPos);
    limitPaneSizes();

    const CardSwitches cards = settings->cardSwitches();
    TopicPainter::ShowOnlyImages = cards.ShowOnlyImages;
    TopicPainter::ShowDescription = cards.ShowDescription;
    TopicPainter::ShowAuthor = cards.ShowAuthor;
    TopicPainter::ShowDate = cards.ShowDate;
    TopicPainter::ShowStatus = cards.ShowStatus;
    TopicPainter::ShowType = cards.ShowType;
    TopicPainter::ShowStage = cards.ShowStage;
    TopicPainter::ShowPriority = cards.ShowPriority;
    TopicPainter::ShowLabels = cards.ShowLabels;
    // Applied only when the switch is on, unlike buttonShowOnClick, which also calls it after
    // switching off.
    if (cards.ShowOnlyImages)
        applyImagesOnlyLayout();

    filter.searchIn = settings->searchIn();
    sortColumn = static_cast<int>(settings->SortBy);
    sortOrder = static_cast<int>(settings->SortOrder);
    updateSearchInButtons();
    updateQualityButtons();
}

void Tfrm_topics::limitPaneSizes()
{
    // A stored size the window cannot lay out (negative, or leaving the main
    // pane too narrow) is cut to what fits; one that fits is kept.
    const SIZE client = clientSize();
    // If the client were 1000 wide, the splitter 5 and the minimum 300, the widest list would be
    // 695: a stored 900 becomes 695 and -20 becomes 0. The outer max matters in a tiny window,
    // because std::clamp is undefined when its upper bound is below its lower one.
    const int widest = std::max(0, static_cast<int>(client.cx) - splitter->Width() - kMainPaneMinWidth);
    panelTopics->setWidth(std::clamp(panelTopics->Width(), 0, widest));
    // What remains of the client height after the header, toolbar, details grid, both splitters
    // and 2 pixels. The heights are read now, so those controls must already have theirs.
    const int tallest = std::max(0, static_cast<int>(client.cy) - panelSelectedTopic->Height() - viewsPane->toolbar()->Height() - detailsPane->grid()->Height() -
                                        2 - splitterPicture->Height() - splitterTopic->Height());
    commentsPane->panel()->setHeight(std::clamp(commentsPane->panel()->Height(), 0, tallest));
}

// Null settings mean that nothing was loaded, so nothing is written. The other values are taken
// from the live controls, the painter's switches and the filter, the same places loadSettings
// fills.
void Tfrm_topics::saveSettings()
{
    if (!settings)
        return;
    settings->HorizontalSplitterPos = commentsPane->panel()->Height();
    settings->keepListWidth(panelTopics->Width(), TopicPainter::ShowOnlyImages);
    // The switches are passed by position and share one type, so two swapped entries would compile
    // and be stored under each other's name.
    settings->setCardSwitches(CardSwitches{TopicPainter::ShowOnlyImages, TopicPainter::ShowDescription,
                                           TopicPainter::ShowAuthor, TopicPainter::ShowDate, TopicPainter::ShowStatus,
                                           TopicPainter::ShowType, TopicPainter::ShowStage,
                                           TopicPainter::ShowPriority, TopicPainter::ShowLabels});
    settings->setSearchIn(filter.searchIn);
    settings->SortBy = static_cast<SortColumn>(sortColumn);
    settings->SortOrder = static_cast<SortType>(sortOrder);
    saveTopicsSettings(settings, *this, kFormName);
}

// The leading :: is needed: inside the class the plain name finds this method, which takes no
// arguments, and hides the free function.
void Tfrm_topics::updateQualityButtons()
{
    if (settings)
        ::updateQualityButtons(*settings, *buttonImagesLowQualityExcel, *buttonImagesMediumQualityExcel,
                               *buttonImagesHighQualityExcel);
}

// The table follows the order of SearchFields: 0 is the title, 5 the creation date, 16 the related
// topics. The index is not checked and must be below 17.
TdxBarButton* Tfrm_topics::searchInButton(size_t field) const
{
    TdxBarButton* const buttons[] = {
        buttonFilterTitle,          buttonFilterDescription,   buttonFilterType,
        buttonFilterAuthor,         buttonFilterStatus,        buttonFilterCreationDate,
        buttonFilterPriority,       buttonFilterStage,         buttonFilterLabels,
        buttonFilterAssignedTo,     buttonFilterDueDate,       buttonFilterModifiedAuthor,
        buttonFilterModifiedDate,   buttonFilterBimSnippetReference, buttonFilterBimSnippetType,
        buttonFilterDocumentReferences, buttonFilterRelatedTopics,
    };
    // Guards the count only: a field added without a button does not compile, but two buttons in
    // the wrong order would go unnoticed.
    static_assert(std::size(buttons) == std::tuple_size_v<SearchFields>);
    return buttons[field];
}

// Carries the filter's fields to the buttons, the reverse of readSearchInButtons. The select-all
// button is down only while the filter searches everywhere, so releasing one field releases it
// too.
void Tfrm_topics::updateSearchInButtons()
{
    for (size_t i = 0; i < filter.searchIn.size(); ++i)
        searchInButton(i)->setDown(filter.searchIn[i]);
    const bool all = filter.searchesEverywhere();
    // Image 10 stands for a search in all fields, 11 for a narrowed one.
    buttonFilter->setImageIndex(all ? 10 : 11);
    buttonFilterSelectAll->setDown(all);
}

// Shows sortColumn and sortOrder on the menu and must run after either changes. Column 6 with
// order 2 puts image 7 on the date button and presses it; the other columns get no image and are
// released.
void Tfrm_topics::updateSortButtons()
{
    buttonNoSort->setDown(sortColumn == 0);
    TdxBarButton* const buttons[] = {
        buttonSortTitle,          buttonSortDescription,   buttonSortType,
        buttonSortAuthor,         buttonSortStatus,        buttonSortDate,
        buttonSortPriority,       buttonSortStage,         buttonSortLabels,
        buttonSortAssignedTo,     buttonSortDueDate,       buttonSortModifiedAuthor,
        buttonSortModifiedDate,   buttonSortBimSnippetReference, buttonSortBimSnippetType,
        buttonSortDocumentReferences, buttonSortRelatedTopics,
    };
    for (size_t i = 0; i < std::size(buttons); ++i) {
        // The table leaves out buttonNoSort, which is column 0, so index 0 is column 1.
        const int column = static_cast<int>(i) + 1;
        int image = -1;
        // An order other than 1 or 2 gives -1, which leaves even the chosen column without an
        // image and released.
        if (column == sortColumn)
            image = sortOrder == 1 ? 8 : sortOrder == 2 ? 7 : -1;
        buttons[i]->ImageIndex = image;
        buttons[i]->setDown(image != -1);
    }
}
