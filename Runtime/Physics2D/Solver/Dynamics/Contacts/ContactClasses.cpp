/*
 * Runs the narrow-phase collision test for each supported pair of shape types and builds and frees
 * the contact objects that hold such pairs. Evaluate casts the two fixtures' shapes to the types
 * its class stands for, turns capsules and some segments into temporary two-vertex polygons, and
 * hands them to a collide function that writes the manifold. The pair order is fixed: fixture A
 * must hold the type the class expects first, since the casts are unchecked. Create and Destroy
 * are stamped out by a macro and take their memory from a block allocator.
 */
#include "Runtime/Physics2D/Solver/Dynamics/Contacts/ContactClasses.h"

#include "Runtime/Physics2D/Solver/Collision/Shapes/CapsuleShape.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/ChainShape.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/CircleShape.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/EdgeShape.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/PolygonShape.h"
#include "Runtime/Physics2D/Solver/Common/BlockAllocator.h"

#include <new>

namespace
{
// The cast is not checked at run time, so T must match the fixture's real shape type. A contact
// built with its fixtures in the wrong order would read one shape's memory as another's.
template <typename T> const T* ShapeOf(const b2Fixture* fixture)
{
    return static_cast<const T*>(fixture->GetShape());
}

// Builds a polygon with two vertices, a and b, whose radius gives it thickness. The points stay in
// the body's local frame, so callers pass the same transform they would use for the original
// shape.
b2PolygonShape SegmentPolygon(const b2Vec2& a, const b2Vec2& b, float radius)
{
    b2PolygonShape polygon;
    polygon.SetAsSegment(a, b);
    // Set after SetAsSegment so that the caller's radius is the one that remains, whatever the
    // setup call stored.
    polygon.m_radius = radius;
    return polygon;
}

// A capsule is the set of points within m_radius of the segment from m_p1 to m_p2, which is
// exactly a two-vertex polygon with that radius.
b2PolygonShape CapsulePolygon(const b2CapsuleShape* capsule)
{
    return SegmentPolygon(capsule->m_p1, capsule->m_p2, capsule->m_radius);
}

// Reads index + 1 without wrapping, so index must stay below the last stored vertex: with 5
// vertices, 0 to 3 are valid. Only the segment's own two ends are passed on, not the neighbouring
// vertices.
b2PolygonShape ChainSegmentPolygon(const b2ChainShape* chain, int32_t index)
{
    return SegmentPolygon(chain->m_vertices[index], chain->m_vertices[index + 1], chain->m_radius);
}
} // namespace

// Every class adds no fields, so every contact is one block size.
#define TARVO_B2_CONTACT_FACTORY(Name)                                                                                 \
    static_assert(sizeof(Name) == sizeof(b2Contact));                                                                  \
    b2Contact* Name::Create(b2Fixture* fixtureA, int32_t indexA, b2Fixture* fixtureB, int32_t indexB,                  \
                            b2BlockAllocator* allocator)                                                               \
    {                                                                                                                  \
        void* memory = allocator->Allocate(static_cast<int32_t>(sizeof(Name)));                                        \
        return new (memory) Name(fixtureA, indexA, fixtureB, indexB);                                                  \
    }                                                                                                                  \
    void Name::Destroy(b2Contact* contact, b2BlockAllocator* allocator)                                                \
    {                                                                                                                  \
        static_cast<Name*>(contact)->~Name();                                                                          \
        allocator->Free(contact, static_cast<int32_t>(sizeof(Name)));                                                  \
    }

// Create uses placement new in allocator memory, so Destroy must call the destructor by hand and
// then return the block with the same size that was requested. A plain delete would hand the
// memory to the wrong allocator. The static_assert stops the build if a class grows beyond
// b2Contact.
TARVO_B2_CONTACT_FACTORY(b2CircleContact)
TARVO_B2_CONTACT_FACTORY(b2PolygonAndCircleContact)
TARVO_B2_CONTACT_FACTORY(b2PolygonContact)
TARVO_B2_CONTACT_FACTORY(b2EdgeAndCircleContact)
TARVO_B2_CONTACT_FACTORY(b2EdgeAndPolygonContact)
TARVO_B2_CONTACT_FACTORY(b2ChainAndCircleContact)
TARVO_B2_CONTACT_FACTORY(b2ChainAndPolygonContact)
TARVO_B2_CONTACT_FACTORY(b2CapsuleContact)
TARVO_B2_CONTACT_FACTORY(b2CapsuleAndCircleContact)
TARVO_B2_CONTACT_FACTORY(b2PolygonAndCapsuleContact)
TARVO_B2_CONTACT_FACTORY(b2EdgeAndCapsuleContact)
TARVO_B2_CONTACT_FACTORY(b2ChainAndCapsuleContact)

#undef TARVO_B2_CONTACT_FACTORY

void b2CircleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    b2CollideCircles(manifold, ShapeOf<b2CircleShape>(m_fixtureA), xfA, ShapeOf<b2CircleShape>(m_fixtureB), xfB);
}

void b2PolygonAndCircleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    b2CollidePolygonAndCircle(manifold, ShapeOf<b2PolygonShape>(m_fixtureA), xfA, ShapeOf<b2CircleShape>(m_fixtureB),
                              xfB);
}

void b2PolygonContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    const b2PolygonShape* polygonA = ShapeOf<b2PolygonShape>(m_fixtureA);
    const b2PolygonShape* polygonB = ShapeOf<b2PolygonShape>(m_fixtureB);
    // Both radii must be at most b2_polygonRadius for the plain polygon test. One larger radius is
    // enough to send the pair to the rounded version.
    if (polygonA->m_radius <= b2_polygonRadius && polygonB->m_radius <= b2_polygonRadius)
        b2CollidePolygons(manifold, polygonA, xfA, polygonB, xfB);
    else
        b2CollideRoundedPolygons(manifold, polygonA, xfA, polygonB, xfB);
}

void b2EdgeAndCircleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    b2CollideEdgeAndCircle(manifold, ShapeOf<b2EdgeShape>(m_fixtureA), xfA, ShapeOf<b2CircleShape>(m_fixtureB), xfB);
}

void b2EdgeAndPolygonContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    b2CollideEdgeAndPolygon(manifold, ShapeOf<b2EdgeShape>(m_fixtureA), xfA, ShapeOf<b2PolygonShape>(m_fixtureB), xfB);
}

void b2ChainAndCircleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    // The child edge is a temporary on the stack, filled for the one segment that m_indexA
    // selects. It is valid only during this call, which is enough because the collide function is
    // done with it on return.
    b2EdgeShape edge;
    ShapeOf<b2ChainShape>(m_fixtureA)->GetChildEdge(&edge, m_indexA);
    b2CollideEdgeAndCircle(manifold, &edge, xfA, ShapeOf<b2CircleShape>(m_fixtureB), xfB);
}

void b2ChainAndPolygonContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    const b2ChainShape* chain = ShapeOf<b2ChainShape>(m_fixtureA);
    const b2PolygonShape* polygon = ShapeOf<b2PolygonShape>(m_fixtureB);
    // The edge test is used only while neither shape is thicker than b2_polygonRadius. Otherwise
    // the segment becomes a rounded polygon, so that its radius and the polygon's both go through
    // the rounded test.
    if (chain->m_radius <= b2_polygonRadius && polygon->m_radius <= b2_polygonRadius)
    {
        b2EdgeShape edge;
        chain->GetChildEdge(&edge, m_indexA);
        b2CollideEdgeAndPolygon(manifold, &edge, xfA, polygon, xfB);
        return;
    }
    // Uses the same m_indexA as the branch above, so both paths test the same segment of the
    // chain.
    const b2PolygonShape segment = ChainSegmentPolygon(chain, m_indexA);
    b2CollideRoundedPolygons(manifold, &segment, xfA, polygon, xfB);
}

void b2CapsuleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    // Both capsules are converted afresh on every call, so a change to a capsule's end points or
    // radius takes effect at the next Evaluate.
    const b2PolygonShape a = CapsulePolygon(ShapeOf<b2CapsuleShape>(m_fixtureA));
    const b2PolygonShape b = CapsulePolygon(ShapeOf<b2CapsuleShape>(m_fixtureB));
    b2CollideRoundedPolygons(manifold, &a, xfA, &b, xfB);
}

void b2CapsuleAndCircleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    const b2PolygonShape a = CapsulePolygon(ShapeOf<b2CapsuleShape>(m_fixtureA));
    // The capsule takes the polygon's place as shape A, so this pair shares the polygon and circle
    // routine and needs none of its own.
    b2CollidePolygonAndCircle(manifold, &a, xfA, ShapeOf<b2CircleShape>(m_fixtureB), xfB);
}

void b2PolygonAndCapsuleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    // Only B is converted, since A is already a polygon. There is no radius test as in
    // b2PolygonContact: the capsule always takes the rounded path.
    const b2PolygonShape b = CapsulePolygon(ShapeOf<b2CapsuleShape>(m_fixtureB));
    b2CollideRoundedPolygons(manifold, ShapeOf<b2PolygonShape>(m_fixtureA), xfA, &b, xfB);
}

void b2EdgeAndCapsuleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    const b2EdgeShape* edge = ShapeOf<b2EdgeShape>(m_fixtureA);
    // Only vertex1, vertex2 and the radius of the edge are carried over; anything else the edge
    // stores plays no part in this test.
    const b2PolygonShape a = SegmentPolygon(edge->m_vertex1, edge->m_vertex2, edge->m_radius);
    const b2PolygonShape b = CapsulePolygon(ShapeOf<b2CapsuleShape>(m_fixtureB));
    b2CollideRoundedPolygons(manifold, &a, xfA, &b, xfB);
}

void b2ChainAndCapsuleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    // m_indexA picks the chain segment, while the capsule on side B is converted whole and needs
    // no child index.
    const b2PolygonShape a = ChainSegmentPolygon(ShapeOf<b2ChainShape>(m_fixtureA), m_indexA);
    const b2PolygonShape b = CapsulePolygon(ShapeOf<b2CapsuleShape>(m_fixtureB));
    b2CollideRoundedPolygons(manifold, &a, xfA, &b, xfB);
}
