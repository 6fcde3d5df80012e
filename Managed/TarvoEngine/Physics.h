#pragma once
// 3D physics as scripts see it: the static query class Physics, the records of hits and contacts
// (RaycastHit, ContactPoint, Collision, ControllerColliderHit), the components Rigidbody,
// Collider and the primitive colliders, and Plane. Everything but the overload defaults, line and
// sphere casts and the plane arithmetic is native (Runtime/Bindings/PhysicsBindings.cpp).
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/Ray.h"
#include "Managed/TarvoEngine/SerializationTypes.h"

#include <cstdint>

namespace TarvoEngine
{
class Collider;
class Rigidbody;
class CharacterController;

// 48 bytes. The natives fill it; m_Collider is null when nothing was hit.
struct RaycastHit
{
    QV_STRUCT(RaycastHit)
    Vector3 m_Point;
    Vector3 m_Normal;
    int32_t m_FaceID;
    float m_Distance;
    Vector2 m_UV;
    qv::Ref<Collider> m_Collider;

    Vector3 get_point() const { return m_Point; }
    Vector3 get_normal() const { return m_Normal; }
    float get_distance() const { return m_Distance; }
    qv::Ref<Collider> get_collider() const { return m_Collider; }
    // The collider's body when the collider is alive, else null.
    qv::Ref<Rigidbody> get_rigidbody() const;
};
static_assert(sizeof(RaycastHit) == 48);
} // namespace TarvoEngine

// The members of the classes below, from Physics.api.
#include "Managed/TarvoEngine/Physics.api.h"

namespace TarvoEngine
{

// 36 bytes: one contact of a collision, oriented for the receiver. Colliders are kept as instance
// IDs and looked up on demand.
struct ContactPoint
{
    QV_STRUCT(ContactPoint)
    QV_API_TarvoEngine_ContactPoint Vector3 m_Point;
    Vector3 m_Normal;
    int32_t m_ThisColliderInstanceID;
    int32_t m_OtherColliderInstanceID;
    float m_Separation;

    Vector3 get_point() const { return m_Point; }
    Vector3 get_normal() const { return m_Normal; }
    qv::Ref<Collider> get_thisCollider() const;
    qv::Ref<Collider> get_otherCollider() const;
};
static_assert(sizeof(ContactPoint) == 36);

// A joint's drive: its spring towards the target position, the damper and the force limit (the
// joints that take it come later).
struct JointDrive
{
    QV_STRUCT(JointDrive)
    QV_API_TarvoEngine_JointDrive float m_PositionSpring;
    float m_PositionDamper;
    float m_MaximumForce;
};
static_assert(sizeof(JointDrive) == 12);

// A plane through the origin's side: dot(m_Normal, p) + m_Distance = 0 for its points.
struct Plane
{
    QV_STRUCT(Plane)
    Vector3 m_Normal;
    float m_Distance;

    static Plane Make(Vector3 inNormal, Vector3 inPoint);
    Vector3 get_normal() const { return m_Normal; }
    float get_distance() const { return m_Distance; }
    float GetDistanceToPoint(Vector3 point) const;
    // True when the ray meets the plane ahead of its origin; `enter` is the distance along it (0
    // for a ray parallel to the plane).
    bool Raycast(Ray ray, float& enter) const;
};
static_assert(sizeof(Plane) == 16);

class BoxCollider;
class SphereCollider;
class CapsuleCollider;

// Defaults of every query overload: no distance limit, every layer but 2 ("Ignore Raycast"), the
// physics settings' trigger choice.
constexpr int32_t kDefaultRaycastLayers = -5;

class Physics : public System::Object
{
    QV_CLASS(Physics, System::Object)
    QV_API_TarvoEngine_Physics

        // Whether anything is hit (directions are normalised natively; one of length 1e-5 or less
        // hits nothing).
        static bool
        Raycast(Vector3 origin, Vector3 direction);
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance);
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask);
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask,
                        QueryTriggerInteraction queryTriggerInteraction);
    // The closest hit into `hitInfo`.
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo);
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance);
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask);
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                        QueryTriggerInteraction queryTriggerInteraction);
    static bool Raycast(Ray ray);
    static bool Raycast(Ray ray, float maxDistance);
    static bool Raycast(Ray ray, float maxDistance, int32_t layerMask);
    static bool Raycast(Ray ray, float maxDistance, int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction);
    static bool Raycast(Ray ray, RaycastHit& hitInfo);
    static bool Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance);
    static bool Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance, int32_t layerMask);
    static bool Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                        QueryTriggerInteraction queryTriggerInteraction);

    // Every hit in the scene's order (not by distance); empty, never null, when none.
    static qv::Ref<qv::Array<RaycastHit>> RaycastAll(Ray ray);
    static qv::Ref<qv::Array<RaycastHit>> RaycastAll(Ray ray, float maxDistance);
    static qv::Ref<qv::Array<RaycastHit>> RaycastAll(Ray ray, float maxDistance, int32_t layerMask);
    static qv::Ref<qv::Array<RaycastHit>> RaycastAll(Ray ray, float maxDistance, int32_t layerMask,
                                                     QueryTriggerInteraction queryTriggerInteraction);
    static qv::Ref<qv::Array<RaycastHit>> RaycastAll(Vector3 origin, Vector3 direction);
    static qv::Ref<qv::Array<RaycastHit>> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance);
    static qv::Ref<qv::Array<RaycastHit>> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                                     int32_t layerMask);

    // The segment from start to end; a zero-length segment hits nothing.
    static bool Linecast(Vector3 start, Vector3 end, RaycastHit& hitInfo, int32_t layerMask);
    static bool Linecast(Vector3 start, Vector3 end, RaycastHit& hitInfo, int32_t layerMask,
                         QueryTriggerInteraction queryTriggerInteraction);

    // A sphere swept from origin (a capsule cast with both end points at origin).
    static bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hitInfo, float maxDistance);
    static bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hitInfo, float maxDistance,
                           int32_t layerMask);
    static bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hitInfo, float maxDistance,
                           int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction);
};

class Rigidbody : public Component
{
    QV_CLASS(Rigidbody, Component)
    QV_API_TarvoEngine_Rigidbody Rigidbody() = default;
};

// A physics material asset: scripts only hold and pass it.
class PhysicMaterial final : public Object
{
    QV_CLASS(PhysicMaterial, Object)
  public:
    PhysicMaterial() = default;
};

class Collider : public Component
{
    QV_CLASS(Collider, Component)
    QV_API_TarvoEngine_Collider Collider() = default;
    // A cast against this collider only (no layer mask, no trigger rule).
    bool Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance)
    {
        return Internal_Raycast(this, ray, hitInfo, maxDistance);
    }
};

class BoxCollider : public Collider
{
    QV_CLASS(BoxCollider, Collider)
    QV_API_TarvoEngine_BoxCollider BoxCollider() = default;
};

class SphereCollider : public Collider
{
    QV_CLASS(SphereCollider, Collider)
    QV_API_TarvoEngine_SphereCollider SphereCollider() = default;
};

class CapsuleCollider : public Collider
{
    QV_CLASS(CapsuleCollider, Collider)
    QV_API_TarvoEngine_CapsuleCollider CapsuleCollider() = default;
};

class CharacterController : public Collider
{
    QV_CLASS(CharacterController, Collider)
    QV_API_TarvoEngine_CharacterController CharacterController() = default;
};

// One collision as a receiver sees it; made by the engine without a constructor.
#define TARVO_COLLISION_FIELDS(F)                                                                                      \
    F(private, Vector3, m_Impulse, )                                                                                   \
    F(private, Vector3, m_RelativeVelocity, )                                                                          \
    F(private, qv::Ref<Rigidbody>, m_Rigidbody, )                                                                      \
    F(private, qv::Ref<Collider>, m_Collider, )                                                                        \
    F(private, qv::Ref<qv::Array<ContactPoint>>, m_Contacts, )
class Collision : public System::Object
{
    QV_CLASS(Collision, System::Object)
    QV_FIELDS(Collision, TARVO_COLLISION_FIELDS)
    // relativeVelocity: the other body's velocity minus the receiver's; contacts: the stored array.
    QV_API_TarvoEngine_Collision
        // The other body's game object when it is alive, else the other collider's.
        qv::Ref<GameObject>
        get_gameObject() const;
    // The other body when alive, else the other collider.
    qv::Ref<Component> get_other() const;
    Vector3 get_totalImpactForce() const { return m_RelativeVelocity; }
    Vector3 get_totalFrictionForce() const { return Vector3{0, 0, 0}; }

    friend struct CollisionAccess;
};
#undef TARVO_COLLISION_FIELDS

// One touch of a character controller's move (sent with "OnControllerColliderHit").
#define TARVO_CONTROLLERCOLLIDERHIT_FIELDS(F)                                                                          \
    F(private, qv::Ref<CharacterController>, m_Controller, )                                                           \
    F(private, qv::Ref<Collider>, m_Collider, )                                                                        \
    F(private, Vector3, m_Point, )                                                                                     \
    F(private, Vector3, m_Normal, )                                                                                    \
    F(private, Vector3, m_MoveDirection, )                                                                             \
    F(private, float, m_MoveLength, )                                                                                  \
    F(private, int32_t, m_Push, )
class ControllerColliderHit : public System::Object
{
    QV_CLASS(ControllerColliderHit, System::Object)
    QV_FIELDS(ControllerColliderHit, TARVO_CONTROLLERCOLLIDERHIT_FIELDS)
    QV_API_TarvoEngine_ControllerColliderHit
        // NullReferenceException when there is no collider.
        qv::Ref<Rigidbody>
        get_rigidbody() const;
    qv::Ref<GameObject> get_gameObject() const;
    bool get_push() const { return m_Push != 0; }
    void set_push(bool value) { m_Push = value ? 1 : 0; }

    friend struct ControllerColliderHitAccess;
};
#undef TARVO_CONTROLLERCOLLIDERHIT_FIELDS
} // namespace TarvoEngine
