/*
 * Declares a component that keeps its own copy of the body settings beside a pointer to the PhysX
 * actor. The inline getters answer from those fields, so they work while m_Actor is still null and
 * never ask the actor. Two list members tie the body to others: m_DepthNode links the body itself,
 * and m_AttachedColliders holds the nodes of its colliders. Interpolation data sits in a separate
 * record reached through a pointer that starts null.
 */
#pragma once
// Rigidbody: makes its game object's colliders (and those of child objects without a body of their
// own) move under the simulation. Owns one kit rigid dynamic actor.
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/PhysicsList.h"

#include <cstdint>

class Collider;
class Rigidbody;

namespace physx
{
// Only declared, so including this header does not pull in the PhysX headers; code that calls into
// the actor has to include them itself.
class PxRigidDynamic;
}

// Previous pose of an interpolating body (owned by the body while it is in the scene).
struct RigidbodyInterpolationNode
{
    PhysicsListNode<RigidbodyInterpolationNode> node{this};
    Vector3f previousPosition{0, 0, 0};
    // Components run x, y, z, w, so this default is the identity rotation and not an all-zero
    // quaternion.
    Quaternionf previousRotation{0, 0, 0, 1};
    Rigidbody* body = nullptr;
    // Starts true, at a time when the previous pose still holds the defaults above and not a pose
    // the body has had.
    bool skip = true;
};

// The animator's root-motion record as the body reads it.
struct AnimatorMoveRecord
{
    Vector3f deltaPosition;
    Quaternionf rotation;
    // This member and the next have no initialisers, so a plain local record holds indeterminate
    // values in them until its maker fills them.
    float gravityWeight;
    bool consumed;
};

class Rigidbody : public Component
{
    TARVO_DECLARE_OBJECT_CLASS(Rigidbody, Component)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    // Single bits that are combined with OR into the int32_t mask: all positions give 2 + 4 + 8 =
    // 14, all rotations 16 + 32 + 64 = 112, and both together 126.
    enum Constraints
    {
        kFreezePositionX = 2,
        kFreezePositionY = 4,
        kFreezePositionZ = 8,
        kFreezeRotationX = 16,
        kFreezeRotationY = 32,
        kFreezeRotationZ = 64,
    };
    enum Flags
    {
        kKinematicTargetPending = 1
    };

    explicit Rigidbody(MemLabel label);
    ~Rigidbody() override;

    void ReleaseBeforeDestroy() override;
    void OnAfterLoad(uint32_t mode) override;
    void CheckConsistency() override;
    void ResetDefaults() override;
    void OnMessageMaskChanged(uint32_t mask) override;
    void Deactivate(int mode) override;

    void Create(bool addToScene);
    void ReleaseActor(bool reattach);
    void UpdateMassProperties();
    void ApplyConstraintsToPose();
    void UpdateInterpolationNode();
    void UpdateDepth();
    void SyncPoseFromTransform();
    void WakeUp();
    void AttachColliderNode(PhysicsListNode<Collider>& node);

    void SetMass(float mass);
    float GetMass() const;
    void SetDrag(float drag);
    void SetAngularDrag(float drag);
    void SetConstraints(int32_t constraints);
    int32_t GetConstraints() const { return m_Constraints; }
    void SetIsKinematic(bool kinematic);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetUseGravity(bool useGravity);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetCollisionDetectionMode(int32_t mode);
    int32_t GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetDetectCollisions(bool detect);
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetInertiaTensor(const Vector3f& tensor);
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    void SetCenterOfMass(const Vector3f& position);
    uint8_t GetInterpolation() const { return m_Interpolate; }

    Vector3f GetVelocity() const;
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void MoveRotation(const Quaternionf& rotation);
    void SetKinematicTargetPosition(const Vector3f& position);
    void SetKinematicTargetRotation(const Quaternionf& rotation);

    // mode: the scripts' ForceMode value.
    void AddForce(const Vector3f& force, int mode);
    void AddRelativeForce(const Vector3f& force, int mode);
    void AddTorque(const Vector3f& torque, int mode);
    void AddRelativeTorque(const Vector3f& torque, int mode);
    void AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode);

    // Message handlers.
    void OnTransformChanged(uint32_t flags);
    // Takes the record by non-const reference, so changes made to it here are visible to the
    // sender.
    void ApplyRootMotion(AnimatorMoveRecord& record);

    physx::PxRigidDynamic* GetActor() const { return m_Actor; }
    bool IsInScene() const { return m_InScene; }
    int32_t GetFlags() const { return m_Flags; }
    // Replaces the whole word. To set or clear one bit, start from GetFlags() and write the
    // combined value back, or the other bits are lost.
    void SetFlags(int32_t flags) { m_Flags = flags; }
    RigidbodyInterpolationNode* GetInterpolationNode() const { return m_InterpolationNode; }
    PhysicsListNode<Rigidbody>& GetDepthNode() { return m_DepthNode; }
    PhysicsList<Collider>& GetAttachedColliders() { return m_AttachedColliders; }
    float GetDrag() const { return m_Drag; }
    float GetAngularDrag() const { return m_AngularDrag; }

    static const char* GetTypeString() { return "Rigidbody"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

  private:
    // Every attached collider rebuilds its shape as on "ForceRecreateCollider".
    void RecreateAttachedColliders();

    PhysicsListNode<Rigidbody> m_DepthNode{this};
    PhysicsList<Collider> m_AttachedColliders;
    // A raw pointer: the language frees nothing here, so the actor has to be released explicitly.
    physx::PxRigidDynamic* m_Actor = nullptr;
    float m_Mass = 1.0f;
    float m_Drag = 0.0f;
    float m_AngularDrag = 0.05f;
    bool m_InScene = false;
    bool m_AutomaticInertiaTensor = true;
    bool m_AutomaticCenterOfMass = true;
    bool m_UseGravity = true;
    bool m_IsKinematic = false;
    int32_t m_Constraints = 0;
    int32_t m_CollisionDetection = 0;
    // Held apart from m_CollisionDetection, which is the value GetCollisionDetectionMode returns.
    // Both start at 0, so they agree on a new body.
    int32_t m_AppliedCollisionDetection = 0;
    bool m_DetectCollisions = true;
    // The same pairing for m_DetectCollisions; both start true.
    bool m_AppliedDetectCollisions = true;
    uint8_t m_Interpolate = 0;
    int32_t m_Flags = 0;
    // Null means that the body has no interpolation record, so users of GetInterpolationNode must
    // expect null.
    RigidbodyInterpolationNode* m_InterpolationNode = nullptr;
};

// "OnTransformChanged" and "OnAnimatorMoveBuiltin" handlers of the class (its init callback).
void RegisterRigidbodyMessages();
// The script ForceMode (1 impulse, 2 velocity change, 3 and 4 force, 5 acceleration, else force)
// as the kit's force mode.
int MapScriptForceMode(int mode);
