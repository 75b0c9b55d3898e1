// The topic list: rebuilding it, the current topic and what follows from it,
// the cards' cells and hint, and adding and removing topics.
#include "gui/Gui_topics.h"

#include "controls/Grid_cell_data.h"
#include "controls/Ks_captionpanel.h"
#include "controls/Ks_common_grid.h"
#include "controls/Ks_custom_button.h"
#include "controls/Ks_multi_edit.h"
#include "framework/Ks_plugin_base.h"
#include "gui/Topic_card_painter.h"
#include "gui/Topic_picture.h"
#include "model/Comments.h"
#include "model/Topic.h"
#include "platform/Text_helpers.h"
#include "platform/dx/Dx_controls.h"
#include "platform/png/Png_image.h"
#include "platform/vcl/Date_time.h"
#include "platform/vcl/Std_ctrls.h"
#include "plugin/Plugin.h"

#include <algorithm>

// Ties the grid of cards to the topics behind it and keeps the window's other panes in step with
// the current one. Grid rows index filter.topics, and currentTopic is a plain pointer to a topic
// that the plugin's comment file deletes. refreshTopics() commits open edits, sorts, filters and
// picks the current topic again; showCurrentTopic() then updates picture, comments, details and
// commands. Since an edit can move or hide cards, handlers commit it before they rely on a row or
// on currentTopic. The connections need the buttons and menu items to exist, so they are made
// after createComponents().
void Tfrm_topics::connectTopicList()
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
    // A click of either button on a card works on the topic, so the view
    // commands ask about and replace the topic's view.
    gridTopics->OnBeforeMouseDown = [this](KS_standard_grid*, vcl::TMouseButton, vcl::TShiftState, int, int) {
        viewsPane->setCommentContext(false);
    };
    gridTopics->OnDblClick = [this](vcl::TComponent*) { gridTopicsOnDblClick(); };
    gridTopics->OnTopLeftChanged = [this](vcl::TComponent*) { decodeCardsAhead(); };
    gridTopics->OnMouseMove = [this](vcl::TControl*, vcl::TShiftState, int x, int y) { gridTopicsMouseMove(x, y); };
    buttonAddTopic->OnClick = [this](vcl::TComponent*) { buttonAddTopicClick(); };
    buttonRemoveTopic->OnClick = [this](vcl::TComponent*) { buttonRemoveTopicClick(); };
    buttonMenuRemoveTopic->OnClick = [this](vcl::TComponent*) { buttonRemoveTopicClick(); };
    connectSearchAndMenus();
}

// Keeps the current topic if the filter still lists it, wherever sorting has moved it. Otherwise
// the topic now at the grid's row becomes current. selectLastComment matters only in that second
// case, since selectTopic() passes false.
void Tfrm_topics::refreshTopics(bool selectLastComment)
{
    // The list may sort and filter the edited topic away.
    commitPendingEdit();
    detailsPane->hideEditors();
    commentsPane->hideEditor();
    if (plugin->commentFile)
        plugin->commentFile->sortTopics(static_cast<SortColumn>(sortColumn), static_cast<SortType>(sortOrder));
    filter.compileSearch();
    filter.refresh();
    updateTopicCount();
    // The row count is set before a row is selected, so that the row looked for exists in the
    // grid.
    gridTopics->setRowCount(static_cast<int>(filter.topics.size()));
    // Needs the filtered topics, because a picture in any of them affects the height. The new row
    // count may also bring in a scroll bar and so change the client width.
    updateCardHeight();
    if (!selectTopic(currentTopic))
        setCurrentTopicFromRow(gridTopics->Row(), selectLastComment);
    // Comes last because it reads the top row and the row height, which the steps above may
    // change.
    decodeCardsAhead();
}

void Tfrm_topics::forgetTopics()
{
    // An editor still open writes into its topic as it closes, while that
    // topic is alive.
    detailsPane->hideEditors();
    commentsPane->hideEditor();
    // The list and currentTopic are emptied before the row count changes, so a select or paint
    // event raised by that finds no topic through topicAt().
    filter.topics.clear();
    currentTopic = nullptr;
    cardPictures.clear();
    gridTopics->setRowCount(0);
    // With currentTopic null this clears the picture and brings the comments, details and commands
    // up to date.
    showCurrentTopic(false);
}

void Tfrm_topics::resetPictureView()
{
    // The container is being replaced: nothing of the old one may still
    // show, the overlay of a comment included.
    picturePane->clear();
    forgetTopics();
}

// Makes a listed topic current without going through the grid's select event. Returns false and
// changes nothing when the topic is null or filtered out. plugin->currentTopic is left to the
// caller, as in buttonAddTopicClick().
bool Tfrm_topics::selectTopic(Topic* topic)
{
    if (!topic)
        return false;
    const auto found = std::find(filter.topics.begin(), filter.topics.end(), topic);
    if (found == filter.topics.end())
        return false;
    const int row = static_cast<int>(found - filter.topics.begin());
    // The handler is taken off while the row is set, or setRow() could enter
    // gridTopicsOnSelectCell() and commit or select a second time. It is set to null explicitly
    // because a moved-from std::function has no guaranteed state.
    auto handler = std::move(gridTopics->OnSelectCell);
    gridTopics->OnSelectCell = nullptr;
    gridTopics->setRow(row);
    gridTopics->OnSelectCell = std::move(handler);
    setCurrentTopicFromRow(row, false);
    return true;
}

// A row of -1 means the grid's current row, not an invalid one. Callers whose row may be negative
// for other reasons, such as gridTopicsMouseMove(), must check before calling.
Topic* Tfrm_topics::topicAt(int row) const
{
    if (row == -1)
        row = gridTopics->Row();
    // The grid can name a row that has no topic, for example when the filter leaves nothing, so
    // the bounds are checked against the list itself.
    if (row < 0 || static_cast<size_t>(row) >= filter.topics.size())
        return nullptr;
    return filter.topics[static_cast<size_t>(row)];
}

void Tfrm_topics::setCurrentTopicFromRow(int row, bool selectLastComment)
{
    currentTopic = topicAt(row);
    // Picking a card shows the topic itself, so a comment chosen earlier is dropped before the
    // panes are updated.
    if (currentTopic)
        currentTopic->setCurrentComment(nullptr);
    showCurrentTopic(selectLastComment);
}

// Brings everything that depends on currentTopic up to date, also when it is null. A topic marked
// as modified is stamped with the time and user first, and the list is refreshed because the stamp
// can change its place.
void Tfrm_topics::showCurrentTopic(bool selectLastComment)
{
    Topic* topic = currentTopic;
    showTopicPicture();
    if (topic && topic->modified) {
        topic->ModifiedDate = vcl::now();
        topic->ModifiedAuthor = plugin->currentUser().name;
        // Cleared before refreshTopics(), which comes back here through selectTopic(). Left set,
        // the flag would make the two call each other without end.
        topic->modified = false;
        refreshTopics(false);
    }
    picturePane->fitToPane();
    // The comments' rows, their layout posted (with the newest selected when
    // asked) and their count.
    commentsPane->showTopicComments(selectLastComment);
    gridTopics->UpdateView();
    detailsPane->grid()->UpdateView();
    updateCommands();
    setRowEditors(-1);
}

void Tfrm_topics::gridTopicsOnSelectCell(int, int row, bool& canSelect)
{
    // Committing can sort or filter the list while the grid is in the middle of changing rows. Say
    // the card asked for is at row 3 and the commit moves it to row 1: selectTopic() goes to row
    // 1, and canSelect = false stops the grid's own move to 3. If the commit filtered the card
    // out, the move is refused too.
    if (detailsPane->hasOpenEdit() || commentsPane->hasOpenEdit()) {
        // The card asked for, wherever the commit sorts or filters it.
        Topic* asked = topicAt(row);
        commitPendingEdit();
        if (asked && topicAt(row) != asked) {
            canSelect = false;
            if (selectTopic(asked)) {
                updateIssueServerButton();
                plugin->currentTopic = currentTopic;
            }
            return;
        }
    }
    // The grid still holds the old row during this event, so the newest comment is selected only
    // when the row really changes.
    setCurrentTopicFromRow(row, row != gridTopics->Row());
    if (!currentTopic)
        return;
    showTopicPicture();
    updateIssueServerButton();
    plugin->currentTopic = currentTopic;
}

void Tfrm_topics::gridTopicsOnClick()
{
    if (currentTopic) {
        currentTopic->setCurrentComment(nullptr);
        viewsPane->setCommentContext(false);
    }
    updateCommands();
}

void Tfrm_topics::gridTopicsOnDblClick()
{
    // The commit can refresh the list and change currentTopic, which is why the null check comes
    // after it.
    commitPendingEdit();
    if (!currentTopic)
        return;
    plugin->gotoTopicView(currentTopic);
    currentTopic->setCurrentComment(nullptr);
    showTopicPicture();
}

void Tfrm_topics::showTopicPicture()
{
    if (!currentTopic) {
        picturePane->clear();
        return;
    }
    // The unedited picture under the annotated one, as the editor keeps them.
    const TopicPicture shown = shownPictureOf(*currentTopic);
    // With an original, that is the base and the current picture lies over it. Without one, the
    // current picture is the base and there is no overlay.
    picturePane->show(shown.original ? shown.original : shown.current, shown.original ? shown.current : nullptr);
}

void Tfrm_topics::updateIssueServerButton()
{
    // Without a current topic the button stays as it was.
    if (currentTopic)
        plugin->enableUpdateButton(plugin->trackedTopicGuids.count(currentTopic->Guid) != 0);
}

void Tfrm_topics::updateTopicCount()
{
    const int n = plugin->commentFile ? plugin->commentFile->topicCount() : 0;
    const int m = static_cast<int>(filter.topics.size());
    // The texts are translations: formatText never reads them as C formats.
    const std::wstring text = m == n ? formatText(getText("text.topics_d"), {std::to_wstring(n)})
                                     : formatText(getText("text.topics_d_of_d"),
                                                  {std::to_wstring(m), std::to_wstring(n)});
    panelTopicsText->setCaption(text);
}

void Tfrm_topics::updateCardHeight()
{
    // All rows share one height, so a single listed topic with a picture decides it for every
    // card.
    const bool anyPicture = std::any_of(filter.topics.begin(), filter.topics.end(),
                                        [](const Topic* t) { return bool(pictureOfTopic(*t)); });
    gridTopics->setDefaultRowHeight(TopicPainter::cardHeight(gridTopics->ClientWidth(), anyPicture));
}

void Tfrm_topics::gridTopicsOnCellData(GridCellData& cell)
{
    cell.clearDrawParts(cell.column == 0 ? gdpAll : 0x3C);
}

void Tfrm_topics::gridTopicsOnCellDrawBackground(vcl::TCanvas& canvas, const RECT& rect, GridCellData& cell,
                                                  bool& defaultDrawing)
{
    // Turned off for the hidden column as well, so the grid draws no content of its own there.
    defaultDrawing = false;
    if (cell.column == 0)
        return;
    Topic* topic = topicAt(cell.row);
    const int height = rect.bottom - rect.top;
    const SIZE box{pictureWidthFor(height), height};
    png::PngImage* picture = cardPicture(topic, box);
    TopicPainter painter(topic, picture);
    // Tells a picture that is still being decoded from a topic that has none. The check of topic
    // comes before it is dereferenced, as a row may have no topic.
    painter.pictureComing = !picture && topic && cardPictures.pending(pictureOfTopic(*topic).shown(), box);
    painter.paint(canvas, rect, &cell, picture != nullptr);
}

png::PngImage* Tfrm_topics::cardPicture(const Topic* topic, SIZE box)
{
    if (!topic)
        return nullptr;
    return cardPictures.of(pictureOfTopic(*topic).shown(), box);
}

// The pictures of the page shown, the next and the one before, decoded
// while the person reads this one.
void Tfrm_topics::decodeCardsAhead()
{
    const int height = gridTopics->DefaultRowHeight();
    // At least 1, because a window too low for a whole card would give 0, and the three ranges
    // below would then be the same.
    const int page = std::max(1, gridTopics->VisibleRowCount());
    const int top = gridTopics->TopRow();
    std::vector<const vcl::MemoryStream*> streams;
    // Each range takes one row more than a page, for a card only partly in view. With top = 10 and
    // page = 4 the rows are 10 to 14, then 14 to 18, then 6 to 10, so the page in view is queued
    // first. Near the start, r >= 0 keeps -1 from reaching topicAt(), where it would mean the
    // current row.
    for (const int row : {top, top + page, top - page})
        for (int r = row; r < row + page + 1; ++r)
            if (const Topic* topic = r >= 0 ? topicAt(r) : nullptr)
                streams.push_back(pictureOfTopic(*topic).shown());
    cardPictures.ahead(streams, SIZE{pictureWidthFor(height), height});
}

void Tfrm_topics::gridTopicsMouseMove(int x, int y)
{
    const vcl::TGridCoord cell = gridTopics->MouseCoord(x, y);
    // Outside the cells Y is -1, which topicAt() would take for the current row and so give that
    // topic's hint.
    const std::wstring hint = topicHint(cell.Y < 0 ? nullptr : topicAt(cell.Y));
    gridTopics->setHint(hint);
    gridTopics->setShowHint(!hint.empty());
}

std::wstring Tfrm_topics::topicHint(Topic* topic) const
{
    if (!topic)
        return std::wstring();
    const Topic& t = *topic;
    std::wstring hint;
    // The ending is added only along with a text, so empty or switched-off fields leave no blank
    // lines. With just the title "Door", type "Clash" and status "Open" to show, the hint is
    // "Door", a line break, then "Clash Open ".
    auto line = [&hint](const std::wstring& text, bool shown, const wchar_t* after) {
        if (shown && !text.empty())
            hint += text + after;
    };
    line(t.Title, true, L"\n");
    line(t.Description, TopicPainter::ShowDescription, L"\n");
    line(t.CreationAuthor, TopicPainter::ShowAuthor, L"\n");
    line(vcl::dateTimeText(t.CreationDate), TopicPainter::ShowDate, L"\n");
    line(t.TopicType, TopicPainter::ShowType, L" ");
    line(t.TopicStatus, TopicPainter::ShowStatus, L" ");
    line(t.Priority, TopicPainter::ShowPriority, L" ");
    line(t.Stage, TopicPainter::ShowStage, L"");
    if (!t.Labels.empty() && TopicPainter::ShowLabels)
        hint += L"\n" + t.labelsText();
    return hint;
}

void Tfrm_topics::buttonAddTopicClick()
{
    commitPendingEdit();
    Topic* topic = plugin->newTopic(viewsPane->forSibling());
    if (topic) {
        filter.topics.push_back(topic);
        refreshTopics(false);
        // Run after the refresh, which rebuilds the list. If the filter hides the new topic, this
        // returns false and the topic chosen by the refresh stays current.
        selectTopic(topic);
        setActiveControl(gridTopics);
    }
    plugin->updateTopicsButton();
    viewsPane->setCommentContext(false);
    plugin->enableSaveButtons(true);
    plugin->enableUpdateButton(false);
    plugin->currentTopic = currentTopic;
    updateCommands();
}

void Tfrm_topics::buttonRemoveTopicClick()
{
    // Done before currentTopic is read, since the commit may change it, and so that the question
    // shows the title as last edited.
    commitPendingEdit();
    if (Topic* topic = currentTopic) {
        if (askQuestion(Handle(), "message.RemoveTopicQuestion", topic->Title)) {
            picturePane->clear();
            // Told while the topic is still there: with the last topic gone
            // the plugin would no longer pass the change on to the host.
            plugin->setDataModified(true);
            // Nothing may reach the topic once it is deleted: not the list,
            // not a paint, not the window's or the plugin's current topic.
            filter.removeTopic(topic);
            currentTopic = nullptr;
            if (plugin->currentTopic == topic)
                plugin->currentTopic = nullptr;
            gridTopics->setRowCount(static_cast<int>(filter.topics.size()));
            plugin->commentFile->deleteTopic(topic);
            plugin->gotoTopicView(nullptr);
            // currentTopic is null by now, so the refresh takes the topic at the grid's row,
            // normally the one that moved up into the gap, and selects its newest comment.
            refreshTopics(true);
            setActiveControl(gridTopics);
            plugin->updateTopicsButton();
        }
    }
    updateIssueServerButton();
    // Runs whether or not a topic was removed, so the plugin follows any change of selection made
    // by the commit above.
    plugin->currentTopic = currentTopic;
    if (!currentTopic) {
        picturePane->clear();
        plugin->enableSaveButtons(false);
    }
    updateCommands();
}
