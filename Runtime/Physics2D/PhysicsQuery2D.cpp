/*
 * Answers segment, ray, 3D ray and point queries against the 2D solver world. An entry point
 * builds a callback object holding a normalized filter and a reference to the result list, and the
 * world hands it fixtures one at a time through ReportFixture. RaycastCore2D joins both kinds: it
 * first collects the colliders around the start, then casts into the same list, which keeps one
 * hit per collider. Results are sorted in that list and, for the array versions, copied out up to
 * the capacity. Without a world the queries find nothing.
 */
#include "Runtime/Physics2D/PhysicsQuery2D.h"

#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Runtime/Core/Math/Geometry/Shapes.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/Solver/Dynamics/Body.h"
#include "Runtime/Physics2D/Solver/Dynamics/Fixture.h"
#include "Runtime/Physics2D/Solver/Dynamics/World.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace
{
constexpr float kRadiansToDegrees = 57.29578f;

bool IsFinite2D(const b2Vec2& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

bool IsFinite3D(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The solver has no z, so depth is read from the Transform at the time of the call. A collider
// without a Transform counts as z = 0.
float DepthOf(const Collider2D* collider)
{
    Transform* transform = collider->GetGameObject().QueryTransform();
    return transform != nullptr ? transform->GetPosition().z : 0.0f;
}

float DepthOfHit(const RaycastHit2D& hit)
{
    return hit.collider != nullptr ? DepthOf(hit.collider) : 0.0f;
}

void OrderPair(float& lo, float& hi)
{
    if (lo > hi)
        std::swap(lo, hi);
}

bool NormalAngleAccepted(const ContactFilter2D& filter, const b2Vec2& normal)
{
    // atan2 gives -180 to 180 degrees, and the next line wraps that into the filter's range from
    // 0. A normal of (0, -1) gives -90, floor(-0.25) is -1, and the result is 269.9999.
    float a = std::atan2(normal.y, normal.x) * kRadiansToDegrees;
    a -= kQueryNormalAngleCeiling2D * std::floor(a / kQueryNormalAngleCeiling2D);
    float lo = std::clamp(filter.minNormalAngle, 0.0f, kQueryNormalAngleCeiling2D);
    float hi = std::clamp(filter.maxNormalAngle, 0.0f, kQueryNormalAngleCeiling2D);
    OrderPair(lo, hi);
    const bool inside = a >= lo && a <= hi;
    return filter.useOutsideNormalAngle ? !inside : inside;
}

// Truncates after sorting, so a small array receives the first hits in order. The scale turns
// fractions of a fixed cast length into distances; callers pass 1 to leave them alone.
int32_t CopyHits(const dynamic_array<RaycastHit2D>& from, RaycastHit2D* to, int32_t capacity, float fractionScale)
{
    const int32_t count = std::min(capacity, static_cast<int32_t>(from.size()));
    for (int32_t i = 0; i < count; ++i)
    {
        to[i] = from[i];
        to[i].fraction *= fractionScale;
    }
    return count;
}
} // namespace

// An infinite bound of either sign opens its side of the depth range, while a NaN depth passes
// through and is rejected later in QueryAcceptsCollider2D. Angles of 90 and 400 become 90 and
// 359.9999; 200 and 45 are swapped to 45 and 200. Normalizing twice changes nothing, which matters
// because the start pass of a cast feeds an already normalized filter into a second query.
ContactFilter2D NormalizeContactFilter2D(const ContactFilter2D& filter)
{
    ContactFilter2D f = filter;
    if (std::isinf(f.minDepth))
        f.minDepth = -FLT_MAX;
    if (std::isinf(f.maxDepth))
        f.maxDepth = FLT_MAX;
    OrderPair(f.minDepth, f.maxDepth);
    f.minNormalAngle = !std::isfinite(f.minNormalAngle) || f.minNormalAngle < 0.0f
                           ? 0.0f
                           : std::min(f.minNormalAngle, kQueryNormalAngleCeiling2D);
    f.maxNormalAngle = !std::isfinite(f.maxNormalAngle) ? kQueryNormalAngleCeiling2D
                       : f.maxNormalAngle < 0.0f        ? 0.0f
                                                        : std::min(f.maxNormalAngle, kQueryNormalAngleCeiling2D);
    OrderPair(f.minNormalAngle, f.maxNormalAngle);
    return f;
}

bool QueryAcceptsCollider2D(const ContactFilter2D& filter, const b2Fixture& fixture, const Collider2D* collider)
{
    if (collider == nullptr)
        return false;
    // A trigger needs the consent of both the filter and the global setting; with no settings
    // object loaded, triggers are rejected.
    if (fixture.IsSensor())
    {
        const Physics2DSettings* settings = GetPhysics2DSettings();
        if (!filter.useTriggers || settings == nullptr || !settings->GetQueriesHitTriggers())
            return false;
    }
    // Layer 5 tests bit 1 << 5, which is 32. The & 31 keeps the shift within the 32 bits of the
    // mask.
    if (filter.useLayerMask &&
        (static_cast<uint32_t>(filter.layerMask) & (1u << (collider->GetGameObject().GetLayer() & 31u))) == 0)
        return false;
    if (filter.useDepth)
    {
        // A NaN bound would accept every depth (both comparisons fail): it accepts none instead.
        if (std::isnan(filter.minDepth) || std::isnan(filter.maxDepth))
            return false;
        const float z = DepthOf(collider);
        const float lo = std::min(filter.minDepth, filter.maxDepth), hi = std::max(filter.minDepth, filter.maxDepth);
        // Both bounds are inclusive, so a collider exactly on a bound counts as inside and the
        // outside variant rejects it.
        const bool inside = z >= lo && z <= hi;
        if (filter.useOutsideDepth ? inside : !inside)
            return false;
    }
    return true;
}

Raycast2DQuery::Raycast2DQuery(const b2Vec2& start, const b2Vec2& end, const ContactFilter2D& filter,
                               const Collider2D* ignored, dynamic_array<RaycastHit2D>& results)
    : m_Filter(NormalizeContactFilter2D(filter)), m_Ignored(ignored), m_Start(start), m_End(end), m_Results(results)
{
}

float Raycast2DQuery::ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction)
{
    // The ignored collider and rejected fixtures return different values, but both let the cast go
    // on along the whole remaining segment.
    Collider2D* collider = static_cast<Collider2D*>(fixture->GetUserData());
    if (collider != nullptr && collider == m_Ignored)
        return 1.0f;
    if (!QueryAcceptsCollider2D(m_Filter, *fixture, collider))
        return -1.0f;
    if (m_Filter.useNormalAngle && !NormalAngleAccepted(m_Filter, normal))
        return -1.0f;

    RaycastHit2D hit;
    hit.centroid = hit.point = Vector2f(point.x, point.y);
    hit.normal = Vector2f(normal.x, normal.y);
    hit.fraction = fraction;
    hit.distance = fraction > 0.0f ? (point - m_Start).Length() : 0.0f;
    hit.collider = collider;
    // Returning the fraction makes the solver shorten the ray to this hit, so farther fixtures
    // need not be visited. Farther hits reported earlier stay in the list, which is why the caller
    // still sorts.
    const float reply = m_NearestOnly ? fraction : 1.0f;
    // A collider can own several fixtures. Only its smallest fraction stays: hits at 0.6 and then
    // 0.3 on the same collider leave one entry at 0.3. Entries from the start pass take part in
    // this comparison too.
    for (RaycastHit2D& listed : m_Results)
        if (listed.collider == collider)
        {
            if (listed.fraction > fraction)
                listed = hit;
            return reply;
        }
    m_Results.push_back(hit);
    return reply;
}

Overlap2DQueryBase::Overlap2DQueryBase(const ContactFilter2D& filter, const Collider2D* ignored,
                                       const Rigidbody2D* rigidbody, dynamic_array<Collider2D*>& results)
    : m_Filter(NormalizeContactFilter2D(filter)), m_Ignored(ignored),
      m_IgnoredBody(rigidbody != nullptr ? rigidbody->GetBody() : nullptr), m_Results(results)
{
}

bool Overlap2DQueryBase::ReportFixture(b2Fixture* fixture)
{
    // Returning true keeps the world query running, so a rejected fixture never ends the search.
    // The cheap tests come first and the exact shape test last.
    Collider2D* collider = static_cast<Collider2D*>(fixture->GetUserData());
    if (collider == nullptr || collider == m_Ignored)
        return true;
    if (m_IgnoredBody != nullptr && fixture->GetBody() == m_IgnoredBody)
        return true;
    if (!QueryAcceptsCollider2D(m_Filter, *fixture, collider))
        return true;
    // A collider already accepted through another fixture is skipped before the shape test. One
    // that failed on an earlier fixture is still tested on its next one.
    if (std::find(m_Results.begin(), m_Results.end(), collider) != m_Results.end())
        return true;
    if (TestFixture(*fixture))
        m_Results.push_back(collider);
    return true;
}

b2AABB OverlapPointQuery2D::ComputeAABB() const
{
    // A box of zero size is enough to select candidates whose bounds contain the point;
    // TestFixture then decides on the exact shape.
    b2AABB aabb;
    aabb.lowerBound = aabb.upperBound = m_Point;
    return aabb;
}

bool OverlapPointQuery2D::TestFixture(const b2Fixture& fixture) const
{
    return fixture.GetShape()->TestPoint(fixture.GetBody()->GetTransform(), m_Point);
}

void SortHitsByFraction(dynamic_array<RaycastHit2D>& hits)
{
    // The comparison needs fractions that are not NaN, because std::sort requires a strict weak
    // ordering.
    std::sort(hits.begin(), hits.end(),
              [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.fraction < b.fraction; });
}

void SortCollidersByDepth(dynamic_array<Collider2D*>& colliders)
{
    std::sort(colliders.begin(), colliders.end(),
              [](const Collider2D* a, const Collider2D* b) { return DepthOf(a) < DepthOf(b); });
}

void SortHitsByDepthAscending(dynamic_array<RaycastHit2D>& hits)
{
    std::sort(hits.begin(), hits.end(),
              [](const RaycastHit2D& a, const RaycastHit2D& b) { return DepthOfHit(a) < DepthOfHit(b); });
}

void SortHitsByDepthDescending(dynamic_array<RaycastHit2D>& hits)
{
    std::sort(hits.begin(), hits.end(),
              [](const RaycastHit2D& a, const RaycastHit2D& b) { return DepthOfHit(a) > DepthOfHit(b); });
}

// Runs the two passes on the query's own list and returns the length of the whole list, including
// anything the caller had put there before.
int32_t RaycastCore2D(Raycast2DQuery& query, bool forceStartPass)
{
    const b2World* world = GetPhysics2DWorld();
    if (world == nullptr)
        return 0;
    const b2Vec2 along = query.m_End - query.m_Start;
    const float d2 = along.LengthSquared();
    const Physics2DSettings* settings = GetPhysics2DSettings();
    if (forceStartPass || (settings != nullptr && settings->GetQueriesStartInColliders()))
    {
        dynamic_array<Collider2D*> inside(kMemTempAlloc);
        // The start pass reuses the cast's filter and ignored collider, but tests no normal angle,
        // since a point inside a shape has no surface normal.
        OverlapPoint2D(query.m_Start, query.m_Filter, query.m_Ignored, inside);
        b2Vec2 back(0.0f, 0.0f);
        // Start hits get the reversed cast direction as their normal: a cast from (0, 0) to (10,
        // 0) gives (-1, 0). A segment too short to have a direction leaves the normal at zero.
        if (d2 > kMinSegmentLengthSquared2D)
        {
            back = query.m_Start - query.m_End;
            back.Normalize();
        }
        for (Collider2D* collider : inside)
        {
            RaycastHit2D hit;
            hit.centroid = hit.point = Vector2f(query.m_Start.x, query.m_Start.y);
            hit.normal = Vector2f(back.x, back.y);
            hit.collider = collider;
            query.m_Results.push_back(hit);
        }
    }
    // A degenerate segment is not cast at all, so only the start pass can yield hits, and these
    // keep their depth order instead of being sorted by fraction.
    if (d2 > kMinSegmentLengthSquared2D)
    {
        world->RayCast(&query, query.m_Start, query.m_End);
        SortHitsByFraction(query.m_Results);
    }
    return static_cast<int32_t>(query.m_Results.size());
}

int32_t Linecast2D(const b2Vec2& start, const b2Vec2& end, const ContactFilter2D& filter, const Collider2D* ignored,
                   bool startPass, RaycastHit2D* hits, int32_t capacity)
{
    if (capacity <= 0 || hits == nullptr || !IsFinite2D(start) || !IsFinite2D(end))
        return 0;
    dynamic_array<RaycastHit2D> found(kMemTempAlloc);
    Raycast2DQuery query(start, end, filter, ignored, found);
    // With room for one hit only the nearest matters, so the cast may clip itself at each accepted
    // hit.
    query.m_NearestOnly = capacity == 1;
    RaycastCore2D(query, startPass);
    return CopyHits(found, hits, capacity, 1.0f);
}

// Always runs the start pass and has no capacity, so each collider on the segment ends up in the
// caller's list. The end points must already be finite, as GetRayIntersectionAll2D makes sure.
int32_t LinecastWithStartPass2D(const b2Vec2& start, const b2Vec2& end, const ContactFilter2D& filter,
                                const Collider2D* ignored, dynamic_array<RaycastHit2D>& hits)
{
    Raycast2DQuery query(start, end, filter, ignored, hits);
    return RaycastCore2D(query, true);
}

int32_t Raycast2D(const b2Vec2& origin, const b2Vec2& direction, const ContactFilter2D& filter,
                  const Collider2D* ignored, bool startPass, RaycastHit2D* hits, int32_t capacity, float distance)
{
    if (capacity <= 0 || hits == nullptr || !IsFinite2D(origin) || !IsFinite2D(direction) || std::isnan(distance))
        return 0;
    // The distance is measured along the unit direction, so the length of the input direction has
    // no effect. A zero direction leaves the end at the origin, and only the start pass can then
    // find something.
    b2Vec2 unit = direction;
    unit.Normalize();
    const bool infinite = distance == std::numeric_limits<float>::infinity();
    const float length = infinite ? kInfiniteRayLength2D : distance;
    b2Vec2 end = origin + length * unit;
    // A finite but huge distance can overflow the length of the segment; the cast then falls back
    // to 100000 units.
    if (!std::isfinite((end - origin).Length()))
        end = origin + kInfiniteRayLength2D * unit;
    dynamic_array<RaycastHit2D> found(kMemTempAlloc);
    Raycast2DQuery query(origin, end, filter, ignored, found);
    query.m_NearestOnly = capacity == 1;
    RaycastCore2D(query, startPass);
    // For an infinite distance, a fraction of 0.00005 of the 100000 units is reported as 5, the
    // distance itself.
    return CopyHits(found, hits, capacity, infinite ? kInfiniteRayLength2D : 1.0f);
}

// Works in two stages. The ray is flattened onto the xy plane and cast as a segment to find
// candidates, then each candidate is tested again at the point where the 3D ray crosses that
// collider's own z plane.
int32_t GetRayIntersectionAll2D(const Ray& ray, int32_t layerMask, const Collider2D* ignored,
                                dynamic_array<RaycastHit2D>& hits, float distance)
{
    hits.clear();
    if (!IsFinite3D(ray.m_Origin) || !IsFinite3D(ray.m_Direction) || std::isnan(distance))
        return 0;
    const float magnitude = Magnitude(ray.m_Direction);
    const Vector3f direction = magnitude > 0.0f ? ray.m_Direction / magnitude : Vector3f(0.0f, 0.0f, 0.0f);
    const bool infinite = distance == std::numeric_limits<float>::infinity();
    const float length = infinite ? kInfiniteRayLength2D : distance;
    const float scale = infinite ? 1.0f : 1.0f / distance;
    const Vector3f& origin = ray.m_Origin;
    const float endZ = origin.z + direction.z * length;
    // A ray that stays at one z crosses no collider plane. The negated comparison also turns away
    // a NaN, and a zero direction ends here because endZ equals origin.z.
    if (!(std::fabs(origin.z - endZ) > kRayParallelTolerance2D))
        return 0;
    const b2Vec2 start(origin.x, origin.y);
    const b2Vec2 end(origin.x + direction.x * length, origin.y + direction.y * length);
    if (!IsFinite2D(end))
        return 0;

    ContactFilter2D filter;
    filter.useTriggers = true;
    filter.useLayerMask = true;
    filter.layerMask = layerMask;
    filter.useDepth = true;
    // For a ray toward negative z these bounds arrive reversed, and the query's constructor puts
    // them in order. They limit candidates to planes between the two ends of the ray.
    filter.minDepth = origin.z;
    filter.maxDepth = endZ;
    dynamic_array<RaycastHit2D> found(kMemTempAlloc);
    // The forced start pass is essential for a ray straight along z. From (2, 3, -10) with
    // direction (0, 0, 1), start and end are both (2, 3), so no segment is cast and only the start
    // pass finds colliders.
    if (LinecastWithStartPass2D(start, end, filter, ignored, found) == 0)
        return 0;
    const bool towardPositiveZ = origin.z < endZ;
    if (towardPositiveZ)
        SortHitsByDepthAscending(found);
    else
        SortHitsByDepthDescending(found);
    const Ray unitRay(origin, direction);
    const float u = towardPositiveZ ? 1.0f : -1.0f;
    for (RaycastHit2D& hit : found)
    {
        const float z = DepthOfHit(hit);
        float t = 0.0f;
        // The plane's normal points the way the ray travels in z, and the offset -u * z places it
        // at the collider's depth for either sign of u.
        if (!IntersectRayPlane(unitRay, Plane(Vector3f(0.0f, 0.0f, u), -u * z), t))
            continue;
        const b2Vec2 point(origin.x + t * direction.x, origin.y + t * direction.y);
        // The flattened segment may touch a collider somewhere other than where the ray meets its
        // plane, so the crossing point itself must lie in the collider.
        if (hit.collider == nullptr || !hit.collider->OverlapPoint(point))
            continue;
        hit.point = Vector2f(point.x, point.y);
        // With a distance of 20 and t = 10 this stores 0.5; for an infinite distance the scale is
        // 1 and t is stored as it is.
        hit.distance = hit.fraction = t * scale;
        hits.push_back(hit);
    }
    return static_cast<int32_t>(hits.size());
}

int32_t GetRayIntersection2D(const Ray& ray, int32_t layerMask, const Collider2D* ignored, RaycastHit2D* hits,
                             int32_t capacity, float distance)
{
    if (capacity <= 0 || hits == nullptr)
        return 0;
    dynamic_array<RaycastHit2D> found(kMemTempAlloc);
    GetRayIntersectionAll2D(ray, layerMask, ignored, found, distance);
    return CopyHits(found, hits, capacity, 1.0f);
}

// Appends to the caller's list without clearing it. Colliders already listed are not added again,
// but they are sorted and counted along with the new ones.
int32_t OverlapPoint2D(const b2Vec2& point, const ContactFilter2D& filter, const Collider2D* ignored,
                       dynamic_array<Collider2D*>& colliders)
{
    if (!IsFinite2D(point))
        return 0;
    OverlapPointQuery2D query(filter, ignored, nullptr, colliders);
    query.m_Point = point;
    return RunOverlapQuery2D(query);
}

int32_t RunOverlapQuery2D(Overlap2DQueryBase& query)
{
    if (const b2World* world = GetPhysics2DWorld())
    {
        world->QueryAABB(&query, query.ComputeAABB());
        SortCollidersByDepth(query.m_Results);
    }
    return static_cast<int32_t>(query.m_Results.size());
}
