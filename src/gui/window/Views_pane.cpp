// The topics window's view commands: going to a topic's or comment's view,
// replacing it by the host's current view, annotating a comment's snapshot,
// and the topic's 3-D label.
#include "gui/window/Views_pane.h"

#include "framework/Vcl_window.h"
#include "gui/window/Gui_topics_availability.h"
#include "gui/window/Menu_building.h"
#include "gui/window/Pane_controls.h"
#include "platform/vcl/Std_ctrls.h"

#include "controls/Ks_custom_button.h"
#include "controls/Shown_text.h"
#include "framework/Host_api.h"
#include "framework/Ks_window.h"
#include "framework/Ks_plugin_base.h"
#include "gui/editor/Editor_view.h"
#include "gui/window/Modal_step.h"
#include "model/Topic_picture.h"
#include "model/Comments.h"
#include "model/Topic.h"
#include "model/Viewpoint.h"
#include "platform/png/Picture_decode.h"
#include "platform/dx/Dx_controls.h"
#include "platform/vcl/Date_time.h"
#include "plugin/Plugin.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

namespace {

// An annotated picture becomes the view's current one; the picture it
// replaces is kept as the unedited one on the first annotation, as a
// comment keeps it.
void annotateView(Viewpoint& view, std::unique_ptr<vcl::MemoryStream> annotated)
{
    if (!view.OriginalSnapshot || view.OriginalSnapshot->size() == 0) {
        view.OriginalSnapshot = std::move(view.Snapshot);
        view.generateOriginalSnapshotFileName();
    }
    view.Snapshot = std::move(annotated);
}

} // namespace

ViewsPane::ViewsPane(vcl::Window& window, Host& host, vcl::TWinControl* parent, vcl::TImageList* buttonImages)
    : window(window), host(host), plugin(&host.plugin())
{
    using namespace pane_controls;
    vcl::TComponent* owner = &window;
    panelToolbar =
        pane_controls::buttonBar(owner, parent, L"panelToolbar", vcl::alBottom, RECT{0, -4033, 720, -4000}, 4);
    panelToolbar->setColor(vcl::clWhite);
    buttonGotoView = button(owner, panelToolbar, L"buttonGotoView", vcl::alLeft, 0, buttonImages, 0);
    buttonReplaceView = button(owner, panelToolbar, L"buttonReplaceView", vcl::alLeft, 1, buttonImages, 1);
    buttonTooltip = button(owner, panelToolbar, L"buttonTooltip", vcl::alLeft, 2, buttonImages, 8);
    buttonTooltip->WholeBtnDropDown = true;
    buttonTooltip->setAlignWithMargins(true);
    buttonTooltip->setMargins(vcl::TMargins{0, 0, 15, 0});
    buttonEditSnapshot = button(owner, panelToolbar, L"buttonEditSnapshot", vcl::alLeft, 3, buttonImages, 5);
    bimcollabView = make<vcl::TCheckBox>(owner, panelToolbar, L"bimcollabView", vcl::alLeft, RECT{400, 0, 530, 25});
    bimcollabView->setAlignWithMargins(true);
    bimcollabView->setMargins(vcl::TMargins{5, 0, 0, 0});
}

Topic* ViewsPane::currentTopic() const { return host.shownTopic(); }

bool ViewsPane::forSibling() const { return bimcollabView->Checked(); }

void ViewsPane::showSiblingBox(bool shown) { bimcollabView->setVisible(shown); }

void ViewsPane::enableCommands(const CommandAvailability& a)
{
    buttonGotoView->setEnabled(a.buttonGotoView);
    buttonMenuGotoView->Enabled = a.buttonMenuGotoView;
    buttonReplaceView->setEnabled(a.buttonReplaceView);
    buttonMenuReplaceView->Enabled = a.buttonMenuReplaceView;
    buttonTooltip->setEnabled(a.buttonTooltip);
    buttonMenuTooltip->Enabled = a.buttonMenuTooltip;
    buttonEditSnapshot->setEnabled(a.buttonEditSnapshot);
}

void ViewsPane::createMenus(TdxBarManager* m)
{
    using namespace menu_building;
    buttonSetPosition = item<TdxBarButton>(m, L"buttonSetPosition");
    buttonBottom = check(m, L"buttonBottom");
    subItemCustomText = item<TdxBarSubItem>(m, L"subItemCustomText");
    editCustomTitle = item<TdxBarEdit>(m, L"editCustomTitle");
    editCustomTitle->Width = 150;
    editCustomTitle->MaxLength = 25;
    subItemCustomText->ItemLinks.Add(editCustomTitle);
    buttonRemoveTooltip = item<TdxBarButton>(m, L"buttonRemoveTooltip");
    buttonShowAllTooltips = item<TdxBarButton>(m, L"buttonShowAllTooltips");
    buttonHideAllTooltips = item<TdxBarButton>(m, L"buttonHideAllTooltips");
    popupTooltip = menu(&window, m, L"popupTooltip");
    link(popupTooltip->ItemLinks, {buttonSetPosition, buttonBottom, subItemCustomText, nullptr, buttonRemoveTooltip,
                                   nullptr, buttonShowAllTooltips, buttonHideAllTooltips});

    buttonMenuGotoView = item<TdxBarButton>(m, L"buttonMenuGotoView");
    buttonMenuReplaceView = item<TdxBarButton>(m, L"buttonMenuReplaceView");
    buttonMenuTooltip = item<TdxBarSubItem>(m, L"buttonMenuTooltip");
    link(buttonMenuTooltip->ItemLinks, {buttonSetPosition, buttonBottom, subItemCustomText, nullptr,
                                        buttonRemoveTooltip, nullptr, buttonShowAllTooltips, nullptr,
                                        buttonHideAllTooltips});
    connectViewCommands();
}

void ViewsPane::attachPopups(TdxRibbon* ribbon) { new TdxPopup(buttonTooltip, ribbon, popupTooltip); }

std::vector<TdxBarItem*> ViewsPane::listMenuItems() const
{
    return {buttonMenuGotoView, buttonMenuReplaceView, buttonMenuTooltip};
}

void ViewsPane::setTexts()
{
    auto text = [this](const std::string& stem, const char* part) {
        return window.getText(("button." + stem + part).c_str());
    };
    auto setBar = [&](TdxBarItem* item, const std::string& stem) {
        item->Caption = text(stem, ".caption");
        item->Hint = text(stem, ".hint");
    };
    auto setButton = [&](vcl::TControl* control, const std::string& stem) {
        control->setCaption(text(stem, ".caption"));
        control->setHint(text(stem, ".hint"));
    };
    setButton(buttonGotoView, "GoToView");
    setButton(buttonReplaceView, "ReplaceView");
    setButton(buttonTooltip, "Tooltip");
    setButton(buttonEditSnapshot, "EditSnapshot");
    setButton(bimcollabView, "BimcollabView");
    for (TdxBarItem* item : std::initializer_list<TdxBarItem*>{buttonSetPosition, buttonBottom, buttonRemoveTooltip,
                                                               buttonShowAllTooltips, buttonHideAllTooltips})
        setBar(item, menu_building::keyStem(item->Name));
    setBar(subItemCustomText, "CustomText");
    setBar(buttonMenuGotoView, "GoToView");
    setBar(buttonMenuReplaceView, "ReplaceView");
    setBar(buttonMenuTooltip, "Tooltip");
}

void ViewsPane::connectViewCommands()
{
    auto click = [this](void (ViewsPane::*handler)()) {
        return [this, handler](vcl::TComponent*) { (this->*handler)(); };
    };
    buttonGotoView->OnClick = click(&ViewsPane::buttonGotoViewOnClick);
    buttonMenuGotoView->OnClick = click(&ViewsPane::buttonGotoViewOnClick);
    buttonReplaceView->OnClick = click(&ViewsPane::buttonReplaceViewOnClick);
    buttonMenuReplaceView->OnClick = click(&ViewsPane::buttonReplaceViewOnClick);
    buttonEditSnapshot->OnClick = click(&ViewsPane::buttonEditSnapshotClick);
    buttonSetPosition->OnClick = click(&ViewsPane::buttonSetPositionOnClick);
    buttonRemoveTooltip->OnClick = click(&ViewsPane::buttonRemoveTooltipOnClick);
    buttonBottom->OnClick = click(&ViewsPane::buttonOriantationTopOnClick);
    editCustomTitle->OnChange = click(&ViewsPane::editCustomTitleOnCurChange);
    popupTooltip->OnPopup = click(&ViewsPane::popupTooltipOnPopup);
    buttonMenuTooltip->OnPopup = click(&ViewsPane::popupTooltipOnPopup);
    subItemCustomText->OnPopup = click(&ViewsPane::subItemCustomTextOnPopup);
    buttonShowAllTooltips->OnClick = click(&ViewsPane::buttonShowAllTooltipsClick);
    buttonHideAllTooltips->OnClick = click(&ViewsPane::buttonHideAllTooltipsClick);
}

void ViewsPane::buttonGotoViewOnClick()
{
    host.commitPendingEdit();
    const ViewTarget target = viewTargetOf(currentTopic());
    if (!target.topic)
        return;
    if (target.comment)
        plugin->gotoCommentView(target.topic);
    else
        plugin->gotoTopicView(target.topic);
}

void ViewsPane::buttonReplaceViewOnClick()
{
    host.commitPendingEdit();
    const ViewTarget target = viewTargetOf(currentTopic());
    if (!target.topic)
        return;
    // The rule is asked again, before and after the question: the button may
    // have been enabled for another target, and a reopen may lock this one.
    ModalSteps& steps = host.modalSteps();
    const auto found = steps.run(steps.target(target.topic, target.comment), Change::topic, [&] {
        return askQuestion(window.Handle(), target.comment ? "message.ReplaceImageComment" : "message.ReplaceImage",
                           shownStart(target.topic->Title, kQuotedCharacters));
    });
    if (!found)
        return;
    Topic* topic = found->topic;
    Comment* comment = found->comment;
    topic->modified = true;
    topic->setReplacingView(true);

    // Without a model the host renders no picture: the view goes on without one.
    auto made = std::make_unique<Viewpoint>(plugin->renderSnapshot(), plugin->handle, FileFormat::none);
    made->fillFromHost(false);
    made->setLines(plugin->viewMarkup().lines);
    made->setBitmaps(plugin->viewMarkup().bitmaps, topic->Guid, true);
    if (comment) {
        comment->ModifiedDate = vcl::now();
        if (comment->setViewpoint(made.get(), *topic))
            made.release(); // the topic's map owns it now
        plugin->captureCommentViewState(comment);
    } else {
        topic->setViewpoint(made.release());
        plugin->captureTopicViewState(topic);
    }

    plugin->setDataModified(true);
    host.refreshTopics(false);
    if (comment)
        host.commentViewReplaced(); // the comment's new picture, and the comment current again
    topic->setReplacingView(false);
}

namespace {

// Writes the annotated picture into the view that holds the picture of the
// target the step found again; false when it holds none any more. A view
// shared with other owners is copied first, so that they keep the unedited
// picture.
bool storeAnnotation(const ViewTarget& target, std::unique_ptr<vcl::MemoryStream> annotated)
{
    Topic& topic = *target.topic;
    const TopicPicture now = editedPictureOf(target);
    if (!now.viewpoint)
        return false;
    if (now.comment) {
        if (now.viewpoint->referenceCount() > 1) {
            auto copy = std::make_unique<Viewpoint>(*now.viewpoint);
            if (now.comment->setViewpoint(copy.get(), topic))
                copy.release();
        }
        now.comment->setSnapshot(std::move(annotated));
        return true;
    }
    Viewpoint* view = now.viewpoint;
    if (view == topic.viewpoint() && view->referenceCount() > 1) {
        // The comments that share the topic's view keep its picture.
        topic.setViewpoint(new Viewpoint(*view));
        view = topic.viewpoint();
    }
    annotateView(*view, std::move(annotated));
    topic.previewImage.reset();
    return true;
}

} // namespace

void ViewsPane::buttonEditSnapshotClick()
{
    host.commitPendingEdit();
    const ViewTarget asked = viewTargetOf(currentTopic());
    // What the picture view shows is what is annotated.
    const TopicPicture target = editedPictureOf(asked);
    if (!target.viewpoint)
        return;
    const vcl::MemoryStream* preEdit = target.original ? target.original : target.current;
    // The picture rule takes only pictures that decode (its verdict kept
    // per stream), so the editor is not kept waiting by a decode of its own.
    const vcl::MemoryStream* picture = target.shown();
    if (!picture)
        return; // nothing to annotate
    // The editor holds both pictures whole, with a canvas as large: one
    // it cannot hold is said so once, before the editor decodes it whole.
    for (const vcl::MemoryStream* held : {preEdit, picture})
        if (!png::editorHolds(held->data(), held->bytes().size())) {
            showError(plugin->boxOwner(), "message.PictureTooLarge");
            return;
        }

    // The editor copies both pictures as it opens; nothing of the topic is
    // read once its loop runs.
    vcl::MemoryStream output;
    const AliveToken::Watch windowAlive = window.aliveWatch();
    ModalSteps& steps = host.modalSteps();
    // The author rule is asked on the target the editor would open, and
    // again on the one found after it.
    const auto found = steps.run(steps.target(asked.topic, asked.comment), Change::picture, [&] {
        // The window frees the editor with itself (the plugin unloading).
        auto editor = vcl::hold<TEditorView>(&window, preEdit, picture);
        editor->setTexts(plugin->handle);
        editor->execute(&output);
        return output.size() > 0;
    });
    if (!windowAlive)
        return;
    if (found) {
        if (storeAnnotation(ViewTarget{found->topic, found->comment},
                            std::make_unique<vcl::MemoryStream>(output.bytes())))
            plugin->setDataModified(true);
        else
            steps.dropped();
    }
    if (!windowAlive) // the word's box lets in the unload too
        return;
    host.showTopicPicture();
    host.updateCommands();
}

// ---- The 3-D label

// The label's items act on the topic shown as its menu opened, kept by GUID
// while the menu is open (messages may remove or replace it meanwhile) and
// found again at each action, under the rights rule (an item used before
// the menu ever opened acts on the topic shown then).
Topic* ViewsPane::labelTopic()
{
    ModalSteps& steps = host.modalSteps();
    if (!labelStep) {
        if (!currentTopic())
            return nullptr;
        labelStep = steps.hold(steps.target(currentTopic()));
    }
    if (!labelStep->asked.topic)
        return nullptr; // told already
    // Told once: what is typed on in the open menu stores nothing more. The
    // word's box lets in the plugin's unload, which frees this pane: the
    // target is let go before it is asked about, and kept again only when
    // found, which shows no box.
    const ModalSteps::Held held = *std::exchange(labelStep, ModalSteps::Held{});
    const std::optional<StepTarget> found = steps.findAgain(held, Change::topic);
    if (!found)
        return nullptr;
    labelStep = held;
    return found->topic;
}

void ViewsPane::labelChanged(Topic* topic)
{
    plugin->topicChanged(topic, true);
    plugin->setDataModified(true);
}

void ViewsPane::buttonSetPositionOnClick()
{
    host.commitPendingEdit();
    if (Topic* topic = labelTopic())
        plugin->beginTooltipPlacement(topic);
}

void ViewsPane::buttonRemoveTooltipOnClick()
{
    host.commitPendingEdit();
    if (Topic* topic = labelTopic())
        plugin->removeTooltip(topic);
}

void ViewsPane::buttonOriantationTopOnClick()
{
    Topic* topic = labelTopic();
    if (!topic || !topic->tooltip)
        return;
    topic->tooltip->Bottom = buttonBottom->Down();
    labelChanged(topic);
}

void ViewsPane::editCustomTitleOnCurChange()
{
    Topic* topic = labelTopic();
    if (!topic || !topic->tooltip)
        return;
    topic->tooltip->Text = editCustomTitle->Text();
    labelChanged(topic);
}

void ViewsPane::popupTooltipOnPopup()
{
    Topic* topic = currentTopic();
    ModalSteps& steps = host.modalSteps();
    // The menu is a loop of its own: its items find this topic again.
    labelStep = steps.hold(steps.target(topic));
    const bool editable = topic && steps.allowed(Change::topic, labelStep->asked);
    const bool has = editable && topic->tooltip;
    buttonRemoveTooltip->Enabled = has;
    buttonBottom->Enabled = has;
    editCustomTitle->Enabled = has;
    subItemCustomText->Enabled = has;
    buttonBottom->setDown(has && topic->tooltip->Bottom);
    buttonSetPosition->Enabled = editable;
}

void ViewsPane::subItemCustomTextOnPopup()
{
    // The text of the label the menu opened on, when it is still there.
    const Topic* topic = nullptr;
    if (labelStep && labelStep->asked.topic)
        topic = labelStep->kept.findAgain(plugin->document());
    const bool has = topic && topic->tooltip;
    // Filling the edit is no change of the label.
    const vcl::TNotifyEvent change = std::move(editCustomTitle->OnChange);
    editCustomTitle->OnChange = nullptr;
    editCustomTitle->setText(has ? topic->tooltip->Text : std::wstring());
    editCustomTitle->OnChange = change;
}

namespace {

void showAllLabels(Plugin& plugin, bool shown)
{
    if (plugin.document()) {
        const int32_t count = plugin.document()->topicCount();
        for (int32_t i = 0; i < count; ++i)
            if (Topic* topic = plugin.document()->topicAt(static_cast<size_t>(i)); topic && topic->tooltip)
                topic->tooltip->shown = shown;
    }
    HostApi::invalidate(plugin.handle);
}

} // namespace

void ViewsPane::buttonShowAllTooltipsClick() { showAllLabels(*plugin, true); }

void ViewsPane::buttonHideAllTooltipsClick() { showAllLabels(*plugin, false); }
