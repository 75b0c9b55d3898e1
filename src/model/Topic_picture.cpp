#include "model/Topic_picture.h"

#include "model/Comments.h"
#include "model/Topic.h"
#include "model/Viewpoint.h"
#include "platform/png/Picture_decode.h"
#include "platform/vcl/Memory_stream.h"

#include <mutex>
#include <unordered_map>

namespace {

// Whether each stream's content shows, by the stream's stamp: every card
// asks for its topic's picture, and a picture is decoded for that once, not
// on every paint. A stamp names one content of one stream for good, so an
// entry never goes stale; past a bound all are let go at once.
class Verdicts {
public:
    // The verdict known for the stream; false when there is none yet.
    bool known(const vcl::MemoryStream& stream, bool& shows)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_known.find(stream.stamp());
        if (found == m_known.end())
            return false;
        shows = found->second;
        return true;
    }

    bool judge(const vcl::MemoryStream& stream)
    {
        bool shows = false;
        if (known(stream, shows))
            return shows;
        shows = png::pictureShows(stream.data(), stream.bytes().size());
        remember(stream.stamp(), shows);
        return shows;
    }

    void remember(uint64_t stamp, bool shows)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_known.size() >= kMostKept)
            m_known.clear();
        m_known[stamp] = shows;
    }

private:
    static constexpr size_t kMostKept = 1 << 16;
    std::mutex m_mutex;
    std::unordered_map<uint64_t, bool> m_known;
};

Verdicts& verdicts()
{
    static Verdicts kept;
    return kept;
}

// How the rule asks about each stream: judging it now, or only as far as
// verdicts are known, noting the first stream that still needs one.
struct Asking {
    bool judgeNow = true;
    const vcl::MemoryStream* unjudged = nullptr;
};

// A stream counts as a picture when it holds one that decodes, known by its
// bytes whatever its name: what cannot be shown (cut short, garbage for its
// data, an impossible header) leaves the choice to the next view.
vcl::MemoryStream* picture(vcl::MemoryStream* stream, Asking& asking)
{
    if (!stream || stream->size() == 0)
        return nullptr;
    if (asking.judgeNow)
        return verdicts().judge(*stream) ? stream : nullptr;
    bool shows = false;
    if (verdicts().known(*stream, shows))
        return shows ? stream : nullptr;
    if (!asking.unjudged)
        asking.unjudged = stream;
    return nullptr;
}

TopicPicture ofView(Viewpoint* view, Comment* comment, Asking& asking)
{
    TopicPicture p;
    if (!view)
        return p;
    p.comment = comment;
    p.viewpoint = view;
    p.original = picture(view->OriginalSnapshot.get(), asking);
    p.current = picture(view->Snapshot.get(), asking);
    return p;
}

TopicPicture ofComment(Comment* comment, Asking& asking)
{
    return comment ? ofView(comment->viewpoint(), comment, asking) : TopicPicture{};
}

TopicPicture ofTopic(const Topic& topic, Asking& asking)
{
    if (TopicPicture own = ofView(topic.viewpoint(), nullptr, asking))
        return own;
    if (!topic.viewpoint()) {
        TopicPicture kept;
        kept.current = picture(topic.snapshot(), asking);
        if (kept)
            return kept;
    }
    for (const auto& comment : topic.comments)
        if (TopicPicture theirs = ofComment(comment.get(), asking))
            return theirs;
    for (const auto& [guid, view] : topic.viewpoints())
        if (TopicPicture unnamed = ofView(view.get(), nullptr, asking))
            return unnamed;
    return TopicPicture{};
}

} // namespace

TopicPicture pictureOfTopic(const Topic& topic)
{
    Asking now;
    return ofTopic(topic, now);
}

namespace {

// What `rule` gives as far as the verdicts known tell; false while a stream
// it looks at still needs one (the first goes to `unjudged`).
template <typename Rule>
bool asFarAsKnown(const Rule& rule, TopicPicture& picture, const vcl::MemoryStream*& unjudged)
{
    Asking known;
    known.judgeNow = false;
    picture = rule(known);
    unjudged = known.unjudged;
    return !unjudged;
}

TopicPicture shownOf(const Topic& topic, Asking& asking)
{
    if (TopicPicture commented = ofComment(topic.currentComment(), asking))
        return commented;
    return ofTopic(topic, asking);
}

} // namespace

bool knownPictureOfTopic(const Topic& topic, TopicPicture& picture, const vcl::MemoryStream*& unjudged)
{
    return asFarAsKnown([&](Asking& asking) { return ofTopic(topic, asking); }, picture, unjudged);
}

bool knownPictureOfComment(Comment* comment, TopicPicture& picture, const vcl::MemoryStream*& unjudged)
{
    return asFarAsKnown([&](Asking& asking) { return ofComment(comment, asking); }, picture, unjudged);
}

bool knownShownPictureOf(const Topic& topic, TopicPicture& picture, const vcl::MemoryStream*& unjudged)
{
    return asFarAsKnown([&](Asking& asking) { return shownOf(topic, asking); }, picture, unjudged);
}

void rememberPictureVerdict(uint64_t streamStamp, bool shows)
{
    verdicts().remember(streamStamp, shows);
}

TopicPicture pictureOfComment(Comment* comment)
{
    Asking now;
    return ofComment(comment, now);
}

TopicPicture shownPictureOf(const Topic& topic)
{
    Asking now;
    return shownOf(topic, now);
}
