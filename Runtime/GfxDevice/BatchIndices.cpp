/*
 * Decides whether a mesh is small and plain enough to be merged, and rewrites 16-bit indices so
 * that several meshes can share one vertex range. PlanBatchIndices works out sizes and join
 * indices from the source data alone, and CopyBatchIndices writes the indices. Both must count
 * alike, or the copied meshes would overlap or leave gaps.
 */
#include "Runtime/GfxDevice/BatchIndices.h"

#include "Runtime/MeshData/VertexData.h"

bool CanDynamicBatchVertices(uint32_t vertexCount, uint32_t channelMask, bool hasVertexData, bool batchable)
{
    if (vertexCount > kDynamicBatchMaxVertices || !hasVertexData)
        return false;
    // With the vertex limit checked first the product cannot overflow; four channels allow up to
    // 225 vertices.
    if (vertexCount * static_cast<uint32_t>(__builtin_popcount(channelMask)) > kDynamicBatchMaxAttributes)
        return false;
    return batchable;
}

bool IsBatchableVertexFormat(const VertexChannelLayout& layout)
{
    static const int kFloatChannels[3] = {kShaderChannelVertex, kShaderChannelNormal, kShaderChannelTangent};
    for (int c : kFloatChannels)
        if (layout.channels[c].IsValid() && layout.channels[c].format != kChannelFormatFloat)
            return false;
    int texCoordBytes = 0;
    for (int c = kShaderChannelTexCoord0; c <= kShaderChannelTexCoord3; ++c)
        texCoordBytes += layout.channels[c].dimension * GetChannelFormatSize(layout.channels[c].format);
    return texCoordBytes % 4 == 0;
}

// Wraps modulo 65536, so baseVertex may be below firstVertex: index 105 with first 100 and base 20
// gives 105 + 65456 = 65561, which is 25.
static uint16_t OffsetIndex(uint16_t index, uint32_t firstVertex, uint32_t baseVertex)
{
    return static_cast<uint16_t>(index + static_cast<uint16_t>(baseVertex - firstVertex));
}

uint32_t PlanBatchIndices(const BatchMeshIndices* meshes, int count, bool strips, BatchIndexPlan* plans)
{
    uint32_t vertices = 0, indices = 0;
    uint16_t lastWritten = 0;
    for (int i = 0; i < count; ++i)
    {
        const BatchMeshIndices& m = meshes[i];
        plans[i] = BatchIndexPlan{vertices, indices, lastWritten};
        uint32_t written = m.count;
        // Strips of 3 and 4 indices take 4 and 6 places: one for padding, then two for joining.
        if (strips)
            written += (m.count & 1u) + (vertices != 0 ? 2u : 0u);
        if (m.count > 0)
            lastWritten = OffsetIndex(m.indices[m.count - 1], m.firstVertex, vertices);
        indices += written;
        vertices += m.vertexCount;
    }
    return indices;
}

uint32_t CopyBatchIndices(uint16_t* destination, const uint16_t* source, uint32_t count, uint32_t firstVertex,
                          uint32_t baseVertex, bool joinStrips, uint16_t joinIndex)
{
    uint32_t written = 0;
    if (joinStrips && baseVertex != 0)
    {
        destination[written++] = joinIndex;
        // An empty mesh repeats the join index, to keep to the planned two.
        destination[written++] = count > 0 ? OffsetIndex(source[0], firstVertex, baseVertex) : joinIndex;
    }
    for (uint32_t i = 0; i < count; ++i)
        destination[written++] = OffsetIndex(source[i], firstVertex, baseVertex);
    // Padding to an even count keeps the next strip's winding.
    if (joinStrips && (count & 1u))
    {
        const uint16_t last = destination[written - 1];
        destination[written++] = last;
    }
    return written;
}
