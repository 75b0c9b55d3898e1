#include "model/Topic_picture.h"

#include "model/Comments.h"
#include "model/Topic.h"
#include "model/Viewpoint.h"
#include "platform/png/Png_image.h"
#include "platform/vcl/Memory_stream.h"

#include <mutex>
#include <unordered_map>

namespace {

// Whether each stream's content decodes, by the stream's stamp: every card
// asks for its topic's picture, and a picture is decoded for that once, not
// on every paint. A stamp names one content of one stream for good, so an
// entry never goes stale; past a bound all are let go at once.
class Verdicts {
public:
    bool decodes(const vcl::MemoryStream& stream)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto found = m_known.find(stream.stamp());
            if (found != m_known.end())
                return found->second;
        }
        const bool sound = png::pictureDecodes(stream.data(), stream.bytes().size());
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_known.size() >= kMostKept)
            m_known.clear();
        m_known.emplace(stream.stamp(), sound);
        return sound;
    }

private:
    static constexpr size_t kMostKept = 1 << 16;
    std::mutex m_mutex;
    std::unordered_map<uint64_t, bool> m_known;
};

// A stream counts as a picture when it holds one that decodes, known by its
// bytes whatever its name: what cannot be shown (cut short, garbage for its
// data, an impossible header) leaves the choice to the next view.
vcl::MemoryStream* picture(vcl::MemoryStream* stream)
{
    static Verdicts verdicts;
    if (!stream || stream->size() == 0)
        return nullptr;
    return verdicts.decodes(*stream) ? stream : nullptr;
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
