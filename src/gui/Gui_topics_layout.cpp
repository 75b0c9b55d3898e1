// The topics window's components: panes, splitters, grids, tool bars and
// the in-cell editors, laid out at their design sizes.
#include "gui/Gui_topics.h"

#include "controls/Control_building.h"
#include "controls/Ks_captionpanel.h"
#include "controls/Ks_combo.h"
#include "controls/Ks_common_grid.h"
#include "controls/Ks_custom_button.h"
#include "controls/Ks_multi_edit.h"
#include "controls/Ks_splitter.h"
#include "platform/vcl/Std_controls.h"
#include "platform/vcl/Std_ctrls.h"

namespace {

// Aligned controls of one side stack by their position: a control that comes
// later is given bounds that put it inside those already placed (further
// from the side), so the bounds here order them and give the fixed sizes.
template <class Control>
Control* make(vcl::TComponent* owner, vcl::TWinControl* parent, const wchar_t* name, vcl::TAlign align, RECT bounds)
{
    return makeControl<Control>(owner, parent, name, bounds, align);
}

KS_Panel* panel(vcl::TComponent* owner, vcl::TWinControl* parent, const wchar_t* name, vcl::TAlign align, RECT bounds)
{
    auto* p = make<KS_Panel>(owner, parent, name, align, bounds);
    p->setBevelOuter(vcl::bvNone);
    p->ShowCaption = false;
    return p;
}

// A tool-bar panel: a white strip with a border round its buttons.
KS_Panel* buttonBar(vcl::TComponent* owner, vcl::TWinControl* parent, const wchar_t* name, vcl::TAlign align,
                    RECT bounds, int border)
{
    KS_Panel* p = panel(owner, parent, name, align, bounds);
    p->setBorderWidth(border);
    p->Tag = 1;
    return p;
}

KS_custom_button* button(vcl::TComponent* owner, vcl::TWinControl* parent, const wchar_t* name, vcl::TAlign align,
                         int position, vcl::TImageList* images, int image)
{
    const RECT bounds = align == vcl::alRight ? RECT{-position * 100 - 25, 0, -position * 100, 25}
                                              : RECT{position * 100, 0, position * 100 + 25, 25};
    auto* b = make<KS_custom_button>(owner, parent, name, align, bounds);
    b->setImageList(images);
    b->setImageIndex(image);
    b->setAutoSize(true);
    return b;
}

// A hidden in-cell editor of a grid.
KS_multi_edit* cellEdit(vcl::TComponent* owner, vcl::TWinControl* parent, const wchar_t* name)
{
    auto* edit = make<KS_multi_edit>(owner, parent, name, vcl::alNone, RECT{0, 0, 100, 17});
    edit->setBorderStyle(vcl::bsNone);
    edit->WantReturns = false;
    edit->setVisible(false);
    return edit;
}

KS_combo* cellCombo(vcl::TComponent* owner, vcl::TWinControl* parent, const wchar_t* name)
{
    auto* combo = make<KS_combo>(owner, parent, name, vcl::alNone, RECT{0, 0, 100, 21});
    combo->setStyle(vcl::csDropDownList);
    combo->setVisible(false);
    return combo;
}

} // namespace

void Tfrm_topics::createPanes()
{
    panelTopics = panel(this, this, L"panelTopics", vcl::alLeft, RECT{0, 0, 280, 705});
    splitter = make<KS_splitter>(this, this, L"splitter", vcl::alLeft, RECT{280, 0, 284, 705});
    splitter->MinSize = 350;
    splitter->AutoSnap = false;
    splitter->setBeveled(true);
    splitter->setBevelType(bvtStripes);
    splitter->OnCanResize = [this](vcl::TSplitter*, int& newSize, bool& accept) { splitterCanResize(newSize, accept); };
    splitter->OnMoved = [this](vcl::TComponent*) { splitterOnMoved(); };
    panelMain = panel(this, this, L"panelMain", vcl::alClient, RECT{284, 0, 1004, 705});
}

void Tfrm_topics::createListPane()
{
    panelTopicsText = panel(this, panelTopics, L"panelTopicsText", vcl::alTop, RECT{0, 0, 280, 19});
    panelSearch = panel(this, panelTopics, L"panelSearch", vcl::alTop, RECT{0, 19, 280, 48});
    panelSearch->setBorderWidth(2);
    panelSearch->setColor(vcl::clWhite);
    editSearch = make<vcl::TCustomEdit>(this, panelSearch, L"editSearch", vcl::alClient, RECT{0, 0, 200, 25});
    buttonClearFilter = button(this, panelSearch, L"buttonClearFilter", vcl::alRight, 0, images, 0);
    buttonClearFilter->setAutoSize(false);
    buttonClearFilter->setBounds(buttonClearFilter->Left(), 0, 25, 25);
    buttonFilter = button(this, panelSearch, L"buttonFilter", vcl::alRight, 1, imagesNormal, 10);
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
    panelComments = panel(this, panelTopicData, L"panelComments", vcl::alBottom, RECT{0, 0, 720, 190});
    panelComments->Tag = 1;
    splitterTopic = make<KS_splitter>(this, panelTopicData, L"splitterTopic", vcl::alBottom, RECT{0, -1005, 720, -1000});
    splitterTopic->MinSize = 210;
    splitterTopic->AutoSnap = false;
    splitterTopic->setBevelType(bvtStripes);
    gridInfo = make<KS_common_grid>(this, panelTopicData, L"gridInfo", vcl::alBottom, RECT{0, -2200, 720, -2000});
    gridInfo->setAlignWithMargins(true);
    gridInfo->setMargins(vcl::TMargins{1, 1, 1, 1});
    splitterPicture =
        make<KS_splitter>(this, panelTopicData, L"splitterPicture", vcl::alBottom, RECT{0, -3005, 720, -3000});
    splitterPicture->setBevelType(bvtStripes);
    panelToolbar = buttonBar(this, panelTopicData, L"panelToolbar", vcl::alBottom, RECT{0, -4033, 720, -4000}, 4);
    panelToolbar->setColor(vcl::clWhite);
    panelTopicView = panel(this, panelTopicData, L"panelTopicView", vcl::alClient, RECT{0, 0, 720, 200});
    panelTopicView->setAlignWithMargins(true);
    panelTopicView->setMargins(vcl::TMargins{1, 0, 1, 0});
    panelTopicView->Tag = 1;
    shapeLine = make<vcl::TPanel>(this, panelTopicView, L"shapeLine", vcl::alBottom, RECT{0, 199, 718, 200});
    shapeLine->setBevelOuter(vcl::bvNone);
    shapeLine->ShowCaption = false;
    shapeLine->setColor(vcl::clSilver);

    buttonGotoView = button(this, panelToolbar, L"buttonGotoView", vcl::alLeft, 0, imagesNormal, 0);
    buttonReplaceView = button(this, panelToolbar, L"buttonReplaceView", vcl::alLeft, 1, imagesNormal, 1);
    buttonTooltip = button(this, panelToolbar, L"buttonTooltip", vcl::alLeft, 2, imagesNormal, 8);
    buttonTooltip->WholeBtnDropDown = true;
    buttonTooltip->setAlignWithMargins(true);
    buttonTooltip->setMargins(vcl::TMargins{0, 0, 15, 0});
    buttonEditSnapshot = button(this, panelToolbar, L"buttonEditSnapshot", vcl::alLeft, 3, imagesNormal, 5);
    bimcollabView = make<vcl::TCheckBox>(this, panelToolbar, L"bimcollabView", vcl::alLeft, RECT{400, 0, 530, 25});
    bimcollabView->setAlignWithMargins(true);
    bimcollabView->setMargins(vcl::TMargins{5, 0, 0, 0});

    comboType = cellCombo(this, panelTopicData, L"comboType");
    comboStage = cellCombo(this, panelTopicData, L"comboStage");
    comboPriority = cellCombo(this, panelTopicData, L"comboPriority");
    comboSnippetType = cellCombo(this, panelTopicData, L"comboSnippetType");
    editAssignedTo = cellEdit(this, panelTopicData, L"editAssignedTo");

    panelCommentsText = panel(this, panelComments, L"panelCommentsText", vcl::alTop, RECT{0, 0, 720, 19});
    panelCommentsButtons =
        buttonBar(this, panelComments, L"panelCommentsButtons", vcl::alBottom, RECT{0, 157, 720, 190}, 4);
    buttonAddComment = button(this, panelCommentsButtons, L"buttonAddComment", vcl::alLeft, 0, imagesNormal, 3);
    buttonRemoveComment = button(this, panelCommentsButtons, L"buttonRemoveComment", vcl::alLeft, 1, imagesNormal, 4);
    buttonShowDocuments = button(this, panelCommentsButtons, L"buttonShowDocuments", vcl::alLeft, 2, imagesNormal, 12);
    buttonSettings = button(this, panelCommentsButtons, L"buttonSettings", vcl::alRight, 0, imagesNormal, 5);
    buttonSettings->WholeBtnDropDown = true;
    buttonExportExcel = button(this, panelCommentsButtons, L"buttonExportExcel", vcl::alRight, 1, imagesNormal, 13);
    gridComments = make<KS_common_grid>(this, panelComments, L"gridComments", vcl::alClient, RECT{0, 19, 720, 157});
    editComment = cellEdit(this, panelComments, L"editComment");

    editTitle = cellEdit(this, this, L"editTitle");
    editDescription = cellEdit(this, this, L"editDescription");
    editBimsnippetReference = cellEdit(this, this, L"editBimsnippetReference");
    comboStatus = cellCombo(this, this, L"comboStatus");
}

void Tfrm_topics::initGrids()
{
    gridTopics->resetColCount(2);
    gridTopics->setFixedRows(0);
    gridTopics->setColWidths(0, -1);
    gridTopics->setColWidths(1, 277);
    gridTopics->setAlignColNumber(1);
    gridTopics->setDefaultRowHeight(70);
    gridTopics->setDefaultDrawing(false);
    gridTopics->setOptions(vcl::goFixedVertLine | vcl::goFixedHorzLine | vcl::goVertLine | vcl::goHorzLine |
                           vcl::goRangeSelect | vcl::goEditing | vcl::goThumbTracking);
    gridTopics->setShowHint(true);
    gridTopics->setUseChecks(false);

    gridInfo->setDefaultColWidth(40);
    initInfoGrid();

    gridComments->resetColCount(3);
    gridComments->setFixedRows(0);
    gridComments->setColWidths(0, -1);
    gridComments->setColWidths(1, 653);
    gridComments->setColWidths(2, 64);
    gridComments->setAlignColNumber(1);
    gridComments->setDefaultRowHeight(15);
    gridComments->setDefaultDrawing(false);
    gridComments->setOptions(vcl::goFixedVertLine | vcl::goFixedHorzLine | vcl::goVertLine | vcl::goHorzLine |
                             vcl::goRangeSelect | vcl::goEditing);
    initCommentsGrid();
}

void Tfrm_topics::createComponents()
{
    createImageLists();
    createPanes();
    createListPane();
    createMainPane();
    createMenus();
    // The list has the keyboard when the window first shows.
    setActiveControl(gridTopics);
}
