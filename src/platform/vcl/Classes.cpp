#include "platform/vcl/Classes.h"

#include <algorithm>

namespace vcl {

namespace {

template <class T>
bool eraseOne(std::vector<T*>& list, T* item)
{
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

// The component whose destructor has just ended without destroy(): the
// operator delete that follows at once tells a delete from an end on the stack.
const void* g_endedPlainly = nullptr;
long g_deletedPlainly = 0;

} // namespace

TComponent::TComponent(TComponent* owner)
{
    if (owner)
        owner->insertComponent(this);
}

void TComponent::ownedHearOfFreeing()
{
    // Their handlers may free components or give them another owner.
    std::vector<std::pair<TComponent*, AliveToken::Watch>> owned;
    owned.reserve(m_components.size());
    for (TComponent* component : m_components)
        owned.emplace_back(component, component->aliveWatch());
    for (auto& [component, alive] : owned)
        if (alive && component->m_owner == this)
            component->ownerFreeing();
}

TComponent::~TComponent()
{
    m_alive.end();
    // Whoever holds a reference hears of the end while this is still whole
    // as a component; the list may change while they react.
    while (!m_freeNotifies.empty()) {
        TComponent* other = m_freeNotifies.back();
        m_freeNotifies.pop_back();
        eraseOne(other->m_freeNotifies, this);
        other->Notification(this, opRemove);
    }
    while (!m_components.empty()) {
        TComponent* component = m_components.back();
        const AliveToken::Watch alive = component->aliveWatch();
        component->ownerFreeing();
        // Its handlers may have freed it already, or given it another owner.
        if (alive && component->m_owner == this)
            destroy(component); // removes itself from the list
    }
    if (m_owner) {
        TComponent* owner = m_owner;
        owner->removeComponent(this);
        owner->Notification(this, opRemove);
    }
    g_endedPlainly = m_destroying ? nullptr : this;
}

void* TComponent::operator new(std::size_t size) { return ::operator new(size); }

void TComponent::operator delete(void* block, std::size_t size) noexcept
{
    const char* start = static_cast<const char*>(block);
    const char* ended = static_cast<const char*>(g_endedPlainly);
    if (ended && ended >= start && ended < start + size)
        ++g_deletedPlainly;
    g_endedPlainly = nullptr;
    ::operator delete(block);
}

long componentsDeletedPlainly() { return g_deletedPlainly; }

void destroy(TComponent* component)
{
    // A component already on its way out is not freed again: the handlers
    // its own end runs (a focus moving off its window) may ask for it.
    if (!component || component->m_destroying)
        return;
    // Its owned components' handlers may free it, or it may free itself.
    const AliveToken::Watch alive = component->aliveWatch();
    component->m_destroying = true;
    component->BeforeDestruction();
    if (alive)
        delete component;
}

void TComponent::FreeNotification(TComponent* other)
{
    if (!other || other == this)
        return;
    if (std::find(m_freeNotifies.begin(), m_freeNotifies.end(), other) == m_freeNotifies.end())
        m_freeNotifies.push_back(other);
    if (std::find(other->m_freeNotifies.begin(), other->m_freeNotifies.end(), this) == other->m_freeNotifies.end())
        other->m_freeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* other)
{
    if (!other)
        return;
    eraseOne(m_freeNotifies, other);
    eraseOne(other->m_freeNotifies, this);
}

void TComponent::Notification(TComponent*, TOperation) {}

void TComponent::insertComponent(TComponent* component)
{
    m_components.push_back(component);
    component->m_owner = this;
    Notification(component, opInsert);
}

void TComponent::removeComponent(TComponent* component)
{
    eraseOne(m_components, component);
    component->m_owner = nullptr;
}

} // namespace vcl
