#include "Game/Scripts/PuzzleItems/PuzzleItemBoxSpinner.h"

#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::PuzzleItemBoxSpinner, "", "PuzzleItemBoxSpinner")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Box Spinner/Box Spinner");
    t.Method<&PuzzleItemBoxSpinner::add_BoxesSwapped>("add_BoxesSwapped");
    t.Method<&PuzzleItemBoxSpinner::remove_BoxesSwapped>("remove_BoxesSwapped");
}
