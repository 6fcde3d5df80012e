#pragma once
// The narrow phase: manifolds of at most two contact points stored in the shapes' own
// coordinates, so that the contact solver rebuilds world positions every iteration and matches
// points across steps by their feature ids. Every collide routine sets pointCount to 0 first and
// leaves it 0 when the shapes are farther apart than their radii; none touches the impulses.
#include "Runtime/Physics2D/Solver/Common/SolverMath.h"

#include <cstdint>

class b2CircleShape;
class b2EdgeShape;
class b2PolygonShape;

// The features that meet at a contact point.
struct b2ContactFeature
{
    enum Type : uint8_t
    {
        e_vertex = 0,
        e_face = 1
    };

    uint8_t indexA;
    uint8_t indexB;
    uint8_t typeA;
    uint8_t typeB;
};

// The four feature bytes as one key: points match across steps when their keys are equal.
union b2ContactID
{
    b2ContactFeature cf;
    uint32_t key;
};

// localPoint: circles, the centre of circle B; face A, the clip point in B's coordinates; face B,
// the clip point in A's coordinates.
struct b2ManifoldPoint
{
    b2Vec2 localPoint;
    float normalImpulse;
    float tangentImpulse;
    b2ContactID id;
};

struct b2Manifold
{
    enum Type : int32_t
    {
        e_circles = 0,
        e_faceA = 1,
        e_faceB = 2
    };

    b2ManifoldPoint points[b2_maxManifoldPoints];
    // Not read for circles.
    b2Vec2 localNormal;
    // Circles: the centre on A; face A: the reference face's centre on A; face B: on B.
    b2Vec2 localPoint;
    Type type;
    int32_t pointCount;
};

// A manifold in world coordinates: the normal points from A to B, points lie mid-way between the
// surfaces, separations are negative when the shapes overlap.
struct b2WorldManifold
{
    // pointCount 0 leaves this untouched.
    void Initialize(const b2Manifold* manifold, const b2Transform& xfA, float radiusA, const b2Transform& xfB,
                    float radiusB);

    b2Vec2 normal;
    b2Vec2 points[b2_maxManifoldPoints];
    float separations[b2_maxManifoldPoints];
};

struct b2ClipVertex
{
    b2Vec2 v;
    b2ContactID id;
};

void b2CollideCircles(b2Manifold* manifold, const b2CircleShape* circleA, const b2Transform& xfA,
                      const b2CircleShape* circleB, const b2Transform& xfB);
void b2CollidePolygonAndCircle(b2Manifold* manifold, const b2PolygonShape* polygonA, const b2Transform& xfA,
                               const b2CircleShape* circleB, const b2Transform& xfB);
// Both radii at most the contact offset.
void b2CollidePolygons(b2Manifold* manifold, const b2PolygonShape* polygonA, const b2Transform& xfA,
                       const b2PolygonShape* polygonB, const b2Transform& xfB);
// Any pair with a capsule, thick edge, thick chain segment or rounded polygon, each as a polygon
// of its full radius.
void b2CollideRoundedPolygons(b2Manifold* manifold, const b2PolygonShape* polygonA, const b2Transform& xfA,
                              const b2PolygonShape* polygonB, const b2Transform& xfB);
// Edges with ghost vertices (an edge shape or a chain's child).
void b2CollideEdgeAndCircle(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA,
                            const b2CircleShape* circleB, const b2Transform& xfB);
void b2CollideEdgeAndPolygon(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA,
                             const b2PolygonShape* polygonB, const b2Transform& xfB);

// The edge of poly1 that separates it most from poly2, and that separation.
float b2FindMaxSeparation(int32_t* edgeIndex, const b2PolygonShape* poly1, const b2Transform& xf1,
                          const b2PolygonShape* poly2, const b2Transform& xf2);
// The edge of poly2 most anti-parallel to poly1's edge1, in world coordinates.
void b2FindIncidentEdge(b2ClipVertex c[2], const b2PolygonShape* poly1, const b2Transform& xf1, int32_t edge1,
                        const b2PolygonShape* poly2, const b2Transform& xf2);
// Keeps the part of segment vIn on the back of the line Dot(normal, x) = offset; the number of
// points kept.
int32_t b2ClipSegmentToLine(b2ClipVertex vOut[2], const b2ClipVertex vIn[2], const b2Vec2& normal, float offset,
                            int32_t vertexIndexA);
