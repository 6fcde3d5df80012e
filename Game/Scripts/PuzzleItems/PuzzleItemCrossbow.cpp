#include "Game/Scripts/PuzzleItems/PuzzleItemCrossbow.h"

#include "Game/VisualScripting/Runtime/LogicNode.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::PuzzleItemCrossbow, "", "PuzzleItemCrossbow")
{
    t.Method<&PuzzleItemCrossbow::add_Fired>("add_Fired");
    t.Method<&PuzzleItemCrossbow::remove_Fired>("remove_Fired");
}

namespace Game
{
void PuzzleItemCrossbow::ReportShot(qv::Ref<TarvoEngine::GameObject> target)
{
    RaiseEvent(Fired, this, [&] { return qv::New<TempleCrossbowFiredEventArgs>(target); });
}
} // namespace Game
