#pragma once
// Emission: how many particles a step asks for, from a rate over the cycle time, a rate over the
// distance the emitter moves, and up to eight bursts (each optionally repeating). The counting's
// running state lives in the system's playback state (EmissionState); the system creates the
// particles.
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Random.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// Shared by the rate over time and the rate over distance: one carry for both.
struct EmissionState
{
    float stepFraction = 0.0f; // 1 / particles the rate asked for in the last count (1 below 0.0001)
    float carry = 0.0f;        // the fractional particle carried to the next count, in [0, 1)
    RandomGenerator generator; // one lane

    // The system's restart: counting starts over from the main settings' seed.
    void Restart(uint32_t randomSeed)
    {
        stepFraction = 0.0f;
        carry = 0.0f;
        generator.Seed(randomSeed);
    }
};

// The burst-count draw, hi excluded: lo + u mod (hi - lo) for lo < hi, lo without a step for
// lo == hi, lo - u mod (lo - hi) for lo > hi (the modulo unsigned).
int32_t RandomRangeInt(RandomGenerator& generator, int32_t lo, int32_t hi);

struct ParticleSystemEmissionBurst
{
    float time = 0.0f;      // seconds after the cycle start of the first firing
    int32_t minCount = 30;  // stored as "unsigned int"
    int32_t maxCount = 30;  // stored as "unsigned int"
    int32_t cycleCount = 1; // firings per cycle; 0 fires without limit
    float repeatInterval = 0.01f;

    static const char* GetTypeString() { return "ParticleSystemEmissionBurst"; }
    template <typename TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(time, "time");
        TransferCount(transfer, minCount, "minCount");
        TransferCount(transfer, maxCount, "maxCount");
        TransferCount(transfer, cycleCount, "cycleCount");
        transfer.Transfer(repeatInterval, "repeatInterval");
    }
    template <typename TF> static void TransferCount(TF& transfer, int32_t& value, const char* name)
    {
        uint32_t stored = static_cast<uint32_t>(value);
        transfer.Transfer(stored, name);
        value = static_cast<int32_t>(stored);
    }
};

class EmissionModule : public ParticleSystemModule
{
  public:
    static constexpr int kMaxBursts = 8;

    EmissionModule();
    static const char* GetTypeString() { return "EmissionModule"; }

    MinMaxCurve rateOverTime;
    MinMaxCurve rateOverDistance;
    ParticleSystemEmissionBurst bursts[kMaxBursts];
    // Outside data may hold any value; every use goes through GetBurstCount.
    int32_t m_BurstCount;

    void Reset();
    int GetBurstCount() const { return std::min(std::max(m_BurstCount, 0), kMaxBursts); }

    template <typename TF> void Transfer(TF& transfer);
    // After every transfer, with the main settings' cycle length.
    void Validate(float lengthInSec);

    // Particles due in one step of the cycle clock from t0 to t1 (t1 < t0 when the step wrapped);
    // the rate share alone goes to rateCount.
    uint64_t EmitOverTime(EmissionState& state, uint64_t& rateCount, float t0, float t1, float lengthInSec) const;
    // Bursts firing in [from, to); with repeats, also repeats falling in (from, to].
    uint32_t CountBursts(EmissionState& state, bool withRepeats, float from, float to) const;
    uint64_t EmitOverDistance(EmissionState& state, const Vector3f& emitterVelocity, float cycleTime, float deltaTime,
                              float lengthInSec) const;

  private:
    void ClampLoadedBurstCount();
};

template <typename TF> void EmissionModule::Transfer(TF& transfer)
{
    transfer.SetVersion(4);
    TransferEnabled(transfer);
    [[maybe_unused]] int32_t oldType = 0; // data of version 2 or older without "m_Type" counted over time
    if constexpr (TF::IsVersionTolerant())
    {
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            transfer.Transfer(oldType, "m_Type");
            transfer.Transfer(oldType != 0 ? rateOverDistance : rateOverTime, "rate");
        }
    }
    transfer.Transfer(rateOverTime, "rateOverTime");
    transfer.Transfer(rateOverDistance, "rateOverDistance");
    transfer.Transfer(m_BurstCount, "m_BurstCount");
    transfer.Align();
    if constexpr (TF::IsReading())
        ClampLoadedBurstCount();
    const size_t used = static_cast<size_t>(GetBurstCount());
    std::vector<ParticleSystemEmissionBurst> view(bursts, bursts + used);
    transfer.Transfer(view, "m_Bursts");
    if constexpr (TF::IsReading())
        std::copy(view.begin(), view.begin() + static_cast<std::ptrdiff_t>(std::min(view.size(), used)), bursts);
    if constexpr (TF::IsVersionTolerant())
    {
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            if (oldType != 0)
            {
                rateOverTime.scalar = 0.0f;
                rateOverTime.Rebuild();
                m_BurstCount = 0;
            }
            else
            {
                rateOverDistance.scalar = 0.0f;
                rateOverDistance.Rebuild();
            }
        }
        if (transfer.IsVersionSmallerOrEqual(3))
        {
            static const char* const kMin[4] = {"cnt0", "cnt1", "cnt2", "cnt3"};
            static const char* const kMax[4] = {"cntmax0", "cntmax1", "cntmax2", "cntmax3"};
            static const char* const kTime[4] = {"time0", "time1", "time2", "time3"};
            for (int i = 0; i < 4; ++i)
            {
                ParticleSystemEmissionBurst::TransferCount(transfer, bursts[i].minCount, kMin[i]);
                ParticleSystemEmissionBurst::TransferCount(transfer, bursts[i].maxCount, kMax[i]);
                transfer.Transfer(bursts[i].time, kTime[i]);
            }
        }
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            for (ParticleSystemEmissionBurst& burst : bursts)
                burst.maxCount = burst.minCount;
        }
    }
}
