/*
 * Two rotating items that stop at a lower and an upper angle, the second with its travel cut into
 * equal segments. In both, FixedUpdate runs the base step first, then reads the total angle and
 * compares it with the two stops. The flags atUpperLimit and atLowerLimit carry the last result
 * from step to step, so events mark changes and not states. Start and LoadState must leave those
 * flags, and currentSegment, in agreement with the pose, or the next step raises an event for a
 * move that did not happen.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateBetweenPoints.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/DoorsAndRelays.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GenericHelpers.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_TYPE(Game::PuzzleItemRotateBetweenPoints, "", Game::Names::kPuzzleItemRotateBetweenPointsClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Rotate Between Points");
    t.Method<&PuzzleItemRotateBetweenPoints::Start>("Start");
    t.Method<&PuzzleItemRotateBetweenPoints::CheckSolution>("CheckSolution",
                                                            qv::kMethodAttrPublic | qv::kMethodAttrVirtual);
    t.Method<&PuzzleItemRotateBetweenPoints::add_HitUpperLimit>("add_HitUpperLimit");
    t.Method<&PuzzleItemRotateBetweenPoints::remove_HitUpperLimit>("remove_HitUpperLimit");
    t.Method<&PuzzleItemRotateBetweenPoints::add_HitLowerLimit>("add_HitLowerLimit");
    t.Method<&PuzzleItemRotateBetweenPoints::remove_HitLowerLimit>("remove_HitLowerLimit");
    t.Method<&PuzzleItemRotateBetweenPoints::add_LeftUpperLimit>("add_LeftUpperLimit");
    t.Method<&PuzzleItemRotateBetweenPoints::remove_LeftUpperLimit>("remove_LeftUpperLimit");
    t.Method<&PuzzleItemRotateBetweenPoints::add_LeftLowerLimit>("add_LeftLowerLimit");
    t.Method<&PuzzleItemRotateBetweenPoints::remove_LeftLowerLimit>("remove_LeftLowerLimit");
}
QV_DEFINE_TYPE(Game::RotateSegmentChangedArgs, "", "RotateSegmentChangedArgs")
{
    t.Method<&RotateSegmentChangedArgs::get_OldSegment>("get_OldSegment");
    t.Method<&RotateSegmentChangedArgs::get_NewSegment>("get_NewSegment");
}
QV_DEFINE_DELEGATE(Game::RotateSegmentHandler, "", "RotateSegmentHandler")
QV_DEFINE_TYPE(Game::PuzzleItemRotateBetweenPointsWithSegments, "",
               Game::Names::kPuzzleItemRotateBetweenPointsWithSegmentsClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type,
           "Plinket/Puzzle Items/Puzzle Item Rotate Between Points With Segments");
    t.FieldAttr("currentSegment", &SaveableAttribute::s_Type);
    t.Method<&PuzzleItemRotateBetweenPointsWithSegments::Start>("Start");
    t.Method<&PuzzleItemRotateBetweenPointsWithSegments::GetSegment>("GetSegment");
    t.Method<&PuzzleItemRotateBetweenPointsWithSegments::get_CurrentSegment>("get_CurrentSegment");
    t.Method<&PuzzleItemRotateBetweenPointsWithSegments::SetSegment>("SetSegment");
    t.Method<&PuzzleItemRotateBetweenPointsWithSegments::OnRelayValue>("OnRelayValue", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemRotateBetweenPointsWithSegments::GetTravelFraction>("GetTravelFraction");
    t.Method<&PuzzleItemRotateBetweenPointsWithSegments::add_HitUpperLimit>("add_HitUpperLimit");
    t.Method<&PuzzleItemRotateBetweenPointsWithSegments::remove_HitUpperLimit>("remove_HitUpperLimit");
    t.Method<&PuzzleItemRotateBetweenPointsWithSegments::add_HitLowerLimit>("add_HitLowerLimit");
    t.Method<&PuzzleItemRotateBetweenPointsWithSegments::remove_HitLowerLimit>("remove_HitLowerLimit");
    t.Method<&PuzzleItemRotateBetweenPointsWithSegments::add_LeftUpperLimit>("add_LeftUpperLimit");
    t.Method<&PuzzleItemRotateBetweenPointsWithSegments::remove_LeftUpperLimit>("remove_LeftUpperLimit");
    t.Method<&PuzzleItemRotateBetweenPointsWithSegments::add_LeftLowerLimit>("add_LeftLowerLimit");
    t.Method<&PuzzleItemRotateBetweenPointsWithSegments::remove_LeftLowerLimit>("remove_LeftLowerLimit");
    t.Method<&PuzzleItemRotateBetweenPointsWithSegments::add_SegmentChanged>("add_SegmentChanged");
    t.Method<&PuzzleItemRotateBetweenPointsWithSegments::remove_SegmentChanged>("remove_SegmentChanged");
}

namespace Game
{
namespace
{
// Whether a total angle stands on a stop, as the steps test it.
bool OnStop(float stop, float total, float tolerance)
{
    // The bound itself is outside: with a stop at 90 and a tolerance of 2, a total of 88.5 is on
    // the stop and 88 is not. A NaN total is on no stop.
    return std::fabs(stop - total) < tolerance;
}
} // namespace

qv::Ref<RotateSegmentChangedArgs> RotateSegmentChangedArgs::Make(int32_t oldSegment, int32_t newSegment)
{
    qv::Ref<RotateSegmentChangedArgs> args = qv::New<RotateSegmentChangedArgs>();
    args->oldSegment = oldSegment;
    args->newSegment = newSegment;
    return args;
}

void PuzzleItemRotateBetweenPoints::Start()
{
    PuzzleItemRotate::Start();
    // An item that starts on a stop raises no arrival for it.
    if (lowerAngle == 0.0f)
        atLowerLimit = true;
    if (upperAngle == 0.0f)
        atUpperLimit = true;
}

float PuzzleItemRotateBetweenPoints::GetConstraintVelocity()
{
    // The lower stop is asked first and its answer wins when it is not 0; the upper stop is asked
    // only when the lower one has nothing to cancel.
    const float c = GetLowerStopVelocity(lowerAngle);
    return c == 0.0f ? GetUpperStopVelocity(upperAngle) : c;
}

void PuzzleItemRotateBetweenPoints::UpdateUntouched()
{
    Damp(damping);
}

void PuzzleItemRotateBetweenPoints::CheckSolution()
{
    // Written as a negated "less than" so that a NaN total returns here too instead of solving.
    if (!(std::fabs(upperAngle - GetTotalAngle()) < tolerance))
        return;
    // Nothing is lost by returning while held: with checkSolution set, FixedUpdate asks again on
    // each step, so the solve comes on a later step if the item is let go on the stop.
    if (waitForRelease && IsHeld())
        return;
    // No arrival is tracked here, so this is reached on each step spent on the stop, not just the
    // first.
    Solve();
    if (releaseOnSolve)
        ReleaseTouches();
}

void PuzzleItemRotateBetweenPoints::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    // The base has to load first, because the flags below are worked out from the restored total
    // angle.
    PuzzleItemRotate::LoadState(record, version);
    // The flags belong to the pose: left as they were, a dial restored on its upper stop would
    // arrive there again when a finger wakes it, and let that finger go before it could turn back.
    atUpperLimit = OnStop(upperAngle, GetTotalAngle(), tolerance);
    atLowerLimit = OnStop(lowerAngle, GetTotalAngle(), tolerance);
}

void PuzzleItemRotateBetweenPoints::FixedUpdate()
{
    // The total read below is the one after this step's turn. CheckSolution comes before the stop
    // events, so on arrival at the upper stop Solve is called ahead of HitUpperLimit.
    PuzzleItemRotate::FixedUpdate();
    if (checkSolution)
        CheckSolution();
    const float total = GetTotalAngle();
    // Both results are taken from one total before any event is raised, so a handler that turns
    // the item cannot change the lower test of the same step.
    const bool upper = OnStop(upperAngle, total, tolerance);
    const bool lower = OnStop(lowerAngle, total, tolerance);
    // Only a change raises an event. With a stop at 90 and a tolerance of 2, totals of 87, 89 and
    // 90 on successive steps raise HitUpperLimit once, at 89.
    if (upper != atUpperLimit)
    {
        // The release sits inside the handler test, so releaseOnLimit acts only when HitUpperLimit
        // has a handler. Without one an arrival falls through to the second test, which must check
        // !upper again so as not to report a departure.
        if (upper && !HitUpperLimit.IsNull())
        {
            RaiseEvent(HitUpperLimit, this);
            if (releaseOnLimit)
                ReleaseTouches();
        }
        else if (!upper)
            RaiseEvent(LeftUpperLimit, this);
        // Written after the event, so a handler called from RaiseEvent still reads the old value
        // from get_AtUpperLimit.
        atUpperLimit = upper;
    }
    if (lower != atLowerLimit)
    {
        if (lower && !HitLowerLimit.IsNull())
        {
            RaiseEvent(HitLowerLimit, this);
            if (releaseOnLimit)
                ReleaseTouches();
        }
        else if (!lower)
            RaiseEvent(LeftLowerLimit, this);
        atLowerLimit = lower;
    }
}

void PuzzleItemRotateBetweenPointsWithSegments::Start()
{
    PuzzleItemRotate::Start();
    if (lowerAngle == 0.0f)
        atLowerLimit = true;
    if (upperAngle == 0.0f)
        atUpperLimit = true;
    // Both are divisors of the segment rule.
    if (segmentCount <= 0)
    {
        FailSetUp("a segmentCount of 0 or less; the item is switched off,");
        return;
    }
    // A NaN stop passes the first test, as NaN differs from everything, and is caught by the
    // second because the difference is NaN as well.
    if (!(upperAngle != lowerAngle) || !std::isfinite(upperAngle - lowerAngle))
    {
        FailSetUp("equal (or non-finite) stops; the item is switched off,");
        return;
    }
    if (!qv::IsLive(get_gameObject()->GetComponent<MessageRelay>().get()))
        WarnOnce("no MessageRelay; the end of a SetSegment move goes unreported");
    // Stops at 0 and 90 with 5 segments give 18 degrees each. With a startSegment of 2 the item is
    // turned to 36 and angle becomes 36. The segment rules compare angle with plain multiples of
    // segmentAngle, so lowerAngle is not added to it.
    segmentAngle = (upperAngle - lowerAngle) / float(segmentCount);
    Turn(lowerAngle + float(startSegment) * segmentAngle);
    angle = float(startSegment) * segmentAngle;
    // Set directly, so that the first step finds the same segment and raises no SegmentChanged for
    // the starting one.
    currentSegment = startSegment;
}

float PuzzleItemRotateBetweenPointsWithSegments::GetConstraintVelocity()
{
    const float c = GetLowerStopVelocity(lowerAngle);
    return c == 0.0f ? GetUpperStopVelocity(upperAngle) : c;
}

void PuzzleItemRotateBetweenPointsWithSegments::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItemRotate::LoadState(record, version);
    // The flag must include solveAtUpper just as FixedUpdate does. With solveAtUpper off, a flag
    // of true here would make the next step raise LeftUpperLimit for an item that never left.
    atUpperLimit = OnStop(upperAngle, GetTotalAngle(), tolerance) && solveAtUpper;
    atLowerLimit = OnStop(lowerAngle, GetTotalAngle(), tolerance);
}

int32_t PuzzleItemRotateBetweenPointsWithSegments::GetSegment()
{
    // Keeps the division below from a zero divisor when the set-up was refused. The segment size
    // is worked out anew here, so the result does not depend on Start having filled segmentAngle.
    if (segmentCount <= 0 || upperAngle == lowerAngle)
        return 0;
    // A full turn counts as the start of the travel.
    const float a = angle >= 360.0f ? 0.0f : angle;
    // Picks the nearest segment point: with 18 degree segments an angle of 50 gives 2.78 and so 3.
    const int32_t i = TarvoEngine::Mathf::RoundToInt(a / ((upperAngle - lowerAngle) / float(segmentCount)));
    // The upper end is included, since the upper stop is a point of its own: 5 segments have
    // points 0 to 5. SetSegment accepts only 0 to 4.
    return std::clamp(i, 0, segmentCount);
}

void PuzzleItemRotateBetweenPointsWithSegments::ReportMoveEnded()
{
    qv::Ref<MessageRelay> relay = get_gameObject()->GetComponent<MessageRelay>();
    if (qv::IsLive(relay.get()))
        relay->End();
}

void PuzzleItemRotateBetweenPointsWithSegments::SetSegment(int32_t index)
{
    // A refused index still reports an end, so that whoever waits on the relay is not left
    // waiting. An accepted one reports later, from FixedUpdate.
    if (index < 0 || index >= segmentCount || get_SetUpFailed())
    {
        ReportMoveEnded();
        return;
    }
    // FixedUpdate carries the move, so a disabled item has to be switched on for it.
    if (!get_enabled())
        set_enabled(true);
    // On the same scale as angle, counted from the lower stop: index 3 of 5 over 0 to 90 gives 54.
    targetAngle = float(index) * (upperAngle - lowerAngle) / float(segmentCount);
    movingToSegment = true;
}

// Fractions are rounded, not refused: 2.4 asks for segment 2. The bound of 1e9 keeps the value
// within int32_t, and anything beyond it, infinite or NaN becomes -1, which SetSegment turns down.
void PuzzleItemRotateBetweenPointsWithSegments::OnRelayValue(float index)
{
    // A value that is no whole segment number (or not finite) ends the move at once, as any index
    // outside the segments does.
    SetSegment(std::isfinite(index) && std::fabs(index) < 1e9f ? TarvoEngine::Mathf::RoundToInt(index) : -1);
}

float PuzzleItemRotateBetweenPointsWithSegments::GetTravelFraction()
{
    // Measured from a total of 0, not from lowerAngle, and not clamped: a total of 45 with an
    // upper stop at 90 gives 0.5.
    return upperAngle == 0.0f ? 0.0f : GetTotalAngle() / upperAngle;
}

void PuzzleItemRotateBetweenPointsWithSegments::UpdateUntouched()
{
    // During a move the spring in FixedUpdate sets the velocity; snapping here would pull the item
    // to the nearest point instead of the target.
    if (movingToSegment)
        return;
    const float dt = TarvoEngine::Time::get_deltaTime();
    const int32_t i = GetSegment();
    const float e = TarvoEngine::Mathf::DeltaAngle(angle, float(i) * segmentAngle);
    velocity = TarvoEngine::Mathf::Sign(e) * snapSpeed;
    // Without this cap the item would swing back and forth across the point. At 360 degrees a
    // second and a dt of 0.02 a step covers 7.2; with 4 left the velocity becomes 200, which lands
    // on the point. A dt of 0 fails the test, so it is never the divisor.
    if (std::fabs(velocity) * dt > std::fabs(e))
        velocity = e / dt;
    if (i == solutionSegment && std::fabs(e) < 1.0f)
        Solve();
    else
        Unsolve();
}

void PuzzleItemRotateBetweenPointsWithSegments::FixedUpdate()
{
    const float dt = TarvoEngine::Time::get_deltaTime();
    if (movingToSegment)
    {
        WakeUp();
        // A damped spring, set before the base step so that the step runs with the new velocity.
        // The damping is half of critical, so the item can swing a little past a target.
        velocity -= std::sqrt(springStiffness) * velocity * dt;
        const float a = angle >= 360.0f ? 0.0f : angle;
        // A plain difference, not DeltaAngle, so the item goes back through its travel and not the
        // short way round through the stops.
        const float e = targetAngle - a;
        velocity += e * springStiffness * dt;
        // The move ends within 1 degree, not on the point; UpdateUntouched snaps the rest. The
        // flag is cleared before the report, so a SetSegment made in answer to it starts a new
        // move that stays set.
        if (std::fabs(e) <= 1.0f)
        {
            movingToSegment = false;
            ReportMoveEnded();
        }
    }
    PuzzleItemRotate::FixedUpdate();
    const float total = GetTotalAngle();
    // With solveAtUpper off the upper stop neither solves nor raises its two events.
    const bool upper = OnStop(upperAngle, total, tolerance) && solveAtUpper;
    if (upper)
    {
        Solve();
        if (releaseOnSolve)
            ReleaseTouches();
    }
    if (upper != atUpperLimit)
    {
        RaiseEvent(upper ? HitUpperLimit : LeftUpperLimit, this);
        atUpperLimit = upper;
    }
    const bool lower = OnStop(lowerAngle, total, tolerance);
    if (lower != atLowerLimit)
    {
        RaiseEvent(lower ? HitLowerLimit : LeftLowerLimit, this);
        atLowerLimit = lower;
    }
    const int32_t previous = currentSegment;
    currentSegment = GetSegment();
    if (currentSegment != previous)
    {
        // One step can cross several points but raises a single event: from 30 to 66 degrees with
        // 18 degree segments it reports 2 to 4. currentSegment already holds the new value when
        // handlers run.
        RaiseEvent(SegmentChanged, this, [&] { return RotateSegmentChangedArgs::Make(previous, currentSegment); });
        if (!segmentSounds.IsNull() && segmentSounds->get_Count() > 0)
            SoundPool::PlayClip(TarvoEngine::RandomElement(segmentSounds), nullptr, 1.0f);
    }
}
} // namespace Game
