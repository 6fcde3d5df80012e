/*
 * Merges meshes into one chunk of the dynamic vertex buffer and draws them with a single call.
 * BeginDynamicBatch reserves the chunk, AddMeshToDynamicBatch appends transformed vertices and
 * rebased indices behind the running totals, and EndDynamicBatch releases, draws and counts. The
 * three share m_DynamicBatch and m_DynamicBatchChunk, so a device has one batch open at a time; if
 * no chunk was available, the other two return at once.
 */
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/BatchIndices.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ImmediateMode.h"
#include "Runtime/MeshData/TransformVertices.h"

#include <algorithm>
#include <chrono>
#include <cstring>

static uint64_t BatchNowTicks()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

// Quads are split while their indices are copied, so the chunk is requested as triangles and skips
// the buffer's own quad conversion.
static GfxPrimitiveType ChunkTopology(GfxPrimitiveType topology)
{
    return topology == kPrimitiveQuads ? kPrimitiveTriangles : topology;
}

bool GfxDevice::BeginDynamicBatch(uint32_t shaderChannels, uint32_t meshChannels, uint32_t stride,
                                  VertexDeclaration* declaration, uint32_t vertexCapacity, uint32_t indexCapacity,
                                  GfxPrimitiveType topology)
{
    DynamicBatchState& b = m_DynamicBatch;
    b = DynamicBatchState();
    b.startTicks = BatchNowTicks();
    b.shaderChannels = shaderChannels;
    b.meshChannels = meshChannels;
    b.stride = stride;
    b.declaration = declaration;
    b.vertexCapacity = vertexCapacity;
    // Four quad indices become six: a capacity of 8 reserves 12.
    b.indexCapacity = topology == kPrimitiveQuads ? indexCapacity * 6 / 4 : indexCapacity;
    b.topology = topology;
    if (m_DynamicBatchChunk == nullptr)
        m_DynamicBatchChunk = TARVO_NEW(DynamicVBOChunk, m_MemLabel)();
    *m_DynamicBatchChunk = DynamicVBOChunk();
    DynamicVBO* vbo = GetDynamicVBO();
    b.active = vbo != nullptr &&
               vbo->GetChunk(stride, vertexCapacity, b.indexCapacity, ChunkTopology(topology), *m_DynamicBatchChunk);
    return b.active;
}

bool GfxDevice::AddMeshToDynamicBatch(const Matrix4x4f& matrix, const DynamicBatchMesh& mesh)
{
    DynamicBatchState& b = m_DynamicBatch;
    if (!b.active)
        return false;
    const bool strips = b.topology == kPrimitiveTriangleStrip;
    const bool quads = b.topology == kPrimitiveQuads;
    // Dividing first drops an incomplete quad, as the copy loop does: 10 indices make 2 quads, so
    // 12 indices.
    uint32_t indexCount = quads ? mesh.indexCount / 4 * 6 : mesh.indexCount;
    // An odd strip takes one padding index, and a strip behind earlier vertices two joining ones,
    // so 5 indices then need 8.
    if (strips)
        indexCount += (mesh.indexCount & 1u) + (b.vertices != 0 ? 2u : 0u);
    // The chunk was sized by the caller; a mesh that does not fit is refused, never written past it.
    if (mesh.vertexCount > b.vertexCapacity - b.vertices || indexCount > b.indexCapacity - b.indices ||
        b.vertices + mesh.vertexCount > 0xFFFFu + 1u)
    {
        ErrorString("Dynamic batch: mesh does not fit the batch chunk; skipped");
        return false;
    }
    uint16_t* indexOut = m_DynamicBatchChunk->indices + b.indices;
    uint32_t written;
    if (quads)
    {
        written = 0;
        // The unsigned difference may wrap, yet the sum comes out right: with 10 vertices present
        // and firstVertex 100, index 103 becomes 13.
        const uint32_t offset = b.vertices - mesh.firstVertex;
        for (uint32_t q = 0; q + 3 < mesh.indexCount; q += 4)
        {
            const uint16_t* s = mesh.indices + q;
            const uint16_t order[6] = {s[0], s[1], s[2], s[0], s[2], s[3]};
            for (uint16_t index : order)
                indexOut[written++] = static_cast<uint16_t>(index + offset);
        }
    }
    else
        written = CopyBatchIndices(indexOut, mesh.indices, mesh.indexCount, mesh.firstVertex, b.vertices, strips,
                                   b.lastIndex);
    // Kept for joining the next strip; a mesh that wrote nothing leaves the older value.
    if (written > 0)
        b.lastIndex = indexOut[written - 1];
    uint8_t* vertexOut =
        static_cast<uint8_t*>(m_DynamicBatchChunk->vertices) + static_cast<size_t>(b.vertices) * b.stride;
    // Both sources start at firstVertex, matching the rebased indices. Each mesh's matrix is
    // applied here because the whole batch is drawn with one world matrix.
    TransformVertices(vertexOut, matrix, static_cast<int>(mesh.vertexCount),
                      mesh.vertices + static_cast<size_t>(mesh.firstVertex) * static_cast<size_t>(mesh.stride),
                      mesh.normalOffset, mesh.tangentOffset, mesh.stride,
                      mesh.extra != nullptr
                          ? mesh.extra + static_cast<size_t>(mesh.firstVertex) * static_cast<uint32_t>(mesh.extraLayout)
                          : nullptr,
                      mesh.extraLayout, mesh.transformFlags);
    b.vertices += mesh.vertexCount;
    b.indices += written;
    b.meshes++;
    return true;
}

void GfxDevice::EndDynamicBatch(int transformType)
{
    DynamicBatchState& b = m_DynamicBatch;
    if (!b.active)
        return;
    DynamicVBO* vbo = GetDynamicVBO();
    // Hands over the counts actually used, and has to come before the draw.
    vbo->ReleaseChunk(*m_DynamicBatchChunk, b.vertices, b.indices);
    // The vertices already carry their own matrices; any world matrix but the identity would
    // transform them a second time.
    Matrix4x4f identity;
    identity.SetIdentity();
    SetWorldMatrixAndType(identity, transformType);
    const VertexChannelLayout* layout = nullptr;
    VertexChannelLayout empty;
    std::memset(&empty, 0, sizeof(empty));
    layout = &empty;
    vbo->DrawChunk(*m_DynamicBatchChunk, b.shaderChannels, *layout, b.declaration, nullptr, 0);
    *m_DynamicBatchChunk = DynamicVBOChunk();
    GfxDeviceStats::RenderThreadCounters& stats = m_Stats.renderThread;
    stats.dynamicBatches++;
    stats.dynamicBatchedDrawCalls += b.meshes;
    stats.batchingTicks += BatchNowTicks() - b.startTicks;
    const int primitiveType = b.topology == kPrimitiveQuads ? kPrimitiveTriangles : b.topology;
    // Split quads are plain triangle lists: 12 indices count as 4. For the rest, a negative count
    // is cut to 0 before the unsigned cast.
    stats.batchedPrimitives +=
        static_cast<uint32_t>(b.topology == kPrimitiveQuads
                                  ? b.indices / 3
                                  : std::max(0, ImmediatePrimitiveCount(primitiveType, static_cast<int>(b.indices))));
    stats.batchedVertices += b.vertices;
    b.active = false;
}
