#pragma once
// The device's geometry-job bookkeeping (GfxDevice internals; see GeometryJobs.h).
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/HandlePool.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Jobs/JobTypes.h"

struct GeometryJobTask
{
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    uint32_t vertexSize = 0;
    uint32_t indexSize = 0;
    JobFence fence;
};

struct GeometryJobTasks
{
    explicit GeometryJobTasks(MemLabel label) : handles(label), tasks(label) {}

    HandlePool handles;
    dynamic_array<GeometryJobTask> tasks;
    // The chunk the last set of dynamic jobs fills; committed once by whoever clears `pending`.
    DynamicVBOChunk chunk;
    uint32_t chunkVertices = 0;
    uint32_t chunkIndices = 0;
    int32_t pending = 0;
    JobFence dynamicFence;
    Mutex mutex;
};

GeometryJobTasks* CreateGeometryJobTasks(MemLabel label);
// Waits for every job still running, commits nothing (the back end is gone), frees the tasks.
void DestroyGeometryJobTasks(GeometryJobTasks* tasks, MemLabel label);
