#pragma once
// Tells the logic graphs when the puzzle item on its own object is solved: bound to the item's
// Solved event at its own Start (an earlier solve is not relayed), never unbound; it re-raises
// OnSolved, with itself as the sender, only when a graph listens. The other game event
// components follow the same pattern.
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_SOLVED_EVENT_FIELDS(F) F(private_nonserialized, qv::Ref<Handler>, OnSolved, )
class PuzzleItemSolvedEvent final : public EventNode
{
    QV_CLASS(PuzzleItemSolvedEvent, EventNode)
    GAME_NODE_HANDLER
    QV_FIELDS(PuzzleItemSolvedEvent, GAME_PUZZLE_ITEM_SOLVED_EVENT_FIELDS)
    GAME_NODE_EVENT(OnSolved)
  public:
    void Start();
    void OnItemSolved(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
};
#undef GAME_PUZZLE_ITEM_SOLVED_EVENT_FIELDS
} // namespace Game
