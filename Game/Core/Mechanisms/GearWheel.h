#pragma once
// A gear train's driving wheel and its stepped slide. GearWheel is a rotating puzzle item that moves
// its driven elements by the teeth it turns (the other way round: -teeth), clicks every 15 degrees,
// coasts down to a hundredth of its speed a second once let go, and is slowed by its constraint
// hook so that it never pushes an element past that element's limit. DrivenSlide travels along a
// local axis in `steps` teeth from one end to the other and tells when a move was cut at an end.
// Bad scene data (teeth or steps of 0 or less) is reported once at Start: the wheel is switched
// off, the slide takes no move (limit 0).
#include "Game/Objects/DrivenElement.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotate.h"

namespace Game
{
#define GAME_GEAR_WHEEL_FIELDS(F)                                                                                      \
    F(public, qv::Ref<DrivenElementList>, drivenElements, qv::New<DrivenElementList>())                                \
    F(public, int32_t, teeth, 12)                                                                                      \
    F(public, qv::Ref<AudioClipList>, clickSounds, qv::New<AudioClipList>())                                           \
    F(private_nonserialized, float, m_Correction, )
class GearWheel final : public PuzzleItemRotate
{
    QV_CLASS(GearWheel, PuzzleItemRotate)
    QV_FIELDS(GearWheel, GAME_GEAR_WHEEL_FIELDS)
  public:
    // Each click spans this many degrees of the angle within the turn.
    static constexpr float kClickDegrees = 15.0f;
    // The share of its speed an untouched wheel loses in a second.
    static constexpr float kCoastDamping = 0.99f;

    void Start();
    // Coasting, the turn, the click, then the driven elements by -(teeth turned).
    void FixedUpdate() override;
    // The speed correction that keeps every driving element within its limit; a speed that cannot
    // be allowed (not finite) is asserted and the correction stops the wheel.
    float GetConstraintVelocity() override;
    // The correction found in this step (the limits are asked once a step).
    float GetImpactVelocity() override { return m_Correction; }
};
#undef GAME_GEAR_WHEEL_FIELDS

#define GAME_DRIVEN_SLIDE_STATE_FIELDS(F)                                                                              \
    F(public, TarvoEngine::Vector3, localPosition, )                                                                   \
    F(public, float, position, )
class DrivenSlideState final : public DrivenElementState
{
    QV_CLASS(DrivenSlideState, DrivenElementState)
    QV_FIELDS(DrivenSlideState, GAME_DRIVEN_SLIDE_STATE_FIELDS)
};
#undef GAME_DRIVEN_SLIDE_STATE_FIELDS

#define GAME_DRIVEN_SLIDE_FIELDS(F)                                                                                    \
    F(public, TarvoEngine::Vector3, direction, (TarvoEngine::Vector3{0.0f, 0.0f, 1.0f}))                               \
    F(public, float, length, 1.0f)                                                                                     \
    F(public, float, startPosition, )                                                                                  \
    F(public, int32_t, steps, 10)                                                                                      \
    F(private_nonserialized, TarvoEngine::Vector3, axis, )                                                             \
    F(private_nonserialized, float, position, )                                                                        \
    F(private_nonserialized, bool, atLimit, )                                                                          \
    F(private_nonserialized, bool, m_BadSteps, )                                                                       \
    F(private_nonserialized, qv::Ref<Handler>, ReachedEnd, )                                                           \
    F(private_nonserialized, qv::Ref<Handler>, ReachedStart, )
class DrivenSlide final : public DrivenElement
{
    QV_CLASS(DrivenSlide, DrivenElement)
    GAME_NODE_HANDLER
    QV_FIELDS(DrivenSlide, GAME_DRIVEN_SLIDE_FIELDS)
    GAME_NODE_EVENT(ReachedEnd)
    GAME_NODE_EVENT(ReachedStart)
  public:
    using State = DrivenSlideState;
    // A move that was cut at an end and leaves the slide this close to it lands on it exactly (the
    // cut went through speeds and frame times and may fall a rounding short).
    static constexpr float kEndSnap = 1e-4f;

    void Start();
    float Limit(float teeth) override;
    void Move(float teeth) override;

    float get_Position() const { return position; }
    bool get_AtLimit() const { return atLimit; }
    TarvoEngine::Vector3 get_Axis() const { return axis; }

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // A non-finite stored value is reported and the current one kept.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;
};
#undef GAME_DRIVEN_SLIDE_FIELDS
} // namespace Game
