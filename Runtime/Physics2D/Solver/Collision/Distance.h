#pragma once
// Closest points of two convex shapes by the GJK simplex method, warm-started from a cache of the
// last simplex, and the boolean overlap test of sensor contacts.
#include "Runtime/Physics2D/Solver/Common/SolverMath.h"

#include <cstdint>

class b2Shape;

// The vertices of one shape child with the shape's radius. A chain child copies its two vertices
// into the buffer.
struct b2DistanceProxy
{
    // A type outside 0..4 leaves the proxy empty (count 0, no vertices); distance tests on an
    // empty proxy answer "apart" without reading a vertex.
    void Set(const b2Shape* shape, int32_t index);
    // The first vertex with the largest Dot(vertex, d); 0 on an empty proxy.
    int32_t GetSupport(const b2Vec2& d) const;
    const b2Vec2& GetVertex(int32_t index) const { return m_vertices[index]; }

    b2Vec2 m_buffer[2];
    const b2Vec2* m_vertices = nullptr;
    int32_t m_count = 0;
    float m_radius = 0.0f;
};

// The simplex of the last call. count 0: no warm start.
struct b2SimplexCache
{
    float metric = 0.0f;
    uint16_t count = 0;
    uint8_t indexA[3] = {0, 0, 0};
    uint8_t indexB[3] = {0, 0, 0};
};

struct b2DistanceInput
{
    b2DistanceProxy proxyA;
    b2DistanceProxy proxyB;
    b2Transform transformA;
    b2Transform transformB;
    bool useRadii = false;
};

struct b2DistanceOutput
{
    b2Vec2 pointA; // world
    b2Vec2 pointB; // world
    float distance = 0.0f;
    int32_t iterations = 0;
};

struct b2SimplexVertex
{
    b2Vec2 wA;      // support point of A, world
    b2Vec2 wB;      // support point of B, world
    b2Vec2 w;       // wB - wA
    float a = 0.0f; // barycentric weight
    int32_t indexA = 0;
    int32_t indexB = 0;
};

struct b2Simplex
{
    void ReadCache(const b2SimplexCache* cache, const b2DistanceProxy* proxyA, const b2Transform& transformA,
                   const b2DistanceProxy* proxyB, const b2Transform& transformB);
    void WriteCache(b2SimplexCache* cache) const;
    b2Vec2 GetSearchDirection() const;
    void GetWitnessPoints(b2Vec2* pA, b2Vec2* pB) const;
    float GetMetric() const;
    void Solve2();
    void Solve3();

    b2SimplexVertex m_v1, m_v2, m_v3;
    int32_t m_count = 0;
};

// At most 20 iterations. An empty proxy gives distance b2_maxFloat and an empty cache.
void b2Distance(b2DistanceOutput* output, b2SimplexCache* cache, const b2DistanceInput* input);

// True when the children overlap (distance with radii below ten epsilons).
bool b2TestOverlap(const b2Shape* shapeA, int32_t indexA, const b2Shape* shapeB, int32_t indexB, const b2Transform& xfA,
                   const b2Transform& xfB);
