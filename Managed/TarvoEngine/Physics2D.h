#pragma once
// The managed 2D physics API: the settings' gravity, query switch and layer matrix, line and ray
// casts and 3D-ray intersections with their filter (Physics2D, ContactFilter2D, RaycastHit2D), the
// rigid body's velocities and forces (Rigidbody2D), the collider base (Collider2D) and the
// collisions of the contact messages (Collision2D, ContactPoint2D). Members from Physics2D.api.
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Ray.h"
#include "Managed/TarvoEngine/SerializationTypes.h"

#include <cstdint>
#include <limits>

namespace TarvoEngine
{
class Collider2D;
class Rigidbody2D;

constexpr float kPhysics2DInfinity = std::numeric_limits<float>::infinity();

// 28 bytes, passed to the natives by reference as it is. Depths along z, angles in degrees.
struct ContactFilter2D
{
    QV_POINTER_FREE_STRUCT(ContactFilter2D)
    bool useTriggers;
    bool useLayerMask;
    bool useDepth;
    bool useOutsideDepth;
    bool useNormalAngle;
    bool useOutsideNormalAngle;
    LayerMask layerMask;
    float minDepth;
    float maxDepth;
    float minNormalAngle;
    float maxNormalAngle;

    static constexpr float kNormalAngleUpperLimit = 359.9999f;

    // Depths that are not finite become the finite extremes, angles fall into [0, 359.9999] (NaN:
    // the range's end), and each pair is ordered.
    void Validate();
    void SetLayerMask(LayerMask mask);
    void SetDepth(float minDepth, float maxDepth);
    // The filter of the mask-and-depth query forms: triggers as the settings say.
    static ContactFilter2D CreateLegacyFilter(int32_t layerMask, float minDepth, float maxDepth);
};
static_assert(sizeof(ContactFilter2D) == 28);

// 40 bytes, filled by the natives; m_Collider is null when nothing was hit. For a cast of infinite
// distance m_Fraction holds the distance along the ray.
struct RaycastHit2D
{
    QV_STRUCT(RaycastHit2D)
    Vector2 m_Centroid;
    Vector2 m_Point;
    Vector2 m_Normal;
    float m_Distance;
    float m_Fraction;
    qv::Ref<Collider2D> m_Collider;

    Vector2 get_point() const { return m_Point; }
    Vector2 get_normal() const { return m_Normal; }
    float get_fraction() const { return m_Fraction; }
    qv::Ref<Collider2D> get_collider() const { return m_Collider; }
    // Whether a live collider was hit (a destroyed one reads false).
    static bool op_Implicit(const RaycastHit2D& hit);
    explicit operator bool() const { return op_Implicit(*this); }
};
static_assert(sizeof(RaycastHit2D) == 40);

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

        public :
        // The first hit of the segment; a cleared record (collider null) when nothing is hit. The
        // filter is the legacy one: the mask, the depth range, triggers as the settings say.
        static RaycastHit2D
        Linecast(Vector2 start, Vector2 end, int32_t layerMask = kDefaultRaycastLayers,
                 float minDepth = -kPhysics2DInfinity, float maxDepth = kPhysics2DInfinity);
    // The first hit along the direction within the distance (infinite by default).
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance = kPhysics2DInfinity,
                                int32_t layerMask = kDefaultRaycastLayers, float minDepth = -kPhysics2DInfinity,
                                float maxDepth = kPhysics2DInfinity);
    // At most results.Length hits into `results`, nearest first, the caller's filter as it is; the
    // number written (0 for a null array).
    static int32_t Raycast(Vector2 origin, Vector2 direction, ContactFilter2D contactFilter,
                           qv::Ref<qv::Array<RaycastHit2D>> results, float distance = kPhysics2DInfinity);
    // The first 2D collider a 3D ray meets across the colliders' z planes.
    static RaycastHit2D GetRayIntersection(Ray ray, float distance, int32_t layerMask);
};

// The base of the 2D colliders (the concrete classes are the engine's).
class Collider2D : public Behaviour
{
    QV_CLASS(Collider2D, Behaviour)
    Collider2D() = default;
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

        public : qv::Ref<Collider2D>
                 get_collider() const;
    qv::Ref<Collider2D> get_otherCollider() const;
    qv::Ref<Rigidbody2D> get_rigidbody() const;
    qv::Ref<Rigidbody2D> get_otherRigidbody() const;
    // The other side's rigid body's when it is alive, else its collider's; NullReferenceException
    // when that is null.
    qv::Ref<Transform> get_transform() const;
    qv::Ref<GameObject> get_gameObject() const;
    bool get_enabled() const { return m_Enabled == 1; }

    friend struct Collision2DAccess;
};
#undef TARVO_COLLISION2D_FIELDS

class Rigidbody2D : public Component
{
    QV_CLASS(Rigidbody2D, Component)
    QV_API_TarvoEngine_Rigidbody2D Rigidbody2D() = default;
};

// A 2D physics material asset: scripts only hold and pass it.
class PhysicsMaterial2D final : public Object
{
    QV_CLASS(PhysicsMaterial2D, Object)
  public:
    PhysicsMaterial2D() = default;
};
} // namespace TarvoEngine
