#pragma once
// The managed 2D physics API: the settings' gravity, query switch and layer matrix (Physics2D), the
// rigid body's velocities and forces (Rigidbody2D) and the collisions of the contact messages
// (Collision2D, ContactPoint2D). Members from Physics2D.api.
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/SerializationTypes.h"

#include <cstdint>

namespace TarvoEngine
{
// 56 bytes: one point of a 2D collision, oriented for the receiver ("other" is the other side;
// m_OtherCollider and m_OtherRigidbody are the receiver's own). Objects are kept as instance IDs.
struct ContactPoint2D
{
    QV_STRUCT(ContactPoint2D)
    Vector2 m_Point;
    Vector2 m_Normal;
    Vector2 m_RelativeVelocity;
    float m_Separation;
    float m_NormalImpulse;
    float m_TangentImpulse;
    int32_t m_Collider;
    int32_t m_OtherCollider;
    int32_t m_Rigidbody;
    int32_t m_OtherRigidbody;
    int32_t m_Enabled;
};
static_assert(sizeof(ContactPoint2D) == 56);
} // namespace TarvoEngine

#include "Managed/TarvoEngine/Physics2D.api.h"

namespace TarvoEngine
{
class Physics2D : public System::Object
{
    QV_CLASS(Physics2D, System::Object)
    QV_API_TarvoEngine_Physics2D
};

// One 2D collision as a receiver sees it; made by the engine without a constructor. m_Collider and
// m_Rigidbody are the other side's, m_OtherCollider and m_OtherRigidbody the receiver's own.
#define TARVO_COLLISION2D_FIELDS(F)                                                                                    \
    F(private, int32_t, m_Collider, )                                                                                  \
    F(private, int32_t, m_OtherCollider, )                                                                             \
    F(private, int32_t, m_Rigidbody, )                                                                                 \
    F(private, int32_t, m_OtherRigidbody, )                                                                            \
    F(private, qv::Ref<qv::Array<ContactPoint2D>>, m_Contacts, )                                                       \
    F(private, Vector2, m_RelativeVelocity, )                                                                          \
    F(private, int32_t, m_Enabled, )
class Collision2D : public System::Object
{
    QV_CLASS(Collision2D, System::Object)
    QV_FIELDS(Collision2D, TARVO_COLLISION2D_FIELDS)
    QV_API_TarvoEngine_Collision2D

        friend struct Collision2DAccess;
};
#undef TARVO_COLLISION2D_FIELDS

class Rigidbody2D : public Component
{
    QV_CLASS(Rigidbody2D, Component)
    QV_API_TarvoEngine_Rigidbody2D Rigidbody2D() = default;
};
} // namespace TarvoEngine
