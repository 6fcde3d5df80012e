#pragma once
// "Compare Switch State": a graph reads a switch's side. In stores the on-state of the object's
// PuzzleItemSwitch (an object without one keeps the value last read); On and Off follow it. A null
// switch object is bad scene data: asserted, warned about once with the node's name, and neither
// output is true for that call, so the graph's chain ends at the node and the next call reads again.
#include "Game/VisualScripting/Runtime/LogicNode.h"
#include "Managed/TarvoEngine/GameObject.h"

namespace Game
{
#define GAME_COMPARE_SWITCH_STATE_NODE_FIELDS(F)                                                                       \
    F(private_nonserialized, bool, on, )                                                                               \
    F(private_nonserialized, bool, read, )                                                                             \
    F(private_nonserialized, bool, warned, )
class CompareSwitchStateNode final : public LogicNode
{
    QV_CLASS(CompareSwitchStateNode, LogicNode)
    QV_FIELDS(CompareSwitchStateNode, GAME_COMPARE_SWITCH_STATE_NODE_FIELDS)
  public:
    void In(qv::Ref<TarvoEngine::GameObject> Switch, qv::Ref<System::String> node = nullptr);
    bool get_On() const { return read && on; }
    bool get_Off() const { return read && !on; }
};
#undef GAME_COMPARE_SWITCH_STATE_NODE_FIELDS
} // namespace Game
