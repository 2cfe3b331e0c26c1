// Ownership, free notifications and the component state.
#include "vcl/TComponent.h"

#include <algorithm>

// When an owner is given, the owner's InsertComponent adds this component to its list and notifies
// the owner tree with opInsert.
TComponent::TComponent(TComponent* owner)
{
    if (owner)
        owner->InsertComponent(this);
}

TComponent::~TComponent()
{
    // Marks this component and every component it owns csDestroying before any notification goes
    // out, so the Notification overrides called below can already see the flag.
    Destroying();
    // Each entry is popped and its reverse link dropped before Notification runs, so it is handled
    // only once. The base Notification's RemoveFreeNotification also edits both lists.
    while (!m_freeNotifies.empty()) {
        TComponent* other = m_freeNotifies.back();
        m_freeNotifies.pop_back();
        other->ForgetFreeNotification(this);
        other->Notification(this, opRemove);
    }
    // Owned components go before this one leaves its owner's list. Each of them is detached first,
    // so it does not call back into this component's RemoveComponent.
    DestroyComponents();
    if (m_owner)
        m_owner->RemoveComponent(this);
}

void TComponent::InsertComponent(TComponent* component)
{
    // Moving a component to a new owner: the old owner's tree hears opRemove before the new
    // owner's tree hears opInsert.
    if (component->m_owner)
        component->m_owner->RemoveComponent(component);
    Insert(component);
    // csDesigning is copied only at insertion. Removing the component later does not clear it.
    if (m_state.Contains(csDesigning))
        component->m_state << csDesigning;
    Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component)
{
    // The notification goes out while the component is still in the list, so the base Notification
    // also reaches the component being removed.
    Notification(component, opRemove);
    Remove(component);
}

void TComponent::DestroyComponents()
{
    // Destroys from the back, which is the reverse of insertion order.
    while (!m_components.empty()) {
        TComponent* last = m_components.back();
        Remove(last);   // taken off the list first, so its destructor finds no owner
        delete last;
    }
}

void TComponent::Destroying()
{
    // Stops a second pass when both the owner's Destroying and the destructor's call reach the
    // same component.
    if (m_state.Contains(csDestroying))
        return;
    m_state << csDestroying;
    for (TComponent* component : m_components)
        component->Destroying();
}

void TComponent::FreeNotification(TComponent* component)
{
    if (!component || component == this)
        return;
    // Duplicates are skipped in both directions, so the link stays symmetric. Each side appears at
    // most once in the other's list.
    if (std::find(m_freeNotifies.begin(), m_freeNotifies.end(), component) == m_freeNotifies.end())
        m_freeNotifies.push_back(component);
    if (std::find(component->m_freeNotifies.begin(), component->m_freeNotifies.end(), this) ==
        component->m_freeNotifies.end())
        component->m_freeNotifies.push_back(this);
    // The flag is only set here. Removing the links does not clear it.
    m_state << csFreeNotification;
}

void TComponent::RemoveFreeNotification(TComponent* component)
{
    // Breaks the link from both sides, so neither component keeps a pointer to the other.
    ForgetFreeNotification(component);
    component->ForgetFreeNotification(this);
}

void TComponent::Notification(TComponent* component, TOperation operation)
{
    // A component being removed is dropped from the free-notification lists, so neither side keeps
    // a pointer to it.
    if (operation == opRemove && component)
        RemoveFreeNotification(component);
    // Uses an index rather than an iterator, with the size read again on each pass, so overrides
    // that change this list during the loop do not invalidate it.
    for (size_t i = 0; i < m_components.size(); ++i)
        m_components[i]->Notification(component, operation);
}

void TComponent::Insert(TComponent* component)
{
    m_components.push_back(component);
    component->m_owner = this;
}

void TComponent::Remove(TComponent* component)
{
    auto it = std::find(m_components.begin(), m_components.end(), component);
    if (it != m_components.end())
        m_components.erase(it);
    component->m_owner = nullptr;
}

void TComponent::ForgetFreeNotification(TComponent* component)
{
    auto it = std::find(m_freeNotifies.begin(), m_freeNotifies.end(), component);
    if (it != m_freeNotifies.end())
        m_freeNotifies.erase(it);
}
