#pragma once
// Two Lab items on the rotating base. PuzzleItemLabLaserLens: switching the laser (on or off) puts
// the target half a turn from where the lens stands; its beam renderers glow b, b^2, b^4 ... (b the
// nearness to the target, at least 0.2 while on, 1 once solved), and letting go strictly within
// solveTolerance of the target stops and solves it. PuzzleItemLabLever falls back by
// fallAcceleration whenever it is let go; once armed, reaching its upper stop latches it there,
// solves it and takes the finger off. A restored target angle that is not finite keeps the current
// one (asserted, naming the object).
#include "Game/Scripts/PuzzleItems/PuzzleItemRotate.h"
#include "Managed/TarvoEngine/Renderer.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_LAB_LASER_LENS_STATE_FIELDS(F)                                                                \
    F(public, bool, laserOn, )                                                                                         \
    F(public, float, targetAngle, )
class PuzzleItemLabLaserLensState : public PuzzleItemRotateState
{
    QV_CLASS(PuzzleItemLabLaserLensState, PuzzleItemRotateState)
    QV_FIELDS(PuzzleItemLabLaserLensState, GAME_PUZZLE_ITEM_LAB_LASER_LENS_STATE_FIELDS)
};
#undef GAME_PUZZLE_ITEM_LAB_LASER_LENS_STATE_FIELDS

using RendererArray = qv::Array<qv::Ref<TarvoEngine::Renderer>>;

#define GAME_PUZZLE_ITEM_LAB_LASER_LENS_FIELDS(F)                                                                      \
    F(public, float, damping, 0.99f)                                                                                   \
    F(public, qv::Ref<RendererArray>, beamRenderers, )                                                                 \
    F(public, float, solveTolerance, 5.0f)                                                                             \
    F(protected_nonserialized, bool, laserOn, )                                                                        \
    F(protected_nonserialized, float, targetAngle, )
class PuzzleItemLabLaserLens : public PuzzleItemRotate
{
    QV_CLASS(PuzzleItemLabLaserLens, PuzzleItemRotate)
    QV_FIELDS(PuzzleItemLabLaserLens, GAME_PUZZLE_ITEM_LAB_LASER_LENS_FIELDS)
  public:
    using State = PuzzleItemLabLaserLensState;
    void Start();
    void SetLaserOn(bool on);
    void FixedUpdate() override;
    void UpdateUntouched() override;
    void OnTouchRemoved(qv::Ref<TouchInfo> touch) override;
    void UpdateBeam();
    // The brightness UpdateBeam gives the first segment.
    float GetBrightness();
    bool get_LaserOn() const { return laserOn; }
    float get_TargetAngle() const { return targetAngle; }

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;
};
#undef GAME_PUZZLE_ITEM_LAB_LASER_LENS_FIELDS

#define GAME_PUZZLE_ITEM_LAB_LEVER_STATE_FIELDS(F)                                                                     \
    F(public, bool, armed, )                                                                                           \
    F(public, bool, latched, )
class PuzzleItemLabLeverState : public PuzzleItemRotateState
{
    QV_CLASS(PuzzleItemLabLeverState, PuzzleItemRotateState)
    QV_FIELDS(PuzzleItemLabLeverState, GAME_PUZZLE_ITEM_LAB_LEVER_STATE_FIELDS)
};
#undef GAME_PUZZLE_ITEM_LAB_LEVER_STATE_FIELDS

#define GAME_PUZZLE_ITEM_LAB_LEVER_FIELDS(F)                                                                           \
    F(public, float, lowerAngle, )                                                                                     \
    F(public, float, upperAngle, 180.0f)                                                                               \
    F(public, float, fallAcceleration, 20.0f)                                                                          \
    F(protected_nonserialized, bool, armed, )                                                                          \
    F(protected_nonserialized, bool, latched, )
class PuzzleItemLabLever : public PuzzleItemRotate
{
    QV_CLASS(PuzzleItemLabLever, PuzzleItemRotate)
    QV_FIELDS(PuzzleItemLabLever, GAME_PUZZLE_ITEM_LAB_LEVER_FIELDS)
  public:
    using State = PuzzleItemLabLeverState;
    void SetArmed(bool value) { armed = value; }
    void UpdateUntouched() override;
    float GetConstraintVelocity() override;
    bool get_Armed() const { return armed; }
    bool get_Latched() const { return latched; }

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;
};
#undef GAME_PUZZLE_ITEM_LAB_LEVER_FIELDS
} // namespace Game
