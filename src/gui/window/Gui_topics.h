// The topics window: the list of topics on the left, the selected topic's
// picture, details and comments on the right, beside the host's 3-D view.
// One instance per plugin load (_frm_topics), made on first use, hidden when
// closed and deleted when the plugin is unloaded.
#pragma once

#include "controls/Grid_cell_data.h"
#include "framework/Vcl_window.h"
#include "gui/window/Comments_pane.h"
#include "gui/window/Details_pane.h"
#include "gui/window/Edit_target.h"
#include "gui/window/List_pane.h"
#include "gui/window/Picture_pane.h"
#include "gui/window/Views_pane.h"
#include "gui/window/Settings.h"

#include <memory>
#include <string>
#include <vector>

class Plugin;
class Topic;
class KS_Panel;
class KS_splitter;
class TFormCheckboxes;
class TdxBarManager;
class TdxBarButton;
class TdxBarSubItem;
class TdxBarSeparator;
class TdxRibbon;
class TdxRibbonPopupMenu;
struct CommandAvailability;
class ModalSteps;

namespace vcl {
class TImageList;
} // namespace vcl

// Posted to the window: tells the person of typed text that a commit could
// not store (Tfrm_topics::unstoredTexts).
constexpr UINT MSG_TYPED_TEXT_NOT_STORED = WM_USER + 102;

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
    ListPane& list() { return *listPane; }
    PicturePane& picture() { return *picturePane; }
    CommentsPane& comments() { return *commentsPane; }
    DetailsPane& details() { return *detailsPane; }
    ViewsPane& views() { return *viewsPane; }

private:
    // ---- The list's splitter and the main pane
    KS_splitter* splitter = nullptr;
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
    std::unique_ptr<Settings> settings;
    TdxRibbon* ribbon = nullptr; // owned by the form
    std::unique_ptr<TFormCheckboxes, vcl::Destroyer> checkboxForm;

public:
    // ---- The open edit
    // Stores what the open editor holds into the topic or comment it was
    // opened on and closes it; nothing when no editor is open. Every command
    // of the window runs it first, and the plugin before it saves, exports,
    // closes or unloads.
    void commitPendingEdit();
    // The topics are about to change under the open editor (another
    // plugin's removal, the issue server's reopen): it closes now, while
    // they are all there, and the next commit stores what it holds into what
    // it was opened on, found again, or tells the person why it cannot.
    void holdPendingEdit();

    // ---- Operations
    void applyHostColors();
    void applyImagesOnlyLayout();
    // The container is about to be replaced: the window lets go of every
    // topic, comment and picture of it, so that nothing painted before the
    // next refresh reads what is freed.
    void forgetTopics();
    // The list's: sorted and filtered again; a topic made current.
    void refreshTopics(bool selectLastComment);
    bool selectTopic(Topic* topic);

protected:
    void CreateParams(vcl::TCreateParams& params) override;
    void WndProc(vcl::TMessage& message) override;

private:
    class PaneHost;
    std::unique_ptr<PaneHost> paneHost;
    ListPane::Host& listHost();
    CommentsPane::Host& commentsHost();
    DetailsPane::Host& detailsHost();
    ViewsPane::Host& viewsHost();
    // The one way the window runs a modal step (Modal_step.h).
    ModalSteps& modalSteps();
    std::unique_ptr<ListPane> listPane;
    std::unique_ptr<PicturePane> picturePane;
    std::unique_ptr<CommentsPane> commentsPane;
    std::unique_ptr<DetailsPane> detailsPane;
    std::unique_ptr<ViewsPane> viewsPane;

    // The window's form name, under which its placement is stored.
    static constexpr const char* kFormName = "frm_topics";

    // ---- Operations
    void setTexts();
    void setCaption();
    // The editors offered: the details grid's for `row` (-1: its current
    // row), and the comments' while a topic is current.
    void setRowEditors(int row);
    // What the commands' rule allows now (Gui_topics_availability.h).
    CommandAvailability availableCommands();
    void updateCommands();
    void FormShow();
    void loadSettings();
    void saveSettings();
    void updateQualityButtons();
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

    // ---- What follows from the list's current topic
    // The other panes show it (again).
    void showCurrentTopic(bool selectLastComment);
    // The picture view shows the current topic's picture (Topic_picture.h).
    void showTopicPicture();
    // After a commit: the topic is shown again when it is the current one,
    // else stamped now, as showing it would have done.
    void afterTopicCommit(Topic* topic);

    // ---- Edits that could not be stored
    // Told once the commit that found them is over (Gui_topics_edit.cpp): a
    // box during the commit would paint panes that still show what went.
    // The text is what was typed, empty for a choice.
    struct UnstoredText {
        const char* key;
        std::wstring text;
    };
    std::vector<UnstoredText> unstoredTexts;
    void editNotStored(const char* key, const std::wstring& typed);
    void tellUnstoredTexts();
};
