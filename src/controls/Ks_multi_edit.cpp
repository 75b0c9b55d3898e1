/*
 * Runs a memo that can stand alone or edit within a grid. Window messages pass through WndProc to
 * handleMessage, where m_text, the shared edit helpers and the base class get them in turn, and
 * m_text translates between the text callers see and the text the window shows. Focus frames an
 * edit: DoEnter takes the snapshot oldText, Esc puts it back, and leave compares with it and asks
 * OnExit whether the editor may go.
 */
#include "controls/Ks_multi_edit.h"

#include "controls/Ks_editors_grid.h"
#include "controls/Sizeform.h"
#include "platform/vcl/Canvas.h"

// One pass writes a space at the first character of a run of breaks and skips the rest:
// "a\r\n\r\nb\r\n" becomes "a b ", and the final trim makes it "a b". A run at the start still
// leaves a leading space.
void KS_multi_edit::flush_return(std::wstring& text)
{
    std::wstring flushed;
    flushed.reserve(text.size());
    bool inBreak = false;
    for (wchar_t c : text) {
        if (c == L'\r' || c == L'\n') {
            if (!inBreak)
                flushed += L' ';
            inBreak = true;
            continue;
        }
        inBreak = false;
        flushed += c;
    }
    while (!flushed.empty() && flushed.back() <= L' ')
        flushed.pop_back();
    text = std::move(flushed);
}

KS_multi_edit::KS_multi_edit(vcl::TComponent* owner)
    : vcl::TCustomMemo(owner), m_text(*this, [this] { Change(); })
{
    createButton();
}

KS_multi_edit::~KS_multi_edit()
{
    if (KS_editors_grid* grid = gridCapability.get_grid())
        grid->RemoveEditor(this);
}

std::wstring KS_multi_edit::getText() const
{
    std::wstring text = Text();
    if (m_flushReturns)
        flush_return(text);
    return text;
}

void KS_multi_edit::setText(const std::wstring& text)
{
    std::wstring value = text;
    if (m_flushReturns)
        flush_return(value);
    m_text.show(value);
}

std::wstring KS_multi_edit::Text() const { return m_text.text(); }

int KS_multi_edit::windowPosition(int textPosition) { return m_text.toWindow(textPosition); }

int KS_multi_edit::textPosition(int windowPosition) { return m_text.toText(windowPosition); }

void KS_multi_edit::prepareFor(const std::wstring& text, bool scrolls)
{
    // Emptied first: a window made again for the wrapping or the scroll bar
    // takes the text held, and a font change lays out what is there.
    setText(std::wstring());
    std::wstring shown = text;
    if (m_flushReturns)
        flush_return(shown);
    setWordWrap(soft_breaks::wrapsCheaply(shown));
    setScrollBars(scrolls ? vcl::ssVertical : vcl::ssNone);
    // Makes the window now, while the memo is empty, so the text that follows meets the final
    // styles.
    Handle();
}

void KS_multi_edit::dropScrollBars()
{
    if (!Visible() && HandleAllocated() && GetWindowTextLengthW(Handle()) > 0)
        return;
    setScrollBars(vcl::ssNone);
}

void KS_multi_edit::set_flush_ret(bool value)
{
    m_flushReturns = value;
    // Turning the flag on rewrites the text at once; turning it off later does not bring the
    // breaks back.
    if (value)
        setText(Text());
}

void KS_multi_edit::Update()
{
    const bool focused = Focused();
    applyEditColors(this, textColour(focused), backgroundColour(focused), false);
}

void KS_multi_edit::SetEditRect()
{
    if (!HandleAllocated())
        return;
    const int cw = ClientWidth();
    const int ch = ClientHeight();
    const int h = Height();
    const int w = Button->Width();
    const bool noBorder = BorderStyle() == vcl::bsNone;
    // With a border, Ctl3D and a client area of 200 by 50, the rectangle starts as {0, 0, 198,
    // 51}; a visible button 16 wide cuts its right edge to 182 and stands at x = 184.
    RECT r{noBorder ? 4 : 0, noBorder ? 2 : 0, cw - 2, ch + 1};
    if (Button->Visible())
        r.right -= w;
    if (!Ctl3D()) {
        r.left += 2;
        r.right -= 2;
    }
    SendMessageW(Handle(), EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
    if (!Button->Visible())
        return;
    if (Ctl3D())
        Button->setBounds(cw - w, 0, w, noBorder ? h : h - 4);
    else
        Button->setBounds(cw - w + 1, 1, w, h - 2);
}

void KS_multi_edit::DoEnter()
{
    KS_editors_grid* grid = gridCapability.get_grid();
    if (grid && !Visible())
        giveFocusBackToGrid(grid);
    Update();
    Aborted = false;
    Change();
    if (AutoSelect)
        SelectAll();
    vcl::TCustomMemo::DoEnter();
    // An allowed exit sets saveOnEnter again. After a refused one the focus returns here with it
    // still false, so oldText keeps the value from before the edit and Esc can still restore it.
    if (saveOnEnter)
        save_contents();
    saveOnEnter = false;
    if (!AutoSelect && grid) {
        // Equal start and end put the caret behind the last character with nothing selected.
        const auto end = static_cast<WPARAM>(GetWindowTextLengthW(Handle()));
        SendMessageW(Handle(), EM_SETSEL, end, static_cast<LPARAM>(end));
    }
}

// A hidden memo that got the focus hands it to its grid without raising
// its exit event.
void KS_multi_edit::giveFocusBackToGrid(KS_editors_grid* grid)
{
    if (vcl::TForm* form = vcl::GetParentForm(grid))
        gridCapability.withoutExitEvent([&] { form->setActiveControl(grid); });
}

void KS_multi_edit::Change()
{
    vcl::TCustomMemo::Change();
    if (KS_editors_grid* grid = gridCapability.get_grid(); grid && Visible())
        grid->UpdateRowHeight(grid->Row(), true);
}

bool KS_multi_edit::entered() const
{
    return gridCapability.bound() ? gridCapability.edits() : FocusedControl() == this;
}

void KS_multi_edit::DoExit()
{
    gridCapability.runExit([this] { leave(); });
}

void KS_multi_edit::leave()
{
    Update();
    bool allow = true;
    setModified(getText() != oldText);
    // A handler may free the editor with its window: a box it shows lets in
    // the plugin's unload.
    const AliveToken::Watch alive = aliveWatch();
    vcl::TCustomMemo::DoExit();
    // The inherited exit may already have ended the editing, so entered() is asked before the
    // owner's handler runs.
    if (alive && entered() && OnExit)
        OnExit(this, allow);
    if (!alive)
        return;
    if (allow) {
        // Ending the grid's editing must not raise the exit a second time.
        gridCapability.withoutExitEvent([this] { gridCapability.do_exit(); });
        if (alive)
            saveOnEnter = true;
        return;
    }
    // A hidden window cannot take the focus, so a refused exit shows the memo first.
    if (!Visible())
        Show();
    vcl::TWinControl::SetFocus();
}

void KS_multi_edit::KeyDown(WORD& key, vcl::TShiftState shift)
{
    if (!editKeysFirst(this, insert_mode(), key, shift))
        return;
    const bool ctrl = (shift & vcl::ssCtrl) != 0;
    vcl::TCustomMemo::KeyDown(key, shift);
    if (key == VK_ESCAPE) {
        return_contents();
        SelectAll();
        Aborted = true;
    }
    if (key == VK_UP || key == VK_DOWN) {
        // The arrows go to the grid when exactly one of the two holds: ArrowGoToNextCtrl set, or
        // Ctrl held. Ctrl is then taken out of the shift state, so the grid sees a plain arrow.
        if (ArrowGoToNextCtrl != ctrl)
            gridCapability.key_down(key, shift & ~static_cast<vcl::TShiftState>(vcl::ssCtrl));
        return;
    }
    bool taken = false;
    if (key != VK_RETURN || (!WantReturns && !ctrl))
        taken = gridCapability.key_down(key, shift);
    if (key == VK_RETURN && !WantReturns) {
        wchar_t copy = L'\r';
        gridCapability.key_press(copy);
    }
    if (key == VK_RETURN && !WantReturns && !ctrl && !taken)
        select_next();
    clickButtonOnF4(Button, key);
}

void KS_multi_edit::KeyPress(wchar_t& key)
{
    // Ctrl+Enter arrives as a line feed; GetKeyState is negative while Ctrl is down, so such a
    // break passes, and a line feed without Ctrl is dropped.
    if (!WantReturns && key == L'\n' && GetKeyState(VK_CONTROL) >= 0)
        key = 0;
    vcl::TCustomMemo::KeyPress(key);
    if (!WantReturns)
        gridCapability.key_press(key);
    if (!ReadOnly())
        typeOver(*this, Handle(), [this] { return getText(); }, key);
    if (key == 0x1B) {
        return_contents();
        SelectAll();
    }
}

void KS_multi_edit::eraseBackground(vcl::TMessage& message)
{
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    RECT r = ClientRect();
    if (!Ctl3D() && BorderStyle() == vcl::bsSingle)
        draw_border(dc, r);
    // During sizing only the margins and the space below the text are filled, which spares the
    // text area a flicker; the result of 1 tells the system that the erasing is done.
    if (TSizeForm::sizeMoveActive) {
        RECT text{};
        SendMessageW(Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
        fillMargins(dc, r, text, Color());
        // Below the last line, by an estimate of the line height.
        vcl::TCanvas canvas(dc);
        canvas.Font.Assign(Font());
        RECT below = text;
        // With the text's top at 2, three lines and a measured height of 16, filling starts at 2 +
        // 3 * 13 = 41.
        below.top += LineCount() * (canvas.TextHeight(L"My") - 3);
        if (below.top < below.bottom) {
            canvas.Brush.setColor(Color());
            canvas.FillRect(below);
        }
        message.Result = 1;
        return;
    }
    vcl::TCustomMemo::WndProc(message);
}

namespace {

// Ends a step of the memo's text after its message, unless the message freed the memo.
struct StepEnd {
    soft_breaks::MemoText& text;
    AliveToken::Watch alive;
    ~StepEnd()
    {
        if (alive)
            text.endStep();
    }
};

} // namespace

void KS_multi_edit::WndProc(vcl::TMessage& message)
{
    if (message.Msg == WM_ERASEBKGND && HandleAllocated())
        return eraseBackground(message);
    if (!m_text.beginStep(message))
        return handleMessage(message);
    // Built before the handling, so its destructor ends the step on every way out, an exception
    // included.
    const StepEnd stepEnd{m_text, aliveWatch()};
    handleMessage(message);
}

void KS_multi_edit::handleMessage(vcl::TMessage& message)
{
    const WholePairSelection wholePairs(HandleAllocated() ? Handle() : nullptr, message);
    if (m_text.message(message))
        return;
    if (editMessageBefore(*this, message))
        return;
    vcl::TCustomMemo::WndProc(message);
    // Added to the answer of the base class: in a dialog, DLGC_WANTALLKEYS brings Enter, Esc and
    // Tab to this memo instead of the dialog's own handling.
    if (message.Msg == WM_GETDLGCODE && (gridCapability.bound() || !WantReturns))
        message.Result |= DLGC_WANTALLKEYS | gridCapability.dialog_code();
    editMessageAfter(*this, message);
}

void KS_multi_edit::DefaultHandler(vcl::TMessage& message)
{
    if (m_text.key(message))
        return;
    // After any step over a soft line end, to the character beyond it.
    if (HandleAllocated() && keepPairsWhole(Handle(), message))
        return;
    vcl::TCustomMemo::DefaultHandler(message);
}
