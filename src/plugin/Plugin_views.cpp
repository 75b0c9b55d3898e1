// The plugin's link between the topics and the host's 3-D view: new topics
// and comments with their captured views and pictures, view states, going to
// a view, the default view, 3-D labels and the view's context menu.
#include "plugin/Plugin.h"

#include "framework/Helpfunctions.h"
#include "framework/Host_api.h"
#include "plugin/Window_service.h"
#include "model/Viewpoint.h"
#include "platform/png/Png_image.h"

#include <algorithm>
#include <limits>

namespace {

const int32_t kLabelColour = 0xAFFFFF;
const size_t kLabelLineLength = 25;
// The name under which notifyClashPlugin addresses the other plugin; the host is given it as the
// receiver.
const wchar_t kClashPluginDll[] = L"clashtrov.dll";

// A bigger picture is no snapshot anyone keeps, and a 32-bit host could not
// address its buffer.
const uint64_t kMaxScreenshotBytes = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());

// Written into the plugin's own label texts in place: the label record keeps
// pointing at them, so their buffers must not move (see Plugin::Plugin).
void setLabelLine(std::wstring& line, const std::wstring& text)
{
    // The limit counts the text before the dots: 25 characters stay whole, while 30 become the
    // first 25 plus "...", 28 in all.
    if (text.size() > kLabelLineLength) {
        line.assign(text, 0, kLabelLineLength);
        line.append(L"...");
    } else {
        line.assign(text);
    }
}

// The description's first line, with "..." when more lines follow.
std::wstring firstLineOf(const std::wstring& text)
{
    // Either line-break character ends the line, so "Wall\r\nmoved" gives "Wall..." with no stray
    // carriage return left in the label.
    const size_t end = text.find_first_of(L"\r\n");
    return end == std::wstring::npos ? text : text.substr(0, end) + L"...";
}

std::unique_ptr<std::vector<uint8_t>> newBytes() { return std::make_unique<std::vector<uint8_t>>(); }

} // namespace

bool Plugin::modelLoaded() { return HostApi::get_loaded_ifc_files_count(handle) != 0; }

// --- new topics and comments --------------------------------------------------

Topic* Plugin::newTopic(bool bimcollabView)
{
    if (!m_commentFile)
        return nullptr;
    Topic* topic = m_commentFile->newTopic();
    captureTopicViewpoint(topic, bimcollabView);
    topic->CreationAuthor = m_user.name;
    topic->Title = translate("new_topic_title");
    // The count already includes the topic made above, so with three topics now in the file the
    // new one gets index 2.
    topic->Index = m_commentFile->topicCount() - 1;
    m_currentTopic = topic;
    // The first comment captures a viewpoint and view state of its own, apart from the topic's, so
    // either can be replaced later without changing the other.
    topic->setCurrentComment(newComment(topic, bimcollabView));
    m_tooltipPlacing = false;
    enableSaveButtons(true);
    setDataModified(true);
    return topic;
}

Comment* Plugin::newComment(Topic* topic, bool bimcollabView)
{
    if (!m_commentFile)
        return nullptr;
    Comment* comment = m_commentFile->newComment(topic);
    if (!comment)
        return nullptr;
    comment->Author = m_user.name;
    comment->Text = translate("new_comment");
    // The result is not needed: without a loaded model nothing is captured, and the comment is
    // still returned, with its author and text only.
    captureCommentViewpoint(topic, comment, bimcollabView);
    return comment;
}

// Builds the viewpoint from what the host shows at this moment: a rendered picture, the view
// itself, the markup now on display and the raw view state. A null picture from renderSnapshot
// does not stop it; the viewpoint is then made without one. Answers null, with the topic
// unchanged, when no model is loaded.
Viewpoint* Plugin::captureTopicViewpoint(Topic* topic, bool bimcollabView)
{
    if (!topic || !modelLoaded())
        return nullptr;
    auto made = std::make_unique<Viewpoint>(renderSnapshot(), handle, FileFormat::none);
    Viewpoint* viewpoint = made.release(); // the topic's map owns it now
    topic->setViewpoint(viewpoint);
    viewpoint->fillFromHost(bimcollabView);
    viewpoint->setLines(m_viewMarkup.lines);
    viewpoint->setBitmaps(m_viewMarkup.bitmaps, topic->Guid, true);
    captureTopicViewState(topic);
    return viewpoint;
}

Viewpoint* Plugin::captureCommentViewpoint(Topic* topic, Comment* comment, bool bimcollabView)
{
    // Views are captured for the topics of the open document only.
    if (!topic || !comment || !modelLoaded() || !m_commentFile || topic->document() != m_commentFile.get())
        return nullptr;
    auto made = std::make_unique<Viewpoint>(renderSnapshot(), handle, FileFormat::none);
    // The unique_ptr still owns the viewpoint during this call and lets go only afterwards, so an
    // exception thrown while handing it over does not leak it.
    Viewpoint* viewpoint = comment->setViewpoint(made.get(), *topic);
    made.release(); // the topic's map owns it now
    viewpoint->fillFromHost(bimcollabView);
    viewpoint->setLines(m_viewMarkup.lines);
    viewpoint->setBitmaps(m_viewMarkup.bitmaps, topic->Guid, true);
    captureCommentViewState(comment);
    return viewpoint;
}

std::unique_ptr<vcl::MemoryStream> Plugin::renderSnapshot()
{
    // A call without a buffer only asks for the number of objects; an empty scene gets no picture.
    if (HostApi::get_all_objects(handle, nullptr, 0) <= 0)
        return nullptr;
    int32_t rect[4] = {0, 0, 0, 0};
    HostApi::get_view_rect(handle, rect);
    // In 64 bits: the host's rectangle may be anything, and the product must
    // not wrap round to a small buffer the renderer then overruns.
    const int64_t width = static_cast<int64_t>(rect[2]) - rect[0];
    // The rectangle holds two corners: {10, 20, 810, 620} gives 800 by 600, and at three bytes a
    // pixel a buffer of 1,440,000 bytes.
    const int64_t height = static_cast<int64_t>(rect[3]) - rect[1];
    // Both sides must fit the renderer's 32-bit parameters. That bound also keeps the product
    // below from overflowing, since three times two 31-bit numbers still fits in 64 unsigned bits.
    if (width <= 0 || height <= 0 || width > std::numeric_limits<int32_t>::max() ||
        height > std::numeric_limits<int32_t>::max())
        return nullptr;
    const uint64_t size = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 3;
    if (size > kMaxScreenshotBytes)
        return nullptr;

    std::unique_ptr<png::PngImage> picture;
    try {
        // Allocated inside the try because a size under the limit can still be more than the
        // process can get; the exception then ends in "no picture" instead of stopping the
        // capture.
        std::vector<uint8_t> pixels(static_cast<size_t>(size));
        HostApi::set_screenshot_style(handle, 0);
        if (HostApi::render_screenshot(handle, static_cast<int32_t>(width), static_cast<int32_t>(height),
                                       pixels.data()))
            picture = png::PngImage::fromBottomUpRgb(pixels.data(), static_cast<int>(width), static_cast<int>(height));
    } catch (const std::exception&) {
        picture.reset(); // no memory for the picture: the view is kept without one
    }
    if (!picture)
        return nullptr;
    auto stream = std::make_unique<vcl::MemoryStream>();
    stream->write(picture->bytes().data(), picture->bytes().size());
    return stream;
}

// --- view states ------------------------------------------------------------------

void Plugin::getViewState(std::vector<uint8_t>& bytes)
{
    // The host is asked twice: without a buffer it tells the size, with one it fills it. When it
    // announces nothing, the caller's vector ends up empty and does not keep its earlier content.
    const int32_t size = HostApi::get_view_state(handle, 0, nullptr, 0);
    bytes.resize(static_cast<size_t>(std::max(size, 0)));
    if (size <= 0)
        return;
    // A host that writes fewer bytes than it announced leaves only those.
    const int32_t written = HostApi::get_view_state(handle, 0, bytes.data(), size);
    // With 500 bytes announced and 480 written, 480 stay; a negative answer leaves none.
    if (written < size)
        bytes.resize(static_cast<size_t>(std::max(written, 0)));
}

void Plugin::setViewState(const std::vector<uint8_t>& bytes)
{
    // Doing nothing for empty bytes lets callers pass the default view's state without checking
    // whether one was ever stored.
    if (bytes.empty() || !modelLoaded())
        return;
    const size_t limit = static_cast<size_t>(std::numeric_limits<int32_t>::max());
    HostApi::set_view_state(handle, 0, bytes.data(), static_cast<int32_t>(std::min(bytes.size(), limit)));
}

bool Plugin::captureTopicViewState(Topic* topic)
{
    // The size is asked before anything is stored, so a host that announces no state leaves the
    // topic's earlier bytes in place.
    if (!topic || !m_commentFile || HostApi::get_view_state(handle, 0, nullptr, 0) <= 0)
        return false;
    auto bytes = newBytes();
    getViewState(*bytes);
    m_commentFile->setViewStateBytes(topic, std::move(bytes));
    return true;
}

// Works like captureTopicViewState, but the bytes belong to the comment itself and not to the
// document, so no open document is needed.
bool Plugin::captureCommentViewState(Comment* comment)
{
    if (!comment || HostApi::get_view_state(handle, 0, nullptr, 0) <= 0)
        return false;
    auto bytes = newBytes();
    getViewState(*bytes);
    comment->viewStateBytes = std::move(bytes);
    return true;
}

// Turns a viewpoint into view state bytes by way of the host: the viewpoint is applied and the
// resulting state read back. The host is left showing the topic's view, so a caller that wants
// another view must set it afterwards.
void Plugin::makeTopicViewState(Topic* topic)
{
    // The bytes go to the document that holds the topic, the one written.
    CommentFile* file = topic ? topic->document() : nullptr;
    if (!file || !topic->viewpoint() || !modelLoaded())
        return;
    // Starting from the default view keeps the result from depending on whatever the user was
    // looking at before.
    setViewState(m_defaultView.viewState);
    topic->viewpoint()->applyToHost();
    auto bytes = newBytes();
    getViewState(*bytes);
    file->setViewStateBytes(topic, std::move(bytes));
}

void Plugin::makeCommentViewState(Comment* comment)
{
    if (!comment || !comment->viewpoint() || !modelLoaded())
        return;
    setViewState(m_defaultView.viewState);
    comment->viewpoint()->applyToHost();
    auto bytes = newBytes();
    getViewState(*bytes);
    comment->viewStateBytes = std::move(bytes);
}

// The opposite way to makeTopicViewState: the stored bytes are set in the host and the viewpoint
// is filled from what it then shows. A viewpoint the topic already has is filled again, not
// replaced, and keeps its place in the topic.
void Plugin::makeTopicViewpointFromViewState(Topic* topic, bool bimcollabView, ModelObjects* objects)
{
    // What is kept for the topic is kept by the document that holds it.
    CommentFile* file = topic ? topic->document() : nullptr;
    if (!file)
        return;
    const std::vector<uint8_t>* bytes = file->viewStateBytes(topic);
    if (!bytes || bytes->empty() || !modelLoaded())
        return;
    setViewState(*bytes);
    if (!topic->viewpoint()) {
        // The viewpoint takes over the picture the container kept for the topic.
        std::unique_ptr<vcl::MemoryStream> picture;
        if (const vcl::MemoryStream* stored = file->snapshotStream(topic)) {
            // A copy is needed because the container's own stream is removed a few steps further
            // on.
            picture = std::make_unique<vcl::MemoryStream>();
            picture->loadFrom(*stored);
        }
        auto made = std::make_unique<Viewpoint>(std::move(picture), handle, FileFormat::comments_2);
        topic->setViewpoint(made.release());
    }
    // Whether or not it moved to the viewpoint, the container's copy goes.
    file->removeSnapshot(topic->Guid);
    // This must run between the two setViewState calls: before the first the host shows some other
    // view, and after the second the default one.
    topic->viewpoint()->fillFromHost(bimcollabView, objects);
    setViewState(m_defaultView.viewState);
    notifyClashPlugin();
}

void Plugin::makeCommentViewpointFromViewState(Topic* topic, Comment* comment, bool bimcollabView,
                                               ModelObjects* objects)
{
    if (!topic || !comment || !comment->viewStateBytes || comment->viewStateBytes->empty() || !modelLoaded())
        return;
    setViewState(*comment->viewStateBytes);
    if (!comment->viewpoint()) {
        // Unlike the topic's case there is no stored picture to take over, so the viewpoint starts
        // without one.
        auto made = std::make_unique<Viewpoint>(handle, FileFormat::comments_2);
        comment->setViewpoint(made.get(), *topic);
        made.release(); // the topic's map owns it now
    }
    comment->viewpoint()->fillFromHost(bimcollabView, objects);
    setViewState(m_defaultView.viewState);
    notifyClashPlugin();
}

// Works on the topic's current comment when there is one and on the topic itself otherwise, never
// on both. The picture is rendered again only on request, while an existing viewpoint is filled
// from the host in either case.
void Plugin::replaceView(Topic* topic, bool bimcollabView, bool newSnapshot)
{
    if (!topic)
        return;
    Comment* comment = topic->currentComment();
    if (newSnapshot) {
        if (comment) {
            if (!comment->viewpoint()) {
                auto made = std::make_unique<Viewpoint>(handle, FileFormat::none);
                // Ownership passes only when setViewpoint answers a viewpoint; if it answers null,
                // the new one is deleted at the end of this block.
                if (comment->setViewpoint(made.get(), *topic))
                    made.release();
            }
            comment->setOriginalSnapshot(renderSnapshot());
            comment->setSnapshot(nullptr);
        } else if (topic->replacingView()) {
            // Reached without a current comment, and only while the topic says its view is being
            // replaced; otherwise a requested snapshot is not taken and just the view below is
            // renewed.
            Viewpoint* viewpoint = topic->viewpoint();
            if (!viewpoint) {
                viewpoint = new Viewpoint(handle, FileFormat::none);
                topic->setViewpoint(viewpoint);
            }
            topic->previewImage.reset();
            viewpoint->Snapshot = renderSnapshot();
            viewpoint->OriginalSnapshot.reset();
        }
    }
    if (comment) {
        // The comment may still have no viewpoint when no new snapshot was asked for; its author
        // and view state are renewed all the same.
        if (Viewpoint* viewpoint = comment->viewpoint())
            viewpoint->fillFromHost(bimcollabView);
        comment->ModifiedAuthor = m_user.name;
        if (HostApi::get_view_state(handle, 0, nullptr, 0) > 0) {
            auto bytes = newBytes();
            getViewState(*bytes);
            comment->viewStateBytes = std::move(bytes);
        }
    } else {
        // Leaving here also skips the modified mark, as nothing has changed.
        if (!topic->viewpoint())
            return;
        topic->viewpoint()->fillFromHost(bimcollabView);
        CommentFile* file = topic->document();
        if (file && HostApi::get_view_state(handle, 0, nullptr, 0) > 0) {
            auto bytes = newBytes();
            getViewState(*bytes);
            file->setViewStateBytes(topic, std::move(bytes));
        }
    }
    // A document being read is not the user's yet: the mark is the open one's.
    if (m_commentFile && topic->document() == m_commentFile.get())
        setDataModified(true);
}

// --- going to views --------------------------------------------------------------

void Plugin::gotoTopicView(Topic* topic)
{
    // Set before the checks, so a null topic means "no current topic"; the clash plugin is then
    // still told and the view redrawn.
    m_currentTopic = topic;
    m_tooltipPlacing = false;
    if (topic && modelLoaded()) {
        tooltipLabel(topic, m_labelRecord);
        const std::vector<uint8_t>* bytes = m_commentFile ? m_commentFile->viewStateBytes(topic) : nullptr;
        // Stored view state bytes win over the viewpoint, which is applied only when the open
        // document has none for this topic. The markup comes from the topic in the first case and
        // from its viewpoint in the second.
        if (bytes && !bytes->empty()) {
            setViewState(*bytes);
            showMarkup({topic->lines(), topic->bitmaps()});
        } else if (Viewpoint* viewpoint = topic->viewpoint()) {
            viewpoint->applyToHost();
            showMarkup({viewpoint->lines(), viewpoint->bitmaps()});
        } else {
            return; // nothing to show: the view stays as it is
        }
    }
    notifyClashPlugin();
    HostApi::invalidate(handle);
}

void Plugin::gotoCommentView(Topic* topic)
{
    m_currentTopic = topic;
    m_tooltipPlacing = false;
    if (topic && modelLoaded()) {
        tooltipLabel(topic, m_labelRecord);
        // A topic without a current comment leaves the camera and markup alone, but its label is
        // prepared and the redraw below still happens.
        if (Comment* comment = topic->currentComment()) {
            if (comment->viewStateBytes && !comment->viewStateBytes->empty()) {
                setViewState(*comment->viewStateBytes);
                showMarkup({comment->lines(), comment->bitmaps()});
            } else if (Viewpoint* viewpoint = comment->viewpoint()) {
                viewpoint->applyToHost();
                showMarkup({viewpoint->lines(), viewpoint->bitmaps()});
            } else {
                return;
            }
        }
    }
    notifyClashPlugin();
    HostApi::invalidate(handle);
}

void Plugin::restoreDefaultState()
{
    setViewState(m_defaultView.viewState);
    showMarkup(m_defaultView.markup);
    HostApi::clear_measure(handle);
    notifyClashPlugin();
    HostApi::invalidate(handle);
    // Cleared before the topics window is refreshed, so the refresh already finds no current
    // topic.
    m_currentTopic = nullptr;
    m_tooltipPlacing = false;
    if (windowService().topicsWindowExists())
        windowService().refreshTopics(false);
}

void Plugin::replaceDefaultState()
{
    // Makes what is on screen the new default, which restoreDefaultState and the conversions
    // between viewpoints and view states go back to.
    getViewState(m_defaultView.viewState);
    m_defaultView.markup = m_viewMarkup;
}

void Plugin::rememberSelection()
{
    const int32_t count = HostApi::get_selected(handle, nullptr, 0);
    m_lastSelectionIds.resize(static_cast<size_t>(std::max(count, 0)));
    if (count <= 0)
        return;
    const int32_t written = HostApi::get_selected(handle, m_lastSelectionIds.data(), count);
    if (written < count)
        m_lastSelectionIds.resize(static_cast<size_t>(std::max(written, 0)));
}

void Plugin::notifyClashPlugin()
{
    // The message is all zeros and carries no data; its arrival is the whole signal.
    viewer::PluginMessage message{};
    HostApi::send_plugin_massage(handle, kClashPluginDll, &message);
}

void Plugin::clearObjectIdCaches()
{
    // Forgets the object ids worked out from IFC GUIDs, here and in the viewpoints of the open
    // document. The next tooltipLabel call asks the host for them again, so run this whenever ids
    // may no longer match the loaded models.
    m_labelAnchorIds.clear();
    if (!m_commentFile)
        return;
    for (int32_t i = 0; i < m_commentFile->topicCount(); ++i)
        if (Topic* topic = m_commentFile->topicAt(static_cast<size_t>(i)))
            for (const auto& entry : topic->viewpoints())
                entry.second->clearObjectIdCaches();
}

// --- labels --------------------------------------------------------------------

void Plugin::beginTooltipPlacement(Topic* topic)
{
    if (topic == m_currentTopic)
        HostApi::invalidate(handle);
    else
        gotoTopicView(topic);
    // Must come last, because gotoTopicView switches placing off. From here on_selection_change
    // takes the next click as the label's position.
    m_tooltipPlacing = topic != nullptr;
}

void Plugin::topicChanged(Topic* topic, bool go)
{
    // For the topic already shown only the label is rebuilt, so an edit does not move the user's
    // camera; another topic is gone to only when asked.
    if (topic == m_currentTopic) {
        tooltipLabel(topic, m_labelRecord);
        HostApi::invalidate(handle);
    } else if (go) {
        gotoTopicView(topic);
    }
    m_tooltipPlacing = false;
}

void Plugin::removeTooltip(Topic* topic)
{
    if (!topic)
        return;
    topic->tooltip.reset();
    topicChanged(topic, true);
    setDataModified(true);
}

// Fills a host label from the topic's tooltip and leaves the record untouched when there is none.
// The texts live in two strings shared by all calls, so a record shows its own topic only until
// the next call.
void Plugin::tooltipLabel(Topic* topic, viewer::Label& record)
{
    if (!topic || !topic->tooltip)
        return;
    const Tooltip& tooltip = *topic->tooltip;
    record.one = 1;
    record.bottom = tooltip.Bottom ? 1 : 0;
    record.colour = kLabelColour;
    // Without a text of its own the label shows the title above the description's first line; with
    // one, only the second line is used.
    if (tooltip.Text.empty()) {
        setLabelLine(m_labelLine1, topic->Title);
        setLabelLine(m_labelLine2, firstLineOf(topic->Description));
    } else {
        m_labelLine1.clear();
        setLabelLine(m_labelLine2, tooltip.Text);
    }
    // An empty line is passed as a null pointer, not as an empty string.
    record.line1 = m_labelLine1.empty() ? nullptr : m_labelLine1.c_str();
    record.line2 = m_labelLine2.empty() ? nullptr : m_labelLine2.c_str();
    auto anchor = m_labelAnchorIds.find(tooltip.IfcGuid);
    // The id is calculated once for each GUID and then kept, since on_draw comes here for the
    // shown labels at every redraw.
    if (anchor == m_labelAnchorIds.end())
        anchor = m_labelAnchorIds
                     .emplace(tooltip.IfcGuid,
                              HostApi::calculate_object_id(handle, wideToAnsi(tooltip.IfcGuid).c_str()))
                     .first;
    record.anchor.objectId = anchor->second;
    record.anchor.position[0] = tooltip.X;
    record.anchor.position[1] = tooltip.Y;
    record.anchor.position[2] = tooltip.Z;
}

// --- host events -------------------------------------------------------------------

void Plugin::on_selection_change()
{
    // The clicked position is asked for last, because the call writes into the label record;
    // selections made outside placing must not touch it.
    if (!m_currentTopic || !m_tooltipPlacing || !HostApi::get_clicked_pos(handle, &m_labelRecord.anchor))
        return;
    // An existing tooltip is only moved: its text and its other settings stay.
    if (!m_currentTopic->tooltip)
        m_currentTopic->tooltip = std::make_unique<Tooltip>();
    Tooltip& tooltip = *m_currentTopic->tooltip;
    tooltip.X = m_labelRecord.anchor.position[0];
    tooltip.Y = m_labelRecord.anchor.position[1];
    tooltip.Z = m_labelRecord.anchor.position[2];
    viewer::ObjectInfo2 info{};
    info.ifcGuid = nullptr;
    HostApi::get_object_info2(handle, &m_labelRecord.anchor.objectId, &info, 1);
    // Copied into the tooltip's own string; when the host names no object the GUID becomes empty.
    tooltip.IfcGuid = info.ifcGuid ? info.ifcGuid : L"";
    tooltipLabel(m_currentTopic, m_labelRecord);
    // One click places one label; later selections are ordinary ones until placement is begun
    // again.
    m_tooltipPlacing = false;
    setDataModified(true);
}

void Plugin::on_draw()
{
    if (m_commentFile) {
        for (int32_t i = 0; i < m_commentFile->topicCount(); ++i) {
            Topic* topic = m_commentFile->topicAt(static_cast<size_t>(i));
            if (!topic || !topic->tooltip || !topic->tooltip->shown)
                continue;
            viewer::Label label{};
            tooltipLabel(topic, label);
            // Drawn before the loop goes on, because the next tooltipLabel call overwrites the
            // texts this label points to.
            HostApi::draw_label(handle, &label);
        }
    }
    for (const Line& line : m_viewMarkup.lines) {
        viewer::LineRecord record{};
        std::copy(std::begin(line.start), std::end(line.start), record.start);
        std::copy(std::begin(line.end), std::end(line.end), record.end);
        std::copy(std::begin(line.colour), std::end(line.colour), record.colour);
        record.flag = line.flag;
        record.value1 = line.hostValue1;
        record.value2 = line.hostValue2;
        HostApi::draw_absolute_line(handle, &record);
    }
    for (const Bitmap& bitmap : m_viewMarkup.bitmaps) {
        const std::vector<uint8_t>& png = bitmap.image.bytes();
        // The record holds the size in 32 signed bits, so a bigger picture is left out instead of
        // being passed with a wrong size.
        if (png.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
            continue;
        viewer::ImageRecord record{};
        // The record borrows the bitmap's bytes without copying, so the markup must not change
        // during the draw call.
        record.png = png.data();
        record.pngSize = static_cast<int32_t>(png.size());
        std::copy(std::begin(bitmap.location), std::end(bitmap.location), record.location);
        std::copy(std::begin(bitmap.normal), std::end(bitmap.normal), record.normal);
        std::copy(std::begin(bitmap.up), std::end(bitmap.up), record.up);
        record.height = bitmap.height;
        HostApi::draw_absolute_image(handle, &record);
    }
}

void Plugin::on_context_menu()
{
    if (HostApi::get_all_objects(handle, nullptr, 0) > 0)
        HostApi::add_context_button(handle, m_buttons.newTopic);
}

