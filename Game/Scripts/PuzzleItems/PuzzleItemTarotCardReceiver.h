#pragma once
// The tarot table's card receiver, in the least form its relay needs: a receive-inventory item with
// the CardPlaced event (sender, empty arguments) and its add and remove. The cards, the placing
// drop and the raise come with its own issue.
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_TAROT_CARD_RECEIVER_FIELDS(F) F(private_nonserialized, qv::Ref<Handler>, CardPlaced, )
class PuzzleItemTarotCardReceiver final : public PuzzleItemReceiveInventory
{
    QV_CLASS(PuzzleItemTarotCardReceiver, PuzzleItemReceiveInventory)
    QV_FIELDS(PuzzleItemTarotCardReceiver, GAME_PUZZLE_ITEM_TAROT_CARD_RECEIVER_FIELDS)
    GAME_NODE_EVENT(CardPlaced)
};
#undef GAME_PUZZLE_ITEM_TAROT_CARD_RECEIVER_FIELDS
} // namespace Game
