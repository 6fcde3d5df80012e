/*
 * A chain answers ray casts and bounds by building a temporary edge for the requested child and
 * forwarding to it, so a chain segment behaves like an edge of the same radius. CreateChain has to
 * succeed before there are children to ask for. The end ghosts are set after it, since each
 * successful call clears them. The vertex array belongs to one chain alone, and the destructor
 * frees it.
 */
#include "Runtime/Physics2D/Solver/Collision/Shapes/ChainShape.h"

#include "Runtime/Core/Diagnostics/Assert.h"

#include <cmath>
#include <cstring>
#include <new>

static_assert(sizeof(b2ChainShape) == 48);

b2ChainShape::~b2ChainShape()
{
    b2Free(m_vertices);
}

bool b2ChainShape::CreateChain(const b2Vec2* vertices, int32_t count)
{
    if (vertices == nullptr || count < 2)
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        if (!std::isfinite(vertices[i].x) || !std::isfinite(vertices[i].y))
            return false;
        if (i > 0 && b2DistanceSquared(vertices[i - 1], vertices[i]) <= b2_linearSlop * b2_linearSlop)
            return false;
    }
    // Nothing has been changed up to here, so a refused input keeps the old chain. The copy is
    // made before the old array is freed, which lets vertices point into this chain's own array.
    b2Vec2* copy = static_cast<b2Vec2*>(b2Alloc(count * static_cast<int32_t>(sizeof(b2Vec2))));
    std::memcpy(copy, vertices, count * sizeof(b2Vec2));
    b2Free(m_vertices);
    m_vertices = copy;
    m_count = count;
    m_prevVertex.SetZero();
    m_nextVertex.SetZero();
    m_hasPrevVertex = false;
    m_hasNextVertex = false;
    return true;
}

void b2ChainShape::SetPrevVertex(const b2Vec2& prevVertex)
{
    m_prevVertex = prevVertex;
    m_hasPrevVertex = true;
}

void b2ChainShape::SetNextVertex(const b2Vec2& nextVertex)
{
    m_nextVertex = nextVertex;
    m_hasNextVertex = true;
}

b2Shape* b2ChainShape::Clone(b2BlockAllocator* allocator) const
{
    // The copy constructor is deleted because two chains must not free one array. Fields are
    // therefore copied one by one, and a new field must be added here too.
    b2ChainShape* clone = new (allocator->Allocate(sizeof(b2ChainShape))) b2ChainShape;
    clone->m_radius = m_radius;
    if (m_count > 0)
    {
        clone->m_vertices = static_cast<b2Vec2*>(b2Alloc(m_count * static_cast<int32_t>(sizeof(b2Vec2))));
        std::memcpy(clone->m_vertices, m_vertices, m_count * sizeof(b2Vec2));
    }
    clone->m_count = m_count;
    clone->m_prevVertex = m_prevVertex;
    clone->m_nextVertex = m_nextVertex;
    clone->m_hasPrevVertex = m_hasPrevVertex;
    clone->m_hasNextVertex = m_hasNextVertex;
    return clone;
}

void b2ChainShape::GetChildEdge(b2EdgeShape* edge, int32_t index) const
{
    // With 4 vertices the valid indices are 0 to 2. Child 0 takes m_prevVertex as its ghost, child
    // 1 takes vertices 0 and 3, and child 2 takes m_nextVertex. Both flags are written on each
    // path, so a reused edge keeps no old ghosts.
    TARVO_ASSERT(0 <= index && index < m_count - 1);
    edge->m_type = e_edge;
    edge->m_radius = m_radius;
    edge->m_vertex1 = m_vertices[index];
    edge->m_vertex2 = m_vertices[index + 1];
    if (index > 0)
    {
        edge->m_vertex0 = m_vertices[index - 1];
        edge->m_hasVertex0 = true;
    }
    else
    {
        edge->m_vertex0 = m_prevVertex;
        edge->m_hasVertex0 = m_hasPrevVertex;
    }
    if (index < m_count - 2)
    {
        edge->m_vertex3 = m_vertices[index + 2];
        edge->m_hasVertex3 = true;
    }
    else
    {
        edge->m_vertex3 = m_nextVertex;
        edge->m_hasVertex3 = m_hasNextVertex;
    }
}

bool b2ChainShape::TestPoint(const b2Transform&, const b2Vec2&) const
{
    return false;
}

bool b2ChainShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf,
                           int32_t childIndex) const
{
    b2EdgeShape edge;
    GetChildEdge(&edge, childIndex);
    return edge.RayCast(output, input, xf, 0);
}

void b2ChainShape::ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t childIndex, bool withRadius) const
{
    b2EdgeShape edge;
    GetChildEdge(&edge, childIndex);
    edge.ComputeAABB(aabb, xf, 0, withRadius);
}

void b2ChainShape::ComputeMass(b2MassData* massData, float) const
{
    // The density is ignored: a chain adds no mass or inertia to its body.
    massData->mass = 0.0f;
    massData->center.SetZero();
    massData->I = 0.0f;
    massData->area = 0.0f;
}
