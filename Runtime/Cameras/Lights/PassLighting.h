#pragma once
// An object's baked lighting as its draw sets it up: which lightmaps the device's built-in texture
// properties hold, the lightmap and shadow-mask keywords, the main light's shadow-mask channel,
// and whether the object takes light probes. Runs on the thread that records the draw.
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/ShaderData/ShaderKeywords.h"

#include <cstdint>

class GfxDevice;
class SharedLightmapSettingsData;
class SharedLightData;
class ShaderPropertySheet;
struct Vector4f;

// Stores the texture in the device's built-in texture record `index` (of the built-in texture
// table); a dimension other than the record's expected one (2 and above; "any" and unset accept
// everything) logs an error, and the texture is stored anyway.
void SetBuiltinTexture(GfxDevice& device, int index, uint32_t textureID, int dimension, int extra);
// LIGHTMAP_ON, DYNAMICLIGHTMAP_ON, DIRLIGHTMAP_COMBINED and the lightmap textures of an object;
// null settings: no lightmaps. Indices past the arrays bind no texture.
void SetupLightmaps(GfxDevice& device, const SharedLightmapSettingsData* lightmaps, uint16_t staticIndex,
                    uint16_t dynamicIndex, ShaderKeywordSet& keywords);
// SHADOWS_SHADOWMASK and the shadow-mask texture (the white texture when the entry has none).
void SetupShadowMask(GfxDevice& device, bool usesShadowMask, const SharedLightmapSettingsData* lightmaps,
                     uint16_t staticIndex, ShaderKeywordSet& keywords);
// The main light's occlusion-mask channel and the mixing keywords. Only channels 0..3 select.
void SetupMixedLightingForLight(GfxDevice& device, bool mixingAllowed, const SharedLightData& light,
                                ShaderKeywordSet& keywords);
// A light's own lightmap and shadow-mask keywords: SetupMixedLightingForLight, then SetupShadowMask
// with whether the light uses the shadow mask.
void SetupObjectShadowMask(GfxDevice& device, bool mixingAllowed, const SharedLightData& light,
                           const SharedLightmapSettingsData* lightmaps, uint16_t staticIndex,
                           ShaderKeywordSet& keywords);
// "tarvo_Lightmap_HDR" and "tarvo_DynamicLightmap_HDR" on `properties`.
void SetLightmapDecodeValues(const Vector4f& staticDecode, const Vector4f& dynamicDecode,
                             ShaderPropertySheet& properties);
// Whether a node takes light probes: a probe usage (or the fixed probe) and no lightmap.
bool NeedsLightProbes(const RenderNode& node, bool allowed, bool fixedAllowed);
