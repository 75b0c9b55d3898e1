// What an edit of the window works on, held across a time in which messages
// may replace or delete it: an open in-cell editor, or a modal step (see
// Modal_step.h). The topic and comment are found again by their GUIDs
// (issue-server messages may replace or delete them meanwhile); the pointers
// are only compared, never followed unchecked.
#pragma once

#include "base/Guid.h"

class Comment;
class CommentFile;
class Topic;

namespace vcl {
class TWinControl;
}

// A topic, and a comment of it, kept with their GUIDs.
struct HeldTarget {
    Topic* topic = nullptr;
    ::Guid topicGuid;
    Comment* comment = nullptr;
    ::Guid commentGuid;

    HeldTarget() = default;
    explicit HeldTarget(Topic* topic, Comment* comment = nullptr);
    // The topic found again in `file` (null when it is gone), and its comment
    // (null when it is gone or none was held).
    Topic* findAgain(const CommentFile* file, Comment** comment = nullptr) const;
};

struct EditTarget : HeldTarget {
    vcl::TWinControl* editor = nullptr;

    // Remembers `editor` as the open one, editing `topic` (and `comment`);
    // nothing is open without either.
    void begin(vcl::TWinControl* editor, Topic* topic, Comment* comment = nullptr);
    // The topic the open edit of `editor` belongs to, found again in `file`,
    // and its comment; null when `editor` is not the open one or the topic is
    // gone. The edit is forgotten: a second exit stores nothing.
    Topic* take(vcl::TWinControl* editor, const CommentFile* file, Comment** comment = nullptr);
};

// `topic` when it is still in the document, else the one of its GUID (a
// replacement); null when it is gone.
Topic* findTopicAgain(const CommentFile* file, Topic* topic, const ::Guid& guid);
// `comment` when it is still one of the topic's, else the topic's comment of
// its GUID; null when it is gone.
Comment* findCommentAgain(Topic* topic, Comment* comment, const ::Guid& guid);
