/*
 * Starts sounds from animation events and runs a volume fade that can be saved. The
 * direction-bound events pass through AnimationDirectionAllows before reaching
 * SoundPool::PlayClip, while a random event goes to the pool directly. The fader holds a target
 * volume and a remaining time: FadeTo sets both and enables the component, and Update moves the
 * volume each frame and disables it on arrival. The enabled flag therefore doubles as "a fade is
 * running", which is why it is saved with the record. The source is not cached but looked up
 * through FindSource on each use.
 */
#include "Game/Objects/AnimationEventSounds.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Objects/GameDebug.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/ClassLibrary/System/Text/Number.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_TYPE(Game::AnimEventPlayClip, "", "AnimEventPlayClip")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Common/Audio/AnimEventPlayClip");
    t.Method<&AnimEventPlayClip::PlayForward>("PlayForward");
    t.Method<&AnimEventPlayClip::PlayBackward>("PlayBackward");
}
QV_DEFINE_TYPE(Game::AnimEventPlayMultiClips, "", "AnimEventPlayMultiClips")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Common/Audio/AnimEventPlayMultiClips");
    t.Method<&AnimEventPlayMultiClips::PlayForward>("PlayForward");
    t.Method<&AnimEventPlayMultiClips::PlayBackward>("PlayBackward");
}
QV_DEFINE_TYPE(Game::RandomEventSound, "", "RandomEventSound")
{
    t.Method<&RandomEventSound::PlayRandom>("PlayRandom");
}
QV_DEFINE_NESTED_TYPE(Game::AudioSourceFaderSavedFade, Game::AudioSourceFader, "SavedFade") {}
QV_DEFINE_TYPE(Game::AudioSourceFader, "", "AudioSourceFader")
{
    t.Method<&AudioSourceFader::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&AudioSourceFader::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&AudioSourceFader::FadeTo>("FadeTo");
    t.Method<&AudioSourceFader::FindSource>("FindSource");
}

namespace Game
{
bool AnimationDirectionAllows(qv::Ref<TarvoEngine::GameObject> gameObject, bool backward)
{
    qv::Ref<TarvoEngine::Animation> own = gameObject->GetComponent<TarvoEngine::Animation>();
    if (!qv::IsLive(own.get()))
        return true;
    const int32_t count = own->GetStateCount();
    for (int32_t i = 0; i < count; ++i)
    {
        qv::Ref<TarvoEngine::AnimationState> s = own->GetStateAtIndex(i);
        if (!qv::IsLive(s.get()) || !s->get_enabled())
            continue;
        const float speed = s->get_speed();
        // One enabled state running the wrong way is enough to block the event, whatever the
        // others do. With a state at speed -1, a forward event is refused and a backward one
        // passes.
        if (backward ? speed > 0.0f : speed < 0.0f)
            return false;
    }
    return true;
}

void AnimEventPlayClip::Play(bool backward)
{
    if (!qv::IsLive(Clip.get()))
        return;
    if (!AnimationDirectionAllows(get_gameObject(), backward))
        return;
    SoundPool::PlayClip(Clip, nullptr, 1.0f);
}

void AnimEventPlayMultiClips::Play(int32_t index, bool backward)
{
    const int32_t count = Clips.IsNull() ? 0 : Clips->Length();
    const bool inside = index >= 0 && index < count;
    // Checked before the direction filter, so a bad index is reported even when the direction
    // would have silenced the event. The test of `inside` further down still guards the array
    // read.
    GameDebug::Assert(
        inside, System::String::Concat(GraphRuntimeLiterals::MultiClipIndexOutside(), get_gameObject()->get_name()));
    if (!AnimationDirectionAllows(get_gameObject(), backward) || !inside)
        return;
    qv::Ref<TarvoEngine::AudioClip> clip = Clips->Data()[index];
    if (qv::IsLive(clip.get()))
        SoundPool::PlayClip(clip, nullptr, 1.0f);
}

void RandomEventSound::PlayRandom()
{
    if (Clips.IsNull() || Clips->get_Count() == 0)
        return;
    // The empty check above has to come first, since a count of 0 leaves no index to draw. A drawn
    // entry that is not live plays nothing; there is no second draw.
    qv::Ref<TarvoEngine::AudioClip> clip = Clips->get_Item(TarvoEngine::Random::Range(0, Clips->get_Count()));
    if (qv::IsLive(clip.get()))
        SoundPool::PlayClip(clip, nullptr, 1.0f);
}

qv::Ref<TarvoEngine::AudioSource> AudioSourceFader::FindSource()
{
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::AudioSource>>> sources =
        get_gameObject()->GetComponents<TarvoEngine::AudioSource>();
    const int32_t count = sources.IsNull() ? 0 : sources->Length();
    if (!Clip.IsNull())
    {
        // Matches the clip assigned to the source, whether or not it is sounding. A miss is
        // answered with null and no assert, unlike the case without Clip below.
        for (int32_t i = 0; i < count; ++i)
            if (qv::Ref<TarvoEngine::AudioSource> s = sources->Data()[i]; s->get_clip() == Clip)
                return s;
        return nullptr;
    }
    GameDebug::Assert(count == 1, System::String::Concat(
                                      GraphRuntimeLiterals::FaderSourceCountPrefix(), System::Int32::ToString(count),
                                      GraphRuntimeLiterals::FaderSourceCountSuffix(), get_gameObject()->get_name()));
    return count == 1 ? sources->Data()[0] : nullptr;
}

void AudioSourceFader::Awake()
{
    // Off until FadeTo is called. The target starts as the source's current volume, so an Update
    // without a fade would only write back the volume already set.
    set_enabled(false);
    qv::Ref<TarvoEngine::AudioSource> source = FindSource();
    targetVolume = source.IsNull() ? 0.0f : source->get_volume();
    remainingTime = 0.0f;
}

void AudioSourceFader::FadeTo(float volume, float seconds)
{
    // Infinite seconds would make each step's share dt / remainingTime zero, so the fade would
    // neither move nor end; a NaN volume would reach the source. Zero or negative seconds are
    // accepted and land at the next Update.
    const bool finite = std::isfinite(volume) && std::isfinite(seconds);
    GameDebug::Assert(finite,
                      System::String::Concat(GraphRuntimeLiterals::FaderBadArguments(), get_gameObject()->get_name()));
    if (!finite)
        return;
    // The volume itself is first touched by the next Update. A call during a running fade replaces
    // it, and the new fade goes on from the volume reached so far.
    set_enabled(true);
    targetVolume = volume;
    remainingTime = seconds;
}

void AudioSourceFader::Update()
{
    qv::Ref<TarvoEngine::AudioSource> source = FindSource();
    GameDebug::Assert(!source.IsNull(),
                      System::String::Concat(GraphRuntimeLiterals::FaderNoSource(), get_gameObject()->get_name()));
    if (source.IsNull())
    {
        // Switched off so that the missing source is not asserted again in every frame.
        set_enabled(false);
        return;
    }
    const float dt = TarvoEngine::Time::get_deltaTime();
    // Each step covers dt / remainingTime of the distance still left, which gives a straight line:
    // from 1 to 0 over 1 s with dt 0.25, the volume goes to 0.75 with 0.75 s left, then to 0.5.
    // The test for more than 0 prevents 0 / 0 when both times are zero.
    if (remainingTime >= dt && remainingTime > 0.0f)
    {
        const float v = source->get_volume();
        source->set_volume(v + (targetVolume - v) * (dt / remainingTime));
        remainingTime -= dt;
        return;
    }
    source->set_volume(targetVolume);
    set_enabled(false);
}

qv::Ref<SavedState> AudioSourceFader::CreateState()
{
    return qv::New<SavedFade>();
}

void AudioSourceFader::SaveState(qv::Ref<SavedState> state)
{
    qv::Ref<SavedFade> record = qv::As<SavedFade>(state);
    if (record.IsNull())
        return;
    qv::Ref<TarvoEngine::AudioSource> source = FindSource();
    if (source.IsNull())
    {
        // Without a source the other fields stay as they are; in a record fresh from CreateState,
        // Volume is still 1.
        record->Playing = false;
        return;
    }
    record->Playing = source->get_isPlaying();
    record->Enabled = get_enabled();
    record->Volume = source->get_volume();
    record->TargetVolume = targetVolume;
    record->RemainingTime = remainingTime;
}

void AudioSourceFader::LoadState(qv::Ref<SavedState> state, int32_t)
{
    qv::Ref<SavedFade> record = qv::As<SavedFade>(state);
    if (record.IsNull())
        return;
    qv::Ref<TarvoEngine::AudioSource> source = FindSource();
    // Leaves before anything is changed, so a fader without a source keeps its current fade.
    if (source.IsNull())
        return;
    // Save files are outside data: each value back into its range, the record said once.
    bool repaired = false;
    auto volumeIn = [&repaired](float v, float fallback)
    {
        const float r = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : fallback;
        // NaN equals nothing, so it counts as repaired too. A volume of 1.5 becomes 1, a NaN
        // target becomes 0 and a NaN current volume becomes 1.
        repaired |= !(r == v);
        return r;
    };
    const float target = volumeIn(record->TargetVolume, 0.0f);
    const float volume = volumeIn(record->Volume, 1.0f);
    float remaining = record->RemainingTime;
    if (!std::isfinite(remaining) || remaining < 0.0f)
    {
        remaining = 0.0f;
        repaired = true;
    }
    if (repaired)
        GameDebug::Warn(System::String::Concat(GraphRuntimeLiterals::FaderBadRecord(), get_gameObject()->get_name()),
                        get_gameObject());
    if (record->Playing)
        source->Play();
    else
        source->Stop();
    // Restoring the flag with both fade values lets an interrupted fade go on: volume 0.5, target
    // 0 and 0.5 s left continue from there at the next Update.
    set_enabled(record->Enabled);
    remainingTime = remaining;
    targetVolume = target;
    source->set_volume(volume);
}
} // namespace Game
