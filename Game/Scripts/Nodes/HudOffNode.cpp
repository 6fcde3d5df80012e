/*
 * Clears the flashing HUD parts through a static method, so other code can do the same without a
 * node instance.
 */
#include "Game/Scripts/Nodes/HudOffNode.h"

#include "Game/Objects/HUD.h"
#include "Game/Objects/InventoryViewer.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::HudOffNode, "", "HudOffNode")
{
    t.Attr(&MetaNodePath::s_Type, "Actions/Plinket");
    t.Attr(&MetaFriendlyName::s_Type, "Clear Flash HUD");
    t.Attr(&MetaDescription::s_Type, "Switch the flashing HUD elements off");
    t.Method<&HudOffNode::In>("In");
    t.Method<&HudOffNode::get_Out>("get_Out");
    t.Method<&HudOffNode::ClearFlashes>("ClearFlashes");
}

namespace Game
{
void HudOffNode::ClearFlashes()
{
    qv::Ref<HUD> hud = HUD::get_Instance();
    if (!qv::IsLive(hud.get()))
        qv::ThrowNullReference();
    // A null name selects every entry and switches its flash off.
    if (qv::IsLive(hud->Viewer.get()))
        hud->Viewer->Flash(nullptr);
    // Both buttons are reached through the HUD itself, so a missing viewer skips the inventory
    // entries but still clears these two.
    hud->FlashInventoryBackButton(false);
    hud->FlashGogglesButton(false);
}
} // namespace Game
