/*
 * Renders a camera's motion vectors into a temporary texture and publishes it as the global
 * _CameraMotionVectorsTexture. RenderMotionVectors checks support, builds the previous and current
 * view-projection matrices, binds the texture with a depth surface, and draws one rectangle for
 * the camera's own motion. DrawMotionVectorObjects then draws over it the opaque objects that need
 * their own vectors: it collects one entry per such object, sorts the entries in a job and draws
 * them in slices. The built-in material is kept in statics from one call to the next, while the
 * entry list lives for a single call. Each slice works in its own pass context.
 */
#include "Runtime/Cameras/RenderLoops/MotionVectors.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraStacks.h"
#include "Runtime/Cameras/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Cameras/RenderLoops/NodeBatcher.h"
#include "Runtime/Cameras/RenderLoops/RenderLoopContext.h"
#include "Runtime/Cameras/RenderLoops/RenderObjectSort.h"
#include "Runtime/Cameras/RenderLoops/ViewportQuad.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/Graphics/ImmediateDrawing.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Runtime/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kMotionVectorFormat = 13;
constexpr int kMotionVectorBuiltinTexture = 15;
constexpr int kMotionVectorShaderPasses = 3;
// Absolute tolerance per matrix element: a translation that differs by 0.000005 still counts as
// unmoved, one that differs by 0.001 does not.
constexpr float kStaticTolerance = 1e-5f;
constexpr float kMotionVectorDepthBias = -0.001f;

bool MatricesEqual(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.GetPtr()[i] - b.GetPtr()[i]) > kStaticTolerance)
            return false;
    return true;
}
} // namespace

// RenderMotionVectors uses the settings pointer without a null test of its own because this check
// has passed before.
bool IsMotionVectorPassSupported()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr || !GetGraphicsCaps().supportsRenderTextureFormat[kMotionVectorFormat])
        return false;
    const Shader* shader = settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors).m_Shader.Dereference();
    return shader != nullptr && shader->IsSupported();
}

bool CameraWantsMotionVectors(int depthTextureMode)
{
    // Both bits are needed: 5 and 7 qualify, 4 or 1 alone does not.
    return (depthTextureMode & 1) != 0 && (depthTextureMode & 4) != 0;
}

// Decides whether an object is drawn and with which values. Mode 0 opts out, mode 2 forces zero
// motion, and other modes draw the object only when it may have motion beyond the camera's.
MotionVectorObjectDraw ChooseMotionVectorDraw(const RenderNode& node, bool shaderHasOwnPass)
{
    MotionVectorObjectDraw out;
    const uint32_t mode = (node.rendererFlags & kMotionVectorField) >> kMotionVectorShift;
    if (mode == 0)
        return out;
    const bool lastPositions = (node.rendererFlags & kMotionVectorPassFlag) != 0;
    // An unmoved object can be skipped because the camera rectangle has already covered its
    // pixels. It is still drawn if it has last positions (its vertices may move under a fixed
    // matrix), if its shader has its own pass, or in mode 2, where the camera's motion has to be
    // overwritten.
    if (!lastPositions && !shaderHasOwnPass && mode != 2 && MatricesEqual(node.worldMatrix, node.prevWorldMatrix))
        return out;
    out.draw = true;
    out.ownPass = shaderHasOwnPass;
    out.forceNoMotion = mode == 2 ? 1.0f : 0.0f;
    out.hasLastPositionData = lastPositions ? 1.0f : 0.0f;
    out.preferPropertiesCallback = lastPositions;
    return out;
}

// Takes the first pass of the type. The index is set together with the pointer, -1 with null,
// because drawing needs both.
Pallastre::Pass* FindMotionVectorPass(const Pallastre::SubShader& subShader, int& passIndex)
{
    for (size_t p = 0; p < subShader.passes.size(); ++p)
        if (subShader.passes[p]->passType == Pallastre::kPassTypeMotionVectors)
        {
            passIndex = static_cast<int>(p);
            return subShader.passes[p];
        }
    passIndex = -1;
    return nullptr;
}

bool MotionVectorsNeedOwnDepth(const RenderTexture* cameraTarget)
{
    // False guarantees a non-null camera target, and RenderMotionVectors relies on this when it
    // reads the target's size and depth surface.
    return cameraTarget == nullptr || cameraTarget->GetAntiAliasing() >= 2;
}

namespace
{
// The built-in material, made on first use and kept; its ID finds out when it was destroyed.
Material* s_MotionVectorMaterial = nullptr;
int32_t s_MotionVectorMaterialID = 0;

// Material, shader, pass and index belong together: all four come from the object, or all four
// from the built-in shader. objectIndex points into the loop's copied object list, not into the
// node array.
struct MotionVectorEntry
{
    SharedMaterialData* material;
    Shader* shader;
    Pallastre::Pass* pass;
    int32_t passIndex;
    int32_t objectIndex;
    float forceNoMotion;
    bool lastPositions;
};

// One per camera and frame: the opaque list's copy, the entries and the matrices they share.
struct MotionVectorRenderLoop
{
    // Borrowed from the context's node queue, which must stay unchanged until the draw jobs are
    // done.
    const RenderNode* nodes = nullptr;
    dynamic_array<RenderObjectRecord> objects{kMemTempJobAlloc};
    dynamic_array<MotionVectorEntry> entries{kMemTempJobAlloc};
    MotionVectorMatrices matrices;
};

// A strict order for the sort: sorting value, queue, depth bucket, then mesh, so that equal meshes
// within a bucket come next to each other. Exact distance and canvas order only break the ties
// that remain.
bool MotionVectorLess(const RenderObjectRecord* objects, const MotionVectorEntry& x, const MotionVectorEntry& y)
{
    const RenderObjectRecord& a = objects[x.objectIndex];
    const RenderObjectRecord& b = objects[y.objectIndex];
    if (a.sortingValue != b.sortingValue)
        return a.sortingValue < b.sortingValue;
    // Compared as signed 16-bit values: 0xFFFF counts as -1 and comes before 2000.
    if (a.renderQueue != b.renderQueue)
        return static_cast<int16_t>(a.renderQueue) < static_cast<int16_t>(b.renderQueue);
    const uint32_t bucketA = DepthBucket(a.sortDistance), bucketB = DepthBucket(b.sortDistance);
    if (bucketA != bucketB)
        return bucketA < bucketB;
    if (a.meshAndSubMesh != b.meshAndSubMesh)
        return a.meshAndSubMesh > b.meshAndSubMesh;
    if (a.sortDistance != b.sortDistance)
        return a.sortDistance > b.sortDistance;
    if (a.canvasOrder != b.canvasOrder)
        return a.canvasOrder > b.canvasOrder;
    // No two entries share an object index, so the order is total and the result doesn't depend on
    // whether the sort is stable.
    return x.objectIndex < y.objectIndex;
}

// Reorders the entries in place, so nothing else may read or change them until the sort's fence is
// done.
void SortMotionVectorEntriesJob(void* data)
{
    MotionVectorRenderLoop& loop = *static_cast<MotionVectorRenderLoop*>(data);
    const RenderObjectRecord* objects = loop.objects.data();
    SortRenderRange(loop.entries.data(), loop.entries.size(),
                    [objects](const MotionVectorEntry& a, const MotionVectorEntry& b)
                    { return MotionVectorLess(objects, a, b); });
}

// One draw job's share of the sorted entries, first included and end excluded. The records sit on
// the stack of DrawMotionVectorObjects, which therefore waits for the jobs.
struct MotionVectorRenderLoopScratch
{
    MotionVectorRenderLoop* loop;
    uint32_t first, end;
};

struct MotionVectorNames
{
    int32_t hasLastPositionData = PropertyIDFromName("_HasLastPositionData");
    int32_t forceNoMotion = PropertyIDFromName("_ForceNoMotion");
    int32_t depthBias = PropertyIDFromName("_MotionVectorDepthBias");
    int32_t nonJitteredVP = PropertyIDFromName("_NonJitteredVP");
    int32_t previousVP = PropertyIDFromName("_PreviousVP");
    int32_t previousM = PropertyIDFromName("_PreviousM");
};

const MotionVectorNames& Names()
{
    // A function-local static is initialised once even when several draw jobs get here at the same
    // time.
    static const MotionVectorNames names;
    return names;
}

// Draws one slice. The two view-projection matrices and the depth bias hold for the whole slice
// and are set once; the values of each object are set inside the loop.
void MotionVectorDrawJob(void* record, void*)
{
    const MotionVectorRenderLoopScratch& slice = *static_cast<MotionVectorRenderLoopScratch*>(record);
    const MotionVectorRenderLoop& loop = *slice.loop;
    PassContext* global = GetGlobalPassContextPtr();
    if (global == nullptr)
        return;
    DrawPassContext working(*global);
    PassContext& passState = working.Get();
    const MotionVectorNames& names = Names();
    // The object values travel as the slice's globals: the apply reads them with the pass.
    passState.properties.SetFloat(names.depthBias, 0, kMotionVectorDepthBias);
    passState.properties.SetMatrix(names.nonJitteredVP, loop.matrices.nonJitteredViewProjection, 0);
    passState.properties.SetMatrix(names.previousVP, loop.matrices.previousViewProjection, 0);
    NodeBatcher batcher(loop.nodes, false, false, passState.jobifiedRendering);
    for (uint32_t e = slice.first; e < slice.end; ++e)
    {
        const MotionVectorEntry& entry = loop.entries[e];
        const RenderObjectRecord& object = loop.objects[static_cast<size_t>(entry.objectIndex)];
        const RenderNode& node = loop.nodes[object.nodeIndex];
        // Whatever is pending must go out before the fade, keywords and properties below change,
        // or it would be drawn with this object's previous matrix and flags.
        batcher.Flush();
        // Only the fade's sign: the pass draws the whole object or nothing of it.
        const float fade = node.lodFade < 0.0f ? -1.0f : (node.lodFade > 0.0f ? 1.0f : 0.0f);
        batcher.SetLODFade(fade);
        SetLODFadeKeywords(passState.keywords, fade);
        // A mirrored object has its triangle winding reversed, so the batcher has to know before
        // the draw.
        batcher.SetWorldTransformSign((node.transformType & kTransformTypeNegativeScale) != 0);
        passState.properties.SetFloat(names.hasLastPositionData, 0, entry.lastPositions ? 1.0f : 0.0f);
        passState.properties.SetFloat(names.forceNoMotion, 0, entry.forceNoMotion);
        passState.properties.SetMatrix(names.previousM, node.prevWorldMatrix, 0);
        batcher.DrawNode(passState, *entry.material, entry.shader, *entry.pass, entry.passIndex, nullptr,
                         object.nodeIndex, object.subMeshIndex, entry.lastPositions);
    }
    batcher.Flush();
    // The last object may have been mirrored; the device must not keep the flipped winding for
    // later draws.
    GetGfxDevice().SetNegativeScaleWinding(false);
}

// The camera's motion alone: one rectangle over the target at the near plane, each corner with
// its camera-space ray.
void DrawCameraMotion(Camera& camera, Material& material, Shader& shader, Pallastre::SubShader& sub, int pass,
                      const MotionVectorMatrices& matrices, float width, float height)
{
    PassContext* global = GetGlobalPassContextPtr();
    // The pass index comes from the depth choice, not from a search, so it is checked against the
    // sub-shader before use.
    if (global == nullptr || pass >= static_cast<int>(sub.passes.size()))
        return;
    GfxDevice& device = GetGfxDevice();
    GfxDeviceMatrixState saved;
    device.SaveMatrixState(saved);
    Matrix4x4f ortho;
    // One unit is one pixel, so on a 1920 x 1080 target the rectangle spans 0 to 1920 and 0 to
    // 1080. View and world are identity because the corners are already given in that space.
    ortho.SetOrtho(0.0f, width, 0.0f, height, 0.0f, camera.GetFar());
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
    DrawPassContext working(*global);
    // Set before ApplyPass, which reads the properties from this context.
    working.Get().properties.SetMatrix(Names().previousVP, matrices.previousViewProjection, 0);
    working.Get().properties.SetMatrix(Names().nonJitteredVP, matrices.nonJitteredViewProjection, 0);
    const int32_t channels = material.ApplyPass(*sub.passes[static_cast<size_t>(pass)], working.Get(), &shader, pass);
    // Channels of -1 mean that the pass was not applied; the draw is then skipped, but the
    // matrices are still restored.
    if (channels != -1)
        DrawViewportQuadWithRays(device, camera, static_cast<uint32_t>(channels), Rectf{0.0f, 0.0f, 1.0f, 1.0f},
                                 camera.GetNear(), width, height);
    device.RestoreMatrixState(saved);
}
} // namespace

// Expects the caller to have bound the target and drawn the camera's motion. Returns zero counts
// if the built-in shader has no motion vector pass or there is no node queue. Entries are
// collected, sorted and counted even when there is no device to draw them with.
MotionVectorPassStats DrawMotionVectorObjects(RenderLoopContext& context, SharedMaterialData& builtin,
                                              Shader& builtinShader, const MotionVectorMatrices& matrices)
{
    MotionVectorPassStats stats;
    const Pallastre::RuntimeShader* builtinRuntime = builtinShader.GetRuntime();
    const Pallastre::SubShader* builtinSub = builtinRuntime != nullptr ? builtinRuntime->GetActiveSubShader() : nullptr;
    int builtinPassIndex = -1;
    Pallastre::Pass* builtinPass =
        builtinSub != nullptr ? FindMotionVectorPass(*builtinSub, builtinPassIndex) : nullptr;
    if (builtinPass == nullptr || context.nodeQueue == nullptr)
        return stats;
    // Allocated rather than kept on the stack, and shared by pointer with the sort and draw jobs;
    // it is deleted only after both have finished.
    MotionVectorRenderLoop* loop = TARVO_NEW(MotionVectorRenderLoop, kMemTempJobAlloc)();
    loop->nodes = context.nodeQueue->GetNodes();
    loop->objects = context.opaqueObjects;
    loop->matrices = matrices;
    // Each object gives at most one entry, so this is enough for the whole loop.
    loop->entries.reserve(loop->objects.size());
    for (size_t i = 0; i < loop->objects.size(); ++i)
    {
        const RenderObjectRecord& object = loop->objects[i];
        const RenderNode& node = loop->nodes[object.nodeIndex];
        SharedMaterialData* material = node.materials[object.materialIndex].data;
        Shader* shader = object.shader;
        const Pallastre::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntime() : nullptr;
        const Pallastre::SubShader* sub = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
        int ownIndex = -1;
        // An object's own pass is considered only if the object also has material data; otherwise
        // it goes through the built-in one.
        Pallastre::Pass* own = sub != nullptr && material != nullptr ? FindMotionVectorPass(*sub, ownIndex) : nullptr;
        const MotionVectorObjectDraw draw = ChooseMotionVectorDraw(node, own != nullptr);
        if (!draw.draw)
            continue;
        // The zeros and false are placeholders, filled from the draw decision just below.
        MotionVectorEntry entry =
            own != nullptr ? MotionVectorEntry{material, shader, own, ownIndex, 0, 0.0f, false}
                           : MotionVectorEntry{&builtin, &builtinShader, builtinPass, builtinPassIndex, 0, 0.0f, false};
        entry.objectIndex = static_cast<int32_t>(i);
        entry.forceNoMotion = draw.forceNoMotion;
        entry.lastPositions = draw.preferPropertiesCallback;
        loop->entries.push_back(entry);
        stats.ownPassEntries += own != nullptr ? 1u : 0u;
        stats.forcedNoMotion += draw.forceNoMotion != 0.0f ? 1u : 0u;
        stats.lastPositionData += draw.hasLastPositionData != 0.0f ? 1u : 0u;
    }
    stats.entries = static_cast<uint32_t>(loop->entries.size());
    JobFence sortFence;
    ScheduleJob(sortFence, &SortMotionVectorEntriesJob, loop);
    // An empty list would still get one empty slice, so it is left out here.
    if (IsGfxDeviceCreated() && GetGlobalPassContextPtr() != nullptr && !loop->entries.empty())
    {
        DrawSliceRange ranges[kMaxForwardDrawSlices];
        // At least one job is asked for even with no workers. As a slice holds at least 128
        // entries, 300 entries give at most two slices, however many workers there are.
        const int count =
            SplitForwardDrawSlices(stats.entries, static_cast<int>(std::max(GetJobWorkerCount(), 1u)), ranges);
        MotionVectorRenderLoopScratch slices[kMaxForwardDrawSlices];
        void* records[kMaxForwardDrawSlices];
        for (int i = 0; i < count; ++i)
        {
            slices[i] = MotionVectorRenderLoopScratch{loop, ranges[i].first, ranges[i].end};
            records[i] = &slices[i];
        }
        // Drawing starts from the sort's fence because the slices are ranges of the sorted order.
        JobFence drawFence = sortFence;
        GetGfxDevice().ExecuteAsync(count, &MotionVectorDrawJob, records, nullptr, drawFence);
        // The slices and their pointers go out of scope at the end of this block, so the jobs must
        // be finished here.
        WaitForJobFence(drawFence);
    }
    // Also needed when the drawing was skipped: the sort job may still be using the loop that is
    // deleted next.
    WaitForJobFence(sortFence);
    TARVO_DELETE(loop, kMemTempJobAlloc);
    return stats;
}

// Returns empty stats, with no texture published, if any precondition fails. Once the shared
// material data is acquired, every way out has to release it.
MotionVectorPassStats RenderMotionVectors(RenderLoopContext& context)
{
    MotionVectorPassStats stats;
    Camera* camera = context.camera;
    if (camera == nullptr || !IsGfxDeviceCreated() || !CameraWantsMotionVectors(camera->GetDepthTextureMode()) ||
        !IsMotionVectorPassSupported())
        return stats;
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    // The object is looked up by ID because the pointer itself may already dangle and can't be
    // asked. Cleared, it lets the call below make a new material.
    if (s_MotionVectorMaterial != nullptr && InstanceIDToObjectNoLoad(s_MotionVectorMaterialID) == nullptr)
        s_MotionVectorMaterial = nullptr;
    Shader* shader = settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors)
                         .GetShaderAndMaterial(s_MotionVectorMaterial, kMotionVectorShaderPasses);
    // Stored on every call, so the ID always matches the material that the pointer now holds.
    if (s_MotionVectorMaterial != nullptr)
        s_MotionVectorMaterialID = s_MotionVectorMaterial->GetInstanceID();
    Pallastre::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntime() : nullptr;
    Pallastre::SubShader* sub = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    if (sub == nullptr || s_MotionVectorMaterial == nullptr || !shader->IsSupported())
        return stats;
    int passIndex = -1;
    if (FindMotionVectorPass(*sub, passIndex) == nullptr)
        return stats;
    SharedMaterialData* builtin = s_MotionVectorMaterial->AcquireSharedDataForRender();
    if (builtin == nullptr)
        return stats;

    GfxDevice& device = GetGfxDevice();
    MotionVectorMatrices matrices;
    matrices.previousViewProjection = camera->GetPreviousViewProjectionMatrix();
    // The current matrix leaves the jitter out, so that a per-frame jitter offset doesn't show up
    // as motion. The projection is converted to the device's conventions before it is multiplied
    // with the view.
    Matrix4x4f projection = camera->GetNonJitteredProjectionMatrix();
    device.CalculateDeviceProjection(projection, false, false);
    MultiplyMatrices4x4(projection, camera->GetWorldToCameraMatrix(), matrices.nonJitteredViewProjection);

    RenderTexture* cameraTarget = camera->GetTargetTexture();
    const bool ownDepth = MotionVectorsNeedOwnDepth(cameraTarget);
    const RectInt pixels = camera->GetPixelRect();
    // With a shared depth surface the texture takes the size of the whole target, since colour and
    // depth must match: a camera that covers half of a 1024 x 1024 target still gets 1024 x 1024.
    // With its own depth the camera's pixel rectangle is enough.
    const int width = ownDepth ? pixels.width : cameraTarget->GetWidth();
    const int height = ownDepth ? pixels.height : cameraTarget->GetHeight();
    RenderManager* manager = GetRenderManagerPtr();
    CameraStackRenderingState* stack = manager != nullptr ? manager->GetCurrentStackState() : nullptr;
    RenderTexture* texture = stack != nullptr
                                 ? stack->GetTemporaryBuiltinRenderTexture(kMotionVectorBuiltinTexture, width, height,
                                                                           ownDepth ? kDepthFormat24 : kDepthFormatNone,
                                                                           kMotionVectorFormat, 0, 1, 1, 0)
                                 : nullptr;
    // Linear (read-write 1). No texture: the camera keeps its earlier one and nothing is drawn
    // into its target.
    if (texture == nullptr || !texture->Create())
    {
        builtin->Release(kMemMaterial);
        return stats;
    }
    // Read before the surfaces are bound, so that it is the camera's viewport that comes back at
    // the end.
    const RectInt viewport = device.GetViewport();
    const RenderSurfaceHandle cameraDepth = camera->GetTargetDepthBuffer();
    RenderSurfaceHandle depth = cameraDepth;
    if (depth == nullptr)
        depth = ownDepth ? texture->GetDepthSurfaceHandle() : cameraTarget->GetDepthSurfaceHandle();
    const RenderSurfaceHandle color = texture->GetColorSurfaceHandle();
    if (!RenderTexture::SetActiveSurfaces(1, &color, depth, &texture, 0, -1, 0, 0))
    {
        builtin->Release(kMemMaterial);
        return stats;
    }
    // Has to come before the objects: it covers the whole target, and they then replace the
    // vectors where they have their own.
    DrawCameraMotion(*camera, *s_MotionVectorMaterial, *shader, *sub, MotionVectorCameraPass(ownDepth), matrices,
                     static_cast<float>(width), static_cast<float>(height));
    stats = DrawMotionVectorObjects(context, *builtin, *shader, matrices);
    builtin->Release(kMemMaterial);
    // Set only now because the assignment from DrawMotionVectorObjects replaced the whole struct.
    stats.texture = texture;
    stats.ownDepth = ownDepth;

    // The camera's own targets (its depth surface with them) and its viewport come back.
    camera->SetActiveTargets();
    // Set after the targets, so that binding them can't override the restored viewport.
    device.SetViewport(viewport);
    if (PassContext* global = GetGlobalPassContextPtr())
        SetGlobalTexture(*global, PropertyIDFromName("_CameraMotionVectorsTexture"), texture);
    return stats;
}
