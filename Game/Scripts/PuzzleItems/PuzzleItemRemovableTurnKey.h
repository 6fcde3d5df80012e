#pragma once
// A turn key that scene scripts show and hide through the VisibilityController on its object. Its
// keyObject and keyValue are read only by those scripts; a missing keyObject or controller is
// reported at Start (naming the object) and the key still turns.
#include "Game/Camera/VisibilityController.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTurnKey.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_REMOVABLE_TURN_KEY_FIELDS(F)                                                                  \
    F(public, qv::Ref<TarvoEngine::Object>, keyObject, )                                                               \
    F(public, float, keyValue, 0.25f)                                                                                  \
    F(protected_nonserialized, qv::Ref<VisibilityController>, visibility, )
class PuzzleItemRemovableTurnKey : public PuzzleItemTurnKey
{
    QV_CLASS(PuzzleItemRemovableTurnKey, PuzzleItemTurnKey)
    QV_FIELDS(PuzzleItemRemovableTurnKey, GAME_PUZZLE_ITEM_REMOVABLE_TURN_KEY_FIELDS)
  public:
    void Start();
    qv::Ref<VisibilityController> get_Visibility() const { return visibility; }
};
#undef GAME_PUZZLE_ITEM_REMOVABLE_TURN_KEY_FIELDS
} // namespace Game
