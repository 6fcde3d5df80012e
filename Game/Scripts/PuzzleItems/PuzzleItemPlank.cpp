#include "Game/Scripts/PuzzleItems/PuzzleItemPlank.h"

#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::PuzzleItemPlank, "", "PuzzleItemPlank")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Plank");
    t.Method<&PuzzleItemPlank::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemPlank::Kick>("Kick");
    t.Method<&PuzzleItemPlank::add_Touched>("add_Touched");
    t.Method<&PuzzleItemPlank::remove_Touched>("remove_Touched");
}

namespace Game
{
void PuzzleItemPlank::OnTouchAdded(qv::Ref<TouchInfo>)
{
    RaiseEvent(Touched, this);
}

void PuzzleItemPlank::Kick()
{
    swayAxis = kickAxis.get_normalized();
    swayVelocity = kickSpeed;
}
} // namespace Game
