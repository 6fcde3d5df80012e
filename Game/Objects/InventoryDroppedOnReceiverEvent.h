#pragma once
// Tells the logic graphs that an inventory item was dropped on the receiving puzzle item of its own
// object: hooked to the receiver's ItemDropped at Start, it raises ItemDropped while the receiver is
// active (state 2) and ItemDroppedInactive otherwise, each with the dropped object, only when a
// graph listens. Objects without an InventoryItem are ignored.
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"

namespace Game
{
#define GAME_INVENTORY_DROPPED_EVENT_ARGS_FIELDS(F) F(public, qv::Ref<TarvoEngine::GameObject>, Item, )
class InventoryDroppedEventArgs final : public System::EventArgs
{
    QV_CLASS(InventoryDroppedEventArgs, System::EventArgs)
    QV_FIELDS(InventoryDroppedEventArgs, GAME_INVENTORY_DROPPED_EVENT_ARGS_FIELDS)
  public:
    qv::Ref<TarvoEngine::GameObject> get_Item() const { return Item; }
};
#undef GAME_INVENTORY_DROPPED_EVENT_ARGS_FIELDS

struct InventoryItemDroppedHandler final
    : qv::DelegateOf<void(qv::Ref<System::Object>, qv::Ref<InventoryDroppedEventArgs>)>
{
    QV_DELEGATE(InventoryItemDroppedHandler, void(qv::Ref<System::Object>, qv::Ref<InventoryDroppedEventArgs>))
};
struct InventoryItemDroppedInactiveHandler final
    : qv::DelegateOf<void(qv::Ref<System::Object>, qv::Ref<InventoryDroppedEventArgs>)>
{
    QV_DELEGATE(InventoryItemDroppedInactiveHandler, void(qv::Ref<System::Object>, qv::Ref<InventoryDroppedEventArgs>))
};

#define GAME_INVENTORY_DROPPED_ON_RECEIVER_EVENT_FIELDS(F)                                                             \
    F(private_nonserialized, qv::Ref<InventoryItemDroppedHandler>, ItemDropped, )                                      \
    F(private_nonserialized, qv::Ref<InventoryItemDroppedInactiveHandler>, ItemDroppedInactive, )                      \
    F(private_nonserialized, qv::Ref<PuzzleItemReceiveInventory>, m_Receiver, )
class InventoryDroppedOnReceiverEvent final : public EventNode
{
    QV_CLASS(InventoryDroppedOnReceiverEvent, EventNode)
    QV_FIELDS(InventoryDroppedOnReceiverEvent, GAME_INVENTORY_DROPPED_ON_RECEIVER_EVENT_FIELDS)
  public:
    using ItemDroppedHandler = InventoryItemDroppedHandler;
    using ItemDroppedInactiveHandler = InventoryItemDroppedInactiveHandler;

    // Without a receiver on the object: an assertion and a warning naming it; nothing is hooked.
    void Start();
    void OnItemDropped(qv::Ref<TarvoEngine::GameObject> dropped);

    void add_ItemDropped(qv::Ref<ItemDroppedHandler> h)
    {
        qv::CasUpdate(ItemDropped,
                      [&](qv::Ref<ItemDroppedHandler> c) { return qv::Combine<ItemDroppedHandler>(c, h); });
    }
    void remove_ItemDropped(qv::Ref<ItemDroppedHandler> h)
    {
        qv::CasUpdate(ItemDropped, [&](qv::Ref<ItemDroppedHandler> c) { return qv::Remove<ItemDroppedHandler>(c, h); });
    }
    void add_ItemDroppedInactive(qv::Ref<ItemDroppedInactiveHandler> h)
    {
        qv::CasUpdate(ItemDroppedInactive, [&](qv::Ref<ItemDroppedInactiveHandler> c)
                      { return qv::Combine<ItemDroppedInactiveHandler>(c, h); });
    }
    void remove_ItemDroppedInactive(qv::Ref<ItemDroppedInactiveHandler> h)
    {
        qv::CasUpdate(ItemDroppedInactive, [&](qv::Ref<ItemDroppedInactiveHandler> c)
                      { return qv::Remove<ItemDroppedInactiveHandler>(c, h); });
    }
};
#undef GAME_INVENTORY_DROPPED_ON_RECEIVER_EVENT_FIELDS
} // namespace Game
