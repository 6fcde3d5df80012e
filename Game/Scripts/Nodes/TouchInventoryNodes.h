#pragma once
// The graphs' hold on touches and the inventory: "Reassign Touch" moves every touch one object's
// receiver holds to another object's receiver; "Remove from inventory" takes objects out of the
// inventory; "Receive Inventory Touched Event" relays the Touched event of the receiver item on its
// own object.
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"

namespace Game
{
class ReassignTouchNode final : public LogicNode
{
    QV_CLASS(ReassignTouchNode, LogicNode)
    GAME_NODE_HANDLER
  public:
    ReassignTouchNode() = default;
    // Nothing when either object is null or destroyed or has no TouchReceiver.
    void In(qv::Ref<TarvoEngine::GameObject> TouchSource, qv::Ref<TarvoEngine::GameObject> TouchTarget);
    bool get_Out() const { return true; }
};

using InventoryTargets = qv::Array<qv::Ref<TarvoEngine::GameObject>>;

class RemoveFromInventoryNode final : public LogicNode
{
    QV_CLASS(RemoveFromInventoryNode, LogicNode)
    GAME_NODE_HANDLER
  public:
    RemoveFromInventoryNode() = default;
    // In order: a null entry is skipped, one without an InventoryItem is asserted and skipped.
    void In(qv::Ref<InventoryTargets> Target);
    bool get_Out() const { return true; }
};

#define GAME_RECEIVE_INVENTORY_TOUCHED_EVENT_FIELDS(F) F(private_nonserialized, qv::Ref<Handler>, OnTouched, )
class ReceiveInventoryTouchedEvent final : public EventNode
{
    QV_CLASS(ReceiveInventoryTouchedEvent, EventNode)
    GAME_NODE_HANDLER
    QV_FIELDS(ReceiveInventoryTouchedEvent, GAME_RECEIVE_INVENTORY_TOUCHED_EVENT_FIELDS)
    GAME_NODE_EVENT(OnTouched)
  public:
    void Start();
    void OnReceiverTouched(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
};
#undef GAME_RECEIVE_INVENTORY_TOUCHED_EVENT_FIELDS

#define GAME_TOUCH_INVENTORY_NODE_CLASSES(X)                                                                           \
    X(ReassignTouchNode) X(RemoveFromInventoryNode) X(ReceiveInventoryTouchedEvent)
} // namespace Game
