#include "Managed/TarvoEngine/Physics2D.h"

#include <cfloat>
#include <cmath>
#include <utility>

QV_DEFINE_STRUCT(TarvoEngine::ContactFilter2D, "TarvoEngine", "ContactFilter2D", qv::kTypeAttrPublic)
{
    using F = TarvoEngine::ContactFilter2D;
    t.Field("useTriggers", &F::useTriggers).Field("useLayerMask", &F::useLayerMask);
    t.Field("useDepth", &F::useDepth).Field("useOutsideDepth", &F::useOutsideDepth);
    t.Field("useNormalAngle", &F::useNormalAngle).Field("useOutsideNormalAngle", &F::useOutsideNormalAngle);
    t.Field("layerMask", &F::layerMask).Field("minDepth", &F::minDepth).Field("maxDepth", &F::maxDepth);
    t.Field("minNormalAngle", &F::minNormalAngle).Field("maxNormalAngle", &F::maxNormalAngle);
}
QV_DEFINE_STRUCT(TarvoEngine::RaycastHit2D, "TarvoEngine", "RaycastHit2D", qv::kTypeAttrPublic)
{
    using H = TarvoEngine::RaycastHit2D;
    t.Field("m_Centroid", &H::m_Centroid, qv::kFieldAttrPrivate).Field("m_Point", &H::m_Point, qv::kFieldAttrPrivate);
    t.Field("m_Normal", &H::m_Normal, qv::kFieldAttrPrivate).Field("m_Distance", &H::m_Distance, qv::kFieldAttrPrivate);
    t.Field("m_Fraction", &H::m_Fraction, qv::kFieldAttrPrivate)
        .Field("m_Collider", &H::m_Collider, qv::kFieldAttrPrivate);
}
QV_DEFINE_TYPE(TarvoEngine::Physics2D, "TarvoEngine", "Physics2D")
{
    // The 2D physics class table finds these by name.
    using P = TarvoEngine::Physics2D;
    using V = TarvoEngine::Vector2;
    t.Method<static_cast<TarvoEngine::RaycastHit2D (*)(V, V, float, int32_t, float, float)>(&P::Raycast)>("Raycast");
}
QV_DEFINE_TYPE(TarvoEngine::Collider2D, "TarvoEngine", "Collider2D") {}
QV_DEFINE_TYPE(TarvoEngine::Rigidbody2D, "TarvoEngine", "Rigidbody2D") {}
QV_DEFINE_TYPE(TarvoEngine::PhysicsMaterial2D, "TarvoEngine", "PhysicsMaterial2D") {}
QV_DEFINE_TYPE(TarvoEngine::Collision2D, "TarvoEngine", "Collision2D") {}
QV_DEFINE_STRUCT(TarvoEngine::ContactPoint2D, "TarvoEngine", "ContactPoint2D", qv::kTypeAttrPublic)
{
    using C = TarvoEngine::ContactPoint2D;
    t.Field("m_Point", &C::m_Point, qv::kFieldAttrPrivate).Field("m_Normal", &C::m_Normal, qv::kFieldAttrPrivate);
    t.Field("m_RelativeVelocity", &C::m_RelativeVelocity, qv::kFieldAttrPrivate);
    t.Field("m_Separation", &C::m_Separation, qv::kFieldAttrPrivate);
    t.Field("m_NormalImpulse", &C::m_NormalImpulse, qv::kFieldAttrPrivate);
    t.Field("m_TangentImpulse", &C::m_TangentImpulse, qv::kFieldAttrPrivate);
    t.Field("m_Collider", &C::m_Collider, qv::kFieldAttrPrivate);
    t.Field("m_OtherCollider", &C::m_OtherCollider, qv::kFieldAttrPrivate);
    t.Field("m_Rigidbody", &C::m_Rigidbody, qv::kFieldAttrPrivate);
    t.Field("m_OtherRigidbody", &C::m_OtherRigidbody, qv::kFieldAttrPrivate);
    t.Field("m_Enabled", &C::m_Enabled, qv::kFieldAttrPrivate);
}

#include "Managed/TarvoEngine/Physics2D.api.inc"

namespace TarvoEngine
{
namespace
{
template <class T> bool Physics2DIsAlive(const qv::Ref<T>& o)
{
    return !o.IsNull() && o->IsNativeObjectAlive();
}
} // namespace

// ---- ContactFilter2D, RaycastHit2D ------------------------------------------------------------------------

void ContactFilter2D::Validate()
{
    if (!std::isfinite(minDepth))
        minDepth = -FLT_MAX;
    if (!std::isfinite(maxDepth))
        maxDepth = FLT_MAX;
    if (maxDepth < minDepth)
        std::swap(minDepth, maxDepth);
    minNormalAngle = std::isnan(minNormalAngle) ? 0.0f : Mathf::Clamp(minNormalAngle, 0.0f, kNormalAngleUpperLimit);
    maxNormalAngle = std::isnan(maxNormalAngle) ? kNormalAngleUpperLimit
                                                : Mathf::Clamp(maxNormalAngle, 0.0f, kNormalAngleUpperLimit);
    if (minNormalAngle > maxNormalAngle)
        std::swap(minNormalAngle, maxNormalAngle);
}

void ContactFilter2D::SetLayerMask(LayerMask mask)
{
    layerMask = mask;
    useLayerMask = true;
}

void ContactFilter2D::SetDepth(float min, float max)
{
    minDepth = min;
    maxDepth = max;
    useDepth = true;
    Validate();
}

ContactFilter2D ContactFilter2D::CreateLegacyFilter(int32_t mask, float min, float max)
{
    ContactFilter2D filter{};
    filter.useTriggers = Physics2D::get_queriesHitTriggers();
    filter.SetLayerMask(LayerMask::FromInt(mask));
    filter.useDepth = true;
    filter.minDepth = min;
    filter.maxDepth = max;
    filter.Validate();
    return filter;
}

bool RaycastHit2D::op_Implicit(const RaycastHit2D& hit)
{
    return Physics2DIsAlive(hit.m_Collider);
}

// ---- Physics2D --------------------------------------------------------------------------------------------

RaycastHit2D Physics2D::Linecast(Vector2 start, Vector2 end, int32_t layerMask, float minDepth, float maxDepth)
{
    RaycastHit2D hit{};
    Internal_Linecast(start, end, ContactFilter2D::CreateLegacyFilter(layerMask, minDepth, maxDepth), hit);
    return hit;
}

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth,
                                float maxDepth)
{
    RaycastHit2D hit{};
    Internal_Raycast(origin, direction, distance, ContactFilter2D::CreateLegacyFilter(layerMask, minDepth, maxDepth),
                     hit);
    return hit;
}

int32_t Physics2D::Raycast(Vector2 origin, Vector2 direction, ContactFilter2D contactFilter,
                           qv::Ref<qv::Array<RaycastHit2D>> results, float distance)
{
    return Internal_RaycastNonAlloc(origin, direction, distance, contactFilter, results);
}

RaycastHit2D Physics2D::GetRayIntersection(Ray ray, float distance, int32_t layerMask)
{
    RaycastHit2D hit{};
    Internal_GetRayIntersection(ray, distance, layerMask, hit);
    return hit;
}

// ---- Collision2D ------------------------------------------------------------------------------------------

qv::Ref<Collider2D> Collision2D::get_collider() const
{
    return Physics2D::GetColliderFromInstanceID(m_Collider);
}
qv::Ref<Collider2D> Collision2D::get_otherCollider() const
{
    return Physics2D::GetColliderFromInstanceID(m_OtherCollider);
}
qv::Ref<Rigidbody2D> Collision2D::get_rigidbody() const
{
    return Physics2D::GetRigidbodyFromInstanceID(m_Rigidbody);
}
qv::Ref<Rigidbody2D> Collision2D::get_otherRigidbody() const
{
    return Physics2D::GetRigidbodyFromInstanceID(m_OtherRigidbody);
}
qv::Ref<Transform> Collision2D::get_transform() const
{
    const qv::Ref<Rigidbody2D> body = get_rigidbody();
    if (Physics2DIsAlive(body))
        return body->get_transform();
    return get_collider()->get_transform();
}
qv::Ref<GameObject> Collision2D::get_gameObject() const
{
    const qv::Ref<Rigidbody2D> body = get_rigidbody();
    if (Physics2DIsAlive(body))
        return body->get_gameObject();
    return get_collider()->get_gameObject();
}
} // namespace TarvoEngine
