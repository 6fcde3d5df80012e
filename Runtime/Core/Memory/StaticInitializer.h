#pragma once
// Ordered start-up and clean-up of engine modules. Static constructors only register here; the
// engine's static start-up runs the initialisers sorted by order and its clean-up runs the
// clean-ups in reverse. Usable before any allocator exists.
#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cstddef>
#include <new>

typedef void (*StaticInitFunction)(void* userData);

constexpr int kMaxStaticInitEntries = 400;

// Ends the process (after a message) when the table is full.
void RegisterStaticInitCleanup(StaticInitFunction init, StaticInitFunction cleanup, int order, void* userData);
void RunStaticInitializers();
void RunStaticCleanups();
int GetStaticInitEntryCount();

struct StaticInitRegistrar
{
    StaticInitRegistrar(StaticInitFunction init, StaticInitFunction cleanup, int order = 0, void* userData = nullptr)
    {
        RegisterStaticInitCleanup(init, cleanup, order, userData);
    }
};

enum StaticObjectCreation
{
    kCreateObjectNow = 0,
    kCreateObjectOnInitialize = 1,
};

// Base of a static record whose object is heap-allocated under a label by the initialisers and
// destroyed by the clean-ups.
class StaticObjectHolderBase
{
  public:
    constexpr StaticObjectHolderBase(MemLabel label, int alignment)
        : m_Object(nullptr), m_Label(label), m_Alignment(alignment), m_Name(), m_Group()
    {
    }

    const char* GetName() const { return m_Name; }
    const char* GetGroup() const { return m_Group; }

  protected:
    void RegisterHolder(const char* name, const char* group, StaticObjectCreation creation, int order,
                        StaticInitFunction create, StaticInitFunction destroy);
    void* AllocateObjectMemory(size_t size);
    void FreeObjectMemory();

    void* m_Object;
    MemLabel m_Label;
    int m_Alignment;
    char m_Name[32];
    char m_Group[32];
};

template <class T> class StaticObjectHolder : public StaticObjectHolderBase
{
  public:
    constexpr explicit StaticObjectHolder(MemLabel label, int alignment = 16) : StaticObjectHolderBase(label, alignment)
    {
    }

    void Register(const char* name, const char* group, StaticObjectCreation creation, int order)
    {
        RegisterHolder(name, group, creation, order, &Create, &Destroy);
    }

    T* Get() const { return static_cast<T*>(m_Object); }
    bool HasObject() const { return m_Object != nullptr; }

    static void Create(void* data)
    {
        StaticObjectHolder* holder = static_cast<StaticObjectHolder*>(data);
        if (holder->m_Object != nullptr)
            return;
        if (void* memory = holder->AllocateObjectMemory(sizeof(T)))
            holder->m_Object = new (memory) T();
    }

    static void Destroy(void* data)
    {
        StaticObjectHolder* holder = static_cast<StaticObjectHolder*>(data);
        if (holder->m_Object == nullptr)
            return;
        static_cast<T*>(holder->m_Object)->~T();
        holder->FreeObjectMemory();
    }
};
