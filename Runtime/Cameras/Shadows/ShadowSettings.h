#pragma once
// Whether real-time shadows are on (build, device, quality level), whether soft shadows are allowed,
// the shadow-fade values receivers read, and the refusal of lights whose shadow inputs are not
// finite numbers.
#include "Runtime/Core/Math/Vector3.h"

struct GraphicsCaps;
class SharedLightData;

// The device reports shadows, renders depth textures and non-power-of-two targets.
bool DeviceSupportsShadows(const GraphicsCaps& caps);
// hasShadows, the device and quality shadows != 0; with requireDistance also shadowDistance > 0.
bool ShadowsEnabled(bool requireDistance);
bool SoftShadowsAllowed(bool hasShadows, bool hasSoftShadows, int qualityShadows, float shadowDistance);
// SoftShadowsAllowed with the build settings, the current quality level and the device's shader
// level 30 or more (the soft variants need it).
bool SoftShadowsAllowedForShaders();

// x = 1 - strength; with a fade radius y = far / distance, z = 5 / distance, w = 1 - 5 radius /
// distance; without one y = +infinity, z = 0, w = 1.
Vector4f ComputeLightShadowData(float cameraFar, float strength, float shadowDistance, float fadeRadius);

// True when the light's range, spot angle and shadow values and the shadow distance are finite;
// otherwise false and, once per light, a warning naming it (its map would hold NaN matrices).
bool CheckShadowInputsFinite(const SharedLightData& light, float shadowDistance);
// Forgets which lights were warned about (tests).
void ResetShadowInputWarnings();
