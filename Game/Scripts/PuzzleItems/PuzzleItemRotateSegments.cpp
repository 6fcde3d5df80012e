/*
 * Divides a full turn into equal segments, pulls a released handle to a segment centre and reports
 * each change of segment. Start sets the handle to its first segment; after that the base step
 * moves it and FixedUpdate compares the new segment with the last one. Solving is judged in
 * UpdateUntouched, so a held handle keeps the solved state it had.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateSegments.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GenericHelpers.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::PuzzleItemRotateSegments, "", Game::Names::kPuzzleItemRotateSegmentsClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Rotate Segments");
    t.FieldAttr("snapToStartSegment", &SaveableAttribute::s_Type);
    t.FieldAttr("currentSegment", &SaveableAttribute::s_Type);
    t.Method<&PuzzleItemRotateSegments::Start>("Start");
    t.Method<&PuzzleItemRotateSegments::GetSegment>("GetSegment");
    t.Method<&PuzzleItemRotateSegments::IsAtSegmentCentre>("IsAtSegmentCentre");
    t.Method<&PuzzleItemRotateSegments::IsTouched>("IsTouched");
    t.Method<&PuzzleItemRotateSegments::IsMoving>("IsMoving");
    t.Method<&PuzzleItemRotateSegments::get_HasBeenTouched>("get_HasBeenTouched");
    t.Method<&PuzzleItemRotateSegments::set_SnapToStartSegment>("set_SnapToStartSegment");
    t.Method<&PuzzleItemRotateSegments::ReleaseTouches>("ReleaseTouches");
    t.Method<&PuzzleItemRotateSegments::add_SegmentChanged>("add_SegmentChanged");
    t.Method<&PuzzleItemRotateSegments::remove_SegmentChanged>("remove_SegmentChanged");
}

namespace Game
{
void PuzzleItemRotateSegments::Start()
{
    PuzzleItemRotate::Start();
    // The divisor of the segment rule.
    if (segmentCount <= 0)
    {
        FailSetUp("a segmentCount of 0 or less; the item is switched off,");
        return;
    }
    segmentAngle = 360.0f / float(segmentCount);
    Turn(float(startSegment) * segmentAngle);
    angle = float(startSegment) * segmentAngle + angleOffset;
    // Set directly, so taking up the start position raises no SegmentChanged.
    currentSegment = startSegment;
}

int32_t PuzzleItemRotateSegments::GetSegment()
{
    // FixedUpdate calls this too, so the divisor is guarded here as well as in Start.
    if (segmentCount <= 0)
        return 0;
    const float d = angle - angleOffset;
    const float a = 360.0f / float(segmentCount);
    // Rounds to the nearest segment. With 8 segments of 45 degrees, d = 100 leaves 10 and gives 2,
    // while d = 115 leaves 25, more than 22.5, and gives 3. At d = 350 the result is 8, which the
    // modulo turns back into 0.
    const int32_t i = int32_t(d / a) + (std::fmod(d, a) > a * 0.5f ? 1 : 0);
    return i % segmentCount;
}

bool PuzzleItemRotateSegments::IsAtSegmentCentre()
{
    return MathUtil::ApproxEqualDefault(TarvoEngine::Mathf::DeltaAngle(angle, float(GetSegment()) * segmentAngle),
                                        0.0f);
}

bool PuzzleItemRotateSegments::IsMoving() const
{
    return !MathUtil::ApproxEqualDefault(velocity, 0.0f);
}

bool PuzzleItemRotateSegments::CanTouch(TarvoEngine::Ray ray, int32_t queryKind)
{
    return acceptsTouches && PuzzleItemRotate::CanTouch(ray, queryKind);
}

void PuzzleItemRotateSegments::UpdateUntouched()
{
    // Returns before the solution check too, so an untouched item is neither solved nor unsolved
    // here.
    if (snapAfterFirstTouch && !hasBeenTouched)
        return;
    const float dt = TarvoEngine::Time::get_deltaTime();
    const int32_t target = snapToStartSegment ? startSegment : GetSegment();
    const float e = TarvoEngine::Mathf::DeltaAngle(angle, float(target) * segmentAngle);
    // The spring builds up speed from step to step; the plain snap runs at a constant speed.
    if (springSnap)
        velocity += TarvoEngine::Mathf::Sign(e) * springAcceleration * dt;
    else
        velocity = TarvoEngine::Mathf::Sign(e) * snapSpeed;
    // Cuts a step that would overshoot. With 0.5 degrees left, a speed of 60 and dt 0.02, the step
    // would be 1.2, so the velocity becomes 25 and covers exactly 0.5. A dt of 0 never gets to the
    // division.
    if (std::fabs(velocity) * dt > std::fabs(e))
        velocity = e / dt;
    CheckSegmentSolution(target, e);
}

void PuzzleItemRotateSegments::CheckSegmentSolution(int32_t target, float remaining)
{
    // The remaining angle was measured before this step's move. With snapToStartSegment on, the
    // target is always startSegment, so only a solutionSegment equal to it can solve.
    if (target == solutionSegment && std::fabs(remaining) < 1.0f)
        Solve();
    else
        Unsolve();
}

void PuzzleItemRotateSegments::FixedUpdate()
{
    PuzzleItemRotate::FixedUpdate();
    const int32_t previous = currentSegment;
    currentSegment = GetSegment();
    // Compared after the base step, so the event carries the segment just left and the one just
    // entered. Both touched and untouched motion can raise it.
    if (currentSegment != previous)
    {
        if (!segmentSounds.IsNull() && segmentSounds->get_Count() > 0)
            SoundPool::PlayClip(TarvoEngine::RandomElement(segmentSounds), nullptr, 1.0f);
        RaiseEvent(SegmentChanged, this, [&] { return RotateSegmentChangedArgs::Make(previous, currentSegment); });
    }
    // Latched and not cleared here: one hold is enough to let snapAfterFirstTouch items snap from
    // then on.
    if (IsHeld())
        hasBeenTouched = true;
}
} // namespace Game
