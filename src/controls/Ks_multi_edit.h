// The library's memo: the line edit's colours, button, typing modes, Esc
// and vetoable exit, plus line breaks flushed to spaces on request, a
// choice of whether Up and Down leave the editor, and a long paragraph
// shown in short lines that cost little to lay out (soft_breaks::MemoText:
// the text, positions, clipboard, keys and Undo that cross their ends).
#pragma once

#include "base/Ks_edits.h"
#include "controls/Gridcap.h"
#include "controls/Ks_edit_button.h"
#include "controls/Ks_line_edit.h"
#include "controls/Soft_breaks.h"
#include "platform/vcl/Std_controls.h"

#include <string>
#include <utility>

class KS_multi_edit : public vcl::TCustomMemo,
                      public KS_insert_mode,
                      public KS_grid_editor,
                      public KS_edit_look<KS_multi_edit> {
public:
    explicit KS_multi_edit(vcl::TComponent* owner = nullptr);
    ~KS_multi_edit() override;

    // Every run of line breaks becomes one space; trailing blanks and
    // control characters go.
    static void flush_return(std::wstring& text);

    // The memo is being edited: bound, its grid opened it and its exit has
    // not run to its end; unbound, it holds its form's focus.
    bool entered() const;
    std::wstring oldText;
    std::wstring workText;
    bool DefaultPopup = false;
    TExpandEvent OnExit;
    // Up and Down leave the editor without Ctrl (true) or with it (false).
    bool ArrowGoToNextCtrl = false;
    bool FlushReturns() const { return m_flushReturns; }
    void set_flush_ret(bool value);
    bool saveOnEnter = true;
    bool Aborted = false;
    KS_grid_capability gridCapability{this};
    KS_grid_capability& grid_capability() override { return gridCapability; }
    ExitEvent* exitEvent() override { return &OnExit; }

    // The window text, flushed when FlushReturns is set.
    std::wstring getText() const;
    // A text whose paragraphs do not wrap cheaply is shown in short lines
    // ended by soft line ends, unless it holds carriage returns of its own
    // that they could be taken for.
    void setText(const std::wstring& text) override;
    // The text without the soft line ends the window shows it with.
    std::wstring Text() const override;

    // Empties the memo and wraps its lines only where `text`, which it takes
    // next, wraps cheaply; a text too long for that shows its paragraphs on
    // lines of their own, scrolled sideways. A text taller than the memo
    // may grow (`scrolls`) gets a vertical scroll bar. Both are set while
    // the memo is empty, since either makes its window again.
    void prepareFor(const std::wstring& text, bool scrolls = false);
    // Takes the scroll bars away, as a memo a grid hosts has none until an
    // opening gives it one. A hidden memo that holds a text keeps them until
    // it next opens (prepareFor sets them while it is empty): its window made
    // again now would lay out that whole text twice.
    void dropScrollBars();

    virtual void save_contents() { oldText = getText(); }
    virtual void return_contents() { setText(oldText); }
    virtual void select_next() { selectNextControl(this); }
    void SetEditRect();
    void Update();
    void defaultHandler(vcl::TMessage& message) { DefaultHandler(message); }

protected:
    void WndProc(vcl::TMessage& message) override;
    // A key left for the system's edit crosses the soft line ends first.
    void DefaultHandler(vcl::TMessage& message) override;
    int windowPosition(int textPosition) override;
    int textPosition(int windowPosition) override;
    void DoEnter() override;
    void DoExit() override;
    void KeyDown(WORD& key, vcl::TShiftState shift) override;
    void KeyPress(wchar_t& key) override;
    // In a grid a growing text grows the row.
    void Change() override;

private:
    void eraseBackground(vcl::TMessage& message);
    // The memo's own handling of a message, within a step of its text.
    void handleMessage(vcl::TMessage& message);
    void giveFocusBackToGrid(KS_editors_grid* grid);
    // The exit the grid capability runs: the owner's event, then the grid's.
    void leave();
    bool m_flushReturns = false;
    // The window's text, in short lines where it would wrap at a cost.
    soft_breaks::MemoText m_text;
};
