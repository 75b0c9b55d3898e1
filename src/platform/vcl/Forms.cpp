// Forms: their frame and owner window, placement on the first show, closing
// with its questions, and the modal loop.
#include "platform/vcl/Controls.h"
#include "platform/vcl/Ui_service.h"
#include "platform/vcl/Work_area.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace vcl {

TForm::TForm(TComponent* owner) : TWinControl(owner)
{
    m_bounds = RECT{0, 0, 320, 240};
    m_visible = false;
}

HWND TForm::ownerWindow()
{
    for (TComponent* c = Owner(); c; c = c->Owner())
        if (auto* control = dynamic_cast<TWinControl*>(c)) {
            TWinControl* top = control;
            while (top->Parent())
                top = top->Parent();
            if (top != this)
                return top->Handle();
        }
    return Application.Handle;
}

void TForm::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    if (params.style & WS_CHILD) {
        params.style |= WS_OVERLAPPEDWINDOW;
    } else {
        // A top-level window owned by its owner's form or the host's window.
        params.wndParent = ownerWindow();
        const bool dialog = BorderStyle == bsDialog;
        const bool tool = BorderStyle == bsToolWindow || BorderStyle == bsSizeToolWin;
        switch (BorderStyle) {
        case bsNone:
            params.style |= WS_POPUP;
            break;
        case bsSingle:
        case bsToolWindow:
            params.style |= WS_CAPTION | WS_BORDER;
            break;
        case bsDialog:
            params.style |= WS_POPUP | WS_CAPTION | DS_MODALFRAME;
            params.exStyle |= WS_EX_DLGMODALFRAME;
            break;
        case bsSizeable:
        case bsSizeToolWin:
            params.style |= WS_CAPTION | WS_THICKFRAME;
            break;
        }
        if (tool)
            params.exStyle |= WS_EX_TOOLWINDOW;
        if (BorderStyle != bsNone && (BorderIcons & biSystemMenu)) {
            params.style |= WS_SYSMENU;
            if (!dialog && !tool) {
                if (BorderIcons & biMinimize)
                    params.style |= WS_MINIMIZEBOX;
                if (BorderIcons & biMaximize)
                    params.style |= WS_MAXIMIZEBOX;
            }
        }
        if (Position == poDefault) {
            params.x = CW_USEDEFAULT;
            params.y = CW_USEDEFAULT;
        }
    }
    params.exStyle |= WS_EX_CONTROLPARENT;
}

void TForm::setWindowState(TWindowState state)
{
    m_windowState = state;
    if (!HandleAllocated() || !IsWindowVisible(Handle()))
        return;
    ShowWindow(Handle(), state == wsMaximized ? SW_MAXIMIZE : state == wsMinimized ? SW_MINIMIZE : SW_RESTORE);
}

bool TForm::setActiveControl(TWinControl* control)
{
    if (control && control->CanFocus() && HandleAllocated() && IsWindowVisible(Handle()))
        return control->SetFocus();
    if (!m_exiting)
        m_activeControl = control;
    return true;
}

// ---- Placement

void TForm::placeOnShow()
{
    if (m_placed || Parent() || (HandleAllocated() && (GetWindowLongW(Handle(), GWL_STYLE) & WS_CHILD)))
        return;
    m_placed = true;
    HWND around = nullptr;
    switch (Position) {
    case poOwnerFormCenter:
        around = ownerWindow();
        break;
    case poMainFormCenter:
        around = Application.Handle;
        break;
    case poScreenCenter:
        break;
    default:
        return;
    }
    RECT area{};
    if (around && IsWindow(around) && IsWindowVisible(around) && !IsIconic(around))
        GetWindowRect(around, &area);
    else
        area = workAreaOf(ownerWindow());
    // Kept whole on the monitor it is centred on.
    const POINT centre{area.left + (area.right - area.left) / 2, area.top + (area.bottom - area.top) / 2};
    const RECT work = workAreaAt(centre);
    int x = area.left + (area.right - area.left - Width()) / 2;
    int y = area.top + (area.bottom - area.top - Height()) / 2;
    x = std::max(static_cast<int>(work.left), std::min(x, static_cast<int>(work.right) - Width()));
    y = std::max(static_cast<int>(work.top), std::min(y, static_cast<int>(work.bottom) - Height()));
    setBounds(x, y, Width(), Height());
}

void TForm::DoShow()
{
    if (OnShow)
        OnShow(this);
}

void TForm::DoHide()
{
    if (OnHide)
        OnHide(this);
}

// ---- Closing

bool TForm::CloseQuery()
{
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

void TForm::DoClose(TCloseAction& action)
{
    if (OnClose)
        OnClose(this, action);
}

void TForm::Close()
{
    if (m_modal) {
        ModalResult = mrCancel;
        return;
    }
    if (!CloseQuery())
        return;
    TCloseAction action = caHide;
    DoClose(action);
    switch (action) {
    case caHide:
        Hide();
        break;
    case caMinimize:
        if (HandleAllocated())
            ShowWindow(Handle(), SW_MINIMIZE);
        break;
    case caFree:
        hideAndRelease();
        break;
    default:
        break;
    }
}

void TForm::Release()
{
    if (HandleAllocated())
        PostMessageW(Handle(), CM_RELEASE, 0, 0);
    else
        destroy(this);
}

// Hidden first: the focus leaves its control while the form and everything
// on it are whole, so an editor can still commit, and a box its owner shows
// then cannot run the release under it.
void TForm::hideAndRelease()
{
    const AliveToken::Watch alive = aliveWatch();
    Hide();
    if (alive)
        Release();
}

// An owner going away (the plugin unloading) frees its forms with it. A
// shown one is hidden first, as on every other way a form ends: the focus
// leaves its control while the form is whole, so what was typed there is
// committed, not dropped unseen.
void TForm::ownerFreeing()
{
    if (HandleAllocated() && IsWindowVisible(Handle()))
        Hide();
}

// How the modal loop ends; `gone` also when a handler freed the form.
TForm::ModalEnd TForm::closeModal()
{
    const AliveToken::Watch alive = aliveWatch();
    if (!CloseQuery())
        return alive ? ModalEnd::stays : ModalEnd::gone;
    if (!alive)
        return ModalEnd::gone;
    TCloseAction action = caHide;
    DoClose(action);
    if (!alive)
        return ModalEnd::gone;
    if (action == caNone)
        return ModalEnd::stays;
    return action == caFree ? ModalEnd::frees : ModalEnd::hides;
}

// How a modal loop ends that cannot stay (the application quits, the window
// is gone): OnCloseQuery has no say, OnClose still tells whether the form
// frees itself.
TForm::ModalEnd TForm::closeUnrefusable()
{
    const AliveToken::Watch alive = aliveWatch();
    TCloseAction action = caHide;
    DoClose(action);
    if (!alive)
        return ModalEnd::gone;
    return action == caFree ? ModalEnd::frees : ModalEnd::hides;
}

// The window is being destroyed by someone else (DestroyWindow on it, or on
// the window that owns it as the application closes): the focused control's
// exit runs now, while the windows of the controls still hold what was typed.
void TForm::windowGoing()
{
    if (m_destroyingHandle || Parent() || !m_activeControl || m_exiting)
        return;
    changeFocus(nullptr, true);
}

void TForm::closeMessage(TMessage& message)
{
    message.Result = 0;
    Close();
}

// ---- Showing modally

TModalResult TForm::ShowModal() { return ui::uiService().showModal(*this); }

namespace {

struct DisabledWindows {
    HWND keep;
    std::vector<HWND> windows;

    static BOOL CALLBACK collect(HWND window, LPARAM data)
    {
        auto* self = reinterpret_cast<DisabledWindows*>(data);
        if (window != self->keep && IsWindowVisible(window) && IsWindowEnabled(window))
            self->windows.push_back(window);
        return TRUE;
    }

    DisabledWindows(HWND form, HWND owner) : keep(form)
    {
        EnumThreadWindows(GetCurrentThreadId(), &collect, reinterpret_cast<LPARAM>(this));
        if (owner && owner != form && IsWindowEnabled(owner) &&
            std::find(windows.begin(), windows.end(), owner) == windows.end())
            windows.push_back(owner);
        for (HWND w : windows)
            EnableWindow(w, FALSE);
    }
    ~DisabledWindows()
    {
        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
            if (IsWindow(*it))
                EnableWindow(*it, TRUE);
    }
    DisabledWindows(const DisabledWindows&) = delete;
    DisabledWindows& operator=(const DisabledWindows&) = delete;
};

} // namespace

// Any handler the loop runs may free the form: its own, a pending release,
// or its owner going away (the plugin unloading). The loop then ends and
// touches the form no more.
TModalResult TForm::runModalLoop()
{
    if (m_modal)
        return mrNone;
    HWND self = Handle();
    if (!self)
        return mrCancel;
    HWND const previous = GetActiveWindow();
    const AliveToken::Watch alive = aliveWatch();
    ModalResult = mrNone;
    TModalResult result = mrCancel;
    ModalEnd end = ModalEnd::hides;
    std::optional<int> quit;
    {
        DisabledWindows disabled(self, ownerWindow());
        m_modal = true;
        struct ModalFlag {
            const AliveToken::Watch& alive;
            bool& flag;
            ~ModalFlag()
            {
                if (alive)
                    flag = false;
            }
        } flag{alive, m_modal};
        Show();
        SetActiveWindow(self);
        for (;;) {
            if (!alive)
                break;
            if (ModalResult != mrNone) {
                end = closeModal();
                if (end != ModalEnd::stays || !alive)
                    break;
                ModalResult = mrNone;
                continue;
            }
            MSG msg;
            const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
            if (got <= 0) {
                // The application quits: the loop ends, as the system's own
                // modal loops do, and the quit is passed on to the loop
                // outside once the form has ended.
                if (got == 0)
                    quit = static_cast<int>(msg.wParam);
                ModalResult = mrCancel;
                end = closeUnrefusable();
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            if (alive && !IsWindow(self)) {
                // Destroyed from outside; the exit ran as the window went.
                ModalResult = mrCancel;
                end = closeUnrefusable();
                break;
            }
        }
        if (alive)
            result = ModalResult;
    }
    // The windows are enabled again before the form hides, so activation
    // goes back to one of them rather than to another program.
    if (alive && end == ModalEnd::frees)
        hideAndRelease();
    else if (alive)
        Hide();
    if (previous && IsWindow(previous))
        SetActiveWindow(previous);
    if (quit)
        PostQuitMessage(*quit);
    return result;
}

// ---- Messages

void TForm::Dispatch(TMessage& message)
{
    TWinControl* active = m_activeControl;
    switch (message.Msg) {
    case WM_ACTIVATE:
        if (LOWORD(message.WParam) != WA_INACTIVE && active && active->CanFocus() && active->Handle()) {
            ::SetFocus(active->Handle());
            message.Result = 0;
            return;
        }
        break;
    case WM_SETFOCUS:
        TWinControl::Dispatch(message);
        if (active && active == m_activeControl && active->CanFocus() && active->Handle())
            ::SetFocus(active->Handle());
        return;
    case WM_SHOWWINDOW:
        if (message.LParam == 0) {
            if (message.WParam) {
                placeOnShow();
                DoShow();
            } else {
                DoHide();
            }
        }
        break;
    case WM_CLOSE:
        return closeMessage(message);
    case CM_DIALOGKEY:
        return dialogKeyMessage(message);
    case CM_RELEASE:
        destroy(this);
        return;
    case WM_DESTROY: {
        const AliveToken::Watch alive = aliveWatch();
        windowGoing();
        if (!alive)
            return;
        break;
    }
    case WM_GETMINMAXINFO:
        // After the default handling, which sets the system's own limits.
        TWinControl::Dispatch(message);
        if (auto* info = reinterpret_cast<MINMAXINFO*>(message.LParam)) {
            info->ptMinTrackSize.x = std::max<LONG>(info->ptMinTrackSize.x, Constraints.MinWidth);
            info->ptMinTrackSize.y = std::max<LONG>(info->ptMinTrackSize.y, Constraints.MinHeight);
        }
        return;
    default:
        break;
    }
    TWinControl::Dispatch(message);
}

} // namespace vcl
