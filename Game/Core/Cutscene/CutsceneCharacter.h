#pragma once
// A physics-driven figure for cutscenes: it walks to a target transform or point, turning smoothly,
// hovers its capsule a fixed clearance above the ground, damps its sliding, runs while the target is
// far and picks an idle, walk or run clip by its speed. Cues reach the walk operations by name.
//
// Scene data is outside input: without its Rigidbody, CapsuleCollider or an Animation in the
// children the character warns once at Start, naming the object, and stays idle; a walk order whose
// target point or speed is not finite is ignored with one warning, so no NaN reaches the body.
#include "Game/Core/GameNames.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Transform.h"

namespace Game
{
#define GAME_CUTSCENE_MOVE_ORDER_FIELDS(F)                                                                             \
    F(public, TarvoEngine::Vector3, position, )                                                                        \
    F(public, qv::Ref<TarvoEngine::Transform>, target, )                                                               \
    F(public, float, speed, 1.0f)                                                                                      \
    F(public, float, turnFactor, 1.0f)                                                                                 \
    F(public, qv::Ref<TarvoEngine::Transform>, lookTarget, )
// Managed "CutsceneCharacter.MoveOrder".
class CutsceneCharacterMoveOrder final : public System::Object
{
    QV_CLASS(CutsceneCharacterMoveOrder, System::Object)
    QV_FIELDS(CutsceneCharacterMoveOrder, GAME_CUTSCENE_MOVE_ORDER_FIELDS)
  public:
    // The target's position while it is alive (kept as the stored position, so a target destroyed
    // mid-walk leaves the point it was last seen at), else the stored position.
    TarvoEngine::Vector3 GetTargetPosition();
};
#undef GAME_CUTSCENE_MOVE_ORDER_FIELDS

#define GAME_CUTSCENE_CHARACTER_FIELDS(F)                                                                              \
    F(public, qv::Ref<TarvoEngine::Transform>, initialTarget, )                                                        \
    F(public, qv::Ref<TarvoEngine::Transform>, initialLookTarget, )                                                    \
    F(public, float, walkSpeed, 1.0f)                                                                                  \
    F(public, float, walkAnimationRate, 1.0f)                                                                          \
    F(public, float, runSpeed, 3.0f)                                                                                   \
    F(public, float, runAnimationRate, 1.0f)                                                                           \
    F(public, float, damping, 10.0f)                                                                                   \
    F(public, float, groundClearance, 0.25f)                                                                           \
    F(public, float, turnRate, 2.0f)                                                                                   \
    F(public, bool, runWhenFar, true)                                                                                  \
    F(public, float, farDistance, 10.0f)                                                                               \
    F(public, qv::Ref<System::String>, idleAnimationName, System::String::FromUtf8(Names::kCutsceneIdleAnimation))     \
    F(public, qv::Ref<System::String>, walkAnimationName, System::String::FromUtf8(Names::kCutsceneWalkAnimation))     \
    F(public, qv::Ref<System::String>, walkAnimationOverride, System::String::Empty())                                 \
    F(public, qv::Ref<System::String>, runAnimationName, System::String::FromUtf8(Names::kCutsceneRunAnimation))       \
    F(public, qv::Ref<System::String>, runAnimationOverride, System::String::Empty())                                  \
    F(private_nonserialized, qv::Ref<CutsceneCharacterMoveOrder>, order, )                                             \
    F(private_nonserialized, qv::Ref<TarvoEngine::CapsuleCollider>, capsule, )                                         \
    F(private_nonserialized, float, capsuleHeight, )                                                                   \
    F(private_nonserialized, qv::Ref<TarvoEngine::Animation>, animation, )                                             \
    F(private_nonserialized, bool, grounded, )                                                                         \
    F(private_nonserialized, bool, far, )                                                                              \
    F(private_nonserialized, bool, animationLocked, )                                                                  \
    F(private_nonserialized, qv::Ref<TarvoEngine::Rigidbody>, body, )                                                  \
    F(private_nonserialized, bool, complete, )                                                                         \
    F(private_nonserialized, bool, warnedNotFinite, )
class CutsceneCharacter final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(CutsceneCharacter, TarvoEngine::GameBehaviour)
    QV_FIELDS(CutsceneCharacter, GAME_CUTSCENE_CHARACTER_FIELDS)
  public:
    using MoveOrder = CutsceneCharacterMoveOrder;
    // Within this horizontal distance of the target the character has arrived (it stops pushing).
    static constexpr float kArrivedDistance = 0.2f;
    // The push is direction x speed x this factor.
    static constexpr float kForcePerSpeed = 5.0f;
    // At or above this speed the run clip plays; below the idle speed the idle clip.
    static constexpr float kRunClipSpeed = 2.0f;
    static constexpr float kIdleClipSpeed = 0.25f;

    // A speed of 0 or less takes the walk speed. Overloads in the order cues count them.
    void WalkTo(qv::Ref<TarvoEngine::Transform> target, qv::Ref<TarvoEngine::Transform> lookTarget, float speed);
    void WalkTo(qv::Ref<TarvoEngine::Transform> target, float speed) { WalkTo(target, nullptr, speed); }
    void WalkToPosition(qv::Ref<TarvoEngine::Transform> lookTarget, TarvoEngine::Vector3 position, float speed);
    void WalkToPosition(TarvoEngine::Vector3 position, float speed) { WalkToPosition(nullptr, position, speed); }
    // The body keeps its momentum and slows by damping.
    void StopWalking() { order = nullptr; }
    // In the horizontal plane; 0 without an order.
    float GetDistanceToTarget();
    void SetAnimationEnabled(bool enabled) { animationLocked = !enabled; }
    // Loops the named state at the rate; asking for the clip already playing only changes its speed.
    void PlayLoop(qv::Ref<System::String> name, float rate);

    qv::Ref<MoveOrder> get_Order() const { return order; }
    bool get_Grounded() const { return grounded; }
    bool get_Far() const { return far; }

    void Start();
    void Update();
    void FixedUpdate();
    void OnDrawGizmos();

  private:
    // The order with its speed (0 or less: the walk speed), unless a value is not finite (warned once).
    void Order(qv::Ref<TarvoEngine::Transform> target, qv::Ref<TarvoEngine::Transform> lookTarget,
               TarvoEngine::Vector3 position, float speed);
    void GroundAndAnimate(float dt);
    void Turn(float dt);
};
#undef GAME_CUTSCENE_CHARACTER_FIELDS
} // namespace Game
