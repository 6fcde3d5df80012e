#pragma once
// What 2D physics hands to scripts is made above it (the module never sees managed objects): the
// scripting bindings install the maker here from the registration unit.
struct Collision2D;
namespace qv
{
struct Object;
}

// The managed Collision2D of a pair record for its current receiver (null when it cannot be made).
using ManagedCollision2DFactory = qv::Object* (*)(Collision2D& collision);
// Returns the previous factory.
ManagedCollision2DFactory SetManagedCollision2DFactory(ManagedCollision2DFactory factory);
// Null until the bindings installed theirs.
ManagedCollision2DFactory GetManagedCollision2DFactory();
