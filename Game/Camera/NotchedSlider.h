#pragma once
// A piece dragged along one straight axis with momentum: optional notches spaced evenly from its
// start to its end with a spring and a snap blend towards the nearest when let go, hard end stops,
// a click when the notch changes, a slide loop whose volume follows its speed, an optional follower
// that moves away from its own start by the distance travelled, and a target notch at which it
// solves. A notch count below 2 or a length of 0 or less is reported at Start and the slider then
// takes no move and no drag. A drag in a frame of time 0, or on a plane the camera looks along,
// keeps the velocity it had.
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Game/Scripts/TouchReceiver.h"

namespace Game
{
#define GAME_NOTCHED_SLIDER_STATE_FIELDS(F)                                                                            \
    F(public, bool, snapToNotches, )                                                                                   \
    F(public, TarvoEngine::Vector3, initialLocalPosition, )                                                            \
    F(public, TarvoEngine::Vector3, localPosition, )                                                                   \
    F(public, TarvoEngine::Vector3, followerInitialLocalPosition, )                                                    \
    F(public, TarvoEngine::Vector3, followerLocalPosition, )
class NotchedSliderState final : public PuzzleItemState
{
    QV_CLASS(NotchedSliderState, PuzzleItemState)
    QV_FIELDS(NotchedSliderState, GAME_NOTCHED_SLIDER_STATE_FIELDS)
};
#undef GAME_NOTCHED_SLIDER_STATE_FIELDS

#define GAME_NOTCH_EVENT_ARGS_FIELDS(F) F(public, int32_t, notch, )
// The notch at which a slider was let go (0 when it does not snap).
class NotchEventArgs final : public System::EventArgs
{
    QV_CLASS(NotchEventArgs, System::EventArgs)
    QV_FIELDS(NotchEventArgs, GAME_NOTCH_EVENT_ARGS_FIELDS)
  public:
    static qv::Ref<NotchEventArgs> Make(int32_t notch);
    int32_t get_Notch() const { return notch; }
};
#undef GAME_NOTCH_EVENT_ARGS_FIELDS

struct NotchEventHandler final : qv::DelegateOf<void(qv::Ref<System::Object>, qv::Ref<NotchEventArgs>)>
{
    QV_DELEGATE(NotchEventHandler, void(qv::Ref<System::Object>, qv::Ref<NotchEventArgs>))
};

#define GAME_NOTCHED_SLIDER_FIELDS(F)                                                                                  \
    F(public, bool, snapToNotches, )                                                                                   \
    F(public, qv::Ref<TarvoEngine::Transform>, follower, )                                                             \
    F(public, float, followerScale, 1.0f)                                                                              \
    F(public, TarvoEngine::Vector3, followerDirection, (TarvoEngine::Vector3{1.0f, 0.0f, 0.0f}))                       \
    F(public, TarvoEngine::Vector3, slideDirection, )                                                                  \
    F(public, float, length, )                                                                                         \
    F(public, int32_t, startNotch, )                                                                                   \
    F(public, qv::Ref<TarvoEngine::AudioClip>, slideSound, )                                                           \
    F(public, qv::Ref<TarvoEngine::AudioClip>, notchSound, )                                                           \
    F(public, float, fullVolumeSpeed, 3.0f)                                                                            \
    F(public, bool, placedAtTarget, )                                                                                  \
    F(public, bool, lockOnSolve, true)                                                                                 \
    F(public, float, spring, )                                                                                         \
    F(public, float, damping, )                                                                                        \
    F(public, float, snapSpeed, 10.0f)                                                                                 \
    F(public, int32_t, notchCount, 2)                                                                                  \
    F(public, int32_t, targetNotch, 1)                                                                                 \
    F(public, float, solveTolerance, 0.01f)                                                                            \
    F(private_nonserialized, qv::Ref<NotchEventHandler>, Released, )                                                   \
    F(protected_nonserialized, TarvoEngine::Vector3, velocity, )                                                       \
    F(protected_nonserialized, TarvoEngine::Vector3, startPosition, )                                                  \
    F(protected_nonserialized, TarvoEngine::Vector3, endPosition, )                                                    \
    F(protected_nonserialized, float, spacing, )                                                                       \
    F(protected_nonserialized, TarvoEngine::Vector3, axis, )                                                           \
    F(protected_nonserialized, qv::Ref<TouchReceiver>, touchReceiver, )                                                \
    F(protected_nonserialized, qv::Ref<TarvoEngine::AudioSource>, slideAudio, )                                        \
    F(protected_nonserialized, TarvoEngine::Vector3, initialLocalPosition, )                                           \
    F(protected_nonserialized, TarvoEngine::Vector3, followerInitialLocalPosition, )                                   \
    F(protected_nonserialized, bool, usable, )
class NotchedSlider : public PuzzleItem
{
    QV_CLASS(NotchedSlider, PuzzleItem)
    QV_FIELDS(NotchedSlider, GAME_NOTCHED_SLIDER_FIELDS)
  public:
    using State = NotchedSliderState;
    QV_EVENT_ACCESSORS(Released, NotchEventHandler)

    void Start();
    void Update();
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    void OnTouchUpdate(qv::Ref<TouchInfo> touch);
    void OnTouchRemoved(qv::Ref<TouchInfo> touch);

    void SetSnapToNotches(bool snap) { snapToNotches = snap; }
    // Unsolves the item and switches the component on.
    void SetTargetNotch(int32_t notch);
    // 0 when not snapping.
    int32_t GetNearestNotch();
    float GetDistanceToNearestNotch();
    // The travel from the initial local position along the axis, both in the parent's frame.
    float GetOffsetAlongAxis();
    TarvoEngine::Vector3 get_Velocity() const { return velocity; }
    TarvoEngine::Vector3 get_StartPosition() const { return startPosition; }
    TarvoEngine::Vector3 get_EndPosition() const { return endPosition; }
    // The drag along an axis of the parent's frame: the finger's motion between its previous and
    // current screen points, on the plane through the moved object that holds the axis and faces
    // the camera, over the frame time. False (velocity untouched) without a camera, for a camera
    // looking along the axis, a ray missing the plane, a frame of time 0 or a non-finite result.
    static bool AxisDragVelocity(const qv::Ref<TarvoEngine::Transform>& moved, TarvoEngine::Vector3 axisInParent,
                                 const qv::Ref<TouchInfo>& touch, TarvoEngine::Vector3& velocity);
    enum class EndStop
    {
        None,
        Start,
        End,
    };
    // The hard end stops of a slider along an axis of the parent's frame: with its travel `along`
    // (the caller's own measure) beyond `length` or below 0 and the velocity still heading out, the
    // moved object is put on `end` or `start` and the velocity zeroed. Which stop it met, if any.
    static EndStop StopAtEnds(const qv::Ref<TarvoEngine::Transform>& moved, TarvoEngine::Vector3 axisInParent,
                              float along, float length, TarvoEngine::Vector3 start, TarvoEngine::Vector3 end,
                              TarvoEngine::Vector3& velocity);
    // A slider's slide loop, while it plays: stopped once the slider is all but still and let go,
    // else as loud as its speed over `fullVolumeSpeed` (full for a full-volume speed of 0 or less).
    static void FollowSlideLoop(const qv::Ref<TarvoEngine::AudioSource>& loop, TarvoEngine::Vector3 velocity, bool held,
                                float fullVolumeSpeed);

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // A non-finite position in the record is reported and the current one kept.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  protected:
    bool IsTouchHeld() const;
    // The notch index of a distance along the axis from the start (the managed cast: truncation).
    int32_t NotchAt(float along) const;
    float AlongAxis(TarvoEngine::Vector3 localPoint) const;
    void PlaceFollower();
    void SolveTest();
};
#undef GAME_NOTCHED_SLIDER_FIELDS
} // namespace Game
