#pragma once
// The 2D world's queries as the scripting API and the engine ask them: segment and ray casts,
// rays across the z planes of the colliders, point overlaps, with the filter every query carries.
// The solver reports fixtures (b2World queries); these callbacks keep the accepted ones, one hit
// per collider, and sort them. Main thread (they read Transforms).
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Modules/Physics2DInterfaces.h"
#include "Runtime/Physics2D/Solver/Common/SolverMath.h"
#include "Runtime/Physics2D/Solver/Dynamics/WorldCallbacks.h"

#include <cstdint>

class b2Body;
class b2Fixture;
class Collider2D;
class Ray;
class Rigidbody2D;

// The filter as scripts pass it (28 bytes, the managed layout). Angles in degrees.
struct ContactFilter2D
{
    bool useTriggers = false;
    bool useLayerMask = false;
    bool useDepth = false;
    bool useOutsideDepth = false;
    bool useNormalAngle = false;
    bool useOutsideNormalAngle = false;
    int32_t layerMask = 0;
    float minDepth = 0.0f;
    float maxDepth = 0.0f;
    float minNormalAngle = 0.0f;
    float maxNormalAngle = 0.0f;
};
static_assert(sizeof(ContactFilter2D) == 28, "the managed record's layout");

constexpr float kQueryNormalAngleCeiling2D = 359.9999f;
// What an infinite distance casts to; its fractions are scaled back by the same.
constexpr float kInfiniteRayLength2D = 100000.0f;
constexpr float kMinSegmentLengthSquared2D = 1.4210855e-14f; // 2^-46
constexpr float kRayParallelTolerance2D = 0.000001f;

// The filter a query works with: infinite depth bounds become the finite extremes, angles fall
// into [0, 359.9999], and each pair is ordered.
ContactFilter2D NormalizeContactFilter2D(const ContactFilter2D& filter);

// The tests both query kinds apply to a fixture: trigger, layer and depth (normal angle is the
// ray cast's own). Null collider: rejected.
bool QueryAcceptsCollider2D(const ContactFilter2D& filter, const b2Fixture& fixture, const Collider2D* collider);

class Raycast2DQuery : public b2RayCastCallback
{
  public:
    Raycast2DQuery(const b2Vec2& start, const b2Vec2& end, const ContactFilter2D& filter, const Collider2D* ignored,
                   dynamic_array<RaycastHit2D>& results);
    // -1 for a rejected fixture, 1 otherwise: the cast never clips, so every fixture on the
    // segment is seen and each collider keeps its nearest hit. A query that keeps only the nearest
    // hit (m_NearestOnly) answers the accepted fraction instead: the same first hit, fewer nodes.
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override;

    bool m_NearestOnly = false;
    ContactFilter2D m_Filter;
    const Collider2D* m_Ignored;
    b2Vec2 m_Start;
    b2Vec2 m_End;
    dynamic_array<RaycastHit2D>& m_Results;
};

class Overlap2DQueryBase : public b2QueryCallback
{
  public:
    Overlap2DQueryBase(const ContactFilter2D& filter, const Collider2D* ignored, const Rigidbody2D* rigidbody,
                       dynamic_array<Collider2D*>& results);
    // Always true; accepted colliders are appended once.
    bool ReportFixture(b2Fixture* fixture) final;
    virtual b2AABB ComputeAABB() const = 0;
    virtual bool TestFixture(const b2Fixture& fixture) const = 0;

    ContactFilter2D m_Filter;
    const Collider2D* m_Ignored;
    const b2Body* m_IgnoredBody;
    dynamic_array<Collider2D*>& m_Results;
};

class OverlapPointQuery2D : public Overlap2DQueryBase
{
  public:
    using Overlap2DQueryBase::Overlap2DQueryBase;
    b2AABB ComputeAABB() const override;
    bool TestFixture(const b2Fixture& fixture) const override;

    b2Vec2 m_Point;
};

// Unstable in-place sorts; the depth orders read the Transforms' world z at each comparison.
void SortHitsByFraction(dynamic_array<RaycastHit2D>& hits);
void SortCollidersByDepth(dynamic_array<Collider2D*>& colliders);
void SortHitsByDepthAscending(dynamic_array<RaycastHit2D>& hits);
void SortHitsByDepthDescending(dynamic_array<RaycastHit2D>& hits);

// The start pass (colliders containing the start, when forced or asked by the settings), then
// the cast; the list's length.
int32_t RaycastCore2D(Raycast2DQuery& query, bool forceStartPass);
// The first min(capacity, hits) hits into `hits`; the count copied. Input that is not finite
// (or a NaN distance) finds nothing.
int32_t Linecast2D(const b2Vec2& start, const b2Vec2& end, const ContactFilter2D& filter, const Collider2D* ignored,
                   bool startPass, RaycastHit2D* hits, int32_t capacity);
int32_t LinecastWithStartPass2D(const b2Vec2& start, const b2Vec2& end, const ContactFilter2D& filter,
                                const Collider2D* ignored, dynamic_array<RaycastHit2D>& hits);
// An infinite distance casts 100000 units and reports fractions as distances along the unit direction.
int32_t Raycast2D(const b2Vec2& origin, const b2Vec2& direction, const ContactFilter2D& filter,
                  const Collider2D* ignored, bool startPass, RaycastHit2D* hits, int32_t capacity, float distance);
// A 3D ray against the colliders' z planes, nearest plane first; `hits` is cleared first.
int32_t GetRayIntersectionAll2D(const Ray& ray, int32_t layerMask, const Collider2D* ignored,
                                dynamic_array<RaycastHit2D>& hits, float distance);
int32_t GetRayIntersection2D(const Ray& ray, int32_t layerMask, const Collider2D* ignored, RaycastHit2D* hits,
                             int32_t capacity, float distance);
// Colliders containing the point, by depth; the count.
int32_t OverlapPoint2D(const b2Vec2& point, const ContactFilter2D& filter, const Collider2D* ignored,
                       dynamic_array<Collider2D*>& colliders);
int32_t RunOverlapQuery2D(Overlap2DQueryBase& query);
