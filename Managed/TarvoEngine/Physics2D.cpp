#include "Managed/TarvoEngine/Physics2D.h"

QV_DEFINE_TYPE(TarvoEngine::Physics2D, "TarvoEngine", "Physics2D") {}
QV_DEFINE_TYPE(TarvoEngine::Rigidbody2D, "TarvoEngine", "Rigidbody2D") {}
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
