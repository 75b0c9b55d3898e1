/*
 * Wraps the system's check box and paints a group box by hand. The check box keeps its state in
 * m_checked, which outlives any one window: user clicks are read back from the button into it, and
 * code changes are pushed from it to the button, with Click running once on either path. The group
 * box measures its font both to place the frame and to keep aligned children below the caption.
 */
#include "platform/vcl/Std_ctrls.h"

namespace vcl {

TCheckBox::TCheckBox(TComponent* owner) : TWinControl(owner)
{
    m_bounds = RECT{0, 0, 97, 17};
    TabStop = true;
    ClickEvents = false; // the system's BN_CLICKED clicks, once
}

void TCheckBox::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.winClassName = L"BUTTON";
    params.style |= BS_AUTOCHECKBOX | WS_TABSTOP;
    params.style &= ~static_cast<DWORD>(WS_CLIPCHILDREN);
}

bool TCheckBox::Checked() const { return m_checked; }

void TCheckBox::setChecked(bool checked)
{
    // An unchanged value stops here, so Click runs for real changes alone. BM_SETCHECK sends no
    // BN_CLICKED, which is why Click is called by hand below.
    if (checked == m_checked)
        return;
    m_checked = checked;
    if (HandleAllocated())
        SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    Click();
}

void TCheckBox::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case CN_COMMAND:
        if (HIWORD(message.WParam) == BN_CLICKED) {
            // The button has already flipped its own mark when BN_CLICKED arrives, so the state is
            // read from it rather than toggled here.
            const bool now = SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
            if (now != m_checked) {
                m_checked = now;
                Click();
            }
        }
        return;
    case WM_CREATE:
        TWinControl::Dispatch(message);
        // A new BUTTON window starts unchecked, so the kept state is put on it each time one is
        // made.
        SendMessageW(Handle(), BM_SETCHECK, m_checked ? BST_CHECKED : BST_UNCHECKED, 0);
        return;
    default:
        TWinControl::Dispatch(message);
    }
}

// ---- TGroupBox

TGroupBox::TGroupBox(TComponent* owner) : TCustomControl(owner) { m_bounds = RECT{0, 0, 185, 105}; }

int TGroupBox::captionHeight() const
{
    HDC dc = CreateCompatibleDC(nullptr);
    int height = 0;
    {
        // The inner block ends the canvas before its context is deleted.
        TCanvas canvas(dc);
        canvas.Font.Assign(Font());
        height = canvas.TextHeight(L"0");
    }
    DeleteDC(dc);
    return height;
}

void TGroupBox::AdjustClientRect(RECT& rect) const
{
    // With a 16 pixel caption line, a rectangle of 0, 0, 185, 105 becomes 2, 18, 183, 103.
    rect.top += captionHeight();
    InflateRect(&rect, -2, -2);
}

void TGroupBox::Dispatch(TMessage& message)
{
    if (message.Msg == CM_TEXTCHANGED || message.Msg == CM_FONTCHANGED)
        invalidate();
    TCustomControl::Dispatch(message);
}

void TGroupBox::Paint()
{
    TCanvas& canvas = Canvas();
    RECT r = ClientRect();
    canvas.Brush.setStyle(bsSolid);
    canvas.Brush.setColor(Color());
    canvas.FillRect(r);
    canvas.Font.Assign(Font());
    const int h = canvas.TextHeight(L"0");
    // The top edge runs through the middle of the caption line: a height of 16 puts it at 7.
    RECT frame{0, h / 2 - 1, r.right, r.bottom};
    DrawEdge(canvas.Handle(), &frame, EDGE_ETCHED, BF_RECT);
    if (Caption().empty())
        return;
    RECT text{8, 0, r.right - 8, h};
    // DT_CALCRECT draws nothing and fits the rectangle to the text, so the fill after it wipes
    // just the stretch of frame behind the caption.
    canvas.DrawText(Caption(), text, DT_SINGLELINE | DT_CALCRECT);
    canvas.FillRect(text);
    canvas.DrawText(Caption(), text, DT_SINGLELINE);
}

} // namespace vcl
