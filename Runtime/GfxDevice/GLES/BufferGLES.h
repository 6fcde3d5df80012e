#pragma once
// The OpenGL ES device's GfxBuffer: one pooled GL data buffer, written by mapping where the context
// can map ranges and through a CPU staging copy where it cannot. Dynamic buffers are orphaned rather
// than waited on; stream buffers append unsynchronised and are replaced only when a write starts
// again at offset 0. Only the thread that holds the device uses it.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstddef>
#include <cstdint>

class DataBufferGLES;

enum GfxBufferTargetGLES
{
    kGfxBufferTargetVertex = 1,
    kGfxBufferTargetIndex = 2,
};

enum GfxBufferUsageGLES
{
    kGfxBufferUsageStatic = 0,
    kGfxBufferUsageDynamic = 1,
    kGfxBufferUsageStream = 2,
    kGfxBufferUsageStaticCopy = 3,
};

class BufferGLES : public GfxBuffer
{
  public:
    BufferGLES(const GfxBufferDesc& description, const void* initialData);
    ~BufferGLES() override;
    BufferGLES(const BufferGLES&) = delete;
    BufferGLES& operator=(const BufferGLES&) = delete;

    // Replaces the whole contents (a data buffer the GPU may still read is orphaned).
    void Update(const void* data);
    // Size 0 means the rest of the buffer; offset + size is clamped to the buffer. Null when nothing
    // can be written (offset past the end, a write already open, or a usage that cannot be mapped).
    void* BeginWrite(size_t offset, size_t size);
    // bytesWritten is clamped to what BeginWrite handed out.
    void EndWrite(size_t bytesWritten);

    // For the draw path: marks the data buffer as read by the GPU this frame; its GL name (0 none).
    uint32_t MarkUsedForDraw();
    uint32_t GetGLName() const;
    DataBufferGLES* GetDataBuffer() const { return m_Data; }
    // The data-buffer usage (DataBufferUsageGLES) chosen from the description's target and usage.
    uint32_t GetUsageKind() const { return m_UsageKind; }
    bool IsWriteOpen() const { return m_WriteOpen; }
    size_t GetStagingCapacity() const { return m_Staging.capacity(); }

    static uint32_t UsageKindOf(uint32_t target, uint32_t usage);

  private:
    void EnsureDataBuffer(size_t size);
    void ReleaseDataBuffer();

    DataBufferGLES* m_Data = nullptr;
    uint32_t m_UsageKind = 0;
    dynamic_array<uint8_t> m_Staging = dynamic_array<uint8_t>(kMemDynamicArray);
    bool m_Mapped = false;
    bool m_WriteOpen = false;
    size_t m_WriteOffset = 0;
    size_t m_WriteSize = 0;
};
