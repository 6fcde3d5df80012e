#pragma once
// What the physics module hands to scripts is made above it (the module never sees managed
// objects): the scripting bindings install the makers here from the registration unit.
struct Collision;
namespace qv
{
struct Object;
}

// The managed Collision of a record for its current receiver side (an opaque managed object, null
// when it cannot be made).
using ManagedCollisionFactory = qv::Object* (*)(Collision& collision);
// Returns the previous factory.
ManagedCollisionFactory SetManagedCollisionFactory(ManagedCollisionFactory factory);
// Null until the bindings installed theirs.
ManagedCollisionFactory GetManagedCollisionFactory();
