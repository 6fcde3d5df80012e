#pragma once
// CharacterController: a collider that owns a kit capsule controller instead of a plain shape.
// Move sweeps the upright capsule through the scene (slopes, steps and skin handled by the kit),
// moves the transform, tells the game object about every collider it touched
// ("OnControllerColliderHit") and answers the collision flags. It also takes the animator's root
// motion, adding gravity.
#include "Platform/PhysX/PxQuery.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Physics/Collider.h"

#include <cstdint>

namespace physx
{
class PxController;
class PxControllerManager;
} // namespace physx
namespace qv
{
struct Object;
}
class CharacterController;
struct AnimatorMoveRecord;

// The query filter of the controller's sweeps: never its own shape, nor colliders on layers that
// do not collide with it, ignored pairs, or colliders in its own hierarchy.
class ControllerContactFilter : public physx::PxQueryFilterCallback
{
  public:
    physx::PxQueryHitType::Enum preFilter(const physx::PxFilterData& filterData, const physx::PxShape* shape,
                                          const physx::PxRigidActor* actor, physx::PxHitFlags& queryFlags) override;
    physx::PxQueryHitType::Enum postFilter(const physx::PxFilterData& filterData,
                                           const physx::PxQueryHit& hit) override;

    physx::PxShape* shape = nullptr; // the controller's own shape
};

// One collider touched by a Move, in the order the kit reported it.
struct ControllerColliderHitRecord
{
    Collider* collider = nullptr;
    Vector3f point;
    Vector3f normal;
    Vector3f moveDirection;
    float moveLength = 0;
};

// The managed ControllerColliderHit for a record (made above this module; null when none).
using ManagedControllerHitFactory = qv::Object* (*)(CharacterController& controller,
                                                    const ControllerColliderHitRecord& record);
ManagedControllerHitFactory SetManagedControllerHitFactory(ManagedControllerHitFactory factory);
ManagedControllerHitFactory GetManagedControllerHitFactory();

class CharacterController : public Collider
{
    TARVO_DECLARE_OBJECT_CLASS(CharacterController, Collider)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit CharacterController(MemLabel label);
    ~CharacterController() override;
    void ReleaseBeforeDestroy() override;

    void OnAfterLoad(uint32_t mode) override;
    void ResetDefaults() override;
    void ResetWithContext() override;

    void SetIsTrigger(bool trigger) override;
    void GetBounds(Vector3f& center, Vector3f& extents) const override;
    void CreateShape(Rigidbody* ignoredBody) override;
    void UpdateShapeScale() override;
    void DestroyShape() override;
    void TransformChanged(uint32_t flags) override;

    // Collision flags of the move (sides 1, up 2, down 4); 0 without a controller. The hit
    // messages go out before it returns.
    uint8_t Move(const Vector3f& motion);
    void ApplyRootMotion(AnimatorMoveRecord& record);

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetSlopeLimit() const { return m_SlopeLimit; }
    void SetSlopeLimit(float degrees) { m_SlopeLimit = degrees; }
    float GetStepOffset() const { return m_StepOffset; }
    void SetStepOffset(float offset) { m_StepOffset = offset; }
    float GetSkinWidth() const { return m_SkinWidth; }
    void SetSkinWidth(float width) { m_SkinWidth = width; }
    float GetMinMoveDistance() const { return m_MinMoveDistance; }
    void SetMinMoveDistance(float distance) { m_MinMoveDistance = distance; }
    float GetVerticalSpeed() const { return m_VerticalSpeed; }
    physx::PxController* GetController() const { return m_Controller; }

    // The kit radius and cylinder height for the current size and world scale.
    void ComputeScaledSize(float& radius, float& cylinderHeight) const;

    static void RegisterMessages();
    static const char* GetTypeString() { return "CharacterController"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

  private:
    // Logs what is wrong with the settings; false when something was.
    bool CheckSettings(float radius, float cylinderHeight);
    void ApplyScaledSize();
    void ReleaseController();

    physx::PxController* m_Controller = nullptr;
    ControllerContactFilter m_ContactFilter;
    float m_MinMoveDistance = 0.001f;
    float m_SkinWidth = 0.08f;
    float m_SlopeLimit = 45;
    float m_StepOffset = 0.3f;
    float m_Height = 2.0f;
    float m_Radius = 0.3f;
    Vector3f m_Center{0, 0, 0};
    float m_VerticalSpeed = 0;
    double m_LastMoveTime = 0;
};

// The controller manager of the physics scene: made with the scene, released with it (after the
// controllers of every CharacterController), and the controllers made again after a rebuild.
void CreateCharacterControllerManager();
void ReleaseCharacterControllers();
void RecreateCharacterControllers();
physx::PxControllerManager* GetCharacterControllerManager();

void RegisterCharacterControllerClass();
