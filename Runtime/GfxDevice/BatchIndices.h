#pragma once
// Pieces of dynamic batching that need no render node: which meshes may be combined and how
// their 16-bit indices are joined. Jobs of one batch run in parallel, so every job gets the index
// that joins its first strip to the previous mesh from the planner and never reads another job's
// output.
#include "Runtime/MeshData/VertexChannelLayout.h"

#include <cstddef>
#include <cstdint>

enum
{
    kDynamicBatchMaxVertices = 300,
    kDynamicBatchMaxAttributes = 900,
};

// At most 300 vertices and 900 vertex attributes (vertices x requested channels), and batchable.
bool CanDynamicBatchVertices(uint32_t vertexCount, uint32_t channelMask, bool hasVertexData, bool batchable);
// Position, normal and tangent in 32-bit floats, texture coordinates a multiple of 4 bytes together.
bool IsBatchableVertexFormat(const VertexChannelLayout& layout);

struct BatchMeshIndices
{
    const uint16_t* indices;
    uint32_t count;
    uint32_t firstVertex;
    uint32_t vertexCount;
};

struct BatchIndexPlan
{
    uint32_t baseVertex;  // vertices written before this mesh
    uint32_t indexOffset; // indices written before this mesh
    uint16_t joinIndex;   // the previous mesh's last written index (strips)
};

// Plans n meshes of one batch; answers the total index count.
uint32_t PlanBatchIndices(const BatchMeshIndices* meshes, int count, bool strips, BatchIndexPlan* plans);
// Writes one mesh's indices offset by baseVertex - firstVertex; strips after the first get the two
// joining indices first and an odd count repeats its last index. Answers the indices written.
uint32_t CopyBatchIndices(uint16_t* destination, const uint16_t* source, uint32_t count, uint32_t firstVertex,
                          uint32_t baseVertex, bool joinStrips, uint16_t joinIndex);
