#pragma once
// A canvas's geometry, rebuilt off the main thread when its instructions changed: a job chain
// expands the instructions into one record per drawn sub-mesh, culls them, gives each a depth so
// that records which do not overlap may share a batch, sorts them and cuts them into batches; its
// last jobs write every vertex of the canvas into one vertex block and every index into one
// 16-bit index block. Every pass but the few serial steps between them is split into chunks that
// run side by side and write apart; the serial steps read the chunks in a fixed order, so the
// result does not depend on the workers. The main thread waits for the fence before it reads or
// changes anything the jobs use (the instructions and their mesh data, the blocks, the groups).
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Jobs/JobTypes.h"

#include <algorithm>
#include <cstdint>

struct CanvasRenderInstruction;
class CanvasGeometryHolder;
class CanvasPropertyBlock;
class VertexDeclaration;

// Bounds as min and max; a new one is empty (min +inf, max -inf).
struct CanvasBounds
{
    Vector3f min = Vector3f(kInfinity, kInfinity, kInfinity);
    Vector3f max = Vector3f(-kInfinity, -kInfinity, -kInfinity);
    static constexpr float kInfinity = __builtin_huge_valf();

    bool IsEmpty() const { return !(min.x <= max.x && min.y <= max.y && min.z <= max.z); }
    void Encapsulate(const CanvasBounds& other)
    {
        min = Vector3f(std::min(min.x, other.min.x), std::min(min.y, other.min.y), std::min(min.z, other.min.z));
        max = Vector3f(std::max(max.x, other.max.x), std::max(max.y, other.max.y), std::max(max.z, other.max.z));
    }
};

enum CanvasDrawGroupKind : int32_t
{
    kCanvasGroupBatches = 0,
    kCanvasGroupNestedCanvas = 1,
};

struct CanvasDrawGroup
{
    int32_t kind = kCanvasGroupBatches;
    int32_t materialID = 0;
    int32_t firstBatch = 0;
    int32_t batchCount = 0;
};

// What one batch sets before it draws, and its range in the canvas's blocks (indices are relative
// to the batch's first vertex).
struct CanvasBatch
{
    int32_t mainTextureID = 0;
    int32_t alphaTextureID = 0;
    Vector4f texelSize = Vector4f(0, 0, 0, 0);
    Vector4f textureSampleAdd = Vector4f(0, 0, 0, 0);
    float useClipRect = 0.0f;
    Vector4f clipRect = Vector4f(0, 0, 0, 0);
    uint32_t indexStartBytes = 0;
    uint32_t indexCount = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
};

// How a canvas builds: from its render mode, bucket size and channel mask.
struct CanvasBatchSettings
{
    bool screenSpace = true;
    float bucketSize = 0.1f;
    int32_t minimumBucket = 1;
    int32_t channels = 0;
};

// The stride of the canvas vertex for the channel mask (bits 0-2 texture coordinates 1-3, 3
// normal, 4 tangent), and the device channel mask of that vertex.
uint32_t GetCanvasVertexStride(int32_t channels);
uint32_t GetCanvasDeviceChannelMask(int32_t channels);
// 0.04045 and below linear, a power curve up to 1, x^2.2 above 1.
float GammaToLinear(float x);

struct CanvasBatchJobState;

struct CanvasBatchData
{
    dynamic_array<CanvasDrawGroup> drawGroups;
    dynamic_array<CanvasBatch> batches;
    CanvasBounds batchBounds;
    // The written geometry (stride x vertexCount bytes, indexCount indices).
    dynamic_array<uint8_t, 16> vertices;
    dynamic_array<uint16_t> indices;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t stride = 24;
    int32_t channels = 0;
    JobFence fence;
    // The device side, made from the blocks on the main thread before the first draw after a
    // build: the two buffers and one property block per batch (shared with the renderers that
    // cameras draw, so a canvas drawn by a camera in the last frame makes new ones).
    CanvasGeometryHolder* vertexBuffer = nullptr;
    CanvasGeometryHolder* indexBuffer = nullptr;
    dynamic_array<CanvasPropertyBlock*> propertyBlocks;
    VertexDeclaration* declaration = nullptr;
    bool deviceDataStale = false;
    // The jobs' scratch, kept between builds (freed by Release).
    CanvasBatchJobState* jobState = nullptr;

    CanvasBatchData() = default;
    ~CanvasBatchData();
    CanvasBatchData(const CanvasBatchData&) = delete;
    CanvasBatchData& operator=(const CanvasBatchData&) = delete;

    // Schedules the job chain over the first `instructionCount` instructions and returns at once.
    // The instructions must not change until the fence is waited for.
    void Build(int32_t instructionCount, const CanvasRenderInstruction* instructions, int32_t vertexTotal,
               int32_t indexTotal, const CanvasBatchSettings& settings, float alpha);
    void Wait();
    // Waits, then empties everything.
    void Release();
    // Waits, then brings the device buffers and property blocks up to date. False when there is
    // nothing to draw with (no device, no vertices or no indices).
    bool PrepareDeviceData();
    void ReleaseDeviceData();
    static DrawBuffersRange GetDrawRange(const CanvasBatch& batch);
};
