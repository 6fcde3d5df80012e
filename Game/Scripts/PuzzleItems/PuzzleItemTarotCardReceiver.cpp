#include "Game/Scripts/PuzzleItems/PuzzleItemTarotCardReceiver.h"

#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::PuzzleItemTarotCardReceiver, "", "PuzzleItemTarotCardReceiver")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Tarot Card Receiver");
    t.Method<&PuzzleItemTarotCardReceiver::add_CardPlaced>("add_CardPlaced");
    t.Method<&PuzzleItemTarotCardReceiver::remove_CardPlaced>("remove_CardPlaced");
}
