// The audio source's stored form (version 4 and the conversions of older data), its defaults and
// clamps, and its per-frame 3D update: position, velocity, roll-off, spatial blend, spread, pan,
// reverb send and the engine's own Doppler.
//
// In this file: stored form; spatial update.
#include "Platform/FMOD/FMODDSP.h"
#include "Platform/FMOD/FMODSound.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioEffectDefinition.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/PhysicsInterfaces.h"
#include "Runtime/Objects/NodeComponents.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/Serialization/AnimationCurveTransfers.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class Rigidbody;

namespace
{
constexpr float kSpeedOfSound = 340.0f;

// A stored float that is not a number takes its reset value.
void Sanitize(float& value, float resetValue)
{
    if (!std::isfinite(value))
        value = resetValue;
}

// No keys: the default key; one key: its value clamped.
void RepairCurve(AnimationCurve& curve, float defaultValue, float upper)
{
    if (curve.GetKeyCount() == 0)
    {
        const Keyframe key(0.0f, defaultValue);
        curve.AddKey(key);
    }
    else if (curve.GetKeyCount() == 1)
    {
        curve.GetKeys()[0].value = std::clamp(curve.GetKeys()[0].value, 0.0f, upper);
        curve.InitCache();
    }
}

// The distance gain's function of the oldest stored form.
struct Version1Rolloff
{
    float volume, minVolume, maxVolume, rolloffFactor;
    float operator()(float x) const
    {
        const float denominator = (x - 1.0f) * rolloffFactor + 1.0f;
        const float w = denominator > 0.0f ? 1.0f / denominator : 1.0f;
        return std::max(minVolume, std::min(maxVolume, volume * w));
    }
};

// std::max and std::clamp of floats on values, the same comparisons in the same order (a value that
// is not a number passes through): single max and min instructions.
inline float MaxValue(float value, float lower)
{
    return value < lower ? lower : value;
}
inline float ClampValue(float value, float lower, float upper)
{
    const float raised = value < lower ? lower : value;
    return upper < raised ? upper : raised;
}

// The source's roll-off at a distance with the manager's scale (inlined into the per-frame update).
inline float RolloffGain(const AudioSource& source, float distance, float scale)
{
    float result = 1.0f;
    // The usual mode first.
    if (source.m_RolloffMode == AudioSource::kRolloffLogarithmic) [[likely]]
    {
        if (scale != 1.0f && source.m_MinDistance < distance)
            distance = source.m_MinDistance + scale * (distance - source.m_MinDistance);
        return ClampValue(source.m_MinDistance / MaxValue(distance, 0.000001f), 0.0f, 1.0f);
    }
    switch (source.m_RolloffMode)
    {
    case AudioSource::kRolloffLinear:
        if (source.m_MaxDistance - source.m_MinDistance > 0.0f)
            result = (source.m_MaxDistance - distance) / (source.m_MaxDistance - source.m_MinDistance);
        break;
    case AudioSource::kRolloffCustom:
        if (source.m_MaxDistance > 0.0f)
            result = source.GetCustomCurve(AudioSource::kCurveRolloff).Evaluate(distance / source.m_MaxDistance);
        break;
    default:
        break;
    }
    return ClampValue(result, 0.0f, 1.0f);
}

FMOD_VECTOR Kit(const Vector3f& v)
{
    return {v.x, v.y, v.z};
}

typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));

// A position or velocity with 0 in the fourth value, in three loads.
inline Float4 Load3(const Vector3f& v)
{
#if defined(__SSE2__)
    // x and y in one unaligned 8-byte load (a float's alignment is all a Vector3f has).
    const __m128 xy = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v.x)));
    return reinterpret_cast<Float4>(_mm_movelh_ps(xy, _mm_load_ss(&v.z)));
#else
    return Float4{v.x, v.y, v.z, 0.0f};
#endif
}

// Its first three values into a position or velocity.
inline void Store3(Vector3f& v, Float4 value)
{
#if defined(__SSE2__)
    const __m128 xyzw = reinterpret_cast<__m128>(value);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&v.x), _mm_castps_si128(xyzw));
    _mm_store_ss(&v.z, _mm_movehl_ps(xyzw, xyzw));
#else
    v = Vector3f(value[0], value[1], value[2]);
#endif
}

// The dot product of the first three values, added in the scalar order: (x + y) + z.
inline float Dot3(Float4 a, Float4 b)
{
    const Float4 p = a * b;
    return (p[0] + p[1]) + p[2];
}

// std::sqrt of the first value, without the error path for negative input (the result is the
// same).
inline float SquareRootOfFirst(Float4 values)
{
#if defined(__SSE2__)
    return _mm_cvtss_f32(_mm_sqrt_ss(reinterpret_cast<__m128>(values)));
#else
    return std::sqrt(values[0]);
#endif
}

// Two such dot products at once: a . b in the first value, c . d in the second.
inline Float4 Dot3Pair(Float4 a, Float4 b, Float4 c, Float4 d)
{
#if defined(__SSE2__)
    const __m128 p = reinterpret_cast<__m128>(a * b), q = reinterpret_cast<__m128>(c * d);
    const __m128 low = _mm_unpacklo_ps(p, q); // p0 q0 p1 q1
    const __m128 sums = _mm_add_ps(_mm_add_ps(low, _mm_movehl_ps(low, low)), _mm_unpackhi_ps(p, q));
    return reinterpret_cast<Float4>(sums);
#else
    return Float4{Dot3(a, b), Dot3(c, d), 0.0f, 0.0f};
#endif
}

// The squared distance to the listener and the relative motion along the offset (the dot
// products of the first two values) from the source's and the listener's place and motion.
inline Float4 ListenerDots(Float4 place, Float4 motion, Float4 earPlace, Float4 earMotion)
{
    const Float4 offset = place - earPlace;
    return Dot3Pair(offset, offset, motion - earMotion, offset);
}

// The first three lanes of a vector compare are all true (float equality: NaN never equal).
inline bool FirstThreeHold(Int4 equal)
{
#if defined(__SSE2__)
    return (_mm_movemask_ps(reinterpret_cast<__m128>(equal)) & 7) == 7;
#else
    return (equal[0] & equal[1] & equal[2]) != 0;
#endif
}

// The channel's held position and velocity equal these, in one compare of two vectors each (each
// held vector is loaded with the value after it, which is not compared).
static_assert(offsetof(SoundChannelInstance::ParameterBuffer, velocity) ==
              offsetof(SoundChannelInstance::ParameterBuffer, position) + sizeof(FMOD_VECTOR));
static_assert(offsetof(SoundChannelInstance::ParameterBuffer, coneOrientation) ==
              offsetof(SoundChannelInstance::ParameterBuffer, velocity) + sizeof(FMOD_VECTOR));
inline bool SameAttributes(const SoundChannelInstance::ParameterBuffer& held, Float4 place, Float4 motion)
{
    Float4 heldPlace, heldMotion;
    std::memcpy(&heldPlace, &held.position, sizeof heldPlace);
    std::memcpy(&heldMotion, &held.velocity, sizeof heldMotion);
    return FirstThreeHold((place == heldPlace) & (motion == heldMotion));
}

// The channel's held 3D pan level, spread and pan equal these (loaded with the value after them).
static_assert(offsetof(SoundChannelInstance::ParameterBuffer, spread) ==
              offsetof(SoundChannelInstance::ParameterBuffer, panLevel) + sizeof(float));
static_assert(offsetof(SoundChannelInstance::ParameterBuffer, pan) ==
              offsetof(SoundChannelInstance::ParameterBuffer, spread) + sizeof(float));
inline bool SameLevels(const SoundChannelInstance::ParameterBuffer& held, float panLevel, float spread, float pan)
{
    Float4 heldLevels;
    std::memcpy(&heldLevels, &held.panLevel, sizeof heldLevels);
    const Float4 levels = {panLevel, spread, pan, pan}; // the fourth is not compared
    return FirstThreeHold(levels == heldLevels);
}

// A node that moved to another place of its hierarchy, or to another hierarchy, or is being
// destroyed: the positions kept for it no longer hold (the kept place is not read again).
void ForgetMovedPlacements(const TransformAccess* nodes, unsigned count)
{
    ForEachComponentOfNodes<AudioSource>(nodes, count,
                                         [](AudioSource& source, const TransformAccess&) { source.ForgetPlacement(); });
}

// The audio systems of the transform dispatches, registered once per pair of dispatches (a
// registration cannot be taken back): the change system whose bits tell a kept position moved, the
// hierarchy system whose events tell its node moved. Each pair has its own epoch, so no source's
// cache outlives its dispatches.
struct AudioTransformSystem
{
    uint64_t serial = 0;
    int system = -1;
    int hierarchySystem = -1;
    uint32_t epoch = 0;
};
AudioTransformSystem g_AudioTransformSystem;

// -1 for both without the dispatches, or when either registration failed (no position is kept).
void CurrentAudioTransformSystem(int& system, uint32_t& epoch)
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    TransformHierarchyChangeDispatch* events = GetTransformHierarchyChangeDispatch();
    AudioTransformSystem& current = g_AudioTransformSystem;
    if (dispatch == nullptr || events == nullptr)
    {
        system = -1;
        epoch = 0;
        return;
    }
    if (current.serial != dispatch->GetSerial())
    {
        current.serial = dispatch->GetSerial();
        current.system = dispatch->RegisterSystem(kChangeAll);
        // Sources poll their bits; nobody gathers them.
        if (current.system >= 0)
            dispatch->AddPersistentSystem(current.system);
        current.hierarchySystem = events->RegisterSystem(
            kHierarchyChangeStorage | kHierarchyChangeParent | kHierarchyChangeDestroy, &ForgetMovedPlacements);
        if (++current.epoch == 0)
            current.epoch = 1;
    }
    const bool registered = current.system >= 0 && current.hierarchySystem >= 0;
    system = registered ? current.system : -1;
    epoch = registered ? current.epoch : 0;
}
} // namespace

int AudioSource::GetPlacementHierarchySystem()
{
    return g_AudioTransformSystem.hierarchySystem;
}

// ---------------------------------------------------------------------------------------------
// Stored form

template <typename TransferFunction> void AudioSource::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(4);
    ForgetCurveValues();
    ForgetUsualChannel();
    AudioBehaviour::Transfer(transfer);
    if (transfer.IsOldVersion(1))
    {
        float minVolume = 0.0f;
        float maxVolume = 1.0f;
        float rolloffFactor = 0.1f;
        transfer.Transfer(m_AudioClip, "m_audioClip");
        transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
        transfer.Align();
        transfer.Transfer(m_Volume, "m_Volume");
        transfer.Transfer(m_Pitch, "m_Pitch");
        transfer.Transfer(minVolume, "m_MinVolume");
        transfer.Transfer(maxVolume, "m_MaxVolume");
        transfer.Transfer(rolloffFactor, "m_RolloffFactor");
        transfer.Transfer(m_Loop, "Loop");
        transfer.Align();
        m_ConvertedFromOldVersion = true;
        ConvertVersion1(minVolume, maxVolume, rolloffFactor);
        return;
    }
    transfer.Transfer(m_OutputAudioMixerGroup, "OutputAudioMixerGroup");
    transfer.Transfer(m_AudioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(m_Loop, "Loop");
    transfer.Transfer(m_Mute, "Mute");
    transfer.Transfer(m_Spatialize, "Spatialize");
    transfer.Transfer(m_SpatializePostEffects, "SpatializePostEffects");
    transfer.Align();
    transfer.Transfer(m_Priority, "Priority");
    transfer.Transfer(m_DopplerLevel, "DopplerLevel");
    transfer.Transfer(m_MinDistance, "MinDistance");
    transfer.Transfer(m_MaxDistance, "MaxDistance");
    transfer.Transfer(m_Pan2D, "Pan2D");
    transfer.Transfer(m_RolloffMode, "rolloffMode");
    transfer.Transfer(m_BypassEffects, "BypassEffects");
    transfer.Transfer(m_BypassListenerEffects, "BypassListenerEffects");
    transfer.Transfer(m_BypassReverbZones, "BypassReverbZones");
    transfer.Align();
    transfer.Transfer(m_RolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(m_PanLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(m_SpreadCustomCurve, "spreadCustomCurve");
    transfer.Transfer(m_ReverbZoneMixCustomCurve, "reverbZoneMixCustomCurve");
    if constexpr (TransferFunction::IsVersionTolerant())
    {
        if (!transfer.IsCurrentVersion())
            m_ConvertedFromOldVersion = true;
        // Version 2 stored the curves over distances; only a usable maximum distance rescales.
        if (transfer.IsOldVersion(2) && std::isfinite(m_MaxDistance) && m_MaxDistance > 0.0f)
        {
            const float factor = 1.0f / m_MaxDistance;
            m_RolloffCustomCurve.ScaleTimes(factor);
            m_PanLevelCustomCurve.ScaleTimes(factor);
            m_SpreadCustomCurve.ScaleTimes(factor);
        }
    }
}

TARVO_IMPLEMENT_TRANSFERS(AudioSource)

void AudioSource::ConvertVersion1(float minVolume, float maxVolume, float rolloffFactor)
{
    const Version1Rolloff g{m_Volume, minVolume, maxVolume, rolloffFactor};
    m_RolloffCustomCurve.EraseKeys(0, m_RolloffCustomCurve.GetKeyCount());
    m_RolloffCustomCurve.AddKey(Keyframe(0.0f, g(0.0f)));
    for (float d = 0.1f; d < m_MaxDistance; d *= 2.0f)
    {
        Keyframe key(d, g(d));
        const float step = d / 10.0f;
        key.inSlope = (g(d) - g(d - step)) / step;
        key.outSlope = (g(d + step) - g(d)) / step;
        m_RolloffCustomCurve.AddKey(key);
    }
    m_RolloffCustomCurve.AddKey(Keyframe(m_MaxDistance, g(m_MaxDistance)));
    m_RolloffMode = kRolloffCustom;
}

void AudioSource::ResetDefaults()
{
    AudioBehaviour::ResetDefaults();
    m_Pitch = 1.0f;
    m_Volume = 1.0f;
    m_Priority = 128;
    m_Loop = false;
    m_DopplerLevel = 1.0f;
    m_MinDistance = 1.0f;
    m_MaxDistance = 500.0f;
    m_Pan2D = 0.0f;
    m_RolloffMode = kRolloffLogarithmic;
    m_Mute = false;
    m_Spatialize = false;
    m_SpatializePostEffects = false;
    m_BypassEffects = false;
    m_BypassListenerEffects = false;
    m_BypassReverbZones = false;
    m_IgnoreListenerPause = false;
    m_PlayOnAwake = true;
    for (AnimationCurve* curve :
         {&m_RolloffCustomCurve, &m_PanLevelCustomCurve, &m_SpreadCustomCurve, &m_ReverbZoneMixCustomCurve})
        curve->EraseKeys(0, curve->GetKeyCount());
    CheckConsistency();
}

void AudioSource::CheckConsistency()
{
    AudioBehaviour::CheckConsistency();
    ForgetCurveValues();
    Sanitize(m_Volume, 1.0f);
    Sanitize(m_Pitch, 1.0f);
    Sanitize(m_DopplerLevel, 1.0f);
    Sanitize(m_MinDistance, 1.0f);
    Sanitize(m_MaxDistance, 500.0f);
    Sanitize(m_Pan2D, 0.0f);
    m_Volume = std::clamp(m_Volume, 0.0f, 1.0f);
    m_Priority = std::clamp(m_Priority, 0, 256);
    m_Pitch = std::clamp(m_Pitch, -3.0f, 3.0f);
    m_DopplerLevel = std::clamp(m_DopplerLevel, 0.0f, 5.0f);
    m_MinDistance = std::max(m_MinDistance, 0.0f);
    if (m_MaxDistance < m_MinDistance + 0.000001f)
        m_MaxDistance = m_MinDistance + 0.000001f;

    if (m_RolloffCustomCurve.GetKeyCount() == 0)
    {
        m_RolloffCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
        m_RolloffCustomCurve.AddKey(Keyframe(1.0f, 0.0f));
    }
    else
        RepairCurve(m_RolloffCustomCurve, 1.0f, 1.0f);
    RepairCurve(m_PanLevelCustomCurve, 0.0f, 1.0f);
    RepairCurve(m_SpreadCustomCurve, 0.0f, 1.0f);
    RepairCurve(m_ReverbZoneMixCustomCurve, 1.0f, 1.1f);

    if (m_ConvertedFromOldVersion && m_PanLevelCustomCurve.GetKeyCount() == 1)
    {
        AudioClip* clip = GetClip();
        if (clip != nullptr && !clip->m_Legacy3D)
        {
            m_PanLevelCustomCurve.GetKeys()[0].value = 0.0f;
            m_PanLevelCustomCurve.InitCache();
            if (m_ReverbZoneMixCustomCurve.GetKeyCount() > 0)
            {
                m_ReverbZoneMixCustomCurve.GetKeys()[0].value = 0.0f;
                m_ReverbZoneMixCustomCurve.InitCache();
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Spatial update

AudioSource::SpatialUpdateContext AudioSource::CurrentSpatialContext()
{
    AudioManager* manager = GetAudioManagerPtr();
    const TimeManager* time = GetTimeManagerPtr();
    SpatialUpdateContext context{manager, manager != nullptr ? manager->GetFirstAudioListener() : nullptr,
                                 GetPhysicsModule(), time != nullptr ? time->GetInverseDeltaTime() : 0.0f};
    CurrentAudioTransformSystem(context.transformSystem, context.transformEpoch);
    context.transformBit = context.transformSystem >= 0 ? 1u << context.transformSystem : 0u;
    context.transformTypeIndex = TypeOf<Transform>()->runtimeTypeIndex;
    context.transformTypeCount = TypeOf<Transform>()->descendantCount;
    return context;
}

// The transform placed before is still the game object's first component (the first transform
// QueryTransform finds). The type guards against another component taking a destroyed
// transform's address.
[[gnu::always_inline]] inline bool AudioSource::IsPlacedTransformFirst(const GameObject& go,
                                                                       const SpatialUpdateContext& context) const
{
    const dynamic_array<ComponentPair>& components = go.GetComponentContainer();
    return m_PlacedTransform != nullptr && !components.empty() && components[0].component == m_PlacedTransform &&
           static_cast<uint32_t>(components[0].typeIndex) - context.transformTypeIndex < context.transformTypeCount;
}

// The position kept for the placed transform still holds: kept under this registration and the
// node unmarked. The node keeps the interest set when placing until it moves in or out of its
// hierarchy, or its block is made anew, or it is destroyed; the hierarchy system's events then
// forget the position.
[[gnu::always_inline]] inline bool AudioSource::KeptPositionHolds(uint32_t transformEpoch, uint32_t transformBit) const
{
    const uint32_t* changed = m_PlacedChangedBits;
    return changed != nullptr && m_PlacedEpoch == transformEpoch && (*changed & transformBit) == 0;
}

// The game object's transform: the one placed before while it is still the first component, else
// looked up.
[[gnu::always_inline]] inline Transform* AudioSource::SpatialTransform(const SpatialUpdateContext& context) const
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return nullptr;
    return IsPlacedTransformFirst(*go, context) ? m_PlacedTransform : go->QueryTransform();
}

[[gnu::always_inline]] inline Vector3f AudioSource::WorldPosition(Transform& transform,
                                                                  const SpatialUpdateContext& context)
{
    return &transform == m_PlacedTransform && KeptPositionHolds(context.transformEpoch, context.transformBit)
               ? m_PlacedPosition
               : PlaceWorldPosition(transform, context);
}

Vector3f AudioSource::PlaceWorldPosition(Transform& transform, const SpatialUpdateContext& context)
{
    m_PlacedTransform = &transform;
    ForgetPlacement();
    // The read builds the block of a transform that has none (between a destroy and the rebuild),
    // so the source follows the node from this read on.
    const Vector3f position = transform.GetPosition();
    TransformHierarchy* hierarchy = transform.GetHierarchy();
    if (context.transformSystem < 0 || hierarchy == nullptr)
        return position;
    // Only the game object's only audio source reads and clears the node's bit, so that no other
    // source misses a change it cleared; the rest look the position up each time.
    if (GameObject* go = GetGameObjectPtr())
        for (size_t i = 0; i < go->GetComponentCount(); ++i)
        {
            Component& component = go->GetComponentAtIndex(i);
            if (&component != this && component.IsDerivedFrom<AudioSource>())
                return position;
        }
    // From now on every move of the world position marks the node: its own, a parent's, a
    // restructure. Also when the node already has the bit (carried into a block made before the
    // system registered): this sets the block's interest masks too.
    GetTransformChangeDispatch()->SetSystemInterested(transform, context.transformSystem, true);
    TransformHierarchyChangeDispatch::SetSystemInterested(transform, GetPlacementHierarchySystem(), true);
    const uint32_t node = transform.GetTransformAccess().index;
    hierarchy->m_SystemChanged[node] &= ~context.transformBit;
    m_PlacedChangedBits = &hierarchy->m_SystemChanged[node];
    m_PlacedEpoch = context.transformEpoch;
    m_PlacedPosition = position;
    return m_PlacedPosition;
}

// What the short way of every source shares in one frame, in vector form, with the context's
// values it reads (a local copy, which no call can change).
struct AudioSource::ListenerFrame
{
    Float4 place;  // the listener's last position, 0 in the fourth value
    Float4 motion; // its velocity, likewise
    float dopplerFactor;
    float rolloffScale;
    float inverseDeltaTime;
    uint32_t transformEpoch;
    uint32_t transformBit;
    IPhysics* physics;
    AudioListener* listener;
};

// The usual source in the manager's pass: its main channel alone, bound and given every 3D value
// before, no spatializer, a listener. Its whole frame in one go, so that each of the objects it
// reads is touched once per frame; false, having changed nothing, when it is not such a one.
// Value by value the general pass's results (the same operations in the same order).
[[gnu::always_inline]] inline bool AudioSource::UpdateMainChannel3D(SoundChannelInstance& channel,
                                                                    const SpatialUpdateContext& context,
                                                                    const ListenerFrame& ear)
{
    // A voice no longer in use goes the general way, which asks the channel (and so logs it).
    FMOD::Channel* voice = channel.GetFMODChannel();
    if (voice == nullptr || !channel.m_3DApplied || !voice->isInUse())
        return false;
    Float4 place;
    if (KeptPositionHolds(ear.transformEpoch, ear.transformBit))
        place = Load3(m_PlacedPosition);
    else if (Transform* transform = SpatialTransform(context))
        place = Load3(WorldPosition(*transform, context));
    else
        return false;
    // Without the physics module no component is a rigid body.
    IPhysics* physics = ear.physics;
    Component* body = physics != nullptr ? GetGameObject().QueryComponentByType(TypeOf<Rigidbody>()) : nullptr;
    const Float4 motion = body != nullptr ? Load3(physics->GetRigidbodyVelocity(*reinterpret_cast<Rigidbody*>(body)))
                                          : (place - Load3(m_LastPosition)) * ear.inverseDeltaTime;
    // Place and motion to the channel when changed, as ApplyAttributes3D does.
    if (!SameAttributes(channel.GetParameters(), place, motion))
    {
        const FMOD_VECTOR kitPosition = {place[0], place[1], place[2]};
        const FMOD_VECTOR kitVelocity = {motion[0], motion[1], motion[2]};
        channel.set3DAttributes(&kitPosition, &kitVelocity);
    }
    Store3(m_LastPosition, place);

    const Float4 dots = ListenerDots(place, motion, ear.place, ear.motion);
    Spatial3DFrame frame;
    frame.transform = nullptr; // only a spatializer's matrices need it
    frame.listener = ear.listener;
    frame.distance = SquareRootOfFirst(dots);
    ComputeSpatialGains(frame, true);
    frame.doppler = FrameDoppler(dots[1], frame.distance, frame.blend, ear.dopplerFactor);
    ApplyLevels3D(channel, frame, voice, RolloffGain(*this, frame.distance, ear.rolloffScale), true, true);
    return true;
}

[[gnu::always_inline]] inline float AudioSource::FrameDoppler(float approach, float distance, float blend,
                                                              float dopplerFactor) const
{
    if (blend > 0.0f && m_DopplerLevel > 0.0f)
        return DopplerPitch(distance > 0.0f ? approach / distance : 0.0f, blend, dopplerFactor);
    return 1.0f;
}

// A resting source: its entry holds while nothing changed what the channel holds (nor its voice),
// the voice is in use, the node's audio bit is clear, and the pan and the reverb bypass (fields
// code writes directly) are the entry's. A usual channel, a curve, a load or a kept position that
// changes removes the entry itself. Then the short way would hand the channel nothing but the
// rate and the roll-off answer: the same values are worked out in the same order (the source does
// not move: no motion).
[[gnu::always_inline]] inline bool AudioSource::RestingEntryHolds(const AudioRestingSource& rest,
                                                                  const ListenerFrame& ear) const
{
    const SoundChannelInstance& channel = *rest.channel;
    if (channel.m_Changes != rest.channelChanges || !rest.voice->isInUse() ||
        rest.transformEpoch != ear.transformEpoch || (*rest.changedBits & ear.transformBit) != 0 ||
        std::memcmp(&m_Pan2D, &rest.pan2D, sizeof m_Pan2D) != 0 || m_BypassReverbZones != rest.bypassReverbZones)
        return false;
    // Without the physics module no component is a rigid body.
    return ear.physics == nullptr || GetGameObject().QueryComponentByType(TypeOf<Rigidbody>()) == nullptr;
}

[[gnu::always_inline]] inline bool AudioSource::UpdateResting(const AudioRestingSource& rest, const ListenerFrame& ear)
{
    if (!RestingEntryHolds(rest, ear))
        return false;
    Float4 place;
    std::memcpy(&place, rest.place, sizeof place);
    const Float4 dots = ListenerDots(place, Float4{}, ear.place, ear.motion);
    const float distance = SquareRootOfFirst(dots);
    const float doppler = FrameDoppler(dots[1], distance, m_ConstantBlend, ear.dopplerFactor);
    HandOverRate(*rest.channel, rest.voice, doppler, distance, RolloffGain(*this, distance, ear.rolloffScale), true);
    return true;
}

void AudioSource::UpdateRestingSources(dynamic_array<AudioRestingSource>& entries, const ListenerFrame& ear)
{
    dynamic_array<uint32_t> gone(kMemTempAlloc);
    const size_t count = entries.size();
    size_t first = 0;
#if defined(__SSE2__)
    // Four entries' distances, Doppler factors and logarithmic roll-offs in one vector step each,
    // lane by lane the operations and order of the one-entry way (so the same bits); the lanes'
    // hand-over, and a roll-off of another mode, one by one.
    const __m128 earX = _mm_set1_ps(ear.place[0]), earY = _mm_set1_ps(ear.place[1]), earZ = _mm_set1_ps(ear.place[2]);
    const Float4 still = Float4{} - ear.motion;
    const __m128 towardX = _mm_set1_ps(still[0]), towardY = _mm_set1_ps(still[1]), towardZ = _mm_set1_ps(still[2]);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), tiny = _mm_set1_ps(0.000001f);
    const __m128 speed = _mm_set1_ps(kSpeedOfSound), factor = _mm_set1_ps(ear.dopplerFactor);
    const __m128 scale = _mm_set1_ps(ear.rolloffScale);
    const __m128 scaled = ear.rolloffScale != 1.0f ? _mm_castsi128_ps(_mm_set1_epi32(-1)) : zero;
    for (; first + 4 <= count; first += 4)
    {
        const AudioRestingSource* rest = &entries[first];
        const AudioSource* const source[4] = {rest[0].source, rest[1].source, rest[2].source, rest[3].source};
        // Four holding entries of logarithmic roll-off (mode 0: their modes' bits together are 0)
        // take the vector step; any other block the one-entry way, entry by entry.
        static_assert(kRolloffLogarithmic == 0);
        if (!(source[0]->RestingEntryHolds(rest[0], ear) && source[1]->RestingEntryHolds(rest[1], ear) &&
              source[2]->RestingEntryHolds(rest[2], ear) && source[3]->RestingEntryHolds(rest[3], ear)) ||
            (source[0]->m_RolloffMode | source[1]->m_RolloffMode | source[2]->m_RolloffMode |
             source[3]->m_RolloffMode) != kRolloffLogarithmic)
        {
            for (size_t lane = 0; lane < 4; ++lane)
                if (!rest[lane].source->UpdateResting(rest[lane], ear))
                    gone.push_back(static_cast<uint32_t>(first + lane));
            continue;
        }
        __m128 x = _mm_loadu_ps(rest[0].place), y = _mm_loadu_ps(rest[1].place);
        __m128 z = _mm_loadu_ps(rest[2].place), w = _mm_loadu_ps(rest[3].place);
        _MM_TRANSPOSE4_PS(x, y, z, w);
        const __m128 offsetX = _mm_sub_ps(x, earX), offsetY = _mm_sub_ps(y, earY), offsetZ = _mm_sub_ps(z, earZ);
        const __m128 squared = _mm_add_ps(_mm_add_ps(_mm_mul_ps(offsetX, offsetX), _mm_mul_ps(offsetY, offsetY)),
                                          _mm_mul_ps(offsetZ, offsetZ));
        const __m128 along = _mm_add_ps(_mm_add_ps(_mm_mul_ps(towardX, offsetX), _mm_mul_ps(towardY, offsetY)),
                                        _mm_mul_ps(towardZ, offsetZ));
        const __m128 distance = _mm_sqrt_ps(squared);
        // FrameDoppler and DopplerPitch.
        const __m128 level = _mm_setr_ps(source[0]->m_DopplerLevel, source[1]->m_DopplerLevel,
                                         source[2]->m_DopplerLevel, source[3]->m_DopplerLevel);
        const __m128 blend = _mm_setr_ps(source[0]->m_ConstantBlend, source[1]->m_ConstantBlend,
                                         source[2]->m_ConstantBlend, source[3]->m_ConstantBlend);
        const __m128 approach = _mm_and_ps(_mm_cmpgt_ps(distance, zero), _mm_div_ps(along, distance));
        const __m128 r = _mm_div_ps(_mm_sub_ps(speed, _mm_mul_ps(_mm_mul_ps(factor, level), approach)), speed);
        const __m128 pitch = _mm_add_ps(_mm_sub_ps(one, blend), _mm_mul_ps(blend, _mm_max_ps(tiny, r)));
        const __m128 moving = _mm_and_ps(_mm_cmpgt_ps(blend, zero), _mm_cmpgt_ps(level, zero));
        const __m128 doppler = _mm_or_ps(_mm_and_ps(moving, pitch), _mm_andnot_ps(moving, one));
        // RolloffGain's logarithmic mode.
        const __m128 minimum = _mm_setr_ps(source[0]->m_MinDistance, source[1]->m_MinDistance, source[2]->m_MinDistance,
                                           source[3]->m_MinDistance);
        const __m128 stretch = _mm_and_ps(scaled, _mm_cmplt_ps(minimum, distance));
        const __m128 far = _mm_add_ps(minimum, _mm_mul_ps(scale, _mm_sub_ps(distance, minimum)));
        const __m128 reach = _mm_or_ps(_mm_and_ps(stretch, far), _mm_andnot_ps(stretch, distance));
        const __m128 gain = _mm_min_ps(one, _mm_max_ps(zero, _mm_div_ps(minimum, _mm_max_ps(tiny, reach))));
        float distances[4], dopplers[4], gains[4];
        _mm_storeu_ps(distances, distance);
        _mm_storeu_ps(dopplers, doppler);
        _mm_storeu_ps(gains, gain);
        for (size_t lane = 0; lane < 4; ++lane)
            HandOverRate(*rest[lane].channel, rest[lane].voice, dopplers[lane], distances[lane], gains[lane], true);
    }
#endif
    for (; first < count; ++first)
        if (!entries[first].source->UpdateResting(entries[first], ear))
            gone.push_back(static_cast<uint32_t>(first));
    // Last first: an entry that takes a leaving one's place comes from past it, and stays.
    for (size_t i = gone.size(); i-- > 0;)
        entries[gone[i]].source->LeaveRestingSources();
}

// Right after the short way handed the channel every value of the frame: at rest when the kept
// position holds, the channel holds it with no motion, and the curves are kept values.
void AudioSource::EnterRestingSources(SoundChannelInstance& channel, const ListenerFrame& ear,
                                      AudioRestingSources& resting)
{
    const Float4 place = Load3(m_PlacedPosition);
    if (m_CurveState != kCurvesConstant || !KeptPositionHolds(ear.transformEpoch, ear.transformBit) ||
        !SameAttributes(channel.GetParameters(), place, Float4{}) || !FirstThreeHold(place == Load3(m_LastPosition)) ||
        (ear.physics != nullptr && GetGameObject().QueryComponentByType(TypeOf<Rigidbody>()) != nullptr))
    {
        resting.listWalkNeeded = true;
        return;
    }
    AudioRestingSource rest;
    std::memcpy(rest.place, &place, sizeof rest.place);
    rest.changedBits = m_PlacedChangedBits;
    rest.transformEpoch = m_PlacedEpoch;
    rest.source = this;
    rest.channel = &channel;
    rest.voice = channel.GetFMODChannel();
    rest.channelChanges = channel.m_Changes;
    rest.pan2D = m_Pan2D;
    rest.bypassReverbZones = m_BypassReverbZones;
    m_RestingIndex = static_cast<int32_t>(resting.entries.size());
    resting.entries.push_back(rest);
}

void AudioSource::LeaveRestingSources()
{
    const int32_t index = m_RestingIndex;
    m_RestingIndex = -1;
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || index < 0)
        return;
    AudioRestingSources& resting = manager->GetRestingSources();
    // The source may still be in the list: the next pass walks it.
    resting.listWalkNeeded = true;
    dynamic_array<AudioRestingSource>& entries = resting.entries;
    const size_t at = static_cast<size_t>(index);
    if (at >= entries.size() || entries[at].source != this)
        return;
    // The last entry takes its place.
    if (at + 1 != entries.size())
    {
        entries[at] = entries.back();
        entries[at].source->m_RestingIndex = index;
    }
    entries.pop_back();
}

void AudioSource::ForgetRestingSources(AudioRestingSources& resting)
{
    for (AudioRestingSource& rest : resting.entries)
        rest.source->m_RestingIndex = -1;
    resting.entries.clear();
    resting.listWalkNeeded = true;
}

void AudioSource::RefreshCurveConstants()
{
    const AnimationCurve* curves[] = {&m_PanLevelCustomCurve, &m_SpreadCustomCurve, &m_ReverbZoneMixCustomCurve};
    m_CurveState = kCurvesConstant;
    for (const AnimationCurve* curve : curves)
        if (curve->GetKeyCount() > 1)
            m_CurveState = kCurvesVarying;
    if (m_CurveState != kCurvesConstant)
        return;
    m_ConstantBlend = ClampValue(EvaluateCurveAtDistance(m_PanLevelCustomCurve, 0.0f), 0.0f, 1.0f);
    m_ConstantSpreadAngle = ClampValue(EvaluateCurveAtDistance(m_SpreadCustomCurve, 0.0f), 0.0f, 1.0f) * 360.0f;
    m_ConstantRoom = ComputeReverbRoom(EvaluateCurveAtDistance(m_ReverbZoneMixCustomCurve, 0.0f));
}

// The gains, pan and reverb send of the frame at its distance.
[[gnu::always_inline]] inline void AudioSource::ComputeSpatialGains(Spatial3DFrame& frame, bool plain)
{
    if (m_CurveState == kCurvesUnknown) [[unlikely]]
        RefreshCurveConstants();
    const bool constant = m_CurveState == kCurvesConstant;
    const float distance = frame.distance;
    frame.pan = ClampValue(m_Pan2D, -1.0f, 1.0f);
    const bool spatialized = !plain && m_SpatializerDSP != nullptr;
    frame.stereoPan = spatialized ? 0.0f : frame.pan;
    const bool reverb = (plain || m_SpatializerData == nullptr) && !m_BypassReverbZones;
    if (constant) [[likely]]
    {
        frame.blend = m_ConstantBlend;
        frame.spreadAngle = m_ConstantSpreadAngle;
        frame.room = reverb ? m_ConstantRoom : -10000;
    }
    else
    {
        frame.blend = ClampValue(EvaluateCurveAtDistance(m_PanLevelCustomCurve, distance), 0.0f, 1.0f);
        frame.spreadAngle = ClampValue(EvaluateCurveAtDistance(m_SpreadCustomCurve, distance), 0.0f, 1.0f) * 360.0f;
        frame.room = reverb ? ComputeReverbRoom(EvaluateCurveAtDistance(m_ReverbZoneMixCustomCurve, distance)) : -10000;
    }
    frame.panLevel = spatialized ? 0.0f : frame.blend;
}

void AudioSource::Update()
{
    if (DecideUpdateMode(m_VelocityUpdateMode) == 2 && IsInUpdateLists())
        UpdateAllChannels3D();
}

void AudioSource::UpdateAll(const SoundList<AudioSource>& sources, const SpatialUpdateContext& context)
{
    // The usual source (main channel only, bound, a listener) takes the short way; the rest the
    // general pass. Each source's update inlined into the walk: no call per source. A source may
    // leave the list meanwhile.
    const bool shortWay = context.answerVoices && context.listener != nullptr;
    ListenerFrame ear = {};
    if (shortWay)
    {
        ear.place = Load3(context.listener->GetLastPosition());
        ear.motion = Load3(context.listener->GetVelocity());
        ear.dopplerFactor = context.manager->m_DopplerFactor;
        ear.rolloffScale = context.manager->m_RolloffScale;
        ear.inverseDeltaTime = context.inverseDeltaTime;
        ear.transformEpoch = context.transformEpoch;
        ear.transformBit = context.transformBit;
        ear.physics = context.physics;
        ear.listener = context.listener;
    }
    // The resting sources first, from the manager's array; an entry that no longer holds leaves it
    // (the last one takes its place) and its source goes the list's way below. A frame time whose
    // inverse is not finite gives a still source a motion that is not a number: no rest then.
    AudioRestingSources* resting =
        shortWay && std::isfinite(ear.inverseDeltaTime) ? &context.manager->GetRestingSources() : nullptr;
    if (resting != nullptr)
    {
        UpdateRestingSources(resting->entries, ear);
        // Every source of the list rests: nothing more to do.
        if (!resting->listWalkNeeded)
            return;
        // Set again by a source found outside the array, or one that leaves it meanwhile.
        resting->listWalkNeeded = false;
    }
    for (SoundListNode<AudioSource>* node = sources.First(); node != nullptr;)
    {
        AudioSource& source = *node->GetData();
        node = sources.After(*node);
        if (resting != nullptr && source.m_RestingIndex >= 0)
            continue;
        // A usual source is in the update lists: leaving them stops it, which forgets its channel.
        SoundChannelInstance* usual = source.m_UsualChannel;
        if (usual != nullptr && shortWay && source.UpdateMainChannel3D(*usual, context, ear))
        {
            if (resting != nullptr)
                source.EnterRestingSources(*usual, ear, *resting);
            continue;
        }
        if (resting != nullptr)
            resting->listWalkNeeded = true;
        if (!source.IsInUpdateLists())
            continue;
        // The mode, once decided, is read here.
        const int mode = source.m_VelocityUpdateMode != 0 ? source.m_VelocityUpdateMode
                                                          : source.DecideUpdateMode(source.m_VelocityUpdateMode);
        if (mode != 2)
            continue;
        source.UpdateAllChannels3D(context);
        if (shortWay)
            source.m_UsualChannel = source.UsualMainChannel();
    }
}

void AudioSource::FixedUpdate()
{
    if (DecideUpdateMode(m_VelocityUpdateMode) == 1 && IsInUpdateLists())
        UpdateAllChannels3D();
}

void AudioSource::UpdateAllChannels3D()
{
    UpdateAllChannels3D(CurrentSpatialContext());
}

void AudioSource::UpdateAllChannels3D(const SpatialUpdateContext& context)
{
    bool any = false;
    Spatial3DFrame frame;
    bool placed = false;
    // The roll-off the kit would ask for at this distance, worked out with the frame.
    float rolloffGain = std::numeric_limits<float>::quiet_NaN();
    ForEachLiveChannel(
        [&](SoundChannelInstance& channel, bool)
        {
            // A live voice answers the kit's query; a gone one is asked through the channel, which
            // logs it.
            FMOD::Channel* voice = channel.GetFMODChannel();
            bool playing = false;
            if (voice != nullptr && voice->isPlaying(&playing) != FMOD_OK &&
                channel.isPlaying(&playing) == FMOD_ERR_INVALID_HANDLE)
            {
                any = true;
                return;
            }
            // Every channel of the source sees the same place, motion and gains.
            if (!placed && !ComputeSpatial3DFrame(frame, context))
            {
                any = true;
                return;
            }
            if (!placed && context.answerVoices && m_SpatializerDSP == nullptr)
                rolloffGain = RolloffGain(*this, frame.distance,
                                          context.manager != nullptr ? context.manager->m_RolloffScale : 1.0f);
            placed = true;
            // Only the roll-off callback answers the source's own channels.
            ApplyChannel3D(channel, frame, context.answerVoices,
                           channel.m_Source == this ? rolloffGain : std::numeric_limits<float>::quiet_NaN());
            any = true;
        });
    // Once for the source, so that every channel sees the same velocity.
    if (any && GetGameObjectPtr() != nullptr)
        if (Transform* transform = placed ? frame.transform : GetGameObject().QueryTransform())
            m_LastPosition = placed ? frame.position : transform->GetPosition();
    // Only the spatializer's attenuation changes the volume from frame to frame.
    if (any && m_SpatializerDSP != nullptr)
        SetVolume(m_Volume);
}

float AudioSource::GetDistanceToListener(const Vector3f& position) const
{
    AudioManager* manager = GetAudioManagerPtr();
    AudioListener* listener = manager != nullptr ? manager->GetFirstAudioListener() : nullptr;
    return listener != nullptr ? Magnitude(position - listener->GetLastPosition()) : 0.0f;
}

int AudioSource::ComputeReverbRoom(float mix)
{
    float room = -10000.0f;
    if (mix > 1.1f)
        room = (1.1f - 1.0f) * 10000.0f;
    else if (mix > 1.0f)
        room = (mix - 1.0f) * 10000.0f;
    else if (mix > 0.0f)
        room = std::log10(mix) * 2000.0f;
    return static_cast<int>(room);
}

float AudioSource::ComputeDopplerPitch(const Vector3f& position, const Vector3f& velocity, float distance) const
{
    AudioManager* manager = GetAudioManagerPtr();
    return ComputeDopplerPitch(position, velocity,
                               std::clamp(EvaluateCurveAtDistance(m_PanLevelCustomCurve, distance), 0.0f, 1.0f),
                               manager, manager != nullptr ? manager->GetFirstAudioListener() : nullptr);
}

float AudioSource::ComputeDopplerPitch(const Vector3f& position, const Vector3f& velocity, float blend,
                                       const AudioManager* manager, const AudioListener* listener) const
{
    if (listener == nullptr)
        return 1.0f;
    const Vector3f dp = position - listener->GetLastPosition();
    return DopplerPitchFromOffset(dp, Magnitude(dp), velocity, blend, *manager, *listener);
}

inline float AudioSource::DopplerPitchFromOffset(const Vector3f& dp, float length, const Vector3f& velocity,
                                                 float blend, const AudioManager& manager,
                                                 const AudioListener& listener) const
{
    if (!(blend > 0.0f) || !(m_DopplerLevel > 0.0f))
        return 1.0f;
    const Vector3f dv = velocity - listener.GetVelocity();
    return DopplerPitch(length > 0.0f ? Dot(dv, dp) / length : 0.0f, blend, manager.m_DopplerFactor);
}

[[gnu::always_inline]] inline float AudioSource::DopplerPitch(float approach, float blend, float dopplerFactor) const
{
    const float r = (kSpeedOfSound - dopplerFactor * m_DopplerLevel * approach) / kSpeedOfSound;
    return 1.0f - blend + blend * MaxValue(r, 0.000001f);
}

void AudioSource::UpdateChannel3D(SoundChannelInstance& channel)
{
    bool playing = false;
    if (channel.isPlaying(&playing) == FMOD_ERR_INVALID_HANDLE)
        return;
    Spatial3DFrame frame;
    if (ComputeSpatial3DFrame(frame, CurrentSpatialContext()))
        ApplyChannel3D(channel, frame);
}

[[gnu::always_inline]] inline bool AudioSource::ComputeSpatial3DFrame(Spatial3DFrame& frame,
                                                                      const SpatialUpdateContext& context)
{
    Transform* transform = SpatialTransform(context);
    if (transform == nullptr)
        return false;
    frame.transform = transform;
    frame.position = WorldPosition(*transform, context);
    // Without the physics module no component is a rigid body.
    IPhysics* physics = context.physics;
    Component* body = physics != nullptr ? GetGameObject().QueryComponentByType(TypeOf<Rigidbody>()) : nullptr;
    if (body != nullptr)
        // The class lives in the physics module: a component of its record is one (single base).
        frame.velocity = physics->GetRigidbodyVelocity(*reinterpret_cast<Rigidbody*>(body));
    else
        frame.velocity = (frame.position - m_LastPosition) * context.inverseDeltaTime;
    AudioManager* manager = context.manager;
    AudioListener* listener = context.listener;
    frame.listener = listener;
    const Vector3f offset = listener != nullptr ? frame.position - listener->GetLastPosition() : Vector3f(0, 0, 0);
    const float distance = listener != nullptr ? Magnitude(offset) : 0.0f;
    frame.distance = distance;
    ComputeSpatialGains(frame, false);
    frame.doppler = listener != nullptr
                        ? DopplerPitchFromOffset(offset, distance, frame.velocity, frame.blend, *manager, *listener)
                        : 1.0f;
    return true;
}

[[gnu::always_inline]] inline void
AudioSource::ApplyChannel3D(SoundChannelInstance& channel, const Spatial3DFrame& frame, bool answer, float rolloffGain)
{
    // A bound channel that has had every value gets only the ones that changed (each kit call
    // takes the kit's lock).
    const bool incremental = channel.m_3DApplied && channel.GetFMODChannel() != nullptr;
    ApplyAttributes3D(channel, frame.position, frame.velocity, incremental);
    ApplyLevels3D(channel, frame, answer && incremental ? channel.GetFMODChannel() : nullptr, rolloffGain, incremental,
                  false);
}

[[gnu::always_inline]] inline void AudioSource::ApplyAttributes3D(SoundChannelInstance& channel,
                                                                  const Vector3f& position, const Vector3f& velocity,
                                                                  bool incremental)
{
    if (!incremental || !SameAttributes(channel.GetParameters(), Load3(position), Load3(velocity)))
    {
        const FMOD_VECTOR kitPosition = Kit(position);
        const FMOD_VECTOR kitVelocity = Kit(velocity);
        channel.set3DAttributes(&kitPosition, &kitVelocity);
    }
}

[[gnu::always_inline]] inline void AudioSource::ApplyLevels3D(SoundChannelInstance& channel,
                                                              const Spatial3DFrame& frame, FMOD::Channel* voice,
                                                              float rolloffGain, bool incremental, bool plain)
{
    const SoundChannelInstance::ParameterBuffer& current = channel.GetParameters();
    const float spreadAngle = frame.spreadAngle;
    // Usually all three as before: one vector compare.
    if (!incremental || !SameLevels(current, frame.panLevel, spreadAngle, frame.stereoPan))
    {
        if (!incremental || current.panLevel != frame.panLevel)
            channel.set3DPanLevel(frame.panLevel);
        if (!incremental || current.spread != spreadAngle)
            channel.set3DSpread(spreadAngle);
        if (!incremental || current.pan != frame.stereoPan)
            channel.setPan(frame.stereoPan);
    }
    if (!plain && m_SpatializerData != nullptr)
    {
        m_SpatializerData->reserved[0] = frame.blend;
        m_SpatializerData->reserved[2] = spreadAngle;
        m_SpatializerData->reserved[3] = frame.pan;
    }

    // The whole reverb record is read and written only when the send changes.
    if (!incremental || current.reverb.Room != frame.room)
    {
        FMOD_REVERB_CHANNELPROPERTIES props = current.reverb;
        if (!incremental)
            channel.getReverbProperties(&props);
        if (!incremental || props.Room != frame.room)
        {
            props.Room = frame.room;
            channel.setReverbProperties(&props);
        }
    }

    HandOverRate(channel, voice, frame.doppler, frame.distance, rolloffGain, incremental);
    if (!incremental)
        channel.m_3DApplied = channel.GetFMODChannel() != nullptr;

    if (!plain && m_SpatializerDSP != nullptr && m_SpatializerData != nullptr && frame.transform != nullptr)
    {
        Matrix4x4f source;
        frame.transform->GetLocalToWorldMatrix(source);
        const Matrix4x4f& ear = frame.listener != nullptr ? frame.listener->GetLastWorldMatrix() : source;
        std::memcpy(m_SpatializerData->matrices[0], ear.GetPtr(), sizeof(float) * 16);
        std::memcpy(m_SpatializerData->matrices[1], source.GetPtr(), sizeof(float) * 16);
    }
}

[[gnu::always_inline]] inline void AudioSource::HandOverRate(SoundChannelInstance& channel, FMOD::Channel* voice,
                                                             float doppler, float distance, float rolloffGain,
                                                             bool incremental)
{
    if (!incremental || channel.m_DopplerPitch != doppler)
    {
        channel.m_DopplerPitch = doppler;
        const float frequency = channel.GetKitFrequency();
        // A value the kit refuses goes the single way, which logs the refusal. The usual rate,
        // above 0 and finite, in two compares.
        const bool usualRate = frequency > 0.0f && frequency <= std::numeric_limits<float>::max();
        if (voice != nullptr && (usualRate || std::isfinite(frequency)))
            FMOD::StandIn::RetuneVoice(*voice, frequency);
        else
            channel.UpdatePitch();
    }
    if (voice != nullptr && !std::isnan(rolloffGain))
        FMOD::StandIn::AnswerRolloff(*voice, distance, rolloffGain);
}

float AudioSource::CalculateRolloff(float distance) const
{
    if (m_RolloffMode != kRolloffLogarithmic)
        return CalculateRolloff(distance, 1.0f);
    const AudioManager* manager = GetAudioManagerPtr();
    return CalculateRolloff(distance, manager != nullptr ? manager->m_RolloffScale : 1.0f);
}

float AudioSource::CalculateRolloff(float distance, float scale) const
{
    return RolloffGain(*this, distance, scale);
}

float AudioSource::GetAttenuation() const
{
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryTransform() : nullptr;
    const float distance = transform != nullptr ? GetDistanceToListener(transform->GetPosition()) : 0.0f;
    float attenuation = CalculateRolloff(distance);
    if (m_SpatializerDSP != nullptr && m_SpatializerData != nullptr)
    {
        using AttenuationCallback = int (*)(void* state, float distance, float attenuation, float* out);
        AttenuationCallback callback = nullptr;
        std::memcpy(&callback, &m_SpatializerData->reserved[4], sizeof callback);
        void* state = nullptr;
        if (callback != nullptr && m_SpatializerDSP->getUserData(&state) == FMOD_OK && state != nullptr)
        {
            float out = attenuation;
            if (callback(state, distance, attenuation, &out) == 0)
                attenuation = out;
        }
    }
    return attenuation;
}

// The kit's distance is the source's: both places were set this frame.
float AudioSource::RolloffCallback(FMOD::Channel* channel, float distance)
{
    void* userData = nullptr;
    if (channel == nullptr || channel->getUserData(&userData) != FMOD_OK)
        return 1.0f;
    SoundChannelInstance* instance = SoundUserDataGeneric::OwnerOf<SoundChannelInstance>(userData);
    if (instance == nullptr || instance->m_Source == nullptr || instance->m_Source->m_SpatializerDSP != nullptr)
        return 1.0f;
    return instance->m_Source->CalculateRolloff(distance);
}
