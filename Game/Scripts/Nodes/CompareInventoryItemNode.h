#pragma once
// "Place Inventory Item If Correct": a graph tests a dropped object against the expected one and,
// when asked, its item state; a correct item can leave the inventory, reveal a pre-placed copy and
// play its use sound before Matched. Every event is raised synchronously inside In; the node keeps
// no state between calls. InventoryItemCheckNode makes the same test into two kept booleans.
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

// An item's state against a required one: a null or empty requirement accepts any state.
bool InventoryStateMatches(const qv::Ref<System::String>& required, const qv::Ref<System::String>& state);

#define GAME_INVENTORY_ITEM_CHECK_NODE_FIELDS(F)                                                                       \
    F(private_nonserialized, bool, sameObject, )                                                                       \
    F(private_nonserialized, bool, stateMatches, )
class InventoryItemCheckNode final : public LogicNode
{
    QV_CLASS(InventoryItemCheckNode, LogicNode)
    QV_FIELDS(InventoryItemCheckNode, GAME_INVENTORY_ITEM_CHECK_NODE_FIELDS)
  public:
    // A dropped object without an InventoryItem clears both (NotMatched) before the identity test.
    // The right object in the right state plays its use sound.
    void In(qv::Ref<TarvoEngine::GameObject> Dropped, qv::Ref<TarvoEngine::GameObject> Expected,
            qv::Ref<System::String> RequiredState);
    bool get_Matched() const { return sameObject && stateMatches; }
    bool get_WrongState() const { return sameObject && !stateMatches; }
    bool get_NotMatched() const { return !sameObject; }
};
#undef GAME_INVENTORY_ITEM_CHECK_NODE_FIELDS
} // namespace Game
