#include "model/Topic_picture.h"

#include "model/Comments.h"
#include "model/Topic.h"
#include "model/Viewpoint.h"
#include "platform/png/Png_image.h"
#include "platform/vcl/Memory_stream.h"

namespace {

// A stream counts as a picture when it holds one the decoders take, known by
// its bytes whatever its name: what cannot be shown leaves the choice to the
// next view. Its structure is checked, not its pixels (every card asks here).
vcl::MemoryStream* picture(vcl::MemoryStream* stream)
{
    if (!stream || stream->size() == 0)
        return nullptr;
    const bool sound = png::checkPicture(stream->data(), stream->bytes().size(), false) == png::PngFault::none;
    return sound ? stream : nullptr;
}

TopicPicture ofView(Viewpoint* view, Comment* comment)
{
    TopicPicture p;
    if (!view)
        return p;
    p.comment = comment;
    p.viewpoint = view;
    p.original = picture(view->OriginalSnapshot.get());
    p.current = picture(view->Snapshot.get());
    return p;
}

TopicPicture ofComment(Comment* comment) { return comment ? ofView(comment->viewpoint(), comment) : TopicPicture{}; }

} // namespace

TopicPicture pictureOfTopic(const Topic& topic)
{
    if (TopicPicture own = ofView(topic.viewpoint(), nullptr))
        return own;
    if (!topic.viewpoint()) {
        TopicPicture kept;
        kept.current = picture(topic.snapshot());
        if (kept)
            return kept;
    }
    for (const auto& comment : topic.comments)
        if (TopicPicture theirs = ofComment(comment.get()))
            return theirs;
    for (const auto& [guid, view] : topic.viewpoints())
        if (TopicPicture unnamed = ofView(view.get(), nullptr))
            return unnamed;
    return TopicPicture{};
}

TopicPicture pictureOfComment(Comment* comment) { return ofComment(comment); }

TopicPicture shownPictureOf(const Topic& topic)
{
    if (TopicPicture commented = ofComment(topic.currentComment()))
        return commented;
    return pictureOfTopic(topic);
}
