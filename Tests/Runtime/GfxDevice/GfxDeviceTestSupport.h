#pragma once
// Shared pieces of the device tests: a memory-backed dynamic vertex buffer
// that records its chunks and draws, a recording device that owns one, and a scope that puts the
// capability flags the transforms read back.
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/DynamicVBONull.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/MeshData/VertexChannelLayout.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Tests/Common/ScopedCommandLine.h"

#include <atomic>
#include <string>
#include <vector>

class ScopedCapsFlags
{
  public:
    ScopedCapsFlags(bool openGLConventions, bool reversedZ)
        : m_GL(GetGraphicsCaps().usesOpenGLConventions), m_Reversed(GetGraphicsCaps().usesReversedZ)
    {
        GetGraphicsCaps().usesOpenGLConventions = openGLConventions;
        GetGraphicsCaps().usesReversedZ = reversedZ;
    }
    ~ScopedCapsFlags()
    {
        GetGraphicsCaps().usesOpenGLConventions = m_GL;
        GetGraphicsCaps().usesReversedZ = m_Reversed;
    }

  private:
    bool m_GL, m_Reversed;
};

struct RecordedChunkDraw
{
    std::vector<uint8_t> vertices;
    uint32_t vertexCount;
    uint32_t channelMask;
    std::vector<uint16_t> indices;
};

class TestDynamicVBO : public DynamicVBO
{
  public:
    ~TestDynamicVBO() override
    {
        delete[] m_Memory;
        delete[] m_Indices;
    }
    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType topology,
                  DynamicVBOChunk& chunk) override
    {
        if (refuse)
            return false;
        delete[] m_Memory;
        m_Memory = new uint8_t[stride * vertexCount + 1];
        delete[] m_Indices;
        m_Indices = new uint16_t[indexCount + 1];
        chunk.vertices = m_Memory;
        chunk.indices = m_Indices;
        chunk.id = ++chunksTaken;
        chunk.stride = stride;
        chunk.vertexCount = vertexCount;
        chunk.indexCount = indexCount;
        chunk.topology = topology;
        return true;
    }
    void ReleaseChunk(DynamicVBOChunk& chunk, uint32_t verticesUsed, uint32_t indicesUsed) override
    {
        chunk.vertexCount = verticesUsed;
        chunk.indexCount = indicesUsed;
        ++chunksReleased;
    }
    void DrawChunk(const DynamicVBOChunk& chunk, uint32_t channelMask, const VertexChannelLayout&, VertexDeclaration*,
                   const DrawBuffersRange*, int) override
    {
        // As every dynamic vertex buffer: chunks that jobs fill are committed before a draw.
        CommitPendingGeometryJobs();
        const uint8_t* bytes = static_cast<const uint8_t*>(chunk.vertices);
        draws.push_back(RecordedChunkDraw{std::vector<uint8_t>(bytes, bytes + chunk.vertexCount * chunk.stride),
                                          chunk.vertexCount, channelMask,
                                          std::vector<uint16_t>(chunk.indices, chunk.indices + chunk.indexCount)});
    }

    bool refuse = false;
    int chunksTaken = 0;
    int chunksReleased = 0;
    std::vector<RecordedChunkDraw> draws;

  private:
    uint8_t* m_Memory = nullptr;
    uint16_t* m_Indices = nullptr;
};

// A recording device whose dynamic vertex buffer is a TestDynamicVBO.
class TestRecordingDevice : public GfxDeviceRecording
{
  public:
    DynamicVBO* CreateDynamicVBO() override
    {
        createCount.fetch_add(1);
        // Recorded as called; the null device's own buffer is not the one under test.
        if (DynamicVBO* own = GfxDeviceRecording::CreateDynamicVBO())
            TARVO_DELETE(own, kMemGfxDevice);
        return TARVO_NEW(TestDynamicVBO, kMemGfxDevice)();
    }
    TestDynamicVBO& VBO() { return *static_cast<TestDynamicVBO*>(GetDynamicVBO()); }
    std::atomic<int> createCount{0};
};

// The null device's dynamic vertex buffer, keeping a copy of what each drawn chunk holds.
class RecordingDynamicVBONull : public DynamicVBONull
{
  public:
    void DrawChunk(const DynamicVBOChunk& chunk, uint32_t channelMask, const VertexChannelLayout& layout,
                   VertexDeclaration* declaration, const DrawBuffersRange* ranges, int rangeCount) override
    {
        DynamicVBONull::DrawChunk(chunk, channelMask, layout, declaration, ranges, rangeCount);
        const uint8_t* bytes = static_cast<const uint8_t*>(chunk.vertices);
        draws.push_back(RecordedChunkDraw{
            bytes != nullptr ? std::vector<uint8_t>(bytes, bytes + chunk.vertexCount * chunk.stride)
                             : std::vector<uint8_t>(),
            chunk.vertexCount, channelMask,
            chunk.indices != nullptr ? std::vector<uint16_t>(chunk.indices, chunk.indices + chunk.indexCount)
                                     : std::vector<uint16_t>()});
    }
    std::vector<RecordedChunkDraw> draws;
};

// A recording device whose buffers can be mapped (their bytes stay readable) and whose dynamic
// vertex buffer is the null one with recorded draws.
class MappingRecordingDevice : public GfxDeviceRecording
{
  public:
    ~MappingRecordingDevice() override { EndGeometryJobFrame(); }
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override
    {
        GfxDeviceRecording::BeginBufferWrite(buffer, offset, size);
        if (buffer == nullptr || offset > buffer->desc.size || size > buffer->desc.size - offset)
            return nullptr;
        ++mapped;
        return const_cast<uint8_t*>(GetNullBufferData(buffer)) + offset;
    }
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override
    {
        GfxDeviceRecording::EndBufferWrite(buffer, bytesWritten);
        committed.push_back(bytesWritten);
    }
    DynamicVBO* CreateDynamicVBO() override
    {
        if (DynamicVBO* own = GfxDeviceRecording::CreateDynamicVBO())
            TARVO_DELETE(own, kMemGfxDevice);
        return TARVO_NEW(RecordingDynamicVBONull, kMemGfxDevice)();
    }
    RecordingDynamicVBONull& VBO() { return *static_cast<RecordingDynamicVBONull*>(GetDynamicVBO()); }
    int mapped = 0;
    std::vector<size_t> committed;
};

struct ScopedTextureIdMap
{
    ScopedTextureIdMap() { TextureIdMap::Initialize(); }
    ~ScopedTextureIdMap() { TextureIdMap::Cleanup(); }
};
