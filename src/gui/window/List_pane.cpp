// The topic list: its controls, rebuilding it, the current topic, the
// cards' cells and hint, and adding and removing topics.
#include "gui/window/List_pane.h"
#include "gui/window/List_pane_menus.h"

#include "gui/window/Pane_controls.h"

#include "controls/Grid_cell_data.h"
#include "controls/Ks_captionpanel.h"
#include "controls/Ks_common_grid.h"
#include "controls/Ks_custom_button.h"
#include "controls/Ks_multi_edit.h"
#include "controls/Shown_text.h"
#include "framework/Ks_plugin_base.h"
#include "framework/Vcl_window.h"
#include "gui/window/Gui_topics_availability.h"
#include "gui/window/Modal_step.h"
#include "gui/painters/Topic_card_painter.h"
#include "model/Topic_picture.h"
#include "model/Comments.h"
#include "model/Topic.h"
#include "platform/Text_helpers.h"
#include "platform/dx/Dx_controls.h"
#include "platform/png/Picture_decode.h"
#include "platform/png/Png_image.h"
#include "platform/vcl/Date_time.h"
#include "platform/vcl/Memory_stream.h"
#include "platform/vcl/Std_ctrls.h"
#include "plugin/Plugin.h"

#include <algorithm>
#include <utility>

namespace {

// The comment count's speech bubble in the window's 16 × 16 image list.
constexpr int kCommentBubbleImage = 9;

} // namespace

ListPane::ListPane(vcl::Window& window, Host& host, vcl::TImageList* smallImages, vcl::TImageList* buttonImages)
    : window(window), host(host), plugin(&host.plugin()), filter(plugin)
{
    using namespace pane_controls;
    vcl::TComponent* owner = &window;
    panelTopics = pane_controls::panel(owner, &window, L"panelTopics", vcl::alLeft, RECT{0, 0, 280, 705});
    panelTopicsText = pane_controls::panel(owner, panelTopics, L"panelTopicsText", vcl::alTop, RECT{0, 0, 280, 19});
    panelSearch = pane_controls::panel(owner, panelTopics, L"panelSearch", vcl::alTop, RECT{0, 19, 280, 48});
    panelSearch->setBorderWidth(2);
    panelSearch->setColor(vcl::clWhite);
    editSearch = make<vcl::TCustomEdit>(owner, panelSearch, L"editSearch", vcl::alClient, RECT{0, 0, 200, 25});
    buttonClearFilter = button(owner, panelSearch, L"buttonClearFilter", vcl::alRight, 0, smallImages, 0);
    buttonClearFilter->setAutoSize(false);
    buttonClearFilter->setBounds(buttonClearFilter->Left(), 0, 25, 25);
    buttonFilter = button(owner, panelSearch, L"buttonFilter", vcl::alRight, 1, buttonImages, 10);
    buttonFilter->WholeBtnDropDown = true;

    panelTopicButtons = pane_controls::buttonBar(owner, panelTopics, L"panelTopicButtons", vcl::alBottom,
                                                 RECT{0, 600, 280, 633}, 4);
    buttonAddTopic = button(owner, panelTopicButtons, L"buttonAddTopic", vcl::alLeft, 0, buttonImages, 3);
    buttonRemoveTopic = button(owner, panelTopicButtons, L"buttonRemoveTopic", vcl::alLeft, 1, buttonImages, 4);
    buttonViewSettings = button(owner, panelTopicButtons, L"buttonViewSettings", vcl::alRight, 0, buttonImages, 6);
    buttonViewSettings->WholeBtnDropDown = true;
    buttonSort = button(owner, panelTopicButtons, L"buttonSort", vcl::alRight, 1, buttonImages, 9);
    buttonSort->WholeBtnDropDown = true;

    gridTopics = make<KS_common_grid>(owner, panelTopics, L"gridTopics", vcl::alClient, RECT{0, 48, 280, 600});
    cardOptions.countImages = smallImages;
    cardOptions.countImageIndex = kCommentBubbleImage;
}

ListPane::~ListPane() = default;

void ListPane::initGrid()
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
}

void ListPane::enableCommands(const CommandAvailability& a)
{
    buttonRemoveTopic->setEnabled(a.buttonRemoveTopic);
    menus->removeTopicItem()->Enabled = a.buttonMenuRemoveTopic;
}

void ListPane::connect()
{
    gridTopics->OnSelectCell = [this](vcl::TCustomGrid*, int col, int row, bool& canSelect) {
        gridTopicsOnSelectCell(col, row, canSelect);
    };
    gridTopics->OnCellData = [this](KS_standard_grid*, GridCellData& cell) { gridTopicsOnCellData(cell); };
    gridTopics->OnCellDrawBackground = [this](KS_standard_grid*, vcl::TCanvas& canvas, const RECT& rect,
                                              GridCellData& cell, bool& defaultDrawing) {
        gridTopicsOnCellDrawBackground(canvas, rect, cell, defaultDrawing);
    };
    gridTopics->OnClick = [this](vcl::TComponent*) { gridTopicsOnClick(); };
    gridTopics->OnDblClick = [this](vcl::TComponent*) { gridTopicsOnDblClick(); };
    gridTopics->OnTopLeftChanged = [this](vcl::TComponent*) { decodeCardsAhead(); };
    gridTopics->OnMouseMove = [this](vcl::TControl*, vcl::TShiftState, int x, int y) { gridTopicsMouseMove(x, y); };
    buttonAddTopic->OnClick = [this](vcl::TComponent*) { buttonAddTopicClick(); };
    buttonRemoveTopic->OnClick = [this](vcl::TComponent*) { buttonRemoveTopicClick(); };
    menus->removeTopicItem()->OnClick = [this](vcl::TComponent*) { buttonRemoveTopicClick(); };
    connectSearchAndMenus();
}

void ListPane::sortTopics()
{
    if (!plugin->document()) {
        lastSort = LastSort();
        return;
    }
    plugin->document()->sortTopics(static_cast<SortColumn>(sortColumn), static_cast<SortType>(sortOrder));
    lastSort = LastSort{plugin->document(), plugin->document()->topicCount(), sortColumn, sortOrder};
}

void ListPane::refresh(bool selectLastComment, bool onlyTheSearch)
{
    // The list may sort and filter the edited topic away.
    commitPendingEdit();
    host.hideEditors();
    // A keystroke in the search box changes no topic: the order the last
    // sort left stands, unless topics came or went in between. An edit
    // committed refreshed the whole list already.
    const LastSort now{plugin->document(), plugin->document() ? plugin->document()->topicCount() : -1,
                       sortColumn, sortOrder};
    if (!onlyTheSearch || !(now == lastSort))
        sortTopics();
    filter.compileSearch();
    filter.refresh();
    updateTopicCount();
    gridTopics->setRowCount(static_cast<int>(filter.topics.size()));
    updateCardHeight();
    // A keystroke that leaves the current topic listed changes nothing its
    // panes show: only the list's row follows it. Not so when an edit of it
    // waits to be stamped.
    const bool panesStand = onlyTheSearch && currentTopic && !currentTopic->modified;
    if (panesStand && moveRowTo(currentTopic) >= 0)
        gridTopics->UpdateView();
    else if (!keepCurrent(currentTopic))
        setCurrentTopicFromRow(gridTopics->Row(), selectLastComment);
    decodeCardsAhead();
}

void ListPane::forget()
{
    // An editor still open writes into its topic as it closes, while that
    // topic is alive.
    host.hideEditors();
    filter.topics.clear();
    currentTopic = nullptr;
    lastSort = LastSort();
    cardPictures.clear();
    gridTopics->setRowCount(0);
    showCurrentTopic(false);
}

bool ListPane::select(Topic* topic)
{
    const int row = moveRowTo(topic);
    if (row < 0)
        return false;
    setCurrentTopicFromRow(row, false);
    return true;
}

bool ListPane::keepCurrent(Topic* topic)
{
    const int row = moveRowTo(topic);
    if (row < 0)
        return false;
    // The topic stays current with its current comment: the comments grid
    // keeps its row, and every command keeps the target it had.
    currentTopic = topic;
    showCurrentTopic(false);
    return true;
}

int ListPane::moveRowTo(const Topic* topic)
{
    if (!topic)
        return -1;
    const auto found = std::find(filter.topics.begin(), filter.topics.end(), topic);
    if (found == filter.topics.end())
        return -1;
    const int row = static_cast<int>(found - filter.topics.begin());
    auto handler = std::move(gridTopics->OnSelectCell);
    gridTopics->OnSelectCell = nullptr;
    gridTopics->setRow(row);
    gridTopics->OnSelectCell = std::move(handler);
    return row;
}

Topic* ListPane::topicAt(int row) const
{
    if (row == -1)
        row = gridTopics->Row();
    if (row < 0 || static_cast<size_t>(row) >= filter.topics.size())
        return nullptr;
    return filter.topics[static_cast<size_t>(row)];
}

void ListPane::setCurrentTopicFromRow(int row, bool selectLastComment)
{
    currentTopic = topicAt(row);
    // A topic reached from another row shows its newest comment. It is
    // current at once, so the commands and the picture are decided once;
    // its row is selected when the comments are laid out.
    if (currentTopic)
        currentTopic->setCurrentComment(selectLastComment && !currentTopic->comments.empty()
                                            ? currentTopic->comments.back().get()
                                            : nullptr);
    showCurrentTopic(selectLastComment);
}

void ListPane::gridTopicsOnSelectCell(int, int row, bool& canSelect)
{
    movedToCard = false;
    if (host.editOpen()) {
        // The card asked for, wherever the commit sorts or filters it.
        Topic* asked = topicAt(row);
        commitPendingEdit();
        if (asked && topicAt(row) != asked) {
            canSelect = false;
            if (select(asked)) {
                updateIssueServerButton();
                plugin->setCurrentTopic(currentTopic);
            }
            return;
        }
    }
    movedToCard = row != gridTopics->Row();
    setCurrentTopicFromRow(row, movedToCard);
    if (!currentTopic)
        return;
    showTopicPicture();
    updateIssueServerButton();
    plugin->setCurrentTopic(currentTopic);
}

void ListPane::gridTopicsOnClick()
{
    // A click on the current card shows the topic itself.
    if (currentTopic && !std::exchange(movedToCard, false))
        currentTopic->setCurrentComment(nullptr);
    updateCommands();
}

void ListPane::gridTopicsOnDblClick()
{
    commitPendingEdit();
    if (!currentTopic)
        return;
    plugin->gotoTopicView(currentTopic);
    currentTopic->setCurrentComment(nullptr);
    showTopicPicture();
    updateCommands();
}

void ListPane::updateIssueServerButton()
{
    if (currentTopic)
        plugin->enableUpdateButton(plugin->trackedTopicGuids().count(currentTopic->Guid) != 0);
}

void ListPane::updateTopicCount()
{
    const int n = plugin->document() ? plugin->document()->topicCount() : 0;
    const int m = static_cast<int>(filter.topics.size());
    // The texts are translations: formatText never reads them as C formats.
    const std::wstring text = m == n ? formatText(window.getText("text.topics_d"), {std::to_wstring(n)})
                                     : formatText(window.getText("text.topics_d_of_d"),
                                                  {std::to_wstring(m), std::to_wstring(n)});
    panelTopicsText->setCaption(text);
}

void ListPane::updateCardHeight()
{
    // A picture whose verdict is still coming counts as one until it came:
    // its card shows it coming, and the height is worked out again then.
    const SIZE box = pictureCardBox();
    const bool anyPicture = std::any_of(filter.topics.begin(), filter.topics.end(), [&](const Topic* t) {
        TopicPicture known;
        const auto rule = [t](TopicPicture& p, const vcl::MemoryStream*& u) { return knownPictureOfTopic(*t, p, u); };
        return !judged(rule, box, true, known) || bool(known);
    });
    gridTopics->setDefaultRowHeight(TopicPainter::cardHeight(cardOptions, gridTopics->ClientWidth(), anyPicture));
}

SIZE ListPane::pictureCardBox() const
{
    const int height = TopicPainter::cardHeight(cardOptions, gridTopics->ClientWidth(), true);
    return SIZE{pictureWidthFor(height), height};
}

bool ListPane::judgedPicture(const KnownPicture& known, TopicPicture& picture)
{
    return judged(known, pictureCardBox(), true, picture);
}

bool ListPane::judged(const KnownPicture& known, SIZE box, bool held, TopicPicture& picture)
{
    const vcl::MemoryStream* unjudged = nullptr;
    const vcl::MemoryStream* judgedLast = nullptr;
    // The rule decides nothing here: a stream it still needs a verdict for
    // is decoded for its card, which tells the verdict (at once for a small
    // picture, from the decoder's thread for a large one).
    while (!known(picture, unjudged)) {
        if (unjudged == judgedLast || box.cx <= 0 || box.cy <= 0) {
            // No card decode tells it (a box of nothing, the verdicts let
            // go meanwhile): judged here, as the rule would.
            rememberPictureVerdict(unjudged->stamp(), png::pictureShows(unjudged->data(), unjudged->bytes().size()));
            judgedLast = nullptr;
            continue;
        }
        judgedLast = unjudged;
        cardPictures.of(unjudged, box, held);
        if (cardPictures.pending(unjudged, box)) {
            if (held)
                awaitingVerdict = true;
            return false;
        }
    }
    return true;
}

void ListPane::verdictCame()
{
    if (!awaitingVerdict)
        return;
    awaitingVerdict = false;
    const int height = gridTopics->DefaultRowHeight();
    updateCardHeight();
    if (gridTopics->DefaultRowHeight() != height)
        decodeCardsAhead();
    showTopicPicture();
    updateCommands();
}

void ListPane::gridTopicsOnCellData(GridCellData& cell)
{
    cell.clearDrawParts(cell.column == 0 ? gdpAll : 0x3C);
}

void ListPane::gridTopicsOnCellDrawBackground(vcl::TCanvas& canvas, const RECT& rect, GridCellData& cell,
                                                  bool& defaultDrawing)
{
    defaultDrawing = false;
    if (cell.column == 0)
        return;
    Topic* topic = topicAt(cell.row);
    const int height = rect.bottom - rect.top;
    const SIZE box{pictureWidthFor(height), height};
    bool coming = false;
    png::PngImage* picture = cardPicture(topic, box, coming);
    TopicPainter painter(cardOptions, topic, picture);
    painter.pictureComing = coming;
    painter.paint(canvas, rect, &cell, picture != nullptr);
}

png::PngImage* ListPane::cardPicture(const Topic* topic, SIZE box, bool& coming)
{
    coming = false;
    if (!topic || box.cx <= 0 || box.cy <= 0)
        return nullptr;
    TopicPicture known;
    const auto rule = [topic](TopicPicture& p, const vcl::MemoryStream*& u) { return knownPictureOfTopic(*topic, p, u); };
    if (!judged(rule, box, false, known)) {
        coming = true;
        return nullptr;
    }
    png::PngImage* picture = cardPictures.of(known.shown(), box);
    coming = !picture && cardPictures.pending(known.shown(), box);
    return picture;
}

// The pictures of the page shown, the next and the one before, decoded
// while the person reads this one.
void ListPane::decodeCardsAhead()
{
    const int height = gridTopics->DefaultRowHeight();
    const int page = std::max(1, gridTopics->VisibleRowCount());
    const int top = gridTopics->TopRow();
    std::vector<const vcl::MemoryStream*> streams;
    for (const int row : {top, top + page, top - page})
        for (int r = row; r < row + page + 1; ++r)
            if (const Topic* topic = r >= 0 ? topicAt(r) : nullptr) {
                // Never judged here: a stream without a verdict is decoded
                // ahead for its card, which tells the verdict.
                TopicPicture known;
                const vcl::MemoryStream* unjudged = nullptr;
                streams.push_back(knownPictureOfTopic(*topic, known, unjudged) ? known.shown() : unjudged);
            }
    cardPictures.ahead(streams, SIZE{pictureWidthFor(height), height});
}

void ListPane::gridTopicsMouseMove(int x, int y)
{
    const vcl::TGridCoord cell = gridTopics->MouseCoord(x, y);
    const std::wstring hint = topicHint(cell.Y < 0 ? nullptr : topicAt(cell.Y));
    gridTopics->setHint(hint);
    gridTopics->setShowHint(!hint.empty());
}

std::wstring ListPane::topicHint(Topic* topic) const
{
    if (!topic)
        return std::wstring();
    const Topic& t = *topic;
    const CardSwitches& switches = cardOptions.switches;
    std::wstring hint;
    auto line = [&hint](const std::wstring& text, bool shown, const wchar_t* after) {
        if (shown && !text.empty())
            hint += text + after;
    };
    // The hint quotes the start of a long title or description.
    line(shownStart(t.Title, kQuotedCharacters), true, L"\n");
    line(shownStart(t.Description, kQuotedCharacters), switches.ShowDescription, L"\n");
    line(t.CreationAuthor, switches.ShowAuthor, L"\n");
    line(vcl::dateTimeText(t.CreationDate), switches.ShowDate, L"\n");
    line(t.TopicType, switches.ShowType, L" ");
    line(t.TopicStatus, switches.ShowStatus, L" ");
    line(t.Priority, switches.ShowPriority, L" ");
    line(t.Stage, switches.ShowStage, L"");
    if (!t.Labels.empty() && switches.ShowLabels)
        hint += L"\n" + t.labelsText();
    return hint;
}

void ListPane::buttonAddTopicClick()
{
    commitPendingEdit();
    Topic* topic = plugin->newTopic(host.viewsForSibling());
    if (topic) {
        filter.topics.push_back(topic);
        refresh(false);
        select(topic);
        window.setActiveControl(gridTopics);
    }
    plugin->updateTopicsButton();
    plugin->enableSaveButtons(true);
    plugin->enableUpdateButton(false);
    plugin->setCurrentTopic(currentTopic);
    updateCommands();
}

void ListPane::buttonRemoveTopicClick()
{
    commitPendingEdit();
    if (currentTopic) {
        ModalSteps& steps = host.modalSteps();
        const Topic& asked = *currentTopic;
        const AliveToken::Watch windowAlive = window.aliveWatch();
        // The topic removed is the one of the GUID asked about: a reopen
        // during the question may have replaced it, and the replacement may
        // be locked for the user.
        if (const auto found = steps.run(steps.target(currentTopic), Change::topic, [&] {
                return askQuestion(window.Handle(), "message.RemoveTopicQuestion", shownStart(asked.Title, kQuotedCharacters));
            }))
            removeTopic(found->topic);
        if (!windowAlive)
            return; // the plugin unloaded during the question
    }
    updateIssueServerButton();
    plugin->setCurrentTopic(currentTopic);
    if (!currentTopic) {
        host.clearPicture();
        plugin->enableSaveButtons(false);
    }
    updateCommands();
}

void ListPane::removeTopic(Topic* topic)
{
    host.clearPicture();
    // Told while the topic is still there: with the last topic gone the
    // plugin would no longer pass the change on to the host.
    plugin->setDataModified(true);
    // Nothing may reach the topic once it is deleted: not the list, not a
    // paint, not the window's or the plugin's current topic.
    filter.removeTopic(topic);
    if (currentTopic == topic)
        currentTopic = nullptr;
    if (plugin->currentTopic() == topic)
        plugin->setCurrentTopic(nullptr);
    gridTopics->setRowCount(static_cast<int>(filter.topics.size()));
    plugin->document()->deleteTopic(topic);
    plugin->gotoTopicView(nullptr);
    refresh(true);
    window.setActiveControl(gridTopics);
    plugin->updateTopicsButton();
}

void ListPane::useDecoder(std::shared_ptr<PictureDecoder> decoder)
{
    cardPictures.useDecoder(std::move(decoder), [this] {
        gridTopics->invalidate();
        verdictCame();
    });
}

void ListPane::applyImagesOnly(bool imagesOnly, int width)
{
    buttonAddTopic->setAutoSize(false);
    buttonRemoveTopic->setAutoSize(false);
    if (imagesOnly) {
        buttonAddTopic->setCaption(std::wstring());
        buttonRemoveTopic->setCaption(std::wstring());
    } else {
        buttonAddTopic->setCaption(window.getText("button.AddTopic.caption"));
        buttonRemoveTopic->setCaption(window.getText("button.RemoveTopic.caption"));
    }
    panelTopics->setWidth(width);
    buttonAddTopic->setAutoSize(true);
    buttonRemoveTopic->setAutoSize(true);
    buttonClearFilter->setVisible(!imagesOnly);
    buttonClearFilter->setLeft(buttonFilter->Left() + buttonFilter->Width() + 1);
}
