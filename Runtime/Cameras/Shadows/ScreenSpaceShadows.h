#pragma once
// Screen-space shadows: a directional light's cascaded map collected once into a screen-sized
// texture by the graphics settings' screen-space shadow shader, which the light's pass then samples
// ("SHADOWS_SCREEN"). The collecting pass is chosen by its "ShadowmapFilter" tag.
#include "Runtime/ShaderData/ShaderKeywords.h"

class Camera;
class RenderTexture;
class SharedLightData;

// The "ShadowmapFilter" values to look for, in order ("" ends; pass 0 when none is found): soft and
// an explicit perspective projection "PCF_5x5_FORCE_INV_PROJECTION_IN_PS" then "PCF_5x5"; soft
// "PCF_5x5"; hard with the projection "HardShadow_FORCE_INV_PROJECTION_IN_PS".
const char* const* ScreenSpaceShadowFilterNames(bool soft, bool inverseProjection);
// Soft collection: the build's shadows and soft shadows, shadow type 2, a shadow distance, quality
// shadows above 1 and shader level 30 or more.
bool ScreenSpaceSoftShadows(bool hasShadows, bool hasSoftShadows, int shadowType, float shadowDistance,
                            int qualityShadows, int shaderLevel);
// The camera's projection is one set from outside whose last row is not (0, 0, 0, 1).
bool UsesInverseProjection(const Camera& camera);

// The screen-space shadow texture of the light, or null: no shader in the graphics settings (logged
// once per run), or no temporary texture (nothing drawn, the back buffer untouched). Either way, and
// after collecting, the shadow map goes back to the pool. The caller restores the camera's target.
RenderTexture* CollectScreenSpaceShadows(Camera& camera, const SharedLightData& light, RenderTexture* shadowMap,
                                         int shadowType, int projection, ShaderKeywordSet& keywords);
// Forgets the cached material and the logged message (tests).
void ResetScreenSpaceShadows();
