#pragma once
// The older dials, kept for the scenes that still carry them. The rotary dial turns about one axis
// under a finger dragged around it, coasts with damping, cannot enter its blocked arc (it stops on
// the arc's edge in the frame it would), can be pulled by gravity around its pivot and, let go
// within solveTolerance of its solution angle, is solved at once and creeps onto it; every start
// reports the deprecation as a failed assertion and play goes on. The segment dial spins under a
// swipe, clicks at every segment (the segment rule truncates like integers: with 7 segments the
// step is 51, not 51.43), and let go either rests and sleeps below 1 degree a second (a touch wakes
// it) or settles on its nearest segment and is solved there when that segment is a solution. A
// finger move or a velocity that is not finite is ignored; the reserved item does nothing.
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/TarvoEngine/Physics.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_ROTARY_DIAL_FIELDS(F)                                                                         \
    F(public, qv::Ref<TarvoEngine::Transform>, pivotTransform, )                                                       \
    F(public, TarvoEngine::Vector3, axis, (TarvoEngine::Vector3{0.0f, 0.0f, 1.0f}))                                    \
    F(public, float, damping, 0.8f)                                                                                    \
    F(public, bool, useGravity, )                                                                                      \
    F(public, float, gravityStrength, 1.0f)                                                                            \
    F(public, float, solutionAngle, -1.0f)                                                                             \
    F(public, float, solveTolerance, 10.0f)                                                                            \
    F(public, bool, hasBlockedArc, )                                                                                   \
    F(public, float, blockedArcEnd, )                                                                                  \
    F(public, float, blockedArcStart, )                                                                                \
    F(public, float, maxSpeed, 360.0f)                                                                                 \
    F(public, float, velocity, )                                                                                       \
    F(public, float, angle, )                                                                                          \
    F(public, qv::Ref<TouchReceiver>, touchReceiver, )                                                                 \
    F(private_nonserialized, TarvoEngine::Plane, dragPlane, )                                                          \
    F(private_nonserialized, TarvoEngine::Vector3, dragCentre, )
class PuzzleItemRotaryDial final : public PuzzleItem
{
    QV_CLASS(PuzzleItemRotaryDial, PuzzleItem)
    QV_FIELDS(PuzzleItemRotaryDial, GAME_PUZZLE_ITEM_ROTARY_DIAL_FIELDS)
  public:
    // Gravity without a pivot is warned about and switched off; the arc's ends are normalised (an
    // end of 0 is 360) and their order asserted; then the deprecation notice.
    void Start();
    void Update();
    // The drag plane across the axis at the height of the touched point.
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    // The angle the finger turned around the axis this frame, as a velocity.
    void OnTouchUpdate(qv::Ref<TouchInfo> touch);
    TarvoEngine::Vector3 GetPivot();
    TarvoEngine::Vector3 GetAxis();

    // The angle in the rotating items' record (turns 0).
    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // Turns the dial from its pose to the stored angle and leaves it at rest; an angle that is not
    // finite keeps the pose, warned about.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;
};
#undef GAME_PUZZLE_ITEM_ROTARY_DIAL_FIELDS

class PuzzleItemReserved final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(PuzzleItemReserved, TarvoEngine::GameBehaviour)
  public:
    PuzzleItemReserved() = default;
    void Start() {}
    void Update() {}
};

using DialSegmentList = System::Collections::Generic::List<int32_t>;

#define GAME_PUZZLE_ITEM_ROTATE_DIAL_FIELDS(F)                                                                         \
    F(public, qv::Ref<TarvoEngine::Transform>, pivotTransform, )                                                       \
    F(public, TarvoEngine::Vector3, axis, (TarvoEngine::Vector3{0.0f, 0.0f, 1.0f}))                                    \
    F(public, float, damping, 0.8f)                                                                                    \
    F(public, bool, snapToSegments, )                                                                                  \
    F(public, int32_t, segmentCount, 5)                                                                                \
    F(public, qv::Ref<DialSegmentList>, solutionSegments, )                                                            \
    F(public, float, snapSpeed, 3.0f)                                                                                  \
    F(public, int32_t, startSegment, )                                                                                 \
    F(public, float, dragGain, 1.0f)                                                                                   \
    F(public, float, velocity, )                                                                                       \
    F(public, qv::Ref<TouchReceiver>, touchReceiver, )                                                                 \
    F(public, TarvoEngine::Quaternion, restRotation, (TarvoEngine::Quaternion::get_identity()))                        \
    F(public, float, angle, )                                                                                          \
    F(public, qv::Ref<TarvoEngine::AudioSource>, clickSource, )                                                        \
    F(public, int32_t, currentSegment, )                                                                               \
    F(public, int32_t, lastSegment, )                                                                                  \
    F(private_nonserialized, bool, m_NoSegments, )
class PuzzleItemRotateDial final : public PuzzleItem
{
    QV_CLASS(PuzzleItemRotateDial, PuzzleItem)
    QV_FIELDS(PuzzleItemRotateDial, GAME_PUZZLE_ITEM_ROTATE_DIAL_FIELDS)
  public:
    // A segment count outside 1..360 (the segment rule would divide by zero) is warned about once;
    // such a dial never turns.
    void Start();
    void Update();
    // Wakes a dial that came to rest.
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    // The swipe across the axis, seen at 100 units in front of the main camera.
    void OnTouchUpdate(qv::Ref<TouchInfo> touch);
    TarvoEngine::Vector3 GetPivot();
    TarvoEngine::Vector3 GetAxis();
    // The segment rule of the dial's angle (integer parts, as the scenes were tuned on).
    int32_t SegmentAt(float degrees) const;

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // The stored angle shown at rest, its segment taken without a click; an angle that is not
    // finite shows the start segment, warned about.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    float SegmentSpan() const { return 360.0f / static_cast<float>(segmentCount); }
    void Snap(float dt);
};
#undef GAME_PUZZLE_ITEM_ROTATE_DIAL_FIELDS
} // namespace Game
