#pragma once
// The light-probe proxy volumes of the scene. No component registers a volume in this player, so
// the registry stays empty: the per-frame update returns at once and every renderer's lookup
// answers -1 (no volume), on which the renderer setup blends probes instead. Main thread.
#include <cstdint>

class BaseRenderer;

class LightProbeProxyVolumeManager
{
  public:
    // The frame step: refreshes the volumes that need it (none); counts the frames it ran.
    void Update();
    uint32_t GetUpdateCount() const { return m_UpdateCount; }
    // The volume a renderer uses, -1 for none.
    int32_t FindVolumeIndex(const BaseRenderer& renderer) const;
    int32_t GetVolumeCount() const { return 0; }
    // The light-probe data changed: volumes not refreshed by hand are marked for refresh (none).
    // The manager listens to the light-probes-changed callbacks while it exists.
    void OnLightProbesChanged();

  private:
    uint32_t m_UpdateCount = 0;
};

// Made and destroyed with the render settings' class; null outside that.
void CreateProxyVolumeManager();
void DestroyProxyVolumeManager();
LightProbeProxyVolumeManager* GetProxyVolumeManager();
// The render manager's frame step calls it; nothing without a manager.
void UpdateProxyVolumes();

// Whether the device can sample proxy volumes: a renderer kind of 2, 13, 14, 16, 17, 18 or 21 with
// 3D textures and texture format 6 or 20.
bool SupportsProxyVolumes(int renderer, bool has3DTextures, bool supportsFormat6, bool supportsFormat20);
// The same for the current device and its capabilities.
bool DeviceSupportsProxyVolumes();
