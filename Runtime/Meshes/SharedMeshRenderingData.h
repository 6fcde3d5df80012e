#pragma once
// Reference-counted holders of GPU buffers, so render nodes and jobs keep the buffers they were
// built with while the mesh moves on. SharedMeshRenderingData is the GPU side of a mesh: index
// buffer, up to four vertex streams, the vertex format, and the sub-mesh draw ranges and vertex
// count the buffers were made from. SharedGfxBuffer wraps one buffer (skinned vertices).
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/MeshBatchData.h"

#include <cstdint>

class GfxDevice;
class MeshVertexFormat;

class SharedMeshRenderingData : public ThreadSharedObject
{
  public:
    explicit SharedMeshRenderingData(MemLabel label);
    // Count 1 with the same buffer handles (buffers are not duplicated).
    SharedMeshRenderingData(const SharedMeshRenderingData& source);
    SharedMeshRenderingData& operator=(const SharedMeshRenderingData&) = delete;
    // The owner releases the buffers first (ReleaseBuffers).
    ~SharedMeshRenderingData() override = default;

    MemLabel GetMemLabel() const { return m_Label; }
    int GetStreamCount() const;
    // Deletes the index and vertex buffers; strides 0, format forgotten.
    void ReleaseBuffers(GfxDevice& device);
    // In place when the description is equal and the buffer's usage is 1 or 2, else re-created.
    void UpdateIndexBuffer(GfxDevice& device, const GfxBufferDesc& desc, const void* data);

    struct Stream
    {
        GfxBuffer* buffer = nullptr;
        uint32_t stride = 0;
    };
    GfxBuffer* indexBuffer = nullptr;
    Stream streams[4];
    MeshVertexFormat* vertexFormat = nullptr;
    uint32_t vertexCount = 0;
    uint32_t channelMask = 0;
    dynamic_array<SubMeshInfo> subMeshes;

  private:
    MemLabel m_Label;
};

// Buffer descriptions are equal when size, target, usage and flags are.
bool SameBufferDesc(const GfxBufferDesc& a, const GfxBufferDesc& b);

class SharedGfxBuffer : public ThreadSharedObject
{
  public:
    explicit SharedGfxBuffer(GfxBuffer* buffer) : m_Buffer(buffer) {}
    // Deletes the buffer through the engine's device (nothing for a null buffer).
    ~SharedGfxBuffer() override;
    GfxBuffer* GetBuffer() const { return m_Buffer; }

  private:
    GfxBuffer* m_Buffer;
};

// Buffers for one pass from a mesh's GPU side (and an additional-streams mesh's, or null): index
// buffer unless `flags` is non-zero, the streams up to the first empty one, then, unless bit 0 of
// `flags`, the device's default streams for required channels neither mesh has and the
// declaration. False when neither an index buffer nor a stream results; a cleared record when the
// data has no vertex format or no vertices.
bool FillMeshBuffers(const SharedMeshRenderingData& data, const SharedMeshRenderingData* additional,
                     uint32_t requiredChannels, uint32_t flags, PreparedMeshBuffers& out);
