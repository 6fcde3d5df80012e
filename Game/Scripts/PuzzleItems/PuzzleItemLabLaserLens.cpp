/*
 * Drives two items built on PuzzleItemRotate: a lens to be turned to a target angle and a lever
 * that falls unless latched. SetLaserOn fixes the lens target, the fixed step refreshes the beam
 * from the distance to it, and letting go tests for the solution. The lever works through the
 * base's hooks: UpdateUntouched applies the fall, while GetConstraintVelocity both reports the
 * stop and latches.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemLabLaserLens.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Material.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::PuzzleItemLabLaserLensState, "", Game::Names::kPuzzleItemLabLaserLensStateRecord) {}
QV_DEFINE_TYPE(Game::PuzzleItemLabLaserLens, "", Game::Names::kPuzzleItemLabLaserLensClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Lab Laser Lens");
    t.Method<&PuzzleItemLabLaserLens::Start>("Start");
    t.Method<&PuzzleItemLabLaserLens::SetLaserOn>("SetLaserOn");
    t.Method<&PuzzleItemLabLaserLens::UpdateBeam>("UpdateBeam");
}
QV_DEFINE_TYPE(Game::PuzzleItemLabLeverState, "", Game::Names::kPuzzleItemLabLeverStateRecord) {}
QV_DEFINE_TYPE(Game::PuzzleItemLabLever, "", Game::Names::kPuzzleItemLabLeverClass)
{
    t.Method<&PuzzleItemLabLever::SetArmed>("SetArmed");
}

namespace Game
{
void PuzzleItemLabLaserLens::Start()
{
    PuzzleItemRotate::Start();
    UpdateBeam();
}

void PuzzleItemLabLaserLens::SetLaserOn(bool on)
{
    laserOn = on;
    // Measured from the present angle, so every call moves the target, even one that repeats the
    // same state: at 30 degrees it becomes 210.
    targetAngle = GetTotalAngle() + 180.0f;
    UpdateBeam();
}

void PuzzleItemLabLaserLens::FixedUpdate()
{
    PuzzleItemRotate::FixedUpdate();
    UpdateBeam();
}

void PuzzleItemLabLaserLens::UpdateUntouched()
{
    Damp(damping);
}

void PuzzleItemLabLaserLens::OnTouchRemoved(qv::Ref<TouchInfo> touch)
{
    PuzzleItemRotate::OnTouchRemoved(touch);
    // Tested at release, so sweeping past the target with the finger down does not solve.
    // DeltaAngle ignores full turns: a total of 570 meets a target of 210.
    if (laserOn && std::fabs(TarvoEngine::Mathf::DeltaAngle(targetAngle, GetTotalAngle())) < solveTolerance)
    {
        velocity = 0.0f;
        Solve();
    }
}

float PuzzleItemLabLaserLens::GetBrightness()
{
    // Solved is tested first, so the beam stays full even with the laser off.
    if (solved)
        return 1.0f;
    if (!laserOn)
        return 0.0f;
    // With a target of 210, an angle of 120 is 90 off and gives 0.5; from 144 degrees off onwards
    // the 0.2 floor holds.
    const float off = std::fabs(TarvoEngine::Mathf::DeltaAngle(targetAngle, GetTotalAngle()));
    return TarvoEngine::Mathf::Clamp((180.0f - off) / 180.0f, 0.2f, 1.0f);
}

void PuzzleItemLabLaserLens::UpdateBeam()
{
    if (beamRenderers.IsNull())
        return;
    const float b = GetBrightness();
    float e = 1.0f;
    qv::Ref<System::String> property = System::String::FromUtf8(Names::kLaserBeamBrightnessProperty);
    // The exponent doubles for skipped entries too, so a renderer's place in the array sets its
    // glow: a b of 0.5 gives 0.5, 0.25, 0.0625.
    for (int32_t i = 0; i < beamRenderers->Length(); ++i, e *= 2.0f)
    {
        const qv::Ref<TarvoEngine::Renderer>& renderer = beamRenderers->Data()[i];
        if (!qv::IsLive(renderer.get()))
            continue;
        qv::Ref<qv::Array<qv::Ref<TarvoEngine::Material>>> materials = renderer->get_materials();
        if (materials.IsNull())
            continue;
        const float value = std::pow(b, e);
        for (int32_t m = 0; m < materials->Length(); ++m)
        {
            const qv::Ref<TarvoEngine::Material>& material = materials->Data()[m];
            if (qv::IsLive(material.get()) && material->HasProperty(property))
                material->SetFloat(property, value);
        }
    }
}

qv::Ref<SavedState> PuzzleItemLabLaserLens::CreateState()
{
    return qv::New<State>();
}

void PuzzleItemLabLaserLens::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItemRotate::SaveState(record);
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
    {
        s->laserOn = laserOn;
        s->targetAngle = targetAngle;
    }
}

void PuzzleItemLabLaserLens::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItemRotate::LoadState(record, version);
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
    {
        laserOn = s->laserOn;
        // A NaN target would make the tolerance comparison false at every release, and the lens
        // could not be solved.
        if (std::isfinite(s->targetAngle))
            targetAngle = s->targetAngle;
        else
            GameDebug::AssertAndWarnWithContext(Describe(Names::kLaserLensBadTarget), get_gameObject());
    }
    UpdateBeam();
}

void PuzzleItemLabLever::UpdateUntouched()
{
    // Both flags are needed, so disarming a latched lever lets it fall again. At 20 and a step of
    // 0.02 s the velocity drops by 0.4.
    if (!(armed && latched))
        velocity -= fallAcceleration * TarvoEngine::Time::get_deltaTime();
}

float PuzzleItemLabLever::GetConstraintVelocity()
{
    const float lower = GetLowerStopVelocity(lowerAngle);
    if (lower != 0.0f)
        return lower;
    const float upper = GetUpperStopVelocity(upperAngle);
    // Unarmed, the upper stop still returns its velocity but solves nothing. latched is set before
    // the finger is taken off, so the next untouched step adds no fall.
    if (upper != 0.0f && armed)
    {
        latched = true;
        Solve();
        ReleaseTouches();
    }
    return upper;
}

qv::Ref<SavedState> PuzzleItemLabLever::CreateState()
{
    return qv::New<State>();
}

void PuzzleItemLabLever::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItemRotate::SaveState(record);
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
    {
        s->armed = armed;
        s->latched = latched;
    }
}

void PuzzleItemLabLever::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItemRotate::LoadState(record, version);
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
    {
        // Both flags come back together, so a lever saved armed and latched does not start to
        // fall.
        armed = s->armed;
        latched = s->latched;
    }
}
} // namespace Game
