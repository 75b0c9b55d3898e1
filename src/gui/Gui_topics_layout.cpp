// The topics window's components: panes, splitters, grids, tool bars and
// the in-cell editors, laid out at their design sizes.
#include "gui/Gui_topics.h"
#include "gui/Pane_controls.h"

#include "controls/Ks_captionpanel.h"
#include "controls/Ks_combo.h"
#include "controls/Ks_common_grid.h"
#include "controls/Ks_custom_button.h"
#include "controls/Ks_multi_edit.h"
#include "controls/Ks_splitter.h"
#include "platform/vcl/Std_controls.h"
#include "platform/vcl/Std_ctrls.h"

using namespace pane_controls;

// Builds the tree of controls from the outside in: the list pane on the left, a splitter, and the
// main pane with its views, picture, details and comments. createComponents() sets the order,
// because each step uses pointers that an earlier one stored in the window's members. initGrids()
// is a separate step that needs the grid and the panes to exist already. Event handlers for the
// list and the binding of menus to buttons are set up elsewhere, once these controls are there.
void Tfrm_topics::createPanes()
{
    // The design widths add up: 280 for the list, 4 for the splitter and 720 for the main pane
    // make 1004.
    panelTopics = panel(this, this, L"panelTopics", vcl::alLeft, RECT{0, 0, 280, 705});
    splitter = make<KS_splitter>(this, this, L"splitter", vcl::alLeft, RECT{280, 0, 284, 705});
    splitter->MinSize = 350;
    // With AutoSnap on, a VCL splitter dragged below MinSize closes its pane; with it off, the
    // pane stops at that size.
    splitter->AutoSnap = false;
    splitter->setBeveled(true);
    splitter->setBevelType(bvtStripes);
    // newSize and accept are passed on by reference, so splitterCanResize() can change the width
    // or refuse it.
    splitter->OnCanResize = [this](vcl::TSplitter*, int& newSize, bool& accept) { splitterCanResize(newSize, accept); };
    splitter->OnMoved = [this](vcl::TComponent*) { splitterOnMoved(); };
    panelMain = panel(this, this, L"panelMain", vcl::alClient, RECT{284, 0, 1004, 705});
}

void Tfrm_topics::createListPane()
{
    panelTopicsText = panel(this, panelTopics, L"panelTopicsText", vcl::alTop, RECT{0, 0, 280, 19});
    panelSearch = panel(this, panelTopics, L"panelSearch", vcl::alTop, RECT{0, 19, 280, 48});
    // The panel is 29 high, and a border of 2 above and below leaves 25, the height given to the
    // edit field and the clear button.
    panelSearch->setBorderWidth(2);
    panelSearch->setColor(vcl::clWhite);
    editSearch = make<vcl::TCustomEdit>(this, panelSearch, L"editSearch", vcl::alClient, RECT{0, 0, 200, 25});
    buttonClearFilter = button(this, panelSearch, L"buttonClearFilter", vcl::alRight, 0, images, 0);
    // Automatic sizing goes off first, so that it does not undo the fixed 25 by 25 set next.
    buttonClearFilter->setAutoSize(false);
    buttonClearFilter->setBounds(buttonClearFilter->Left(), 0, 25, 25);
    buttonFilter = button(this, panelSearch, L"buttonFilter", vcl::alRight, 1, imagesNormal, 10);
    // The menu this button drops down is attached later, in createPopups().
    buttonFilter->WholeBtnDropDown = true;

    panelTopicButtons = buttonBar(this, panelTopics, L"panelTopicButtons", vcl::alBottom, RECT{0, 600, 280, 633}, 4);
    buttonAddTopic = button(this, panelTopicButtons, L"buttonAddTopic", vcl::alLeft, 0, imagesNormal, 3);
    buttonRemoveTopic = button(this, panelTopicButtons, L"buttonRemoveTopic", vcl::alLeft, 1, imagesNormal, 4);
    buttonViewSettings = button(this, panelTopicButtons, L"buttonViewSettings", vcl::alRight, 0, imagesNormal, 6);
    buttonViewSettings->WholeBtnDropDown = true;
    buttonSort = button(this, panelTopicButtons, L"buttonSort", vcl::alRight, 1, imagesNormal, 9);
    buttonSort->WholeBtnDropDown = true;

    gridTopics = make<KS_common_grid>(this, panelTopics, L"gridTopics", vcl::alClient, RECT{0, 48, 280, 600});
}

void Tfrm_topics::createMainPane()
{
    panelSelectedTopic = panel(this, panelMain, L"panelSelectedTopic", vcl::alTop, RECT{0, 0, 720, 19});
    panelSelectedTopic->ShowCaption = true;
    panelTopicData = panel(this, panelMain, L"panelTopicData", vcl::alClient, RECT{0, 19, 720, 705});
    panelTopicData->Tag = 1;

    // Bottom up: comments, their splitter, details, the picture's splitter,
    // the tool bar; the picture takes what is left.
    commentsPane = std::make_unique<CommentsPane>(*this, commentsHost(), panelTopicData, imagesNormal);
    // The negative top only decides the order: among bottom-aligned controls this one goes above
    // those already placed. The picture's splitter uses -3005 to go above this one and the
    // details.
    splitterTopic = make<KS_splitter>(this, panelTopicData, L"splitterTopic", vcl::alBottom, RECT{0, -1005, 720, -1000});
    splitterTopic->MinSize = 210;
    splitterTopic->AutoSnap = false;
    splitterTopic->setBevelType(bvtStripes);
    detailsPane = std::make_unique<DetailsPane>(*this, detailsHost(), panelTopicData, images);
    splitterPicture =
        make<KS_splitter>(this, panelTopicData, L"splitterPicture", vcl::alBottom, RECT{0, -3005, 720, -3000});
    splitterPicture->setBevelType(bvtStripes);
    viewsPane = std::make_unique<ViewsPane>(*this, viewsHost(), panelTopicData, imagesNormal);
    picturePane = std::make_unique<PicturePane>(this, panelTopicData);

    detailsPane->createEditors();
}

void Tfrm_topics::initGrids()
{
    gridTopics->resetColCount(2);
    // Without a header row, grid row r is filter.topics[r], which topicAt() and selectTopic() rely
    // on.
    gridTopics->setFixedRows(0);
    // A width of -1 hides column 0 in a VCL grid, line included, so the cards are in column 1.
    gridTopics->setColWidths(0, -1);
    gridTopics->setColWidths(1, 277);
    gridTopics->setAlignColNumber(1);
    // A starting value only: updateCardHeight() replaces it whenever the list is refreshed.
    gridTopics->setDefaultRowHeight(70);
    gridTopics->setDefaultDrawing(false);
    gridTopics->setOptions(vcl::goFixedVertLine | vcl::goFixedHorzLine | vcl::goVertLine | vcl::goHorzLine |
                           vcl::goRangeSelect | vcl::goEditing | vcl::goThumbTracking);
    gridTopics->setShowHint(true);
    gridTopics->setUseChecks(false);

    detailsPane->initGrid();

    commentsPane->initGrid();
}

void Tfrm_topics::createComponents()
{
    // The image lists come first because the buttons and panes take pointers to them. The menus
    // come last because createMenus() calls viewsPane and gives the bar manager its images.
    createImageLists();
    createPanes();
    createListPane();
    createMainPane();
    createMenus();
    // The list has the keyboard when the window first shows.
    setActiveControl(gridTopics);
}
