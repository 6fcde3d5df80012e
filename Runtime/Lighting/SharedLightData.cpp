/*
 * Turns one light's raw settings into the values rendering reads, and answers questions about bake
 * mode, visibility, importance and shadow-map size. Settings are first forced into range, then the
 * derived colour, spot terms and shader record are computed from them and from the stored
 * matrices. Nothing recomputes by itself: after a setting or matrix changes, the derived fields
 * stay stale until the matching precalculation runs. The free functions at the end only read a
 * record, and work from its settings rather than its derived values.
 */
#include "Runtime/Lighting/SharedLightData.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"

#include <algorithm>
#include <cmath>

SharedLightData::SharedLightData() = default;

SharedLightData::~SharedLightData()
{
    if (commandBuffers != nullptr)
        TARVO_DELETE(commandBuffers, kMemRenderer);
}

// The copy starts with its own reference count of 1 instead of taking over the other's. Fields are
// copied by hand, so one added to the class but not here would silently keep its initializer's
// value in each copy.
SharedLightData::SharedLightData(const SharedLightData& other) : ThreadSharedObject(1)
{
    ownerInstanceID = other.ownerInstanceID;
    reportInstanceID = other.reportInstanceID;
    m_Color = other.m_Color;
    m_CullingMask = other.m_CullingMask;
    m_Type = other.m_Type;
    m_Intensity = other.m_Intensity;
    m_Range = other.m_Range;
    m_AreaSize = other.m_AreaSize;
    m_SpotAngle = other.m_SpotAngle;
    m_CookieSize = other.m_CookieSize;
    spotCotangent = other.spotCotangent;
    spotInverseCosine = other.spotInverseCosine;
    m_RenderMode = other.m_RenderMode;
    m_BakingOutput = other.m_BakingOutput;
    m_Lightmapping = other.m_Lightmapping;
    cookiePresent = other.cookiePresent;
    m_DrawHalo = other.m_DrawHalo;
    m_Cookie = other.m_Cookie;
    cookieInfo = other.cookieInfo;
    m_ColorTemperature = other.m_ColorTemperature;
    m_UseColorTemperature = other.m_UseColorTemperature;
    m_Shadows = other.m_Shadows;
    shaderRecord = other.shaderRecord;
    finalColor = other.finalColor;
    areaRange = other.areaRange;
    lightToWorld = other.lightToWorld;
    worldToLight = other.worldToLight;
    m_BounceIntensity = other.m_BounceIntensity;
    // Lists that exist but hold no buffer are not duplicated; the copy's pointer then stays null.
    if (other.commandBuffers != nullptr && other.commandBuffers->GetCommandBufferCount() > 0)
    {
        commandBuffers = TARVO_NEW(CommandBufferEventLists, kMemRenderer)(kLightCommandBufferEventCount);
        for (int e = 0; e < kLightCommandBufferEventCount; ++e)
            for (int i = 0; RenderingCommandBuffer* buffer = other.commandBuffers->GetCommandBuffer(e, i); ++i)
            {
                RenderingCommandBuffer* copy = TARVO_NEW(RenderingCommandBuffer, kMemRenderer)(*buffer);
                commandBuffers->AddCommandBuffer(e, copy, other.commandBuffers->GetPassMask(e, i));
                // Gives up the creation reference, only after the list has been handed the copy.
                copy->Release(copy->GetMemLabel());
            }
    }
}

void SharedLightData::ResetDefaults()
{
    m_Type = kLightPoint;
    m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_Intensity = 1.0f;
    m_Range = 10.0f;
    m_SpotAngle = 30.0f;
    m_CookieSize = 10.0f;
    m_Shadows = LightShadowSettings();
    m_DrawHalo = false;
    m_RenderMode = kLightRenderAuto;
    m_CullingMask = 0xFFFFFFFFu;
    m_Lightmapping = 4;
    m_AreaSize = Vector2f(1.0f, 1.0f);
    m_BounceIntensity = 1.0f;
    m_ColorTemperature = 6570.0f;
    m_UseColorTemperature = false;
    // Derived values matching the defaults above: the terms of a 30 degree spot, and the area
    // range of intensity 1 with a 1 x 1 area. They must change together with those defaults. The
    // shader record is not reset here, so it needs a Precalc.
    spotCotangent = 3.7320507f;
    spotInverseCosine = 1.0352762f;
    finalColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    areaRange = 7.0533681f;
    cookiePresent = false;
    cookieInfo = CookieTextureInfo();
}

namespace
{
// NaN compares false everywhere: it fails every "inside" test and takes the lower bound.
float AtLeast(float v, float low)
{
    return v >= low ? v : low;
}

float Clamped(float v, float low, float high)
{
    return v >= low ? (v <= high ? v : high) : low;
}
} // namespace

void SharedLightData::CheckConsistency()
{
    // Runs first because the area test below relies on it: a type of 9 becomes 3, an area light,
    // which is then forced to lightmapping 2.
    m_Type = std::clamp(m_Type, 0, 3);
    if (m_Lightmapping != 1 && m_Lightmapping != 2 && m_Lightmapping != 4)
        m_Lightmapping = 4;
    if (m_Type == kLightArea)
        m_Lightmapping = 2;
    // Must precede the near plane, whose lower bound is taken from the range.
    m_Range = AtLeast(m_Range, 0.0f);
    m_Intensity = AtLeast(m_Intensity, 0.0f);
    m_AreaSize.x = AtLeast(m_AreaSize.x, 0.0f);
    m_AreaSize.y = AtLeast(m_AreaSize.y, 0.0f);
    // The bounds keep the half angle between 0.5 and 89.5 degrees, so neither division in
    // SpotTermsOf meets a zero sine or cosine.
    m_SpotAngle = Clamped(std::min(m_SpotAngle, 179.0f), 1.0f, 179.0f);
    m_CookieSize = AtLeast(m_CookieSize, 0.0f);
    m_Shadows.m_Bias = Clamped(m_Shadows.m_Bias, 0.0f, 10.0f);
    m_Shadows.m_NormalBias = Clamped(m_Shadows.m_NormalBias, 0.0f, 3.0f);
    // The floor is 1% of the range, at most 0.1: range 2 gives 0.02, range 10 gives 0.1. The
    // argument order matters for NaN: std::min and std::max return their first argument when a
    // comparison fails, so a NaN near plane ends up as the floor.
    m_Shadows.m_NearPlane = std::max(std::min(0.01f * m_Range, 0.1f), std::min(m_Shadows.m_NearPlane, 10.0f));
    m_Shadows.m_Strength = Clamped(m_Shadows.m_Strength, 0.0f, 1.0f);
    m_BounceIntensity = AtLeast(m_BounceIntensity, 0.0f);
    // Values that later index tables or shift counts: anything unknown becomes the plain choice.
    if (m_RenderMode < 0 || m_RenderMode > 2)
        m_RenderMode = kLightRenderAuto;
    if (m_Shadows.m_Type < 0 || m_Shadows.m_Type > 2)
        m_Shadows.m_Type = 0;
    if (m_Shadows.m_Resolution < -1 || m_Shadows.m_Resolution > 3)
        m_Shadows.m_Resolution = -1;
    if (m_BakingOutput.occlusionMaskChannel < -1 || m_BakingOutput.occlusionMaskChannel > 3)
        m_BakingOutput.occlusionMaskChannel = -1;
}

void SharedLightData::Precalc(bool linearIntensity, int colorSpace)
{
    // Comes before the placement step, which copies areaRange into the record for area lights.
    PrecalcIntensityTerms(linearIntensity, colorSpace);
    SpotTermsOf(m_SpotAngle, spotCotangent, spotInverseCosine);
    PrecalcPlacement();
}

void SharedLightData::PrecalcIntensityTerms(bool linearIntensity, int colorSpace)
{
    const float intensity = m_Intensity;
    // The branches differ in where intensity enters. With channel 0.5 and intensity 2, this one
    // gives twice the linear value of 0.5, while the other converts 1.0. Colour temperature has an
    // effect only here.
    if (linearIntensity)
    {
        const ColorRGBAf tint =
            m_UseColorTemperature ? KelvinToColor(m_ColorTemperature) : ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        finalColor = ColorRGBAf(tint.r * ShaderGammaToLinear(m_Color.r) * intensity,
                                tint.g * ShaderGammaToLinear(m_Color.g) * intensity,
                                tint.b * ShaderGammaToLinear(m_Color.b) * intensity, tint.a * m_Color.a * intensity);
    }
    else
        finalColor = ColorRGBAf(ShaderGammaToLinear(intensity * m_Color.r), ShaderGammaToLinear(intensity * m_Color.g),
                                ShaderGammaToLinear(intensity * m_Color.b), intensity * m_Color.a);
    // finalColor stays linear in both cases; only the record's copy is encoded for gamma space,
    // and alpha is never converted.
    const bool gamma = colorSpace == 0;
    shaderRecord.color = Vector4f(gamma ? ShaderLinearToGamma(finalColor.r) : finalColor.r,
                                  gamma ? ShaderLinearToGamma(finalColor.g) : finalColor.g,
                                  gamma ? ShaderLinearToGamma(finalColor.b) : finalColor.b, finalColor.a);

    // The distance at which intensity / (1 + d * d) falls to 0.005, with d in halves of the longer
    // side. Intensity 1 and a 1 x 1 area give sqrt(199) * 0.5, about 7.05.
    areaRange = std::sqrt(intensity / 0.005f - 1.0f) * std::max(m_AreaSize.x, m_AreaSize.y) * 0.5f;
    // Below intensity 0.005 the formula has no value; area lights are bake-only, so none is drawn.
    if (!(areaRange >= 0.0f))
        areaRange = 0.0f;
}

void SharedLightData::SpotTermsOf(float spotAngle, float& cotangent, float& inverseCosine)
{
    // Half the full cone angle, in radians: 30 degrees gives 15 degrees, a cotangent of about
    // 3.732 and an inverse cosine of about 1.035.
    const float half = (spotAngle * 0.5f / 360.0f) * 2.0f * 3.1415927f;
    cotangent = std::cos(half) / std::sin(half);
    inverseCosine = 1.0f / std::cos(half);
}

void SharedLightData::PrecalcPlacement()
{
    LightShaderRecord& r = shaderRecord;
    r.type = m_Type;
    const Vector3f position = lightToWorld.GetPosition();
    const Vector3f forward = lightToWorld.GetAxisZ();
    // Range 10 gives 25 / 100 = 0.25; range 0 gives 0 instead of a division by zero.
    const float attenuation = AttenuationOf(m_Range);
    switch (m_Type)
    {
    case kLightSpot:
        r.position = Vector4f(position.x, position.y, position.z, 1.0f);
        r.direction = Vector4f(forward.x, forward.y, forward.z, 0.0f);
        r.attenuation = attenuation;
        // The full angle in degrees, not the cotangent; the other drawn types store -1 here.
        r.spotTerm = m_SpotAngle;
        break;
    case kLightDirectional:
        // A directional light puts its forward axis in the position slot, and w = 0 tells it from
        // a real position with w = 1.
        r.position = Vector4f(forward.x, forward.y, forward.z, 0.0f);
        r.direction = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
        r.attenuation = 0.0f;
        r.spotTerm = -1.0f;
        break;
    case kLightPoint:
        r.position = Vector4f(position.x, position.y, position.z, 1.0f);
        r.direction = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
        r.attenuation = attenuation;
        r.spotTerm = -1.0f;
        break;
    case kLightArea:
        // Position, direction, attenuation and spot term keep their earlier values; only type and
        // range are updated.
        break;
    default:
        ErrorStringObject("Unsupported light type", ReportInstanceID());
        break;
    }
    r.range = m_Type == kLightArea ? areaRange : m_Range;
}

// Only stores the matrices; the record's position and direction follow at the next
// PrecalcPlacement.
void SharedLightData::UpdateMatrices(const Matrix4x4f& toWorld, const Matrix4x4f& toLight)
{
    lightToWorld = toWorld;
    worldToLight = toLight;
}

int32_t GetLightmappingMask(const SharedLightData& light)
{
    if (light.m_Type == kLightArea)
        return 0x20002;
    return light.m_BakingOutput.lightmappingMask != 0 ? light.m_BakingOutput.lightmappingMask : 0x10001;
}

int32_t GetLightBakeUsage(const SharedLightData& light)
{
    if (light.m_Type == kLightArea)
        return kLightBakeBakedOnly;
    const int32_t mask = GetLightmappingMask(light);
    // The lowest set bit of the three decides: a mask of 6 is baked only, not mixed. A mask with
    // none of them, such as 8, falls through to realtime.
    if (mask & 1)
        return kLightBakeRealtime;
    if (mask & 2)
        return kLightBakeBakedOnly;
    if (mask & 4)
        return kLightBakeMixed;
    return kLightBakeRealtime;
}

bool IsLightRenderable(const SharedLightData& light, uint32_t layerMask)
{
    // The intensity test is negated so that NaN also counts as not renderable.
    if (GetLightBakeUsage(light) == kLightBakeBakedOnly || (light.m_CullingMask & layerMask) == 0 ||
        !(light.m_Intensity >= 0.001f))
        return false;
    if (light.m_Type == kLightPoint)
        return light.m_Range >= 1e-8f;
    if (light.m_Type == kLightSpot)
        return light.m_Range >= 0.001f && light.m_SpotAngle >= 0.001f;
    return true;
}

float GetLightImportance(const SharedLightData& light)
{
    // Uses the colour as set, so neither colour temperature nor colour space affects the ranking.
    const ColorRGBAf& c = light.m_Color;
    return light.m_Intensity * (0.3f * c.r + 0.59f * c.g + 0.11f * c.b);
}

int32_t GetCustomShadowMapSize(int32_t customResolution, int32_t limit)
{
    if (customResolution <= 0 || limit <= 0)
        return 0;
    const int64_t clamped = std::min<int64_t>(customResolution, limit);
    // With size 3000 and limit 3000, the first loop reaches 4096 and the second halves it to 2048.
    // Near the top of the int32_t range the rounding up can reach 2^31, hence the 64 bits; the
    // result is at most the limit, so the final cast fits.
    int64_t size = 1;
    while (size < clamped)
        size <<= 1;
    while (size > limit)
        size >>= 1;
    return static_cast<int32_t>(size);
}

int FindMostImportantLight(const SharedLightData* const* lights, int count)
{
    int best = -1;
    // Below zero, so a black light of importance 0 can still be chosen. A NaN importance never
    // wins the comparison.
    float bestImportance = -1.0f;
    for (int i = 0; i < count; ++i)
    {
        if (lights[i]->m_RenderMode == kLightRenderNotImportant)
            continue;
        float importance = GetLightImportance(*lights[i]);
        if (lights[i]->m_Shadows.m_Type != 0)
            importance *= 16.0f;
        if (importance > bestImportance)
        {
            best = i;
            bestImportance = importance;
        }
    }
    return best;
}

std::string LightWarningSubject(const SharedLightData& light)
{
    const int32_t id = light.ReportInstanceID();
    // With no identifier or no object found, the name is left empty and the text reads "Light ''".
    const Object* object = id != 0 ? InstanceIDToObjectNoLoad(id) : nullptr;
    const char* name = object != nullptr ? object->GetName() : "";
    return (light.reportInstanceID != 0 ? std::string("A particle light of '") : std::string("Light '")) + name + "'";
}
