#pragma once
// "Place Inventory Item If Correct": a graph tests a dropped object against the expected one and,
// when asked, its item state; a correct item can leave the inventory, reveal a pre-placed copy and
// play its use sound before Matched. Every event is raised synchronously inside In; the node keeps
// no state between calls.
#include "Game/VisualScripting/Nodes/NodeEvents.h"

namespace Game
{
#define GAME_COMPARE_INVENTORY_ITEM_NODE_FIELDS(F)                                                                     \
    F(private_nonserialized, qv::Ref<Handler>, Matched, )                                                              \
    F(private_nonserialized, qv::Ref<Handler>, WrongState, )                                                           \
    F(private_nonserialized, qv::Ref<Handler>, NotMatched, )
class CompareInventoryItemNode final : public LogicNode
{
    QV_CLASS(CompareInventoryItemNode, LogicNode)
    GAME_NODE_HANDLER
    QV_FIELDS(CompareInventoryItemNode, GAME_COMPARE_INVENTORY_ITEM_NODE_FIELDS)
    GAME_NODE_EVENT(Matched)
    GAME_NODE_EVENT(WrongState)
    GAME_NODE_EVENT(NotMatched)
  public:
    // Another object than CorrectObject: NotMatched only. The right one without an InventoryItem:
    // asserted, nothing raised. An empty CorrectState accepts any state, another must equal it.
    void In(qv::Ref<TarvoEngine::GameObject> Object, qv::Ref<TarvoEngine::GameObject> CorrectObject,
            bool RemoveFromInventory, qv::Ref<TarvoEngine::GameObject> ObjectToMakeVisible,
            qv::Ref<System::String> CorrectState);
    bool get_Out() const { return true; }
};
#undef GAME_COMPARE_INVENTORY_ITEM_NODE_FIELDS
#define GAME_COMPARE_INVENTORY_ITEM_NODE_CLASSES(X) X(CompareInventoryItemNode)
} // namespace Game
