/*
 * Turns elapsed cycle time and emitter movement into whole particle counts. The time and distance
 * paths both end in TakeWholeParticles, so they share the fractional carry in EmissionState, while
 * bursts add whole counts on top. Random factors and burst sizes come from that state's one
 * generator, so the order of calls and draws decides the results. Validate has to run on loaded
 * data first, because the counting divides by the repeat interval.
 */
#include "Runtime/ParticleSystem/Modules/EmissionModule.h"

#include <cmath>

int32_t RandomRangeInt(RandomGenerator& generator, int32_t lo, int32_t hi)
{
    // Equal bounds must leave here, since the modulo below would divide by zero.
    if (lo == hi)
        return lo;
    const uint32_t u = generator.Next();
    if (lo < hi)
    {
        // Subtracting as unsigned gives the right span even where hi - lo would overflow an int.
        // With lo = -5, hi = 3 and u = 10 the span is 8 and the result -5 + 2 = -3.
        const uint32_t span = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo);
        return static_cast<int32_t>(static_cast<uint32_t>(lo) + u % span);
    }
    const uint32_t span = static_cast<uint32_t>(lo) - static_cast<uint32_t>(hi);
    return static_cast<int32_t>(static_cast<uint32_t>(lo) - u % span);
}

EmissionModule::EmissionModule() : ParticleSystemModule(true), m_BurstCount(0)
{
    Reset();
}

void EmissionModule::Reset()
{
    enabled = true;
    rateOverTime.Reset(MinMaxCurveMode::Constant, 10.0f);
    rateOverDistance.Reset(MinMaxCurveMode::Constant, 0.0f);
    m_BurstCount = 0;
    for (ParticleSystemEmissionBurst& burst : bursts)
        burst = ParticleSystemEmissionBurst();
}

void EmissionModule::ClampLoadedBurstCount()
{
    if (m_BurstCount >= 0 && m_BurstCount <= kMaxBursts)
        return;
    // Logged before the clamp overwrites the raw value; a stored 12 then becomes 8 and -1 becomes
    // 0.
    WarningFormat("Particle system burst count %d out of range", (int)m_BurstCount);
    m_BurstCount = GetBurstCount();
}

void EmissionModule::Validate(float lengthInSec)
{
    for (MinMaxCurve* curve : {&rateOverTime, &rateOverDistance})
    {
        // max(NaN, 0) is 0 as well; an infinite rate keeps the largest finite one.
        curve->scalar = curve->scalar > 0.0f ? std::min(curve->scalar, kMaxEmissionRate) : 0.0f;
        curve->Rebuild();
    }
    const int used = GetBurstCount();
    for (int i = 0; i < used; ++i)
    {
        ParticleSystemEmissionBurst& burst = bursts[i];
        if (burst.time > lengthInSec)
            burst.time = lengthInSec;
        // Written negated so that NaN, which passes the upper test untouched, ends at 0 like a
        // negative time.
        if (!(burst.time >= 0.0f))
            burst.time = 0.0f;
        burst.minCount = std::clamp(burst.minCount, 0, kParticleCountCeiling);
        // The lower bound is the minCount clamped just above, so the range cannot invert: min 5
        // with max 2 gives 5 and 5.
        burst.maxCount = std::clamp(burst.maxCount, burst.minCount, kParticleCountCeiling);
        burst.cycleCount = std::max(burst.cycleCount, 0);
        // CountBursts divides by this interval, so zero, negative values and NaN are all raised to
        // 0.01.
        if (!(burst.repeatInterval >= 0.01f))
            burst.repeatInterval = 0.01f;
    }
}

namespace
{
// A count as a whole number of particles: the fractional part stays in the carry. Rates are
// clamped at load, but a curve can still ask for more than 64 bits hold.
uint64_t TakeWholeParticles(EmissionState& state, float asked)
{
    // For example, 2.7 asked with 0.5 carried makes 3.2: three particles now and about 0.2 for the
    // next count.
    const float total = asked + state.carry;
    float whole = std::trunc(total);
    if (!(whole >= 0.0f))
        whole = 0.0f;
    if (whole >= 18446744073709551615.0f)
        whole = 18446744073709551615.0f;
    state.carry = total - whole;
    // A NaN, negative or infinite total would leave a useless remainder; dropping it keeps one bad
    // step from spoiling later counts.
    if (!(state.carry >= 0.0f && state.carry < 1.0f))
        state.carry = 0.0f;
    // Taken from the asked amount without the carry: 4 particles give 0.25. The threshold also
    // avoids dividing by zero.
    state.stepFraction = asked < 0.0001f ? 1.0f : 1.0f / asked;
    return static_cast<uint64_t>(whole);
}
} // namespace

uint64_t EmissionModule::EmitOverTime(EmissionState& state, uint64_t& rateCount, float t0, float t1,
                                      float lengthInSec) const
{
    // Drawn even when the rate is zero, so the burst draws below start at the same point of the
    // sequence either way.
    const float r = RandomGenerator::ToFloat(state.generator.Next());
    const float a = std::max(t0, 0.0f);
    const float b = std::max(t1, 0.0f);
    float asked = 0.0f;
    if (rateOverTime.scalar > 0.0f)
    {
        float end = b;
        // A wrapped step is two pieces, each using the rate at its own end. With a length of 5, t0
        // = 4.9 and t1 = 0.1, the new cycle adds 0.1 s at age 0.02 and the old one 0.1 s at age 1.
        if (b < a)
        {
            asked = b * std::max(rateOverTime.Evaluate(b / lengthInSec, r), 0.0f);
            end = lengthInSec;
        }
        asked += (end - a) * std::max(rateOverTime.Evaluate(end / lengthInSec, r), 0.0f);
    }
    uint64_t burstCount = 0;
    if (b < a)
    {
        burstCount = CountBursts(state, true, 0.0f, b);
        // The range excludes its upper bound, and Validate allows a burst at exactly lengthInSec,
        // hence the small margin.
        burstCount += CountBursts(state, false, a, lengthInSec + 0.0001f);
    }
    else
        burstCount = CountBursts(state, true, a, b);
    rateCount = TakeWholeParticles(state, asked);
    return rateCount + burstCount;
}

uint32_t EmissionModule::CountBursts(EmissionState& state, bool withRepeats, float from, float to) const
{
    uint32_t total = 0;
    const int used = GetBurstCount();
    for (int i = 0; i < used; ++i)
    {
        const ParticleSystemEmissionBurst& burst = bursts[i];
        const float t = burst.time;
        bool fires = from <= t && t < to;
        if (!fires && withRepeats && t < from && burst.cycleCount != 1)
        {
            // k is the number of intervals passed at `from`; a repeat is due when the whole part
            // grows by `to`. With time 1, interval 0.5 and a step from 1.9 to 2.1, k is 1.8 and
            // the end 2.2, so the repeat at 2.0 fires. A cycleCount of 3 is finished once k
            // reaches 2.
            const float k = (from - t) / burst.repeatInterval;
            const bool finished = burst.cycleCount != 0 && k >= static_cast<float>(burst.cycleCount - 1);
            fires = !finished && std::trunc((to - t) / burst.repeatInterval) > std::trunc(k);
        }
        if (!fires)
            continue;
        // Validate keeps counts non-negative; a count set past it still adds nothing negative.
        const int32_t hi = burst.maxCount == INT32_MAX ? INT32_MAX : burst.maxCount + 1;
        // The draw excludes hi, so the added one makes maxCount reachable: 2 to 4 draws 2 + u % 3.
        // Equal counts still use up one draw.
        const int32_t n = RandomRangeInt(state.generator, burst.minCount, hi);
        total += static_cast<uint32_t>(std::max(n, 0));
    }
    return total;
}

uint64_t EmissionModule::EmitOverDistance(EmissionState& state, const Vector3f& emitterVelocity, float cycleTime,
                                          float deltaTime, float lengthInSec) const
{
    // Leaves before the draw, so an unused distance rate changes neither the generator nor the
    // carry and stepFraction.
    if (rateOverDistance.scalar == 0.0f)
        return 0;
    const float r = RandomGenerator::ToFloat(state.generator.Next());
    const float speed = std::sqrt(emitterVelocity.x * emitterVelocity.x + emitterVelocity.y * emitterVelocity.y +
                                  emitterVelocity.z * emitterVelocity.z);
    // Rate times distance travelled: 2 per unit at speed 3 for 0.5 s asks for 3 particles.
    const float asked = std::max(rateOverDistance.Evaluate(cycleTime / lengthInSec, r), 0.0f) * deltaTime * speed;
    return TakeWholeParticles(state, asked);
}
