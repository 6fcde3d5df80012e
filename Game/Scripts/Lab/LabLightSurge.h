#pragma once
// A short electrical surge counted in frames: its lights flare to flareFactor times the intensity
// they had at the trigger while the surge group shows and the visible part of the normal group
// hides, for flareFrames; then gapFrames normal; then a second flare as long; then the lights
// settle down the curve over settleTime to the intensities captured at the trigger. One sound of
// the list a surge, in turn. A trigger while a surge plays only asserts. Lights and controllers
// destroyed meanwhile are skipped; a settle time of 0 or less ends the settle at once.
#include "Game/Camera/VisibilityController.h"
#include "Managed/TarvoEngine/AnimationCurve.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Light.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"

namespace Game
{
using LightList = System::Collections::Generic::List<qv::Ref<TarvoEngine::Light>>;
using IntensityList = System::Collections::Generic::List<float>;
using LabSurgeClipList = System::Collections::Generic::List<qv::Ref<TarvoEngine::AudioClip>>;

#define GAME_LAB_LIGHT_SURGE_FIELDS(F)                                                                                 \
    F(public, qv::Ref<ControllerList>, surgeGroup, qv::New<ControllerList>())                                          \
    F(public, qv::Ref<ControllerList>, normalGroup, qv::New<ControllerList>())                                         \
    F(public, qv::Ref<LightList>, lights, qv::New<LightList>())                                                        \
    F(public, float, flareFactor, 5.0f)                                                                                \
    F(public, qv::Ref<TarvoEngine::AnimationCurve>, settleCurve, )                                                     \
    F(public, qv::Ref<LabSurgeClipList>, sounds, qv::New<LabSurgeClipList>())                                          \
    F(private_nonserialized, qv::Ref<ControllerList>, hiddenSet, )                                                     \
    F(private_nonserialized, qv::Ref<IntensityList>, normalIntensities, )                                              \
    F(public, int32_t, flareFrames, 2)                                                                                 \
    F(public, int32_t, gapFrames, 6)                                                                                   \
    F(public, float, settleTime, 0.2f)                                                                                 \
    F(private_nonserialized, int32_t, nextFrame, 0)                                                                    \
    F(private_nonserialized, float, settleTimer, 0.0f)                                                                 \
    F(private_nonserialized, int32_t, soundIndex, 0)                                                                   \
    F(private_nonserialized, int32_t, state, 0)
class LabLightSurge final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LabLightSurge, TarvoEngine::GameBehaviour)
    QV_FIELDS(LabLightSurge, GAME_LAB_LIGHT_SURGE_FIELDS)
  public:
    // 0 idle, 1 first flare, 2 gap, 3 second flare, 4 settling.
    enum Step : int32_t
    {
        kIdle = 0,
        kFirstFlare = 1,
        kGap = 2,
        kSecondFlare = 3,
        kSettle = 4
    };
    void Start();
    void Update();
    void Trigger();
    int32_t get_State() const { return state; }

  private:
    void ShowFlare(bool flared);
    // Each live light's intensity: its captured one times `factor`.
    void SetIntensities(float factor);
};
#undef GAME_LAB_LIGHT_SURGE_FIELDS
} // namespace Game
