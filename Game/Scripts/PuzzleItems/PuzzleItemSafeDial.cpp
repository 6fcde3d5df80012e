/*
 * Turns a dial's angle into progress through an ordered list of steps. Each fixed step lets the
 * base class move the dial, clicks if a tick mark was passed, and asks FindStepAtAngle where the
 * dial stands. The answer is weighed against progress, which counts the steps reached and so is
 * also the index of the next one. Saving keeps that count, and loading replays the animations that
 * belong to it.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemSafeDial.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/GenericHelpers.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>
#include <string>

QV_DEFINE_TYPE(Game::PuzzleItemSafeDial, "", Game::Names::kPuzzleItemSafeDialClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Safe Dial");
    t.Method<&PuzzleItemSafeDial::Start>("Start");
    t.Method<&PuzzleItemSafeDial::FindStepAtAngle>("FindStepAtAngle");
    t.Method<&PuzzleItemSafeDial::PlayStepAnimation>("PlayStepAnimation");
}
QV_DEFINE_TYPE_FULL(Game::PuzzleItemSafeDialStep, "", "Step", &Game::PuzzleItemSafeDial::s_Type, 0u,
                    qv::kTypeAttrNestedPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
}
QV_DEFINE_NESTED_TYPE(Game::PuzzleItemSafeDialState, Game::PuzzleItemSafeDial, "State") {}

namespace Game
{
void PuzzleItemSafeDial::Start()
{
    PuzzleItemRotate::Start();
    // These checks only warn. A step without an animation still counts in the sequence, but a null
    // one is passed over by FindStepAtAngle, so progress cannot go beyond its index.
    for (int32_t i = 0; i < StepCount(); ++i)
    {
        qv::Ref<Step> step = steps->get_Item(i);
        if (!qv::IsLive(step.get()) || !qv::IsLive(step->animation.get()))
            GameDebug::AssertAndWarnWithContext(
                Describe((std::string(Names::kSafeDialNoAnimation) + " (step " + std::to_string(i) + ")").c_str()),
                get_gameObject());
    }
}

void PuzzleItemSafeDial::UpdateUntouched()
{
    velocity = 0.0f;
}

int32_t PuzzleItemSafeDial::FindStepAtAngle()
{
    for (int32_t i = 0; i < StepCount(); ++i)
    {
        qv::Ref<Step> step = steps->get_Item(i);
        // DeltaAngle wraps at the full turn: 356 against a step at 5 is 9 apart, which is within a
        // tolerance of 10, while 355 is exactly 10 apart and misses. Where two steps overlap, the
        // lower index wins.
        if (!step.IsNull() && std::fabs(TarvoEngine::Mathf::DeltaAngle(angle, step->angle)) < angleTolerance)
            return i;
    }
    return -1;
}

void PuzzleItemSafeDial::PlayStepAnimation(int32_t index, bool forward)
{
    if (index < 0 || index >= StepCount())
        return;
    qv::Ref<Step> step = steps->get_Item(index);
    if (step.IsNull() || !qv::IsLive(step->animation.get()))
        return;
    qv::Ref<TarvoEngine::Animation> animation = step->animation;
    const int32_t count = animation->GetStateCount();
    for (int32_t k = 0; k < count; ++k)
    {
        qv::Ref<TarvoEngine::AnimationState> s = animation->GetStateAtIndex(k);
        if (s.IsNull())
            continue;
        // Backward play has to begin at the end of the clip, since at speed -1 from time 0 there
        // would be nothing left to play.
        s->set_time(forward ? 0.0f : s->get_length());
        s->set_speed(forward ? 1.0f : -1.0f);
    }
    animation->Play();
}

void PuzzleItemSafeDial::FixedUpdate()
{
    const float before = angle;
    PuzzleItemRotate::FixedUpdate();
    // Compares whole multiples of the spacing before and after the move: 14 to 16 goes from 0 to 1
    // and clicks, 16 to 29 stays at 1 and is silent.
    if (!tickClips.IsNull() && tickClips->get_Count() > 0 &&
        int32_t(before / kTickSpacing) != int32_t(angle / kTickSpacing))
        SoundPool::PlayClip(TarvoEngine::RandomElement(tickClips), nullptr, 1.0f);
    const int32_t i = FindStepAtAngle();
    // Between steps, or still resting on the step reached last.
    if (i < 0 || i + 1 == progress)
        return;
    if (i == progress)
    {
        progress = i + 1;
        PlayStepAnimation(i, true);
        if (!stepClip.IsNull())
            SoundPool::PlayClip(stepClip, nullptr, 1.0f);
        // Once progress equals StepCount(), no index can equal or exceed it, so neither branch
        // runs again.
        if (progress == StepCount())
        {
            Solve();
            ReleaseTouches();
        }
    }
    else if (progress > 0 && progress < i)
    {
        // With progress 1, landing on step 2 undoes step 0. Going back over a reached step changes
        // nothing, and progress 0 has nothing to undo, so resting here does not repeat the reset.
        for (int32_t k = 0; k < progress; ++k)
            PlayStepAnimation(k, false);
        if (!resetClip.IsNull())
            SoundPool::PlayClip(resetClip, nullptr, 1.0f);
        progress = 0;
    }
}

qv::Ref<SavedState> PuzzleItemSafeDial::CreateState()
{
    return qv::New<State>();
}

void PuzzleItemSafeDial::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItemRotate::SaveState(record);
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
        s->progress = progress;
}

void PuzzleItemSafeDial::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItemRotate::LoadState(record, version);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    // A hostile record must not index past the steps.
    progress = std::clamp(s->progress, 0, StepCount());
    if (progress != s->progress)
        GameDebug::AssertAndWarnWithContext(Describe(Names::kSafeDialBadProgress), get_gameObject());
    for (int32_t k = 0; k < progress; ++k)
        PlayStepAnimation(k, true);
}
} // namespace Game
