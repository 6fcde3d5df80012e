#pragma once
// Smoothed followers for floating UI and camera-attached props. LagPosition keeps its object at the
// authored offset from its parent and LagRotation at the authored turn, each reaching it gradually;
// both step from the update dispatcher (in the late update with the scaled frame time, or with
// ignoreTimeScale in real time, so a paused game still moves them). LookAtTarget turns its object
// gradually toward a target in its own late update.
#include "Game/UI/Widgets/UpdateDispatcher.h"
#include "Managed/TarvoEngine/MathTypes.h"

namespace Game
{
#define GAME_LAG_POSITION_FIELDS(F)                                                                                    \
    F(public, int32_t, updateOrder, 0)                                                                                 \
    F(public, TarvoEngine::Vector3, speed, (TarvoEngine::Vector3{10.0f, 10.0f, 10.0f}))                                \
    F(public, bool, ignoreTimeScale, false)                                                                            \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, cachedTransform, )                                       \
    F(private_nonserialized, TarvoEngine::Vector3, relative, )                                                         \
    F(private_nonserialized, TarvoEngine::Vector3, absolute, )
class LagPosition final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LagPosition, TarvoEngine::GameBehaviour)
    QV_FIELDS(LagPosition, GAME_LAG_POSITION_FIELDS)
  public:
    void Start();
    // The smoothing restarts from where the object is.
    void OnEnable();
    // Without a parent nothing happens.
    void Step(float delta);
};
#undef GAME_LAG_POSITION_FIELDS

#define GAME_LAG_ROTATION_FIELDS(F)                                                                                    \
    F(public, int32_t, updateOrder, 0)                                                                                 \
    F(public, float, speed, 10.0f)                                                                                     \
    F(public, bool, ignoreTimeScale, false)                                                                            \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, cachedTransform, )                                       \
    F(private_nonserialized, TarvoEngine::Quaternion, relative, (TarvoEngine::Quaternion{0, 0, 0, 1}))                 \
    F(private_nonserialized, TarvoEngine::Quaternion, absolute, (TarvoEngine::Quaternion{0, 0, 0, 1}))
class LagRotation final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LagRotation, TarvoEngine::GameBehaviour)
    QV_FIELDS(LagRotation, GAME_LAG_ROTATION_FIELDS)
  public:
    void Start();
    void Step(float delta);
};
#undef GAME_LAG_ROTATION_FIELDS

#define GAME_LOOK_AT_TARGET_FIELDS(F)                                                                                  \
    F(public, qv::Ref<TarvoEngine::Transform>, target, )                                                               \
    F(public, float, speed, 8.0f)                                                                                      \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, cachedTransform, )
class LookAtTarget final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LookAtTarget, TarvoEngine::GameBehaviour)
    QV_FIELDS(LookAtTarget, GAME_LOOK_AT_TARGET_FIELDS)
  public:
    // A target closer than this turns nothing (its direction is unknown).
    static constexpr float kMinDistance = 0.001f;

    void Start() { cachedTransform = get_transform(); }
    void LateUpdate();
};
#undef GAME_LOOK_AT_TARGET_FIELDS
} // namespace Game
