// Which picture stands for a topic. The card, the picture pane, the
// snapshot editor and the Excel export all ask here, so a topic never shows
// one picture in its card and another (or none) elsewhere.
#pragma once

#include <cstdint>

class Comment;
class Topic;
class Viewpoint;
namespace vcl {
class MemoryStream;
}

struct TopicPicture {
    // The comment whose view holds the picture; null for a view of the
    // topic's own (its main view, or one that no comment names).
    Comment* comment = nullptr;
    // The view that holds it; null for a picture the open container keeps
    // for the topic without a view (nothing the editor can write back to).
    Viewpoint* viewpoint = nullptr;
    // The picture as first taken, kept once it was annotated; may be null.
    vcl::MemoryStream* original = nullptr;
    // The picture as it is now (annotated or not); may be null when only the
    // original is there.
    vcl::MemoryStream* current = nullptr;

    // What a person sees of it: the current picture, else the original.
    vcl::MemoryStream* shown() const { return current ? current : original; }
    explicit operator bool() const { return shown() != nullptr; }
};

// The picture of a topic: its own (its main view's, else the one the
// container keeps for it), else that of the first of its comments whose view
// has one, else that of its first view (in GUID order) that has one. A BCF
// 1.0 topic has its picture on its own view; a 2.x or 3.0 topic often only
// on the view its comment names, or on a view nothing names. Empty streams,
// and streams that hold no PNG or JPEG that decodes whole (told by the one
// decode every picture path takes, png::decodePicture), count as no
// picture. Decodes each stream the first time it is asked about.
TopicPicture pictureOfTopic(const Topic& topic);

// The same as far as the verdicts already known tell, deciding nothing:
// false while a stream the rule would look at still needs its verdict (the
// first such stream goes to `unjudged`), for a caller that must not decode
// (the window's thread painting cards). `picture` is what the known
// verdicts give so far.
bool knownPictureOfTopic(const Topic& topic, TopicPicture& picture, const vcl::MemoryStream*& unjudged);

// The same for a comment's own picture (pictureOfComment) and the one the
// pane shows (shownPictureOf).
bool knownPictureOfComment(Comment* comment, TopicPicture& picture, const vcl::MemoryStream*& unjudged);
bool knownShownPictureOf(const Topic& topic, TopicPicture& picture, const vcl::MemoryStream*& unjudged);

// Records whether the picture of the stream with that stamp shows, told by the one decode every
// path takes (a card's, made at the card's size elsewhere): the rule then
// does not decode it again. Safe on any thread.
void rememberPictureVerdict(uint64_t streamStamp, bool shows);

// The picture of a comment's own view; empty without a view or a picture.
TopicPicture pictureOfComment(Comment* comment);

// The picture the pane shows for the topic: the current comment's when it
// has one, else the topic's picture.
TopicPicture shownPictureOf(const Topic& topic);
