/*
 * Issues draws straight on the device and keeps the state around them in order. Mesh draws all end
 * in DrawSubmesh, which prepares buffers and a range for the applied channels; DrawMeshWithPass
 * wraps it in a save and restore of the world matrix. Procedural draws check the device's
 * capabilities first and add to the frame's render-thread counters themselves. The GL functions
 * share one process-wide set of three stacks that hold saved matrices only, while the current ones
 * live in the device.
 */
#include "Runtime/GfxDevice/DeviceDrawHelpers.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MeshBatchData.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

#include <algorithm>
#include <cmath>

// Measures the three basis columns and takes mirroring from the sign of the determinant. A scale
// of (2, 2, 2) gives 1, (1, 2, 1) gives 2, and (-1, 1, 1) has unit lengths but a negative
// determinant, so it gives 4.
int ComputeTransformTypeFromMatrix(const Matrix4x4f& matrix)
{
    float lengths[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        const float* column = matrix.GetPtr() + axis * 4;
        lengths[axis] = std::sqrt(column[0] * column[0] + column[1] * column[1] + column[2] * column[2]);
    }
    const float kTolerance = 0.00001f;
    int type = 0;
    const bool uniform =
        std::fabs(lengths[0] - lengths[1]) <= kTolerance && std::fabs(lengths[0] - lengths[2]) <= kTolerance;
    if (!uniform)
        type = 2;
    else if (std::fabs(lengths[0] - 1.0f) > kTolerance)
        type = 1;
    if (matrix.GetDeterminant() < 0.0f)
        type |= 4;
    return type;
}

void DrawSubmesh(GfxDevice& device, uint32_t channelMask, const MeshBatchData& mesh, int subMeshIndex)
{
    // The check comes before the cast: -1 would turn into 4294967295 and count as an index past
    // the end.
    if (subMeshIndex < 0)
        return;
    PreparedMeshBuffers buffers;
    DrawBuffersRange range;
    if (!PrepareMeshBuffers(mesh, channelMask, static_cast<uint32_t>(subMeshIndex), buffers, range))
        return;
    if (range.indexCount == 0)
        return;
    DrawPreparedMesh(device, buffers, &range, 1);
}

void DrawMeshWithPass(GfxDevice& device, uint32_t channelMask, const MeshBatchData& mesh, int subMeshIndex,
                      const Matrix4x4f& matrix, int transformType)
{
    if (subMeshIndex < -1)
        return;
    const Matrix4x4f saved = device.GetWorldMatrix();
    device.SetWorldMatrixAndType(matrix, transformType);
    if (subMeshIndex == -1)
    {
        for (int i = 0; i < mesh.subMeshCount; ++i)
            DrawSubmesh(device, channelMask, mesh, i);
    }
    else
    {
        DrawSubmesh(device, channelMask, mesh, subMeshIndex);
    }
    device.SetWorldMatrix(saved);
}

void DrawMeshDynamic(GfxDevice& device, uint32_t channelMask, const MeshBatchData& mesh)
{
    // The count is tested first, so subMeshes[0] is read only when there is one.
    if (mesh.subMeshCount <= 0 || mesh.subMeshes[0].indexCount == 0)
        return;
    DrawSubmesh(device, channelMask, mesh, 0);
}

void DrawProceduralNow(GfxDevice& device, int topology, int vertexCount, int instanceCount)
{
    if (instanceCount > 1 && !GetGraphicsCaps().hasInstancing)
    {
        ErrorString("Can't do instanced Graphics.DrawProcedural");
        return;
    }
    device.DrawNullGeometry(topology, vertexCount, instanceCount);
    GfxDeviceStats::RenderThreadCounters& counters = device.GetFrameStats().renderThread;
    // A negative vertex count adds 0 and an instance count below 1 counts as one: 36 vertices in
    // 10 instances add 360, in 0 instances 36.
    const uint32_t vertices =
        static_cast<uint32_t>(std::max(0, vertexCount)) * static_cast<uint32_t>(std::max(1, instanceCount));
    counters.drawCalls += 1;
    counters.drawCallsSecond += 1;
    counters.vertices += vertices;
    counters.primitives += vertices;
    counters.primitivesSecond += vertices;
}

void DrawProceduralIndirectNow(GfxDevice& device, int topology, ComputeBufferID argsBuffer, uint32_t argsOffset)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasInstancing || !caps.hasComputeShaders)
    {
        ErrorString("Can't do indirect Graphics.DrawProcedural");
        return;
    }
    if (argsBuffer == 0)
    {
        ErrorString("Graphics.DrawProceduralIndirect with invalid buffer");
        return;
    }
    device.DrawNullGeometryIndirect(topology, argsBuffer, argsOffset);
    GfxDeviceStats::RenderThreadCounters& counters = device.GetFrameStats().renderThread;
    counters.drawCalls += 1;
    counters.drawCallsSecond += 1;
    // The real counts sit in argsBuffer, which is not read here, so the counters go up by a
    // nominal 1.
    counters.vertices += 1;
    counters.primitives += 1;
    counters.primitivesSecond += 1;
}

void DrawBlitQuad(GfxDevice& device, bool flipY, const float rect[4])
{
    const float x0 = rect[0], x1 = rect[0] + rect[2];
    float yA = rect[1], yB = rect[1] + rect[3];
    // Only the texture rows swap; the corner positions stay. For rect (0, 0, 1, 1) the corners at
    // y 0 then get texture y 1.
    if (flipY)
        std::swap(yA, yB);
    device.ImmediateBegin(kPrimitiveQuads, 0xFFFFFFFFu);
    device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    // Each row is position x, y, then texture x, y. The corners go round the edge; a crossing
    // order would fold the quad.
    const float corners[4][4] = {{0, 0, x0, yA}, {0, 1, x0, yB}, {1, 1, x1, yB}, {1, 0, x1, yA}};
    for (const float* c : corners)
    {
        device.ImmediateTexCoordAll(c[2], c[3], 0.0f);
        device.ImmediateVertex(c[0], c[1], 0.1f);
    }
    device.ImmediateEnd();
}

// ---- GL matrix stacks ----

namespace
{
// depth is one more than the number of saved matrices and stays within 1 to 16. A push writes
// entries[depth - 1] before raising depth, so after the matching pop Top reads that same slot.
struct GLMatrixStack
{
    enum
    {
        kCapacity = 16
    };
    Matrix4x4f entries[kCapacity];
    int depth = 1;

    GLMatrixStack()
    {
        for (Matrix4x4f& entry : entries)
            entry.SetIdentity();
    }
    void Push(const Matrix4x4f& matrix)
    {
        if (depth >= kCapacity)
        {
            ErrorString("Matrix stack full depth reached");
            return;
        }
        entries[depth - 1] = matrix;
        ++depth;
    }
    void Pop()
    {
        if (depth <= 1)
        {
            ErrorString("Matrix stack empty");
            return;
        }
        --depth;
    }
    const Matrix4x4f& Top() const { return entries[depth - 1]; }
};

struct GLMatrixStacks
{
    GLMatrixStack world, view, projection;
};

GLMatrixStacks& GLStacks()
{
    static GLMatrixStacks stacks;
    return stacks;
}
} // namespace

void GLPushMatrix(GfxDevice& device)
{
    GLMatrixStacks& stacks = GLStacks();
    stacks.view.Push(device.GetViewMatrix());
    stacks.world.Push(device.GetWorldMatrix());
    stacks.projection.Push(device.GetProjectionMatrix());
}

void GLPopMatrix(GfxDevice& device)
{
    // A pop with nothing saved logs once per stack and still sets the device's matrices from entry
    // 0.
    GLMatrixStacks& stacks = GLStacks();
    stacks.world.Pop();
    stacks.view.Pop();
    stacks.projection.Pop();
    device.SetProjectionMatrix(stacks.projection.Top());
    device.SetViewMatrix(stacks.view.Top());
    device.SetWorldMatrix(stacks.world.Top());
}

void GLLoadIdentity(GfxDevice& device)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity);
}

void GLLoadOrtho(GfxDevice& device)
{
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    device.SetProjectionMatrix(ortho);
    GLLoadIdentity(device);
}

void ResetGLMatrixStacks()
{
    GLStacks() = GLMatrixStacks();
}

int GetGLMatrixStackDepth()
{
    // The three stacks are pushed and popped together, so one depth speaks for all.
    return GLStacks().world.depth;
}

void SetRenderTargetsFromSurfaces(GfxDevice& device, int colorCount, RenderSurfaceHandle const* colors,
                                  RenderSurfaceHandle depth, int mipLevel, int cubeFace, int depthSlice, uint32_t flags)
{
    // Zeroed so that a null surface leaves its slot with a null handle and actions of 0.
    RenderTargetSetup setup = {};
    // A count of 10 becomes 8, and -1 becomes 0, in which case colors is not read.
    setup.colorCount = std::clamp(colorCount, 0, int(kMaxSupportedRenderTargets));
    for (int i = 0; i < setup.colorCount; ++i)
    {
        RenderSurfaceHandle color = colors[i];
        setup.color[i] = color;
        if (color == nullptr)
            continue;
        setup.colorLoadAction[i] = color->loadAction;
        setup.colorStoreAction[i] = color->storeAction;
        // Taken once: the next setup with this surface gets 0 unless the action is set again. The
        // store action stays as it is.
        color->loadAction = 0;
    }
    setup.depth = depth;
    if (depth != nullptr)
    {
        setup.depthLoadAction = depth->loadAction;
        setup.depthStoreAction = depth->storeAction;
        depth->loadAction = 0;
    }
    setup.mipLevel = mipLevel;
    setup.cubemapFace = cubeFace;
    setup.depthSlice = depthSlice;
    setup.flags = flags;
    device.SetRenderTargets(setup);
}
