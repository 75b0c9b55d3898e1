// The library's single-line edit: colours that follow the focus, an optional
// button at the right edge, insert or overwrite typing, a filter of allowed
// characters, Enter to the next control, Esc back to the value at entry and
// an exit handler that can keep the focus.
#pragma once

#include "base/Ks_edits.h"
#include "controls/Gridcap.h"
#include "controls/Ks_edit_button.h"
#include "platform/vcl/Std_controls.h"

#include <algorithm>
#include <functional>
#include <string>
#include <type_traits>

using TExpandEvent = std::function<void(vcl::TComponent* sender, bool& allow)>;

// Codes 0-31 and 127; nothing above 255 counts.
inline bool isControlChar(wchar_t c) { return c < 32 || c == 127; }

inline bool isHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool isLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Overwrite typing over `text` with the caret at `selStart`: the UTF-16 units
// the typed character replaced in `workText`, the selection or the character
// at the caret (a surrogate pair whole); 0 at the end of the text, before a
// control character, and for the second half of a pair whose first half
// was typed just before, where the character goes in normally.
size_t overwriteTyped(const std::wstring& text, int selStart, int selLength, wchar_t key, std::wstring& workText);

// Before the system's edit, which steps by UTF-16 unit, takes a key: for
// Backspace, Delete and Shift+Delete a surrogate pair beside the caret is
// selected (a selection ending inside one grows to take it), so that it
// goes whole; Left and Right pass a pair beside the caret whole (true: the
// key is done).
bool keepPairsWhole(HWND edit, const vcl::TMessage& message);

// Around an edit's handling of the user's input (keys, typing, the mouse),
// which the system's edit answers by UTF-16 unit: a selection its owner
// left between the halves of a surrogate pair is mended first (outwards),
// and an end the input leaves inside one moves out of it after, the way it
// moved. The end that moved stays the caret, so that a selection made with
// Shift goes on from it. Selections set by code keep their units.
class WholePairSelection {
public:
    WholePairSelection(HWND edit, const vcl::TMessage& message);
    ~WholePairSelection();
    WholePairSelection(const WholePairSelection&) = delete;
    WholePairSelection& operator=(const WholePairSelection&) = delete;

private:
    void mend(bool setApart) const;

    HWND m_edit = nullptr; // null: not input
    DWORD m_start = 0;
    DWORD m_end = 0;
};

// The next control after `control` in its form's tab order that takes the
// focus, wrapping; nothing when none qualifies.
void selectNextControl(vcl::TWinControl* control);

// The one-pixel frame along the inside of `rect` in `colour`; the rectangle
// shrinks by one pixel on each side.
void drawEditBorder(HDC dc, RECT& rect, vcl::TColor colour);
// Fills the four margins between `outer` and the text's rectangle.
void fillMargins(HDC dc, const RECT& outer, const RECT& text, vcl::TColor colour);
// The colours of the focus state on the control (the text colour only when
// `textOnly`), then a repaint with the frame.
void applyEditColors(vcl::TWinControl* control, vcl::TColor text, vcl::TColor background, bool textOnly);

// The Insert key offered to the application's hook, then Ctrl+A (without
// Alt and Shift) selecting all; false when the hook took the key.
bool editKeysFirst(vcl::TWinControl* edit, bool insertMode, WORD& key, vcl::TShiftState shift);
// F4 runs the click handler of a visible button.
void clickButtonOnF4(KS_edit_button* button, WORD key);

// Overwrite typing in an edit (read-only ones keep their text): the typed
// character replaces the selection or the character at the caret. The text
// is asked of `readText` only then: a long one costs a copy per key. It is
// the last step of a KeyPress, after the owner's handler and every filter
// had their say: a key refused there leaves the selection as it was.
template <class Edit, class ReadText>
void typeOver(Edit& edit, HWND caretWindow, const ReadText& readText, wchar_t& key)
{
    if (edit.insert_mode() || key == 0 || isControlChar(key))
        return;
    const int p = edit.SelStart();
    const size_t replaced = overwriteTyped(readText(), p, edit.SelLength(), key, edit.workText);
    if (replaced == 0)
        return;
    if constexpr (std::is_base_of_v<vcl::TCustomEdit, Edit>) {
        // The key goes on to replace what is selected, as any letter typed
        // does: the edit lays out only the line it changes, however long
        // its text.
        edit.setSelStart(p); // an edit may show characters of its own
        edit.setSelLength(static_cast<int>(replaced));
        return;
    }
    edit.setText(edit.workText);
    SendMessageW(caretWindow, EM_SETSEL, static_cast<WPARAM>(p + 1), p + 1);
    key = 0;
}

// Window messages the library's edits share: the system's own menu on
// request before the inherited handling; after it, the frame over the
// painted text and the button's place.
template <class Edit>
bool editMessageBefore(Edit& edit, vcl::TMessage& message)
{
    if (message.Msg == WM_CONTEXTMENU && edit.DefaultPopup) {
        edit.defaultHandler(message);
        return true;
    }
    // An edit without a horizontal scroll bar passes the tilt wheel on to the
    // window it lies in, as Windows passes it from a child window: an
    // in-cell editor's grid scrolls sideways, as under the Shift+wheel.
    if (message.Msg == WM_MOUSEHWHEEL && edit.HandleAllocated() &&
        !(GetWindowLongW(edit.Handle(), GWL_STYLE) & WS_HSCROLL)) {
        if (HWND parent = GetParent(edit.Handle()))
            message.Result = SendMessageW(parent, WM_MOUSEHWHEEL, message.WParam, message.LParam);
        return true;
    }
    return false;
}

template <class Edit>
void editMessageAfter(Edit& edit, const vcl::TMessage& message)
{
    switch (message.Msg) {
    case WM_CREATE:
    case WM_SIZE:
    case WM_SETFOCUS:
        edit.SetEditRect();
        break;
    case WM_PAINT:
        if (!edit.Ctl3D() && edit.BorderStyle() == vcl::bsSingle && edit.HandleAllocated()) {
            HDC dc = GetDC(edit.Handle());
            RECT r = edit.ClientRect();
            edit.draw_border(dc, r);
            ReleaseDC(edit.Handle(), dc);
        }
        break;
    default:
        break;
    }
}

// What the library's line edit and memo share: the six colours of the two
// focus states, the button at the right edge and the frame in those colours.
template <class Edit>
class KS_edit_look {
public:
    enum ColorIndex : int { NormFrgr = 0, NormBkgr = 1, ActvFrgr = 2, ActvBkgr = 3, NormBorder = 4, ActvBorder = 5 };

    KS_edit_button* Button = nullptr;

    vcl::TColor color(int index) const { return m_colors[index]; }
    void set_color(int index, vcl::TColor colour)
    {
        if (index < NormFrgr || index > ActvBorder)
            return;
        m_colors[index] = colour;
        edit().Update();
    }
    void set_show_button(bool show)
    {
        Button->setVisible(show);
        if (edit().HandleAllocated())
            edit().SetEditRect();
    }
    bool get_show_button() const { return Button->Visible(); }
    void draw_border(HDC dc, RECT& rect)
    {
        drawEditBorder(dc, rect, m_colors[edit().Focused() ? ActvBorder : NormBorder]);
    }

protected:
    // Created hidden, 18 pixels wide.
    void createButton()
    {
        Button = new KS_edit_button(&edit());
        Button->setWidth(18);
        Button->Hide();
    }
    // The text and background colours of the edit's focus state now.
    vcl::TColor textColour(bool focused) const { return m_colors[focused ? ActvFrgr : NormFrgr]; }
    vcl::TColor backgroundColour(bool focused) const { return m_colors[focused ? ActvBkgr : NormBkgr]; }

private:
    Edit& edit() { return static_cast<Edit&>(*this); }

    vcl::TColor m_colors[6] = {vcl::clWindowText, vcl::clWindow,      vcl::clWindowText,
                               vcl::clWindow,     vcl::cl3DDkShadow, vcl::cl3DDkShadow};
};

class KS_standard_edit : public vcl::TCustomEdit,
                         public KS_insert_mode,
                         public KS_grid_editor,
                         public KS_edit_look<KS_standard_edit> {
public:
    explicit KS_standard_edit(vcl::TComponent* owner = nullptr);
    ~KS_standard_edit() override;

    // Replaces the plain exit notification; Allow false keeps the focus.
    TExpandEvent OnExit;
    std::wstring workText;
    // The characters that may be typed; empty lets every one through.
    std::wstring CharRange;
    bool saveOnEnter = true;
    bool Aborted = false;
    // The right-click menu is the system's own edit menu.
    bool DefaultPopup = false;
    KS_grid_capability gridCapability{this};
    KS_grid_capability& grid_capability() override { return gridCapability; }
    ExitEvent* exitEvent() override { return &OnExit; }
    // A grid shows the cells of a right-aligned edit right-aligned.
    virtual bool rightAligned() const { return false; }

    virtual void check_char_range(wchar_t& key);
    virtual void save_contents() {}
    virtual void return_contents() {}
    void select_next() { selectNextControl(this); }
    void SetEditRect();
    // Colours for the focus state, then a repaint with the frame.
    void Update();
    // Through the form, and only when the edit can take the focus.
    bool SetFocus();
    void defaultHandler(vcl::TMessage& message) { DefaultHandler(message); }

protected:
    void WndProc(vcl::TMessage& message) override;
    // Backspace, Delete and the arrows take a surrogate pair whole.
    void DefaultHandler(vcl::TMessage& message) override;
    void DoEnter() override;
    void DoExit() override;
    void KeyDown(WORD& key, vcl::TShiftState shift) override;
    void KeyPress(wchar_t& key) override;
    // An edit whose exit was refused goes back to its entry value.
    virtual bool restoreWhenExitRefused() const { return false; }

private:
    // The exit the grid capability runs: the owner's event, then the grid's.
    void leave();
    void eraseBackground(vcl::TMessage& message);

    // The right margin the text had before the button took its room; -1
    // while the button takes none.
    int m_marginBeforeButton = -1;
};

class KS_line_edit : public KS_standard_edit {
public:
    using KS_standard_edit::KS_standard_edit;

    void save_contents() override { oldText = Text(); }
    void return_contents() override { setText(oldText); }
    const std::wstring& get_old_text() const { return oldText; }

protected:
    void DoExit() override;

private:
    std::wstring oldText;
};
