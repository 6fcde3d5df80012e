#pragma once
// Small scene components. Idle variations keep an object's base idle clip looping on layer 0 and
// now and then cross-fade a variation (a clip whose name begins with the base idle name) over it on
// layer 1; the choice repeats the draw's bias (the last variation is skipped by taking the next).
// The clock sets its hands from the device's local time and ticks them once a second. The two
// revert markers have no behaviour: they only mark the objects that carry them.
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"

namespace Game
{
using AnimationClipList = System::Collections::Generic::List<qv::Ref<TarvoEngine::AnimationClip>>;

#define GAME_IDLE_ANIMATION_VARIATIONS_FIELDS(F)                                                                       \
    F(public, qv::Ref<TarvoEngine::Animation>, animationComponent, )                                                   \
    F(public, qv::Ref<TarvoEngine::AnimationClip>, baseClip, )                                                         \
    F(public, qv::Ref<AnimationClipList>, variations, qv::New<AnimationClipList>())                                    \
    F(public, float, nextTime, )                                                                                       \
    F(public, int32_t, lastIndex, )
class IdleAnimationVariations final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(IdleAnimationVariations, TarvoEngine::GameBehaviour)
    QV_FIELDS(IdleAnimationVariations, GAME_IDLE_ANIMATION_VARIATIONS_FIELDS)
  public:
    // No Animation: one warning naming the object's path, and the component goes; no variation
    // clip: it goes silently.
    void Start();
    void Update();

  private:
    void PlayNextVariation();
};
#undef GAME_IDLE_ANIMATION_VARIATIONS_FIELDS

#define GAME_REAL_TIME_CLOCK_FIELDS(F)                                                                                 \
    F(public, qv::Ref<TarvoEngine::Transform>, secondHand, )                                                           \
    F(public, qv::Ref<TarvoEngine::Transform>, minuteHand, )                                                           \
    F(public, qv::Ref<TarvoEngine::Transform>, hourHand, )                                                             \
    F(public, float, tickTimer, )
class RealTimeClock final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(RealTimeClock, TarvoEngine::GameBehaviour)
    QV_FIELDS(RealTimeClock, GAME_REAL_TIME_CLOCK_FIELDS)
  public:
    // A missing hand is skipped.
    void Start();
    void Update();
};
#undef GAME_REAL_TIME_CLOCK_FIELDS

class PreventMaterialRevert final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(PreventMaterialRevert, TarvoEngine::GameBehaviour)
  public:
    PreventMaterialRevert() = default;
};

class PreventTransformRevert final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(PreventTransformRevert, TarvoEngine::GameBehaviour)
  public:
    PreventTransformRevert() = default;
};
} // namespace Game
