#include "platform/vcl/Controls.h"

#include <utility>
#include <vector>

namespace vcl {

namespace {

bool isAncestorOrSelf(const TWinControl* ancestor, const TWinControl* control)
{
    for (const TWinControl* c = control; c; c = c->Parent())
        if (c == ancestor)
            return true;
    return false;
}

} // namespace

TWinControl* TWinControl::root()
{
    TWinControl* c = this;
    while (c->Parent())
        c = c->Parent();
    return c;
}

TWinControl* TWinControl::FocusedControl() const { return const_cast<TWinControl*>(this)->root()->m_activeControl; }

bool TWinControl::containsFocus() { return isAncestorOrSelf(this, root()->m_activeControl); }

bool TWinControl::CanFocus() const
{
    const TWinControl* top = this;
    for (const TWinControl* c = this; c; c = c->Parent()) {
        if (!c->Visible() || !c->Enabled())
            return false;
        top = c;
    }
    return !top->m_handle || (IsWindowVisible(top->m_handle) && IsWindowEnabled(top->m_handle));
}

bool TWinControl::Focused() const { return m_handle && GetFocus() == m_handle; }

bool TWinControl::SetFocus()
{
    if (!CanFocus())
        return false;
    HWND window = Handle();
    if (!window)
        return false;
    TWinControl* top = root();
    if (top->m_exiting && !top->m_refocus)
        top->m_refocus = this; // taken back from inside an exit
    if (GetFocus() != window)
        ::SetFocus(window);
    else if (!top->m_exiting)
        top->focusChanged(this);
    // A system control may hand the focus to a part of its own (a combo
    // box's edit).
    return GetFocus() == window || IsChild(window, GetFocus());
}

bool TWinControl::passFocusTo(TWinControl* target)
{
    TWinControl* top = root();
    if (!target || target->root() != top || top->m_exiting || !target->CanFocus())
        return false;
    // Recorded first, so that the system focus arriving changes nothing.
    top->m_activeControl = target;
    const HWND focus = GetFocus();
    const bool ours = focus && top->m_handle && (focus == top->m_handle || IsChild(top->m_handle, focus));
    if (ours && focus != target->Handle())
        ::SetFocus(target->Handle());
    return true;
}

// Runs on the root when a window of its tree got the system focus.
void TWinControl::focusChanged(TWinControl* focused)
{
    if (focused == this)
        return; // the form itself; it passes the focus on
    changeFocus(focused, false);
}

// Exits the old chain upwards, then enters the new one downwards. A control
// that takes the focus back from its exit keeps it; a second refusal, from
// inside the first one's handling, is not heard. A forced change (the
// focused control is going away) runs the exits and goes on regardless.
bool TWinControl::changeFocus(TWinControl* focused, bool forced)
{
    if (m_exiting) {
        if (!m_refocus)
            m_refocus = focused;
        return false;
    }
    TWinControl* old = m_activeControl;
    if (old == focused)
        return true;
    m_refocus = nullptr;
    // An exit handler may free controls of either chain, or the form itself
    // (an editor whose exit rebuilds its grid).
    const AliveToken::Watch self = aliveWatch();
    const AliveToken::Watch target = focused ? focused->aliveWatch() : AliveToken::Watch();
    const AliveToken::Watch leaving = old ? old->aliveWatch() : AliveToken::Watch();
    {
        // However the exits end (a handler that throws, frees the control
        // being left or the form), the change is no longer under way after
        // them: a count left up would swallow every later focus change.
        ++m_exiting;
        struct ExitsDone {
            TWinControl* root;
            const AliveToken::Watch& alive;
            bool thrown = true;
            ~ExitsDone()
            {
                if (!alive)
                    return;
                --root->m_exiting;
                if (thrown)
                    root->m_refocus = nullptr;
            }
        } done{this, self};
        // An exit may free the control the focus goes to: then every
        // control of the old chain is left.
        for (TWinControl* c = old; c && c != this && !isAncestorOrSelf(c, target ? focused : nullptr);) {
            const AliveToken::Watch exiting = c->aliveWatch();
            c->Perform(CM_EXIT);
            if (!self)
                return false;
            if (!exiting || (m_refocus && !forced))
                break;
            c = c->Parent();
        }
        done.thrown = false;
    }
    if (focused && !target) {
        m_refocus = nullptr;
        m_activeControl = nullptr;
        return false;
    }
    TWinControl* back = std::exchange(m_refocus, nullptr);
    if (back && !forced) {
        m_activeControl = back;
        if (back->m_handle && GetFocus() != back->m_handle)
            ::SetFocus(back->m_handle);
        return false;
    }
    m_activeControl = focused;
    // The control left may be gone by now: its chain is entered anew.
    const TWinControl* left = leaving ? old : nullptr;
    std::vector<std::pair<TWinControl*, AliveToken::Watch>> entering;
    for (TWinControl* c = focused; c && c != this && !isAncestorOrSelf(c, left); c = c->Parent())
        entering.emplace_back(c, c->aliveWatch());
    for (auto it = entering.rbegin(); it != entering.rend(); ++it) {
        if (!self || m_activeControl != focused)
            break; // an enter handler moved the focus on, or freed the form
        if (it->second)
            it->first->Perform(CM_ENTER);
    }
    return true;
}

void TWinControl::moveFocusToParent()
{
    TWinControl* top = root();
    TWinControl* target = Parent();
    while (target && target != top && !target->CanFocus())
        target = target->Parent();
    if (target == top)
        target = nullptr;
    top->changeFocus(target, true);
    HWND focus = GetFocus();
    const bool ours = top->m_handle && focus && (focus == top->m_handle || IsChild(top->m_handle, focus));
    if (!ours)
        return;
    HWND next = target && target->m_handle ? target->m_handle : top->m_handle;
    ::SetFocus(next);
}

void TWinControl::DoEnter()
{
    if (OnEnter)
        OnEnter(this);
}

void TWinControl::DoExit()
{
    if (OnExit)
        OnExit(this);
}

} // namespace vcl
