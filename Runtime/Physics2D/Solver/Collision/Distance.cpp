/*
 * Runs GJK on the Minkowski difference B - A: the closest points of two convex vertex sets are
 * found by moving a simplex of up to three difference points toward the origin. b2DistanceProxy
 * reduces a shape to core vertices plus a radius, and b2Simplex holds the working points, their
 * weights and the vertex indices they came from. b2Distance rebuilds the simplex from the cache,
 * then alternates solving, choosing a direction and adding a support point until nothing new turns
 * up. Radii are applied last, so the search and the cache deal with the cores alone. b2TestOverlap
 * is a cold-started call of the same routine.
 */
#include "Runtime/Physics2D/Solver/Collision/Distance.h"

#include "Runtime/Physics2D/Solver/Collision/Shapes/CapsuleShape.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/ChainShape.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/CircleShape.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/EdgeShape.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/PolygonShape.h"

// Except for chains, m_vertices points into the shape itself, so the shape must outlive the proxy
// and keep its vertices in place.
void b2DistanceProxy::Set(const b2Shape* shape, int32_t index)
{
    // Reset first, so that the early returns below leave a reused proxy empty instead of holding
    // its previous shape.
    m_vertices = nullptr;
    m_count = 0;
    m_radius = 0.0f;
    switch (shape->GetType())
    {
    case b2Shape::e_circle:
    {
        const auto* circle = static_cast<const b2CircleShape*>(shape);
        m_vertices = &circle->m_p;
        m_count = 1;
        break;
    }
    case b2Shape::e_polygon:
    {
        const auto* polygon = static_cast<const b2PolygonShape*>(shape);
        m_vertices = polygon->m_vertices;
        m_count = polygon->m_count;
        break;
    }
    case b2Shape::e_chain:
    {
        const auto* chain = static_cast<const b2ChainShape*>(shape);
        if (index < 0 || index >= chain->m_count)
            return;
        m_buffer[0] = chain->m_vertices[index];
        // The last vertex pairs with vertex 0, closing the loop: with 4 vertices, index 3 gives
        // the segment from vertex 3 to vertex 0.
        m_buffer[1] = index + 1 < chain->m_count ? chain->m_vertices[index + 1] : chain->m_vertices[0];
        // Points into this very proxy; a member-wise copy would still refer to the buffer of the
        // proxy it was copied from.
        m_vertices = m_buffer;
        m_count = 2;
        break;
    }
    case b2Shape::e_edge:
    {
        const auto* edge = static_cast<const b2EdgeShape*>(shape);
        // Count 2 makes GetVertex(1) read the vector stored right after m_vertex1, so the edge's
        // two end points must stay adjacent members. The capsule case relies on the same layout
        // after m_p1.
        m_vertices = &edge->m_vertex1;
        m_count = 2;
        break;
    }
    case b2Shape::e_capsule:
    {
        const auto* capsule = static_cast<const b2CapsuleShape*>(shape);
        m_vertices = &capsule->m_p1;
        m_count = 2;
        break;
    }
    default:
        return;
    }
    m_radius = shape->m_radius;
}

// A linear scan; d must be in the shape's local frame, because the vertices are.
int32_t b2DistanceProxy::GetSupport(const b2Vec2& d) const
{
    int32_t bestIndex = 0;
    // The 0 returned here is no usable index on an empty proxy, so callers check the count before
    // they fetch the vertex.
    if (m_count <= 0)
        return bestIndex;
    float bestValue = b2Dot(m_vertices[0], d);
    for (int32_t i = 1; i < m_count; ++i)
    {
        const float value = b2Dot(m_vertices[i], d);
        // The strict comparison keeps the first of equal vertices, so a repeated direction yields
        // the same index and the duplicate test in b2Distance can end the loop.
        if (value > bestValue)
        {
            bestIndex = i;
            bestValue = value;
        }
    }
    return bestIndex;
}

// Only indices come from the cache; positions are recomputed with the current transforms, so the
// warm start survives motion. The indices are not range-checked and must come from an earlier call
// on the same two shape children.
void b2Simplex::ReadCache(const b2SimplexCache* cache, const b2DistanceProxy* proxyA, const b2Transform& transformA,
                          const b2DistanceProxy* proxyB, const b2Transform& transformB)
{
    m_count = cache->count;
    // m_v1, m_v2 and m_v3 are addressed as an array here, in WriteCache and in b2Distance, so they
    // must stay consecutive and in this order.
    b2SimplexVertex* vertices = &m_v1;
    for (int32_t i = 0; i < m_count; ++i)
    {
        b2SimplexVertex* v = vertices + i;
        v->indexA = cache->indexA[i];
        v->indexB = cache->indexB[i];
        v->wA = b2Mul(transformA, proxyA->GetVertex(v->indexA));
        v->wB = b2Mul(transformB, proxyB->GetVertex(v->indexB));
        v->w = v->wB - v->wA;
        // A placeholder: with two or three vertices, Solve2 or Solve3 sets the weights before they
        // are read, and a single vertex needs none.
        v->a = 0.0f;
    }

    // A simplex whose size changed a lot no longer describes the pair: start over.
    if (m_count > 1)
    {
        const float metric1 = cache->metric;
        const float metric2 = GetMetric();
        // With a cached metric of 1.0, a new one from 0.5 to 2.0 is kept. The epsilon test also
        // drops coincident points and triangles that are flat or have turned clockwise, whose
        // signed area is not positive.
        if (metric2 < 0.5f * metric1 || 2.0f * metric1 < metric2 || metric2 < b2_epsilon)
            m_count = 0;
    }

    // Reached by an empty cache as well as a rejected one; vertex 0 of each proxy is an arbitrary
    // but valid start.
    if (m_count == 0)
    {
        b2SimplexVertex* v = vertices + 0;
        v->indexA = 0;
        v->indexB = 0;
        v->wA = b2Mul(transformA, proxyA->GetVertex(0));
        v->wB = b2Mul(transformB, proxyB->GetVertex(0));
        v->w = v->wB - v->wA;
        v->a = 1.0f;
        m_count = 1;
    }
}

void b2Simplex::WriteCache(b2SimplexCache* cache) const
{
    cache->metric = GetMetric();
    cache->count = static_cast<uint16_t>(m_count);
    const b2SimplexVertex* vertices = &m_v1;
    for (int32_t i = 0; i < m_count; ++i)
    {
        cache->indexA[i] = static_cast<uint8_t>(vertices[i].indexA);
        cache->indexB[i] = static_cast<uint8_t>(vertices[i].indexB);
    }
}

// Gives a direction from the simplex toward the origin, not normalised. It must follow the solve
// step, which has already dropped the vertices that do not support the closest point.
b2Vec2 b2Simplex::GetSearchDirection() const
{
    switch (m_count)
    {
    case 1:
        return -m_v1.w;
    case 2:
    {
        const b2Vec2 e12 = m_v2.w - m_v1.w;
        // The sign tells on which side of the segment the origin lies. For w1 = (-1, 1) and e12 =
        // (4, 0) the cross product is -4, so the second return gives (0, -4), pointing down to the
        // origin.
        if (b2Cross(e12, -m_v1.w) > 0.0f)
            return b2Cross(1.0f, e12);
        return b2Cross(e12, 1.0f);
    }
    default:
        return b2Vec2(0.0f, 0.0f);
    }
}

void b2Simplex::GetWitnessPoints(b2Vec2* pA, b2Vec2* pB) const
{
    switch (m_count)
    {
    case 1:
        *pA = m_v1.wA;
        *pB = m_v1.wB;
        break;
    case 2:
        *pA = m_v1.a * m_v1.wA + m_v2.a * m_v2.wA;
        *pB = m_v1.a * m_v1.wB + m_v2.a * m_v2.wB;
        break;
    case 3:
        *pA = m_v1.a * m_v1.wA + m_v2.a * m_v2.wA + m_v3.a * m_v3.wA;
        *pB = *pA;
        break;
    default:
        break;
    }
}

// Length for a segment, twice the signed area for a triangle, and 0 for a point. ReadCache
// compares it with the cached value to see how far the simplex has deformed.
float b2Simplex::GetMetric() const
{
    switch (m_count)
    {
    case 2:
        return b2Distance(m_v1.w, m_v2.w);
    case 3:
        return b2Cross(m_v2.w - m_v1.w, m_v3.w - m_v1.w);
    default:
        return 0.0f;
    }
}

// Projects the origin on the segment and keeps what supports the closest point. For w1 = (-1, 1)
// and w2 = (3, 1), d12_1 is 12 and d12_2 is 4, so the weights are 0.75 and 0.25 and the closest
// point is (0, 1).
void b2Simplex::Solve2()
{
    const b2Vec2 w1 = m_v1.w;
    const b2Vec2 w2 = m_v2.w;
    const b2Vec2 e12 = w2 - w1;

    const float d12_2 = -b2Dot(w1, e12);
    if (d12_2 <= 0.0f)
    {
        m_v1.a = 1.0f;
        m_count = 1;
        return;
    }
    const float d12_1 = b2Dot(w2, e12);
    if (d12_1 <= 0.0f)
    {
        m_v2.a = 1.0f;
        m_count = 1;
        // Survivors must fill the slots from m_v1 on, because later steps read the first m_count
        // entries.
        m_v1 = m_v2;
        return;
    }
    // Both terms are positive here, so the divisor, the squared edge length, is not zero.
    const float inv = 1.0f / (d12_1 + d12_2);
    m_v1.a = d12_1 * inv;
    m_v2.a = d12_2 * inv;
    m_count = 2;
}

// Tests the corner, edge and interior regions of the triangle in turn and keeps the vertices of
// the region that holds the origin.
void b2Simplex::Solve3()
{
    const b2Vec2 w1 = m_v1.w;
    const b2Vec2 w2 = m_v2.w;
    const b2Vec2 w3 = m_v3.w;

    const b2Vec2 e12 = w2 - w1;
    const float d12_1 = b2Dot(w2, e12);
    const float d12_2 = -b2Dot(w1, e12);

    const b2Vec2 e13 = w3 - w1;
    const float d13_1 = b2Dot(w3, e13);
    const float d13_2 = -b2Dot(w1, e13);

    const b2Vec2 e23 = w3 - w2;
    const float d23_1 = b2Dot(w3, e23);
    const float d23_2 = -b2Dot(w2, e23);

    // Multiplying each sub-area by n123 cancels the winding, so a positive d123 value means the
    // inner side for either vertex order.
    const float n123 = b2Cross(e12, e13);
    const float d123_1 = n123 * b2Cross(w2, w3);
    const float d123_2 = n123 * b2Cross(w3, w1);
    const float d123_3 = n123 * b2Cross(w1, w2);

    if (d12_2 <= 0.0f && d13_2 <= 0.0f)
    {
        m_v1.a = 1.0f;
        m_count = 1;
        return;
    }
    if (d12_1 > 0.0f && d12_2 > 0.0f && d123_3 <= 0.0f)
    {
        const float inv = 1.0f / (d12_1 + d12_2);
        m_v1.a = d12_1 * inv;
        m_v2.a = d12_2 * inv;
        m_count = 2;
        return;
    }
    if (d13_1 > 0.0f && d13_2 > 0.0f && d123_2 <= 0.0f)
    {
        const float inv = 1.0f / (d13_1 + d13_2);
        m_v1.a = d13_1 * inv;
        m_v3.a = d13_2 * inv;
        m_count = 2;
        m_v2 = m_v3;
        return;
    }
    if (d12_1 <= 0.0f && d23_2 <= 0.0f)
    {
        m_v2.a = 1.0f;
        m_count = 1;
        m_v1 = m_v2;
        return;
    }
    if (d13_1 <= 0.0f && d23_1 <= 0.0f)
    {
        m_v3.a = 1.0f;
        m_count = 1;
        m_v1 = m_v3;
        return;
    }
    if (d23_1 > 0.0f && d23_2 > 0.0f && d123_1 <= 0.0f)
    {
        const float inv = 1.0f / (d23_1 + d23_2);
        m_v2.a = d23_1 * inv;
        m_v3.a = d23_2 * inv;
        m_count = 2;
        m_v1 = m_v3;
        return;
    }
    // The origin is inside. For w1 = (-1, -1), w2 = (1, -1), w3 = (0, 1) the products are 4, 4 and
    // 8, giving weights 0.25, 0.25 and 0.5.
    const float inv = 1.0f / (d123_1 + d123_2 + d123_3);
    m_v1.a = d123_1 * inv;
    m_v2.a = d123_2 * inv;
    m_v3.a = d123_3 * inv;
    m_count = 3;
}

void b2Distance(b2DistanceOutput* output, b2SimplexCache* cache, const b2DistanceInput* input)
{
    const b2DistanceProxy* proxyA = &input->proxyA;
    const b2DistanceProxy* proxyB = &input->proxyB;
    if (proxyA->m_count <= 0 || proxyB->m_count <= 0 || proxyA->m_vertices == nullptr || proxyB->m_vertices == nullptr)
    {
        output->pointA.SetZero();
        output->pointB.SetZero();
        output->distance = b2_maxFloat;
        output->iterations = 0;
        cache->count = 0;
        cache->metric = 0.0f;
        return;
    }

    const b2Transform transformA = input->transformA;
    const b2Transform transformB = input->transformB;

    b2Simplex simplex;
    simplex.ReadCache(cache, proxyA, transformA, proxyB, transformB);
    b2SimplexVertex* vertices = &simplex.m_v1;

    constexpr int32_t kMaxIterations = 20;
    int32_t saveA[3], saveB[3];
    int32_t iter = 0;
    while (iter < kMaxIterations)
    {
        // Taken before solving, which may drop vertices: finding a dropped vertex again must also
        // count as a duplicate, or the loop could cycle.
        const int32_t saveCount = simplex.m_count;
        for (int32_t i = 0; i < saveCount; ++i)
        {
            saveA[i] = vertices[i].indexA;
            saveB[i] = vertices[i].indexB;
        }

        switch (simplex.m_count)
        {
        case 2:
            simplex.Solve2();
            break;
        case 3:
            simplex.Solve3();
            break;
        default:
            break;
        }
        // The origin is enclosed, so the cores overlap and there is no direction left to search.
        if (simplex.m_count == 3)
            break;

        const b2Vec2 d = simplex.GetSearchDirection();
        // A direction of almost no length means the closest point is practically the origin: the
        // cores touch.
        if (d.LengthSquared() < b2_epsilon * b2_epsilon)
            break;

        b2SimplexVertex* vertex = vertices + simplex.m_count;
        // The farthest point of B - A along d combines B's support along d with A's support along
        // -d. Directions are rotated into each local frame without translation.
        vertex->indexA = proxyA->GetSupport(b2MulT(transformA.q, -d));
        vertex->wA = b2Mul(transformA, proxyA->GetVertex(vertex->indexA));
        vertex->indexB = proxyB->GetSupport(b2MulT(transformB.q, d));
        vertex->wB = b2Mul(transformB, proxyB->GetVertex(vertex->indexB));
        vertex->w = vertex->wB - vertex->wA;

        ++iter;

        bool duplicate = false;
        for (int32_t i = 0; i < saveCount; ++i)
        {
            if (vertex->indexA == saveA[i] && vertex->indexB == saveB[i])
            {
                duplicate = true;
                break;
            }
        }
        if (duplicate)
            break;
        // A duplicate leaves the count alone, so the candidate written into the next slot never
        // joins the simplex.
        ++simplex.m_count;
    }

    simplex.GetWitnessPoints(&output->pointA, &output->pointB);
    output->distance = b2Distance(output->pointA, output->pointB);
    output->iterations = iter;
    // Stored before the radii change the output.
    simplex.WriteCache(cache);

    if (input->useRadii)
    {
        const float rA = proxyA->m_radius;
        const float rB = proxyB->m_radius;
        // With a core distance of 5 and radii 1 and 2, the points move 1 and 2 units toward each
        // other and 2 remains. The epsilon test keeps a near-zero vector from being normalised.
        if (output->distance > rA + rB && output->distance > b2_epsilon)
        {
            output->distance -= rA + rB;
            b2Vec2 normal = output->pointB - output->pointA;
            normal.Normalize();
            output->pointA += rA * normal;
            output->pointB -= rB * normal;
        }
        else
        {
            // The rounded shapes touch or overlap, so both points collapse to the middle of the
            // core points.
            const b2Vec2 p = 0.5f * (output->pointA + output->pointB);
            output->pointA = p;
            output->pointB = p;
            output->distance = 0.0f;
        }
    }
}

bool b2TestOverlap(const b2Shape* shapeA, int32_t indexA, const b2Shape* shapeB, int32_t indexB, const b2Transform& xfA,
                   const b2Transform& xfB)
{
    b2DistanceInput input;
    input.proxyA.Set(shapeA, indexA);
    input.proxyB.Set(shapeB, indexB);
    input.transformA = xfA;
    input.transformB = xfB;
    input.useRadii = true;
    if (input.proxyA.m_count <= 0 || input.proxyB.m_count <= 0)
        return false;

    b2SimplexCache cache;
    b2DistanceOutput output;
    b2Distance(&output, &cache, &input);
    // Overlapping radii give exactly 0; the small tolerance also accepts contacts left just apart
    // by rounding.
    return output.distance < 10.0f * b2_epsilon;
}
