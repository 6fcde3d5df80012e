#include "Runtime/ParticleSystem/Modules/LightsModule.h"

#include "Runtime/Cameras/Lights/LightCulling.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/ParticleSystem/ParticleArrays.h"
#include "Runtime/ParticleSystem/ParticleKernelData.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticlePlaybackState.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr uint32_t kRangeRandomOffset = static_cast<uint32_t>(-1432315862);
constexpr uint32_t kIntensityRandomOffset = 1532700938u;
constexpr float kMinimumLightValue = 0.000001f;
constexpr size_t kNodePrefetchDistance = 8;

// The ratio as a share of particles: [0, 1], NaN as 0.
float ShareOf(float ratio)
{
    return ratio > 0.0f ? (ratio < 1.0f ? ratio : 1.0f) : 0.0f;
}

float SingleRandom(uint32_t seed, uint32_t offset)
{
    const uint32_t seeds[4] = {seed, seed, seed, seed};
    float r[4];
    ParticleRandomFloats(seeds, offset, r);
    return r[0];
}

// Only the two random modes read the particle's draw.
bool ReadsRandom(const MinMaxCurve& curve)
{
    const MinMaxCurveMode mode = curve.GetMode();
    return mode == MinMaxCurveMode::RandomBetweenCurves || mode == MinMaxCurveMode::RandomBetweenConstants;
}

// Constants ignore the time.
bool ReadsTime(const MinMaxCurve& curve)
{
    const MinMaxCurveMode mode = curve.GetMode();
    return mode != MinMaxCurveMode::Constant && mode != MinMaxCurveMode::RandomBetweenConstants;
}

float CurveRandom(const MinMaxCurve& curve, uint32_t seed, uint32_t offset)
{
    return ReadsRandom(curve) ? SingleRandom(seed, offset) : 0.0f;
}

// The size measure a light's range scales with: the size, or a mesh's volume's or a quad's area's.
float SizeMeasure(const float sizes[3], bool usesSize3D, bool meshParticles)
{
    return !usesSize3D     ? sizes[0]
           : meshParticles ? std::cbrt(sizes[0] * sizes[1] * sizes[2])
                           : std::sqrt(sizes[0] * sizes[1]);
}

// A spot (or area) light's rigid placement at the particle: along its velocity, +x at rest.
[[gnu::noinline]] void PlaceAlongVelocity(SharedLightData& node, const Matrix4x4f& m, const ParticleArrays& p, size_t i,
                                          const Vector3f& position)
{
    Vector3f v(p.velocity[0][i] + p.animatedVelocity[0][i], p.velocity[1][i] + p.animatedVelocity[1][i],
               p.velocity[2][i] + p.animatedVelocity[2][i]);
    const float speed = Magnitude(v);
    const Vector3f direction = m.MultiplyVector3(speed > 0.00001f ? v / speed : Vector3f(1.0f, 0.0f, 0.0f));
    Quaternionf rotation;
    if (!LookRotationToQuaternion(direction, Vector3f(0.0f, 1.0f, 0.0f), &rotation) &&
        !LookRotationToQuaternion(direction, Vector3f(1.0f, 0.0f, 0.0f), &rotation))
        rotation = Quaternionf::identity();
    node.lightToWorld.SetTR(position, rotation);
    node.worldToLight.SetInverseTR(position, rotation);
}

// The template settings a node takes when the template record changed (a reused node may come
// from an older template). The area range is not among them: the colour terms derive it.
void CopyTemplateSettings(const SharedLightData& from, SharedLightData& to)
{
    to.m_Type = from.m_Type;
    to.m_CullingMask = from.m_CullingMask;
    to.m_SpotAngle = from.m_SpotAngle;
    to.m_Shadows = from.m_Shadows;
    to.m_Cookie = from.m_Cookie;
    to.cookiePresent = from.cookiePresent;
    to.cookieInfo = from.cookieInfo;
    to.m_DrawHalo = from.m_DrawHalo;
    to.m_ColorTemperature = from.m_ColorTemperature;
    to.m_UseColorTemperature = from.m_UseColorTemperature;
    to.m_RenderMode = from.m_RenderMode;
    to.m_Lightmapping = from.m_Lightmapping;
    to.m_BakingOutput = from.m_BakingOutput;
    to.m_AreaSize = from.m_AreaSize;
}

// The colour and intensity terms of the last particle colour and intensity draw: lit particles
// mostly share both, and within a step the terms depend on nothing else. Keyed bit for bit, so
// a kept value is exactly what a fresh derivation gives.
struct LightColorMemo
{
    // How the terms derive: the template, whether the particle's colour and alpha count, the
    // colour settings.
    LightColorMemo(const SharedLightData& template_, bool color, bool intensity, bool linear, int space)
        : base(template_), useColor(color), useIntensity(intensity), linearIntensity(linear), colorSpace(space)
    {
    }
    const SharedLightData& base;
    bool useColor, useIntensity, linearIntensity;
    int colorSpace;
    bool valid = false;
    uint32_t colorKey = 0, drawKey = 0;
    ColorRGBAf color, finalColor;
    float intensity = 0.0f, areaRange = 0.0f;
    Vector4f recordColor;

    bool Reuse(SharedLightData& light, uint32_t packedColor, float draw) const
    {
        uint32_t drawBits;
        std::memcpy(&drawBits, &draw, sizeof(drawBits));
        if (!valid || packedColor != colorKey || drawBits != drawKey)
            return false;
        light.m_Color = color;
        light.m_Intensity = intensity;
        light.finalColor = finalColor;
        light.shaderRecord.color = recordColor;
        light.areaRange = areaRange;
        return true;
    }
    void Keep(const SharedLightData& light, uint32_t packedColor, float draw)
    {
        valid = true;
        colorKey = packedColor;
        std::memcpy(&drawKey, &draw, sizeof(drawKey));
        color = light.m_Color;
        intensity = light.m_Intensity;
        finalColor = light.finalColor;
        recordColor = light.shaderRecord.color;
        areaRange = light.areaRange;
    }
    // The terms of a particle colour and intensity draw, kept or derived as the node's Precalc
    // would.
    [[gnu::noinline]] void Take(SharedLightData& node, uint32_t packedColor, float draw)
    {
        if (Reuse(node, packedColor, draw))
            return;
        const float r = static_cast<float>(packedColor & 0xFF), g = static_cast<float>((packedColor >> 8) & 0xFF);
        const float b = static_cast<float>((packedColor >> 16) & 0xFF), a = static_cast<float>(packedColor >> 24);
        node.m_Color = useColor ? ColorRGBAf(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f) : base.m_Color;
        node.m_Intensity = draw * base.m_Intensity * (useIntensity ? a / 255.0f : 1.0f);
        node.PrecalcIntensityTerms(linearIntensity, colorSpace);
        Keep(node, packedColor, draw);
    }
};
} // namespace

LightsModule::LightsModule()
    : ParticleSystemModule(false), ratio(0.0f), randomDistribution(true), color(true), range(true), intensity(true),
      maxLights(20)
{
    rangeCurve.Reset(MinMaxCurveMode::Constant, 1.0f);
    intensityCurve.Reset(MinMaxCurveMode::Constant, 1.0f);
}

LightsModule::LightsModule(const LightsModule& other) : ParticleSystemModule(other.enabled)
{
    *this = other;
}

LightsModule& LightsModule::operator=(const LightsModule& other)
{
    if (this == &other)
        return *this;
    enabled = other.enabled;
    ratio = other.ratio;
    light = other.light;
    randomDistribution = other.randomDistribution;
    color = other.color;
    range = other.range;
    intensity = other.intensity;
    rangeCurve = other.rangeCurve;
    intensityCurve = other.intensityCurve;
    maxLights = other.maxLights;
    m_DistributionRandom = other.m_DistributionRandom;
    m_DistributionAccumulator = other.m_DistributionAccumulator;
    return *this;
}

LightsModule::~LightsModule()
{
    Release();
}

void LightsModule::Validate()
{
    ratio = ShareOf(ratio);
    for (MinMaxCurve* curve : {&rangeCurve, &intensityCurve})
    {
        if (!(curve->scalar > 0.0f))
            curve->scalar = 0.0f;
        curve->Rebuild();
    }
    maxLights = maxLights > 0 ? maxLights : 0;
}

void LightsModule::SeedDistribution(uint32_t seed)
{
    m_DistributionRandom.Seed(seed);
    m_DistributionAccumulator = 0.0f;
}

void LightsModule::ChooseLightParticles(ParticleArrays& p, size_t first, size_t count)
{
    const size_t end = p.Count();
    if (!p.hasLightBits || p.lightBits.size() < end)
        return;
    // A binding stores the ratio unchecked: out of range, it would leave the accumulator NaN,
    // infinite or far below 0, so no light (or every one) until the next reseed.
    const float share = ShareOf(ratio);
    for (size_t i = first, handled = 0; i < end; ++i, ++handled)
    {
        bool lit = false;
        if (randomDistribution)
            lit = share != 0.0f && m_DistributionRandom.NextFloat() <= share;
        else if (handled < count)
        {
            m_DistributionAccumulator += share;
            lit = m_DistributionAccumulator >= 1.0f;
            if (lit)
                m_DistributionAccumulator -= 1.0f;
        }
        p.lightBits.set(i, lit);
    }
}

void LightsModule::ResolveTemplateLight(int32_t ownerInstanceID)
{
    // The earlier record is let go only after the new one is held: the same address then means
    // the same unchanged record.
    m_SystemInstanceID = ownerInstanceID;
    SharedLightData* const previous = m_TemplateLightData;
    m_TemplateLightData = nullptr;
    ResolveTemplateRecord(ownerInstanceID);
    if (m_TemplateLightData != previous)
        ++m_TemplateStamp;
    if (previous != nullptr)
        previous->Release();
}

void LightsModule::ResolveTemplateRecord(int32_t ownerInstanceID)
{
    // Read here: the step that derives the nodes' shader values runs on a worker.
    const bool linearIntensity = GetLightsUseLinearIntensity();
    const int colorSpace = GetActiveColorSpace();
    // The nodes' colour terms derive from both.
    if (linearIntensity != m_LinearIntensity || colorSpace != m_ColorSpace)
        ++m_TemplateStamp;
    m_LinearIntensity = linearIntensity;
    m_ColorSpace = colorSpace;
    Light* source = light.Dereference();
    if (source == nullptr)
    {
        // Stored data naming any other object: no template rather than a wrong cast.
        const Object* object = m_WarnedBadTemplate ? nullptr : InstanceIDToObjectNoLoad(light.GetInstanceID());
        if (object != nullptr)
        {
            m_WarnedBadTemplate = true;
            const Component* component =
                object->IsDerivedFrom<Component>() ? static_cast<const Component*>(object) : nullptr;
            const GameObject* holder = component != nullptr ? component->GetGameObjectPtr() : nullptr;
            WarningFormatObject(ownerInstanceID, "Particle light template '%s' is not a Light and is ignored",
                                holder != nullptr ? holder->GetName() : object->GetName());
        }
        return;
    }
    m_TemplateLightData = source->AcquireLightData();
    if (source->GetInstanceID() != m_TemplateLightID)
    {
        DeactivateLights();
        m_TemplateLightID = source->GetInstanceID();
    }
}

void LightsModule::Release()
{
    if (m_TemplateLightData != nullptr)
        m_TemplateLightData->Release();
    m_TemplateLightData = nullptr;
    m_ActiveLights.clear_dealloc();
    m_CullingEntries.clear_dealloc();
    for (ParticleLightNode* node : m_PooledLights)
        node->Release();
    m_PooledLights.clear_dealloc();
    m_NodeStates.clear_dealloc();
}

ParticleLightNode* LightsModule::TakeFreeNode(size_t& walk)
{
    const size_t pooled = m_PooledLights.size();
    for (; walk < pooled; ++walk)
    {
        // The lines a step writes of the node a few steps on are fetched while this one is written.
        if (walk + kNodePrefetchDistance < pooled)
        {
            const ParticleLightNode* ahead = m_PooledLights[walk + kNodePrefetchDistance];
            __builtin_prefetch(&ahead->m_Range, 1);
            __builtin_prefetch(&ahead->shaderRecord.position, 1);
            __builtin_prefetch(&ahead->shaderRecord.range, 1);
            __builtin_prefetch(&ahead->lightToWorld.m_Data[12], 1);
            __builtin_prefetch(&ahead->worldToLight.m_Data[12], 1);
        }
        ParticleLightNode* node = m_PooledLights[walk];
        if (node->GetRefCount() == 1)
        {
            ++walk;
            return node;
        }
    }
    ParticleLightNode* node = TARVO_NEW(ParticleLightNode, kMemRenderer)(*m_TemplateLightData);
    // Its own identifier, which no object holds: what the renderer keys per light (a cached shadow
    // map) would otherwise be the template's, shared by every particle light of it.
    node->ownerInstanceID = AllocateNextLowestInstanceID();
    // Warnings about it (a value not finite) name the system, once, not each nameless node.
    node->reportInstanceID = m_SystemInstanceID;
    m_PooledLights.push_back(node);
    m_NodeStates.emplace_back();
    walk = m_PooledLights.size();
    return node;
}

void LightsModule::Update(const ParticleModuleSet& modules, const ParticleSystemSettings& settings,
                          const ParticlePlaybackState& state, const ParticleArrays& p, bool meshParticles)
{
    DeactivateLights();
    if (m_TemplateLightData == nullptr || !p.hasLightBits)
        return;
    const SharedLightData& base = *m_TemplateLightData;
    // A node keyed by an unchanged colour and draw holds terms of the switches it was derived under.
    if (color != m_StampColor || intensity != m_StampIntensity)
    {
        ++m_TemplateStamp;
        m_StampColor = color;
        m_StampIntensity = intensity;
    }
    const Matrix4x4f& m = settings.moveWithTransform == 1 ? Matrix4x4f::identity : state.localToWorld;
    const Vector3f& scale = state.particleScale;
    const float s = std::max(std::cbrt(std::fabs(scale.x * scale.y * scale.z)), 0.00001f);
    LightValueSettings values;
    values.usesSize3D = p.has3DSize;
    values.meshParticles = meshParticles;
    values.colorModules = (color || intensity) && (modules.colorModule.enabled || modules.colorBySpeedModule.enabled);
    values.moduleReadsParticle =
        values.colorModules || (range && (modules.sizeModule.enabled || modules.sizeBySpeedModule.enabled));
    values.readsSeed = values.moduleReadsParticle || ReadsRandom(rangeCurve) || ReadsRandom(intensityCurve);
    values.readsAge = values.moduleReadsParticle || ReadsTime(rangeCurve) || ReadsTime(intensityCurve);
    // Without modules reading the particle and with constant curves, a light's values are its
    // colour and size alone: the curves are read once.
    const bool plainValues = !values.readsSeed && !values.readsAge;
    const float plainRangeFactor = rangeCurve.Evaluate(0.0f), plainIntensityFactor = intensityCurve.Evaluate(0.0f);
    const float baseRange = base.GetEffectiveRange();
    const bool point = base.m_Type == kLightPoint;
    // Every node shares the template's spot angle and colour-temperature tint.
    float spotCotangent = 0.0f, spotInverseCosine = 0.0f;
    SharedLightData::SpotTermsOf(base.m_SpotAngle, spotCotangent, spotInverseCosine);
    LightColorMemo colorMemo(base, color, intensity, m_LinearIntensity, m_ColorSpace);
    size_t walk = 0;
    const size_t count = std::min(p.Count(), p.lightBits.size());
    for (size_t i = p.lightBits.FindNextSet(0, count); i < count; i = p.lightBits.FindNextSet(i + 1, count))
    {
        ParticleLightNode& node = *TakeFreeNode(walk);
        NodeState& nodeState = m_NodeStates[walk - 1];
        m_ActiveLights.push_back(&node);
        // A node of the current stamp was last placed under this template and these colour
        // settings: it has the template's settings, the colour terms of its keys and, for a point
        // light, pure translations and the point record's fixed terms.
        const bool current = nodeState.stamp == m_TemplateStamp;
        if (!current)
        {
            CopyTemplateSettings(base, node);
            node.spotCotangent = spotCotangent;
            node.spotInverseCosine = spotInverseCosine;
            nodeState.stamp = m_TemplateStamp;
        }

        const Vector3f position = m.MultiplyPoint3(Vector3f(p.position[0][i], p.position[1][i], p.position[2][i]));
        // Rigid placements: their inverses are written directly, not inverted.
        if (point && current)
        {
            node.lightToWorld.SetPosition(position);
            node.worldToLight.SetPosition(-position);
        }
        else if (point)
        {
            node.lightToWorld.SetTranslate(position);
            node.worldToLight.SetTranslate(-position);
        }
        else
            PlaceAlongVelocity(node, m, p, i, position);

        LightValues v;
        if (plainValues)
        {
            v.rangeFactor = plainRangeFactor;
            v.intensityFactor = plainIntensityFactor;
            v.color = p.color[i];
            if (range)
            {
                const float sizes[3] = {p.size[0][i], values.usesSize3D ? p.size[1][i] : 0.0f,
                                        values.usesSize3D ? p.size[2][i] : 0.0f};
                v.sizeMeasure = SizeMeasure(sizes, values.usesSize3D, meshParticles);
            }
        }
        else
            v = ParticleValues(modules, values, p, i, position);
        node.m_Range = s * v.rangeFactor * (range ? baseRange * v.sizeMeasure : baseRange);
        // Only here, while no render user holds the node: culling then only reads it. The same
        // values as the node's own Precalc, with what the template fixes derived once.
        uint32_t drawKey;
        std::memcpy(&drawKey, &v.intensityFactor, sizeof(drawKey));
        // A node that holds exactly these terms is not written: its colour lines stay clean.
        if (!current || nodeState.colorKey != v.color || nodeState.drawKey != drawKey)
            colorMemo.Take(node, v.color, v.intensityFactor);
        nodeState.colorKey = v.color;
        nodeState.drawKey = drawKey;
        if (point && current)
            node.PrecalcPointPosition(position);
        else
            node.PrecalcPlacement();
        m_CullingEntries.push_back(
            CullingEntry{LightCullingSphere(node),
                         node.GetEffectiveRange() >= kMinimumLightValue && node.m_Intensity >= kMinimumLightValue});
    }
}

LightsModule::LightValues LightsModule::ParticleValues(const ParticleModuleSet& modules,
                                                       const LightValueSettings& values, const ParticleArrays& p,
                                                       size_t i, const Vector3f& position) const
{
    // The arrays are read only where a value needs them: most settings need few of them.
    SingleParticle single;
    single.position = position;
    const uint32_t packed = p.color[i];
    single.color = ColorRGBA32(packed & 0xFF, (packed >> 8) & 0xFF, (packed >> 16) & 0xFF, packed >> 24);
    if (values.readsSeed)
        single.randomSeed = p.randomSeed[i];
    // Age as a fraction: start 1, remaining 1 - age.
    single.startLifetime = 1.0f;
    if (values.readsAge)
        single.remainingLifetime = 1.0f - std::min(std::max(p.agePercent[i] * 0.01f, 0.0f), 1.0f);
    if (values.moduleReadsParticle)
    {
        single.velocity = Vector3f(p.velocity[0][i], p.velocity[1][i], p.velocity[2][i]);
        single.animatedVelocity =
            Vector3f(p.animatedVelocity[0][i], p.animatedVelocity[1][i], p.animatedVelocity[2][i]);
    }
    const float t = 1.0f - single.remainingLifetime;

    LightValues v;
    v.rangeFactor = rangeCurve.Evaluate(t, CurveRandom(rangeCurve, single.randomSeed, kRangeRandomOffset));
    v.intensityFactor =
        intensityCurve.Evaluate(t, CurveRandom(intensityCurve, single.randomSeed, kIntensityRandomOffset));
    ColorRGBA32 c = single.color;
    if (values.colorModules)
    {
        if (modules.colorModule.enabled)
            modules.colorModule.UpdateSingle(single, c);
        if (modules.colorBySpeedModule.enabled)
            modules.colorBySpeedModule.UpdateSingle(single, c);
    }
    v.color = static_cast<uint32_t>(c.r) | static_cast<uint32_t>(c.g) << 8 | static_cast<uint32_t>(c.b) << 16 |
              static_cast<uint32_t>(c.a) << 24;
    if (range)
    {
        float sizes[3] = {p.size[0][i], values.usesSize3D ? p.size[1][i] : 0.0f,
                          values.usesSize3D ? p.size[2][i] : 0.0f};
        if (modules.sizeModule.enabled)
            modules.sizeModule.UpdateSingle(single, values.usesSize3D, sizes);
        if (modules.sizeBySpeedModule.enabled)
            modules.sizeBySpeedModule.UpdateSingle(single, values.usesSize3D, sizes);
        v.sizeMeasure = SizeMeasure(sizes, values.usesSize3D, values.meshParticles);
    }
    return v;
}

void LightsModule::AddVisibleLights(const LightCullingSetup& setup, ActiveLights& out, int& count, int32_t type) const
{
    const SharedLightData* base = m_TemplateLightData;
    if (base == nullptr || base->m_Type != type || GetLightBakeUsage(*base) == kLightBakeBakedOnly ||
        (base->m_CullingMask & setup.cullingMask) == 0)
        return;
    int submitted = 0;
    for (size_t i = 0; i < m_ActiveLights.size() && submitted < maxLights; ++i)
    {
        const CullingEntry& entry = m_CullingEntries[i];
        if (!entry.lights || !AppendContributedLight(setup, *m_ActiveLights[i], entry.sphere, out))
            continue;
        ++count;
        ++submitted;
    }
}
