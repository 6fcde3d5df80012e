/*
 * Converts the turning of one dial into angle for the wheel being set. Each fixed step feeds that
 * wheel first, then looks for a segment move, which may set the direction or pass the turn to
 * another wheel, and last judges the combination. currentWheel and lastDirection carry the
 * sequence between steps, and lifting the finger clears both.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemSafeLock.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Core/GameNames.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GenericHelpers.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>
#include <cstdlib>

QV_DEFINE_TYPE(Game::PuzzleItemSafeLock, "", Game::Names::kPuzzleItemSafeLockClass)
{
    t.Method<&PuzzleItemSafeLock::Start>("Start");
    t.Method<&PuzzleItemSafeLock::ResetSequence>("ResetSequence");
    t.Method<&PuzzleItemSafeLock::CheckCombination>("CheckCombination");
}

namespace Game
{
void PuzzleItemSafeLock::Start()
{
    PuzzleItemRotate::Start();
    // The half-segment width divides by the count.
    if (segmentCount < 1 || !std::isfinite(gearRatio))
        FailSetUp(Names::kSafeLockBadSegments);
}

void PuzzleItemSafeLock::FixedUpdate()
{
    PuzzleItemRotate::FixedUpdate();
    const bool held = IsHeld();
    qv::Ref<NotchedRotator> setting;
    if (held && currentWheel < WheelCount())
        setting = wheels->get_Item(currentWheel);
    if (qv::IsLive(setting.get()))
    {
        const float a = velocity * gearRatio * TarvoEngine::Time::get_deltaTime();
        // lastDirection 0 matches neither sign, so no wheel turns until a first segment move has
        // set it.
        if ((a >= 0.0f ? 1 : -1) == lastDirection)
            setting->AddAngle(a);
    }
    float t = GetTotalAngle() * gearRatio;
    // Folds the total into one turn, also from below zero: -30 becomes 330.
    t -= 360.0f * std::floor(t / 360.0f);
    const int32_t h = int32_t(t / (360.0f / float(2 * segmentCount)));
    // Two half segments must be crossed, so trembling on a border does not count as a move. With 8
    // segments a half is 22.5 degrees: from half 0 the move to segment 1 comes at 45.
    if (std::abs(h - lastHalfSegment) >= 2)
    {
        OnSegmentMoved(lastHalfSegment / 2, h / 2);
        lastHalfSegment = h;
    }
    // The wheel chosen above stays free of snapping even if a reversal has just moved currentWheel
    // on; the new one is freed in the next step.
    ForEachWheel([&](int32_t, const qv::Ref<NotchedRotator>& w) { w->snapping = w.get() != setting.get(); });
    CheckCombination();
}

void PuzzleItemSafeLock::OnSegmentMoved(int32_t oldSegment, int32_t newSegment)
{
    if (!tickClips.IsNull() && tickClips->get_Count() > 0)
        SoundPool::PlayClip(TarvoEngine::RandomElement(tickClips), nullptr, 1.0f);
    int32_t d = newSegment - oldSegment;
    // With 8 segments, 0 to 7 gives 7, which is over 4 and becomes -1: one segment backwards.
    if (d > segmentCount / 2)
        d -= segmentCount;
    if (d < -(segmentCount / 2))
        d += segmentCount;
    const int32_t direction = d < 0 ? -1 : 1;
    if (lastDirection != 0 && direction != lastDirection)
    {
        if (!reverseClip.IsNull())
            SoundPool::PlayClip(reverseClip, nullptr, 1.0f);
        currentWheel += 1;
        if (currentWheel >= WheelCount())
            ResetSequence();
    }
    // Set after ResetSequence has cleared it, so the reversal that returns to wheel 0 already
    // gives that wheel its direction.
    lastDirection = direction;
}

void PuzzleItemSafeLock::ResetSequence()
{
    // The wheels keep their angles here; CheckCombination judges them afterwards.
    currentWheel = 0;
    lastDirection = 0;
    ForEachWheel([](int32_t, const qv::Ref<NotchedRotator>& w) { w->snapping = true; });
}

void PuzzleItemSafeLock::CheckCombination()
{
    if (IsHeld())
    {
        ForEachWheel([](int32_t, const qv::Ref<NotchedRotator>& w) { w->returning = false; });
        failPlayed = false;
        return;
    }
    bool allRight = true;
    ForEachWheel([&](int32_t, const qv::Ref<NotchedRotator>& w) { allRight = allRight && w->IsAtTarget(); });
    if (allRight)
    {
        Solve();
        return;
    }
    ForEachWheel([](int32_t, const qv::Ref<NotchedRotator>& w) { w->returning = true; });
    if (!failClip.IsNull() && !failPlayed)
        SoundPool::PlayClip(failClip, nullptr, 1.0f);
    failPlayed = true;
}

void PuzzleItemSafeLock::OnTouchRemoved(qv::Ref<TouchInfo> touch)
{
    PuzzleItemRotate::OnTouchRemoved(touch);
    velocity = 0.0f;
    ResetSequence();
}
} // namespace Game
