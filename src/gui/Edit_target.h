// What an open in-cell editor edits, taken when it opened: its commit goes
// there whatever became current since. The topic is found again by its GUID
// (issue-server messages may replace or delete it meanwhile); the pointers
// are only compared, never followed unchecked.
#pragma once

#include "base/Guid.h"

class Comment;
class CommentFile;
class Topic;

namespace vcl {
class TWinControl;
}

struct EditTarget {
    vcl::TWinControl* editor = nullptr;
    Topic* topic = nullptr;
    ::Guid topicGuid;
    Comment* comment = nullptr;
    ::Guid commentGuid;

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
