#include "Runtime/Physics/PhysicsManagedHooks.h"

#include "Runtime/Core/Callbacks/Seams.h"

namespace
{
// Set during start-up on the main thread, read by the report step on the main thread.
ManagedCollisionFactory g_ManagedCollisionFactory = nullptr;
} // namespace

ManagedCollisionFactory SetManagedCollisionFactory(ManagedCollisionFactory factory)
{
    NoteSeamInstalled("SetManagedCollisionFactory", factory != nullptr);
    ManagedCollisionFactory previous = g_ManagedCollisionFactory;
    g_ManagedCollisionFactory = factory;
    return previous;
}

ManagedCollisionFactory GetManagedCollisionFactory()
{
    return g_ManagedCollisionFactory;
}
