#include "platform/vcl/Std_ctrls.h"

namespace vcl {

TCheckBox::TCheckBox(TComponent* owner) : TWinControl(owner)
{
    m_bounds = RECT{0, 0, 97, 17};
    TabStop = true;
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
            const bool now = SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
            if (now != m_checked) {
                m_checked = now;
                Click();
            }
        }
        return;
    case WM_CREATE:
        TWinControl::Dispatch(message);
        SendMessageW(Handle(), BM_SETCHECK, m_checked ? BST_CHECKED : BST_UNCHECKED, 0);
        return;
    default:
        TWinControl::Dispatch(message);
    }
}

} // namespace vcl
