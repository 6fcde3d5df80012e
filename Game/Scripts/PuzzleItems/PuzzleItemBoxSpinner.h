#pragma once
// The box spinner of the temple's mirror boxes, in the least form its swap relay needs: the swap
// event (sender, empty arguments) with its add and remove. The spinner itself, its sliders and the
// raise on each solve come with its own issue.
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_BOX_SPINNER_FIELDS(F) F(private_nonserialized, qv::Ref<Handler>, BoxesSwapped, )
class PuzzleItemBoxSpinner final : public PuzzleItem
{
    QV_CLASS(PuzzleItemBoxSpinner, PuzzleItem)
    QV_FIELDS(PuzzleItemBoxSpinner, GAME_PUZZLE_ITEM_BOX_SPINNER_FIELDS)
    GAME_NODE_EVENT(BoxesSwapped)
};
#undef GAME_PUZZLE_ITEM_BOX_SPINNER_FIELDS
} // namespace Game
