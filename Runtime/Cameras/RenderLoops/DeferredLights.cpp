#include "Runtime/Cameras/RenderLoops/DeferredLights.h"

#include "Runtime/Cameras/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Objects/Object.h"

#include <cmath>
#include <cstdio>

namespace
{
enum
{
    kCompareEqual = 3,
    kCompareGreater = 5,
    kCompareNotEqual = 6,
    kCompareAlways = 8,
    kStencilKeep = 0,
    kStencilZero = 1,
    kStencilInvert = 5,
    kVolumeMarkBit = 0x10,
    kLightVolumeExtra = 0xC0,
};

GfxStencilDesc Stencil(uint8_t readMask, uint8_t writeMask, uint8_t func, uint8_t pass, uint8_t fail, uint8_t zfail)
{
    GfxStencilDesc d{};
    d.enabled = 1;
    d.readMask = readMask;
    d.writeMask = writeMask;
    d.frontFunc = d.backFunc = func;
    d.frontPass = d.backPass = pass;
    d.frontFail = d.backFail = fail;
    d.frontZFail = d.backZFail = zfail;
    return d;
}

uint8_t ExcludedLayerBits(uint32_t cullingMask, const LightLayerStencilTable& layers)
{
    uint8_t bits = 0;
    for (int layer = 0; layer < 32; ++layer)
        if ((cullingMask & (1u << layer)) == 0 && layers.bitOfLayer[layer] >= 0)
            bits = static_cast<uint8_t>(bits | (1u << layers.bitOfLayer[layer]));
    return bits;
}
} // namespace

bool IsDeferredLightDrawable(const SharedLightData& light)
{
    if (std::isfinite(light.m_Range) && std::isfinite(light.m_SpotAngle) && std::isfinite(light.spotCotangent) &&
        std::isfinite(light.m_CookieSize))
        return true;
    const Object* owner = light.ownerInstanceID != 0 ? InstanceIDToObjectNoLoad(light.ownerInstanceID) : nullptr;
    char message[320];
    std::snprintf(message, sizeof(message),
                  "Light '%s' has a range, spot angle or cookie size that is not a finite number; it is not drawn",
                  owner != nullptr ? owner->GetName() : "");
    LogMessageOnce(message, kLogModeWarning, light.ownerInstanceID);
    return false;
}

DeferredLightPlan PlanDeferredLight(const DeferredLightInput& input, const LightLayerStencilTable& layers,
                                    int qualityShadows)
{
    const SharedLightData& light = *input.light;
    const bool local = light.m_Type == kLightSpot || light.m_Type == kLightPoint;
    DeferredLightPlan plan;
    plan.asQuad = (input.crossesNearPlane && input.crossesFarPlane) || light.m_Type == kLightDirectional;
    plan.mark = !input.crossesNearPlane && !input.crossesFarPlane && input.bakeUsage == 0 && local;
    plan.excludedBits = ExcludedLayerBits(light.m_CullingMask, layers);

    const uint8_t ref = input.bakeUsage == 1 ? 0x40 : 0x00;
    const uint8_t readMask = static_cast<uint8_t>(0x80 | plan.excludedBits | ref);
    plan.drawReference = static_cast<uint8_t>(0x80 + ref);
    if (plan.mark)
    {
        plan.drawReference = static_cast<uint8_t>(plan.drawReference | kVolumeMarkBit);
        plan.drawStencil = Stencil(static_cast<uint8_t>(readMask | kVolumeMarkBit), kVolumeMarkBit, kCompareEqual,
                                   kStencilZero, kStencilZero, kStencilZero);
        plan.markReference = static_cast<uint8_t>(plan.excludedBits | kLightVolumeExtra);
        plan.markStencil = Stencil(0xFF, kVolumeMarkBit, plan.excludedBits != 0 ? kCompareNotEqual : kCompareAlways,
                                   kStencilKeep, kStencilKeep, kStencilInvert);
    }
    else
        plan.drawStencil = Stencil(readMask, 0xFF, kCompareEqual, kStencilKeep, kStencilKeep, kStencilKeep);

    // A volume holding the camera but ending before the far plane: its back faces behind the surface.
    if (input.crossesNearPlane && !input.crossesFarPlane && local)
    {
        plan.cullMode = 1;
        plan.depthFunc = kCompareGreater;
    }

    if (!plan.asQuad && light.m_Type == kLightSpot)
        plan.mesh = kDeferredLightPyramid;
    else if (!plan.asQuad && light.m_Type == kLightPoint)
        plan.mesh = input.screenRectHeight > 0.25f ? kDeferredLightIcosphere : kDeferredLightIcosahedron;

    plan.renderShadows = input.hasShadowData && qualityShadows != 0 && light.m_Shadows.m_Type != 0;
    plan.shadowType = plan.renderShadows ? light.m_Shadows.m_Type : 0;
    if (plan.shadowType == 2 && qualityShadows == 1)
        plan.shadowType = 1;
    return plan;
}
