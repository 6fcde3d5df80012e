#pragma once
// 3D physics as scripts see it: the static query class Physics, the records of hits and contacts
// (RaycastHit, ContactPoint, Collision, ControllerColliderHit), the components Rigidbody,
// Collider and the primitive colliders, and Plane. Everything but the overload defaults, line and
// sphere casts and the plane arithmetic is native (Runtime/Bindings/PhysicsBindings.cpp).
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/Ray.h"
#include "Managed/TarvoEngine/SerializationTypes.h"
#include "Platform/Qorvex/InternalCalls.h"

#include <cstdint>

namespace TarvoEngine
{
class Collider;
class Rigidbody;
class CharacterController;

// Whether a query hits trigger colliders: the physics settings' choice, never, always.
enum class QueryTriggerInteraction : int32_t
{
    UseGlobal = 0,
    Ignore = 1,
    Collide = 2,
};

// Passed through to the native body unchanged.
enum class ForceMode : int32_t
{
    Force = 0,
    Impulse = 1,
    VelocityChange = 2,
    Acceleration = 5,
};

// What a character controller's move touched.
enum class CollisionFlags : int32_t
{
    None = 0,
    Sides = 1,
    Above = 2,
    Below = 4,
};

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

// 36 bytes: one contact of a collision, oriented for the receiver. Colliders are kept as instance
// IDs and looked up on demand.
struct ContactPoint
{
    QV_STRUCT(ContactPoint)
    Vector3 m_Point;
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
} // namespace TarvoEngine

QV_ENUM(TarvoEngine::QueryTriggerInteraction, "TarvoEngine", "QueryTriggerInteraction")
QV_ENUM(TarvoEngine::ForceMode, "TarvoEngine", "ForceMode")
QV_ENUM(TarvoEngine::CollisionFlags, "TarvoEngine", "CollisionFlags")

// clang-format off
#define TARVO_PHYSICS_ICALLS(QV_ICALL)                                                                                 \
    QV_ICALL("TarvoEngine", Physics, INTERNAL_get_gravity, void, (TarvoEngine::Vector3& value),                        \
             "(TarvoEngine.Vector3&)")                                                                                 \
    QV_ICALL("TarvoEngine", Physics, INTERNAL_set_gravity, void, (TarvoEngine::Vector3& value),                        \
             "(TarvoEngine.Vector3&)")                                                                                 \
    QV_ICALL("TarvoEngine", Physics, INTERNAL_CALL_RaycastAll, qv::Ref<System::Array>,                                 \
             (TarvoEngine::Vector3& origin, TarvoEngine::Vector3& direction, float maxDistance, int32_t layermask,     \
              TarvoEngine::QueryTriggerInteraction queryTriggerInteraction),                                           \
             "(TarvoEngine.Vector3&,TarvoEngine.Vector3&,System.Single,System.Int32,"                                  \
             "TarvoEngine.QueryTriggerInteraction)")                                                                   \
    QV_ICALL("TarvoEngine", Physics, IgnoreCollision, void,                                                            \
             (qv::Ref<TarvoEngine::Collider> collider1, qv::Ref<TarvoEngine::Collider> collider2, bool ignore),        \
             "(TarvoEngine.Collider,TarvoEngine.Collider,System.Boolean)")                                             \
    QV_ICALL("TarvoEngine", Physics, IgnoreLayerCollision, void, (int32_t layer1, int32_t layer2, bool ignore),        \
             "(System.Int32,System.Int32,System.Boolean)")                                                             \
    QV_ICALL("TarvoEngine", Physics, GetIgnoreLayerCollision, bool, (int32_t layer1, int32_t layer2),                  \
             "(System.Int32,System.Int32)")                                                                            \
    QV_ICALL("TarvoEngine", Physics, INTERNAL_CALL_Internal_Raycast, bool,                                             \
             (TarvoEngine::Vector3& origin, TarvoEngine::Vector3& direction, TarvoEngine::RaycastHit& hitInfo,         \
              float maxDistance, int32_t layermask, TarvoEngine::QueryTriggerInteraction queryTriggerInteraction),     \
             "(TarvoEngine.Vector3&,TarvoEngine.Vector3&,TarvoEngine.RaycastHit&,System.Single,System.Int32,"          \
             "TarvoEngine.QueryTriggerInteraction)")                                                                   \
    QV_ICALL("TarvoEngine", Physics, INTERNAL_CALL_Internal_CapsuleCast, bool,                                         \
             (TarvoEngine::Vector3& point1, TarvoEngine::Vector3& point2, float radius,                                \
              TarvoEngine::Vector3& direction, TarvoEngine::RaycastHit& hitInfo, float maxDistance,                    \
              int32_t layermask, TarvoEngine::QueryTriggerInteraction queryTriggerInteraction),                        \
             "(TarvoEngine.Vector3&,TarvoEngine.Vector3&,System.Single,TarvoEngine.Vector3&,"                          \
             "TarvoEngine.RaycastHit&,System.Single,System.Int32,TarvoEngine.QueryTriggerInteraction)")                \
    QV_ICALL("TarvoEngine", Physics, INTERNAL_CALL_Internal_RaycastTest, bool,                                         \
             (TarvoEngine::Vector3& origin, TarvoEngine::Vector3& direction, float maxDistance, int32_t layermask,     \
              TarvoEngine::QueryTriggerInteraction queryTriggerInteraction),                                           \
             "(TarvoEngine.Vector3&,TarvoEngine.Vector3&,System.Single,System.Int32,"                                  \
             "TarvoEngine.QueryTriggerInteraction)")

#define TARVO_CONTACTPOINT_ICALLS(QV_ICALL)                                                                            \
    QV_ICALL("TarvoEngine", ContactPoint, ColliderFromInstanceId, qv::Ref<TarvoEngine::Collider>,                      \
             (int32_t instanceID), "(System.Int32)")

#define TARVO_RIGIDBODY_ICALLS(QV_ICALL)                                                                               \
    QV_ICALL("TarvoEngine", Rigidbody, INTERNAL_get_velocity, void,                                                    \
             (qv::Ref<TarvoEngine::Rigidbody> self, TarvoEngine::Vector3& value), "(TarvoEngine.Vector3&)")            \
    QV_ICALL("TarvoEngine", Rigidbody, INTERNAL_set_velocity, void,                                                    \
             (qv::Ref<TarvoEngine::Rigidbody> self, TarvoEngine::Vector3& value), "(TarvoEngine.Vector3&)")            \
    QV_ICALL("TarvoEngine", Rigidbody, INTERNAL_get_angularVelocity, void,                                             \
             (qv::Ref<TarvoEngine::Rigidbody> self, TarvoEngine::Vector3& value), "(TarvoEngine.Vector3&)")            \
    QV_ICALL("TarvoEngine", Rigidbody, INTERNAL_set_angularVelocity, void,                                             \
             (qv::Ref<TarvoEngine::Rigidbody> self, TarvoEngine::Vector3& value), "(TarvoEngine.Vector3&)")            \
    QV_ICALL("TarvoEngine", Rigidbody, get_mass, float, (qv::Ref<TarvoEngine::Rigidbody> self), "()")                  \
    QV_ICALL("TarvoEngine", Rigidbody, INTERNAL_get_rotation, void,                                                    \
             (qv::Ref<TarvoEngine::Rigidbody> self, TarvoEngine::Quaternion& value), "(TarvoEngine.Quaternion&)")      \
    QV_ICALL("TarvoEngine", Rigidbody, INTERNAL_CALL_AddForce, void,                                                   \
             (qv::Ref<TarvoEngine::Rigidbody> self, TarvoEngine::Vector3& force, TarvoEngine::ForceMode mode),         \
             "(TarvoEngine.Rigidbody,TarvoEngine.Vector3&,TarvoEngine.ForceMode)")                                     \
    QV_ICALL("TarvoEngine", Rigidbody, INTERNAL_CALL_AddRelativeForce, void,                                           \
             (qv::Ref<TarvoEngine::Rigidbody> self, TarvoEngine::Vector3& force, TarvoEngine::ForceMode mode),         \
             "(TarvoEngine.Rigidbody,TarvoEngine.Vector3&,TarvoEngine.ForceMode)")                                     \
    QV_ICALL("TarvoEngine", Rigidbody, INTERNAL_CALL_AddTorque, void,                                                  \
             (qv::Ref<TarvoEngine::Rigidbody> self, TarvoEngine::Vector3& torque, TarvoEngine::ForceMode mode),        \
             "(TarvoEngine.Rigidbody,TarvoEngine.Vector3&,TarvoEngine.ForceMode)")                                     \
    QV_ICALL("TarvoEngine", Rigidbody, INTERNAL_CALL_AddRelativeTorque, void,                                          \
             (qv::Ref<TarvoEngine::Rigidbody> self, TarvoEngine::Vector3& torque, TarvoEngine::ForceMode mode),        \
             "(TarvoEngine.Rigidbody,TarvoEngine.Vector3&,TarvoEngine.ForceMode)")                                     \
    QV_ICALL("TarvoEngine", Rigidbody, INTERNAL_CALL_AddForceAtPosition, void,                                         \
             (qv::Ref<TarvoEngine::Rigidbody> self, TarvoEngine::Vector3& force, TarvoEngine::Vector3& position,       \
              TarvoEngine::ForceMode mode),                                                                            \
             "(TarvoEngine.Rigidbody,TarvoEngine.Vector3&,TarvoEngine.Vector3&,TarvoEngine.ForceMode)")                \
    QV_ICALL("TarvoEngine", Rigidbody, INTERNAL_CALL_MoveRotation, void,                                               \
             (qv::Ref<TarvoEngine::Rigidbody> self, TarvoEngine::Quaternion& rot),                                     \
             "(TarvoEngine.Rigidbody,TarvoEngine.Quaternion&)")

#define TARVO_COLLIDER_ICALLS(QV_ICALL)                                                                                \
    QV_ICALL("TarvoEngine", Collider, get_enabled, bool, (qv::Ref<TarvoEngine::Collider> self), "()")                  \
    QV_ICALL("TarvoEngine", Collider, set_enabled, void, (qv::Ref<TarvoEngine::Collider> self, bool value),            \
             "(System.Boolean)")                                                                                       \
    QV_ICALL("TarvoEngine", Collider, get_attachedRigidbody, qv::Ref<TarvoEngine::Rigidbody>,                          \
             (qv::Ref<TarvoEngine::Collider> self), "()")                                                              \
    QV_ICALL("TarvoEngine", Collider, set_isTrigger, void, (qv::Ref<TarvoEngine::Collider> self, bool value),          \
             "(System.Boolean)")                                                                                       \
    QV_ICALL("TarvoEngine", Collider, INTERNAL_CALL_ClosestPointOnBounds, void,                                        \
             (qv::Ref<TarvoEngine::Collider> self, TarvoEngine::Vector3& position, TarvoEngine::Vector3& value),       \
             "(TarvoEngine.Collider,TarvoEngine.Vector3&,TarvoEngine.Vector3&)")                                       \
    QV_ICALL("TarvoEngine", Collider, INTERNAL_get_bounds, void,                                                       \
             (qv::Ref<TarvoEngine::Collider> self, TarvoEngine::Bounds& value), "(TarvoEngine.Bounds&)")               \
    QV_ICALL("TarvoEngine", Collider, INTERNAL_CALL_Internal_Raycast, bool,                                            \
             (qv::Ref<TarvoEngine::Collider> col, TarvoEngine::Ray& ray, TarvoEngine::RaycastHit& hitInfo,             \
              float maxDistance),                                                                                      \
             "(TarvoEngine.Collider,TarvoEngine.Ray&,TarvoEngine.RaycastHit&,System.Single)")

#define TARVO_BOXCOLLIDER_ICALLS(QV_ICALL)                                                                             \
    QV_ICALL("TarvoEngine", BoxCollider, INTERNAL_get_center, void,                                                    \
             (qv::Ref<TarvoEngine::BoxCollider> self, TarvoEngine::Vector3& value), "(TarvoEngine.Vector3&)")          \
    QV_ICALL("TarvoEngine", BoxCollider, INTERNAL_set_center, void,                                                    \
             (qv::Ref<TarvoEngine::BoxCollider> self, TarvoEngine::Vector3& value), "(TarvoEngine.Vector3&)")          \
    QV_ICALL("TarvoEngine", BoxCollider, INTERNAL_get_size, void,                                                      \
             (qv::Ref<TarvoEngine::BoxCollider> self, TarvoEngine::Vector3& value), "(TarvoEngine.Vector3&)")          \
    QV_ICALL("TarvoEngine", BoxCollider, INTERNAL_set_size, void,                                                      \
             (qv::Ref<TarvoEngine::BoxCollider> self, TarvoEngine::Vector3& value), "(TarvoEngine.Vector3&)")

#define TARVO_SPHERECOLLIDER_ICALLS(QV_ICALL)                                                                          \
    QV_ICALL("TarvoEngine", SphereCollider, INTERNAL_get_center, void,                                                 \
             (qv::Ref<TarvoEngine::SphereCollider> self, TarvoEngine::Vector3& value), "(TarvoEngine.Vector3&)")       \
    QV_ICALL("TarvoEngine", SphereCollider, get_radius, float, (qv::Ref<TarvoEngine::SphereCollider> self), "()")

#define TARVO_CAPSULECOLLIDER_ICALLS(QV_ICALL)                                                                         \
    QV_ICALL("TarvoEngine", CapsuleCollider, get_height, float, (qv::Ref<TarvoEngine::CapsuleCollider> self), "()")

#define TARVO_CHARACTERCONTROLLER_ICALLS(QV_ICALL)                                                                     \
    QV_ICALL("TarvoEngine", CharacterController, INTERNAL_CALL_Move, TarvoEngine::CollisionFlags,                      \
             (qv::Ref<TarvoEngine::CharacterController> self, TarvoEngine::Vector3& motion),                           \
             "(TarvoEngine.CharacterController,TarvoEngine.Vector3&)")
// clang-format on

namespace TarvoEngine
{
class BoxCollider;
class SphereCollider;
class CapsuleCollider;

QV_ICALL_STUBS(TARVO_PHYSICS_ICALLS)
QV_ICALL_STUBS(TARVO_CONTACTPOINT_ICALLS)
QV_ICALL_STUBS(TARVO_RIGIDBODY_ICALLS)
QV_ICALL_STUBS(TARVO_COLLIDER_ICALLS)
QV_ICALL_STUBS(TARVO_BOXCOLLIDER_ICALLS)
QV_ICALL_STUBS(TARVO_SPHERECOLLIDER_ICALLS)
QV_ICALL_STUBS(TARVO_CAPSULECOLLIDER_ICALLS)
QV_ICALL_STUBS(TARVO_CHARACTERCONTROLLER_ICALLS)

// Defaults of every query overload: no distance limit, every layer but 2 ("Ignore Raycast"), the
// physics settings' trigger choice.
constexpr int32_t kDefaultRaycastLayers = -5;

class Physics : public System::Object
{
    QV_CLASS(Physics, System::Object)
  public:
    static Vector3 get_gravity();
    static void set_gravity(Vector3 value);

    // Whether anything is hit (directions are normalised natively; one of length 1e-5 or less
    // hits nothing).
    static bool Raycast(Vector3 origin, Vector3 direction);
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
    static qv::Ref<qv::Array<RaycastHit>> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                                     int32_t layerMask,
                                                     QueryTriggerInteraction queryTriggerInteraction);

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

    static void IgnoreCollision(qv::Ref<Collider> collider1, qv::Ref<Collider> collider2, bool ignore = true);
    static void IgnoreLayerCollision(int32_t layer1, int32_t layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int32_t layer1, int32_t layer2);

  private:
    static bool Internal_Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance,
                                 int32_t layermask, QueryTriggerInteraction queryTriggerInteraction);
    static bool Internal_RaycastTest(Vector3 origin, Vector3 direction, float maxDistance, int32_t layermask,
                                     QueryTriggerInteraction queryTriggerInteraction);
    static bool Internal_CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction,
                                     RaycastHit& hitInfo, float maxDistance, int32_t layermask,
                                     QueryTriggerInteraction queryTriggerInteraction);
};

class Rigidbody : public Component
{
    QV_CLASS(Rigidbody, Component)
  public:
    Rigidbody() = default;

    Vector3 get_velocity();
    void set_velocity(Vector3 value);
    Vector3 get_angularVelocity();
    void set_angularVelocity(Vector3 value);
    float get_mass();
    Quaternion get_rotation();
    void MoveRotation(Quaternion rot);
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(Vector3 force, Vector3 position, ForceMode mode = ForceMode::Force);
};

class Collider : public Component
{
    QV_CLASS(Collider, Component)
  public:
    Collider() = default;

    bool get_enabled();
    void set_enabled(bool value);
    qv::Ref<Rigidbody> get_attachedRigidbody();
    void set_isTrigger(bool value);
    Vector3 ClosestPointOnBounds(Vector3 position);
    Bounds get_bounds();
    // A cast against this collider only (no layer mask, no trigger rule).
    bool Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance);

  private:
    static bool Internal_Raycast(qv::Ref<Collider> col, Ray ray, RaycastHit& hitInfo, float maxDistance);
};

class BoxCollider : public Collider
{
    QV_CLASS(BoxCollider, Collider)
  public:
    BoxCollider() = default;
    Vector3 get_center();
    void set_center(Vector3 value);
    Vector3 get_size();
    void set_size(Vector3 value);
};

class SphereCollider : public Collider
{
    QV_CLASS(SphereCollider, Collider)
  public:
    SphereCollider() = default;
    Vector3 get_center();
    float get_radius();
};

class CapsuleCollider : public Collider
{
    QV_CLASS(CapsuleCollider, Collider)
  public:
    CapsuleCollider() = default;
    float get_height();
};

class CharacterController : public Collider
{
    QV_CLASS(CharacterController, Collider)
  public:
    CharacterController() = default;
    CollisionFlags Move(Vector3 motion);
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
  public:
    // Velocity of the other body minus the receiver's.
    Vector3 get_relativeVelocity() const { return m_RelativeVelocity; }
    Vector3 get_impulse() const { return m_Impulse; }
    qv::Ref<Rigidbody> get_rigidbody() const { return m_Rigidbody; }
    qv::Ref<Collider> get_collider() const { return m_Collider; }
    // The stored array itself.
    qv::Ref<qv::Array<ContactPoint>> get_contacts() const { return m_Contacts; }
    // The other body's game object when it is alive, else the other collider's.
    qv::Ref<GameObject> get_gameObject() const;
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
  public:
    qv::Ref<CharacterController> get_controller() const { return m_Controller; }
    qv::Ref<Collider> get_collider() const { return m_Collider; }
    Vector3 get_point() const { return m_Point; }
    Vector3 get_normal() const { return m_Normal; }
    Vector3 get_moveDirection() const { return m_MoveDirection; }
    float get_moveLength() const { return m_MoveLength; }
    // NullReferenceException when there is no collider.
    qv::Ref<Rigidbody> get_rigidbody() const;
    qv::Ref<GameObject> get_gameObject() const;
    bool get_push() const { return m_Push != 0; }
    void set_push(bool value) { m_Push = value ? 1 : 0; }

    friend struct ControllerColliderHitAccess;
};
#undef TARVO_CONTROLLERCOLLIDERHIT_FIELDS
} // namespace TarvoEngine
