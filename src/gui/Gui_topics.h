// The topics window: the list of topics on the left, the selected topic's
// picture, details and comments on the right, beside the host's 3-D view.
// One instance per plugin load (_frm_topics), made on first use, hidden when
// closed and deleted when the plugin is unloaded.
#pragma once

#include "controls/Grid_cell_data.h"
#include "framework/Vcl_window.h"
#include "gui/Card_pictures.h"
#include "gui/Filter.h"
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
class TPictureView;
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

// Posted to the window: lays the comments out again; wParam 1 selects the
// last comment afterwards.
constexpr UINT MSG_COMMENTS_LAYOUT = WM_USER + 100;
// Posted by the details grid when a cell's editor is asked for: wParam the
// column id, lParam the row.
constexpr UINT MSG_INFO_CELL_EDIT = WM_USER + 101;

// The details grid's rows: title, description, type and author, status and
// date, priority and stage, labels, assigned-to and due date, modified by and
// modified, BIM snippet and its type, documents and related topics.
constexpr int kInfoRowCount = 10;

// What a value cell of the details grid shows for a topic (column id and
// row); the colour is clNotSet where the cell keeps its own.
struct InfoCellValue {
    std::wstring text;
    vcl::TColor colour = clNotSet;
};
InfoCellValue infoCellValue(const Topic* topic, int column, int row);
// Whether the topic's cell (column id, row) may be edited: nothing without a
// topic or in the label column, most cells only while it is unlocked.
bool infoCellEditable(const Topic* topic, int column, int row);
// The cells whose value is edited in a dialog.
bool isInfoDialogCell(int column, int row);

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
    KS_Panel* panelTopicView = nullptr;
    vcl::TPanel* shapeLine = nullptr;
    KS_Panel* panelToolbar = nullptr;
    KS_custom_button* buttonGotoView = nullptr;
    KS_custom_button* buttonReplaceView = nullptr;
    KS_custom_button* buttonTooltip = nullptr;
    KS_custom_button* buttonEditSnapshot = nullptr;
    vcl::TCheckBox* bimcollabView = nullptr;
    KS_splitter* splitterPicture = nullptr;
    KS_common_grid* gridInfo = nullptr;
    KS_combo* comboType = nullptr;
    KS_combo* comboStage = nullptr;
    KS_combo* comboPriority = nullptr;
    KS_combo* comboSnippetType = nullptr;
    KS_multi_edit* editAssignedTo = nullptr;
    KS_splitter* splitterTopic = nullptr;
    KS_Panel* panelComments = nullptr;
    KS_Panel* panelCommentsText = nullptr;
    KS_common_grid* gridComments = nullptr;
    KS_multi_edit* editComment = nullptr;
    KS_Panel* panelCommentsButtons = nullptr;
    KS_custom_button* buttonAddComment = nullptr;
    KS_custom_button* buttonRemoveComment = nullptr;
    KS_custom_button* buttonShowDocuments = nullptr;
    KS_custom_button* buttonExportExcel = nullptr;
    KS_custom_button* buttonSettings = nullptr;
    KS_multi_edit* editTitle = nullptr;
    KS_multi_edit* editDescription = nullptr;
    KS_multi_edit* editBimsnippetReference = nullptr;
    KS_combo* comboStatus = nullptr;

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

    TdxRibbonPopupMenu* popupTooltip = nullptr;
    TdxBarButton* buttonSetPosition = nullptr;
    TdxBarButton* buttonBottom = nullptr;
    TdxBarSubItem* subItemCustomText = nullptr;
    TdxBarEdit* editCustomTitle = nullptr;
    TdxBarButton* buttonRemoveTooltip = nullptr;
    TdxBarButton* buttonShowAllTooltips = nullptr;
    TdxBarButton* buttonHideAllTooltips = nullptr;

    TdxRibbonPopupMenu* popupTopics = nullptr;
    TdxBarButton* buttonMenuGotoView = nullptr;
    TdxBarButton* buttonMenuReplaceView = nullptr;
    TdxBarSubItem* buttonMenuTooltip = nullptr;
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
    bool escapePressed = false;
    int sortColumn = 0;
    int sortOrder = 0;
    bool commentContext = false;

    // ---- The open edit
    // What the open editor edits, taken when it opened: its commit goes
    // there whatever became current since. The topic is found again by its
    // GUID (issue-server messages may replace or delete it meanwhile); the
    // pointers are only compared, never followed unchecked.
    struct EditTarget {
        vcl::TWinControl* editor = nullptr;
        Topic* topic = nullptr;
        std::wstring topicGuid;
        Comment* comment = nullptr;
        std::wstring commentGuid;
    };
    EditTarget openEdit;
    // Stores what the open editor holds into the topic or comment it was
    // opened on and closes it; nothing when no editor is open. Every command
    // of the window runs it first, and the plugin before it saves, exports,
    // closes or unloads.
    void commitPendingEdit();
    // `topic` when it is still in the document, else the one of its GUID
    // (a replacement); null when it is gone.
    Topic* findTopicAgain(Topic* topic, const std::wstring& guid) const;
    // `comment` when it is still one of the topic's, else the topic's comment
    // of its GUID; null when it is gone.
    static Comment* findCommentAgain(Topic* topic, Comment* comment, const std::wstring& guid);

    // ---- Operations
    void FormShow();
    void setTexts();
    void setCaption();
    void applyHostColors();
    void applyImagesOnlyLayout();
    void loadSettings();
    void saveSettings();
    void updateQualityButtons();
    // The container is about to be replaced: the window lets go of every
    // topic, comment and picture of it, so that nothing painted before the
    // next refresh reads what is freed.
    void resetPictureView();
    void forgetTopics();
    // The picture view shows `picture` with `overlay` drawn over it; neither
    // is owned, either may be null.
    void showPicture(vcl::MemoryStream* picture, vcl::MemoryStream* overlay);
    void clearPicture();
    // What the picture view was last given, by address and stamp: a refresh
    // shows the current topic again, mostly with nothing changed.
    struct ShownPicture {
        const vcl::MemoryStream* picture = nullptr;
        uint64_t pictureStamp = 0;
        const vcl::MemoryStream* overlay = nullptr;
        uint64_t overlayStamp = 0;
        bool operator==(const ShownPicture& o) const
        {
            return picture == o.picture && pictureStamp == o.pictureStamp && overlay == o.overlay &&
                   overlayStamp == o.overlayStamp;
        }
    };
    ShownPicture shownPicture;
    // The details grid's editors for `row` (-1: its current row).
    void setRowEditors(int row);
    void updateCommentCount();
    void refreshTopics(bool selectLastComment);
    bool selectTopic(Topic* topic);
    void layoutComments(bool selectLast);
    bool isInfoCellEditable(int column, int row);
    void popupViewSettingsOnPopup();
    void updateSearchInButtons();
    void updateSortButtons();
    void splitterCanResize(int& newSize, bool& accept);
    void splitterOnMoved();
    void updateCommands();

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

    // ---- The comments grid
    // Selects the comment's row without the selection handler; false when
    // the comment is not one of the current topic's.
    bool selectComment(Comment* comment);
    void gridCommentsOnCellData(GridCellData& cell);
    void gridCommentsOnCellDrawBackground(vcl::TCanvas& canvas, const RECT& rect, GridCellData& cell,
                                          bool& defaultDrawing);
    void gridCommentsOnCellTextRect(RECT& rect, GridCellData& cell);
    void gridCommentsDrawCellSetRowHeight(int row, int& height);
    void gridCommentsOnSelectCell(int column, int row);
    void gridCommentsOnClick();
    void gridCommentsOnCustomEditor(GridEditorCell& cell);
    void buttonAddCommentOnClick();
    void editCommentOnExit(bool& allow);
    void buttonRemoveCommentOnClick();
    void buttonShowDocumentsClick();

    // ---- The details grid and its field editing
    static bool isSpanRow(int row);
    void gridInfoOnCellData(GridCellData& cell);
    void gridInfoOnCellTextRect(RECT& rect, GridCellData& cell);
    void gridInfoOnCellFinish(vcl::TCanvas& canvas, const RECT& rect, GridCellData& cell);
    void gridInfoOnCellSetRowHeight(int row, int& height);
    void gridInfoOnSelectCell(int col, int row, bool& canSelect);
    void gridInfoOnBeforeMouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);
    void gridInfoOnEnter();
    void gridInfoOnExit();
    // Leaving an editor by an exit key keeps the cell (both grids).
    void gridCommentsOnSelectNextCell(int oldCol, int oldRow, int& newCol, int& newRow, wchar_t exitKey);
    void editTitleOnExit(bool& allow);
    void editDescriptionOnExit(bool& allow);
    void editAssignedToOnExit(bool& allow);
    void editBimsnippetReferenceExit(bool& allow);
    void comboStatusOnEnter();
    void comboTypeOnEnter();
    void comboStageOnEnter();
    void comboPriorityOnEnter();
    void comboSnippetTypeEnter();
    void comboStatusOnExit();
    void comboTypeOnExit();
    void comboStageOnExit();
    void comboPriorityOnExit();
    void comboSnippetTypeExit();
    void comboOnKeyDown(WORD key);
    void comboOnCloseUp();
    // An empty item, then the document's value list `list`; the last item
    // equal to `current` is selected.
    void fillValueCombo(KS_combo* combo, int list, const std::wstring& current);
    void editLabels();
    void editDueDate();
    void editTopicDocuments();
    void editRelatedTopics();
    // "Title (GUID)" of every other topic, in the document's order.
    std::vector<std::wstring> relatedTopicCandidates() const;

    // The window's form name, under which its placement is stored.
    static constexpr const char* kFormName = "frm_topics";

    // ---- The topic list: rows, the current topic, search, sort and show
    void showCurrentTopic(bool selectLastComment);
    void setCurrentTopicFromRow(int row, bool selectLastComment);
    // Entry `row` of the filtered list (-1: the grid's current row); null outside it.
    Topic* topicAt(int row) const;
    void updateTopicCount();
    void updateCardHeight();
    // The picture view shows the current topic's picture (Topic_picture.h).
    void showTopicPicture();
    void updateIssueServerButton();
    std::wstring topicHint(Topic* topic) const;
    void gridTopicsOnSelectCell(int column, int row, bool& canSelect);
    void gridTopicsOnCellData(GridCellData& cell);
    void gridTopicsOnCellDrawBackground(vcl::TCanvas& canvas, const RECT& rect, GridCellData& cell,
                                        bool& defaultDrawing);
    void gridTopicsOnClick();
    void gridTopicsOnDblClick();
    void gridTopicsMouseMove(int x, int y);
    void buttonAddTopicClick();
    void buttonRemoveTopicClick();
    void editSearchOnChange();
    void editSearchOnKeyDown(WORD& key, unsigned shift);
    void editSearchOnKeyPress(wchar_t& key);
    void buttonClearFilterOnClick();
    void buttonFilterOnClick();
    void buttonFilterSelectAllOnClick();
    void buttonHideClosedOnClick();
    void buttonSortByOnClick(TdxBarButton* sender);
    // Flips one card switch (picture-only lays the window out again).
    void buttonShowOnClick(TdxBarButton* sender);
    void readSearchInButtons(bool all, bool value);

    // ---- The picture view and the button painters
    TPictureView* pictureView = nullptr; // owned by the form
    void createPictureView();
    // Puts the window's painters into the buttons' shared painters, and
    // takes them out again (those of others stay).
    void installButtonPainters();
    void removeButtonPainters();
    // The comment painter's images are this window's lists.
    void installCommentPainterImages();

    // ---- Views, snapshots and 3-D labels
    // What replacing the view works on and asks about: the current topic,
    // and its current comment only after a click in the comments or a new
    // comment (a click on a card works on the topic).
    struct ViewTarget {
        Topic* topic = nullptr;
        Comment* comment = nullptr;
    };
    ViewTarget viewTarget() const;
    void connectViewCommands();
    void buttonGotoViewOnClick();
    void buttonReplaceViewOnClick();
    void buttonEditSnapshotClick();
    void buttonSetPositionOnClick();
    void buttonRemoveTooltipOnClick();
    void buttonOriantationTopOnClick();
    void editCustomTitleOnCurChange();
    void popupTooltipOnPopup();
    void subItemCustomTextOnPopup();
    void buttonShowAllTooltipsClick();
    void buttonHideAllTooltipsClick();

    // The cards' pictures as they are drawn.
    CardPictures cardPictures;

protected:
    void CreateParams(vcl::TCreateParams& params) override;
    void WndProc(vcl::TMessage& message) override;

private:
    void createComponents();
    void createPanes();
    void createListPane();
    void createMainPane();
    void createImageLists();
    void createMenus();
    void createPopups();
    void prepareControls();
    void initGrids();
    void infoCellEdit(int column, int row);
    void colourSplitter(KS_splitter& splitter);
    void limitPaneSizes();
    // The client area's size, also before the window exists.
    SIZE clientSize();
    TdxBarButton* searchInButton(size_t field) const;

    // ---- The topic list
    void connectTopicList();
    void connectSearchAndMenus();
    // The sort column of a sort button (0 for no sort), -1 for another.
    int sortColumnOf(const TdxBarButton* button) const;
    // Each card's picture at the size of its box: the picture of the topic
    // (pictureOfTopic), decoded once and kept in cardPictures.
    png::PngImage* cardPicture(const Topic* topic, SIZE box);
    void decodeCardsAhead();

    // ---- The comments grid
    void initCommentsGrid();

    // ---- The details grid
    void initInfoGrid();
    void enterValueCombo(KS_combo* combo, int list, const std::wstring& current);
    void exitValueCombo(KS_combo* combo, std::wstring Topic::*field);
    // Remembers `editor` as the open one, editing `topic` (and `comment`).
    void beginEdit(vcl::TWinControl* editor, Topic* topic, Comment* comment = nullptr);
    // The topic the open edit of `editor` belongs to, found again, and its
    // comment; null when `editor` is not the open one or the topic is gone.
    // The edit is forgotten: a second exit stores nothing.
    Topic* takeEditTarget(vcl::TWinControl* editor, Comment** comment = nullptr);
    // After a commit: the topic is shown again when it is the current one,
    // else stamped now, as showing it would have done.
    void afterTopicCommit(Topic* topic);
    // The topic a dialog was opened on, found again when it returns; null,
    // and the user told, when it is gone.
    Topic* topicAfterDialog(Topic* topic, const std::wstring& guid);
    // The comments pane follows the current topic: rows, layout and count.
    void showTopicComments(bool selectLast);
    // The whole current topic shown again (its stamp, details and comments)
    // with `comment` still the current one, which the list's refresh clears.
    void showTopicKeepingComment(Comment* comment);
};
