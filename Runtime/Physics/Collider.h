#pragma once
// Collider: the abstract component base of every collision shape. It owns at most one kit shape,
// on the actor of the nearest active Rigidbody of its game object or ancestors, or else on a
// static actor of its own; it keeps the shape's filter data, flags, material and pose in step with
// the component and its transform. Subclasses supply the geometry.
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics/PhysicsList.h"

#include <cstdint>
#include <vector>

class Collider;
class Rigidbody;
class PhysicMaterial;
class Matrix4x4f;
struct Quaternionf;
class Transform;
#include "Runtime/Modules/PhysicsInterfaces.h"

namespace physx
{
class PxShape;
class PxGeometry;
class PxRigidActor;
} // namespace physx

// A collider condition logged at the next fixed step (once per text and collider).
struct ColliderWarning
{
    PhysicsListNode<ColliderWarning> node{this};
    const char* message = nullptr;
    Collider* context = nullptr;
    uint8_t kind = 1; // 1 warning, 0 error
};

class Collider : public Component
{
    TARVO_DECLARE_OBJECT_CLASS(Collider, Component)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit Collider(MemLabel label);
    ~Collider() override;

    void ReleaseBeforeDestroy() override;
    void OnAfterLoad(uint32_t mode) override;
    void OnMessageMaskChanged(uint32_t mask) override;
    void Deactivate(int mode) override;
    bool HasEnabledFlag() const override { return true; }
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override;

    virtual bool SupportsMaterial() const { return true; }
    virtual bool SupportsTrigger() const { return true; }
    virtual void SetIsTrigger(bool trigger);
    bool GetIsTrigger() const { return m_IsTrigger; }
    Rigidbody* GetAttachedRigidbody() const;
    // World box of the shape (centre, extents); without a shape the transform position and 0.
    virtual void GetBounds(Vector3f& center, Vector3f& extents) const;
    virtual void CreateShape(Rigidbody* ignoredBody) = 0;
    virtual void UpdateShapeScale() = 0;
    virtual void DestroyShape();
    void RecreateShape();
    void CreateShapeIfNeeded();
    // Rigid pose of the shape's centre in world space: what a static actor stands at. The move after
    // every turn of the object reads it, so it never goes through a matrix.
    virtual void ComputeCenterPose(Transform& transform, Vector3f& position, Quaternionf& rotation) const;
    // The same pose as a matrix.
    void ComputeCenterMatrix(Transform& transform, Matrix4x4f& out) const;
    virtual void TransformChanged(uint32_t flags);
    virtual void UpdateStaticActorPose();

    Rigidbody* FindAttachedRigidbody(Rigidbody* ignoredBody) const;
    void CreateWithGeometry(const physx::PxGeometry& geometry, Rigidbody* ignoredBody);
    void CreateShapeOnActor(const physx::PxGeometry& geometry, physx::PxRigidActor& actor, int detectionMode,
                            bool collisionsOff);
    bool ComputeLocalPoseInBody(Transform& bodyTransform, Matrix4x4f& out) const;
    void ApplyLocalPose(physx::PxShape& shape, physx::PxRigidActor& actor, const Matrix4x4f& matrix);
    void UpdateAttachedBodyMass();
    void SetMaterial(PPtr<PhysicMaterial> material);
    PPtr<PhysicMaterial> GetMaterial() const { return m_Material; }
    void SetIgnoreCollision(Collider& other, bool ignore);
    bool IsIgnoring(const Collider& other) const;
    void SetCollisionDetectionBits(int mode);
    void SetCollisionsOffBit(bool off);
    void RecreateIfActive(Rigidbody* ignoredBody);
    void GetShapeWorldBounds(Vector3f& center, Vector3f& extents) const;
    void ClosestPointOnBounds(const Vector3f& position, Vector3f& point, float& sqrDistance) const;
    bool Raycast(const Vector3f& origin, const Vector3f& direction, RaycastHit& hit, float maxDistance) const;
    // "OnLayersChanged".
    void OnLayersChanged();

    physx::PxShape* GetShape() const { return m_Shape; }
    float GetContactOffset() const { return m_ContactOffset; }
    // The body's node for this collider (a body keeps its attached colliders in a list).
    PhysicsListNode<Collider>& GetBodyNode() { return m_BodyNode; }

    // Contact-report bits of filter word 0 for a message mask (0x21C00, 0x21400 or 0).
    static uint32_t ContactReportBits(uint32_t messageMask);
    // Query word 2: the layer's bit, which the kit's word test matches against a layer mask.
    uint32_t LayerQueryBit() const { return 1u << (static_cast<uint32_t>(GetGameObject().GetLayer()) & 31u); }

    // Message handlers the class init registers ("OnLayersChanged", "ForceRecreateCollider",
    // "OnTransformChanged").
    static void RegisterMessages();

    static const char* GetTypeString() { return "Collider"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

  protected:
    // The centre pose of a primitive: `center` through the transform (so it scales with the object),
    // the transform's rotation, turned by `axisRotation` when given.
    static void ComputeOffsetPose(Transform& transform, const Vector3f& center, const Quaternionf* axisRotation,
                                  Vector3f& position, Quaternionf& rotation);
    // The primitive colliders' continuation of TransformChanged: rescale on flag 8, then move the
    // static actor or the local pose in the body, then the body's mass when it may have changed.
    void UpdateShapeAfterTransformChange(uint32_t flags);
    Transform& GetOwnTransform() const;

    PPtr<PhysicMaterial> m_Material;
    physx::PxShape* m_Shape = nullptr;
    bool m_IsTrigger = false;
    bool m_Enabled = true;
    std::vector<Collider*> m_IgnoredColliders; // ascending by address
    float m_ContactOffset = 0;
    PhysicsListNode<Collider> m_BodyNode{this};
};
