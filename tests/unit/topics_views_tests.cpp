// The topics window's view commands against the stand-in host: going to and
// replacing views, annotating a comment's snapshot, and the 3-D label menu.
#include "Control_fixture.h"
#include "Menu_closer.h"
#include "Modal_steps.h"
#include "Plugin_fixture.h"
#include "Png_fixture.h"
#include "Scripted_ui.h"
#include "Standin_calls.h"
#include "Window_controls.h"

#include "controls/Interactive_canvas.h"
#include "controls/Ks_common_grid.h"
#include "controls/Ks_custom_button.h"
#include "gui/editor/Editor_view.h"
#include "gui/Forms.h"
#include "gui/window/Gui_topics.h"
#include "model/Comments.h"
#include "model/Topic.h"
#include "model/Viewpoint.h"
#include "platform/dx/Dx_bar.h"
#include "platform/dx/Dx_controls.h"
#include "platform/png/Png_image.h"
#include "platform/vcl/Std_controls.h"
#include "Waiting.h"

#include <filesystem>
#include <utility>

namespace {

using window_controls::chooseFromMenu;
using window_controls::chooseInMenu;
using window_controls::menuItem;
using window_controls::named;
using window_controls::windowButton;

using testing_controls::HeldKeys;
using testing_controls::pumpMessages;
using testing_controls::runInLoop;

class TopicsViews : public LoadedPluginTest {
protected:
    void SetUp() override
    {
        LoadedPluginTest::SetUp();
        dx::initialize();
        hostWindow = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 1400, 900,
                                     nullptr, nullptr, nullptr, nullptr);
        std::filesystem::create_directories(plugin->dataFolder());
        plugin->on_plugin_load(kHandle, 0, hostWindow);
        loaded = true;
        std::wstring error;
        ASSERT_TRUE(host::loadModel(kSampleModel, error)) << error;
        topic = plugin->newTopic(false);
        ASSERT_NE(topic, nullptr);
        comment = topic->currentComment();
        ASSERT_NE(comment, nullptr);
        comment->Author = plugin->currentUser().name;
        showTopicsWindow(*plugin, nullptr, false);
        pumpMessages();
        ASSERT_NE(_frm_topics, nullptr);
        window = _frm_topics;
        ASSERT_EQ(window->list().current(), topic);
    }

    void TearDown() override
    {
        LoadedPluginTest::TearDown();
        DestroyWindow(hostWindow);
    }

    // Edit picture is enabled once the verdict on its picture has come, as a
    // person sees it. The steps set up for the loop the click opens wait
    // meanwhile: the wait's pumping must not run them before it.
    static bool waitUntilEnabled(KS_custom_button* button)
    {
        if (button->Enabled())
            return true;
        auto steps = std::exchange(testing_controls::pendingSteps(), {});
        const bool enabled = testing_waits::pumpUntil("the button to be enabled", [&] { return button->Enabled(); });
        testing_controls::pendingSteps() = std::move(steps);
        if (!testing_controls::pendingSteps().empty() && !testing_controls::stepTimer())
            testing_controls::stepTimer() = SetTimer(nullptr, 0, 10, &testing_controls::runStep);
        return enabled;
    }

    void click(KS_custom_button* button)
    {
        // The toolbar's buttons need a loaded model; the stand-in's sample has one.
        ASSERT_TRUE(waitUntilEnabled(button));
        HWND parent = button->Parent()->Handle();
        const LPARAM at = MAKELPARAM(button->Left() + 4, button->Top() + 4);
        PostMessageW(parent, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageW(parent, WM_LBUTTONUP, 0, at);
        pumpMessages();
    }

    void moveCamera(double x)
    {
        host::state().camera.viewPoint[0] = x;
    }

    double cameraX() const { return host::state().camera.viewPoint[0]; }

    // A click of the left or right button in the middle of a row of the grid.
    void clickGrid(KS_common_grid* grid, int row, bool right)
    {
        const RECT r = grid->CellRect(1, row);
        const LPARAM pos = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        testing_controls::SystemMenuCloser closer;
        PostMessageW(grid->Handle(), right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, right ? MK_RBUTTON : MK_LBUTTON, pos);
        PostMessageW(grid->Handle(), right ? WM_RBUTTONUP : WM_LBUTTONUP, 0, pos);
        pumpMessages();
    }

    // The label's menu, opened by its button on the tool bar.
    TdxBarCustomPopupMenu& openLabelMenu()
    {
        TdxBarCustomPopupMenu* menu = window_controls::openMenu(*window, L"buttonTooltip", L"popupTooltip");
        if (!menu)
            throw std::runtime_error("the label button opens no menu");
        return *menu;
    }

    int cardRow(const Topic* t)
    {
        const auto& shown = window->list().topics();
        return static_cast<int>(std::find(shown.begin(), shown.end(), t) - shown.begin());
    }

    HWND hostWindow = nullptr;
    Topic* topic = nullptr;
    Comment* comment = nullptr;
    Tfrm_topics* window = nullptr;
};

TEST_F(TopicsViews, ReplaceThenGoToTheViewOfTheCommentOrTheTopic)
{
    ScriptedUi ui;
    host::state().texts["message.ReplaceImage"] = L"Topic %s?";
    host::state().texts["message.ReplaceImageComment"] = L"Comment of %s?";
    const Viewpoint* topicView = topic->viewpoint();
    const std::vector<uint8_t> topicPicture = topicView->Snapshot->bytes();
    const std::wstring author = comment->ModifiedAuthor;
    comment->ModifiedDate = 0;

    // No: nothing changes.
    moveCamera(11);
    ui.answers = {IDNO};
    click(windowButton(*window, L"buttonReplaceView"));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(comment->ModifiedDate, 0);

    ui.answers = {IDYES};
    click(windowButton(*window, L"buttonReplaceView"));
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[0].text, L"Comment of " + topic->Title + L"?");
    EXPECT_GT(comment->ModifiedDate, 0) << "the comment's date changed";
    EXPECT_EQ(comment->ModifiedAuthor, author) << "not its author";
    EXPECT_EQ(topic->viewpoint(), topicView) << "the topic's view stays";
    EXPECT_EQ(topicView->Snapshot->bytes(), topicPicture);
    EXPECT_FALSE(topic->replacingView());
    ASSERT_NE(comment->viewpoint(), nullptr);
    EXPECT_NE(comment->viewpoint()->Snapshot, nullptr);

    moveCamera(99);
    click(windowButton(*window, L"buttonGotoView"));
    EXPECT_EQ(cameraX(), 11) << "the comment's new view";

    topic->setCurrentComment(nullptr);
    moveCamera(99);
    click(windowButton(*window, L"buttonGotoView"));
    EXPECT_NE(cameraX(), 99) << "the topic's view";
    EXPECT_NE(cameraX(), 11);

    // With no comment the topic's view is replaced.
    ui.answers = {IDYES};
    const std::wstring topicGuid = topic->viewpoint()->Guid;
    moveCamera(22);
    click(windowButton(*window, L"buttonReplaceView"));
    EXPECT_NE(topic->viewpoint()->Guid, topicGuid);
    EXPECT_EQ(ui.boxes.back().text, L"Topic " + topic->Title + L"?");
    moveCamera(99);
    click(windowButton(*window, L"buttonGotoView"));
    EXPECT_EQ(cameraX(), 22);
}

// The question names what is replaced, along the person's path: after a
// click on a card (then the button, or the list's menu) or on a comment, the
// newest comment is current and its view is the one replaced; a second click
// on the shown card lets the comment go, and the topic's view is replaced.
TEST_F(TopicsViews, ReplaceViewReplacesWhatItsQuestionNames)
{
    ScriptedUi ui;
    host::state().texts["message.ReplaceImage"] = L"Topic %s?";
    host::state().texts["message.ReplaceImageComment"] = L"Comment of %s?";
    Topic* other = plugin->newTopic(false);
    ASSERT_NE(other, nullptr);
    window->refreshTopics(false);

    enum Path { cardThenButton, cardThenMenu, commentThenButton, cardAgainThenButton };
    struct Case {
        const char* name;
        Path path;
        bool commentReplaced;
    };
    const Case cases[] = {
        {"card click, then the button", cardThenButton, true},
        {"right click on the card, then the list menu", cardThenMenu, true},
        {"comment click, then the button", commentThenButton, true},
        {"the shown card clicked again, then the button", cardAgainThenButton, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Another card first, so that the click selects the topic and its
        // newest comment, as a person sees it.
        clickGrid(window->list().grid(), cardRow(other), false);
        ASSERT_EQ(window->list().current(), other);
        clickGrid(window->list().grid(), cardRow(topic), c.path == cardThenMenu);
        ASSERT_EQ(window->list().current(), topic);
        ASSERT_EQ(topic->currentComment(), comment) << "the newest comment is selected";
        if (c.path == commentThenButton)
            clickGrid(window->comments().grid(), 0, false);
        if (c.path == cardAgainThenButton)
            clickGrid(window->list().grid(), cardRow(topic), false);
        EXPECT_EQ(topic->currentComment(), c.commentReplaced ? comment : nullptr);

        const std::wstring topicView = topic->viewpoint()->Guid;
        const std::wstring commentView = comment->viewpoint() ? comment->viewpoint()->Guid : L"";
        ui.answers = {IDYES};
        ui.boxes.clear();
        if (c.path == cardThenMenu)
            menuItem(*window, L"buttonMenuReplaceView")->Click();
        else
            click(windowButton(*window, L"buttonReplaceView"));
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, (c.commentReplaced ? L"Comment of " : L"Topic ") + topic->Title + L"?");
        EXPECT_EQ(topic->viewpoint()->Guid != topicView, !c.commentReplaced) << "the topic's view";
        ASSERT_NE(comment->viewpoint(), nullptr);
        EXPECT_EQ(comment->viewpoint()->Guid != commentView, c.commentReplaced) << "the comment's view";
    }
}

TEST_F(TopicsViews, ReplacingWithoutAModelGoesOnWithoutAPicture)
{
    ScriptedUi ui;
    ui.answers = {IDYES};
    host::state().objects.clear(); // the host renders nothing
    menuItem(*window, L"buttonMenuReplaceView")->Click();
    ASSERT_NE(comment->viewpoint(), nullptr);
    EXPECT_FALSE(topic->replacingView());
}

// The snapshot editor that the command opened, found by its window.
TEditorView* openEditor()
{
    return dynamic_cast<TEditorView*>(vcl::TWinControl::fromHandle(GetActiveWindow()));
}

TEST_F(TopicsViews, EditingASnapshotSharedWithTheTopicCopiesItOnce)
{
    ScriptedUi ui;
    // The comment shares the topic's viewpoint.
    ASSERT_NE(comment->setViewpoint(topic->viewpoint(), *topic), nullptr);
    ASSERT_GT(topic->viewpoint()->referenceCount(), 1);
    const std::vector<uint8_t> topicPicture = topic->viewpoint()->Snapshot->bytes();

    auto drawAndSave = [&](int at) {
        runInLoop({
            [&, at] {
                TEditorView* editor = openEditor();
                ASSERT_NE(editor, nullptr);
                editor->buttonRectangle->Click();
                HWND canvas = editor->canvasView->Handle();
                const RECT d = editor->displayRect();
                PostMessageW(canvas, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(d.left + at, d.top + at));
                PostMessageW(canvas, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(d.left + at + 30, d.top + at + 20));
                PostMessageW(canvas, WM_LBUTTONUP, 0, MAKELPARAM(d.left + at + 50, d.top + at + 40));
                pumpMessages();
                PostMessageW(editor->buttonSave->Handle(), BM_CLICK, 0, 0);
            },
        });
        click(windowButton(*window, L"buttonEditSnapshot"));
    };

    drawAndSave(10);
    Viewpoint* own = comment->viewpoint();
    EXPECT_NE(own, topic->viewpoint()) << "the comment got a copy";
    EXPECT_EQ(topic->viewpoint()->Snapshot->bytes(), topicPicture) << "the topic keeps its picture";
    ASSERT_NE(comment->originalSnapshot(), nullptr);
    EXPECT_EQ(comment->originalSnapshot()->bytes(), topicPicture);
    EXPECT_NE(comment->snapshot()->bytes(), topicPicture);
    EXPECT_TRUE(host::state().needSaveVlf);

    const std::vector<uint8_t> firstEdit = comment->snapshot()->bytes();
    drawAndSave(100);
    EXPECT_EQ(comment->viewpoint(), own) << "no second copy";
    EXPECT_NE(comment->snapshot()->bytes(), firstEdit);
    EXPECT_EQ(comment->originalSnapshot()->bytes(), topicPicture);
}

TEST_F(TopicsViews, ABrokenSnapshotOpensNoEditor)
{
    ScriptedUi ui;
    // A picture whose data does not decode; bytes that are no picture at all
    // leave the command nothing to annotate.
    const std::vector<uint8_t> broken = pngWithCutData();
    comment->viewpoint()->Snapshot = std::make_unique<vcl::MemoryStream>(broken);
    bool opened = false;
    runInLoop({[&] {
        if (TEditorView* editor = openEditor()) {
            opened = true;
            PostMessageW(editor->buttonCancel->Handle(), BM_CLICK, 0, 0);
        }
    }});
    click(windowButton(*window, L"buttonEditSnapshot"));
    pumpMessages();
    EXPECT_FALSE(opened);
    EXPECT_EQ(comment->snapshot()->bytes(), broken);
}

TEST_F(TopicsViews, LabelMenuCustomTextAndShowHideAll)
{
    // Without a label the menu offers only placing one.
    TdxBarCustomPopupMenu& menu = openLabelMenu();
    EXPECT_FALSE(menuItem(*window, L"buttonRemoveTooltip")->Enabled);
    EXPECT_FALSE(named<TdxBarSubItem>(*window, L"subItemCustomText")->Enabled);
    EXPECT_TRUE(menuItem(*window, L"buttonSetPosition")->Enabled);

    EXPECT_TRUE(chooseInMenu(*window, menu, {L"buttonSetPosition"}));
    topic->tooltip = std::make_unique<Tooltip>();
    topic->tooltip->IfcGuid = L"0abcdefghijklmnopqrstu";
    topic->tooltip->Bottom = true;
    topic->tooltip->Text = L"Old";
    plugin->topicChanged(topic, true);

    openLabelMenu();
    EXPECT_TRUE(menuItem(*window, L"buttonRemoveTooltip")->Enabled);
    EXPECT_TRUE(menuItem(*window, L"buttonBottom")->Down());
    // The custom text's sub-menu opens with the label's text in its edit.
    EXPECT_TRUE(chooseInMenu(*window, menu, {L"subItemCustomText"}));
    EXPECT_EQ(named<TdxBarEdit>(*window, L"editCustomTitle")->Text(), L"Old");
    EXPECT_EQ(topic->tooltip->Text, L"Old") << "filling the edit changes nothing";

    // Each keystroke rebuilds the label and has the host redraw it.
    std::wstring typed;
    for (wchar_t c : std::wstring(L"A label that is far too long to fit")) {
        typed += c;
        const size_t redraws = host::callNames({"invalidate"}).size();
        named<TdxBarEdit>(*window, L"editCustomTitle")->setText(typed);
        EXPECT_EQ(topic->tooltip->Text, typed.substr(0, 25));
        if (typed.size() <= 25)
            EXPECT_EQ(host::callNames({"invalidate"}).size(), redraws + 1) << typed;
    }
    EXPECT_EQ(topic->tooltip->Text.size(), 25u);

    menuItem(*window, L"buttonBottom")->Click(); // up
    EXPECT_FALSE(topic->tooltip->Bottom);

    // A second topic without a label stays without one.
    Topic* other = plugin->newTopic(false);
    ASSERT_TRUE(window->selectTopic(topic));
    EXPECT_TRUE(chooseFromMenu(*window, L"buttonTooltip", L"popupTooltip", L"buttonHideAllTooltips"));
    EXPECT_FALSE(topic->tooltip->shown);
    const size_t invalidates = host::callNames({"invalidate"}).size();
    menuItem(*window, L"buttonShowAllTooltips")->Click();
    EXPECT_TRUE(topic->tooltip->shown);
    EXPECT_EQ(other->tooltip, nullptr);
    EXPECT_EQ(host::callNames({"invalidate"}).size(), invalidates + 1);

    menuItem(*window, L"buttonRemoveTooltip")->Click();
    EXPECT_EQ(topic->tooltip, nullptr);
}

} // namespace
