/*
 * Steps in at construction, at showing and in the window messages of moving and sizing. DoShow
 * runs beforeShow ahead of the base class, and that passes the form through notifyShown to the
 * static hook. WndProc sets the shared sizeMoveActive together with the form's own m_inSizeMove,
 * by which the destructor knows whether the flag is its to clear.
 */
#include "controls/Sizeform.h"

#include "base/Winlibks.h"

bool TSizeForm::sizeMoveActive = false;
void (*TSizeForm::shownHook)(TSizeForm* form) = nullptr;

TSizeForm::TSizeForm(vcl::TComponent* owner) : TKSForm(owner) {}

TSizeForm::~TSizeForm()
{
    // A form destroyed inside its own size loop never sees the loop end.
    if (m_inSizeMove)
        sizeMoveActive = false;
}

void TSizeForm::AfterConstruction()
{
    // The query is not posted: the handler is called directly and answers by changing lParam. The
    // preset 1 means insert mode when no handler is set or it leaves the value alone.
    MSG query{};
    query.hwnd = vcl::Application.Handle;
    query.message = kInsertModeQuery;
    query.lParam = 1;
    if (vcl::Application.OnMessage) {
        bool handled = false;
        vcl::Application.OnMessage(query, handled);
    }
    setEditsInsertMode(query.lParam != 0);
    TKSForm::AfterConstruction();
}

void TSizeForm::beforeShow() { notifyShown(this); }

void TSizeForm::notifyShown(TSizeForm* form)
{
    if (shownHook)
        shownHook(form);
}

void TSizeForm::setEditsInsertMode(bool insert) { setInsertModeAll(this, insert); }

void TSizeForm::safeFocus(vcl::TWinControl* control)
{
    if (!control)
        return;
    // The walk stops at the form, whose own visibility is not tested, so a control can be chosen
    // while the form is still hidden.
    for (vcl::TWinControl* c = control; c && c != this; c = c->Parent())
        if (!c->Visible() || !c->Enabled())
            return;
    try {
        setActiveControl(control);
    } catch (...) {
        // the focus stays where it was
    }
}

void TSizeForm::DoShow()
{
    beforeShow();
    TKSForm::DoShow();
}

void TSizeForm::WndProc(vcl::TMessage& message)
{
    switch (message.Msg) {
    case WM_ENTERSIZEMOVE:
        sizeMoveActive = true;
        m_inSizeMove = true;
        break;
    case WM_EXITSIZEMOVE:
        sizeMoveActive = false;
        m_inSizeMove = false;
        break;
    case WM_ERASEBKGND:
        message.Result = 1;
        return;
    case WM_SIZING:
        sizing(message.WParam, *reinterpret_cast<RECT*>(message.LParam));
        message.Result = TRUE;
        return;
    default:
        break;
    }
    TKSForm::WndProc(message);
}

void TSizeForm::sizing(WPARAM edge, RECT& proposed)
{
    // The minimum is a client size but WM_SIZING proposes the whole window, so the frame is added
    // first. With a minimum of 300 and 16 pixels of frame, minWidth is 316; dragging the left edge
    // to 100 with the right at 350 puts left back at 34.
    RECT minimum{0, 0, MinClientWidth, MinClientHeight};
    AdjustWindowRectEx(&minimum, static_cast<DWORD>(GetWindowLongW(Handle(), GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(Handle(), GWL_EXSTYLE)));
    const LONG minWidth = minimum.right - minimum.left;
    const LONG minHeight = minimum.bottom - minimum.top;
    if (proposed.right - proposed.left < minWidth) {
        if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT)
            proposed.left = proposed.right - minWidth;
        else
            proposed.right = proposed.left + minWidth;
    }
    if (proposed.bottom - proposed.top < minHeight) {
        if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT)
            proposed.top = proposed.bottom - minHeight;
        else
            proposed.bottom = proposed.top + minHeight;
    }
}
