#pragma once
// Followers of a rotating puzzle item's total angle. RotationDrivenAnimation shows its animation's
// default clip at (total angle + angleOffset) / degreesPerSecond seconds, sampled in the same frame
// (a negative angle gives a negative time). RotationDrivenTranslation slides its object along `axis`
// (in its rest frame) by distance x |total angle| / angleRange, clamped to [0, distance], so either
// direction moves it the same way. A degreesPerSecond or angleRange of 0 or not finite is reported
// at Start and disables the follower; without a source (or a state) nothing moves.
#include "Game/Scripts/PuzzleItems/PuzzleItemRotate.h"
#include "Managed/TarvoEngine/Animation.h"

namespace Game
{
#define GAME_ROTATION_DRIVEN_ANIMATION_FIELDS(F)                                                                       \
    F(public, float, degreesPerSecond, 60.0f)                                                                          \
    F(public, float, angleOffset, )                                                                                    \
    F(public, qv::Ref<PuzzleItemRotate>, source, )                                                                     \
    F(public, qv::Ref<TarvoEngine::Animation>, animation, )                                                            \
    F(private_nonserialized, qv::Ref<TarvoEngine::AnimationState>, state, )
class RotationDrivenAnimation final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(RotationDrivenAnimation, TarvoEngine::GameBehaviour)
    QV_FIELDS(RotationDrivenAnimation, GAME_ROTATION_DRIVEN_ANIMATION_FIELDS)
  public:
    void Start();
    void LateUpdate();
    qv::Ref<TarvoEngine::AnimationState> get_State() const { return state; }
};
#undef GAME_ROTATION_DRIVEN_ANIMATION_FIELDS

#define GAME_ROTATION_DRIVEN_TRANSLATION_FIELDS(F)                                                                     \
    F(public, qv::Ref<PuzzleItemRotate>, source, )                                                                     \
    F(public, TarvoEngine::Vector3, axis, (TarvoEngine::Vector3{0.0f, 1.0f, 0.0f}))                                    \
    F(public, float, angleRange, 360.0f)                                                                               \
    F(public, float, distance, 1.0f)                                                                                   \
    F(private_nonserialized, TarvoEngine::Vector3, startPosition, )                                                    \
    F(private_nonserialized, TarvoEngine::Vector3, travelDirection, )
class RotationDrivenTranslation final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(RotationDrivenTranslation, TarvoEngine::GameBehaviour)
    QV_FIELDS(RotationDrivenTranslation, GAME_ROTATION_DRIVEN_TRANSLATION_FIELDS)
  public:
    void Start();
    void Update();
};
#undef GAME_ROTATION_DRIVEN_TRANSLATION_FIELDS
} // namespace Game
