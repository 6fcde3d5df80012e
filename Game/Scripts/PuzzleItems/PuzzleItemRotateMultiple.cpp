/*
 * Adds two stops, a solved test on every physics step and a prerequisite gate to the rotating
 * handle. The base step moves the handle first, and the new angle is then judged; the gate affects
 * only how the handle moves when let go.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateMultiple.h"

#include "Game/Core/GameNames.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::PuzzleItemRotateMultiple, "", Game::Names::kPuzzleItemRotateMultipleClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Rotate Multiple");
    t.Method<&PuzzleItemRotateMultiple::ArePrerequisitesSolved>("ArePrerequisitesSolved");
}

namespace Game
{
float PuzzleItemRotateMultiple::GetConstraintVelocity()
{
    // The upper stop is asked only when the lower one returns 0, so at most one of them corrects
    // the handle.
    const float c = GetLowerStopVelocity(0.0f);
    return c == 0.0f ? GetUpperStopVelocity(targetAngle) : c;
}

void PuzzleItemRotateMultiple::FixedUpdate()
{
    PuzzleItemRotate::FixedUpdate();
    // The limit itself does not count: with target 90 and tolerance 2, 88.5 solves and 88
    // unsolves.
    if (std::fabs(targetAngle - angle) < tolerance)
        Solve();
    else
        Unsolve();
}

bool PuzzleItemRotateMultiple::ArePrerequisitesSolved()
{
    if (prerequisites.IsNull())
        return true;
    for (int32_t i = 0; i < prerequisites->get_Count(); ++i)
    {
        qv::Ref<PuzzleItem> item = prerequisites->get_Item(i);
        if (qv::IsLive(item.get()) && !item->get_IsSolved())
            return false;
    }
    return true;
}

void PuzzleItemRotateMultiple::UpdateUntouched()
{
    const bool runBack = !ArePrerequisitesSolved() && TarvoEngine::Application::get_platform() == kRunBackPlatform;
    velocity = runBack ? -returnSpeed : 0.0f;
}
} // namespace Game
