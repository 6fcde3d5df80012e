/*
 * Gives ray, line and sphere queries their default arguments and funnels them into a few internal
 * calls, next to the arithmetic of rays and planes and the lookups on hit and collision records.
 * Overloads taking a Ray unpack it and call the vector overloads, which fill in distance, layers
 * and trigger rule. A plain yes-or-no ray test then ends in Internal_RaycastTest, a ray with a
 * RaycastHit in Internal_Raycast, and a sphere in Internal_CapsuleCast. The definitions at the top
 * register the types, their fields and four of the query overloads with the runtime.
 */
#include "Managed/TarvoEngine/Physics.h"

#include <cmath>
#include <limits>

QV_DEFINE_STRUCT(TarvoEngine::RaycastHit, "TarvoEngine", "RaycastHit", qv::kTypeAttrPublic)
{
    using H = TarvoEngine::RaycastHit;
    // Together the six fields make up the asserted 48 bytes: two Vector3 (24), face and distance
    // (8), the Vector2 (8) and the collider reference (8). The natives fill this layout, so it
    // cannot change on this side alone.
    t.Field("m_Point", &H::m_Point, qv::kFieldAttrPrivate).Field("m_Normal", &H::m_Normal, qv::kFieldAttrPrivate);
    t.Field("m_FaceID", &H::m_FaceID, qv::kFieldAttrPrivate).Field("m_Distance", &H::m_Distance, qv::kFieldAttrPrivate);
    t.Field("m_UV", &H::m_UV, qv::kFieldAttrPrivate).Field("m_Collider", &H::m_Collider, qv::kFieldAttrPrivate);
}
QV_DEFINE_STRUCT(TarvoEngine::ContactPoint, "TarvoEngine", "ContactPoint", qv::kTypeAttrPublic)
{
    using C = TarvoEngine::ContactPoint;
    t.Field("m_Point", &C::m_Point, qv::kFieldAttrPrivate).Field("m_Normal", &C::m_Normal, qv::kFieldAttrPrivate);
    // Both colliders are registered as plain 32-bit IDs, so a stored contact holds no reference to
    // either.
    t.Field("m_ThisColliderInstanceID", &C::m_ThisColliderInstanceID, qv::kFieldAttrPrivate);
    t.Field("m_OtherColliderInstanceID", &C::m_OtherColliderInstanceID, qv::kFieldAttrPrivate);
    t.Field("m_Separation", &C::m_Separation, qv::kFieldAttrPrivate);
}
QV_DEFINE_STRUCT(TarvoEngine::JointDrive, "TarvoEngine", "JointDrive", qv::kTypeAttrPublic)
{
    using J = TarvoEngine::JointDrive;
    t.Field("m_PositionSpring", &J::m_PositionSpring, qv::kFieldAttrPrivate);
    t.Field("m_PositionDamper", &J::m_PositionDamper, qv::kFieldAttrPrivate);
    t.Field("m_MaximumForce", &J::m_MaximumForce, qv::kFieldAttrPrivate);
}
QV_DEFINE_STRUCT(TarvoEngine::Plane, "TarvoEngine", "Plane", qv::kTypeAttrPublic)
{
    t.Field("m_Normal", &TarvoEngine::Plane::m_Normal, qv::kFieldAttrPrivate)
        .Field("m_Distance", &TarvoEngine::Plane::m_Distance, qv::kFieldAttrPrivate);
}
QV_DEFINE_STRUCT(TarvoEngine::Ray, "TarvoEngine", "Ray", qv::kTypeAttrPublic)
{
    t.Field("m_Origin", &TarvoEngine::Ray::m_Origin, qv::kFieldAttrPrivate)
        .Field("m_Direction", &TarvoEngine::Ray::m_Direction, qv::kFieldAttrPrivate);
}

QV_DEFINE_TYPE(TarvoEngine::Physics, "TarvoEngine", "Physics")
{
    // The physics class table finds these by name.
    using P = TarvoEngine::Physics;
    using V = TarvoEngine::Vector3;
    // The address of an overloaded function is ambiguous by itself; the cast picks the one
    // signature meant. Both entries carry the same name and differ only in their parameters.
    t.Method<static_cast<bool (*)(V, V)>(&P::Raycast)>("Raycast");
    t.Method<static_cast<bool (*)(V, V, float, int32_t, TarvoEngine::QueryTriggerInteraction)>(&P::Raycast)>("Raycast");
    // As with Raycast, the shortest and the fullest vector forms are listed; the Ray forms and the
    // lengths between are not.
    t.Method<static_cast<qv::Ref<qv::Array<TarvoEngine::RaycastHit>> (*)(V, V)>(&P::RaycastAll)>("RaycastAll");
    t.Method<static_cast<qv::Ref<qv::Array<TarvoEngine::RaycastHit>> (*)(
        V, V, float, int32_t, TarvoEngine::QueryTriggerInteraction)>(&P::RaycastAll)>("RaycastAll");
}
QV_DEFINE_TYPE(TarvoEngine::Rigidbody, "TarvoEngine", "Rigidbody") {}
QV_DEFINE_TYPE(TarvoEngine::PhysicMaterial, "TarvoEngine", "PhysicMaterial") {}
QV_DEFINE_TYPE(TarvoEngine::Collider, "TarvoEngine", "Collider") {}
QV_DEFINE_TYPE(TarvoEngine::BoxCollider, "TarvoEngine", "BoxCollider") {}
QV_DEFINE_TYPE(TarvoEngine::SphereCollider, "TarvoEngine", "SphereCollider") {}
QV_DEFINE_TYPE(TarvoEngine::CapsuleCollider, "TarvoEngine", "CapsuleCollider") {}
QV_DEFINE_TYPE(TarvoEngine::CharacterController, "TarvoEngine", "CharacterController") {}
QV_DEFINE_TYPE(TarvoEngine::Collision, "TarvoEngine", "Collision") {}
QV_DEFINE_TYPE(TarvoEngine::ControllerColliderHit, "TarvoEngine", "ControllerColliderHit") {}

namespace TarvoEngine
{
namespace
{
// Stands in for maxDistance in the overloads without one; any finite hit distance is below it.
constexpr float kPhysicsInfinity = std::numeric_limits<float>::infinity();

// A managed reference can outlast its native object, so a null test alone is not enough. It has to
// come first, though, because the second test goes through the reference.
template <class T> bool PhysicsIsAlive(const qv::Ref<T>& o)
{
    return !o.IsNull() && o->IsNativeObjectAlive();
}
} // namespace

// ---- value types ------------------------------------------------------------------------------------------

Ray Ray::Make(Vector3 origin, Vector3 direction)
{
    // The unit direction makes GetPoint's argument a length. A direction of (0, 0, 5) is stored as
    // (0, 0, 1), so from origin (1, 0, 0) GetPoint(4) gives (1, 0, 4) and not (1, 0, 20).
    return Ray{origin, Vector3::Normalize(direction)};
}
Vector3 Ray::GetPoint(float distance) const
{
    // Distance is not clamped: 0 gives the origin and a negative value a point behind it.
    return Vector3{m_Origin.x + m_Direction.x * distance, m_Origin.y + m_Direction.y * distance,
                   m_Origin.z + m_Direction.z * distance};
}

qv::Ref<Rigidbody> RaycastHit::get_rigidbody() const
{
    // Covers both a miss, which leaves the collider null, and a collider destroyed while the
    // script kept the hit.
    return PhysicsIsAlive(m_Collider) ? m_Collider->get_attachedRigidbody() : nullptr;
}

qv::Ref<Collider> ContactPoint::get_thisCollider() const
{
    // The lookup runs again on each call; code that needs the collider several times can keep the
    // result.
    return ColliderFromInstanceId(m_ThisColliderInstanceID);
}
qv::Ref<Collider> ContactPoint::get_otherCollider() const
{
    return ColliderFromInstanceId(m_OtherColliderInstanceID);
}

Plane Plane::Make(Vector3 inNormal, Vector3 inPoint)
{
    const Vector3 n = Vector3::Normalize(inNormal);
    // Solves dot(n, p) + distance = 0 for inPoint. The normalised n has to be used in the product
    // too: normal (0, 4, 0) through (0, 2, 0) gives n = (0, 1, 0) and distance -2, where the raw
    // normal would give -8.
    return Plane{n, -Vector3::Dot(n, inPoint)};
}
float Plane::GetDistanceToPoint(Vector3 point) const
{
    // Signed: positive on the side the normal points to, negative on the other, 0 on the plane.
    // For normal (0, 1, 0) and distance -2, the point (0, 5, 0) gives 5 - 2 = 3. The value is a
    // true length only while m_Normal has length 1, as Make leaves it.
    return Vector3::Dot(m_Normal, point) + m_Distance;
}
// Puts origin + t * direction into the plane's equation and solves for t = ndot / vdot. With
// normal (0, 1, 0), distance -2 and a ray from (0, 5, 0) straight down, vdot = -1, ndot = -5 + 2 =
// -3 and enter = 3.
bool Plane::Raycast(Ray ray, float& enter) const
{
    const float vdot = Vector3::Dot(ray.m_Direction, m_Normal);
    const float ndot = -Vector3::Dot(ray.m_Origin, m_Normal) - m_Distance;
    // A ray parallel to the plane has vdot near 0 and would divide by it. It counts as a miss even
    // when it lies in the plane.
    if (Mathf::Approximately(vdot, 0.0f))
    {
        enter = 0.0f;
        return false;
    }
    // Written before the sign is known, so on a false result enter may be negative: the same ray
    // pointing up gives -3, the plane lying 3 behind the origin.
    enter = ndot / vdot;
    // Strictly greater, so a ray that starts on the plane reports false with enter 0.
    return enter > 0.0f;
}

// ---- Physics ----------------------------------------------------------------------------------------------

bool Physics::Raycast(Vector3 origin, Vector3 direction)
{
    // Without a RaycastHit to fill, the overloads go to the test-only call, which returns just the
    // bool. The default mask -5 has every bit set but bit 2.
    return Internal_RaycastTest(origin, direction, kPhysicsInfinity, kDefaultRaycastLayers,
                                QueryTriggerInteraction::UseGlobal);
}
bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance)
{
    return Internal_RaycastTest(origin, direction, maxDistance, kDefaultRaycastLayers,
                                QueryTriggerInteraction::UseGlobal);
}
bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask)
{
    return Internal_RaycastTest(origin, direction, maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
}
bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask,
                      QueryTriggerInteraction queryTriggerInteraction)
{
    return Internal_RaycastTest(origin, direction, maxDistance, layerMask, queryTriggerInteraction);
}
bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo)
{
    // With a RaycastHit the overloads go to Internal_Raycast instead, using the same defaults as
    // the test-only forms; a changed default has to be changed in both groups.
    return Internal_Raycast(origin, direction, hitInfo, kPhysicsInfinity, kDefaultRaycastLayers,
                            QueryTriggerInteraction::UseGlobal);
}
bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance)
{
    return Internal_Raycast(origin, direction, hitInfo, maxDistance, kDefaultRaycastLayers,
                            QueryTriggerInteraction::UseGlobal);
}
bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask)
{
    return Internal_Raycast(origin, direction, hitInfo, maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
}
bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                      QueryTriggerInteraction queryTriggerInteraction)
{
    return Internal_Raycast(origin, direction, hitInfo, maxDistance, layerMask, queryTriggerInteraction);
}
bool Physics::Raycast(Ray ray)
{
    // The Ray forms add no defaults of their own. They pass on the arguments they were given, and
    // overload resolution picks the vector form of the same length, so both ways of calling stay
    // in step.
    return Raycast(ray.m_Origin, ray.m_Direction);
}
bool Physics::Raycast(Ray ray, float maxDistance)
{
    return Raycast(ray.m_Origin, ray.m_Direction, maxDistance);
}
bool Physics::Raycast(Ray ray, float maxDistance, int32_t layerMask)
{
    return Raycast(ray.m_Origin, ray.m_Direction, maxDistance, layerMask);
}
bool Physics::Raycast(Ray ray, float maxDistance, int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction)
{
    return Raycast(ray.m_Origin, ray.m_Direction, maxDistance, layerMask, queryTriggerInteraction);
}
bool Physics::Raycast(Ray ray, RaycastHit& hitInfo)
{
    return Raycast(ray.m_Origin, ray.m_Direction, hitInfo);
}
bool Physics::Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance)
{
    return Raycast(ray.m_Origin, ray.m_Direction, hitInfo, maxDistance);
}
bool Physics::Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance, int32_t layerMask)
{
    return Raycast(ray.m_Origin, ray.m_Direction, hitInfo, maxDistance, layerMask);
}
bool Physics::Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                      QueryTriggerInteraction queryTriggerInteraction)
{
    return Raycast(ray.m_Origin, ray.m_Direction, hitInfo, maxDistance, layerMask, queryTriggerInteraction);
}

qv::Ref<qv::Array<RaycastHit>> Physics::RaycastAll(Ray ray)
{
    // Same pattern as Raycast: unpack the ray, then let the vector form of equal length supply
    // what is missing.
    return RaycastAll(ray.m_Origin, ray.m_Direction);
}
qv::Ref<qv::Array<RaycastHit>> Physics::RaycastAll(Ray ray, float maxDistance)
{
    return RaycastAll(ray.m_Origin, ray.m_Direction, maxDistance);
}
qv::Ref<qv::Array<RaycastHit>> Physics::RaycastAll(Ray ray, float maxDistance, int32_t layerMask)
{
    return RaycastAll(ray.m_Origin, ray.m_Direction, maxDistance, layerMask);
}
qv::Ref<qv::Array<RaycastHit>> Physics::RaycastAll(Ray ray, float maxDistance, int32_t layerMask,
                                                   QueryTriggerInteraction queryTriggerInteraction)
{
    return RaycastAll(ray.m_Origin, ray.m_Direction, maxDistance, layerMask, queryTriggerInteraction);
}
qv::Ref<qv::Array<RaycastHit>> Physics::RaycastAll(Vector3 origin, Vector3 direction)
{
    // The shorter vector forms each go straight to the five-argument one, so the array is produced
    // in a single place.
    return RaycastAll(origin, direction, kPhysicsInfinity, kDefaultRaycastLayers, QueryTriggerInteraction::UseGlobal);
}
qv::Ref<qv::Array<RaycastHit>> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance)
{
    return RaycastAll(origin, direction, maxDistance, kDefaultRaycastLayers, QueryTriggerInteraction::UseGlobal);
}
qv::Ref<qv::Array<RaycastHit>> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                                   int32_t layerMask)
{
    return RaycastAll(origin, direction, maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
}

bool Physics::Linecast(Vector3 start, Vector3 end, RaycastHit& hitInfo, int32_t layerMask)
{
    return Linecast(start, end, hitInfo, layerMask, QueryTriggerInteraction::UseGlobal);
}
bool Physics::Linecast(Vector3 start, Vector3 end, RaycastHit& hitInfo, int32_t layerMask,
                       QueryTriggerInteraction queryTriggerInteraction)
{
    // Left unnormalised on purpose of the next call: the direction is normalised natively, and the
    // length is still needed as the limit.
    const Vector3 d = (end - start);
    // The segment's length becomes maxDistance, so nothing beyond `end` is reported. From (0, 0,
    // 0) to (3, 0, 4) the ray runs along (3, 0, 4) with a limit of 5.
    return Raycast(start, d, hitInfo, Vector3::Magnitude(d), layerMask, queryTriggerInteraction);
}

bool Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hitInfo, float maxDistance)
{
    // Unlike Raycast, the sphere forms have no overload without maxDistance; the caller has to
    // give a limit.
    return SphereCast(origin, radius, direction, hitInfo, maxDistance, kDefaultRaycastLayers,
                      QueryTriggerInteraction::UseGlobal);
}
bool Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hitInfo, float maxDistance,
                         int32_t layerMask)
{
    return SphereCast(origin, radius, direction, hitInfo, maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
}
bool Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hitInfo, float maxDistance,
                         int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction)
{
    // With equal end points the capsule has no straight part, which leaves a ball of the given
    // radius.
    return Internal_CapsuleCast(origin, origin, radius, direction, hitInfo, maxDistance, layerMask,
                                queryTriggerInteraction);
}

// ---- collisions -------------------------------------------------------------------------------------------

qv::Ref<GameObject> Collision::get_gameObject() const
{
    // A collider may belong to a body on another game object, such as a parent; the body's object
    // is preferred, so a compound object is reported as one. A null or destroyed body falls
    // through to the collider.
    if (PhysicsIsAlive(m_Rigidbody))
        return m_Rigidbody->get_gameObject();
    return m_Collider->get_gameObject();
}
qv::Ref<Component> Collision::get_other() const
{
    // Same preference as get_gameObject, so both describe the same side of the collision. Each
    // return converts its own reference type to Component, the base that Rigidbody and Collider
    // share.
    if (PhysicsIsAlive(m_Rigidbody))
        return m_Rigidbody;
    return m_Collider;
}

qv::Ref<Rigidbody> ControllerColliderHit::get_rigidbody() const
{
    // No liveness test here, unlike RaycastHit::get_rigidbody: a null result comes from the
    // collider's own answer and does not stand for an absent collider.
    return m_Collider->get_attachedRigidbody();
}
qv::Ref<GameObject> ControllerColliderHit::get_gameObject() const
{
    // Taken from the collider even when it has an attached body, where Collision::get_gameObject
    // would prefer the body's object.
    return m_Collider->get_gameObject();
}
} // namespace TarvoEngine

// The forwarding methods generated from Physics.api.
#include "Managed/TarvoEngine/Physics.api.inc"
