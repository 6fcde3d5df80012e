#pragma once
// One playing (or about to play) voice of a sound: the engine-side twin of a kit channel. Before
// the kit gives it a channel it buffers every parameter it is given and applies them, in a fixed
// order, once bound; it computes volume, frequency and pause from the engine's factors, receives
// the kit's channel callbacks and destroys itself when the kit reports the end of the voice.
// Main thread only.
#include "Platform/FMOD/FMODSound.h"
#include "Runtime/Audio/sound/SoundManager.h"

#include <cstdint>

class AudioSource;

// What the owner of a channel (the audio source) is told; installed by the source's code.
struct SoundChannelSourceHooks
{
    // The source forgets the channel (it stopped while pending or is being destroyed).
    void (*forgetChannel)(AudioSource* source, SoundChannelInstance* channel) = nullptr;
    // The channel became real, virtual, or ended.
    void (*updateSpatializerActivity)(AudioSource* source) = nullptr;
};
void SetSoundChannelSourceHooks(const SoundChannelSourceHooks& hooks);

class SoundChannel
{
  public:
    SoundChannel() = default;
    explicit SoundChannel(SoundChannelInstance* instance);
    SoundChannel(const SoundChannel& other);
    SoundChannel& operator=(const SoundChannel& other);
    ~SoundChannel();

    // A new instance for a copy of the handle (label 26).
    static SoundChannel Create(const SoundHandle& handle, bool paused);
    // The instance, or null when the handle is empty or the channel is gone.
    SoundChannelInstance* operator->() const;
    SoundChannelInstance* Get() const { return m_Shared != nullptr ? m_Shared->m_Target : nullptr; }
    bool IsAlive() const { return Get() != nullptr; }

  private:
    AudioWeakShared<SoundChannelInstance>* m_Shared = nullptr;
};

// On a cache line of its own start: the sources' per-frame pass reads its first two lines.
class alignas(64) SoundChannelInstance
{
  public:
    struct ParameterBuffer
    {
        enum ThreeDBits : uint16_t
        {
            kPosition = 1 << 0,
            kVelocity = 1 << 1,
            kConeOrientation = 1 << 2,
            kDopplerLevel = 1 << 6,
            kMinDistance = 1 << 7,
            kMaxDistance = 1 << 8,
            kPanLevel = 1 << 9,
            kSpread = 1 << 10,
            kChannelGroup = 1 << 12,
        };
        enum OtherBits : uint16_t
        {
            kDelayHigh0 = 1 << 0, // ... type 3 at bit 3
            kDelayLow0 = 1 << 4,  // ... type 3 at bit 7
            kPan = 1 << 8,
            kPositionPCM = 1 << 9,
            kPriority = 1 << 11,
            kReverb = 1 << 12,
            kMute = 1 << 13,
            kLoop = 1 << 14,
            kPending = 1 << 15,
        };

        FMOD_VECTOR position;
        FMOD_VECTOR velocity;
        FMOD_VECTOR coneOrientation;
        float dopplerLevel;
        float minDistance;
        float maxDistance;
        float panLevel;
        float spread;
        float pan; // beside the two before: a source's update compares the three at once
        FMOD_REVERB_CHANNELPROPERTIES reverb;
        FMOD::ChannelGroup* channelGroup;
        uint32_t delayHigh[FMOD_DELAYTYPE_MAX];
        uint32_t delayLow[FMOD_DELAYTYPE_MAX];
        uint32_t positionPCM;
        int priority;
        bool mute;
        bool loop;
        uint16_t dirty3D;
        uint16_t dirtyOther;

        // Applies the dirty parameters in their fixed order; nothing unless something is pending.
        void Apply(FMOD::Channel* channel);
    };

    SoundChannelInstance(const SoundHandle& handle, bool paused);
    virtual ~SoundChannelInstance();
    SoundChannelInstance(const SoundChannelInstance&) = delete;
    SoundChannelInstance& operator=(const SoundChannelInstance&) = delete;

    void SetFMODChannel(FMOD::Channel* channel);
    FMOD::Channel* GetFMODChannel() const { return m_FMODChannel; }
    void ApplyBufferedParameters();
    void UpdateVolume();
    void UpdatePitch();
    // The rate the kit plays the channel at.
    float GetKitFrequency() const { return m_Pitch * m_DopplerPitch * m_BaseFrequency; }
    void UpdatePauseState();
    void Stop();
    // Each frame while on the manager's pending list: a position set before the voice could take
    // it is passed on; once taken (or given up) the channel leaves the list.
    void Update()
    {
        if (m_FMODChannel != nullptr && (m_Parameters.dirtyOther & ParameterBuffer::kPositionPCM) != 0)
            ApplyPendingPosition();
        if ((m_Parameters.dirtyOther & ParameterBuffer::kPositionPCM) == 0)
            m_PendingPositionNode.RemoveFromList();
    }
    static FMOD_RESULT FMODChannelCallback(FMOD::Channel* channel, FMOD_CHANNEL_CALLBACKTYPE type, void* data1,
                                           void* data2);

    // The kit-like setters and getters: buffered, and passed on at once with a channel.
    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* position, const FMOD_VECTOR* velocity);
    FMOD_RESULT set3DConeOrientation(FMOD_VECTOR* orientation);
    FMOD_RESULT get3DConeOrientation(FMOD_VECTOR* orientation);
    FMOD_RESULT set3DDopplerLevel(float level);
    FMOD_RESULT set3DMinMaxDistance(float minDistance, float maxDistance);
    FMOD_RESULT set3DPanLevel(float level);
    FMOD_RESULT set3DSpread(float angle);
    FMOD_RESULT setChannelGroup(FMOD::ChannelGroup* group);
    FMOD_RESULT setDelay(FMOD_DELAYTYPE type, unsigned int high, unsigned int low);
    FMOD_RESULT getDelay(FMOD_DELAYTYPE type, unsigned int* high, unsigned int* low);
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT setPan(float pan);
    FMOD_RESULT setPriority(int priority);
    FMOD_RESULT setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* properties);
    FMOD_RESULT getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* properties);
    FMOD_RESULT SetLoop(bool loop);
    FMOD_RESULT SetPositionPCM(unsigned int samples);
    FMOD_RESULT GetPositionMS(unsigned int* position);
    FMOD_RESULT isPlaying(bool* playing);
    FMOD_RESULT isVirtual(bool* isVirtual);

    bool IsPending() const { return m_PendingNode.IsInList(); }
    const ParameterBuffer& GetParameters() const { return m_Parameters; }
    const SoundHandle& GetSoundHandle() const { return m_SoundHandle; }
    AudioWeakShared<SoundChannelInstance>* GetWeakPtr() const { return m_WeakPtr; }

    // What the sources' per-frame pass reads, with the start of the parameters (the held 3D
    // values and reverb send): two cache lines.
    FMOD::Channel* m_FMODChannel = nullptr;
    AudioSource* m_Source = nullptr;
    float m_Volume = 1.0f;
    float m_VolumeScale = 1.0f;
    float m_Pitch = 1.0f;
    float m_DopplerPitch = 1.0f;
    float m_BaseFrequency = 1.0f;
    bool m_Paused;
    bool m_StoppedWhilePending = false;
    bool m_UseVolumeScale = false;
    // Set by the owner's 3D update once it has handed the bound channel every 3D value: later
    // updates may then pass on only what changed.
    bool m_3DApplied = false;
    // Counts the changes of the voice and of what the channel holds for the 3D update (position,
    // velocity, pan level, spread, pan, reverb send, rate): a resting source's entry in the
    // manager's pass is valid only while this stays as it was.
    uint32_t m_Changes = 0;
    ParameterBuffer m_Parameters;
    SoundUserDataGeneric m_UserData;
    SoundHandle m_SoundHandle;
    SoundListNode<SoundChannelInstance> m_ChannelsNode{this};
    SoundListNode<SoundChannelInstance> m_PendingNode{this};
    SoundListNode<SoundChannelInstance> m_AllChannelsNode{this};
    SoundListNode<SoundChannelInstance> m_PendingPositionNode{this};
    AudioWeakShared<SoundChannelInstance>* m_WeakPtr;

  private:
    // Stores a buffered value; without a channel marks it (and the pending bit) dirty.
    bool Buffer(uint16_t ParameterBuffer::*word, uint16_t bits);
    void ForgetSource();
    void ApplyPendingPosition();
    // Marks the position pending and puts the channel on the manager's list.
    void HoldPosition();
};
