/*
 * Collides two convex polygons by separating axes and clipping. A shared setup step measures the
 * greatest face separation from each side, takes the better polygon as reference, finds the
 * incident edge on the other and prepares the reference line in world coordinates. The plain
 * routine clips with side lines widened by the radii and needs two surviving clip points. The
 * rounded routine clips to the exact face and, when that yields nothing, falls back to the closest
 * pair of corners as a circle contact.
 */
#include "Runtime/Physics2D/Solver/Collision/Collision.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/PolygonShape.h"

#include <utility>

// For each face of poly1 the deepest vertex of poly2 gives that face's separation, and the largest
// such value wins. Radii are not included, so callers compare the result with their sum. Two boxes
// of half-width 1 whose centres are 2.1 apart along x give 0.1.
float b2FindMaxSeparation(int32_t* edgeIndex, const b2PolygonShape* poly1, const b2Transform& xf1,
                          const b2PolygonShape* poly2, const b2Transform& xf2)
{
    // Working in poly2's frame leaves its vertices untransformed in the inner loop.
    const b2Transform xf = b2MulT(xf2, xf1);
    int32_t bestIndex = 0;
    float maxSeparation = -b2_maxFloat;
    for (int32_t i = 0; i < poly1->m_count; ++i)
    {
        // Edge i of poly1 in poly2's frame.
        const b2Vec2 n = b2Mul(xf.q, poly1->m_normals[i]);
        const b2Vec2 v1 = b2Mul(xf, poly1->m_vertices[i]);
        float si = b2_maxFloat;
        for (int32_t j = 0; j < poly2->m_count; ++j)
            si = b2Min(si, b2Dot(n, poly2->m_vertices[j] - v1));
        // On equal separations the first face is kept, so the index does not depend on later ties.
        if (si > maxSeparation)
        {
            maxSeparation = si;
            bestIndex = i;
        }
    }
    *edgeIndex = bestIndex;
    return maxSeparation;
}

void b2FindIncidentEdge(b2ClipVertex c[2], const b2PolygonShape* poly1, const b2Transform& xf1, int32_t edge1,
                        const b2PolygonShape* poly2, const b2Transform& xf2)
{
    // The reference normal in poly2's frame; the most anti-parallel face, the later on a tie.
    const b2Vec2 normal1 = b2MulT(xf2.q, b2Mul(xf1.q, poly1->m_normals[edge1]));
    int32_t index = 0;
    float minDot = b2_maxFloat;
    for (int32_t i = 0; i < poly2->m_count; ++i)
    {
        const float dot = b2Dot(normal1, poly2->m_normals[i]);
        if (dot <= minDot)
        {
            minDot = dot;
            index = i;
        }
    }
    const int32_t i1 = index;
    // Edge i runs from vertex i to the next one, and the last edge closes back to vertex 0.
    const int32_t i2 = i1 + 1 < poly2->m_count ? i1 + 1 : 0;
    c[0].v = b2Mul(xf2, poly2->m_vertices[i1]);
    // The ids are written as if poly1 were shape A. KeepClippedPoints exchanges the two sides when
    // the reference is really B.
    c[0].id.cf.indexA = static_cast<uint8_t>(edge1);
    c[0].id.cf.indexB = static_cast<uint8_t>(i1);
    c[0].id.cf.typeA = b2ContactFeature::e_face;
    c[0].id.cf.typeB = b2ContactFeature::e_vertex;
    c[1].v = b2Mul(xf2, poly2->m_vertices[i2]);
    c[1].id.cf.indexA = static_cast<uint8_t>(edge1);
    c[1].id.cf.indexB = static_cast<uint8_t>(i2);
    c[1].id.cf.typeA = b2ContactFeature::e_face;
    c[1].id.cf.typeB = b2ContactFeature::e_vertex;
}

namespace
{
// The reference face both polygon routines clip against.
struct PolygonClipSetup
{
    const b2PolygonShape* poly1;
    const b2PolygonShape* poly2;
    b2Transform xf1, xf2;
    // True when B supplies the reference face, so that poly1 is B and poly2 is A.
    bool flip;
    float totalRadius;
    // In world coordinates, like tangent, normal, v11 and v12, while localNormal and planePoint
    // stay in poly1's frame.
    b2ClipVertex incidentEdge[2];
    int32_t iv1, iv2;
    b2Vec2 localNormal, planePoint;
    b2Vec2 tangent, normal;
    b2Vec2 v11, v12;
    float frontOffset;
};

// Steps shared by both routines up to the offsets; false when a separating axis leaves no contact.
bool SetUpPolygonClip(PolygonClipSetup* s, const b2PolygonShape* polyA, const b2Transform& xfA,
                      const b2PolygonShape* polyB, const b2Transform& xfB)
{
    // An empty polygon would leave the separation searches at their extreme starting values, so it
    // is refused first.
    if (polyA->m_count == 0 || polyB->m_count == 0)
        return false;
    s->totalRadius = polyA->m_radius + polyB->m_radius;
    int32_t edgeA = 0;
    const float separationA = b2FindMaxSeparation(&edgeA, polyA, xfA, polyB, xfB);
    if (separationA > s->totalRadius)
        return false;
    int32_t edgeB = 0;
    const float separationB = b2FindMaxSeparation(&edgeB, polyB, xfB, polyA, xfA);
    if (separationB > s->totalRadius)
        return false;

    int32_t edge1;
    // B must win by a small margin. With near-equal faces A stays the reference, which keeps the
    // manifold type and feature ids from swapping between steps.
    if (separationB > separationA + 0.1f * b2_linearSlop)
    {
        s->poly1 = polyB;
        s->poly2 = polyA;
        s->xf1 = xfB;
        s->xf2 = xfA;
        edge1 = edgeB;
        s->flip = true;
    }
    else
    {
        s->poly1 = polyA;
        s->poly2 = polyB;
        s->xf1 = xfA;
        s->xf2 = xfB;
        edge1 = edgeA;
        s->flip = false;
    }
    b2FindIncidentEdge(s->incidentEdge, s->poly1, s->xf1, edge1, s->poly2, s->xf2);

    const int32_t count1 = s->poly1->m_count;
    s->iv1 = edge1;
    s->iv2 = edge1 + 1 < count1 ? edge1 + 1 : 0;
    b2Vec2 v11 = s->poly1->m_vertices[s->iv1];
    b2Vec2 v12 = s->poly1->m_vertices[s->iv2];
    b2Vec2 localTangent = v12 - v11;
    localTangent.Normalize();
    // Crossing with 1 turns the tangent clockwise: (0, 1) becomes (1, 0), which points outwards
    // for counterclockwise vertices.
    s->localNormal = b2Cross(localTangent, 1.0f);
    s->planePoint = 0.5f * (v11 + v12);
    s->tangent = b2Mul(s->xf1.q, localTangent);
    s->normal = b2Cross(s->tangent, 1.0f);
    s->v11 = b2Mul(s->xf1, v11);
    s->v12 = b2Mul(s->xf1, v12);
    s->frontOffset = b2Dot(s->normal, s->v11);
    return true;
}

// Keeps the clipped points within totalRadius of the reference face; the number kept.
int32_t KeepClippedPoints(b2Manifold* manifold, const PolygonClipSetup& s, const b2ClipVertex clipPoints[2])
{
    int32_t pointCount = 0;
    for (int32_t i = 0; i < b2_maxManifoldPoints; ++i)
    {
        // Measured from the reference line before radii, so a point is kept while the rounded
        // surfaces touch or overlap.
        const float separation = b2Dot(s.normal, clipPoints[i].v) - s.frontOffset;
        if (separation > s.totalRadius)
            continue;
        b2ManifoldPoint* cp = manifold->points + pointCount;
        // Stored in the incident polygon's frame, which is B's for a face A manifold and A's when
        // flipped.
        cp->localPoint = b2MulT(s.xf2, clipPoints[i].v);
        cp->id = clipPoints[i].id;
        if (s.flip)
        {
            // The features are named from A's side.
            const b2ContactFeature cf = cp->id.cf;
            // The copy is needed because each assignment overwrites a value that another one
            // reads.
            cp->id.cf.indexA = cf.indexB;
            cp->id.cf.indexB = cf.indexA;
            cp->id.cf.typeA = cf.typeB;
            cp->id.cf.typeB = cf.typeA;
        }
        ++pointCount;
    }
    return pointCount;
}
} // namespace

void b2CollidePolygons(b2Manifold* manifold, const b2PolygonShape* polygonA, const b2Transform& xfA,
                       const b2PolygonShape* polygonB, const b2Transform& xfB)
{
    manifold->pointCount = 0;
    PolygonClipSetup s;
    if (!SetUpPolygonClip(&s, polygonA, xfA, polygonB, xfB))
        return;
    // The side lines are moved out by the radii. For a face from (1, -1) to (1, 1) and a total
    // radius of 0.02, both offsets are 1.02, which keeps y from -1.02 to 1.02.
    const float sideOffset1 = -b2Dot(s.tangent, s.v11) + s.totalRadius;
    const float sideOffset2 = b2Dot(s.tangent, s.v12) + s.totalRadius;

    b2ClipVertex clipPoints1[2];
    b2ClipVertex clipPoints2[2];
    // The negated tangent cuts beyond v11 and the second call cuts beyond v12. Each cut labels its
    // new point with the index of the vertex it passes through.
    if (b2ClipSegmentToLine(clipPoints1, s.incidentEdge, -s.tangent, sideOffset1, s.iv1) < 2)
        return;
    if (b2ClipSegmentToLine(clipPoints2, clipPoints1, s.tangent, sideOffset2, s.iv2) < 2)
        return;

    manifold->type = s.flip ? b2Manifold::e_faceB : b2Manifold::e_faceA;
    manifold->localNormal = s.localNormal;
    manifold->localPoint = s.planePoint;
    manifold->pointCount = KeepClippedPoints(manifold, s, clipPoints2);
}

void b2CollideRoundedPolygons(b2Manifold* manifold, const b2PolygonShape* polygonA, const b2Transform& xfA,
                              const b2PolygonShape* polygonB, const b2Transform& xfB)
{
    manifold->pointCount = 0;
    PolygonClipSetup s;
    if (!SetUpPolygonClip(&s, polygonA, xfA, polygonB, xfB))
        return;
    // The radius is not in the side offsets: the rounded ends are the corner fallback's.
    const float sideOffset1 = -b2Dot(s.tangent, s.v11);
    const float sideOffset2 = b2Dot(s.tangent, s.v12);

    b2ClipVertex clipPoints1[2];
    b2ClipVertex clipPoints2[2];
    if (b2ClipSegmentToLine(clipPoints1, s.incidentEdge, -s.tangent, sideOffset1, s.iv1) == 2 &&
        b2ClipSegmentToLine(clipPoints2, clipPoints1, s.tangent, sideOffset2, s.iv2) == 2)
    {
        // A result of 0 means no point was written, so the fallback below starts from an untouched
        // manifold.
        const int32_t pointCount = KeepClippedPoints(manifold, s, clipPoints2);
        if (pointCount > 0)
        {
            manifold->type = s.flip ? b2Manifold::e_faceB : b2Manifold::e_faceA;
            manifold->localNormal = s.localNormal;
            manifold->localPoint = s.planePoint;
            manifold->pointCount = pointCount;
            return;
        }
    }

    // The closest pair of corners: the reference face's ends against the incident edge's.
    const b2Vec2 c0 = s.incidentEdge[0].v;
    const b2Vec2 c1 = s.incidentEdge[1].v;
    // Both corner pairs are in world coordinates, so plain squared distances can be compared.
    const float d0r1 = b2DistanceSquared(c0, s.v11), d1r1 = b2DistanceSquared(c1, s.v11);
    const float d0r2 = b2DistanceSquared(c0, s.v12), d1r2 = b2DistanceSquared(c1, s.v12);
    const float distanceA = b2Min(d0r1, d1r1);
    const float distanceB = b2Min(d0r2, d1r2);
    b2Vec2 corner, incident;
    float distanceSquared;
    if (distanceB <= distanceA)
    {
        corner = s.v12;
        incident = d0r2 < d1r2 ? c0 : c1;
        distanceSquared = distanceB;
    }
    else
    {
        corner = s.v11;
        incident = d0r1 < d1r1 ? c0 : c1;
        distanceSquared = distanceA;
    }
    // The corners act as circles, so contact needs their distance to be within the summed radii.
    if (distanceSquared > s.totalRadius * s.totalRadius)
        return;

    b2Vec2 pointOnA = b2MulT(s.xf1, corner);
    b2Vec2 pointOnB = b2MulT(s.xf2, incident);
    // The circles type expects its first point on A and its second on B, whichever polygon was the
    // reference.
    if (s.flip)
        std::swap(pointOnA, pointOnB);
    manifold->type = b2Manifold::e_circles;
    manifold->pointCount = 1;
    manifold->localNormal.SetZero();
    manifold->localPoint = pointOnA;
    manifold->points[0].localPoint = pointOnB;
    manifold->points[0].id.key = 0;
}
