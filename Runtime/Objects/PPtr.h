#pragma once
// Persistent reference: in memory just the target's instance ID (0 = null). Dereferencing a live ID
// answers the object; a positive ID that is not loaded goes to the persistent manager through
// ObjectPersistenceHooks; 0 and run-time IDs never reach it.
#include "Runtime/Objects/Object.h"

#include <cstdint>
#include <cstdio>

// Map lookup, then a load for positive IDs only.
Object* DereferencePPtr(int32_t instanceID);

template <typename T> class PPtr
{
  public:
    using IsPPtrTag = void;
    PPtr() = default;
    explicit PPtr(int32_t instanceID) : m_InstanceID(instanceID) {}
    PPtr(const T* object) : m_InstanceID(object ? object->GetInstanceID() : 0) {}

    // "PPtr<ClassName>", the type name of the reference in type trees.
    static const char* GetTypeString()
    {
        static const TypeName name;
        return name.text;
    }

    int32_t GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int32_t instanceID) { m_InstanceID = instanceID; }
    bool IsNull() const { return m_InstanceID == 0; }

    // The object, or null when the ID is 0, unknown or of another class.
    T* Dereference() const
    {
        Object* o = DereferencePPtr(m_InstanceID);
        if (o == nullptr || !o->IsDerivedFrom(TypeOf<T>()))
            return nullptr;
        return static_cast<T*>(o);
    }
    operator T*() const { return Dereference(); }
    T* operator->() const { return Dereference(); }
    T& operator*() const { return *Dereference(); }

    bool operator==(const PPtr& o) const { return m_InstanceID == o.m_InstanceID; }
    bool operator!=(const PPtr& o) const { return m_InstanceID != o.m_InstanceID; }

  private:
    struct TypeName
    {
        char text[128];
        TypeName() { snprintf(text, sizeof text, "PPtr<%s>", TypeOf<T>()->className); }
    };
    int32_t m_InstanceID = 0;
};

// PPtr<Object> needs no class test.
template <> inline Object* PPtr<Object>::Dereference() const
{
    return DereferencePPtr(m_InstanceID);
}

// A reference for hot paths that dereference the same ID again and again: it keeps the object it
// found while no object has left the instance-ID map since, so a repeat costs a counter compare.
// Not shared between threads.
template <typename T> class RememberedPPtr
{
  public:
    RememberedPPtr() = default;
    explicit RememberedPPtr(int32_t instanceID) : m_InstanceID(instanceID) {}

    int32_t GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int32_t instanceID)
    {
        if (instanceID != m_InstanceID)
        {
            m_InstanceID = instanceID;
            m_Object = nullptr;
        }
    }
    T* Dereference()
    {
        if (m_Object != nullptr && m_Removals == GetInstanceIDMapRemovalCount())
            return m_Object;
        m_Object = PPtr<T>(m_InstanceID).Dereference();
        // Read after the look-up: a load it caused may have removed objects.
        m_Removals = GetInstanceIDMapRemovalCount();
        return m_Object;
    }
    // The object of `instanceID`, remembered in place of the one before.
    T* Dereference(int32_t instanceID)
    {
        SetInstanceID(instanceID);
        return Dereference();
    }

  private:
    int32_t m_InstanceID = 0;
    T* m_Object = nullptr;
    uint64_t m_Removals = 0;
};
