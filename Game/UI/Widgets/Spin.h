#pragma once
// Two small motion components of the widget layer. Spin turns its object at a constant rate
// (turns per second about each axis), through its rigid body in the physics step when it has one.
// SpinWithMouse turns a target about its parent's vertical axis while the player drags it; the
// drag's touch then produces no click.
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Transform.h"

namespace Game
{
#define GAME_SPIN_FIELDS(F)                                                                                            \
    F(public, TarvoEngine::Vector3, rotationsPerSecond, (TarvoEngine::Vector3{0.0f, 0.1f, 0.0f}))                      \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, cachedTransform, )                                       \
    F(private_nonserialized, qv::Ref<TarvoEngine::Rigidbody>, cachedRigidbody, )
class Spin final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(Spin, TarvoEngine::GameBehaviour)
    QV_FIELDS(Spin, GAME_SPIN_FIELDS)
  public:
    void Start();
    void Update();
    void FixedUpdate();
    // Turns by rotationsPerSecond x seconds x 360 degrees (Euler angles, after the current rotation).
    void ApplyDelta(float seconds);
};
#undef GAME_SPIN_FIELDS

#define GAME_SPIN_WITH_MOUSE_FIELDS(F)                                                                                 \
    F(public, qv::Ref<TarvoEngine::Transform>, target, )                                                               \
    F(public, float, speed, 1.0f)                                                                                      \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, cachedTransform, )
class SpinWithMouse final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(SpinWithMouse, TarvoEngine::GameBehaviour)
    QV_FIELDS(SpinWithMouse, GAME_SPIN_WITH_MOUSE_FIELDS)
  public:
    void Start();
    // The event camera's drag: -0.5 x delta.x x speed degrees about y in front of the local
    // rotation of the target (or of the own transform without one).
    void OnDrag(TarvoEngine::Vector2 delta);
};
#undef GAME_SPIN_WITH_MOUSE_FIELDS
} // namespace Game
