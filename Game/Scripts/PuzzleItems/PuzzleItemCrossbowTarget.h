#pragma once
// The target the flying bolt hands itself to: it sounds, shows its own lodged copy of the bolt at
// the bolt's pose with the copy's tip (a BoltTip among its children) on the target's collider
// bounds, knocks its swinging target along the bolt's up axis and is solved.
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Game/Scripts/Scene/SwingingTarget.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_CROSSBOW_TARGET_FIELDS(F)                                                                     \
    F(public, qv::Ref<TarvoEngine::GameObject>, stuckBolt, )                                                           \
    F(public, float, aimAngle, 10.0f)                                                                                  \
    F(public, qv::Ref<TarvoEngine::AudioClip>, hitSound, )                                                             \
    F(public, qv::Ref<SwingingTarget>, knockedObject, )
// Marks the point of a lodged bolt that should meet the target's surface.
class BoltTip final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(BoltTip, TarvoEngine::GameBehaviour)
  public:
    BoltTip() = default;
};

class PuzzleItemCrossbowTarget final : public PuzzleItem
{
    QV_CLASS(PuzzleItemCrossbowTarget, PuzzleItem)
    QV_FIELDS(PuzzleItemCrossbowTarget, GAME_PUZZLE_ITEM_CROSSBOW_TARGET_FIELDS)
  public:
    // A stuck copy without a VisibilityController is warned about and still placed.
    void OnBoltHit(qv::Ref<TarvoEngine::Transform> bolt);
};
#undef GAME_PUZZLE_ITEM_CROSSBOW_TARGET_FIELDS
} // namespace Game
