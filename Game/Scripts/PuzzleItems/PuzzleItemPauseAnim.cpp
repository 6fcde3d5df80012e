/*
 * Lets the player brake a running animation by holding the item, and solves it when the animation
 * comes to rest at the start of its cycle. Update does the work while `state` is 2: it moves
 * `speed` between 0 and 1 depending on whether the receiver holds a touch, then passes it to the
 * animation and to the loop sound as volume and pitch. The touch handlers only move the object and
 * play clips. Start must run before the first touch, as it records the position a release returns
 * to.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemPauseAnim.h"

#include "Game/Camera/SmallComponents.h"
#include "Game/Camera/SoundPool.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_NESTED_TYPE(Game::PuzzleItemPauseAnimState, Game::PuzzleItemPauseAnim, "State") {}
QV_DEFINE_TYPE(Game::PuzzleItemPauseAnim, "", "PuzzleItemPauseAnim")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Pause Anim");
    t.Method<&PuzzleItemPauseAnim::Start>("Start");
    t.Method<&PuzzleItemPauseAnim::Update>("Update");
    t.Method<&PuzzleItemPauseAnim::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemPauseAnim::OnTouchRemoved>("OnTouchRemoved", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
void PlayPauseAnimClip(const qv::Ref<TarvoEngine::AudioClip>& clip)
{
    if (!clip.IsNull())
        SoundPool::PlayClip(clip, nullptr, 1.0f);
}
} // namespace

void PuzzleItemPauseAnim::Start()
{
    PuzzleItem::Start();
    restPosition = get_transform()->get_localPosition();
    touchReceiver = get_gameObject()->GetComponent<TouchReceiver>();
}

// Looked up afresh on each call; callers must handle null, which also covers a dead animation.
qv::Ref<TarvoEngine::AnimationState> PuzzleItemPauseAnim::DrivenState()
{
    if (!qv::IsLive(animation.get()))
        return nullptr;
    return GameUtil::FirstAnimationState(animation);
}

void PuzzleItemPauseAnim::OnTouchAdded(qv::Ref<TouchInfo>)
{
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    // The offset is added to the current position, so a second touch pushes the object in further.
    // A release sets restPosition outright and so undoes any number of presses.
    t->set_position(t->get_position() + (t->get_localRotation() * pressAxis) * pressDepth);
    PlayPauseAnimClip(pressClip);
}

void PuzzleItemPauseAnim::OnTouchRemoved(qv::Ref<TouchInfo>)
{
    // Outside state 2 the object stays where the press left it.
    if (state != 2)
        return;
    get_transform()->set_localPosition(restPosition);
    PlayPauseAnimClip(releaseClip);
}

void PuzzleItemPauseAnim::EnsureLoopSource()
{
    if (loopClip.IsNull())
        return;
    // The source is created once and reused on later activations. It starts silent, and Update
    // raises the volume along with the speed.
    if (!qv::IsLive(loopSource.get()))
    {
        loopSource = get_gameObject()->AddComponent<TarvoEngine::AudioSource>();
        loopSource->set_playOnAwake(false);
        loopSource->set_clip(loopClip);
        loopSource->set_loop(true);
        loopSource->set_volume(0.0f);
        loopSource->set_spatialBlend(1.0f);
    }
    loopSource->Play();
}

void PuzzleItemPauseAnim::OnStateChanged(int32_t newState)
{
    PuzzleItem::OnStateChanged(newState);
    if (newState == 2)
    {
        // A missing state is reported again once per activation, not every frame.
        m_MissingStateReported = false;
        EnsureLoopSource();
    }
    else if (qv::IsLive(loopSource.get()))
        loopSource->Stop();
}

// Rewinds to exactly 0, since the stop is detected slightly before or after the start. Update
// still writes the zero speed to the animation and the sound in the same frame.
void PuzzleItemPauseAnim::StopAtStart(const qv::Ref<TarvoEngine::AnimationState>& driven)
{
    speed = 0.0f;
    driven->set_time(0.0f);
    Solve();
}

void PuzzleItemPauseAnim::Update()
{
    if (state != 2)
        return;
    qv::Ref<TarvoEngine::AnimationState> driven = DrivenState();
    if (driven.IsNull())
    {
        if (!m_MissingStateReported)
        {
            qv::Ref<System::String> name =
                qv::IsLive(animation.get()) ? animation->get_gameObject()->get_name() : get_gameObject()->get_name();
            qv::Ref<System::String> message =
                System::String::Concat(System::String::FromUtf8(Names::kPauseAnimNoState), name);
            GameDebug::Assert(false, message);
            GameDebug::Warn(message, get_gameObject());
        }
        m_MissingStateReported = true;
        return;
    }
    const float dt = TarvoEngine::Time::get_deltaTime();
    // The speed's change this frame: all of it at once without a ramp.
    const float ramp = rampTime > 0.0f ? dt / rampTime : 1.0f;
    const bool held = qv::IsLive(touchReceiver.get()) && touchReceiver->get_TouchCount() > 0;
    if (!held)
    {
        if (TarvoEngine::Application::get_platform() == kUnsolvePlatform)
            Unsolve();
        // With rampTime 2 and frames of 0.02 s the ramp is 0.01, so full speed takes 100 frames
        // from rest. Any overshoot is clamped below.
        speed += ramp;
    }
    else if (speed > 0.0f)
    {
        // Reached only while the speed is above 0, so holding a stopped animation does not solve
        // again every frame. The first test asks whether the start was passed within about one
        // frame's advance: at length 2, time 4.01, dt 0.02 and speed 0.8, the remainder 0.01 is
        // below 0.016, so it stops.
        const float length = driven->get_length();
        // A state of length 0 has no cycle to wrap.
        if (length > 0.0f && std::fmod(driven->get_time(), length) < dt * speed)
            StopAtStart(driven);
        else
        {
            speed -= ramp;
            // The position within the cycle, from 0 to 1. With stopTolerance 0.1, running out of
            // speed at 0.95 solves; at 0.5 the animation just stands still, and the touch must be
            // released to get it moving again.
            const float n = std::fmod(driven->get_normalizedTime(), 1.0f);
            if (speed <= 0.0f && std::isfinite(n) && (n < stopTolerance || n > 1.0f - stopTolerance))
                StopAtStart(driven);
        }
    }
    speed = TarvoEngine::Mathf::Clamp01(speed);
    driven->set_speed(speed);
    if (qv::IsLive(loopSource.get()))
    {
        loopSource->set_volume(speed);
        loopSource->set_pitch(speed);
    }
}

qv::Ref<SavedState> PuzzleItemPauseAnim::CreateState()
{
    return qv::New<State>();
}

void PuzzleItemPauseAnim::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItem::SaveState(record);
    qv::Ref<State> s = qv::As<State>(record);
    qv::Ref<TarvoEngine::AnimationState> driven = DrivenState();
    // Without an animation state only the base's part of the record is filled.
    if (s.IsNull() || driven.IsNull())
        return;
    s->playing = animation->get_isPlaying();
    s->speed = speed;
    s->time = driven->get_time();
}

void PuzzleItemPauseAnim::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItem::LoadState(record, version);
    qv::Ref<State> s = qv::As<State>(record);
    qv::Ref<TarvoEngine::AnimationState> driven = DrivenState();
    if (s.IsNull() || driven.IsNull())
        return;
    if (s->playing)
    {
        // Played first, so that the saved speed and time are applied to the state after it has
        // been started.
        animation->Play(driven->get_name());
        EnsureLoopSource();
    }
    if (!std::isfinite(s->speed) || !std::isfinite(s->time))
        GameDebug::AssertAndWarn(Names::kPauseAnimBadRecord, get_gameObject());
    // Speed and time are checked separately: a bad speed keeps the current one, while a finite
    // time is still restored.
    if (std::isfinite(s->speed))
        speed = TarvoEngine::Mathf::Clamp01(s->speed);
    driven->set_speed(speed);
    if (std::isfinite(s->time))
        driven->set_time(s->time);
}
} // namespace Game
