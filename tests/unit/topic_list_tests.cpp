// The topics window's list over the stand-in host: what it lists and which
// topic is current after a search, arrow keys and clicks, its count text and
// hints, adding and removing topics, sorting and the search box's keys.
#include "Control_fixture.h"
#include "Plugin_fixture.h"
#include "Png_fixture.h"
#include "Scripted_ui.h"
#include "Topic_fixture.h"
#include "Waiting.h"
#include "Window_controls.h"

#include "controls/Ks_captionpanel.h"
#include "controls/Ks_common_grid.h"
#include "controls/Ks_custom_button.h"
#include "controls/Ks_splitter.h"
#include "controls/Shown_text.h"
#include "gui/Forms.h"
#include "gui/window/Gui_topics.h"
#include "gui/painters/Topic_card_painter.h"
#include "gui/painters/Picture_decoder.h"
#include "gui/painters/Picture_view.h"
#include "model/Comments.h"
#include "model/Topic.h"
#include "model/Viewpoint.h"
#include "platform/dx/Dx_controls.h"
#include "platform/Text_helpers.h"
#include "platform/vcl/Date_time.h"
#include "platform/vcl/Std_ctrls.h"

#include <filesystem>
#include <functional>
#include <map>

namespace {

using window_controls::menuItem;
using window_controls::named;
using window_controls::pumpWindowMessages;
using window_controls::windowButton;

// The list's menus, opened from their buttons as a person opens them.
bool chooseSort(Tfrm_topics& window, const wchar_t* item)
{
    return window_controls::chooseFromMenu(window, L"buttonSort", L"popupSort", item);
}
bool chooseSearchIn(Tfrm_topics& window, const wchar_t* item)
{
    return window_controls::chooseFromMenu(window, L"buttonFilter", L"popupFilter", item);
}
bool chooseShown(Tfrm_topics& window, const wchar_t* item)
{
    return window_controls::chooseFromMenu(window, L"buttonViewSettings", L"popupViewSettings", item);
}

namespace fs = std::filesystem;
using testing_controls::pressKey;
using testing_controls::pumpMessages;

// A click of the mouse in the middle of the button, which draws itself on
// its parent's window.
void click(vcl::TControl* button)
{
    const LPARAM middle =
        MAKELPARAM(button->Left() + button->Width() / 2, button->Top() + button->Height() / 2);
    const HWND parent = button->Parent()->Handle();
    SendMessageW(parent, WM_MOUSEMOVE, 0, middle);
    SendMessageW(parent, WM_LBUTTONDOWN, MK_LBUTTON, middle);
    SendMessageW(parent, WM_LBUTTONUP, 0, middle);
    pumpMessages();
}

class TopicListTest : public LoadedPluginTest {
protected:
    void SetUp() override
    {
        LoadedPluginTest::SetUp();
        hostWindow = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 1400, 900,
                                     nullptr, nullptr, nullptr, nullptr);
        fs::create_directories(plugin->dataFolder());
        std::error_code ignored;
        fs::remove(plugin->dataFolder() + L"topics.cfg", ignored);
        host::state().texts["text.topics_d"] = L"%d topics";
        host::state().texts["text.topics_d_of_d"] = L"%d of %d topics";
        plugin->on_plugin_load(kHandle, 0, hostWindow);
        loaded = true;
    }

    void TearDown() override
    {
        LoadedPluginTest::TearDown();
        std::error_code ignored;
        if (plugin)
            fs::remove(plugin->dataFolder() + L"topics.cfg", ignored);
        DestroyWindow(hostWindow);
    }

    // Topics with these titles, each with `comments` comments, in this order.
    std::vector<Topic*> addTopics(std::initializer_list<const wchar_t*> titles, int comments = 2)
    {
        std::vector<Topic*> made;
        for (const wchar_t* title : titles) {
            Topic* topic = plugin->document()->newTopic();
            topic->Title = title;
            for (int i = 0; i < comments; ++i)
                plugin->document()->newComment(topic);
            made.push_back(topic);
        }
        return made;
    }

    Tfrm_topics& open()
    {
        showTopicsWindow(*plugin, nullptr, false);
        pumpMessages();
        return *_frm_topics;
    }

    std::vector<std::wstring> listedTitles(Tfrm_topics& window)
    {
        std::vector<std::wstring> titles;
        for (int row = 0; row < window.list().grid()->RowCount(); ++row)
            titles.push_back(window.list().topicAt(row)->Title);
        return titles;
    }

    static vcl::TCustomEdit* searchBox(Tfrm_topics& window) { return named<vcl::TCustomEdit>(window, L"editSearch"); }

    void search(Tfrm_topics& window, const std::wstring& text)
    {
        searchBox(window)->setText(std::wstring());
        testing_controls::typeText(searchBox(window), text);
    }

    HWND hostWindow = nullptr;
};

TEST_F(TopicListTest, ASearchFiltersEveryKeystrokeAndMovesTheCurrentTopic)
{
    addTopics({L"Door frame", L"Window sill", L"Door handle"});
    Tfrm_topics& window = open();
    EXPECT_EQ(window.list().grid()->RowCount(), 3);
    EXPECT_EQ(window.list().captionPanel()->Caption(), L"3 topics");
    ASSERT_NE(window.list().current(), nullptr);
    EXPECT_EQ(window.list().current()->Title, L"Door frame");

    // Select the window sill, then search for what hides it.
    window.selectTopic(window.list().topicAt(1));
    EXPECT_EQ(window.list().current()->Title, L"Window sill");
    search(window, L"door");
    EXPECT_EQ(listedTitles(window), (std::vector<std::wstring>{L"Door frame", L"Door handle"}));
    EXPECT_EQ(window.list().captionPanel()->Caption(), L"2 of 3 topics");
    ASSERT_NE(window.list().current(), nullptr);
    EXPECT_EQ(window.list().current(), window.list().topicAt(window.list().grid()->Row()));

    search(window, L"nothing");
    EXPECT_EQ(window.list().grid()->RowCount(), 0);
    EXPECT_EQ(window.list().current(), nullptr);
    EXPECT_EQ(window.list().captionPanel()->Caption(), L"0 of 3 topics");

    // Ctrl+Backspace empties the box in one step and types nothing.
    {
        testing_controls::HeldKeys ctrl({VK_CONTROL});
        PostMessageW(searchBox(window)->Handle(), WM_KEYDOWN, VK_BACK, 1);
        PostMessageW(searchBox(window)->Handle(), WM_CHAR, 127, 1);
        pumpMessages();
    }
    EXPECT_EQ(searchBox(window)->Text(), L"");
    EXPECT_EQ(window.list().grid()->RowCount(), 3);

    // One search field off: the filter button shows it, select-all is released.
    search(window, L"sill");
    ASSERT_TRUE(chooseSearchIn(window, L"buttonFilterTitle"));
    EXPECT_EQ(window.list().grid()->RowCount(), 0);
    EXPECT_EQ(windowButton(window, L"buttonFilter")->ImageIndex(), 11);
    EXPECT_FALSE(menuItem(window, L"buttonFilterSelectAll")->Down());
    ASSERT_TRUE(chooseSearchIn(window, L"buttonFilterTitle"));
    EXPECT_EQ(window.list().grid()->RowCount(), 1);
    EXPECT_EQ(windowButton(window, L"buttonFilter")->ImageIndex(), 10);
    EXPECT_TRUE(menuItem(window, L"buttonFilterSelectAll")->Down());
    click(windowButton(window, L"buttonClearFilter"));
    EXPECT_EQ(window.list().grid()->RowCount(), 3);
}

// Thousands of topics, each created a second after the one before: the text
// of a topic's date finds that topic and no other, wherever it lies in the
// list, and a date edited between two searches is searched as it is now.
TEST_F(TopicListTest, ADatesTextFindsItsTopicAmongThousands)
{
    std::vector<Topic*> topics;
    for (int i = 0; i < 6000; ++i) {
        Topic* topic = plugin->document()->newTopic();
        topic->Title = L"Topic " + std::to_wstring(i);
        topic->CreationDate = dateOf(2021, 1, 1, 8 + i / 3600, i / 60 % 60, i % 60);
        topic->ModifiedDate = 0;
        topics.push_back(topic);
    }
    Tfrm_topics& window = open();
    ASSERT_EQ(window.list().grid()->RowCount(), 6000);
    auto searchDateOf = [&](const Topic* topic) {
        searchBox(window)->setText(vcl::dateTimeText(topic->CreationDate));
        return listedTitles(window);
    };
    for (const int i : {0, 1, 2047, 4095, 4096, 4097, 5999})
        EXPECT_EQ(searchDateOf(topics[i]), std::vector<std::wstring>{topics[i]->Title}) << "topic " << i;

    const std::wstring before = vcl::dateTimeText(topics[10]->CreationDate);
    topics[10]->CreationDate = topics[20]->CreationDate;
    EXPECT_EQ(searchDateOf(topics[20]), (std::vector<std::wstring>{L"Topic 10", L"Topic 20"}));
    searchBox(window)->setText(before);
    EXPECT_EQ(window.list().grid()->RowCount(), 0);
}

TEST_F(TopicListTest, ArrowKeysSelectTheNewestCommentAClickOnTheCurrentRowDoesNot)
{
    addTopics({L"First", L"Second"}, 3);
    Tfrm_topics& window = open();
    ASSERT_EQ(window.list().current()->Title, L"First");
    // The comments' layout is posted: the last request tells whether the
    // newest comment is to be selected once the input has been handled.
    auto lastLayoutRequest = [&window] {
        MSG posted{};
        int request = -1;
        while (PeekMessageW(&posted, window.Handle(), MSG_COMMENTS_LAYOUT, MSG_COMMENTS_LAYOUT, PM_REMOVE))
            request = static_cast<int>(posted.wParam);
        return request;
    };
    lastLayoutRequest();
    window.setActiveControl(window.list().grid());
    SendMessageW(window.list().grid()->Handle(), WM_KEYDOWN, VK_DOWN, 1);
    ASSERT_NE(window.list().current(), nullptr);
    EXPECT_EQ(window.list().current()->Title, L"Second");
    EXPECT_EQ(window.list().grid()->Row(), 1);
    EXPECT_EQ(lastLayoutRequest(), 1);
    EXPECT_EQ(plugin->currentTopic(), window.list().current());

    // A click on the current row keeps the topic and asks for no comment.
    const int h = window.list().grid()->DefaultRowHeight();
    const LPARAM at = MAKELPARAM(60, h + h / 2);
    SendMessageW(window.list().grid()->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(window.list().grid()->Handle(), WM_LBUTTONUP, 0, at);
    EXPECT_EQ(window.list().current()->Title, L"Second");
    EXPECT_NE(lastLayoutRequest(), 1);
    EXPECT_EQ(window.list().current()->currentComment(), nullptr);
}

// Reaching another card makes its newest comment current from the start:
// the commands that follow the comment keep their state through the move
// and its posted layout, so their button bar is not painted again. A
// person's click takes a while, the layout coming between the press and
// the release; the release leaves the newest comment current.
TEST_F(TopicListTest, ReachingAnotherCardKeepsItsNewestCommentAndTheCommentButtonsSteady)
{
    addTopics({L"First", L"Second", L"Third"}, 3);
    Tfrm_topics& window = open();
    const HWND grid = window.list().grid()->Handle();
    const HWND bar = window.comments().buttonBar()->Handle();
    KS_custom_button* documents = windowButton(window, L"buttonShowDocuments");
    ASSERT_NE(documents, nullptr);
    // Everything but a paint, as the queue hands it out before painting.
    auto handleAllButPaint = [] {
        MSG m{};
        while (PeekMessageW(&m, nullptr, 0, WM_PAINT - 1, PM_REMOVE) ||
               PeekMessageW(&m, nullptr, WM_PAINT + 1, 0xFFFF, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    };
    const int h = window.list().grid()->DefaultRowHeight();
    struct Case {
        const char* name;
        std::function<void(int row)> move;
    };
    const Case cases[] = {
        {"an arrow key", [&](int) { SendMessageW(grid, WM_KEYDOWN, VK_DOWN, 1); }},
        {"a click, laid out before the release",
         [&](int row) {
             const LPARAM at = MAKELPARAM(60, row * h + h / 2);
             SendMessageW(grid, WM_LBUTTONDOWN, MK_LBUTTON, at);
             handleAllButPaint();
             SendMessageW(grid, WM_LBUTTONUP, 0, at);
         }},
    };
    window.setActiveControl(window.list().grid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pumpWindowMessages();
        ASSERT_TRUE(documents->Enabled()) << "the shown topic's newest comment is current";
        UpdateWindow(bar);
        ASSERT_FALSE(GetUpdateRect(bar, nullptr, FALSE));
        const int row = window.list().grid()->Row() + 1;

        c.move(row);
        handleAllButPaint();
        Topic* reached = window.list().current();
        ASSERT_NE(reached, nullptr);
        EXPECT_EQ(reached, window.list().topics()[static_cast<size_t>(row)]);
        EXPECT_EQ(reached->currentComment(), reached->comments.back().get());
        EXPECT_EQ(window.comments().grid()->Row(), window.comments().grid()->RowCount() - 1);
        EXPECT_TRUE(documents->Enabled());
        EXPECT_FALSE(GetUpdateRect(bar, nullptr, FALSE)) << "the comment buttons were painted again";
    }
}

// A keystroke that keeps the current topic listed moves the list's row with
// it; a comment chosen stays the one the commands act on, and an edit
// waiting is stamped, as when the topic is chosen again.
TEST_F(TopicListTest, AKeystrokeKeepingTheCurrentTopicKeepsItsCommentAndStampsItsEdit)
{
    const auto topics = addTopics({L"Window sill", L"Door frame", L"Door handle"});
    Tfrm_topics& window = open();
    plugin->setUserName(L"editor");
    window.selectTopic(topics[2]);
    ASSERT_EQ(window.list().grid()->Row(), 2);

    search(window, L"handle");
    EXPECT_EQ(window.list().current(), topics[2]);
    EXPECT_EQ(window.list().grid()->Row(), 0);

    search(window, L"");
    ASSERT_TRUE(window.comments().selectComment(topics[2]->comments[1].get()));
    ASSERT_NE(topics[2]->currentComment(), nullptr);
    window.comments().takeRowComment();
    ASSERT_EQ(topics[2]->currentComment(), topics[2]->comments[1].get());
    search(window, L"door");
    EXPECT_EQ(window.list().current(), topics[2]);
    EXPECT_EQ(window.list().grid()->Row(), 1);
    EXPECT_EQ(topics[2]->currentComment(), topics[2]->comments[1].get());
    EXPECT_EQ(window.comments().grid()->Row(), 1);

    topics[2]->modified = true;
    search(window, L"d");
    EXPECT_EQ(window.list().current(), topics[2]);
    EXPECT_FALSE(topics[2]->modified);
    EXPECT_EQ(topics[2]->ModifiedAuthor, plugin->currentUser().name);
}

TEST_F(TopicListTest, AddAndRemoveKeepTheListTheHostAndTheCurrentTopicRight)
{
    Tfrm_topics& window = open();
    EXPECT_EQ(window.list().captionPanel()->Caption(), L"0 topics");
    click(windowButton(window, L"buttonAddTopic"));
    ASSERT_EQ(window.list().grid()->RowCount(), 1);
    Topic* added = window.list().current();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(window.list().topicAt(0), added);
    EXPECT_EQ(plugin->currentTopic(), added);
    EXPECT_TRUE(windowButton(window, L"buttonRemoveTopic")->Enabled());

    ScriptedUi ui;
    ui.answers = {IDNO};
    click(windowButton(window, L"buttonRemoveTopic"));
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(plugin->document()->topicCount(), 1);
    EXPECT_EQ(window.list().current(), added);

    host::state().calls.clear();
    ui.answers = {IDYES};
    click(windowButton(window, L"buttonRemoveTopic"));
    EXPECT_EQ(plugin->document()->topicCount(), 0);
    EXPECT_EQ(window.list().grid()->RowCount(), 0);
    EXPECT_EQ(window.list().current(), nullptr);
    EXPECT_EQ(plugin->currentTopic(), nullptr);
    EXPECT_EQ(window.list().captionPanel()->Caption(), L"0 topics");
    // Removing the last topic still reaches the host.
    const auto told = host::callNames({"need_save_changes", "need_save_vlf"});
    EXPECT_FALSE(told.empty());
    EXPECT_FALSE(windowButton(window, L"buttonRemoveTopic")->Enabled());
}

TEST_F(TopicListTest, AnEditedTopicIsStampedWhenItIsShownAgain)
{
    const auto topics = addTopics({L"Edited", L"Untouched"});
    Tfrm_topics& window = open();
    plugin->setUserName(L"editor");
    topics[0]->modified = true;
    window.refreshTopics(false);
    EXPECT_FALSE(topics[0]->modified);
    EXPECT_EQ(topics[0]->ModifiedAuthor, plugin->currentUser().name);
    EXPECT_GT(topics[0]->ModifiedDate, 0);
    // Selecting a topic without the mark changes nothing.
    window.selectTopic(topics[1]);
    EXPECT_EQ(topics[1]->ModifiedAuthor, L"");
    EXPECT_EQ(topics[1]->ModifiedDate, 0);
}

TEST_F(TopicListTest, CountTextsNeverActAsCFormats)
{
    addTopics({L"One"});
    struct Case {
        const wchar_t* text;
        const wchar_t* shown;
    } cases[] = {
        {L"%d topics", L"1 topics"},
        {L"%s%n%s topics", L"1%n topics"},
        {L"Topics", L"Topics"},
    };
    for (const Case& c : cases) {
        host::state().texts["text.topics_d"] = c.text;
        Tfrm_topics& window = open();
        window.refreshTopics(false);
        EXPECT_EQ(window.list().captionPanel()->Caption(), c.shown) << wideToUtf8(c.text);
    }
}

TEST_F(TopicListTest, HintsFollowTheShowSwitches)
{
    Topic* topic = addTopics({L"Title"})[0];
    topic->Description = L"Desc";
    topic->CreationAuthor = L"ann";
    topic->TopicType = L"Error";
    topic->TopicStatus = L"Open";
    topic->Priority = L"";
    topic->Stage = L"Design";
    topic->Labels = {L"A"};
    Tfrm_topics& window = open();
    const std::wstring date = vcl::dateTimeText(topic->CreationDate);
    EXPECT_EQ(window.list().topicHint(topic),
              L"Title\nDesc\nann\n" + date + L"\nError Open Design\n" + topic->labelsText());
    for (const wchar_t* off : {L"buttonShowDescription", L"buttonShowDate", L"buttonShowLabels"})
        ASSERT_TRUE(chooseShown(window, off));
    EXPECT_EQ(window.list().topicHint(topic), L"Title\nann\nError Open Design");
    EXPECT_EQ(window.list().topicHint(nullptr), L"");

    // Over a card the grid shows it; over nothing it shows no hint.
    const int y = window.list().grid()->DefaultRowHeight() / 2;
    window.list().gridTopicsMouseMove(40, y);
    EXPECT_EQ(window.list().grid()->Hint(), window.list().topicHint(topic));
    EXPECT_TRUE(window.list().grid()->ShowHint());
    window.list().gridTopicsMouseMove(40, window.list().grid()->ClientHeight() - 2);
    EXPECT_FALSE(window.list().grid()->ShowHint());
}

// A megabyte title and description: the hint quotes their starts.
TEST_F(TopicListTest, AHintQuotesTheStartOfALongTitleAndDescription)
{
    Topic* topic = addTopics({L"Title"})[0];
    const std::wstring title(1 << 20, L't'), description(1 << 20, L'd');
    topic->Title = title;
    topic->Description = description;
    topic->CreationAuthor.clear();
    Tfrm_topics& window = open();
    const std::wstring hint = window.list().topicHint(topic);
    const std::wstring quotedTitle = title.substr(0, kQuotedCharacters) + L"\u2026\n";
    const std::wstring quotedDescription = description.substr(0, kQuotedCharacters) + L"\u2026\n";
    EXPECT_EQ(hint.substr(0, quotedTitle.size() + quotedDescription.size()), quotedTitle + quotedDescription);
    EXPECT_LT(hint.size(), 3 * kQuotedCharacters);
}

TEST_F(TopicListTest, SortButtonsFlipAndKeepTheDirection)
{
    addTopics({L"b", L"c", L"a"});
    Tfrm_topics& window = open();
    struct Step {
        const wchar_t* clicked;
        SortColumn column;
        SortType order;
        const wchar_t* first;
    } steps[] = {
        {L"buttonSortTitle", SortColumn::Title, SortType::Ascending, L"a"},
        {L"buttonSortTitle", SortColumn::Title, SortType::Descending, L"c"},
        {L"buttonSortStatus", SortColumn::Status, SortType::Descending, nullptr},
        {L"buttonNoSort", SortColumn::None, SortType::None, nullptr},
        {L"buttonSortPriority", SortColumn::Priority, SortType::Ascending, nullptr},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(wideToUtf8(s.clicked));
        ASSERT_TRUE(chooseSort(window, s.clicked));
        EXPECT_EQ(window.list().sortedBy(), s.column);
        EXPECT_EQ(window.list().sortDirection(), s.order);
        if (s.first)
            EXPECT_EQ(window.list().topicAt(0)->Title, s.first);
        EXPECT_EQ(menuItem(window, L"buttonNoSort")->Down(), s.column == SortColumn::None);
    }
    // The current topic stays current across a sort.
    window.selectTopic(window.list().topicAt(2));
    Topic* current = window.list().current();
    ASSERT_TRUE(chooseSort(window, L"buttonSortTitle"));
    EXPECT_EQ(window.list().current(), current);
    EXPECT_EQ(window.list().topicAt(window.list().grid()->Row()), current);
}

TEST_F(TopicListTest, PictureOnlyCardsAndTheShowMenu)
{
    addTopics({L"One"});
    Tfrm_topics& window = open();
    ASSERT_TRUE(chooseShown(window, L"buttonShowOnlyImages"));
    EXPECT_TRUE(menuItem(window, L"buttonShowOnlyImages")->Down());
    EXPECT_EQ(window.list().grid()->DefaultRowHeight(), 100);
    EXPECT_FALSE(menuItem(window, L"buttonShowDescription")->Enabled);
    EXPECT_FALSE(menuItem(window, L"buttonShowDescription")->Down());
    ASSERT_TRUE(chooseShown(window, L"buttonShowOnlyImages"));
    EXPECT_FALSE(menuItem(window, L"buttonShowOnlyImages")->Down());
    EXPECT_TRUE(menuItem(window, L"buttonShowDescription")->Enabled);
    EXPECT_TRUE(menuItem(window, L"buttonShowDescription")->Down());
    const int before = window.list().grid()->DefaultRowHeight();
    ASSERT_TRUE(chooseShown(window, L"buttonShowDescription"));
    EXPECT_NE(window.list().grid()->DefaultRowHeight(), before);
}

TEST_F(TopicListTest, MovingTheListSplitterSizesCardsWithPicturesAgain)
{
    dx::initialize();
    const auto topics = addTopics({L"Wall"}, 1);
    plugin->document()->setSnapshot(topics[0], std::make_unique<vcl::MemoryStream>(makePng(40, 20)));
    Tfrm_topics& window = open();
    // The splitter dragged to the narrowest list, then to a wider one.
    KS_splitter& splitter = *named<KS_splitter>(window, L"splitter");
    window_controls::dragSplitter(splitter, 350 - window.list().panel()->Width());
    ASSERT_EQ(window.list().panel()->Width(), 350);
    const int narrow = window.list().grid()->DefaultRowHeight();
    window_controls::dragSplitter(splitter, 150);
    ASSERT_EQ(window.list().panel()->Width(), 500);
    EXPECT_GT(window.list().grid()->DefaultRowHeight(), narrow) << "a wider list has taller picture cards";
    EXPECT_EQ(window.list().grid()->DefaultRowHeight(),
              TopicPainter::cardHeight(window.list().cards(), window.list().grid()->ClientWidth(), true));
}

TEST_F(TopicListTest, CardsOfPicturesThatCannotBeShownPaintWithoutThem)
{
    dx::initialize();
    const std::vector<std::vector<uint8_t>> pictures = {
        {0x89, 'P', 'N', 'G', 1, 2, 3},  // no picture at all
        makePng(4000, 1),                 // far too wide for a card
        makePng(40, 20),                  // a proper one
    };
    const auto topics = addTopics({L"Broken", L"Strip", L"Fine"}, 1);
    for (size_t i = 0; i < topics.size(); ++i)
        topics[i]->comments[0]->setOriginalSnapshot(std::make_unique<vcl::MemoryStream>(pictures[i]));
    Tfrm_topics& window = open();
    ASSERT_EQ(window.list().grid()->RowCount(), 3);
    const HWND grid = window.list().grid()->Handle();
    for (int i = 0; i < 2; ++i)
        EXPECT_NO_THROW(RedrawWindow(grid, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW));
    // Only the proper picture reaches its card: the left of the first two
    // cards is the card's own background, the third shows the picture.
    const int h = window.list().grid()->DefaultRowHeight();
    testing_controls::Rendered rendered(grid, window.list().grid()->Width(), 3 * h + 3);
    EXPECT_EQ(rendered.at(10, h / 2), rendered.at(10, 2));
    EXPECT_EQ(rendered.at(10, h + h / 2), rendered.at(10, h + 2));
    EXPECT_NE(rendered.at(60, 2 * h + h / 2 + 2), rendered.at(60, 2 * h + 4));
}

TEST_F(TopicListTest, ACardShowsItsPictureAgainOnlyWhenItChanged)
{
    dx::initialize();
    const auto topics = addTopics({L"Own", L"Commented"}, 1);
    plugin->document()->setSnapshot(topics[0], std::make_unique<vcl::MemoryStream>(makePng(40, 40, 0xffff0000)));
    auto* view = new Viewpoint(0, FileFormat());
    topics[1]->addViewpoint(view, false);
    topics[1]->comments[0]->setViewpoint(view, *topics[1]);
    vcl::MemoryStream* commented = new vcl::MemoryStream(makePng(40, 40, 0xffff0000));
    ASSERT_TRUE(topics[1]->comments[0]->setOriginalSnapshot(std::unique_ptr<vcl::MemoryStream>(commented)));
    Tfrm_topics& window = open();
    ASSERT_EQ(window.list().grid()->RowCount(), 2);
    const HWND grid = window.list().grid()->Handle();
    const int h = window.list().grid()->DefaultRowHeight();
    // The middle of each card's picture, a square centred in its rectangle.
    const int x = pictureWidthFor(h) / 2;
    auto centres = [&] {
        RedrawWindow(grid, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        testing_controls::Rendered rendered(grid, window.list().grid()->Width(), 2 * h + 2);
        return std::vector<uint32_t>{rendered.at(x, h / 2), rendered.at(x, h + h / 2)};
    };
    const uint32_t red = 0xff0000, blue = 0x0000ff;
    EXPECT_EQ(centres(), (std::vector<uint32_t>{red, red}));

    // The topic's own picture replaced (the old one freed first, so the new
    // may come at its address), the comment's written over in place.
    plugin->document()->setSnapshot(topics[0], nullptr);
    plugin->document()->setSnapshot(topics[0], std::make_unique<vcl::MemoryStream>(makePng(40, 40, 0xff0000ff)));
    commented->loadFrom(vcl::MemoryStream(makePng(40, 40, 0xff0000ff)));
    EXPECT_EQ(centres(), (std::vector<uint32_t>{blue, blue}));

    // A snapshot that does not decode leaves the card without picture.
    plugin->document()->setSnapshot(topics[0], std::make_unique<vcl::MemoryStream>(std::vector<uint8_t>{1, 2, 3}));
    EXPECT_NE(centres()[0], blue);
}

TEST_F(TopicListTest, CardPicturesAreDecodedOnceAndTheLeastRecentlyUsedGoFirst)
{
    dx::initialize();
    const auto topics = addTopics({L"Oak", L"Fir", L"Yew"}, 0);
    const uint32_t colours[] = {0xffff0000, 0xff00ff00, 0xff0000ff};
    for (size_t i = 0; i < topics.size(); ++i)
        plugin->document()->setSnapshot(topics[i], std::make_unique<vcl::MemoryStream>(makePng(40, 40, colours[i])));
    Tfrm_topics& window = open();
    // The cache's own order, without the pages decoded ahead on a thread,
    // whose arrival would be counted whenever it came.
    window.list().pictures().useDecoder(nullptr, {});
    const CardPictures& pictures = window.list().pictures();
    const HWND grid = window.list().grid()->Handle();
    // What the search leaves shown is painted; the decodes so far after it.
    auto show = [&](const std::wstring& text) {
        searchBox(window)->setText(text);
        pumpMessages();
        RedrawWindow(grid, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        return pictures.decodes();
    };
    const size_t first = show(L"");
    const std::vector<std::wstring> rows = listedTitles(window); // the order the cards are painted in
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_EQ(pictures.keptCount(), 3u);
    EXPECT_EQ(show(L""), first) << "cards seen before are drawn without decoding";

    // Room for two: the first card painted goes.
    window.list().pictures().setBudget(pictures.keptBytes() - 1);
    EXPECT_EQ(show(rows[1]), first);
    EXPECT_EQ(show(rows[0]), first + 1) << "the first card was let go";
    // The third was used longer ago than the second, so it went for the first.
    EXPECT_EQ(show(rows[1]), first + 1);
    EXPECT_EQ(show(rows[2]), first + 2);
    // The card decoded again shows its own picture.
    const int h = window.list().grid()->DefaultRowHeight();
    testing_controls::Rendered rendered(grid, window.list().grid()->Width(), h);
    const size_t third = std::find(topics.begin(), topics.end(), window.list().topicAt(0)) - topics.begin();
    EXPECT_EQ(rendered.at(pictureWidthFor(h) / 2, h / 2), colours[third] & 0xffffff);
}

TEST_F(TopicListTest, ThePicturePaneFollowsTheCurrentTopicsPictureAcrossRefreshes)
{
    dx::initialize();
    const auto topics = addTopics({L"Own"}, 0);
    plugin->document()->setSnapshot(topics[0], std::make_unique<vcl::MemoryStream>(makePng(40, 40)));
    Tfrm_topics& window = open();
    ASSERT_TRUE(window.selectTopic(topics[0]));
    auto shownWidth = [&] {
        window.refreshTopics(false);
        return window.picture().view()->picture() ? window.picture().view()->picture()->width() : 0;
    };
    EXPECT_EQ(shownWidth(), 40);
    // Replaced with the old one freed first (the new may take its address),
    // then written over in place: each shows after the next refresh.
    plugin->document()->setSnapshot(topics[0], nullptr);
    plugin->document()->setSnapshot(topics[0], std::make_unique<vcl::MemoryStream>(makePng(30, 20)));
    EXPECT_EQ(shownWidth(), 30);
    topics[0]->snapshot()->loadFrom(vcl::MemoryStream(makePng(10, 10)));
    EXPECT_EQ(shownWidth(), 10);
    plugin->document()->setSnapshot(topics[0], nullptr);
    EXPECT_EQ(shownWidth(), 0);
}

// Topics whose pictures have one size: the pane decodes each into what the
// one before left, and must show the current topic's, never the last one's.
TEST_F(TopicListTest, ThePaneShowsEachTopicsPictureAsTheArrowsMoveThroughTopicsOfOneSize)
{
    dx::initialize();
    const auto topics = addTopics({L"Oak", L"Fir", L"Yew", L"Elm"}, 0);
    std::map<const Topic*, uint32_t> colours;
    const uint32_t rgb[] = {0xff0000, 0x00ff00, 0x0000ff, 0xffff00};
    for (size_t i = 0; i < topics.size(); ++i) {
        colours[topics[i]] = rgb[i];
        plugin->document()->setSnapshot(topics[i],
                                         std::make_unique<vcl::MemoryStream>(makePng(40, 40, 0xff000000 | rgb[i])));
    }
    Tfrm_topics& window = open();
    window.setActiveControl(window.list().grid());
    TPictureView& pane = *window.picture().view();
    for (int row = 0; row < 4; ++row) {
        if (row > 0)
            SendMessageW(window.list().grid()->Handle(), WM_KEYDOWN, VK_DOWN, 1);
        pumpMessages();
        ASSERT_EQ(window.list().grid()->Row(), row);
        const Topic* current = window.list().current();
        ASSERT_NE(current, nullptr);
        testing_controls::Rendered rendered(pane.Handle(), pane.Width(), pane.Height());
        EXPECT_EQ(rendered.at(pane.Width() / 2, pane.Height() / 2), colours[current]) << wideToUtf8(current->Title);
    }
}

// Pictures the size of a 3-D view's capture are decoded away from the window:
// topics each with its own colour of picture, cards one below the other.
class LargePicturesTest : public TopicListTest {
protected:
    void SetUp() override
    {
        TopicListTest::SetUp();
        dx::initialize();
        for (int i = 0; i < 24; ++i) {
            const std::wstring title = L"Topic " + std::to_wstring(100 + i);
            Topic* topic = addTopics({title.c_str()}, 0).front();
            const uint32_t rgb = uint32_t(i * 37 & 0xFF) << 16 | uint32_t(i * 91 + 40 & 0xFF) << 8 | uint32_t(255 - i * 10);
            colours[topic] = rgb;
            plugin->document()->setSnapshot(topic,
                                             std::make_unique<vcl::MemoryStream>(makePng(900, 600, 0xFF000000 | rgb)));
        }
    }

    // What is being decoded has come and is painted.
    static void waitForPictures(Tfrm_topics& window)
    {
        const PictureDecoder& decoder = *window.list().pictures().decoder();
        if (testing_waits::pumpUntil("the pictures being decoded to come", [&] {
                return decoder.idle() && window.picture().view()->decoded();
            }))
            pumpMessages();
    }

    // The middle of the picture of each card the list shows, by its topic.
    static std::vector<std::pair<Topic*, uint32_t>> cardCentres(Tfrm_topics& window)
    {
        const HWND grid = window.list().grid()->Handle();
        const int h = window.list().grid()->DefaultRowHeight();
        RedrawWindow(grid, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        testing_controls::Rendered rendered(grid, window.list().grid()->Width(), window.list().grid()->Height());
        std::vector<std::pair<Topic*, uint32_t>> centres;
        const int top = window.list().grid()->TopRow();
        for (int row = top; (row - top + 1) * h <= window.list().grid()->ClientHeight(); ++row)
            if (Topic* topic = window.list().topicAt(row))
                centres.emplace_back(topic, rendered.at(pictureWidthFor(h) / 2, (row - top) * h + h / 2));
        return centres;
    }

    std::map<const Topic*, uint32_t> colours;
};

TEST_F(LargePicturesTest, AfterABurstOfPageDownsTheCardsAndThePaneShowWhereTheListEnded)
{
    Tfrm_topics& window = open();
    const HWND grid = window.list().grid()->Handle();
    for (int i = 0; i < 3; ++i)
        SendMessageW(grid, WM_KEYDOWN, VK_NEXT, 1);
    SendMessageW(grid, WM_KEYDOWN, VK_UP, 1);
    waitForPictures(window);

    Topic* ended = window.list().topicAt(window.list().grid()->Row());
    ASSERT_NE(ended, nullptr);
    EXPECT_GT(window.list().grid()->Row(), 2);
    EXPECT_EQ(window.list().current(), ended);
    EXPECT_EQ(window.details().grid()->GetCellText(1, 0), ended->Title) << "the details are the topic's";
    TPictureView& pane = *window.picture().view();
    testing_controls::Rendered rendered(pane.Handle(), pane.Width(), pane.Height());
    EXPECT_EQ(rendered.at(pane.Width() / 2, pane.Height() / 2), colours[ended]) << "the pane shows its picture";
    const auto centres = cardCentres(window);
    ASSERT_FALSE(centres.empty());
    for (const auto& [topic, centre] : centres)
        EXPECT_EQ(centre, colours[topic]) << wideToUtf8(topic->Title);
}

TEST_F(LargePicturesTest, TheNextPagesCardsAreDecodedWhileThisOneIsReadAndPaintedWithoutWaiting)
{
    Tfrm_topics& window = open();
    waitForPictures(window);
    const size_t decodes = window.list().pictures().decodes();
    // The page down paints at once: no message of the decoder is handled.
    SendMessageW(window.list().grid()->Handle(), WM_KEYDOWN, VK_NEXT, 1);
    const auto centres = cardCentres(window);
    ASSERT_FALSE(centres.empty());
    EXPECT_NE(centres.front().first, window.list().topicAt(0)) << "the list moved";
    for (const auto& [topic, centre] : centres)
        EXPECT_EQ(centre, colours[topic]) << wideToUtf8(topic->Title);
    EXPECT_EQ(window.list().pictures().decodes(), decodes) << "nothing decoded for the page down";
}

TEST_F(LargePicturesTest, PicturesReplacedOrTopicsDeletedWhileTheirDecodeRunsShowNoStalePicture)
{
    Tfrm_topics& window = open();
    ASSERT_FALSE(window.list().pictures().decoder()->idle()) << "the first pages are being decoded";
    // Before anything comes: pictures replaced (the old stream freed, its
    // bytes still being read), written over in place, and topics deleted.
    for (int row : {0, 1, 5}) {
        Topic* topic = window.list().topicAt(row);
        colours[topic] = 0x00FF00u + uint32_t(row);
        plugin->document()->setSnapshot(topic, std::make_unique<vcl::MemoryStream>(
                                                    makePng(900, 600, 0xFF000000 | colours[topic])));
    }
    Topic* rewritten = window.list().topicAt(2);
    colours[rewritten] = 0x123456;
    const vcl::MemoryStream fresh(makePng(900, 600, 0xFF123456));
    plugin->document()->snapshotStream(rewritten)->loadFrom(fresh);
    for (int row : {4, 3})
        ASSERT_TRUE(plugin->document()->deleteTopic(window.list().topicAt(row)));
    window.refreshTopics(false);
    waitForPictures(window);

    for (int page = 0; page < 3; ++page) {
        const auto centres = cardCentres(window);
        ASSERT_FALSE(centres.empty());
        for (const auto& [topic, centre] : centres)
            EXPECT_EQ(centre, colours[topic]) << wideToUtf8(topic->Title);
        SendMessageW(window.list().grid()->Handle(), WM_KEYDOWN, VK_NEXT, 1);
        waitForPictures(window);
    }
}

} // namespace
