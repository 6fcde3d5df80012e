#include "Runtime/Physics2D/Physics2DManagedHooks.h"

#include "Runtime/Core/Callbacks/Seams.h"

namespace
{
// Set during start-up on the main thread, read by the contact dispatch on the main thread.
ManagedCollision2DFactory g_ManagedCollision2DFactory = nullptr;
} // namespace

ManagedCollision2DFactory SetManagedCollision2DFactory(ManagedCollision2DFactory factory)
{
    NoteSeamInstalled("SetManagedCollision2DFactory", factory != nullptr);
    ManagedCollision2DFactory previous = g_ManagedCollision2DFactory;
    g_ManagedCollision2DFactory = factory;
    return previous;
}

ManagedCollision2DFactory GetManagedCollision2DFactory()
{
    return g_ManagedCollision2DFactory;
}
