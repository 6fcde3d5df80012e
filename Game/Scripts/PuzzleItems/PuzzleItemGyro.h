#pragma once
// An object the player levels by tilting the device: while tilting is on, its orientation follows
// the averaged accelerometer reading relative to the camera's level forward, smoothly; once its up
// comes within solveDot of the world's up it is solved and settles upright by itself, switching off
// within 3 degrees. Where there is no tilt (any platform but the phone player's), a click solves it.
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_GYRO_FIELDS(F)                                                                                \
    F(private_nonserialized, TarvoEngine::Quaternion, startRotation, (TarvoEngine::Quaternion::get_identity()))        \
    F(public, float, solveDot, 0.97f)                                                                                  \
    F(public, float, tiltScale, 1.0f)                                                                                  \
    F(public, bool, solveEnabled, true)                                                                                \
    F(private_nonserialized, bool, tiltEnabled, )
class PuzzleItemGyro : public PuzzleItem
{
    QV_CLASS(PuzzleItemGyro, PuzzleItem)
    QV_FIELDS(PuzzleItemGyro, GAME_PUZZLE_ITEM_GYRO_FIELDS)
  public:
    // The phone player's platform code: no click-solve there.
    static constexpr int32_t kPhonePlatform = 8;
    // Within this many degrees of upright a solved item stops settling.
    static constexpr float kUprightDegrees = 3.0f;

    void Start();
    void Update();
    void OnStateChanged(int32_t newState) override;
    // The component runs exactly when enabled, unsolved and active.
    void SetTiltEnabled(bool enabled);
    void OnMouseDown();
    bool get_TiltEnabled() const { return tiltEnabled; }
    TarvoEngine::Quaternion get_StartRotation() const { return startRotation; }
};
#undef GAME_PUZZLE_ITEM_GYRO_FIELDS
} // namespace Game
