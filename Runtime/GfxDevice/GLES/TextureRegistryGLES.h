#pragma once
// GL texture records of the OpenGL ES back end. They live in the device's texture-ID registry
// (TextureIdMap, one lock word): an ID's entry holds the slot of its record in a pool of records
// (slot + 1 in the native-texture field, so a foreign entry is never taken for a record) and the
// dimension. Records are created, changed and destroyed only on the thread that holds the device;
// other threads may ask the registry whether an ID is known, never read a record.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstddef>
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
    // When a draw or dispatch last bound it for writing (MemoryBarriersGLES), 0 never.
    uint64_t writeStamp = 0;
};

// The record of an ID; null when the registry does not know it (or holds no GLES record for it).
TextureRecordGLES* FindTextureRecordGLES(TextureID id);
// Finds or creates the record; a new one has no GL name, the given target, 1 x 1 x 1 and 1 mip. When
// device creation has not made the registry, the first record makes it.
TextureRecordGLES* GetOrCreateTextureRecordGLES(TextureID id, uint32_t target);
// Removes the ID from the registry and frees its record; the GL texture is left alone.
void DestroyTextureRecordGLES(TextureID id);
size_t GetTextureRecordCountGLES();
// Every record, without GL calls (device end, lost context); the registry too when a record made it.
void DestroyAllTextureRecordsGLES();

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
