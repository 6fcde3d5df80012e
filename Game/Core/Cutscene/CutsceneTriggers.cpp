/*
 * Starts cutscenes from a timer, from trigger volumes or from a key pressed inside one. Each path
 * looks the cutscene up by name at the moment it fires and does nothing when no live one is found.
 * In TriggerCutscene, Update records key presses and the trigger callbacks consume them, while the
 * continuous trigger reverses on exit and picks up the reached position on the next entry.
 */
#include "Game/Core/Cutscene/CutsceneTriggers.h"

#include "Game/Core/Cutscene/CutsceneActions.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Input.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>

QV_DEFINE_TYPE(Game::PlayOnStart, "", "PlayOnStart")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Cutscene/Triggers/Play On Start");
}
QV_DEFINE_TYPE(Game::TriggerCutscene, "", "TriggerCutscene")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Cutscene/Triggers/Trigger Cutscene");
    t.Method<&TriggerCutscene::TryTrigger>("TryTrigger");
}
QV_DEFINE_TYPE(Game::TriggerCutsceneContinuous, "", "TriggerCutsceneContinuous")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Cutscene/Triggers/Trigger Cutscene Continuous");
    t.Method<&TriggerCutsceneContinuous::PlayForward>("PlayForward");
}

namespace Game
{
using TarvoEngine::Time;

void PlayOnStart::Update()
{
    if (playCount != 0 || !(Time::get_time() >= delay))
        return;
    cutscene = Cutscene::Find(cutsceneName);
    // The count stays 0 here, so the lookup repeats every frame until the cutscene exists.
    if (!qv::IsLive(cutscene.get()))
        return;
    cutscene->Play();
    ++playCount;
}

bool TriggerCutscene::HasKey() const
{
    return !System::String::IsNullOrEmpty(key) && !keyUnknown;
}

void TriggerCutscene::Start()
{
    if (System::String::IsNullOrEmpty(key))
        return;
    // Probes the key once, so that an unknown name sets a flag here instead of raising in every
    // Update.
    qv::Ref<System::Exception> raised = qv::Catch([&] { TarvoEngine::Input::GetKeyDown(key); });
    if (raised.IsNull())
        return;
    keyUnknown = true;
    GameDebug::Warn(System::String::Concat(System::String::FromUtf8(Names::kCutsceneUnknownKey), key), this);
}

void TriggerCutscene::Update()
{
    // GetKeyDown holds for a single frame, which a physics callback could miss, so the press is
    // kept until OnTriggerStay takes it.
    if (HasKey() && TarvoEngine::Input::GetKeyDown(key))
        keyPressed = true;
}

void TriggerCutscene::OnTriggerEnter(qv::Ref<TarvoEngine::Collider> other)
{
    // A press made before entering must not count.
    keyPressed = false;
    if (System::String::IsNullOrEmpty(key))
        TryTrigger(other);
}

void TriggerCutscene::OnTriggerStay(qv::Ref<TarvoEngine::Collider> other)
{
    if (System::String::IsNullOrEmpty(key))
        return;
    if (keyPressed)
        TryTrigger(other);
    keyPressed = false;
}

void TriggerCutscene::TryTrigger(qv::Ref<TarvoEngine::Collider> other)
{
    if (once && playCount > 0)
        return;
    cutscene = Cutscene::Find(cutsceneName);
    // An onlyFor that is not live filters nobody. A refused collider or a failed lookup leaves
    // playCount alone, so neither uses up `once`.
    if (qv::IsLive(onlyFor.get()) && (!qv::IsLive(other.get()) || other->get_gameObject().get() != onlyFor.get()))
        return;
    if (!qv::IsLive(cutscene.get()))
        return;
    cutscene->Play();
    ++playCount;
}

void TriggerCutsceneContinuous::OnTriggerEnter(qv::Ref<TarvoEngine::Collider>)
{
    PlayForward();
}

void TriggerCutsceneContinuous::OnTriggerExit(qv::Ref<TarvoEngine::Collider>)
{
    cutscene = Cutscene::Find(cutsceneName);
    if (qv::IsLive(cutscene.get()))
        cutscene->PlayReverse();
}

void TriggerCutsceneContinuous::PlayForward()
{
    cutscene = Cutscene::Find(cutsceneName);
    if (!qv::IsLive(cutscene.get()))
        return;
    const bool wasPlaying = cutscene->IsPlaying();
    const float duration = cutscene->GetDuration();
    // Time spent in the reverse run, taken before Stop and Play can change startTime. With
    // duration 10, a reverse run begun 12 seconds ago clamps to 10, which resumes at position 0.
    const float e = std::max(0.0f, std::min(Time::get_timeSinceLevelLoad() - cutscene->startTime, duration));
    if (wasPlaying)
        cutscene->Stop();
    cutscene->Play();
    if (!wasPlaying)
        return;
    const float p = duration - e;
    // With duration 10 and 3 seconds of reverse, p is 7: the start moves 7 seconds back, a cue at
    // 5 is marked as fired, and one at exactly 7 can still fire.
    cutscene->startTime -= p;
    qv::Ref<CutsceneCueArray> cues = cutscene->cues;
    for (int32_t i = 0; !cues.IsNull() && i < cues->get_Length(); ++i)
        if (qv::Ref<CutsceneCue> cue = cues->Data()[i]; !cue.IsNull() && cue->time < p)
            cutscene->MarkFired(cue);
}
} // namespace Game
