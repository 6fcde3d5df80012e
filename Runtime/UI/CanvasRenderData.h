#pragma once
// What a canvas hands to its batch builder: one render instruction per canvas renderer (and one
// more per pop instruction), the handles through which renderers find their instructions, and the
// totals and flags that say what must be rebuilt. Renderers write their instructions only from
// the main thread, in CanvasManager::SyncDirtyRenderers.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/MeshData/SharedMeshData.h"
#include "Runtime/UI/CanvasBatchData.h"

#include <cstdint>

class CanvasRenderer;
struct CanvasRenderData;

// Sub-meshes (and materials) an instruction draws at most.
constexpr int kCanvasMaxSubMeshes = 8;

// Render-data flags.
enum CanvasRenderDataFlags : uint16_t
{
    kCanvasBatchesDirty = 2,   // the instructions changed: batches must be rebuilt
    kCanvasHierarchyDirty = 4, // the hierarchy changed: the instruction list must be rebuilt
};

struct CanvasInstructionHandle
{
    CanvasRenderData* renderData = nullptr; // null: no instruction
    int32_t instructionIndex = -1;
    int32_t handleIndex = -1;
    int32_t absoluteDepth = -1;

    bool IsValid() const { return renderData != nullptr; }
    void Reset() { *this = CanvasInstructionHandle(); }
};

struct CanvasRenderInstruction
{
    int32_t materials[kCanvasMaxSubMeshes] = {};
    SubMesh subMeshes[kCanvasMaxSubMeshes] = {};
    int32_t drawCount = 0;
    int32_t textureID = 0;
    int32_t alphaTextureID = 0;
    float texelSize[2] = {0, 0};
    float textureSize[2] = {0, 0};
    SharedMeshData* meshData = nullptr; // counted reference
    int32_t instructionIndex = 0;
    Matrix4x4f localMatrix = Matrix4x4f::identity;
    CanvasBounds meshBounds;
    CanvasBounds canvasBounds;
    float rectLow[4] = {0, 0, 0, 0};  // minX, minY, -maxX, -maxY
    float rectHigh[4] = {0, 0, 0, 0}; // maxX, maxY, -minX, -minY
    ColorRGBAf color = ColorRGBAf(1, 1, 1, 1);
    float groupAlpha = 1.0f;
    float clipRect[4] = {0, 0, 0, 0};
    bool alphaOnlyTexture = false;
    bool rectClipping = false;
    bool nestedPlaceholder = false;
    bool flat = true;
    bool cull = false;

    // Sets both rectangle forms from the x and y of `bounds`.
    void SetRectangles(const CanvasBounds& bounds);
    void ReleaseMeshData();
};

// A new colour waiting for the next sync. A renderer whose only change is its colour queues it here
// instead of joining the dirty set, so the sync writes the colours from this compact list without
// visiting the renderers.
struct CanvasPendingColor
{
    int32_t instructionIndex; // -1: withdrawn
    ColorRGBAf color;
};

struct CanvasRenderData
{
    Matrix4x4f rootMatrix = Matrix4x4f::identity;
    dynamic_array<CanvasInstructionHandle*> handles;
    dynamic_array<CanvasRenderInstruction, 16> instructions;
    dynamic_array<CanvasPendingColor> pendingColors;
    int32_t vertexTotal = 0;
    int32_t indexTotal = 0;
    uint16_t flags = 0;
    CanvasBatchData batchData;

    CanvasRenderData() = default;
    ~CanvasRenderData();
    CanvasRenderData(const CanvasRenderData&) = delete;
    CanvasRenderData& operator=(const CanvasRenderData&) = delete;

    // Appends a default instruction and a handle for the renderer's main (isPop false) or pop
    // instruction, makes `owner` the renderer's canvas and marks everything of it to be synced.
    void AttachRenderer(CanvasRenderer& renderer, bool isPop, class Canvas& owner);
    // Releases the instruction's mesh data and empties the handle; the instruction itself stays
    // until the next rebuild.
    void ReleaseHandle(CanvasInstructionHandle& handle);
    // Writes the queued colours into their instructions (asking for new batches when there were
    // any) and empties the queue.
    void ApplyPendingColors();
    // Resets every handle that still points here and empties the arrays (the queued colours
    // too: their indices name the old list); Drop also frees them.
    void Reset();
    void Drop();
};
