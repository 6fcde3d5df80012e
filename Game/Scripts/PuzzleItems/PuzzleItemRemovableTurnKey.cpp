/*
 * Checks the key's two references at startup, caches its visibility controller and then runs the
 * rotating item's setup.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemRemovableTurnKey.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::PuzzleItemRemovableTurnKey, "", Game::Names::kPuzzleItemRemovableTurnKeyClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item RemovableTurn Key");
    t.Method<&PuzzleItemRemovableTurnKey::Start>("Start");
}

namespace Game
{
void PuzzleItemRemovableTurnKey::Start()
{
    if (!qv::IsLive(keyObject.get()))
        GameDebug::AssertAndWarnWithContext(Describe(Names::kRemovableKeyNoKeyObject), get_gameObject());
    visibility = get_gameObject()->GetComponent<VisibilityController>();
    if (!qv::IsLive(visibility.get()))
        GameDebug::AssertAndWarnWithContext(Describe(Names::kRemovableKeyNoVisibility), get_gameObject());
    // Reached whatever the checks found, since they only report. The call names PuzzleItemRotate,
    // so lookup starts there and passes over PuzzleItemTurnKey.
    PuzzleItemRotate::Start();
}
} // namespace Game
