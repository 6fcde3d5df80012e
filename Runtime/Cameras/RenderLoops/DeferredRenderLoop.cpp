/*
 * Renders a camera's opaque objects through a G-buffer and lights them in screen space.
 * RenderDeferredShading drives it: it gets the targets, schedules a sort job and a classification
 * job on one DeferredRenderLoop, draws the G-buffer in slices that read their results, then runs
 * the depth copy, reflections, lights and final pass. Objects the classification rejects go to the
 * leftovers list for forward drawing. The stencil written with the G-buffer carries facts about
 * each object to later passes. A failure before the jobs are scheduled returns early, and the
 * camera renders forward.
 */
#include "Runtime/Cameras/RenderLoops/DeferredRenderLoop.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraStacks.h"
#include "Runtime/Cameras/Lights/PassLighting.h"
#include "Runtime/Cameras/RenderLoops/DeferredLights.h"
#include "Runtime/Cameras/RenderLoops/DeferredReflections.h"
#include "Runtime/Cameras/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Cameras/RenderLoops/NodeBatcher.h"
#include "Runtime/Cameras/RenderLoops/RenderLoopContext.h"
#include "Runtime/Cameras/RenderLoops/ViewportQuad.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Geometry/Shapes.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/Graphics/ImmediateDrawing.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/GraphicsSettings/QualitySettings.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// receiverBounds holds the minimum in entries 0 to 2 and the maximum in 3 to 5. A box centred at 1
// with extent 2 on an axis widens that axis to take in -1 to 3.
void GrowReceiverBounds(DeferredRenderLoop& loop, const AABB& bounds)
{
    const Vector3f low = bounds.m_Center - bounds.m_Extent;
    const Vector3f high = bounds.m_Center + bounds.m_Extent;
    for (int a = 0; a < 3; ++a)
    {
        loop.receiverBounds[a] = std::min(loop.receiverBounds[a], low[a]);
        loop.receiverBounds[3 + a] = std::max(loop.receiverBounds[3 + a], high[a]);
    }
}

// An index of 0xFFFF means that the record names no subshader, so the shader is searched.
// Classification and G-buffer drawing both ask here, which keeps them agreed on which objects are
// deferred; -1 means not deferred.
int32_t RecordDeferredSubShader(const RenderObjectRecord& record)
{
    if (record.subShaderIndex != 0xFFFF)
        return record.subShaderIndex;
    return record.shader != nullptr ? FindDeferredSubShader(*record.shader) : -1;
}
} // namespace

// Gives the first four layers in the mask the stencil bits 3, 2, 1 and 0. With layers 2, 5, 7, 9
// and 11 set, layer 2 gets bit 3, layer 9 gets bit 0, and layer 11 gets -1 although count becomes
// 5. So a count above 4 tells that some layers have no bit.
void BuildLightLayerStencilBits(LightLayerStencilTable& table, int32_t mask)
{
    table.layerMask = mask;
    table.count = 0;
    int given = 0;
    for (int layer = 0; layer < 32; ++layer)
    {
        table.bitOfLayer[layer] = -1;
        if ((static_cast<uint32_t>(mask) & (1u << layer)) == 0)
            continue;
        ++table.count;
        if (given < 4)
            table.bitOfLayer[layer] = 3 - given++;
    }
}

// Returns the layers that at least one light leaves out, the ones that need telling apart in the
// stencil. Masks 0xFFFFFFFF and 0xFFFFFFFB have 0xFFFFFFFB in common, so the result is 4, which is
// layer 2.
int32_t LightLayerExclusionMask(const int32_t* cullingMasks, size_t count)
{
    if (count == 0)
        return 0;
    uint32_t lit = 0xFFFFFFFFu;
    // A zero mask is passed over: it would empty the intersection and make every layer count as
    // excluded.
    for (size_t i = 0; i < count; ++i)
        if (cullingMasks[i] != 0)
            lit &= static_cast<uint32_t>(cullingMasks[i]);
    return static_cast<int32_t>(~lit);
}

// Looks at the active subshader alone. A deferred pass in another subshader does not count, and
// the object then goes to the leftovers.
int FindDeferredSubShader(const Shader& shader)
{
    const Pallastre::RuntimeShader* runtime = shader.GetRuntime();
    const int active = shader.GetActiveSubShaderIndex();
    if (runtime == nullptr || active < 0 || static_cast<size_t>(active) >= runtime->subShaders.size())
        return -1;
    for (const Pallastre::Pass* pass : runtime->subShaders[static_cast<size_t>(active)]->passes)
        if (pass->passType == Pallastre::kPassTypeDeferred)
            return active;
    return -1;
}

// Sorts indices and leaves the records where they are. From here on, position i in order is what
// objectFlags and the draw slices refer to, and order[i] leads to the record.
void SortDeferredObjectsJob(void* data)
{
    DeferredRenderLoop& loop = *static_cast<DeferredRenderLoop*>(data);
    loop.order.resize_uninitialized(loop.objects.size());
    for (size_t i = 0; i < loop.order.size(); ++i)
        loop.order[i] = static_cast<int32_t>(i);
    const RenderObjectSortContext context{loop.objects.data(), loop.depthBuckets};
    SortDeferredShading(loop.order.data(), loop.order.size(), context);
}

// Must run after the sort, whose order it walks, and before the slices, which read its flags. It
// alone writes leftovers, objectFlags, receiverBounds and forwardReceivers while it runs, so it
// needs no lock.
void ClassifyDeferredObjects(void* data)
{
    DeferredRenderLoop& loop = *static_cast<DeferredRenderLoop*>(data);
    const size_t count = loop.order.size();
    // An object is appended at most once, so this room is enough for the whole loop.
    loop.leftovers->reserve(loop.leftovers->size() + count);
    loop.forwardReceivers = false;
    loop.objectFlags.resize_initialized(count, 0);
    const Matrix4x4f& v = loop.worldToCamera;
    // The absolute third row of the view matrix turns a box's extents into its reach along the
    // view depth. With row (0, 0, 1) and extents (1, 1, 2) the reach is 2, so a centre at depth 41
    // still counts as inside a shadow distance of 40.
    const float rowX = std::fabs(v.Get(2, 0)), rowY = std::fabs(v.Get(2, 1)), rowZ = std::fabs(v.Get(2, 2));
    const bool probesAllowed = (loop.probeFlags & kDeferredSceneHasProbeCells) != 0;
    const bool fixedProbeAllowed = (loop.probeFlags & kDeferredSceneHasProbes) != 0;
    for (size_t i = 0; i < count; ++i)
    {
        const RenderObjectRecord& object = loop.objects[static_cast<size_t>(loop.order[i])];
        const RenderNode& node = loop.nodes[object.nodeIndex];
        const Vector3f& e = node.worldAABB.m_Extent;
        // Outside only when both the centre and the nearest point lie strictly beyond the distance.
        const bool inside = !(object.cameraDepth > loop.shadowDistance &&
                              object.cameraDepth - (e.x * rowX + e.y * rowY + e.z * rowZ) > loop.shadowDistance);
        const bool receives = inside && (node.rendererFlags & kReceiveShadowsFlag) != 0;
        if (inside)
        {
            loop.objectFlags[i] = kDeferredInsideShadowDistance;
            if (receives)
                GrowReceiverBounds(loop, node.worldAABB);
        }
        // No drawn-forward flag is needed here, because DrawGBufferRange meets the same negative
        // index and skips the object itself.
        if (RecordDeferredSubShader(object) < 0)
        {
            loop.leftovers->push_back(object);
            loop.forwardReceivers = loop.forwardReceivers || receives;
            continue;
        }
        // Lightmap indices below 0xFFFE refer to an actual lightmap. 0xFFFE is not baked by this
        // test, yet it does meet the shadowmask condition below, which exempts 0xFFFF alone.
        const bool baked = node.lightmapIndex < 0xFFFE || NeedsLightProbes(node, probesAllowed, fixedProbeAllowed);
        if ((loop.mainLightBakeUsage1 && baked) || (loop.shadowmaskMode == 2 && node.lightmapIndex != 0xFFFF))
        {
            if (receives)
            {
                GrowReceiverBounds(loop, node.worldAABB);
                loop.forwardReceivers = true;
            }
            loop.leftovers->push_back(object);
            // The flag keeps the object out of the G-buffer, where it would otherwise be drawn in
            // addition to its forward draw. The bit for the shadow distance is kept.
            loop.objectFlags[i] = static_cast<uint8_t>(loop.objectFlags[i] | kDeferredDrawnForward);
        }
    }
}

namespace
{
// The material lives as an instance ID: objects destroyed under it leave no dangling pointer.
int32_t g_DeferredShadingMaterial = 0;
// Written only with the ID of a material, which is what makes the static cast of the looked-up
// object valid.
int32_t g_CombineDepthNormalsMaterial = 0;
} // namespace

// The settings get the kept material by reference and may put another in its place, so the ID is
// stored again each time. A null result is stored as 0, which skips the lookup on the next call.
Material* GetDeferredShadingMaterial()
{
    Object* kept = g_DeferredShadingMaterial != 0 ? InstanceIDToObjectNoLoad(g_DeferredShadingMaterial) : nullptr;
    Material* material = kept != nullptr ? static_cast<Material*>(kept) : nullptr;
    if (const GraphicsSettings* settings = GetGraphicsSettingsPtr())
        settings->GetBuiltinShaderSettings(kBuiltinShaderDeferred).GetShaderAndMaterial(material, 2);
    g_DeferredShadingMaterial = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

// True on the two OpenGL renderers alone. On others CopyDeferredDepth returns null, and
// RenderDeferredShading leaves the global depth textures as they were.
bool DeviceCopiesDeferredDepth()
{
    if (!IsGfxDeviceCreated() || !GetGraphicsCaps().hasDepthTextures)
        return false;
    const int renderer = GetGfxDevice().GetRenderer();
    return renderer == kGfxRendererOpenGLES3 || renderer == kGfxRendererOpenGLCore;
}

// Asks for the material first, so a camera finds out before any target is allocated that it has to
// render forward.
bool HasDeferredShadingMaterial(const Camera& camera)
{
    if (GetDeferredShadingMaterial() != nullptr)
        return true;
    char message[320];
    std::snprintf(message, sizeof(message),
                  "No deferred shading material (graphics settings' deferred shader): camera '%s' renders forward",
                  camera.GetName());
    LogMessageOnce(message, kLogModeWarning, camera.GetInstanceID());
    return false;
}

namespace
{
// Slot 14 is absent because RenderDeferredReflections takes it for its own texture, which is in
// use at the same time as these.
constexpr int kGBufferSlots[5] = {10, 11, 12, 13, 16};
constexpr int kDeferredDepthSlot = 5;
constexpr int kDepthNormalsSlot = 4;
constexpr int kFormatARGB32 = 0;
constexpr int kFormatDepth = 1;
constexpr int kFormatARGB2101010 = 8;
// Indexed like the targets array in RenderDeferredShading, so the order must stay the same in
// both.
const char* const kGBufferNames[5] = {"_CameraGBufferTexture0", "_CameraGBufferTexture1", "_CameraGBufferTexture2",
                                      "_CameraGBufferTexture3", "_CameraGBufferTexture4"};

// One slice of the sorted order, from begin up to but not including end. The pointers are shared
// between slices, while drawn is the slice's own counter, so parallel slices do not write to the
// same field.
struct GBufferSlice
{
    const DeferredRenderLoop* loop;
    const LightLayerStencilTable* layers;
    const float* ambientSH;
    const SharedLightmapSettingsData* lightmaps;
    GfxStencilState* stencil;
    uint32_t begin, end;
    bool dynamicBatching;
    uint32_t drawn;
};

// Packs what later passes need to know about a pixel's object. An object with neither lightmap nor
// probes, inside the shadow distance and on a layer with bit 3, gets 0x80 | 0x40 | 0x08 = 0xC8.
// Bit 0x10 is left out, since the volume marks use it.
uint8_t GBufferStencilReference(const DeferredRenderLoop& loop, const LightLayerStencilTable& layers,
                                const RenderNode& node, uint8_t objectFlags)
{
    const bool probeLit = NeedsLightProbes(node, (loop.probeFlags & kDeferredSceneHasProbeCells) != 0,
                                           (loop.probeFlags & kDeferredSceneHasProbes) != 0);
    uint32_t reference = 0x80;
    if (node.lightmapIndex >= 0xFFFE && !probeLit)
        reference |= 0x40;
    // The bit means outside the distance, so an object within it leaves the bit clear.
    if ((objectFlags & kDeferredInsideShadowDistance) == 0)
        reference |= 0x20;
    const int bit = node.layer < 32 ? layers.bitOfLayer[node.layer] : -1;
    if (bit >= 0)
        reference |= 1u << bit;
    return static_cast<uint8_t>(reference);
}

// Draws one slice, possibly on a job. It changes keywords only in its own copy of the global pass
// context, so slices do not disturb each other.
void DrawGBufferRange(void* record, void*)
{
    GBufferSlice& slice = *static_cast<GBufferSlice*>(record);
    const DeferredRenderLoop& loop = *slice.loop;
    PassContext* global = GetGlobalPassContextPtr();
    if (global == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    DrawPassContext working(*global);
    PassContext& passState = working.Get();
    NodeBatcher batcher(loop.nodes, slice.dynamicBatching, true, passState.jobifiedRendering);
    batcher.SetSH(slice.ambientSH);
    const RenderNode emptyNode = RenderNode();
    batcher.SetLightmapST(emptyNode);
    // The null lastMaterial is what makes the first object set up its state. The other start
    // values would not do alone: a node with both lightmap indices at 0xFFFF also packs to
    // 0xFFFFFFFF.
    const SharedMaterialData* lastMaterial = nullptr;
    const Pallastre::Pass* lastPass = nullptr;
    uint32_t lastWord = 0xFFFFFFFFu, lastLightmaps = 0xFFFFFFFFu;
    int lastStencil = -1;
    for (uint32_t i = slice.begin; i < slice.end; ++i)
    {
        if ((loop.objectFlags[i] & kDeferredDrawnForward) != 0)
            continue;
        const RenderObjectRecord& object = loop.objects[static_cast<size_t>(loop.order[i])];
        const int32_t sub = RecordDeferredSubShader(object);
        const RenderNode& node = loop.nodes[object.nodeIndex];
        SharedMaterialData* material = node.materials[object.materialIndex].data;
        Pallastre::RuntimeShader* runtime = object.shader != nullptr ? object.shader->GetRuntime() : nullptr;
        if (sub < 0 || material == nullptr || runtime == nullptr ||
            static_cast<size_t>(sub) >= runtime->subShaders.size())
            continue;
        const Pallastre::SubShader& subShader = *runtime->subShaders[static_cast<size_t>(sub)];
        const bool negative = (node.transformType & kTransformTypeNegativeScale) != 0;
        // Collects the facts that force a new setup when they change. Subshader 1 with negative
        // scale and a fade of -0.5 gives 0x1 | 0x8000 | 0x10000 | 0x20000 = 0x38001. The fade's
        // amount is left out, as it is passed per node.
        const uint32_t word = (static_cast<uint32_t>(sub) & 0x7FFFu) | (negative ? 0x8000u : 0u) |
                              (node.lodFade != 0.0f ? 0x10000u : 0u) | (node.lodFade < 0.0f ? 0x20000u : 0u);
        // The static index fills the low 16 bits and the dynamic one the high 16, so a change in
        // either shows in one comparison.
        const uint32_t lightmaps = static_cast<uint32_t>(node.lightmapIndex) | (node.dynamicLightmapIndex << 16);
        const int stencil = GBufferStencilReference(loop, *slice.layers, node, loop.objectFlags[i]);
        const bool baked = node.lightmapIndex < 0xFFFE;
        const uint32_t batchingFlags = baked ? node.batchFlags & ~kNodeBatchNotStatic : node.batchFlags;
        const int32_t disabledTag = Pallastre::GetPassTypeTagID(Pallastre::kPassTypeDeferred);
        bool disabled = false;
        // A material that disables the deferred pass type has its object skipped for this slice,
        // whatever number of such passes its shader has.
        for (int32_t tag : material->disabledPasses)
            disabled = disabled || tag == disabledTag;
        if (disabled)
            continue;
        for (size_t p = 0; p < subShader.passes.size(); ++p)
        {
            Pallastre::Pass* pass = subShader.passes[p];
            if (pass->passType != Pallastre::kPassTypeDeferred)
                continue;
            // A non-zero result from CanJoinBatch means that the node cannot join, so it starts a
            // new batch. It is asked last, only when the state is otherwise unchanged.
            const bool newSetup = material != lastMaterial || pass != lastPass || word != lastWord ||
                                  lightmaps != lastLightmaps || stencil != lastStencil ||
                                  batcher.CanJoinBatch(node, batchingFlags) != 0;
            if (newSetup)
            {
                // The nodes collected so far belong to the old state and must be drawn before any
                // of it changes.
                batcher.Flush();
                lastMaterial = material;
                lastPass = pass;
                lastWord = word;
                lastLightmaps = lightmaps;
                lastStencil = stencil;
                // Fade and lightmap keywords are set before ApplyPass, which is handed them in
                // passState. The stencil state follows the pass, so that this object's reference
                // is the one in force.
                SetLODFadeKeywords(passState.keywords, node.lodFade);
                batcher.SetWorldTransformSign(negative);
                SetupLightmaps(device, slice.lightmaps, node.lightmapIndex, node.dynamicLightmapIndex,
                               passState.keywords);
                batcher.ApplyPass(passState, *material, object.shader, *pass, static_cast<int>(p), batchingFlags, false,
                                  nullptr);
                device.SetStencilState(slice.stencil, stencil | device.GetGlobalStencilRefBits());
            }
            batcher.SetLightmapST(node);
            batcher.SetLODFade(node.lodFade);
            batcher.AddNode(object.nodeIndex, object.subMeshIndex);
            // Counts passes, so an object whose subshader has two deferred passes adds 2.
            ++slice.drawn;
        }
    }
    // Draws the last batch, which no later object would trigger. The instancing keyword and the
    // winding are then put back so that they do not carry over to other draws.
    batcher.Flush();
    passState.keywords.Disable(kKeywordInstancingOn);
    device.SetNegativeScaleWinding(false);
}

void WarnForwardFallback(const Camera& camera, const char* what)
{
    char message[320];
    std::snprintf(message, sizeof(message), "Deferred shading: camera '%s' got no %s; it renders forward this frame",
                  camera.GetName(), what);
    LogMessageOnce(message, kLogModeWarning, camera.GetInstanceID());
}

void SetGlobalRenderTexture(PassContext& global, const char* name, RenderTexture* texture)
{
    SetGlobalTexture(global, PropertyIDFromName(name), texture);
}

// The G-buffer's depth copied into a depth texture the lights and later passes sample.
RenderTexture* CopyDeferredDepth(CameraStackRenderingState& stack, RenderTexture& cameraTarget)
{
    // Null is an ordinary answer here and in the checks below: the caller goes on without a depth
    // texture.
    if (!DeviceCopiesDeferredDepth())
        return nullptr;
    RenderTexture* depth =
        stack.GetTemporaryBuiltinRenderTexture(kDeferredDepthSlot, cameraTarget.GetWidth(), cameraTarget.GetHeight(),
                                               cameraTarget.GetDepthFormat(), kFormatDepth, 4, 1, 1, 0);
    if (depth == nullptr)
        return nullptr;
    depth->SetName("Deferred Depth");
    depth->SetFilterMode(0);
    if (!depth->Create())
        return nullptr;
    GetGfxDevice().ResolveDepthIntoTexture(depth->GetColorSurfaceHandle(), depth->GetDepthSurfaceHandle());
    return depth;
}

// LDR: the lit image into the camera's target where something was drawn (pass 1).
void RenderDeferredFinalPass(Camera& camera, Material& material, RenderTexture& cameraTarget, RenderTexture* lighting,
                             RenderSurfaceHandle depth, PassContext& global)
{
    GfxDevice& device = GetGfxDevice();
    const RenderSurfaceHandle color = cameraTarget.GetColorSurfaceHandle();
    RenderTexture* target = &cameraTarget;
    RenderTexture::SetActiveSurfaces(1, &color, depth, &target, 0, -1, 0, 0);
    // Wireframe would reduce the full-screen quad to its edges, so it is off for this pass and its
    // events and is put back at the end.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    // 128 is bit 0x80, which GBufferStencilReference sets for every object it handles, so it tells
    // drawn pixels from background.
    SetGlobalFloat(global, PropertyIDFromName("_StencilNonBackground"), 128.0f);
    // The clear has to come before the quad: the background must already be there on pixels where
    // nothing was drawn.
    camera.Clear(true);
    SetGlobalRenderTexture(global, "_LightBuffer", lighting);
    camera.RunCameraEvent(kCameraEventBeforeFinalPass);
    Shader* shader = material.GetShader();
    int32_t channels = 0;
    // When the pass cannot be set the quad is left out, but the closing event and the wireframe
    // restore still take place.
    if (shader != nullptr && material.SetPass(1, global, shader->GetActiveSubShaderIndex(), &channels))
    {
        DrawNearPlaneQuadWithRays(device, camera, static_cast<uint32_t>(channels), Rectf{0.0f, 0.0f, 1.0f, 1.0f});
    }
    camera.RunCameraEvent(kCameraEventAfterFinalPass);
    device.SetWireframe(wireframe);
}
} // namespace

// Reuses the kept material while its shader is alive. If only the shader was lost, the same
// material gets the newly found one, and a new material is created only when none is left.
Material* GetCombineDepthNormalsMaterial()
{
    Object* kept =
        g_CombineDepthNormalsMaterial != 0 ? InstanceIDToObjectNoLoad(g_CombineDepthNormalsMaterial) : nullptr;
    Material* material = kept != nullptr ? static_cast<Material*>(kept) : nullptr;
    if (material != nullptr && material->GetShader() != nullptr)
        return material;
    // A shader destroyed under the kept material is looked up again.
    const ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-CombineDepthNormals") : nullptr;
    if (shader == nullptr)
        return nullptr;
    if (material != nullptr)
        material->SetShader(shader);
    else
        material = Material::CreateMaterial(shader, kHideFlagsHideAndDontSave);
    g_CombineDepthNormalsMaterial = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

// Leaves its own texture as the active target, so the caller has to bind the camera's targets
// again afterwards.
RenderTexture* CombineDepthNormals(Camera& camera, CameraStackRenderingState& stack, PassContext& global)
{
    Material* material = GetCombineDepthNormalsMaterial();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    if (shader == nullptr || !IsGfxDeviceCreated())
        return nullptr;
    RenderTexture* texture =
        stack.GetTemporaryBuiltinRenderTexture(kDepthNormalsSlot, -1, -1, kDepthFormatNone, kFormatARGB32, 0, 1, 1, 0);
    if (texture == nullptr || !texture->Create())
        return nullptr;
    texture->SetFilterMode(0);
    texture->SetName("Camera DepthNormals");
    GfxDevice& device = GetGfxDevice();
    RenderTexture::SetActive(texture);
    const float cleared[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    device.Clear(1u, cleared, 1.0f, 0);
    int32_t channels = 0;
    // If the pass cannot be set, the texture is still published with its cleared values.
    if (material->SetPass(0, global, shader->GetActiveSubShaderIndex(), &channels))
        DrawNearPlaneQuadWithRays(device, camera, static_cast<uint32_t>(channels), Rectf{0.0f, 0.0f, 1.0f, 1.0f});
    SetGlobalRenderTexture(global, "_CameraDepthNormalsTexture", texture);
    SetGlobalRenderTexture(global, "_LastCameraDepthNormalsTexture", texture);
    return texture;
}

// Every early return lies before the loop object is allocated and the jobs are scheduled, so none
// of them has anything to wait for or free. Add new ones above that point too.
DeferredShadingResult RenderDeferredShading(RenderLoopContext& context, const dynamic_array<RenderObjectRecord>& opaque,
                                            dynamic_array<RenderObjectRecord>& leftovers, CullResults& results)
{
    DeferredShadingResult result;
    Camera* camera = context.camera;
    Material* material = GetDeferredShadingMaterial();
    PassContext* global = GetGlobalPassContextPtr();
    RenderManager* manager = GetRenderManagerPtr();
    CameraStackRenderingState* stack = manager != nullptr ? manager->GetCurrentStackState() : nullptr;
    if (camera == nullptr || material == nullptr || global == nullptr || !IsGfxDeviceCreated() ||
        context.nodeQueue == nullptr || context.sharedScene == nullptr)
        return result;
    RenderTexture* cameraTarget = camera->GetCurrentTargetTexture();
    if (stack == nullptr || cameraTarget == nullptr || !cameraTarget->CreateIfNeeded())
    {
        WarnForwardFallback(*camera, "target texture");
        return result;
    }
    const bool hdr = camera->GetUsingHDRTarget();
    const ActiveLights& lights = context.sharedScene->activeLights;
    int shadowmaskMode = 0;
    // Mode 1 stores shadow masks in a fifth target. With fewer than five targets on the device
    // mode 2 is chosen, and ClassifyDeferredObjects sends the objects concerned to forward
    // drawing.
    if (lights.directionalShadowMask || lights.localShadowMask)
        shadowmaskMode = GetGraphicsCaps().maxRenderTargets < 5 ? 2 : 1;

    // The G-buffer first: without all of its targets the camera draws forward instead.
    const int width = cameraTarget->GetWidth(), height = cameraTarget->GetHeight();
    const int normalsFormat =
        GetGraphicsCaps().supportsRenderTextureFormat[kFormatARGB2101010] ? kFormatARGB2101010 : kFormatARGB32;
    RenderTexture* targets[5] = {};
    int count = 0;
    for (int j = 0; j < 5; ++j)
    {
        // In HDR the lighting is gathered straight in the camera's target, which takes the fourth
        // place and needs no temporary texture.
        if (j == 3 && hdr)
        {
            targets[count++] = cameraTarget;
            continue;
        }
        // Only the last entry can be skipped, so targets[j] stays in step with kGBufferNames[j].
        if (j == 4 && shadowmaskMode != 1)
            continue;
        const int format = j == 2 || j == 3 ? normalsFormat : kFormatARGB32;
        RenderTexture* texture = stack->GetTemporaryBuiltinRenderTexture(
            kGBufferSlots[j], width, height, kDepthFormatNone, format, 0, j == 0 ? 0 : 1, 1, 0);
        if (texture != nullptr)
        {
            texture->SetName("Deferred GBuffer");
            texture->SetFilterMode(0);
        }
        if (texture == nullptr || !texture->Create())
        {
            WarnForwardFallback(*camera, "G-buffer target");
            return result;
        }
        targets[count++] = texture;
    }

    // Allocated for the jobs instead of living on the stack; it is read until the lights are set
    // up and freed at the end of this function.
    DeferredRenderLoop* loop = TARVO_NEW(DeferredRenderLoop, kMemTempJobAlloc)();
    loop->nodes = context.nodeQueue->GetNodes();
    loop->objects = opaque;
    loop->leftovers = &leftovers;
    loop->worldToCamera = context.viewMatrix;
    const QualitySettings* quality = GetQualitySettingsPtr();
    loop->shadowDistance = quality != nullptr ? quality->GetCurrent().shadowDistance : 0.0f;
    loop->depthBuckets = context.opaqueSortMode == 1 || context.opaqueSortMode == 0;
    loop->mainLightBakeUsage1 =
        lights.hasMainLight && !lights.lights.empty() && lights.lights[0].bakeUsage == kLightBakeMixed;
    loop->shadowmaskMode = shadowmaskMode;
    const LightProbeSetup& snapshot = context.sharedScene->lightingSnapshot;
    // Both flags follow from the one condition, so classification and the stencil reference see
    // the same answer about probes.
    loop->probeFlags = snapshot.probes != nullptr ? kDeferredSceneHasProbes | kDeferredSceneHasProbeCells : 0;
    JobFence sorted, classified;
    ScheduleJob(sorted, &SortDeferredObjectsJob, loop);
    // Classification walks the sorted order and must not start before the sort has finished.
    ScheduleJobDepends(classified, &ClassifyDeferredObjects, loop, sorted);

    // Done while the jobs run, which is fine because they do not touch the layer table; the slices
    // that read it are started later.
    dynamic_array<int32_t> masks(kMemTempAlloc);
    for (const ActiveLight& light : lights.lights)
        masks.push_back(static_cast<int32_t>(light.cullingMask));
    LightLayerStencilTable layers;
    BuildLightLayerStencilBits(layers, LightLayerExclusionMask(masks.data(), masks.size()));

    GfxDevice& device = GetGfxDevice();
    device.SetNegativeScaleWinding(false);
    const RenderSurfaceHandle depth = camera->GetTargetDepthOverride() && camera->GetTargetDepthBuffer() != nullptr
                                          ? camera->GetTargetDepthBuffer()
                                          : cameraTarget->GetDepthSurfaceHandle();
    // Bits 2 and 4 stand for depth and stencil. A camera with clear flags 4 keeps both from
    // before, others clear them with the G-buffer.
    const uint32_t clearDepth = camera->GetClearFlags() == 4 ? 0u : 6u;
    const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    RenderSurfaceHandle colors[5];
    for (int j = 0; j < count; ++j)
        colors[j] = targets[j]->GetColorSurfaceHandle();
    if (hdr)
    {
        // The camera's own target is the lighting target: cleared by the camera's settings, colour only.
        RenderTexture::SetActiveSurfaces(1, &colors[3], depth, &targets[3], 0, -1, 0, 0);
        camera->Clear(true);
    }
    // The shadowmask target alone starts white, so it is bound and cleared by itself before the
    // black clear of the others.
    if (shadowmaskMode == 1)
    {
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        RenderTexture::SetActiveSurfaces(1, &colors[4], depth, &targets[4], 0, -1, 0, 0);
        device.Clear(1u | clearDepth, white, 1.0f, 0);
    }
    // In HDR the fourth target is the camera's, and a black clear would wipe the background just
    // drawn, so only three are cleared. The whole set is bound again afterwards if some were left
    // out.
    const int cleared = hdr ? 3 : 4;
    RenderTexture::SetActiveSurfaces(cleared, colors, depth, targets, 0, -1, 0, 0);
    device.Clear(1u | clearDepth, black, 1.0f, 0);
    if (cleared != count)
        RenderTexture::SetActiveSurfaces(count, colors, depth, targets, 0, -1, 0, 0);
    result.targetCount = count;
    device.SetViewMatrix(context.viewMatrix);
    camera->RunCameraEvent(kCameraEventBeforeGBuffer, context.nodeQueue);

    GfxStencilDesc stencilDesc{};
    stencilDesc.enabled = 1;
    stencilDesc.readMask = 0xFF;
    // 0xEF keeps bit 0x10 out of the G-buffer's writes, as it is reserved for volume marks.
    // Replace is set for the pass case alone, so a hidden surface does not overwrite the reference
    // of the visible one.
    stencilDesc.writeMask = 0xEF;
    stencilDesc.frontFunc = stencilDesc.backFunc = 8;
    stencilDesc.frontPass = stencilDesc.backPass = 2; // replace
    GfxStencilState* stencil = device.CreateStencilState(stencilDesc);
    const SharedLightmapSettingsData* lightmaps = context.sharedScene->lightmaps;
    DrawSliceRange ranges[kMaxForwardDrawSlices];
    const int jobs = global->jobifiedRendering ? static_cast<int>(GetJobWorkerCount()) : 1;
    // The ranges are split over the opaque count, which is also the length of the sorted order, so
    // they can be handed out before the sort is done.
    const int sliceCount = SplitForwardDrawSlices(static_cast<uint32_t>(opaque.size()), jobs, ranges);
    GBufferSlice slices[kMaxForwardDrawSlices];
    void* records[kMaxForwardDrawSlices];
    for (int i = 0; i < sliceCount; ++i)
    {
        // Dynamic batching is switched on only when rendering is not split into jobs.
        slices[i] = GBufferSlice{loop,    &layers,         snapshot.ambientSH, lightmaps,
                                 stencil, ranges[i].first, ranges[i].end,      !global->jobifiedRendering,
                                 0};
        records[i] = &slices[i];
    }
    // The classification fence goes along as the dependency, since the slices read the order and
    // flags that the two jobs write.
    device.ExecuteAsync(sliceCount, &DrawGBufferRange, records, nullptr, classified);
    WaitForJobFence(classified);
    // Classification depended on the sort, so once the wait is over this fence has nothing left to
    // wait for.
    ClearJobFence(sorted);
    for (int i = 0; i < sliceCount; ++i)
        result.gbufferObjects += slices[i].drawn;
    camera->RunCameraEvent(kCameraEventAfterGBuffer, context.nodeQueue);

    result.depthTexture = CopyDeferredDepth(*stack, *cameraTarget);
    if (result.depthTexture != nullptr)
    {
        SetGlobalRenderTexture(*global, "_CameraDepthTexture", result.depthTexture);
        SetGlobalRenderTexture(*global, "_LastCameraDepthTexture", result.depthTexture);
    }
    for (int j = 0; j < count; ++j)
        SetGlobalRenderTexture(*global, kGBufferNames[j], targets[j]);
    if (targets[2] != nullptr)
    {
        SetGlobalRenderTexture(*global, "_CameraNormalsTexture", targets[2]);
        SetGlobalRenderTexture(*global, "_LastCameraNormalsTexture", targets[2]);
    }

    // The shadow maps of the lights for the receivers the classification found inside the distance.
    MinMaxAABB receivers;
    // Readable only after the wait above, because the classification job grows these bounds.
    receivers.m_Min = Vector3f(loop->receiverBounds[0], loop->receiverBounds[1], loop->receiverBounds[2]);
    receivers.m_Max = Vector3f(loop->receiverBounds[3], loop->receiverBounds[4], loop->receiverBounds[5]);
    DeferredLightEntries entries;
    PrepareDeferredLights(entries, lights, results, receivers, context.shadowMapCache);
    Material* reflections = GetDeferredReflectionsMaterial();
    if (reflections != nullptr &&
        GetGraphicsSettingsPtr()->GetBuiltinShaderSettings(kBuiltinShaderDeferredReflections).m_Mode != 0)
    {
        DeferredReflectionsSetup probes;
        probes.camera = camera;
        probes.material = reflections;
        probes.cameraTarget = cameraTarget;
        probes.depth = depth;
        probes.cameraPosition = context.cameraPosition;
        probes.ambientSH = snapshot.ambientSH;
        probes.hdr = hdr;
        // The texture may be null. CompositeDeferredReflections then returns false, and the frame
        // goes on without reflections.
        RenderTexture* texture = RenderDeferredReflections(probes, &result.reflections);
        CompositeDeferredReflections(probes, texture, targets[3]);
    }
    DeferredLightsSetup setup;
    setup.camera = camera;
    setup.material = material;
    setup.lights = &entries;
    setup.layers = &layers;
    setup.lightingBuffer = targets[3];
    setup.depth = depth;
    setup.hdr = hdr;
    setup.shadowCache = context.shadowMapCache;
    // Tells the lights that some object left for forward drawing also receives shadows.
    setup.forwardReceivers = loop->forwardReceivers;
    result.lights = RenderDeferredLights(setup).drawn;

    // In HDR the lighting is already in the camera's target, so there is no image to copy. The two
    // events still run, so whatever is attached to them is not lost.
    if (hdr)
    {
        camera->RunCameraEvent(kCameraEventBeforeFinalPass);
        camera->RunCameraEvent(kCameraEventAfterFinalPass);
    }
    else
        RenderDeferredFinalPass(*camera, *material, *cameraTarget, targets[3], depth, *global);
    if ((camera->GetDepthTextureMode() & 2) != 0)
        result.depthNormalsTexture = CombineDepthNormals(*camera, *stack, *global);
    // The passes above bound targets of their own. The camera's must be back before the stencil
    // clear below, which acts on what is bound.
    camera->SetActiveTargets();
    if (camera->GetClearStencilAfterLighting())
    {
        const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        // Only bit 4, the stencil: colour and depth stay for the draws that follow, while the
        // G-buffer's references are removed.
        device.Clear(4u, none, 1.0f, 0);
    }
    device.SetViewMatrix(camera->GetWorldToCameraMatrix());
    device.SetNegativeScaleWinding(false);
    // Comes after RenderDeferredLights, which was given a pointer to these entries.
    ReleaseDeferredLights(entries);
    TARVO_DELETE(loop, kMemTempJobAlloc);
    result.drawn = true;
    return result;
}
