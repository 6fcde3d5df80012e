/*
 * Turns a ring token between equal slots and adds a click to a segment dial. Start places the
 * token and shifts both stops by the start slot; after that a fixed step drives a programmed turn
 * if one is on, runs the base step, and derives the slot and stop arrivals from the resulting
 * angle. currentSlot, atUpperStop and atLowerStop remember the last result, so that sounds and
 * Moved mark changes. Code that writes new stops has to call ApplyStops afterwards.
 */
#include "Game/Scripts/PuzzleItems/RiddleSpinner.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/DoorsAndRelays.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GenericHelpers.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_NESTED_DELEGATE(Game::RiddleSpinner::Callback, "", "Callback", Game::RiddleSpinner)
QV_DEFINE_TYPE(Game::RiddleSpinner, "", Game::Names::kRiddleSpinnerClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Riddle Spinner");
    t.Method<&RiddleSpinner::Start>("Start");
    t.Method<&RiddleSpinner::GetSlot>("GetSlot");
    t.Method<&RiddleSpinner::ApplyStops>("ApplyStops");
    t.Method<&RiddleSpinner::GoToSlot>("GoToSlot");
}
QV_DEFINE_TYPE(Game::RotateSegmentsRatchet, "", Game::Names::kRotateSegmentsRatchetClass) {}

namespace Game
{
namespace
{
void PlayRandomClip(const qv::Ref<AudioClipList>& clips)
{
    if (clips.IsNull() || clips->get_Count() == 0)
        return;
    if (qv::Ref<TarvoEngine::AudioClip> clip = TarvoEngine::RandomElement(clips); !clip.IsNull())
        SoundPool::PlayClip(clip, nullptr, 1.0f);
}
} // namespace

void RiddleSpinner::Start()
{
    PuzzleItemRotate::Start();
    // The divisor of the slot rule.
    if (slotCount < 1)
    {
        FailSetUp(Names::kRiddleSpinnerBadSlotCount);
        return;
    }
    // Tested on the unshifted stops: a token that starts on a stop has not arrived there, so the
    // first step must not invoke Moved for it.
    if (lowerStop == 0.0f)
        atLowerStop = true;
    if (upperStop == 0.0f)
        atUpperStop = true;
    slotAngle = 360.0f / float(slotCount);
    Turn(lowerStop + float(startSlot) * slotAngle);
    // The stops are given relative to the start slot. Five slots and startSlot 2 make x 144, and
    // stops of 0 and 90 become 144 and 234.
    const float x = float(startSlot) * slotAngle;
    angle = x;
    lowerStop += x;
    upperStop += x;
    currentSlot = startSlot;
}

int32_t RiddleSpinner::GetSlot()
{
    if (slotCount < 1)
        return 0;
    const float a = angle >= 360.0f ? 0.0f : angle;
    const float s = 360.0f / float(slotCount);
    // Rounds to the nearest centre. With five slots s is 72, so 110 gives 1, plus 1 because the
    // remainder 38 is above 36. At 350 the sum is 5, which wraps to 0 below.
    const int32_t i = int32_t(a / s) + (std::fmod(a, s) > s * 0.5f ? 1 : 0);
    return i >= slotCount ? 0 : i;
}

float RiddleSpinner::GetConstraintVelocity()
{
    const float lower = GetLowerStopVelocity(lowerStop);
    return lower != 0.0f ? lower : GetUpperStopVelocity(upperStop);
}

void RiddleSpinner::UpdateSlot()
{
    const int32_t previous = currentSlot;
    currentSlot = GetSlot();
    // One click per slot entered: a click in every step of an awake token would be a buzz.
    if (currentSlot != previous)
        PlayRandomClip(clickSounds);
}

void RiddleSpinner::FixedUpdate()
{
    if (movingToTarget)
    {
        WakeUp();
        const float a = angle >= 360.0f ? 0.0f : angle;
        // The speed falls with the distance left: 72 degrees give 2160, and below about 0.033
        // degrees the turn counts as done.
        velocity = (targetAngle - a) * 30.0f;
        if (std::fabs(velocity) <= 1.0f)
        {
            movingToTarget = false;
            if (qv::Ref<MessageRelay> relay = get_gameObject()->GetComponent<MessageRelay>(); qv::IsLive(relay.get()))
                relay->End();
        }
    }
    PuzzleItemRotate::FixedUpdate();
    // The slot first: a ring hearing Moved reads the slot the token has arrived in.
    UpdateSlot();
    const float total = GetTotalAngle();
    const bool atUpper = std::fabs(upperStop - total) < stopTolerance;
    if (atUpper != atUpperStop)
    {
        if (atUpper)
            qv::InvokeIfAny(Moved, qv::Ref<RiddleSpinner>(this));
        atUpperStop = atUpper;
    }
    const bool atLower = std::fabs(lowerStop - total) < stopTolerance;
    if (atLower != atLowerStop)
    {
        if (atLower)
            qv::InvokeIfAny(Moved, qv::Ref<RiddleSpinner>(this));
        atLowerStop = atLower;
    }
}

void RiddleSpinner::UpdateUntouched()
{
    const float dt = TarvoEngine::Time::get_deltaTime();
    const int32_t i = GetSlot();
    const float e = TarvoEngine::Mathf::DeltaAngle(angle, float(i) * slotAngle);
    velocity = (e >= 0.0f ? 1.0f : -1.0f) * snapSpeed;
    // The last step is cut to land on the centre. At dt 0.02 a full step is 7.2 degrees, so with 5
    // degrees left the velocity is 250 instead of 360.
    if (dt > 0.0f && std::fabs(velocity) * dt > std::fabs(e))
        velocity = e / dt;
    if (i == solutionSlot && std::fabs(e) < 1.0f)
        Solve();
    else
        Unsolve();
}

void RiddleSpinner::ApplyStops()
{
    angle = GetTotalAngle();
    if (angle < 0.0f)
        angle += 360.0f;
    else if (angle >= 360.0f)
        angle -= 360.0f;
    // A range spanning 0 keeps the token on its negative side.
    if (lowerStop < 0.0f && upperStop > 0.0f && angle > upperStop)
        angle -= 360.0f;
    // The whole position is in angle now: a total of 300 between stops -90 and 90 has become -60.
    turns = 0;
    atUpperStop = false;
    atLowerStop = false;
    UpdateSlot();
    // Set without invoking Moved: new stops are no arrival.
    if (angle <= lowerStop + stopTolerance)
        atLowerStop = true;
    if (angle >= upperStop - stopTolerance)
        atUpperStop = true;
}

void RiddleSpinner::GoToSlot(int32_t slot)
{
    WakeUp();
    targetAngle = float(slot) * ((upperStop - lowerStop) / float(slotCount < 1 ? 1 : slotCount));
    movingToTarget = true;
}

void RotateSegmentsRatchet::FixedUpdate()
{
    const float old = angle;
    PuzzleItemRotateSegments::FixedUpdate();
    // A step from 14 to 16 degrees goes from mark 0 to mark 1 and clicks; crossing several marks
    // in one step still gives one click.
    if (int32_t(old / kRatchetDegrees) != int32_t(angle / kRatchetDegrees))
        PlayRandomClip(ratchetSounds);
}
} // namespace Game
