/*
 * Turns the total angle of a winder into a mesh blend weight and a light level. Each step runs the
 * base step first, tests for the solve, and writes the outputs only if the angle changed.
 * LoadState writes the weight itself, since a restored pose is no change within a step.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateBlendMesh.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::PuzzleItemRotateBlendMesh, "", Game::Names::kPuzzleItemRotateBlendMeshClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Blend Mesh");
    t.Method<&PuzzleItemRotateBlendMesh::Start>("Start");
}

namespace Game
{
void PuzzleItemRotateBlendMesh::Start()
{
    PuzzleItemRotate::Start();
    // The travel is divided by maxAngle every step.
    if (maxAngle == 0.0f || !std::isfinite(maxAngle))
        FailSetUp(Names::kWinderBadMaxAngle);
}

float PuzzleItemRotateBlendMesh::GetConstraintVelocity()
{
    const float c = GetLowerStopVelocity(ratchet ? GetTotalAngle() : 0.0f);
    return c == 0.0f ? GetUpperStopVelocity(maxAngle) : c;
}

void PuzzleItemRotateBlendMesh::UpdateUntouched()
{
    Damp(damping);
}

void PuzzleItemRotateBlendMesh::WriteWeight()
{
    const bool live = qv::IsLive(blendTarget.get());
    // The order matters: the weights are looked at only once the target is known to be live.
    const bool inRange =
        live && !blendTarget->weights.IsNull() && blendIndex >= 0 && blendIndex < blendTarget->weights->Length();
    if (!inRange)
    {
        if (!m_BlendReported)
            GameDebug::AssertAndWarnWithContext(
                Describe(live ? Names::kWinderBadBlendIndex : Names::kWinderNoBlendTarget), get_gameObject());
        m_BlendReported = true;
        return;
    }
    // A total of 180 with a maxAngle of 720 writes 0.25.
    blendTarget->weights->Data()[blendIndex] = GetTotalAngle() / maxAngle;
    blendTarget->ApplyWeights();
}

void PuzzleItemRotateBlendMesh::FixedUpdate()
{
    const float before = angle;
    PuzzleItemRotate::FixedUpdate();
    const float total = GetTotalAngle();
    // Tested before the early return, so an item resting within tolerance still solves.
    if (std::fabs(maxAngle - total) < tolerance)
        Solve();
    if (angle == before)
        return;
    WriteWeight();
    // At a quarter of the travel the intensity is 0.75 * 8 = 6.
    if (qv::IsLive(light.get()))
        light->set_intensity((1.0f - total / maxAngle) * 8.0f);
}

void PuzzleItemRotateBlendMesh::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItemRotate::LoadState(record, version);
    // After a failed set-up maxAngle may be 0, and WriteWeight divides by it.
    if (!get_SetUpFailed())
        WriteWeight();
}
} // namespace Game
