#pragma once
// Makes a test's persistent manager the process's one for one scope; the one installed before
// comes back at the end, so no test leaves the global pointing at a destroyed manager.
#include "Runtime/Persistence/PersistentManager.h"
#include "Tests/Common/ScopedGlobal.h"

class ScopedPersistentManager : ScopedGlobal<PersistentManager*>
{
  public:
    explicit ScopedPersistentManager(PersistentManager& manager)
        : ScopedGlobal(&SetPersistentManager, &manager, GetPersistentManagerPtr())
    {
    }
};
