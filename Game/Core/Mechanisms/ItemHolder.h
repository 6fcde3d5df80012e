#pragma once
// A puzzle item that takes one inventory item of a fixed list and gives it back on a touch. While it
// holds one it shows its own model of the item (its VisibilityController) and, when asked, switches
// on the driven element of its object, so that a placed wheel joins a gear train; taking back
// switches the element off again. ItemHolderEvent turns the two events into graph events. A
// holder without driven element or VisibilityController is reported once at Start and still places
// and takes back; a saved name without an InventoryItem is reported and leaves the holder empty.
#include "Game/Camera/VisibilityController.h"
#include "Game/Objects/DrivenElement.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"

namespace Game
{
#define GAME_ITEM_HOLDER_STATE_FIELDS(F) F(public, qv::Ref<System::String>, heldItemName, )
class ItemHolderState final : public PuzzleItemState
{
    QV_CLASS(ItemHolderState, PuzzleItemState)
    QV_FIELDS(ItemHolderState, GAME_ITEM_HOLDER_STATE_FIELDS)
};
#undef GAME_ITEM_HOLDER_STATE_FIELDS

struct ItemHolderCallback final : qv::DelegateOf<void()>
{
    QV_DELEGATE(ItemHolderCallback, void())
};

#define GAME_ITEM_HOLDER_FIELDS(F)                                                                                     \
    F(public, qv::Ref<InventoryItemList>, acceptedItems, qv::New<InventoryItemList>())                                 \
    F(public, bool, driveWhenHeld, true)                                                                               \
    F(public, qv::Ref<TarvoEngine::AudioClip>, takeBackSound, )                                                        \
    F(private_nonserialized, qv::Ref<InventoryItem>, heldItem, )                                                       \
    F(private_nonserialized, qv::Ref<DrivenElement>, drivenElement, )                                                  \
    F(private_nonserialized, qv::Ref<VisibilityController>, visibilityController, )                                    \
    F(private_nonserialized, qv::Ref<ItemHolderCallback>, ItemPlaced, )                                                \
    F(private_nonserialized, qv::Ref<ItemHolderCallback>, ItemRemoved, )
class ItemHolder final : public PuzzleItemReceiveInventory
{
    QV_CLASS(ItemHolder, PuzzleItemReceiveInventory)
    QV_FIELDS(ItemHolder, GAME_ITEM_HOLDER_FIELDS)
  public:
    using State = ItemHolderState;
    using Callback = ItemHolderCallback;

    void Start();
    // Places an accepted item when nothing is held; anything else is refused silently.
    void DropItem(qv::Ref<TarvoEngine::Component> item, TarvoEngine::Vector2 screenPoint) override;
    // Takes the held item back; with nothing held, the receiver's own touch handling.
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    // A held item can always be taken back by a plain touch.
    bool CanTouch(TarvoEngine::Ray ray, int32_t queryKind) override;
    void TakeBack();

    qv::Ref<InventoryItem> get_HeldItem() const { return heldItem; }
    bool get_DriveWhenHeld() const { return driveWhenHeld; }

    QV_EVENT_ACCESSORS(ItemPlaced, Callback)
    QV_EVENT_ACCESSORS(ItemRemoved, Callback)

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // The held item comes back without sound or event; the driving flag and the model's visibility
    // come back through their own records.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    void Report(qv::Ref<System::String> text);
};
#undef GAME_ITEM_HOLDER_FIELDS

#define GAME_ITEM_HOLDER_EVENT_FIELDS(F)                                                                               \
    F(private_nonserialized, qv::Ref<Handler>, OnItemPlaced, )                                                         \
    F(private_nonserialized, qv::Ref<Handler>, OnItemRemoved, )                                                        \
    F(private_nonserialized, qv::Ref<ItemHolder>, m_Holder, )
// Hooked to the holder of its own object at Start (none: asserted and warned, naming the object).
class ItemHolderEvent final : public EventNode
{
    QV_CLASS(ItemHolderEvent, EventNode)
    GAME_NODE_HANDLER
    QV_FIELDS(ItemHolderEvent, GAME_ITEM_HOLDER_EVENT_FIELDS)
    GAME_NODE_EVENT(OnItemPlaced)
    GAME_NODE_EVENT(OnItemRemoved)
  public:
    void Start();
    void HandleItemPlaced() { RaiseEvent(OnItemPlaced, this); }
    void HandleItemRemoved() { RaiseEvent(OnItemRemoved, this); }
};
#undef GAME_ITEM_HOLDER_EVENT_FIELDS
} // namespace Game
