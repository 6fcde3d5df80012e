#pragma once
// Shadow-map sizes, formats, cascade splits and the cascade grid: pure functions of the light, the
// quality level and the device, so that every rule can be checked without drawing.
#include <cstdint>

struct GraphicsCaps;

constexpr int kMaxShadowCascades = 4;

// What the size of a light's map depends on besides the light: the camera's pixel size, the light's
// screen rectangle (fractions of the viewport), the device's memory and limits.
struct ShadowMapSizeSetup
{
    float cameraPixelWidth = 0.0f, cameraPixelHeight = 0.0f;
    float projectedWidth = 1.0f, projectedHeight = 1.0f;
    float videoMemoryMB = 0.0f;
    int32_t maxTextureSize = 0, maxCubeMapSize = 0;
};

// 3 - the light's resolution, or the quality level's when the light's is -1; always 0..3 (both
// values are repaired on load; anything else counts as the lowest resolution).
int GetShadowResolutionShift(int32_t lightResolution, int32_t qualityResolution);

// The edge of a light's map in texels: rounded up to a power of two in 64 bits and shifted, or the
// custom resolution (clamped to the type's limit before rounding); never above the type's limit,
// never below its minimum (32 directional, 16 spot and point). Other types get 128.
int32_t GetShadowMapSize(const ShadowMapSizeSetup& setup, int lightType, int resolutionShift, int32_t customResolution);

// Width and height of the map of `size`: half as high with 2 cascades.
void GetShadowMapDimensions(int32_t size, int cascadeCount, int32_t& width, int32_t& height);

// The render-texture format of a light's map, -1 when the device has none that works (the light
// then lights unshadowed).
int ChooseShadowMapFormat(const GraphicsCaps& caps, int lightType);

// Split distances and fractions, 5 entries each; those past `count` repeat the last one x 1.01.
struct ShadowCascadeSplits
{
    float distances[kMaxShadowCascades + 1];
    float fractions[kMaxShadowCascades + 1];
    int count = 1;
};

// Cascades for a directional light of a perspective camera when the tier allows them (counts other
// than 2 and 4 give one); one cascade otherwise. Split fractions are clamped to 0..1 and made
// non-decreasing (NaN reads as the previous fraction), so every slice has a non-negative depth.
ShadowCascadeSplits CalculateShadowCascadeSplits(int lightType, bool orthographic, bool tierUsesCascades,
                                                 int qualityCascades, float nearClip, float shadowDistance,
                                                 float cascade2Split, const float cascade4Split[3]);

// 1 cascade 1 x 1, 2 cascades 2 columns x 1 row, 4 cascades 2 x 2; each cell's size in texels.
struct ShadowCascadeGrid
{
    int columns = 1, rows = 1;
    int32_t cellWidth = 0, cellHeight = 0;
};
ShadowCascadeGrid GetShadowCascadeGrid(int cascadeCount, int32_t mapWidth, int32_t mapHeight);
