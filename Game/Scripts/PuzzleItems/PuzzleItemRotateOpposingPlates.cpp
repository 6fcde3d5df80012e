/*
 * Turns a handle's motion into the motion of two plates and compares them once the handle has come
 * to rest. A touch sets driving and cancels a waiting check; letting go requests one. FixedUpdate
 * runs the base step first, so both the check and the drive use the new velocity. The check ends
 * the driving, which keeps the snapped plates in place until the next touch.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateOpposingPlates.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/VisualScripting/Runtime/LogicNode.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::PuzzleItemRotateOpposingPlates, "", Game::Names::kPuzzleItemRotateOpposingPlatesClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type,
           "Plinket/Puzzle Items/OpposingPlate/Puzzle Item Rotate Opposing Plates");
    t.FieldAttr("OpposingPlatesSolved", &MetaFriendlyName::s_Type, "On Opposing Plates Solved");
    t.Method<&PuzzleItemRotateOpposingPlates::Start>("Start");
    t.Method<&PuzzleItemRotateOpposingPlates::add_OpposingPlatesSolved>("add_OpposingPlatesSolved");
    t.Method<&PuzzleItemRotateOpposingPlates::remove_OpposingPlatesSolved>("remove_OpposingPlatesSolved");
}
QV_DEFINE_NESTED_TYPE(Game::PuzzleItemRotateOpposingPlatesSolvedArgs, Game::PuzzleItemRotateOpposingPlates,
                      "SolvedArgs")
{
    t.Method<&PuzzleItemRotateOpposingPlatesSolvedArgs::get_SolutionIndex>("get_SolutionIndex")
        .Attr(&MetaFriendlyName::s_Type, "Solution Index")
        .Attr(&MetaDescription::s_Type, "The solution index for the solve event.");
}
QV_DEFINE_NESTED_DELEGATE(Game::PuzzleItemRotateOpposingPlatesHandler, "", "Handler",
                          Game::PuzzleItemRotateOpposingPlates)

namespace Game
{
qv::Ref<PuzzleItemRotateOpposingPlatesSolvedArgs> PuzzleItemRotateOpposingPlatesSolvedArgs::Make(int32_t index)
{
    qv::Ref<PuzzleItemRotateOpposingPlatesSolvedArgs> args = qv::New<PuzzleItemRotateOpposingPlatesSolvedArgs>();
    args->solutionIndex = index;
    return args;
}

void PuzzleItemRotateOpposingPlates::Start()
{
    PuzzleItemFreeRotate::Start();
    // Only a warning: FixedUpdate tests the plates again on every step, so the handle still turns
    // with one missing.
    if (!qv::IsLive(plateA.get()) || !qv::IsLive(plateB.get()))
        GameDebug::AssertAndWarnWithContext(Describe(Names::kPlatesNoPlate), get_gameObject());
}

void PuzzleItemRotateOpposingPlates::OnTouchAdded(qv::Ref<TouchInfo> touch)
{
    PuzzleItemFreeRotate::OnTouchAdded(touch);
    driving = true;
    checkPending = false;
}

void PuzzleItemRotateOpposingPlates::OnTouchRemoved(qv::Ref<TouchInfo> touch)
{
    PuzzleItemFreeRotate::OnTouchRemoved(touch);
    checkPending = true;
}

void PuzzleItemRotateOpposingPlates::FixedUpdate()
{
    PuzzleItemFreeRotate::FixedUpdate();
    const bool hasA = qv::IsLive(plateA.get()), hasB = qv::IsLive(plateB.get());
    // The check waits while the handle coasts, and the plates keep turning until then.
    if (checkPending && std::fabs(velocity) < 1.0f)
    {
        if (hasA)
            plateA->Snap();
        if (hasB)
            plateB->Snap();
        driving = false;
        checkPending = false;
        int32_t a = -1, b = -1;
        // Runs after Snap, so the tables are compared with the plates at rest on their steps.
        // plateB is searched only if plateA matched, and both must give the same index: 2 and 2
        // solve, 2 and 3 do not.
        if (hasA && hasB && plateA->FindSolution(a) && plateB->FindSolution(b) && a == b)
        {
            Solve();
            RaiseEvent(OpposingPlatesSolved, this, [&] { return SolvedArgs::Make(a); });
        }
    }
    if (!driving)
        return;
    // The sign of the velocity picks the plate and is passed on to it. At -40 degrees per second,
    // a factor of 0.5 and a step of 0.02 s, plateB is turned by -0.4 degrees.
    qv::Ref<OpposingPlate> plate = velocity >= 0.0f ? plateA : plateB;
    if (qv::IsLive(plate.get()))
        plate->Rotate(velocity * plateSpeedFactor * TarvoEngine::Time::get_deltaTime());
}
} // namespace Game
