/*
 * Collides an edge, with optional ghost neighbours, against a circle or a polygon. The circle
 * routine sorts the centre into the region of one end or of the segment and hands an end region to
 * the neighbouring edge when that edge covers it. The polygon routine runs a collider that moves
 * the polygon into the edge's frame, picks a side and the permitted normals, and searches both
 * shapes for a separating axis. The better axis gives the reference face, the other shape's edge
 * is clipped against its ends, and the surviving points go into the manifold.
 */
#include "Runtime/Physics2D/Solver/Collision/Collision.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/CircleShape.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/EdgeShape.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/PolygonShape.h"

void b2CollideEdgeAndCircle(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA,
                            const b2CircleShape* circleB, const b2Transform& xfB)
{
    manifold->pointCount = 0;
    const b2Vec2 Q = b2MulT(xfA, b2Mul(xfB, circleB->m_p));
    const b2Vec2 A = edgeA->m_vertex1;
    const b2Vec2 B = edgeA->m_vertex2;
    const b2Vec2 e = B - A;
    // These are unnormalised weights for the nearest point on the segment: u belongs to A and v to
    // B. A weight of zero or less means the centre lies beyond the opposite end.
    const float u = b2Dot(e, B - Q);
    const float v = b2Dot(e, Q - A);
    const float radius = edgeA->m_radius + circleB->m_radius;

    b2ContactFeature cf;
    cf.indexB = 0;
    cf.typeB = b2ContactFeature::e_vertex;

    // An end acts as a circle centre, so the normal stays zero and is derived later from the two
    // centres. The lambda completes the shared cf before copying it into the point.
    auto vertexContact = [&](const b2Vec2& P, uint8_t index)
    {
        cf.indexA = index;
        cf.typeA = b2ContactFeature::e_vertex;
        manifold->pointCount = 1;
        manifold->type = b2Manifold::e_circles;
        manifold->localNormal.SetZero();
        manifold->localPoint = P;
        manifold->points[0].id.key = 0;
        manifold->points[0].id.cf = cf;
        manifold->points[0].localPoint = circleB->m_p;
    };

    // Region A: a contact in the previous edge's Voronoi region is that edge's.
    if (v <= 0.0f)
    {
        if (b2DistanceSquared(Q, A) > radius * radius)
            return;
        // A positive product means the centre projects onto the previous edge before its end. With
        // m_vertex0 (-4, 0), A (0, 0) and Q (-0.1, 0.3) it is 0.4, so this edge stays silent and
        // the corner is not reported twice.
        if (edgeA->m_hasVertex0 && b2Dot(A - edgeA->m_vertex0, A - Q) > 0.0f)
            return;
        vertexContact(A, 0);
        return;
    }
    // Region B, handed over to the next edge the same way.
    if (u <= 0.0f)
    {
        if (b2DistanceSquared(Q, B) > radius * radius)
            return;
        if (edgeA->m_hasVertex3 && b2Dot(edgeA->m_vertex3 - B, Q - B) > 0.0f)
            return;
        vertexContact(B, 1);
        return;
    }
    // Region AB.
    const float den = b2Dot(e, e);
    // u + v equals Dot(e, e), so with both positive the division is sound. For A (0, 0), B (4, 0)
    // and Q (1, 0.5), u is 12, v is 4 and den is 16, giving P (1, 0).
    const b2Vec2 P = (1.0f / den) * (u * A + v * B);
    if (b2DistanceSquared(Q, P) > radius * radius)
        return;
    // The edge collides from both sides, so the perpendicular is turned towards the circle.
    b2Vec2 n(-e.y, e.x);
    if (b2Dot(n, Q - A) < 0.0f)
        n = -n;
    n.Normalize();
    cf.indexA = 0;
    cf.typeA = b2ContactFeature::e_face;
    manifold->pointCount = 1;
    manifold->type = b2Manifold::e_faceA;
    manifold->localNormal = n;
    // Any point on the edge's line would serve here, since the world step uses it only to measure
    // distance along the normal.
    manifold->localPoint = A;
    manifold->points[0].id.key = 0;
    manifold->points[0].id.cf = cf;
    manifold->points[0].localPoint = circleB->m_p;
}

namespace
{
// The polygon in the edge's frame.
struct b2TempPolygon
{
    b2Vec2 vertices[b2_maxPolygonVertices];
    b2Vec2 normals[b2_maxPolygonVertices];
    int32_t count;
};

// A candidate separating axis: which shape owns it, which face, and the signed gap along it,
// negative for overlap. e_unknown reports that no polygon face was acceptable.
struct b2EPAxis
{
    enum Type
    {
        e_unknown = 0,
        e_edgeA = 1,
        e_edgeB = 2
    };
    Type type;
    int32_t index;
    float separation;
};

// The face to clip against, in the edge's frame. The side normals point outwards past v1 and v2,
// and the offsets place the side lines through those ends.
struct b2ReferenceFace
{
    int32_t i1, i2;
    b2Vec2 v1, v2;
    b2Vec2 normal;
    b2Vec2 sideNormal1;
    float sideOffset1;
    b2Vec2 sideNormal2;
    float sideOffset2;
};

// Edge against polygon, in the edge's frame. The ghost vertices give the range of normals the
// corners allow, so a polygon sliding along a chain is not caught on its inner corners.
class b2EPCollider
{
  public:
    void Collide(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA, const b2PolygonShape* polygonB,
                 const b2Transform& xfB);

  private:
    b2EPAxis ComputeEdgeSeparation() const;
    b2EPAxis ComputePolygonSeparation() const;

    b2TempPolygon m_polygonB;
    // Takes polygon B's coordinates into edge A's frame. Its inverse brings clipped points back to
    // B.
    b2Transform m_xf;
    b2Vec2 m_centroidB;
    b2Vec2 m_v0, m_v1, m_v2, m_v3;
    b2Vec2 m_normal0, m_normal1, m_normal2;
    b2Vec2 m_normal;
    // Limits on the collision normal at the two ends. Which end each belongs to depends on
    // m_front, because the perpendicular they are measured against turns with m_normal.
    b2Vec2 m_lowerLimit, m_upperLimit;
    float m_radius;
    // True when the polygon is treated as lying on the m_normal1 side, to the right when going
    // from m_v1 to m_v2.
    bool m_front;
};

// The order matters: the side and limits must be set and the polygon copied before either
// separation method runs, as both read those members.
void b2EPCollider::Collide(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA,
                           const b2PolygonShape* polygonB, const b2Transform& xfB)
{
    m_xf = b2MulT(xfA, xfB);
    m_centroidB = b2Mul(m_xf, polygonB->m_centroid);
    m_v0 = edgeA->m_vertex0;
    m_v1 = edgeA->m_vertex1;
    m_v2 = edgeA->m_vertex2;
    m_v3 = edgeA->m_vertex3;
    const bool hasVertex0 = edgeA->m_hasVertex0;
    const bool hasVertex3 = edgeA->m_hasVertex3;

    b2Vec2 edge1 = m_v2 - m_v1;
    edge1.Normalize();
    m_normal1.Set(edge1.y, -edge1.x);
    // The centroid stands for the whole polygon when the side is chosen, so a polygon straddling
    // the edge still gets one definite side.
    const float offset1 = b2Dot(m_normal1, m_centroidB - m_v1);
    float offset0 = 0.0f, offset2 = 0.0f;
    bool convex1 = false, convex2 = false;
    if (hasVertex0)
    {
        b2Vec2 edge0 = m_v1 - m_v0;
        edge0.Normalize();
        m_normal0.Set(edge0.y, -edge0.x);
        // A left turn makes the corner bulge towards the front, because the normals point to the
        // right of the direction of travel.
        convex1 = b2Cross(edge0, edge1) >= 0.0f;
        offset0 = b2Dot(m_normal0, m_centroidB - m_v0);
    }
    if (hasVertex3)
    {
        b2Vec2 edge2 = m_v3 - m_v2;
        edge2.Normalize();
        m_normal2.Set(edge2.y, -edge2.x);
        convex2 = b2Cross(edge1, edge2) > 0.0f;
        offset2 = b2Dot(m_normal2, m_centroidB - m_v2);
    }

    // Which side the polygon is on, and the normal limits the corners allow on that side.
    const b2Vec2 n0 = m_normal0, n1 = m_normal1, n2 = m_normal2;
    // Without a ghost vertex its offset stays 0 and its normal is not set, so the branches below
    // read front0 and n0, or front2 and n2, only when that vertex exists.
    const bool front0 = offset0 >= 0.0f, front1 = offset1 >= 0.0f, front2 = offset2 >= 0.0f;
    b2Vec2 frontLower, frontUpper, backLower, backUpper;
    if (hasVertex0 && hasVertex3)
    {
        if (convex1 && convex2)
        {
            // At convex corners, being in front of any one of the three edges is enough, and the
            // front normals may swing as far as n0 and n2. The back is concave there, so its
            // limits collapse to -n1.
            m_front = front0 || front1 || front2;
            frontLower = n0, frontUpper = n2, backLower = -n1, backUpper = -n1;
        }
        else if (convex1)
        {
            m_front = front0 || (front1 && front2);
            frontLower = n0, frontUpper = n1, backLower = -n2, backUpper = -n1;
        }
        else if (convex2)
        {
            m_front = front2 || (front0 && front1);
            frontLower = n1, frontUpper = n2, backLower = -n1, backUpper = -n0;
        }
        else
        {
            // With no convex corner the polygon must be in front of all three edges. The front
            // normal is then pinned to n1, while the back may swing towards the neighbours.
            m_front = front0 && front1 && front2;
            frontLower = n1, frontUpper = n1, backLower = -n2, backUpper = -n0;
        }
    }
    else if (hasVertex0)
    {
        if (convex1)
        {
            m_front = front0 || front1;
            // A limit opposite to the chosen normal rejects nothing, which leaves an end without a
            // ghost vertex unrestricted. Here that is the m_v2 end.
            frontLower = n0, frontUpper = -n1, backLower = n1, backUpper = -n1;
        }
        else
        {
            m_front = front0 && front1;
            frontLower = n1, frontUpper = -n1, backLower = n1, backUpper = -n0;
        }
    }
    else if (hasVertex3)
    {
        if (convex2)
        {
            m_front = front1 || front2;
            frontLower = -n1, frontUpper = n2, backLower = -n1, backUpper = n1;
        }
        else
        {
            m_front = front1 && front2;
            frontLower = -n1, frontUpper = n1, backLower = -n2, backUpper = n1;
        }
    }
    else
    {
        m_front = front1;
        frontLower = -n1, frontUpper = -n1, backLower = n1, backUpper = n1;
    }
    m_normal = m_front ? n1 : -n1;
    m_lowerLimit = m_front ? frontLower : backLower;
    m_upperLimit = m_front ? frontUpper : backUpper;

    m_polygonB.count = polygonB->m_count;
    for (int32_t i = 0; i < polygonB->m_count; ++i)
    {
        // Transforming once lets the later loops work in one frame. The fixed arrays require
        // m_count to be at most b2_maxPolygonVertices.
        m_polygonB.vertices[i] = b2Mul(m_xf, polygonB->m_vertices[i]);
        m_polygonB.normals[i] = b2Mul(m_xf.q, polygonB->m_normals[i]);
    }
    m_radius = polygonB->m_radius + edgeA->m_radius;
    manifold->pointCount = 0;
    if (m_polygonB.count == 0)
        return;

    const b2EPAxis edgeAxis = ComputeEdgeSeparation();
    if (edgeAxis.separation > m_radius)
        return;
    const b2EPAxis polygonAxis = ComputePolygonSeparation();
    if (polygonAxis.type != b2EPAxis::e_unknown && polygonAxis.separation > m_radius)
        return;

    // The polygon's face wins only by a clear margin, so the normal does not flicker.
    const b2EPAxis primaryAxis =
        polygonAxis.type != b2EPAxis::e_unknown && polygonAxis.separation > 0.98f * edgeAxis.separation + 0.001f
            ? polygonAxis
            : edgeAxis;

    b2ClipVertex ie[2];
    b2ReferenceFace rf;
    // The margin works on signed separations: with the edge at -0.1, the polygon's face must be
    // above -0.097 to become the reference.
    if (primaryAxis.type == b2EPAxis::e_edgeA)
    {
        manifold->type = b2Manifold::e_faceA;
        int32_t bestIndex = 0;
        // The incident edge is the polygon face whose normal most opposes the reference normal. On
        // a tie the first one found stays.
        float bestValue = b2Dot(m_normal, m_polygonB.normals[0]);
        for (int32_t i = 1; i < m_polygonB.count; ++i)
        {
            const float value = b2Dot(m_normal, m_polygonB.normals[i]);
            if (value < bestValue)
            {
                bestValue = value;
                bestIndex = i;
            }
        }
        const int32_t i1 = bestIndex;
        const int32_t i2 = i1 + 1 < m_polygonB.count ? i1 + 1 : 0;
        ie[0].v = m_polygonB.vertices[i1];
        ie[0].id.cf.indexA = 0;
        ie[0].id.cf.indexB = static_cast<uint8_t>(i1);
        ie[0].id.cf.typeA = b2ContactFeature::e_face;
        ie[0].id.cf.typeB = b2ContactFeature::e_vertex;
        ie[1].v = m_polygonB.vertices[i2];
        ie[1].id.cf.indexA = 0;
        ie[1].id.cf.indexB = static_cast<uint8_t>(i2);
        ie[1].id.cf.typeA = b2ContactFeature::e_face;
        ie[1].id.cf.typeB = b2ContactFeature::e_vertex;
        if (m_front)
        {
            // Swapping the ends along with the normal for the back side keeps rf.v1 and rf.v2 in
            // the order the side normals below depend on.
            rf.i1 = 0;
            rf.i2 = 1;
            rf.v1 = m_v1;
            rf.v2 = m_v2;
            rf.normal = m_normal1;
        }
        else
        {
            rf.i1 = 1;
            rf.i2 = 0;
            rf.v1 = m_v2;
            rf.v2 = m_v1;
            rf.normal = -m_normal1;
        }
    }
    else
    {
        manifold->type = b2Manifold::e_faceB;
        // Roles are reversed here: the edge is the segment to be clipped and the polygon's face is
        // the reference.
        ie[0].v = m_v1;
        ie[0].id.cf.indexA = 0;
        ie[0].id.cf.indexB = static_cast<uint8_t>(primaryAxis.index);
        ie[0].id.cf.typeA = b2ContactFeature::e_vertex;
        ie[0].id.cf.typeB = b2ContactFeature::e_face;
        ie[1].v = m_v2;
        ie[1].id = ie[0].id;
        rf.i1 = primaryAxis.index;
        rf.i2 = rf.i1 + 1 < m_polygonB.count ? rf.i1 + 1 : 0;
        rf.v1 = m_polygonB.vertices[rf.i1];
        rf.v2 = m_polygonB.vertices[rf.i2];
        rf.normal = m_polygonB.normals[rf.i1];
    }

    // Turning the normal this way gives the direction from v2 to v1, provided polygon vertices run
    // counterclockwise. Points on the inner side of both lines lie between the face's ends.
    rf.sideNormal1.Set(rf.normal.y, -rf.normal.x);
    rf.sideNormal2 = -rf.sideNormal1;
    rf.sideOffset1 = b2Dot(rf.sideNormal1, rf.v1);
    rf.sideOffset2 = b2Dot(rf.sideNormal2, rf.v2);

    b2ClipVertex clipPoints1[2];
    b2ClipVertex clipPoints2[2];
    // Fewer than two points means the segment does not usefully overlap the face's span, and
    // pointCount is still 0 from above.
    if (b2ClipSegmentToLine(clipPoints1, ie, rf.sideNormal1, rf.sideOffset1, rf.i1) < b2_maxManifoldPoints)
        return;
    if (b2ClipSegmentToLine(clipPoints2, clipPoints1, rf.sideNormal2, rf.sideOffset2, rf.i2) < b2_maxManifoldPoints)
        return;

    if (primaryAxis.type == b2EPAxis::e_edgeA)
    {
        manifold->localNormal = rf.normal;
        manifold->localPoint = rf.v1;
    }
    else
    {
        // A face B manifold is stored in B's own coordinates, so these come from the original
        // shape and not from the transformed copy.
        manifold->localNormal = polygonB->m_normals[rf.i1];
        manifold->localPoint = polygonB->m_vertices[rf.i1];
    }

    int32_t pointCount = 0;
    for (int32_t i = 0; i < b2_maxManifoldPoints; ++i)
    {
        // Clipping bounded the points sideways only, so an end that rises away from the face must
        // still be dropped.
        if (b2Dot(rf.normal, clipPoints2[i].v - rf.v1) > m_radius)
            continue;
        b2ManifoldPoint* cp = manifold->points + pointCount;
        if (primaryAxis.type == b2EPAxis::e_edgeA)
        {
            // The incident points belong to polygon B but were clipped in the edge's frame, so
            // they are taken back to B.
            cp->localPoint = b2MulT(m_xf, clipPoints2[i].v);
            cp->id = clipPoints2[i].id;
        }
        else
        {
            // The edge's frame is A's frame, so no transform is needed.
            cp->localPoint = clipPoints2[i].v;
            cp->id.cf.typeA = clipPoints2[i].id.cf.typeB;
            cp->id.cf.typeB = clipPoints2[i].id.cf.typeA;
            cp->id.cf.indexA = clipPoints2[i].id.cf.indexB;
            cp->id.cf.indexB = clipPoints2[i].id.cf.indexA;
        }
        ++pointCount;
    }
    manifold->pointCount = pointCount;
}

// Measures the gap along the chosen normal as the smallest vertex distance from the edge's line,
// which is the polygon's deepest vertex. It is called with at least one vertex.
b2EPAxis b2EPCollider::ComputeEdgeSeparation() const
{
    b2EPAxis axis;
    axis.type = b2EPAxis::e_edgeA;
    axis.index = m_front ? 0 : 1;
    axis.separation = b2_maxFloat;
    for (int32_t i = 0; i < m_polygonB.count; ++i)
        axis.separation = b2Min(axis.separation, b2Dot(m_normal, m_polygonB.vertices[i] - m_v1));
    return axis;
}

// Tests each polygon face against the edge's two ends, and returns either the first face that
// proves separation or the best face the corner limits allow.
b2EPAxis b2EPCollider::ComputePolygonSeparation() const
{
    b2EPAxis axis;
    axis.type = b2EPAxis::e_unknown;
    axis.index = -1;
    axis.separation = -b2_maxFloat;
    // This equals the edge direction from m_v1 to m_v2 on the front side and its reverse on the
    // back. The upper limit therefore guards the m_v2 corner in front and the m_v1 corner behind.
    const b2Vec2 perp(-m_normal.y, m_normal.x);
    for (int32_t i = 0; i < m_polygonB.count; ++i)
    {
        const b2Vec2 n = -m_polygonB.normals[i];
        const float s1 = b2Dot(n, m_polygonB.vertices[i] - m_v1);
        const float s2 = b2Dot(n, m_polygonB.vertices[i] - m_v2);
        const float s = b2Min(s1, s2);
        if (s > m_radius)
        {
            // A gap beyond the radius rules out contact whatever the corner limits say, so it is
            // returned before they are checked.
            axis.type = b2EPAxis::e_edgeB;
            axis.index = i;
            axis.separation = s;
            return axis;
        }
        // Only normals inside the corners' range may separate.
        if (b2Dot(n, perp) >= 0.0f)
        {
            // Skips a normal that leans farther from m_normal than the limit does, with
            // b2_angularSlop as tolerance. When the limit equals m_normal, only nearly parallel
            // faces pass.
            if (b2Dot(n - m_upperLimit, m_normal) < -b2_angularSlop)
                continue;
        }
        else if (b2Dot(n - m_lowerLimit, m_normal) < -b2_angularSlop)
        {
            continue;
        }
        if (s > axis.separation)
        {
            axis.type = b2EPAxis::e_edgeB;
            axis.index = i;
            axis.separation = s;
        }
    }
    return axis;
}
} // namespace

void b2CollideEdgeAndPolygon(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA,
                             const b2PolygonShape* polygonB, const b2Transform& xfB)
{
    // The collider holds scratch state for one call and is rebuilt for each pair.
    b2EPCollider collider;
    collider.Collide(manifold, edgeA, xfA, polygonB, xfB);
}
