/*
 * Fills a queue with at most one render node per visible renderer, on worker jobs where the
 * renderer's type allows it and on the main thread otherwise. Scheduling stores the culling
 * pointers in a heap header, sizes the queue for the worst case and starts FillJob per range;
 * CombineJob then closes the gaps the jobs left. Finishing waits on the fence, fills deferred
 * renderers behind the packed nodes, trims the queue, appends projector nodes and deletes the
 * header. Fills are looked up in g_Types, which jobs read without a lock, so registration belongs
 * outside a running build.
 */
#include "Runtime/Cameras/RenderLoops/RenderNodeQueueBuild.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/IntermediateRendering.h"
#include "Runtime/Cameras/RenderLoops/ProjectorNodes.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/Cameras/SceneCulling.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/RenderNodeCallbacks.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Rendering/LineRenderer.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Rendering/SkinnedMeshRenderer.h"

#include <cstring>
#include <new>
#include <type_traits>

// Nodes are moved with memmove and the queue grows without constructing them.
static_assert(std::is_trivially_copyable_v<RenderNode>);

namespace
{
// Must stay a power of two: renderer types are reduced to a table index with & (kTypeCount - 1).
constexpr int kTypeCount = 16;
constexpr int kMinimumPerJob = 128;
} // namespace

// State of one build, shared by its jobs. Scheduling allocates it and finishing deletes it, so a
// non-null header has to be finished exactly once. entries and visible are borrowed from the cull
// results and read again while finishing, so those arrays must outlive the build.
struct RenderNodeBuildHeader
{
    // A visible entry that still needs a main-thread fill, kept as a list and a position in that
    // list's visible indices so that finishing can find the scene entry again.
    struct Deferred
    {
        int32_t list;
        int32_t position;
    };
    // One cache line or more each: jobs bump their slot's allocator and lists side by side.
    struct alignas(64) Slot
    {
        uint32_t output = 0;  // first node of this job's range
        uint32_t written = 0; // nodes this job wrote there
        dynamic_array<Deferred> deferred{kMemTempJobAlloc};
        LinearFrameAllocator allocator;
        MaterialLookupCache materials;
        DeferredRetains retains; // flushed at the end of the job
    };

    RenderNodeQueue* queue = nullptr;
    const SceneEntry* entries[kCullListCount] = {};
    const int32_t* visible[kCullListCount] = {};
    // Running totals of the visible counts, which join the lists into one range of flat positions
    // for the jobs. List l covers listStart[l] up to, not including, listStart[l + 1].
    int32_t listStart[kCullListCount + 1] = {};
    uint32_t flags = 0;
    LightProbeSetup lighting;
    JobFence fence;
    int jobCount = 0;
    BlockRange ranges[kMaxJobsForBlocks];
    Slot slots[kMaxJobsForBlocks];
    // One pointer per type for the whole build, not per job: all jobs and the deferred fills get
    // the same one, so a job fill must treat it as shared data.
    void* typeData[kTypeCount] = {};
    uint32_t builtCountBefore = 0;
    uint32_t firstNode = 0; // nodes already in the queue stay in front
    LODSelection lods;      // the camera's LOD choice (group masks and fades)
};

namespace
{

// A null jobFill sends the type's renderers to the main thread; a null mainThreadFill stands for
// DefaultMainThreadFill.
struct TypeCallbacks
{
    RenderNodePerJobInit perJobInit = nullptr;
    RenderNodePerJobCleanup perJobCleanup = nullptr;
    RenderNodeFillFunc mainThreadFill = nullptr;
    RenderNodeFillFunc jobFill = nullptr;
};

// Set only on nodes whose mesh fill succeeded, because it gives back the mesh data as well as the
// references common to renderer nodes.
void CleanupMeshRendererNode(RenderNode* nodes, int index)
{
    ReleaseMeshRenderNode(nodes, index);
    BaseRenderer::ReleaseNodeReferences(nodes[index]);
}

// Types without registered fills: the renderer's own node (by default its record and its
// materials) with the lighting data, on the main thread.
bool DefaultMainThreadFill(const RenderNodeFillArgs& a)
{
    if (!a.renderer.AddAsRenderNode(a))
        return false;
    AddRenderNodeLightingData(a);
    return true;
}

// Type 1 is the mesh renderer's; another renderer of that type is filled as a plain renderer.
MeshRenderer* AsMeshRenderer(BaseRenderer& renderer)
{
    return dynamic_cast<MeshRenderer*>(&renderer);
}

bool MeshMainThreadFill(const RenderNodeFillArgs& a)
{
    MeshRenderer* mesh = AsMeshRenderer(a.renderer);
    if (mesh == nullptr)
        return DefaultMainThreadFill(a);
    MeshRenderer& renderer = *mesh;
    if (renderer.GetCachedMesh() == nullptr)
        return false;
    DefaultMainThreadFill(a);
    if (!renderer.FillMeshNodeData(a.node, true, &a.allocator))
    {
        // The default fill may already have taken references for this node. The caller only
        // overwrites a rejected node with an empty one, so they have to be released here.
        BaseRenderer::ReleaseNodeReferences(a.node);
        return false;
    }
    a.node.cleanupCallback = &CleanupMeshRendererNode;
    return true;
}

// Worker side: nothing loads, uploads or touches a count that is not atomic (a custom property
// block's), so such renderers go to the main thread.
bool MeshJobFill(const RenderNodeFillArgs& a)
{
    MeshRenderer* mesh = AsMeshRenderer(a.renderer);
    if (mesh == nullptr || mesh->GetCachedMesh() == nullptr || mesh->GetTransformInfo().customProperties != nullptr)
        return false;
    MeshRenderer& renderer = *mesh;
    // Materials come first because this step can fail on a worker; the renderer then goes to the
    // main thread before the rest of the node is filled.
    if (!renderer.TryFillMaterials(a.allocator, a.node, a.materials, a.retains))
        return false;
    // The array just built is kept aside and put back, so that FillRenderNode cannot replace it
    // with its own material fields.
    RenderNodeMaterial* materials = a.node.materials;
    const int32_t count = a.node.materialCount;
    renderer.FillRenderNode(a.node, a.lodFade, renderer.GetInstanceID());
    a.node.materials = materials;
    a.node.materialCount = count;
    if (!renderer.FillMeshNodeData(a.node, false, &a.allocator, a.retains))
    {
        // Uses the job's retains, since the references taken above are still waiting there for the
        // flush.
        BaseRenderer::ReleaseNodeReferences(a.node, a.retains);
        return false;
    }
    // Has to follow FillRenderNode: the probe step reads the node's flags, bounds and hint.
    if ((a.header.flags & kRenderNodeBuildProbes) != 0)
        SetupNodeLightProbes(a.renderer, a.node, a.header.lighting);
    a.node.cleanupCallback = &CleanupMeshRendererNode;
    return true;
}

// Type 2 is the skinned mesh renderer's: main thread only (a renderer that became visible this
// frame is skinned here, and its pending geometry job is finished before the draw).
bool SkinnedMainThreadFill(const RenderNodeFillArgs& a)
{
    SkinnedMeshRenderer* skinned = dynamic_cast<SkinnedMeshRenderer*>(&a.renderer);
    if (skinned == nullptr)
        return DefaultMainThreadFill(a);
    if (skinned->GetCachedMesh() == nullptr)
        return false;
    DefaultMainThreadFill(a);
    if (!skinned->FillSkinnedNodeData(a.node, &a.allocator))
    {
        BaseRenderer::ReleaseNodeReferences(a.node);
        return false;
    }
    a.node.cleanupCallback = &CleanupMeshRendererNode;
    return true;
}

// Type 6 is the line renderer's: its ribbon is built per camera into a dynamic vertex buffer chunk
// before the nodes are filled; the node carries a draw record of that chunk.
LineRenderer* AsLineRenderer(BaseRenderer& renderer)
{
    return dynamic_cast<LineRenderer*>(&renderer);
}

// If the first request fails, the allocator starts again with a default-size block and the request
// is tried once more, so null comes back only when both fail. Callers never free a record
// themselves.
LineNodeData* AllocateLineRecord(LinearFrameAllocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(LineNodeData));
    if (memory == nullptr)
    {
        allocator.ResetBlock(LinearFrameAllocator::kDefaultPageSize);
        memory = allocator.Allocate(sizeof(LineNodeData));
    }
    return memory != nullptr ? new (memory) LineNodeData() : nullptr;
}

bool LineMainThreadFill(const RenderNodeFillArgs& a)
{
    LineRenderer* line = AsLineRenderer(a.renderer);
    if (line == nullptr)
        return DefaultMainThreadFill(a);
    // A ribbon needs two points for its first segment, so a shorter line makes no node.
    if (line->GetPositionCount() < 2)
        return false;
    // Allocated before the default fill, so that a failed allocation returns while the node holds
    // no references.
    LineNodeData* record = AllocateLineRecord(a.allocator);
    if (record == nullptr)
        return false;
    DefaultMainThreadFill(a);
    if (!line->FillRenderNode(a.node, record))
    {
        BaseRenderer::ReleaseNodeReferences(a.node);
        return false;
    }
    return true;
}

// Worker side, as for meshes: a renderer with a custom property block goes to the main thread.
bool LineJobFill(const RenderNodeFillArgs& a)
{
    LineRenderer* line = AsLineRenderer(a.renderer);
    if (line == nullptr || line->GetPositionCount() < 2 || line->GetTransformInfo().customProperties != nullptr)
        return false;
    LineNodeData* record = AllocateLineRecord(a.allocator);
    // When only the materials fail, the record just stays unused in the frame allocator.
    if (record == nullptr || !line->TryFillMaterials(a.allocator, a.node, a.materials, a.retains))
        return false;
    RenderNodeMaterial* materials = a.node.materials;
    const int32_t count = a.node.materialCount;
    // The three-argument call fills the common renderer record; the two-argument one below adds
    // the line's draw record. The materials are kept aside as in MeshJobFill.
    a.renderer.FillRenderNode(a.node, a.lodFade, line->GetInstanceID());
    a.node.materials = materials;
    a.node.materialCount = count;
    if (!line->FillRenderNode(a.node, record))
    {
        BaseRenderer::ReleaseNodeReferences(a.node, a.retains);
        return false;
    }
    if ((a.header.flags & kRenderNodeBuildProbes) != 0)
        SetupNodeLightProbes(a.renderer, a.node, a.header.lighting);
    // The draw record lives in the frame allocator, so the node gets the base cleanup and no
    // line-specific one.
    a.node.cleanupCallback = &BaseRenderer::CleanupRenderNode;
    return true;
}

// Indexed by renderer type. Rows 1, 2, 6 and 9 have built-in fills, and of these only 1 and 6 can
// run on a job. Empty rows take the default main-thread fill.
TypeCallbacks g_Types[kTypeCount] = {{},
                                     {nullptr, nullptr, &MeshMainThreadFill, &MeshJobFill},
                                     {nullptr, nullptr, &SkinnedMainThreadFill, nullptr},
                                     {},
                                     {},
                                     {},
                                     {nullptr, nullptr, &LineMainThreadFill, &LineJobFill},
                                     {},
                                     {},
                                     {nullptr, nullptr, &CanvasBatchMainThreadFill, nullptr},
                                     {},
                                     {},
                                     {},
                                     {},
                                     {},
                                     {}};

// The mask keeps the index inside the table but folds larger types: 17 & 15 is 1, the mesh row.
// The dynamic_cast in the mesh, skinned and line fills catches a renderer that lands on a row of
// another class.
const TypeCallbacks& TypeOfRenderer(const BaseRenderer& renderer)
{
    return g_Types[renderer.GetRendererType() & (kTypeCount - 1)];
}
} // namespace

// Replaces the type's whole row, built-in fills included; a type outside 0 to 15 is ignored. The
// parameters run in a different order from the fields of TypeCallbacks, so take care when adding
// one.
void RegisterRenderNodeCallbacks(int rendererType, RenderNodeFillFunc mainThreadFill, RenderNodeFillFunc jobFill,
                                 RenderNodePerJobInit perJobInit, RenderNodePerJobCleanup perJobCleanup)
{
    if (rendererType < 0 || rendererType >= kTypeCount)
        return;
    g_Types[rendererType] = {perJobInit, perJobCleanup, mainThreadFill, jobFill};
}

// Walks the lists once for each type that has callbacks. The array is reused for the next type and
// freed on return, so a callback must not keep the pointer it gets.
void PrepareVisibleRenderers(const CullResults& results, const Matrix4x4f& view, Camera* camera)
{
    dynamic_array<BaseRenderer*> renderers(kMemTempAlloc);
    for (int t = 0; t < kRendererTypeCallbackTypes; ++t)
    {
        RendererTypeCallbacks& callbacks = GetRendererTypeCallbacks(t);
        if (callbacks.GetCount() == 0)
            continue;
        renderers.clear();
        for (int l = 0; l < kCullListCount; ++l)
        {
            const SceneEntry* entries = results.parameters.rendererLists[l].entries;
            for (int32_t i = 0; i < results.visible[l].count; ++i)
            {
                const SceneEntry& entry = entries[results.visible[l].indices[i]];
                if (entry.renderer != nullptr && (entry.flagsWord & kSceneEntryRemovalPending) == 0 &&
                    entry.renderer->GetRendererType() == t)
                    renderers.push_back(entry.renderer);
            }
        }
        if (!renderers.empty())
            callbacks.Invoke(renderers.data(), static_cast<int>(renderers.size()), camera, view);
    }
}

void SetupNodeLightProbes(BaseRenderer& renderer, RenderNode& node, const LightProbeSetup& lighting)
{
    const uint32_t usage = (node.rendererFlags & kLightProbeUsageField) >> kLightProbeUsageShift;
    // No proxy volume exists here: usage 2 falls back to blending probes.
    if (usage == 2)
        node.rendererFlags = (node.rendererFlags & ~kLightProbeUsageField) | (1u << kLightProbeUsageShift);
    // usage still holds the value read before the rewrite above, so a node that asked for 2 passes
    // this test although its flags now say 1. Other usages leave the probe fields as they are.
    if (usage != 1 && usage != 2)
        return;
    if ((node.rendererFlags & kOwnProbeCoefficientsFlag) != 0)
    {
        ResetProbeInterpolation(node.lightProbeHint, node.lightProbeData);
        return;
    }
    FindProbeCell(lighting.probes, node.worldAABB.m_Center, node.lightProbeHint, node.lightProbeData);
    // Without a found cell the renderer keeps its earlier hint.
    if (node.lightProbeData.cell >= 0)
        renderer.SetLightProbeHint(node.lightProbeData.cell);
}

int FillCommandBufferRendererNode(int32_t rendererInstanceID, RenderNodeQueue& queue, int nodeIndex, Camera* camera)
{
    Renderer* renderer = PPtr<Renderer>(rendererInstanceID);
    if (renderer == nullptr || nodeIndex < 0 || nodeIndex >= queue.GetSize())
        return -1;
    // The order matters: the transform is updated first, then the type callbacks prepare
    // per-camera geometry such as a line's ribbon, and only then can the fill make a node from it.
    renderer->UpdateTransformInfo();
    Matrix4x4f view;
    view.SetIdentity();
    if (camera != nullptr)
        view = camera->GetWorldToCameraMatrix();
    renderer->RunTypeCallbacks(camera, view);
    queue.ClearNode(nodeIndex);
    const TypeCallbacks& type = TypeOfRenderer(*renderer);
    // This call runs outside a scheduled build, so it makes its own type data and cleans it up
    // after the single fill, whether or not that fill succeeded.
    void* typeData = type.perJobInit != nullptr ? type.perJobInit() : nullptr;
    RenderNodeBuildHeader header; // no probes, no LOD choice
    header.queue = &queue;
    RenderNode& node = queue.GetNode(nodeIndex);
    RenderNodeFillFunc fill = type.mainThreadFill != nullptr ? type.mainThreadFill : &DefaultMainThreadFill;
    // The two trailing nulls are the material cache and the retains. Only job fills get them, so a
    // main-thread fill must not use either.
    const bool filled = fill({*renderer, node, queue.GetMainAllocator(), header, typeData, 0.0f, nullptr, nullptr});
    if (type.perJobCleanup != nullptr)
        type.perJobCleanup(typeData);
    if (!filled)
    {
        queue.GetNode(nodeIndex) = RenderNode();
        return -1;
    }
    return 0;
}

void AddRenderNodeLightingData(const RenderNodeFillArgs& a)
{
    if ((a.header.flags & kRenderNodeBuildProbes) != 0)
        SetupNodeLightProbes(a.renderer, a.node, a.header.lighting);
}

// Group 0 and groups at or past lods.count return before the arrays are indexed. The byte in bits
// 16 to 23 of lodWord is what gets compared with the group's choice: 0x00050000 passes 5.
float NodeLODFade(const SceneEntry& entry, const LODSelection& lods)
{
    const uint32_t group = entry.flagsWord & kSceneEntryLODGroupField;
    if (group == 0 || lods.masks == nullptr || lods.fades == nullptr || group >= static_cast<uint32_t>(lods.count))
        return 0.0f;
    return ComputeLODFade(static_cast<uint8_t>((entry.lodWord >> 16) & 0xFFu), lods.masks[group], lods.fades[group]);
}

namespace
{
// Writes finished nodes densely from slot.output. written advances only after a successful fill,
// so a rejected node's place is used again and a job never writes more nodes than its range has
// entries. That keeps the jobs out of each other's output without locking.
void FillJob(void* data, unsigned jobIndex)
{
    RenderNodeBuildHeader& h = *static_cast<RenderNodeBuildHeader*>(data);
    RenderNodeBuildHeader::Slot& slot = h.slots[jobIndex];
    const BlockRange& range = h.ranges[jobIndex];
    RenderNode* nodes = h.queue->GetNodes() + slot.output;
    uint32_t written = 0;
    int list = 0;
    for (uint64_t p = range.start; p < range.start + range.count; ++p)
    {
        // A loop rather than a single step, because empty lists have to be passed over. Visible
        // counts 5, 0, 3 give starts 0, 5, 5, 8, so flat position 5 moves from list 0 to list 2,
        // position 0.
        while (static_cast<int64_t>(p) >= h.listStart[list + 1])
            ++list;
        const int32_t position = static_cast<int32_t>(static_cast<int64_t>(p) - h.listStart[list]);
        const SceneEntry& entry = h.entries[list][h.visible[list][position]];
        // These entries are not deferred either, which is why finishing can dereference the
        // renderer without checking it.
        if (entry.renderer == nullptr || (entry.flagsWord & kSceneEntryRemovalPending) != 0)
            continue;
        const TypeCallbacks& type = TypeOfRenderer(*entry.renderer);
        if (type.jobFill != nullptr)
        {
            // The queue left this job's range unconstructed.
            RenderNode& node = *new (&nodes[written]) RenderNode();
            const int typeIndex = entry.renderer->GetRendererType() & (kTypeCount - 1);
            if (type.jobFill({*entry.renderer, node, slot.allocator, h, h.typeData[typeIndex],
                              NodeLODFade(entry, h.lods), &slot.materials, &slot.retains}))
            {
                ++written;
                continue;
            }
            node = RenderNode();
        }
        slot.deferred.push_back({list, position});
    }
    slot.retains.Flush();
    slot.written = written;
}

// Runs after the fill jobs. Slots are taken in rising order and packed never exceeds slot.output,
// so blocks only move down and cannot cover a later slot's nodes. With outputs 0 and 128 and 100
// and 120 nodes written, the second block moves from 128 to 100, overlapping itself (hence
// memmove), and builtCount becomes 220.
void CombineJob(void* data)
{
    RenderNodeBuildHeader& h = *static_cast<RenderNodeBuildHeader*>(data);
    RenderNode* nodes = h.queue->GetNodes();
    uint32_t packed = h.firstNode;
    for (int j = 0; j < h.jobCount; ++j)
    {
        const RenderNodeBuildHeader::Slot& slot = h.slots[j];
        if (slot.output != packed && slot.written > 0)
            std::memmove(static_cast<void*>(nodes + packed), nodes + slot.output, sizeof(RenderNode) * slot.written);
        packed += slot.written;
    }
    h.queue->builtCount = packed;
}
} // namespace

RenderNodeBuildHeader* ScheduleRenderNodeQueueBuild(RenderNodeQueue& queue, const CullResults& results, uint32_t flags,
                                                    const LightProbeSetup& lighting, const JobFence& dependsOn)
{
    int64_t total = 0;
    for (int l = 0; l < kCullListCount; ++l)
        total += results.visible[l].count;
    // Returns before the queue grows or any perJobInit runs, so a null header leaves nothing to
    // clean up.
    if (total == 0)
        return nullptr;
    RenderNodeBuildHeader* h = TARVO_NEW(RenderNodeBuildHeader, kMemTempJobAlloc)();
    h->queue = &queue;
    h->flags = flags;
    h->lighting = lighting;
    h->builtCountBefore = queue.builtCount;
    h->lods = results.lodSelection;
    for (int l = 0; l < kCullListCount; ++l)
    {
        h->entries[l] = results.parameters.rendererLists[l].entries;
        h->visible[l] = results.visible[l].indices;
        h->listStart[l + 1] = h->listStart[l] + results.visible[l].count;
    }
    for (int t = 0; t < kTypeCount; ++t)
        if (g_Types[t].perJobInit != nullptr)
            h->typeData[t] = g_Types[t].perJobInit();
    // Projector nodes are appended after the renderer nodes once those are final.
    const uint32_t first = static_cast<uint32_t>(queue.GetSize());
    // Each job constructs the nodes it writes; the rest are never read (finishing drops them).
    queue.ResizeUninitialized(static_cast<int>(first + static_cast<uint32_t>(total)));
    // The queue already has room for every visible entry here. Jobs write through raw node
    // pointers, so it must not be resized until they are done.
    h->jobCount = ConfigureBlockRanges(h->ranges, static_cast<int>(total), kMinimumPerJob);
    for (int j = 0; j < h->jobCount; ++j)
    {
        h->slots[j].output = first + static_cast<uint32_t>(h->ranges[j].start);
        // Pages come from the queue, because the nodes keep pointing at this memory after
        // finishing has deleted the header.
        h->slots[j].allocator.Init(&queue.GetPages());
    }
    h->firstNode = first;
    // Jobs may start at once, so everything they read from the header has to be set before this
    // call.
    ScheduleJobForEachDepends(h->fence, &FillJob, h, static_cast<unsigned>(h->jobCount), dependsOn, &CombineJob,
                              JobScheduleFlagsForWork(total, kMinimumPerJob));
    return h;
}

bool FinishRenderNodeQueueBuild(RenderNodeBuildHeader* h)
{
    if (h == nullptr)
        return false;
    WaitForJobFence(h->fence);
    RenderNodeQueue& queue = *h->queue;
    // Job-filled and deferred nodes together never outnumber the visible entries, so end stays
    // within the size set at scheduling.
    uint32_t end = queue.builtCount;
    for (int j = 0; j < h->jobCount; ++j)
        for (const RenderNodeBuildHeader::Deferred& d : h->slots[j].deferred)
        {
            const SceneEntry& entry = h->entries[d.list][h->visible[d.list][d.position]];
            BaseRenderer& renderer = *entry.renderer;
            const TypeCallbacks& type = TypeOfRenderer(renderer);
            RenderNodeFillFunc fill = type.mainThreadFill != nullptr ? type.mainThreadFill : &DefaultMainThreadFill;
            RenderNode& node = *new (&queue.GetNode(static_cast<int>(end))) RenderNode();
            const int typeIndex = renderer.GetRendererType() & (kTypeCount - 1);
            // The jobs have finished, so the main thread can go on using this slot's allocator.
            LinearFrameAllocator& allocator = h->slots[j].allocator;
            if (fill({renderer, node, allocator, *h, h->typeData[typeIndex], NodeLODFade(entry, h->lods), nullptr,
                      nullptr}))
                ++end;
            else
                node = RenderNode();
        }
    queue.builtCount = end;
    // Drops the unused tail first, so that projector nodes follow the last renderer node directly.
    queue.Resize(static_cast<int>(end));
    queue.projectorCount = 0;
    const RenderManager* manager = GetRenderManagerPtr();
    if ((h->flags & kRenderNodeBuildProjectors) != 0 && manager != nullptr && !manager->GetProjectors().empty())
        queue.projectorCount = AppendProjectorNodes(queue, manager->GetProjectors(), manager->GetCurrentCamera());
    // Comes after the deferred fills, which still use the type data. The table must hold the same
    // callbacks as at scheduling, or init and cleanup would not pair up.
    for (int t = 0; t < kTypeCount; ++t)
        if (g_Types[t].perJobCleanup != nullptr)
            g_Types[t].perJobCleanup(h->typeData[t]);
    const bool changed = end + queue.projectorCount != h->builtCountBefore;
    TARVO_DELETE(h, kMemTempJobAlloc);
    return changed;
}

// Blocks the calling thread until the build is done. With nothing visible the header is null, so
// this answers false and adds no projector nodes.
bool BuildRenderNodeQueue(const CullResults& results, uint32_t flags, RenderNodeQueue& queue,
                          const LightProbeSetup& lighting)
{
    return FinishRenderNodeQueueBuild(ScheduleRenderNodeQueueBuild(queue, results, flags, lighting));
}
