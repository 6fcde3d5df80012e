/*
 * Splits the lights that reach an object into a main light, per-pixel lights, per-vertex lights
 * and spherical harmonics, and writes them to the device's built-in shader parameters, keywords
 * and light texture. CollectObjectLights fills an ObjectLightBlock; SetupBasePassLights then
 * uploads its main and vertex lights, SetupAdditiveLight uploads one light at a time, and
 * SetupVertexLitLights serves the vertex-lit mode. The setup functions share slot tables that are
 * looked up by name once. Blocks hold pointers into the ActiveLights they were collected from, so
 * those must outlive the block and stay unchanged.
 */
#include "Runtime/Cameras/Lights/ForwardLights.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/ShaderData/BuiltinShaderParams.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The five light-kind keywords are contiguous, because loops from kKeywordSpot to
// kKeywordPointCookie switch them off as a range.
enum : int
{
    kKeywordSpot = 0,
    kKeywordDirectional = 1,
    kKeywordDirectionalCookie = 2,
    kKeywordPoint = 3,
    kKeywordPointCookie = 4,
    kKeywordVertexLightOn = 20,
};

// Slots of the first array element; light i is written at slot + i, so the array elements have to
// occupy consecutive slots.
struct VertexLitSlots
{
    int color = -1, position = -1, spotDirection = -1, attenuation = -1, params = -1;
    VertexLitSlots()
    {
        IsVectorParamName("tarvo_LightColor0", &color);
        IsVectorParamName("tarvo_LightPosition0", &position);
        IsVectorParamName("tarvo_SpotDirection0", &spotDirection);
        IsVectorParamName("tarvo_LightAtten0", &attenuation);
        IsVectorParamName("tarvo_VertexLightParams", &params);
    }
};

struct LightSlots
{
    int lightColor0 = -1, worldSpaceLightPos0 = -1, forwardLightColor0 = -1, posX = -1, posY = -1, posZ = -1,
        atten = -1, worldToLight = -1;
    int32_t lightTexture0 = PropertyIDFromName("_LightTexture0");
    LightSlots()
    {
        IsVectorParamName("tarvo_LightColor0", &lightColor0);
        IsVectorParamName("_WorldSpaceLightPos0", &worldSpaceLightPos0);
        IsVectorParamName("_LightColor0", &forwardLightColor0);
        IsVectorParamName("tarvo_4LightPosX0", &posX);
        IsVectorParamName("tarvo_4LightPosY0", &posY);
        IsVectorParamName("tarvo_4LightPosZ0", &posZ);
        IsVectorParamName("tarvo_4LightAtten0", &atten);
        IsMatrixParamName("tarvo_WorldToLight", &worldToLight);
    }
};

// The table is built on the first call rather than at program start, and is reused after that.
const LightSlots& LightParamSlots()
{
    static const LightSlots slots;
    return slots;
}

// A slot outside the built-in vector range is ignored, so a parameter still at -1 is not written.
void WriteLightVector(GfxDevice& device, int slot, const Vector4f& v)
{
    if (slot < 0 || slot >= kBuiltinVectorParamCount)
        return;
    float* out = device.GetBuiltinParamValues().vectors[slot];
    out[0] = v.x, out[1] = v.y, out[2] = v.z, out[3] = v.w;
}

Vector4f ScaledLightVector(const Vector4f& v, float s)
{
    return Vector4f(v.x * s, v.y * s, v.z * s, v.w * s);
}

int32_t (*g_SpotCookieSource)() = nullptr;

// A zero texture ID clears the reference instead of storing an empty record.
void SetLightTexture(ShaderPropertySheet& properties, const CookieTextureInfo& info)
{
    const int32_t id = LightParamSlots().lightTexture0;
    if (info.textureID == 0)
    {
        properties.SetTextureReference(id, nullptr);
        return;
    }
    TextureReferenceRecord record;
    record.textureID = info.textureID;
    record.dimension = info.dimension;
    record.extra = 0;
    record.texelSize[0] = info.texelSizeX;
    record.texelSize[1] = info.texelSizeY;
    record.texelSize[2] = info.width;
    record.texelSize[3] = info.height;
    record.decodeValues[0] = info.decode.x;
    record.decodeValues[1] = info.decode.y;
    record.decodeValues[2] = info.decode.z;
    record.decodeValues[3] = info.decode.w;
    properties.SetTextureReference(id, &record);
}

// When the light has no matrix, as for a directional light without a cookie, the device keeps the
// one written before.
void WriteLightMatrix(GfxDevice& device, const SharedLightData& light)
{
    Matrix4x4f m;
    const int slot = LightParamSlots().worldToLight;
    if (slot >= 0 && slot < kBuiltinMatrixParamCount && CalculateWorldToLightMatrix(light, m))
        std::memcpy(device.GetBuiltinParamValues().matrices[slot], m.GetPtr(), sizeof(float) * 16);
}

// w = 0 marks a direction; SetupAdditiveLight writes w = 1 for a position.
Vector4f DirectionTowardsLight(const SharedLightData& light)
{
    const Vector3f f = light.GetForward();
    return Vector4f(-f.x, -f.y, -f.z, 0.0f);
}
} // namespace

void SetSpotCookieSource(int32_t (*source)())
{
    g_SpotCookieSource = source;
    NoteSeamInstalled("SetSpotCookieSource", source != nullptr);
}

int32_t (*GetSpotCookieSource())()
{
    return g_SpotCookieSource;
}

// Provides the textures for lights without a cookie. The spot one comes from the installed source,
// and an ID of 0 or no source means none; the point one is the attenuation texture.
void GetForwardLightTextures(LightTextures& out)
{
    const int32_t spot = g_SpotCookieSource != nullptr ? g_SpotCookieSource() : 0;
    FillCookieTextureInfo(out.spot, spot != 0 ? PPtr<Texture>(spot).Dereference() : nullptr);
    FillCookieTextureInfo(out.point, GetAttenuationTexture());
}

// The factor scales all four colour components. The texture is the light's own cookie if it has
// one, else the default for its type.
void SetLightColorAndTexture(GfxDevice& device, const ActiveLight& light, ShaderPropertySheet& properties,
                             const LightTextures& textures, float factor)
{
    WriteLightVector(device, LightParamSlots().forwardLightColor0,
                     ScaledLightVector(light.light->shaderRecord.color, factor));
    // The flag alone is not enough: a cookie without a texture ID falls back to the default
    // texture.
    const bool cookie = light.cookiePresent && light.cookie.textureID != 0;
    switch (light.type)
    {
    case kLightSpot:
        SetLightTexture(properties, cookie ? light.cookie : textures.spot);
        break;
    case kLightDirectional:
        // A directional light has no default texture, so without a cookie the reference stays as
        // it was.
        if (cookie)
            SetLightTexture(properties, light.cookie);
        break;
    case kLightPoint:
        SetLightTexture(properties, cookie ? light.cookie : textures.point);
        break;
    default:
        break;
    }
}

// The falloff is 1 / (25x + 1), faded linearly to zero from x = 0.64 to x = 1 so that it does not
// stop abruptly. At x = 0.82 the curve gives 1 / 21.5, about 0.047, and the fade halves it to
// about 0.023.
float LightAttenuation(float x)
{
    if (x > 1.0f)
        return 0.0f;
    const float a = 1.0f / (25.0f * x + 1.0f);
    if (x >= 0.64000005f)
        return a * (1.0f - (x - 0.64000005f) / 0.35999995f);
    return a;
}

// Approximates a light as a single directional one seen from the object's centre, dimmed by
// distance for lights that have a position.
void AddLightToSH(const Vector3f& center, const Vector3f& extent, const ActiveLight& light, SphericalHarmonicsL2& sh,
                  float weight)
{
    const SharedLightData& d = *light.light;
    Vector3f direction;
    ColorRGBAf color = d.finalColor;
    if (d.m_Type == kLightDirectional)
        direction = -d.GetForward();
    else
    {
        const Vector3f toLight = d.GetPosition() - center;
        const float length2 = Dot(toLight, toLight);
        // A light at the centre has no usable direction; the zero vector avoids dividing by zero.
        direction = length2 > 1e-5f ? toLight / std::sqrt(length2) : Vector3f(0.0f, 0.0f, 0.0f);
        const float range = d.GetEffectiveRange();
        const float r2 = range * range;
        const float e2 = Dot(extent, extent);
        // The distance is never taken as less than the object's extent, so a light inside a large
        // object does not count at full strength for all of it.
        const float s2 = std::max(length2, e2);
        float attenuation = r2 > 0.0f ? 1.0f / (25.0f / r2 * s2 + 1.0f) : 0.0f;
        // A light whose range is smaller than the object reaches only part of it and is dimmed
        // further. With range 1, extent length 2 and the light at the centre, 1 / 101 is
        // multiplied by 1 / 4, about 0.0025.
        if (r2 < e2)
            attenuation *= r2 / e2;
        color = ColorRGBAf(color.r * attenuation, color.g * attenuation, color.b * attenuation, color.a);
    }
    sh.AddDirectional(direction, ColorRGBAf(color.r * weight, color.g * weight, color.b * weight, color.a * weight));
}

// Expects candidates in descending importance, since the budget goes to the first ones and the
// fades compare neighbours. On return block.lights holds pixelCount pixel lights followed by
// vertexCount vertex lights, with factors in parallel. The main light is kept apart in mainLight.
void CollectObjectLights(ObjectLightBlock& block, const ObjectLightPair* candidates, int count,
                         const ActiveLights& active, const ForwardLightObject& object, bool skipOffScreen,
                         const ForwardLightSettings& settings)
{
    block.lights.clear();
    block.factors.clear();
    block.sh.Clear();
    block.mainLight = nullptr;
    block.mainLightFactor = 1.0f;
    block.pixelCount = block.vertexCount = 0;
    block.lastPixelFade = block.lastVertexFade = 1.0f;
    const uint32_t flags = settings.flags;
    const auto lightOf = [&](const ObjectLightPair& p) { return &active.lights[static_cast<size_t>(p.lightIndex)]; };

    // The vertex-lit mode takes the first eight candidates as they come: no main light, no
    // spherical harmonics and no off-screen filter.
    if ((flags & kForwardLightVertexLit) != 0)
    {
        const int n = std::min(count, 8);
        for (int i = 0; i < n; ++i)
            block.lights.push_back(lightOf(candidates[i]));
        block.vertexCount = n;
        block.factors.resize_initialized(block.lights.size(), 1.0f);
        if ((flags & kForwardLightProbes) != 0)
            ComputeLightOcclusionFactors(block, object, settings.occlusionBias);
        return;
    }

    // Declared outside the branch because candidates may point into it until the function ends.
    dynamic_array<ObjectLightPair> kept(kMemTempAlloc);
    if (skipOffScreen)
    {
        for (int i = 0; i < count; ++i)
            if (!lightOf(candidates[i])->offScreen)
                kept.push_back(candidates[i]);
        candidates = kept.data();
        count = static_cast<int>(kept.size());
    }

    // Shifting by 32 or more is undefined, so such a layer gets an empty mask, which rejects the
    // main light below.
    const uint32_t mask = object.layer < 32 ? 1u << object.layer : 0u;
    // The view's main light sits at index 0. It serves this object only if its culling mask
    // includes the layer and it has no cookie; otherwise the loop below may choose another.
    if (active.hasMainLight)
    {
        const ActiveLight& main = active.lights[0];
        if ((main.cullingMask & mask) != 0 && !main.cookiePresent)
            block.mainLight = &main;
    }
    // The 27 values are nine coefficients for each of three colour channels. With probes the sum
    // starts from zero instead, and the probe's values are added near the end.
    if ((flags & kForwardLightProbes) == 0 && settings.ambientSH != nullptr)
        std::copy(settings.ambientSH, settings.ambientSH + 27, block.sh.sh);

    if ((flags & kForwardLightOnlyMainLight) == 0)
    {
        dynamic_array<const ActiveLight*> pixel(kMemTempAlloc), vertex(kMemTempAlloc);
        // Index of the automatic light that used up the pixel budget. It stays -1 if the budget
        // was not filled or an important light filled it, and then no pixel light fades.
        int lastAutoPixel = -1;
        for (int i = 0; i < count; ++i)
        {
            const ActiveLight* l = lightOf(candidates[i]);
            if (candidates[i].lightIndex == 0 && active.hasMainLight && block.mainLight != nullptr)
                continue;
            // Without a main light so far, the first directional light that has no cookie and is
            // not marked unimportant takes the place.
            if (block.mainLight == nullptr && l->type == kLightDirectional && !l->cookiePresent &&
                l->renderMode != kLightRenderNotImportant)
            {
                block.mainLight = l;
                continue;
            }
            // Important lights ignore the budget but still count towards it. With a budget of 2
            // and candidates auto, auto, important, auto, the first three become pixel lights,
            // lastAutoPixel is 1 and the fourth goes on to the vertex stage.
            const bool perPixel =
                (flags & kForwardLightNoAdditive) == 0 &&
                (l->renderMode == kLightRenderImportant ||
                 (l->renderMode == kLightRenderAuto && static_cast<int>(pixel.size()) < settings.pixelLightCount));
            if (perPixel)
            {
                pixel.push_back(l);
                if (static_cast<int>(pixel.size()) == settings.pixelLightCount &&
                    l->renderMode != kLightRenderImportant)
                    lastAutoPixel = i;
                continue;
            }
            // For lightmapped objects the lights left over are dropped, not turned into vertex or
            // spherical-harmonics light.
            if ((flags & kForwardLightLightmapped) != 0)
                continue;
            // Vertex lights need a position and there is room for four, so directional lights and
            // any overflow go into the spherical harmonics.
            if (l->type == kLightDirectional || vertex.size() == 4)
                AddLightToSH(object.center, object.extent, *l, block.sh, 1.0f);
            else
                vertex.push_back(l);
        }

        const auto importance = [&](int i) { return candidates[i].importance; };
        bool fellOff = false;
        const int k = lastAutoPixel;
        // A fade needs a neighbour on both sides, and neighbours 1000 or more apart in importance
        // leave it at 1.
        if (k >= 1 && k < count - 1 && importance(k - 1) - importance(k + 1) < 1000.0f)
        {
            const float d = importance(k - 1) - importance(k + 1);
            // The fade falls to 0 as the last pixel light's importance nears that of the next
            // candidate, so the two can change places without a jump. Importances 10, 6 and 5 give
            // (6 - 5) / 5.001, about 0.2. The small addend keeps equal importances from dividing
            // by zero.
            block.lastPixelFade = std::clamp((importance(k) - importance(k + 1)) / (d + 0.001f), 0.0f, 1.0f);
            if ((flags & kForwardLightLightmapped) == 0)
            {
                const ActiveLight* l = lightOf(candidates[k]);
                if (l->type == kLightDirectional)
                    AddLightToSH(object.center, object.extent, *l, block.sh, 1.0f - block.lastPixelFade);
                else
                {
                    // The faded light must be first in the vertex list, where SetupBasePassLights
                    // applies 1 - lastPixelFade, so a full list gives up its last entry.
                    if (vertex.size() == 4)
                    {
                        vertex.pop_back();
                        fellOff = true;
                    }
                    vertex.insert(vertex.begin(), l);
                }
            }
        }
        if (!vertex.empty())
        {
            block.lastVertexFade = 1.0f;
            const int j = static_cast<int>(pixel.size() + vertex.size()) - 1 - (fellOff ? 1 : 0);
            if (j >= 1 && j < count - 1 && importance(j - 1) - importance(j + 1) < 1000.0f)
                block.lastVertexFade = std::clamp(
                    (importance(j) - importance(j + 1)) / (importance(j - 1) - importance(j + 1) + 0.001f), 0.0f, 1.0f);
        }
        block.pixelCount = static_cast<int32_t>(pixel.size());
        block.vertexCount = static_cast<int32_t>(vertex.size());
        // Pixel lights go first: the setup functions find the factor of vertex light i at
        // pixelCount + i.
        block.lights.insert(block.lights.end(), pixel.begin(), pixel.end());
        block.lights.insert(block.lights.end(), vertex.begin(), vertex.end());
    }
    // Added rather than copied, because the sum may already hold lights that were folded in above.
    if ((flags & kForwardLightProbes) != 0 && object.probeSH != nullptr)
        for (int i = 0; i < 27; ++i)
            block.sh.sh[i] += object.probeSH[i];
    block.factors.resize_initialized(block.lights.size(), 1.0f);
    if ((flags & kForwardLightProbes) != 0)
        ComputeLightOcclusionFactors(block, object, settings.occlusionBias);
}

// The light kinds exclude each other, so all five are cleared before one is set. Spot lights have
// no separate cookie keyword.
void SetLightKeywords(const ActiveLight& light, ShaderKeywordSet& keywords)
{
    for (int k = kKeywordSpot; k <= kKeywordPointCookie; ++k)
        keywords.Disable(k);
    switch (light.type)
    {
    case kLightSpot:
        keywords.Enable(kKeywordSpot);
        break;
    case kLightDirectional:
        keywords.Enable(light.cookiePresent ? kKeywordDirectionalCookie : kKeywordDirectional);
        break;
    case kLightPoint:
        keywords.Enable(light.cookiePresent ? kKeywordPointCookie : kKeywordPoint);
        break;
    default:
        break;
    }
}

// Maps world positions into the light's texture space. It returns false and leaves the output
// untouched for a directional light without a cookie and for types not handled here.
bool CalculateWorldToLightMatrix(const SharedLightData& light, Matrix4x4f& out)
{
    Matrix4x4f s;
    switch (light.m_Type)
    {
    case kLightSpot:
    {
        const float inverseRange = 1.0f / light.GetEffectiveRange();
        s.SetScale(Vector3f(inverseRange, inverseRange, inverseRange));
        Matrix4x4f p = Matrix4x4f::identity;
        // Makes w grow with depth, so that dividing by w projects the cone. With spotCotangent 1
        // and range 10, the light-space point (5, 0, 5) scales to x = 0.5 and z = 0.5, w becomes 1
        // and x / w is 0.5.
        p.Get(3, 2) = 2.0f / light.spotCotangent;
        p.Get(3, 3) = 0.0f;
        out = p;
        out *= s;
        out *= light.worldToLight;
        return true;
    }
    case kLightDirectional:
    {
        if (!light.cookiePresent)
            return false;
        const float inverse = 1.0f / light.m_CookieSize;
        s.SetScale(Vector3f(inverse, inverse, 0.0f));
        // Moves the light's axis to the middle of the cookie. With a cookie size of 10,
        // light-space x = 5 becomes 0.5 + 0.5 = 1; depth is flattened to zero.
        out.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        out *= s;
        out *= light.worldToLight;
        return true;
    }
    case kLightPoint:
    {
        // After this scale a point at the light's range has length 1.
        const float inverseRange = 1.0f / light.m_Range;
        out.SetScale(Vector3f(inverseRange, inverseRange, inverseRange));
        out *= light.worldToLight;
        return true;
    }
    default:
        return false;
    }
}

// Writes up to four vertex lights, then the main light. Without vertex lights their parameters
// keep old values and only the keyword is switched off.
void SetupBasePassLights(GfxDevice& device, const ObjectLightBlock& block, ShaderKeywordSet& keywords,
                         ShaderPropertySheet& properties, const LightTextures& textures)
{
    const LightSlots& slots = LightParamSlots();
    const int vertexCount = std::min<int>(block.vertexCount, 4);
    if (vertexCount > 0)
    {
        // Positions are packed by component, one vector for all x values and so on, so each light
        // is one lane of four vectors.
        float x[4] = {}, y[4] = {}, z[4] = {}, atten[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        // Runs over all four lanes even with fewer lights: a black colour replaces what an earlier
        // object left in the unused ones.
        for (int i = 0; i < 4; ++i)
        {
            Vector4f color(0.0f, 0.0f, 0.0f, 0.0f);
            if (i < vertexCount)
            {
                const ActiveLight& l = *block.VertexLight(i);
                const SharedLightData& d = *l.light;
                const Vector3f p = d.GetPosition();
                x[i] = p.x, y[i] = p.y, z[i] = p.z;
                const float range = d.GetEffectiveRange();
                // The quadratic term of 1 / (1 + q * d * d). Range 10 gives q = 0.25, so at
                // distance 10 the light is down to 1 / 26.
                atten[i] = range != 0.0f ? 25.0f / (range * range) : 0.0f;
                float weight = 1.0f;
                // The first vertex light gets the share that lastPixelFade leaves, for example 0.8
                // for a fade of 0.2. This goes before lastVertexFade when a single light is both
                // first and last.
                if (i == 0 && block.lastPixelFade != 1.0f)
                    weight = 1.0f - block.lastPixelFade;
                else if (i == vertexCount - 1)
                    weight = block.lastVertexFade;
                color = ScaledLightVector(d.shaderRecord.color,
                                          weight * block.factors[static_cast<size_t>(block.pixelCount + i)]);
            }
            WriteLightVector(device, slots.lightColor0 + i, color);
        }
        WriteLightVector(device, slots.posX, Vector4f(x[0], x[1], x[2], x[3]));
        WriteLightVector(device, slots.posY, Vector4f(y[0], y[1], y[2], y[3]));
        WriteLightVector(device, slots.posZ, Vector4f(z[0], z[1], z[2], z[3]));
        WriteLightVector(device, slots.atten, Vector4f(atten[0], atten[1], atten[2], atten[3]));
        keywords.Enable(kKeywordVertexLightOn);
    }
    else
        keywords.Disable(kKeywordVertexLightOn);
    if (block.mainLight != nullptr)
    {
        const SharedLightData& d = *block.mainLight->light;
        WriteLightVector(device, slots.worldSpaceLightPos0, DirectionTowardsLight(d));
        WriteLightMatrix(device, d);
        SetLightKeywords(*block.mainLight, keywords);
        SetLightColorAndTexture(device, *block.mainLight, properties, textures, block.mainLightFactor);
    }
    else
    {
        // Zeroes are written so that the main light of an earlier object does not carry over to
        // this one.
        WriteLightVector(device, slots.worldSpaceLightPos0, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        WriteLightVector(device, slots.forwardLightColor0, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    }
}

// Uploads a single light in place of the main light's parameters, so it overwrites what the base
// pass set for them.
void SetupAdditiveLight(GfxDevice& device, const ActiveLight& light, ShaderKeywordSet& keywords,
                        ShaderPropertySheet& properties, const LightTextures& textures, float fade)
{
    const SharedLightData& d = *light.light;
    if (d.m_Type == kLightDirectional)
        WriteLightVector(device, LightParamSlots().worldSpaceLightPos0, DirectionTowardsLight(d));
    else
    {
        const Vector3f p = d.GetPosition();
        WriteLightVector(device, LightParamSlots().worldSpaceLightPos0, Vector4f(p.x, p.y, p.z, 1.0f));
    }
    WriteLightMatrix(device, d);
    SetLightKeywords(light, keywords);
    SetLightColorAndTexture(device, light, properties, textures, fade);
}

// Gives the main light and each listed light the occlusion interpolated from the object's probes.
// The block's lights must be final, because factors are matched to them by index.
void ComputeLightOcclusionFactors(ObjectLightBlock& block, const ForwardLightObject& object, float bias)
{
    const auto factorOf = [&](const ActiveLight& light)
    {
        // Without an occlusion index or probe data the light counts as unoccluded.
        if (light.probeOcclusionIndex < 0 || object.probes == nullptr || object.probeCell == nullptr)
            return 1.0f;
        // The bias is added before clamping, so 0.9 with a bias of 0.2 becomes 1, not 1.1.
        return std::clamp(
            InterpolateLightOcclusion(*object.probes, *object.probeCell, light.probeOcclusionIndex) + bias, 0.0f, 1.0f);
    };
    block.mainLightFactor = block.mainLight != nullptr ? factorOf(*block.mainLight) : 1.0f;
    block.factors.resize_initialized(block.lights.size(), 1.0f);
    for (size_t i = 0; i < block.lights.size(); ++i)
        block.factors[i] = factorOf(*block.lights[i]);
}

// Accepts any count and clamps it to 0 to 8. Unused entries get a black colour so that lights of
// an earlier draw do not stay on.
void SetupVertexLitLightValues(GfxDevice& device, int count, const VertexLitLight* lights, ShaderKeywordSet& keywords)
{
    static const VertexLitSlots slots;
    count = std::clamp(count, 0, 8);
    bool spot = false, point = false;
    for (int i = 0; i < 8; ++i)
    {
        if (i < count)
        {
            const VertexLitLight& l = lights[i];
            WriteLightVector(device, slots.color + i, l.color);
            WriteLightVector(device, slots.position + i, l.position);
            WriteLightVector(device, slots.spotDirection + i, l.spotDirection);
            WriteLightVector(device, slots.attenuation + i, l.attenuation);
            spot = spot || l.type == kLightSpot;
            // Spot lights set this flag too, but the spot keyword is tested first below, so one
            // spot light among point lights selects the spot keyword.
            point = point || l.type != kLightDirectional;
        }
        else
        {
            WriteLightVector(device, slots.color + i, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
            WriteLightVector(device, slots.position + i, Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
        }
    }
    WriteLightVector(device, slots.params, Vector4f(static_cast<float>(count), 0.0f, 1.0f, 0.0f));
    for (int k = kKeywordSpot; k <= kKeywordPointCookie; ++k)
        keywords.Disable(k);
    if (spot)
        keywords.Enable(kKeywordSpot);
    else if (point)
        keywords.Enable(kKeywordPoint);
}

// Converts lights to view space, so the device's view matrix must already be the one used for the
// draw.
void SetupVertexLitLights(GfxDevice& device, const ObjectLightBlock& block, ShaderKeywordSet& keywords)
{
    const Matrix4x4f& view = device.GetViewMatrix();
    const int count = std::min<int>(block.vertexCount, 8);
    VertexLitLight lights[8];
    for (int i = 0; i < count; ++i)
    {
        const ActiveLight& active = *block.VertexLight(i);
        const SharedLightData& d = *active.light;
        VertexLitLight& out = lights[i];
        const float scale = active.fade * block.factors[static_cast<size_t>(block.pixelCount + i)];
        out.color = Vector4f(d.shaderRecord.color.x * scale, d.shaderRecord.color.y * scale,
                             d.shaderRecord.color.z * scale, 1.0f);
        // Points from the lit surface towards the light. The spot direction uses the same sign.
        const Vector3f towards = view.MultiplyVector3(-d.GetForward());
        if (d.m_Type == kLightDirectional)
            out.position = Vector4f(towards.x, towards.y, towards.z, 0.0f);
        else
        {
            const Vector3f p = view.MultiplyPoint3(d.GetPosition());
            out.position = Vector4f(p.x, p.y, p.z, 1.0f);
        }
        const float range = d.GetEffectiveRange();
        const float range2 = range * range;
        const float quadratic = range2 != 0.0f ? 25.0f / range2 : 0.0f;
        if (d.m_Type == kLightSpot)
        {
            const float radians = d.m_SpotAngle * 3.14159265f / 180.0f;
            // The angle is the full cone: its half gives the outer cosine and its quarter the
            // inner one. For 60 degrees these are about 0.866 and 0.966, and the stored reciprocal
            // of their difference is about 10. A zero difference stores 1 instead of dividing.
            const float outer = std::cos(radians * 0.5f);
            const float difference = std::cos(radians * 0.25f) - outer;
            out.spotDirection = Vector4f(towards.x, towards.y, towards.z, 0.0f);
            out.attenuation = Vector4f(outer, difference != 0.0f ? 1.0f / difference : 1.0f, quadratic, range2);
        }
        else
        {
            out.spotDirection = Vector4f(0.0f, 0.0f, 1.0f, 0.0f);
            // No cosine is below -1, so these values describe a cone that excludes no direction. A
            // zero quadratic term leaves directional lights without distance falloff.
            out.attenuation = Vector4f(-1.0f, 1.0f, d.m_Type == kLightDirectional ? 0.0f : quadratic, range2);
        }
        out.type = d.m_Type;
    }
    SetupVertexLitLightValues(device, count, lights, keywords);
}

// The rectangles are fractions of the viewport; eye 1 uses the second and any other value the
// first. For a viewport 800 wide at x = 100, a rectangle with x 0.25 and width 0.5 becomes 200 and
// 400, and with the offset it starts at 300.
void SetLightScissorRect(const Rectf rects[2], int eye, const Rectf& viewport, bool offset, GfxDevice& device)
{
    const Rectf& r = rects[eye == 1 ? 1 : 0];
    Rectf pixels{r.x * viewport.width, r.y * viewport.height, r.width * viewport.width, r.height * viewport.height};
    if (offset)
    {
        pixels.x += viewport.x;
        pixels.y += viewport.y;
    }
    device.SetScissorRect(RoundRectToPixels(pixels));
}

// Disabling is explicit, because a scissor rectangle set for an earlier light would otherwise stay
// in force.
void SetOrDisableScissor(bool enable, const RectInt& rect, GfxDevice& device)
{
    if (enable)
        device.SetScissorRect(rect);
    else
        device.DisableScissor();
}
