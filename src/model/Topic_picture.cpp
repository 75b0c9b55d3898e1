#include "model/Topic_picture.h"

#include "model/Comments.h"
#include "model/Topic.h"
#include "model/Viewpoint.h"
#include "platform/vcl/Memory_stream.h"

namespace {

vcl::MemoryStream* picture(vcl::MemoryStream* stream) { return stream && stream->size() > 0 ? stream : nullptr; }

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
