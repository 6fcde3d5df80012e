#pragma once
// Two items that answer how fast they are moved. The flick slider (a track slider) throws particles
// and rasps while pushed forward, the particle rate growing with speed up to minSpeed; fast pushes
// gather time while requiredVisible is visible and solve it once they add up to more than
// requiredTime (the time is never reset); fast pushes while it is hidden (or there is none) show
// hiddenMessage, at most every five seconds. It steps in LateUpdate, after the slider's Update. The
// flint (a rotating wheel) strikes once per touch when spun faster than strikeSpeed: sparks, a
// random strike sound and Sparked. It stops dead when let go and never solves itself.
#include "Game/Camera/VisibilityController.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotate.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSlider.h"
#include "Managed/TarvoEngine/ParticleSystem.h"

#include <limits>

namespace Game
{
#define GAME_PUZZLE_ITEM_FLICK_SLIDER_FIELDS(F)                                                                        \
    F(public, float, minSpeed, 1.0f)                                                                                   \
    F(public, qv::Ref<VisibilityController>, requiredVisible, )                                                        \
    F(public, float, requiredTime, 0.5f)                                                                               \
    F(public, qv::Ref<AudioClipList>, strokeSounds, qv::New<AudioClipList>())                                          \
    F(public, float, soundInterval, 0.2f)                                                                              \
    F(public, qv::Ref<TarvoEngine::ParticleSystem>, particles, )                                                       \
    F(public, qv::Ref<System::String>, hiddenMessage, QV_STR(u""))                                                     \
    F(protected_nonserialized, float, baseEmissionRate, )                                                              \
    F(protected_nonserialized, float, visibleTime, )                                                                   \
    F(protected_nonserialized, bool, done, )                                                                           \
    F(protected_nonserialized, float, soundTimer, )                                                                    \
    F(protected_nonserialized, float, messageTimer, std::numeric_limits<float>::max())
class PuzzleItemFlickSlider final : public PuzzleItemSlider
{
    QV_CLASS(PuzzleItemFlickSlider, PuzzleItemSlider)
    QV_FIELDS(PuzzleItemFlickSlider, GAME_PUZZLE_ITEM_FLICK_SLIDER_FIELDS)
  public:
    // Seconds between two hidden-push messages.
    static constexpr float kMessageInterval = 5.0f;
    // The slider's start-up, then the particles' rate; a missing requiredVisible is reported.
    void Start();
    void LateUpdate();
    float get_VisibleTime() const { return visibleTime; }
    bool get_Done() const { return done; }
};
#undef GAME_PUZZLE_ITEM_FLICK_SLIDER_FIELDS

#define GAME_PUZZLE_ITEM_FLINT_FIELDS(F)                                                                               \
    F(public, qv::Ref<TarvoEngine::ParticleSystem>, sparks, )                                                          \
    F(public, qv::Ref<AudioClipList>, strikeSounds, qv::New<AudioClipList>())                                          \
    F(public, float, strikeSpeed, 360.0f)                                                                              \
    F(protected_nonserialized, bool, struck, )                                                                         \
    F(private_nonserialized, qv::Ref<SparkedHandler>, Sparked, )
class PuzzleItemFlint final : public PuzzleItemRotate
{
    QV_CLASS(PuzzleItemFlint, PuzzleItemRotate)
  public:
    struct SparkedHandler final : qv::DelegateOf<void(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)>
    {
        QV_DELEGATE(SparkedHandler, void(qv::Ref<System::Object>, qv::Ref<System::EventArgs>))
    };
    QV_FIELDS(PuzzleItemFlint, GAME_PUZZLE_ITEM_FLINT_FIELDS)
  public:
    QV_EVENT_ACCESSORS(Sparked, SparkedHandler)
    void FixedUpdate() override;
    void UpdateUntouched() override { velocity = 0.0f; }
    void EmitSparks();
    bool get_Struck() const { return struck; }
};
#undef GAME_PUZZLE_ITEM_FLINT_FIELDS
} // namespace Game
