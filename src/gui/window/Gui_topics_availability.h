// Which of the topics window's commands are available, from the current
// topic and its current comment, the host's model and the user.
// The window feeds the state and enables its controls by the answer.
#pragma once

#include "model/Topic_picture.h"

#include <string>

class Comment;
class Topic;

// Who asks: the user's name and whether the user may edit everything.
struct UserRights {
    std::wstring name;
    bool administrator = false;
};

struct CommandState {
    Topic* topic = nullptr;   // the current topic
    bool modelLoaded = false; // the host has at least one model file loaded
    std::wstring userName;
    bool administrator = false; // the user may edit everything
    // The verdict on the picture Edit picture would open is still being
    // decoded: the command waits for it.
    bool pictureComing = false;
};

// One switch per control. The tool-bar buttons that act on the host's view
// need a loaded model; the same commands in the list's menu do not.
struct CommandAvailability {
    bool buttonRemoveTopic = false;
    bool buttonMenuRemoveTopic = false;
    bool buttonAddComment = false;
    bool buttonRemoveComment = false;
    bool buttonGotoView = false;
    bool buttonMenuGotoView = false;
    bool buttonReplaceView = false;
    bool buttonMenuReplaceView = false;
    bool buttonTooltip = false;
    bool buttonMenuTooltip = false;
    bool buttonExportExcel = false;
    bool buttonShowDocuments = false;
    bool buttonEditSnapshot = false;
};

// The topic's comment at `row`, or at `currentRow` when `row` is -1; null
// without a topic, for a negative row or past the last comment.
Comment* commentAt(const Topic* topic, int row, int currentRow);

// What every command of the topic works on: the topic's current comment
// when it has one, else the topic itself.
struct ViewTarget {
    Topic* topic = nullptr;
    Comment* comment = nullptr;
};
ViewTarget viewTargetOf(Topic* topic);

// The picture Edit picture annotates for `target`: a comment's own (none when
// its view holds no picture), else the topic's picture (Topic_picture.h).
TopicPicture editedPictureOf(const ViewTarget& target);
// The same as far as the verdicts known tell (knownPictureOfTopic).
bool knownEditedPictureOf(const ViewTarget& target, TopicPicture& picture, const vcl::MemoryStream*& unjudged);

// What a command does to its target, as far as the rights rule goes.
enum class Change {
    none,     // asks no rights: reads the topics or changes the document's lists
    topic,    // changes or removes the topic: not while it is locked
    status,   // changes the topic's status: also while it is locked
    comment,  // changes or removes the comment: not while it is locked
    picture,  // annotates the target's picture: its owner's author, or an administrator
};

// The rights rule: whether `user` may make `change` to `target`. Asked
// before a command or an editor is offered, again on the target a modal step
// found after its loop, and on the target an in-place edit found at its
// commit: either may be a replacement with other locks and authors.
bool mayChange(Change change, const ViewTarget& target, const UserRights& user);

// Without a topic nothing is available.
CommandAvailability availableCommands(const CommandState& state);
