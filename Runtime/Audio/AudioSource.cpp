// In this file: groups and filters; playing; parameters; membership, loading and release; video audio.

#include "Runtime/Audio/AudioSource.h"

#include "Platform/FMOD/FMODChannelGroup.h"
#include "Platform/FMOD/FMODDSP.h"
#include "Platform/FMOD/FMODSystem.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioEffectDefinition.h"
#include "Runtime/Audio/AudioEffectUnits.h"
#include "Runtime/Audio/AudioKitCallbacks.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioMixerGroup.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Modules/AudioInterfaces.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
const char* const kAudioSourceSource = "Runtime/Audio/AudioSource";
const char* const kAudioSourceCallbacksSource = "Runtime/Audio/AudioSource.Callbacks";
// Loop normal, 3D, software: how units play as channels.
constexpr FMOD_MODE kUnitChannelMode = 0x52;

// Hands the call's own text and line to the logger along with its result, and yields the logger's
// answer, which callers compare with FMOD_OK. The call itself is evaluated once.
#define SOURCE_CALL(call) LogFailedAudioKitCall(kAudioSourceSource, __LINE__, #call, (call))

// Null when there is no enabled manager, so callers use it as their test for a running kit.
FMOD::System* KitSystem()
{
    AudioManager* manager = GetAudioManagerIfEnabled();
    return manager != nullptr ? manager->GetFMODSystem() : nullptr;
}

void ForgetChannelHook(AudioSource* source, SoundChannelInstance* channel)
{
    source->RemoveChannel(channel);
}

void UpdateSpatializerActivityHook(AudioSource* source)
{
    source->UpdateSpatializerActivity(false);
}

void OnDidAddComponentMessage(void* receiver, int, MessageData&)
{
    static_cast<AudioSource*>(receiver)->ApplyFilters();
}

void AudioSourceClassInit()
{
    // The hooks let the channel code reach a source without knowing its class: one reports a
    // channel that is going away, the other asks for a new look at the spatializer's activity. The
    // message callback runs ApplyFilters when a component is added, so a new filter joins the
    // chain of a source that already has its groups.
    SoundChannelSourceHooks hooks;
    hooks.forgetChannel = &ForgetChannelHook;
    hooks.updateSpatializerActivity = &UpdateSpatializerActivityHook;
    SetSoundChannelSourceHooks(hooks);
    GetMessageHandler().RegisterMessageCallback(TypeOf<AudioSource>(), kOnDidAddComponent, &OnDidAddComponentMessage,
                                                nullptr);
}
} // namespace

uint32_t GetVideoOutputRingCapacity(int channels, int sampleRate)
{
    // The result is the largest power of two not above channels * sampleRate * 8 - 1 bytes, less
    // than two seconds of float samples; VideoOutputRead relies on the power of two to wrap with a
    // mask. Two channels at 48000 Hz give a limit of 767999 and a ring of 524288 bytes, about 1.37
    // s. Arguments out of range give 0, which CreateVideoOutput treats as failure.
    if (channels < 1 || channels > 8 || sampleRate < 1 || sampleRate > 192000)
        return 0;
    // With the ranges above the limit lies between 7 and 12287999, so the ring holds at least one
    // float and the cast to 32 bits loses nothing.
    const uint64_t limit = static_cast<uint64_t>(channels) * static_cast<uint64_t>(sampleRate) * 8u - 1u;
    uint64_t capacity = 1;
    while (capacity * 2 <= limit)
        capacity *= 2;
    return static_cast<uint32_t>(capacity);
}

AudioSource::AudioSource(MemLabel label) : AudioBehaviour(label)
{
    // Each custom curve starts with a single key at 0, which makes it constant over distance: full
    // 3D blend, no spread, full reverb zone mix.
    const Keyframe panLevel(0.0f, 1.0f);
    m_PanLevelCustomCurve.Assign(&panLevel, &panLevel + 1);
    const Keyframe spread(0.0f, 0.0f);
    m_SpreadCustomCurve.Assign(&spread, &spread + 1);
    const Keyframe reverb(0.0f, 1.0f);
    m_ReverbZoneMixCustomCurve.Assign(&reverb, &reverb + 1);
}

AudioSource::~AudioSource()
{
    // The manager's lists and the channel went in ReleaseBeforeDestroy: the destructor may run on
    // the deletion worker.
}

AudioClip* AudioSource::GetClip() const
{
    return m_AudioClip.Dereference();
}

template <typename Array> void AudioSource::CollectFilterUnits(Array& out, bool create) const
{
    // Asks the script hook about each component in component order and appends the units it
    // answers. Callers that build the chain pass create as true; RemoveFiltersIfIdle passes false,
    // so that going idle does not ask for units just to take them out. Without a hook or a game
    // object the array stays as it was.
    const AudioScriptHooks& hooks = GetAudioScriptHooks();
    if (hooks.getComponentFilterDSP == nullptr || GetGameObjectPtr() == nullptr)
        return;
    GameObject& go = GetGameObject();
    for (size_t i = 0; i < go.GetComponentCount(); ++i)
        if (FMOD::DSP* dsp = hooks.getComponentFilterDSP(go.GetComponentAtIndex(i), create))
            out.push_back(dsp);
}

// ---------------------------------------------------------------------------------------------
// Groups and filters

FMOD::ChannelGroup* AudioSource::ChooseParentGroup() const
{
    // No mixer runtime exists in this engine: every output goes to an engine group.
    AudioManager& manager = GetAudioManager();
    // Two independent flags pick one of four engine groups: bypassing listener effects chooses the
    // NoFX pair, ignoring the listener volume chooses the IgnoreVolume member of the pair. The
    // assigned mixer group plays no part.
    if (!m_BypassListenerEffects)
        return m_IgnoreListenerVolume ? manager.GetChannelGroup_FX_IgnoreVolume()
                                      : manager.GetChannelGroup_FX_UseVolume();
    return m_IgnoreListenerVolume ? manager.GetChannelGroup_NoFX_IgnoreVolume()
                                  : manager.GetChannelGroup_NoFX_UseVolume();
}

void AudioSource::CreateGroups()
{
    // Makes only what is missing, so it can run before every play. The dry group takes the
    // source's channels, the wet group its filter units, and the spatializer unit is created or
    // released to match m_Spatialize. Without a running kit nothing is made, so callers still have
    // to expect null groups.
    FMOD::System* system = KitSystem();
    if (system == nullptr)
        return;
    if (m_DryGroup == nullptr)
        SOURCE_CALL(GetAudioManager().GetFMODSystem()->createChannelGroup("ASrcDryGroup", &m_DryGroup));
    if (m_WetGroup == nullptr)
        SOURCE_CALL(GetAudioManager().GetFMODSystem()->createChannelGroup("ASrcWetGroup", &m_WetGroup));
    if (!m_Spatialize)
        ReleaseSpatializer();
    else if (m_SpatializerDSP == nullptr && GetAudioManager().HasSpatializerPlugin())
    {
        EffectDefinitionHandle* effect = GetAudioManager().FindSpatializerEffect();
        if (effect == nullptr)
            WarningStringObject("Audio source failed to initialize audio spatializer. An audio spatializer is "
                                "specified in the audio project settings, but the associated plugin was not found or "
                                "initialized properly. Please make sure that the selected spatializer is compatible "
                                "with the target.",
                                GetInstanceID());
        else
        {
            m_SpatializerDSP = effect->CreateUnit(system, nullptr, nullptr, &m_SpatializerData);
            // A resting entry in the manager was made without this unit; forgetting the usual
            // channel drops that entry too.
            ForgetUsualChannel();
            if (m_SpatializerDSP != nullptr)
                ApplyFilters();
            else
                WarningStringObject("Audio source failed to initialize audio spatializer. Please check that the "
                                    "project audio settings and make sure that the selected spatializer is compatible "
                                    "with the target.",
                                    GetInstanceID());
        }
    }
    // Runs for groups that already existed as well, because the bypass flags may have changed
    // which parent they belong under.
    SetupGroups();
    UpdateAllChannels3D();
}

void AudioSource::SetupGroups()
{
    // Reached from every load of an active source, also after a kit shut-down cleared the groups.
    if (m_DryGroup == nullptr || m_WetGroup == nullptr || KitSystem() == nullptr)
        return;
    FMOD::ChannelGroup* newParentGroup = ChooseParentGroup();
    if (newParentGroup == nullptr)
        return;
    FMOD::ChannelGroup* parentGroup = nullptr;
    // Normally the chain is dry group, wet group, engine group, so units on the wet group process
    // the source's channels. With m_BypassEffects the dry group hangs directly under the engine
    // group and its channels miss those units, while the wet group stays connected beside it. A
    // group is moved only if its parent differs, which leaves the kit's graph alone on repeated
    // calls.
    if (m_BypassEffects)
    {
        SOURCE_CALL(m_DryGroup->getParentGroup(&parentGroup));
        if (parentGroup != newParentGroup)
            SOURCE_CALL(newParentGroup->addGroup(m_DryGroup));
    }
    else
    {
        SOURCE_CALL(m_DryGroup->getParentGroup(&parentGroup));
        if (parentGroup != m_WetGroup)
            SOURCE_CALL(m_WetGroup->addGroup(m_DryGroup));
    }
    SOURCE_CALL(m_WetGroup->getParentGroup(&parentGroup));
    if (parentGroup != newParentGroup)
        SOURCE_CALL(newParentGroup->addGroup(m_WetGroup));
    ApplyFilters();
    UpdateSpatializerActivity(false);
}

void AudioSource::ApplyFilters()
{
    if (m_WetGroup == nullptr)
        return;
    dynamic_array<FMOD::DSP*> units(kMemTempAlloc);
    CollectFilterUnits(units, true);
    // Taking each unit out before adding it keeps repeated calls from inserting it twice and
    // rebuilds the order from the current components.
    for (FMOD::DSP* dsp : units)
    {
        // This unit is the sound that the source plays, not an effect on it; adding it to the wet
        // group would pull it away from its channel.
        if (dsp == m_PlayingDSP)
            continue;
        SOURCE_CALL(dsp->remove());
        SOURCE_CALL(m_WetGroup->addDSP(dsp, 0));
    }
    if (m_SpatializerDSP != nullptr)
    {
        // The spatializer goes on the wet group only when effects run and it is meant to follow
        // them; otherwise it sits on the dry group, which carries the channels in both layouts.
        // SetVolume tests the same two flags to decide where the gain goes, so the two conditions
        // must change together.
        SOURCE_CALL(m_SpatializerDSP->remove());
        if (!m_BypassEffects && m_SpatializePostEffects)
            SOURCE_CALL(m_WetGroup->addDSP(m_SpatializerDSP, NULL));
        else if (m_DryGroup != nullptr)
            SOURCE_CALL(m_DryGroup->addDSP(m_SpatializerDSP, NULL));
    }
}

void AudioSource::ReleaseSpatializer()
{
    // CreateUnit supplied this data along with the unit, so the pointer is dropped with it and
    // SetVolume stops reading it.
    m_SpatializerData = nullptr;
    if (m_SpatializerDSP != nullptr)
        SOURCE_CALL(m_SpatializerDSP->release());
    m_SpatializerDSP = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Playing

void AudioSource::Play(double time)
{
    // Playing first readies the groups and the clip's data, then resumes or stops an earlier main
    // channel, then makes a new channel from the clip or, without one, from the first script
    // filter unit. Only after the parameters and the position are set does the manager get the
    // source to schedule.
    AudioManager* manager = GetAudioManagerIfEnabled();
    if (manager == nullptr)
        return;
    if (!IsInUpdateLists())
    {
        WarningStringObject("Can not play a disabled audio source", GetInstanceID());
        return;
    }
    CreateGroups();
    AudioClip* clip = GetClip();
    if (clip != nullptr && !clip->GetSoundHandle().IsValid())
        clip->LoadAudioData();

    // A paused main channel turns this call into a resume: the channel keeps its position, nothing
    // is scheduled and the time argument goes unused. A channel that is not paused is stopped and
    // replaced, while one-shots play on.
    if (SoundChannelInstance* channel = m_Channel.Get())
    {
        channel->setChannelGroup(m_DryGroup);
        if (channel->m_Paused)
        {
            ApplyAllParameters();
            // UpdatePauseState derives the channel's state from this flag, so it is cleared first.
            // A pause by the manager can still hold the channel.
            m_PausedByScript = false;
            UpdatePauseState();
            return;
        }
        Stop(false);
    }

    if (clip != nullptr)
    {
        SetMainChannel(clip->CreateChannel(true, 0));
        // The owner link is needed by UsualMainChannel, which rejects a channel that does not name
        // this source.
        if (SoundChannelInstance* channel = m_Channel.Get())
            channel->m_Source = this;
    }
    else if (!PlayScriptFilterUnit())
        return;

    // Read again because the channel was replaced above. It can be null for a clip or a unit
    // alike, and then nothing is scheduled.
    SoundChannelInstance* channel = m_Channel.Get();
    if (channel == nullptr)
        return;
    channel->setChannelGroup(m_DryGroup);
    ApplyFilters();
    ApplyAllParameters();
    m_PausedByScript = false;
    // SetTime records its position even while a channel plays, so a new start begins at the last
    // position asked for and not at 0.
    channel->SetPositionPCM(m_StartSample);
    manager->ScheduleSource(*this, time);
}

bool AudioSource::PlayScriptFilterUnit()
{
    // For a source without a clip, the first filter unit of the game object becomes the sound
    // itself. Having no unit at all fails silently, the other failures log a message. True means
    // that the kit accepted the unit; Play still checks that a main channel came of it.
    dynamic_array<FMOD::DSP*> units(kMemTempAlloc);
    CollectFilterUnits(units, true);
    if (units.empty())
        return false;
    FMOD::DSP* dsp = units[0];
    AudioCustomFilter* filter = nullptr;
    dsp->getUserData(reinterpret_cast<void**>(&filter));
    // A unit without user data is taken for a built-in effect, which only alters sound and has
    // none of its own to play.
    if (filter == nullptr)
    {
        WarningStringObject(Format("Only custom filters can be played. Please add a custom filter or an audioclip to "
                                   "the audiosource (%s).",
                                   GetGameObject().GetName())
                                .c_str(),
                            GetInstanceID());
        return false;
    }
    if (filter->m_AudioListener != nullptr)
    {
        WarningStringObject("GameObject has both an AudioSource and an AudioListener attached. While built-in filters "
                            "like lowpass are instantiated separately, the custom script DSP filter components may "
                            "only be used by either the AudioSource or AudioListener at a time. In this case it was "
                            "attached to the AudioListener first, so it remains connected to this.",
                            GetInstanceID());
        return false;
    }
    filter->m_AudioSource = this;
    // Set before the unit is started so that later ApplyFilters calls leave it alone. An earlier
    // call may already have put it on the wet group, hence the removal that follows.
    m_PlayingDSP = dsp;
    SOURCE_CALL(m_PlayingDSP->remove());
    FMOD::Channel* fmodChannel = nullptr;
    // The unit starts paused, which leaves time to set its mode, frequency and volume before
    // anything is heard.
    const FMOD_RESULT result = GetAudioManager().GetFMODSystem()->playDSP(FMOD_CHANNEL_FREE, dsp, true, &fmodChannel);
    if (result == FMOD_ERR_CHANNEL_ALLOC)
    {
        WarningStringObject("Ran out of virtual channels. Sound will not be played.", GetInstanceID());
        return false;
    }
    if (result != FMOD_OK)
    {
        ErrorStringObject(Format("Sound could not be played. FMOD Error: %s", GetAudioKitResultText(result)).c_str(),
                          GetInstanceID());
        return false;
    }
    FMOD_MODE mode = kUnitChannelMode;
    SOURCE_CALL(fmodChannel->setMode(mode));
    int samplerate = 0;
    SOURCE_CALL(GetAudioManager().GetFMODSystem()->getSoftwareFormat(&samplerate, NULL, NULL, NULL, NULL, NULL));
    // A filter unit produces samples at the mixer's own rate, so the channel is given that rate.
    SOURCE_CALL(fmodChannel->setFrequency(static_cast<float>(samplerate)));
    // This channel has no sound behind it. It only wraps the kit's channel, so that pause, volume
    // and stop work as they do for a clip.
    SetMainChannel(SoundChannel::Create(SoundHandle(), true));
    if (SoundChannelInstance* channel = m_Channel.Get())
    {
        channel->SetFMODChannel(fmodChannel);
        channel->m_Source = this;
    }
    return true;
}

void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    // Every call makes a channel and a list entry of its own, so one-shots overlap each other and
    // leave the main channel playing.
    if (GetAudioManagerIfEnabled() == nullptr)
        return;
    if (!IsInUpdateLists())
    {
        WarningStringObject("Can not play a disabled audio source", GetInstanceID());
        return;
    }
    CreateGroups();
    if (!clip.GetSoundHandle().IsValid())
        clip.LoadAudioData();
    OneShot* oneShot = TARVO_NEW(OneShot, kMemAudio)();
    oneShot->channel = clip.CreateChannel(true, 0);
    SoundChannelInstance* channel = oneShot->channel.Get();
    // The entry is not linked into the list yet, so deleting it is all the clean-up there is.
    if (channel == nullptr)
    {
        TARVO_DELETE(oneShot, kMemAudio);
        return;
    }
    // The scale is kept apart from the channel's volume because SetVolume overwrites m_Volume on
    // live channels; stored there it would be lost at the next change.
    channel->m_UseVolumeScale = true;
    channel->m_VolumeScale = volumeScale;
    channel->UpdateVolume();
    channel->SetLoop(false);
    channel->m_Source = this;
    ApplyFilters();
    if (m_DryGroup != nullptr)
        channel->setChannelGroup(m_DryGroup);
    // The channel starts at the transform's position with zero velocity, so the source adds no
    // Doppler shift at the start. Without a transform it starts at the origin.
    Transform* transform = GetGameObject().QueryTransform();
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    const FMOD_VECTOR kitPosition = {position.x, position.y, position.z};
    const FMOD_VECTOR still = {0.0f, 0.0f, 0.0f};
    channel->set3DAttributes(&kitPosition, &still);
    m_OneShots.PushBack(oneShot->node);
    // With a one-shot the source no longer has just its main channel, so it stops qualifying as a
    // usual one and its resting entry must go.
    ForgetUsualChannel();
    ApplyAllParameters();
    UpdateChannel3D(*channel);
    // Puts the source on the manager's list, which RemoveFiltersIfIdle takes it off again once
    // nothing plays.
    GetAudioManager().AddAudioSource(*this);
    // The script pause belongs to the whole source: a main channel held by Pause resumes together
    // with this one-shot unless the manager is paused.
    m_PausedByScript = false;
    UpdatePauseState();
}

void AudioSource::Stop(bool stopOneShots)
{
    m_HasScheduledStart = false;
    if (SoundChannelInstance* channel = m_Channel.Get())
        channel->Stop();
    // Stopping may already have emptied the handle through RemoveChannel; clearing it here also
    // covers a channel that had ended before.
    SetMainChannel(SoundChannel());
    if (stopOneShots)
    {
        // Stopping a channel unlinks its entry: collect first.
        dynamic_array<SoundChannel> stopList(kMemTempAlloc);
        for (SoundListNode<OneShot>* node = m_OneShots.First(); node != nullptr; node = m_OneShots.After(*node))
            if (node->GetData()->channel.IsAlive())
                stopList.push_back(node->GetData()->channel);
        // Each handle is asked again just before use, since stopping one channel may have ended
        // another in the meantime.
        for (SoundChannel& channel : stopList)
            if (SoundChannelInstance* instance = channel.Get())
                instance->Stop();
        // Entries whose channel was already gone leave too.
        for (SoundListNode<OneShot>* node = m_OneShots.First(); node != nullptr;)
        {
            // The next node is read before the entry is deleted, because the node is part of the
            // entry.
            SoundListNode<OneShot>* next = m_OneShots.After(*node);
            if (!node->GetData()->channel.IsAlive())
                TARVO_DELETE(node->GetData(), kMemAudio);
            node = next;
        }
    }
    // Undoes what PlayScriptFilterUnit set up: the filter no longer names this source as its user,
    // and ApplyFilters may treat the unit as an ordinary effect again.
    if (m_PlayingDSP != nullptr)
    {
        SOURCE_CALL(m_PlayingDSP->remove());
        AudioCustomFilter* filter = nullptr;
        SOURCE_CALL(m_PlayingDSP->getUserData((void**)&filter));
        if (filter != nullptr)
            filter->m_AudioSource = nullptr;
        m_PlayingDSP = nullptr;
    }
    RemoveFiltersIfIdle(false);
}

void AudioSource::Pause()
{
    m_PausedByScript = true;
    UpdatePauseState();
}

void AudioSource::RemoveFiltersIfIdle(bool ignoreVideo)
{
    // Units stay connected while anything may still sound: a live main channel, a one-shot or a
    // video output. RemoveFromManager sets ignoreVideo because its video outputs remain in the
    // list but are muted. An idle source also leaves the manager's list.
    if (m_Channel.IsAlive() || !m_OneShots.Empty() || (!ignoreVideo && !m_VideoOutputs.Empty()))
        return;
    dynamic_array<FMOD::DSP*> units(kMemTempAlloc);
    CollectFilterUnits(units, false);
    for (FMOD::DSP* dsp : units)
        SOURCE_CALL(dsp->remove());
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioSource(*this);
}

void AudioSource::SetMainChannel(SoundChannel channel)
{
    // Forgets while m_Channel still holds the old channel, so that no resting entry outlives the
    // channel it points to.
    ForgetUsualChannel();
    m_Channel = std::move(channel);
}

SoundChannelInstance* AudioSource::UsualMainChannel() const
{
    // Answers the channel only for the plain case that the manager may keep as resting: velocity
    // update mode 2, nothing but the main channel, and a live channel owned by this source.
    // Anything else gives null and needs the full update.
    SoundChannelInstance* channel = m_Channel.Get();
    return m_VelocityUpdateMode == 2 && IsMainChannelOnly() && channel != nullptr && channel->m_Source == this
               ? channel
               : nullptr;
}

void AudioSource::RemoveChannel(SoundChannelInstance* channel)
{
    if (channel == nullptr)
        return;
    // A main channel that has gone leaves no start to wait for, so the schedule entry goes with
    // it. Otherwise the channel is looked up among the one-shots, whose entry is deleted. Video
    // outputs are not searched; ReleaseVideoOutput takes those down itself.
    if (m_Channel.Get() == channel)
    {
        SetMainChannel(SoundChannel());
        m_HasScheduledStart = false;
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->UnscheduleSource(*this);
        return;
    }
    for (SoundListNode<OneShot>* node = m_OneShots.First(); node != nullptr;)
    {
        SoundListNode<OneShot>* next = m_OneShots.After(*node);
        OneShot* oneShot = node->GetData();
        if (oneShot->channel.Get() == channel)
            TARVO_DELETE(oneShot, kMemAudio);
        node = next;
    }
}

void AudioSource::UpdatePauseState()
{
    AudioManager* manager = GetAudioManagerPtr();
    const bool paused = manager != nullptr && manager->IsPaused(m_IgnoreListenerPause);
    // Only the manager's pause is timed, not Pause from script. Entering it records the DSP clock
    // and leaving it moves a pending scheduled start by the time spent: paused at 10000 and
    // resumed at 58000, a start at 20000 becomes 68000. Calls that find no change of state do
    // neither.
    if (paused && !m_PauseActive)
    {
        m_PauseActive = true;
        m_PauseStartTick = manager->GetDSPClock();
    }
    else if (!paused && m_PauseActive)
    {
        if (m_HasScheduledStart && manager != nullptr)
        {
            const uint64_t now = manager->GetDSPClock();
            // A clock behind the recorded tick has been restarted; shifting by 0 then avoids a
            // huge wrapped difference.
            ShiftScheduledStart(now >= m_PauseStartTick ? now - m_PauseStartTick : 0);
        }
        m_PauseActive = false;
    }
    // Either kind of pause holds the main channel and the one-shots, and both must end before they
    // sound again. Video outputs are not touched here.
    const bool channelPaused = paused || m_PausedByScript;
    for (SoundListNode<OneShot>* node = m_OneShots.First(); node != nullptr;)
    {
        SoundListNode<OneShot>* next = m_OneShots.After(*node);
        if (SoundChannelInstance* channel = node->GetData()->channel.Get())
        {
            channel->m_Paused = channelPaused;
            channel->UpdatePauseState();
        }
        node = next;
    }
    if (SoundChannelInstance* channel = m_Channel.Get())
    {
        channel->m_Paused = channelPaused;
        channel->UpdatePauseState();
    }
    UpdateSpatializerActivity(false);
}

void AudioSource::RestartPauseAccounting(uint64_t now)
{
    // Used when the DSP clock starts anew during a pause: the pause is then counted from the given
    // tick, as the old one means nothing on the new clock.
    if (m_PauseActive)
        m_PauseStartTick = now;
}

void AudioSource::ShiftScheduledStart(uint64_t pausedTicks)
{
    SoundChannelInstance* channel = m_Channel.Get();
    if (channel == nullptr)
        return;
    unsigned int high = 0;
    unsigned int low = 0;
    channel->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &high, &low);
    // The kit keeps the start as two 32-bit halves. They are joined before adding so that a carry
    // reaches the upper half: high 0 and low 0xFFFFFF00 plus 0x200 give high 1 and low 0x100.
    const uint64_t start = ((static_cast<uint64_t>(high) << 32) | low) + pausedTicks;
    channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, static_cast<unsigned int>(start >> 32),
                      static_cast<unsigned int>(start));
}

bool AudioSource::IsPlaying() const
{
    const AudioManager* manager = GetAudioManagerPtr();
    // A scheduled source or one with one-shots counts as playing straight away, even during the
    // manager's pause, because only the script pause is tested here. Otherwise the main channel
    // decides, and a paused one is not playing.
    if (!m_PausedByScript && ((manager != nullptr && manager->IsScheduled(*this)) || !m_OneShots.Empty()))
        return true;
    SoundChannelInstance* channel = m_Channel.Get();
    if (channel == nullptr || channel->m_Paused)
        return false;
    bool playing = false;
    if (channel->isPlaying(&playing) == FMOD_OK && playing)
        return true;
    // The kit may not report a channel as playing although its sound is still to come; such a
    // pending channel counts as playing.
    return channel->IsPending();
}

// ---------------------------------------------------------------------------------------------
// Parameters

void AudioSource::ApplyAllParameters()
{
    // Sends the stored values through their own setters, so that they are clamped and applied just
    // as a change from script would be. The groups come first because the volume depends on where
    // the spatializer sits, and the minimum distance precedes the maximum, which is limited by it.
    SetupGroups();
    SetDopplerLevel(m_DopplerLevel);
    SetPitch(m_Pitch);
    SetPriority(m_Priority);
    SetMinDistance(m_MinDistance);
    SetMaxDistance(m_MaxDistance);
    SetPan(m_Pan2D);
    UpdateAllChannels3D();
    SetVolume(m_Volume);
    SetLoop(m_Loop);
    SetMute(m_Mute);
    SetSpatialize(m_Spatialize);
}

void AudioSource::SetDopplerLevel(float level)
{
    m_DopplerLevel = std::clamp(level, 0.0f, 5.0f);
    ForEachLiveChannel([&](SoundChannelInstance& channel, bool) { channel.set3DDopplerLevel(m_DopplerLevel); });
}

void AudioSource::SetPitch(float pitch)
{
    // Infinite and NaN values are refused before anything is stored, so the previous pitch stays
    // in force on the source and its channels.
    if (std::isinf(pitch))
    {
        WarningStringObject("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!",
                            GetInstanceID());
        return;
    }
    if (std::isnan(pitch))
    {
        WarningStringObject("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!", GetInstanceID());
        return;
    }
    AudioClip* clip = GetClip();
    // Playing backwards needs decoded samples, so a negative pitch is refused for a compressed
    // clip unless its load type is 0. A clip with compression format 0 accepts it with any load
    // type, and so does a source without a clip.
    if (pitch < 0.0f && clip != nullptr && clip->GetCompressionFormat() != 0 && clip->m_LoadType != 0)
    {
        WarningStringObject("Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only "
                            "supported for AudioClips which are stored in an uncompressed format or will be "
                            "decompressed at load time.",
                            GetInstanceID());
        return;
    }
    // A clip that belongs to a movie runs forwards only and at most at three times its speed: -1
    // becomes 0 and 5 becomes 3.
    if (clip != nullptr && clip->HasLegacyData() && clip->GetLegacyData()->m_Movie != nullptr)
        pitch = std::clamp(pitch, 0.0f, 3.0f);
    m_Pitch = pitch;
    for (SoundListNode<OneShot>* node = m_OneShots.First(); node != nullptr; node = m_OneShots.After(*node))
        if (SoundChannelInstance* channel = node->GetData()->channel.Get())
        {
            channel->m_Pitch = pitch;
            channel->UpdatePitch();
        }
    if (SoundChannelInstance* channel = m_Channel.Get())
    {
        channel->m_Pitch = pitch;
        channel->UpdatePitch();
    }
}

void AudioSource::SetPriority(int priority)
{
    // In the kit 0 is the most important priority and 256 the least, so a larger number makes the
    // source's channels likelier to turn virtual.
    m_Priority = std::clamp(priority, 0, 256);
    ForEachLiveChannel([&](SoundChannelInstance& channel, bool) { channel.setPriority(m_Priority); });
}

void AudioSource::SetMinDistance(float distance)
{
    // The comparison is false for NaN, so NaN ends up as 0 just like a negative distance.
    m_MinDistance = distance > 0.0f ? distance : 0.0f;
    ForEachLiveChannel([&](SoundChannelInstance& channel, bool)
                       { channel.set3DMinMaxDistance(m_MinDistance, m_MaxDistance); });
}

void AudioSource::SetMaxDistance(float distance)
{
    // The maximum cannot fall below the stored minimum: with a minimum of 5, asking for 2 stores
    // 5.
    m_MaxDistance = std::max(distance, m_MinDistance);
    ForEachLiveChannel([&](SoundChannelInstance& channel, bool)
                       { channel.set3DMinMaxDistance(m_MinDistance, m_MaxDistance); });
}

void AudioSource::SetPan(float pan)
{
    // Only stored here, with no call to the live channels; ApplyAllParameters therefore sets it
    // before it updates them in 3D.
    m_Pan2D = std::clamp(pan, -1.0f, 1.0f);
}

void AudioSource::SetSpatialBlend(float blend)
{
    // The blend is kept as a curve with one key, so setting it replaces any curve over distance
    // that was there.
    const Keyframe key(0.0f, std::clamp(blend, 0.0f, 1.0f));
    EditCustomCurve(kCurvePanLevel).Assign(&key, &key + 1);
}

void AudioSource::SetVolume(float volume)
{
    m_Volume = std::clamp(volume, 0.0f, 1.0f);
    float applied = m_Volume;
    if (m_SpatializerDSP != nullptr && m_SpatializerData != nullptr)
    {
        float blend = 0.0f;
        // The spatializer's data says in this slot how much of the distance attenuation the engine
        // should apply. The bytes are copied because the slot is read as a float whatever its
        // declared type.
        std::memcpy(&blend, &m_SpatializerData->reserved[0], sizeof blend);
        // A blend of 0 gives a gain of 1, a blend of 1 the full attenuation. An attenuation of
        // 0.25 with a blend of 0.5 gives (0.25 - 1) * 0.5 + 1 = 0.625.
        const float gain = (GetAttenuation() - 1.0f) * blend + 1.0f;
        FMOD::DSPConnection* dspCon = nullptr;
        // Behind the effects, the gain goes on the spatializer's input, so the filters still
        // receive the signal at its undamped level. In the other layout that input is set back to
        // 1 and the gain joins the channel volume, which keeps it from being applied twice after a
        // switch.
        if (m_SpatializePostEffects && !m_BypassEffects)
        {
            if (SOURCE_CALL(m_SpatializerDSP->getInput(0, NULL, &dspCon)) == FMOD_OK && dspCon != nullptr)
                SOURCE_CALL(dspCon->setMix(gain));
        }
        else
        {
            if (SOURCE_CALL(m_SpatializerDSP->getInput(0, NULL, &dspCon)) == FMOD_OK && dspCon != nullptr)
                SOURCE_CALL(dspCon->setMix(1.0f));
            applied *= gain;
        }
    }
    ApplyVolumeToChannels(applied);
}

void AudioSource::ApplyVolumeToChannels(float volume)
{
    ForEachLiveChannel(
        [&](SoundChannelInstance& channel, bool)
        {
            channel.m_Volume = volume;
            channel.UpdateVolume();
        });
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    // One-shots are kept from looping whatever the source's flag says; a looping one would not
    // end, and its entry would keep the source from going idle.
    for (SoundListNode<OneShot>* node = m_OneShots.First(); node != nullptr; node = m_OneShots.After(*node))
        if (SoundChannelInstance* channel = node->GetData()->channel.Get())
            channel->SetLoop(false);
    if (SoundChannelInstance* channel = m_Channel.Get())
        channel->SetLoop(loop);
}

void AudioSource::SetMute(bool mute)
{
    m_Mute = mute;
    ForEachLiveChannel([&](SoundChannelInstance& channel, bool) { channel.setMute(mute); });
}

void AudioSource::SetSpatialize(bool spatialize)
{
    const bool changed = m_Spatialize != spatialize;
    m_Spatialize = spatialize;
    // True when the wanted state and the existing unit differ and a plug-in is there to settle it.
    // This can happen without a change of the flag, for example when an earlier attempt to create
    // the unit failed, so both conditions are tested.
    const bool disagrees = spatialize != (m_SpatializerDSP != nullptr) && GetAudioManagerIfEnabled() != nullptr &&
                           GetAudioManager().HasSpatializerPlugin();
    if (!changed && !disagrees)
        return;
    if (disagrees)
    {
        // Creates the unit or releases it, depending on the flag stored above.
        CreateGroups();
        // The volume carries the spatializer's attenuation only while there is one.
        SetVolume(m_Volume);
    }
    FMOD_VECTOR vec = {0.0f, 0.0f, 0.0f};
    for (SoundListNode<OneShot>* node = m_OneShots.First(); node != nullptr; node = m_OneShots.After(*node))
        if (SoundChannelInstance* channel = node->GetData()->channel.Get())
        {
            // The orientation is read and written back as it was, so the pair alters no value of
            // the channel. The calls are logged under the callbacks source name, which is why
            // SOURCE_CALL, with its fixed name, is not used.
            LogFailedAudioKitCall(kAudioSourceCallbacksSource, __LINE__, "(*it)->channel->get3DConeOrientation(&vec)",
                                  channel->get3DConeOrientation(&vec));
            LogFailedAudioKitCall(kAudioSourceCallbacksSource, __LINE__, "(*it)->channel->set3DConeOrientation(&vec)",
                                  channel->set3DConeOrientation(&vec));
        }
    if (SoundChannelInstance* channel = m_Channel.Get())
    {
        LogFailedAudioKitCall(kAudioSourceCallbacksSource, __LINE__, "m_Channel->get3DConeOrientation(&vec)",
                              channel->get3DConeOrientation(&vec));
        LogFailedAudioKitCall(kAudioSourceCallbacksSource, __LINE__, "m_Channel->set3DConeOrientation(&vec)",
                              channel->set3DConeOrientation(&vec));
    }
}

double AudioSource::GetTime() const
{
    if (SoundChannelInstance* channel = m_Channel.Get())
    {
        // With a channel the kit's position decides, in steps of a millisecond. Without one the
        // stored start sample is converted, so 22050 at 44100 Hz reads as 0.5; a missing clip or a
        // frequency of 0 gives 0.
        unsigned int position = 0;
        if (channel->GetPositionMS(&position) != FMOD_OK)
            return 0.0;
        return position * 0.001;
    }
    AudioClip* clip = GetClip();
    if (clip != nullptr && clip->m_Frequency != 0)
        return static_cast<double>(m_StartSample) / clip->m_Frequency;
    return 0.0;
}

void AudioSource::SetTime(double seconds)
{
    AudioClip* clip = GetClip();
    if (clip == nullptr)
    {
        m_StartSample = 0;
        return;
    }
    // Script values: NaN and negative times start at 0, times past the end at the clip's end.
    const double samples = static_cast<double>(clip->m_Frequency) * seconds;
    const unsigned int length = clip->GetSampleCount();
    unsigned int start = 0;
    // NaN fails the first comparison and leaves 0. The upper bound is tested as a double because
    // converting a double too large for unsigned int is undefined. At 44100 Hz, 2.5 s becomes
    // sample 110250.
    if (samples > 0.0)
        start = samples >= static_cast<double>(length) ? length : static_cast<unsigned int>(samples);
    if (SoundChannelInstance* channel = m_Channel.Get())
        channel->SetPositionPCM(start);
    m_StartSample = start;
}

void AudioSource::SetClip(AudioClip* clip)
{
    // Setting the clip that is already there leaves playback alone. A different one stops the main
    // channel and the one-shots before the reference changes.
    if (m_AudioClip.Dereference() == clip)
        return;
    Stop(true);
    m_AudioClip = clip;
}

void AudioSource::SetOutputAudioMixerGroup(AudioMixerGroup* group)
{
    // Comparing instance IDs, with 0 for no group, avoids dereferencing the stored reference.
    if (m_OutputAudioMixerGroup.GetInstanceID() == (group != nullptr ? group->GetInstanceID() : 0))
        return;
    m_OutputAudioMixerGroup = group;
    SetupGroups();
}

void AudioSource::UpdateSpatializerActivity(bool force)
{
    AudioManager* manager = GetAudioManagerPtr();
    bool active = true;
    // Unless the manager virtualizes effects the unit is left as it is; force then switches it on,
    // which undoes an earlier switch-off.
    if (manager == nullptr || !manager->m_VirtualizeEffects)
    {
        if (!force)
            return;
    }
    else
    {
        // The unit rests only while every live channel is virtual, since none of them is heard
        // then. With no live channel the value stays true and the unit is switched off as well.
        bool allVirtual = true;
        ForEachLiveChannel(
            [&](SoundChannelInstance& channel, bool)
            {
                bool isVirtual = true;
                channel.isVirtual(&isVirtual);
                allVirtual = allVirtual && isVirtual;
            });
        active = !allVirtual;
    }
    if (m_SpatializerDSP != nullptr)
        SOURCE_CALL(m_SpatializerDSP->setActive(active));
}

// ---------------------------------------------------------------------------------------------
// Membership, loading and release

void AudioSource::AddToManager()
{
    if (m_PlayOnAwake && IsGamePlaying())
        Play(0.0);
    if (m_VideoOutputs.Empty())
        return;
    // RemoveFromManager released the groups these outputs were attached to and muted them, so each
    // gets the new dry group, a fresh 3D state and the source's own mute flag.
    CreateGroups();
    for (SoundListNode<AudioVideoOutput>* node = m_VideoOutputs.First(); node != nullptr;
         node = m_VideoOutputs.After(*node))
        if (SoundChannelInstance* channel = node->GetData()->channel.Get())
        {
            channel->setChannelGroup(m_DryGroup);
            UpdateChannel3D(*channel);
            channel->setMute(m_Mute);
        }
    ApplyFilters();
    ApplyAllParameters();
}

void AudioSource::RemoveFromManager()
{
    Stop(true);
    ReleaseFMODObjects();
    // Video outputs belong to the video's playback and survive the source being disabled; they are
    // silenced here until AddToManager takes them up again.
    for (SoundListNode<AudioVideoOutput>* node = m_VideoOutputs.First(); node != nullptr;
         node = m_VideoOutputs.After(*node))
        if (SoundChannelInstance* channel = node->GetData()->channel.Get())
            channel->setMute(true);
    RemoveFiltersIfIdle(true);
}

void AudioSource::OnAfterLoad(uint32_t mode)
{
    // Stored values that are not numbers take their reset values before anything uses them.
    CheckConsistency();
    if (IsActive() && GetEnabled())
    {
        ApplyAllParameters();
        // With these mode bits the source counts as newly placed: taking the current position as
        // the last one keeps the move there from being read as motion.
        if ((mode & (1u | 4u | 8u)) != 0)
            if (Transform* transform = GetGameObject().QueryTransform())
                m_LastPosition = transform->GetPosition();
    }
    AudioBehaviour::OnAfterLoad(mode);
}

void AudioSource::ReleaseFMODObjects()
{
    // The channels are stopped and the filter and spatializer units released before the groups
    // that hold them. The null group pointers then tell CreateGroups to make new ones, and make
    // SetupGroups and ApplyFilters do nothing until it has.
    Stop(true);
    ReleaseScriptFilters(GetGameObjectPtr());
    ReleaseSpatializer();
    if (m_DryGroup != nullptr)
        SOURCE_CALL(m_DryGroup->release());
    if (m_WetGroup != nullptr)
        SOURCE_CALL(m_WetGroup->release());
    m_DryGroup = nullptr;
    m_WetGroup = nullptr;
}

void AudioSource::ReleaseBeforeDestroy()
{
    bool hadOutputs = false;
    // The first node is read anew each time because ReleaseVideoOutput unlinks and deletes the
    // entry.
    while (SoundListNode<AudioVideoOutput>* node = m_VideoOutputs.First())
    {
        ReleaseVideoOutput(*node->GetData());
        hadOutputs = true;
    }
    if (hadOutputs)
        RemoveFiltersIfIdle(false);
    AudioBehaviour::ReleaseBeforeDestroy();
    // Both nodes leave the manager's lists here, so that no walk of those lists can meet a source
    // whose memory is gone.
    m_ScheduleNode.RemoveFromList();
    m_SourceNode.RemoveFromList();
    SetMainChannel(SoundChannel());
}

// ---------------------------------------------------------------------------------------------
// Video audio

FMOD_RESULT AudioSource::VideoOutputRead(FMOD_DSP_STATE* state, float*, float* out, unsigned int length, int,
                                         int outChannels)
{
    // The kit calls this while mixing, and the user data set by CreateVideoOutput leads it to the
    // ring. It takes frames out and never waits for more.
    AudioVideoOutput* data = nullptr;
    LogFailedAudioKitCall(kAudioSourceSource, __LINE__, "dsp->getUserData((void**)&data)",
                          state->instance->getUserData(reinterpret_cast<void**>(&data)));
    const size_t outFloats = static_cast<size_t>(length) * static_cast<size_t>(std::max(outChannels, 0));
    size_t done = 0; // floats of `out`
    if (data != nullptr && data->capacityBytes != 0 && outChannels > 0)
    {
        // The video's channels go to the kit's: mono to every output channel, more channels folded
        // round them (as the kit places a sound's). Whole frames only; a frame may straddle the
        // ring's end (the ring is a power of two, a frame need not divide it), so floats wrap.
        const uint32_t channels = static_cast<uint32_t>(data->channels);
        const uint32_t frameBytes = channels * sizeof(float);
        const uint32_t mask = data->capacityBytes / sizeof(float) - 1;
        // The acquire load of the write position makes the samples stored before it visible here.
        // The release store after the loop hands the consumed bytes back, so it must stay behind
        // the last read from the ring.
        const uint32_t read = data->readPosition.load(std::memory_order_relaxed);
        const uint32_t write = data->writePosition.load(std::memory_order_acquire);
        // The positions are running byte counts, not offsets, and may wrap at 2^32; unsigned
        // subtraction still gives the fill level. Read 4294967280 and write 16 leave 32 bytes,
        // which is four stereo frames. An incomplete frame stays for the next call.
        const uint32_t frames = std::min<uint32_t>((write - read) / frameBytes, length);
        const float* ring = data->ring;
        uint32_t at = read / sizeof(float);
        for (uint32_t f = 0; f < frames; ++f, at += channels)
        {
            float* o = out + done;
            if (channels == 1)
                for (int c = 0; c < outChannels; ++c)
                    o[c] = ring[at & mask];
            else
            {
                for (int c = 0; c < outChannels; ++c)
                    o[c] = 0.0f;
                // Six video channels on two outputs add 0, 2 and 4 into the first and 1, 3 and 5
                // into the second. Two channels on six outputs fill the first two, and the other
                // four keep the zeros set above.
                for (uint32_t c = 0; c < channels; ++c)
                    o[c % static_cast<uint32_t>(outChannels)] += ring[(at + c) & mask];
            }
            done += static_cast<size_t>(outChannels);
        }
        data->readPosition.store(read + frames * frameBytes, std::memory_order_release);
    }
    // Whatever the ring could not supply becomes silence, up to the whole block when there is no
    // output data, so the channel runs on through a gap in the video's audio.
    std::memset(out + done, 0, (outFloats - done) * sizeof(float));
    return FMOD_OK;
}

AudioVideoOutput* AudioSource::CreateVideoOutput(int channels, int sampleRate)
{
    FMOD::System* system = KitSystem();
    const uint32_t capacity = GetVideoOutputRingCapacity(channels, sampleRate);
    if (system == nullptr || capacity == 0)
        return nullptr;
    CreateGroups();
    AudioVideoOutput* output = TARVO_NEW(AudioVideoOutput, kMemVideo)();
    output->capacityBytes = capacity;
    output->ring = static_cast<float*>(TARVO_MALLOC_ALIGNED(kMemAudio, capacity, 16));
    output->channels = channels;
    output->sampleRate = sampleRate;
    FMOD_DSP_DESCRIPTION dspDesc = {};
    // The description starts zeroed and the copy stops one short of the buffer, so the name ends
    // in a null whatever the buffer's size.
    std::strncpy(dspDesc.name, "Video Audio", sizeof dspDesc.name - 1);
    dspDesc.channels = channels;
    dspDesc.read = &AudioSource::VideoOutputRead;
    dspDesc.userdata = output;
    FMOD::DSP* customdsp = nullptr;
    FMOD::Channel* customchannel = nullptr;
    // The unit is played only if it was created, so a null channel stands for either failure and
    // the clean-up below serves both.
    if (SOURCE_CALL(system->createDSP(&dspDesc, &customdsp)) == FMOD_OK)
        SOURCE_CALL(system->playDSP(FMOD_CHANNEL_FREE, customdsp, true, &customchannel));
    if (customchannel == nullptr)
    {
        if (customdsp != nullptr)
            customdsp->release();
        TARVO_FREE(kMemAudio, output->ring);
        TARVO_DELETE(output, kMemVideo);
        return nullptr;
    }
    output->dsp = customdsp;
    FMOD_MODE mode = kUnitChannelMode;
    SOURCE_CALL(customchannel->setMode(mode));
    // The channel runs at the video's own rate, and the kit converts it to that of the mixer.
    SOURCE_CALL(customchannel->setFrequency(static_cast<float>(sampleRate)));
    output->channel = SoundChannel::Create(SoundHandle(), true);
    if (SoundChannelInstance* channel = output->channel.Get())
    {
        channel->SetFMODChannel(customchannel);
        channel->m_Source = this;
        // Lifts the pause that playDSP started with. The source's UpdatePauseState does not reach
        // video outputs, so it has to happen here.
        channel->m_Paused = false;
        channel->UpdatePauseState();
    }
    m_VideoOutputs.PushBack(output->node);
    ForgetUsualChannel();
    if (SoundChannelInstance* channel = output->channel.Get())
        channel->setChannelGroup(m_DryGroup);
    ApplyFilters();
    ApplyAllParameters();
    if (SoundChannelInstance* channel = output->channel.Get())
        UpdateChannel3D(*channel);
    GetAudioManager().AddAudioSource(*this);
    return output;
}

void AudioSource::DestroyVideoOutput(AudioVideoOutput* output)
{
    // The pointer is only compared until it matches a linked output, so null or one already
    // released is ignored. The return matters: the node the loop would step from is gone.
    for (SoundListNode<AudioVideoOutput>* node = m_VideoOutputs.First(); node != nullptr;
         node = m_VideoOutputs.After(*node))
        if (node->GetData() == output)
        {
            ReleaseVideoOutput(*output);
            return;
        }
}

void AudioSource::ReleaseVideoOutput(AudioVideoOutput& output)
{
    if (SoundChannelInstance* channel = output.channel.Get())
    {
        // The owner link is cut before stopping, so the ending channel no longer leads back to
        // this source.
        channel->m_Source = nullptr;
        channel->Stop();
    }
    output.channel = SoundChannel();
    // The unit must go before the ring is freed, because its read callback uses the ring for as
    // long as the kit mixes it.
    if (output.dsp != nullptr)
        SOURCE_CALL(output.dsp->release());
    output.dsp = nullptr;
    output.node.RemoveFromList();
    output.removed = true;
    TARVO_FREE(kMemAudio, output.ring);
    TARVO_DELETE(&output, kMemVideo);
}

void RegisterAudioSourceClass()
{
    // The record carries AudioSourceClassInit, which installs the channel hooks; until it has run,
    // a channel that ends cannot tell its source.
    CompleteNativeClass({&TypeContainer<AudioSource>::rtti, TypeOf<AudioBehaviour>(), "AudioSource", "", 82,
                         sizeof(AudioSource), &ProduceObjectOfClass<AudioSource>, false, false, &AudioSourceClassInit,
                         nullptr, nullptr});
}
