#pragma once
// Shader tag names and values as integer IDs. Texts are compared ignoring ASCII letter case; the
// first spelling registered is the one kept. The empty text is ID 0.
#include <cstdint>

namespace ShaderTagRegistry
{
int32_t GetID(const char* text);
// "" for 0, "<unknown tag>" for an ID never given out.
const char* GetName(int32_t id);
} // namespace ShaderTagRegistry

// The IDs fixed at start-up.
enum ShaderTagID : int32_t
{
    kShaderTagInvalid = 0,
    kShaderTagLightMode = 1,
    kShaderTagShadowCaster = 2,
    kShaderTagShadowCollector = 3,
    kShaderTagVertex = 4,
    kShaderTagVertexLM = 5,
    kShaderTagVertexLMRGBM = 6,
    kShaderTagTrue = 7,
    kShaderTagQueue = 8,
    kShaderTagRequireOptions = 9,
    kShaderTagForceNoShadowCasting = 10,
    kShaderTagIgnoreProjector = 11,
    kShaderTagShadowSupport = 12,
    kShaderTagPassFlags = 13,
    kShaderTagRenderType = 14,
    kShaderTagDisableBatching = 15,
    kShaderTagLodFading = 16,
    kShaderTagRenderPipeline = 17,
};
