// The box around everything a system draws (from its particles, or from its settings alone for
// procedural systems), and the particle count a system is expected to reach.
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// The most particles reserved ahead of time, whatever the settings would allow; growth past it is
// left to emission.
constexpr size_t kMaxExpectedReserve = 50000;

struct BoundsBox
{
    // Starts inside out, so the first added point sets both corners. A box that never gets a point
    // keeps these infinities, so UpdateBounds adds one point even for an empty system.
    Vector3f lo{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                std::numeric_limits<float>::infinity()};
    Vector3f hi{-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                -std::numeric_limits<float>::infinity()};
    // fmin and fmax return the other operand when one is NaN, so a NaN coordinate leaves its axis
    // unchanged.
    void Add(float x, float y, float z)
    {
        lo = Vector3f(std::fmin(lo.x, x), std::fmin(lo.y, y), std::fmin(lo.z, z));
        hi = Vector3f(std::fmax(hi.x, x), std::fmax(hi.y, y), std::fmax(hi.z, z));
    }
    void Add(const Vector3f& v) { Add(v.x, v.y, v.z); }
    void Grow(float m)
    {
        lo -= Vector3f(m, m, m);
        hi += Vector3f(m, m, m);
    }
};

// Copies of the last particle into the lanes up to the next multiple of four, so every later
// 4-lane loop reads whole groups.
void PadLanes(ParticleArrays& p)
{
    const size_t count = p.Count();
    // With 5 particles the end is 8, and lanes 5 to 7 become copies of particle 4. The writes go
    // past the size but stay within the capacity, which is a multiple of 32.
    const size_t end = (count + 3) & ~static_cast<size_t>(3);
    if (count == 0 || count == end)
        return;
    const size_t last = count - 1;
    const auto pad = [&](ParticleFloatArray& a)
    {
        float* data = a.data();
        for (size_t i = count; i < end; ++i)
            data[i] = data[last];
    };
    for (int a = 0; a < 3; ++a)
    {
        pad(p.position[a]);
        pad(p.velocity[a]);
        pad(p.animatedVelocity[a]);
    }
    // Size x and rotation z are always present. The other components are padded only under their
    // flags, because their arrays may not exist otherwise.
    pad(p.size[0]);
    if (p.has3DSize)
    {
        pad(p.size[1]);
        pad(p.size[2]);
    }
    pad(p.rotation[2]);
    if (p.has3DRotation)
    {
        pad(p.rotation[0]);
        pad(p.rotation[1]);
    }
    pad(p.agePercent);
}

float MaxComponent(const Vector3f& v)
{
    return std::max(v.x, std::max(v.y, v.z));
}

// The upper ends of the start size curves. The y and z curves count only with 3D sizes, so a
// leftover value in them cannot enlarge the box of a system that uses x alone.
float MaxStartSize(const InitialModule& initial, bool with3D)
{
    float size = initial.startSize.FindValueRange().second;
    if (with3D)
        size = std::max(
            size, std::max(initial.startSizeY.FindValueRange().second, initial.startSizeZ.FindValueRange().second));
    return size;
}

// Needs PadLanes to have run on these arrays, since the loop over positions reads up to the padded
// count. Adds the particle positions, then the tails of render mode 1, then the oldest trail
// points.
void AddParticleBox(BoundsBox& box, const ParticleModuleSet& m, const ParticlePlaybackState& st,
                    const ParticleArrays& p)
{
    const size_t count = p.Count();
    const float* const x = p.position[0].data();
    const float* const y = p.position[1].data();
    const float* const z = p.position[2].data();
    // One axis at a time, four lanes at once over the padded groups (the spare lanes repeat the
    // last particle). Min(v, lo) is v < lo ? v : lo, so a NaN position never widens the box.
    const size_t padded = (count + 3) & ~static_cast<size_t>(3);
    for (int a = 0; a < 3; ++a)
    {
        const float* const v = p.position[a].data();
        float4 lo4((&box.lo.x)[a]), hi4((&box.hi.x)[a]);
        for (size_t i = 0; i < padded; i += 4)
        {
            const float4 x4 = float4::Load(v + i);
            lo4 = Min(x4, lo4);
            hi4 = Max(x4, hi4);
        }
        // Folds the four lanes into one value with the same ordered comparisons as above.
        float lo = lo4.Lane(0), hi = hi4.Lane(0);
        for (int k = 1; k < 4; ++k)
        {
            lo = lo4.Lane(k) < lo ? lo4.Lane(k) : lo;
            hi = hi4.Lane(k) > hi ? hi4.Lane(k) : hi;
        }
        (&box.lo.x)[a] = lo;
        (&box.hi.x)[a] = hi;
    }
    if (st.renderer.present && st.renderer.renderMode == 1)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const Vector3f v(p.velocity[0][i] + p.animatedVelocity[0][i], p.velocity[1][i] + p.animatedVelocity[1][i],
                             p.velocity[2][i] + p.animatedVelocity[2][i]);
            const float length2 = v.x * v.x + v.y * v.y + v.z * v.z;
            // Dividing by the speed makes the length part independent of it: velocity times
            // stretch is as long as size times lengthScale. With speed 4, size 0.5, lengthScale 2
            // and velocityScale 0.1, stretch is 0.25 and the tail lies 4 * 0.35 = 1.4 behind the
            // particle. Near zero speed there is no direction to stretch along, so the term is
            // dropped.
            const float stretch =
                length2 > 0.00001f ? p.size[0][i] * st.renderer.lengthScale / std::sqrt(length2) : 0.0f;
            box.Add(Vector3f(x[i], y[i], z[i]) - v * (st.renderer.velocityScale + stretch));
        }
    }
    if (m.trailModule.enabled && p.hasTrails)
    {
        const ParticleTrails& t = p.trails;
        // The trail arrays are sized separately from the particles, so the smallest of the three
        // lengths keeps every index below valid.
        const size_t slots = std::min({count, t.slotCapacity, t.count.size()});
        for (size_t i = 0; i < slots; ++i)
        {
            if (t.count[i] == 0)
                continue;
            // Each particle owns maxPoints consecutive entries. With maxPoints 4, start 3 and
            // particle 2, the oldest point is entry 3 + 2 * 4 = 11.
            const ParticleTrailPoint& oldest = t.points[t.start[i] % t.maxPoints + i * t.maxPoints];
            box.Add(oldest.values[0], oldest.values[1], oldest.values[2]);
        }
    }
}

// Reads no particle values, only the settings and the playback state. The box first covers the
// start speed along z for the longest lifetime, then the shape; gravity, velocity and force each
// widen that result, so they come after it.
void AddProceduralBox(BoundsBox& box, const ParticleModuleSet& m, const ParticleSystemSettings& settings,
                      const ParticlePlaybackState& st, const ParticleArrays& p)
{
    const InitialModule& initial = m.initialModule;
    const float T = initial.startLifetime.FindValueRange().second;
    const std::pair<float, float> speed = initial.startSpeed.FindValueRange();
    // The origin is added on its own because both speed ends may have the same sign. Speeds of 2
    // to 3 over 5 seconds give z from 10 to 15, yet particles begin at 0.
    box.Add(0.0f, 0.0f, 0.0f);
    box.Add(0.0f, 0.0f, speed.first * T);
    box.Add(0.0f, 0.0f, speed.second * T);
    if (m.shapeModule.enabled)
    {
        // The shape's own box, widened by the directions it may start particles in.
        float shapeBox[6] = {box.lo.x, box.lo.y, box.lo.z, box.hi.x, box.hi.y, box.hi.z};
        m.shapeModule.CalculateBounds(shapeBox, st.shapeScale, speed.first * T, speed.second * T);
        box.Add(shapeBox[0], shapeBox[1], shapeBox[2]);
        box.Add(shapeBox[3], shapeBox[4], shapeBox[5]);
    }
    // The fall over the longest lifetime, half g times T squared: gravity -9.81, modifier 1 and T
    // = 2 give -19.62. Reading only the scalar matches SupportsProceduralMode, which refuses a
    // modifier that is not constant when the initial module is enabled.
    Vector3f d = initial.GetGravity() * (0.5f * T * T * initial.gravityModifier.scalar);
    // Gravity is given in world space, so it is turned into the emitter's space unless the
    // simulation itself runs in world space.
    if (settings.moveWithTransform != 1)
        d = st.worldToLocal.MultiplyVector3(d);
    // Only the side the pull points to moves. A displacement of -19.62 in y lowers the minimum and
    // leaves the maximum, because young particles have hardly fallen yet.
    for (int a = 0; a < 3; ++a)
    {
        const float c = (&d.x)[a];
        if (c > 0.0f)
            (&box.hi.x)[a] += c;
        else
            (&box.lo.x)[a] += c;
    }
    if (m.velocityModule.enabled)
        m.velocityModule.CalculateProceduralBounds(box.lo, box.hi, st.worldToLocal, T);
    if (m.forceModule.enabled)
        m.forceModule.CalculateProceduralBounds(box.lo, box.hi, st.worldToLocal, T);
    if (st.renderer.present && st.renderer.renderMode == 1)
    {
        const float s1 = speed.second;
        // The same stretch as in AddParticleBox, applied to all sides since the direction is
        // unknown here. Speed 5, velocityScale 0.1, lengthScale 2 and size 0.5 give 5 * (0.1 +
        // 0.2) = 1.5. The first branch avoids dividing by a speed at or near zero.
        const float grow =
            s1 <= 0.00001f
                ? s1 * st.renderer.velocityScale
                : s1 * (st.renderer.velocityScale +
                        std::fabs(st.renderer.lengthScale) * MaxStartSize(initial, initial.size3D && p.has3DSize) / s1);
        box.Grow(grow);
    }
}
} // namespace

void ParticleSystem::UpdateBounds()
{
    UpdateBounds(*m_Modules, *m_Settings, *m_State, *m_Arrays);
}

// Works on the sets it is handed rather than on the members. It writes the result to the playback
// state in simulation space, and also the spare lanes of the arrays, so nothing else may be using
// those at the time.
void ParticleSystem::UpdateBounds(const ParticleModuleSet& m, const ParticleSystemSettings& settings,
                                  ParticlePlaybackState& st, ParticleArrays& p)
{
    BoundsBox box;
    PadLanes(p);
    const bool world = settings.moveWithTransform == 1;
    // Live particles are measured when procedural mode is not allowed or has been left; otherwise
    // the settings alone decide.
    if (!st.proceduralAllowed || st.nonProcedural)
    {
        // An empty system gets a single point, the emitter's position in the simulation space.
        // Without it the infinities would be stored, and their sum in ComputeWorldBounds would be
        // NaN.
        if (p.Count() > 0)
            AddParticleBox(box, m, st, p);
        else
            box.Add(world ? st.localToWorld.GetPosition() : Vector3f(0.0f, 0.0f, 0.0f));
    }
    else
        AddProceduralBox(box, m, settings, st, p);

    // The size margin: the largest particle, as scripts and the modules can make it.
    float margin = MaxStartSize(m.initialModule, m.initialModule.size3D && p.has3DSize) * 0.71f;
    // The size and size-by-speed modules scale it by their curves' maxima once they have them.
    margin = std::max(margin, st.maxScriptParticleSize);
    // The lights module scales it by its range once it has its settings.
    if (st.renderer.present && st.renderer.renderMode == 4 && st.renderer.maxMeshExtent != 0.0f)
        margin *= st.renderer.maxMeshExtent;
    // A world space box is never transformed later, so the scale has to enter the margin here. A
    // local box, margin included, goes through the matrix in ComputeWorldBounds.
    if (world)
        margin *= MaxComponent(st.particleScale);
    box.Grow(margin);
    // The largest absolute pivot component widens all sides, which covers a pivot of either sign
    // on whichever axis.
    if (st.renderer.present)
        box.Grow(std::max(std::fabs(st.renderer.pivot.x),
                          std::max(std::fabs(st.renderer.pivot.y), std::fabs(st.renderer.pivot.z))));
    st.boundsMin = box.lo;
    st.boundsMax = box.hi;
}

// Turns the stored box into centre and half size. A world space box is returned as it is; any
// other goes through localToWorld and may come out larger than the rotated box itself, as it stays
// aligned to the axes.
void ParticleSystem::ComputeWorldBounds(Vector3f& center, Vector3f& extents) const
{
    const ParticlePlaybackState& st = *m_State;
    center = (st.boundsMin + st.boundsMax) * 0.5f;
    extents = (st.boundsMax - st.boundsMin) * 0.5f;
    if (m_Settings->moveWithTransform == 1)
        return;
    const Matrix4x4f& m = st.localToWorld;
    // The loop overwrites extents one row at a time while later rows still need the untransformed
    // values.
    const Vector3f e = extents;
    center = m.MultiplyPoint3(center);
    // Absolute values keep opposite signs from cancelling. A quarter turn about z takes half sizes
    // (3, 1, 2) to (1, 3, 2).
    for (int r = 0; r < 3; ++r)
        (&extents.x)[r] = std::fabs(m.Get(r, 0)) * e.x + std::fabs(m.Get(r, 1)) * e.y + std::fabs(m.Get(r, 2)) * e.z;
}

// True only when particles can be worked out from the settings and their age, without stepping.
// Each test refuses on its own, and a disabled module does not count against the system, whatever
// its settings hold.
bool ParticleSystem::SupportsProceduralMode() const
{
    const ParticleModuleSet& m = *m_Modules;
    if (m_Settings->moveWithTransform != 0)
        return false;
    // Emission over distance depends on the path the emitter took, which the settings do not tell.
    if (m.emissionModule.rateOverDistance.scalar != 0.0f)
        return false;
    if (m.externalForcesModule.enabled || m.clampVelocityModule.enabled || m.rotationBySpeedModule.enabled ||
        m.collisionModule.enabled || m.triggerModule.enabled || m.subModule.enabled || m.noiseModule.enabled)
        return false;
    if (m.trailModule.enabled)
        return false;
    // The closed forms here and in the emission code read only the modifier's scalar, which cannot
    // stand for a curve or a range.
    if (m.initialModule.enabled && m.initialModule.gravityModifier.GetMode() != MinMaxCurveMode::Constant)
        return false;
    if (m.rotationModule.enabled && !m.rotationModule.FitsProcedural())
        return false;
    if (m.velocityModule.enabled && !m.velocityModule.FitsProcedural())
        return false;
    if (m.forceModule.enabled && !m.forceModule.FitsProcedural())
        return false;
    // Swept shapes depend on the emission history, not only on the settings.
    if (m.shapeModule.enabled && (m.shapeModule.arc.mode != static_cast<int32_t>(MultiModeParameterMode::Random) ||
                                  m.shapeModule.radius.mode != static_cast<int32_t>(MultiModeParameterMode::Random)))
        return false;
    return true;
}

// The steady count of rate times lifetime plus the fullest window of bursts alive together. With
// lifetime 5, rate 10 and bursts of 30, 20 and 40 at times 0, 2 and 6, the steady part is 50, the
// windows hold 50, 60 and 40, and the estimate is 110.
uint64_t ParticleSystem::EstimateMaxParticles() const
{
    const ParticleModuleSet& m = *m_Modules;
    const double lifetime = m.initialModule.startLifetime.FindValueRange().second;
    const double rates = static_cast<double>(m.emissionModule.rateOverTime.FindValueRange().second) +
                         static_cast<double>(m.emissionModule.rateOverDistance.FindValueRange().second);
    // Saturating: the values are outside data.
    constexpr double kSaturation = 4.0e18;
    double steady = std::ceil(lifetime * rates);
    // Written as a negated test so that NaN becomes zero along with negative values.
    if (!(steady >= 0.0))
        steady = 0.0;
    // Converting a double beyond the range of uint64_t is undefined, so the value is cut first,
    // which also leaves headroom for the bursts added at the end.
    steady = std::min(steady, kSaturation);
    uint64_t largestBurst = 0;
    const int bursts = m.emissionModule.GetBurstCount();
    for (int i = 0; i < bursts; ++i)
    {
        uint64_t sum = 0;
        const double until = static_cast<double>(m.emissionModule.bursts[i].time) + lifetime;
        for (int j = i; j < bursts; ++j)
        {
            // Stopping at the first later burst relies on the bursts being sorted by time. One
            // exactly at the end of the window still counts.
            if (static_cast<double>(m.emissionModule.bursts[j].time) > until)
                break;
            sum += static_cast<uint64_t>(std::max(m.emissionModule.bursts[j].maxCount, 0));
        }
        largestBurst = std::max(largestBurst, sum);
    }
    return static_cast<uint64_t>(steady) + largestBurst;
}

// Only a head start: on failure the arrays stay as they were and emission makes its own attempt
// later. A wish for 50000 rounds up to 50016 and is then cut to 49984, the last multiple of 32
// below the ceiling.
void ParticleSystem::ReserveForExpectedParticles()
{
    const uint64_t limit =
        static_cast<uint64_t>(std::clamp(m_Modules->initialModule.maxNumParticles, 0, kParticleCountCeiling));
    const uint64_t wanted = std::min({EstimateMaxParticles(), static_cast<uint64_t>(kMaxExpectedReserve), limit});
    // Capacities are multiples of 32: the largest of them not above the reserve ceiling.
    const size_t capacity =
        std::min(ParticleArrays::RoundCapacity(static_cast<size_t>(wanted)),
                 kMaxExpectedReserve / ParticleArrays::kCapacityGranularity * ParticleArrays::kCapacityGranularity);
    if (!m_Arrays->TryReserve(capacity))
        ErrorFormat("Particle system could not reserve room for %llu particles",
                    static_cast<unsigned long long>(capacity));
}
