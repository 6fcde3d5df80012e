/*
 * Turns a light, the quality level and device limits into numbers: how large a shadow map is,
 * which format it has, where its cascades begin and end, and how they tile the map. Nothing here
 * keeps state, so the functions may run on any thread. The results build on each other: the
 * resolution shift feeds the map size, the cascade count then shapes the width and height, and the
 * grid divides those into cells. The size is computed in double and 64-bit integers and narrowed
 * only at the end.
 */
#include "Runtime/Cameras/Shadows/ShadowMapLayout.h"

#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

#include <algorithm>
#include <cmath>

namespace
{
// The smallest power of two >= value, in 64 bits so no value a float can hold overflows it.
int64_t NextPowerOfTwo64(double value)
{
    // The negated test also sends NaN, zero and negative values to 1.
    if (!(value > 1.0))
        return 1;
    int64_t size = 1;
    // The cap at 2^40 ends the loop for an infinite value, which no size would ever reach.
    while (static_cast<double>(size) < value && size < (int64_t(1) << 40))
        size <<= 1;
    return size;
}

// Floors the edge, rounds it up to a power of two and only then shifts, so each shift step halves
// the map: 7296.4 becomes 8192, and a shift of 1 gives 4096. A large shift can bring the result
// down to 0.
int32_t ComputedSize(double edge, int shift)
{
    return static_cast<int32_t>(std::min<int64_t>(NextPowerOfTwo64(std::floor(edge)) >> shift, INT32_MAX));
}

bool Supported(const GraphicsCaps& caps, int format)
{
    return format >= 0 && format < kRenderTextureFormatSlotCount && caps.supportsRenderTextureFormat[format];
}
} // namespace

int GetShadowResolutionShift(int32_t lightResolution, int32_t qualityResolution)
{
    const int32_t resolution = lightResolution == -1 ? qualityResolution : lightResolution;
    return 3 - std::clamp(resolution, 0, 3);
}

int32_t GetShadowMapSize(const ShadowMapSizeSetup& setup, int lightType, int resolutionShift, int32_t customResolution)
{
    const int shift = std::clamp(resolutionShift, 0, 3);
    const bool big = setup.videoMemoryMB >= 480.0f;
    const double w = setup.cameraPixelWidth, h = setup.cameraPixelHeight;
    int32_t limit = 0, minimum = 0, size = 0;
    switch (lightType)
    {
    case kLightDirectional:
        limit = std::min(setup.maxTextureSize, big ? (shift == 0 ? 4096 : 2048) : (shift == 0 ? 2048 : 1024));
        minimum = 32;
        // int(int(max(W, H)) x 3.8): the pixel size truncated first.
        size = ComputedSize(static_cast<double>(static_cast<float>(std::floor(std::max(w, h))) * 3.8f), shift);
        break;
    case kLightSpot:
        limit = std::min(setup.maxTextureSize, big ? 2048 : 1024);
        minimum = 16;
        // A spot covering a quarter of a 1920-pixel width gives 2 x 480 = 960, rounded up to 1024;
        // a shift of 1 leaves 512.
        size = ComputedSize(2.0 * std::max(setup.projectedWidth * w, setup.projectedHeight * h), shift);
        break;
    case kLightPoint:
        limit = std::min(setup.maxCubeMapSize, big ? 1024 : 512);
        minimum = 16;
        size = ComputedSize(std::max(setup.projectedWidth * w, setup.projectedHeight * h), shift);
        break;
    default:
        return 128;
    }
    // A custom resolution replaces the computed size, so the shift then matters only through a
    // directional light's limit. The floor of 1 keeps the bound passed on positive when the device
    // reports no maximum size.
    if (customResolution > 0)
        size = GetCustomShadowMapSize(customResolution, std::max(limit, 1));
    if (size < minimum)
        return minimum;
    return std::min(size, limit);
}

void GetShadowMapDimensions(int32_t size, int cascadeCount, int32_t& width, int32_t& height)
{
    width = size;
    // Two cascades sit side by side, so a 2048 x 1024 map gives two square cells of 1024.
    height = cascadeCount == 2 ? size / 2 : size;
}

int ChooseShadowMapFormat(const GraphicsCaps& caps, int lightType)
{
    if (lightType == kLightDirectional || lightType == kLightSpot)
    {
        const int format = caps.hasNativeShadowMaps ? kRTFormatShadowMap : kRTFormatDepth;
        return Supported(caps, format) ? format : -1;
    }
    if (lightType != kLightPoint || !caps.hasPointLightShadows)
        return -1;
    if (caps.pointShadowsUseColorFormat && Supported(caps, kRTFormatARGB32))
        return kRTFormatARGB32;
    // The order is the preference: the first supported format wins.
    for (int format : {14, 12, 15})
        if (Supported(caps, format))
            return format;
    return -1;
}

ShadowCascadeSplits CalculateShadowCascadeSplits(int lightType, bool orthographic, bool tierUsesCascades,
                                                 int qualityCascades, float nearClip, float shadowDistance,
                                                 float cascade2Split, const float cascade4Split[3])
{
    ShadowCascadeSplits s;
    s.count = 1;
    if (lightType == kLightDirectional && !orthographic && tierUsesCascades &&
        (qualityCascades == 2 || qualityCascades == 4))
        s.count = qualityCascades;
    s.fractions[0] = 0.0f;
    if (s.count == 4)
        for (int i = 0; i < 3; ++i)
            s.fractions[i + 1] = cascade4Split[i];
    else if (s.count == 2)
        s.fractions[1] = cascade2Split;
    s.fractions[s.count] = 1.0f;
    // Runs forward because each fraction is bounded by the one already repaired: 0.5, 0.2, 0.7
    // becomes 0.5, 0.5, 0.7. NaN needs its own test, since std::clamp would return it unchanged.
    for (int i = 1; i < s.count; ++i)
    {
        const float f = s.fractions[i];
        s.fractions[i] = std::isnan(f) ? s.fractions[i - 1] : std::clamp(f, s.fractions[i - 1], 1.0f);
    }
    s.distances[0] = nearClip;
    s.distances[s.count] = shadowDistance;
    for (int i = 1; i < s.count; ++i)
        s.distances[i] = nearClip + (shadowDistance - nearClip) * s.fractions[i];
    // With one cascade and a shadow distance of 100, the unused distances become 101, 102.01 and
    // so on, so that no entry is left uninitialized.
    for (int i = s.count + 1; i <= kMaxShadowCascades; ++i)
    {
        s.distances[i] = s.distances[i - 1] * 1.01f;
        s.fractions[i] = s.fractions[i - 1] * 1.01f;
    }
    return s;
}

ShadowCascadeGrid GetShadowCascadeGrid(int cascadeCount, int32_t mapWidth, int32_t mapHeight)
{
    ShadowCascadeGrid g;
    g.columns = cascadeCount >= 2 ? 2 : 1;
    g.rows = cascadeCount == 4 ? 2 : 1;
    g.cellWidth = mapWidth / g.columns;
    g.cellHeight = mapHeight / g.rows;
    return g;
}
