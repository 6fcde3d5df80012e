/*
 * Holds one global manager and forwards the frame step and the light-probes-changed callback to
 * it. Creation registers the listener and destruction removes it, so the two calls must be paired;
 * the forwarding functions do nothing while no manager exists. A separate device check combines
 * the renderer kind with the texture capabilities.
 */
#include "Runtime/Lighting/LightProbeProxyVolumes.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

namespace
{
LightProbeProxyVolumeManager* g_ProxyVolumeManager = nullptr;

void ProxyVolumesHearLightProbesChanged()
{
    if (g_ProxyVolumeManager != nullptr)
        g_ProxyVolumeManager->OnLightProbesChanged();
}
} // namespace

void LightProbeProxyVolumeManager::Update()
{
    ++m_UpdateCount;
}

int32_t LightProbeProxyVolumeManager::FindVolumeIndex(const BaseRenderer&) const
{
    return -1;
}

void LightProbeProxyVolumeManager::OnLightProbesChanged() {}

void CreateProxyVolumeManager()
{
    // A second call must not replace the manager or register the listener twice.
    if (g_ProxyVolumeManager != nullptr)
        return;
    g_ProxyVolumeManager = TARVO_NEW(LightProbeProxyVolumeManager, kMemRenderer)();
    GetLightProbesChangedCallbacks().Register(&ProxyVolumesHearLightProbesChanged);
}

void DestroyProxyVolumeManager()
{
    if (g_ProxyVolumeManager == nullptr)
        return;
    // Unregistered before the delete, so that no callback arrives for a manager that is going
    // away.
    GetLightProbesChangedCallbacks().Unregister(&ProxyVolumesHearLightProbesChanged);
    TARVO_DELETE(g_ProxyVolumeManager, kMemRenderer);
    g_ProxyVolumeManager = nullptr;
}

LightProbeProxyVolumeManager* GetProxyVolumeManager()
{
    return g_ProxyVolumeManager;
}

void UpdateProxyVolumes()
{
    if (g_ProxyVolumeManager != nullptr)
        g_ProxyVolumeManager->Update();
}

bool SupportsProxyVolumes(int renderer, bool has3DTextures, bool supportsFormat6, bool supportsFormat20)
{
    // The renderer kind decides first: kind 2 without 3D textures fails, and an unlisted kind
    // fails whatever its formats.
    switch (renderer)
    {
    case 2:
    case 13:
    case 14:
    case 16:
    case 17:
    case 18:
    case 21:
        return has3DTextures && (supportsFormat6 || supportsFormat20);
    default:
        return false;
    }
}

bool DeviceSupportsProxyVolumes()
{
    GfxDevice* device = GetGfxDevicePtr();
    // Without a device there is no renderer kind to test, so the answer is false.
    if (device == nullptr)
        return false;
    const GraphicsCaps& caps = GetGraphicsCaps();
    return SupportsProxyVolumes(device->GetRenderer(), caps.has3DTextures, caps.supportsTextureFormat[6],
                                caps.supportsTextureFormat[20]);
}
