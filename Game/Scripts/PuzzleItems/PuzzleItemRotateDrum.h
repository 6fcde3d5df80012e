#pragma once
// A handle geared to a drum (gearRatio drum degrees per handle degree) between two drum stops. Let
// go near its detent the drum is pulled in and settles there; settled in the locked detent it makes
// the linked item active, and a touch on the handle locks that item again. Once the linked item is
// solved the detent moves to unlockedDetent, a glow on two renderers (and on the linked item's
// materials that carry the second glow property) shows how near the drum is, and settling there
// solves the drum. A gearRatio of 0 or not finite, or no linkedItem, switches it off; a saved drum
// angle or glow that is not a number keeps the current value.
#include "Game/Scripts/PuzzleItems/PuzzleItemRotate.h"
#include "Managed/TarvoEngine/Renderer.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_ROTATE_DRUM_STATE_FIELDS(F)                                                                   \
    F(public, float, drumAngle, )                                                                                      \
    F(public, bool, unlocked, )                                                                                        \
    F(public, bool, settled, )                                                                                         \
    F(public, float, glow, )
class PuzzleItemRotateDrumState final : public PuzzleItemRotateState
{
    QV_CLASS(PuzzleItemRotateDrumState, PuzzleItemRotateState)
    QV_FIELDS(PuzzleItemRotateDrumState, GAME_PUZZLE_ITEM_ROTATE_DRUM_STATE_FIELDS)
};
#undef GAME_PUZZLE_ITEM_ROTATE_DRUM_STATE_FIELDS

#define GAME_PUZZLE_ITEM_ROTATE_DRUM_FIELDS(F)                                                                         \
    F(public, qv::Ref<TarvoEngine::Transform>, drum, )                                                                 \
    F(public, TarvoEngine::Vector3, drumAxis, (TarvoEngine::Vector3{0.0f, 0.0f, 1.0f}))                                \
    F(public, float, drumMinAngle, -38.0f)                                                                             \
    F(public, float, drumMaxAngle, 315.0f)                                                                             \
    F(public, float, lockedDetent, 90.0f)                                                                              \
    F(public, float, unlockedDetent, 180.0f)                                                                           \
    F(public, float, gearRatio, 0.05f)                                                                                 \
    F(public, float, detentRange, 2.0f)                                                                                \
    F(public, float, glowRange, 0.5f)                                                                                  \
    F(public, float, detentAcceleration, 10.0f)                                                                        \
    F(public, qv::Ref<PuzzleItem>, linkedItem, )                                                                       \
    F(public, qv::Ref<TarvoEngine::Renderer>, glowRendererA, )                                                         \
    F(public, qv::Ref<TarvoEngine::Renderer>, glowRendererB, )                                                         \
    F(protected_nonserialized, float, drumAngle, )                                                                     \
    F(protected_nonserialized, bool, unlocked, )                                                                       \
    F(protected_nonserialized, bool, settled, )                                                                        \
    F(protected_nonserialized, float, glow, )                                                                          \
    F(protected_nonserialized, TarvoEngine::Quaternion, drumRestRotation, (TarvoEngine::Quaternion::get_identity()))
class PuzzleItemRotateDrum : public PuzzleItemRotate
{
    QV_CLASS(PuzzleItemRotateDrum, PuzzleItemRotate)
    QV_FIELDS(PuzzleItemRotateDrum, GAME_PUZZLE_ITEM_ROTATE_DRUM_FIELDS)
  public:
    using State = PuzzleItemRotateDrumState;

    void Start();
    void FixedUpdate() override;
    void UpdateUntouched() override;
    float GetConstraintVelocity() override;
    // Clamped to [0, 1]; a value that is not a number changes nothing.
    void SetGlow(float value);
    void OnLinkedItemSolved(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);

    float get_DrumAngle() const { return drumAngle; }
    bool get_Unlocked() const { return unlocked; }
    bool get_Settled() const { return settled; }
    float get_Glow() const { return glow; }

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;
};
#undef GAME_PUZZLE_ITEM_ROTATE_DRUM_FIELDS
} // namespace Game
