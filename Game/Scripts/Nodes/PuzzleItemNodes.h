#pragma once
// The puzzle-item action nodes: one loop over the target list (a null or destroyed entry is skipped
// silently; an entry without the component is asserted, warned about and skipped; the rest go on),
// then one operation of the component. "Set Hint Available" works on the puzzle item when there is
// one (asserting nothing), else on the face.
#include "Game/VisualScripting/Actions/FocusAndFlashNodes.h"

namespace Game
{
class SetPuzzleStateNode final : public LogicNode
{
    QV_CLASS(SetPuzzleStateNode, LogicNode)
  public:
    SetPuzzleStateNode() = default;
    void In(qv::Ref<NodeTargets> Target, int32_t State);
    bool get_Out() const { return true; }
};

class SetHintAvailableNode final : public LogicNode
{
    QV_CLASS(SetHintAvailableNode, LogicNode)
  public:
    SetHintAvailableNode() = default;
    void In(qv::Ref<NodeTargets> Target, bool Available);
    bool get_Out() const { return true; }
};

class SetHintSetNode final : public LogicNode
{
    QV_CLASS(SetHintSetNode, LogicNode)
  public:
    SetHintSetNode() = default;
    void In(qv::Ref<NodeTargets> Target, int32_t Set);
    bool get_Out() const { return true; }
};

// Clears the solved flag only: the lock state stays and no event is raised.
class SetItemUnsolvedNode final : public LogicNode
{
    QV_CLASS(SetItemUnsolvedNode, LogicNode)
  public:
    SetItemUnsolvedNode() = default;
    void In(qv::Ref<NodeTargets> Target);
    bool get_Out() const { return true; }
};

// Stores the state text of each inventory item; nothing else is told.
class SetInventoryItemStateNode final : public LogicNode
{
    QV_CLASS(SetInventoryItemStateNode, LogicNode)
  public:
    SetInventoryItemStateNode() = default;
    void In(qv::Ref<NodeTargets> Target, qv::Ref<System::String> NewState);
    bool get_Out() const { return true; }
};

#define GAME_PUZZLE_ITEM_NODE_CLASSES(X)                                                                               \
    X(SetPuzzleStateNode) X(SetHintAvailableNode) X(SetHintSetNode) X(SetItemUnsolvedNode) X(SetInventoryItemStateNode)
} // namespace Game
