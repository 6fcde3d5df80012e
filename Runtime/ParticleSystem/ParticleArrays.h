#pragma once
// The live particles of one system as a structure of arrays: one array per attribute component,
// all of the particle count, 16-byte aligned, capacities in multiples of 32 so that kernels may
// write whole groups of four lanes. Optional attributes exist only once enabled (the flags say
// which); enabling never frees, and a cleared flag only makes the arrays ignored. Shared with the
// geometry jobs through the reference count (the only field written from another thread).
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Vector3.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

using ParticleFloatArray = dynamic_array<float, 16>;
using ParticleWordArray = dynamic_array<uint32_t, 16>;

// One bit per particle (label Default).
class ParticleBitSet
{
  public:
    ParticleBitSet() : m_Words(kMemDefault) {}
    size_t size() const { return m_Bits; }
    void resize(size_t bits);
    void clear_dealloc();
    bool test(size_t i) const { return (m_Words[i >> 5] >> (i & 31)) & 1u; }
    void set(size_t i, bool on)
    {
        const uint32_t mask = 1u << (i & 31);
        m_Words[i >> 5] = on ? (m_Words[i >> 5] | mask) : (m_Words[i >> 5] & ~mask);
    }
    // The first set bit in [from, end), else end (end at most size()): a word at a time.
    size_t FindNextSet(size_t from, size_t end) const
    {
        while (from < end)
        {
            const uint32_t word = m_Words[from >> 5] >> (from & 31);
            if (word != 0)
            {
                const size_t i = from + static_cast<size_t>(__builtin_ctz(word));
                return i < end ? i : end;
            }
            from = (from | 31) + 1;
        }
        return end;
    }

  private:
    dynamic_array<uint32_t> m_Words;
    size_t m_Bits = 0;
};

// Nine floats of the collision (three vectors), the instance ID of the first party and of the
// hit collider.
struct ParticleCollisionEvent
{
    float values[9];
    int32_t instanceID;
    int32_t colliderInstanceID;
};

struct alignas(16) ParticleTrailPoint
{
    float values[4];
};

// Trail points of every particle slot: maxPoints per slot, used as a ring per particle. Point k
// of particle i is entry ((start[i] + k) mod maxPoints) + i * maxPoints.
class ParticleTrails
{
  public:
    static constexpr uint32_t kMinAutomaticPoints = 4;
    // The most points a ring holds: a full ring at this size drops its oldest point instead of
    // growing (a long trail would otherwise grow every slot's ring without bound).
    static constexpr uint32_t kMaxPoints = 4096;

    dynamic_array<ParticleTrailPoint, 16> points{kMemParticles};
    dynamic_array<uint64_t> head;  // newest point; new entries maxPoints - 1
    dynamic_array<uint64_t> start; // oldest point; new entries 0
    dynamic_array<uint64_t> count; // new entries 0
    size_t slotCapacity = 0;
    uint32_t maxPoints = kMinAutomaticPoints;

    // Room for `slots` particles of `pointsPerParticle` points each; a change moves every
    // particle's points to the front of its new ring (keeping the newest when the ring shrinks).
    void Reserve(size_t slots, uint32_t pointsPerParticle);
    void Resize(size_t particleCount);
    void Clear();
    void CopyParticle(size_t destination, size_t source);
    // A new newest point of `slot`; a full ring doubles every ring (room for `slots` slots) up to
    // kMaxPoints, past which (or when the memory cannot be had) it drops its oldest point.
    void AddPoint(size_t slot, float x, float y, float z, float time, size_t slots);
};

// The scripting record of one particle: 30 words.
struct ScriptParticle
{
    Vector3f position;
    Vector3f velocity;
    Vector3f animatedVelocity;
    Vector3f emitterVelocity;
    Vector3f axisOfRotation;
    Vector3f rotation;
    Vector3f angularVelocity;
    Vector3f startSize;
    uint32_t color;
    uint32_t randomSeed;
    float remainingLifetime;
    float startLifetime;
    float subEmitterAccumulators[2];
};
static_assert(sizeof(ScriptParticle) == 120, "the scripting record is 30 words");

class ParticleArrays
{
  public:
    static constexpr size_t kCapacityGranularity = 32;
    static constexpr int kCustomDataStreams = 2;

    ParticleFloatArray position[3];
    ParticleFloatArray velocity[3];
    ParticleFloatArray animatedVelocity[3];
    ParticleFloatArray emitterVelocity[3];
    ParticleFloatArray axisOfRotation[3];
    ParticleFloatArray rotation[3];        // z always; x, y with has3DRotation
    ParticleFloatArray angularVelocity[3]; // z with hasAngularVelocity; x, y also with has3DRotation
    ParticleFloatArray size[3];            // x always; y, z with has3DSize
    ParticleWordArray color;               // RGBA, 8 bits per channel
    ParticleWordArray randomSeed;
    ParticleFloatArray agePercent; // 0 to 100; above 100 the particle is dead
    ParticleFloatArray invStartLifetime;
    ParticleFloatArray subEmitterAccumulators[2]; // the first subEmitterAccumulatorCount
    ParticleBitSet lightBits;
    dynamic_array<ParticleCollisionEvent> collisionEvents;
    dynamic_array<uint32_t> triggerInside, triggerOutside, triggerEnter, triggerExit;
    ParticleBitSet triggerInsideBits;
    ParticleTrails trails;
    ParticleFloatArray customData[kCustomDataStreams][4];

    bool hasAxisOfRotation = false;
    bool hasAngularVelocity = false;
    bool has3DRotation = false;
    bool has3DSize = false;
    bool hasEmitterVelocity = false;
    bool hasLightBits = false;
    bool hasTrails = false;
    bool hasCustomData[kCustomDataStreams] = {false, false};
    bool collisionEventsEnabled = false;
    bool hasTriggerInsideBits = false;
    int32_t subEmitterAccumulatorCount = 0;
    std::atomic<int32_t> refCount{1};

    ParticleArrays() = default;
    ParticleArrays(const ParticleArrays&) = delete;
    ParticleArrays& operator=(const ParticleArrays&) = delete;

    size_t Count() const { return position[0].size(); }
    size_t Capacity() const { return position[0].capacity(); }
    static size_t RoundCapacity(size_t n)
    {
        return (n + kCapacityGranularity - 1) / kCapacityGranularity * kCapacityGranularity;
    }

    void Reserve(size_t capacity);
    // Reserve, unless the memory for it cannot be had (probed without aborting): then false and
    // nothing changes.
    bool TryReserve(size_t capacity);
    // New entries of the always-present arrays are left for emission to write.
    void Resize(size_t count);
    // Every live value of source to destination, the light bit and the trail ring included (not
    // the trigger-inside bit).
    void CopyParticle(size_t destination, size_t source);

    void EnableAxisOfRotation();
    void EnableAngularVelocity();
    void Enable3DRotation();
    void Enable3DSize();
    void EnableEmitterVelocity();
    void EnableLightBits();
    void EnableTrails();
    void EnableCustomData(int stream);
    void SetSubEmitterAccumulatorCount(int32_t n);
    void SetTriggerInsideBits(bool on);
    void ClearTrails() { trails.Clear(); }
    // Switching off empties the recorded events (their storage stays).
    void SetCollisionEventsEnabled(bool on);

    void ToScriptParticles(ScriptParticle* destination, size_t count, size_t first) const;
    void FromScriptParticles(const ScriptParticle* source, size_t count, size_t first);

    // Holders other than the owner (geometry jobs) take a reference; the last release answers
    // true, and the caller then frees the arrays and the module set.
    void AddReference() { refCount.fetch_add(1, std::memory_order_relaxed); }
    bool Release() { return refCount.fetch_sub(1, std::memory_order_acq_rel) == 1; }

  private:
    template <typename F> void ForEachLiveArray(F&& f);
    void SizeLike(ParticleFloatArray& array, float fill);
};
