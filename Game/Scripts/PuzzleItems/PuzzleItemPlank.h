#pragma once
// A loosely hung plank: a tap tilts it away from the finger (about the horizontal axis at right
// angles to the tap's direction, the more the farther out the tap lands), raises Touched and
// creaks; a spring then swings it about its rest pose, and it never comes to rest (the sway speed
// never falls below minimumSpeed). A script can kick it into a swing. A tap at its origin keeps the
// rest pose (no axis to tilt about); damping outside [0, 1] counts as the nearer end.
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Game/Scripts/TouchReceiver.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_PLANK_FIELDS(F)                                                                               \
    F(public, float, tiltPerDistance, 1.0f)                                                                            \
    F(public, float, springStrength, 1.0f)                                                                             \
    F(public, float, damping, 0.5f)                                                                                    \
    F(public, float, minimumSpeed, 2.0f)                                                                               \
    F(public, TarvoEngine::Vector3, kickAxis, (TarvoEngine::Vector3{1.0f, 0.0f, 0.0f}))                                \
    F(public, float, kickSpeed, 10.0f)                                                                                 \
    F(public, qv::Ref<qv::Array<qv::Ref<TarvoEngine::AudioClip>>>, creakSounds, )                                      \
    F(private_nonserialized, qv::Ref<Handler>, Touched, )                                                              \
    F(private_nonserialized, TarvoEngine::Quaternion, restRotation, (TarvoEngine::Quaternion::get_identity()))         \
    F(private_nonserialized, TarvoEngine::Vector3, swayAxis, (TarvoEngine::Vector3{1.0f, 0.0f, 0.0f}))                 \
    F(private_nonserialized, float, swayAngle, )                                                                       \
    F(private_nonserialized, float, swayVelocity, )
class PuzzleItemPlank final : public PuzzleItem
{
    QV_CLASS(PuzzleItemPlank, PuzzleItem)
    QV_FIELDS(PuzzleItemPlank, GAME_PUZZLE_ITEM_PLANK_FIELDS)
    GAME_NODE_EVENT(Touched)
  public:
    // Taps nearer the origin than this (horizontally) give no tilt axis.
    static constexpr float kOriginDistance = 1e-5f;

    void Start();
    void Update();
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    // The sway's axis and speed at once (also while swinging).
    void Kick();
    // The tap at a world point on the plank: the tilt, Touched and a creak.
    void TapAt(TarvoEngine::Vector3 point);
    TarvoEngine::Vector3 get_SwayAxis() const { return swayAxis; }
    float get_SwayAngle() const { return swayAngle; }
    float get_SwayVelocity() const { return swayVelocity; }
    TarvoEngine::Quaternion get_RestRotation() const { return restRotation; }

  private:
    // restRotation turned about swayAxis (local) by swayAngle; a zero axis turns nothing.
    void ApplySway();
};
#undef GAME_PUZZLE_ITEM_PLANK_FIELDS
} // namespace Game
