/*
 * Finds, on worker threads, the renderer entries one view can see. CullScene waits for earlier
 * jobs, sizes the index arrays, cuts the lists into batches and schedules CullBatchJob for them;
 * CombineCullBatches then packs the kept indices into one run per list. Batches write to separate
 * slices of the same arrays, so they need no lock. The job block points back at the results, which
 * must stay in place, with unchanged parameters, until the fence completes.
 */
#include "Runtime/Cameras/SceneCulling.h"

#include "Runtime/Cameras/CullingPlaneBatch.h"
#include "Runtime/Cameras/RenderLoops/RenderLoopContext.h"
#include "Runtime/Cameras/Shadows/ShadowCasterCulling.h"
#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstring>

namespace
{
constexpr int kMinimumEntriesPerBatch = 256;
// The top two bits together mark a shadows-only entry. The test is a less-than, so 0x80000000
// passes and 0xC0000001 does not.
constexpr uint32_t kShadowsOnlyFlags = 0xC0000000u;
} // namespace

struct SceneCullJob
{
    struct Batch
    {
        int list;
        int32_t start;
        int32_t count;
        int32_t kept;
    };
    CullResults* results;
    int batchCount;
    // Sized for the largest split of every list, so CullScene appends without a bounds check.
    Batch batches[kCullListCount * kMaxJobsForBlocks];
};

namespace
{
void CullBatchJob(void* data, unsigned index)
{
    SceneCullJob& job = *static_cast<SceneCullJob*>(data);
    SceneCullJob::Batch& batch = job.batches[index];
    const CullingParameters& parameters = job.results->parameters;
    const RendererCullList& list = parameters.rendererLists[batch.list];
    // A batch keeps at most count indices, so it cannot run into its neighbour: start 256 and
    // count 256 own slots 256 to 511.
    int32_t* out = job.results->visible[batch.list].indices + batch.start;

    const BatchPlanes planes(parameters);
    const bool testPlanes = planes.preparedCount > 0;
    int32_t kept = 0;
    const int32_t end = batch.start + batch.count;
    for (int32_t i = batch.start; i < end; ++i)
    {
        const SceneEntry& entry = list.entries[i];
        if (!PassesBaseCullTest(entry, parameters))
            continue;
        const AABB& bounds = list.bounds[i];
        if (testPlanes && !planes.Intersects(bounds))
            continue;
        if (!PassesLayerDistanceTest(entry, bounds, parameters))
            continue;
        out[kept++] = i;
    }
    if (parameters.customCull != nullptr)
        parameters.customCull(list.entries, list.bounds, out, kept, parameters.customCullUserData);
    batch.kept = kept;
}

// Moves each list's later batches down behind its first, keeping ascending order.
void CombineCullBatches(void* data)
{
    SceneCullJob& job = *static_cast<SceneCullJob*>(data);
    for (VisibleIndexList& list : job.results->visible)
        list.count = 0;
    for (int b = 0; b < job.batchCount; ++b)
    {
        const SceneCullJob::Batch& batch = job.batches[b];
        VisibleIndexList& list = job.results->visible[batch.list];
        // A list's batches come in ascending start order, so the target is at or below the source
        // and no unread slice is overwritten. With starts 0 and 300 that kept 100 and 50, the
        // second moves from 300 to 100 and the count becomes 150. The runs can overlap, hence
        // memmove.
        if (batch.start != list.count && batch.kept > 0)
            std::memmove(list.indices + list.count, list.indices + batch.start,
                         static_cast<size_t>(batch.kept) * sizeof(int32_t));
        list.count += batch.kept;
    }
}
} // namespace

void ExtractFrustumPlanes(const Matrix4x4f& m, Plane planes[6])
{
    for (int i = 0; i < 6; ++i)
    {
        // Row 3 plus or minus row 0, 1 or 2 splits -w <= x <= w into two planes. With an identity
        // matrix, i = 0 gives normal (1, 0, 0) and distance 1, which is x >= -1.
        const int row = i / 2;
        const float sign = (i % 2 == 0) ? 1.0f : -1.0f;
        Vector3f n(m.Get(3, 0) + sign * m.Get(row, 0), m.Get(3, 1) + sign * m.Get(row, 1),
                   m.Get(3, 2) + sign * m.Get(row, 2));
        float d = m.Get(3, 3) + sign * m.Get(row, 3);
        const float length = Magnitude(n);
        if (length > 0.0f)
        {
            n = n / length;
            d /= length;
        }
        planes[i] = Plane(n, d);
    }
}

bool PassesBaseCullTest(const SceneEntry& entry, const CullingParameters& parameters, bool keepShadowsOnly)
{
    if ((parameters.cullingMask & (1u << (entry.layer & 31u))) == 0 || entry.renderer == nullptr ||
        (entry.flagsWord & kSceneEntryRemovalPending) != 0)
        return false;
    const uint32_t group = entry.flagsWord & kSceneEntryLODGroupField;
    if (group != 0 && parameters.lodMasks != nullptr)
    {
        // The low 16 bits pick the collection and the next 8 hold the renderer's level bits.
        // 0x00020000 is collection 0 with level bit 1, so it needs that bit in the group's active
        // mask.
        const uint32_t collection = entry.lodWord & 0xFFFFu;
        if (collection >= static_cast<uint32_t>(parameters.lodCollectionCount) ||
            group >= static_cast<uint32_t>(parameters.lodMaskCount))
            return false;
        const uint8_t active = parameters.lodMasks[collection][group];
        if ((active & ((entry.lodWord >> 16) & 0xFFu)) == 0)
            return false;
    }
    return keepShadowsOnly || entry.flagsWord < kShadowsOnlyFlags;
}

bool PassesLayerDistanceTest(const SceneEntry& entry, const AABB& bounds, const CullingParameters& parameters)
{
    const float distance = parameters.layerCullDistances[entry.layer & 31u];
    // Measures the box centre, while the planar test below takes the whole box.
    if (parameters.layerCullMode == kLayerCullSpherical)
        return distance == 0.0f || SqrMagnitude(bounds.m_Center - parameters.position) <= distance * distance;
    if (parameters.layerCullMode == kLayerCullPlanar)
    {
        const Plane plane(parameters.cullingPlanes[5].normal, distance);
        return IntersectAABBPlanes(bounds, &plane, 1);
    }
    return true;
}

CullResults::~CullResults()
{
    // Jobs may still be writing into the arrays freed below.
    WaitForJobs();
    DestroyShadowCullData(shadows);
    if (sharedScene != nullptr)
        sharedScene->Release();
    for (VisibleIndexList& list : visible)
        TARVO_FREE(kMemTempJobAlloc, list.indices);
    TARVO_FREE(kMemTempJobAlloc, job);
}

void CullResults::WaitForJobs()
{
    WaitForJobFence(sceneCullFence);
    if (shadows != nullptr)
        shadows->WaitForJobs();
}

void CullResults::AllocateVisibleLists()
{
    for (int i = 0; i < kCullListCount; ++i)
    {
        VisibleIndexList& list = visible[i];
        const int32_t capacity = static_cast<int32_t>(parameters.rendererLists[i].count);
        // Arrays grow but do not shrink, and old indices are not carried over.
        if (list.capacity < capacity)
        {
            TARVO_FREE(kMemTempJobAlloc, list.indices);
            list.indices = static_cast<int32_t*>(TARVO_MALLOC(kMemTempJobAlloc, sizeof(int32_t) * capacity));
            list.capacity = capacity;
        }
        list.count = 0;
    }
}

JobFence CullScene(CullResults& results, const JobFence& dependsOn)
{
    // Has to precede the resizing and the reuse of the job block, since earlier jobs may still be
    // using both.
    results.WaitForJobs();
    results.AllocateVisibleLists();
    if (results.job == nullptr)
        results.job = static_cast<SceneCullJob*>(TARVO_MALLOC(kMemTempJobAlloc, sizeof(SceneCullJob)));
    SceneCullJob& job = *results.job;
    job.results = &results;
    job.batchCount = 0;
    int64_t total = 0;
    for (int list = 0; list < kCullListCount; ++list)
    {
        const int count = static_cast<int>(results.parameters.rendererLists[list].count);
        if (count == 0)
            continue;
        total += count;
        BlockRange ranges[kMaxJobsForBlocks];
        const int rangeCount = ConfigureBlockRanges(ranges, count, kMinimumEntriesPerBatch);
        for (int r = 0; r < rangeCount; ++r)
            job.batches[job.batchCount++] = {list, static_cast<int32_t>(ranges[r].start),
                                             static_cast<int32_t>(ranges[r].count), 0};
    }
    if (job.batchCount == 0)
        return results.sceneCullFence;
    ScheduleJobForEachDepends(results.sceneCullFence, &CullBatchJob, &job, static_cast<unsigned>(job.batchCount),
                              dependsOn, &CombineCullBatches, JobScheduleFlagsForWork(total, kMinimumEntriesPerBatch));
    return results.sceneCullFence;
}
