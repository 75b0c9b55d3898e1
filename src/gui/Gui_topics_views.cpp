// The topics window's view commands: going to a topic's or comment's view,
// replacing it by the host's current view, annotating a comment's snapshot,
// and the topic's 3-D label.
#include "gui/Gui_topics.h"

#include "controls/Ks_custom_button.h"
#include "framework/Host_api.h"
#include "framework/Ks_plugin_base.h"
#include "gui/Editor_view.h"
#include "gui/Topic_picture.h"
#include "model/Comments.h"
#include "model/Topic.h"
#include "model/Viewpoint.h"
#include "platform/dx/Dx_controls.h"
#include "platform/png/Png_image.h"
#include "platform/vcl/Date_time.h"
#include "plugin/Plugin.h"

#include <memory>

namespace {

// A picture the editor can open: present and decoding.
bool decodes(const vcl::MemoryStream* picture)
{
    return picture && picture->size() > 0 && png::PngImage::fromBytes(picture->data(), picture->bytes().size());
}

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

void Tfrm_topics::connectViewCommands()
{
    auto click = [this](void (Tfrm_topics::*handler)()) {
        return [this, handler](vcl::TComponent*) { (this->*handler)(); };
    };
    buttonGotoView->OnClick = click(&Tfrm_topics::buttonGotoViewOnClick);
    buttonMenuGotoView->OnClick = click(&Tfrm_topics::buttonGotoViewOnClick);
    buttonReplaceView->OnClick = click(&Tfrm_topics::buttonReplaceViewOnClick);
    buttonMenuReplaceView->OnClick = click(&Tfrm_topics::buttonReplaceViewOnClick);
    buttonEditSnapshot->OnClick = click(&Tfrm_topics::buttonEditSnapshotClick);
    buttonSetPosition->OnClick = click(&Tfrm_topics::buttonSetPositionOnClick);
    buttonRemoveTooltip->OnClick = click(&Tfrm_topics::buttonRemoveTooltipOnClick);
    buttonBottom->OnClick = click(&Tfrm_topics::buttonOriantationTopOnClick);
    editCustomTitle->OnChange = click(&Tfrm_topics::editCustomTitleOnCurChange);
    popupTooltip->OnPopup = click(&Tfrm_topics::popupTooltipOnPopup);
    buttonMenuTooltip->OnPopup = click(&Tfrm_topics::popupTooltipOnPopup);
    subItemCustomText->OnPopup = click(&Tfrm_topics::subItemCustomTextOnPopup);
    buttonShowAllTooltips->OnClick = click(&Tfrm_topics::buttonShowAllTooltipsClick);
    buttonHideAllTooltips->OnClick = click(&Tfrm_topics::buttonHideAllTooltipsClick);
}

void Tfrm_topics::buttonGotoViewOnClick()
{
    commitPendingEdit();
    if (!currentTopic)
        return;
    if (currentTopic->currentComment())
        plugin->gotoCommentView(currentTopic);
    else
        plugin->gotoTopicView(currentTopic);
}

Tfrm_topics::ViewTarget Tfrm_topics::viewTarget() const
{
    ViewTarget target;
    target.topic = currentTopic;
    if (target.topic && commentContext)
        target.comment = target.topic->currentComment();
    return target;
}

void Tfrm_topics::buttonReplaceViewOnClick()
{
    commitPendingEdit();
    const ViewTarget target = viewTarget();
    if (!target.topic)
        return;
    const std::wstring topicGuid = target.topic->Guid;
    const std::wstring commentGuid = target.comment ? target.comment->Guid.text() : std::wstring();
    if (!askQuestion(Handle(), target.comment ? "message.ReplaceImageComment" : "message.ReplaceImage",
                     target.topic->Title))
        return;
    // The question's loop may have let messages replace or delete them.
    Topic* topic = findTopicAgain(target.topic, topicGuid);
    Comment* comment = findCommentAgain(topic, target.comment, commentGuid);
    if (!topic || (target.comment && !comment))
        return;
    topic->modified = true;
    topic->setReplacingView(true);

    // Without a model the host renders no picture: the view goes on without one.
    auto made = std::make_unique<Viewpoint>(plugin->renderSnapshot(), plugin->handle, FileFormat::none);
    made->fillFromHost(false);
    made->setLines(plugin->viewLines);
    made->setBitmaps(plugin->viewBitmaps, topic->Guid, true);
    if (comment) {
        comment->ModifiedDate = vcl::now();
        if (comment->setViewpoint(made.get()))
            made.release(); // the topic's map owns it now
        plugin->captureCommentViewState(comment);
    } else {
        topic->setViewpoint(made.release());
        plugin->captureTopicViewState(topic);
    }

    plugin->setDataModified(true);
    refreshTopics(false);
    if (comment)
        gridCommentsOnClick(); // the comment's new picture, and the comment current again
    topic->setReplacingView(false);
}

void Tfrm_topics::buttonEditSnapshotClick()
{
    commitPendingEdit();
    Topic* topic = currentTopic;
    if (!topic)
        return;
    // What the picture view shows is what is annotated: the current
    // comment's picture, else the topic's own or its first comment's.
    const TopicPicture target = shownPictureOf(*topic);
    if (!target.viewpoint)
        return;
    vcl::MemoryStream* preEdit = target.original ? target.original : target.current;
    vcl::MemoryStream* picture = target.shown();
    if (!decodes(picture))
        return; // nothing to annotate

    vcl::MemoryStream output;
    {
        TEditorView editor(this, preEdit, picture);
        editor.setTexts(plugin->handle);
        editor.execute(&output);
    }
    if (output.size() > 0) {
        auto annotated = std::make_unique<vcl::MemoryStream>(output.bytes());
        if (Comment* comment = target.comment) {
            if (comment->viewpoint()->referenceCount() > 1) {
                // The other owners keep the unedited picture.
                auto copy = std::make_unique<Viewpoint>(*comment->viewpoint());
                if (comment->setViewpoint(copy.get()))
                    copy.release();
            }
            comment->setSnapshot(std::move(annotated));
        } else {
            if (target.viewpoint->referenceCount() > 1) {
                // The comments that share the topic's view keep its picture.
                topic->setViewpoint(new Viewpoint(*target.viewpoint));
            }
            annotateView(*topic->viewpoint(), std::move(annotated));
            topic->previewImage.reset();
        }
        plugin->setDataModified(true);
    }
    showTopicPicture();
    updateCommands();
}

// ---- The 3-D label

void Tfrm_topics::buttonSetPositionOnClick()
{
    commitPendingEdit();
    if (currentTopic)
        plugin->beginTooltipPlacement(currentTopic);
}

void Tfrm_topics::buttonRemoveTooltipOnClick()
{
    commitPendingEdit();
    if (!currentTopic)
        return;
    plugin->removeTooltip(currentTopic);
    plugin->setDataModified(true);
}

void Tfrm_topics::buttonOriantationTopOnClick()
{
    if (!currentTopic || !currentTopic->tooltip)
        return;
    currentTopic->tooltip->Bottom = buttonBottom->Down();
    plugin->topicChanged(currentTopic, true);
    plugin->setDataModified(true);
}

void Tfrm_topics::editCustomTitleOnCurChange()
{
    if (!currentTopic || !currentTopic->tooltip)
        return;
    currentTopic->tooltip->Text = editCustomTitle->Text();
    plugin->topicChanged(currentTopic, true);
    plugin->setDataModified(true);
}

void Tfrm_topics::popupTooltipOnPopup()
{
    const bool has = currentTopic && currentTopic->tooltip;
    buttonRemoveTooltip->Enabled = has;
    buttonBottom->Enabled = has;
    editCustomTitle->Enabled = has;
    subItemCustomText->Enabled = has;
    buttonBottom->setDown(has && currentTopic->tooltip->Bottom);
    buttonSetPosition->Enabled = true;
}

void Tfrm_topics::subItemCustomTextOnPopup()
{
    const bool has = currentTopic && currentTopic->tooltip;
    // Filling the edit is no change of the label.
    const vcl::TNotifyEvent change = std::move(editCustomTitle->OnChange);
    editCustomTitle->OnChange = nullptr;
    editCustomTitle->setText(has ? currentTopic->tooltip->Text : std::wstring());
    editCustomTitle->OnChange = change;
}

namespace {

void showAllLabels(Plugin& plugin, bool shown)
{
    if (plugin.commentFile) {
        const int32_t count = plugin.commentFile->topicCount();
        for (int32_t i = 0; i < count; ++i)
            if (Topic* topic = plugin.commentFile->topicAt(static_cast<size_t>(i)); topic && topic->tooltip)
                topic->tooltip->shown = shown;
    }
    HostApi::invalidate(plugin.handle);
}

} // namespace

void Tfrm_topics::buttonShowAllTooltipsClick() { showAllLabels(*plugin, true); }

void Tfrm_topics::buttonHideAllTooltipsClick() { showAllLabels(*plugin, false); }
