/*
 * Actions hold the state of a command (caption, hint, enabled, visible, image, shortcut) and push
 * it to linked clients. A setter that really changes a value calls changed(), which runs each
 * client's follower with the action; setting an equal value notifies nobody. Lists and actions
 * point at each other, and setActionList keeps both sides in step. A shortcut given to a list is
 * offered to its actions until one of them runs its handler.
 */
#include "platform/vcl/Actions.h"

#include "platform/vcl/Image_list.h"

#include <algorithm>

namespace vcl {

TShortCut ShortCut(WORD key, TShiftState shift)
{
    // Only the low byte of the key is kept, so the modifier flags are added to a clean code: 0x53
    // with ssCtrl gives 0x53 | scCtrl.
    TShortCut cut = key & 0xFF;
    if (shift & ssShift)
        cut |= scShift;
    if (shift & ssCtrl)
        cut |= scCtrl;
    if (shift & ssAlt)
        cut |= scAlt;
    return cut;
}

TAction::~TAction()
{
    setActionList(nullptr);
}

void TAction::setCaption(const std::wstring& caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    changed();
}

void TAction::setHint(const std::wstring& hint)
{
    if (hint == m_hint)
        return;
    m_hint = hint;
    changed();
}

void TAction::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    changed();
}

void TAction::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    changed();
}

void TAction::setImageIndex(int index)
{
    if (index == m_imageIndex)
        return;
    m_imageIndex = index;
    changed();
}

void TAction::setShortCut(TShortCut cut)
{
    if (cut == m_shortCut)
        return;
    m_shortCut = cut;
    changed();
}

void TAction::setActionList(TActionList* list)
{
    if (list == m_list)
        return;
    // Leaves the old list before m_list is overwritten, since the old list is reached only through
    // it.
    if (m_list) {
        auto& actions = m_list->m_actions;
        actions.erase(std::remove(actions.begin(), actions.end(), this), actions.end());
    }
    setReference(m_list, list);
    if (list)
        list->m_actions.push_back(this);
}

// True means that a handler ran; IsShortCut relies on this to go on past a disabled action or one
// without a handler.
bool TAction::Execute()
{
    if (!m_enabled || !OnExecute)
        return false;
    // A copy: the handler may delete the action and its event with it.
    const TNotifyEvent handler = OnExecute;
    handler(this);
    return true;
}

void TAction::link(TComponent* client, Follower follow)
{
    // A client has at most one follower: linking again replaces the earlier one.
    unlink(client);
    m_clients.push_back({client, std::move(follow)});
    FreeNotification(client);
    // Called at once, so that the client starts from the action's current state; a copy, as the
    // follower may unlink itself and destroy the stored one.
    const Follower now = m_clients.back().follow;
    if (now)
        now(*this);
}

void TAction::unlink(TComponent* client)
{
    m_clients.erase(std::remove_if(m_clients.begin(), m_clients.end(),
                                   [client](const Client& c) { return c.component == client; }),
                    m_clients.end());
}

// A follower may unlink clients (its own included) while it runs: each is
// copied out before it is called.
void TAction::changed()
{
    for (size_t i = 0; i < m_clients.size(); ++i) {
        const Follower follow = m_clients[i].follow;
        if (follow)
            follow(*this);
    }
}

void TAction::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation != opRemove)
        return;
    if (component == m_list)
        m_list = nullptr;
    unlink(component);
}

TActionList::~TActionList()
{
    // Walks a copy, because setActionList erases the action from m_actions.
    for (TAction* action : std::vector<TAction*>(m_actions))
        action->setActionList(nullptr);
}

void TActionList::setImages(TImageList* images) { setReference(m_images, images); }

bool TActionList::IsShortCut(TShortCut cut)
{
    // Zero is also what an action without a shortcut may hold, so it must match nothing.
    if (cut == 0)
        return false;
    for (TAction* action : std::vector<TAction*>(m_actions))
        if (action->ShortCut() == cut && action->Execute())
            return true;
    return false;
}

void TActionList::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation != opRemove)
        return;
    if (component == m_images)
        m_images = nullptr;
    m_actions.erase(std::remove(m_actions.begin(), m_actions.end(), component), m_actions.end());
}

} // namespace vcl
