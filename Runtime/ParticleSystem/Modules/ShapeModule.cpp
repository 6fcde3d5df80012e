/*
 * Gives newly emitted particles their offset, direction and, for mesh shapes, tint. Emit picks a
 * kernel by shape: EmitPrimitive for spheres and boxes, EmitSwept for cones, discs and segments,
 * EmitFromMesh for meshes. The kernels build local positions and directions four at a time and
 * pass them to ApplyShape4, which blends, scales and transforms them. UpdatePhases moves the
 * sweeps that EmitSwept reads, while mesh shapes need ResolveMesh's triangle cache and the data
 * held between AcquireMeshData and ReleaseMeshData. The kernels share one generator, so the number
 * and order of draws decide what a seed produces.
 */
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"

#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/MeshData/MeshSkinning.h"
#include "Runtime/MeshData/SharedMeshData.h"
#include "Runtime/MeshData/TriangleStrips.h"
#include "Runtime/ParticleSystem/Modules/EmissionModule.h"
#include "Runtime/ParticleSystem/ParticleArrays.h"
#include "Runtime/ParticleSystem/ParticlePlaybackState.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/Rendering/Skinning.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr float kTurnsPerRadian = 0.15915494f;
constexpr float kTwoPi = 6.2831853f;
constexpr float kNormalizeEpsilon = 0.00001f;

// One step of every lane, as r in [0, 1].
float4 ShapeDraw(RandomGenerator4& random)
{
    // All four lanes advance together, even when a block has fewer than four new particles.
    // Adding, dropping or reordering a call changes every later result of the same seed.
    float r[4];
    random.NextFloats(r);
    return float4::Load(r);
}

float4 ShapeTrunc(float4 v)
{
    return IntToFloat(SaturatingFloatToInt(v));
}

// Truncation minus 1 where the truncation lies above the value.
float4 ShapeFloor(float4 v)
{
    // Truncation moves negative fractions up, so those lanes lose 1: -1.5 gives -1, then -2. The
    // comparison mask ANDed with 1.0 yields exactly 1 or 0.
    const float4 t = ShapeTrunc(v);
    return t - BitAnd(CompareGreater(t, v), float4(1.0f));
}

float ClampUnit(float v)
{
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; // NaN gives 0
}

// Unless above 0, 0 (NaN too).
float PositiveOrZero(float v)
{
    return v > 0.0f ? v : 0.0f;
}

// Per lane: a / |a| where |a|^2 > epsilon, else the fallback.
void NormalizeOr(float4 v[3], float4 fallbackX)
{
    const float4 squared = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    const float4 ok = CompareGreater(squared, float4(kNormalizeEpsilon));
    // The Max bounds the reciprocal root for a zero-length lane, whose result is then discarded. A
    // failing lane becomes (fallbackX, 0, 0), because the masks clear y and z.
    const float4 inverse = FastReciprocalSqrt(Max(squared, float4(kNormalizeEpsilon)));
    v[0] = Select(fallbackX, v[0] * inverse, ok);
    v[1] = BitAnd(v[1] * inverse, ok);
    v[2] = BitAnd(v[2] * inverse, ok);
}

// Everything a swept kernel needs of its parameter for one call.
struct SweepSetup
{
    // Length of the sweep: the radius for a segment, radians of arc otherwise. The step and both
    // phases use the same unit.
    float range;      // R
    float spreadStep; // s
    // Phases at the end and at the start of the current step; particles emitted within the step
    // are spread between the two.
    float now, previous;
    float divisor; // BurstSpread
    float stepFraction, carry;
};

// Returns how far along the sweep each lane's particle sits, where k is its number within this
// emission. The mode is a template argument, so a block loop carries no branch on it.
template <MultiModeParameterMode Mode> float4 SweepValue(const SweepSetup& s, RandomGenerator4& random, float4 k)
{
    // Leaves early because the code below divides by the range.
    if (!(s.range != 0.0f))
    {
        // A zero range gives 0 in every mode; Random still takes its draw.
        if constexpr (Mode == MultiModeParameterMode::Random)
            (void)ShapeDraw(random);
        return float4(0.0f);
    }
    const float4 R(s.range), step(s.spreadStep);
    if constexpr (Mode == MultiModeParameterMode::Random)
    {
        return MultiModeParameter::RandomValue4(random, R, step);
    }
    else if constexpr (Mode == MultiModeParameterMode::BurstSpread)
    {
        // Spaces the particles evenly by their number. With R = 180 degrees and a divisor of 3, k
        // = 0 to 3 gives 0, 60, 120 and 180 degrees.
        float4 u = R * (k * float4(1.0f / s.divisor));
        if (s.spreadStep > 0.0f)
            u = step * ShapeFloor(u / step);
        return u;
    }
    else
    {
        // Particle k is placed back in time from the end of the step: fraction 0 is the present
        // phase and 1 the previous one. With stepFraction 0.25 and carry 0, k = 0 to 3 gives 0,
        // 0.25, 0.5 and 0.75, so a moving sweep leaves no clumps.
        const float4 fraction = Min(Max(float4(s.stepFraction) * (float4(s.carry) + k), float4(0.0f)), float4(1.0f));
        float4 u = float4(s.now) + (float4(s.previous) - float4(s.now)) * fraction;
        // Snaps to a multiple of the step before wrapping, so the phase moves in jumps. A spread
        // of 0 leaves the sweep continuous.
        if (s.spreadStep > 0.0f)
            u = step * ShapeFloor(u / step);
        if constexpr (Mode == MultiModeParameterMode::Loop)
        {
            // Truncated division leaves a remainder with the sign of u, so a backward sweep needs
            // R added: with R = 2, u = 5 gives 1, and u = -0.5 stays -0.5 and becomes 1.5.
            u = u - R * ShapeTrunc(u / R);
            return Select(u, u + R, CompareGreater(float4(0.0f), u));
        }
        else
        {
            const float4 x = u * float4(1.0f / s.range);
            // Folds x into a triangle wave of period 2: 0.25 stays 0.25, 1.25 turns back to about
            // 0.75, and 2.25 is 0.25 again.
            float4 c = Abs(x - float4(2.0f) * ShapeTrunc(x * float4(0.5f)));
            // At the turning point c = 1 the small subtraction gives 0.999999. A plain 1 would be
            // floored away on the next line, and the particle would jump from the far end to the
            // start.
            c = Select(c, float4(2.0f) - c - float4(0.000001f), CompareGreaterEqual(c, float4(1.0f)));
            return R * (c - ShapeFloor(c));
        }
    }
}

// Lane j of the block at first + 4m has k = 4m + j.
float4 LaneCounts(size_t offset)
{
    const float base = static_cast<float>(offset);
    return float4(base, base + 1.0f, base + 2.0f, base + 3.0f);
}

// Loads and stores four floats, so p must have four valid entries even when the block holds fewer
// new particles.
void StoreAdd(float* p, float4 v)
{
    (float4::Load(p) + v).Store(p);
}
} // namespace

MultiModeParameter::MultiModeParameter(float initialValue) : value(initialValue)
{
    speed.Reset(MinMaxCurveMode::Constant, 1.0f);
}

void MultiModeParameter::Reset(float initialValue)
{
    value = initialValue;
    mode = 0;
    spread = 0.0f;
    speed.Reset(MinMaxCurveMode::Constant, 1.0f);
}

float4 MultiModeParameter::RandomValue4(RandomGenerator4& random, float4 range, float4 spreadStep)
{
    // The draw is mirrored, so r = 0 selects the far end of the range.
    const float4 oneMinusR = float4(1.0f) - ShapeDraw(random);
    // Only lane 0 is tested, so the four lanes of spreadStep must hold the same value.
    if (!(spreadStep.Lane(0) > 0.0f))
        return range * oneMinusR;
    // Rounds the number of steps up, so a partial last step is as likely as a full one. Range 1
    // with step 0.3 gives q = 3.33 and n = 4, hence the values 0, 0.3, 0.6 and 0.9; 1 - r = 0.6
    // gives floor(2.4) = 2 steps, or 0.6.
    const float4 q = range / spreadStep;
    const float4 t = ShapeTrunc(q);
    const float4 n = t + BitAnd(CompareGreater(q, t), float4(1.0f));
    return spreadStep * ShapeFloor(((spreadStep * n) * oneMinusR) / spreadStep);
}

ShapeModule::ShapeModule()
    : ParticleSystemModule(true), radius(1.0f), arc(360.0f), triangles(kMemParticles), subMeshColors(kMemParticles)
{
    Reset();
}

// Starts out empty and leaves the copying to the assignment, so the list of copied members exists
// in one place.
ShapeModule::ShapeModule(const ShapeModule& other)
    : ParticleSystemModule(other), radius(1.0f), arc(360.0f), triangles(kMemParticles), subMeshColors(kMemParticles)
{
    *this = other;
}

// Copies settings, generator state and phases, so the copy continues the same random sequence. The
// mesh pointer, bounds, triangle cache and held data are dropped instead of shared;
// AcquireMeshData finds the null mesh and resolves it anew. A new setting has to be added to this
// list.
ShapeModule& ShapeModule::operator=(const ShapeModule& other)
{
    // Without this, assigning an object to itself would throw away its own mesh data and cache.
    if (this == &other)
        return *this;
    ParticleSystemModule::operator=(other);
    type = other.type;
    radius = other.radius;
    angle = other.angle;
    length = other.length;
    boxX = other.boxX;
    boxY = other.boxY;
    boxZ = other.boxZ;
    arc = other.arc;
    placementMode = other.placementMode;
    m_Mesh = other.m_Mesh;
    m_MeshRenderer = other.m_MeshRenderer;
    m_SkinnedMeshRenderer = other.m_SkinnedMeshRenderer;
    m_MeshMaterialIndex = other.m_MeshMaterialIndex;
    m_MeshNormalOffset = other.m_MeshNormalOffset;
    m_MeshScale = other.m_MeshScale;
    randomDirectionAmount = other.randomDirectionAmount;
    sphericalDirectionAmount = other.sphericalDirectionAmount;
    alignToDirection = other.alignToDirection;
    m_UseMeshMaterialIndex = other.m_UseMeshMaterialIndex;
    m_UseMeshColors = other.m_UseMeshColors;
    random = other.random;
    radiusPhase = other.radiusPhase;
    previousRadiusPhase = other.previousRadiusPhase;
    arcPhase = other.arcPhase;
    previousArcPhase = other.previousArcPhase;
    ReleaseMeshData();
    meshUserLink.Unlink();
    mesh = nullptr;
    meshBounds = AABB::Zero();
    totalArea = 0.0f;
    triangles.resize_uninitialized(0);
    subMeshColors.resize_uninitialized(0);
    return *this;
}

ShapeModule::~ShapeModule()
{
    // The owner detaches first; this only keeps a forgotten link from dangling.
    ReleaseMeshData();
    meshUserLink.Unlink();
}

// The defaults describe a cone with base radius 1 and an angle of 25 degrees, emitting from its
// base over the full circle.
void ShapeModule::Reset()
{
    enabled = true;
    type = static_cast<int32_t>(ShapeType::ConeBase);
    angle = 25.0f;
    length = 5.0f;
    boxX = boxY = boxZ = 1.0f;
    radius.Reset(1.0f);
    arc.Reset(360.0f);
    placementMode = static_cast<int32_t>(MeshPlacement::Vertex);
    m_MeshMaterialIndex = 0;
    m_MeshNormalOffset = 0.0f;
    m_MeshScale = 1.0f;
    m_UseMeshMaterialIndex = false;
    m_UseMeshColors = true;
    alignToDirection = false;
    randomDirectionAmount = 0.0f;
    sphericalDirectionAmount = 0.0f;
    radiusPhase = previousRadiusPhase = arcPhase = previousArcPhase = 0.0f;
    mesh = nullptr;
    meshBounds = AABB::Zero();
    totalArea = 0.0f;
}

// The tests have the form v > limit ? ... : limit, so a NaN fails them and falls to the lower end.
// The radius is kept at 0.01 or more, so a segment's sweep range cannot be 0 after this.
void ShapeModule::Validate()
{
    type = std::clamp(type, 0, static_cast<int32_t>(ShapeType::BoxEdges));
    placementMode = std::clamp(placementMode, 0, static_cast<int32_t>(MeshPlacement::Triangle));
    angle = angle > 0.0f ? std::min(angle, 90.0f) : 0.0f;
    if (!(radius.value > 0.01f))
        radius.value = 0.01f;
    radius.spread = ClampUnit(radius.spread);
    arc.spread = ClampUnit(arc.spread);
    length = PositiveOrZero(length);
    boxX = PositiveOrZero(boxX);
    boxY = PositiveOrZero(boxY);
    boxZ = PositiveOrZero(boxZ);
    arc.value = arc.value > 0.0f ? std::min(arc.value, 360.0f) : 0.0f;
    randomDirectionAmount = ClampUnit(randomDirectionAmount);
    sphericalDirectionAmount = ClampUnit(sphericalDirectionAmount);
    // The index can be limited only against a resolved mesh; ResolveMesh clamps it again when one
    // arrives.
    if (mesh != nullptr)
        ClampMaterialIndex();
}

void ShapeModule::ClampMaterialIndex()
{
    const int count = mesh->GetSubMeshCount();
    // With 3 sub-meshes an index of 7 becomes 2 and -1 becomes 0.
    m_MeshMaterialIndex =
        count > 0 ? std::clamp(m_MeshMaterialIndex, 0, count - 1) : (m_MeshMaterialIndex < 0 ? 0 : -1);
}

// Generator and phases go back together, so a restart with the same seed and the same steps
// repeats the emission.
void ShapeModule::Reseed(const ParticleSystemSettings& settings)
{
    random.Seed(settings.randomSeed);
    radiusPhase = previousRadiusPhase = arcPhase = previousArcPhase = 0.0f;
}

// Keeps the old phases before advancing, because the looping modes place particles between the
// two. The phases grow without wrapping; SweepValue folds them. The arc phase counts turns: a
// speed of 1 over 0.1 s adds 0.1, which is 36 degrees.
void ShapeModule::UpdatePhases(const ParticleSystemSettings& settings, const ParticlePlaybackState& state,
                               float deltaTime)
{
    // A cycle length of 0 reads the speed curve at time 0 and avoids the division.
    const float t = settings.lengthInSec > 0.0f ? state.cycleTime / settings.lengthInSec : 0.0f;
    previousRadiusPhase = radiusPhase;
    radiusPhase += deltaTime * radius.speed.Evaluate(t, 1.0f);
    previousArcPhase = arcPhase;
    arcPhase += deltaTime * arc.speed.Evaluate(t, 1.0f);
}

// Handles the particles from first to Count(). Their velocity must already hold the start speed,
// since ApplyShape4 keeps its length and replaces its direction, and their position must be set,
// since offsets are added to it.
void ShapeModule::Emit(const ParticlePlaybackState& state, ParticleArrays& particles, const EmissionState& emission,
                       const Matrix4x4f& emitterMatrix, size_t first, bool writeAxis, uint64_t emittedCount)
{
    // The mesh shapes emit only from complete mesh data; without it new particles keep their
    // start values.
    if (IsMeshType())
    {
        if (!HasMeshData())
            return;
        // The colour format is fixed for a whole mesh, so it is tested once here and compiled into
        // the kernel.
        if (meshData->vertexData.GetChannel(kShaderChannelColor).format == kChannelFormatFloat)
            EmitFromMesh<true>(state, particles, emitterMatrix, first, writeAxis);
        else
            EmitFromMesh<false>(state, particles, emitterMatrix, first, writeAxis);
        return;
    }
    // Checked before the switch, whose default would otherwise emit an out-of-range type as a box.
    if (type < 0 || type > static_cast<int32_t>(ShapeType::BoxEdges))
        return;
    switch (GetType())
    {
    case ShapeType::ConeBase:
        return EmitFamily<ShapeType::ConeBase>(state, particles, emission, emitterMatrix, first, writeAxis,
                                               emittedCount);
    case ShapeType::ConeBaseRim:
        return EmitFamily<ShapeType::ConeBaseRim>(state, particles, emission, emitterMatrix, first, writeAxis,
                                                  emittedCount);
    case ShapeType::ConeVolume:
        return EmitFamily<ShapeType::ConeVolume>(state, particles, emission, emitterMatrix, first, writeAxis,
                                                 emittedCount);
    case ShapeType::ConeSurface:
        return EmitFamily<ShapeType::ConeSurface>(state, particles, emission, emitterMatrix, first, writeAxis,
                                                  emittedCount);
    case ShapeType::Disc:
        return EmitFamily<ShapeType::Disc>(state, particles, emission, emitterMatrix, first, writeAxis, emittedCount);
    case ShapeType::DiscRim:
        return EmitFamily<ShapeType::DiscRim>(state, particles, emission, emitterMatrix, first, writeAxis,
                                              emittedCount);
    case ShapeType::Segment:
        return EmitFamily<ShapeType::Segment>(state, particles, emission, emitterMatrix, first, writeAxis,
                                              emittedCount);
    default:
        return EmitPrimitive(state.shapeScale, particles, emitterMatrix, first, writeAxis);
    }
}

void ShapeModule::EmitPrimitive(const Vector3f& scale, ParticleArrays& particles, const Matrix4x4f& emitterMatrix,
                                size_t first, bool writeAxis)
{
    const size_t count = particles.Count();
    const ShapeType shape = GetType();
    const float4 r0(radius.value);
    const float4 half[3] = {float4(boxX * 0.5f), float4(boxY * 0.5f), float4(boxZ * 0.5f)};
    // A block reads and writes four entries whatever Count() is, so the particle arrays need room
    // for up to three more beyond it.
    for (size_t block = first; block < count; block += 4)
    {
        float4 p[3], d[3];
        switch (shape)
        {
        case ShapeType::SphereVolume:
        case ShapeType::SphereSurface:
        case ShapeType::HemisphereVolume:
        case ShapeType::HemisphereSurface:
        {
            // On a sphere, equal slices of height have equal area, so a uniform z and a uniform
            // turn cover the surface evenly. For z = 0.6 the ring radius q is sqrt(1 - 0.36) =
            // 0.8.
            const float4 z = float4(1.0f) - float4(2.0f) * ShapeDraw(random);
            const float4 psi = float4(1.0f) - ShapeDraw(random); // turns
            float4 f(1.0f);
            if (shape == ShapeType::SphereVolume || shape == ShapeType::HemisphereVolume)
            {
                const float4 r3 = ShapeDraw(random);
                // The cube root spreads points evenly through the volume, as the volume within a
                // radius grows with its cube. The 0.005 keeps f at or above cbrt(0.005), about
                // 0.17, so the centre stays empty and the direction below is never of zero length
                // through f.
                f = FastCbrt(float4(0.005f) * r3 + (float4(1.0f) - r3));
            }
            const float4 q = FastSqrt(float4(1.0f) - z * z);
            const float4 scaleLane = r0 * f;
            p[0] = scaleLane * q * FastCosTurns(psi);
            p[1] = scaleLane * q * FastSinTurns(psi);
            p[2] = scaleLane * z;
            // Mirroring the lower half up keeps the coverage even and costs no further draw.
            if (shape == ShapeType::HemisphereVolume || shape == ShapeType::HemisphereSurface)
                p[2] = Abs(p[2]);
            // The position doubles as the outward direction; ApplyShape4 normalises it.
            d[0] = p[0];
            d[1] = p[1];
            d[2] = p[2];
            break;
        }
        default: // the boxes
        {
            for (int a = 0; a < 3; ++a)
            {
                const float4 r = ShapeDraw(random);
                // Equals half x (1 - 2r), from +half at r = 0 to -half at r = 1.
                p[a] = half[a] * (float4(1.0f) - r) - half[a] * r;
            }
            if (shape != ShapeType::BoxVolume)
            {
                // An integer draw of its own picks the axis, so the choice does not depend on the
                // position already drawn.
                uint32_t v[4];
                random.Next(v);
                float lanes[3][4];
                for (int a = 0; a < 3; ++a)
                    p[a].Store(lanes[a]);
                const float halves[3] = {boxX * 0.5f, boxY * 0.5f, boxZ * 0.5f};
                for (int j = 0; j < 4; ++j)
                {
                    // The three axes are equally likely whatever the proportions of the box.
                    const uint32_t face = v[j] % 3u;
                    for (uint32_t a = 0; a < 3; ++a)
                    {
                        // A surface point has one coordinate pushed out to a face, an edge point
                        // the two others. In a 2 x 4 x 6 box, (0.3, -1, 2) with face = 1 becomes
                        // (0.3, -2, 2) on the surface and (1, -1, 3) on an edge.
                        const bool pushed = shape == ShapeType::BoxSurface ? a == face : a != face;
                        // The side follows the sign already drawn; signbit also sends -0.0 to the
                        // negative side.
                        if (pushed)
                            lanes[a][j] = std::signbit(lanes[a][j]) ? -halves[a] : halves[a];
                    }
                }
                for (int a = 0; a < 3; ++a)
                    p[a] = float4::Load(lanes[a]);
            }
            d[0] = float4(0.0f);
            d[1] = float4(0.0f);
            d[2] = float4(1.0f);
            break;
        }
        }
        ApplyShape4(emitterMatrix, scale, particles, block, p, d, randomDirectionAmount, writeAxis);
    }
}

template <ShapeType Shape>
void ShapeModule::EmitFamily(const ParticlePlaybackState& state, ParticleArrays& particles,
                             const EmissionState& emission, const Matrix4x4f& emitterMatrix, size_t first,
                             bool writeAxis, uint64_t emittedCount)
{
    // A segment is swept along its radius, the other shapes around their arc.
    const int32_t mode = Shape == ShapeType::Segment ? radius.mode : arc.mode;
    switch (mode)
    {
    case 0:
        return EmitSwept<Shape, MultiModeParameterMode::Random>(state, particles, emission, emitterMatrix, first,
                                                                writeAxis, emittedCount);
    case 1:
        return EmitSwept<Shape, MultiModeParameterMode::Loop>(state, particles, emission, emitterMatrix, first,
                                                              writeAxis, emittedCount);
    case 2:
        return EmitSwept<Shape, MultiModeParameterMode::PingPong>(state, particles, emission, emitterMatrix, first,
                                                                  writeAxis, emittedCount);
    // Takes 3 and any number not listed above.
    default:
        return EmitSwept<Shape, MultiModeParameterMode::BurstSpread>(state, particles, emission, emitterMatrix, first,
                                                                     writeAxis, emittedCount);
    }
}

template <ShapeType Shape, MultiModeParameterMode Mode>
void ShapeModule::EmitSwept(const ParticlePlaybackState& state, ParticleArrays& particles,
                            const EmissionState& emission, const Matrix4x4f& emitterMatrix, size_t first,
                            bool writeAxis, uint64_t emittedCount)
{
    constexpr bool segment = Shape == ShapeType::Segment;
    SweepSetup s;
    const MultiModeParameter& parameter = segment ? radius : arc;
    // The arc is set in degrees, its phase in turns, and both become radians here. The segment's
    // values stay in units of its radius.
    s.range = segment ? radius.value : arc.value / 360.0f * kTwoPi;
    s.spreadStep = s.range * parameter.spread;
    s.now = segment ? radiusPhase : arcPhase * kTwoPi;
    s.previous = segment ? previousRadiusPhase : previousArcPhase * kTwoPi;
    s.stepFraction = emission.stepFraction;
    s.carry = emission.carry;
    // A full circle divides by the count, so the last particle does not land on the first.
    if (!segment && arc.value == 360.0f)
        s.divisor = static_cast<float>(std::max<uint64_t>(emittedCount, 1));
    else
        s.divisor = emittedCount > 1 ? static_cast<float>(emittedCount - 1) : 1.0f;

    const float alpha = angle / 360.0f * kTwoPi;
    const float4 sinA(std::sin(alpha)), cosA(std::cos(alpha));
    const float4 r0(radius.value);
    const float rda = randomDirectionAmount;
    const size_t count = particles.Count();
    for (size_t block = first; block < count; block += 4)
    {
        // Comes first in the block, so in Random mode its draw precedes those for radius, length
        // and direction.
        const float4 u = SweepValue<Mode>(s, random, LaneCounts(block - first));
        float4 p[3], d[3];
        if constexpr (segment)
        {
            // Stretches u from [0, R] onto [-R, R] along x; with radius 2, u = 0.5 lands at -1.
            // The start direction is +y.
            p[0] = float4(2.0f) * u - r0;
            p[1] = p[2] = float4(0.0f);
            d[0] = d[2] = float4(0.0f);
            d[1] = float4(1.0f);
            ApplyShape4(emitterMatrix, state.shapeScale, particles, block, p, d, rda, writeAxis);
            continue;
        }
        else
        {
            // The fast sine and cosine take turns, not radians.
            const float4 phi = u * float4(kTurnsPerRadian);
            const float4 c = FastCosTurns(phi), sn = FastSinTurns(phi);
            if constexpr (Shape == ShapeType::Disc || Shape == ShapeType::DiscRim)
            {
                float4 rho = r0;
                if constexpr (Shape == ShapeType::Disc)
                {
                    const float4 r1 = ShapeDraw(random);
                    // The distance is drawn linearly, so about half of the particles land within
                    // half the radius. With r0 = 2 and r1 = 0.5 it is 0.0025 + 1 = 1.0025.
                    rho = float4(0.005f) * r1 + r0 * (float4(1.0f) - r1);
                }
                p[0] = d[0] = rho * c;
                p[1] = d[1] = rho * sn;
                p[2] = d[2] = float4(0.0f);
                ApplyShape4(emitterMatrix, state.shapeScale, particles, block, p, d, rda, writeAxis);
            }
            else
            {
                constexpr bool rim = Shape == ShapeType::ConeBaseRim || Shape == ShapeType::ConeSurface;
                float4 g(1.0f);
                if constexpr (!rim)
                {
                    const float4 r1 = ShapeDraw(random);
                    // The square root gives even coverage by area, as a disc's area grows with the
                    // radius squared. The smallest result is sqrt(0.005), about 0.07. Rim shapes
                    // keep g = 1 and take no draw.
                    g = FastSqrt(float4(0.005f) * r1 + (float4(1.0f) - r1));
                }
                const float4 bx = g * c, by = g * sn;
                if constexpr (Shape == ShapeType::ConeBase || Shape == ShapeType::ConeBaseRim)
                {
                    float4 ex = bx, ey = by;
                    if (rda > 0.0f)
                    {
                        // The random direction blends on the base disc.
                        const float4 psi = float4(1.0f) - ShapeDraw(random);
                        const float4 r3 = ShapeDraw(random);
                        const float4 h = FastSqrt(float4(0.005f) * r3 + (float4(1.0f) - r3));
                        // Moves the aim point toward a random point of the same unit disc. Both
                        // points lie on the disc, so the blend does too, and the direction stays
                        // within the cone's angle.
                        ex = bx + float4(rda) * (h * FastCosTurns(psi) - bx);
                        ey = by + float4(rda) * (h * FastSinTurns(psi) - by);
                    }
                    p[0] = r0 * bx;
                    p[1] = r0 * by;
                    p[2] = float4(0.0f);
                    // The tilt grows from the axis outward: a particle at the centre flies
                    // straight along z, one on the rim at the full angle. At 25 degrees the rim
                    // direction is (0.42, 0, 0.91).
                    d[0] = sinA * ex;
                    d[1] = sinA * ey;
                    d[2] = cosA;
                    // Passes 0 because the random direction is already blended in; passing rda
                    // would apply it twice.
                    ApplyShape4(emitterMatrix, state.shapeScale, particles, block, p, d, 0.0f, writeAxis);
                }
                else
                {
                    d[0] = sinA * bx;
                    d[1] = sinA * by;
                    d[2] = cosA;
                    const float4 along = float4(length) * ShapeDraw(random);
                    // Normalised on a copy so that along measures a true distance on the
                    // particle's own line. The inner directions are shorter than 1, and using d
                    // itself would give them a lower top than the rim.
                    float4 n[3] = {d[0], d[1], d[2]};
                    NormalizeOr(n, float4(0.0f));
                    p[0] = r0 * bx + n[0] * along;
                    p[1] = r0 * by + n[1] * along;
                    p[2] = n[2] * along;
                    ApplyShape4(emitterMatrix, state.shapeScale, particles, block, p, d, rda, writeAxis);
                }
            }
        }
    }
}

// The last stage for every shape: p is a local offset and d a local direction of any length.
// Velocity comes in as a start speed and leaves as that speed along the transformed direction.
void ShapeModule::ApplyShape4(const Matrix4x4f& M, const Vector3f& S, ParticleArrays& particles, size_t block,
                              float4 p[3], float4 d[3], float randomAmount, bool writeAxis)
{
    // A zero direction, as from a mesh without normals, becomes +x.
    NormalizeOr(d, float4(1.0f));
    if (randomAmount > 0.0f)
    {
        const float4 c = float4(1.0f) - float4(2.0f) * ShapeDraw(random);
        const float4 psi = float4(1.0f) - ShapeDraw(random);
        const float4 q = FastSqrt(float4(1.0f) - c * c);
        const float4 e[3] = {q * FastCosTurns(psi), q * FastSinTurns(psi), c};
        // A linear blend that is not normalised again, so mixing directions also shortens them:
        // halfway between (0, 0, 1) and (1, 0, 0) the length is 0.71, and the particle starts at
        // 0.71 of its speed.
        for (int a = 0; a < 3; ++a)
            d[a] = d[a] + (e[a] - d[a]) * float4(randomAmount);
    }
    if (sphericalDirectionAmount > 0.0f)
    {
        // Uses the offset before the shape scale is applied, so a stretched shape still sends
        // particles out from the centre of the unstretched one.
        float4 n[3] = {p[0], p[1], p[2]};
        NormalizeOr(n, float4(1.0f));
        for (int a = 0; a < 3; ++a)
            d[a] = d[a] + (n[a] - d[a]) * float4(sphericalDirectionAmount);
    }
    p[0] = p[0] * float4(S.x);
    p[1] = p[1] * float4(S.y);
    p[2] = p[2] * float4(S.z);

    float* const vx = particles.velocity[0].data() + block;
    float* const vy = particles.velocity[1].data() + block;
    float* const vz = particles.velocity[2].data() + block;
    const float4 v0 = float4::Load(vx), v1 = float4::Load(vy), v2 = float4::Load(vz);
    // Read before the velocity is overwritten below, because only its length survives.
    const float4 speed = FastSqrt(v0 * v0 + v1 * v1 + v2 * v2);

    // Column-major: element (row, column) at column * 4 + row.
    const float* m = M.GetPtr();
    float4 moved[3];
    for (int row = 0; row < 3; ++row)
    {
        // Only the first three columns are used, so the matrix rotates and scales the offset but
        // its translation is not added here.
        const float4 c0(m[row]), c1(m[4 + row]), c2(m[8 + row]);
        moved[row] = c0 * p[0] + c1 * p[1] + c2 * p[2];
        StoreAdd(particles.position[row].data() + block, moved[row]);
    }
    const float4 sd[3] = {d[0] * speed, d[1] * speed, d[2] * speed};
    for (int row = 0; row < 3; ++row)
    {
        const float4 c0(m[row]), c1(m[4 + row]), c2(m[8 + row]);
        (c0 * sd[0] + c1 * sd[1] + c2 * sd[2]).Store(particles.velocity[row].data() + block);
    }

    if (particles.has3DRotation && alignToDirection)
    {
        // Squared horizontal length of d. The sine and cosine of the heading come from dividing by
        // its root, which is meaningless for a nearly vertical direction.
        const float4 H = d[0] * d[0] + d[2] * d[2];
        const float4 ordinary = CompareGreater(H, float4(kNormalizeEpsilon));
        const float4 inverse = FastReciprocalSqrt(Max(H, float4(kNormalizeEpsilon)));
        const float4 cz = BitAnd(d[2] * inverse, ordinary);
        // For a vertical direction the cosine is 0 and d.y stands in for the sine, so the angles
        // stay defined.
        const float4 sz = Select(d[1], float4(0.0f) - d[0] * inverse, ordinary);
        // For an ordinary direction the second argument works out to sqrt(H), making this the
        // elevation angle. For d = (1, 0, 0) the pitch is 0 and the yaw a quarter turn. Both are
        // added to the start rotation.
        const float4 pitch = FastAtan2(float4(0.0f) - d[1], d[2] * cz - d[0] * sz);
        const float4 yaw = FastAtan2(float4(0.0f) - sz, float4(0.0f) - cz);
        StoreAdd(particles.rotation[0].data() + block, pitch);
        StoreAdd(particles.rotation[1].data() + block, yaw);
    }
    if (particles.hasAxisOfRotation && writeAxis)
    {
        // Turning (d.x, d.y) by 90 degrees gives an axis in the xy plane perpendicular to the
        // direction.
        float4 ax = float4(0.0f) - d[1], ay = d[0];
        const float4 smallOrEqual = CompareGreaterEqual(float4(0.01f), ax * ax + ay * ay);
        // A direction close to z leaves that axis too short, so the transformed offset is turned
        // the same way instead.
        ax = Select(ax, float4(0.0f) - moved[1], smallOrEqual);
        ay = Select(ay, moved[0], smallOrEqual);
        const float4 squared = ax * ax + ay * ay;
        // If the offset is short as well, as for a particle at the centre, the axis falls back to
        // (0, 1, 0). The result is stored, not added, so it replaces any earlier axis.
        const float4 degenerate = CompareGreaterEqual(float4(0.01f), squared);
        const float4 inverse = FastReciprocalSqrt(Max(squared, float4(0.01f)));
        Select(ax * inverse, float4(0.0f), degenerate).Store(particles.axisOfRotation[0].data() + block);
        Select(ay * inverse, float4(1.0f), degenerate).Store(particles.axisOfRotation[1].data() + block);
        float4(0.0f).Store(particles.axisOfRotation[2].data() + block);
    }
}

// Computes the local box of the shape, applies the scale, then widens it by how far particles may
// travel along the shape's possible directions. box holds the minimum in its first three entries
// and the maximum in the last three.
void ShapeModule::CalculateBounds(float box[6], const Vector3f& scale, float nearTravel, float farTravel) const
{
    const float r = radius.value;
    const float a = angle / 360.0f * kTwoPi;
    const float sinA = std::sin(a);
    float lo[3], hi[3];
    // Starts from the caller's box, which therefore stays the base for a type the switch does not
    // list.
    std::copy(box, box + 3, lo);
    std::copy(box + 3, box + 6, hi);
    const auto set = [&lo, &hi](float x0, float y0, float z0, float x1, float y1, float z1)
    {
        lo[0] = x0;
        lo[1] = y0;
        lo[2] = z0;
        hi[0] = x1;
        hi[1] = y1;
        hi[2] = z1;
    };
    const ShapeType shape = GetType();
    switch (shape)
    {
    case ShapeType::SphereVolume:
    case ShapeType::SphereSurface:
        set(-r, -r, -r, r, r, r);
        break;
    case ShapeType::HemisphereVolume:
    case ShapeType::HemisphereSurface:
        set(-r, -r, 0.0f, r, r, r);
        break;
    case ShapeType::ConeBase:
    case ShapeType::ConeBaseRim:
        set(-r, -r, 0.0f, r, r, 0.0f);
        break;
    case ShapeType::ConeVolume:
    case ShapeType::ConeSurface:
    {
        // The radius reached at the far end of the rim's line: radius 1, length 5 and 25 degrees
        // give 1 + 5 x 0.42, about 3.1, at a height of about 4.5.
        const float e = r + length * sinA;
        set(-e, -e, 0.0f, e, e, length * std::cos(a));
        break;
    }
    // Flat shapes get a thickness of 0.1 to each side, so the box has a volume.
    case ShapeType::Disc:
    case ShapeType::DiscRim:
        set(-r, -r, -0.1f, r, r, 0.1f);
        break;
    case ShapeType::Segment:
        set(-r, -0.1f, -0.1f, r, 0.1f, 0.1f);
        break;
    case ShapeType::MeshAsset:
    case ShapeType::MeshRendererMesh:
    case ShapeType::SkinnedRendererMesh:
    {
        const Vector3f mn = meshBounds.GetMin(), mx = meshBounds.GetMax();
        set(mn.x, mn.y, mn.z, mx.x, mx.y, mx.z);
        break;
    }
    case ShapeType::BoxVolume:
    case ShapeType::BoxSurface:
    case ShapeType::BoxEdges:
        set(-boxX * 0.5f, -boxY * 0.5f, -boxZ * 0.5f, boxX * 0.5f, boxY * 0.5f, boxZ * 0.5f);
        break;
    }
    const float s[3] = {scale.x, scale.y, scale.z};
    for (int k = 0; k < 3; ++k)
    {
        lo[k] *= s[k];
        hi[k] *= s[k];
    }
    constexpr float inf = std::numeric_limits<float>::infinity();
    float dlo[3] = {inf, inf, inf}, dhi[3] = {-inf, -inf, -inf};
    const auto setDirections = [&dlo, &dhi](float x0, float y0, float z0, float x1, float y1, float z1)
    {
        dlo[0] = x0;
        dlo[1] = y0;
        dlo[2] = z0;
        dhi[0] = x1;
        dhi[1] = y1;
        dhi[2] = z1;
    };
    // A random direction can point anywhere. The two cone bases are exempt because EmitSwept keeps
    // their random blend inside the cone.
    if (randomDirectionAmount > 0.0f && shape != ShapeType::ConeBase && shape != ShapeType::ConeBaseRim)
    {
        setDirections(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f);
        // With directions to both sides, a negative travel covers the same ground as a positive
        // one.
        nearTravel = std::fabs(nearTravel);
        farTravel = std::fabs(farTravel);
    }
    else
    {
        switch (shape)
        {
        case ShapeType::SphereVolume:
        case ShapeType::SphereSurface:
        case ShapeType::MeshAsset:
        case ShapeType::Disc:
        case ShapeType::DiscRim:
        case ShapeType::MeshRendererMesh:
        case ShapeType::SkinnedRendererMesh:
            setDirections(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f);
            break;
        case ShapeType::HemisphereVolume:
        case ShapeType::HemisphereSurface:
            setDirections(-1.0f, -1.0f, 0.0f, 1.0f, 1.0f, 1.0f);
            break;
        case ShapeType::ConeBase:
        case ShapeType::ConeBaseRim:
        case ShapeType::ConeVolume:
        case ShapeType::ConeSurface:
            setDirections(-sinA, -sinA, 0.0f, sinA, sinA, 1.0f);
            break;
        case ShapeType::BoxVolume:
        case ShapeType::BoxSurface:
        case ShapeType::BoxEdges:
            setDirections(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
            break;
        case ShapeType::Segment:
            setDirections(0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
            break;
        }
    }
    for (int k = 0; k < 3; ++k)
    {
        // Grows the box by the far travel and never shrinks it. For a box of depth 1 emitting
        // along +z with far 10 and near -2, z runs from -0.5 to 10.5 here, and the near travel
        // then lowers the minimum to -2.
        lo[k] = std::min(lo[k], lo[k] + dlo[k] * farTravel);
        hi[k] = std::max(hi[k], hi[k] + dhi[k] * farTravel);
        const float a0 = dlo[k] * nearTravel, a1 = dhi[k] * nearTravel;
        lo[k] = std::min(lo[k], std::min(a0, a1));
        hi[k] = std::max(hi[k], std::max(a0, a1));
    }
    std::copy(lo, lo + 3, box);
    std::copy(hi, hi + 3, box + 3);
}

// ---- Mesh shapes ----

namespace
{
// Set by RegisterShapeModuleConstants, which has to run before CollectSubMeshColors looks up
// materials.
FastPropertyName g_ShapeColorName, g_ShapeTintColorName;
constexpr ColorRGBA32 kShapeWhite(255, 255, 255, 255);

// c x s / 255 rounded.
uint32_t ShapeScaleByte(uint32_t c, uint32_t s)
{
    // Divides by 255 with rounding, using shifts only. 100 x 128 + 128 = 12928, adding 12928 >> 8
    // = 50 gives 12978, and >> 8 gives 50, the rounded value of 50.2. A factor of 255 returns c
    // unchanged.
    const uint32_t x = c * s + 128u;
    return (x + (x >> 8)) >> 8;
}

ColorRGBA32 ShapeMultiplyColor(ColorRGBA32 a, ColorRGBA32 b)
{
    return ColorRGBA32(static_cast<uint8_t>(ShapeScaleByte(a.r, b.r)), static_cast<uint8_t>(ShapeScaleByte(a.g, b.g)),
                       static_cast<uint8_t>(ShapeScaleByte(a.b, b.b)), static_cast<uint8_t>(ShapeScaleByte(a.a, b.a)));
}

// The weighted corner colours: each weight as an integer 0 to 255, each product rounded, the sum
// saturating.
ColorRGBA32 ShapeBlendCorners(const ColorRGBA32 corners[3], const float weights[3])
{
    uint32_t sum[4] = {0, 0, 0, 0};
    for (int k = 0; k < 3; ++k)
    {
        // The clamp keeps a weight that rounding left just below 0 out of the unsigned cast, where
        // a negative float is undefined. The cast truncates: weights 0.5, 0.25 and 0.25 become
        // 127, 63 and 63, so three white corners blend to 253.
        const float w = std::clamp(weights[k], 0.0f, 1.0f) * 255.0f;
        const uint32_t wb = static_cast<uint32_t>(w);
        sum[0] += ShapeScaleByte(corners[k].r, wb);
        sum[1] += ShapeScaleByte(corners[k].g, wb);
        sum[2] += ShapeScaleByte(corners[k].b, wb);
        sum[3] += ShapeScaleByte(corners[k].a, wb);
    }
    return ColorRGBA32(static_cast<uint8_t>(std::min(sum[0], 255u)), static_cast<uint8_t>(std::min(sum[1], 255u)),
                       static_cast<uint8_t>(std::min(sum[2], 255u)), static_cast<uint8_t>(std::min(sum[3], 255u)));
}

float ShapeClamp01(float v)
{
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

// Positions as three floats: the only layout the cache and the kernel read.
bool HasFloatChannel(const VertexData& vertices, int channel)
{
    const ChannelInfo& info = vertices.GetChannel(channel);
    // Three components are required because the readers copy three floats per vertex.
    return info.IsValid() && info.format == kChannelFormatFloat && info.dimension >= 3;
}

// The channels the kernel reads of one mesh data, with a stride of 0 for an absent one.
struct MeshChannels
{
    // These point into the vertex data passed to the constructor, so that data must outlive this
    // object.
    const uint8_t* position = nullptr;
    const uint8_t* normal = nullptr;
    const uint8_t* color = nullptr;
    uint32_t positionStride = 0, normalStride = 0, colorStride = 0;

    MeshChannels(const VertexData& vertices, bool useColors, bool floatColors)
    {
        position = vertices.GetChannelDataPointer(kShaderChannelVertex, 0, positionStride);
        if (HasFloatChannel(vertices, kShaderChannelNormal))
            normal = vertices.GetChannelDataPointer(kShaderChannelNormal, 0, normalStride);
        const ChannelInfo& c = vertices.GetChannel(kShaderChannelColor);
        // Float colours are copied as four components, byte colours as one packed value; a layout
        // that does not match the kernel counts as absent.
        const bool usable = c.IsValid() && (floatColors ? c.dimension >= 4 : c.format == kChannelFormatColor);
        if (useColors && usable)
            color = vertices.GetChannelDataPointer(kShaderChannelColor, 0, colorStride);
        // Fetch tests the stride, not the pointer, so an absent channel must end up with 0 here.
        if (normal == nullptr)
            normalStride = 0;
        if (color == nullptr)
            colorStride = 0;
    }
};

template <bool FloatColors> struct MeshCorner
{
    static void Fetch(const MeshChannels& ch, uint32_t vertex, Vector3f& position, Vector3f& normal, ColorRGBA32& color,
                      bool& hasColor)
    {
        // memcpy reads the floats from raw bytes without needing them aligned.
        std::memcpy(&position.x, ch.position + static_cast<size_t>(vertex) * ch.positionStride, 3 * sizeof(float));
        if (ch.normalStride != 0)
            std::memcpy(&normal.x, ch.normal + static_cast<size_t>(vertex) * ch.normalStride, 3 * sizeof(float));
        else
            normal = Vector3f(0.0f, 0.0f, 0.0f);
        hasColor = ch.colorStride != 0;
        // color is left untouched in this case. The answer is the same for every vertex of a mesh,
        // so the caller may keep the last one.
        if (!hasColor)
            return;
        const uint8_t* c = ch.color + static_cast<size_t>(vertex) * ch.colorStride;
        if constexpr (FloatColors)
        {
            ColorRGBAf f;
            std::memcpy(static_cast<void*>(&f), c, sizeof f);
            color = f.ToColorRGBA32();
        }
        else
        {
            std::memcpy(static_cast<void*>(&color), c, sizeof color);
        }
    }
};
} // namespace

// Walks the perimeter as t goes from 0 to 3: corner 0 to 1, 1 to 2, then 2 back to 0. At most two
// weights are non-zero, and they sum to 1. r = 0.5 gives t = 1.5 and weights (0, 0.5, 0.5), the
// middle of the second edge. Each edge takes a third of the draws, whatever its length.
void MeshEdgeWeights(float r, float weights[3])
{
    const float t = 3.0f * (1.0f - r);
    weights[0] = ShapeClamp01(1.0f - t) + ShapeClamp01(t - 2.0f);
    weights[1] = ShapeClamp01(t) - ShapeClamp01(t - 1.0f);
    weights[2] = ShapeClamp01(t - 1.0f) - ShapeClamp01(t - 2.0f);
}

void RegisterShapeModuleConstants()
{
    g_ShapeColorName.Init("_Color");
    g_ShapeTintColorName.Init("_TintColor");
}

void ShapeModule::AfterLoad(Object* owner, const ParticleSystemSettings& settings)
{
    // The link leaves any former mesh and gets its owner before ResolveMesh hands it to the new
    // one.
    meshUserLink.Unlink();
    meshUserLink.owner = owner;
    ResolveMesh();
    Reseed(settings);
}

// Finds the mesh and its bounds for the current type, registers as a user of it and rebuilds the
// cache. When no mesh is found, the rebuild still runs and empties the cache, so no triangles of a
// former mesh remain.
void ShapeModule::ResolveMesh()
{
    mesh = nullptr;
    meshBounds = AABB::Zero();
    switch (GetType())
    {
    case ShapeType::MeshRendererMesh:
        if (MeshRenderer* renderer = m_MeshRenderer.Dereference())
        {
            // The renderer's own bounds are used here, not those of the mesh.
            mesh = PPtr<Mesh>(renderer->GetSharedMeshID()).Dereference();
            meshBounds = renderer->GetLocalAABB();
        }
        break;
    case ShapeType::SkinnedRendererMesh:
        if (SkinnedMeshRenderer* renderer = m_SkinnedMeshRenderer.Dereference())
        {
            mesh = renderer->GetMesh();
            meshBounds = renderer->GetLocalAABB();
        }
        break;
    default:
        mesh = m_Mesh.Dereference();
        if (mesh != nullptr && mesh->GetSubMeshCount() > 0)
            meshBounds = mesh->GetSubMesh(0).localAABB;
        break;
    }
    if (mesh != nullptr)
    {
        mesh->AddUser(meshUserLink);
        ClampMaterialIndex();
    }
    BuildTriangleCache();
}

// Works in two passes: the first checks and counts without storing, the second fills an array of
// the exact size. Any unusable sub-mesh rejects the whole mesh, leaving an empty cache and a null
// mesh.
void ShapeModule::BuildTriangleCache()
{
    triangles.resize_uninitialized(0);
    subMeshColors.resize_uninitialized(0);
    totalArea = 0.0f;
    if (mesh == nullptr)
        return;
    const VertexData& vertices = mesh->GetVertexData();
    const uint32_t vertexCount = mesh->GetVertexCount();
    const size_t indexBytes = mesh->GetIndexCount() * 2;
    const int subMeshCount = mesh->GetSubMeshCount();
    // First pass: every contributing sub-mesh must be usable, else the whole mesh is.
    size_t total = 0, contributing = 0;
    bool usable = HasFloatChannel(vertices, kShaderChannelVertex);
    for (int i = 0; usable && i < subMeshCount; ++i)
    {
        if (!IsContributing(i))
            continue;
        const SubMesh& sub = mesh->GetSubMesh(i);
        const uint16_t* indices = mesh->GetSubMeshIndexData(i);
        // The order matters: the byte range is proved before the loop below reads any index.
        // Indices are 16 bits wide, hence the even start, and the sum is taken in 64 bits so it
        // cannot wrap.
        usable = indices != nullptr && sub.firstByte % 2 == 0 &&
                 static_cast<uint64_t>(sub.firstByte) + 2ull * sub.indexCount <= indexBytes &&
                 (sub.topology == kMeshTopologyTriangles || sub.topology == kMeshTopologyTriangleStrip);
        for (uint32_t k = 0; usable && k < sub.indexCount; ++k)
            usable = indices[k] < vertexCount;
        if (!usable)
            break;
        total += sub.topology == kMeshTopologyTriangles
                     ? sub.indexCount / 3
                     : static_cast<size_t>(CountStripTriangles(indices, static_cast<int>(sub.indexCount)));
        ++contributing;
    }
    // Slots are stored in 16 bits, which limits the number of contributing sub-meshes.
    if (!usable || contributing > 0xFFFFu)
    {
        mesh = nullptr;
        return;
    }
    triangles.resize_uninitialized(total);
    uint32_t stride = 0;
    const uint8_t* positions = vertices.GetChannelDataPointer(kShaderChannelVertex, 0, stride);
    const auto at = [positions, stride](uint16_t v)
    {
        Vector3f p;
        std::memcpy(&p.x, positions + static_cast<size_t>(v) * stride, 3 * sizeof(float));
        return p;
    };
    dynamic_array<uint16_t> expanded(kMemTempAlloc);
    size_t next = 0;
    uint16_t slot = 0;
    for (int i = 0; i < subMeshCount; ++i)
    {
        if (!IsContributing(i))
            continue;
        const SubMesh& sub = mesh->GetSubMesh(i);
        const uint16_t* indices = mesh->GetSubMeshIndexData(i);
        size_t count = sub.indexCount / 3;
        // A strip is expanded into separate triangles first, so the loop below can read three
        // indices per triangle for both topologies.
        if (sub.topology == kMeshTopologyTriangleStrip)
        {
            count = static_cast<size_t>(CountStripTriangles(indices, static_cast<int>(sub.indexCount)));
            expanded.resize_uninitialized(count * 3);
            StripToTriangles(indices, static_cast<int>(sub.indexCount), expanded.data());
            indices = expanded.data();
        }
        float area = 0.0f;
        for (size_t t = 0; t < count; ++t)
        {
            MeshShapeTriangle& tri = triangles[next++];
            tri.index0 = indices[t * 3];
            tri.index1 = indices[t * 3 + 1];
            tri.index2 = indices[t * 3 + 2];
            // Numbers the contributing sub-meshes only, in mesh order. CollectSubMeshColors counts
            // the same way, and the two must stay in step for a triangle to find its colour.
            tri.slot = slot;
            tri.area = TriangleArea(at(tri.index0), at(tri.index1), at(tri.index2));
            area += tri.area;
        }
        totalArea += area;
        ++slot;
    }
    subMeshColors.resize_uninitialized(contributing);
    // White leaves a particle's colour unchanged when multiplied, so it stands until
    // CollectSubMeshColors writes another.
    std::fill(subMeshColors.begin(), subMeshColors.end(), kShapeWhite);
    // Largest first, because EmitFromMesh adds up areas from the front and stops at the drawn
    // value, so most searches end early. The stable sort keeps equal areas in mesh order, so a
    // seed picks the same triangles each time.
    std::stable_sort(triangles.begin(), triangles.end(),
                     [](const MeshShapeTriangle& a, const MeshShapeTriangle& b) { return a.area > b.area; });
}

void ShapeModule::CollectSubMeshColors()
{
    // Leaves the entries as they are, white after a rebuild.
    if (!m_UseMeshColors || mesh == nullptr)
        return;
    Renderer* renderer = nullptr;
    if (GetType() == ShapeType::MeshRendererMesh)
        renderer = m_MeshRenderer.Dereference();
    else if (GetType() == ShapeType::SkinnedRendererMesh)
        renderer = m_SkinnedMeshRenderer.Dereference();
    // Advances only for contributing sub-meshes, matching the slot stored in the triangles, while
    // j also selects the material.
    size_t entry = 0;
    for (int j = 0; j < mesh->GetSubMeshCount() && entry < subMeshColors.size(); ++j)
    {
        if (!IsContributing(j))
            continue;
        ColorRGBA32 color = kShapeWhite;
        // A mesh asset has no renderer, and a renderer may have fewer materials than sub-meshes;
        // both cases stay white.
        if (renderer != nullptr && j < renderer->GetMaterialCount())
        {
            if (Material* material = PPtr<Material>(renderer->GetMaterialID(j)).Dereference())
            {
                // _Color takes precedence; _TintColor is read only from a material without it.
                if (material->HasProperty(g_ShapeColorName.index))
                    color = material->GetColor(g_ShapeColorName.index).ToColorRGBA32();
                else if (material->HasProperty(g_ShapeTintColorName.index))
                    color = material->GetColor(g_ShapeTintColorName.index).ToColorRGBA32();
            }
        }
        subMeshColors[entry++] = color;
    }
}

// Takes the shared mesh data, and for a skinned mesh its present pose, for the coming emission.
// Calls while data is held do nothing, so ReleaseMeshData must come before a new pose can be
// picked up.
void ShapeModule::AcquireMeshData(const Matrix4x4f& worldToLocal)
{
    if (!IsMeshType() || meshData != nullptr)
        return;
    Mesh* source = nullptr;
    if (GetType() == ShapeType::MeshRendererMesh)
    {
        if (MeshRenderer* renderer = m_MeshRenderer.Dereference())
            source = PPtr<Mesh>(renderer->GetSharedMeshID()).Dereference();
    }
    else if (GetType() == ShapeType::SkinnedRendererMesh)
    {
        if (SkinnedMeshRenderer* renderer = m_SkinnedMeshRenderer.Dereference())
            source = renderer->GetMesh();
    }
    else
    {
        source = m_Mesh.Dereference();
    }
    // The renderer or asset may have a different mesh since the cache was built; triangles of the
    // old one would index the wrong vertices.
    if (source == nullptr || source != mesh)
        ResolveMesh();
    // Also reached when BuildTriangleCache rejected the mesh.
    if (mesh == nullptr)
        return;
    meshData = mesh->AcquireSharedMeshData();
    CollectSubMeshColors();
    if (GetType() == ShapeType::SkinnedRendererMesh)
        if (SkinnedMeshRenderer* renderer = m_SkinnedMeshRenderer.Dereference())
            skinningData = PrepareSkinningForSampling(*renderer, *mesh, worldToLocal);
}

// Gathers what SkinShapeCorners needs to deform single vertices, instead of skinning the whole
// mesh. The caller owns the result, which is null when neither blend shapes nor bones apply.
ShapeSkinningData* ShapeModule::PrepareSkinningForSampling(SkinnedMeshRenderer& renderer, Mesh& source,
                                                           const Matrix4x4f& worldToLocal)
{
    ShapeSkinningData* skin = TARVO_NEW(ShapeSkinningData, kMemParticles)();
    const BlendShapeData& shapes = source.GetBlendShapes();
    const dynamic_array<float>& weights = renderer.GetBlendShapeWeights();
    const int channels = static_cast<int>(std::min(shapes.channels.size(), weights.size()));
    skin->blendCount = CountActiveBlendShapes(weights.data(), channels);
    if (skin->blendCount > 0)
    {
        skin->shapes = &shapes;
        // The weights are copied, but shapes and influences point into the mesh, which has to stay
        // alive as long as this object is used.
        skin->weights.assign(weights.data(), weights.data() + skin->blendCount);
    }
    const int bones = static_cast<int>(std::min<size_t>(source.GetSharedData().bindPoses.size(), 0x7FFFFFFF));
    const bool weighted =
        !source.GetSharedData().skin.empty() && source.GetSharedData().skin.size() == source.GetVertexCount();
    // Hostile influences (an index past the bones) leave the mesh undeformed by bones.
    if (bones > 0 && weighted && !renderer.GetBones().empty() && source.ValidateBoneIndices(bones))
    {
        const int perVertex = renderer.GetBonesPerVertex();
        skin->matrices.resize_uninitialized(static_cast<size_t>(bones));
        // Influences are requested for 1, 2 or 4 bones per vertex only; with another number the
        // mesh keeps its undeformed bone pose.
        const void* influences =
            perVertex == 1 || perVertex == 2 || perVertex == 4 ? source.GetSkinInfluences(perVertex) : nullptr;
        // boneCount is set only after the matrices were computed. Until then it is 0, which makes
        // SkinShapeCorners skip the bones.
        if (influences != nullptr && renderer.CalculateSkinMatrices(worldToLocal, skin->matrices.data(), bones))
        {
            skin->influences = influences;
            skin->bonesPerVertex = perVertex;
            skin->boneCount = bones;
        }
    }
    // Returning null spares EmitFromMesh the call per corner.
    if (skin->blendCount == 0 && skin->boneCount == 0)
    {
        TARVO_DELETE(skin, kMemParticles);
        return nullptr;
    }
    return skin;
}

// Deforms one vertex per lane in place; the arrays are indexed by axis, then lane. Blend shapes
// are applied first, since the bone matrices act on the already morphed vertex.
void SkinShapeCorners(const ShapeSkinningData& skin, const int vertices[4], float positions[3][4], float normals[3][4])
{
    if (skin.blendCount > 0 && skin.shapes != nullptr)
        BlendShapeWeightsApplyToVertices(*skin.shapes, skin.weights.data(), skin.blendCount, vertices, positions,
                                         normals, true);
    if (skin.boneCount == 0 || skin.influences == nullptr)
        return;
    for (int j = 0; j < 4; ++j)
    {
        const size_t v = static_cast<size_t>(vertices[j]);
        float m[16] = {};
        const auto add = [&m, &skin](int bone, float weight)
        {
            // An index outside the matrices adds nothing to the sum.
            if (bone < 0 || bone >= skin.boneCount)
                return;
            // Sums the weighted matrices and transforms once. Two bones that only shift by 4 and 0
            // along x, weighted 0.75 and 0.25, move the vertex by 3.
            const float* b = skin.matrices[static_cast<size_t>(bone)].GetPtr();
            for (int k = 0; k < 16; ++k)
                m[k] += weight * b[k];
        };
        if (skin.bonesPerVertex == 1)
            add(static_cast<const int32_t*>(skin.influences)[v], 1.0f);
        else if (skin.bonesPerVertex == 2)
        {
            const BoneInfluence2& in = static_cast<const BoneInfluence2*>(skin.influences)[v];
            add(in.boneIndex[0], in.weight[0]);
            add(in.boneIndex[1], in.weight[1]);
        }
        else
        {
            const BoneInfluence& in = static_cast<const BoneInfluence*>(skin.influences)[v];
            for (int k = 0; k < 4; ++k)
                add(in.boneIndex[k], in.weight[k]);
        }
        // Copied out first, because the loop below overwrites these entries row by row while later
        // rows still need the old values.
        const float px = positions[0][j], py = positions[1][j], pz = positions[2][j];
        const float nx = normals[0][j], ny = normals[1][j], nz = normals[2][j];
        for (int r = 0; r < 3; ++r)
        {
            positions[r][j] = m[r] * px + m[4 + r] * py + m[8 + r] * pz + m[12 + r];
            // Normals leave out the translation in elements 12 to 14 and keep whatever length
            // results; ApplyShape4 normalises the direction later.
            normals[r][j] = m[r] * nx + m[4 + r] * ny + m[8 + r] * nz;
        }
    }
}

// The counterpart of AcquireMeshData. Each pointer is cleared before its object is let go, so a
// repeated call finds null and does nothing.
void ShapeModule::ReleaseMeshData()
{
    if (skinningData != nullptr)
    {
        ShapeSkinningData* held = skinningData;
        skinningData = nullptr;
        TARVO_DELETE(held, kMemParticles);
    }
    if (meshData == nullptr)
        return;
    SharedMeshData* held = meshData;
    meshData = nullptr;
    // The label is read as an argument, before Release runs and the object may be gone.
    held->Release(held->GetMemLabel());
}

// Each block picks a triangle and corner weights per lane, fetches and deforms the three corners,
// then interpolates position, normal and colour with those weights.
template <bool FloatColors>
void ShapeModule::EmitFromMesh(const ParticlePlaybackState& state, ParticleArrays& particles,
                               const Matrix4x4f& emitterMatrix, size_t first, bool writeAxis)
{
    const VertexData& vertices = meshData->vertexData;
    // The cache was checked against the mesh it was built from; data of another size is not read.
    if (!HasFloatChannel(vertices, kShaderChannelVertex))
        return;
    const uint32_t vertexCount = vertices.GetVertexCount();
    for (const MeshShapeTriangle& t : triangles)
        if (t.index0 >= vertexCount || t.index1 >= vertexCount || t.index2 >= vertexCount)
            return;
    const MeshChannels channels(vertices, m_UseMeshColors, FloatColors);
    const MeshPlacement placement = static_cast<MeshPlacement>(placementMode);
    const uint32_t triangleCount = static_cast<uint32_t>(triangles.size());
    const size_t n = particles.Count();
    for (size_t block = first; block < n; block += 4)
    {
        uint32_t chosen[4];
        float weights[4][3] = {};
        if (placement == MeshPlacement::Vertex)
        {
            uint32_t a[4], b[4];
            random.Next(a);
            random.Next(b);
            for (int j = 0; j < 4; ++j)
            {
                // Vertex placement ignores area: triangles are equally likely, then one of the
                // three corners gets the full weight. A vertex shared by several triangles is
                // therefore chosen more often.
                chosen[j] = a[j] % triangleCount;
                weights[j][b[j] % 3u] = 1.0f;
            }
        }
        else
        {
            float r[4];
            random.NextFloats(r);
            float target[4];
            bool served[4] = {false, false, false, false};
            for (int j = 0; j < 4; ++j)
            {
                target[j] = totalArea * (1.0f - r[j]);
                // The fallback when the search ends without reaching the target. totalArea was
                // summed in mesh order and sum runs in sorted order, so rounding can leave sum
                // slightly short.
                chosen[j] = triangleCount - 1;
            }
            float sum = 0.0f;
            int left = 4;
            for (uint32_t t = 0; t < triangleCount && left > 0; ++t)
            {
                // One pass serves all four lanes and picks triangles in proportion to area. With
                // areas 5, 3 and 2 and r = 0.4 the target is 6; the sums 5 and 8 select the second
                // triangle.
                sum += triangles[t].area;
                for (int j = 0; j < 4; ++j)
                    if (!served[j] && sum >= target[j])
                    {
                        served[j] = true;
                        chosen[j] = t;
                        --left;
                    }
            }
            if (placement == MeshPlacement::Edge)
            {
                random.NextFloats(r);
                for (int j = 0; j < 4; ++j)
                    MeshEdgeWeights(r[j], weights[j]);
            }
            else
            {
                float u[4], v[4];
                random.NextFloats(u);
                random.NextFloats(v);
                for (int j = 0; j < 4; ++j)
                {
                    // Two uniform draws fill a square, and the half beyond the diagonal is folded
                    // back, which covers the triangle evenly. (0.7, 0.6) becomes (0.3, 0.4), with
                    // 0.3 left for the third corner.
                    if (u[j] + v[j] > 1.0f)
                    {
                        u[j] = 1.0f - u[j];
                        v[j] = 1.0f - v[j];
                    }
                    weights[j][0] = u[j];
                    weights[j][1] = v[j];
                    weights[j][2] = 1.0f - u[j] - v[j];
                }
            }
        }
        // Corner k of the four triangles, deformed before the corners are interpolated.
        float cornerPosition[3][3][4], cornerNormal[3][3][4];
        ColorRGBA32 colors[4][3];
        bool hasColor = false;
        for (int k = 0; k < 3; ++k)
        {
            // The same corner of four triangles is collected across the lanes, the layout
            // SkinShapeCorners expects.
            int vertexOf[4];
            for (int j = 0; j < 4; ++j)
            {
                const MeshShapeTriangle& tri = triangles[chosen[j]];
                vertexOf[j] = k == 0 ? tri.index0 : (k == 1 ? tri.index1 : tri.index2);
                Vector3f p, nrm;
                MeshCorner<FloatColors>::Fetch(channels, static_cast<uint32_t>(vertexOf[j]), p, nrm, colors[j][k],
                                               hasColor);
                for (int a = 0; a < 3; ++a)
                {
                    cornerPosition[k][a][j] = (&p.x)[a];
                    cornerNormal[k][a][j] = (&nrm.x)[a];
                }
            }
            if (skinningData != nullptr)
                SkinShapeCorners(*skinningData, vertexOf, cornerPosition[k], cornerNormal[k]);
        }
        float offset[3][4], direction[3][4];
        ColorRGBA32 tint[4];
        for (int j = 0; j < 4; ++j)
        {
            const MeshShapeTriangle& tri = triangles[chosen[j]];
            Vector3f position(0, 0, 0), normal(0, 0, 0);
            for (int k = 0; k < 3; ++k)
            {
                const Vector3f p(cornerPosition[k][0][j], cornerPosition[k][1][j], cornerPosition[k][2][j]);
                const Vector3f nrm(cornerNormal[k][0][j], cornerNormal[k][1][j], cornerNormal[k][2][j]);
                position += p * weights[j][k];
                normal += nrm * weights[j][k];
            }
            // Vertex colours take precedence over the sub-mesh's material colour.
            if (hasColor)
                tint[j] = ShapeBlendCorners(colors[j], weights[j]);
            else
                tint[j] = tri.slot < subMeshColors.size() ? subMeshColors[tri.slot] : kShapeWhite;
            // m_MeshScale applies to the position alone, so the distance along the normal is not
            // scaled by it.
            const Vector3f o = position * m_MeshScale + normal * m_MeshNormalOffset;
            for (int a = 0; a < 3; ++a)
            {
                offset[a][j] = (&o.x)[a];
                direction[a][j] = (&normal.x)[a];
            }
        }
        float4 p[3] = {float4::Load(offset[0]), float4::Load(offset[1]), float4::Load(offset[2])};
        float4 d[3] = {float4::Load(direction[0]), float4::Load(direction[1]), float4::Load(direction[2])};
        ApplyShape4(emitterMatrix, state.shapeScale, particles, block, p, d, randomDirectionAmount, writeAxis);
        // The start colour must already be stored, because the tint multiplies it in place; white
        // leaves it unchanged.
        uint32_t* const colorWords = particles.color.data() + block;
        for (int j = 0; j < 4; ++j)
        {
            ColorRGBA32 c;
            std::memcpy(static_cast<void*>(&c), &colorWords[j], sizeof c);
            c = ShapeMultiplyColor(c, tint[j]);
            std::memcpy(&colorWords[j], &c, sizeof c);
        }
    }
}
