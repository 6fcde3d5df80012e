#pragma once
// The audio source (class 82): plays its clip on a main channel, one-shots on channels of their
// own and video audio on outputs, all through its two channel groups ("ASrcDryGroup" under
// "ASrcWetGroup", which carries the script filters of its game object). Starts go through the
// audio manager's scheduled list; every frame (or fixed step) the spatial update places each
// channel (AudioSourceSpatial.cpp). Main thread, except the video outputs' read callback.
#include "Platform/FMOD/FMODStandIn.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioRestingSource.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundList.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/PPtr.h"

#include <atomic>
#include <cstdint>

class AudioClip;
class AudioListener;
class AudioManager;
class AudioMixerGroup;
struct AudioEffectSpatialData;
class IPhysics;
class Transform;
class TransformHierarchy;
namespace FMOD
{
class ChannelGroup;
class DSP;
class Channel;
} // namespace FMOD

// What video playback writes into and a source plays: a sample ring (single writer, single
// reader on the mixer thread) of interleaved float frames of `channels` at `sampleRate`, played by
// a "Video Audio" unit on a channel of the source (resampled to the mix by the kit).
struct AudioVideoOutput
{
    SoundListNode<AudioVideoOutput> node{this};
    FMOD::DSP* dsp = nullptr;
    SoundChannel channel;
    float* ring = nullptr;
    uint32_t capacityBytes = 0;
    std::atomic<uint32_t> readPosition{0};  // bytes, advanced by the reader
    std::atomic<uint32_t> writePosition{0}; // bytes, advanced by the writer
    int channels = 0;
    int sampleRate = 0;
    bool removed = false;
};

// The ring's capacity: the largest power of two not above channels x rate x 8 - 1 bytes; 0 for a
// format outside 1-8 channels or 1-192000 Hz (such an output is refused).
uint32_t GetVideoOutputRingCapacity(int channels, int sampleRate);

class AudioSource : public AudioBehaviour
{
    TARVO_DECLARE_OBJECT_CLASS(AudioSource, AudioBehaviour)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    enum RolloffMode
    {
        kRolloffLogarithmic = 0,
        kRolloffLinear = 1,
        kRolloffCustom = 2,
    };

    explicit AudioSource(MemLabel label);
    ~AudioSource() override;
    static const char* GetTypeString() { return "AudioSource"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    void ReleaseBeforeDestroy() override;
    void OnAfterLoad(uint32_t mode) override;
    void CheckConsistency() override;
    void ResetDefaults() override;
    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Seconds: 0 now, negative a delay from now, positive an absolute DSP time without paused time.
    void Play(double time = 0.0);
    void PlayOneShot(AudioClip& clip, float volumeScale);
    void Stop(bool stopOneShots);
    void Pause();
    void UpdatePauseState();
    bool IsPlaying() const;
    bool IsPausedByScript() const { return m_PausedByScript; }
    void ApplyAllParameters();
    void CreateGroups();
    void SetupGroups();
    void ApplyFilters();
    void RemoveFiltersIfIdle(bool ignoreVideo);
    void ReleaseFMODObjects();
    void RemoveChannel(SoundChannelInstance* channel);
    void UpdateSpatializerActivity(bool force);
    // Null when the format is refused or the kit cannot play the unit.
    AudioVideoOutput* CreateVideoOutput(int channels, int sampleRate);
    // Frees an output CreateVideoOutput made on this source (a movie's track let go before the
    // source goes); any other pointer is left alone.
    void DestroyVideoOutput(AudioVideoOutput* output);
    bool HasVideoOutputs() const { return !m_VideoOutputs.Empty(); }

    void SetDopplerLevel(float level);
    void SetPitch(float pitch);
    void SetPriority(int priority);
    void SetMinDistance(float distance);
    void SetMaxDistance(float distance);
    void SetVolume(float volume);
    void SetLoop(bool loop);
    void SetMute(bool mute);
    void SetSpatialize(bool spatialize);
    void SetPan(float pan);
    void SetRolloffMode(int mode) { m_RolloffMode = mode; }
    void SetSpatialBlend(float blend);
    double GetTime() const;
    void SetTime(double seconds);
    void SetClip(AudioClip* clip);
    AudioClip* GetClip() const;
    float GetVolume() const { return m_Volume; }
    void SetPlayOnAwake(bool play) { m_PlayOnAwake = play; }
    // A different group is stored and the groups hung under it.
    void SetOutputAudioMixerGroup(AudioMixerGroup* group);

    // Spatial update (AudioSourceSpatial.cpp).
    // What the 3D update of every source shares in one frame: the manager looks it up once.
    struct SpatialUpdateContext
    {
        AudioManager* manager;
        AudioListener* listener; // the first one, or null
        IPhysics* physics;
        float inverseDeltaTime;
        // The manager's pass, just before the kit's update: a bound voice in use takes its retune
        // and roll-off answer in place (FMOD::StandIn::RetuneVoice, AnswerRolloff).
        bool answerVoices = false;
        // The audio system of the transform change dispatch (-1: none) and the number of its
        // registration, which a source's cached world position must carry to be used.
        int transformSystem = -1;
        uint32_t transformEpoch = 0;
        uint32_t transformBit = 0;
        // Transform's range of type indices.
        uint32_t transformTypeIndex = 0;
        uint32_t transformTypeCount = 0;
    };
    static SpatialUpdateContext CurrentSpatialContext();
    // The position kept for the transform is not used again (its node moved or goes).
    void ForgetPlacement()
    {
        m_PlacedChangedBits = nullptr;
        if (m_RestingIndex >= 0)
            LeaveRestingSources();
    }
    // The hierarchy system of the transform dispatches whose events call ForgetPlacement.
    static int GetPlacementHierarchySystem();
    // The per-frame 3D update (as Update) of every source of the list, in its order, under one
    // context.
    static void UpdateAll(const SoundList<AudioSource>& sources, const SpatialUpdateContext& context);
    void UpdateAllChannels3D();
    void UpdateAllChannels3D(const SpatialUpdateContext& context);
    void UpdateChannel3D(SoundChannelInstance& channel);
    float CalculateRolloff(float distance) const;
    // The same with the manager's roll-off scale known.
    float CalculateRolloff(float distance, float rolloffScale) const;
    float GetAttenuation() const;
    // The four custom curves (over distance / MaxDistance). An edit takes effect from the next
    // update; the reference is for that edit only.
    enum CustomCurve
    {
        kCurveRolloff,
        kCurvePanLevel,
        kCurveSpread,
        kCurveReverbZoneMix,
    };
    const AnimationCurve& GetCustomCurve(CustomCurve which) const
    {
        return const_cast<AudioSource*>(this)->CustomCurveAt(which);
    }
    AnimationCurve& EditCustomCurve(CustomCurve which)
    {
        ForgetCurveValues();
        return CustomCurveAt(which);
    }
    // The curve's value at a distance (the one value of a single-key curve).
    float EvaluateCurveAtDistance(const AnimationCurve& curve, float distance) const
    {
        // One key, the usual case, first.
        const int keys = curve.GetKeyCount();
        if (keys == 1)
            return curve.GetKey(0).value;
        if (keys == 0)
            return 0.0f;
        return m_MaxDistance > 0.0f ? curve.Evaluate(distance / m_MaxDistance) : curve.GetKey(0).value;
    }
    // The reverb send of a mix level, in millibels.
    static int ComputeReverbRoom(float mix);
    // The engine's Doppler factor of a channel from the source and listener motion.
    float ComputeDopplerPitch(const Vector3f& position, const Vector3f& velocity, float distance) const;
    // The same with the spatial blend at that distance and the listener already known.
    float ComputeDopplerPitch(const Vector3f& position, const Vector3f& velocity, float blend,
                              const AudioManager* manager, const AudioListener* listener) const;
    static float RolloffCallback(FMOD::Channel* channel, float distance);
    float GetDistanceToListener(const Vector3f& position) const;

    // The manager's scheduled start (seconds, as for Play).
    double GetScheduledTime() const { return m_ScheduledTime; }
    void SetScheduledTime(double time) { m_ScheduledTime = time; }
    void SetHasScheduledStart(bool scheduled) { m_HasScheduledStart = scheduled; }
    bool HasScheduledStart() const { return m_HasScheduledStart; }
    // The pause accounting after a kit reset: a running pause restarts at the new clock.
    void RestartPauseAccounting(uint64_t now);
    const SoundChannel& GetMainChannel() const { return m_Channel; }
    int GetOneShotCount() const { return m_OneShots.Size(); }
    FMOD::ChannelGroup* GetDryGroup() const { return m_DryGroup; }
    FMOD::ChannelGroup* GetWetGroup() const { return m_WetGroup; }
    unsigned int GetStartSample() const { return m_StartSample; }
    bool IsConvertedFromOldVersion() const { return m_ConvertedFromOldVersion; }
    const Vector3f& GetLastPosition() const { return m_LastPosition; }

    // Serialized settings, in transfer order, except that those the manager's per-frame pass reads
    // come last, beside its list node.
    PPtr<AudioMixerGroup> m_OutputAudioMixerGroup;
    PPtr<AudioClip> m_AudioClip;
    bool m_PlayOnAwake = true;
    float m_Volume = 1.0f;
    float m_Pitch = 1.0f;
    bool m_Loop = false;
    bool m_Mute = false;
    bool m_Spatialize = false;
    bool m_SpatializePostEffects = false;
    int32_t m_Priority = 128;
    float m_MaxDistance = 500.0f;
    bool m_BypassEffects = false;
    bool m_BypassListenerEffects = false;
    // The four custom curves follow in the stored form; they are members further down
    // (GetCustomCurve), after what the per-frame pass reads.
    bool m_IgnoreListenerPause = false;
    bool m_IgnoreListenerVolume = false;

    // The manager's list node and the settings its per-frame pass reads, then (private) what the
    // pass keeps: two cache lines.
    alignas(64) SoundListNode<AudioSource> m_SourceNode{this};
    float m_DopplerLevel = 1.0f;
    float m_MinDistance = 1.0f;
    float m_Pan2D = 0.0f;
    int32_t m_RolloffMode = kRolloffLogarithmic;
    bool m_BypassReverbZones = false;

    // Leaves the manager's array (no-op when not in it).
    void LeaveRestingSources();
    // Every source of the array leaves it (the manager's lists are cleared).
    static void ForgetRestingSources(AudioRestingSources& resting);

  private:
    // Its place in the manager's array of resting sources, or -1.
    int32_t m_RestingIndex = -1;
    // What the manager's pass reads of every source each frame, right after the settings it reads.
    //
    // The main channel while the source is a usual one of the manager's pass (velocity updated
    // every frame, its main channel alone: no one-shots, video outputs or spatializer), so that
    // the pass need not ask again; null: the general way decides, and sets it for the next frame.
    // Whatever ends one of these clears it: a new or lost main channel (SetMainChannel), a
    // one-shot, a video output, a spatializer, a load, leaving the update lists (which stops the
    // source).
    SoundChannelInstance* m_UsualChannel = nullptr;
    // The custom curves' values while none of them depends on the distance (each has at most one
    // key): the spatial blend and spread clamped, the spread as an angle, the reverb send.
    enum CurveState : uint8_t
    {
        kCurvesConstant, // zero: the usual state
        kCurvesUnknown,
        kCurvesVarying,
    };
    CurveState m_CurveState = kCurvesUnknown;
    float m_ConstantBlend = 0.0f;
    float m_ConstantSpreadAngle = 0.0f;
    int m_ConstantRoom = -10000;
    Vector3f m_LastPosition = Vector3f(0.0f, 0.0f, 0.0f);
    // WorldPosition's cache: the world position of the transform last placed while its node's
    // change bits (in its hierarchy's block, which lives while the node stays there) lack the
    // audio system's bit of the registration `m_PlacedEpoch` (no bits: nothing kept).
    const uint32_t* m_PlacedChangedBits = nullptr;
    uint32_t m_PlacedEpoch = 0;
    Vector3f m_PlacedPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Transform* m_PlacedTransform = nullptr;
    SoundChannel m_Channel;
    int m_VelocityUpdateMode = 0;
    FMOD::DSP* m_SpatializerDSP = nullptr;
    AudioEffectSpatialData* m_SpatializerData = nullptr;
    struct OneShot
    {
        SoundListNode<OneShot> node{this};
        SoundChannel channel;
    };
    SoundList<OneShot> m_OneShots;
    SoundList<AudioVideoOutput> m_VideoOutputs;

  public:
    SoundListNode<AudioSource> m_ScheduleNode{this};

  private:
    template <typename Visit> void ForEachLiveChannel(Visit visit);
    // What the 3D update gives every channel of the source in one frame: worked out once.
    struct Spatial3DFrame
    {
        Transform* transform;
        AudioListener* listener;
        Vector3f position;
        Vector3f velocity;
        float blend, spreadAngle, pan, panLevel, stereoPan, doppler;
        float distance; // to the first listener
        int room;
    };
    // No one-shots, video outputs or spatializer.
    bool IsMainChannelOnly() const
    {
        return m_OneShots.Empty() && m_VideoOutputs.Empty() && m_SpatializerDSP == nullptr &&
               m_SpatializerData == nullptr;
    }
    // Every change of m_Channel goes through here.
    void SetMainChannel(SoundChannel channel);
    void ForgetUsualChannel()
    {
        m_UsualChannel = nullptr;
        if (m_RestingIndex >= 0)
            LeaveRestingSources();
    }
    // The bound main channel when the source is a usual one, else null.
    SoundChannelInstance* UsualMainChannel() const;
    // The manager's pass over a source with only its bound main channel; false, having changed
    // nothing, when it is not one.
    struct ListenerFrame;
    bool UpdateMainChannel3D(SoundChannelInstance& channel, const SpatialUpdateContext& context,
                             const ListenerFrame& ear);
    // The pass over a resting source's entry; false, having changed nothing, when the entry no
    // longer holds.
    bool UpdateResting(const AudioRestingSource& rest, const ListenerFrame& ear);
    // Whether the entry still holds (nothing changed).
    bool RestingEntryHolds(const AudioRestingSource& rest, const ListenerFrame& ear) const;
    // The pass over the entries in order, four at a time where it can; those that no longer hold
    // leave the array after the walk, their sources left to the list's walk.
    static void UpdateRestingSources(dynamic_array<AudioRestingSource>& entries, const ListenerFrame& ear);
    // After the short way: enters the array when the source is at rest.
    void EnterRestingSources(SoundChannelInstance& channel, const ListenerFrame& ear, AudioRestingSources& resting);
    // The Doppler factor of the frame: `approach` the relative motion times the offset to the
    // listener, `distance` that offset's length.
    float FrameDoppler(float approach, float distance, float blend, float dopplerFactor) const;
    // The Doppler factor and the roll-off answer to a bound channel and its voice (`voice` null:
    // none in place), as ApplyLevels3D's last step.
    static void HandOverRate(SoundChannelInstance& channel, FMOD::Channel* voice, float doppler, float distance,
                             float rolloffGain, bool incremental);
    // The frame's gains, pan and reverb send at `frame.distance` (blend before Doppler); `plain`:
    // known to have no spatializer.
    void ComputeSpatialGains(Spatial3DFrame& frame, bool plain);
    bool IsPlacedTransformFirst(const GameObject& go, const SpatialUpdateContext& context) const;
    bool KeptPositionHolds(uint32_t transformEpoch, uint32_t transformBit) const;
    // The transform's world position, kept while its bit of the audio change system stays clear.
    Vector3f WorldPosition(Transform& transform, const SpatialUpdateContext& context);
    Vector3f PlaceWorldPosition(Transform& transform, const SpatialUpdateContext& context);
    Transform* SpatialTransform(const SpatialUpdateContext& context) const;
    // False without a transform (nothing to place).
    bool ComputeSpatial3DFrame(Spatial3DFrame& frame, const SpatialUpdateContext& context);
    // With `answer` (the manager's pass, the bound voice seen in use), a bound channel's retune and
    // `rolloffGain` (the roll-off callback's answer at the frame's distance; NaN: none) go into
    // its voice in place.
    void ApplyChannel3D(SoundChannelInstance& channel, const Spatial3DFrame& frame, bool answer = false,
                        float rolloffGain = 0.0f);
    // Its two steps; `incremental`: the channel is bound and has had every value.
    void ApplyAttributes3D(SoundChannelInstance& channel, const Vector3f& position, const Vector3f& velocity,
                           bool incremental);
    // `plain`: known to have no spatializer.
    // `voice`: the bound voice in use that takes the retune and roll-off answer in place (the
    // manager's pass), or null.
    void ApplyLevels3D(SoundChannelInstance& channel, const Spatial3DFrame& frame, FMOD::Channel* voice,
                       float rolloffGain, bool incremental, bool plain);
    // The Doppler factor from the offset to the listener and its length.
    float DopplerPitchFromOffset(const Vector3f& dp, float length, const Vector3f& velocity, float blend,
                                 const AudioManager& manager, const AudioListener& listener) const;
    // The Doppler factor of a blend above 0 from the speed of approach.
    float DopplerPitch(float approach, float blend, float dopplerFactor) const;
    // The filter units of the game object's script components in component order.
    template <typename Array> void CollectFilterUnits(Array& out, bool create) const;
    bool PlayScriptFilterUnit();
    void ShiftScheduledStart(uint64_t pausedTicks);
    FMOD::ChannelGroup* ChooseParentGroup() const;
    void ReleaseSpatializer();
    void ApplyVolumeToChannels(float volume);
    void ConvertVersion1(float minVolume, float maxVolume, float rolloffFactor);
    void ReleaseVideoOutput(AudioVideoOutput& output);
    static FMOD_RESULT VideoOutputRead(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length,
                                       int inChannels, int outChannels);

    // Worked out again when a curve may have changed.
    void RefreshCurveConstants();
    // A curve may change: its kept values, and a resting entry that took them as given, go.
    void ForgetCurveValues()
    {
        m_CurveState = kCurvesUnknown;
        if (m_RestingIndex >= 0)
            LeaveRestingSources();
    }
    AnimationCurve& CustomCurveAt(CustomCurve which)
    {
        switch (which)
        {
        case kCurvePanLevel:
            return m_PanLevelCustomCurve;
        case kCurveSpread:
            return m_SpreadCustomCurve;
        case kCurveReverbZoneMix:
            return m_ReverbZoneMixCustomCurve;
        default:
            return m_RolloffCustomCurve;
        }
    }

    AnimationCurve m_RolloffCustomCurve;
    AnimationCurve m_PanLevelCustomCurve;
    AnimationCurve m_SpreadCustomCurve;
    AnimationCurve m_ReverbZoneMixCustomCurve;

    double m_ScheduledTime = 0.0;
    FMOD::ChannelGroup* m_DryGroup = nullptr;
    FMOD::ChannelGroup* m_WetGroup = nullptr;
    bool m_HasScheduledStart = false;
    // A pause of the manager in progress and the DSP clock when it began (a flag, so that a pause
    // from clock 0 counts).
    bool m_PauseActive = false;
    uint64_t m_PauseStartTick = 0;
    unsigned int m_StartSample = 0;
    bool m_PausedByScript = true;
    FMOD::DSP* m_PlayingDSP = nullptr;
    bool m_ConvertedFromOldVersion = false;
};

template <typename Visit> inline void AudioSource::ForEachLiveChannel(Visit visit)
{
    for (SoundListNode<OneShot>* node = m_OneShots.First(); node != nullptr;)
    {
        SoundListNode<OneShot>* next = m_OneShots.After(*node);
        if (SoundChannelInstance* channel = node->GetData()->channel.Get())
            visit(*channel, true);
        node = next;
    }
    for (SoundListNode<AudioVideoOutput>* node = m_VideoOutputs.First(); node != nullptr;)
    {
        SoundListNode<AudioVideoOutput>* next = m_VideoOutputs.After(*node);
        if (SoundChannelInstance* channel = node->GetData()->channel.Get())
            visit(*channel, false);
        node = next;
    }
    if (SoundChannelInstance* channel = m_Channel.Get())
        visit(*channel, false);
}

// Installs the source's channel hooks and its message handler (class init).
void RegisterAudioSourceClass();
