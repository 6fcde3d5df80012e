/*
 * Decides whether shadows, and soft ones, are available from the build settings, the current
 * quality level and the device, and supplies per-light checks and fade values. The settings are
 * read afresh on each call; the only state kept is the set of light IDs already warned about.
 */
#include "Runtime/Cameras/Shadows/ShadowSettings.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GraphicsSettings/QualitySettings.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

#include <cmath>
#include <limits>
#include <set>

namespace
{
// Main thread: preparation is where the inputs are checked.
std::set<int32_t>& WarnedLights()
{
    static std::set<int32_t> s_Warned;
    return s_Warned;
}
} // namespace

bool DeviceSupportsShadows(const GraphicsCaps& caps)
{
    return caps.reportedShadowFlag && caps.hasDepthTextures && caps.npotRenderTextures != 0;
}

bool ShadowsEnabled(bool requireDistance)
{
    const BuildSettings* build = GetBuildSettingsPtr();
    const QualitySettings* quality = GetQualitySettingsPtr();
    // Missing build settings do not block shadows, but missing quality settings do.
    if ((build != nullptr && !build->hasShadows) || quality == nullptr || !DeviceSupportsShadows(GetGraphicsCaps()))
        return false;
    const QualitySetting& q = quality->GetCurrent();
    if (q.shadows == 0)
        return false;
    return !requireDistance || q.shadowDistance > 0.0f;
}

// Quality 0 means no shadows and 1 allows hard ones only, so soft shadows start at 2.
bool SoftShadowsAllowed(bool hasShadows, bool hasSoftShadows, int qualityShadows, float shadowDistance)
{
    // No device forbids soft shadows here.
    return hasShadows && hasSoftShadows && qualityShadows > 1 && shadowDistance > 0.0f;
}

bool SoftShadowsAllowedForShaders()
{
    const BuildSettings* build = GetBuildSettingsPtr();
    const QualitySettings* quality = GetQualitySettingsPtr();
    if (quality == nullptr || GetGraphicsCaps().shaderLevel < 30)
        return false;
    const QualitySetting& q = quality->GetCurrent();
    return SoftShadowsAllowed(build == nullptr || build->hasShadows, build == nullptr || build->hasSoftShadows,
                              q.shadows, q.shadowDistance);
}

// x is the light left in full shadow. For a distance d, z * d + w ramps from 0 to 1 over the last
// fifth of the shadow distance before fadeRadius: with both at 50, z is 0.1 and w is -4, giving 0
// at 40 and 1 at 50. Without a usable distance or radius the ramp is 1 everywhere.
Vector4f ComputeLightShadowData(float cameraFar, float strength, float shadowDistance, float fadeRadius)
{
    if (fadeRadius > 0.0f && shadowDistance > 0.0f)
        return Vector4f(1.0f - strength, cameraFar / shadowDistance, 5.0f / shadowDistance,
                        1.0f - 5.0f * fadeRadius / shadowDistance);
    return Vector4f(1.0f - strength, std::numeric_limits<float>::infinity(), 0.0f, 1.0f);
}

bool CheckShadowInputsFinite(const SharedLightData& light, float shadowDistance)
{
    const float values[] = {light.m_Range,
                            light.m_SpotAngle,
                            light.m_Shadows.m_Bias,
                            light.m_Shadows.m_NormalBias,
                            light.m_Shadows.m_NearPlane,
                            shadowDistance};
    bool finite = true;
    for (float v : values)
        finite = finite && std::isfinite(v);
    for (int i = 0; i < 16; ++i)
        finite = finite && std::isfinite(light.worldToLight[i]) && std::isfinite(light.lightToWorld[i]);
    if (finite)
        return true;
    // insert reports true only for a new ID, so a light is warned about once, while the answer
    // stays false on every call with bad inputs.
    if (WarnedLights().insert(light.ReportInstanceID()).second)
        WarningFormatObject(light.ReportInstanceID(),
                            "%s casts no shadow: its range, spot angle, shadow settings, transform or the shadow "
                            "distance is not a finite number",
                            LightWarningSubject(light).c_str());
    return false;
}

// After this, a light whose inputs are still not finite warns once more.
void ResetShadowInputWarnings()
{
    WarnedLights().clear();
}
