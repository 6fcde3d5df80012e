#pragma once
// The puzzle item an inventory item is dropped on (a keyhole, a slot, a tray). A drop raises
// ItemDropped with the item's object; a touch raises Touched. With a message it acts as a button
// that shows the message when the finger lifts over its collider; without one each touch goes
// straight on to the camera's receiver, and plain touch picking (kinds 0, 1, 4) passes through it
// unless something listens to LockedTouch. Graphs solve it through ForwardSolve.
#include "Game/Objects/InventoryManager.h"
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Game/Scripts/TouchReceiver.h"

namespace Game
{
struct PuzzleItemReceiveInventoryItemHandler final : qv::DelegateOf<void(qv::Ref<TarvoEngine::GameObject>)>
{
    QV_DELEGATE(PuzzleItemReceiveInventoryItemHandler, void(qv::Ref<TarvoEngine::GameObject>))
};

// requiredState: the item state text a drop needs (read by the inventory's drop test).
#define GAME_PUZZLE_ITEM_RECEIVE_INVENTORY_FIELDS(F)                                                                   \
    F(private_nonserialized, qv::Ref<ItemHandler>, ItemDropped, )                                                      \
    F(public, qv::Ref<InventoryItemList>, items, qv::New<InventoryItemList>())                                         \
    F(public, qv::Ref<System::String>, requiredState, )                                                                \
    F(public, qv::Ref<System::String>, message, )                                                                      \
    F(private_nonserialized, qv::Ref<TouchReceiver>, touchReceiver, )                                                  \
    F(private_nonserialized, qv::Ref<Handler>, Touched, )
class PuzzleItemReceiveInventory : public PuzzleItem
{
    QV_CLASS(PuzzleItemReceiveInventory, PuzzleItem)
  public:
    using ItemHandler = PuzzleItemReceiveInventoryItemHandler;
    QV_FIELDS(PuzzleItemReceiveInventory, GAME_PUZZLE_ITEM_RECEIVE_INVENTORY_FIELDS)
    GAME_NODE_EVENT(Touched)
  public:
    QV_EVENT_ACCESSORS(ItemDropped, ItemHandler)

    // The inventory's drop over this receiver: ItemDropped with the item's object, nothing else.
    virtual void DropItem(qv::Ref<TarvoEngine::Component> item, TarvoEngine::Vector2 screenPoint);
    void ForwardSolve() { Solve(); }
    void Start();
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    void OnTouchUpdate(qv::Ref<TouchInfo> touch);
    void OnTouchRemoved(qv::Ref<TouchInfo> touch);
    bool CanTouch(TarvoEngine::Ray ray, int32_t queryKind) override;
    qv::Ref<System::String> get_Message() const { return message; }

  private:
    // Whether the touch's current screen point lies over this object's own collider.
    bool IsOverOwnCollider(const qv::Ref<TouchInfo>& touch);
    // The touch goes on to drive the camera (nothing without this object's or the camera's receiver).
    void PassToCamera(const qv::Ref<TouchInfo>& touch);
};
#undef GAME_PUZZLE_ITEM_RECEIVE_INVENTORY_FIELDS
} // namespace Game
