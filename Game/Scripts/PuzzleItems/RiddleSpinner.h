#pragma once
// Two small members of the rotating family. RiddleSpinner is a token on a ring turned from slot to
// slot: the turn is divided into slotCount equal slots, lowerStop and upperStop (written by its
// ring, PuzzleItemShipChestRiddleSpinners) limit the turn, let go it runs to the nearest slot
// centre at snapSpeed, clicks when it enters another slot, invokes Moved once per arrival at a
// stop, and is solved while it rests on solutionSlot. GoToSlot runs a programmed turn that ends
// with MessageRelay::End on its own object. A slotCount below 1 switches it off at Start.
// RotateSegmentsRatchet is the segment dial with one ratchet click per 15 degrees of turn.
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateSegments.h"

namespace Game
{
#define GAME_RIDDLE_SPINNER_FIELDS(F)                                                                                  \
    F(public, float, lowerStop, )                                                                                      \
    F(public, float, upperStop, 90.0f)                                                                                 \
    F(public, float, stopTolerance, 2.0f)                                                                              \
    F(public_nonserialized, qv::Ref<Callback>, Moved, )                                                                \
    F(protected_nonserialized, bool, atUpperStop, )                                                                    \
    F(protected_nonserialized, bool, atLowerStop, )                                                                    \
    F(public, int32_t, slotCount, 5)                                                                                   \
    F(public, int32_t, startSlot, )                                                                                    \
    F(public, int32_t, solutionSlot, )                                                                                 \
    F(public, qv::Ref<AudioClipList>, clickSounds, qv::New<AudioClipList>())                                           \
    F(public, float, snapSpeed, 360.0f)                                                                                \
    F(protected_nonserialized, float, slotAngle, )                                                                     \
    F(protected_nonserialized, int32_t, currentSlot, )                                                                 \
    F(protected_nonserialized, bool, movingToTarget, )                                                                 \
    F(protected_nonserialized, float, targetAngle, )
class RiddleSpinner : public PuzzleItemRotate
{
    QV_CLASS(RiddleSpinner, PuzzleItemRotate)
  public:
    struct Callback final : qv::DelegateOf<void(qv::Ref<RiddleSpinner>)>
    {
        QV_DELEGATE(Callback, void(qv::Ref<RiddleSpinner>))
    };
    QV_FIELDS(RiddleSpinner, GAME_RIDDLE_SPINNER_FIELDS)
  public:
    QV_EVENT_ACCESSORS(Moved, Callback)

    void Start();
    void FixedUpdate() override;
    float GetConstraintVelocity() override;
    void UpdateUntouched() override;
    int32_t GetSlot();
    // After the ring wrote new stops: the angle re-based into [0, 360) (or just below 0 for a range
    // spanning 0), turns 0, the slot updated and the stop flags set anew.
    void ApplyStops();
    void GoToSlot(int32_t slot);

    int32_t get_CurrentSlot() const { return currentSlot; }
    int32_t get_SlotCount() const { return slotCount; }
    bool get_AtUpperStop() const { return atUpperStop; }
    bool get_AtLowerStop() const { return atLowerStop; }
    bool get_MovingToTarget() const { return movingToTarget; }

  private:
    // The slot of the current angle; a click when it differs from the last.
    void UpdateSlot();
};
#undef GAME_RIDDLE_SPINNER_FIELDS

#define GAME_ROTATE_SEGMENTS_RATCHET_FIELDS(F)                                                                         \
    F(public, qv::Ref<AudioClipList>, ratchetSounds, qv::New<AudioClipList>())
class RotateSegmentsRatchet : public PuzzleItemRotateSegments
{
    QV_CLASS(RotateSegmentsRatchet, PuzzleItemRotateSegments)
    QV_FIELDS(RotateSegmentsRatchet, GAME_ROTATE_SEGMENTS_RATCHET_FIELDS)
  public:
    static constexpr float kRatchetDegrees = 15.0f;
    void FixedUpdate() override;
};
#undef GAME_ROTATE_SEGMENTS_RATCHET_FIELDS
} // namespace Game
