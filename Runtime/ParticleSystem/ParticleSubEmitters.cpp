// The frame update's spawn routine: what one parent particle's trigger emits into a sub-emitter,
// inside the parent's update job (the child's own job depends on the parent's, so nothing else
// touches the child's arrays meanwhile).
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <algorithm>
#include <cmath>

namespace
{
// Serves both as the shortest speed that gives a direction and as the squared length below which a
// rotation axis counts as unset.
constexpr float kMinimumDirection = 0.00001f;

// What one trigger passes to EmitIntoSubEmitter. Position and velocity are in world space whatever
// space the parent simulates in, so the child's space is dealt with in one place.
struct SubEmitterEmitParams
{
    EmissionState* emissionState;
    Vector3f position; // world space
    Vector3f velocity; // world space
    ColorRGBA32 color;
    Vector3f sizeScale;
    Vector3f rotation;
    Vector3f axisOfRotation;
    uint64_t count;
    // How many of the count are spread over the span; capped at the number really emitted.
    uint64_t spreadCount;
    float span;
    float cycleTime;
    // The parent's pending time, by which the new particles are simulated forward.
    float remainingTime;
};

// A random count of the child's first burst (min = max - 1 + 1 when max < min: the reverse range).
uint64_t BurstCount(const EmissionModule& emission, EmissionState& state)
{
    // Reads the first burst unchecked, so the caller must have made sure there is one.
    const int64_t lo = emission.bursts[0].minCount, hi = emission.bursts[0].maxCount;
    const uint64_t r = state.generator.Next();
    int64_t n;
    // Both ends are included: with min 2 and max 5, r % 4 adds 0 to 3.
    if (lo <= hi)
        n = lo + static_cast<int64_t>(r % static_cast<uint64_t>(hi - lo + 1));
    else if (hi < lo - 1)
        n = lo - static_cast<int64_t>(r % static_cast<uint64_t>(lo - hi - 1));
    else
        n = lo;
    // Negative counts become zero, which EmitIntoSubEmitter treats as nothing to do.
    return n > 0 ? static_cast<uint64_t>(n) : 0;
}

void EmitIntoSubEmitter(const ParticleUpdateJobData& parent, ParticleSystem& child, const SubEmitterEmitParams& e)
{
    ParticleModuleSet& m = child.GetModules();
    // Particles whose lifetime would be used up by the catch-up aren't created at all. Returning
    // here is fine for the overrides, as they haven't been set yet.
    if (e.count == 0 || e.remainingTime >= m.initialModule.startLifetime.scalar)
        return;
    // Arrays, settings and state are the child's, while the time steps and the clock come from the
    // parent whose job is running.
    ParticleUpdateJobData d;
    d.system = &child;
    d.settings = &child.GetSettings();
    d.state = &child.GetState();
    d.shared = ParticleJobData{&child.GetArrays(), &m};
    d.deltaTime = parent.deltaTime;
    d.maxParticleTimestep = parent.maxParticleTimestep;
    d.fixedTimestep = parent.fixedTimestep;
    d.now = parent.now;
    const ParticleSystemSettings& cs = *d.settings;
    const ParticlePlaybackState& cst = *d.state;
    const bool childInWorld = cs.moveWithTransform == 1;

    // Facing along the parent's motion, up blended towards z as the motion turns along z.
    const float length = Magnitude(e.velocity);
    const Vector3f dir = length >= kMinimumDirection ? e.velocity / length : Vector3f(0.0f, 0.0f, 0.0f);
    const float along = std::fabs(dir.z);
    // Motion along z gives up = y, and motion along x or y gives up = z, so up doesn't coincide
    // with the direction for motion straight along an axis.
    const Vector3f up = Vector3f(0.0f, 1.0f, 0.0f) * along + Vector3f(0.0f, 0.0f, 1.0f) * (1.0f - along);
    Quaternionf facing = Quaternionf::identity();
    // A parent at rest has a zero direction; if no rotation can be built from the inputs, the
    // emitter keeps its own orientation.
    if (!LookRotationToQuaternion(dir, up, &facing))
        facing = Quaternionf::identity();
    Matrix3x3f facingMatrix;
    QuaternionToMatrix3x3(facing, facingMatrix);
    Matrix3x3f rotation = facingMatrix;
    rotation.Multiply(cst.emitterRotation);
    Matrix4x4f emitter(rotation);
    emitter.SetPosition(e.position);
    Vector3f velocity = e.velocity;
    // A child that simulates in local space needs the emitter matrix and the velocity in that
    // space. The velocity is transformed as a vector, so the child's position doesn't leak into
    // it.
    if (!childInWorld)
    {
        Matrix4x4f local;
        MultiplyMatrices4x4(cst.worldToLocal, emitter, local);
        emitter = local;
        velocity = cst.worldToLocal.MultiplyVector3(velocity);
    }
    emitter.ScaleColumns(cst.particleScale);

    // Catch-up step: longer when much of the frame remains.
    float step = IsGamePlaying() ? parent.fixedTimestep : 0.02f;
    // Limits the number of steps: with 12 seconds left and a child 5 seconds long the step is 1,
    // so 12 steps replace 600 of 0.02. With 7 seconds left it is 0.2, about 35 steps.
    if (e.remainingTime > 10.0f && step <= 1.0f)
        step = std::min(cs.lengthInSec, 1.0f);
    else if (e.remainingTime > 5.0f && step <= 0.2f)
        step = std::min(cs.lengthInSec, 0.2f);
    float cycleTime = e.cycleTime;
    // A looping child wraps its time: 7.5 in a 5 second cycle becomes 2.5. The length test avoids
    // a remainder by zero.
    if (cs.looping && cs.lengthInSec > 0.0f)
        cycleTime = std::fmod(cycleTime, cs.lengthInSec);

    // The overrides live in the child's own module, so they must be cleared on every path from
    // here on, including when the reservation fails; an early return would leave them to tint and
    // scale the child's later particles.
    m.initialModule.SetEmitOverrides(e.color, e.sizeScale, e.rotation, e.axisOfRotation);
    ParticleArrays& p = child.GetArrays();
    uint64_t count = e.count;
    size_t oldCount = 0, first = 0;
    if (ParticleSystem::ReserveForEmission(m, p, count, oldCount, first) && count > 0)
    {
        size_t live = first + static_cast<size_t>(count);
        ParticleSystem::EmitInto(d, *e.emissionState, true, velocity, emitter, p, first,
                                 std::min<uint64_t>(e.spreadCount, count), e.span, cycleTime, 0.0f, live,
                                 SqrMagnitude(e.axisOfRotation) < kMinimumDirection);
        // The new particles close the gap first, so that the catch-up steps run over them alone.
        size_t fresh = live - first;
        // With 10 old particles and 4 new ones written from index 16, the new ones end up from
        // index 10, which is where the steps below start.
        ParticleSystem::CloseEmissionGap(p, first, oldCount, fresh);
        float remaining = e.remainingTime;
        // Whole steps only: 0.05 seconds at a step of 0.02 makes two steps and leaves 0.01
        // unsimulated. The lower bound on the step prevents an endless loop when the child's
        // length is zero, and the loop ends early once all new particles have died.
        while (step > 0.0001f && step <= remaining && fresh > 0 && p.Count() > oldCount)
        {
            ParticleSystem::SimulateStep(d, p, oldCount, &fresh, step);
            remaining -= step;
        }
    }
    m.initialModule.ClearEmitOverrides();
}
} // namespace

// Gathers what particle i hands down, then emits by kind: a birth trigger uses the child's
// distance and time rates, every other kind its first burst.
void ParticleSystem::SpawnSubEmitter(ParticleUpdateJobData& d, EmissionState& emission, const SubEmitterRecord& record,
                                     ParticleArrays& parent, SubEmitterType kind, uint32_t, size_t i, float t,
                                     float deltaTime, float)
{
    ParticleSystem* child = record.system;
    if (child == nullptr || i >= parent.Count())
        return;
    // Zeroed, so without inherited rotation both rotation and axis are zero, and EmitInto is told
    // that no axis is set.
    SubEmitterEmitParams e{};
    e.emissionState = &emission;
    e.position = Vector3f(parent.position[0][i], parent.position[1][i], parent.position[2][i]);
    e.velocity = Vector3f(parent.velocity[0][i] + parent.animatedVelocity[0][i],
                          parent.velocity[1][i] + parent.animatedVelocity[1][i],
                          parent.velocity[2][i] + parent.animatedVelocity[2][i]);
    // The parent's arrays are in its local space unless the setting is 1, so they are brought to
    // world space here.
    if (d.settings->moveWithTransform != 1)
    {
        e.position = d.state->localToWorld.MultiplyPoint3(e.position);
        e.velocity = d.state->localToWorld.MultiplyVector3(e.velocity);
    }
    const int32_t inherit = record.properties;
    e.color = ColorRGBA32(255, 255, 255, 255);
    if ((inherit & kSubEmitterInheritColor) != 0)
    {
        // The lowest byte is the first channel: 0x80402010 unpacks to 16, 32, 64, 128.
        const uint32_t c = parent.color[i];
        e.color = ColorRGBA32(static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16),
                              static_cast<uint8_t>(c >> 24));
    }
    e.sizeScale = Vector3f(1.0f, 1.0f, 1.0f);
    // Without 3D sizes only the first size array is read, and its value serves all three axes.
    if ((inherit & kSubEmitterInheritSize) != 0)
        e.sizeScale = parent.has3DSize ? Vector3f(parent.size[0][i], parent.size[1][i], parent.size[2][i])
                                       : Vector3f(parent.size[0][i], parent.size[0][i], parent.size[0][i]);
    if ((inherit & kSubEmitterInheritRotation) != 0)
    {
        // Without 3D rotation only the z angle is read, and it fills all three components.
        const float z = parent.rotation[2][i];
        e.rotation =
            parent.has3DRotation ? Vector3f(parent.rotation[0][i], parent.rotation[1][i], z) : Vector3f(z, z, z);
        if (parent.hasAxisOfRotation)
            e.axisOfRotation =
                Vector3f(parent.axisOfRotation[0][i], parent.axisOfRotation[1][i], parent.axisOfRotation[2][i]);
    }
    e.remainingTime = d.state->pendingTime;
    e.span = deltaTime;
    e.cycleTime = t;
    const ParticleSystemSettings& cs = child->GetSettings();
    const EmissionModule& childEmission = child->GetModules().emissionModule;
    if (kind == SubEmitterType::Birth)
    {
        // Two separate emissions share the same emission state: first the particles earned by
        // distance, all of them spread, then those earned by time.
        e.count = e.spreadCount = childEmission.EmitOverDistance(emission, e.velocity, t, deltaTime, cs.lengthInSec);
        EmitIntoSubEmitter(d, *child, e);
        uint64_t rateCount = 0;
        // The interval ends at t and is cut at zero: t = 0.01 with a 0.02 frame covers 0 to 0.01,
        // so nothing is emitted for time before the cycle began.
        e.count = childEmission.EmitOverTime(emission, rateCount, std::max(t - deltaTime, 0.0f), t, cs.lengthInSec);
        e.spreadCount = rateCount;
        EmitIntoSubEmitter(d, *child, e);
        return;
    }
    // Also guards BurstCount, which reads the first burst.
    if (childEmission.GetBurstCount() <= 0)
        return;
    e.count = BurstCount(childEmission, emission);
    e.spreadCount = 0;
    EmitIntoSubEmitter(d, *child, e);
}
