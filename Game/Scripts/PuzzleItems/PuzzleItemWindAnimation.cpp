/*
 * Turns the angle kept by PuzzleItemRotate into a clip time or a position on each fixed step. The
 * base step runs first, then the solve test, then the pose, so the last two use the angle that
 * step left behind. The file-local helpers do the clip work for both wind-up items and treat a
 * missing animation or clip name as nothing to do. Each Start rejects a target that can't be
 * divided by, and the later share calculations rely on that. Sleeping, waking and loading only
 * change whether a clip is playing and which pose it shows.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemWindAnimation.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>
#include <string>

QV_DEFINE_TYPE(Game::PuzzleItemWindAnimationState, "", Game::Names::kPuzzleItemWindAnimationStateRecord) {}
QV_DEFINE_TYPE(Game::PuzzleItemWindAnimation, "", Game::Names::kPuzzleItemWindAnimationClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item WindAnimation");
    t.Method<&PuzzleItemWindAnimation::Start>("Start");
    t.Method<&PuzzleItemWindAnimation::OnWindAnimationDone>(Game::Names::kWindAnimationDoneMessage);
}
QV_DEFINE_TYPE(Game::PuzzleItemWindMultipleAnimations, "", Game::Names::kPuzzleItemWindMultipleAnimationsClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Wind Multiple Animations");
    t.Method<&PuzzleItemWindMultipleAnimations::Start>("Start");
}
QV_DEFINE_TYPE_FULL(Game::PuzzleItemWindMultipleAnimationsEntry, "", "Entry",
                    &Game::PuzzleItemWindMultipleAnimations::s_Type, 0u,
                    qv::kTypeAttrNestedPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
}
QV_DEFINE_TYPE(Game::PuzzleItemUnscrew, "", Game::Names::kPuzzleItemUnscrewClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Unscrew");
    t.Method<&PuzzleItemUnscrew::Start>("Start");
}

namespace Game
{
namespace
{
using TarvoEngine::Animation;
using TarvoEngine::AnimationState;

// The target is a divisor in SetPose and in PuzzleItemUnscrew::FixedUpdate, so 0, infinity and NaN
// are refused. Negative targets are valid, and unscrewing uses one by default.
bool IsBadTarget(float target)
{
    return target == 0.0f || !std::isfinite(target);
}

// Returns null without a live animation or a clip name, so callers test the result before using
// either.
qv::Ref<AnimationState> ClipState(const qv::Ref<Animation>& animation, const qv::Ref<System::String>& clip)
{
    if (!qv::IsLive(animation.get()) || clip.IsNull())
        return {};
    return animation->get_Item(clip);
}

// The clip at the angle's share of targetAngle (not clamped: the stops keep the angle in range).
void SetPose(const qv::Ref<AnimationState>& state, float total, float target)
{
    // With a target of 720, an angle of 180 puts a 2 second clip at 0.5 seconds. A negative target
    // works as well, since -180 / -720 gives the same quarter.
    if (!state.IsNull())
        state->set_time(total / target * state->get_length());
}

void StopIfPlaying(const qv::Ref<Animation>& animation, const qv::Ref<System::String>& clip)
{
    // The state is looked up first because it also proves the animation live before IsPlaying is
    // called on it.
    if (!ClipState(animation, clip).IsNull() && animation->IsPlaying(clip))
        animation->Stop(clip);
}

// Shown at the pose without running by itself; `stop` leaves the pose and stops the clip.
void ShowPose(const qv::Ref<Animation>& animation, const qv::Ref<System::String>& clip, float total, float target,
              bool stop)
{
    qv::Ref<AnimationState> state = ClipState(animation, clip);
    if (state.IsNull())
        return;
    if (!animation->IsPlaying(clip))
    {
        // Speed 0 comes before Play, so the clip's time changes only through SetPose and not with
        // the clock.
        state->set_speed(0.0f);
        animation->Play(clip);
    }
    SetPose(state, total, target);
    // Sampling applies the pose right away and has to come before Stop, or the clip would be
    // stopped before its new time was shown.
    animation->Sample();
    if (stop)
        animation->Stop(clip);
}

// The lower stop (the angle itself with a ratchet) first, then the far one.
float WindStops(PuzzleItemRotate& item, bool ratchet, float target)
{
    // A result of 0 means the lower stop isn't acting, and only then is the far one asked. At 300
    // of 720, a ratchet leaves the range 300 to 720, and without it the range is 0 to 720. The
    // ratchet's stop is read afresh on each call, so it moves up with the angle.
    const float c = item.GetLowerStopVelocity(ratchet ? item.GetTotalAngle() : 0.0f);
    return c == 0.0f ? item.GetUpperStopVelocity(target) : c;
}
} // namespace

void PuzzleItemWindAnimation::Start()
{
    PuzzleItemRotate::Start();
    if (IsBadTarget(targetAngle))
        FailSetUp(Names::kWindBadTarget);
}

void PuzzleItemWindAnimation::FixedUpdate()
{
    PuzzleItemRotate::FixedUpdate();
    // The comparison is strict: with 720 and a tolerance of 2, an angle of 718.5 solves and
    // exactly 718 does not.
    if (std::fabs(targetAngle - GetTotalAngle()) < tolerance)
        Solve();
    SetPose(ClipState(animation, clipName), GetTotalAngle(), targetAngle);
}

float PuzzleItemWindAnimation::GetConstraintVelocity()
{
    return WindStops(*this, ratchet, targetAngle);
}

void PuzzleItemWindAnimation::UpdateUntouched()
{
    Damp(damping);
}

void PuzzleItemWindAnimation::OnSleep()
{
    StopIfPlaying(animation, clipName);
}

void PuzzleItemWindAnimation::OnWake()
{
    // A clip already playing is left alone, as the next FixedUpdate sets its time anyway.
    if (!ClipState(animation, clipName).IsNull() && !animation->IsPlaying(clipName))
        ShowPose(animation, clipName, GetTotalAngle(), targetAngle, false);
}

qv::Ref<SavedState> PuzzleItemWindAnimation::CreateState()
{
    // SaveState and LoadState look for this type; with any other record they handle the base part
    // and skip animationDone.
    return qv::New<State>();
}

void PuzzleItemWindAnimation::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItemRotate::SaveState(record);
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
        s->animationDone = animationDone;
}

void PuzzleItemWindAnimation::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItemRotate::LoadState(record, version);
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
        animationDone = s->animationDone;
    // animationDone has just been restored from the record, so the test uses the saved value. The
    // set-up test keeps a bad target out of the division. The clip is stopped after posing, and
    // OnWake starts it again.
    if (!animationDone && !get_SetUpFailed())
        ShowPose(animation, clipName, GetTotalAngle(), targetAngle, true);
}

// Passes on only entries whose clip state was found, so callbacks may use the animation without
// testing it. An unset array gives no calls.
template <class F> void PuzzleItemWindMultipleAnimations::ForEachClip(F&& f)
{
    for (int32_t i = 0; !clips.IsNull() && i < clips->Length(); ++i)
    {
        qv::Ref<Entry> e = clips->Data()[i];
        if (!e.IsNull() && !ClipState(e->animation, e->clipName).IsNull())
            f(e->animation, e->clipName);
    }
}

void PuzzleItemWindMultipleAnimations::Start()
{
    PuzzleItemRotate::Start();
    if (IsBadTarget(targetAngle))
    {
        FailSetUp(Names::kWindBadTarget);
        return;
    }
    // The other methods skip unusable entries silently, so this is where they get reported, by an
    // index counted from 0. One bad entry doesn't switch the item off.
    for (int32_t i = 0; !clips.IsNull() && i < clips->Length(); ++i)
    {
        qv::Ref<Entry> e = clips->Data()[i];
        if (e.IsNull() || ClipState(e->animation, e->clipName).IsNull())
            GameDebug::AssertAndWarnWithContext(
                Describe((std::string(Names::kWindNoClip) + " (entry " + std::to_string(i) + ")").c_str()),
                get_gameObject());
    }
}

void PuzzleItemWindMultipleAnimations::FixedUpdate()
{
    PuzzleItemRotate::FixedUpdate();
    // Read once, so the solve test and every clip use the same angle.
    const float total = GetTotalAngle();
    if (std::fabs(targetAngle - total) < tolerance)
        Solve();
    ForEachClip([&](const qv::Ref<Animation>& a, const qv::Ref<System::String>& c)
                { SetPose(ClipState(a, c), total, targetAngle); });
}

float PuzzleItemWindMultipleAnimations::GetConstraintVelocity()
{
    return WindStops(*this, ratchet, targetAngle);
}

void PuzzleItemWindMultipleAnimations::UpdateUntouched()
{
    Damp(damping);
}

void PuzzleItemWindMultipleAnimations::OnSleep()
{
    ForEachClip([](const qv::Ref<Animation>& a, const qv::Ref<System::String>& c) { StopIfPlaying(a, c); });
}

void PuzzleItemWindMultipleAnimations::OnWake()
{
    const float total = GetTotalAngle();
    ForEachClip(
        [&](const qv::Ref<Animation>& a, const qv::Ref<System::String>& c)
        {
            if (!a->IsPlaying(c))
                ShowPose(a, c, total, targetAngle, false);
        });
}

void PuzzleItemWindMultipleAnimations::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItemRotate::LoadState(record, version);
    // With a failed set-up, targetAngle can't serve as a divisor, so no pose is restored.
    if (get_SetUpFailed())
        return;
    const float total = GetTotalAngle();
    ForEachClip([&](const qv::Ref<Animation>& a, const qv::Ref<System::String>& c)
                { ShowPose(a, c, total, targetAngle, true); });
}

void PuzzleItemUnscrew::Start()
{
    PuzzleItemRotate::Start();
    // With length 1, moveDistance is the true travel: an axis of (0, 2, 0) would otherwise double
    // it.
    moveAxis = TarvoEngine::Vector3::Normalize(moveAxis);
    startLocalPosition = OwnTransform()->get_localPosition();
    if (IsBadTarget(targetAngle))
        FailSetUp(Names::kWindBadTarget);
}

void PuzzleItemUnscrew::FixedUpdate()
{
    PuzzleItemRotate::FixedUpdate();
    const float total = GetTotalAngle();
    if (std::fabs(targetAngle - total) < tolerance)
        Solve();
    // Absolute values let the negative default work: at -180 of -720 the share is 0.25, so a
    // moveDistance of 0.4 gives 0.1. The clamp stops an overshoot of the target from moving the
    // item past its full travel.
    const float share = std::clamp(std::fabs(total) / std::fabs(targetAngle), 0.0f, 1.0f);
    // Computed from the start position on each step instead of added to the current one, so
    // rounding errors don't build up and turning back retraces the path.
    OwnTransform()->set_localPosition(startLocalPosition + moveAxis * (share * moveDistance));
}

float PuzzleItemUnscrew::GetConstraintVelocity()
{
    // The stops are swapped compared with WindStops, because the target is negative here: the
    // angle runs from -720 up to 0, which makes the target the lower end.
    const float c = GetLowerStopVelocity(targetAngle);
    return c == 0.0f ? GetUpperStopVelocity(0.0f) : c;
}

void PuzzleItemUnscrew::UpdateUntouched()
{
    // The wind-up items coast and slow through Damp, whereas here the speed is dropped at once, so
    // the screw stays where the finger left it.
    velocity = 0.0f;
}
} // namespace Game
