/*
 * Turns the handle's total angle into drum rotation, step counts and stage progress, and runs the
 * gauge beside it. Start checks the scene data and derives stepAngle, which the later step
 * arithmetic depends on. Each FixedUpdate lets the base move the handle, then passes the step's
 * progress to the gauge and poses the drum. The gauge's armed flag comes back through
 * GetConstraintVelocity as a ratchet, while GetImpactVelocity feeds hits on the stops to the stage
 * logic. Stage and step are saved, and LoadState puts a stage back through the same SetStage that
 * play uses.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemHandleWinder.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Scripts/GameProgress.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>
#include <limits>

QV_DEFINE_TYPE(Game::PuzzleItemHandleWinderState, "", Game::Names::kPuzzleItemHandleWinderStateRecord) {}
QV_DEFINE_TYPE(Game::PuzzleItemHandleWinder, "", Game::Names::kPuzzleItemHandleWinderClass)
{
    t.Method<&PuzzleItemHandleWinder::Start>("Start");
    t.Method<&PuzzleItemHandleWinder::Engage>("Engage");
    t.Method<&PuzzleItemHandleWinder::SetStage>("SetStage");
    t.Method<&PuzzleItemHandleWinder::GetStep>("GetStep");
    t.Method<&PuzzleItemHandleWinder::GetDrumAngle>("GetDrumAngle");
}
QV_DEFINE_TYPE(Game::PuzzleItemHandleWinderGauge, "", Game::Names::kPuzzleItemHandleWinderGaugeClass)
{
    t.Method<&PuzzleItemHandleWinderGauge::Start>("Start");
    t.Method<&PuzzleItemHandleWinderGauge::SetStepProgress>("SetStepProgress");
    t.Method<&PuzzleItemHandleWinderGauge::IsArmed>("IsArmed");
    t.Method<&PuzzleItemHandleWinderGauge::CheckArm>("CheckArm");
    t.Method<&PuzzleItemHandleWinderGauge::PlayClick>("PlayClick");
}

namespace Game
{
using TarvoEngine::Vector3;

void PuzzleItemHandleWinder::Start()
{
    PuzzleItemFreeRotate::Start();
    // Each is used on every step, and the two counts divide: the handle cannot run without them.
    if (!qv::IsLive(drum.get()))
        FailSetUp(Names::kWinderNoDrum);
    else if (!qv::IsLive(weight.get()))
        FailSetUp(Names::kWinderNoWeight);
    else if (!qv::IsLive(gauge.get()))
        FailSetUp(Names::kWinderNoGauge);
    else if (stepCount < 1)
        FailSetUp(Names::kWinderBadStepCount);
    else if (!(gearRatio != 0.0f) || !std::isfinite(gearRatio))
        FailSetUp(Names::kWinderBadGearRatio);
    // FixedUpdate lifts maxSpeed while the engaged handle falls, and this copy is what it puts
    // back.
    savedMaxSpeed = maxSpeed;
    if (get_SetUpFailed())
        return;
    // The default 16 steps give 22.5 drum degrees each, which at gearRatio 0.1 is 225 degrees of
    // handle.
    stepAngle = 360.0f / float(stepCount);
    drumStartRotation = drum->get_localRotation();
    currentStep = GetStep();
}

// Floors rather than truncates, so drum angles below zero count down from -1: with 22.5 degree
// steps, 30 is step 1 and -10 is step -1. Until Start has set stepAngle the result is 0, which
// avoids a division by zero.
int32_t PuzzleItemHandleWinder::GetStep()
{
    if (!(stepAngle > 0.0f))
        return 0;
    return TarvoEngine::Mathf::FloorToInt(gearRatio * GetTotalAngle() / stepAngle);
}

void PuzzleItemHandleWinder::FixedUpdate()
{
    PuzzleItemFreeRotateBetweenPoints::FixedUpdate();
    if (get_SetUpFailed() || !qv::IsLive(gauge.get()) || !qv::IsLive(drum.get()))
        return;
    const float dt = TarvoEngine::Time::get_deltaTime();
    soundTimer += dt;
    if (IsHeld())
    {
        maxSpeed = savedMaxSpeed;
        gauge->WakeUp();
        gauge->CheckArm();
    }
    else if (engaged)
    {
        // Engaged, the released handle falls as fast as its weight takes it.
        maxSpeed = std::numeric_limits<float>::max();
        // The gauge is offered re-arming only after the handle has been slower than restSpeed for
        // over 0.2 seconds, so a brief slow moment, such as a turn-round in a bounce, is not
        // enough.
        if (std::fabs(velocity) < restSpeed)
        {
            restTimer += dt;
            if (restTimer > 0.2f)
                gauge->CheckArm();
        }
        else
            restTimer = 0.0f;
    }
    else
    {
        maxSpeed = savedMaxSpeed;
        gauge->CheckArm();
    }
    const int32_t b = GetStep();
    const float drumAngle = GetDrumAngle();
    // The step is floored, so this fraction runs from 0 up to 1: a drum at 30 degrees with 22.5
    // degree steps is in step 1, a third of the way through.
    gauge->SetStepProgress((drumAngle - float(b) * stepAngle) / stepAngle);
    drum->set_localRotation(drumStartRotation * TarvoEngine::Quaternion::AngleAxis(drumAngle, Vector3::get_forward()));
    // Several steps gained in one update still make a single click, and steps lost make none.
    if (currentStep < b)
        gauge->PlayClick();
    currentStep = b;
}

// Adds the weight's torque about the drum's axis to the velocity. Only its sideways offset counts:
// straight above or below the drum it adds nothing, while one unit along +x, with the drum facing
// +z, adds exactly gravity.
void PuzzleItemHandleWinder::UpdateUntouched()
{
    if (IsHeld() || !qv::IsLive(weight.get()) || !qv::IsLive(drum.get()))
        return;
    const Vector3 pull = Vector3{0.0f, -1.0f, 0.0f} * gravity;
    const float dv =
        Vector3::Dot(Vector3::Cross(pull, weight->get_position() - drum->get_position()), drum->get_forward());
    // A NaN added once would stay in velocity for good.
    if (std::isfinite(dv))
        velocity += dv;
}

float PuzzleItemHandleWinder::GetConstraintVelocity()
{
    const float c = PuzzleItemFreeRotateBetweenPoints::GetConstraintVelocity();
    if (c != 0.0f)
        return c;
    const float dt = TarvoEngine::Time::get_deltaTime();
    if (!qv::IsLive(gauge.get()) || !gauge->IsArmed() || !(dt > 0.0f) || !(stepAngle > 0.0f))
        return c;
    const float predicted = GetTotalAngle() + velocity * dt;
    // The result is the extra velocity that makes this update land just inside the reached step.
    // With default gearing and currentStep 2 the target is 45.01 / 0.1 = 450.1 handle degrees; a
    // predicted 440 is in step 1, so 10.1 / dt is returned. Landing on the exact border could
    // round into the step below.
    if (std::trunc(gearRatio * predicted / stepAngle) < float(currentStep))
        return ((stepAngle * float(currentStep) + 0.01f) / gearRatio - predicted) / dt;
    return c;
}

float PuzzleItemHandleWinder::GetImpactVelocity()
{
    // With no stop hit, the ratchet's correction is returned unchanged and the stage logic is not
    // run, so a ratchet catch can't advance a stage.
    if (PuzzleItemFreeRotateBetweenPoints::GetConstraintVelocity() == 0.0f)
        return GetConstraintVelocity();
    const float x = PuzzleItemFreeRotateBetweenPoints::GetImpactVelocity();
    RunStageLogic(x);
    return x;
}

void PuzzleItemHandleWinder::RunStageLogic(float impact)
{
    if (!engaged)
        return;
    // With no visuals this is -1, so stage 0 already counts as past the end and nothing advances.
    const int32_t last = StageCount() - 1;
    if (impact > advanceImpact)
    {
        if (stage >= last)
            return;
        // The stage changes before the save is requested, because SaveState writes the current
        // stage.
        SetStage(stage + 1);
        if (qv::Ref<GameProgress> progress = GameProgress::get_Instance(); qv::IsLive(progress.get()))
            progress->RequestSave();
        if (stage == last && qv::IsLive(finalAnimation.get()))
            finalAnimation->Play();
        // Indexed by the stage just reached: going from 0 to 1 plays entry 1.
        if (!stageSounds.IsNull() && stage < stageSounds->get_Count() && !stageSounds->get_Item(stage).IsNull())
        {
            SoundPool::PlayClip(stageSounds->get_Item(stage), nullptr, 1.0f);
            soundTimer = 0.0f;
        }
        if (qv::IsLive(stageParticles.get()))
            stageParticles->Play();
    }
    else if (impact > knockImpact)
    {
        // soundTimer is also reset by a stage sound, so a knock can't follow one within
        // knockInterval.
        if (stage < last && !knockSound.IsNull() && soundTimer > knockInterval)
        {
            SoundPool::PlayClip(knockSound, nullptr, 1.0f);
            soundTimer = 0.0f;
        }
    }
}

void PuzzleItemHandleWinder::SetStage(int32_t n)
{
    stage = n;
    for (int32_t i = 0; i < StageCount(); ++i)
        if (qv::Ref<VisibilityController> visual = stageVisuals->get_Item(i); qv::IsLive(visual.get()))
            visual->SetVisible(i == n);
    // Solves only on first reaching the last stage; a handle already solved keeps its stop here,
    // and LoadState moves it instead.
    if (!solved && IsLastStage())
    {
        Solve();
        lowerAngle = solvedLowerAngle;
    }
}

void PuzzleItemHandleWinder::UpdateSolved()
{
    // The last stage's solve is for good, wherever the handle then rests.
    if (solved && IsLastStage())
        return;
    PuzzleItemFreeRotateBetweenPoints::UpdateSolved();
}

qv::Ref<SavedState> PuzzleItemHandleWinder::CreateState()
{
    return qv::New<State>();
}

void PuzzleItemHandleWinder::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItemRotate::SaveState(record);
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
    {
        s->engaged = engaged;
        s->currentStep = currentStep;
        s->stage = stage;
    }
}

void PuzzleItemHandleWinder::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItemRotate::LoadState(record, version);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    engaged = s->engaged;
    currentStep = s->currentStep;
    // Held at 0 or more because std::clamp needs an ordered range even when there are no visuals.
    const int32_t last = std::max(StageCount() - 1, 0);
    int32_t restored = s->stage;
    if (restored < 0 || restored > last)
    {
        GameDebug::AssertAndWarnWithContext(Describe(Names::kWinderBadStage), get_gameObject());
        restored = std::clamp(restored, 0, last);
    }
    SetStage(restored);
    if (solved)
        lowerAngle = solvedLowerAngle;
}

void PuzzleItemHandleWinderGauge::Start()
{
    PuzzleItemFreeRotate::Start();
    // The needle's travel fraction divides by the gauge's.
    if (!(upperAngle != lowerAngle) || !std::isfinite(upperAngle - lowerAngle))
        FailSetUp(Names::kGaugeEqualStops);
}

void PuzzleItemHandleWinderGauge::FixedUpdate()
{
    PuzzleItemFreeRotateBetweenPoints::FixedUpdate();
    const float travel = upperAngle - lowerAngle;
    const float g = travel != 0.0f ? GetTotalAngle() / travel : 0.0f;
    // The needle takes the larger of two readings. With start 0, arm 10 and end 40, a gauge turned
    // halfway gives 20 and a half-done step gives 5, so the needle shows 20 and disarms.
    needleAngle = std::max(TarvoEngine::Mathf::Lerp(needleStartAngle, needleEndAngle, g),
                           TarvoEngine::Mathf::Lerp(needleStartAngle, needleArmAngle, stepProgress));
    if (qv::IsLive(needle.get()))
    {
        const Vector3 euler = needle->get_eulerAngles();
        needle->set_eulerAngles(Vector3{euler.x, euler.y, needleAngle});
    }
    if (armed && needleAngle > needleArmAngle)
    {
        if (!disarmSound.IsNull())
            SoundPool::PlayClip(disarmSound, nullptr, 1.0f);
        armed = false;
    }
}

// The winder calls this when held, at rest or not engaged, so a fast fall does not re-arm the
// gauge.
void PuzzleItemHandleWinderGauge::CheckArm()
{
    if (needleAngle <= needleArmAngle)
        armed = true;
}

void PuzzleItemHandleWinderGauge::PlayClick()
{
    if (IsHeld() || clickSounds.IsNull() || clickSounds->get_Count() == 0)
        return;
    SoundPool::PlayClip(clickSounds->get_Item(TarvoEngine::Random::Range(0, clickSounds->get_Count())), nullptr, 1.0f);
}
} // namespace Game
