// The one in-place edit open in a pane of the topics window, the details or
// the comments: its editor, what it was opened on, and how it ends. Leaving
// the editor commits it. The window commits it before anything else happens
// to the document, or holds it across a change of the topics (the editor
// closes and stores nothing) and commits it afterwards. A commit stores into
// what the edit was opened on, found again by GUID (Edit_target.h), only when
// the rights rule lets the user make the edit's change to what was found
// (Modal_step.h); otherwise the person is told once what was not stored.
#pragma once

#include "gui/window/Edit_target.h"
#include "gui/window/Gui_topics_availability.h"
#include "gui/window/Modal_step.h"

#include <optional>
#include <string>
#include <utility>

class KS_combo;
class KS_multi_edit;

namespace vcl {
class TCustomGrid;
class TWinControl;
class Window;
} // namespace vcl

class EditSession {
public:
    // What the session needs of its pane.
    class Pane {
    public:
        // The grid whose cells the editors edit; it takes the focus back.
        virtual vcl::TCustomGrid* editedGrid() = 0;
        // Stores what `editor` holds: the editor's own commit, which asks
        // the session for its target (takeTyped, takeChoice).
        virtual void storeEdit(vcl::TWinControl* editor) = 0;
        // The window's way to find a target again and ask the rights rule.
        virtual ModalSteps& modalSteps() = 0;
        // An edit's result could not be stored, for the reason `key` names
        // (a text with what was typed in its place; nothing typed for a
        // choice): the person is told.
        virtual void editNotStored(const char* key, const std::wstring& typed) = 0;

    protected:
        ~Pane() = default;
    };

    // The editors are controls of `window`.
    EditSession(vcl::Window& window, Pane& pane) : window(window), pane(pane) {}
    EditSession(const EditSession&) = delete;
    EditSession& operator=(const EditSession&) = delete;

    // Remembers `editor` as the open one, editing `topic` (and `comment`);
    // nothing is open without a topic.
    void begin(vcl::TWinControl* editor, Topic* topic, Comment* comment = nullptr);
    bool isOpen() const { return target.editor != nullptr; }
    bool isOpen(const vcl::TWinControl* editor) const { return editor && target.editor == editor; }
    // What the open edit was opened on: only compared, it may be gone.
    const EditTarget& opened() const { return target; }
    // The open edit is forgotten: one opened in another pane.
    void forget() { target = EditTarget{}; }

    // Stores what the open editor holds into what it was opened on, found
    // again, and closes it; nothing when no editor is open.
    void commit();
    // The topics are about to change under the open editor: it closes now,
    // while every topic is still there, without storing; the next commit
    // stores what it holds.
    void hold();
    // Bound to the exit of every editor of the pane: leaving it stores it,
    // unless the edit is held.
    void left(vcl::TWinControl* editor);

    // The target of the commit of the text editor `editor`, which makes
    // `change`: found again, when the rights rule allows the change (see
    // ModalSteps::commitTarget). When it stores nothing, what was typed is
    // told, not dropped without a word. The edit is over either way.
    CommitTarget takeTyped(KS_multi_edit* editor, Change change);
    // The same for a choice (a value list): `chosen` says whether a value
    // other than the one the editor opened with was chosen, which is told
    // when it is not stored.
    CommitTarget takeChoice(vcl::TWinControl* editor, Change change, bool chosen);

    // The one rule of every exit, for a text, a list, a date or a check: a
    // value counts as typed or chosen only where it differs from the one the
    // editor (or dialog) was given when it opened. An editor left as it
    // opened stores nothing, whatever came into its target meanwhile: a
    // comparison with the target found again would write the opened value
    // over a newer one.
    template <class Value>
    static std::optional<Value> madeValue(Value now, const Value& opened)
    {
        if (now == opened)
            return std::nullopt;
        return std::optional<Value>(std::move(now));
    }
    // What was typed into `editor`, by that rule. Read once: a long text
    // costs a copy each time.
    static std::optional<std::wstring> typedText(const KS_multi_edit& editor);
    // What was chosen in the value list `combo`, opened on `opened`, by that
    // rule: nothing after Esc or without an item.
    static std::optional<std::wstring> chosenText(const KS_combo& combo, const std::wstring& opened, bool escaped);

private:
    // The focus leaves `editor` for the grid, and the editor closes.
    void close(vcl::TWinControl* editor);

    vcl::Window& window;
    Pane& pane;
    EditTarget target;
    // While an edit is held, leaving its editor stores nothing.
    bool holding = false;
};
