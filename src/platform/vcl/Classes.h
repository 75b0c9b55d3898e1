// Components: an owner owns and frees its components, and a component can ask
// to be told when another one is destroyed (free notification), so that a
// reference to it never outlives it.
#pragma once

#include "platform/Alive_token.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace vcl {

// True when the object is of exactly class T (not a descendant).
template <class T, class U>
bool isExactly(const U* object)
{
    return object && typeid(*object) == typeid(T);
}

// True when the object is of class T or descends from it.
template <class T, class U>
bool inheritsFrom(const U* object)
{
    return dynamic_cast<const T*>(object) != nullptr;
}

enum TOperation : int { opInsert = 0, opRemove = 1 };

// Deleting a component deletes the components it owns, last added first.
class TComponent {
public:
    explicit TComponent(TComponent* owner = nullptr);
    virtual ~TComponent();

    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    // Runs once the most derived constructor has finished; see create().
    virtual void AfterConstruction() {}
    // Runs when the form code has set the component's properties.
    virtual void Loaded() {}
    // Runs before the destructor when the component is freed by destroy():
    // the components it owns hear of the end while it is still whole, before
    // its most derived destructor takes its state. A plain delete skips it.
    virtual void BeforeDestruction() { ownedHearOfFreeing(); }

    TComponent* Owner() const { return m_owner; }
    const std::vector<TComponent*>& Components() const { return m_components; }

    // Both are told (Notification with opRemove) when the other is
    // destroyed; the owner is always told of its components.
    void FreeNotification(TComponent* other);
    void RemoveFreeNotification(TComponent* other);

    std::wstring Name;
    intptr_t Tag = 0;

    // Turns false when this component is destroyed: a caller that runs
    // handlers takes one first and stops touching the component when it ends.
    AliveToken::Watch aliveWatch() const { return m_alive.watch(); }

    // Every component made with new is freed by destroy() (or by an owner or
    // a hold, which use it): a plain delete would skip BeforeDestruction, and
    // the components it owns would hear of the end only after the derived
    // destructors have taken the state their exits read. Such a delete is
    // counted here (see componentsDeletedPlainly); a component on the stack
    // is no delete and is not counted.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;

protected:
    // For a destructor whose own work runs handlers that must see it gone.
    void endAlive() { m_alive.end(); }

    // `component` is being destroyed (opRemove) or was added to the owned
    // components (opInsert). A descendant clears its references and passes on.
    virtual void Notification(TComponent* component, TOperation operation);
    // The owner is being destroyed and frees this component next, while it
    // is still whole: its last chance to finish what its handlers hold.
    virtual void ownerFreeing() {}
    // Tells the owned components that this owner is going, as its destructor
    // does; for an owner whose own destruction would end them sooner.
    void ownedHearOfFreeing();

    // Keeps `slot` on `value` and asks to hear of its end. The old target
    // stays registered: another reference may still hold it, and a spare
    // notification only compares pointers.
    template <class T>
    void setReference(T*& slot, T* value)
    {
        slot = value;
        if (value)
            FreeNotification(value);
    }

private:
    void insertComponent(TComponent* component);
    void removeComponent(TComponent* component);

    friend void destroy(TComponent* component);

    TComponent* m_owner = nullptr;
    bool m_destroying = false; // freed by destroy()
    std::vector<TComponent*> m_components;
    std::vector<TComponent*> m_freeNotifies;
    AliveToken m_alive;
};

// Builds an object and then runs its AfterConstruction, as every component
// that relies on it must be built.
template <class T, class... Args>
T* create(Args&&... args)
{
    T* object = new T(std::forward<Args>(args)...);
    try {
        object->AfterConstruction();
    } catch (...) {
        destroy(object);
        throw;
    }
    return object;
}

// Frees a component as an owner frees what it owns: its BeforeDestruction
// first, then the destructors. Null is nothing to free.
void destroy(TComponent* component);

// How many components made with new were deleted without destroy() since the
// process began: a check for tests, which expect it never to grow.
long componentsDeletedPlainly();

// A std::unique_ptr deleter that frees a component through destroy().
struct Destroyer {
    void operator()(TComponent* component) const { destroy(component); }
};

// A component kept for the length of a scope while its owner may free it
// sooner: a dialog owned by a window, shown modally, goes with the window
// when the host unloads the plugin inside the dialog's loop. The owner's
// freeing comes first; the hold frees the component at the end of the scope
// only while it is still there, and answers null once it is gone, so the
// code after a loop asks before it touches it.
template <class T>
class Held {
public:
    explicit Held(T* component) : m_component(component), m_alive(component ? component->aliveWatch() : AliveToken::Watch()) {}
    ~Held() { reset(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    T* get() const { return m_alive ? m_component : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    // Frees the component now, if it is still there.
    void reset()
    {
        T* component = std::exchange(m_component, nullptr);
        if (component && m_alive)
            destroy(component);
        m_alive = AliveToken::Watch();
    }

private:
    T* m_component;
    AliveToken::Watch m_alive;
};

// Builds a component as create() does, held for the scope.
template <class T, class... Args>
Held<T> hold(Args&&... args)
{
    return Held<T>(create<T>(std::forward<Args>(args)...));
}

} // namespace vcl
