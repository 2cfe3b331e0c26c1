// Components: an owner that destroys what it owns, a name and the component state flags.
#pragma once

#include <string>
#include <vector>

#include "vcl/Set.h"
#include "vcl/TPersistent.h"

enum TComponentStateItem {
    csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor, csUpdating,
    csFixups, csFreeNotification, csInline, csDesignInstance
};
using TComponentState = Set<TComponentStateItem>;

enum TOperation { opInsert, opRemove };

class TComponent : public TPersistent {
public:
    // Joins owner's list (when given); the owner destroys it with itself.
    explicit TComponent(TComponent* owner);
    // Destroys the owned components (last first), tells the components that asked for a free
    // notification, and leaves the owner's list. csDestroying is set here, after the derived
    // destructors ran (or earlier, by the owner's destruction); a derived destructor that
    // needs it set calls Destroying() first.
    ~TComponent() override;

    TComponent* GetOwner() const { return m_owner; }
    const std::wstring& GetName() const { return m_name; }
    void SetName(const std::wstring& name) { m_name = name; }

    TComponentState GetComponentState() const { return m_state; }
    // Not in the original library's public face: lets a creator (or a test) mark a component
    // as designing, loading or reading.
    void SetComponentState(TComponentState state) { m_state = state; }

    int GetComponentCount() const { return int(m_components.size()); }
    TComponent* GetComponent(int index) const { return m_components.at(size_t(index)); }

    void InsertComponent(TComponent* component);   // takes it from its old owner
    void RemoveComponent(TComponent* component);   // it has no owner afterwards
    void DestroyComponents();
    void Destroying();                              // marks this and the owned as csDestroying

    // component's Notification(this, opRemove) runs when this is destroyed.
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);

    int Tag = 0;

protected:
    // Told about components inserted into or removed from this one's owner tree, and about
    // the destruction of components it asked to be told of. The base passes it to the owned.
    // Runs from destructors too, when derived parts of this object may already be gone.
    virtual void Notification(TComponent* component, TOperation operation);

private:
    void Insert(TComponent* component);
    void Remove(TComponent* component);
    void ForgetFreeNotification(TComponent* component);

    TComponent* m_owner = nullptr;
    std::wstring m_name;
    TComponentState m_state;
    std::vector<TComponent*> m_components;      // owned
    std::vector<TComponent*> m_freeNotifies;    // told when this goes, and tell this
};
