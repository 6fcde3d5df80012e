#pragma once
// Two free rotators between stops with one addition each. PuzzleItemFreeRotateBetweenPointsWithSpring
// is pulled back towards restAngle while untouched (springStrength per degree of distance).
// PuzzleItemBell swings a clapper under a downward force inside its turning body: the swing is
// confined to lowerOffset..upperOffset about the bell's angle, each arrival at a bound strikes (the
// relative speed reversed and scaled by restitution), and a strike faster than minRingSpeed, at least
// minRingInterval after the last sounding one, rings a random clip at a volume that follows the
// speed. The clapper is placed once a frame, in LateUpdate, from the latest swing angle; a swinging
// clapper keeps the bell awake.
#include "Game/Scripts/PuzzleItems/PuzzleItemFreeRotate.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_SPRING_ROTATOR_FIELDS(F)                                                                      \
    F(public, float, springStrength, )                                                                                 \
    F(public, float, restAngle, )
class PuzzleItemFreeRotateBetweenPointsWithSpring final : public PuzzleItemFreeRotateBetweenPoints
{
    QV_CLASS(PuzzleItemFreeRotateBetweenPointsWithSpring, PuzzleItemFreeRotateBetweenPoints)
    QV_FIELDS(PuzzleItemFreeRotateBetweenPointsWithSpring, GAME_PUZZLE_ITEM_SPRING_ROTATOR_FIELDS)
  public:
    void FixedUpdate() override;
};
#undef GAME_PUZZLE_ITEM_SPRING_ROTATOR_FIELDS

#define GAME_PUZZLE_ITEM_BELL_FIELDS(F)                                                                                \
    F(public, qv::Ref<TarvoEngine::Transform>, clapper, )                                                              \
    F(public, qv::Ref<TarvoEngine::Transform>, clapperWeight, )                                                        \
    F(public, qv::Ref<TarvoEngine::Transform>, pivotOverride, )                                                        \
    F(public, TarvoEngine::Vector3, swingAxis, )                                                                       \
    F(public, float, gravityScale, -1.0f)                                                                              \
    F(public, float, lowerOffset, )                                                                                    \
    F(public, float, upperOffset, )                                                                                    \
    F(public, float, restitution, 0.3f)                                                                                \
    F(public, float, swingDamping, 0.9f)                                                                               \
    F(public, qv::Ref<AudioClipList>, ringClips, qv::New<AudioClipList>())                                             \
    F(public, float, minRingInterval, 0.1f)                                                                            \
    F(public, float, minRingSpeed, 10.0f)                                                                              \
    F(public, float, fullVolumeSpeed, 10.0f)                                                                           \
    F(protected_nonserialized, float, swingAngle, )                                                                    \
    F(protected_nonserialized, float, swingVelocity, )                                                                 \
    F(protected_nonserialized, TarvoEngine::Quaternion, clapperRestRotation, )                                         \
    F(protected_nonserialized, TarvoEngine::Vector3, clapperRestPosition, )                                            \
    F(protected_nonserialized, TarvoEngine::Vector3, pivot, )                                                          \
    F(protected_nonserialized, float, ringTimer, )
class PuzzleItemBell final : public PuzzleItemFreeRotateBetweenPoints
{
    QV_CLASS(PuzzleItemBell, PuzzleItemFreeRotateBetweenPoints)
    QV_FIELDS(PuzzleItemBell, GAME_PUZZLE_ITEM_BELL_FIELDS)
  public:
    void Start();
    void FixedUpdate() override;
    void LateUpdate();
    // The current local rotation becomes the rest rotation, at angle 0 and no turns.
    void Rebase();
    float get_SwingAngle() const { return swingAngle; }
    float get_SwingVelocity() const { return swingVelocity; }
    void set_SwingVelocity(float value) { swingVelocity = value; }

  private:
    void Strike();
};
#undef GAME_PUZZLE_ITEM_BELL_FIELDS
} // namespace Game
