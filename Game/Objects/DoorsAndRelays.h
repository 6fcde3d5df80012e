#pragma once
// Small behaviours puzzle scripts and graphs drive: AnimatedDoor swings a door or lid about an
// axis by code and keeps its state in the room's progress; MessageRelay tells its object's other
// components by message that an action begins (optionally with a value) and ends, after a time or
// when told, then calls back its owner; SavedFlagPair holds two saved flags graphs set;
// EndSnappingMover, once let go, slides to the nearer end of its track and settles there.
#include "Game/Scripts/PuzzleItems/PathSlider.h"
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/MathTypes.h"

namespace Game
{
// The door's states as stored (a plain 32-bit field; the saved record holds the same number).
enum class DoorState : int32_t
{
    Opening = 0,
    Open = 1,
    Closing = 2,
    Closed = 3,
};

#define GAME_SAVED_DOOR_FIELDS(F) F(public, int32_t, State, )
class AnimatedDoorSavedDoor final : public SavedState
{
    QV_CLASS(AnimatedDoorSavedDoor, SavedState)
    QV_FIELDS(AnimatedDoorSavedDoor, GAME_SAVED_DOOR_FIELDS)
};
#undef GAME_SAVED_DOOR_FIELDS

#define GAME_ANIMATED_DOOR_FIELDS(F)                                                                                   \
    F(public, TarvoEngine::Vector3, Axis, (TarvoEngine::Vector3{0.0f, 1.0f, 0.0f}))                                    \
    F(public, float, OpenAngle, 90.0f)                                                                                 \
    F(public, float, OpenTime, 1.0f)                                                                                   \
    F(public, float, CloseTime, 1.0f)                                                                                  \
    F(public, qv::Ref<TarvoEngine::AudioClip>, OpenSound, )                                                            \
    F(public, qv::Ref<TarvoEngine::AudioClip>, CloseSound, )                                                           \
    F(private_nonserialized, TarvoEngine::Quaternion, closedRotation, TarvoEngine::Quaternion::get_identity())         \
    F(private_nonserialized, int32_t, state, static_cast<int32_t>(DoorState::Closed))                                  \
    F(private_nonserialized, float, timer, )
class AnimatedDoor final : public SaveableBehaviour
{
    QV_CLASS(AnimatedDoor, SaveableBehaviour)
    QV_FIELDS(AnimatedDoor, GAME_ANIMATED_DOOR_FIELDS)
  public:
    using SavedDoor = AnimatedDoorSavedDoor;
    void Awake();
    // Always from angle 0, with the open sound.
    void Open();
    // Only while opening or open: from the full open angle, with the close sound.
    void Close();
    // A move time <= 0 completes the move in this update.
    void Update();
    DoorState get_State() const { return static_cast<DoorState>(state); }
    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> record) override;
    // A state outside the four loads as Closed (warned once, naming the object); open and opening
    // doors stand open at once, silently.
    void LoadState(qv::Ref<SavedState> record, int32_t version) override;

  private:
    void Pose(float angle);
};
#undef GAME_ANIMATED_DOOR_FIELDS

struct MessageRelayEnded final : qv::DelegateOf<void()>
{
    QV_DELEGATE(MessageRelayEnded, void())
};

#define GAME_MESSAGE_RELAY_FIELDS(F)                                                                                   \
    F(public_nonserialized, qv::Ref<MessageRelayEnded>, OnEnded, )                                                     \
    F(private_nonserialized, int32_t, phase, )                                                                         \
    F(private_nonserialized, float, elapsed, )                                                                         \
    F(private_nonserialized, float, duration, )                                                                        \
    F(private_nonserialized, int32_t, value, )
class MessageRelay final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(MessageRelay, TarvoEngine::GameBehaviour)
    QV_FIELDS(MessageRelay, GAME_MESSAGE_RELAY_FIELDS)
  public:
    using EndedHandler = MessageRelayEnded;
    void BeginTimed(float seconds);
    // Begin, then the value message with the value as a float; ends only on End.
    void BeginWithValue(int32_t number);
    // In any phase: the end message, then OnEnded.
    void End();
    // Timed: ends once the time is up (also a time of 0, on the next frame). An unknown phase is
    // warned about every frame.
    void Update();
    int32_t get_Phase() const { return phase; }
};
#undef GAME_MESSAGE_RELAY_FIELDS

#define GAME_SAVED_FLAG_PAIR_FIELDS(F)                                                                                 \
    F(public, bool, FirstFlag, true)                                                                                   \
    F(public, bool, SecondFlag, false)
// Saved through its marked fields only.
class SavedFlagPair final : public SaveableBehaviour
{
    QV_CLASS(SavedFlagPair, SaveableBehaviour)
    QV_FIELDS(SavedFlagPair, GAME_SAVED_FLAG_PAIR_FIELDS)
  public:
    void SetFirstFlag(bool value) { FirstFlag = value; }
    void SetSecondFlag(bool value) { SecondFlag = value; }
};
#undef GAME_SAVED_FLAG_PAIR_FIELDS

#define GAME_END_SNAPPING_MOVER_FIELDS(F)                                                                              \
    F(public, float, SnapSpeed, 0.25f)                                                                                 \
    F(public, bool, SnapDisabled, )                                                                                    \
    F(private_nonserialized, bool, snapping, )
class EndSnappingMover final : public PathSlider
{
    QV_CLASS(EndSnappingMover, PathSlider)
    QV_FIELDS(EndSnappingMover, GAME_END_SNAPPING_MOVER_FIELDS)
  public:
    float GetSpeed(TarvoEngine::Vector3 offset) override;
    // Held: follow the finger. Let go: head for the nearer end (the second on a tie), or arrive
    // when standing on it.
    bool IsDragging() override;
    // Either end is a gate point.
    bool HasGateEnd();
    void OnReachedPoint(qv::Ref<PathPoint> point) override;
    bool get_Snapping() const { return snapping; }

  private:
    bool StandsOn(const qv::Ref<PathPoint>& point);
};
#undef GAME_END_SNAPPING_MOVER_FIELDS
} // namespace Game
