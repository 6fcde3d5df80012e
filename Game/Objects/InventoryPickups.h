#pragma once
// Puzzle items that put objects into the inventory when the player touches them (their touch
// reaction is the receiver's OnTouchAdded, once per accepted touch). InventoryItemPickup: the
// object's InventoryItem goes into the inventory with its prompt, after an optional clip of the
// pickup's own Animation, and the object is hidden, locked and solved; PickedUp comes when the
// prompt is dismissed (never when the item was already held). InventoryItemRepeatPickup stays in
// place and gives its item again whenever it is not held (while held, a message instead).
// InventoryCollectionPickup is one piece of a collection: it reveals what it stands for, puts the
// collection's item into the inventory silently once, renames it and prompts for it.
// A pickup asked to wait for a clip without an Animation asserts (and warns) and takes its item at
// once, so the item is never lost to the player.
#include "Game/Camera/VisibilityController.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Game/Scripts/TouchReceiver.h"

namespace Game
{
#define GAME_INVENTORY_ITEM_PICKUP_FIELDS(F)                                                                           \
    F(public, qv::Ref<TarvoEngine::Object>, AnimationSource, )                                                         \
    F(public, bool, WaitingForAnimation, )                                                                             \
    F(private_nonserialized, qv::Ref<Handler>, PickedUp, )
class InventoryItemPickup : public PuzzleItem
{
    QV_CLASS(InventoryItemPickup, PuzzleItem)
    GAME_NODE_HANDLER
    QV_FIELDS(InventoryItemPickup, GAME_INVENTORY_ITEM_PICKUP_FIELDS)
    GAME_NODE_EVENT(PickedUp)
  public:
    // The touch reaction: the clip named after AnimationSource first, when one is set.
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    // Ends the wait once the clip has stopped.
    void Update();
    // Into the inventory with the prompt; hidden, locked and solved.
    virtual void TakeItem();
    // The prompt's completion: PickedUp.
    void OnMessageDismissed();
    // Whether the inventory holds the item (false without an inventory).
    static bool IsHeld(const qv::Ref<InventoryItem>& item);

  protected:
    qv::Ref<InventoryItem> OwnItem();
    qv::Ref<HUD::Callback> DismissedCallback();
};
#undef GAME_INVENTORY_ITEM_PICKUP_FIELDS

#define GAME_INVENTORY_ITEM_REPEAT_PICKUP_FIELDS(F)                                                                    \
    F(public, qv::Ref<System::String>, AlreadyHeldMessage, System::String::Empty())
class InventoryItemRepeatPickup final : public InventoryItemPickup
{
    QV_CLASS(InventoryItemRepeatPickup, InventoryItemPickup)
    QV_FIELDS(InventoryItemRepeatPickup, GAME_INVENTORY_ITEM_REPEAT_PICKUP_FIELDS)
  public:
    // Held: the message (none when empty). Otherwise the item with its prompt, and solved; the
    // object stays visible and unlocked.
    void TakeItem() override;
};
#undef GAME_INVENTORY_ITEM_REPEAT_PICKUP_FIELDS

#define GAME_INVENTORY_COLLECTION_PICKUP_FIELDS(F)                                                                     \
    F(public, qv::Ref<InventoryItem>, CollectionItem, )                                                                \
    F(public, qv::Ref<System::String>, CollectionNameKey, )                                                            \
    F(public, qv::Ref<VisibilityController>, RevealedObjects, )                                                        \
    F(private_nonserialized, qv::Ref<Handler>, MessageDismissed, )
class InventoryCollectionPickup : public PuzzleItem
{
    QV_CLASS(InventoryCollectionPickup, PuzzleItem)
    GAME_NODE_HANDLER
    QV_FIELDS(InventoryCollectionPickup, GAME_INVENTORY_COLLECTION_PICKUP_FIELDS)
    GAME_NODE_EVENT(MessageDismissed)
  public:
    // The touch reaction: TakeItem.
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    // Reveals, solves, adds the collection's item silently when not held, hides and locks the
    // piece, renames the collection's item and prompts for it.
    virtual void TakeItem();
    // The prompt's completion: MessageDismissed.
    void OnMessageDismissed();
};
#undef GAME_INVENTORY_COLLECTION_PICKUP_FIELDS

#define GAME_INVENTORY_PICKUP_CLASSES(X)                                                                               \
    X(InventoryItemPickup) X(InventoryItemRepeatPickup) X(InventoryCollectionPickup)
} // namespace Game
