/*
 * Controls voices through two layers: SoundChannel is a counted weak handle, and
 * SoundChannelInstance is the object behind it that talks to the FMOD channel. Setters store each
 * value first; with a bound channel they forward it at once, otherwise they set dirty bits.
 * SetFMODChannel later replays those through ParameterBuffer::Apply, followed by volume, rate and
 * pause, which are computed from members. A seek the kit refuses as not ready is held and retried
 * from the manager's list. The voice ends in FMODChannelCallback, which deletes the instance, and
 * from then on the remaining handles answer null.
 */
#include "Runtime/Audio/sound/SoundChannel.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioKitCallbacks.h"
#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Logging/Log.h"

#include <algorithm>
#include <cstring>

// Stands ahead of the code that makes and reads the user data, since C++ requires an explicit
// specialization to be declared before a use would instantiate the template.
template <> const char* SoundUserDataGeneric::GetUserDataString<SoundChannelInstance>()
{
    return "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundChannelInstance]";
}

namespace
{
// Both pointers are null until SetSoundChannelSourceHooks runs, so each call site tests the hook
// as well as m_Source before calling.
SoundChannelSourceHooks g_SourceHooks;

// Logs a failed kit call of a channel with its call text; answers the result.
#define CHANNEL_CALL(call) LogFailedAudioKitCall(kSoundChannelSource, __LINE__, #call, (call))
// The same with the call text the log has always shown.
#define CHANNEL_CALL_AS(text, call) LogFailedAudioKitCall(kSoundChannelSource, __LINE__, text, (call))

// The values a bound channel is given; the buffer keeps what the caller set.
float ClampPanLevel(float level)
{
    return std::clamp(level, 0.0f, 1.0f);
}
// Angles are in degrees: 400 becomes 360 and -10 becomes 0.
float ClampSpread(float angle)
{
    return std::clamp(angle, 0.0f, 360.0f);
}
// The comparison is written so that a NaN fails it too and comes out as 0, just as a negative
// distance does.
float ClampMinDistance(float minDistance)
{
    return minDistance > 0.0f ? minDistance : 0.0f;
}

// Mask of both halves of one delay type: type 2 gives (1 << 2) | (1 << 6) = 0x44. The type must be
// 0 to 3; type 4 would land on bits 4 and 8, which belong to kDelayLow0 and kPan.
constexpr uint16_t DelayBits(int type)
{
    return static_cast<uint16_t>((SoundChannelInstance::ParameterBuffer::kDelayHigh0 << type) |
                                 (SoundChannelInstance::ParameterBuffer::kDelayLow0 << type));
}
} // namespace

// Replaces both hooks together, so a member left null in the argument switches that notice off.
void SetSoundChannelSourceHooks(const SoundChannelSourceHooks& hooks)
{
    g_SourceHooks = hooks;
    NoteSeamInstalled("SetSoundChannelSourceHooks", hooks.forgetChannel != nullptr);
}

// ---------------------------------------------------------------------------------------------
// SoundChannel

SoundChannel::SoundChannel(SoundChannelInstance* instance)
    : m_Shared(instance != nullptr ? instance->GetWeakPtr() : nullptr)
{
    // The reference is on the shared block, not on the instance: holding a handle does not keep
    // the voice alive, it only keeps the question "is it still there?" answerable.
    if (m_Shared != nullptr)
        m_Shared->AddRef();
}

SoundChannel::SoundChannel(const SoundChannel& other) : m_Shared(other.m_Shared)
{
    if (m_Shared != nullptr)
        m_Shared->AddRef();
}

SoundChannel& SoundChannel::operator=(const SoundChannel& other)
{
    // The new block is referenced before the old one is released. With self-assignment, or two
    // handles on one block, the count therefore cannot reach zero in between.
    if (other.m_Shared != nullptr)
        other.m_Shared->AddRef();
    if (m_Shared != nullptr)
        m_Shared->Release();
    m_Shared = other.m_Shared;
    return *this;
}

SoundChannel::~SoundChannel()
{
    // Dropping a handle does not stop the voice, because the instance keeps its own reference to
    // the block until its destructor runs.
    if (m_Shared != nullptr)
        m_Shared->Release();
}

// The returned handle does not own the new instance. Once bound, the instance is deleted by the
// kit's end callback; letting the handle go leaves it in existence.
SoundChannel SoundChannel::Create(const SoundHandle& handle, bool paused)
{
    return SoundChannel(TARVO_NEW(SoundChannelInstance, kMemAudio)(handle, paused));
}

SoundChannelInstance* SoundChannel::operator->() const
{
    // Access through the arrow goes through the main-thread macro, while Get() and IsAlive() read
    // the block directly. The result can be null, so test it before calling through it when the
    // voice may have ended.
    TARVO_SOUND_MAIN_THREAD("SoundChannelInstance *SoundChannel::operator->() const");
    return Get();
}

// ---------------------------------------------------------------------------------------------
// The parameter buffer

void SoundChannelInstance::ParameterBuffer::Apply(FMOD::Channel* channel)
{
    // kPending lives in dirtyOther but speaks for both words: Buffer sets it even when the changed
    // bits are in dirty3D. Without it neither word is looked at.
    if ((dirtyOther & kPending) == 0)
        return;
    // Here and below a bit is cleared whatever the kit answered, so a later Apply sends only what
    // was buffered since.
    dirtyOther &= static_cast<uint16_t>(~kPending);
    if (dirtyOther & kMute)
        CHANNEL_CALL(channel->setMute(mute));
    dirtyOther &= static_cast<uint16_t>(~kMute);
    if (dirtyOther & kLoop)
        channel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
    dirtyOther &= static_cast<uint16_t>(~kLoop);
    // Once this bit is cleared, the next Update finds no held position and takes the channel off
    // the manager's pending-position list.
    if (dirtyOther & kPositionPCM)
        CHANNEL_CALL_AS("channel->setPosition(position_pcm, FMOD_TIMEUNIT_PCM)",
                        channel->setPosition(positionPCM, FMOD_TIMEUNIT_PCM));
    dirtyOther &= static_cast<uint16_t>(~kPositionPCM);
    // The group's bit is kept in dirty3D although it is applied here among the others; testing it
    // in dirtyOther would read kReverb, which has the same value.
    if (dirty3D & kChannelGroup)
        CHANNEL_CALL_AS("channel->setChannelGroup(group)", channel->setChannelGroup(channelGroup));
    dirty3D &= static_cast<uint16_t>(~kChannelGroup);
    if (dirtyOther & kPriority)
        CHANNEL_CALL(channel->setPriority(priority));
    dirtyOther &= static_cast<uint16_t>(~kPriority);
    if (dirtyOther & kReverb)
        CHANNEL_CALL_AS("channel->setReverbProperties(&reverbproperties)", channel->setReverbProperties(&reverb));
    dirtyOther &= static_cast<uint16_t>(~kReverb);
    // Testing the high bit is enough, since setDelay marks the high and low halves together
    // through DelayBits.
    if (dirtyOther & (kDelayHigh0 << FMOD_DELAYTYPE_DSPCLOCK_START))
        LogFailedAudioKitCall(
            kSoundChannelSource, __LINE__,
            "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, delayhi[FMOD_DELAYTYPE_DSPCLOCK_START], "
            "delaylo[FMOD_DELAYTYPE_DSPCLOCK_START])",
            channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, delayHigh[FMOD_DELAYTYPE_DSPCLOCK_START],
                              delayLow[FMOD_DELAYTYPE_DSPCLOCK_START]));
    dirtyOther &= static_cast<uint16_t>(~DelayBits(FMOD_DELAYTYPE_DSPCLOCK_START));
    if (dirtyOther & (kDelayHigh0 << FMOD_DELAYTYPE_DSPCLOCK_END))
        LogFailedAudioKitCall(kSoundChannelSource, __LINE__,
                              "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, delayhi[FMOD_DELAYTYPE_DSPCLOCK_END], "
                              "delaylo[FMOD_DELAYTYPE_DSPCLOCK_END])",
                              channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, delayHigh[FMOD_DELAYTYPE_DSPCLOCK_END],
                                                delayLow[FMOD_DELAYTYPE_DSPCLOCK_END]));
    dirtyOther &= static_cast<uint16_t>(~DelayBits(FMOD_DELAYTYPE_DSPCLOCK_END));
    if (dirtyOther & (kDelayHigh0 << FMOD_DELAYTYPE_DSPCLOCK_PAUSE))
        LogFailedAudioKitCall(
            kSoundChannelSource, __LINE__,
            "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_PAUSE, delayhi[FMOD_DELAYTYPE_DSPCLOCK_PAUSE], "
            "delaylo[FMOD_DELAYTYPE_DSPCLOCK_PAUSE])",
            channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_PAUSE, delayHigh[FMOD_DELAYTYPE_DSPCLOCK_PAUSE],
                              delayLow[FMOD_DELAYTYPE_DSPCLOCK_PAUSE]));
    dirtyOther &= static_cast<uint16_t>(~DelayBits(FMOD_DELAYTYPE_DSPCLOCK_PAUSE));
    if (dirtyOther & kPan)
        CHANNEL_CALL(channel->setPan(pan));
    dirtyOther &= static_cast<uint16_t>(~kPan);
    // Both vectors go out in one kit call, so a position set alone is sent with the stored
    // velocity, which is zero if none was ever given.
    if (dirty3D & kPosition)
    {
        FMOD_VECTOR pos = position, vel = velocity;
        CHANNEL_CALL(channel->set3DAttributes(&pos, &vel));
    }
    dirty3D &= static_cast<uint16_t>(~(kPosition | kVelocity));
    if (dirty3D & kConeOrientation)
    {
        FMOD_VECTOR orientation = coneOrientation;
        CHANNEL_CALL(channel->set3DConeOrientation(&orientation));
    }
    dirty3D &= static_cast<uint16_t>(~kConeOrientation);
    if (dirty3D & kDopplerLevel)
        CHANNEL_CALL_AS("channel->set3DDopplerLevel(dopplerlevel)", channel->set3DDopplerLevel(dopplerLevel));
    dirty3D &= static_cast<uint16_t>(~kDopplerLevel);
    if (dirty3D & (kMinDistance | kMaxDistance))
    {
        // Clamped as a bound channel clamps them; the buffer keeps the stored values.
        const float minDist = ClampMinDistance(minDistance);
        // The maximum is never sent below the minimum: a stored pair of 5 and 2 goes out as 5 and
        // 5, and -1 and -3 as 0 and 0.
        const float maxDist = std::max(minDist, maxDistance);
        CHANNEL_CALL(channel->set3DMinMaxDistance(minDist, maxDist));
    }
    dirty3D &= static_cast<uint16_t>(~(kMinDistance | kMaxDistance));
    if (dirty3D & kPanLevel)
    {
        const float panlevel = ClampPanLevel(panLevel);
        CHANNEL_CALL(channel->set3DPanLevel(panlevel));
    }
    dirty3D &= static_cast<uint16_t>(~kPanLevel);
    if (dirty3D & kSpread)
    {
        const float clampedSpread = ClampSpread(spread);
        CHANNEL_CALL_AS("channel->set3DSpread(spread)", channel->set3DSpread(clampedSpread));
    }
    dirty3D &= static_cast<uint16_t>(~kSpread);
}

// ---------------------------------------------------------------------------------------------
// SoundChannelInstance

SoundChannelInstance::SoundChannelInstance(const SoundHandle& handle, bool paused)
    : m_Paused(paused), m_Parameters(), m_UserData(SoundUserDataGeneric::Make(this)), m_SoundHandle(handle),
      m_WeakPtr(AudioWeakShared<SoundChannelInstance>::Create(this))
{
    // The buffer starts as all zeros with no dirty bits. These zeros are not the kit's defaults:
    // getters answer them while nothing is bound, but a value reaches the kit only after a setter
    // has marked it.
    std::memset(&m_Parameters, 0, sizeof m_Parameters);
    if (SoundManager* manager = GetSoundManager())
        manager->m_AllChannels.PushBack(m_AllChannelsNode);
}

SoundChannelInstance::~SoundChannelInstance()
{
    TARVO_SOUND_MAIN_THREAD("virtual SoundChannelInstance::~SoundChannelInstance()");
    // The source is told first, while the shared block still points here, so handles it holds
    // still resolve during the hook.
    ForgetSource();
    m_ChannelsNode.RemoveFromList();
    m_PendingNode.RemoveFromList();
    m_AllChannelsNode.RemoveFromList();
    m_PendingPositionNode.RemoveFromList();
    // Blanking the target is what turns the surviving handles to null. It must precede the
    // Release, after which this instance has no claim on the block.
    m_WeakPtr->m_Target = nullptr;
    m_WeakPtr->Release();
    m_WeakPtr = nullptr;
    m_SoundHandle.Release();
}

// Clears m_Source after the notice, so the source hears it once even when Stop on a pending
// channel is followed by the destructor.
void SoundChannelInstance::ForgetSource()
{
    if (m_Source != nullptr && g_SourceHooks.forgetChannel != nullptr)
        g_SourceHooks.forgetChannel(m_Source, this);
    m_Source = nullptr;
}

// Binds the instance to its kit channel, or unbinds it with null, in which case the setters go
// back to buffering. The change counter moves either way.
void SoundChannelInstance::SetFMODChannel(FMOD::Channel* channel)
{
    TARVO_SOUND_MAIN_THREAD("void SoundChannelInstance::SetFMODChannel(FMOD::Channel *)");
    ++m_Changes;
    m_FMODChannel = channel;
    if (channel == nullptr)
        return;
    FMOD::Channel* fmodchannel = channel;
    // The kit keeps the address of a member of this instance, so the instance must not move or die
    // while the kit can still call back. It is set before the callback so that the callback can
    // find its owner.
    CHANNEL_CALL(fmodchannel->setUserData(&m_UserData));
    CHANNEL_CALL(fmodchannel->setCallback(FMODChannelCallback));
    // Must be read before the buffered values are applied, because UpdatePitch multiplies by it.
    // With the initial 1.0 a pitch of 1.5 would ask for 1.5 Hz; with 44100 read here it asks for
    // 66150 Hz.
    CHANNEL_CALL(fmodchannel->getFrequency(&m_BaseFrequency));
    ApplyBufferedParameters();
}

// Volume, rate and pause have no dirty bits and are sent on each call. Pause goes last, so a voice
// handed over paused starts only with its other settings in place.
void SoundChannelInstance::ApplyBufferedParameters()
{
    TARVO_SOUND_MAIN_THREAD("void SoundChannelInstance::ApplyBufferedParameters()");
    if (m_FMODChannel == nullptr)
        return;
    m_Parameters.Apply(m_FMODChannel);
    UpdateVolume();
    UpdatePitch();
    UpdatePauseState();
    if (m_Source != nullptr && g_SourceHooks.updateSpatializerActivity != nullptr)
        g_SourceHooks.updateSpatializerActivity(m_Source);
}

// The scale counts only while its flag is set: volume 0.5 with scale 0.4 gives 0.2, or 0.5 with
// the flag off. Without a channel nothing is lost, as binding calls this again.
void SoundChannelInstance::UpdateVolume()
{
    if (m_FMODChannel == nullptr)
        return;
    const float mixVolume = m_Volume * (m_UseVolumeScale ? m_VolumeScale : 1.0f);
    CHANNEL_CALL(m_FMODChannel->setVolume(mixVolume));
}

void SoundChannelInstance::UpdatePitch()
{
    // Counted before the null test, because the rate is part of what m_Changes guards even when no
    // channel is bound.
    ++m_Changes;
    if (m_FMODChannel == nullptr)
        return;
    CHANNEL_CALL(m_FMODChannel->setFrequency(m_Pitch * m_DopplerPitch * m_BaseFrequency));
}

// Writing m_Paused alone does not reach the kit; this call, or a new ApplyBufferedParameters,
// passes it on.
void SoundChannelInstance::UpdatePauseState()
{
    if (m_FMODChannel == nullptr)
        return;
    const bool paused = m_Paused;
    CHANNEL_CALL(m_FMODChannel->setPaused(paused));
}

// A pending instance is only flagged and cut from its source; it stays alive and on its list. With
// a bound channel the instance may be gone on return, so neither code added after the kit call nor
// the caller may touch it through a raw pointer.
void SoundChannelInstance::Stop()
{
    TARVO_SOUND_MAIN_THREAD("void SoundChannelInstance::Stop()");
    if (IsPending())
    {
        ForgetSource();
        m_StoppedWhilePending = true;
    }
    // The kit's end callback runs inside stop and destroys this instance.
    if (m_FMODChannel != nullptr)
        CHANNEL_CALL(m_FMODChannel->stop());
}

// Expects positionPCM to be stored already. The list test keeps a second hold from linking the
// same node twice.
void SoundChannelInstance::HoldPosition()
{
    m_Parameters.dirtyOther |= ParameterBuffer::kPositionPCM | ParameterBuffer::kPending;
    if (!m_PendingPositionNode.IsInList())
        if (SoundManager* manager = GetSoundManager())
            manager->m_PendingPositionChannels.PushBack(m_PendingPositionNode);
}

// Needs a bound channel, which Update checks first. A refusal is not logged: the bit stays set and
// the next Update tries again.
void SoundChannelInstance::ApplyPendingPosition()
{
    if (m_FMODChannel->setPosition(m_Parameters.positionPCM, FMOD_TIMEUNIT_PCM) == FMOD_OK)
        m_Parameters.dirtyOther &= static_cast<uint16_t>(~ParameterBuffer::kPositionPCM);
}

FMOD_RESULT SoundChannelInstance::FMODChannelCallback(FMOD::Channel* fmodchannel, FMOD_CHANNEL_CALLBACKTYPE type, void*,
                                                      void*)
{
    void* userData = nullptr;
    CHANNEL_CALL(fmodchannel->getUserData((void**)&userData));
    SoundChannelInstance* channel = SoundUserDataGeneric::OwnerOf<SoundChannelInstance>(userData);
    // No owner means the voice was already let go, as after the user data is cleared below, and
    // there is nothing to update or delete.
    if (channel == nullptr)
        return FMOD_OK;
    if (type == FMOD_CHANNEL_CALLBACKTYPE_VIRTUALVOICE)
    {
        if (channel->m_Source != nullptr && g_SourceHooks.updateSpatializerActivity != nullptr)
            g_SourceHooks.updateSpatializerActivity(channel->m_Source);
        return FMOD_OK;
    }
    if (type != FMOD_CHANNEL_CALLBACKTYPE_END)
        return FMOD_OK;
    // Called while the channel is still whole and linked to its source; the forgetChannel notice
    // follows from the destructor.
    if (channel->m_Source != nullptr && g_SourceHooks.updateSpatializerActivity != nullptr)
        g_SourceHooks.updateSpatializerActivity(channel->m_Source);
    // Done before the delete, so that a later callback on this kit channel finds no owner instead
    // of freed memory.
    CHANNEL_CALL(fmodchannel->setUserData(NULL));
    // A finished stream lets its clip drop the sound, so that it can be disposed.
    SoundHandle::Instance* sound = channel->m_SoundHandle.GetInstance();
    // Applies only to streams with a nonzero resource size. It has to run before the delete, since
    // the clip is given the handle stored in the channel.
    if (sound != nullptr && (sound->m_Mode & FMOD_CREATESTREAM) != 0 && sound->m_Resource.m_Size != 0)
        if (SampleClip* clip = sound->GetClip())
            clip->ReleaseSoundIfSame(channel->m_SoundHandle);
    // The destructor unlinks the instance from its lists and empties the handles; channel must not
    // be used past this point.
    TARVO_DELETE(channel, kMemAudio);
    return FMOD_OK;
}

// The setters: stored, then passed on with a channel or marked pending without one.
bool SoundChannelInstance::Buffer(uint16_t ParameterBuffer::*word, uint16_t bits)
{
    // Moves on each call, even when the new value equals the old one, so a resting source's cached
    // entry is dropped rather than wrongly kept.
    ++m_Changes;
    if (m_FMODChannel == nullptr)
    {
        // Bits accumulate across setters, while a repeated setter just overwrites its stored
        // value, so only the last one is applied.
        m_Parameters.*word |= bits;
        m_Parameters.dirtyOther |= ParameterBuffer::kPending;
        return false;
    }
    // The caller is about to send the value itself, so an older mark is dropped to keep Apply from
    // sending it again. True tells the caller to make that kit call.
    m_Parameters.*word &= static_cast<uint16_t>(~bits);
    return true;
}

// A null pointer leaves that vector's stored value and bit alone: a position alone marks 1, both
// mark 3. With a channel the pointers are forwarded as given, null included.
FMOD_RESULT SoundChannelInstance::set3DAttributes(const FMOD_VECTOR* position, const FMOD_VECTOR* velocity)
{
    TARVO_SOUND_MAIN_THREAD("FMOD_RESULT SoundChannelInstance::set3DAttributes(const FMOD_VECTOR *, const "
                            "FMOD_VECTOR *)");
    uint16_t bits = 0;
    if (position != nullptr)
    {
        m_Parameters.position = *position;
        bits |= ParameterBuffer::kPosition;
    }
    if (velocity != nullptr)
    {
        m_Parameters.velocity = *velocity;
        bits |= ParameterBuffer::kVelocity;
    }
    if (!Buffer(&ParameterBuffer::dirty3D, bits))
        return FMOD_OK;
    return CHANNEL_CALL(m_FMODChannel->set3DAttributes(position, velocity));
}

// Null keeps the stored orientation but still marks it, so without a channel the stored vector is
// what binding will send.
FMOD_RESULT SoundChannelInstance::set3DConeOrientation(FMOD_VECTOR* orientation)
{
    TARVO_SOUND_MAIN_THREAD("FMOD_RESULT SoundChannelInstance::set3DConeOrientation(FMOD_VECTOR *)");
    if (orientation != nullptr)
        m_Parameters.coneOrientation = *orientation;
    if (!Buffer(&ParameterBuffer::dirty3D, ParameterBuffer::kConeOrientation))
        return FMOD_OK;
    return CHANNEL_CALL(m_FMODChannel->set3DConeOrientation(orientation));
}

// The stored vector is written first and serves as the answer without a channel; with one, the kit
// is asked to fill in its own.
FMOD_RESULT SoundChannelInstance::get3DConeOrientation(FMOD_VECTOR* orientation)
{
    TARVO_SOUND_MAIN_THREAD("FMOD_RESULT SoundChannelInstance::get3DConeOrientation(FMOD_VECTOR *)");
    if (orientation == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *orientation = m_Parameters.coneOrientation;
    return m_FMODChannel != nullptr ? CHANNEL_CALL(m_FMODChannel->get3DConeOrientation(orientation)) : FMOD_OK;
}

FMOD_RESULT SoundChannelInstance::set3DDopplerLevel(float level)
{
    TARVO_SOUND_MAIN_THREAD("FMOD_RESULT SoundChannelInstance::set3DDopplerLevel(float)");
    m_Parameters.dopplerLevel = level;
    if (!Buffer(&ParameterBuffer::dirty3D, ParameterBuffer::kDopplerLevel))
        return FMOD_OK;
    // The macro logs the argument as it is spelled in the call, so renaming this local changes the
    // log text.
    const float dopplerlevel = level;
    return CHANNEL_CALL(m_FMODChannel->set3DDopplerLevel(dopplerlevel));
}

FMOD_RESULT SoundChannelInstance::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    TARVO_SOUND_MAIN_THREAD("FMOD_RESULT SoundChannelInstance::set3DMinMaxDistance(float, float)");
    // The raw pair is stored, so GetParameters shows what the caller asked for, not what the kit
    // received.
    m_Parameters.minDistance = minDistance;
    m_Parameters.maxDistance = maxDistance;
    if (!Buffer(&ParameterBuffer::dirty3D, ParameterBuffer::kMinDistance | ParameterBuffer::kMaxDistance))
        return FMOD_OK;
    // Must stay the same rule as in ParameterBuffer::Apply, or a voice would sound different
    // depending on whether the distance was set before or after binding.
    const float minDist = ClampMinDistance(minDistance);
    const float maxDist = std::max(minDist, maxDistance);
    return CHANNEL_CALL(m_FMODChannel->set3DMinMaxDistance(minDist, maxDist));
}

FMOD_RESULT SoundChannelInstance::set3DPanLevel(float level)
{
    TARVO_SOUND_MAIN_THREAD("FMOD_RESULT SoundChannelInstance::set3DPanLevel(float)");
    m_Parameters.panLevel = level;
    if (!Buffer(&ParameterBuffer::dirty3D, ParameterBuffer::kPanLevel))
        return FMOD_OK;
    const float panlevel = ClampPanLevel(level);
    return CHANNEL_CALL(m_FMODChannel->set3DPanLevel(panlevel));
}

FMOD_RESULT SoundChannelInstance::set3DSpread(float angle)
{
    TARVO_SOUND_MAIN_THREAD("FMOD_RESULT SoundChannelInstance::set3DSpread(float)");
    m_Parameters.spread = angle;
    if (!Buffer(&ParameterBuffer::dirty3D, ParameterBuffer::kSpread))
        return FMOD_OK;
    const float spread = ClampSpread(angle);
    return CHANNEL_CALL(m_FMODChannel->set3DSpread(spread));
}

FMOD_RESULT SoundChannelInstance::setChannelGroup(FMOD::ChannelGroup* group)
{
    TARVO_SOUND_MAIN_THREAD("FMOD_RESULT SoundChannelInstance::setChannelGroup(FMOD::ChannelGroup *)");
    m_Parameters.channelGroup = group;
    if (!Buffer(&ParameterBuffer::dirty3D, ParameterBuffer::kChannelGroup))
        return FMOD_OK;
    return CHANNEL_CALL(m_FMODChannel->setChannelGroup(group));
}

FMOD_RESULT SoundChannelInstance::setDelay(FMOD_DELAYTYPE delaytype, unsigned int delayhi, unsigned int delaylo)
{
    TARVO_SOUND_MAIN_THREAD("FMOD_RESULT SoundChannelInstance::setDelay(FMOD_DELAYTYPE, unsigned int, unsigned int)");
    // Guards both the delay arrays and the bit shifts in DelayBits, which would spill into other
    // parameters' bits.
    if (delaytype < 0 || delaytype >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    m_Parameters.delayHigh[delaytype] = delayhi;
    m_Parameters.delayLow[delaytype] = delaylo;
    if (!Buffer(&ParameterBuffer::dirtyOther, DelayBits(delaytype)))
        return FMOD_OK;
    return CHANNEL_CALL(m_FMODChannel->setDelay(delaytype, delayhi, delaylo));
}

// Answers from the buffer and never asks the kit, so a type that was never set reads as 0 and 0.
// Either output may be null.
FMOD_RESULT SoundChannelInstance::getDelay(FMOD_DELAYTYPE type, unsigned int* high, unsigned int* low)
{
    TARVO_SOUND_MAIN_THREAD("FMOD_RESULT SoundChannelInstance::getDelay(FMOD_DELAYTYPE, unsigned int *, unsigned "
                            "int *)");
    if (type < 0 || type >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    if (high != nullptr)
        *high = m_Parameters.delayHigh[type];
    if (low != nullptr)
        *low = m_Parameters.delayLow[type];
    return FMOD_OK;
}

FMOD_RESULT SoundChannelInstance::setMute(bool mute)
{
    TARVO_SOUND_MAIN_THREAD("FMOD_RESULT SoundChannelInstance::setMute(bool)");
    m_Parameters.mute = mute;
    if (!Buffer(&ParameterBuffer::dirtyOther, ParameterBuffer::kMute))
        return FMOD_OK;
    return CHANNEL_CALL(m_FMODChannel->setMute(mute));
}

// Unlike pan level and spread, the value is passed on unclamped.
FMOD_RESULT SoundChannelInstance::setPan(float pan)
{
    TARVO_SOUND_MAIN_THREAD("FMOD_RESULT SoundChannelInstance::setPan(float)");
    m_Parameters.pan = pan;
    if (!Buffer(&ParameterBuffer::dirtyOther, ParameterBuffer::kPan))
        return FMOD_OK;
    return CHANNEL_CALL(m_FMODChannel->setPan(pan));
}

FMOD_RESULT SoundChannelInstance::setPriority(int priority)
{
    TARVO_SOUND_MAIN_THREAD("FMOD_RESULT SoundChannelInstance::setPriority(int)");
    m_Parameters.priority = priority;
    if (!Buffer(&ParameterBuffer::dirtyOther, ParameterBuffer::kPriority))
        return FMOD_OK;
    return CHANNEL_CALL(m_FMODChannel->setPriority(priority));
}

// Null leaves the stored properties as they are, yet marks them, so binding sends the stored set.
FMOD_RESULT SoundChannelInstance::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* properties)
{
    TARVO_SOUND_MAIN_THREAD("FMOD_RESULT SoundChannelInstance::setReverbProperties(const "
                            "FMOD_REVERB_CHANNELPROPERTIES *)");
    if (properties != nullptr)
        m_Parameters.reverb = *properties;
    if (!Buffer(&ParameterBuffer::dirtyOther, ParameterBuffer::kReverb))
        return FMOD_OK;
    return CHANNEL_CALL(m_FMODChannel->setReverbProperties(properties));
}

FMOD_RESULT SoundChannelInstance::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* properties)
{
    TARVO_SOUND_MAIN_THREAD("FMOD_RESULT SoundChannelInstance::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES "
                            "*)");
    if (properties == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *properties = m_Parameters.reverb;
    return m_FMODChannel != nullptr ? CHANNEL_CALL(m_FMODChannel->getReverbProperties(properties)) : FMOD_OK;
}

FMOD_RESULT SoundChannelInstance::SetLoop(bool loop)
{
    TARVO_SOUND_MAIN_THREAD("FMOD_RESULT SoundChannelInstance::SetLoop(bool)");
    m_Parameters.loop = loop;
    if (!Buffer(&ParameterBuffer::dirtyOther, ParameterBuffer::kLoop))
        return FMOD_OK;
    return CHANNEL_CALL(m_FMODChannel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF));
}

// Bypasses Buffer because a bound channel can still refuse a seek for the moment, in which case
// the position has to be held as if there were no channel.
FMOD_RESULT SoundChannelInstance::SetPositionPCM(unsigned int samples)
{
    TARVO_SOUND_MAIN_THREAD("FMOD_RESULT SoundChannelInstance::SetPositionPCM(unsigned int)");
    m_Parameters.positionPCM = samples;
    // Cancels an earlier hold. If 48000 is still waiting and 1000 is now accepted, Update finds
    // the bit clear and leaves the list instead of jumping to 48000.
    m_Parameters.dirtyOther &= static_cast<uint16_t>(~ParameterBuffer::kPositionPCM);
    if (m_FMODChannel == nullptr)
    {
        HoldPosition();
        return FMOD_OK;
    }
    const FMOD_RESULT result = m_FMODChannel->setPosition(samples, FMOD_TIMEUNIT_PCM);
    // Only "not ready" is worth retrying; other failures are logged and dropped. The answer is
    // FMOD_OK in each case.
    if (result == FMOD_ERR_NOTREADY)
        HoldPosition();
    else if (result != FMOD_OK)
        LogFailedAudioKitCall(kSoundChannelSource, __LINE__, "result", result);
    return FMOD_OK;
}

// Answers 0 without a channel, even when a start position is being held for it.
FMOD_RESULT SoundChannelInstance::GetPositionMS(unsigned int* position)
{
    TARVO_SOUND_MAIN_THREAD("FMOD_RESULT SoundChannelInstance::GetPositionMS(unsigned int *)");
    if (position == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *position = 0;
    return m_FMODChannel != nullptr ? CHANNEL_CALL(m_FMODChannel->getPosition(position, FMOD_TIMEUNIT_MS)) : FMOD_OK;
}

// A voice still waiting for its channel answers false, the same as one that is not playing;
// IsPending tells them apart.
FMOD_RESULT SoundChannelInstance::isPlaying(bool* playing)
{
    TARVO_SOUND_MAIN_THREAD("FMOD_RESULT SoundChannelInstance::isPlaying(bool *)");
    if (playing == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *playing = false;
    return m_FMODChannel != nullptr ? CHANNEL_CALL(m_FMODChannel->isPlaying(playing)) : FMOD_OK;
}

// Without a channel the answer is true, since no real voice is sounding.
FMOD_RESULT SoundChannelInstance::isVirtual(bool* isVirtual)
{
    TARVO_SOUND_MAIN_THREAD("FMOD_RESULT SoundChannelInstance::isVirtual(bool *)");
    if (isVirtual == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *isVirtual = true;
    return m_FMODChannel != nullptr ? CHANNEL_CALL(m_FMODChannel->isVirtual(isVirtual)) : FMOD_OK;
}

#undef CHANNEL_CALL
#undef CHANNEL_CALL_AS
