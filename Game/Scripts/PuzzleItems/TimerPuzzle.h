#pragma once
// A timed stage of a puzzle. Started from another stage, it arms that stage (its door opens, its
// active items become playable, their animations play forward), locks its own items and counts
// down: a tick at every whole second, a warning when the whole seconds left reach 4, both stages'
// needles sweeping back together. At 0 both stages stop (doors close, items lock) and the last
// stage of the chain raises TimedOut once. Stages save their entries, countdown and links (the
// items save themselves). Kept sound where the scene data is not: a stage without a door counts
// without one (warned once); more than two entries are warned about at start and only the first
// two are saved; a duration that is not a positive number times out on the next frame; a saved
// link naming no stage stays empty, with a warning; chains that loop are walked once.
#include "Game/Objects/DoorsAndRelays.h"
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Managed/TarvoEngine/Animation.h"

namespace Game
{
#define GAME_TIMER_PUZZLE_NEEDLE_FIELDS(F)                                                                             \
    F(public, TarvoEngine::Vector3, axis, (TarvoEngine::Vector3{0.0f, 0.0f, 1.0f}))                                    \
    F(public, float, sweepAngle, )                                                                                     \
    F(public, TarvoEngine::Quaternion, initialRotation, (TarvoEngine::Quaternion::get_identity()))
class TimerPuzzleNeedle final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(TimerPuzzleNeedle, TarvoEngine::GameBehaviour)
    QV_FIELDS(TimerPuzzleNeedle, GAME_TIMER_PUZZLE_NEEDLE_FIELDS)
  public:
    void Start();
    // The initial rotation turned by sweepAngle x f about the axis; a fraction that is not finite
    // keeps the pose.
    void SetFraction(float f);
};
#undef GAME_TIMER_PUZZLE_NEEDLE_FIELDS

#define GAME_TIMER_PUZZLE_ENTRY_FIELDS(F)                                                                              \
    F(public, qv::Ref<PuzzleItem>, item, )                                                                             \
    F(public, bool, active, true)                                                                                      \
    F(public, qv::Ref<TarvoEngine::Animation>, animation, )
class TimerPuzzleEntry final : public System::Object
{
    QV_CLASS(TimerPuzzleEntry, System::Object)
    QV_FIELDS(TimerPuzzleEntry, GAME_TIMER_PUZZLE_ENTRY_FIELDS)
};
#undef GAME_TIMER_PUZZLE_ENTRY_FIELDS
using TimerPuzzleEntryList = System::Collections::Generic::List<qv::Ref<TimerPuzzleEntry>>;
// A list, not an array: the save file's writer takes lists.
using TimerFlags = System::Collections::Generic::List<bool>;

#define GAME_TIMER_PUZZLE_SAVED_STATE_FIELDS(F)                                                                        \
    F(public, qv::Ref<TimerFlags>, entryActive, )                                                                      \
    F(public, qv::Ref<TimerFlags>, itemPlayable, )                                                                     \
    F(public, bool, running, )                                                                                         \
    F(public, float, remaining, )                                                                                      \
    F(public, qv::Ref<System::String>, nextName, )                                                                     \
    F(public, qv::Ref<System::String>, previousName, )
class TimerPuzzleSavedState final : public SavedState
{
    QV_CLASS(TimerPuzzleSavedState, SavedState)
    QV_FIELDS(TimerPuzzleSavedState, GAME_TIMER_PUZZLE_SAVED_STATE_FIELDS)
  public:
    // The entries a record holds.
    static constexpr int32_t kEntries = 2;
};
#undef GAME_TIMER_PUZZLE_SAVED_STATE_FIELDS

#define GAME_TIMER_PUZZLE_FIELDS(F)                                                                                    \
    F(public, qv::Ref<TimerPuzzleEntryList>, entries, qv::New<TimerPuzzleEntryList>())                                 \
    F(public, qv::Ref<TimerPuzzleNeedle>, needle, )                                                                    \
    F(public, qv::Ref<AnimatedDoor>, door, )                                                                           \
    F(public, float, duration, )                                                                                       \
    F(public, qv::Ref<TarvoEngine::Behaviour>, armBehaviour, )                                                         \
    F(public, qv::Ref<AudioClipList>, tickClips, )                                                                     \
    F(public, qv::Ref<TarvoEngine::AudioClip>, warningClip, )                                                          \
    F(public, bool, running, )                                                                                         \
    F(public_nonserialized, qv::Ref<TimerPuzzle>, next, )                                                              \
    F(public_nonserialized, qv::Ref<TimerPuzzle>, previous, )                                                          \
    F(public, float, remaining, )                                                                                      \
    F(public_nonserialized, qv::Ref<TarvoEngine::AudioSource>, warningSource, )                                        \
    F(private_nonserialized, qv::Ref<PuzzleItem::Handler>, TimedOut, )                                                 \
    F(private_nonserialized, bool, m_NoDoorWarned, )
class TimerPuzzle final : public SaveableBehaviour
{
    QV_CLASS(TimerPuzzle, SaveableBehaviour)
    QV_FIELDS(TimerPuzzle, GAME_TIMER_PUZZLE_FIELDS)
  public:
    using Handler = PuzzleItem::Handler;
    using State = TimerPuzzleSavedState;
    QV_EVENT_ACCESSORS(TimedOut, Handler)

    void Start();
    void Update();
    // An index past the entries is asserted and warned about, and changes nothing.
    void SetEntryActive(int32_t index, bool value);
    void Arm();
    void StartCountdown(qv::Ref<TimerPuzzle> other);
    void Stop();
    void StopQuiet();
    void TimeOut();
    void RaiseTimedOut();
    void ResetChain();
    float get_Remaining() const { return remaining; }
    bool get_Running() const { return running; }

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    void WarnNoDoorOnce();
    void LockItems();
    // remaining / duration, 0 for a duration that is not a positive number.
    float Fraction() const;
    qv::Ref<TimerPuzzle> FindStage(const qv::Ref<System::String>& name);
};
#undef GAME_TIMER_PUZZLE_FIELDS
} // namespace Game
