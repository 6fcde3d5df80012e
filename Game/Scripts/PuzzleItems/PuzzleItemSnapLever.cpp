/*
 * Steers three kinds of turning item through the velocity and angle they share with
 * PuzzleItemRotate. The turner and the lever both answer for their two stops, set the velocity
 * while untouched, and test for a solve after the inherited step, once the angle has moved on. The
 * animated lever works in front of that: it derives blend from the finger, poses its two states,
 * then runs the lever's step. Its Start has to find both states first, because posing and enabling
 * are skipped without them.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemSnapLever.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::PuzzleItemGravityTurner, "", Game::Names::kPuzzleItemGravityTurnerClass)
{
    t.Method<&PuzzleItemGravityTurner::Start>("Start");
}
QV_DEFINE_TYPE(Game::PuzzleItemSnapLever, "", Game::Names::kPuzzleItemSnapLeverClass) {}
QV_DEFINE_TYPE(Game::PuzzleItemAnimatedSnapLeverState, "", Game::Names::kPuzzleItemAnimatedSnapLeverStateRecord) {}
QV_DEFINE_TYPE(Game::PuzzleItemAnimatedSnapLever, "", Game::Names::kPuzzleItemAnimatedSnapLeverClass)
{
    t.Method<&PuzzleItemAnimatedSnapLever::Start>("Start");
}

namespace Game
{
using TarvoEngine::Vector3;

void PuzzleItemGravityTurner::Start()
{
    PuzzleItemRotate::Start();
    if (!qv::IsLive(weight.get()))
        GameDebug::AssertAndWarnWithContext(Describe("no weight; no pull,"), get_gameObject());
}

// The lower stop at 0 is asked first and a nonzero answer stands; the upper stop is asked when
// that answer is 0.
float PuzzleItemGravityTurner::GetConstraintVelocity()
{
    const float c = GetLowerStopVelocity(0.0f);
    return c == 0.0f ? GetUpperStopVelocity(upperStop) : c;
}

void PuzzleItemGravityTurner::UpdateUntouched()
{
    if (qv::IsLive(weight.get()))
    {
        Vector3 r = weight->get_position() - OwnTransform()->get_position();
        // Height is dropped, so a weight straight above or below the pivot leaves an offset of
        // length 0 and no pull.
        r.y = 0.0f;
        const float s = Vector3::Dot(Vector3::Cross(r, GetAxis()), Vector3::get_up()) < 0.0f ? -1.0f : 1.0f;
        // With a time step of 0.02, an offset of 0.5 and gravity 1, the velocity changes by 0.02 x
        // 0.5 x 1000 = 10 in the direction of s.
        const float dv = TarvoEngine::Time::get_deltaTime() * s * r.get_magnitude() * gravity * 1000.0f;
        // An infinite or NaN change would stay in velocity through the later steps, so it is
        // dropped.
        if (std::isfinite(dv))
            velocity += dv;
    }
    Damp(damping);
}

void PuzzleItemGravityTurner::FixedUpdate()
{
    PuzzleItemRotate::FixedUpdate();
    // Both bounds are strict: with upperStop at 340, an angle of 91 solves, while exactly 90 or
    // exactly 340 does not.
    if (angle > 90.0f && angle < upperStop)
        Solve();
}

float PuzzleItemSnapLever::GetConstraintVelocity()
{
    const float c = GetLowerStopVelocity(lowerStop);
    return c == 0.0f ? GetUpperStopVelocity(0.0f) : c;
}

// The half of the travel decides the direction. With lowerStop at -90, a lever at -60 is below -45
// and speeds up downwards, one at -30 speeds up towards 0. Within 1 degree of the chosen stop the
// velocity is cleared, so the lever rests instead of being pushed on.
void PuzzleItemSnapLever::UpdateUntouched()
{
    const float dt = TarvoEngine::Time::get_deltaTime();
    const float t = GetTotalAngle();
    if (t < lowerStop * 0.5f)
    {
        if (std::fabs(t - lowerStop) > 1.0f)
            velocity -= returnAcceleration * dt;
        else
            velocity = 0.0f;
    }
    else if (std::fabs(t) > 1.0f)
        velocity += returnAcceleration * dt;
    else
        velocity = 0.0f;
}

void PuzzleItemSnapLever::FixedUpdate()
{
    // The angle is read on both sides of the inherited step so that a crossing can be seen: -44
    // before and -46 after passes -45 downwards and clicks, the way back up does not.
    const float before = GetTotalAngle();
    PuzzleItemRotate::FixedUpdate();
    const float after = GetTotalAngle();
    const float halfway = lowerStop * 0.5f;
    if (!halfwayClip.IsNull() && before > halfway && after < halfway)
        SoundPool::PlayClip(halfwayClip, nullptr, 1.0f);
    if (std::fabs(lowerStop - after) < solveTolerance && !IsHeld())
        Solve();
}

void PuzzleItemAnimatedSnapLever::Start()
{
    PuzzleItemRotate::Start();
    if (!qv::IsLive(animationObject.get()))
        return;
    animation = animationObject->GetComponent<TarvoEngine::Animation>();
    if (!qv::IsLive(animation.get()))
        return;
    auto setUp = [&](qv::Ref<System::String> name, int32_t layer)
    {
        qv::Ref<TarvoEngine::AnimationState> s = name.IsNull() ? nullptr : animation->get_Item(name);
        if (qv::IsLive(s.get()))
        {
            s->set_layer(layer);
            s->set_blendMode(TarvoEngine::AnimationBlendMode::Blend);
            s->set_wrapMode(TarvoEngine::WrapMode::PingPong);
        }
        // A null name or an unknown state comes back as a reference that is not live, which makes
        // HasStates false.
        return s;
    };
    stateA = setUp(stateNameA, 0);
    stateB = setUp(stateNameB, 1);
}

// Both states must be live here; the callers check HasStates. The weights add up to 1, and at -45
// of -90 both times are 0.5.
void PuzzleItemAnimatedSnapLever::PoseStates()
{
    stateB->set_weight(blend);
    stateA->set_weight(1.0f - blend);
    // A lower stop of 0 has no travel: the pose stays at the upper end.
    const float time = lowerStop != 0.0f ? GetTotalAngle() / lowerStop : 0.0f;
    stateA->set_normalizedTime(time);
    stateB->set_normalizedTime(time);
}

void PuzzleItemAnimatedSnapLever::EnableStates(bool enabled)
{
    if (!HasStates())
        return;
    stateA->set_enabled(enabled);
    stateB->set_enabled(enabled);
}

void PuzzleItemAnimatedSnapLever::FixedUpdate()
{
    if (HasStates() && qv::IsLive(pointA.get()) && qv::IsLive(pointB.get()))
    {
        const Vector3 a = pointA->get_position();
        const Vector3 u = pointB->get_position() - a;
        const float span = u.get_magnitude();
        // Coinciding points give no direction: the last blend stays.
        if (span > 1e-6f)
        {
            // 0 with the finger at pointA (state A alone), 1 at pointB (state B alone).
            const float along = Vector3::Dot(u * (1.0f / span), (fingerPoint - a) * (1.0f / span));
            if (std::isfinite(along))
                blend = TarvoEngine::Mathf::Clamp01(along);
        }
        // Posed ahead of the lever's step, so the states show the angle from before this step's
        // turn.
        PoseStates();
    }
    PuzzleItemSnapLever::FixedUpdate();
}

void PuzzleItemAnimatedSnapLever::OnSleep()
{
    EnableStates(false);
}

void PuzzleItemAnimatedSnapLever::OnWake()
{
    EnableStates(true);
}

qv::Ref<SavedState> PuzzleItemAnimatedSnapLever::CreateState()
{
    return qv::New<State>();
}

void PuzzleItemAnimatedSnapLever::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItemRotate::SaveState(record);
    // A record of another type still gets the inherited part.
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
        s->lowerStop = lowerStop;
}

void PuzzleItemAnimatedSnapLever::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItemRotate::LoadState(record, version);
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
    {
        // The lower stop divides the pose time: 0 or a non-number keeps the scene's.
        if (std::isfinite(s->lowerStop) && s->lowerStop != 0.0f)
            lowerStop = s->lowerStop;
        else
            GameDebug::AssertAndWarnWithContext(Describe("a saved lowerStop of 0 or not a number; kept,"),
                                                get_gameObject());
    }
    if (!HasStates() || !qv::IsLive(animation.get()))
        return;
    // Posed even while asleep: the states are sampled once, then left as the lever's sleep wants.
    EnableStates(true);
    PoseStates();
    animation->Sample();
    EnableStates(get_enabled());
}
} // namespace Game
