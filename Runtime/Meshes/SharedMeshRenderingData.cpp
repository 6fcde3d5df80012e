/*
 * Holds what drawing a mesh needs from the device: vertex streams, an index buffer, a vertex
 * format and sub-mesh ranges. The record is filled by the mesh's upload, and FillMeshBuffers turns
 * one or two records into a bindable set with a vertex declaration. Streams are packed from slot
 * 0, so a null buffer ends the list wherever they are walked.
 */
#include "Runtime/Meshes/SharedMeshRenderingData.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MeshVertexFormat.h"

#include <cstring>

SharedMeshRenderingData::SharedMeshRenderingData(MemLabel label) : subMeshes(label), m_Label(label) {}

// The copy starts with a reference count of its own at 1 and points at the source's buffers; none
// are duplicated.
SharedMeshRenderingData::SharedMeshRenderingData(const SharedMeshRenderingData& source)
    : ThreadSharedObject(1), indexBuffer(source.indexBuffer), vertexFormat(source.vertexFormat),
      vertexCount(source.vertexCount), channelMask(source.channelMask), subMeshes(source.subMeshes),
      m_Label(source.m_Label)
{
    for (int s = 0; s < 4; ++s)
        streams[s] = source.streams[s];
}

int SharedMeshRenderingData::GetStreamCount() const
{
    int count = 0;
    // Stops at the first gap: with buffers in slots 0, 1 and 3 the count is 2.
    while (count < 4 && streams[count].buffer != nullptr)
        ++count;
    return count;
}

void SharedMeshRenderingData::ReleaseBuffers(GfxDevice& device)
{
    if (indexBuffer != nullptr)
        device.DeleteBuffer(indexBuffer);
    indexBuffer = nullptr;
    for (Stream& stream : streams)
    {
        if (stream.buffer != nullptr)
            device.DeleteBuffer(stream.buffer);
        stream = Stream();
    }
    // FillMeshBuffers takes a null format as "nothing to draw".
    vertexFormat = nullptr;
}

bool SameBufferDesc(const GfxBufferDesc& a, const GfxBufferDesc& b)
{
    // Stride is left out, so a caller that reuses a buffer has to store the new stride itself.
    return a.size == b.size && a.target == b.target && a.usage == b.usage && a.flags == b.flags;
}

void SharedMeshRenderingData::UpdateIndexBuffer(GfxDevice& device, const GfxBufferDesc& desc, const void* data)
{
    if (indexBuffer != nullptr && SameBufferDesc(indexBuffer->desc, desc) &&
        (indexBuffer->desc.usage == 1 || indexBuffer->desc.usage == 2))
    {
        device.UpdateBuffer(indexBuffer, data);
        return;
    }
    // Reached when there is no buffer, the description differs or the usage rules out updates. If
    // creation fails, the pointer ends up null.
    if (indexBuffer != nullptr)
        device.DeleteBuffer(indexBuffer);
    indexBuffer = device.CreateBuffer(desc, data);
}

SharedGfxBuffer::~SharedGfxBuffer()
{
    if (m_Buffer != nullptr)
        if (GfxDevice* device = GetGfxDevicePtr())
            device->DeleteBuffer(m_Buffer);
}

bool FillMeshBuffers(const SharedMeshRenderingData& data, const SharedMeshRenderingData* additional,
                     uint32_t requiredChannels, uint32_t flags, PreparedMeshBuffers& out)
{
    MeshBuffers& buffers = out.buffers;
    if (data.vertexFormat == nullptr || data.vertexCount == 0)
    {
        buffers = MeshBuffers();
        out.declaration = nullptr;
        return false;
    }
    // With nonzero flags the index buffer and streams already in `out` stay, and new ones are
    // appended: one present plus two here makes three.
    if (flags == 0)
    {
        buffers.indexBuffer = data.indexBuffer;
        buffers.streamCount = 0;
    }
    const auto append = [&](const SharedMeshRenderingData& source)
    {
        int appended = 0;
        for (const SharedMeshRenderingData::Stream& stream : source.streams)
        {
            // Streams beyond kMaxStreams are left out without an error.
            if (stream.buffer == nullptr || buffers.streamCount >= MeshBuffers::kMaxStreams)
                break;
            buffers.streams[buffers.streamCount++] = {stream.buffer, static_cast<int>(stream.stride)};
            ++appended;
        }
        return appended;
    };
    append(data);
    uint32_t available = data.vertexFormat->GetAvailableChannels();
    const MeshVertexFormat* additionalFormat = nullptr;
    // The second format counts once at least one of its streams was bound; otherwise the
    // declaration would describe channels with no buffer behind them.
    if (additional != nullptr && additional->vertexFormat != nullptr && append(*additional) > 0)
    {
        available |= additional->vertexFormat->GetAvailableChannels();
        additionalFormat = additional->vertexFormat;
    }
    // Bit 0 skips both the default streams and the declaration, leaving out.declaration as the
    // caller had it.
    if ((flags & 1) == 0)
    {
        if (GfxDevice* device = GetGfxDevicePtr())
            AddDefaultVertexStreams(*device, buffers, static_cast<int>(data.vertexCount), requiredChannels, available);
        out.declaration = GetVertexDeclarationForChannels(data.vertexFormat, requiredChannels, additionalFormat);
    }
    return buffers.indexBuffer != nullptr || buffers.streamCount > 0;
}
