// The topics window's life: construction and destruction, its frame, its
// own messages, the behaviour of the panes and the list splitter, and what
// the other panes show of the list's current topic.
#include "gui/window/Gui_topics.h"

#include "controls/Ks_captionpanel.h"
#include "controls/Ks_common_grid.h"
#include "controls/Ks_custom_button.h"
#include "controls/Ks_splitter.h"
#include "framework/Host_api.h"
#include "gui/painters/Checkboxes.h"
#include "gui/window/Gui_topics_availability.h"
#include "gui/window/Modal_step.h"
#include "gui/painters/Button_painters.h"
#include "gui/painters/Comment_painter.h"
#include "gui/window/Comments_pane.h"
#include "gui/painters/Picture_decoder.h"
#include "gui/window/Picture_pane.h"
#include "gui/painters/Picture_view.h"
#include "model/Topic_picture.h"
#include "model/Topic.h"
#include "platform/dx/Dx_controls.h"
#include "platform/vcl/Date_time.h"
#include "platform/vcl/Std_ctrls.h"
#include "plugin/Plugin.h"

#include <algorithm>
#include <utility>

namespace {

// The design size of the client area and the smallest window.
constexpr int kClientWidth = 1004;
constexpr int kClientHeight = 705;
constexpr int kMinWidth = 960;
constexpr int kMinHeight = 400;

constexpr DWORD kFrameStyle = WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD kFrameExStyle = WS_EX_CONTROLPARENT;

SIZE windowSizeFor(int clientWidth, int clientHeight)
{
    RECT r{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&r, kFrameStyle, FALSE, kFrameExStyle);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// One of the window's button painters, recognisable when it is taken out.
struct WindowPainter {
    enum Kind { normal, hover, down };
    Tfrm_topics* window;
    Kind kind;
    void operator()(KS_custom_button& button, vcl::TCanvas& canvas) const
    {
        // Host colours 18 and 14: asked at each paint, so they follow the theme.
        switch (kind) {
        case hover:
            paintButtonHover(button, canvas, static_cast<vcl::TColor>(HostApi::get_gui_color(window->pluginHandle, 18)));
            break;
        case down:
            paintButtonDown(button, canvas, static_cast<vcl::TColor>(HostApi::get_gui_color(window->pluginHandle, 14)));
            break;
        default:
            paintButtonNormal(button, canvas);
            break;
        }
    }
};

void removeIfBoundTo(KS_custom_button::Painter& painter, const Tfrm_topics* window)
{
    const WindowPainter* bound = painter.target<WindowPainter>();
    if (bound && bound->window == window)
        painter = nullptr;
}

} // namespace

// The window as its panes see it.
class Tfrm_topics::PaneHost final : public ListPane::Host,
                                    public CommentsPane::Host,
                                    public DetailsPane::Host,
                                    public ViewsPane::Host {
public:
    explicit PaneHost(Tfrm_topics& window)
        : steps(*window.plugin, [frame = &window] { return frame->Handle(); }), w(window)
    {
    }

    Plugin& plugin() override { return *w.plugin; }
    Topic* shownTopic() override { return w.listPane->current(); }
    void commitPendingEdit() override { w.commitPendingEdit(); }
    void commentEditOpens() override { w.detailsPane->openEdit().forget(); }
    void detailEditOpens() override { w.commentsPane->openEdit().forget(); }
    void refreshTopics(bool selectLastComment) override { w.refreshTopics(selectLastComment); }
    void showCurrentTopic(bool selectLastComment) override { w.showCurrentTopic(selectLastComment); }
    void showTopicPicture() override { w.showTopicPicture(); }
    void clearPicture() override { w.picturePane->clear(); }
    void afterTopicCommit(Topic* topic) override { w.afterTopicCommit(topic); }
    void updateCommands() override { w.updateCommands(); }
    ModalSteps& modalSteps() override { return steps; }
    void editNotStored(const char* key, const std::wstring& typed) override { w.editNotStored(key, typed); }
    COLORREF secondaryTextColour() override { return w.listPane->cards().secondaryTextColour(); }
    bool viewsForSibling() override { return w.viewsPane->forSibling(); }
    void commentViewReplaced() override { w.commentsPane->takeRowComment(); }
    bool editOpen() override { return w.detailsPane->hasOpenEdit() || w.commentsPane->hasOpenEdit(); }
    void hideEditors() override
    {
        w.detailsPane->hideEditors();
        w.commentsPane->hideEditor();
    }
    void imagesOnlyChanged() override { w.applyImagesOnlyLayout(); }

    // Every modal step of the window runs here, so that each finds its
    // target again after its loop.
    ModalSteps steps;

private:
    Tfrm_topics& w;
};

ListPane::Host& Tfrm_topics::listHost() { return *paneHost; }

CommentsPane::Host& Tfrm_topics::commentsHost() { return *paneHost; }

DetailsPane::Host& Tfrm_topics::detailsHost() { return *paneHost; }

ViewsPane::Host& Tfrm_topics::viewsHost() { return *paneHost; }

ModalSteps& Tfrm_topics::modalSteps() { return paneHost->steps; }

RECT limitSizing(RECT proposed, WPARAM edge, int minWidth)
{
    if (proposed.right - proposed.left >= minWidth)
        return proposed;
    if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT)
        proposed.left = proposed.right - minWidth;
    else
        proposed.right = proposed.left + minWidth;
    return proposed;
}

bool listSplitterAccepts(int clientWidth, int splitterWidth, int newSize)
{
    return clientWidth - splitterWidth - newSize >= kMainPaneMinWidth;
}

Tfrm_topics::Tfrm_topics(Plugin* plugin)
    : vcl::Window(*plugin), plugin(plugin), checkboxForm(vcl::create<TFormCheckboxes>())
{
    Name = L"frm_topics";
    Position = vcl::poDesigned;
    Constraints.MinWidth = kMinWidth;
    Constraints.MinHeight = kMinHeight;
    Font().setName(L"Tahoma");
    Font().setSize(8);
    const SIZE size = windowSizeFor(kClientWidth, kClientHeight);
    setBounds(Left(), Top(), size.cx, size.cy);
    OnShow = [this](vcl::TComponent*) { FormShow(); };
    paneHost = std::make_unique<PaneHost>(*this);
    createComponents();

    ParentWindow = plugin->hostWindow;
    createPopups();
    setTexts();
    prepareControls();
    loadSettings();
    picturePane->createView(imagesNormal);
    listPane->useDecoder(picturePane->view()->decoder);
    initGrids();
    listPane->connect();
    plugin->loadRecentExtensions();
    // Last: the button painters are statics that reach into this window,
    // and a throw before this point runs no destructor to take them out.
    installButtonPainters();
    installCommentPainterImages();
}

Tfrm_topics::~Tfrm_topics()
{
    saveSettings();
    // Nothing of the plugin may paint or read through this window later.
    removeButtonPainters();
    checkboxForm.reset();
    vcl::destroy(std::exchange(ribbon, nullptr));
}

void Tfrm_topics::CreateParams(vcl::TCreateParams& params)
{
    vcl::Window::CreateParams(params);
    // With the host window as parent the form is a top-level window that the
    // host window owns, not a child inside it.
    params.style &= ~static_cast<DWORD>(WS_CHILD);
}

void Tfrm_topics::WndProc(vcl::TMessage& message)
{
    switch (message.Msg) {
    case MSG_COMMENTS_LAYOUT:
        commentsPane->layoutComments(message.WParam != 0);
        break;
    case MSG_INFO_CELL_EDIT: {
        // Its dialog's loop may see the window freed (the plugin unloading).
        const AliveToken::Watch alive = aliveWatch();
        detailsPane->infoCellEdit(static_cast<int>(message.WParam), static_cast<int>(message.LParam));
        if (!alive)
            return;
        break;
    }
    case MSG_TYPED_TEXT_NOT_STORED: {
        // Its boxes' loops may see the window freed (the plugin unloading).
        const AliveToken::Watch alive = aliveWatch();
        tellUnstoredTexts();
        if (!alive)
            return;
        break;
    }
    case WM_SIZING:
        if (auto* proposed = reinterpret_cast<RECT*>(message.LParam)) {
            const int minWidth = listPane->panel()->Width() + splitter->Width() + kMainPaneMinWidth;
            *proposed = limitSizing(*proposed, message.WParam, minWidth);
        }
        break;
    default:
        break;
    }
    vcl::Window::WndProc(message);
}

void Tfrm_topics::FormShow()
{
    applyHostColors();
    refreshTopics(false);
    commentsPane->takeRowComment();
}

void Tfrm_topics::installButtonPainters()
{
    KS_custom_button::m_draw_normal = WindowPainter{this, WindowPainter::normal};
    KS_custom_button::m_draw_hover = WindowPainter{this, WindowPainter::hover};
    KS_custom_button::m_draw_down = WindowPainter{this, WindowPainter::down};
}

void Tfrm_topics::removeButtonPainters()
{
    removeIfBoundTo(KS_custom_button::m_draw_normal, this);
    removeIfBoundTo(KS_custom_button::m_draw_hover, this);
    removeIfBoundTo(KS_custom_button::m_draw_down, this);
}

void Tfrm_topics::installCommentPainterImages()
{
    CommentStyle& style = commentsPane->cellStyle();
    style.footerImages = images;
    style.footerImageIndex = 1;
    style.commentImages = imagesLarge;
    style.commentImageIndex = 0;
    style.documentImages = imagesLarge;
    style.documentImageIndex = 1;
}

void Tfrm_topics::prepareControls()
{
    const bool sibling = plugin->isSiblingPresent();
    viewsPane->showSiblingBox(sibling);
    buttonImportFromBimCollab->Visible = sibling && plugin->isX64PluginPath();
}

void Tfrm_topics::applyImagesOnlyLayout()
{
    const bool imagesOnly = listPane->cards().switches.ShowOnlyImages;
    splitter->setEnabled(!imagesOnly);
    KS_Panel* list = listPane->panel();
    if (!imagesOnly) {
        // Keeps the splitter right of the pane when the pane grows.
        splitter->setLeft(list->Left() + list->Width() + 1);
    }
    listPane->applyImagesOnly(imagesOnly,
                              imagesOnly ? kImagesOnlyListWidth : settings ? settings->VerticalSplitterPos : 350);
    listPane->popupViewSettingsOnPopup();
}

void Tfrm_topics::splitterCanResize(int& newSize, bool& accept)
{
    accept = listSplitterAccepts(ClientWidth(), splitter->Width(), newSize);
}

void Tfrm_topics::splitterOnMoved()
{
    // Cards with pictures are as tall as the list is wide.
    const int width = listPane->panel()->Width();
    if (!settings || width != settings->VerticalSplitterPos)
        listPane->updateCardHeight();
    if (settings)
        settings->keepListWidth(width, listPane->cards().switches.ShowOnlyImages);
    detailsPane->grid()->UpdateView();
}

SIZE Tfrm_topics::clientSize()
{
    if (HandleAllocated())
        return SIZE{ClientWidth(), ClientHeight()};
    const SIZE frame = windowSizeFor(0, 0);
    return SIZE{Width() - frame.cx, Height() - frame.cy};
}

void Tfrm_topics::colourSplitter(KS_splitter& s)
{
    s.setColor(static_cast<vcl::TColor>(HostApi::get_gui_color(pluginHandle, 1)));
    s.setColorBorderHi(static_cast<vcl::TColor>(HostApi::get_gui_color(pluginHandle, 0)));
    s.setColorBorderLo(static_cast<vcl::TColor>(HostApi::get_gui_color(pluginHandle, 5)));
}

void Tfrm_topics::applyHostColors()
{
    auto colour = [this](int index) { return static_cast<vcl::TColor>(HostApi::get_gui_color(pluginHandle, index)); };
    setColor(colour(1));
    for (KS_common_grid* grid : {listPane->grid(), commentsPane->grid(), detailsPane->grid()})
        plugin->applyHostColorsToGrid(*grid);
    for (KS_Panel* p : {listPane->buttonBar(), listPane->searchPanel(), picturePane->panel(), panelTopicData,
                        viewsPane->toolbar(), commentsPane->panel(), commentsPane->buttonBar()})
        plugin->applyHostColorsToPanel(*p);
    for (KS_splitter* s : {splitter, splitterTopic, splitterPicture})
        colourSplitter(*s);
    listPane->cards().grayBackground = plugin->isGrayBackground();
    for (KS_Panel* p : {panelSelectedTopic, listPane->captionPanel(), commentsPane->captionPanel()}) {
        p->setColor(colour(3));
        p->Font().setColor(RGB(255, 255, 255));
    }
    picturePane->applyColours(colour(18), colour(14), colour(6), colour(7));
    switch (HostApi::get_gui_theme(pluginHandle)) {
    case 0:
        ribbon->Style = rs2013;
        ribbon->setColorScheme(std::make_unique<TdxWhiteRibbon2013Skin>());
        ribbon->ColorSchemeAccent = rcsaBlue;
        checkboxForm->setStyle(2);
        break;
    case 1:
        ribbon->Style = rs2007;
        ribbon->setColorScheme(std::make_unique<TdxBlueRibbonSkin>());
        ribbon->ColorSchemeAccent = rcsaBlue;
        checkboxForm->setStyle(0);
        break;
    case 2:
        ribbon->Style = rs2010;
        ribbon->setColorScheme(std::make_unique<TdxBlackRibbon2010Skin>());
        ribbon->ColorSchemeAccent = rcsaYellow;
        checkboxForm->setStyle(3);
        break;
    default:
        break;
    }
}

void Tfrm_topics::setRowEditors(int row)
{
    detailsPane->setRowEditors(row);
    commentsPane->offerEditor(listPane->current() != nullptr);
}

CommandAvailability Tfrm_topics::availableCommands()
{
    CommandState state;
    state.topic = listPane->current();
    state.modelLoaded = HostApi::get_loaded_ifc_files_count(pluginHandle) != 0;
    const User user = plugin->currentUser();
    state.userName = user.name;
    state.administrator = user.editEverything;
    // Edit picture waits for the verdict on the picture it would open.
    if (state.topic) {
        const ViewTarget target = viewTargetOf(state.topic);
        TopicPicture edited;
        state.pictureComing = !listPane->judgedPicture(
            [&target](TopicPicture& p, const vcl::MemoryStream*& u) { return knownEditedPictureOf(target, p, u); },
            edited);
    }
    return ::availableCommands(state);
}

void Tfrm_topics::updateCommands()
{
    const CommandAvailability a = availableCommands();
    listPane->enableCommands(a);
    commentsPane->enableCommands(a);
    viewsPane->enableCommands(a);
}

void Tfrm_topics::refreshTopics(bool selectLastComment) { listPane->refresh(selectLastComment); }

bool Tfrm_topics::selectTopic(Topic* topic) { return listPane->select(topic); }

void Tfrm_topics::forgetTopics()
{
    // The container is being replaced: nothing of the old one may still
    // show, the overlay of a comment included.
    picturePane->clear();
    listPane->forget();
    modalSteps().documentReplaced();
}

void Tfrm_topics::showCurrentTopic(bool selectLastComment)
{
    Topic* topic = listPane->current();
    showTopicPicture();
    if (topic && topic->modified) {
        topic->ModifiedDate = vcl::now();
        topic->ModifiedAuthor = plugin->currentUser().name;
        topic->modified = false;
        refreshTopics(false);
    }
    picturePane->fitToPane();
    // The comments' rows, their layout posted and their count. Where the
    // newest comment is asked for, it is current already and the layout
    // selects its row once the rows are measured.
    commentsPane->showTopicComments(selectLastComment);
    if (!selectLastComment)
        commentsPane->followCurrentComment();
    listPane->grid()->UpdateView();
    detailsPane->grid()->UpdateView();
    updateCommands();
    setRowEditors(-1);
}

void Tfrm_topics::showTopicPicture()
{
    Topic* currentTopic = listPane->current();
    if (!currentTopic) {
        picturePane->clear();
        return;
    }
    // A picture whose verdict is being decoded shows once it came.
    TopicPicture shown;
    const auto rule = [currentTopic](TopicPicture& p, const vcl::MemoryStream*& u) {
        return knownShownPictureOf(*currentTopic, p, u);
    };
    if (!listPane->judgedPicture(rule, shown)) {
        picturePane->clear();
        return;
    }
    // The unedited picture under the annotated one, as the editor keeps them.
    picturePane->show(shown.original ? shown.original : shown.current, shown.original ? shown.current : nullptr);
}
