#pragma once
// The physics manager's depth lists, interpolated bodies, pending collider warnings and a body's
// attached colliders: intrusive lists.
#include "Runtime/Core/Containers/IntrusiveList.h"

template <typename Owner> using PhysicsListNode = IntrusiveListNode<Owner>;
template <typename Owner> using PhysicsList = IntrusiveList<Owner>;
