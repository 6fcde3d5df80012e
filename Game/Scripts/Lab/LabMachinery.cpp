/*
 * Drives four kinds of moving scenery, each from its own Update, with the enabled flag deciding
 * whether rotors, cog trains and flashes run at all. A rotor sequence enables its rotors one at a
 * time through Advance, and once its count is full it pushes a shared multiplier into them every
 * frame and watches their speeds. The cog train and the curve flash stand alone: Run and
 * NextPattern set their timers and enable them, and the cog train switches itself off when its
 * time is up. Rotors and sequences save separate records, so a sequence stores just its count and
 * leaves spin and speed to each rotor.
 */
#include "Game/Scripts/Lab/LabMachinery.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Scripts/Saving/BadRecord.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_TYPE(Game::LabRotorState, "", "LabRotorState") {}
QV_DEFINE_TYPE(Game::LabRotor, "", "LabRotor")
{
    t.Method<&LabRotor::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&LabRotor::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&LabRotor::Resume>("Resume");
    t.Method<&LabRotor::IsSpinning>("IsSpinning");
    t.Method<&LabRotor::IsAtTopSpeed>("IsAtTopSpeed");
    t.Method<&LabRotor::set_Multiplier>("set_Multiplier");
}
QV_DEFINE_TYPE(Game::LabRotorSequenceState, "", "LabRotorSequenceState") {}
QV_DEFINE_NESTED_DELEGATE(Game::LabRotorSequence::Handler, "", "Handler", Game::LabRotorSequence)
QV_DEFINE_TYPE(Game::LabRotorSequence, "", "LabRotorSequence")
{
    t.Method<&LabRotorSequence::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&LabRotorSequence::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&LabRotorSequence::Advance>("Advance");
    t.Method<&LabRotorSequence::ResetSequence>("ResetSequence");
    t.Method<&LabRotorSequence::add_Completed>("add_Completed");
    t.Method<&LabRotorSequence::remove_Completed>("remove_Completed");
}
// Scene data: the train's cogs.
QV_DEFINE_TYPE_FULL(Game::LabCog, "", "Cog", &Game::LabCogTrain::s_Type, 0u,
                    qv::kTypeAttrNestedPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
}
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
// The object must not be null: its name is read without a check.
qv::Ref<System::String> Named(qv::Ref<System::String> text, const qv::Ref<TarvoEngine::GameObject>& on)
{
    return System::String::Concat(text, on->get_name());
}

// Scene data: asserted with the object as context and warned about (the assertion is silent on
// the player's platform).
void ReportSetUp(qv::Ref<System::String> text, const qv::Ref<TarvoEngine::GameObject>& on)
{
    qv::Ref<System::String> message = Named(text, on);
    GameDebug::AssertAndWarnWithContext(message, on);
}
} // namespace

void LabRotor::Start()
{
    speed = 0.0f;
    set_enabled(false);
}

// Speeds up at a constant rate, then turns by the new speed. At the default acceleration of 100
// and top speed of 1080 the climb from rest takes 10.8 seconds; at top speed, multiplier 5 and a
// frame of 0.02 seconds the turn is 108.
void LabRotor::Update()
{
    const float dt = TarvoEngine::Time::get_deltaTime();
    // The cap lands on topSpeed itself, which is what lets IsAtTopSpeed become true.
    const float next = std::min(speed + acceleration * dt, topSpeed);
    const float turn = multiplier * next * dt;
    // Scene data that is not a number never reaches the transform.
    if (!std::isfinite(next) || !std::isfinite(turn) || !TarvoEngine::IsFinite(axis))
        return;
    // Stored only after the checks, so a bad frame leaves the last good speed in place.
    speed = next;
    get_transform()->Rotate(axis, turn, TarvoEngine::Space::Self);
}

bool LabRotor::IsAtTopSpeed() const
{
    // Looks at the rotor's own speed and ignores the multiplier, so a LabRotorSequence can see top
    // speed while it is still ramping.
    return TarvoEngine::Mathf::Approximately(speed, topSpeed);
}

void LabRotor::set_Multiplier(float value)
{
    if (std::isfinite(value) && value >= 0.0f)
        multiplier = value;
}

qv::Ref<SavedState> LabRotor::CreateState()
{
    return qv::New<State>();
}

void LabRotor::SaveState(qv::Ref<SavedState> record)
{
    if (qv::Ref<State> s = qv::As<State>(record))
    {
        s->spinning = get_enabled();
        s->speed = speed;
        s->multiplier = multiplier;
    }
}

void LabRotor::LoadState(qv::Ref<SavedState> record, int32_t)
{
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    // Both numbers are checked before anything is written, so a rejected record changes no part of
    // the rotor.
    if (!std::isfinite(s->speed) || !std::isfinite(s->multiplier) || s->multiplier < 0.0f)
    {
        ReportBadRecord(qv::Ref<SaveableBehaviour>(this), GraphRuntimeLiterals::LabRecordNotANumber());
        return;
    }
    // The upper bound is forced to be finite and not below 0, because std::clamp needs its low
    // bound to be no greater than its high one.
    const float top = std::isfinite(topSpeed) ? std::max(topSpeed, 0.0f) : 0.0f;
    // The report does not stop the load: with a top speed of 1080, a saved 2000 is reported and
    // restored as 1080.
    if (s->speed < 0.0f || s->speed > top)
        ReportBadRecord(qv::Ref<SaveableBehaviour>(this), GraphRuntimeLiterals::LabRecordClamped());
    set_enabled(s->spinning);
    speed = std::clamp(s->speed, 0.0f, top);
    multiplier = s->multiplier;
}

void LabRotorSequence::Start()
{
    // The discharge stays hidden until Update finds the live rotors at top speed.
    if (qv::IsLive(discharge.get()))
        if (qv::Ref<TarvoEngine::Renderer> shown = discharge->GetComponent<TarvoEngine::Renderer>();
            qv::IsLive(shown.get()))
            shown->set_enabled(false);
    audio = get_gameObject()->AddComponent<TarvoEngine::AudioSource>();
    audio->set_playOnAwake(false);
    audio->set_loop(true);
}

// Does nothing until Advance, or a loaded record, has brought count up to the number of rotors; an
// empty list never gets past this test.
void LabRotorSequence::Update()
{
    const int32_t n = parts->get_Count();
    if (n == 0 || count != n)
        return;
    const float dt = TarvoEngine::Time::get_deltaTime();
    // A ramp time of 0 or less reaches the top at once (no division by it).
    const float next = rampTime > 0.0f ? multiplier + dt / rampTime * topMultiplier : topMultiplier;
    if (std::isfinite(next))
        multiplier = std::min(next, topMultiplier);
    bool allAtTop = true;
    for (int32_t i = 0; i < n; ++i)
    {
        qv::Ref<LabRotor> rotor = parts->get_Item(i);
        // Destroyed rotors are passed over without clearing allAtTop, so they cannot hold back the
        // discharge.
        if (!qv::IsLive(rotor.get()))
            continue;
        allAtTop = allAtTop && rotor->IsAtTopSpeed();
        rotor->set_Multiplier(multiplier);
    }
    if (!allAtTop || !qv::IsLive(discharge.get()))
        return;
    if (qv::Ref<TarvoEngine::Renderer> shown = discharge->GetComponent<TarvoEngine::Renderer>();
        qv::IsLive(shown.get()))
        shown->set_enabled(true);
    // A fresh random rotation each frame makes the discharge flicker.
    discharge->get_transform()->set_rotation(TarvoEngine::Random::get_rotationUniform());
}

// Before it is incremented, count is the index of the step being started, shared by the rotor and
// both clip lists. A clip list shorter than the rotor list just adds no sound for the later steps,
// and a destroyed rotor still uses up its step.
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
    // Without a loop clip for this step, the loop of an earlier step plays on.
    if (count < loopClips->get_Count() && qv::IsLive(audio.get()))
    {
        audio->set_clip(loopClips->get_Item(count));
        audio->Play();
    }
    // Raised from the count before the event, so a Completed handler already sees the full count.
    count += 1;
    if (count == parts->get_Count())
        RaiseEvent(Completed, this);
}

// Puts the step index back to the first rotor, which also stops Update from ramping until the
// count is full again. Rotors already running are not disabled here, and multiplier keeps its
// value.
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

// Starts no rotor and plays no clip: each rotor restores its own spinning from its own record.
void LabRotorSequence::LoadState(qv::Ref<SavedState> record, int32_t)
{
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    const int32_t n = parts->get_Count();
    if (s->count < 0 || s->count > n)
        ReportBadRecord(qv::Ref<SaveableBehaviour>(this), GraphRuntimeLiterals::LabRecordClamped());
    // A full count resumes the ramp in Update; Completed is not raised again.
    count = std::clamp(s->count, 0, n);
}

void LabCogTrain::Start()
{
    set_enabled(false);
    // The flag in the loop condition ends the search at the first bad cog, so a train with several
    // is reported once.
    for (int32_t i = 0; i < gears->get_Count() && !m_TeethReported; ++i)
        if (qv::Ref<Cog> cog = gears->get_Item(i); !cog.IsNull() && cog->teeth < 1)
        {
            m_TeethReported = true;
            ReportSetUp(GraphRuntimeLiterals::LabCogWithoutTeeth(), get_gameObject());
        }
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
    // Also true for NaN, so a bad duration stops the train instead of leaving it enabled for good.
    if (!(remaining >= 0.0f))
    {
        speed = 0.0f;
        set_enabled(false);
        return;
    }
    // Slowing down is tested first and so wins when the run is too short for both ramps. With
    // duration 4, rampTime 1 and maxSpeed 360, speed is 90 both 0.25 seconds after the start and
    // 0.25 seconds before the end. At a rampTime of 0 neither ramp is entered, so nothing is
    // divided by it.
    if (remaining < rampTime)
        speed = TarvoEngine::Mathf::Lerp(0.0f, maxSpeed, remaining / rampTime);
    else if (duration - remaining < rampTime)
        speed = TarvoEngine::Mathf::Lerp(0.0f, maxSpeed, (duration - remaining) / rampTime);
    else
        speed = maxSpeed;
    float rate = speed * direction;
    int32_t previousTeeth = 0;
    for (int32_t i = 0; i < gears->get_Count(); ++i)
    {
        qv::Ref<Cog> cog = gears->get_Item(i);
        // A cog without teeth cannot mesh (nor be divided by): it and the ones after it stand still.
        if (cog.IsNull() || cog->teeth < 1)
            break;
        // Meshing cogs turn opposite ways, and the smaller one turns faster. For 20, 10 and 40
        // teeth a first rate of 100 becomes -200 and then 50. The casts keep the ratio from being
        // cut to a whole number.
        if (i > 0)
            rate *= -static_cast<float>(previousTeeth) / static_cast<float>(cog->teeth);
        // Kept even when this cog's transform is gone, so the cogs after it still turn at the
        // right ratio.
        previousTeeth = cog->teeth;
        const float turn = rate * dt;
        if (qv::IsLive(cog->transform.get()) && std::isfinite(turn) && TarvoEngine::IsFinite(axis))
            cog->transform->Rotate(axis, turn, TarvoEngine::Space::Self);
    }
}

void LabCurveFlash::Start()
{
    target = get_gameObject()->GetComponent<SimpleImageEffect>();
    if (!qv::IsLive(target.get()))
        ReportSetUp(GraphRuntimeLiterals::LabFlashNoTarget(), get_gameObject());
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
    // The index starts at -1, so the first call selects entry 0; with three entries the calls go
    // 0, 1, 2, 0. The sum is done in 64 bits so that it cannot overflow.
    patternIndex = static_cast<int32_t>((static_cast<int64_t>(patternIndex) + 1) % n);
    if (patternIndex < 0)
        patternIndex = 0;
    const float next = pattern->Data()[patternIndex];
    // The index has already moved on, so a skipped entry still counts as selected.
    if (next == 0.0f || !std::isfinite(next))
        return;
    set_enabled(true);
    interval = next;
    // A shorter interval cuts the current wait, while a longer one waits for the next flash to
    // end: with 3 seconds left, an entry of 0.5 leaves 0.5, but with 1 left, an entry of 4 leaves
    // 1.
    delay = std::min(delay, next);
}

// The flash time and the wait are kept, so a flash that is cut short continues from the same point
// when NextPattern enables the component again.
void LabCurveFlash::StopFlashes()
{
    set_enabled(false);
}

// A flashTime of 0 or more means a flash is running, and -1 means the delay is counting down; one
// call handles only one of the two.
void LabCurveFlash::Update()
{
    const float dt = TarvoEngine::Time::get_deltaTime();
    if (flashTime >= 0.0f)
    {
        qv::Ref<qv::Array<TarvoEngine::Keyframe>> keys = curve.IsNull() ? nullptr : curve->get_keys();
        const bool keyed = !keys.IsNull() && keys->Length() > 0;
        if (keyed)
        {
            // The curve is inverted for the effect: a curve value of 0.3 writes 0.7.
            const float shown = 1.0f - TarvoEngine::Mathf::Clamp01(curve->Evaluate(flashTime));
            if (qv::IsLive(target.get()) && std::isfinite(shown))
                target->value = shown;
            // The frame whose span holds the sound time plays it: once a flash.
            if (soundTime >= flashTime && soundTime < flashTime + dt && sounds->get_Count() > 0)
                SoundPool::PlayClip(sounds->get_Item(TarvoEngine::Random::Range(0, sounds->get_Count())), nullptr,
                                    1.0f);
            flashTime += dt;
        }
        // A curve without keys has no length: the flash ends at once.
        const float end = keyed ? keys->Data()[keys->Length() - 1].m_Time : 0.0f;
        // The last key's time is the length of the flash.
        if (!keyed || flashTime > end)
        {
            flashTime = -1.0f;
            // The last non-zero entry selected repeats: selecting a 0 leaves the cycle as it was.
            delay = interval;
            // Without delays there is nothing to repeat at.
            if (pattern.IsNull() || pattern->Length() == 0)
                set_enabled(false);
        }
        return;
    }
    delay -= dt;
    if (delay < 0.0f)
    {
        delay = -1.0f;
        // The curve is first evaluated in the next Update, at time 0.
        flashTime = 0.0f;
        ++flashes;
    }
}
} // namespace Game
