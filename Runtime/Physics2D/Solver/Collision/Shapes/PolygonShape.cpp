/*
 * Polygons are handled through their edge planes: vertex i and normal i describe one plane, and a
 * point or ray is checked against the planes in turn. SetAsSegment and SetConvex fill vertices,
 * normals, centroid and count together, and the other methods rely on these agreeing. Rounded
 * polygons switch to distances and capsules along the edges. Mass is worked out from the vertices
 * again and does not read m_centroid.
 */
#include "Runtime/Physics2D/Solver/Collision/Shapes/PolygonShape.h"

#include "Runtime/Physics2D/Solver/Collision/Shapes/CapsuleShape.h"

#include <cmath>
#include <new>

static_assert(sizeof(b2PolygonShape) == 160);

// Both normals belong to the same line and point to opposite sides, so the usual wrap-around from
// vertex 1 to vertex 0 gives the segment its second face. The input is not checked.
void b2PolygonShape::SetAsSegment(const b2Vec2& a, const b2Vec2& b)
{
    m_count = 2;
    m_vertices[0] = a;
    m_vertices[1] = b;
    m_centroid = 0.5f * (a + b);
    m_normals[0].Set(b.y - a.y, -(b.x - a.x));
    m_normals[0].Normalize();
    m_normals[1] = -m_normals[0];
}

bool b2PolygonShape::SetConvex(const b2Vec2* points, int32_t count)
{
    if (points == nullptr || count < 3 || count > b2_maxPolygonVertices)
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y))
            return false;
        // All pairs are compared, not just neighbours, so points that nearly coincide across the
        // polygon are refused too.
        for (int32_t j = i + 1; j < count; ++j)
            if (b2DistanceSquared(points[i], points[j]) < b2_linearSlop * b2_linearSlop)
                return false;
    }
    // Counter-clockwise and strictly convex: every other point lies strictly left of each edge.
    // This also refuses collinear runs and polygons that wind around more than once.
    for (int32_t i = 0; i < count; ++i)
    {
        const b2Vec2& a = points[i];
        const b2Vec2 edge = points[(i + 1) % count] - a;
        for (int32_t j = 0; j < count; ++j)
        {
            if (j == i || j == (i + 1) % count)
                continue;
            // Written as a negated comparison so that a NaN from overflowing products is refused
            // as well.
            if (!(b2Cross(edge, points[j] - a) > 0.0f))
                return false;
        }
    }

    // All checks are done before the first write, which is what keeps a refused polygon unchanged.
    m_count = count;
    for (int32_t i = 0; i < count; ++i)
    {
        m_vertices[i] = points[i];
        const b2Vec2 edge = points[(i + 1) % count] - points[i];
        // Turning a counter-clockwise edge to its right points outward: the bottom edge (2, 0)
        // gives (0, -2), normalized to (0, -1).
        m_normals[i].Set(edge.y, -edge.x);
        m_normals[i].Normalize();
    }
    // Area-weighted centroid of the triangle fan around the first vertex.
    float area = 0.0f;
    b2Vec2 weighted(0.0f, 0.0f);
    const b2Vec2 origin = points[0];
    // The sums are relative to the first vertex, which is added back at the end. For (0, 0), (3,
    // 0), (0, 3) the single triangle has area 4.5 and weighted is (4.5, 4.5), so the centroid is
    // (1, 1).
    for (int32_t i = 1; i + 1 < count; ++i)
    {
        const b2Vec2 e1 = points[i] - origin;
        const b2Vec2 e2 = points[i + 1] - origin;
        const float triangleArea = 0.5f * b2Cross(e1, e2);
        area += triangleArea;
        weighted += (triangleArea / 3.0f) * (e1 + e2);
    }
    m_centroid = origin + (1.0f / area) * weighted;
    return true;
}

b2Shape* b2PolygonShape::Clone(b2BlockAllocator* allocator) const
{
    return new (allocator->Allocate(sizeof(b2PolygonShape))) b2PolygonShape(*this);
}

bool b2PolygonShape::TestPoint(const b2Transform& xf, const b2Vec2& p) const
{
    const b2Vec2 local = b2MulT(xf, p);
    const bool rounded = m_radius > b2_polygonRadius;
    for (int32_t i = 0; i < m_count; ++i)
    {
        // A point exactly on an edge line is not outside that edge.
        if (b2Dot(m_normals[i], local - m_vertices[i]) > 0.0f)
        {
            if (!rounded)
                return false;
            const b2Vec2 closest = b2ClosestPointOnSegment(local, m_vertices[i], m_vertices[(i + 1) % m_count]);
            const float skin = m_radius - b2_polygonRadius;
            return b2DistanceSquared(closest, local) <= skin * skin;
        }
    }
    return true;
}

bool b2PolygonShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf, int32_t) const
{
    if (m_radius > b2_polygonRadius)
    {
        // Rounded: the nearest hit among the edge capsules.
        b2CapsuleShape capsule;
        capsule.m_radius = m_radius - b2_polygonRadius;
        bool hit = false;
        for (int32_t i = 0; i < m_count; ++i)
        {
            capsule.m_p1 = m_vertices[i];
            capsule.m_p2 = m_vertices[(i + 1) % m_count];
            b2RayCastOutput edgeOutput;
            // Each capsule writes to a local result, so a farther hit cannot replace a nearer one,
            // and output is left alone when no capsule is hit.
            if (capsule.RayCast(&edgeOutput, input, xf, 0) && (!hit || edgeOutput.fraction < output->fraction))
            {
                *output = edgeOutput;
                hit = true;
            }
        }
        return hit;
    }

    const b2Vec2 q1 = b2MulT(xf, input.p1);
    const b2Vec2 q2 = b2MulT(xf, input.p2);
    const b2Vec2 d = q2 - q1;
    // The ray is clipped against each edge plane, keeping the part between lower and upper. For a
    // square from -1 to 1 and a ray from (-3, 0) to (3, 0), the left edge raises lower to -2 / -6
    // = 1/3 and the right edge cuts upper to 4 / 6 = 2/3, so the hit is at 1/3.
    float lower = 0.0f;
    float upper = input.maxFraction;
    int32_t index = -1;
    for (int32_t i = 0; i < m_count; ++i)
    {
        const float num = b2Dot(m_normals[i], m_vertices[i] - q1);
        const float den = b2Dot(m_normals[i], d);
        // The ray runs parallel to this edge: it misses if it starts outside and is not clipped
        // otherwise.
        if (den == 0.0f)
        {
            if (num < 0.0f)
                return false;
        }
        else if (den < 0.0f && num < lower * den)
        {
            lower = num / den;
            index = i;
        }
        else if (den > 0.0f && num < upper * den)
        {
            upper = num / den;
        }
        if (upper < lower)
            return false;
    }
    // No plane raised lower above 0, as when the ray starts inside, so there is no entry face to
    // report.
    if (index < 0)
        return false;
    output->fraction = lower;
    output->normal = b2Mul(xf.q, m_normals[index]);
    return true;
}

void b2PolygonShape::ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t, bool withRadius) const
{
    // Without vertices the box shrinks to the body position, as there is no vertex 0 to start
    // from.
    if (m_count == 0)
    {
        aabb->lowerBound = xf.p;
        aabb->upperBound = xf.p;
        return;
    }
    b2Vec2 lower = b2Mul(xf, m_vertices[0]);
    b2Vec2 upper = lower;
    for (int32_t i = 1; i < m_count; ++i)
    {
        const b2Vec2 v = b2Mul(xf, m_vertices[i]);
        lower = b2Min(lower, v);
        upper = b2Max(upper, v);
    }
    const float margin = withRadius ? GetAABBRadius() : 0.0f;
    const b2Vec2 r(margin, margin);
    aabb->lowerBound = lower - r;
    aabb->upperBound = upper + r;
}

void b2PolygonShape::ComputeMass(b2MassData* massData, float density) const
{
    // Triangles are fanned from the vertex average, which keeps the products small for a polygon
    // far from its origin.
    b2Vec2 s(0.0f, 0.0f);
    for (int32_t i = 0; i < m_count; ++i)
        s += m_vertices[i];
    if (m_count > 0)
        s *= 1.0f / static_cast<float>(m_count);

    float area = 0.0f;
    float I = 0.0f;
    b2Vec2 centerSum(0.0f, 0.0f);
    constexpr float kInv3 = 1.0f / 3.0f;
    for (int32_t i = 0; i < m_count; ++i)
    {
        const b2Vec2 e1 = m_vertices[i] - s;
        const b2Vec2 e2 = m_vertices[(i + 1) % m_count] - s;
        const float D = b2Cross(e1, e2);
        const float triangleArea = 0.5f * D;
        area += triangleArea;
        centerSum += triangleArea * kInv3 * (e1 + e2);
        const float intx2 = e1.x * e1.x + e2.x * e1.x + e2.x * e2.x;
        const float inty2 = e1.y * e1.y + e2.y * e1.y + e2.y * e2.y;
        I += 0.083333336f * D * (intx2 + inty2);
    }
    area = std::fabs(area);
    massData->area = area;
    massData->mass = density * area;
    // A polygon without area (a segment) has its centre at the vertex average.
    const b2Vec2 c = area > b2_epsilon ? (1.0f / area) * centerSum : b2Vec2(0.0f, 0.0f);
    massData->center = c + s;
    massData->I = density * I + massData->mass * (b2Dot(massData->center, massData->center) - b2Dot(c, c));
}
