#pragma once
// Two-stop rotating items (levers, handles, lids): they stop dead at a lower and an upper total
// angle with the base's knock, raise HitUpperLimit, HitLowerLimit, LeftUpperLimit, LeftLowerLimit
// once per arrival and departure (within `tolerance`) and are solved at the upper stop.
// PuzzleItemRotateBetweenPointsWithSegments divides the travel into equal segments, snaps to the
// nearest segment point when let go, clicks and raises SegmentChanged on each change, and moves to
// a point on SetSegment with a spring, reporting the end through the object's MessageRelay.
// Its currentSegment is a marked field, so a restored item raises no change for where it stands.
// Both take their stop flags from a restored pose: woken there, they raise no arrival for the stop
// they stand on, nor let a finger go for it (a dial restored at its stop can be turned back).
// A segmentCount of 0 or less, or equal stops, is warned about at Start and switches it off.
#include "Game/Scripts/PuzzleItems/PuzzleItemRotate.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_ROTATE_BETWEEN_POINTS_FIELDS(F)                                                               \
    F(public, float, lowerAngle, )                                                                                     \
    F(public, float, upperAngle, 90.0f)                                                                                \
    F(public, float, tolerance, 2.0f)                                                                                  \
    F(public, float, damping, 0.99f)                                                                                   \
    F(public, bool, releaseOnSolve, true)                                                                              \
    F(public, bool, waitForRelease, )                                                                                  \
    F(public, bool, checkSolution, true)                                                                               \
    F(public, bool, releaseOnLimit, )                                                                                  \
    F(protected_nonserialized, bool, atUpperLimit, )                                                                   \
    F(protected_nonserialized, bool, atLowerLimit, )                                                                   \
    F(private_nonserialized, qv::Ref<Handler>, HitUpperLimit, )                                                        \
    F(private_nonserialized, qv::Ref<Handler>, HitLowerLimit, )                                                        \
    F(private_nonserialized, qv::Ref<Handler>, LeftUpperLimit, )                                                       \
    F(private_nonserialized, qv::Ref<Handler>, LeftLowerLimit, )
class PuzzleItemRotateBetweenPoints : public PuzzleItemRotate
{
    QV_CLASS(PuzzleItemRotateBetweenPoints, PuzzleItemRotate)
    QV_FIELDS(PuzzleItemRotateBetweenPoints, GAME_PUZZLE_ITEM_ROTATE_BETWEEN_POINTS_FIELDS)
    GAME_NODE_EVENT(HitUpperLimit)
    GAME_NODE_EVENT(HitLowerLimit)
    GAME_NODE_EVENT(LeftUpperLimit)
    GAME_NODE_EVENT(LeftLowerLimit)
  public:
    void Start();
    void FixedUpdate() override;
    float GetConstraintVelocity() override;
    void UpdateUntouched() override;
    // After the hooks of the rotating base; never unsolves.
    virtual void CheckSolution();
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;
    bool get_AtUpperLimit() const { return atUpperLimit; }
    bool get_AtLowerLimit() const { return atLowerLimit; }
};
#undef GAME_PUZZLE_ITEM_ROTATE_BETWEEN_POINTS_FIELDS

#define GAME_ROTATE_SEGMENT_CHANGED_ARGS_FIELDS(F)                                                                     \
    F(public, int32_t, oldSegment, )                                                                                   \
    F(public, int32_t, newSegment, )
// The old and the new segment of a change (the two-stop item's and the segment dial's).
class RotateSegmentChangedArgs : public System::EventArgs
{
    QV_CLASS(RotateSegmentChangedArgs, System::EventArgs)
    QV_FIELDS(RotateSegmentChangedArgs, GAME_ROTATE_SEGMENT_CHANGED_ARGS_FIELDS)
  public:
    static qv::Ref<RotateSegmentChangedArgs> Make(int32_t oldSegment, int32_t newSegment);
    int32_t get_OldSegment() const { return oldSegment; }
    int32_t get_NewSegment() const { return newSegment; }
};
#undef GAME_ROTATE_SEGMENT_CHANGED_ARGS_FIELDS

struct RotateSegmentHandler final : qv::DelegateOf<void(qv::Ref<System::Object>, qv::Ref<RotateSegmentChangedArgs>)>
{
    QV_DELEGATE(RotateSegmentHandler, void(qv::Ref<System::Object>, qv::Ref<RotateSegmentChangedArgs>))
};

#define GAME_PUZZLE_ITEM_ROTATE_BETWEEN_POINTS_WITH_SEGMENTS_FIELDS(F)                                                 \
    F(public, float, lowerAngle, )                                                                                     \
    F(public, float, upperAngle, 90.0f)                                                                                \
    F(public, float, tolerance, 2.0f)                                                                                  \
    F(public, float, damping, 0.99f)                                                                                   \
    F(public, bool, releaseOnSolve, true)                                                                              \
    F(public, float, springStiffness, 1.0f)                                                                            \
    F(public, bool, solveAtUpper, true)                                                                                \
    F(protected_nonserialized, bool, atUpperLimit, )                                                                   \
    F(protected_nonserialized, bool, atLowerLimit, )                                                                   \
    F(private_nonserialized, qv::Ref<Handler>, HitUpperLimit, )                                                        \
    F(private_nonserialized, qv::Ref<Handler>, HitLowerLimit, )                                                        \
    F(private_nonserialized, qv::Ref<Handler>, LeftUpperLimit, )                                                       \
    F(private_nonserialized, qv::Ref<Handler>, LeftLowerLimit, )                                                       \
    F(protected, int32_t, currentSegment, )                                                                            \
    F(public, int32_t, segmentCount, 5)                                                                                \
    F(public, int32_t, startSegment, )                                                                                 \
    F(public, int32_t, solutionSegment, )                                                                              \
    F(public, qv::Ref<AudioClipList>, segmentSounds, qv::New<AudioClipList>())                                         \
    F(public, float, snapSpeed, 360.0f)                                                                                \
    F(protected_nonserialized, float, segmentAngle, )                                                                  \
    F(protected_nonserialized, bool, movingToSegment, )                                                                \
    F(protected_nonserialized, float, targetAngle, )                                                                   \
    F(private_nonserialized, qv::Ref<RotateSegmentHandler>, SegmentChanged, )
class PuzzleItemRotateBetweenPointsWithSegments : public PuzzleItemRotate
{
    QV_CLASS(PuzzleItemRotateBetweenPointsWithSegments, PuzzleItemRotate)
    QV_FIELDS(PuzzleItemRotateBetweenPointsWithSegments, GAME_PUZZLE_ITEM_ROTATE_BETWEEN_POINTS_WITH_SEGMENTS_FIELDS)
    GAME_NODE_EVENT(HitUpperLimit)
    GAME_NODE_EVENT(HitLowerLimit)
    GAME_NODE_EVENT(LeftUpperLimit)
    GAME_NODE_EVENT(LeftLowerLimit)
  public:
    using SegmentChangedArgs = RotateSegmentChangedArgs;
    using SegmentHandler = RotateSegmentHandler;
    QV_EVENT_ACCESSORS(SegmentChanged, SegmentHandler)

    void Start();
    void FixedUpdate() override;
    float GetConstraintVelocity() override;
    void UpdateUntouched() override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;
    int32_t GetSegment();
    int32_t get_CurrentSegment() const { return currentSegment; }
    // Inside [0, segmentCount): a spring move there (the item switched on without OnWake);
    // any other index ends at once without moving. Without a MessageRelay the end goes unreported.
    void SetSegment(int32_t index);
    // The relay's value message (a typewriter turning its wheel to a letter): SetSegment.
    void OnRelayValue(float index);
    // 0 with an upper stop at 0.
    float GetTravelFraction();
    bool get_IsMovingToSegment() const { return movingToSegment; }

  private:
    void ReportMoveEnded();
};
#undef GAME_PUZZLE_ITEM_ROTATE_BETWEEN_POINTS_WITH_SEGMENTS_FIELDS
} // namespace Game
