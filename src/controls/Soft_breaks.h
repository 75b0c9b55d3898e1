// Soft line ends: "\r\r\n" put into the text of a multi-line system edit,
// which lays each one out as a line end of its own and gives it back with
// the text. The edit lays a line out whole on every change, so a long
// paragraph broken into short soft lines costs a short line per keystroke.
//
// The text functions come first; then the memo's window that shows a text
// with them, through which every character that leaves or enters the
// window passes.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace vcl {
class TCustomMemo;
struct TMessage;
} // namespace vcl

namespace soft_breaks {

// The soft line end and its length.
constexpr const wchar_t* kEnd = L"\r\r\n";
constexpr size_t kEndLength = 3;

// Whether a soft line end starts at `i` of `shown`.
bool isSoftEndAt(const std::wstring& shown, size_t i);

// Whether `text` holds, between `from` and `to`, a carriage return without a
// line feed after it that is no part of a soft end: a change beside it may
// make a "\r\r\n" of the text's own.
bool holdsLoneCarriageReturn(const std::wstring& text, size_t from = 0, size_t to = std::wstring::npos);
// `text` with soft ends that end its paragraphs' lines after their last
// space within `every` characters, or inside a word longer than that, and
// one before the line feed of every "\r\r\n" of the text's own, so that
// each "\r\r\n" of the result is a soft end.
std::wstring inserted(const std::wstring& text, size_t every);
// `shown` without its soft ends.
std::wstring removed(std::wstring shown);
// Where `position` of `shown` falls in the text without soft ends; a
// position inside a soft end falls where it stands.
size_t toText(const std::wstring& shown, size_t position);
// Where `position` of the text without soft ends falls in `shown`: before
// a soft end that stands there.
size_t toShown(const std::wstring& shown, size_t position);

// The units of an edit's text around `position`: the line that holds it,
// which starts at `from`, without its line break; the whole text, from 0,
// for a line longer than EM_GETLINE reads.
std::wstring lineAround(HWND edit, DWORD position, DWORD& from);

// Whether the text's lines can be wrapped at little cost: the system's edit
// lays a paragraph out one line at a time, measuring the rest of the
// paragraph for each, so the cost grows with the square of a paragraph's
// length.
bool wrapsCheaply(const std::wstring& text);

// A memo's window showing its text, in short lines ended by soft line ends
// where the text does not wrap cheaply. Everything that crosses those ends
// goes through here: the text read and shown, positions on either side, the
// clipboard's messages (the edit's own context menu and Ctrl+C, X and V send
// them), the keys the system's edit runs past them (Ctrl+Insert, Shift+Insert,
// Shift+Delete), a selection replaced, and the keys that step over an end.
// No soft end reaches the clipboard or the text, no carriage return pasted
// is taken for one, and a long paste costs the same by every way in.
//
// Every new layout sets the window's text, which empties the system edit's
// undo buffer, so Undo is kept here for every change: one level, as the
// system edit keeps it (an undo undone redoes), a run of typing (or of
// Backspace, or of Delete) at the caret as one change, the text kept
// without soft ends with its selection.
class MemoText {
public:
    // `changed` tells the memo of a change made past the system's edit.
    MemoText(vcl::TCustomMemo& memo, std::function<void()> changed);

    // The text without soft ends.
    std::wstring text() const;
    // Shows `text`, in short lines unless it wraps cheaply.
    void show(const std::wstring& text);
    // Where a position of the text stands in the window's text, and back.
    int toWindow(int textPosition) const;
    int toText(int windowPosition) const;

    // Before the memo's own handling of a message; true when it is answered.
    bool message(vcl::TMessage& message);
    // A key the memo's handlers leave for the system's edit; true when it is
    // answered.
    bool key(vcl::TMessage& message);

    // Around the whole handling of a message that may change the text (one
    // that another sends, such as Ctrl+V's WM_PASTE, counts with it): the
    // text before it becomes the one Undo brings back, if it changed. True
    // when endStep is due.
    bool beginStep(const vcl::TMessage& message);
    void endStep();

private:
    // What Undo brings back.
    struct Snapshot {
        std::wstring text;
        size_t start = 0;
        size_t end = 0;
        bool softEnds = false;
    };
    // How a step changes the text: the kinds whose runs at the caret are one
    // change, and the rest.
    enum class StepKind { None, Typing, Backspace, Delete, Other };
    struct Step {
        StepKind kind = StepKind::None;
        unsigned changes = 0;
        std::optional<Snapshot> before;
        // The window's text before a step beside a carriage return of the
        // text's own, under the layout it had.
        std::optional<std::wstring> shownBefore;
        unsigned layout = 0;
        // The step started from a selection, which it replaces or deletes.
        bool overSelection = false;
    };
    // The last change: where its run left the caret, under which layout.
    struct Run {
        StepKind kind = StepKind::None;
        size_t caret = 0;
        unsigned layout = 0;
    };

    StepKind stepKind(const vcl::TMessage& message) const;
    bool continuesRun(StepKind kind) const;
    // The step changed the text: its record is the one to undo.
    void commitStep();
    Snapshot snapshot() const;
    // Swaps the text and selection with the undo record's.
    bool undo();
    bool canUndo() const;
    void forgetUndo();
    // The system edit's own menu enables its Undo item by the edit's own
    // buffer, which a new layout empties: while there is something to undo,
    // a change to nothing (a character replaced by itself) fills it again as
    // the menu opens, so that no key pays for it.
    void primeSystemUndo();
    // Tells the memo of a change made past the system's edit.
    void changed();

    HWND window() const;
    std::wstring windowText() const;
    // The window's selection as (start, end), in the window's text.
    std::pair<size_t, size_t> windowSelection() const;
    // Where the caret stands when nothing is selected.
    std::optional<size_t> caret() const;
    // The window's text for an undo record: the text set last when nothing
    // changed it since, else read into the buffer of a record let go, so
    // that a long text's record takes neither a read nor fresh memory.
    std::wstring windowTextForRecord() const;
    // The character at `at` of the window's text, read from its line alone
    // where the line can be read.
    wchar_t windowCharAt(size_t at) const;
    // Keeps the text of a record let go for the next one.
    void letGo(std::wstring& text) const;
    // The window's selection, grown to whole soft ends.
    std::pair<size_t, size_t> selection(const std::wstring& shown) const;
    bool hasSelection() const;
    // Whether a lone carriage return stands in the lines of `shown` beside
    // the selection.
    bool nearLoneCarriageReturn(const std::wstring& shown) const;
    // After a step beside a lone carriage return, which may have made a
    // "\r\r\n" of the text's own that the window's text would give back as a
    // soft end: the text is found from what the step changed in the window's
    // text (`before` it), and shown anew, in short lines, where the window's
    // text no longer gives it back.
    void keepOwnLineEnds(const std::wstring& before);
    // After a step that took text out of a text shown whole (a line break
    // between two paragraphs, say): a paragraph it left too long to wrap
    // cheaply is shown in short lines, as a paste that made it would be.
    void keepJoinedParagraphShort();
    void showAs(const std::wstring& text, bool inShortLines);
    // Characters of `text` that fill a line of the memo, nearly.
    size_t softLineLength(const std::wstring& text) const;
    // Copies (and cuts) the selection without the soft ends.
    void copySelection(bool cut);
    // Deletes the selection, grown to whole soft ends.
    void clearSelection();
    // Readies the window for `inserted` replacing the selection: a paste that
    // leaves a paragraph too long to wrap cheaply, or brings carriage returns
    // into a text in short lines, is put in here, the whole text shown in
    // short lines (true); where a "\r\r\n" of the text's own would result,
    // the text is shown without soft ends first.
    bool replaceSelection(const std::wstring& inserted);
    bool putInShortLines(const std::wstring& inserted);
    // Shows the text without soft ends, its selection kept.
    void showWithoutSoftEnds();
    // Moves an empty selection over the soft end after (or before) it, so
    // that the key that follows acts on the character there.
    void stepOverSoftEnd(bool forward);
    // A "\r\n" of the text's own split by the soft end a "\r\r\n" of its
    // own takes (Enter typed after a lone carriage return makes one) is one
    // line break: Backspace after it and Delete before it take it whole, as
    // they take any line break, and no carriage return is left behind.
    void takeOwnLineBreakWhole(bool forward);

    vcl::TCustomMemo& m_memo;
    std::function<void()> m_changed;
    // The window shows the text broken into short lines by soft ends.
    bool m_softEnds = false;
    bool m_settingText = false;
    // The text shown in short lines holds carriage returns of its own
    // without a line feed (the first of a "\r\r\n" of its own is one
    // there): a step beside one keeps the window's text it
    // started from, so that no "\r\r\n" of its own is ever taken for a soft
    // end.
    bool m_loneCarriageReturns = false;
    // Counts the window's layouts and the text's changes.
    unsigned m_layouts = 0;
    unsigned m_changes = 0;
    std::optional<Snapshot> m_undo;
    mutable std::wstring m_spareText;
    // The text last set in short lines, while the window still shows it as
    // set: the first record of a long text then takes it instead of reading
    // the window.
    struct SetText {
        std::wstring shown;
        unsigned layout = 0;
        unsigned changes = 0;
    };
    mutable std::optional<SetText> m_setText;
    bool m_systemUndoEmpty = true;
    bool m_priming = false;
    Run m_run;
    Step m_step;
    int m_stepDepth = 0;
};

} // namespace soft_breaks
