/*
 * Fills the structure-of-arrays particle storage with the values a particle is born with, and adds
 * gravity to velocities each step. StartParticles writes slots the arrays already count, while
 * StartProceduralBatch claims slots itself and can place particles that are already part-way
 * through their life. Both work in blocks of four lanes and advance the shared member generator,
 * so the order and number of draws decide what later emissions look like. ApplyGravity takes
 * nothing from that generator: its randomness comes from the seed stored with each particle at
 * birth. The emit overrides are member state read by StartParticles alone, and they hold until
 * they are cleared.
 */
#include "Runtime/ParticleSystem/Modules/InitialModule.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/PhysicsInterfaces.h"
#include "Runtime/ParticleSystem/ParticleArrays.h"
#include "Runtime/ParticleSystem/ParticleKernelData.h"
#include "Runtime/ParticleSystem/ParticlePlaybackState.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace
{
// Update jobs of several systems may ask at once: exchange keeps the warning to one.
std::atomic<bool> g_GravityWarningLogged{false};

// Floor for drawn lifetimes: both start paths divide by the lifetime, so a curve that reaches 0
// must not give an infinite inverse. At the floor the inverse is about 100000.
constexpr float kMinLifetime = 1e-5f;

float ClampScalar(MinMaxCurve& curve, float lo, float hi)
{
    // A NaN becomes the low end.
    curve.scalar = curve.scalar >= lo ? std::min(curve.scalar, hi) : lo;
    // The rebuild follows the write to the scalar, so whatever the curve derives from it is not
    // left on the old value.
    curve.Rebuild();
    return curve.scalar;
}

// Left squared so that the threshold tests need no square root; callers compare it with squared
// limits, 1e-5 being a length of about 0.003.
float SquaredLength(const Vector3f& v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}
} // namespace

// Setting the flag and reading the old value is one atomic step, so a caller can restore exactly
// what it replaced even while jobs are running.
bool SetParticleGravityWarningLogged(bool logged)
{
    return g_GravityWarningLogged.exchange(logged);
}

InitialModule::InitialModule()
    : ParticleSystemModule(true), randomizeRotationDirection(0.0f), maxNumParticles(1000), size3D(false),
      rotation3D(false), inheritVelocity(0.0f)
{
    Reset();
}

// Restores every setting and neutral overrides but leaves the generator where it stands; Reseed is
// what restarts the sequence.
void InitialModule::Reset()
{
    enabled = true;
    startLifetime.Reset(MinMaxCurveMode::Constant, 5.0f);
    startSpeed.Reset(MinMaxCurveMode::Constant, 5.0f);
    startColor.Reset(MinMaxGradientMode::OneColor);
    startSize.Reset(MinMaxCurveMode::Constant, 1.0f);
    startSizeY.Reset(MinMaxCurveMode::Constant, 1.0f);
    startSizeZ.Reset(MinMaxCurveMode::Constant, 1.0f);
    startRotationX.Reset(MinMaxCurveMode::Constant, 0.0f);
    startRotationY.Reset(MinMaxCurveMode::Constant, 0.0f);
    startRotation.Reset(MinMaxCurveMode::Constant, 0.0f);
    randomizeRotationDirection = 0.0f;
    maxNumParticles = 1000;
    size3D = false;
    rotation3D = false;
    gravityModifier.Reset(MinMaxCurveMode::Constant, 0.0f);
    inheritVelocity = 0.0f;
    ClearEmitOverrides();
}

// Only the curves listed here are limited. The three rotation curves and the colour gradient pass
// through as they are, and the start paths still apply their own floors to evaluated lifetimes and
// sizes.
void InitialModule::Validate()
{
    ClampScalar(startLifetime, 0.05f, 100000.0f);
    ClampScalar(startSpeed, -100000.0f, 100000.0f);
    ClampScalar(startSize, 0.0f, 100000.0f);
    ClampScalar(startSizeY, 0.0f, 100000.0f);
    ClampScalar(startSizeZ, 0.0f, 100000.0f);
    ClampScalar(gravityModifier, -100000.0f, 100000.0f);
    maxNumParticles = std::clamp(maxNumParticles, 0, kParticleCountCeiling);
    // Written as a >= test rather than std::clamp because every comparison with NaN is false,
    // which sends NaN to 0.
    randomizeRotationDirection = randomizeRotationDirection >= 0.0f ? std::min(randomizeRotationDirection, 1.0f) : 0.0f;
}

void InitialModule::Reseed(const ParticleSystemSettings& settings)
{
    random.Seed(settings.randomSeed);
}

// The values stay in force for every later StartParticles call until ClearEmitOverrides runs, so
// the two calls belong in a pair around the emission.
void InitialModule::SetEmitOverrides(ColorRGBA32 tint, const Vector3f& sizeScale, const Vector3f& rotationOffset,
                                     const Vector3f& axis)
{
    emitColorTint = tint;
    emitSizeScale = sizeScale;
    emitRotationOffset = rotationOffset;
    emitAxisOfRotation = axis;
}

void InitialModule::ClearEmitOverrides()
{
    // These are the neutral elements of how StartParticles combines them: white leaves colours
    // alone, 1 scales nothing, 0 adds nothing, and the zero axis is short enough to be replaced by
    // (0, 0, 1).
    SetEmitOverrides(ColorRGBA32(255, 255, 255, 255), Vector3f(1.0f, 1.0f, 1.0f), Vector3f(0.0f, 0.0f, 0.0f),
                     Vector3f(0.0f, 0.0f, 0.0f));
}

Vector3f InitialModule::GetGravity() const
{
    // The scalar is tested whatever the curve's mode, so a modifier with scalar 0 gives no gravity
    // even if it has curves.
    if (gravityModifier.scalar == 0.0f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    if (IPhysics* physics = GetPhysicsModule())
        return physics->GetGravity();
    // The exchange tests and sets together; a separate load and store would let two jobs both see
    // false and both warn.
    if (!g_GravityWarningLogged.exchange(true))
        WarningString(
            "The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a default "
            "value  of 9.81m/sec/sec for gravity. Disable stripping in Player Settings to fix this.");
    return Vector3f(0.0f, -9.81f, 0.0f);
}

// The slots [first, Count()) must already exist when this is called. Draws are consumed per block,
// so starting 5 particles advances the generator as far as starting 8.
void InitialModule::StartParticles(const ParticleSystemSettings& settings, ParticleArrays& p,
                                   const Matrix4x4f& emitterMatrix, size_t first, float emissionTime)
{
    // Start curves are sampled at the fraction of the cycle: 2.5 s into a 5 s cycle gives 0.5. The
    // whole call shares this one time.
    const float4 t(emissionTime / settings.lengthInSec);
    const Vector3f origin = emitterMatrix.GetPosition();
    // The matrix's third column is the emitter's z axis. It is normalized so that emitter scale
    // does not change the velocity, and a collapsed axis gives a zero direction instead of a
    // division by almost nothing. What is stored as velocity is this unit direction; startSpeed is
    // not applied here.
    Vector3f direction(emitterMatrix.Get(0, 2), emitterMatrix.Get(1, 2), emitterMatrix.Get(2, 2));
    const float directionLength2 = SquaredLength(direction);
    direction = directionLength2 > 1e-5f ? direction / std::sqrt(directionLength2) : Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f axis = SquaredLength(emitAxisOfRotation) > 1e-5f ? emitAxisOfRotation : Vector3f(0.0f, 0.0f, 1.0f);
    const size_t count = p.Count();
    const int customStreams[2] = {p.hasCustomData[0] ? 1 : 0, p.hasCustomData[1] ? 1 : 0};
    // Lets the usual untinted emission skip the colour multiplication for each particle.
    const bool whiteTint = emitColorTint == ColorRGBA32(255, 255, 255, 255);
    // The arrays every particle has, fetched once.
    uint32_t* const seedOut = p.randomSeed.data();
    float* const px = p.position[0].data();
    float* const py = p.position[1].data();
    float* const pz = p.position[2].data();
    float* const vx = p.velocity[0].data();
    float* const vy = p.velocity[1].data();
    float* const vz = p.velocity[2].data();
    float* const ax = p.animatedVelocity[0].data();
    float* const ay = p.animatedVelocity[1].data();
    float* const az = p.animatedVelocity[2].data();
    float* const age = p.agePercent.data();
    float* const inverseLifetime = p.invStartLifetime.data();
    float* const sizeX = p.size[0].data();
    float* const rotZ = p.rotation[2].data();

    // A local copy: the particle stores could otherwise alias the generator's words.
    RandomGenerator4 rng = random;
    for (size_t i = first; i < count; i += 4)
    {
        uint32_t seeds[4];
        // The draw order is seeds, lifetime, size, optional Y and Z sizes, Z rotation, optional X
        // and Y rotations, colour. Moving or adding a draw changes every value after it for the
        // same system seed.
        rng.Next(seeds);
        float directionFactor[4];
        // Hashed from the particle's seed, so choosing the rotation direction does not advance the
        // generator.
        ParticleRandomFloats(seeds, kRotationDirectionOffset, directionFactor);
        float sign[4];
        // The setting acts as the share of particles turned the other way: at 0.25 a factor of 0.6
        // keeps the sign and a factor of 0.1 flips it.
        for (int k = 0; k < 4; ++k)
            sign[k] = directionFactor[k] > randomizeRotationDirection ? 1.0f : -1.0f;

        float r[4];
        rng.NextFloats(r);
        const float4 lifetime = Max(startLifetime.Evaluate4(t, float4::Load(r)), float4(kMinLifetime));
        rng.NextFloats(r);
        const float4 size = Max(startSize.Evaluate4(t, float4::Load(r)), float4(0.0f));
        // Without separate axes, Y and Z repeat the X draw, so the particle stays uniform before
        // the override scale.
        float4 sizeY = size, sizeZ = size;
        // Both the array and the setting are needed. The two extra draws happen only then, so
        // switching size3D also shifts the rotation and colour draws that follow.
        if (p.has3DSize && size3D)
        {
            rng.NextFloats(r);
            sizeY = Max(startSizeY.Evaluate4(t, float4::Load(r)), float4(0.0f));
            rng.NextFloats(r);
            sizeZ = Max(startSizeZ.Evaluate4(t, float4::Load(r)), float4(0.0f));
        }
        rng.NextFloats(r);
        // The offset is added before the sign is applied, so a flip turns it too: offset 30 plus a
        // drawn 10 is stored as -40 when the sign is -1.
        const float4 rotationZ = float4(emitRotationOffset.z) + startRotation.Evaluate4(t, float4::Load(r));
        float4 rotationX(0.0f), rotationY(0.0f);
        if (p.has3DRotation && rotation3D)
        {
            rng.NextFloats(r);
            rotationX = float4(emitRotationOffset.x) + startRotationX.Evaluate4(t, float4::Load(r));
            rng.NextFloats(r);
            rotationY = float4(emitRotationOffset.y) + startRotationY.Evaluate4(t, float4::Load(r));
        }
        rng.NextFloats(r);
        // All four lanes share the time; only the random values in r tell their colours apart.
        const float colorTimes[4] = {t.Lane(0), t.Lane(0), t.Lane(0), t.Lane(0)};
        ColorRGBA32 colors[4];
        startColor.Evaluate4(colorTimes, r, colors);

        // Whole blocks of four: the arrays have room up to the next multiple of four.
        float4(origin.x).Store(px + i);
        float4(origin.y).Store(py + i);
        float4(origin.z).Store(pz + i);
        float4(direction.x).Store(vx + i);
        float4(direction.y).Store(vy + i);
        float4(direction.z).Store(vz + i);
        const float4 zero(0.0f);
        zero.Store(ax + i);
        zero.Store(ay + i);
        zero.Store(az + i);
        zero.Store(age + i);
        (size * float4(emitSizeScale.x)).Store(sizeX + i);
        (rotationZ * float4::Load(sign)).Store(rotZ + i);
        float lifetimes[4];
        lifetime.Store(lifetimes);
        for (int k = 0; k < 4; ++k)
        {
            seedOut[i + static_cast<size_t>(k)] = seeds[k];
            // Stored inverted, so a 5 s lifetime becomes 0.2. The floor on the lifetime keeps this
            // finite.
            inverseLifetime[i + static_cast<size_t>(k)] = 1.0f / lifetimes[k];
        }
        for (int k = 0; k < 4; ++k)
        {
            const size_t n = i + static_cast<size_t>(k);
            // The array's presence alone decides the write, so slots do not keep a former
            // particle's values when size3D is off. A uniform size of 2 with scale (1, 3, 1) ends
            // as (2, 6, 2).
            if (p.has3DSize)
            {
                p.size[1][n] = emitSizeScale.y * sizeY.Lane(k);
                p.size[2][n] = emitSizeScale.z * sizeZ.Lane(k);
            }
            if (p.has3DRotation)
            {
                p.rotation[0][n] = sign[k] * rotationX.Lane(k);
                p.rotation[1][n] = sign[k] * rotationY.Lane(k);
            }
            if (p.hasAngularVelocity)
            {
                // Z exists whenever angular velocity does; X and Y are touched only together with
                // 3D rotation.
                p.angularVelocity[2][n] = 0.0f;
                if (p.has3DRotation)
                {
                    p.angularVelocity[0][n] = 0.0f;
                    p.angularVelocity[1][n] = 0.0f;
                }
            }
            if (p.hasEmitterVelocity)
                for (int a = 0; a < 3; ++a)
                    p.emitterVelocity[a][n] = 0.0f;
            const ColorRGBA32 c = whiteTint ? colors[k] : MultiplyColor32(colors[k], emitColorTint);
            uint32_t packed;
            static_assert(sizeof(packed) == sizeof(c));
            // Copies the colour's bytes into the integer the array holds without reading one type
            // through a pointer to another; the assertion guards the sizes.
            std::memcpy(&packed, &c, sizeof(packed));
            p.color[n] = packed;
            if (p.hasAxisOfRotation)
            {
                p.axisOfRotation[0][n] = axis.x;
                p.axisOfRotation[1][n] = axis.y;
                p.axisOfRotation[2][n] = axis.z;
            }
            for (int s = 0; s < p.subEmitterAccumulatorCount; ++s)
                p.subEmitterAccumulators[s][n] = 0.0f;
            // The bit sets are sized to the particles, not to the spare lanes.
            if (p.hasLightBits && n < p.lightBits.size())
                p.lightBits.set(n, false);
            if (p.hasTriggerInsideBits && n < p.triggerInsideBits.size())
                p.triggerInsideBits.set(n, false);
            if (p.hasTrails && n < p.trails.head.size())
            {
                // An empty trail: start and count are 0 and the head stands on the last slot, 7
                // when maxPoints is 8.
                p.trails.head[n] = p.trails.maxPoints - 1;
                p.trails.start[n] = 0;
                p.trails.count[n] = 0;
            }
            for (int s = 0; s < 2; ++s)
                if (customStreams[s] != 0)
                    for (ParticleFloatArray& a : p.customData[s])
                        a[n] = 0.0f;
        }
    }
    // Writes the advanced copy back. Without it the next emission would draw the same seeds and
    // start values again.
    random = rng;
}

// Unlike StartParticles, this takes its position from particleCount and not from the arrays' own
// count, and the caller sees the new total through the reference.
void InitialModule::StartProceduralBatch(const ParticleSystemSettings& settings, ParticleArrays& p,
                                         const Matrix4x4f& emitterMatrix, const Vector3f& emitterVelocity,
                                         const ProceduralEmissionBatch& batch, size_t& particleCount)
{
    const float4 t(batch.time / settings.lengthInSec);
    const Vector3f origin = emitterMatrix.GetPosition();
    Vector3f direction(emitterMatrix.Get(0, 2), emitterMatrix.Get(1, 2), emitterMatrix.Get(2, 2));
    const float directionLength2 = SquaredLength(direction);
    direction = directionLength2 > 1e-5f ? direction / std::sqrt(directionLength2) : Vector3f(0.0f, 0.0f, 0.0f);
    const size_t capacity = p.Capacity();
    // A negative count is treated as an empty batch.
    const int32_t total = std::max(batch.count, 0);
    for (int32_t first = 0; first < total; first += 4)
    {
        float r[4];
        // The lifetime is drawn before the seeds, the reverse of StartParticles, because it alone
        // decides whether the block is worth placing. The same generator state therefore gives
        // different particles in the two methods.
        random.NextFloats(r);
        const float4 lifetime = Max(startLifetime.Evaluate4(t, float4::Load(r)), float4(kMinLifetime));
        float remaining[4];
        bool anyAlive = false;
        for (int k = 0; k < 4; ++k)
        {
            const uint64_t index = static_cast<uint64_t>(first + k);
            // Leading particles are spread back in time by their index; those from spacedCount on
            // get no offset. With a step of 0.1 s and a start of 0.5, index 2 is 0.25 s older than
            // the base age.
            const float spacing =
                index < batch.spacedCount ? batch.spacingStep * (batch.spacingStart + static_cast<float>(index)) : 0.0f;
            // Seconds left to live, which may be negative: a lifetime of 5 with base age 1 and
            // spacing 0.25 leaves 3.75.
            remaining[k] = lifetime.Lane(k) - batch.baseAge - spacing;
            // Only the batch's own particles decide: the lanes past its end are not placed.
            anyAlive = anyAlive || (first + k < total && remaining[k] > 0.0f);
        }
        if (!anyAlive)
            continue;
        const size_t base = particleCount;
        // Room for a full block is required even when fewer particles remain, since all four lanes
        // are written below. With capacity 8 and 5 particles placed, 9 exceeds 8 and the batch
        // ends here.
        if (base + 4 > capacity)
            return;
        // Counts only the batch's own lanes: of 6 particles the second block adds 2. Its spare
        // lanes lie past the new count, so the next batch overwrites them. A dead particle in a
        // block with a living one is still counted.
        particleCount += static_cast<size_t>(std::min(4, total - first));

        uint32_t seeds[4];
        random.Next(seeds);
        float directionFactor[4];
        ParticleRandomFloats(seeds, kRotationDirectionOffset, directionFactor);
        random.NextFloats(r);
        const float4 size = Max(startSize.Evaluate4(t, float4::Load(r)), float4(0.0f));
        float4 sizeY = size, sizeZ = size;
        if (p.has3DSize && size3D)
        {
            random.NextFloats(r);
            sizeY = Max(startSizeY.Evaluate4(t, float4::Load(r)), float4(0.0f));
            random.NextFloats(r);
            sizeZ = Max(startSizeZ.Evaluate4(t, float4::Load(r)), float4(0.0f));
        }
        random.NextFloats(r);
        // The emit overrides take no part here: rotation gets no offset, and sizes and colours are
        // stored as drawn.
        const float4 rotationZ = startRotation.Evaluate4(t, float4::Load(r));
        float4 rotationX(0.0f), rotationY(0.0f);
        if (p.has3DRotation && rotation3D)
        {
            random.NextFloats(r);
            rotationX = startRotationX.Evaluate4(t, float4::Load(r));
            random.NextFloats(r);
            rotationY = startRotationY.Evaluate4(t, float4::Load(r));
        }
        random.NextFloats(r);
        const float colorTimes[4] = {t.Lane(0), t.Lane(0), t.Lane(0), t.Lane(0)};
        ColorRGBA32 colors[4];
        startColor.Evaluate4(colorTimes, r, colors);

        for (int k = 0; k < 4; ++k)
        {
            const size_t n = base + static_cast<size_t>(k);
            const float sign = directionFactor[k] > randomizeRotationDirection ? 1.0f : -1.0f;
            const float L = lifetime.Lane(k);
            p.randomSeed[n] = seeds[k];
            p.position[0][n] = origin.x;
            p.position[1][n] = origin.y;
            p.position[2][n] = origin.z;
            p.velocity[0][n] = direction.x;
            p.velocity[1][n] = direction.y;
            p.velocity[2][n] = direction.z;
            for (int a = 0; a < 3; ++a)
                p.animatedVelocity[a][n] = 0.0f;
            // Age in percent of the lifetime: 3.75 s left of 5 s gives 25. A particle that is
            // already dead inside a living block gets 100 or more.
            p.agePercent[n] = (1.0f - remaining[k] / L) * 100.0f;
            p.invStartLifetime[n] = 1.0f / L;
            p.size[0][n] = size.Lane(k);
            if (p.has3DSize)
            {
                p.size[1][n] = sizeY.Lane(k);
                p.size[2][n] = sizeZ.Lane(k);
            }
            p.rotation[2][n] = sign * rotationZ.Lane(k);
            if (p.has3DRotation)
            {
                p.rotation[0][n] = sign * rotationX.Lane(k);
                p.rotation[1][n] = sign * rotationY.Lane(k);
            }
            if (p.hasAngularVelocity)
            {
                p.angularVelocity[2][n] = 0.0f;
                if (p.has3DRotation)
                {
                    p.angularVelocity[0][n] = 0.0f;
                    p.angularVelocity[1][n] = 0.0f;
                }
            }
            if (p.hasEmitterVelocity)
            {
                // The batch shares one birth velocity of the emitter, where StartParticles stores
                // zero.
                p.emitterVelocity[0][n] = emitterVelocity.x;
                p.emitterVelocity[1][n] = emitterVelocity.y;
                p.emitterVelocity[2][n] = emitterVelocity.z;
            }
            std::memcpy(&p.color[n], &colors[k], sizeof(uint32_t));
            if (p.hasAxisOfRotation)
            {
                p.axisOfRotation[0][n] = 0.0f;
                p.axisOfRotation[1][n] = 0.0f;
                p.axisOfRotation[2][n] = 1.0f;
            }
            for (int s = 0; s < p.subEmitterAccumulatorCount; ++s)
                p.subEmitterAccumulators[s][n] = 0.0f;
            // As above, spare lanes can lie past the end of the bit sets, so the index is checked
            // before the write.
            if (p.hasLightBits && n < p.lightBits.size())
                p.lightBits.set(n, false);
            if (p.hasTriggerInsideBits && n < p.triggerInsideBits.size())
                p.triggerInsideBits.set(n, false);
            for (int s = 0; s < ParticleArrays::kCustomDataStreams; ++s)
                if (p.hasCustomData[s])
                    for (ParticleFloatArray& a : p.customData[s])
                        a[n] = 0.0f;
        }
    }
}

void InitialModule::ApplyGravity(const ParticleSystemSettings& settings, const ParticlePlaybackState& state,
                                 ParticleArrays& p, size_t first, size_t end, float deltaTime,
                                 bool clearAngularVelocity) const
{
    // Spreads the step over four equal lanes, which the other overload recognizes and handles with
    // its simple loop.
    ApplyGravity(settings, state, p, first, end, float4(deltaTime), clearAngularVelocity);
}

// Particles in [first, end) get velocity += gravity x modifier x step. The range end is exact
// here: velocities past it are left alone, unlike the block writes of the start paths.
void InitialModule::ApplyGravity(const ParticleSystemSettings& settings, const ParticlePlaybackState& state,
                                 ParticleArrays& p, size_t first, size_t end, const float4& deltaTime,
                                 bool clearAngularVelocity) const
{
    const Vector3f g = GetGravity();
    // The modifier follows the system's cycle, not the particle's age, so one time serves the
    // whole range.
    const float t = state.cycleTime / settings.lengthInSec;
    // Outside world space the step's gravity is turned into the simulation space.
    const auto toSimulation = [&](Vector3f v)
    {
        if (settings.moveWithTransform == 1)
            return v;
        return state.worldToLocal.MultiplyVector3(v);
    };
    // Equal lanes allow one precomputed step to be added to every particle, with no lane lookup in
    // the loop.
    const bool uniformStep = deltaTime.Lane(0) == deltaTime.Lane(1) && deltaTime.Lane(0) == deltaTime.Lane(2) &&
                             deltaTime.Lane(0) == deltaTime.Lane(3);
    const MinMaxCurveMode mode = gravityModifier.GetMode();
    // In the random modes each particle has its own factor, so gravity is turned into simulation
    // space unscaled and multiplied per lane.
    if (mode == MinMaxCurveMode::RandomBetweenCurves || mode == MinMaxCurveMode::RandomBetweenConstants)
    {
        const Vector3f unit = toSimulation(g);
        for (size_t i = first; i < end; i += 4)
        {
            // Seeds of the spare lanes past end are never used: copies of the last live one.
            uint32_t seeds[4];
            for (size_t k = 0; k < 4; ++k)
                seeds[k] = p.randomSeed[std::min(i + k, end - 1)];
            float r[4];
            // Derived from the stored seed, so a particle gets the same random value every step
            // without keeping it in an array.
            ParticleRandomFloats(seeds, kGravityModifierOffset, r);
            // Modifier and step in one factor: 0.5 over 0.02 s is 0.01, which with gravity of
            // -9.81 adds -0.0981 to the velocity.
            const float4 m = gravityModifier.Evaluate4(float4(t), float4::Load(r)) * deltaTime;
            for (int k = 0; k < 4 && i + static_cast<size_t>(k) < end; ++k)
            {
                const size_t n = i + static_cast<size_t>(k);
                p.velocity[0][n] += unit.x * m.Lane(k);
                p.velocity[1][n] += unit.y * m.Lane(k);
                p.velocity[2][n] += unit.z * m.Lane(k);
            }
        }
    }
    else if (SquaredLength(g) > 1e-8f)
    {
        // Here the factor is the same for all particles, so gravity is scaled and turned once for
        // the range.
        const Vector3f unit = toSimulation(g * gravityModifier.Evaluate(t, 1.0f));
        for (int a = 0; a < 3; ++a)
        {
            // Indexes from x, which relies on the vector's x, y and z lying next to each other in
            // that order.
            const float component = (&unit.x)[a];
            // Gravity straight down in world space leaves X and Z at zero, so those two arrays are
            // not touched.
            if (component == 0.0f)
                continue;
            float* const v = p.velocity[a].data();
            if (uniformStep)
            {
                const float step = component * deltaTime.Lane(0);
                for (size_t n = first; n < end; ++n)
                    v[n] += step;
            }
            else
            {
                // Lanes count from first, not from the start of the array: with first 6, particle
                // 9 takes lane 3.
                for (size_t n = first; n < end; ++n)
                    v[n] += component * deltaTime.Lane(static_cast<int>((n - first) & 3));
            }
        }
    }
    // Runs even when gravity is zero. It must come before the modules that add to animatedVelocity
    // in this step, or their contribution would be erased; without it, contributions would pile up
    // from step to step.
    for (int a = 0; a < 3; ++a)
        std::fill(p.animatedVelocity[a].begin() + first, p.animatedVelocity[a].begin() + end, 0.0f);
    if (clearAngularVelocity && p.hasAngularVelocity)
    {
        // Starts at Z unless rotation is 3D, since X and Y are in use only then.
        for (int a = p.has3DRotation ? 0 : 2; a < 3; ++a)
            std::fill(p.angularVelocity[a].begin() + first, p.angularVelocity[a].begin() + end, 0.0f);
    }
}
