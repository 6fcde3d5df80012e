#pragma once
// Scoped install of the object layer's process-wide hooks and flags; each puts the earlier value
// back at the end of its scope.
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectHooks.h"
#include "Tests/Common/ScopedGlobal.h"

#include <cstdint>

class ScopedObjectPersistenceHooks : ScopedGlobal<ObjectPersistenceHooks*>
{
  public:
    explicit ScopedObjectPersistenceHooks(ObjectPersistenceHooks* hooks)
        : ScopedGlobal(&SetObjectPersistenceHooks, hooks, GetObjectPersistenceHooks())
    {
    }
};

class ScopedObjectScriptingHooks : ScopedGlobal<ObjectScriptingHooks*>
{
  public:
    explicit ScopedObjectScriptingHooks(ObjectScriptingHooks* hooks)
        : ScopedGlobal(&SetObjectScriptingHooks, hooks, GetObjectScriptingHooks())
    {
    }
};

// One slot of the manager table for one scope.
class ScopedManager : ScopedGlobal<Object*>
{
  public:
    ScopedManager(int slot, Object* manager)
        : ScopedGlobal([slot](Object* m) { SetManagerByIndex(slot, m); }, manager, GetManagerByIndexUnchecked(slot))
    {
    }
};

class ScopedDisallowedOperations
{
  public:
    explicit ScopedDisallowedOperations(uint32_t flags) : m_Previous(SetDisallowedOperationFlags(flags)) {}
    ~ScopedDisallowedOperations() { SetDisallowedOperationFlags(m_Previous); }
    ScopedDisallowedOperations(const ScopedDisallowedOperations&) = delete;
    ScopedDisallowedOperations& operator=(const ScopedDisallowedOperations&) = delete;

  private:
    uint32_t m_Previous;
};
