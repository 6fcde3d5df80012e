#pragma once
// Texture ID -> GL texture record of the OpenGL ES back end. The device's texture-ID registry takes
// this over when the device interface lands; until then the lower layer keeps its own. Lookups
// take the registry's read lock, changes its write lock.
#include "Runtime/Core/Containers/HashMap.h"
#include "Runtime/Core/Threads/ReadWriteLock.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

struct TextureRecordGLES
{
    uint32_t name = 0;
    uint32_t target = 0;
    int formatRow = 0;
    int width = 0;
    int height = 0;
    int depth = 0;
    int mipCount = 0;
};

class TextureRegistryGLES
{
  public:
    TextureRegistryGLES();
    // Copies the record out; false when the ID is unknown.
    bool Find(TextureID id, TextureRecordGLES& out) const;
    void Set(TextureID id, const TextureRecordGLES& record);
    void Remove(TextureID id);
    size_t Count() const;

    static TextureRegistryGLES& Get();

  private:
    mutable ReadWriteLock m_Lock;
    core::hash_map<int32_t, TextureRecordGLES> m_Records;
};

class GLWrapperGLES;

// Per-device texture-unit records and the four shared sampler objects (point/bilinear x clamp/repeat).
struct DeviceStateGLES
{
    struct Unit
    {
        uint32_t texture = 0xFFFFFFFF;
        int samplerKind = 4;
        uint32_t target = 0;
    };
    GLWrapperGLES* gl = nullptr;
    int activeUnit = -1;
    int unitsInUse = 0;
    Unit units[32];
    uint32_t sharedSamplers[4] = {};
};

void SetDeviceProgramGLES(DeviceStateGLES& state, uint32_t program, bool usesPatches, int patchVertices,
                          uint32_t clipMask);
void SetDeviceTextureGLES(DeviceStateGLES& state, uint32_t texture, uint32_t target, int unit, int samplerKind);
void ResetDeviceTextureUnitsGLES(DeviceStateGLES& state);
void ReleaseDeviceSamplersGLES(DeviceStateGLES& state);
