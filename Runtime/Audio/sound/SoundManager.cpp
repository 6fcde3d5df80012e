/*
 * Opens sounds through FMOD, shares them through counted handles and starts channels on them, with
 * the manager's lists deciding what happens to each sound next. CreateFMODSound makes an instance
 * and IntegrateFMODSound puts it on the loading or loaded list. Update then polls the open, starts
 * channels that were queued meanwhile and moves the sound on. Handles reach an instance through a
 * shared block whose target can be cleared, so a handle may outlive its sound. Disposal only
 * queues an instance; Update deletes it once its open has ended, so Update has to keep running on
 * the main thread.
 */
#include "Runtime/Audio/sound/SoundManager.h"

#include "Platform/FMOD/FMODSystem.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioKitCallbacks.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Threads/Thread.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

const char* const kSoundManagerSource = "Runtime/Audio/sound/SoundManager";
const char* const kSoundChannelSource = "Runtime/Audio/sound/SoundChannel";

template <> const char* SoundUserDataGeneric::GetUserDataString<SoundHandle::Instance>()
{
    return "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundHandle::Instance]";
}

// Logs the signature of the offending function and ends the process, so a caller never continues
// after it.
void HaltSoundOffMainThread(const char* signature)
{
    ErrorFormat("Function %s may only be called from main thread!", signature);
    std::abort();
}

namespace
{
// Null while there is no audio manager; the play paths turn that into FMOD_ERR_UNINITIALIZED,
// which counts as a final failure and not as a deferral.
FMOD::System* SoundSystem()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetFMODSystem() : nullptr;
}

// The first sub-sound of a container, or null when it has none.
FMOD::Sound* GetSubSound(FMOD::Sound* container, int index)
{
    int count = 0;
    // A sound without sub-sounds gives null here, and the callers then use the container itself as
    // the playable sound.
    if (TARVO_AUDIO_KIT_CALL(kSoundManagerSource, container->getNumSubSounds(&count)) != FMOD_OK || count < 1)
        return nullptr;
    FMOD::Sound* sub = nullptr;
    return container->getSubSound(index, &sub) == FMOD_OK ? sub : nullptr;
}

// Compression format 7 carries 2112 frames of encoder delay the loop must skip.
void ApplyClipLoopPoints(SampleClip* clip, FMOD::Sound* sound)
{
    if (clip == nullptr || clip->GetCompressionFormat() != 7)
        return;
    // The end is the clip length in frames, moved by the same delay as the start: 1.5 seconds at
    // 44100 Hz is 66150 frames, so the loop runs from 2112 to 68262.
    const double end = static_cast<double>(clip->m_Length) * static_cast<float>(clip->m_Frequency) + 2112.0;
    // Converting a double outside the range of unsigned int is undefined, so the value is clamped
    // first. Writing the test as !(end > 0.0) also sends NaN to 0.
    const unsigned int last = !(end > 0.0) ? 0u : end >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<unsigned int>(end);
    sound->setLoopPoints(2112, FMOD_TIMEUNIT_PCM, last, FMOD_TIMEUNIT_PCM);
}

int ClipInstanceID(const SoundHandle::Instance& instance)
{
    SampleClip* clip = instance.GetClip();
    return clip != nullptr ? clip->GetInstanceID() : 0;
}

// The warnings and errors of a failed start; true when the channel may be retried.
bool ReportPlayFailure(const SoundHandle::Instance& instance, FMOD_RESULT result)
{
    // Only FMOD_ERR_NOTREADY is worth another attempt; running out of virtual channels and every
    // other result are final for this channel.
    const int clip = ClipInstanceID(instance);
    if (result == FMOD_ERR_CHANNEL_ALLOC)
        WarningStringObject("Ran out of virtual channels. Sound will not be played.", clip);
    else if (result == FMOD_ERR_NOTREADY)
        WarningFormatObject(clip, "Streaming system overload -- deferring playback. FMOD Error: %s",
                            GetAudioKitResultText(result));
    else
        ErrorFormatObject(clip, "Sound could not be played. FMOD Error: %s", GetAudioKitResultText(result));
    return result == FMOD_ERR_NOTREADY;
}

// The pointer may lead into the instance's own string, so use it before the instance is changed or
// deleted. Sounds integrated with an empty StreamedResource have no source and show as "<memory>".
const char* ResourceName(const SoundHandle::Instance& instance)
{
    return instance.m_Resource.m_Source.empty() ? "<memory>" : instance.m_Resource.m_Source.c_str();
}
} // namespace

// Null while there is no audio manager, which is why the callers here test the result before using
// it.
SoundManager* GetSoundManager()
{
    TARVO_SOUND_MAIN_THREAD("SoundManager *GetSoundManager()");
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetSoundManager() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// SoundHandle

SoundHandle::SoundHandle(Instance* instance)
{
    // The handle joins the instance's existing shared block instead of making one, so all handles
    // to a sound are counted together.
    if (instance != nullptr)
        Assign(instance->m_WeakPtr);
}

SoundHandle::SoundHandle(const SoundHandle& other)
{
    Assign(other.m_Shared);
}

SoundHandle& SoundHandle::operator=(const SoundHandle& other)
{
    Assign(other.m_Shared);
    return *this;
}

SoundHandle::~SoundHandle()
{
    Assign(nullptr);
}

// Every change of a handle goes through here: construction, copying, Release and destruction.
// Dropping a reference may dispose the old sound, but disposal only queues it, so code still
// running inside that instance keeps a live object.
void SoundHandle::Assign(AudioWeakShared<Instance>* shared)
{
    if (shared == m_Shared)
        return;
    // The new block is referenced before the old one is let go, and m_Shared already holds the new
    // value when the old sound reacts to the loss.
    if (shared != nullptr)
        shared->AddRef();
    AudioWeakShared<Instance>* old = m_Shared;
    m_Shared = shared;
    if (old == nullptr)
        return;
    // Read the target before Release, because that call may give up the last reference to the
    // block.
    Instance* target = old->m_Target;
    old->Release();
    if (target != nullptr)
        target->ReleaseIfNotReferenced();
}

// Gives null for an empty handle or a sound that is gone, so test IsValid before using the arrow
// on a handle that may have lost its sound.
SoundHandleAPI* SoundHandle::operator->() const
{
    TARVO_SOUND_MAIN_THREAD("SoundHandleAPI *SoundHandle::operator->() const");
    return GetInstance();
}

bool SoundHandle::IsValid() const
{
    return GetInstance() != nullptr;
}

// The block can outlive the sound: Dispose and the instance's destructor clear m_Target, and from
// then on each handle on that block reads as invalid.
SoundHandle::Instance* SoundHandle::GetInstance() const
{
    return m_Shared != nullptr ? m_Shared->m_Target : nullptr;
}

// May change the handle itself: with kOneSoundPerChannel and a sound already in use, the handle
// refers to a second sound afterwards.
SoundChannel SoundHandle::CreateChannel(bool paused)
{
    TARVO_SOUND_MAIN_THREAD("SoundChannel SoundHandle::CreateChannel(bool)");
    Instance* instance = GetInstance();
    if (instance == nullptr || instance->m_LoadState == kLoadStateFailed)
        return SoundChannel();
    return instance->CreateChannel(*this, paused);
}

void SoundHandle::Release()
{
    TARVO_SOUND_MAIN_THREAD("void SoundHandle::Release()");
    Assign(nullptr);
}

// ---------------------------------------------------------------------------------------------
// SoundHandleAPI

SoundHandle::LoadState SoundHandleAPI::GetLoadState() const
{
    // The cast relies on this interface being used only as the base of a SoundHandle::Instance;
    // the same holds for the getters below.
    return static_cast<const SoundHandle::Instance*>(this)->m_LoadState;
}

FMOD::Sound* SoundHandleAPI::GetFMODSound() const
{
    return static_cast<const SoundHandle::Instance*>(this)->m_Sound;
}

unsigned int SoundHandleAPI::GetLengthPCM() const
{
    TARVO_SOUND_MAIN_THREAD("unsigned int SoundHandleAPI::GetLengthPCM() const");
    const SoundHandle::Instance* instance = static_cast<const SoundHandle::Instance*>(this);
    // Before the load has finished m_Sound can still be null, so the length is 0 rather than a
    // call on a missing sound. The other getters that query the kit do the same.
    if (instance->m_LoadState != SoundHandle::kLoadStateLoaded)
        return 0;
    unsigned int length = 0;
    // The result is not passed on: if the kit refuses, length keeps its initial 0.
    TARVO_AUDIO_KIT_CALL(kSoundManagerSource, instance->m_Sound->getLength(&length, FMOD_TIMEUNIT_PCM));
    return length;
}

float SoundHandleAPI::GetLengthMS() const
{
    TARVO_SOUND_MAIN_THREAD("float SoundHandleAPI::GetLengthMS() const");
    const SoundHandle::Instance* instance = static_cast<const SoundHandle::Instance*>(this);
    if (instance->m_LoadState != SoundHandle::kLoadStateLoaded)
        return 0.0f;
    unsigned int length = 0;
    TARVO_AUDIO_KIT_CALL(kSoundManagerSource, instance->m_Sound->getLength(&length, FMOD_TIMEUNIT_MS));
    // The kit counts whole milliseconds, so the float carries no finer fraction.
    return static_cast<float>(length);
}

int SoundHandleAPI::GetNumChannels() const
{
    TARVO_SOUND_MAIN_THREAD("int SoundHandleAPI::GetNumChannels() const");
    const SoundHandle::Instance* instance = static_cast<const SoundHandle::Instance*>(this);
    if (instance->m_LoadState != SoundHandle::kLoadStateLoaded)
        return 0;
    int channels = 0;
    TARVO_AUDIO_KIT_CALL(kSoundManagerSource, instance->m_Sound->getFormat(nullptr, nullptr, &channels, nullptr));
    return channels;
}

float SoundHandleAPI::GetFrequency() const
{
    TARVO_SOUND_MAIN_THREAD("float SoundHandleAPI::GetFrequency() const");
    const SoundHandle::Instance* instance = static_cast<const SoundHandle::Instance*>(this);
    if (instance->m_LoadState != SoundHandle::kLoadStateLoaded)
        return 0.0f;
    float frequency = 0.0f;
    TARVO_AUDIO_KIT_CALL(kSoundManagerSource, instance->m_Sound->getDefaults(&frequency, nullptr, nullptr, nullptr));
    return frequency;
}

// ---------------------------------------------------------------------------------------------
// SoundHandle::Instance

SoundHandle::Instance::Instance(FMOD_MODE mode)
    : m_UserData(SoundUserDataGeneric::Make(this)),
      m_LoadState((mode & FMOD_NONBLOCKING) != 0 ? kLoadStateOpening : kLoadStateSubSound), m_Mode(mode),
      m_WeakPtr(AudioWeakShared<Instance>::Create(this))
{
}

// Runs on the main thread for any sound that was opened or has channels. It takes its channels
// down first, then cuts off the handles, and releases the kit sound last, so no channel still
// plays from a released sound.
SoundHandle::Instance::~Instance()
{
    // One whose sound was never made (a failed open on the loading thread) was never shared.
    if (m_FSB != nullptr || !m_Channels.Empty())
        TARVO_SOUND_MAIN_THREAD("SoundHandle::Instance::~Instance()");
    // The loop ends because each pass destroys the first channel, and a destroyed channel's list
    // node unlinks itself. A channel that never got a kit channel has no end callback to wait for
    // and is deleted directly.
    while (!m_Channels.Empty())
    {
        SoundChannelInstance* channel = m_Channels.First()->GetData();
        if (channel->m_StoppedWhilePending || channel->GetFMODChannel() == nullptr)
            TARVO_DELETE(channel, kMemAudio);
        else
        {
            channel->Stop();
            // The end callback destroyed it; a channel the kit no longer knows goes here.
            if (!m_Channels.Empty() && m_Channels.First()->GetData() == channel)
                TARVO_DELETE(channel, kMemAudio);
        }
    }
    // Handles may still hold the block, so its target is cleared before the instance gives up its
    // own reference; they then see an invalid sound and not a dangling pointer.
    m_WeakPtr->m_Target = nullptr;
    m_WeakPtr->Release();
    m_WeakPtr = nullptr;
    // While there is a container, m_Sound is one of its sub-sounds and goes with it. m_Sound is
    // released by itself only when it took the container's place.
    if (m_FSB != nullptr)
        TARVO_AUDIO_KIT_CALL(kSoundManagerSource, m_FSB->release());
    else if (m_Sound != nullptr)
        TARVO_AUDIO_KIT_CALL(kSoundManagerSource, m_Sound->release());
    m_Node.RemoveFromList();
}

// Takes at most one step per call. A container with sub-sounds goes from opening to sub-sound in
// one call and to loaded in a later one, so it needs at least two updates; a plain sound needs
// only one.
void SoundHandle::Instance::UpdateLoadState()
{
    TARVO_SOUND_MAIN_THREAD("void SoundHandle::Instance::UpdateLoadState()");
    FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
    if (m_LoadState == kLoadStateOpening)
    {
        if (m_FSB->getOpenState(&state, nullptr, nullptr, nullptr) != FMOD_OK)
            return;
        if (state == FMOD_OPENSTATE_READY)
        {
            m_Sound = GetSubSound(m_FSB, m_SubSoundIndex);
            if (m_Sound != nullptr)
                m_LoadState = kLoadStateSubSound;
            else
            {
                // Without a sub-sound the opened sound is the playable one. Ownership moves from
                // m_FSB to m_Sound, and clearing m_FSB keeps the destructor from treating it as a
                // container.
                m_Sound = m_FSB;
                m_FSB = nullptr;
                TARVO_AUDIO_KIT_CALL(kSoundManagerSource, m_Sound->setUserData(&m_UserData));
                m_LoadState = kLoadStateLoaded;
            }
        }
        else if (state == FMOD_OPENSTATE_ERROR)
            m_LoadState = kLoadStateFailed;
    }
    else if (m_LoadState == kLoadStateSubSound && m_Sound != nullptr)
    {
        if (m_Sound->getOpenState(&state, nullptr, nullptr, nullptr) != FMOD_OK)
            return;
        if (state == FMOD_OPENSTATE_READY)
        {
            // The user data given at creation went to the container; the sub-sound needs its own
            // pointer back to this instance.
            TARVO_AUDIO_KIT_CALL(kSoundManagerSource, m_Sound->setUserData(&m_UserData));
            m_LoadState = kLoadStateLoaded;
        }
        else if (state == FMOD_OPENSTATE_ERROR)
            m_LoadState = kLoadStateFailed;
    }
}

// Returns an empty channel when nothing can play, a playing-ready one when the kit accepts it, or
// a queued one while the sound is loading or the kit asks for a delay. The handle is passed by
// reference because it may be switched to another sound.
SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle& handle, bool paused)
{
    TARVO_SOUND_MAIN_THREAD("SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle &, bool)");
    if (m_LoadState == kLoadStateFailed)
        return SoundChannel();
    if (m_Disposed)
    {
        ErrorString("Error: Trying to play disposed sound!\n");
        return SoundChannel();
    }
    SoundManager* manager = GetSoundManager();
    if (manager == nullptr)
        return SoundChannel();
    if ((m_HandleFlags & kOneSoundPerChannel) != 0 && !m_Channels.Empty())
    {
        // This sound is already in use by a channel, so another is opened from the same resource.
        // forceNew skips the search for a shared one, which could return this very instance.
        SoundHandle second = manager->GetHandle(m_Resource, m_SubSoundIndex, m_Mode, m_HandleFlags, GetClip(), true);
        Instance* other = second.GetInstance();
        if (other == nullptr)
            return SoundChannel();
        if (other->m_LoadState == kLoadStateFailed)
        {
            manager->DisposeSound(other);
            return SoundChannel();
        }
        // The caller's handle now follows the second sound. This may drop the last reference to
        // the current instance, but that only queues it for deletion, so returning through it is
        // still fine.
        handle = second;
        // The second sound has no channels yet, so this call does not enter the
        // one-sound-per-channel branch again.
        if (other->m_LoadState == kLoadStateLoaded)
            return other->CreateChannel(handle, paused);
        SoundChannel channel = SoundChannel::Create(handle, paused);
        // Queued on two lists: the pending list says it still has to be started, the channel list
        // ties its lifetime to the sound, whose destructor deletes what is left there.
        other->m_PendingChannels.PushBack(channel->m_PendingNode);
        other->m_Channels.PushBack(channel->m_ChannelsNode);
        return channel;
    }
    SoundChannel channel = SoundChannel::Create(handle, paused);
    if (m_LoadState != kLoadStateLoaded)
    {
        // Update starts the channel through StartPendingChannels once the sound has loaded.
        m_PendingChannels.PushBack(channel->m_PendingNode);
        m_Channels.PushBack(channel->m_ChannelsNode);
        return channel;
    }
    FMOD::System* system = SoundSystem();
    FMOD::Channel* fmodChannel = nullptr;
    // The kit channel is created paused, so nothing is heard before its settings are in place.
    const FMOD_RESULT result =
        system != nullptr ? system->playSound(FMOD_CHANNEL_FREE, m_Sound, true, &fmodChannel) : FMOD_ERR_UNINITIALIZED;
    if (result == FMOD_OK && fmodChannel != nullptr)
    {
        channel->SetFMODChannel(fmodChannel);
        m_Channels.PushBack(channel->m_ChannelsNode);
        return channel;
    }
    if (!ReportPlayFailure(*this, result))
    {
        // A final failure: the channel was not put on any list of this sound yet, so it has to be
        // deleted here.
        TARVO_DELETE(channel.Get(), kMemAudio);
        return SoundChannel();
    }
    // Deferred: the manager retries it each update (and stops it if it never starts).
    m_PendingChannels.PushBack(channel->m_PendingNode);
    m_Channels.PushBack(channel->m_ChannelsNode);
    // Moving the sound to the pending list also takes it off the loaded list, so GetHandle does
    // not share it until its deferred channels have been dealt with.
    if (m_LoadState == kLoadStateLoaded)
        manager->m_PendingSounds.PushBack(m_Node);
    return channel;
}

// The forced way out, unlike ReleaseIfNotReferenced: it stops the channels and invalidates the
// handles even if some are still held. The object itself lives on until Update deletes it.
void SoundHandle::Instance::Dispose()
{
    TARVO_SOUND_MAIN_THREAD("void SoundHandle::Instance::Dispose()");
    // Stopping channels can drop other handles; this extra reference keeps the count above one, so
    // the sound is not taken for unreferenced in the middle of the loop.
    SoundHandle self(this);
    for (SoundListNode<SoundChannelInstance>* node = m_Channels.First(); node != nullptr;)
    {
        // Taken before Stop, since stopping can destroy the channel and its node with it.
        SoundListNode<SoundChannelInstance>* next = m_Channels.After(*node);
        node->GetData()->Stop();
        node = next;
    }
    // Cleared ahead of the deletion, so handles turn invalid at once although the object still
    // exists. It also keeps the local handle's destructor from calling back into this instance.
    if (m_WeakPtr != nullptr)
        m_WeakPtr->m_Target = nullptr;
    if (SoundManager* manager = GetSoundManager())
        manager->DisposeSound(this);
}

void SoundHandle::Instance::ReleaseIfNotReferenced()
{
    // The instance holds one reference to its own block, so a count of 1 means that no handle is
    // left.
    if (m_WeakPtr == nullptr || m_WeakPtr->Count() != 1 || m_Disposed)
        return;
    SoundManager* manager = GetSoundManager();
    if (manager == nullptr)
        return;
    if (m_LoadState == kLoadStateLoaded || m_LoadState == kLoadStateFailed)
        manager->DisposeSound(this);
    // A sound still loading without a clip that can unload it (made from memory or by a script)
    // goes as soon as it has loaded; see SoundManager::Update.
}

// ---------------------------------------------------------------------------------------------
// SoundManager

namespace
{
// The player's play mode ends when it quits: clips changed by scripts go back to their asset state.
void SoundManagerExitPlayMode()
{
    if (SoundManager* manager = GetSoundManager())
        manager->OnExitPlayMode();
}
} // namespace

SoundManager::SoundManager()
{
    // A plain function is registered, so the destructor can remove it by the same pointer.
    GetGlobalCallbacks().playerQuit.Register(&SoundManagerExitPlayMode);
}

SoundManager::~SoundManager()
{
    GetGlobalCallbacks().playerQuit.Unregister(&SoundManagerExitPlayMode);
    // Sounds that are still opening get a bounded wait before disposal, so that the Update below
    // can delete them in the usual way.
    WaitForSounds(
        m_LoadingSounds, [&] { return m_LoadingSounds.Empty(); }, "loading");
    for (SoundList<SoundHandle::Instance>* list : {&m_LoadedSounds, &m_PendingSounds, &m_LoadingSounds})
        for (SoundListNode<SoundHandle::Instance>* node = list->First(); node != nullptr;)
        {
            // DisposeSound moves the node to another list, after which it would lead to the wrong
            // successor.
            SoundListNode<SoundHandle::Instance>* next = list->After(*node);
            DisposeSound(node->GetData());
            node = next;
        }
    // Deletes the disposed sounds whose open has ended, whether it succeeded or failed; the loop
    // after it handles the rest.
    Update();
    // What still opens is released anyway: the kit abandons the open (the wait above gave up).
    while (!m_DisposedSounds.Empty())
    {
        SoundHandle::Instance* instance = m_DisposedSounds.First()->GetData();
        if (instance->m_LoadState != SoundHandle::kLoadStateLoaded &&
            instance->m_LoadState != SoundHandle::kLoadStateFailed)
            ErrorFormat("Releasing the sound %s before it finished opening.", ResourceName(*instance));
        TARVO_DELETE(instance, kMemAudio);
    }
    while (!m_AllChannels.Empty())
    {
        // The kit must not call back into a channel that is gone.
        SoundChannelInstance* channel = m_AllChannels.First()->GetData();
        if (channel->GetFMODChannel() != nullptr)
            channel->GetFMODChannel()->setUserData(nullptr);
        TARVO_DELETE(channel, kMemAudio);
    }
    m_ModifiedClips.Clear();
}

// Seconds on a clock that does not follow changes to the system time. Only differences between two
// readings have a meaning.
double SoundManager::SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

template <typename Done>
void SoundManager::WaitForSounds(SoundList<SoundHandle::Instance>& list, Done done, const char* what)
{
    // Runs the manager and the kit until done() holds or the time is up. It blocks the main
    // thread, and done() is tested before anything else, so an already finished wait costs
    // nothing.
    const double deadline = m_WaitClock() + kDisposeTimeoutSeconds;
    FMOD::System* system = SoundSystem();
    for (bool first = true; !done(); first = false)
    {
        // The first pass neither sleeps nor looks at the deadline, so sounds that are ready
        // already are handled without delay.
        if (!first)
        {
            if (m_WaitClock() >= deadline)
            {
                for (SoundListNode<SoundHandle::Instance>* node = list.First(); node != nullptr;
                     node = list.After(*node))
                    ErrorFormat("Gave up waiting for the %s sound %s to finish opening.", what,
                                ResourceName(*node->GetData()));
                // The wait can end with sounds left on the list, so callers must not take it for
                // empty.
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Both are needed: Update reads the open states and moves the sounds along, while the
        // system's own update lets FMOD do its regular work.
        Update();
        if (system != nullptr)
            system->update();
    }
}

SoundHandle SoundManager::GetHandle(const StreamedResource& resource, int subSoundIndex, FMOD_MODE mode, uint32_t flags,
                                    SampleClip* clip, bool forceNew)
{
    TARVO_SOUND_MAIN_THREAD("SoundHandle SoundManager::GetHandle(const StreamedResource &, int, FMOD_MODE, "
                            "UInt32, SampleClip *, bool)");
    // Only loaded sounds are searched, and resource, sub-sound index, mode and the shareable flag
    // must all fit. A sound that is still loading is not shared, so a second request for it in the
    // meantime opens another instance.
    if (!forceNew)
        for (SoundListNode<SoundHandle::Instance>* node = m_LoadedSounds.First(); node != nullptr;
             node = m_LoadedSounds.After(*node))
        {
            SoundHandle::Instance* instance = node->GetData();
            if (instance->m_Resource == resource && instance->m_SubSoundIndex == subSoundIndex &&
                instance->m_Mode == mode && (instance->m_HandleFlags & SoundHandle::kShareable) != 0)
                return SoundHandle(instance);
        }
    SoundHandle::Instance* instance = nullptr;
    // The window of the resource file; its size and offset must fit the kit's 32-bit fields.
    if (resource.m_Size > 0xFFFFFFFFull || resource.m_Offset > 0xFFFFFFFFull)
    {
        ErrorFormat("Error: Cannot create FMOD::Sound instance for resource %s, (%s)", resource.m_Source.c_str(),
                    GetAudioKitResultText(FMOD_ERR_FORMAT));
        return SoundHandle();
    }
    if (CreateFMODSound(&instance, resource.m_Source.c_str(), mode, clip, static_cast<unsigned int>(resource.m_Size),
                        static_cast<unsigned int>(resource.m_Offset), nullptr) != FMOD_OK)
        return SoundHandle();
    return IntegrateFMODSound(instance, resource, flags, subSoundIndex, SoundHandle::kLoadStateOpening);
}

FMOD_RESULT SoundManager::CreateFMODSound(SoundHandle::Instance** out, const char* name, FMOD_MODE mode,
                                          SampleClip* clip, unsigned int length, unsigned int fileOffset,
                                          FMOD_CREATESOUNDEXINFO* info)
{
    // On success the caller owns an instance that is on no list yet and has to pass it to
    // IntegrateFMODSound. On failure *out is null and nothing is left to free.
    if (out == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    FMOD_CREATESOUNDEXINFO local = {};
    if (info == nullptr)
    {
        local.cbsize = sizeof local;
        local.length = length;
        local.fileoffset = fileOffset;
        if ((mode & FMOD_NONBLOCKING) == 0)
            local.suggestedsoundtype = FMOD_SOUND_TYPE_FSB;
        info = &local;
    }
    // Created before the kit sound, because the kit is given a pointer to m_UserData inside it.
    // That address has to stay valid for as long as the sound may hand it out.
    SoundHandle::Instance* instance = TARVO_NEW(SoundHandle::Instance, kMemAudio)(mode);
    instance->m_Clip.Assign(clip != nullptr ? clip->GetWeakPtr() : nullptr);
    // Overwrites any userdata the caller had put in its own info structure.
    info->userdata = &instance->m_UserData;
    FMOD::System* system = SoundSystem();
    FMOD::Sound* sound = nullptr;
    FMOD_RESULT result = FMOD_ERR_UNINITIALIZED;
    if (system != nullptr)
    {
        result = system->createSound(name, mode, info, &sound);
        if (result == FMOD_ERR_FORMAT)
        {
            // The suggested type did not fit the data, so the second attempt lets the kit find out
            // the type itself.
            info->suggestedsoundtype = FMOD_SOUND_TYPE_UNKNOWN;
            result = system->createSound(name, mode, info, &sound);
        }
    }
    if (result != FMOD_OK)
    {
        // Memory sounds and downloads pass something other than a path as the name.
        const bool named = name != nullptr && (mode & FMOD_OPENMEMORY) == 0 && info->useropen == nullptr;
        ErrorFormat("Error: Cannot create FMOD::Sound instance for resource %s, (%s)", named ? name : "<stream>",
                    GetAudioKitResultText(result));
        // No kit sound or channel is attached at this point, so the destructor skips its
        // main-thread check and this path also works on a loading thread.
        TARVO_DELETE(instance, kMemAudio);
        *out = nullptr;
        return result;
    }
    // The new sound counts as a container until someone has looked for sub-sounds in it.
    instance->m_FSB = sound;
    instance->m_Sound = nullptr;
    *out = instance;
    return FMOD_OK;
}

SoundHandle SoundManager::IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource,
                                             uint32_t flags, int subSoundIndex, SoundHandle::LoadState state)
{
    TARVO_SOUND_MAIN_THREAD("SoundHandle SoundManager::IntegrateFMODSound(SoundHandle::Instance *, const "
                            "StreamedResource &, UInt32, int, SoundHandle::LoadState)");
    // A blocking open has already finished when createSound returns, so the sub-sound is resolved
    // here at once and the loading list is skipped.
    if (state == SoundHandle::kLoadStateOpening && (instance->m_Mode & FMOD_NONBLOCKING) == 0)
    {
        instance->m_Sound = GetSubSound(instance->m_FSB, subSoundIndex);
        if (instance->m_Sound == nullptr)
        {
            instance->m_Sound = instance->m_FSB;
            instance->m_FSB = nullptr;
        }
        state = SoundHandle::kLoadStateLoaded;
    }
    instance->m_HandleFlags = flags;
    instance->m_SubSoundIndex = subSoundIndex;
    instance->m_LoadState = state;
    instance->m_Resource = resource;
    // A non-blocking sound has no m_Sound yet; UpdateLoadState sets its user data later.
    if (instance->m_Sound != nullptr)
        TARVO_AUDIO_KIT_CALL(kSoundManagerSource, instance->m_Sound->setUserData(&instance->m_UserData));
    if (state == SoundHandle::kLoadStateLoaded)
        m_LoadedSounds.PushBack(instance->m_Node);
    else
        m_LoadingSounds.PushBack(instance->m_Node);
    if (instance->m_FSB != nullptr || instance->m_Sound != nullptr)
        ApplyClipLoopPoints(instance->GetClip(), instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound);
    // This is the first outside reference. If the caller drops it at once, a loaded sound is
    // disposed again, while a loading one is left for Update to deal with.
    return SoundHandle(instance);
}

SoundHandle SoundManager::GetHandleFromFMODSound(SoundHandle::Instance* instance, uint32_t flags, SampleClip* clip)
{
    TARVO_SOUND_MAIN_THREAD("SoundHandle SoundManager::GetHandleFromFMODSound(SoundHandle::Instance *, UInt32, "
                            "SampleClip *)");
    (void)clip; // the instance already names its clip
    if (instance == nullptr)
        return SoundHandle();
    FMOD::Sound* sound = instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound;
    if (sound == nullptr)
        return SoundHandle();
    // If a loaded instance already wraps this kit sound, its handle is returned, so that one kit
    // sound is not listed under two instances.
    for (SoundListNode<SoundHandle::Instance>* node = m_LoadedSounds.First(); node != nullptr;
         node = m_LoadedSounds.After(*node))
        if (node->GetData()->m_LoadState == SoundHandle::kLoadStateLoaded && node->GetData()->m_Sound == sound)
            return SoundHandle(node->GetData());
    // The sound goes back into the container slot, since integration in the opening state looks
    // for the playable sound from there.
    instance->m_FSB = sound;
    instance->m_Sound = nullptr;
    return IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandle::kLoadStateOpening);
}

FMOD_RESULT SoundManager::CreateSoundInternal(const char* name, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* info,
                                              SoundHandle& handle, uint32_t flags, SampleClip* clip)
{
    TARVO_SOUND_MAIN_THREAD("FMOD_RESULT SoundManager::CreateSoundInternal(const char *, FMOD_MODE, "
                            "FMOD_CREATESOUNDEXINFO *, SoundHandle &, UInt32, SampleClip *)");
    SoundHandle::Instance* instance = nullptr;
    const FMOD_RESULT result = CreateFMODSound(&instance, name, mode, clip, 0, 0, info);
    if (result != FMOD_OK)
    {
        // Emptying the handle on failure also drops whatever sound it held before the call.
        handle = SoundHandle();
        return result;
    }
    // The opened sound is used as it is, without a search for sub-sounds, so it moves into m_Sound
    // and is integrated as loaded.
    instance->m_Sound = instance->m_FSB;
    instance->m_FSB = nullptr;
    handle = IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandle::kLoadStateLoaded);
    return FMOD_OK;
}

// Tries to start each channel queued on the sound and returns true when none is left waiting, even
// if some of them failed for good. The retry limit counts only when retry is set, not on the first
// attempt after loading.
bool SoundManager::StartPendingChannels(SoundHandle::Instance& instance, bool retry)
{
    FMOD::System* system = SoundSystem();
    bool waiting = false;
    for (SoundListNode<SoundChannelInstance>* node = instance.m_PendingChannels.First(); node != nullptr;)
    {
        SoundListNode<SoundChannelInstance>* next = instance.m_PendingChannels.After(*node);
        SoundChannelInstance* channel = node->GetData();
        // Stopped before it could start: it only leaves the pending list here. It stays on the
        // sound's channel list, where the destructor finds and deletes it.
        if (channel->m_StoppedWhilePending)
        {
            node->RemoveFromList();
            node = next;
            continue;
        }
        FMOD::Channel* fmodChannel = nullptr;
        const FMOD_RESULT result = system != nullptr
                                       ? system->playSound(FMOD_CHANNEL_FREE, instance.m_Sound, true, &fmodChannel)
                                       : FMOD_ERR_UNINITIALIZED;
        if (result == FMOD_OK && fmodChannel != nullptr)
        {
            // The order matters: the kit channel has to be attached before the buffered settings
            // can reach it, and the pause state comes last so that the channel is not heard with
            // the wrong volume or parameters.
            channel->SetFMODChannel(fmodChannel);
            channel->ApplyBufferedParameters();
            channel->UpdateVolume();
            channel->UpdatePauseState();
            node->RemoveFromList();
        }
        else
        {
            const bool mayRetry = ReportPlayFailure(instance, result);
            // A start that keeps being deferred, or fails otherwise, is stopped: its source sees
            // it end instead of waiting for it forever.
            if (!mayRetry || (retry && instance.m_PendingRetryFrames >= kPendingRetryFrames))
            {
                node->RemoveFromList();
                channel->Stop();
                TARVO_DELETE(channel, kMemAudio);
            }
            else
                waiting = true;
        }
        node = next;
    }
    return !waiting;
}

// The passes build on each other. A sound that defers its channels in the first pass is retried in
// the second, and one disposed in either is deleted by the last if its open has ended, all in the
// same call.
void SoundManager::Update()
{
    TARVO_SOUND_MAIN_THREAD("void SoundManager::Update()");
    UpdateChannels();
    for (SoundListNode<SoundHandle::Instance>* node = m_LoadingSounds.First(); node != nullptr;)
    {
        SoundListNode<SoundHandle::Instance>* next = m_LoadingSounds.After(*node);
        SoundHandle::Instance* instance = node->GetData();
        instance->UpdateLoadState();
        if (instance->m_LoadState == SoundHandle::kLoadStateLoaded)
        {
            if (instance->m_PendingChannels.Empty())
            {
                if (!instance->m_Disposed)
                    m_LoadedSounds.PushBack(instance->m_Node);
            }
            else
            {
                bool anyTried = false;
                for (SoundListNode<SoundChannelInstance>* channel = instance->m_PendingChannels.First();
                     channel != nullptr; channel = instance->m_PendingChannels.After(*channel))
                    anyTried |= !channel->GetData()->m_StoppedWhilePending;
                // Each queued channel was stopped while the sound was loading, so there is nothing
                // to play. Clear only unlinks them; they are deleted together with the sound.
                if (!anyTried)
                {
                    instance->m_PendingChannels.Clear();
                    DisposeSound(instance);
                }
                else
                {
                    const bool started = StartPendingChannels(*instance, false);
                    instance->m_PendingRetryFrames = 0;
                    // Starting channels can lead to disposal, which already put the node on the
                    // disposed list. Pushing it elsewhere would pull it off that list and it would
                    // never be deleted.
                    if (!instance->m_Disposed)
                        (started ? m_LoadedSounds : m_PendingSounds).PushBack(instance->m_Node);
                }
            }
            // Loaded with nothing referring to it any more: nothing could unload it later.
            if (!instance->m_Disposed && instance->m_WeakPtr != nullptr && instance->m_WeakPtr->Count() == 1 &&
                instance->m_Channels.Empty())
                DisposeSound(instance);
        }
        else if (instance->m_LoadState == SoundHandle::kLoadStateFailed)
            DisposeSound(instance);
        node = next;
    }
    // Loaded sounds whose channels were deferred: retried each frame, for a bounded time.
    for (SoundListNode<SoundHandle::Instance>* node = m_PendingSounds.First(); node != nullptr;)
    {
        SoundListNode<SoundHandle::Instance>* next = m_PendingSounds.After(*node);
        SoundHandle::Instance* instance = node->GetData();
        // Counted before the attempt, so the attempt on which the counter reaches
        // kPendingRetryFrames is the last one for a channel that is still deferred.
        ++instance->m_PendingRetryFrames;
        if (StartPendingChannels(*instance, true))
        {
            instance->m_PendingRetryFrames = 0;
            if (!instance->m_Disposed)
                m_LoadedSounds.PushBack(instance->m_Node);
        }
        node = next;
    }
    for (SoundListNode<SoundHandle::Instance>* node = m_DisposedSounds.First(); node != nullptr;)
    {
        SoundListNode<SoundHandle::Instance>* next = m_DisposedSounds.After(*node);
        SoundHandle::Instance* instance = node->GetData();
        // A sound that is still opening stays queued and is polled. If it finishes in this pass,
        // the next Update deletes it.
        if (instance->m_LoadState == SoundHandle::kLoadStateLoaded ||
            instance->m_LoadState == SoundHandle::kLoadStateFailed)
            TARVO_DELETE(instance, kMemAudio);
        else
            instance->UpdateLoadState();
        node = next;
    }
}

void SoundManager::UpdateChannels()
{
    TARVO_SOUND_MAIN_THREAD("void SoundManager::UpdateChannels()");
    for (SoundListNode<SoundChannelInstance>* node = m_PendingPositionChannels.First(); node != nullptr;)
    {
        // Taken first, so a channel may leave the list during its own Update.
        SoundListNode<SoundChannelInstance>* next = m_PendingPositionChannels.After(*node);
        node->GetData()->Update();
        node = next;
    }
}

void SoundManager::DisposeSound(SoundHandle::Instance* instance)
{
    TARVO_SOUND_MAIN_THREAD("void SoundManager::DisposeSound(SoundHandle::Instance *)");
    // The flag makes a second call harmless: the sound is queued once, and repeated requests
    // neither move it nor delete it.
    if (instance == nullptr || instance->m_Disposed)
        return;
    m_DisposedSounds.PushBack(instance->m_Node);
    instance->m_Disposed = true;
}

// Blocks until the queue is empty or the wait times out; sounds left over stay queued for later
// updates.
void SoundManager::FlushDisposedSounds()
{
    TARVO_SOUND_MAIN_THREAD("void SoundManager::FlushDisposedSounds()");
    WaitForSounds(
        m_DisposedSounds, [&] { return m_DisposedSounds.Empty(); }, "disposed");
}

void SoundManager::RegisterModifiedClip(SampleClip* clip)
{
    TARVO_SOUND_MAIN_THREAD("void SoundManager::RegisterModifiedClip(SampleClip *)");
    // Registering a clip again only moves it to the back, since a node can be on just one list at
    // a time.
    m_ModifiedClips.PushBack(clip->m_ModifiedNode);
}

// Stops everything that plays from the clip and then waits for the sounds to be deleted, so the
// call can block the main thread. The clip must not be null.
void SoundManager::UnloadClip(SampleClip* clip)
{
    TARVO_SOUND_MAIN_THREAD("void SoundManager::UnloadClip(SampleClip *)");
    for (SoundList<SoundHandle::Instance>* list : {&m_LoadingSounds, &m_LoadedSounds, &m_PendingSounds})
        for (SoundListNode<SoundHandle::Instance>* node = list->First(); node != nullptr;)
        {
            SoundListNode<SoundHandle::Instance>* next = list->After(*node);
            SoundHandle::Instance* instance = node->GetData();
            const bool ownClip = instance->GetClip() == clip;
            // Also takes sounds whose own clip no longer exists but which were opened from the
            // same resource, as they would otherwise keep using it.
            const bool orphanOfClip = instance->GetClip() == nullptr && instance->m_Clip.Shared() != nullptr &&
                                      instance->m_Resource == clip->GetResource();
            // Dispose and not DisposeSound, because channels have to stop and outstanding handles
            // have to turn invalid too.
            if (ownClip || orphanOfClip)
                instance->Dispose();
            node = next;
        }
    FlushDisposedSounds();
    clip->m_ModifiedNode.RemoveFromList();
}

void SoundManager::OnExitPlayMode()
{
    TARVO_SOUND_MAIN_THREAD("void SoundManager::OnExitPlayMode()");
    for (SoundListNode<SampleClip>* node = m_ModifiedClips.First(); node != nullptr;)
    {
        // Reloading or unloading may take the clip off the list; UnloadClip, for one, unlinks it.
        SoundListNode<SampleClip>* next = m_ModifiedClips.After(*node);
        SampleClip* clip = node->GetData();
        // Clips that preload their data are loaded again after the reset; the others just give up
        // what they hold.
        if (clip->GetPreloadAudioData() && clip->IsDerivedFrom<AudioClip>())
            static_cast<AudioClip*>(clip)->ReloadAfterReset();
        else
            clip->UnloadAudioData();
        node = next;
    }
}
