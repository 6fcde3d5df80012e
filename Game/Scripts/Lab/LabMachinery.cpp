#include "Game/Scripts/Lab/LabMachinery.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Objects/GameDebug.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>

QV_DEFINE_TYPE(Game::LabRotor, "", "LabRotor")
{
    t.Method<&LabRotor::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&LabRotor::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&LabRotor::IsAtTopSpeed>("IsAtTopSpeed");
}
QV_DEFINE_TYPE(Game::LabRotorSequenceState, "", "LabRotorSequenceState") {}
QV_DEFINE_NESTED_DELEGATE(Game::LabRotorSequence::Handler, "", "Handler", Game::LabRotorSequence)
QV_DEFINE_TYPE(Game::LabRotorSequence, "", "LabRotorSequence")
{
    t.Method<&LabRotorSequence::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&LabRotorSequence::Advance>("Advance");
    t.Method<&LabRotorSequence::ResetSequence>("ResetSequence");
    t.Method<&LabRotorSequence::add_Completed>("add_Completed");
    t.Method<&LabRotorSequence::remove_Completed>("remove_Completed");
}
QV_DEFINE_NESTED_TYPE(Game::LabCog, Game::LabCogTrain, "Cog") {}
QV_DEFINE_TYPE(Game::LabCogTrain, "", "LabCogTrain")
{
    t.Method<&LabCogTrain::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&LabCogTrain::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&LabCogTrain::Run>("Run");
}
QV_DEFINE_TYPE(Game::LabCurveFlash, "", "LabCurveFlash")
{
    t.Method<&LabCurveFlash::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&LabCurveFlash::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&LabCurveFlash::NextPattern>("NextPattern");
    t.Method<&LabCurveFlash::StopFlashes>("StopFlashes");
}

namespace Game
{
namespace
{
qv::Ref<System::String> Named(qv::Ref<System::String> text, const qv::Ref<TarvoEngine::GameObject>& on)
{
    return System::String::Concat(text, on->get_name());
}
} // namespace

void LabRotor::Start()
{
    speed = 0.0f;
    set_enabled(false);
}

void LabRotor::Update()
{
    const float dt = TarvoEngine::Time::get_deltaTime();
    speed = std::min(speed + acceleration * dt, topSpeed);
    get_transform()->Rotate(axis, multiplier * speed * dt, TarvoEngine::Space::Self);
}

bool LabRotor::IsAtTopSpeed() const
{
    return TarvoEngine::Mathf::Approximately(speed, topSpeed);
}

void LabRotorSequence::Start()
{
    audio = get_gameObject()->AddComponent<TarvoEngine::AudioSource>();
    audio->set_playOnAwake(false);
    audio->set_loop(true);
}

void LabRotorSequence::Advance()
{
    const bool more = count < parts->get_Count();
    GameDebug::Assert(more, Named(GraphRuntimeLiterals::LabRotorsDone(), get_gameObject()));
    if (!more)
        return;
    if (qv::Ref<LabRotor> rotor = parts->get_Item(count); qv::IsLive(rotor.get()))
        rotor->set_enabled(true);
    if (count < stepClips->get_Count())
        SoundPool::PlayClip(stepClips->get_Item(count), nullptr, 1.0f);
    if (count < loopClips->get_Count() && qv::IsLive(audio.get()))
    {
        audio->set_clip(loopClips->get_Item(count));
        audio->Play();
    }
    count += 1;
    if (count == parts->get_Count())
        RaiseEvent(Completed, this);
}

void LabRotorSequence::ResetSequence()
{
    count = 0;
    if (qv::IsLive(audio.get()) && audio->get_isPlaying())
        audio->Stop();
}

qv::Ref<SavedState> LabRotorSequence::CreateState()
{
    return qv::New<State>();
}

void LabRotorSequence::SaveState(qv::Ref<SavedState> record)
{
    if (qv::Ref<State> s = qv::As<State>(record))
        s->count = count;
}

void LabRotorSequence::LoadState(qv::Ref<SavedState> record, int32_t)
{
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    const int32_t parts_ = parts->get_Count();
    const bool inside = s->count >= 0 && s->count <= parts_;
    if (!inside)
    {
        qv::Ref<System::String> message = Named(GraphRuntimeLiterals::LabRotorCountOutside(), get_gameObject());
        GameDebug::Assert(false, message);
        GameDebug::Warn(message, get_gameObject());
    }
    count = std::clamp(s->count, 0, parts_);
}

void LabCogTrain::Start()
{
    set_enabled(false);
}

void LabCogTrain::Run(bool forward)
{
    direction = forward ? 1.0f : -1.0f;
    remaining = duration;
    set_enabled(true);
}

void LabCogTrain::Update()
{
    const float dt = TarvoEngine::Time::get_deltaTime();
    remaining -= dt;
    if (remaining < 0.0f)
    {
        speed = 0.0f;
        set_enabled(false);
        return;
    }
    if (remaining < rampTime)
        speed = TarvoEngine::Mathf::Lerp(0.0f, maxSpeed, remaining / rampTime);
    else if (duration - remaining < rampTime)
        speed = TarvoEngine::Mathf::Lerp(0.0f, maxSpeed, (duration - remaining) / rampTime);
    else
        speed = maxSpeed;
    float rate = speed * direction;
    for (int32_t i = 0; i < gears->get_Count(); ++i)
    {
        qv::Ref<Cog> cog = gears->get_Item(i);
        if (i > 0)
        {
            qv::Ref<Cog> previous = gears->get_Item(i - 1);
            // A cog without teeth cannot mesh: it and the ones after it keep the rate.
            if (cog->teeth > 0)
                rate *= -static_cast<float>(previous->teeth) / static_cast<float>(cog->teeth);
        }
        cog->transform->Rotate(axis, rate * dt, TarvoEngine::Space::Self);
    }
}

void LabCurveFlash::Start()
{
    set_enabled(false);
}

void LabCurveFlash::NextPattern()
{
    const int32_t n = pattern.IsNull() ? 0 : pattern->Length();
    if (n == 0)
    {
        GameDebug::Warn(Named(GraphRuntimeLiterals::LabEmptyPattern(), get_gameObject()), get_gameObject());
        return;
    }
    patternIndex = static_cast<int32_t>((static_cast<int64_t>(patternIndex) + 1) % n);
    if (patternIndex < 0)
        patternIndex = 0;
    const float next = pattern->Data()[patternIndex];
    if (next == 0.0f)
        return;
    set_enabled(true);
    interval = next;
    delay = std::min(delay, next);
}

void LabCurveFlash::StopFlashes()
{
    set_enabled(false);
}

void LabCurveFlash::Update()
{
    const float dt = TarvoEngine::Time::get_deltaTime();
    if (flashTime >= 0.0f)
    {
        value = 1.0f - TarvoEngine::Mathf::Clamp01(curve.IsNull() ? 1.0f : curve->Evaluate(flashTime));
        if (soundTime > flashTime && soundTime < flashTime + dt && sounds->get_Count() > 0)
            SoundPool::PlayClip(sounds->get_Item(TarvoEngine::Random::Range(0, sounds->get_Count())), nullptr, 1.0f);
        flashTime += dt;
        qv::Ref<qv::Array<TarvoEngine::Keyframe>> keys = curve.IsNull() ? nullptr : curve->get_keys();
        const float end = keys.IsNull() || keys->Length() == 0 ? 0.0f : keys->Data()[keys->Length() - 1].m_Time;
        if (flashTime > end)
        {
            flashTime = -1.0f;
            value = 0.0f;
            // The last non-zero entry selected repeats: selecting a 0 leaves the cycle as it was.
            delay = interval;
        }
        return;
    }
    delay -= dt;
    if (delay < 0.0f)
    {
        delay = -1.0f;
        flashTime = 0.0f;
        ++flashes;
    }
}
} // namespace Game
