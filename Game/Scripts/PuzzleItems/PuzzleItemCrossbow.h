#pragma once
// The crossbow, a slider the player pulls back against a spring: pulled past latchPosition it
// latches and is held at latchHoldPosition. Its trigger, a second slider falling back under a
// constant acceleration, releases the latch when pushed home; the spring then slams the crossbow
// home, and arriving at its start stop fast enough within fireWindow of the release it fires its
// bolt along its own axis and reports the target in line. A pull let go without a release never
// fires. Missing references (bolt, blendTarget, follower, linkedItem; the trigger's crossbow) are
// reported once at Start and their steps skipped: without a bolt it never fires.
#include "Game/Core/Mechanisms/Projectile.h"
#include "Game/Scripts/Nodes/TempleCrossbowFiredEventArgs.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSlider.h"
#include "Game/Scripts/Scene/MeshBlender.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_CROSSBOW_STATE_FIELDS(F)                                                                      \
    F(public, bool, latched, )                                                                                         \
    F(public, bool, linkedActive, )
class PuzzleItemCrossbowState final : public PuzzleItemSliderState
{
    QV_CLASS(PuzzleItemCrossbowState, PuzzleItemSliderState)
    QV_FIELDS(PuzzleItemCrossbowState, GAME_PUZZLE_ITEM_CROSSBOW_STATE_FIELDS)
};
#undef GAME_PUZZLE_ITEM_CROSSBOW_STATE_FIELDS

#define GAME_PUZZLE_ITEM_CROSSBOW_FIELDS(F)                                                                            \
    F(public, qv::Ref<Projectile>, bolt, )                                                                             \
    F(public, qv::Ref<PuzzleItem>, linkedItem, )                                                                       \
    F(public, qv::Ref<MeshBlender>, blendTarget, )                                                                     \
    F(public, float, springStrength, )                                                                                 \
    F(public, float, latchPosition, 0.97f)                                                                             \
    F(public, float, latchHoldPosition, 0.95f)                                                                         \
    F(public, float, pullSpeedAtStart, 1.0f)                                                                           \
    F(public, float, pullSpeedAtEnd, 1.0f)                                                                             \
    F(public, float, bounceFactor, 0.9f)                                                                               \
    F(public, float, minBounceSpeed, 0.1f)                                                                             \
    F(public, float, maxBounceSpeed, 5.0f)                                                                             \
    F(public, qv::Ref<TarvoEngine::Transform>, follower, )                                                             \
    F(public, float, fireSpeed, 1.0f)                                                                                  \
    F(public, float, followerIdleOffset, -0.2f)                                                                        \
    F(public, float, followerCreepSpeed, 0.3f)                                                                         \
    F(public, qv::Ref<AudioClipList>, fireSounds, qv::New<AudioClipList>())                                            \
    F(public, qv::Ref<TarvoEngine::AudioClip>, latchSound, )                                                           \
    F(public_nonserialized, float, sinceRelease, )                                                                     \
    F(public, float, fireWindow, 0.2f)                                                                                 \
    F(private_nonserialized, qv::Ref<TempleCrossbowFiredEventHandler>, Fired, )                                        \
    F(private_nonserialized, qv::Ref<Handler>, LatchEngaged, )                                                         \
    F(public_nonserialized, bool, latched, )                                                                           \
    F(private_nonserialized, TarvoEngine::Vector3, followerRest, )                                                     \
    F(private_nonserialized, float, followerOffset, )
class PuzzleItemCrossbow : public PuzzleItemSlider
{
    QV_CLASS(PuzzleItemCrossbow, PuzzleItemSlider)
    QV_FIELDS(PuzzleItemCrossbow, GAME_PUZZLE_ITEM_CROSSBOW_FIELDS)
  public:
    using State = PuzzleItemCrossbowState;
    QV_EVENT_ACCESSORS(Fired, TempleCrossbowFiredEventHandler)
    QV_EVENT_ACCESSORS(LatchEngaged, Handler)

    void Start();
    void Update();
    // Called by the trigger.
    void ReleaseLatch();
    bool get_IsLatched() const { return latched; }
    // A shot left aimed at `target` (null: none in line): Fired, only when it has subscribers.
    void ReportShot(qv::Ref<TarvoEngine::GameObject> target);
    // The last target whose cone (aimAngle) holds the way from the crossbow for a shot along
    // `direction`; null when none does.
    qv::Ref<TarvoEngine::GameObject> TargetInLine(TarvoEngine::Vector3 direction);

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // The latch comes back; the linked item gets state 2 when it was saved active, else 0.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    void Fire();
};
#undef GAME_PUZZLE_ITEM_CROSSBOW_FIELDS

#define GAME_PUZZLE_ITEM_CROSSBOW_TRIGGER_FIELDS(F)                                                                    \
    F(public, qv::Ref<PuzzleItemCrossbow>, crossbow, )                                                                 \
    F(public, float, fallAcceleration, 1.0f)                                                                           \
    F(public, qv::Ref<TarvoEngine::AudioClip>, clickSound, )                                                           \
    F(public_nonserialized, bool, clicked, )
class PuzzleItemCrossbowTrigger final : public PuzzleItemSlider
{
    QV_CLASS(PuzzleItemCrossbowTrigger, PuzzleItemSlider)
    QV_FIELDS(PuzzleItemCrossbowTrigger, GAME_PUZZLE_ITEM_CROSSBOW_TRIGGER_FIELDS)
  public:
    void Start();
    // The slider's step; at its solve position it releases the crossbow's latch, unsolves again
    // and clicks once per push; then it falls back.
    void Update();
};
#undef GAME_PUZZLE_ITEM_CROSSBOW_TRIGGER_FIELDS
} // namespace Game
