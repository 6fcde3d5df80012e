/*
 * Finds which active lights reach each render node and sorts them by importance.
 * AssignObjectLights fills one heap-allocated ObjectLightsJob on the calling thread, splits the
 * nodes into ranges and schedules AssignRange once per range. Each run writes only to its own
 * range's lists, so the runs need no locks; CombineRanges then joins the lists and deletes the
 * job. The light tests rely on the order of ActiveLights: directional lights first, then on-screen
 * spots and points, then off-screen lights.
 */
#include "Runtime/Cameras/Lights/ObjectLights.h"

#include "Runtime/Cameras/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Cameras/SceneCulling.h"
#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>

float GetRenderModeImportanceBias(int32_t renderMode)
{
    return renderMode == kLightRenderImportant ? 1000.0f : renderMode == kLightRenderNotImportant ? -1000.0f : 0.0f;
}

float GetObjectLightImportance(const ActiveLight& light, const Vector3f& center)
{
    float importance = light.importance;
    if (light.type == kLightDirectional)
    {
        // Shadowed directional lights weigh sixteen times as much, so they sort ahead of
        // unshadowed ones of similar importance.
        if (light.light->m_Shadows.m_Type != 0)
            importance *= 16.0f;
    }
    else
    {
        const Vector3f d = center - light.position;
        const float r2 = light.range * light.range;
        // Falls off with squared distance relative to the range: at the centre the factor is 1, at
        // half the range 1 / 7.25 = 0.14, at the full range 1 / 26 = 0.04. A zero range gives 0
        // instead of dividing by zero.
        importance *= r2 > 0.0f ? 1.0f / (1.0f + 25.0f * Dot(d, d) / r2) : 0.0f;
    }
    // The bias is added after the falloff, so distance does not shrink it and the render mode
    // outweighs ordinary importances.
    return importance + GetRenderModeImportanceBias(light.renderMode);
}

namespace
{
constexpr int kPairsPerJob = 500;
} // namespace

// A cache line or more each: every job grows its own range's lists.
struct alignas(64) ObjectLightsJobRange
{
    // Pairs and offsets are local to the range: offsets count from the range's first pair until
    // CombineRanges rebases them.
    int start = 0, count = 0;
    dynamic_array<ObjectLightPair> pairs{kMemTempJobAlloc};
    dynamic_array<uint32_t> offsets{kMemTempJobAlloc};
};

// State shared by all runs of AssignRange. Everything outside `ranges` is filled before scheduling
// and only read by the runs.
struct ObjectLightsJob
{
    const RenderNode* nodes = nullptr;
    const ActiveLights* lights = nullptr;
    ObjectLightLists* out = nullptr;
    dynamic_array<uint8_t> needsLights{kMemTempJobAlloc};
    // Per light: a spot light's cone as a projection from world space (made once, not per node).
    dynamic_array<Matrix4x4f> spotProjections{kMemTempJobAlloc};
    int rangeCount = 0;
    ObjectLightsJobRange ranges[kMaxJobsForBlocks];
};

namespace
{
// The spot cone's projection: perspective of the spot angle, Z flipped, from world space.
Matrix4x4f SpotProjection(const SharedLightData& d)
{
    // Both planes are clamped so that a tiny or zero range still gives a frustum with some depth:
    // range 50 gives near 0.0005 and far 50, range 0 gives 0.0001 and 0.0002.
    const float nearPlane = std::max(d.m_Range * 0.00001f, 0.0001f);
    const float farPlane = std::max(nearPlane + 0.0001f, d.m_Range);
    Matrix4x4f m;
    m.SetPerspective(d.m_SpotAngle, 1.0f, nearPlane, farPlane);
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    m *= flip;
    m *= d.worldToLight;
    return m;
}

// Multiplying by the node's world matrix puts the extracted planes in the node's local space. The
// local box can then be tested directly, which is tighter than the world box for a rotated node.
bool SpotTouchesNode(const Matrix4x4f& projection, const RenderNode& node)
{
    Matrix4x4f m = projection;
    m *= node.worldMatrix;
    Plane planes[6];
    ExtractFrustumPlanes(m, planes);
    return IntersectAABBFrustum(node.localAABB, planes);
}

bool PointTouchesNode(const ActiveLight& l, const RenderNode& node)
{
    const Sphere sphere(Vector3f(l.sphere.x, l.sphere.y, l.sphere.z), l.sphere.w);
    // The cheap world-box test rejects most misses before the test against the oriented local box.
    if (!IntersectAABBSphere(node.worldAABB, sphere))
        return false;
    return IntersectSphereTransformedAABB(node.localAABB, node.worldMatrix, node.transformType & 3, sphere);
}

void AssignRange(void* data, unsigned index)
{
    ObjectLightsJob& job = *static_cast<ObjectLightsJob*>(data);
    ObjectLightsJobRange& range = job.ranges[index];
    const ActiveLights& lights = *job.lights;
    range.pairs.reserve(static_cast<size_t>(range.count) * 5);
    // May stay uninitialized because the loop writes an offset for each node, including those that
    // take no lights.
    range.offsets.resize_uninitialized(static_cast<size_t>(range.count));
    // With 1 directional light, 2 on-screen spots and 3 on-screen points, directionalEnd is 1 and
    // onScreenEnd is 6, so lights from index 6 on are off-screen.
    const int directionalEnd = lights.counts[kActiveDirectional];
    const int onScreenEnd = directionalEnd + lights.counts[kActiveSpotOnScreen] + lights.counts[kActivePointOnScreen];
    const int total = static_cast<int>(lights.lights.size());
    for (int n = 0; n < range.count; ++n)
    {
        const int nodeIndex = range.start + n;
        const RenderNode& node = job.nodes[nodeIndex];
        uint32_t offset = static_cast<uint32_t>(range.pairs.size());
        const size_t first = range.pairs.size();
        if (job.needsLights[static_cast<size_t>(nodeIndex)] != 0)
        {
            // A layer of 32 or more gets an empty mask and so no lights; shifting by that much
            // would be undefined.
            const uint32_t mask = node.layer < 32 ? 1u << node.layer : 0u;
            const bool lightmapped = node.lightmapIndex < 0xFFFE;
            for (int i = 0; i < total; ++i)
            {
                const ActiveLight& l = lights.lights[static_cast<size_t>(i)];
                // Nodes with a static lightmap take only realtime lights here; baked and mixed
                // ones are skipped.
                if ((lightmapped && l.bakeUsage != kLightBakeRealtime) || (l.cullingMask & mask) == 0)
                    continue;
                // Directional lights have no bounds to test and go straight to the list.
                if (i >= directionalEnd)
                {
                    if (!IntersectAABBAABB(node.worldAABB, l.bounds))
                        continue;
                    if (l.type == kLightSpot ? !SpotTouchesNode(job.spotProjections[static_cast<size_t>(i)], node)
                                             : !PointTouchesNode(l, node))
                        continue;
                    if (i >= onScreenEnd)
                        offset |= kObjectLightsOffScreenBit;
                }
                range.pairs.push_back(ObjectLightPair{i, GetObjectLightImportance(l, node.worldAABB.m_Center)});
            }
            // Sorts from `first` only, leaving the pairs of earlier nodes in the range where their
            // offsets point.
            std::sort(range.pairs.begin() + static_cast<std::ptrdiff_t>(first), range.pairs.end(),
                      [](const ObjectLightPair& a, const ObjectLightPair& b) { return a.importance > b.importance; });
        }
        range.offsets[static_cast<size_t>(n)] = offset;
    }
}

void CombineRanges(void* data)
{
    ObjectLightsJob* job = static_cast<ObjectLightsJob*>(data);
    ObjectLightLists& out = *job->out;
    size_t total = 0;
    for (int r = 0; r < job->rangeCount; ++r)
        total += job->ranges[r].pairs.size();
    out.pairs.reserve(total);
    size_t at = 0;
    for (int r = 0; r < job->rangeCount; ++r)
    {
        ObjectLightsJobRange& range = job->ranges[r];
        // Adds the number of pairs in earlier ranges. If those hold 7 pairs, local offset 3
        // becomes 10; bit 31 survives the addition as long as the pair count stays below 2^31.
        for (int n = 0; n < range.count; ++n)
            out.offsets[static_cast<size_t>(range.start + n)] =
                range.offsets[static_cast<size_t>(n)] + static_cast<uint32_t>(at);
        out.pairs.insert(out.pairs.end(), range.pairs.begin(), range.pairs.end());
        at += range.pairs.size();
    }
    // The closing entry is what End reads for the last node.
    out.offsets.back() = static_cast<uint32_t>(at);
    // The job owns the per-range arrays, so it can go only here, after their contents have been
    // copied.
    TARVO_DELETE(job, kMemTempJobAlloc);
}
} // namespace

void AssignObjectLights(int renderingPath, const RenderNode* nodes, int nodeCount, const ActiveLights& lights,
                        ObjectLightLists& out, JobFence& fence)
{
    out.pairs.clear();
    out.offsets.clear();
    // The zeros make Begin and End give empty lists for each node when the function returns early.
    out.offsets.resize_initialized(static_cast<size_t>(std::max(nodeCount, 0)) + 1, 0u);
    const int lightCount = static_cast<int>(lights.lights.size());
    if (nodeCount <= 0 || lightCount == 0)
        return;
    ObjectLightsJob* job = TARVO_NEW(ObjectLightsJob, kMemTempJobAlloc)();
    job->nodes = nodes;
    // Only pointers are kept, so `lights` and `out` must also stay alive and unmoved until the
    // fence is done.
    job->lights = &lights;
    job->out = &out;
    job->needsLights.resize_initialized(static_cast<size_t>(nodeCount), 1);
    // Only the entries of spot lights are filled, and AssignRange reads no others.
    job->spotProjections.resize_uninitialized(static_cast<size_t>(lightCount));
    for (int i = 0; i < lightCount; ++i)
        if (lights.lights[static_cast<size_t>(i)].type == kLightSpot)
            job->spotProjections[static_cast<size_t>(i)] = SpotProjection(*lights.lights[static_cast<size_t>(i)].light);
    if (renderingPath >= 2)
    {
        // The deferred paths light opaque objects themselves: only what they leave to the forward
        // loop (objects after queue 2500, lightmapped objects under a mixed main light, and on the
        // deferred shading path objects whose shader has no G-buffer pass).
        const bool mixedMain = lights.hasMainLight && lights.lights[0].bakeUsage == kLightBakeMixed;
        for (int i = 0; i < nodeCount; ++i)
        {
            const RenderNode& node = nodes[i];
            bool needs = mixedMain && node.lightmapIndex < 0xFFFE;
            // Stops at the first material that needs forward lights, since one is enough for the
            // whole node.
            for (int j = 0; j < node.materialCount && !needs; ++j)
            {
                const SharedMaterialData* material = node.materials[j].data;
                const Shader* shader = material != nullptr ? material->shader : nullptr;
                const Pallastre::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntime() : nullptr;
                // A custom queue of 0 or more overrides the shader's own; with neither, 0 keeps
                // the node below the 2500 limit.
                const int32_t queue = node.materials[j].customRenderQueue >= 0 ? node.materials[j].customRenderQueue
                                      : runtime != nullptr                     ? runtime->renderQueue
                                                                               : 0;
                needs = queue > 2500 || (renderingPath == 3 && shader != nullptr && FindDeferredSubShader(*shader) < 0);
            }
            job->needsLights[static_cast<size_t>(i)] = needs ? 1 : 0;
        }
    }
    // The product is taken in 64 bits so that large scenes do not overflow. 200 nodes and 30
    // lights make 6000 pairs, 12 wanted jobs and at least 16 nodes per job; 10 nodes and 1000
    // lights would give 10 / 20 = 0, which is raised to 1.
    const int64_t pairs = static_cast<int64_t>(nodeCount) * lightCount;
    const int64_t jobsWanted = (pairs + kPairsPerJob - 1) / kPairsPerJob;
    const int minimumPerJob = std::max<int>(1, static_cast<int>(nodeCount / std::max<int64_t>(jobsWanted, 1)));
    BlockRange blocks[kMaxJobsForBlocks];
    job->rangeCount = ConfigureBlockRanges(blocks, nodeCount, minimumPerJob);
    for (int r = 0; r < job->rangeCount; ++r)
    {
        job->ranges[r].start = static_cast<int>(blocks[r].start);
        job->ranges[r].count = static_cast<int>(blocks[r].count);
    }
    ScheduleJobForEach(fence, &AssignRange, job, static_cast<unsigned>(job->rangeCount), &CombineRanges,
                       JobScheduleFlagsForWork(pairs, kPairsPerJob));
}
