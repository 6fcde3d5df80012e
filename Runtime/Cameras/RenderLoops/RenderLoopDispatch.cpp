// The shared renderer scene, the render-loop context and the dispatcher that turns a camera's
// visible nodes into record lists and runs the loops in their fixed order.
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/Environment/RenderSettings.h"
#include "Runtime/Cameras/Lights/CameraLights.h"
#include "Runtime/Cameras/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Cameras/RenderLoops/DepthPass.h"
#include "Runtime/Cameras/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Cameras/RenderLoops/MotionVectors.h"
#include "Runtime/Cameras/RenderLoops/RenderLoopContext.h"
#include "Runtime/Cameras/RenderLoops/RenderNodeQueueBuild.h"
#include "Runtime/Cameras/RenderLoops/SceneLightProbes.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <cmath>
#include <memory>

// ---- Shared renderer scene ----

SharedRendererScene::SharedRendererScene()
{
    // Build overwrites these terms when render settings exist; without settings the zeros remain
    // and add no ambient light.
    for (float& v : lightingSnapshot.ambientSH)
        v = 0.0f;
}

SharedRendererScene::~SharedRendererScene()
{
    // The light lists are members of this scene, so the jobs behind the fence must finish before
    // those members are destroyed.
    WaitForJobFence(objectLightsFence);
    ReleaseSceneLightmaps(*this);
    renderNodeQueue.Reset();
    secondNodeQueue.Reset();
    if (lightProbes != nullptr)
        lightProbes->Release();
}

// The reference made by construction belongs to the culling result, and the answer is borrowed
// from it. A holder that may outlive the result must retain the scene, as CreateRenderLoopContext
// does.
SharedRendererScene* SharedRendererScene::Build(CullResults& results)
{
    if (results.sharedScene != nullptr)
        return results.sharedScene;
    SharedRendererScene* scene = TARVO_NEW(SharedRendererScene, kMemTempJobAlloc)();
    results.sharedScene = scene;
    PrepareVisibleRenderers(results, results.parameters.worldToCamera);
    // The probes and the scale below are set before BuildRenderNodeQueue because that call is
    // handed the snapshot. The snapshot's probe pointer stays valid through the reference the
    // scene keeps until its destructor.
    scene->lightProbes = AcquireSceneLightProbes();
    if (scene->lightProbes != nullptr)
        scene->lightingSnapshot.probes = &scene->lightProbes->GetData();
    if (LightmapSettings* lightmaps = GetLightmapSettingsUnchecked())
        scene->lightingSnapshot.additionalScale = lightmaps->GetGISettings().m_IndirectOutputScale;
    BuildRenderNodeQueue(results, kRenderNodeBuildProjectors | kRenderNodeBuildProbes, scene->renderNodeQueue,
                         scene->lightingSnapshot);
    // The 27 floats are nine spherical harmonic coefficients for each of three colour channels.
    if (const RenderSettings* settings = GetRenderSettingsPtr())
        std::copy(settings->GetFinalAmbientProbe().sh, settings->GetFinalAmbientProbe().sh + 27,
                  scene->lightingSnapshot.ambientSH);
    results.WaitForJobs();
    PrepareSceneLights(results, *scene);
    scene->CopyReflectionProbes(GetReflectionProbeManagerPtr());
    CopySortingGroupData(scene->sortingGroups);
    return scene;
}

// Bounds and data are copied with one count, so index i means the same probe in both arrays.
// Clearing first makes each call replace the earlier copy, also when there is no manager.
void SharedRendererScene::CopyReflectionProbes(const ReflectionProbeManager* manager)
{
    reflectionProbeBounds.clear();
    reflectionProbeData.clear();
    if (manager == nullptr)
    {
        defaultReflectionProbes = ReflectionProbeBlendRecord();
        return;
    }
    const ReflectionProbeSnapshot probes = manager->GetSnapshot();
    // A negative count is raised to 0; cast to size_t as it stands, it would become a huge length.
    const size_t count = static_cast<size_t>(std::max(probes.count, 0));
    reflectionProbeBounds.assign(probes.bounds, probes.bounds + count);
    reflectionProbeData.assign(probes.data, probes.data + count);
    defaultReflectionProbes = manager->GetDefaultData();
}

// ---- Context ----

RenderLoopContext::~RenderLoopContext()
{
    if (sharedScene != nullptr)
        sharedScene->Release();
}

// The camera and results are borrowed and must outlive their use through the context. The queue
// pointers stay valid because the context retains the scene that holds the queues. View, position
// and sort settings keep their defaults until DispatchRenderLoop fills them.
RenderLoopContext* CreateRenderLoopContext(Camera& camera, CullResults& results, SharedRendererScene& scene)
{
    RenderLoopContext* context = TARVO_NEW(RenderLoopContext, kMemTempJobAlloc)();
    context->camera = &camera;
    context->cullResults = &results;
    scene.Retain();
    context->sharedScene = &scene;
    context->nodeQueue = &scene.renderNodeQueue;
    context->secondNodeQueue = &scene.secondNodeQueue;
    context->shadowMapCache = &camera.GetShadowCache();
    return context;
}

// Farther objects get lower values, and a positive fudge makes an object sort as if it stood
// farther away: in orthographic mode viewZ -10 with fudge 2 answers -12.
float CalculateSortDistance(const RenderLoopContext& context, const Vector3f& c, float fudge)
{
    const Matrix4x4f& v = context.viewMatrix;
    const float viewZ = v.Get(2, 0) * c.x + v.Get(2, 1) * c.y + v.Get(2, 2) * c.z + v.Get(2, 3);
    switch (context.transparencySortMode)
    {
    case kTransparencySortOrthographic:
        return viewZ - fudge;
    case kTransparencySortCustomAxis:
        return -(Dot(c, context.transparencySortAxis) + fudge);
    default:
    {
        const Vector3f d = c - context.cameraPosition;
        const float d2 = Dot(d, d);
        // Squared distances order the same way as distances, so without a fudge the square root
        // can be skipped.
        if (fudge == 0.0f)
            return -d2;
        const float h = std::sqrt(d2) + fudge;
        // Distance 3 with fudge 2 gives -25. Squaring would lose the sign of a negative h, so it
        // is put back: distance 3 with fudge -5 gives h -2 and the answer 4.
        return -(h * h * (h < 0.0f ? -1.0f : 1.0f));
    }
    }
}

namespace
{
// What every node's records are made from (read-only while jobs build records).
struct RecordSource
{
    const RenderLoopContext* context;
    const RenderNodeQueue* queue;
    const dynamic_array<SortingGroupRecord>* groups;
    ReplacementInfo replacement;
    const Pallastre::RuntimeShader* replacementRuntime;
};

RecordSource MakeRecordSource(const RenderLoopContext& context)
{
    RecordSource source{&context, context.nodeQueue, &context.sharedScene->sortingGroups,
                        ReplacementInfo{context.replacementShader, context.replacementTag}, nullptr};
    source.replacementRuntime =
        source.replacement.shader != nullptr ? source.replacement.shader->GetRuntime() : nullptr;
    // Clearing the replacement keeps a rule AppendNodeRecords relies on: a non-null replacement
    // shader comes with a non-null replacementRuntime.
    if (source.replacementRuntime == nullptr)
        source.replacement = ReplacementInfo(); // a replacement without a runtime replaces nothing
    return source;
}

// Adds its records to the two lists it is given and keeps no other state, which lets ranges of
// nodes run on several threads. A node may add none, one or several. Queue values up to 2500 go to
// opaque, and 2501 starts transparent.
void AppendNodeRecords(const RecordSource& source, int i, dynamic_array<RenderObjectRecord>& opaque,
                       dynamic_array<RenderObjectRecord>& transparent)
{
    const RenderNode& node = source.queue->GetNode(i);
    if ((node.rendererFlags & kShadowCastingField) == kShadowCastingField)
        return; // shadows only
    const RenderLoopContext& context = *source.context;
    const dynamic_array<SortingGroupRecord>& groups = *source.groups;
    const Matrix4x4f& view = context.viewMatrix;
    Vector3f center = node.worldAABB.m_Center;
    uint32_t sortingValue = node.sortingValue;
    // The top 20 bits are the group index, with all ones for no group: 0x00003005 is group 3. A
    // grouped node takes the group's position and sorting value, so nodes of one group are
    // measured from the same point.
    const uint32_t group = node.sortingGroupWord >> 12;
    if (group != 0xFFFFFu && group < groups.size())
    {
        center = groups[group].position;
        sortingValue = groups[group].sortingValue;
    }
    const float viewZ =
        view.Get(2, 0) * center.x + view.Get(2, 1) * center.y + view.Get(2, 2) * center.z + view.Get(2, 3);
    const float sortDistance = CalculateSortDistance(context, center, node.sortFudge);
    for (int j = 0; j < node.materialCount; ++j)
    {
        const SharedMaterialData* data = node.materials[j].data;
        Shader* shader = data != nullptr ? data->shader : nullptr;
        Pallastre::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntime() : nullptr;
        if (runtime == nullptr)
            continue; // nothing can draw it (no shader, or its runtime is gone)
        // -1 means no replacement; narrowed to 16 bits in the record it reads 65535.
        int32_t subShader = -1;
        int32_t shaderQueue = runtime->renderQueue;
        if (source.replacement.shader != nullptr)
        {
            subShader = GetReplacementSubShaderIndex(*shader, source.replacement,
                                                     MaterialTagValue(*data, *shader, source.replacement.tag));
            if (subShader < 0 || static_cast<size_t>(subShader) >= source.replacementRuntime->subShaders.size())
                continue;
            // From here on the shader ID and default queue are the replacement's, while the
            // material data stays the object's own.
            shader = source.replacement.shader;
            shaderQueue = source.replacementRuntime->GetSubShaderQueue(subShader);
        }
        RenderObjectRecord r;
        r.shader = shader;
        r.shaderInstanceID = shader->GetInstanceID();
        // The low 12 bits of the material ID sit above the low 20 of the property key: ID 0x1234
        // and key 5 give 0x23400005. Different materials can share a key, so equal keys do not
        // prove equal materials.
        r.batchKey = (static_cast<uint32_t>(data->materialInstanceID & 0xFFF) << 20) | (node.propertyKey & 0xFFFFFu);
        r.nodeIndex = static_cast<uint32_t>(i);
        // A custom queue of 0 or more wins over the shader's queue, also when the shader was
        // replaced.
        const int32_t queueValue =
            node.materials[j].customRenderQueue >= 0 ? node.materials[j].customRenderQueue : shaderQueue;
        r.renderQueue = static_cast<uint16_t>(queueValue);
        const int count = node.subMeshCount;
        // Slots beyond the submesh count repeat the last submesh: start 4, count 2 and slot 3 give
        // 5. With a count of 0 the slot number is used unclamped.
        r.subMeshIndex = static_cast<uint16_t>(node.subMeshStart + (count == 0 || j < count ? j : count - 1));
        r.subShaderIndex = static_cast<uint16_t>(subShader);
        r.materialIndex = static_cast<uint16_t>(j);
        r.sortDistance = sortDistance;
        r.cameraDepth = -viewZ;
        // The ID's higher bits are dropped: mesh 0x12345 with submesh 2 gives 0x23450002.
        r.meshAndSubMesh = ((node.meshID & 0xFFFFu) << 16) | r.subMeshIndex;
        r.sortingValue = sortingValue;
        r.sortingGroupWord = node.sortingGroupWord;
        CopyNodeSortKeys(node, r);
        (queueValue <= 2500 ? opaque : transparent).push_back(r);
    }
}

// Fewer nodes than this are done on the calling thread.
constexpr int kMinimumNodesPerRecordJob = 512;

// Records on jobs: each range of nodes fills lists of its own, which are then copied into the
// context's lists in range order (the order of the serial walk).
struct RecordBuildJob
{
    // The alignment keeps neighbouring ranges off a shared 64-byte cache line while different
    // threads fill them.
    struct alignas(64) Range
    {
        int start = 0, count = 0;
        size_t opaqueAt = 0, transparentAt = 0;
        dynamic_array<RenderObjectRecord> opaque{kMemTempJobAlloc};
        dynamic_array<RenderObjectRecord> transparent{kMemTempJobAlloc};
    };
    RecordSource source;
    RenderLoopContext* context = nullptr;
    int rangeCount = 0;
    Range ranges[kMaxJobsForBlocks];
};

void BuildRecordRange(void* data, unsigned index)
{
    RecordBuildJob& job = *static_cast<RecordBuildJob*>(data);
    RecordBuildJob::Range& range = job.ranges[index];
    range.opaque.reserve(static_cast<size_t>(range.count));
    for (int i = range.start; i < range.start + range.count; ++i)
        AppendNodeRecords(job.source, i, range.opaque, range.transparent);
}

// Must run after the ranges are built and before they are copied, because the offsets are running
// sums of the list sizes: opaque sizes 3, 0 and 2 give offsets 0, 3 and 3 and a total of 5.
void PlaceRecordRanges(void* data)
{
    RecordBuildJob& job = *static_cast<RecordBuildJob*>(data);
    size_t opaque = 0, transparent = 0;
    for (int r = 0; r < job.rangeCount; ++r)
    {
        job.ranges[r].opaqueAt = opaque;
        job.ranges[r].transparentAt = transparent;
        opaque += job.ranges[r].opaque.size();
        transparent += job.ranges[r].transparent.size();
    }
    // Each copy job constructs the records it writes.
    job.context->opaqueObjects.resize_unconstructed(opaque);
    job.context->transparentObjects.resize_unconstructed(transparent);
}

void CopyRecordRange(void* data, unsigned index)
{
    RecordBuildJob& job = *static_cast<RecordBuildJob*>(data);
    const RecordBuildJob::Range& range = job.ranges[index];
    // Ranges write to separate slices, so the copy jobs need no lock. The destination is
    // unconstructed memory, hence construction rather than assignment.
    std::uninitialized_copy(range.opaque.begin(), range.opaque.end(),
                            job.context->opaqueObjects.begin() + range.opaqueAt);
    std::uninitialized_copy(range.transparent.begin(), range.transparent.end(),
                            job.context->transparentObjects.begin() + range.transparentAt);
}
} // namespace

// The serial and job paths leave the records in the same node order. Both lists are emptied first,
// so a second call does not add to the records of the first.
void BuildRenderObjectRecords(RenderLoopContext& context)
{
    context.opaqueObjects.clear();
    context.transparentObjects.clear();
    const RecordSource source = MakeRecordSource(context);
    const int nodeCount = context.nodeQueue->GetSize();
    if (IsJobWorkSmall(nodeCount, kMinimumNodesPerRecordJob))
    {
        for (int i = 0; i < nodeCount; ++i)
            AppendNodeRecords(source, i, context.opaqueObjects, context.transparentObjects);
        return;
    }
    RecordBuildJob* job = TARVO_NEW(RecordBuildJob, kMemTempJobAlloc)();
    job->source = source;
    job->context = &context;
    BlockRange blocks[kMaxJobsForBlocks];
    job->rangeCount = ConfigureBlockRanges(blocks, nodeCount, kMinimumNodesPerRecordJob);
    for (int r = 0; r < job->rangeCount; ++r)
    {
        job->ranges[r].start = static_cast<int>(blocks[r].start);
        job->ranges[r].count = static_cast<int>(blocks[r].count);
    }
    JobFence built, copied;
    ScheduleJobForEach(built, &BuildRecordRange, job, static_cast<unsigned>(job->rangeCount), &PlaceRecordRanges);
    ScheduleJobForEachDepends(copied, &CopyRecordRange, job, static_cast<unsigned>(job->rangeCount), built, nullptr);
    // The copy jobs depend on the build jobs, so this one wait covers both. The job data, and the
    // context it points to, must stay alive until here.
    WaitForJobFence(copied);
    ClearJobFence(built);
    TARVO_DELETE(job, kMemTempJobAlloc);
}

// The tests can lower path 2 or 3 to 1; other values come back unchanged.
int CalculateRenderingPath(const Camera& camera, int path)
{
    if (path != 2 && path != 3)
        return path;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if ((path == 2 && !caps.hasPrePassPath) || (path == 3 && !caps.hasDeferredPath) || camera.GetOrthographic())
        return 1;
    const Matrix4x4f& projection = camera.GetProjectionMatrix();
    // An ordinary perspective matrix has 0 in both entries. A non-zero value makes clip depth
    // depend on view x or y, as an oblique near plane does.
    if (projection.Get(2, 0) != 0.0f || projection.Get(2, 1) != 0.0f)
        return 1;
    if (path == 3 && !HasDeferredShadingMaterial(camera))
        return 1;
    return path;
}

void DispatchRenderLoop(RenderLoopContext& context, int renderingPath, CullResults& results, uint8_t passFlag)
{
    Camera& camera = *context.camera;
    const bool haveDevice = IsGfxDeviceCreated();
    // Read before the loops run and set again at the end, so a change made in between does not
    // outlast this call.
    const bool wireframe = haveDevice && GetGfxDevice().GetWireframe();

    // The record build reads the view matrix, position and sort settings for its distances, so
    // they are refreshed before it is called.
    context.viewMatrix = camera.GetWorldToCameraMatrix();
    context.cameraPosition = camera.GetPosition();
    context.cameraRect = camera.GetScreenViewportRect();
    context.transparencySortMode = camera.GetTransparencySortMode();
    context.transparencySortAxis = camera.GetTransparencySortAxis();
    context.opaqueSortMode = camera.GetOpaqueSortMode();
    if (context.transparencySortMode == kTransparencySortDefault)
        context.transparencySortMode =
            camera.GetOrthographic() ? kTransparencySortOrthographic : kTransparencySortPerspective;
    context.passFlag = passFlag;
    context.replacementShader = results.replacementShader;
    context.replacementTag = results.replacementTag;
    context.hasReplacementShader = results.replacementShader != nullptr ? 1 : 0;
    BuildRenderObjectRecords(context);

    if (haveDevice)
    {
        GetGfxDevice().SetSRGBWrite(GetActiveColorSpace() == 1);
        if (const RenderSettings* settings = GetRenderSettingsPtr())
            settings->SetupAmbientShaderParams(GetGfxDevice());
    }
    // Path 3 draws what it can into the G-buffer and hands the rest to the forward loop; a camera
    // whose G-buffer cannot be had this frame draws everything forward.
    bool deferred = false;
    if (renderingPath == 3 && haveDevice)
    {
        dynamic_array<RenderObjectRecord> leftovers(kMemTempJobAlloc);
        deferred = RenderDeferredShading(context, context.opaqueObjects, leftovers, results).drawn;
        if (deferred)
            RenderForwardShaderLoop(context, leftovers, results, true, true, false, 0);
    }
    // Also taken when the deferred attempt drew nothing: the full opaque list is used then, not
    // the leftovers.
    if (!deferred)
        RenderForwardShaderLoop(context, context.opaqueObjects, results, true, false, true, 0);
    // The sky follows the opaque loop and precedes the transparent one, so transparent surfaces
    // can blend over it.
    camera.RenderSkybox();
    RenderMotionVectors(context);
    camera.RenderOpaqueImageEffects();
    if (haveDevice)
    {
        GfxDevice& device = GetGfxDevice();
        device.SetViewMatrix(camera.GetWorldToCameraMatrix());
        // The transparent loop can use a projection without jitter, depending on the camera's
        // setting.
        device.SetProjectionMatrix(camera.GetUseProjectionForTransparent() ? camera.GetProjectionMatrix()
                                                                           : camera.GetNonJitteredProjectionMatrix());
    }
    RenderForwardShaderLoop(context, context.transparentObjects, results, false, false, false, 0);
    if (haveDevice)
    {
        GfxDevice& device = GetGfxDevice();
        // Sets the camera's own view and projection again, since the transparent loop may have run
        // with the non-jittered projection.
        device.SetViewMatrix(camera.GetWorldToCameraMatrix());
        device.SetProjectionMatrix(camera.GetProjectionMatrix());
        device.SetWireframe(wireframe);
    }
}
