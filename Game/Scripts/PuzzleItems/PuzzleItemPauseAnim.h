#pragma once
// A looping mechanism (a turning wheel, a pendulum) that runs while nobody touches it, easing up to
// full speed in rampTime seconds, and brakes while held: coming to rest at the start of its cycle
// solves it; a brake that ends elsewhere freezes it there until it is let go. Its loop sound follows
// the speed in volume and pitch, and it sinks along pressAxis while pressed. On the player's own
// platform every untouched frame unsolves it again. A rampTime of 0 or less changes the speed in
// one frame; a state of length 0 never counts as wrapping past its start.
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/TarvoEngine/Animation.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_PAUSE_ANIM_STATE_FIELDS(F)                                                                    \
    F(public, float, time, )                                                                                           \
    F(public, float, speed, )                                                                                          \
    F(public, bool, playing, )
// Written as "PuzzleItemPauseAnim.State".
class PuzzleItemPauseAnimState final : public PuzzleItemState
{
    QV_CLASS(PuzzleItemPauseAnimState, PuzzleItemState)
    QV_FIELDS(PuzzleItemPauseAnimState, GAME_PUZZLE_ITEM_PAUSE_ANIM_STATE_FIELDS)
};
#undef GAME_PUZZLE_ITEM_PAUSE_ANIM_STATE_FIELDS

#define GAME_PUZZLE_ITEM_PAUSE_ANIM_FIELDS(F)                                                                          \
    F(public, TarvoEngine::Vector3, pressAxis, )                                                                       \
    F(public, float, pressDepth, 0.5f)                                                                                 \
    F(public, qv::Ref<TarvoEngine::AudioClip>, pressClip, )                                                            \
    F(public, qv::Ref<TarvoEngine::AudioClip>, releaseClip, )                                                          \
    F(public, qv::Ref<TarvoEngine::AudioClip>, loopClip, )                                                             \
    F(private_nonserialized, TarvoEngine::Vector3, restPosition, )                                                     \
    F(public, qv::Ref<TarvoEngine::Animation>, animation, )                                                            \
    F(public, float, rampTime, 1.0f)                                                                                   \
    F(public, float, stopTolerance, 0.05f)                                                                             \
    F(private_nonserialized, float, speed, )                                                                           \
    F(private_nonserialized, qv::Ref<TouchReceiver>, touchReceiver, )                                                  \
    F(private_nonserialized, qv::Ref<TarvoEngine::AudioSource>, loopSource, )                                          \
    F(private_nonserialized, bool, m_MissingStateReported, )
class PuzzleItemPauseAnim final : public PuzzleItem
{
    QV_CLASS(PuzzleItemPauseAnim, PuzzleItem)
    QV_FIELDS(PuzzleItemPauseAnim, GAME_PUZZLE_ITEM_PAUSE_ANIM_FIELDS)
  public:
    using State = PuzzleItemPauseAnimState;
    // The code of the platform on which an untouched frame unsolves the item.
    static constexpr int32_t kUnsolvePlatform = 8;

    void Start();
    // Sinks in every state; rises again (with the release sound) only while active.
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    void OnTouchRemoved(qv::Ref<TouchInfo> touch);
    void OnStateChanged(int32_t newState) override;
    void Update();
    float get_Speed() const { return speed; }

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // A time or speed that is not finite keeps the current one; the speed is clamped to [0, 1].
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    qv::Ref<TarvoEngine::AnimationState> DrivenState();
    void EnsureLoopSource();
    void StopAtStart(const qv::Ref<TarvoEngine::AnimationState>& driven);
};
#undef GAME_PUZZLE_ITEM_PAUSE_ANIM_FIELDS
} // namespace Game
