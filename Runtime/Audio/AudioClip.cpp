/*
 * Gives audio clips their kit sounds, from stored data or from a live source, and answers
 * questions about their format. The base clip loads a stored resource through the sound manager
 * and hands out channels. The derived clip adds an optional legacy record for downloads, movies
 * and scripts, and rebuilds its sound from whichever source is set. Kit threads call back for
 * script and movie samples and find the clip through a weak pointer. Two locks, the PCM lock
 * before the queue lock, keep those calls apart from the clip's destruction.
 */
#include "Runtime/Audio/AudioClip.h"

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioDownloadStream.h"
#include "Runtime/Audio/AudioKitCallbacks.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Modules/AudioInterfaces.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Persistence/PersistentManager.h"

#include <cmath>
#include <cstring>

namespace
{
const char* const kAudioClipSource = "Runtime/Audio/AudioClip";

// The flags value with which a threaded load integrates what PrepareLoadedData made.
constexpr uint32_t kDidLoadThreaded = 2;

// Null both without a manager and with audio disabled, so callers need a single test.
AudioManager* EnabledAudioManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && !manager->IsAudioDisabled() ? manager : nullptr;
}

bool AudioEnabled()
{
    return EnabledAudioManager() != nullptr;
}

// Guards every clip's byte queue and the kit threads' way to a fed clip.
Mutex& AudioQueueLock()
{
    static Mutex lock;
    return lock;
}

Object* ProduceSampleClip(MemLabel label, ObjectCreationMode mode)
{
    return ProduceObjectOfClass<SampleClip>(label, mode);
}

Object* ProduceAudioClip(MemLabel label, ObjectCreationMode mode)
{
    return ProduceObjectOfClass<AudioClip>(label, mode);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// SampleClip

SampleClip::SampleClip(MemLabel label) : NamedObject(label), m_WeakPtr(AudioWeakShared<SampleClip>::Create(this)) {}

// Covers a clip destroyed without ReleaseBeforeDestroy, which leaves the pointer null when it has
// run, so the reference is released once.
SampleClip::~SampleClip()
{
    if (m_WeakPtr != nullptr)
    {
        m_WeakPtr->m_Target = nullptr;
        m_WeakPtr->Release();
    }
}

void SampleClip::ReleaseBeforeDestroy()
{
    m_ModifiedNode.RemoveFromList();
    if (m_WeakPtr != nullptr)
    {
        // Cleared before the release, because others may still hold the weak pointer and must find
        // no clip there.
        m_WeakPtr->m_Target = nullptr;
        m_WeakPtr->Release();
        m_WeakPtr = nullptr;
    }
    Super::ReleaseBeforeDestroy();
}

SoundHandle::LoadState SampleClip::GetLoadState() const
{
    if (!AudioEnabled() || !m_Sound.IsValid())
        return SoundHandle::kLoadStateNone;
    return m_Sound->GetLoadState();
}

// Turns the clip's stored settings into the flags its sound is opened with. GetHandleFlags also
// relies on the result, so both see the same corrected load type.
FMOD_MODE SampleClip::CalculateFMODMode() const
{
    const bool hardware = m_CompressionFormat == 4 || m_CompressionFormat == 5 || m_CompressionFormat == 8;
    FMOD_MODE mode = FMOD_LOOP_NORMAL | FMOD_3D | (hardware ? FMOD_HARDWARE : FMOD_SOFTWARE);
    // Tracker files are not opened with the non-blocking flag, even when background loading is
    // set; that case logs an error and blocks.
    if (m_IsTrackerFormat)
    {
        mode |= FMOD_ACCURATETIME;
        if (m_LoadInBackground)
            ErrorStringObject("At present background loading of tracked music files is not supported and will "
                              "therefore block the system. Consider changing the load type of the AudioClip such that "
                              "it is loaded when the scene is initialized.",
                              GetInstanceID());
    }
    else if (m_LoadInBackground)
        mode |= FMOD_NONBLOCKING;
    // Only this copy is corrected; the stored load type stays as it is.
    int loadType = m_LoadType;
    // A stereo stream of 0.3 s becomes a compressed sample, while one of 0.5 s still streams. With
    // three channels or more, a compressed sample whose format is not 0 becomes a stream instead.
    if (m_Channels < 3)
    {
        if (loadType == kStreaming && m_Length < 0.5f)
            loadType = kCompressedInMemory;
    }
    else if (loadType == kCompressedInMemory && m_CompressionFormat != 0)
        loadType = kStreaming;
    mode |= loadType == kStreaming            ? FMOD_CREATESTREAM
            : loadType == kCompressedInMemory ? FMOD_CREATECOMPRESSEDSAMPLE
                                              : FMOD_CREATESAMPLE;
    return mode;
}

// A stream has one playing position, so it cannot be shared by several channels; tracker music
// kept compressed is treated alike. The test uses the corrected mode, so a short clip turned into
// a sample can be shared.
uint32_t SampleClip::GetHandleFlags() const
{
    const FMOD_MODE mode = CalculateFMODMode();
    if ((mode & FMOD_CREATESTREAM) != 0 || (m_IsTrackerFormat && (mode & FMOD_CREATECOMPRESSEDSAMPLE) != 0))
        return SoundHandle::kOneSoundPerChannel;
    return 0;
}

bool SampleClip::HasValidStoredFormat() const
{
    return std::isfinite(m_Length) && std::isfinite(static_cast<float>(m_Frequency));
}

unsigned int SampleClip::GetStoredSampleCount() const
{
    // Worked out in double: 2.5 s at 44100 Hz gives 110250.
    const double samples = static_cast<double>(m_Length) * m_Frequency;
    // Written as a negated comparison so that a length that is not a number also gives 0. The
    // upper limit below is needed because converting a double that does not fit in an unsigned int
    // is undefined.
    if (!(samples > 0.0))
        return 0;
    return samples >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<unsigned int>(samples);
}

// The early returns leave m_Sound as it was, so callers must test the handle to learn whether
// there is a sound.
void SampleClip::LoadSound()
{
    if (!AudioEnabled() || m_Resource.m_Source.empty())
        return;
    // Stored data with a length or rate that is not a number never loads.
    if (!HasValidStoredFormat())
    {
        ErrorStringObject("The audio clip's stored length or frequency is not a finite number.", GetInstanceID());
        return;
    }
    SoundManager* manager = GetSoundManager();
    if (manager == nullptr)
        return;
    m_Sound = manager->GetHandle(m_Resource, m_SubsoundIndex, CalculateFMODMode(), GetHandleFlags(), this, false);
}

// Returns true even when audio is off or no sound came of it; GetLoadState tells how the load
// went. Loading a clip that is not set to preload departs from its stored setting, so it is
// registered as modified.
bool SampleClip::LoadAudioData()
{
    if (!AudioEnabled())
        return true;
    LoadSound();
    if (!m_PreloadAudioData)
        if (SoundManager* manager = GetSoundManager())
            manager->RegisterModifiedClip(this);
    return true;
}

bool SampleClip::UnloadAudioData()
{
    if (!AudioEnabled())
        return true;
    if (m_Sound.IsValid())
    {
        // Loaded and failed sounds are settled. Any other state draws a warning, but the unload
        // still goes ahead.
        const SoundHandle::LoadState state = m_Sound->GetLoadState();
        if (state != SoundHandle::kLoadStateLoaded && state != SoundHandle::kLoadStateFailed)
            WarningStringObject("Dynamically unloading a sound that hasn't finished loading yet. If you see this "
                                "message a lot, some scripts may be doing too many dynamic load/unload operations "
                                "which will negatively affect performance.",
                                GetInstanceID());
    }
    if (SoundManager* manager = GetSoundManager())
    {
        manager->UnloadClip(this);
        // The reverse of LoadAudioData: here it is the clip set to preload that no longer matches
        // its setting.
        if (m_PreloadAudioData)
            manager->RegisterModifiedClip(this);
    }
    return true;
}

SoundChannel SampleClip::CreateChannel(bool paused, uint64_t startTick)
{
    if (!AudioEnabled())
        return SoundChannel();
    // Loads on demand, so a clip that was not preloaded gets its sound when it is first played.
    if (!m_Sound.IsValid())
        LoadSound();
    SoundChannel channel = m_Sound.CreateChannel(paused);
    // The 64-bit tick goes to the kit as two halves: 0x100000002 is sent as 1 and 2. A tick of 0
    // sets no delay. If the call fails, this is logged and the channel is returned all the same.
    if (channel.IsAlive() && startTick != 0)
        LogFailedAudioKitCall(kAudioClipSource, __LINE__,
                              "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, (UInt32)(startTick >> 32), "
                              "(UInt32)startTick)",
                              channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START,
                                                static_cast<unsigned int>(startTick >> 32),
                                                static_cast<unsigned int>(startTick)));
    return channel;
}

void SampleClip::ReleaseSoundIfSame(const SoundHandle& handle)
{
    // The null test keeps two empty handles from counting as the same sound.
    if (m_Sound.GetInstance() != nullptr && m_Sound.GetInstance() == handle.GetInstance())
        m_Sound.Release();
}

// ---------------------------------------------------------------------------------------------
// AudioClip

AudioClip::AudioClip(MemLabel label) : SampleClip(label) {}

AudioClip::~AudioClip()
{
    // Still set only when PrepareLoadedData made a sound that OnAfterLoad did not take over.
    if (m_PreloadedSound != nullptr)
        TARVO_DELETE(m_PreloadedSound, kMemAudio);
    TARVO_DELETE(m_LegacyData, kMemAudio);
}

void AudioClip::ReleaseBeforeDestroy()
{
    // The sound goes before the download stream is deleted, since it may have been made to read
    // from that stream.
    ReleaseSound();
    if (m_LegacyData == nullptr)
    {
        Super::ReleaseBeforeDestroy();
        return;
    }
    TARVO_DELETE(m_LegacyData->m_Stream, kMemAudio);
    m_LegacyData->m_Stream = nullptr;
    // The kit's threads may still call a fed sound's callbacks; they find the clip through its weak
    // pointer under these locks (the PCM lock first), so once it is cleared none is inside.
    AudioManager* manager = GetAudioManagerPtr();
    AudioScriptBufferManager* buffers = manager != nullptr ? manager->FindScriptBufferManager() : nullptr;
    // Locked by hand because there may be no buffer manager; the unlock at the end tests the same
    // pointer.
    if (buffers != nullptr)
        buffers->GetPCMLock().Lock();
    {
        Mutex::AutoLock lock(AudioQueueLock());
        // ScriptPCMReadCallback uses this handle under the PCM lock, so freeing it here cannot
        // overlap with a running reader.
        if (m_LegacyData->m_ScriptObject != 0 && GetAudioScriptHooks().freeObjectHandle != nullptr)
            GetAudioScriptHooks().freeObjectHandle(m_LegacyData->m_ScriptObject);
        m_LegacyData->m_ScriptObject = 0;
        // Clears the weak pointer while the queue lock is held. A callback looking up the clip
        // under that lock finds it either whole or gone.
        Super::ReleaseBeforeDestroy();
    }
    if (buffers != nullptr)
        buffers->GetPCMLock().Unlock();
}

// Asking for the record creates it, and a clip that has one answers length and channel questions
// from its sound instead of its stored values. Use HasLegacyData to test without that effect.
AudioClip::LegacyData* AudioClip::GetLegacyData()
{
    if (m_LegacyData == nullptr)
        m_LegacyData = TARVO_NEW(LegacyData, kMemAudio)();
    return m_LegacyData;
}

bool AudioClip::LegacyAudioEnabled() const
{
    return m_LegacyData != nullptr && AudioEnabled();
}

// Takes over the stream only on success; on a false return the clip has not stored it. True does
// not mean that a sound exists: a download may still be arriving, and IsLegacyReady tries again
// later. A null stream only clears the movie.
bool AudioClip::InitFromStream(AudioDownloadStream* stream, const char* url, bool realtime, bool compressed, int type)
{
    LegacyData& legacy = *GetLegacyData();
    if (stream != nullptr)
    {
        // The extension of the URL's last path part, in lower case.
        const char* text = url != nullptr ? url : "";
        // The search for the dot starts at the last slash, so a dot in a folder name is not taken:
        // "music.v2/Song.OGG" gives "ogg" and "music.v2/song" gives an empty extension.
        const char* slash = std::strrchr(text, '/');
        const char* dot = std::strrchr(slash != nullptr ? slash : text, '.');
        core::string extension(dot != nullptr ? dot + 1 : "");
        // GetAudioTypeFromExtension compares exactly and lists lower-case names.
        for (size_t i = 0; i < extension.size(); ++i)
            if (extension[i] >= 'A' && extension[i] <= 'Z')
                extension[i] = static_cast<char>(extension[i] - 'A' + 'a');
        // A type given by the caller wins over the extension.
        if (type == 0)
            type = GetAudioTypeFromExtension(extension.c_str());
        if (type == 0)
        {
            ErrorFormat("Unable to determine the audio type from the URL (%s) . Please specify the type.", text);
            return false;
        }
        const bool tracker = type == FMOD_SOUND_TYPE_IT || type == FMOD_SOUND_TYPE_MOD || type == FMOD_SOUND_TYPE_S3M ||
                             type == FMOD_SOUND_TYPE_XM;
        if (realtime && tracker)
        {
            ErrorString("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded "
                        "before they can play.");
            return false;
        }
        legacy.m_Type = type;
        // From here on the clip owns the stream, and ReleaseBeforeDestroy deletes it.
        legacy.m_Stream = stream;
        // Must be set before ReloadSound, as CreateLegacySound ignores the stream without it.
        legacy.m_NeedsCreate = true;
        legacy.m_RealtimeStream = realtime;
        legacy.m_Compressed = compressed;
        ReloadSound();
    }
    legacy.m_Movie = nullptr;
    return true;
}

// More than a query: for a download or movie without a sound yet, each call tries to make one.
// Calling it repeatedly is how a finished download becomes playable.
bool AudioClip::IsLegacyReady()
{
    if (!AudioEnabled())
        return false;
    if (m_LegacyData == nullptr)
        return m_Sound.IsValid() && m_Sound->GetLoadState() == SoundHandle::kLoadStateLoaded;
    LegacyData& legacy = *m_LegacyData;
    // A record with neither stream nor movie, or with a script source, has nothing to wait for; a
    // state of 0 means the sound was already made.
    if ((legacy.m_Stream == nullptr && legacy.m_Movie == nullptr) || legacy.m_ScriptStream != 0 || legacy.m_State == 0)
        return true;
    if (ReloadSound())
    {
        legacy.m_State = 0;
        return true;
    }
    legacy.m_State = 3;
    return false;
}

// The order of the fields and the Align calls is the stored layout, so changing either would
// misread existing data. The base clip's fields are transferred here too, straight after the named
// object's.
template <typename TransferFunction> void AudioClip::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_LoadType, "m_LoadType");
    transfer.Transfer(m_Channels, "m_Channels");
    transfer.Transfer(m_Frequency, "m_Frequency");
    transfer.Transfer(m_BitsPerSample, "m_BitsPerSample");
    transfer.Transfer(m_Length, "m_Length");
    transfer.Transfer(m_IsTrackerFormat, "m_IsTrackerFormat");
    // Pads after the single flag, so that the integer that follows starts on an aligned position;
    // the pair of flags further down is padded likewise.
    transfer.Align();
    transfer.Transfer(m_SubsoundIndex, "m_SubsoundIndex");
    transfer.Transfer(m_PreloadAudioData, "m_PreloadAudioData");
    transfer.Transfer(m_LoadInBackground, "m_LoadInBackground");
    transfer.Transfer(m_Legacy3D, "m_Legacy3D");
    transfer.Align();
    transfer.Transfer(m_Resource, "m_Resource");
    transfer.Transfer(m_CompressionFormat, "m_CompressionFormat");
    transfer.Align();
}

TARVO_IMPLEMENT_TRANSFERS(AudioClip)

void AudioClip::PrepareLoadedData()
{
    // May run on the loading thread: only the kit sound is made here.
    AudioManager* manager = EnabledAudioManager();
    // Streaming clips are left to be opened when they are needed, and a sound already waiting for
    // OnAfterLoad is not overwritten.
    if (manager == nullptr || !m_PreloadAudioData || m_LoadType == kStreaming || m_Resource.m_Source.empty() ||
        !HasValidStoredFormat() || m_PreloadedSound != nullptr)
        return;
    SoundManager* sounds = manager->GetSoundManager();
    // Size and offset are passed on as 32-bit numbers. A resource beyond that range is not
    // prepared, rather than being cut to a wrong position.
    if (sounds == nullptr || m_Resource.m_Size > 0xFFFFFFFFull || m_Resource.m_Offset > 0xFFFFFFFFull)
        return;
    sounds->CreateFMODSound(&m_PreloadedSound, m_Resource.m_Source.c_str(), CalculateFMODMode(), this,
                            static_cast<unsigned int>(m_Resource.m_Size),
                            static_cast<unsigned int>(m_Resource.m_Offset), nullptr);
}

// Completes either kind of load. After a threaded load it takes over the prepared sound; after any
// other it loads a preloading clip that does not stream. A threaded load that prepared nothing
// does neither, and the sound is then made on demand.
void AudioClip::OnAfterLoad(uint32_t mode)
{
    Super::OnAfterLoad(mode);
    if ((mode & kDidLoadThreaded) != 0 && m_PreloadedSound != nullptr)
    {
        SoundHandle::Instance* preloaded = m_PreloadedSound;
        // Cleared before the handover, so the destructor does not delete a sound that now belongs
        // to the handle.
        m_PreloadedSound = nullptr;
        if (SoundManager* manager = GetSoundManager())
            m_Sound = manager->IntegrateFMODSound(preloaded, m_Resource, GetHandleFlags(), m_SubsoundIndex,
                                                  SoundHandle::kLoadStateOpening);
        else
            TARVO_DELETE(preloaded, kMemAudio);
        return;
    }
    if ((mode & kDidLoadThreaded) == 0 && m_PreloadAudioData && m_LoadType != kStreaming)
        ReloadSound();
}

// With audio disabled this leaves the handle alone. Without any manager the handle is still
// released, but there is nothing to unload from. Only a clip with a stored resource is unloaded
// from the sound manager.
void AudioClip::ReleaseSound()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager != nullptr && manager->IsAudioDisabled())
        return;
    m_Sound.Release();
    if (!m_Resource.m_Source.empty() && manager != nullptr)
        if (SoundManager* sounds = GetSoundManager())
            sounds->UnloadClip(this);
}

// Drops the old sound before making the new one, so a failed reload leaves the clip without a
// sound. False may also mean that a download is not complete yet.
bool AudioClip::ReloadSound()
{
    if (!AudioEnabled())
        return false;
    ReleaseSound();
    SoundHandle handle = CreateLegacySound();
    m_Sound = handle;
    if (!m_Sound.IsValid())
        return false;
    if (m_LegacyData != nullptr)
        m_LegacyData->m_State = 0;
    return true;
}

// Picks the first source that is set: download stream, movie, script, then the stored resource. An
// empty handle means that no sound can be made now.
SoundHandle AudioClip::CreateLegacySound()
{
    AudioManager* manager = EnabledAudioManager();
    if (manager == nullptr)
        return SoundHandle();
    LegacyData* legacy = m_LegacyData;
    if (legacy != nullptr && legacy->m_NeedsCreate && legacy->m_Stream != nullptr)
    {
        // A download that does not play while it arrives waits until it is complete.
        if (!legacy->m_RealtimeStream && !legacy->m_Stream->IsFinished())
            return SoundHandle();
        SoundManager* sounds = GetSoundManager();
        SoundHandle::Instance* instance =
            sounds != nullptr
                ? manager->CreateSoundFromStream(legacy->m_Stream, legacy->m_Type, legacy->m_Format, m_Frequency,
                                                 m_Channels, legacy->m_RealtimeStream, legacy->m_Compressed, this)
                : nullptr;
        if (instance == nullptr)
            return SoundHandle();
        m_Sound = sounds->GetHandleFromFMODSound(instance, 0, this);
        return m_Sound;
    }
    if (legacy != nullptr && legacy->m_NeedsCreate && legacy->m_Movie != nullptr)
    {
        SoundManager* sounds = GetSoundManager();
        SoundHandle::Instance* instance = sounds != nullptr ? manager->CreateSoundFromMovie(this) : nullptr;
        if (instance == nullptr)
            return SoundHandle();
        m_Sound = sounds->GetHandleFromFMODSound(instance, 0, this);
        return m_Sound;
    }
    if (legacy != nullptr && legacy->m_ScriptStream != 0)
    {
        SoundManager* sounds = GetSoundManager();
        // Floats from the script: channels x frames x 4 bytes.
        const uint64_t bytes =
            static_cast<uint64_t>(m_Channels < 0 ? 0 : m_Channels) *
            static_cast<uint64_t>(legacy->m_ScriptLengthSamples < 0 ? 0 : legacy->m_ScriptLengthSamples) * 4;
        // The kit's length field has 32 bits, so a longer sound is refused. Two channels of 44100
        // frames take 352800 bytes. Negative counts were taken as 0 above, and the product is
        // formed in 64 bits so that it cannot wrap before this test.
        if (sounds == nullptr || bytes > 0xFFFFFFFFull)
            return SoundHandle();
        // The reader's arrays and the clip's managed object exist before the kit first asks (a
        // sample is read right away).
        manager->GetScriptBufferManager();
        // Made once and kept across reloads; ReleaseBeforeDestroy frees it.
        if (legacy->m_ScriptObject == 0 && GetAudioScriptHooks().newObjectHandle != nullptr)
            legacy->m_ScriptObject = GetAudioScriptHooks().newObjectHandle(*this);
        FMOD_CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof info;
        info.suggestedsoundtype = static_cast<FMOD_SOUND_TYPE>(legacy->m_Type);
        info.format = static_cast<FMOD_SOUND_FORMAT>(legacy->m_Format);
        info.numchannels = m_Channels;
        info.defaultfrequency = m_Frequency;
        info.length = static_cast<unsigned int>(bytes);
        info.pcmreadcallback = &AudioClip::ScriptPCMReadCallback;
        info.pcmsetposcallback = &AudioClip::ScriptPCMSetPositionCallback;
        // With the open-user flag the kit reads no file: the format comes from info and the
        // samples from the callbacks. A script sound is either streamed, and read as it plays, or
        // read whole when it is created.
        const FMOD_MODE mode = FMOD_OPENUSER | (legacy->m_ScriptIsStream ? FMOD_CREATESTREAM : FMOD_CREATESAMPLE) |
                               FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_NORMAL;
        TARVO_AUDIO_KIT_CALL(kAudioClipSource, sounds->CreateSoundInternal(GetName(), mode, &info, m_Sound, 0, this));
        return m_Sound;
    }
    LoadSound();
    return m_Sound;
}

// Makes a stream for a movie's sound, fed from the clip's byte queue: mono, 16 bits, 22050 Hz.
SoundHandle::Instance* AudioManager::CreateSoundFromMovie(SampleClip* clip)
{
    if (GetFMODSystem() == nullptr || m_SoundManager == nullptr)
        return nullptr;
    FMOD_CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof info;
    // The largest length the field holds, as the end is not known when the stream is opened.
    info.length = 0xFFFFFFFFu;
    info.numchannels = 1;
    info.defaultfrequency = 22050;
    info.format = FMOD_SOUND_FORMAT_PCM16;
    // Counted in samples: 4096 at 22050 Hz is about 186 ms for each decode step.
    info.decodebuffersize = 4096;
    info.pcmreadcallback = &AudioClip::MoviePCMReadCallback;
    const FMOD_MODE mode =
        FMOD_IGNORETAGS | FMOD_OPENUSER | FMOD_CREATESTREAM | FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_OFF;
    SoundHandle::Instance* instance = nullptr;
    const FMOD_RESULT result = m_SoundManager->CreateFMODSound(&instance, nullptr, mode, clip, 0, 0, &info);
    if (result != FMOD_OK)
    {
        // Kept on the manager because the caller only gets a null pointer.
        m_LastErrorString = FMOD_ErrorString(result);
        m_LastErrorResult = result;
        return nullptr;
    }
    return instance;
}

// ---------------------------------------------------------------------------------------------
// Script-fed and queue-fed sounds (kit threads)

namespace
{
// The legacy clip of a kit sound made for one, through the sound instance's weak reference; null
// when the clip is gone. A clip without the record logs `signature`.
AudioClip* LegacyClipOfSound(FMOD::Sound* sound, const char* signature)
{
    // Both callers hold the queue lock, under which a clip with a legacy record clears its weak
    // pointer, so the clip cannot go away while they use it.
    void* userData = nullptr;
    if (sound == nullptr || sound->getUserData(&userData) != FMOD_OK)
        return nullptr;
    SoundHandle::Instance* instance = SoundUserDataGeneric::OwnerOf<SoundHandle::Instance>(userData);
    SampleClip* sample = instance != nullptr ? instance->GetClip() : nullptr;
    // Plain sample clips also own kit sounds, so the class is checked before the cast.
    if (sample == nullptr || !sample->IsDerivedFrom<AudioClip>())
        return nullptr;
    AudioClip* clip = static_cast<AudioClip*>(sample);
    if (!clip->HasLegacyData())
    {
        ErrorFormat("Trying to call %s on non-legacy AudioClip!", signature);
        return nullptr;
    }
    return clip;
}
} // namespace

// Appends a copy, so the caller may reuse its buffer at once. The legacy record is created if the
// clip has none.
void AudioClip::QueueAudioData(const void* data, size_t bytes)
{
    LegacyData& legacy = *GetLegacyData();
    Mutex::AutoLock lock(AudioQueueLock());
    const uint8_t* from = static_cast<const uint8_t*>(data);
    legacy.m_Queue.insert(legacy.m_Queue.end(), from, from + bytes);
}

bool AudioClip::GetQueuedAudioData(void* data, size_t bytes)
{
    Mutex::AutoLock lock(AudioQueueLock());
    return TakeQueuedAudioData(data, bytes);
}

// The caller must hold the queue lock; GetQueuedAudioData is the form that takes it. The request
// is met in full or not at all: with 3000 bytes queued and 4096 wanted, it returns false and the
// 3000 stay.
bool AudioClip::TakeQueuedAudioData(void* data, size_t bytes)
{
    if (!AudioEnabled() || m_LegacyData == nullptr)
        return false;
    dynamic_array<uint8_t>& queue = m_LegacyData->m_Queue;
    if (queue.size() < bytes)
        return false;
    std::memcpy(data, queue.data(), bytes);
    queue.erase(queue.begin(), queue.begin() + bytes);
    return true;
}

namespace
{
// The managed object of a script-fed sound's clip; 0 when the clip is gone (the read callback then
// answers `gone`). The caller holds the PCM lock, which keeps the object's handle.
uintptr_t ScriptObjectOfSound(FMOD::Sound* sound, const char* signature, bool* gone)
{
    // Held for the lookup only, so the script later runs without the queue lock, while the
    // caller's PCM lock still protects the handle.
    Mutex::AutoLock lock(AudioQueueLock());
    AudioClip* clip = LegacyClipOfSound(sound, signature);
    *gone = clip == nullptr;
    // A living clip may have no managed object either, so 0 alone does not say that the clip is
    // gone.
    return clip != nullptr ? clip->GetLegacyData()->m_ScriptObject : 0;
}
} // namespace

// Runs on a kit thread to fill a buffer from the script's reader. Unless the clip is gone it
// answers OK, so a missing hook or a failed reader is heard as silence and does not stop the
// sound.
FMOD_RESULT AudioClip::ScriptPCMReadCallback(FMOD::Sound* sound, void* data, unsigned int bytes)
{
    // Silence unless the script delivers.
    std::memset(data, 0, bytes);
    const AudioScriptHooks& hooks = GetAudioScriptHooks();
    AudioManager* manager = GetAudioManagerPtr();
    AudioScriptBufferManager* buffers = manager != nullptr ? manager->FindScriptBufferManager() : nullptr;
    if (buffers == nullptr || hooks.invokePCMReader == nullptr || hooks.floatArrayData == nullptr)
        return FMOD_OK;
    // The thread belongs to the kit and must be attached before it calls managed code.
    AttachKitThreadOnce();
    // Held until the samples are copied, so the clip's managed object is not freed under the
    // reader. It is taken before the queue lock, as in ReleaseBeforeDestroy; the opposite order
    // could deadlock.
    Mutex::AutoLock lock(buffers->GetPCMLock());
    bool gone = false;
    const uintptr_t clip = ScriptObjectOfSound(
        sound, "static FMOD_RESULT AudioClip::ScriptPCMReadCallback(FMOD_SOUND *, void *, unsigned int)", &gone);
    // With no clip left to supply samples, the kit is told that the data has ended.
    if (gone)
        return FMOD_ERR_FILE_EOF;
    if (clip == 0)
        return FMOD_OK;
    // A request for 4096 bytes asks the script for 1024 floats.
    const uint32_t count = bytes / sizeof(float);
    bool temporary = false;
    const uintptr_t array = buffers->GetPCMArray(count, temporary);
    uint32_t length = 0;
    float* samples = array != 0 ? hooks.floatArrayData(array, &length) : nullptr;
    // The length test keeps the copy inside the array. If the reader reports failure, the zeros
    // written at the start remain.
    if (samples != nullptr && length >= count && hooks.invokePCMReader(clip, array))
        std::memcpy(data, samples, static_cast<size_t>(count) * sizeof(float));
    // Only an array made for this call is freed, and only after the copy; the others stay with the
    // buffer manager.
    if (temporary && hooks.freeFloatArray != nullptr)
        hooks.freeFloatArray(array);
    return FMOD_OK;
}

FMOD_RESULT AudioClip::ScriptPCMSetPositionCallback(FMOD::Sound* sound, int, unsigned int position, FMOD_TIMEUNIT)
{
    const AudioScriptHooks& hooks = GetAudioScriptHooks();
    AudioManager* manager = GetAudioManagerPtr();
    AudioScriptBufferManager* buffers = manager != nullptr ? manager->FindScriptBufferManager() : nullptr;
    if (buffers == nullptr || hooks.invokePCMSetPosition == nullptr)
        return FMOD_OK;
    AttachKitThreadOnce();
    // The same lock and the same order as in the read callback, so a seek and a read do not run in
    // the script at once.
    Mutex::AutoLock lock(buffers->GetPCMLock());
    bool gone = false;
    const uintptr_t clip = ScriptObjectOfSound(sound,
                                               "static FMOD_RESULT AudioClip::ScriptPCMSetPositionCallback(FMOD_SOUND "
                                               "*, int, unsigned int, FMOD_TIMEUNIT)",
                                               &gone);
    if (gone)
        return FMOD_ERR_FILE_COULDNOTSEEK;
    if (clip != 0)
        hooks.invokePCMSetPosition(clip, static_cast<int>(position));
    return FMOD_OK;
}

FMOD_RESULT AudioClip::MoviePCMReadCallback(FMOD::Sound* sound, void* data, unsigned int bytes)
{
    // Covers both the lookup and the taking of bytes, which is why the form without a lock is
    // called below.
    Mutex::AutoLock lock(AudioQueueLock());
    AudioClip* clip =
        LegacyClipOfSound(sound, "static FMOD_RESULT AudioClip::moviepcmread(FMOD_SOUND *, void *, unsigned int)");
    if (clip == nullptr)
        return FMOD_ERR_FILE_NOTFOUND;
    // Too little data gives "not ready" and leaves the queue untouched, so those bytes are still
    // there for a later read.
    return clip->TakeQueuedAudioData(data, bytes) ? FMOD_OK : FMOD_ERR_NOTREADY;
}

// A persistent clip is read again from its file. Any other has no file to go back to and is only
// taken off the modified list.
void AudioClip::ReloadAfterReset()
{
    m_ModifiedNode.RemoveFromList();
    if (IsPersistent())
        if (PersistentManager* persistent = GetPersistentManagerPtr())
            persistent->ReloadFromDisk(*this);
}

// A legacy clip answers from its sound; any other from its stored description.
unsigned int AudioClip::GetSampleCount() const
{
    if (!LegacyAudioEnabled())
        return GetStoredSampleCount();
    // A movie's stream is opened with a placeholder length, so 0 is given instead of that number.
    if (m_LegacyData->m_Movie != nullptr || !m_Sound.IsValid())
        return 0;
    return m_Sound->GetLengthPCM();
}

int AudioClip::GetChannelCount() const
{
    if (!LegacyAudioEnabled())
        return m_Channels;
    return m_Sound.IsValid() ? m_Sound->GetNumChannels() : 0;
}

// Falls back to the stored rate when a legacy clip has no sound yet, unlike the channel count,
// which is 0 then.
int AudioClip::GetFrequency() const
{
    if (!LegacyAudioEnabled() || !m_Sound.IsValid())
        return m_Frequency;
    return static_cast<int>(m_Sound->GetFrequency());
}

float AudioClip::GetLengthSeconds() const
{
    if (!LegacyAudioEnabled())
        return m_Length;
    if (m_LegacyData->m_Movie != nullptr || !m_Sound.IsValid())
        return 0.0f;
    // The sound reports milliseconds: 2500 gives 2.5.
    return m_Sound->GetLengthMS() * 0.001f;
}

// Expects lower case and no leading dot; "mp3" is found, while "MP3", ".mp3" and null give 0,
// which InitFromStream takes as undecided.
int GetAudioTypeFromExtension(const char* extension)
{
    static const struct
    {
        const char* extension;
        int type;
    } kTypes[] = {{"ogg", FMOD_SOUND_TYPE_OGGVORBIS}, {"mp2", FMOD_SOUND_TYPE_MPEG}, {"mp3", FMOD_SOUND_TYPE_MPEG},
                  {"wav", FMOD_SOUND_TYPE_WAV},       {"it", FMOD_SOUND_TYPE_IT},    {"xm", FMOD_SOUND_TYPE_XM},
                  {"s3m", FMOD_SOUND_TYPE_S3M},       {"mod", FMOD_SOUND_TYPE_MOD}};
    if (extension == nullptr)
        return 0;
    for (const auto& entry : kTypes)
        if (std::strcmp(extension, entry.extension) == 0)
            return entry.type;
    return 0;
}

// MPEG files have a known type but are still refused here: "ogg" gives true, "mp3" and "mp2" give
// false.
bool IsSupportedStreamExtension(const char* extension)
{
    const int type = GetAudioTypeFromExtension(extension);
    return type != 0 && type != FMOD_SOUND_TYPE_MPEG;
}

// The derived class names SampleClip as its base, so SampleClip is completed first.
void RegisterAudioClipClasses()
{
    CompleteNativeClass({&TypeContainer<SampleClip>::rtti, TypeOf<NamedObject>(), "SampleClip", "", 271,
                         sizeof(SampleClip), &ProduceSampleClip, false, false, nullptr, nullptr, nullptr});
    CompleteNativeClass({&TypeContainer<AudioClip>::rtti, TypeOf<SampleClip>(), "AudioClip", "", 83, sizeof(AudioClip),
                         &ProduceAudioClip, false, false, nullptr, nullptr, nullptr});
}
