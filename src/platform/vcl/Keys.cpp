// The key path of the focused control. The host runs its own message loop
// without IsDialogMessage, so everything a dialog manager would do with a key
// happens here, in the focused control's window procedure, in one place.
#include "platform/vcl/Controls.h"

namespace vcl {

namespace {

// The character of a key stroke that was taken as a dialog key; the edit
// under it would otherwise beep at it.
WPARAM g_swallowChar = 0;

// The window's dialog code that keeps a key for the control itself. All
// keys (DLGC_WANTALLKEYS) covers Enter and Esc, never Tab or the arrows.
UINT wantedCode(WORD key)
{
    switch (key) {
    case VK_TAB:
        return DLGC_WANTTAB;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
        return DLGC_WANTARROWS;
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_EXECUTE:
    case VK_CANCEL:
        return DLGC_WANTALLKEYS;
    default:
        return 0;
    }
}

wchar_t charOfKey(WORD key)
{
    switch (key) {
    case VK_TAB:
        return L'\t';
    case VK_RETURN:
        return L'\r';
    case VK_ESCAPE:
        return 0x1B;
    default:
        return 0;
    }
}

void collectTabOrder(TWinControl* parent, std::vector<TWinControl*>& list)
{
    for (TControl* child : parent->Controls()) {
        auto* w = dynamic_cast<TWinControl*>(child);
        if (!w)
            continue;
        list.push_back(w);
        collectTabOrder(w, list);
    }
}

} // namespace

TForm* GetParentForm(TControl* control)
{
    TControl* top = control;
    while (top && top->Parent())
        top = top->Parent();
    return dynamic_cast<TForm*>(top);
}

std::vector<TWinControl*> tabOrderList(TWinControl* root)
{
    std::vector<TWinControl*> list;
    if (root)
        collectTabOrder(root, list);
    return list;
}

TWinControl* findNextControl(TWinControl* root, TWinControl* current, bool forward)
{
    const std::vector<TWinControl*> list = tabOrderList(root);
    if (list.empty())
        return nullptr;
    const int count = static_cast<int>(list.size());
    int start = forward ? -1 : count;
    for (int i = 0; i < count; ++i)
        if (list[static_cast<size_t>(i)] == current)
            start = i;
    for (int step = 1; step <= count; ++step) {
        const int i = ((start + (forward ? step : -step)) % count + count) % count;
        TWinControl* c = list[static_cast<size_t>(i)];
        if (c == current)
            break;
        if (c->TabStop && c->CanFocus())
            return c;
    }
    return nullptr;
}

void TWinControl::keyDownMessage(TMessage& message)
{
    WORD key = static_cast<WORD>(message.WParam);
    const TShiftState shift = keyboardShift();
    g_swallowChar = 0;
    TForm* form = GetParentForm(this);
    if (form && form != this && form->KeyPreview) {
        static_cast<TWinControl*>(form)->KeyDown(key, shift);
        if (key == 0)
            return;
    }
    if (form && form->IsShortCut(key, shift)) {
        g_swallowChar = charOfKey(key);
        return;
    }
    const UINT wanted = wantedCode(key);
    if (wanted && form && (shift & ssAlt) == 0) {
        // Asked without the message: a system edit given one takes itself
        // to be in a dialog and sends Esc, Enter and Tab to its parent.
        const LRESULT code = m_handle ? Perform(WM_GETDLGCODE, key, 0) : 0;
        if ((code & wanted) == 0 && form->DialogKey(key, shift)) {
            g_swallowChar = charOfKey(key);
            return;
        }
    }
    KeyDown(key, shift);
    if (key == 0)
        return;
    message.WParam = key;
    DefaultHandler(message);
}

void TWinControl::keyUpMessage(TMessage& message)
{
    WORD key = static_cast<WORD>(message.WParam);
    const TShiftState shift = keyboardShift();
    TForm* form = GetParentForm(this);
    if (form && form != this && form->KeyPreview) {
        static_cast<TWinControl*>(form)->KeyUp(key, shift);
        if (key == 0)
            return;
    }
    KeyUp(key, shift);
    if (key == 0)
        return;
    message.WParam = key;
    DefaultHandler(message);
}

void TWinControl::charMessage(TMessage& message)
{
    if (g_swallowChar && message.WParam == g_swallowChar) {
        g_swallowChar = 0;
        return;
    }
    g_swallowChar = 0;
    auto key = static_cast<wchar_t>(message.WParam);
    TForm* form = GetParentForm(this);
    if (form && form != this && form->KeyPreview) {
        static_cast<TWinControl*>(form)->KeyPress(key);
        if (key == 0)
            return;
    }
    KeyPress(key);
    if (key == 0)
        return;
    message.WParam = key;
    DefaultHandler(message);
}

void TWinControl::KeyDown(WORD& key, TShiftState shift)
{
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(WORD& key, TShiftState shift)
{
    if (OnKeyUp)
        OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(wchar_t& key)
{
    if (OnKeyPress)
        OnKeyPress(this, key);
}

// ---- The form's share

namespace {

TMenuItem* findShortCut(TMenuItem* item, TShortCut cut)
{
    for (int i = 0; i < item->Count(); ++i) {
        TMenuItem* sub = item->Items(i);
        if (!sub->Visible || !sub->Enabled)
            continue;
        if (sub->ShortCut == cut && sub->Count() == 0)
            return sub;
        if (TMenuItem* found = findShortCut(sub, cut))
            return found;
    }
    return nullptr;
}

} // namespace

bool TForm::IsShortCut(WORD key, TShiftState shift)
{
    if (OnShortCut) {
        bool handled = false;
        OnShortCut(key, shift, handled);
        if (handled)
            return true;
    }
    if (key == 0)
        return false;
    for (TComponent* component : std::vector<TComponent*>(Components()))
        if (auto* list = dynamic_cast<TActionList*>(component); list && list->IsShortCut(ShortCut(key, shift)))
            return true;
    if (!PopupMenu())
        return false;
    TMenuItem* item = findShortCut(PopupMenu()->Items(), ShortCut(key, shift));
    if (!item)
        return false;
    item->Click();
    return true;
}

bool TForm::DialogKey(WORD key, TShiftState shift) { return Perform(CM_DIALOGKEY, key, static_cast<LPARAM>(shift)) != 0; }

namespace {

// Offers a dialog key to every control below `parent` until one takes it.
bool broadcastDialogKey(TWinControl* parent, TMessage& message)
{
    for (TControl* child : std::vector<TControl*>(parent->Controls())) {
        if (!child->Visible() || !child->Enabled())
            continue;
        if (child->Perform(message.Msg, message.WParam, message.LParam))
            return true;
        if (auto* w = dynamic_cast<TWinControl*>(child); w && broadcastDialogKey(w, message))
            return true;
    }
    return false;
}

} // namespace

// Tab and Shift+Tab walk the tab order; every other dialog key (arrows,
// Enter, Esc) goes to the controls, of which radio buttons and buttons answer.
void TForm::dialogKeyMessage(TMessage& message)
{
    const auto key = static_cast<WORD>(message.WParam);
    const auto shift = static_cast<TShiftState>(message.LParam);
    message.Result = 0;
    if (key == VK_TAB) {
        if (shift & ssCtrl)
            return;
        if (TWinControl* next = findNextControl(this, ActiveControl(), (shift & ssShift) == 0))
            next->SetFocus();
        message.Result = 1;
        return;
    }
    if (broadcastDialogKey(this, message))
        message.Result = 1;
}

} // namespace vcl
