/*
 * Keeps the cached world matrices and bounds of renderers in step with their transforms. Renderer
 * types register callbacks and get a system in the transform change dispatch; interest and change
 * bits on a transform's node then decide whether the next batch visits it. UpdateAll runs the
 * batches for a scene, while UpdateSingle refreshes one renderer on demand through the same job
 * callback. Both put the manager's frame counter into the job data, so that repeated updates
 * within a frame can be told apart.
 */
#include "Runtime/Rendering/RendererUpdateManager.h"

#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StaticInitializer.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/ParticleSystemInterfaces.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/Rendering/RenderableScene.h"
#include "Runtime/Rendering/Renderer.h"

#include <new>

namespace
{
RendererUpdateManager* g_RendererUpdateManager = nullptr;

void CreateRendererUpdateManager(void*)
{
    // A manager already installed through SetRendererUpdateManager is kept.
    if (g_RendererUpdateManager == nullptr)
        g_RendererUpdateManager = TARVO_NEW(RendererUpdateManager, kMemRenderer)();
}

void DestroyRendererUpdateManager(void*)
{
    TARVO_DELETE(g_RendererUpdateManager, kMemRenderer);
    g_RendererUpdateManager = nullptr;
}

const StaticInitRegistrar s_RendererUpdateManagerInit(&CreateRendererUpdateManager, &DestroyRendererUpdateManager);

// Hands the dispatch's batches to a type's job callback.
struct DispatchedJob
{
    RendererJobCallback job;
    RendererJobData* data;
};

void RunDispatchedJob(void* userData, unsigned jobIndex, const TransformAccess* batch, unsigned count)
{
    // userData points to a local of UpdateAll, so it is valid only until the dispatch call there
    // returns.
    const DispatchedJob& dispatched = *static_cast<const DispatchedJob*>(userData);
    dispatched.job(dispatched.data, jobIndex, batch, count);
}

Transform* TransformOf(const Renderer& renderer)
{
    GameObject* go = renderer.GetGameObjectPtr();
    return go != nullptr ? go->QueryTransform() : nullptr;
}
} // namespace

RendererJobData* BeginRendererJobData(RenderableScene& scene, MemLabel label)
{
    // The -1 and null entries are placeholders. UpdateAll and UpdateSingle fill in frame, system
    // and manager; the single renderer stays null for a batch, which is how the job tells the two
    // modes apart.
    return TARVO_NEW(RendererJobData,
                     label)(RendererJobData{scene.GetBounds(), -1, -1, scene.GetUpdateFrames(), nullptr, nullptr});
}

RendererJobData* BeginSingleRendererJobData(RenderableScene& scene, Renderer&, MemLabel label)
{
    return BeginRendererJobData(scene, label);
}

void EndRendererJobData(RendererJobData* data, MemLabel label)
{
    TARVO_DELETE(data, label);
}

void UpdateRendererTransformInfo(Renderer& renderer, const TransformAccess& transform, const RendererJobData& data)
{
    TransformInfo& info = renderer.GetTransformInfo();
    Matrix4x4f world;
    transform.hierarchy->GetLocalToWorldMatrix(transform.index, world);
    const int32_t last = renderer.GetTransformUpdateFrame();
    // Only the first update in a frame moves the current matrix to the previous one; repeating it
    // would lose the motion since the last frame. With last 7 and frame 8, the matrix from 7 is
    // kept, and a second update in 8 leaves it alone. A renderer never updated (-1) starts with
    // both equal, so it shows no motion.
    if (last != data.frame)
        info.prevWorldMatrix = last == -1 ? world : info.worldMatrix;
    info.worldMatrix = world;
    info.transformType = static_cast<int32_t>(transform.hierarchy->CombinedScaleFlags(transform.index));
    TransformAABB(info.localAABB, world, info.worldAABB);
    renderer.SetTransformUpdateFrame(data.frame);
    const int32_t handle = renderer.GetSceneHandle();
    // The scene's arrays are indexed by scene handle, so a renderer without one must not write to
    // them.
    if (data.nodeBounds != nullptr && handle >= 0)
    {
        data.nodeBounds[handle] = info.worldAABB;
        data.nodeFrames[handle] = data.frame;
    }
}

void UpdateRendererTransformsJob(RendererJobData* data, unsigned, const TransformAccess* transforms, unsigned count)
{
    // The renderer comes from the job data, not from the node's list, so this also works for one
    // outside the scene, which isn't linked there.
    if (data->single != nullptr)
    {
        if (count > 0)
            UpdateRendererTransformInfo(*data->single, transforms[0], *data);
        return;
    }
    const RendererUpdateManager& manager = *data->manager;
    // The node's link is in the hierarchy block the gather just read: what remains is one miss per
    // renderer, its four lines of cached data, fetched kDistance transforms ahead so that the misses
    // of many renderers overlap. (The scene's bounds and frames, at a fixed stride for renderers
    // made in order, are left to the hardware's prefetcher: fetching them too was no faster.)
    constexpr unsigned kDistance = 16;
    constexpr unsigned kWindow = 64; // transforms per pass
    for (unsigned first = 0; first < count; first += kWindow)
    {
        const unsigned n = count - first < kWindow ? count - first : kWindow;
        const TransformAccess* group = transforms + first;
        Renderer* heads[kWindow];
        // Fetching and updating share one loop, the update trailing by 16. With n = 64, steps 0 to
        // 15 only fetch, step 16 fetches for transform 16 and updates transform 0, and steps 64 to
        // 79 only update the last 16.
        for (unsigned step = 0; step < n + kDistance; ++step)
        {
            if (step < n)
            {
                heads[step] = group[step].hierarchy->m_Renderers[group[step].index];
                if (heads[step] != nullptr)
                    heads[step]->PrefetchForTransformUpdate();
            }
            if (step >= kDistance)
            {
                const unsigned i = step - kDistance;
                for (Renderer* r = heads[i]; r != nullptr; r = r->GetNextOnTransformNode())
                {
                    // A node's list can mix renderers of several systems; the others are left to
                    // their own system's batch.
                    if (manager.GetSystemForType(r->GetRendererType()) == data->system)
                        UpdateRendererTransformInfo(*r, group[i], *data);
                }
            }
        }
    }
}

RendererUpdateManager::RendererUpdateManager() = default;

void RendererUpdateManager::RegisterRendererType(int type, RendererJobCallback job,
                                                 RendererBeginBatchCallback beginBatch,
                                                 RendererBeginSingleCallback beginSingle, RendererEndCallback end)
{
    if (type < 0 || type >= kTypeCount)
        return;
    TypeEntry& entry = m_Types[type];
    // Types with the same job, batch begin and end callbacks share one system, so one batch serves
    // them all. The later type doesn't own it, which keeps UpdateAll from running that batch
    // twice. beginSingle isn't compared and may differ.
    for (int i = 0; i < kTypeCount; ++i)
    {
        const TypeEntry& other = m_Types[i];
        if (i != type && other.system != -1 && other.job == job && other.beginBatch == beginBatch && other.end == end)
        {
            entry.job = job;
            entry.beginBatch = beginBatch;
            entry.beginSingle = beginSingle;
            entry.end = end;
            entry.system = other.system;
            entry.ownsSystem = false;
            return;
        }
    }
    entry.job = job;
    entry.beginBatch = beginBatch;
    entry.beginSingle = beginSingle;
    entry.end = end;
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    if (dispatch == nullptr)
        return;
    // kChangeExtra is included so that MarkDirty can flag a node whose transform hasn't moved.
    entry.system = dispatch->RegisterSystem(kChangePosition | kChangeRotation | kChangeScale | kChangeExtra);
    entry.ownsSystem = entry.system != -1;
    // Read again after each registration so that the mask takes in the new system.
    m_DirtyMask = dispatch->GetSystemsInterestedIn(kChangeExtra);
}

void RendererUpdateManager::SetPrepareCallback(int type, RendererPrepareCallback callback)
{
    if (type >= 0 && type < kTypeCount)
        m_Types[type].prepare = callback;
}

bool RendererUpdateManager::OwnsSystem(int type) const
{
    return type >= 0 && type < kTypeCount && m_Types[type].ownsSystem;
}

const RendererUpdateManager::TypeEntry* RendererUpdateManager::EntryOf(const Renderer& renderer) const
{
    const int type = renderer.GetRendererType();
    return type < kTypeCount ? &m_Types[type] : nullptr;
}

void RendererUpdateManager::SetSystemInterest(Renderer& renderer, bool interested)
{
    const TypeEntry* entry = EntryOf(renderer);
    Transform* transform = TransformOf(renderer);
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    if (entry == nullptr || entry->system == -1 || transform == nullptr || dispatch == nullptr)
        return;
    // Another renderer of the system on the node still needs its moves.
    if (!interested)
    {
        // The renderer itself is skipped, as it may still be linked here while it is leaving.
        for (const Renderer* r = *transform->GetRendererLink(); r != nullptr; r = r->GetNextOnTransformNode())
            if (r != &renderer && GetSystemForType(r->GetRendererType()) == entry->system)
                return;
    }
    dispatch->SetSystemInterested(*transform, entry->system, interested);
    // Marked as changed at once, so that the next batch fills the cached data even if the
    // transform never moves.
    if (interested)
        dispatch->MarkChanged(*transform, m_DirtyMask);
}

void RendererUpdateManager::RegisterSystemForType(Renderer& renderer)
{
    SetSystemInterest(renderer, true);
}

void RendererUpdateManager::UnregisterSystemForType(Renderer& renderer)
{
    SetSystemInterest(renderer, false);
}

void RendererUpdateManager::MarkDirty(Renderer& renderer)
{
    Transform* transform = TransformOf(renderer);
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    if (transform != nullptr && dispatch != nullptr)
        dispatch->MarkChanged(*transform, m_DirtyMask);
}

bool RendererUpdateManager::IsUpToDate(const Renderer& renderer) const
{
    const TypeEntry* entry = EntryOf(renderer);
    const Transform* transform = TransformOf(renderer);
    // Outside the scene the batch passes the renderer by, whatever the node's bits say.
    if (entry == nullptr || entry->system == -1 || !renderer.IsInScene() || transform == nullptr ||
        transform->GetHierarchy() == nullptr)
        return false;
    const TransformHierarchy& h = *transform->GetHierarchy();
    const uint32_t node = static_cast<uint32_t>(transform->GetHierarchyIndex());
    const uint32_t bit = 1u << entry->system;
    // A clear change bit means something only on a node with interest, so both are tested. System
    // 3 uses bit value 8 in each mask.
    return (h.m_SystemInterested[node] & bit) != 0 && (h.m_SystemChanged[node] & bit) == 0;
}

void RendererUpdateManager::UpdateSingle(Renderer& renderer, RenderableScene& scene)
{
    const TypeEntry* entry = EntryOf(renderer);
    Transform* transform = TransformOf(renderer);
    // A renderer outside the scene never counts as up to date, so it is recomputed on each call.
    if (IsUpToDate(renderer) || entry == nullptr || entry->beginSingle == nullptr || entry->job == nullptr ||
        transform == nullptr || transform->GetHierarchy() == nullptr)
        return;
    RendererJobData* data = entry->beginSingle(scene, renderer, kMemRenderer);
    data->frame = m_FrameCounter;
    data->system = entry->system;
    data->manager = this;
    data->single = &renderer;
    // Outside the scene no node may be written.
    if (!renderer.IsInScene())
    {
        data->nodeBounds = nullptr;
        data->nodeFrames = nullptr;
    }
    const TransformAccess access = transform->GetTransformAccess();
    // Nothing here clears the node's change bit, so the next batch visits an in-scene renderer
    // again; within the same frame its previous matrix survives that.
    entry->job(data, 0, &access, 1);
    if (entry->end != nullptr)
        entry->end(data, kMemRenderer);
}

void RendererUpdateManager::PrepareAll(RenderableScene& scene)
{
    // Runs per type, not per system: types that share a system each have their own hook called.
    for (const TypeEntry& entry : m_Types)
    {
        if (entry.prepare != nullptr)
            entry.prepare(scene, m_FrameCounter);
    }
}

void RendererUpdateManager::UpdateAll(RenderableScene& scene)
{
    // Particle systems apply their results (bounds included) before their transforms are read.
    if (IParticleSystem* particles = GetParticleSystemModule())
        particles->SyncAllParticleSystems();
    RendererJobData* data[kTypeCount] = {};
    for (int t = 0; t < kTypeCount; ++t)
    {
        // Only a system's owner starts a batch. Its job also updates the types sharing the system,
        // because it compares systems, not types.
        const TypeEntry& entry = m_Types[t];
        if (!entry.ownsSystem || entry.beginBatch == nullptr)
            continue;
        data[t] = entry.beginBatch(scene, kMemRenderer);
        data[t]->frame = m_FrameCounter;
        data[t]->system = entry.system;
        data[t]->manager = this;
    }
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
    {
        for (int t = 0; t < kTypeCount; ++t)
        {
            if (data[t] == nullptr || m_Types[t].job == nullptr)
                continue;
            DispatchedJob dispatched = {m_Types[t].job, data[t]};
            dispatch->GetAndClearChangedAsBatchedJobs(m_Types[t].system, &RunDispatchedJob, &dispatched, nullptr);
        }
    }
    // Runs even without a dispatch, so that job data made above still reaches its end callback.
    for (int t = 0; t < kTypeCount; ++t)
    {
        if (data[t] != nullptr && m_Types[t].end != nullptr)
            m_Types[t].end(data[t], kMemRenderer);
    }
    // Done once per frame, after the jobs have stamped the nodes they updated. With 4 processed
    // and the counter at 5, the scene is handed 4 and 5 is recorded; another call in frame 5 skips
    // this.
    if (m_LastProcessedFrame < m_FrameCounter)
    {
        scene.UpdatePreviousFrameDataFor(m_LastProcessedFrame);
        m_LastProcessedFrame = m_FrameCounter;
    }
}

RendererUpdateManager* GetRendererUpdateManagerPtr()
{
    return g_RendererUpdateManager;
}

RendererUpdateManager& GetRendererUpdateManager()
{
    // The manager must exist by now; callers that can't be sure use the pointer form.
    return *g_RendererUpdateManager;
}

void SetRendererUpdateManager(RendererUpdateManager* manager)
{
    // Only swaps the pointer. The former manager isn't deleted, so the caller must keep hold of
    // it, and whichever is installed at clean-up is deleted under kMemRenderer.
    g_RendererUpdateManager = manager;
}
