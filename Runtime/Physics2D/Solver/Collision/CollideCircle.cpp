/*
 * Builds one-point manifolds for a circle against another circle or a convex polygon. Both
 * routines reject by comparing distances with the summed radii, and both store local coordinates
 * so that b2WorldManifold can place the contact later. The polygon routine first finds the face of
 * greatest separation, then uses the centre's position along that face to choose between the face
 * and one of its two ends.
 */
#include "Runtime/Physics2D/Solver/Collision/Collision.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/CircleShape.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/PolygonShape.h"

void b2CollideCircles(b2Manifold* manifold, const b2CircleShape* circleA, const b2Transform& xfA,
                      const b2CircleShape* circleB, const b2Transform& xfB)
{
    manifold->pointCount = 0;
    const b2Vec2 pA = b2Mul(xfA, circleA->m_p);
    const b2Vec2 pB = b2Mul(xfB, circleB->m_p);
    const float radius = circleA->m_radius + circleB->m_radius;
    // The comparison is strict, so circles that exactly touch still get a contact.
    if (b2DistanceSquared(pA, pB) > radius * radius)
        return;
    manifold->type = b2Manifold::e_circles;
    manifold->localPoint = circleA->m_p;
    manifold->localNormal.SetZero();
    manifold->pointCount = 1;
    manifold->points[0].localPoint = circleB->m_p;
    manifold->points[0].id.key = 0;
}

void b2CollidePolygonAndCircle(b2Manifold* manifold, const b2PolygonShape* polygonA, const b2Transform& xfA,
                               const b2CircleShape* circleB, const b2Transform& xfB)
{
    manifold->pointCount = 0;
    const b2Vec2 cLocal = b2MulT(xfA, b2Mul(xfB, circleB->m_p));
    const float radius = polygonA->m_radius + circleB->m_radius;
    const int32_t count = polygonA->m_count;
    const b2Vec2* vertices = polygonA->m_vertices;
    const b2Vec2* normals = polygonA->m_normals;
    if (count == 0)
        return;

    // The face of greatest separation.
    int32_t normalIndex = 0;
    float separation = -b2_maxFloat;
    for (int32_t i = 0; i < count; ++i)
    {
        const float s = b2Dot(normals[i], cLocal - vertices[i]);
        // One face line farther away than the summed radii already proves there is no contact.
        if (s > radius)
            return;
        if (s > separation)
        {
            separation = s;
            normalIndex = i;
        }
    }
    const b2Vec2 v1 = vertices[normalIndex];
    const b2Vec2 v2 = vertices[normalIndex + 1 < count ? normalIndex + 1 : 0];

    auto finish = [&](const b2Vec2& localNormal, const b2Vec2& localPoint)
    {
        manifold->pointCount = 1;
        manifold->type = b2Manifold::e_faceA;
        manifold->localNormal = localNormal;
        manifold->localPoint = localPoint;
        manifold->points[0].localPoint = circleB->m_p;
        manifold->points[0].id.key = 0;
    };

    // The centre inside the polygon.
    if (separation < b2_epsilon)
    {
        finish(normals[normalIndex], 0.5f * (v1 + v2));
        return;
    }
    // Both values are positive while the centre projects between v1 and v2. With v1 (1, -1), v2
    // (1, 1) and cLocal (1.3, 1.2), u1 is 4.4 and u2 is -0.4, so the corner v2 is tested.
    const float u1 = b2Dot(cLocal - v1, v2 - v1);
    const float u2 = b2Dot(cLocal - v2, v1 - v2);
    if (u1 <= 0.0f)
    {
        // The face loop accepts too much near a corner: offsets of 0.35 and 0.3 both pass a radius
        // of 0.4, yet the squared distance 0.2125 exceeds 0.16.
        if (b2DistanceSquared(cLocal, v1) > radius * radius)
            return;
        b2Vec2 normal = cLocal - v1;
        normal.Normalize();
        finish(normal, v1);
    }
    else if (u2 <= 0.0f)
    {
        if (b2DistanceSquared(cLocal, v2) > radius * radius)
            return;
        b2Vec2 normal = cLocal - v2;
        normal.Normalize();
        finish(normal, v2);
    }
    else
    {
        const b2Vec2 faceCenter = 0.5f * (v1 + v2);
        if (b2Dot(cLocal - faceCenter, normals[normalIndex]) > radius)
            return;
        finish(normals[normalIndex], faceCenter);
    }
}
