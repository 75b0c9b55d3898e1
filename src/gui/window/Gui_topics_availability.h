// Which of the topics window's commands are available, from the current
// topic, the comments grid's current row, the host's model and the user.
// The window feeds the state and enables its controls by the answer.
#pragma once

#include "model/Topic_picture.h"

#include <string>

class Comment;
class Topic;

struct CommandState {
    Topic* topic = nullptr; // the current topic
    int commentRow = -1;          // the comments grid's current row
    bool modelLoaded = false;     // the host has at least one model file loaded
    std::wstring userName;
    bool administrator = false; // the user may edit everything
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

// What Go to view, Replace view and Edit picture work on, all three: the
// topic's current comment when it has one, else the topic itself.
struct ViewTarget {
    Topic* topic = nullptr;
    Comment* comment = nullptr;
};
ViewTarget viewTargetOf(Topic* topic);

// The picture Edit picture annotates for `target`: a comment's own (none when
// its view holds no picture), else the topic's picture (Topic_picture.h).
TopicPicture editedPictureOf(const ViewTarget& target);

// Without a topic nothing is available.
CommandAvailability availableCommands(const CommandState& state);
