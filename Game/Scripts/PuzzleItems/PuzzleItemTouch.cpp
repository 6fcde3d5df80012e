/*
 * Registers the two touch items with their menu names and handlers, and holds the message item's
 * touch handler. The touch item needs no code here, as its handler simply calls Solve in the
 * header.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemTouch.h"

#include "Game/Objects/HUD.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::PuzzleItemTouch, "", "PuzzleItemTouch")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Touch");
    t.Method<&PuzzleItemTouch::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::PuzzleItemNoInteractionMessage, "", "PuzzleItemNoInteractionMessage")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item No Interaction Message");
    t.Method<&PuzzleItemNoInteractionMessage::Start>("Start");
    t.Method<&PuzzleItemNoInteractionMessage::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemNoInteractionMessage::OnTouchRemoved>("OnTouchRemoved", qv::kMethodAttrPrivate);
}

namespace Game
{
void PuzzleItemNoInteractionMessage::OnTouchAdded(qv::Ref<TouchInfo>)
{
    // The HUD is looked up at each touch and never kept, so one that appears or goes away between
    // touches is handled.
    qv::Ref<HUD> hud = HUD::get_Instance();
    if (qv::IsLive(hud.get()))
        hud->ShowMessage(message, nullptr, messageMode, 0.0f);
}
} // namespace Game
