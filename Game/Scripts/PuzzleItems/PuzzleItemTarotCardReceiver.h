#pragma once
// The tarot table's card receiver: an inventory receiver whose entries pair an inventory item with
// the card it stands for. Dropping a listed item shows its hidden card (state active, the item's use
// sound, the item out of the inventory), lays the card where the drop point meets the plane through
// the receiver facing its forward direction, drops it into a slot there and raises CardPlaced
// (sender, empty arguments) once. An unlisted item does nothing; the base's ItemDropped is never
// raised for this receiver.
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTarotCard.h"

namespace Game
{
#define GAME_TAROT_CARD_RECEIVER_ENTRY_FIELDS(F)                                                                       \
    F(public, qv::Ref<InventoryItem>, item, )                                                                          \
    F(public, qv::Ref<PuzzleItemTarotCard>, card, )
// Written as "PuzzleItemTarotCardReceiver.Entry".
class PuzzleItemTarotCardReceiverEntry final : public System::Object
{
    QV_CLASS(PuzzleItemTarotCardReceiverEntry, System::Object)
    QV_FIELDS(PuzzleItemTarotCardReceiverEntry, GAME_TAROT_CARD_RECEIVER_ENTRY_FIELDS)
};
#undef GAME_TAROT_CARD_RECEIVER_ENTRY_FIELDS

using TarotCardReceiverEntryList = System::Collections::Generic::List<qv::Ref<PuzzleItemTarotCardReceiverEntry>>;

#define GAME_PUZZLE_ITEM_TAROT_CARD_RECEIVER_FIELDS(F)                                                                 \
    F(public, qv::Ref<TarotCardReceiverEntryList>, entries, qv::New<TarotCardReceiverEntryList>())                     \
    F(private_nonserialized, qv::Ref<Handler>, CardPlaced, )
class PuzzleItemTarotCardReceiver final : public PuzzleItemReceiveInventory
{
    QV_CLASS(PuzzleItemTarotCardReceiver, PuzzleItemReceiveInventory)
    QV_FIELDS(PuzzleItemTarotCardReceiver, GAME_PUZZLE_ITEM_TAROT_CARD_RECEIVER_FIELDS)
    GAME_NODE_EVENT(CardPlaced)
  public:
    using Entry = PuzzleItemTarotCardReceiverEntry;
    void DropItem(qv::Ref<TarvoEngine::Component> item, TarvoEngine::Vector2 screenPoint) override;
};
#undef GAME_PUZZLE_ITEM_TAROT_CARD_RECEIVER_FIELDS
} // namespace Game
