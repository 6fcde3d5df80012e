/*
 * Writes the lighting inputs of a pass: lightmap and shadow mask textures and the occlusion mask
 * selector go into the device's built-in parameter values, the matching keywords into the caller's
 * set. Slots are looked up by name once and shared through PassSlots. The setup functions switch
 * their keywords off as well as on, because the set may still carry the choices of the previous
 * object. SetupObjectShadowMask chains the light's part and the object's part; the decode values
 * and the probe test stand apart.
 */
#include "Runtime/Cameras/Lights/PassLighting.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/ShaderData/BuiltinShaderParams.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Runtime/ShaderData/TextureDimension.h"
#include "Runtime/ShaderData/TextureEnvironment.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

#include <cstdio>

namespace
{
// These numbers go straight to ShaderKeywordSet, so they must agree with the numbering used
// wherever the set is read.
enum : int
{
    kKeywordLightmapOn = 11,
    kKeywordDirLightmapCombined = 12,
    kKeywordDynamicLightmapOn = 13,
    kKeywordLightmapShadowMixing = 14,
    kKeywordShadowsShadowMask = 15,
};

// Slots start at -1, which SetBuiltinTexture and SetSelector ignore as out of range. The selector
// indexes the vector parameters, the others the texture parameters.
struct PassTextureSlots
{
    int lightmap = -1, lightmapInd = -1, shadowMask = -1, dynamicLightmap = -1, dynamicDirectionality = -1,
        occlusionMaskSelector = -1;
    PassTextureSlots()
    {
        IsTextureParamName("tarvo_Lightmap", &lightmap);
        IsTextureParamName("tarvo_LightmapInd", &lightmapInd);
        IsTextureParamName("tarvo_ShadowMask", &shadowMask);
        IsTextureParamName("tarvo_DynamicLightmap", &dynamicLightmap);
        IsTextureParamName("tarvo_DynamicDirectionality", &dynamicDirectionality);
        IsVectorParamName("tarvo_OcclusionMaskSelector", &occlusionMaskSelector);
    }
};

const PassTextureSlots& PassSlots()
{
    // Built on the first call, so the name lookups run once; the language makes this
    // initialization thread-safe.
    static const PassTextureSlots slots;
    return slots;
}

// Stands in when a lightmap index has no entry, so that the slots get ID 0 rather than keeping the
// previous object's textures.
const LightmapTextureIDs kNoLightmap = {0, 0, 0};

void SetSelector(GfxDevice& device, float x, float y, float z, float w)
{
    const int slot = PassSlots().occlusionMaskSelector;
    if (slot < 0 || slot >= kBuiltinVectorParamCount)
        return;
    float* v = device.GetBuiltinParamValues().vectors[slot];
    v[0] = x, v[1] = y, v[2] = z, v[3] = w;
}
} // namespace

// A record holds four integers: texture ID, dimension, the dimension the property expects (only
// read here) and the extra value. An index out of range is ignored, which covers names that were
// not found.
void SetBuiltinTexture(GfxDevice& device, int index, uint32_t textureID, int dimension, int extra)
{
    if (index < 0 || index >= kBuiltinTextureParamCount)
        return;
    int32_t* record = device.GetBuiltinParamValues().textures[index];
    record[0] = static_cast<int32_t>(textureID);
    record[1] = dimension;
    const int expected = record[2];
    // A mismatch is only reported; the texture is already in the record and stays there. Clearing
    // a slot with ID 0 and dimension 0 raises no error, nor does a property whose expected
    // dimension is not above kTexDimAny.
    if ((textureID != 0 || dimension != 0) && expected > kTexDimAny && expected != dimension)
    {
        char message[256];
        std::snprintf(
            message, sizeof message, "Error assigning %s texture to %s texture property '%s': Dimensions must match",
            GetTextureDimensionName(dimension), GetTextureDimensionName(expected), GetTextureParamName(index));
        ErrorString(message);
    }
    record[3] = extra;
}

// `s` selects the static lightmap and `d` the realtime one; values from kLightmapIndexReserved up
// mean the object has none. In that case the keyword goes off and the texture slots are left as
// they were.
void SetupLightmaps(GfxDevice& device, const SharedLightmapSettingsData* lightmaps, uint16_t s, uint16_t d,
                    ShaderKeywordSet& keywords)
{
    const PassTextureSlots& slots = PassSlots();
    // One keyword covers both kinds of lightmap, so either valid index is enough to enable it in
    // directional mode.
    const bool any = s < kLightmapIndexReserved || d < kLightmapIndexReserved;
    if (any && lightmaps != nullptr && lightmaps->GetLightmapsMode() == kDirectionalLightmapsMode)
        keywords.Enable(kKeywordDirLightmapCombined);
    else
        keywords.Disable(kKeywordDirLightmapCombined);
    if (s >= kLightmapIndexReserved)
        keywords.Disable(kKeywordLightmapOn);
    else
    {
        keywords.Enable(kKeywordLightmapOn);
        const LightmapTextureIDs* entry = lightmaps != nullptr ? lightmaps->GetLightmap(s) : nullptr;
        if (entry == nullptr)
            entry = &kNoLightmap;
        SetBuiltinTexture(device, slots.lightmap, entry->lightmap, kTexDim2D, 0);
        SetBuiltinTexture(device, slots.lightmapInd, entry->dirLightmap, kTexDim2D, 0);
    }
    if (d >= kLightmapIndexReserved)
        keywords.Disable(kKeywordDynamicLightmapOn);
    else
    {
        keywords.Enable(kKeywordDynamicLightmapOn);
        const LightmapTextureIDs* entry = lightmaps != nullptr ? lightmaps->GetRealtimeLightmap(d) : nullptr;
        if (entry == nullptr)
            entry = &kNoLightmap;
        SetBuiltinTexture(device, slots.dynamicLightmap, entry->lightmap, kTexDim2D, 0);
        // In mode 0 the directionality slot is not written and keeps its earlier contents.
        if (lightmaps != nullptr && lightmaps->GetLightmapsMode() != 0)
            SetBuiltinTexture(device, slots.dynamicDirectionality, entry->dirLightmap, kTexDim2D, 0);
    }
}

void SetupShadowMask(GfxDevice& device, bool usesShadowMask, const SharedLightmapSettingsData* lightmaps, uint16_t s,
                     ShaderKeywordSet& keywords)
{
    const LightmapTextureIDs* entry = lightmaps != nullptr ? lightmaps->GetLightmap(s) : nullptr;
    // White reads as 1 in each channel, meaning no occlusion, so it serves for objects without a
    // mask of their own.
    const uint32_t white = GetWhiteTexture() != nullptr ? GetWhiteTexture()->GetTextureID().m_ID : 0;
    if (usesShadowMask)
    {
        keywords.Enable(kKeywordShadowsShadowMask);
        SetBuiltinTexture(device, PassSlots().shadowMask,
                          entry != nullptr && entry->shadowMask != 0 ? entry->shadowMask : white, kTexDim2D, 0);
    }
    else
    {
        keywords.Disable(kKeywordShadowsShadowMask);
        SetBuiltinTexture(device, PassSlots().shadowMask, white, kTexDim2D, 0);
    }
}

// Leaves the selector, the shadow mask keyword and the mixing keyword set for one light.
// `mixingAllowed` counts only for lights that use a shadow mask; for the others the bake usage
// decides.
void SetupMixedLightingForLight(GfxDevice& device, bool mixingAllowed, const SharedLightData& light,
                                ShaderKeywordSet& keywords)
{
    const int32_t channel = light.m_BakingOutput.occlusionMaskChannel;
    // Turns the channel into a one-hot vector: channel 2 gives (0, 0, 1, 0). A channel outside 0
    // to 3 writes nothing here.
    if (channel >= 0 && channel <= 3)
        SetSelector(device, channel == 0 ? 1.0f : 0.0f, channel == 1 ? 1.0f : 0.0f, channel == 2 ? 1.0f : 0.0f,
                    channel == 3 ? 1.0f : 0.0f);
    if ((GetLightmappingMask(light) & kLightmappingMaskShadowMask) != 0)
    {
        keywords.Enable(kKeywordShadowsShadowMask);
        if (mixingAllowed)
            keywords.Enable(kKeywordLightmapShadowMixing);
        else
            keywords.Disable(kKeywordLightmapShadowMixing);
    }
    else
    {
        // Replaces whatever the channel chose above, so a light without a shadow mask ends up with
        // the first channel.
        SetSelector(device, 1.0f, 0.0f, 0.0f, 0.0f);
        keywords.Disable(kKeywordShadowsShadowMask);
        if (GetLightBakeUsage(light) != kLightBakeRealtime)
            keywords.Enable(kKeywordLightmapShadowMixing);
        else
            keywords.Disable(kKeywordLightmapShadowMixing);
    }
}

void SetupObjectShadowMask(GfxDevice& device, bool mixingAllowed, const SharedLightData& light,
                           const SharedLightmapSettingsData* lightmaps, uint16_t staticIndex,
                           ShaderKeywordSet& keywords)
{
    SetupMixedLightingForLight(device, mixingAllowed, light, keywords);
    // Uses the same mask test as the call before, so both set the shadow mask keyword alike; this
    // call adds the texture.
    SetupShadowMask(device, (GetLightmappingMask(light) & kLightmappingMaskShadowMask) != 0, lightmaps, staticIndex,
                    keywords);
}

void SetLightmapDecodeValues(const Vector4f& staticDecode, const Vector4f& dynamicDecode,
                             ShaderPropertySheet& properties)
{
    // The IDs are looked up on the first call and kept for later ones.
    static const int32_t s_Static = PropertyIDFromName("tarvo_Lightmap_HDR");
    static const int32_t s_Dynamic = PropertyIDFromName("tarvo_DynamicLightmap_HDR");
    properties.SetVector(s_Static, staticDecode, 0);
    properties.SetVector(s_Dynamic, dynamicDecode, 0);
}

// Bits 16 and 17 of the flags hold the probe usage and bit 13 marks a fixed probe: 0x12000 means
// usage 1 with a fixed probe. Each has its own permission and either is enough, but a static or
// realtime lightmap index below the reserved range rules probes out.
bool NeedsLightProbes(const RenderNode& node, bool allowed, bool fixedAllowed)
{
    const uint32_t usage = (node.rendererFlags >> 16) & 3u;
    const bool fixedProbe = (node.rendererFlags & (1u << 13)) != 0;
    return ((usage != 0 && allowed) || (fixedProbe && fixedAllowed)) && node.lightmapIndex >= kLightmapIndexReserved &&
           node.dynamicLightmapIndex >= kLightmapIndexReserved;
}
