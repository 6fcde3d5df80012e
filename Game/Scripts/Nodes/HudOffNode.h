#pragma once
// "Clear Flash HUD": switches the flashing HUD parts off (every inventory entry's flash, the back
// button's and the goggles button's). Without a HUD: NullReferenceException.
#include "Game/VisualScripting/Runtime/LogicNode.h"

namespace Game
{
class HudOffNode final : public LogicNode
{
    QV_CLASS(HudOffNode, LogicNode)
  public:
    HudOffNode() = default;
    void In() { ClearFlashes(); }
    bool get_Out() const { return true; }
    static void ClearFlashes();
};
} // namespace Game
