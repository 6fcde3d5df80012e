#pragma once
// Geometry jobs: job-system jobs that write CPU-generated geometry straight into device memory,
// either a named vertex/index buffer mapped by the device (geometry jobs, identified by a handle
// that lives at most one frame) or one chunk of the dynamic vertex buffer shared by a set of
// records (dynamic geometry jobs). All bookkeeping runs on the thread that owns the device; the
// jobs write only the memory mapped for them.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

// What a geometry job receives: where to write and how much room there is. Pointers are null
// when the buffer could not be mapped (the job still runs).
struct GeometryJobOutput
{
    void* vertices;
    void* indices;
    uint32_t vertexSize;
    uint32_t indexSize;
};

// One geometry job to schedule; the device fills `output` before the job runs.
struct GeometryJobData
{
    GeometryJobHandle handle;
    GeometryJobOutput* output;
    GfxBuffer* vertexBuffer;
    uint32_t vertexOffset;
    uint32_t vertexSize;
    GfxBuffer* indexBuffer;
    uint32_t indexOffset;
    uint32_t indexSize;
};

// One record of a dynamic geometry job set; the device fills the write pointers.
struct DynamicGeometryJobData
{
    void* vertices;
    uint16_t* indices;
    uint32_t vertexCount;
    uint32_t indexCount;
    uint32_t stride;
};

// Where each record of a set writes inside one chunk: records follow each other, each starting at
// an offset rounded up to its own stride; the chunk's stride is the least common multiple of the
// strides. False (nothing laid out) when the strides or sizes are beyond any real chunk.
struct DynamicGeometryLayout
{
    uint32_t chunkStride;
    uint32_t vertexCount;
    uint32_t indexCount;
};
bool LayoutDynamicGeometryRecords(const DynamicGeometryJobData* records, int count, uint64_t* vertexOffsets,
                                  DynamicGeometryLayout& layout);
