#pragma once
// Rigidbody2D: puts its game object under 2D physics. Owns one solver body while its game object is
// active, keeps the body's settings in step with its fields, freezes position axes with two wheel
// joints to the ground body, and carries the pose record the manager writes back and interpolates.
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics2D/Solver/Dynamics/Body.h"

#include <cstdint>

class PhysicsMaterial2D;
class Rigidbody2D;
class b2Joint;
struct AnimatorMoveRecord2D;

struct Pose2D
{
    Vector3f position{0, 0, 0};
    Quaternionf rotation{0, 0, 0, 1};
};

// The manager's view of a rigid body's poses and pending velocities.
struct Rigidbody2DInterpolation
{
    IntrusiveListNode<Rigidbody2DInterpolation> node{this};
    Rigidbody2D* owner = nullptr;
    Pose2D previous;
    Pose2D lastWritten;
    Pose2D current;
    Vector2f pendingLinearVelocity;
    float pendingAngularVelocity = 0.0f; // radians per second
    bool writingTransform = false;
    bool hasPreviousPose = false;
    bool linearVelocityPending = false;
    bool angularVelocityPending = false;
};

// The animation system's root-motion record (the OnAnimatorMoveBuiltin message's data).
struct AnimatorMoveRecord2D
{
    Vector3f deltaPosition;
    Quaternionf rotation;
    float gravityWeight;
    bool consumed;
};

enum RigidbodyType2D : int32_t
{
    kRigidbodyDynamic = 0,
    kRigidbodyKinematic = 1,
    kRigidbodyStatic = 2,
};

enum RigidbodyConstraints2D : int32_t
{
    kFreezePositionX = 1,
    kFreezePositionY = 2,
    kFreezeRotation = 4,
};

class Rigidbody2D : public Component, public b2BodyOwner
{
    TARVO_DECLARE_OBJECT_CLASS(Rigidbody2D, Component)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit Rigidbody2D(MemLabel label);
    ~Rigidbody2D() override;
    void ReleaseBeforeDestroy() override;

    void OnAfterLoad(uint32_t mode) override;
    void CheckConsistency() override;
    void ResetDefaults() override;
    void Deactivate(int kind) override;

    static const char* GetTypeString() { return "Rigidbody2D"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    // The solver's mass rules.
    bool GetUseAutoMass() const override { return m_UseAutoMass; }
    float GetMass() const override { return m_Mass; }
    void StoreAutoMass(float mass) override;
    bool GetExplicitInertia(float* inertia) const override;
    bool GetExplicitCenterOfMass(b2Vec2* center) const override;
    void OnMassDataReset(b2Body* body, bool fromDestruction) override;

    // Settings: each stores its field, then acts on the body when there is one.
    // Under auto mass: the warning, nothing changed.
    void SetMass(float mass);
    void SetBodyType(int32_t type, bool force);
    int32_t GetBodyType() const { return m_BodyType; }
    void SetGravityScale(float scale);
    float GetGravityScale() const { return m_GravityScale; }
    void SetSleepingMode(int32_t mode);
    void SetSleeping(bool asleep);
    void SetMaterial(PPtr<PhysicsMaterial2D> material);
    PPtr<PhysicsMaterial2D> GetMaterial() const { return m_Material; }
    void UpdateConstraints(bool destroyOnly);
    void RefreshAttachedColliders();

    // Motion (angles in degrees for scripts).
    Vector2f GetVelocity() const;
    void SetVelocity(const Vector2f& velocity);
    float GetAngularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);
    // mode 0 force, any other value impulse.
    void AddForce(const Vector2f& force, int32_t mode);
    void AddForceAtPosition(const Vector2f& force, const Vector2f& position, int32_t mode);
    void AddTorque(float torque, int32_t mode);
    void MoveRotation(float degrees);

    // Message handlers.
    void OnTransformChanged(int32_t flags);
    void OnAnimatorMove(AnimatorMoveRecord2D& record);

    // The manager's side.
    void ApplyPendingLinearVelocity();
    void ApplyPendingAngularVelocity();
    // The body back at the origin, at rest, with the component's settings (a non-finite pose).
    void ResetInvalidBody();
    void ResetPoses();

    b2Body* GetBody() const { return m_Body; }
    b2Joint* GetFreezeJoint(int axis) const { return axis == 0 ? m_FreezeX : m_FreezeY; }
    IntrusiveListNode<Rigidbody2D>& GetDepthNode() { return m_DepthNode; }
    Rigidbody2DInterpolation& GetInterpolation() { return m_Interpolation; }
    const Rigidbody2DInterpolation& GetInterpolation() const { return m_Interpolation; }
    bool GetSimulated() const { return m_Simulated; }
    int32_t GetInterpolate() const { return m_Interpolate; }
    int32_t GetConstraints() const { return m_Constraints; }
    int32_t GetSleepingMode() const { return m_SleepingMode; }
    float GetLinearDrag() const { return m_LinearDrag; }
    float GetAngularDrag() const { return m_AngularDrag; }

    // Serialized fields (the consistency check clamps them after loading).
    float m_Mass = 1.0f;
    float m_LinearDrag = 0.0f;
    float m_AngularDrag = 0.05f;
    float m_GravityScale = 1.0f;
    bool m_Simulated = true;
    bool m_UseAutoMass = false;
    bool m_UseFullKinematicContacts = false;
    int32_t m_Constraints = 0;
    int32_t m_Interpolate = 0;
    int32_t m_SleepingMode = 1;
    int32_t m_CollisionDetection = 0;
    int32_t m_BodyType = 0;
    PPtr<PhysicsMaterial2D> m_Material;

  private:
    void CreateBody();
    bool IsStaticRigidbody() const { return m_BodyType == kRigidbodyStatic; }
    static b2BodyType SolverTypeOf(int32_t bodyType);

    bool m_UseExplicitCenterOfMass = false;
    Vector2f m_ExplicitCenterOfMass;
    bool m_UseExplicitInertia = false;
    float m_ExplicitInertia = 1.0f;
    b2Body* m_Body = nullptr;
    b2Joint* m_FreezeX = nullptr;
    b2Joint* m_FreezeY = nullptr;
    IntrusiveListNode<Rigidbody2D> m_DepthNode{this};
    Rigidbody2DInterpolation m_Interpolation;
};

// The class's start-up: its three message handlers.
void Rigidbody2DClassStartup();
