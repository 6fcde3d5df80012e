/*
 * Keeps a canvas's instruction array and the renderer handles that point into it consistent while
 * batch jobs may be reading. AttachRenderer appends an instruction and links a handle to it,
 * ReleaseHandle unlinks one without moving the others, and Reset empties everything for a rebuild.
 * Each of these waits for the jobs before it touches the arrays.
 */
#include "Runtime/UI/CanvasRenderData.h"

#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"

// Stores the maxima negated so that two rectangles overlap when each of the four lows of one is at
// most the matching high of the other. Bounds (0, 0) to (10, 5) give lows 0, 0, -10, -5 and highs
// 10, 5, 0, 0.
void CanvasRenderInstruction::SetRectangles(const CanvasBounds& bounds)
{
    rectLow[0] = bounds.min.x;
    rectLow[1] = bounds.min.y;
    rectLow[2] = -bounds.max.x;
    rectLow[3] = -bounds.max.y;
    rectHigh[0] = bounds.max.x;
    rectHigh[1] = bounds.max.y;
    rectHigh[2] = -bounds.min.x;
    rectHigh[3] = -bounds.min.y;
}

void CanvasRenderInstruction::ReleaseMeshData()
{
    if (meshData != nullptr)
        meshData->Release(meshData->GetMemLabel());
    meshData = nullptr;
}

CanvasRenderData::~CanvasRenderData()
{
    Reset();
    batchData.Release();
}

void CanvasRenderData::AttachRenderer(CanvasRenderer& renderer, bool isPop, Canvas& owner)
{
    CanvasManager* manager = GetCanvasManagerPtr();
    // Done while GetCanvas() still names the old canvas, before the next step switches it.
    if (renderer.GetCanvas() != &owner && manager != nullptr)
        manager->RemoveDirtyRenderer(renderer);
    renderer.SetCanvasInternal(&owner);
    // A new instruction may move the array the batch jobs read.
    batchData.Wait();
    CanvasInstructionHandle& handle = isPop ? renderer.GetPopHandle() : renderer.GetMainHandle();
    // The handle list must never keep the address of a handle that points elsewhere.
    if (handle.IsValid())
        handle.renderData->ReleaseHandle(handle);
    handle.renderData = this;
    // Both sizes are read before the push, so they name the slots about to be filled. They drift
    // apart when placeholders exist: after two renderers and one placeholder the indices are 3 and
    // 2.
    handle.instructionIndex = static_cast<int32_t>(instructions.size());
    handle.handleIndex = static_cast<int32_t>(handles.size());
    instructions.push_back(CanvasRenderInstruction());
    instructions.back().instructionIndex = handle.instructionIndex;
    handles.push_back(&handle);
    flags |= kCanvasBatchesDirty | kCanvasHierarchyDirty;
    renderer.ResetCountShares();
    // The new instruction is blank, so the renderer is marked dirty to have its data filled in
    // again.
    renderer.AddDirty(0xbff);
}

void CanvasRenderData::ReleaseHandle(CanvasInstructionHandle& handle)
{
    if (handle.renderData != this)
        return;
    batchData.Wait();
    if (handle.instructionIndex >= 0 && static_cast<size_t>(handle.instructionIndex) < instructions.size())
        instructions[static_cast<size_t>(handle.instructionIndex)].ReleaseMeshData();
    // The slot is nulled, not erased, so the indices held by the other handles stay valid until
    // the next rebuild.
    if (handle.handleIndex >= 0 && static_cast<size_t>(handle.handleIndex) < handles.size() &&
        handles[static_cast<size_t>(handle.handleIndex)] == &handle)
        handles[static_cast<size_t>(handle.handleIndex)] = nullptr;
    handle.Reset();
    flags |= kCanvasBatchesDirty | kCanvasHierarchyDirty;
}

void CanvasRenderData::ApplyPendingColors()
{
    if (pendingColors.empty())
        return;
    const size_t count = instructions.size();
    CanvasRenderInstruction* records = instructions.data();
    // Colours whose instruction no longer exists are dropped; the cast makes a negative index
    // huge, so it fails the same test. For repeated indices the last entry wins.
    for (const CanvasPendingColor& pending : pendingColors)
        if (static_cast<size_t>(pending.instructionIndex) < count)
            records[pending.instructionIndex].color = pending.color;
    pendingColors.clear();
    flags |= kCanvasBatchesDirty;
}

void CanvasRenderData::Reset()
{
    // The batch jobs read the instructions and their mesh data.
    batchData.Wait();
    // Handles live in the renderers and outlast this list, so they are unlinked before the arrays
    // are emptied.
    for (CanvasInstructionHandle* handle : handles)
        if (handle != nullptr && handle->renderData == this)
            handle->Reset();
    for (CanvasRenderInstruction& instruction : instructions)
        instruction.ReleaseMeshData();
    handles.clear();
    instructions.clear();
    pendingColors.clear();
    vertexTotal = 0;
    indexTotal = 0;
}

// Unlike Reset, also gives back the batch data and the arrays' memory. Reset must come first, as
// it needs the arrays to unlink handles and release meshes.
void CanvasRenderData::Drop()
{
    Reset();
    batchData.Release();
    handles.clear_dealloc();
    instructions.clear_dealloc();
    pendingColors.clear_dealloc();
}
