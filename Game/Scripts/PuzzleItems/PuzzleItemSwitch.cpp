/*
 * Derives an on/off side from the lever's angle and drives the lever towards that side.
 * FixedUpdate lets the base turn the lever, then compares the angle with half the throw and stores
 * the side in isOn. UpdateUntouched reads isOn to choose the direction of its push, unless a
 * forced side overrides it.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemSwitch.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Core/GameNames.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_DELEGATE(Game::PuzzleItemSwitch::Handler, "", "Handler", Game::PuzzleItemSwitch)
QV_DEFINE_TYPE(Game::PuzzleItemSwitch, "", Game::Names::kPuzzleItemSwitchClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Switch");
    t.FieldAttr("SwitchChanged", &MetaFriendlyName::s_Type, "Switch changed");
    t.Method<&PuzzleItemSwitch::SetForcedState>("SetForcedState");
    t.Method<&PuzzleItemSwitch::ForceOff>("ForceOff");
    t.Method<&PuzzleItemSwitch::add_SwitchChanged>("add_SwitchChanged");
    t.Method<&PuzzleItemSwitch::remove_SwitchChanged>("remove_SwitchChanged");
}

namespace Game
{
void PuzzleItemSwitch::SetForcedState(bool on)
{
    forced = true;
    forcedOn = on;
}

void PuzzleItemSwitch::ForceOff()
{
    forced = true;
    forcedOn = false;
    Unsolve();
    WakeUp();
}

float PuzzleItemSwitch::GetConstraintVelocity()
{
    // The upper stop is asked only when the lower one returns zero.
    const float lower = GetLowerStopVelocity(0.0f);
    return lower != 0.0f ? lower : GetUpperStopVelocity(throwAngle);
}

void PuzzleItemSwitch::UpdateUntouched()
{
    bool side = isOn;
    if (forced)
    {
        side = forcedOn;
        // With a throw of 90, forcing on ends once a step has passed 45 and set isOn; the ordinary
        // snap then covers the rest.
        if (isOn == forcedOn)
            forced = false;
    }
    velocity += (side ? snapAcceleration : -snapAcceleration) * TarvoEngine::Time::get_deltaTime();
    // Against the stop of its side the stop would take the speed back each step; kept, it would
    // never fall below the sleep speed.
    const float total = GetTotalAngle();
    if ((side && total >= throwAngle && velocity > 0.0f) || (!side && total <= 0.0f && velocity < 0.0f))
        velocity = 0.0f;
}

void PuzzleItemSwitch::FixedUpdate()
{
    PuzzleItemRotate::FixedUpdate();
    const bool on = GetTotalAngle() > throwAngle * 0.5f;
    if (on != isOn)
    {
        // Stored before the event is raised, so a handler that reads the switch sees the new side.
        isOn = on;
        if (!clickClip.IsNull())
            SoundPool::PlayClip(clickClip, nullptr, 1.0f);
        if (HasSubscribers(SwitchChanged))
            RaiseEvent(SwitchChanged, this);
    }
    // Tested on each step, not just on a change, so a switch pushed over by a finger still solves
    // once it is let go.
    if (isOn && !IsHeld() && !forced)
        Solve();
}

void PuzzleItemSwitch::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItemRotate::SaveState(record);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull() || !forced)
        return;
    // Overwrites both parts the base has just written, so no old turn count is left beside the new
    // angle.
    s->angle = forcedOn ? throwAngle : 0.0f;
    s->turns = 0;
}

void PuzzleItemSwitch::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItemRotate::LoadState(record, version);
    isOn = GetTotalAngle() > throwAngle * 0.5f;
}
} // namespace Game
