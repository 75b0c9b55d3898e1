// The topics window: the list of topics on the left, the selected topic's
// picture, details and comments on the right, beside the host's 3-D view.
// One instance per plugin load (_frm_topics), made on first use, hidden when
// closed and deleted when the plugin is unloaded.
#pragma once

#include "controls/Grid_cell_data.h"
#include "framework/Vcl_window.h"
#include "gui/Card_pictures.h"
#include "gui/Comments_pane.h"
#include "gui/Details_pane.h"
#include "gui/Edit_target.h"
#include "gui/Filter.h"
#include "gui/Picture_pane.h"
#include "gui/Views_pane.h"
#include "gui/Settings.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class Plugin;
class Topic;
class Comment;
struct GridCellData;
struct GridEditorCell;
class KS_Panel;
class KS_custom_button;
class KS_splitter;
class KS_common_grid;
class KS_combo;
class KS_multi_edit;
class TFormCheckboxes;
class TdxBarManager;
class TdxBarButton;
class TdxBarSubItem;
class TdxBarSeparator;
class TdxBarEdit;
class TdxRibbon;
class TdxRibbonPopupMenu;

struct GridCellData;
namespace png {
class PngImage;
}

namespace vcl {
class MemoryStream;
class TCanvas;
class TCheckBox;
class TCustomEdit;
class TImageList;
class TPanel;
class TSplitter;
} // namespace vcl

// The main pane never gets narrower than this by resizing the window or
// moving the list splitter.
constexpr int kMainPaneMinWidth = 480;
// The list pane's width in picture-only mode.
constexpr int kImagesOnlyListWidth = 157;

// The window rectangle a WM_SIZING drag may have: a rectangle narrower than
// `minWidth` is widened, moving the dragged edge (left for the left edges,
// else right).
RECT limitSizing(RECT proposed, WPARAM edge, int minWidth);
// Whether the list splitter may give the list pane `newSize` pixels.
bool listSplitterAccepts(int clientWidth, int splitterWidth, int newSize);

class Tfrm_topics : public vcl::Window {
public:
    explicit Tfrm_topics(Plugin* plugin);
    ~Tfrm_topics() override;

    // ---- The panes
    PicturePane& picture() { return *picturePane; }
    CommentsPane& comments() { return *commentsPane; }
    DetailsPane& details() { return *detailsPane; }
    ViewsPane& views() { return *viewsPane; }

    // ---- Components: the list pane
    KS_Panel* panelTopics = nullptr;
    KS_Panel* panelTopicsText = nullptr;
    KS_Panel* panelSearch = nullptr;
    vcl::TCustomEdit* editSearch = nullptr;
    KS_custom_button* buttonFilter = nullptr;
    KS_custom_button* buttonClearFilter = nullptr;
    KS_common_grid* gridTopics = nullptr;
    KS_Panel* panelTopicButtons = nullptr;
    KS_custom_button* buttonAddTopic = nullptr;
    KS_custom_button* buttonRemoveTopic = nullptr;
    KS_custom_button* buttonSort = nullptr;
    KS_custom_button* buttonViewSettings = nullptr;
    KS_splitter* splitter = nullptr;

    // ---- The main pane
    KS_Panel* panelMain = nullptr;
    KS_Panel* panelSelectedTopic = nullptr;
    KS_Panel* panelTopicData = nullptr;
    KS_splitter* splitterPicture = nullptr;
    KS_splitter* splitterTopic = nullptr;

    // ---- Non-visual components
    vcl::TImageList* images = nullptr;       // 16 × 16
    vcl::TImageList* imagesNormal = nullptr; // 20 × 20
    vcl::TImageList* imagesLarge = nullptr;  // 32 × 32
    TdxBarManager* manager = nullptr;

    TdxRibbonPopupMenu* popupViewSettings = nullptr;
    TdxBarSeparator* separatorShow = nullptr;
    TdxBarButton* buttonShowOnlyImages = nullptr;
    TdxBarButton* buttonShowDescription = nullptr;
    TdxBarButton* buttonShowType = nullptr;
    TdxBarButton* buttonShowAuthor = nullptr;
    TdxBarButton* buttonShowStatus = nullptr;
    TdxBarButton* buttonShowDate = nullptr;
    TdxBarButton* buttonShowPriority = nullptr;
    TdxBarButton* buttonShowStage = nullptr;
    TdxBarButton* buttonShowLabels = nullptr;
    TdxBarButton* buttonHideClosed = nullptr;
    // Made with the others, linked into no menu.
    TdxBarButton* buttonShowModifiedAuthor = nullptr;
    TdxBarButton* buttonShowAssignedTo = nullptr;
    TdxBarButton* buttonShowReferencedDocument = nullptr;
    TdxBarButton* buttonShowRelatedTopic = nullptr;
    TdxBarButton* buttonShowBimSnippetType = nullptr;
    TdxBarButton* buttonShowBimSnippetReference = nullptr;
    TdxBarButton* buttonShowModifiedDate = nullptr;
    TdxBarButton* buttonShowDueDate = nullptr;

    TdxRibbonPopupMenu* popupSort = nullptr;
    TdxBarSeparator* separatorSortBy = nullptr;
    TdxBarButton* buttonNoSort = nullptr;
    TdxBarButton* buttonSortTitle = nullptr;
    TdxBarButton* buttonSortDescription = nullptr;
    TdxBarButton* buttonSortType = nullptr;
    TdxBarButton* buttonSortAuthor = nullptr;
    TdxBarButton* buttonSortStatus = nullptr;
    TdxBarButton* buttonSortDate = nullptr;
    TdxBarButton* buttonSortPriority = nullptr;
    TdxBarButton* buttonSortStage = nullptr;
    TdxBarButton* buttonSortLabels = nullptr;
    TdxBarButton* buttonSortAssignedTo = nullptr;
    TdxBarButton* buttonSortDueDate = nullptr;
    TdxBarButton* buttonSortModifiedAuthor = nullptr;
    TdxBarButton* buttonSortModifiedDate = nullptr;
    TdxBarButton* buttonSortBimSnippetReference = nullptr;
    TdxBarButton* buttonSortBimSnippetType = nullptr;
    TdxBarButton* buttonSortDocumentReferences = nullptr;
    TdxBarButton* buttonSortRelatedTopics = nullptr;

    TdxRibbonPopupMenu* popupFilter = nullptr;
    TdxBarSeparator* separatorSearchIn = nullptr;
    TdxBarButton* buttonFilterSelectAll = nullptr;
    // In the order of the search-in switches.
    TdxBarButton* buttonFilterTitle = nullptr;
    TdxBarButton* buttonFilterDescription = nullptr;
    TdxBarButton* buttonFilterType = nullptr;
    TdxBarButton* buttonFilterAuthor = nullptr;
    TdxBarButton* buttonFilterStatus = nullptr;
    TdxBarButton* buttonFilterCreationDate = nullptr;
    TdxBarButton* buttonFilterPriority = nullptr;
    TdxBarButton* buttonFilterStage = nullptr;
    TdxBarButton* buttonFilterLabels = nullptr;
    TdxBarButton* buttonFilterAssignedTo = nullptr;
    TdxBarButton* buttonFilterDueDate = nullptr;
    TdxBarButton* buttonFilterModifiedAuthor = nullptr;
    TdxBarButton* buttonFilterModifiedDate = nullptr;
    TdxBarButton* buttonFilterBimSnippetReference = nullptr;
    TdxBarButton* buttonFilterBimSnippetType = nullptr;
    TdxBarButton* buttonFilterDocumentReferences = nullptr;
    TdxBarButton* buttonFilterRelatedTopics = nullptr;

    TdxRibbonPopupMenu* popupTopics = nullptr;
    TdxBarButton* buttonMenuRemoveTopic = nullptr;

    TdxRibbonPopupMenu* popupSettings = nullptr;
    TdxBarSeparator* separatorEdit = nullptr;
    TdxBarButton* buttonEditTypeList = nullptr;
    TdxBarButton* buttonEditStatusList = nullptr;
    TdxBarButton* buttonEditPriorityList = nullptr;
    TdxBarButton* buttonEditStageList = nullptr;
    TdxBarButton* buttonEditLabelList = nullptr;
    TdxBarButton* buttonEditBymSnippetTypeList = nullptr;
    TdxBarSeparator* separatorSettings = nullptr;
    TdxBarSubItem* buttonImagesQualityExcel = nullptr;
    TdxBarButton* buttonImagesLowQualityExcel = nullptr;
    TdxBarButton* buttonImagesMediumQualityExcel = nullptr;
    TdxBarButton* buttonImagesHighQualityExcel = nullptr;
    TdxBarButton* buttonImportFromBimCollab = nullptr;
    TdxBarButton* buttonResetExtensions = nullptr;

    // ---- Members
    Plugin* plugin = nullptr;
    Filter filter;
    Topic* currentTopic = nullptr;
    std::unique_ptr<Settings> settings;
    TdxRibbon* ribbon = nullptr; // owned by the form
    std::unique_ptr<TFormCheckboxes> checkboxForm;
    int sortColumn = 0;
    int sortOrder = 0;

    // ---- The open edit
    // Stores what the open editor holds into the topic or comment it was
    // opened on and closes it; nothing when no editor is open. Every command
    // of the window runs it first, and the plugin before it saves, exports,
    // closes or unloads.
    void commitPendingEdit();

    // ---- Operations
    void setTexts();
    void setCaption();
    void applyHostColors();
    void applyImagesOnlyLayout();
    // The container is about to be replaced: the window lets go of every
    // topic, comment and picture of it, so that nothing painted before the
    // next refresh reads what is freed.
    void resetPictureView();
    // The editors offered: the details grid's for `row` (-1: its current
    // row), and the comments' while a topic is current.
    void setRowEditors(int row);
    void refreshTopics(bool selectLastComment);
    bool selectTopic(Topic* topic);
    void popupViewSettingsOnPopup();
    void updateCommands();

    // The window's form name, under which its placement is stored.
    static constexpr const char* kFormName = "frm_topics";

    // ---- The topic list
    // Entry `row` of the filtered list (-1: the grid's current row); null outside it.
    Topic* topicAt(int row) const;
    std::wstring topicHint(Topic* topic) const;
    void gridTopicsMouseMove(int x, int y);
    void buttonSortByOnClick(TdxBarButton* sender);

    // The cards' pictures as they are drawn.
    CardPictures cardPictures;

protected:
    void CreateParams(vcl::TCreateParams& params) override;
    void WndProc(vcl::TMessage& message) override;

private:
    class PaneHost;
    std::unique_ptr<PaneHost> paneHost;
    CommentsPane::Host& commentsHost();
    DetailsPane::Host& detailsHost();
    ViewsPane::Host& viewsHost();
    std::unique_ptr<PicturePane> picturePane;
    std::unique_ptr<CommentsPane> commentsPane;
    std::unique_ptr<DetailsPane> detailsPane;
    std::unique_ptr<ViewsPane> viewsPane;

    // ---- Operations
    void FormShow();
    void loadSettings();
    void saveSettings();
    void updateQualityButtons();
    void forgetTopics();
    void updateSearchInButtons();
    void updateSortButtons();
    void splitterCanResize(int& newSize, bool& accept);
    void splitterOnMoved();

    // ---- The settings menu: value lists, Excel export, issue-server request
    void bindSettingsMenu();
    void buttonEditStatusListOnClick();
    void buttonEditTypeListOnClick();
    void buttonEditStageListOnClick();
    void buttonEditPriorityListOnClick();
    void buttonEditLabelListOnClick();
    void buttonEditBymSnippetTypeListClick();
    void buttonExportExcelOnClick();
    void buttonImportFromBimCollabClick();
    void buttonResetExtensionsClick();

    // ---- The topic list: rows, the current topic, search, sort and show
    void showCurrentTopic(bool selectLastComment);
    void setCurrentTopicFromRow(int row, bool selectLastComment);
    void updateTopicCount();
    void updateCardHeight();
    // The picture view shows the current topic's picture (Topic_picture.h).
    void showTopicPicture();
    void updateIssueServerButton();
    void gridTopicsOnSelectCell(int column, int row, bool& canSelect);
    void gridTopicsOnCellData(GridCellData& cell);
    void gridTopicsOnCellDrawBackground(vcl::TCanvas& canvas, const RECT& rect, GridCellData& cell,
                                        bool& defaultDrawing);
    void gridTopicsOnClick();
    void gridTopicsOnDblClick();
    void buttonAddTopicClick();
    void buttonRemoveTopicClick();
    void editSearchOnChange();
    void editSearchOnKeyDown(WORD& key, unsigned shift);
    void editSearchOnKeyPress(wchar_t& key);
    void buttonClearFilterOnClick();
    void buttonFilterOnClick();
    void buttonFilterSelectAllOnClick();
    void buttonHideClosedOnClick();
    // Flips one card switch (picture-only lays the window out again).
    void buttonShowOnClick(TdxBarButton* sender);
    void readSearchInButtons(bool all, bool value);

    // ---- The button painters
    // Puts the window's painters into the buttons' shared painters, and
    // takes them out again (those of others stay).
    void installButtonPainters();
    void removeButtonPainters();
    // The comment painter's images are this window's lists.
    void installCommentPainterImages();

    // ---- Building
    void createComponents();
    void createPanes();
    void createListPane();
    void createMainPane();
    void createImageLists();
    void createMenus();
    void createPopups();
    void prepareControls();
    void initGrids();
    void colourSplitter(KS_splitter& splitter);
    void limitPaneSizes();
    // The client area's size, also before the window exists.
    SIZE clientSize();
    TdxBarButton* searchInButton(size_t field) const;

    // ---- The topic list's wiring
    void connectTopicList();
    void connectSearchAndMenus();
    // The sort column of a sort button (0 for no sort), -1 for another.
    int sortColumnOf(const TdxBarButton* button) const;
    // Each card's picture at the size of its box: the picture of the topic
    // (pictureOfTopic), decoded once and kept in cardPictures.
    png::PngImage* cardPicture(const Topic* topic, SIZE box);
    void decodeCardsAhead();

    // After a commit: the topic is shown again when it is the current one,
    // else stamped now, as showing it would have done.
    void afterTopicCommit(Topic* topic);
};
