#pragma once
// "MoveHeirarchyToLayer": moves each live target to a layer through its LayerSaver, so the saver's
// reach (the object or its subtree) holds and the layer survives a checkpoint. A target without a
// saver is asserted, naming it, and left alone; a null list raises NullReferenceException.
#include "Game/VisualScripting/Actions/FocusAndFlashNodes.h"

namespace Game
{
class MoveHeirarchyToLayerNode final : public LogicNode
{
    QV_CLASS(MoveHeirarchyToLayerNode, LogicNode)
  public:
    MoveHeirarchyToLayerNode() = default;
    void In(qv::Ref<NodeTargets> Target, qv::Ref<System::String> Layer);
    bool get_Out() const { return true; }
};
} // namespace Game
