#pragma once
// The 2D physics bindings' entry points: the managed Collision2D of a contact message and the hook
// that hands its maker to the 2D physics module.
struct Collision2D;
namespace qv
{
struct Object;
}

// The managed Collision2D of a pair record for its receiver: the other side's IDs first, the
// points' normals and relative velocities negated when the receiver is the second collider.
qv::Object* ConvertCollision2DToManaged(Collision2D& collision);
// Installs it as the module's managed collision factory (SetManagedCollision2DFactory).
void InstallPhysics2DScriptingHooks();
