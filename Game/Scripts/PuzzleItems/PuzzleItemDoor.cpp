/*
 * Drives three puzzle items from the angle and velocity kept by the rotating base. Each
 * FixedUpdate runs the base step and then reads the total angle it left, to decide on solving and
 * to place the follower or the hands. The winder and the clock add fields of their own to the
 * base's saved record, while the door works out its swing from the loaded angle. Each load goes
 * through the base first, since the angle has to be back before anything is derived from it.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemDoor.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Objects/HUD.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::PuzzleItemDoor, "", Game::Names::kPuzzleItemDoorClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Door");
}
QV_DEFINE_TYPE(Game::PuzzleItemChronometerWinderState, "", Game::Names::kPuzzleItemChronometerWinderStateRecord) {}
QV_DEFINE_TYPE(Game::PuzzleItemChronometerWinder, "", Game::Names::kPuzzleItemChronometerWinderClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Chronometer Winder");
    t.Method<&PuzzleItemChronometerWinder::Start>("Start");
    t.Method<&PuzzleItemChronometerWinder::Arm>("Arm");
}
QV_DEFINE_TYPE(Game::PuzzleItemClockState, "", Game::Names::kPuzzleItemClockStateRecord) {}
QV_DEFINE_TYPE(Game::PuzzleItemClock, "", Game::Names::kPuzzleItemClockClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Clock");
    t.Method<&PuzzleItemClock::Start>("Start");
    t.Method<&PuzzleItemClock::SetSolvable>("SetSolvable");
}

namespace Game
{
// The upper stop is asked only when the lower one gives exactly 0, so a correction at the closed
// end wins.
float PuzzleItemDoor::GetConstraintVelocity()
{
    const float c = GetLowerStopVelocity(0.0f);
    return c == 0.0f ? GetUpperStopVelocity(maxAngle) : c;
}

void PuzzleItemDoor::UpdateUntouched()
{
    Damp(damping);
}

void PuzzleItemDoor::FixedUpdate()
{
    PuzzleItemRotate::FixedUpdate();
    const float t = GetTotalAngle();
    const bool held = IsHeld();
    // With waitForRelease a door pushed past openAngle is solved on the first step with no finger
    // on it; without it, while still held.
    if (t > openAngle && !(waitForRelease && held))
        Solve();
    if (!swing)
        return;
    // The way it settles is taken while a finger holds it: past the band it would turn back at its
    // own stop and never rest.
    if (held)
    {
        // Rewritten on each held step, so the last one before release decides. With 70 and 100, a
        // door let go at 85 swings open, while one let go at 60 or 120 swings shut.
        m_SwingOpen = openAngle < t && t < swingOpenLimit;
        return;
    }
    const float dv = swingAcceleration * TarvoEngine::Time::get_deltaTime();
    velocity += m_SwingOpen ? dv : -dv;
}

void PuzzleItemDoor::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItemRotate::LoadState(record, version);
    // The swing direction is not in the record. Only openAngle is tested here, not swingOpenLimit,
    // so a door saved at 150 stays open instead of falling shut.
    m_SwingOpen = GetTotalAngle() > openAngle;
}

void PuzzleItemChronometerWinder::Start()
{
    PuzzleItemRotate::Start();
    if (!qv::IsLive(follower.get()))
        return;
    // The rest has to be read before FixedUpdate first turns the follower, because later
    // placements start from it.
    followerRest = follower->get_localRotation();
    followerAxis = TarvoEngine::Vector3::Normalize(followerAxis);
}

void PuzzleItemChronometerWinder::Arm()
{
    armed = true;
    // The wind is counted from here: armed at 100 with a windAngle of 720, the winder solves past
    // 820.
    armedAngle = GetTotalAngle();
}

float PuzzleItemChronometerWinder::GetConstraintVelocity()
{
    // A backward velocity of -3 gives 3, its exact opposite; standing still or turning forward
    // gives 0.
    return velocity < 0.0f ? -velocity : 0.0f;
}

void PuzzleItemChronometerWinder::UpdateUntouched()
{
    velocity = 0.0f;
}

void PuzzleItemChronometerWinder::FixedUpdate()
{
    PuzzleItemRotate::FixedUpdate();
    if (armed && GetTotalAngle() > armedAngle + windAngle)
    {
        velocity = 0.0f;
        Solve();
        ReleaseTouches();
    }
    if (!qv::IsLive(follower.get()))
        return;
    // Going back to rest and applying the whole angle keeps rounding errors from adding up. At 720
    // degrees and a ratio of 0.5 the follower stands 360 degrees from rest.
    follower->set_localRotation(followerRest);
    follower->Rotate(followerAxis, GetTotalAngle() * followerRatio, TarvoEngine::Space::Self);
}

void PuzzleItemChronometerWinder::OnTouchRemoved(qv::Ref<TouchInfo> touch)
{
    PuzzleItemRotate::OnTouchRemoved(touch);
    if (armed || System::String::IsNullOrEmpty(lockedMessage))
        return;
    qv::Ref<HUD> hud = HUD::get_Instance();
    if (qv::IsLive(hud.get()))
        hud->ShowMessage(lockedMessage, nullptr, 0, 0.0f);
}

qv::Ref<SavedState> PuzzleItemChronometerWinder::CreateState()
{
    return qv::New<PuzzleItemChronometerWinderState>();
}

void PuzzleItemChronometerWinder::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItemRotate::SaveState(record);
    if (auto s = qv::As<PuzzleItemChronometerWinderState>(record); !s.IsNull())
    {
        s->armed = armed;
        s->armedAngle = armedAngle;
    }
}

void PuzzleItemChronometerWinder::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItemRotate::LoadState(record, version);
    auto s = qv::As<PuzzleItemChronometerWinderState>(record);
    armed = !s.IsNull() && s->armed;
    armedAngle = s.IsNull() ? 0.0f : s->armedAngle;
    // No angle compares greater than NaN or infinity, so such a mark could keep the winder from
    // ever solving. The count restarts from the angle the base has just loaded.
    if (armed && !std::isfinite(armedAngle))
    {
        GameDebug::AssertAndWarnWithContext(Describe(Names::kWinderBadArmedAngle), get_gameObject());
        armedAngle = GetTotalAngle();
    }
}

namespace
{
// Into [-12, 0) by one remainder: repeated adds would never end for a huge value.
float ClockStartHours(float hours)
{
    // fmod keeps the sign of its input: 15 gives 3 and then -9, while -15 gives -3 and stays.
    float r = std::fmod(hours, 12.0f);
    if (r >= 0.0f)
        r -= 12.0f;
    return r;
}
} // namespace

void PuzzleItemClock::Start()
{
    if (!std::isfinite(startHours))
    {
        GameDebug::AssertAndWarnWithContext(Describe(Names::kClockBadStartHours), get_gameObject());
        startHours = -12.0f;
    }
    else
        startHours = ClockStartHours(startHours);
    // Both rests are read before PlaceHands writes the same rotations; read afterwards, they would
    // already contain the start time and it would be added twice.
    if (qv::IsLive(minuteHand.get()))
        minuteHandRest = minuteHand->get_localRotation();
    if (qv::IsLive(hourHand.get()))
        hourHandRest = hourHand->get_localRotation();
    PlaceHands();
    PuzzleItemRotate::Start();
}

void PuzzleItemClock::PlaceHands()
{
    // Each hand is set from the knob's whole angle, so the hands never drift from it.
    const float minutes = startHours * 360.0f + GetTotalAngle() * gearRatio;
    if (qv::IsLive(minuteHand.get()))
    {
        minuteHand->set_localRotation(minuteHandRest);
        minuteHand->Rotate(handAxis, std::fmod(minutes, 360.0f), TarvoEngine::Space::Self);
    }
    if (qv::IsLive(hourHand.get()))
    {
        hourHand->set_localRotation(hourHandRest);
        hourHand->Rotate(handAxis, std::fmod(minutes / 12.0f, 360.0f), TarvoEngine::Space::Self);
    }
}

float PuzzleItemClock::TurnedHours()
{
    // A knob at 3456 degrees with a ratio of 0.5 gives 4.8; one at -360 gives -0.5 and so 11.5. An
    // unturned knob gives 12, which cancels a start of -12.
    float h = std::fmod(GetTotalAngle() * gearRatio / 360.0f, 12.0f);
    if (h <= 0.0f)
        h += 12.0f;
    return h;
}

void PuzzleItemClock::FixedUpdate()
{
    Damp(damping);
    PuzzleItemRotate::FixedUpdate();
    PlaceHands();
    // The sum is 0 when the turned hours make up for the negative start, as 4.8 does for -4.8;
    // 1/60 of an hour is the one minute allowed.
    if (solvable && std::fabs(TurnedHours() + startHours) < 1.0f / 60.0f)
    {
        // Held inside the window, the item is neither solved nor unsolved on this step.
        if (IsHeld())
            return;
        Solve();
        // Stops the knob, so that leftover spin does not carry the hands out of the window and
        // unsolve the clock.
        velocity = 0.0f;
        return;
    }
    Unsolve();
}

qv::Ref<SavedState> PuzzleItemClock::CreateState()
{
    return qv::New<State>();
}

void PuzzleItemClock::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItemRotate::SaveState(record);
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
        s->solvable = solvable;
}

void PuzzleItemClock::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItemRotate::LoadState(record, version);
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
        solvable = s->solvable;
    // Shows the loaded angle at once instead of at the next physics step.
    PlaceHands();
}
} // namespace Game
