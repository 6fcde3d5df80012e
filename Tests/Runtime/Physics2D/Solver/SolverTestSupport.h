#pragma once
// Shared helpers of the solver suite: the live heap blocks of the solver's memory label, and
// polygons from the builder.
#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Physics2D/Solver/Common/SolverMath.h"

namespace solvertest
{
// Blocks the allocator behind label Physics2D holds. It serves other labels too, so tests read
// differences on one thread with nothing else running.
inline int LiveLabelBlocks()
{
    return GetMemoryManager().GetAllocatorForLabel(kMemPhysics2D)->GetAllocationCount();
}

inline b2Transform MakeTransform(float x, float y, float angle)
{
    b2Transform xf;
    xf.Set(b2Vec2(x, y), angle);
    return xf;
}
} // namespace solvertest
