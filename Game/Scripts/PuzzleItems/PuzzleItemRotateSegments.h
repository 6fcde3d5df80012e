#pragma once
// A dial whose turn is divided into equal segments (a combination wheel): each change of segment
// clicks and raises SegmentChanged once per step (old and new need not be neighbours); let go, it
// runs to the centre of the nearest segment (or its start segment) at snapSpeed, or accelerates
// there with springSnap, landing exactly, and is solved while it rests within 1 degree of the
// solution segment's centre. snapToStartSegment and currentSegment are marked fields, so a
// restored dial raises no change for where it stands. A segmentCount of 0 or less is warned about
// at Start and switches it off.
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateBetweenPoints.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_ROTATE_SEGMENTS_FIELDS(F)                                                                     \
    F(public, int32_t, segmentCount, 5)                                                                                \
    F(public, int32_t, startSegment, )                                                                                 \
    F(public, int32_t, solutionSegment, )                                                                              \
    F(public, qv::Ref<AudioClipList>, segmentSounds, qv::New<AudioClipList>())                                         \
    F(public, float, snapSpeed, 360.0f)                                                                                \
    F(public, float, angleOffset, )                                                                                    \
    F(public, bool, snapAfterFirstTouch, )                                                                             \
    F(public, bool, acceptsTouches, true)                                                                              \
    F(public, bool, springSnap, )                                                                                      \
    F(public, float, springAcceleration, )                                                                             \
    F(public, bool, snapToStartSegment, )                                                                              \
    F(private_nonserialized, qv::Ref<RotateSegmentHandler>, SegmentChanged, )                                          \
    F(protected_nonserialized, float, segmentAngle, )                                                                  \
    F(protected_nonserialized, bool, hasBeenTouched, )                                                                 \
    F(protected, int32_t, currentSegment, )
class PuzzleItemRotateSegments : public PuzzleItemRotate
{
    QV_CLASS(PuzzleItemRotateSegments, PuzzleItemRotate)
    QV_FIELDS(PuzzleItemRotateSegments, GAME_PUZZLE_ITEM_ROTATE_SEGMENTS_FIELDS)
  public:
    using SegmentChangedArgs = RotateSegmentChangedArgs;
    using SegmentHandler = RotateSegmentHandler;
    QV_EVENT_ACCESSORS(SegmentChanged, SegmentHandler)

    void Start();
    void FixedUpdate() override;
    void UpdateUntouched() override;
    int32_t GetSegment();
    bool IsAtSegmentCentre();
    bool IsTouched() const { return IsHeld(); }
    bool IsMoving() const;
    bool get_HasBeenTouched() const { return hasBeenTouched; }
    void set_SnapToStartSegment(bool value) { snapToStartSegment = value; }
    int32_t get_CurrentSegment() const { return currentSegment; }
    bool CanTouch(TarvoEngine::Ray ray, int32_t queryKind) override;

  protected:
    // Each untouched step, with the segment it runs to and the angle still to go: solved within 1
    // degree of the solution segment's centre, else unsolved.
    virtual void CheckSegmentSolution(int32_t target, float remaining);
};
#undef GAME_PUZZLE_ITEM_ROTATE_SEGMENTS_FIELDS
} // namespace Game
