// The topics window's one way to run a modal step: a dialog, the snapshot
// editor, a file dialog or a question. A modal loop lets messages in (the
// issue server's, other plugins') that may replace the open document or
// remove the topic or comment the step was taken for. A step keeps their
// GUIDs across the loop and hands its result only to what it finds again
// afterwards; when that is gone the result is dropped and the person is told
// once, with the same words whatever the step was. What the step found again
// may be a replacement with other locks and authors: the rights rule is asked
// on it as it was on the target before the loop.
//
//   if (const auto found = steps.run({document, topic}, Change::topic, [&] { return dialogSaidOk(); }))
//       store(found->topic);   // never the topic held before the loop
#pragma once

#include "gui/window/Edit_target.h"
#include "gui/window/Gui_topics_availability.h"
#include "platform/Alive_token.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <utility>

class Comment;
class CommentFile;
class Plugin;
class Topic;
struct EditTarget;

namespace vcl {
class TWinControl;
}

// What a step is taken for: the open document and, in it, a topic and one of
// its comments (either may be null: a step for the whole document or topic).
struct StepTarget {
    CommentFile* document = nullptr;
    Topic* topic = nullptr;
    Comment* comment = nullptr;
};

// How an in-place edit's commit ended.
enum class CommitEnd {
    stored,      // the target was found again and the user may change it
    notOpen,     // the editor was not the open one: nothing to store
    topicGone,   // the topic went during the edit
    commentGone, // the topic came back without the comment
    refused,     // what came back is a version the user may not change
};

// What an in-place commit stores into: the target found again, or nothing,
// with the reason.
struct CommitTarget {
    Topic* topic = nullptr;
    Comment* comment = nullptr;
    CommitEnd end = CommitEnd::notOpen;
    explicit operator bool() const { return topic != nullptr; }
};

// The text key that tells the person a commit that ended by `end` stored
// nothing: one that quotes a text typed (`typed`), or one for a choice.
const char* notStoredWord(CommitEnd end, bool typed);

class ModalSteps {
public:
    // Steps for the open document of `plugin`; the word said when a result
    // is dropped is owned by the window `boxOwner` answers.
    ModalSteps(Plugin& plugin, std::function<HWND()> boxOwner) : plugin(plugin), boxOwner(std::move(boxOwner)) {}
    ModalSteps(const ModalSteps&) = delete;
    ModalSteps& operator=(const ModalSteps&) = delete;

    // The open document is being replaced: a step running now finds nothing
    // of its target afterwards, even should the new document take the old
    // one's address.
    void documentReplaced() { ++replacements; }

    // Runs `loop`, the step's modal part, for `target`, when the user may
    // make `change` to it; the loop answers whether the person gave a result
    // (OK, Yes, Save). The target is then found again: the same document,
    // its topic by GUID (a replacement counts) and that topic's comment by
    // GUID. Answers what was found, or nothing when there is no result, when
    // something of the target is gone or when the user may not make the
    // change to what was found; the person is told of the last two. When the
    // window that keeps the steps goes inside the loop (the plugin unloading)
    // nothing is answered and nothing of the steps is touched again: a caller
    // that goes on after a step asks its own watch on the window first.
    std::optional<StepTarget> run(const StepTarget& target, Change change, const std::function<bool()>& loop);

    // A step's target kept across a loop that is not run here (a menu's): the
    // GUIDs of its topic and comment and the document it was taken in.
    struct Held {
        StepTarget asked;
        HeldTarget kept;
        unsigned replacements = 0;
    };
    // `target`, kept now, before the loop lets messages in.
    Held hold(const StepTarget& target) const;
    // What `held` was taken for, found again as run() finds it after its
    // loop, when the user may make `change` to it; otherwise nothing, and
    // the person is told as run() tells.
    std::optional<StepTarget> findAgain(const Held& held, Change change);

    // Whether the user may make `change` to `target` (the rights rule).
    bool allowed(Change change, const StepTarget& target) const;

    // The target of the open in-place edit `edit` of `editor` at its commit,
    // which makes `change`: what the edit was opened on, found again as a
    // step finds it after its loop, when the user may make the change to
    // what was found. The edit is over either way: a second commit of it
    // stores nothing. Nothing is said here: the pane tells its own words.
    CommitTarget commitTarget(EditTarget& edit, vcl::TWinControl* editor, Change change) const;

    // Tells the person that the step's result was dropped: what it was for
    // went away during the loop.
    void dropped();
    // Tells the person that the step's result was not stored: what it was
    // for came back during the loop in a version the user may not change.
    void refused();

    // The open document as a step target, with `topic` and `comment`.
    StepTarget target(Topic* topic = nullptr, Comment* comment = nullptr) const;

private:
    Plugin& plugin;
    std::function<HWND()> boxOwner;
    unsigned replacements = 0;
    AliveToken alive;
};
