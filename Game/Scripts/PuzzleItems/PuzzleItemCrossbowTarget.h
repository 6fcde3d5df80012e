#pragma once
// The target the flying bolt hands itself to: it sounds, shows its own lodged copy of the bolt at
// the bolt's pose. Least form: the knock and the solve come with the crossbow.
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_CROSSBOW_TARGET_FIELDS(F)                                                                     \
    F(public, qv::Ref<TarvoEngine::GameObject>, stuckBolt, )                                                           \
    F(public, float, aimAngle, 10.0f)                                                                                  \
    F(public, qv::Ref<TarvoEngine::AudioClip>, hitSound, )                                                             \
    F(public, qv::Ref<TarvoEngine::GameBehaviour>, knockedObject, )
// Least form until its owner completes it.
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
