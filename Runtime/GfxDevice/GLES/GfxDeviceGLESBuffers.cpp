/*
 * Carries the device's buffer calls through to BufferGLES: a generic GfxBuffer pointer is cast and
 * the object does the updating and mapping, while AddBufferToDevice and RemoveBufferFromDevice
 * keep the device informed of which buffers exist. Vertex layouts become declarations through the
 * cache in m_VertexDeclarations, and BindVertexStreams hands such a declaration to the attribute
 * binding together with its buffers. Teardown has a fixed order: whatever holds pooled data
 * buffers lets go of them before the pool is destroyed.
 */
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/BufferGLES.h"
#include "Runtime/GfxDevice/GLES/DataBufferGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/TextureUploadsGLES.h"

namespace
{
constexpr int kGLLabelBuffer = 0;
}

GfxBuffer* GfxDeviceGLES::CreateBuffer(const GfxBufferDesc& desc, const void* initialData)
{
    BufferGLES* buffer = TARVO_NEW(BufferGLES, kMemGfxDevice)(desc, initialData);
    AddBufferToDevice(buffer);
    return buffer;
}

void GfxDeviceGLES::UpdateBuffer(GfxBuffer* buffer, const void* data)
{
    if (buffer != nullptr)
        static_cast<BufferGLES*>(buffer)->Update(data);
}

void* GfxDeviceGLES::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    return buffer != nullptr ? static_cast<BufferGLES*>(buffer)->BeginWrite(offset, size) : nullptr;
}

void GfxDeviceGLES::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    if (buffer != nullptr)
        static_cast<BufferGLES*>(buffer)->EndWrite(bytesWritten);
}

void GfxDeviceGLES::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // The device must drop its reference while the object still exists, so this comes before the
    // delete.
    RemoveBufferFromDevice(buffer);
    BufferGLES* own = static_cast<BufferGLES*>(buffer);
    TARVO_DELETE(own, kMemGfxDevice);
}

VertexDeclaration* GfxDeviceGLES::GetVertexDeclaration(const VertexChannelLayout& layout)
{
    return m_VertexDeclarations.GetVertexDeclaration(layout);
}

void GfxDeviceGLES::CommitVertexDeclarations()
{
    m_VertexDeclarations.CommitPending();
}

void* GfxDeviceGLES::GetNativeBufferPointer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    // The pointer carries the GL name as a number, so name 7 comes back as address 7. Callers must
    // cast it back and never dereference it.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<BufferGLES*>(buffer)->GetGLName()));
}

void* GfxDeviceGLES::GetNativeBufferHandle(GfxBuffer* buffer)
{
    return GetNativeBufferPointer(buffer);
}

void GfxDeviceGLES::SetBufferName(GfxBuffer* buffer, const char* name)
{
    if (buffer == nullptr || name == nullptr)
        return;
    const uint32_t glName = static_cast<BufferGLES*>(buffer)->GetGLName();
    // Name 0 means there is no GL object that could carry a label.
    if (glName != 0)
        m_Api.SetObjectLabel(kGLLabelBuffer, glName, name);
}

int GfxDeviceGLES::BindVertexStreams(uint32_t channelMask, VertexDeclaration* declaration,
                                     GfxBuffer* const* vertexBuffers, const int* strides, int streamCount,
                                     int baseVertex, int vertexCount, const int8_t* locations)
{
    VertexStreamsGLES streams;
    streams.declaration = VertexDeclarationGLES::FromHandle(declaration);
    streams.buffers = vertexBuffers;
    streams.strides = strides;
    streams.streamCount = streamCount;
    streams.baseVertex = baseVertex;
    streams.vertexCount = vertexCount;
    streams.locations = locations;
    return BindVertexAttributesGLES(m_Api, *this, channelMask, streams);
}

bool GfxDeviceGLES::BindIndexBuffer(GfxBuffer* indexBuffer)
{
    // A null index buffer binds name 0, which clears the element binding, and the result is then
    // false.
    const uint32_t name = indexBuffer != nullptr ? static_cast<BufferGLES*>(indexBuffer)->MarkUsedForDraw() : 0;
    m_Api.BindElementBuffer(name);
    return name != 0;
}

void GfxDeviceGLES::ReleaseBuffersAndTextures()
{
    // Compute buffers are released into the data buffer pool, so this has to run before the pool's
    // Destroy below.
    ReleaseComputeGLES();
    ReleaseDeviceSamplersGLES(m_TextureUnits);
    ForgetAllSparseTextures();
    DestroyAllTextureRecordsGLES();
    // The default vertex buffers go back to the pool before it is destroyed.
    for (GfxBuffer*& buffer : m_DefaultVertexBuffers)
    {
        // Null entries are ignored by DeleteBuffer, and clearing each entry afterwards keeps a
        // repeated release from deleting it twice.
        DeleteBuffer(buffer);
        buffer = nullptr;
    }
    DataBufferPoolGLES::Destroy();
    m_VertexDeclarations.Clear();
}

// Covers the sparse texture, texture record and pool state, which is reached here without a
// device; per-device members are left to ReleaseBuffersAndTextures.
GfxDeviceGLES::ProcessWideResourcesGLES::~ProcessWideResourcesGLES()
{
    ForgetAllSparseTextures();
    DestroyAllTextureRecordsGLES();
    DataBufferPoolGLES::Destroy();
}
