#pragma once
// Three small turners on the rotating base. The door stops at 0 and maxAngle and is solved for good
// once opened past openAngle; with swing it settles when let go: open to the stop when released
// inside (openAngle, swingOpenLimit), shut otherwise (the direction is taken at release, so a door
// that reached its stop stays there). The chronometer winder turns one way only and stops when let
// go; once armed by its graph it is solved after windAngle more degrees and drops the finger; a
// follower part turns with it. The clock's knob turns its hands through a gear ratio and the clock
// is solved while they show twelve o'clock (within a minute) and no finger holds the knob.
#include "Game/Scripts/PuzzleItems/PuzzleItemRotate.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_DOOR_FIELDS(F)                                                                                \
    F(public, float, openAngle, 70.0f)                                                                                 \
    F(public, float, maxAngle, 150.0f)                                                                                 \
    F(public, float, damping, 0.99f)                                                                                   \
    F(public, bool, waitForRelease, )                                                                                  \
    F(public, bool, swing, )                                                                                           \
    F(public, float, swingAcceleration, 1.0f)                                                                          \
    F(public, float, swingOpenLimit, 100.0f)                                                                           \
    F(private_nonserialized, bool, m_SwingOpen, )
class PuzzleItemDoor final : public PuzzleItemRotate
{
    QV_CLASS(PuzzleItemDoor, PuzzleItemRotate)
    QV_FIELDS(PuzzleItemDoor, GAME_PUZZLE_ITEM_DOOR_FIELDS)
  public:
    float GetConstraintVelocity() override;
    void UpdateUntouched() override;
    void FixedUpdate() override;
    // A door loaded open stays open when it swings.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;
};
#undef GAME_PUZZLE_ITEM_DOOR_FIELDS

// The winder's arming: without it a slot saved between arming and winding would never solve.
#define GAME_PUZZLE_ITEM_CHRONOMETER_WINDER_STATE_FIELDS(F)                                                            \
    F(public, bool, armed, )                                                                                           \
    F(public, float, armedAngle, )
class PuzzleItemChronometerWinderState final : public PuzzleItemRotateState
{
    QV_CLASS(PuzzleItemChronometerWinderState, PuzzleItemRotateState)
    QV_FIELDS(PuzzleItemChronometerWinderState, GAME_PUZZLE_ITEM_CHRONOMETER_WINDER_STATE_FIELDS)
};
#undef GAME_PUZZLE_ITEM_CHRONOMETER_WINDER_STATE_FIELDS

#define GAME_PUZZLE_ITEM_CHRONOMETER_WINDER_FIELDS(F)                                                                  \
    F(public, float, windAngle, 720.0f)                                                                                \
    F(public, qv::Ref<TarvoEngine::Transform>, follower, )                                                             \
    F(public, TarvoEngine::Vector3, followerAxis, (TarvoEngine::Vector3{0.0f, 1.0f, 0.0f}))                            \
    F(public, float, followerRatio, 1.0f)                                                                              \
    F(public, qv::Ref<System::String>, lockedMessage, QV_STR(u""))                                                     \
    F(protected_nonserialized, TarvoEngine::Quaternion, followerRest, (TarvoEngine::Quaternion::get_identity()))       \
    F(protected_nonserialized, bool, armed, )                                                                          \
    F(protected_nonserialized, float, armedAngle, )
class PuzzleItemChronometerWinder final : public PuzzleItemRotate
{
    QV_CLASS(PuzzleItemChronometerWinder, PuzzleItemRotate)
    QV_FIELDS(PuzzleItemChronometerWinder, GAME_PUZZLE_ITEM_CHRONOMETER_WINDER_FIELDS)
  public:
    void Start();
    // Arming again restarts the count from the angle it has now.
    void Arm();
    bool get_Armed() const { return armed; }
    float GetConstraintVelocity() override;
    void UpdateUntouched() override;
    void FixedUpdate() override;
    // Let go before arming: lockedMessage (when not empty) through the HUD.
    void OnTouchRemoved(qv::Ref<TouchInfo> touch) override;
    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // A record of the plain rotating kind (older slots) loads unarmed.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;
};
#undef GAME_PUZZLE_ITEM_CHRONOMETER_WINDER_FIELDS

#define GAME_PUZZLE_ITEM_CLOCK_STATE_FIELDS(F) F(public, bool, solvable, )
class PuzzleItemClockState final : public PuzzleItemRotateState
{
    QV_CLASS(PuzzleItemClockState, PuzzleItemRotateState)
    QV_FIELDS(PuzzleItemClockState, GAME_PUZZLE_ITEM_CLOCK_STATE_FIELDS)
};
#undef GAME_PUZZLE_ITEM_CLOCK_STATE_FIELDS

#define GAME_PUZZLE_ITEM_CLOCK_FIELDS(F)                                                                               \
    F(public, qv::Ref<TarvoEngine::Transform>, minuteHand, )                                                           \
    F(public, qv::Ref<TarvoEngine::Transform>, hourHand, )                                                             \
    F(public, TarvoEngine::Vector3, handAxis, (TarvoEngine::Vector3{0.0f, 0.0f, -1.0f}))                               \
    F(public, float, startHours, -4.8f)                                                                                \
    F(public, float, gearRatio, 0.5f)                                                                                  \
    F(public, float, damping, 0.998f)                                                                                  \
    F(public, bool, solvable, )                                                                                        \
    F(protected_nonserialized, TarvoEngine::Quaternion, minuteHandRest, (TarvoEngine::Quaternion::get_identity()))     \
    F(protected_nonserialized, TarvoEngine::Quaternion, hourHandRest, (TarvoEngine::Quaternion::get_identity()))
class PuzzleItemClock final : public PuzzleItemRotate
{
    QV_CLASS(PuzzleItemClock, PuzzleItemRotate)
    QV_FIELDS(PuzzleItemClock, GAME_PUZZLE_ITEM_CLOCK_FIELDS)
  public:
    using State = PuzzleItemClockState;
    // startHours into [-12, 0) by a remainder (0 becomes -12, the same twelve o'clock); one that is
    // not a number is asserted, warned about naming the object, and taken as -12.
    void Start();
    void SetSolvable(bool value) { solvable = value; }
    bool get_Solvable() const { return solvable; }
    float get_StartHours() const { return startHours; }
    void FixedUpdate() override;
    // The hours the knob has turned, by a remainder into (0, 12].
    float TurnedHours();

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    // The hands at rest, turned to the start time and then by the knob's whole angle.
    void PlaceHands();
};
#undef GAME_PUZZLE_ITEM_CLOCK_FIELDS
} // namespace Game
