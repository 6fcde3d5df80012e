#pragma once
// Shared helpers of the solver suite: the live heap blocks of the solver's memory label, and
// polygons from the builder.
#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/CircleShape.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/PolygonShape.h"
#include "Runtime/Physics2D/Solver/Common/SolverMath.h"

#include <initializer_list>
#include <vector>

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
inline const b2Transform kIdentity = MakeTransform(0, 0, 0);

inline b2CircleShape MakeCircle(float radius, b2Vec2 center = b2Vec2(0, 0))
{
    b2CircleShape circle;
    circle.m_radius = radius;
    circle.m_p = center;
    return circle;
}

// A polygon from the builder; the caller checks Ok().
struct Polygon
{
    Polygon(std::initializer_list<b2Vec2> points, float radius = b2_polygonRadius)
    {
        const std::vector<b2Vec2> list(points);
        built = shape.SetConvex(list.data(), static_cast<int32_t>(list.size()));
        shape.m_radius = radius;
    }
    b2PolygonShape shape;
    bool built = false;
};

// An axis-aligned box of half extents hx, hy around (cx, cy).
inline b2PolygonShape MakeBox(float hx, float hy, float cx = 0.0f, float cy = 0.0f)
{
    b2PolygonShape box;
    const b2Vec2 points[4] = {b2Vec2(cx - hx, cy - hy), b2Vec2(cx + hx, cy - hy), b2Vec2(cx + hx, cy + hy),
                              b2Vec2(cx - hx, cy + hy)};
    box.SetConvex(points, 4);
    return box;
}
} // namespace solvertest
