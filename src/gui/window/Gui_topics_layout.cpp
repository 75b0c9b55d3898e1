// The topics window's components: panes, splitters, grids, tool bars and
// the in-cell editors, laid out at their design sizes.
#include "gui/window/Gui_topics.h"
#include "gui/window/Pane_controls.h"

#include "controls/Ks_captionpanel.h"
#include "controls/Ks_combo.h"
#include "controls/Ks_common_grid.h"
#include "controls/Ks_custom_button.h"
#include "controls/Ks_multi_edit.h"
#include "controls/Ks_splitter.h"
#include "platform/vcl/Std_controls.h"
#include "platform/vcl/Std_ctrls.h"

using namespace pane_controls;

// Builds the window's left-to-right split. The design rectangles adjoin: the splitter covers 280
// to 284 and the main pane starts at 284, 720 pixels wide, the width its children are laid out
// with.
void Tfrm_topics::createPanes()
{
    listPane = std::make_unique<ListPane>(*this, listHost(), images, imagesNormal);
    splitter = make<KS_splitter>(this, this, L"splitter", vcl::alLeft, RECT{280, 0, 284, 705});
    splitter->MinSize = 350;
    // Without snapping, a drag past the minimum stops there instead of collapsing the pane.
    splitter->AutoSnap = false;
    splitter->setBeveled(true);
    splitter->setBevelType(bvtStripes);
    // Size and verdict are passed by reference, so splitterCanResize can correct or refuse a drag
    // before it takes effect.
    splitter->OnCanResize = [this](vcl::TSplitter*, int& newSize, bool& accept) { splitterCanResize(newSize, accept); };
    splitter->OnMoved = [this](vcl::TComponent*) { splitterOnMoved(); };
    panelMain = panel(this, this, L"panelMain", vcl::alClient, RECT{284, 0, 1004, 705});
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
    // The negative tops only set the stacking order; alignment gives the real position. Of two
    // bottom-aligned siblings the one with the greater bottom edge lies lower, so -1000 here
    // against -3000 for splitterPicture keeps this splitter beneath the other.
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

// Needs createPanes and createMainPane to have run, since the three pane pointers are null until
// then.
void Tfrm_topics::initGrids()
{
    listPane->initGrid();

    detailsPane->initGrid();

    commentsPane->initGrid();
}

// The order matters: the panes are handed the image list pointers, the main pane is built inside
// the panelMain that createPanes makes, and the menus ask the list and views panes for their
// items. Moving a step up would pass on or use a null pointer.
void Tfrm_topics::createComponents()
{
    createImageLists();
    createPanes();
    createMainPane();
    createMenus();
    // The list has the keyboard when the window first shows.
    setActiveControl(listPane->grid());
}
