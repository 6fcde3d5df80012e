/*
 * Turns the visible particle systems of a camera into vertex and index data built on job threads.
 * Preparation copies what a job needs into records, takes references on the shared particle and
 * mesh data, and plans byte offsets inside a common buffer chunk. Scheduling then hands the block
 * of records to the graphics device, which runs the jobs and frees the block through a release
 * callback. A job finds its record from the outputs pointer and its index, computes colours,
 * sizes, order and axes in scratch memory, writes its geometry and gives its references back.
 * Trails go through the same path in a block and chunk of their own.
 */
#include "Runtime/ParticleSystem/ParticleGeometryJobs.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/MeshData/SharedMeshData.h"
#include "Runtime/Objects/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace
{
// Applied with std::min to the distance keys, so a particle level with or behind the eye still
// gets a key below zero. IEEE floats of one sign order by magnitude when their raw bits are
// compared, which a mix of signs would upset.
constexpr float kSortDepthCeiling = -1.1920929e-7f; // distance keys stay negative
// Subtracted from the particle's seed before the mesh is drawn. The arithmetic is unsigned, so a
// seed smaller than the offset wraps around and is still valid.
constexpr uint32_t kMeshParticleSeedOffset = 1135456673u;
constexpr uint64_t kMaxMeshParticleVertices = uint64_t(kMeshParticleChunkVertices) * kMaxMeshParticleChunks;

size_t RoundUp16(size_t n)
{
    return (n + 15) & ~size_t(15);
}

size_t RoundUp4(size_t n)
{
    return (n + 3) & ~size_t(3);
}

// One allocation holds header, outputs, records and renderer pointers, in that order, with the
// first three parts padded to 16 bytes. A single free therefore ends the life of everything a
// batch uses. The capacity is fixed here, and callers advance jobCount themselves without a bounds
// check, so it must cover the worst case.
template <typename Record> ParticleGeometryJobHeader* AllocateJobBlock(int capacity)
{
    const size_t n = static_cast<size_t>(capacity);
    const size_t outputs = RoundUp16(sizeof(ParticleGeometryJobHeader)) + RoundUp16(n * sizeof(DynamicGeometryJobData));
    const size_t records = RoundUp16(n * sizeof(Record));
    const size_t bytes = outputs + records + n * sizeof(ParticleSystemRenderer*);
    auto* block = static_cast<uint8_t*>(TARVO_MALLOC_ALIGNED(kMemTempJobAlloc, bytes, 16));
    // The outputs follow the header directly: the job functions find the header from them.
    static_assert(sizeof(ParticleGeometryJobHeader) % 16 == 0, "the outputs follow the header");
    auto* header = reinterpret_cast<ParticleGeometryJobHeader*>(block);
    header->jobCount = 0;
    header->capacity = capacity;
    Record* typed = reinterpret_cast<Record*>(block + outputs);
    // The memory is raw, so the records are constructed in place. A skipped renderer relies on
    // this as well: its slot must look freshly constructed when the next renderer takes it.
    for (size_t i = 0; i < n; ++i)
        new (typed + i) Record();
    header->records = typed;
    header->renderers = reinterpret_cast<ParticleSystemRenderer**>(block + outputs + records);
    return header;
}

// Reverses the layout of AllocateJobBlock. It works only for the address of the first output, not
// for the output of a later job, which is why the job functions receive the array and an index.
ParticleGeometryJobHeader* HeaderOf(void* outputs)
{
    return reinterpret_cast<ParticleGeometryJobHeader*>(static_cast<uint8_t*>(outputs) -
                                                        sizeof(ParticleGeometryJobHeader));
}

// Runs no record destructors. References held by the records must have been released by the jobs
// or by the preparation before the block goes.
void FreeJobBlock(ParticleGeometryJobHeader* header)
{
    if (header != nullptr)
        TARVO_FREE(kMemTempJobAlloc, header);
}

// Vectors of length 0.00001 or less give zero, so degenerate directions do not turn into
// infinities or NaN further on.
Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.00001f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

Matrix4x4f Product(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f m = a;
    m *= b;
    return m;
}

Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

// Non-finite size limits: no lower limit, no upper limit.
void StoreSizeLimits(ParticleGeometryJobRecord& r, const ParticleCameraValues& camera)
{
    const ParticleRenderSettings& s = r.settings;
    float minimum, maximum;
    if (camera.orthographic)
    {
        minimum = s.minParticleSize * camera.viewWidth;
        maximum = s.maxParticleSize * camera.viewWidth;
    }
    else
    {
        // Visible points have negative depth in camera space, so the minus sign makes factor times
        // depth positive. With a width of 0.6 at a near plane of 0.3 the factor is -2; a maximum
        // of 0.5 becomes -1, and at depth -10 that is a limit of 10 units.
        const float perDepth = -camera.viewWidth / camera.nearPlane;
        minimum = s.minParticleSize * perDepth;
        maximum = s.maxParticleSize * perDepth;
    }
    if (!std::isfinite(minimum))
        minimum = 0.0f;
    if (!std::isfinite(maximum))
        maximum = -1.0f;
    if (camera.orthographic)
    {
        r.minSizeConstant = minimum;
        r.maxSizeConstant = maximum;
    }
    else
    {
        r.minSizePerDepth = minimum;
        r.maxSizePerDepth = maximum;
    }
}

// Passed to the device as a callback, so the fence is recorded in the globals from within the
// schedule call. The fence is returned unchanged, and without globals it is merely passed through.
JobFence StoreGeometryFence(const JobFence& fence)
{
    if (ParticleSystemGlobals* g = GetParticleSystemGlobals())
        g->geometryFenceA = fence;
    return fence;
}

JobFence StoreTrailFence(const JobFence& fence)
{
    if (ParticleSystemGlobals* g = GetParticleSystemGlobals())
        g->geometryFenceB = fence;
    return fence;
}

// The type-7 renderer callback.
void PrepareParticlesForCamera(BaseRenderer* const* renderers, int count, Camera* camera, const Matrix4x4f& view)
{
    // The shared scene's preparation passes no camera: the one being rendered is the manager's.
    if (camera == nullptr)
        if (RenderManager* manager = GetRenderManagerPtr())
            camera = manager->GetCurrentCamera();
    if (count <= 0 || camera == nullptr)
        return;
    // Renderers of another class are dropped by the cast, so the list may be shorter than count or
    // even empty; the preparation accepts an empty list.
    dynamic_array<ParticleSystemRenderer*> list(kMemTempAlloc);
    list.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        if (auto* r = dynamic_cast<ParticleSystemRenderer*>(renderers[i]))
            list.push_back(r);
    // The view matrix is handed on separately from the camera's own values. Geometry is built with
    // the former, while the depth row and the size limits come from the camera.
    PrepareParticleGeometryJobs(list.data(), static_cast<int>(list.size()), MeasureParticleCamera(*camera), view);
}
} // namespace

ParticleCameraValues MeasureParticleCamera(const Camera& camera)
{
    ParticleCameraValues v;
    v.worldToCamera = camera.GetWorldToCameraMatrix();
    v.velocity = camera.GetVelocity();
    v.orthographic = camera.GetOrthographic();
    v.nearPlane = camera.GetNear();
    const RectInt rect = camera.GetPixelRect();
    // The width is measured in world units along the middle row of the pixel rectangle, between
    // its left and right edges on the near plane. This picks up the effect of the projection and
    // the viewport without reading either of them here.
    const float y = static_cast<float>(rect.y) + static_cast<float>(rect.height) * 0.5f;
    const Vector3f left = camera.ScreenToWorldPoint(Vector3f(static_cast<float>(rect.x), y, v.nearPlane));
    const Vector3f right = camera.ScreenToWorldPoint(Vector3f(static_cast<float>(rect.x + rect.width), y, v.nearPlane));
    v.viewWidth = Magnitude(right - left);
    return v;
}

void RegisterParticleGeometryPreparation()
{
    RendererTypeCallbacks& callbacks = GetRendererTypeCallbacks(ParticleSystemRenderer::kRendererType);
    // Registering twice leaves a single entry, so a frame is not prepared twice for the same
    // renderers.
    if (!callbacks.IsRegistered(&PrepareParticlesForCamera))
        callbacks.Register(&PrepareParticlesForCamera);
}

void UnregisterParticleGeometryPreparation()
{
    GetRendererTypeCallbacks(ParticleSystemRenderer::kRendererType).Unregister(&PrepareParticlesForCamera);
}

// ---- Mesh chunks ----

void BuildMeshParticleChunks(const ParticleSystemRenderer& renderer, MeshParticleChunks& c,
                             const ParticleArrays& particles)
{
    c = MeshParticleChunks();
    const ParticleRenderSettings& s = renderer.GetSettings();
    uint32_t vertexCounts[kMaxParticleMeshes] = {};
    int n = 0;
    // The mesh list ends at the first missing or empty mesh; entries after such a gap are not
    // used.
    while (n < kMaxParticleMeshes && s.meshes[n] != nullptr && s.meshes[n]->GetVertexCount() > 0)
        ++n;
    for (int j = 0; j < n; ++j)
    {
        Mesh& mesh = *s.meshes[j];
        MeshParticleChunks::MeshEntry& e = c.meshes[j];
        e.data = mesh.AcquireSharedMeshData();
        const dynamic_array<uint16_t>& cache = renderer.GetMeshIndexCache(j);
        // The renderer's cached indices take precedence over the mesh's own. Either way the entry
        // borrows the pointer: the mesh data is held by the reference taken above, while the cache
        // belongs to the renderer and must stay unchanged until the job has run.
        if (!cache.empty())
        {
            e.indices = cache.data();
            e.indexCount = static_cast<uint32_t>(cache.size());
        }
        else
        {
            e.indices = e.data->GetIndices();
            // The buffer size is in bytes and an index takes two, hence the division.
            e.indexCount = static_cast<uint32_t>(e.data->indexBuffer.size() / 2);
        }
        if (!MeshParticleDataUsable(*e.data, e.indices, e.indexCount))
        {
            // Indices past the vertices or no float3 positions: the copies would read outside
            // the mesh, so the list ends here as at a missing mesh.
            e.data->Release(e.data->GetMemLabel());
            e = MeshParticleChunks::MeshEntry{};
            n = j;
            break;
        }
        vertexCounts[j] = e.data->GetVertexCount();
        c.maxVertexCount = std::max(c.maxVertexCount, vertexCounts[j]);
    }
    c.meshCount = static_cast<uint16_t>(n);
    if (n == 0)
        return;
    const size_t count = particles.Count();
    // Running totals over all particles: e counts vertices, indices counts indices, and f is the
    // value of e at the start of the current chunk. The stored chunk values are these totals, not
    // sizes per chunk, so the last chunk carries the sum for the whole system.
    uint64_t e = 0, f = 0, indices = 0;
    for (size_t k = 0; k < count; ++k)
    {
        int j = 0;
        if (n > 1)
        {
            // The mesh follows from the particle's seed and not from its place in the arrays. The
            // range 0 to 1 is cut into n equal parts: with three meshes, 0.5 lies between 0.333
            // and 0.667 and picks mesh 1. A value on a shared border takes the lower mesh, and
            // mesh 0 remains if no part matches.
            const float x = ParticleStreamRandom(particles.randomSeed[k] - kMeshParticleSeedOffset);
            for (int m = 0; m < n; ++m)
                if (static_cast<float>(m) / static_cast<float>(n) <= x &&
                    x <= static_cast<float>(m + 1) / static_cast<float>(n))
                {
                    j = m;
                    break;
                }
        }
        const uint64_t b = e + vertexCounts[j];
        // Closes the chunk before the particle that would reach the limit. With a limit of 100 and
        // meshes of 40 vertices, particle 2 would bring the total to 120, so the chunk ends at
        // particle 2 with 80 vertices. The next one is measured from 80 and ends at particle 4
        // with 160.
        if (b >= f + kMeshParticleChunkVertices)
        {
            c.chunkEnds[c.chunkCount] = static_cast<uint32_t>(k);
            c.chunkVertices[c.chunkCount] = static_cast<uint32_t>(e);
            c.chunkIndices[c.chunkCount] = static_cast<uint32_t>(indices);
            ++c.chunkCount;
            f = e;
            // All chunk slots are in use, so the function must return before the closing write
            // after the loop, which would land past the arrays. The particles from k on belong to
            // no chunk.
            if (c.chunkCount == kMaxMeshParticleChunks)
            {
                char message[160];
                // The reported number is an estimate that takes every particle to use the first
                // mesh. The lower bound of limit plus one keeps the message consistent when that
                // mesh is smaller than the others.
                std::snprintf(message, sizeof message,
                              "Mesh particle system has too many vertices - some particles will be ignored (%zu "
                              "exceeds limit of %d)",
                              static_cast<size_t>(
                                  std::max<uint64_t>(uint64_t(count) * vertexCounts[0], kMaxMeshParticleVertices + 1)),
                              static_cast<int>(kMaxMeshParticleVertices));
                WarningStringObject(message, renderer.GetInstanceID());
                return;
            }
        }
        e = b;
        indices += c.meshes[j].indexCount;
    }
    // The end of a chunk is exclusive, so the last one ends at the particle count.
    c.chunkEnds[c.chunkCount] = static_cast<uint32_t>(count);
    c.chunkVertices[c.chunkCount] = static_cast<uint32_t>(e);
    c.chunkIndices[c.chunkCount] = static_cast<uint32_t>(std::min<uint64_t>(indices, 0xFFFFFFFFu));
    ++c.chunkCount;
}

// Clearing the pointers and the count makes a second call harmless. Entries without data are
// passed over, so copies that hold only the plan can go through here too.
void ReleaseMeshParticleChunks(MeshParticleChunks& c)
{
    for (int j = 0; j < c.meshCount; ++j)
        if (SharedMeshData* data = c.meshes[j].data)
        {
            data->Release(data->GetMemLabel());
            c.meshes[j].data = nullptr;
        }
    c.meshCount = 0;
}

// ---- Preparation ----

ParticleGeometryBatches BuildParticleGeometryJobs(ParticleSystemRenderer* const* renderers, int count,
                                                  const ParticleCameraValues& camera, const Matrix4x4f& worldToCamera)
{
    ParticleGeometryBatches batches;
    if (count <= 0)
        return batches;
    // The extra slot is for the job that writes the quad indices shared by all quad renderers of
    // the batch.
    ParticleGeometryJobHeader* geometry = AllocateJobBlock<ParticleGeometryJobRecord>(count + 1);
    ParticleGeometryJobHeader* trails = AllocateJobBlock<ParticleTrailJobRecord>(count);
    DynamicGeometryJobData* outputs = geometry->Outputs();
    DynamicGeometryJobData* trailOutputs = trails->Outputs();
    Matrix4x4f cameraToWorld;
    if (!Matrix4x4f::Invert_Affine(worldToCamera, cameraToWorld))
        cameraToWorld.SetIdentity();
    uint64_t vertexBytes = 0, indexBytes = 0, trailVertices = 0;
    uint32_t maxQuads = 0;

    for (int i = 0; i < count; ++i)
    {
        ParticleSystemRenderer& r = *renderers[i];
        ParticleRendererDrawState& draw = r.GetDrawState();
        ParticleSystem* system = r.GetParticleSystem();
        size_t particles = 0;
        if (system != nullptr)
        {
            // Simulation jobs may still be writing the arrays, so they are completed before the
            // count and the data are read.
            system->SyncJobs(false);
            particles = system->GetArrays().Count();
        }
        draw.particleCount = static_cast<uint32_t>(particles);
        if (particles != 0)
            r.UpdateVertexLayout();
        const ParticleRenderSettings& settings = r.GetSettings();
        const uint32_t stride = settings.layout.vertexStride;
        draw.drawStride = stride;
        draw.vertexFormat = settings.layout.format;
        // The draw state lives on in the renderer from one preparation to the next. These fields
        // are reset before the skipping paths below, so a system without particles does not draw
        // with an old plan.
        draw.negativeScale = 0;
        draw.meshChunks.meshCount = 0;
        draw.meshChunks.chunkCount = 0;
        draw.trailVertexCount = 0;
        if (system != nullptr)
        {
            const Vector3f& scale = system->GetState().particleScale;
            // An odd number of negative axes mirrors the geometry, an even number is only a
            // rotation: (-1, 1, 1) gives 1 and (-1, -1, 1) gives 0.
            draw.negativeScale = ((scale.x < 0.0f) ^ (scale.y < 0.0f) ^ (scale.z < 0.0f)) ? 1u : 0u;
        }
        const bool meshMode = settings.renderMode == kParticleRenderMesh;
        if (particles == 0 ||
            (meshMode && (settings.meshes[0] == nullptr || settings.meshes[0]->GetVertexCount() == 0)))
            continue;

        ParticleGeometryJobRecord& rec = geometry->GeometryRecords()[geometry->jobCount];
        rec.shared = system->AcquireJobData();
        const ParticleModuleSet& modules = system->GetModules();
        const ParticleSystemSettings& main = system->GetSettings();
        const ParticlePlaybackState& state = system->GetState();
        // Camera part.
        rec.worldToCamera = worldToCamera;
        rec.cameraToWorld = cameraToWorld;
        // With moveWithTransform equal to 1 the particle positions are already in world space, so
        // applying the system's matrix would transform them a second time.
        rec.particleToWorld = main.moveWithTransform == 1 ? Identity() : state.localToWorld;
        rec.particleToCamera = Product(worldToCamera, rec.particleToWorld);
        // Uses the camera's own matrix instead of the passed view. Row 2 yields the depth, so
        // dotting it with a particle position gives the distance that the size limits are scaled
        // by.
        const Matrix4x4f depth = Product(camera.worldToCamera, rec.particleToWorld);
        for (int c = 0; c < 4; ++c)
            rec.depthRow[c] = depth.Get(2, c);
        rec.systemRotation.SetIdentity();
        if (Transform* t = system->GetGameObject().QueryTransform())
            QuaternionToMatrix4x4(t->GetRotation(), rec.systemRotation);
        rec.systemScale = state.particleScale;
        // A copy, so the changes made to it here and in the job do not reach the renderer's
        // settings.
        rec.settings = settings;
        rec.minSizePerDepth = rec.maxSizePerDepth = rec.minSizeConstant = rec.maxSizeConstant = 0.0f;
        StoreSizeLimits(rec, camera);
        rec.cameraVelocity = camera.velocity;
        // The tile counts share one word with 12 bits apiece, and 4097 is 1 + (1 << 12), a sheet
        // of one by one. A sheet of 4 by 2 gives 4 + (2 << 12) = 8196.
        uint32_t tiles = 4097;
        if (modules.uvModule.enabled)
            tiles = (static_cast<uint32_t>(modules.uvModule.tilesX) & 0xFFFu) |
                    ((static_cast<uint32_t>(modules.uvModule.tilesY) & 0xFFFu) << 12);
        rec.flags = (rec.flags & ~kParticleFlagsTilesField) | tiles;
        rec.meshChunks.meshCount = 0;
        if (modules.shapeModule.enabled && modules.shapeModule.alignToDirection)
            rec.settings.renderAlignment = 2;

        // Trails: their own block and chunk.
        if (modules.trailModule.enabled)
        {
            ParticleTrailJobRecord& trail = trails->TrailRecords()[trails->jobCount];
            // A second reference, because the trail job runs and releases independently of the
            // geometry job.
            trail.shared = system->AcquireJobData();
            trail.sizeAffectsWidth = modules.trailModule.sizeAffectsWidth;
            trail.inheritParticleColor = modules.trailModule.inheritParticleColor;
            trail.meshMode = meshMode;
            // Trails need separate world-space handling only when the particles themselves are not
            // in world space. In the other case particleToWorld is the identity, and
            // particleToCamera already equals the world matrix.
            trail.worldSpace = modules.trailModule.worldSpace && main.moveWithTransform != 1;
            trail.viewMatrix = trail.worldSpace ? rec.worldToCamera : rec.particleToCamera;
            trail.cameraToWorld = rec.cameraToWorld;
            trail.systemLocalToWorld = state.localToWorld;
            trail.systemScale = state.particleScale;
            const uint64_t v = modules.trailModule.trailVertexCount;
            // Byte offsets are stored in 32 bits, so trails that would pass that range are left
            // out and their reference is released at once. The sum is computed in 64 bits so that
            // the test itself cannot wrap.
            if (v != 0 && (trailVertices + v) * kParticleTrailVertexStride <= std::numeric_limits<uint32_t>::max())
            {
                trailOutputs[trails->jobCount] = {nullptr, nullptr, static_cast<uint32_t>(v), 0,
                                                  kParticleTrailVertexStride};
                draw.trailVertexCount = static_cast<uint32_t>(v);
                draw.trailVertexByteOffset = static_cast<uint32_t>(trailVertices * kParticleTrailVertexStride);
                trailVertices += v;
                trails->renderers[trails->jobCount] = &r;
                ++trails->jobCount;
            }
            else
                ReleaseParticleJobData(trail.shared);
        }

        if (settings.renderMode == kParticleRenderNone)
        {
            // Trails only: the record is used again by the next renderer.
            ReleaseParticleJobData(rec.shared);
            rec = ParticleGeometryJobRecord();
            continue;
        }
        // Rounds up to a whole multiple of the stride so the offset can also be expressed as a
        // vertex number. With 100 bytes used and a stride of 24 the data starts at 120.
        uint64_t offset = stride != 0 ? (vertexBytes + stride - 1) / stride * stride : vertexBytes;
        uint32_t vertices = 0, indices = 0;
        if (meshMode)
        {
            BuildMeshParticleChunks(r, rec.meshChunks, system->GetArrays());
            if (rec.meshChunks.chunkCount != 0)
            {
                vertices = rec.meshChunks.chunkVertices[rec.meshChunks.chunkCount - 1];
                indices = rec.meshChunks.chunkIndices[rec.meshChunks.chunkCount - 1];
            }
        }
        else
            vertices = static_cast<uint32_t>(std::min<uint64_t>((uint64_t(particles) + 3) / 4 * 16, 0xFFFFFFFFu));
        const uint64_t bytes = uint64_t(vertices) * stride;
        if (offset + bytes > std::numeric_limits<uint32_t>::max() ||
            indexBytes + 2 * uint64_t(indices) > std::numeric_limits<uint32_t>::max())
        {
            // Only the particle geometry is dropped here; a trail job already added for this
            // renderer keeps its own reference and still runs.
            ErrorStringObject("ParticleSystemRenderer: too many particles to draw this frame; the system is skipped",
                              r.GetInstanceID());
            ReleaseMeshParticleChunks(rec.meshChunks);
            ReleaseParticleJobData(rec.shared);
            rec = ParticleGeometryJobRecord();
            continue;
        }
        draw.vertexByteOffset = static_cast<uint32_t>(offset);
        if (meshMode)
        {
            draw.indexOffset = static_cast<uint32_t>(indexBytes);
            draw.particleToWorld = rec.particleToWorld;
            draw.meshChunks = rec.meshChunks;
            // The references are the job's: the draw state keeps the plan only.
            for (MeshParticleChunks::MeshEntry& e : draw.meshChunks.meshes)
                e.data = nullptr;
            if (main.moveWithTransform != 1)
                rec.flags |= kParticleFlagsLocalSpaceMeshes;
            indexBytes += 2 * uint64_t(indices);
        }
        else
            maxQuads = std::max<uint32_t>(maxQuads, static_cast<uint32_t>(RoundUp4(particles)));
        // The vertex and index pointers stay null until the device supplies memory; the jobs test
        // them before writing.
        outputs[geometry->jobCount] = {nullptr, nullptr, vertices, indices, stride};
        vertexBytes = offset + bytes;
        geometry->renderers[geometry->jobCount] = &r;
        ++geometry->jobCount;
    }

    if (maxQuads != 0)
    {
        // The quad indices follow every mesh index.
        for (int j = 0; j < geometry->jobCount; ++j)
            if (geometry->renderers[j]->GetDrawState().meshChunks.meshCount == 0)
                geometry->renderers[j]->GetDrawState().indexOffset = static_cast<uint32_t>(indexBytes);
        ParticleGeometryJobRecord& index = geometry->GeometryRecords()[geometry->jobCount];
        // An empty record marks the index job: its null particle arrays are what
        // ParticleGeometryJob tests for.
        index = ParticleGeometryJobRecord();
        // Six indices make a quad, and the cap bounds the run to what one draw may use. The job
        // asks for no vertices and has no renderer, so loops over the renderer array have to allow
        // for null.
        outputs[geometry->jobCount] = {nullptr, nullptr, 0, std::min(maxQuads, kMaxParticleQuadsPerDraw) * 6, 1};
        geometry->renderers[geometry->jobCount] = nullptr;
        ++geometry->jobCount;
    }
    batches.maxQuads = maxQuads;
    if (geometry->jobCount != 0)
        batches.geometry = geometry;
    else
        FreeJobBlock(geometry);
    if (trails->jobCount != 0)
        batches.trails = trails;
    else
        FreeJobBlock(trails);
    return batches;
}

// Gives the blocks to the device. After each schedule call the block belongs to the jobs, so the
// batch pointer is cleared and the header must not be touched again.
void ScheduleParticleGeometryJobs(ParticleGeometryBatches& batches)
{
    GfxDevice& device = GetGfxDevice();
    ParticleSystemGlobals* g = GetParticleSystemGlobals();
    if (ParticleGeometryJobHeader* h = batches.geometry)
    {
        // Copied first: the block may be freed by its last job before the call returns.
        const int jobs = h->jobCount;
        // Up to 64 renderers fit in the stack array, which avoids an allocation in the common
        // small batch.
        ParticleSystemRenderer* listed[64];
        dynamic_array<ParticleSystemRenderer*> more(kMemTempAlloc);
        if (jobs > 64)
            more.assign(h->renderers, h->renderers + jobs);
        else
            std::copy_n(h->renderers, jobs, listed);
        ParticleSystemRenderer** renderers = jobs > 64 ? more.data() : listed;
        DynamicVBOChunk chunk;
        const JobFence fence =
            device.ScheduleDynamicGeometryJobs(&ParticleGeometryJob, &ReleaseParticleGeometryJobData,
                                               &StoreGeometryFence, h->Outputs(), jobs, kPrimitiveTriangles, chunk);
        for (int i = 0; i < jobs; ++i)
            if (renderers[i] != nullptr)
            {
                // Every renderer of the batch shares the same chunk; the offsets planned earlier
                // tell their ranges apart.
                renderers[i]->GetDrawState().chunk = chunk;
                renderers[i]->GetDrawState().fence = fence;
            }
        if (g != nullptr)
            g->cpuFenceA = device.InsertCpuFence();
        batches.geometry = nullptr;
    }
    if (ParticleGeometryJobHeader* h = batches.trails)
    {
        const int jobs = h->jobCount;
        dynamic_array<ParticleSystemRenderer*> renderers(kMemTempAlloc);
        renderers.assign(h->renderers, h->renderers + jobs);
        DynamicVBOChunk chunk;
        device.ScheduleDynamicGeometryJobs(&ParticleTrailJob, &ReleaseParticleGeometryJobData, &StoreTrailFence,
                                           h->Outputs(), jobs, kPrimitiveTriangleStrip, chunk);
        // No null test is needed: trail slots always carry a renderer, since strips have no index
        // job.
        for (ParticleSystemRenderer* r : renderers)
            r->GetDrawState().trailChunk = chunk;
        if (g != nullptr)
            g->cpuFenceB = device.InsertCpuFence();
        batches.trails = nullptr;
    }
}

void PrepareParticleGeometryJobs(ParticleSystemRenderer* const* renderers, int count,
                                 const ParticleCameraValues& camera, const Matrix4x4f& worldToCamera)
{
    if (count <= 0 || !IsGfxDeviceCreated())
        return;
    // The device binds a chunk's attributes with the chunk's one stride, so renderers of another
    // vertex size get a chunk (and quad indices) of their own; each later scheduling waits for the
    // jobs of the one before.
    dynamic_array<uint32_t> strides(kMemTempAlloc);
    strides.resize_uninitialized(static_cast<size_t>(count));
    bool mixed = false;
    for (int i = 0; i < count; ++i)
    {
        // The layout has to be current before the stride is read, otherwise renderers would be
        // grouped by an outdated vertex size.
        renderers[i]->UpdateVertexLayout();
        strides[i] = renderers[i]->GetSettings().layout.vertexStride;
        mixed |= strides[i] != strides[0];
    }
    if (!mixed)
    {
        ParticleGeometryBatches batches = BuildParticleGeometryJobs(renderers, count, camera, worldToCamera);
        ScheduleParticleGeometryJobs(batches);
        return;
    }
    dynamic_array<ParticleSystemRenderer*> group(kMemTempAlloc);
    dynamic_array<uint8_t> done(kMemTempAlloc);
    done.resize_initialized(static_cast<size_t>(count), 0);
    // Each pass takes the first renderer not yet handled and gathers all later ones with the same
    // stride, keeping their order. Strides of 24, 32 and 24 give the groups {0, 2} and {1}.
    for (int first = 0; first < count; ++first)
    {
        if (done[first] != 0)
            continue;
        group.clear();
        for (int i = first; i < count; ++i)
            if (done[i] == 0 && strides[i] == strides[first])
            {
                group.push_back(renderers[i]);
                done[i] = 1;
            }
        ParticleGeometryBatches batches =
            BuildParticleGeometryJobs(group.data(), static_cast<int>(group.size()), camera, worldToCamera);
        ScheduleParticleGeometryJobs(batches);
    }
}

// Serves both geometry and trail blocks, since the header is found in the same way for either
// record type.
void ReleaseParticleGeometryJobData(void* outputs)
{
    FreeJobBlock(HeaderOf(outputs));
}

// ---- Execution ----

void WriteParticleQuadIndices(uint16_t* out, uint32_t indexCount)
{
    const uint32_t quads = indexCount / 6;
    for (uint32_t q = 0; q < quads; ++q)
    {
        const uint16_t base = static_cast<uint16_t>(4 * q);
        const uint16_t quad[6] = {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                                  base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3)};
        std::memcpy(out + 6 * q, quad, sizeof quad);
    }
}

// Carves all temporary arrays of a job out of one allocation. Counts are padded to a multiple of
// four, with four as the minimum, so code working in groups of four stays inside. Five particles
// with 3D sizes and frames give n = 8 and five arrays of 32 bytes. On failure the scratch is left
// empty, which FreeParticleRenderScratch accepts.
bool AllocateParticleRenderScratch(ParticleJobScratch& s, size_t count, bool frames, bool has3DSize, bool sorting)
{
    s = ParticleJobScratch();
    const size_t n = RoundUp4(std::max<size_t>(count, 1));
    const size_t words = RoundUp16(n * 4);
    // The two fixed arrays are the colours and the first size axis. The sum must match the carving
    // below, or the sort entries would run past the end.
    const size_t bytes =
        words * (2 + (has3DSize ? 2 : 0) + (frames ? 1 : 0)) + (sorting ? n * sizeof(ParticleSortEntry) : 0);
    auto* block = static_cast<uint8_t*>(
        MallocWithLabel(bytes, 16, kMemTempJobAlloc, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
    if (block == nullptr)
        return false;
    s.block = block;
    s.values.count = count;
    s.values.colors = reinterpret_cast<ColorRGBA32*>(block);
    block += words;
    s.values.sizes[0] = reinterpret_cast<float*>(block);
    block += words;
    // Without 3D sizes the three axes point at the same array. A write through one of them shows
    // in all, so code must not treat them as separate storage in that case.
    s.values.sizes[1] = s.values.sizes[2] = s.values.sizes[0];
    if (has3DSize)
    {
        s.values.sizes[1] = reinterpret_cast<float*>(block);
        s.values.sizes[2] = reinterpret_cast<float*>(block + words);
        block += 2 * words;
    }
    if (frames)
    {
        s.values.animationFrames = reinterpret_cast<float*>(block);
        // Frames start at zero over the padded length, so the padding is defined too.
        std::fill_n(s.values.animationFrames, n, 0.0f);
        block += words;
    }
    if (sorting)
        s.sortEntries = reinterpret_cast<ParticleSortEntry*>(block);
    return true;
}

void FreeParticleRenderScratch(ParticleJobScratch& s)
{
    if (s.block != nullptr)
        TARVO_FREE(kMemTempJobAlloc, s.block);
    s = ParticleJobScratch();
}

// Fills the scratch with particle indices and keys and sorts them. The keys are built so that the
// particle to come first has the largest magnitude: the farthest for distance, the youngest or the
// oldest for age.
void SortParticlesForRender(const Matrix4x4f& particleToCamera, const Matrix4x4f& cameraToParticle,
                            const ParticleArrays& p, int sortMode, ParticleJobScratch& s)
{
    ParticleSortEntry* entries = s.sortEntries;
    const size_t n = p.Count();
    s.sortCount = 0;
    if (entries == nullptr || n == 0)
        return;
    if (sortMode == kParticleSortByDistance)
    {
        const Vector3f axis = NormalizeOrZero(
            Vector3f(particleToCamera.Get(2, 0), particleToCamera.Get(2, 1), particleToCamera.Get(2, 2)));
        const Vector3f eye = cameraToParticle.GetPosition();
        // Depth is measured from the eye, as axis · (position - eye), with the constant part
        // computed once. For an eye at z = 5 and the axis (0, 0, 1) the bias is -5, and a particle
        // at z = -5 gets the key -10.
        const float bias = -(axis.x * eye.x + axis.y * eye.y + axis.z * eye.z);
        for (size_t i = 0; i < n; ++i)
        {
            const float d = axis.x * p.position[0][i] + axis.y * p.position[1][i] + axis.z * p.position[2][i] + bias;
            entries[i] = {static_cast<uint32_t>(i), std::min(d, kSortDepthCeiling)};
        }
    }
    else
        for (size_t i = 0; i < n; ++i)
        {
            const float age = p.agePercent[i];
            // Ages run as percentages, so youngest first uses the remainder: an age of 30 gives
            // 70. The clamp keeps an age past 100 from producing a negative key.
            entries[i] = {static_cast<uint32_t>(i),
                          sortMode == kParticleSortYoungestFirst ? std::max(100.0f - age, 0.0f) : age};
        }
    SortParticleEntries(entries, entries + n, static_cast<ptrdiff_t>(n), &ParticleKeyBitsGreater);
    const size_t padded = RoundUp4(n);
    // Repeats the last entry up to a multiple of four, so a reader that takes four entries at a
    // time sees valid particle indices. With five particles, entries 5 to 7 repeat entry 4.
    for (size_t i = n; i < padded; ++i)
        entries[i] = entries[n - 1];
    s.sortCount = padded;
}

// Completes the record on the job thread with the values that depend on the particles or the
// camera. It must run once per record, since the velocity is replaced by its camera-space form and
// a second call would transform it again.
void PrepareParticleJobAxes(const ParticleModuleSet& modules, ParticleJobScratch& s, const ParticleArrays& p,
                            ParticleGeometryJobRecord& r)
{
    const Matrix4x4f& w = r.worldToCamera;
    r.cameraVelocity = w.MultiplyVector3(r.cameraVelocity);
    const ParticleRenderSettings& settings = r.settings;
    if (settings.sortMode != kParticleSortNone)
    {
        Matrix4x4f inverse;
        if (!Matrix4x4f::Invert_Affine(r.particleToCamera, inverse))
            inverse.SetIdentity();
        SortParticlesForRender(r.particleToCamera, inverse, p, settings.sortMode, s);
    }
    ParticleSystem::ApplyRenderModules(modules, p, s.values);

    const uint32_t tilesX = r.flags & 0xFFFu;
    const uint32_t tilesY = (r.flags >> 12) & 0xFFFu;
    r.tileCount = static_cast<float>(tilesX * tilesY);
    // A tile count of zero gives zero instead of a division by zero.
    r.inverseTilesX = tilesX != 0 ? 1.0f / static_cast<float>(tilesX) : 0.0f;
    r.inverseTilesY = tilesY != 0 ? 1.0f / static_cast<float>(tilesY) : 0.0f;

    Vector3f a(-1.0f, 0.0f, 0.0f), b(0.0f, 0.0f, 1.0f);
    if (settings.renderMode == kParticleRenderVertical)
    {
        const Vector3f v = w.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
        // The side axis has no y component and the other axis is world up, so vertical particles
        // turn about the y axis with the camera but do not tilt. Normalization restores unit
        // length after y is dropped; if nothing is left the axis is zero.
        a = NormalizeOrZero(Vector3f(v.z, 0.0f, -v.x));
        b = Vector3f(0.0f, 1.0f, 0.0f);
    }
    r.axisA = w.MultiplyVector3(a);
    r.axisB = w.MultiplyVector3(b);

    const uint32_t mask = static_cast<uint32_t>(modules.uvModule.uvChannelMask) & 31u;
    // The old bits are cleared first because the record's flags also hold the tile counts and the
    // local-space mark, which have to survive. Without a UV channel in the mask, neither frames
    // nor flips are switched on.
    r.flags =
        (r.flags & ~(31u << kParticleFlagsUVChannelShift) & ~kParticleFlagsHasFrames & ~kParticleFlagsRandomFlip) |
        (mask << kParticleFlagsUVChannelShift);
    if (mask != 0)
    {
        if (s.values.animationFrames != nullptr)
            r.flags |= kParticleFlagsHasFrames;
        if (modules.uvModule.enabled && (modules.uvModule.flipU > 0.0f || modules.uvModule.flipV > 0.0f))
            r.flags |= kParticleFlagsRandomFlip;
    }

    // Sine and cosine blend a fixed normal with one that varies over the particle. A
    // normalDirection of 0 gives no fixed part and full blend, 1 gives the fixed part alone, and
    // 0.5 gives about 0.707 of each. Billboards scale the varying part by a further 0.707.
    const float d = settings.normalDirection * 1.5707964f; // 90 degrees
    Vector3f c(0.0f, 0.0f, 1.0f);
    if (settings.renderMode == kParticleRenderHorizontal || settings.renderMode == kParticleRenderVertical)
        c = w.MultiplyVector3(NormalizeOrZero(Cross(r.axisA, r.axisB)));
    r.normalBase = r.cameraToWorld.MultiplyVector3(c * std::sin(d));
    r.normalBlend = (settings.renderMode == kParticleRenderBillboard ? 0.70710677f : 1.0f) * std::cos(d);
}

// The meshes found during preparation decide first, ahead of the render mode. Mesh mode without a
// usable mesh therefore falls through to the default case and generates nothing.
ParticleGeneratorChoice ChooseParticleGenerator(const ParticleGeometryJobRecord& r, const ParticleArrays& p)
{
    ParticleGeneratorChoice choice;
    if (r.meshChunks.meshCount == 1)
        choice.generator = ParticleGenerator::SingleMesh;
    else if (r.meshChunks.meshCount > 1)
        choice.generator = ParticleGenerator::MultiMesh;
    if (choice.generator != ParticleGenerator::None)
    {
        choice.rotation3D = p.has3DRotation;
        return choice;
    }
    const Vector3f& pivot = r.settings.pivot;
    // The pivot is compared by squared length, so pivots shorter than about 0.003 count as none. A
    // real pivot or separate sizes per axis select the general family.
    choice.generalFamily = pivot.x * pivot.x + pivot.y * pivot.y + pivot.z * pivot.z > 0.00001f || p.has3DSize;
    switch (r.settings.renderMode)
    {
    case kParticleRenderBillboard:
        choice.generator =
            r.settings.renderAlignment == 3 ? ParticleGenerator::Facing : ParticleGenerator::ViewWorldLocal;
        choice.rotation3D = p.has3DRotation;
        break;
    case kParticleRenderStretched:
        choice.generator = ParticleGenerator::Stretched;
        break;
    case kParticleRenderHorizontal:
        choice.generator = ParticleGenerator::Horizontal;
        break;
    case kParticleRenderVertical:
        choice.generator = ParticleGenerator::Vertical;
        break;
    default:
        break;
    }
    return choice;
}

namespace
{
// The custom streams' staging block: one record per particle, rounded up to four particles.
struct ParticleStagingBlock
{
    uint8_t* data = nullptr;
    uint8_t* slots[kMaxParticleStreams] = {};
    uint8_t local[2000];
    bool Fill(const ParticleGeometryJobRecord& r, const ParticleJobScratch& scratch, const ParticleArrays& p,
              bool rotation3D, uint32_t recordBytes)
    {
        // Small systems use the local buffer and larger ones the heap: five particles of 32 bytes
        // need 8 * 32 = 256 bytes and stay local, while 100 particles need 3200 and are allocated.
        // The minimum of one byte covers a record size of zero.
        const size_t bytes = std::max<size_t>(RoundUp4(std::max<size_t>(p.Count(), 1)) * recordBytes, 1);
        data = bytes < sizeof local
                   ? local
                   : static_cast<uint8_t*>(MallocWithLabel(bytes, 16, kMemTempJobAlloc,
                                                           kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
        if (data == nullptr)
            return false;
        const ParticleStreamInputs in{&p, &scratch.values, r.tileCount, rotation3D};
        const uint8_t* streams = r.settings.useCustomVertexStreams ? r.settings.vertexStreams : nullptr;
        if (streams != nullptr)
            WriteParticleStreams(streams, data, recordBytes, p.Count(), in, slots);
        else
            std::memset(data, 0, bytes);
        return true;
    }
    ~ParticleStagingBlock()
    {
        // The heap block alone is freed; the local array goes with the object.
        if (data != nullptr && data != local)
            TARVO_FREE(kMemTempJobAlloc, data);
    }
};
} // namespace

// Expects the scratch, the axes and the generator choice to be ready. The source it builds points
// at the staging block and the scratch on the caller's stack, so the generators must finish with
// it before returning.
void GenerateParticleGeometry(const ParticleGeometryJobRecord& r, const ParticleModuleSet& modules,
                              const ParticleJobScratch& scratch, const ParticleArrays& p,
                              const DynamicGeometryJobData& out)
{
    const ParticleGenerator g = r.generator.generator;
    if (g == ParticleGenerator::None || out.vertices == nullptr)
        return;
    const bool custom = r.settings.useCustomVertexStreams;
    const uint32_t recordBytes = custom ? r.settings.layout.customStreamBytes : 0;
    const bool meshes = g == ParticleGenerator::SingleMesh || g == ParticleGenerator::MultiMesh;
    ParticleStagingBlock staging;
    if (custom && !staging.Fill(r, scratch, p, r.generator.rotation3D, recordBytes))
        return;
    ParticleQuadSource source;
    source.arrays = &p;
    source.values = &scratch.values;
    // A null pointer tells the generators to take the particles in array order.
    source.sortEntries = scratch.sortCount != 0 ? scratch.sortEntries : nullptr;
    source.sortCount = scratch.sortCount;
    source.flipU = modules.uvModule.flipU;
    source.flipV = modules.uvModule.flipV;
    source.staging = staging.data;
    source.slots = staging.slots;
    // Mesh particles receive the whole output, including the index pointer. Quads need only
    // vertices, as their indices come from the separate index job.
    if (meshes)
        GenerateMeshParticles(r, source, out);
    else
        GenerateParticleQuads(r, source, static_cast<uint8_t*>(out.vertices));
}

// Works on one record per index, so parallel jobs of a batch do not write to the same record. The
// order inside matters: scratch first, then the axes that fill it, then the generator choice,
// which the generation reads from the record.
void ParticleGeometryJob(void* outputs, unsigned index)
{
    const DynamicGeometryJobData& out = static_cast<const DynamicGeometryJobData*>(outputs)[index];
    ParticleGeometryJobRecord& r = HeaderOf(outputs)->GeometryRecords()[index];
    if (r.shared.arrays == nullptr)
    {
        // The index job.
        if (out.indices != nullptr)
            WriteParticleQuadIndices(out.indices, out.indexCount);
        return;
    }
    // The device may leave the pointer null. Generation is then skipped, but control still reaches
    // the release calls below, as it does when the scratch cannot be allocated.
    if (out.vertices != nullptr)
    {
        const ParticleArrays& p = *r.shared.arrays;
        const ParticleModuleSet& modules = *r.shared.modules;
        // Frames are needed only for a sheet of more than one tile; otherwise the array is left
        // out of the scratch.
        const bool frames = modules.uvModule.enabled && (modules.uvModule.tilesX > 1 || modules.uvModule.tilesY > 1);
        ParticleJobScratch scratch;
        if (AllocateParticleRenderScratch(scratch, p.Count(), frames, p.has3DSize, r.settings.sortMode != 0))
        {
            PrepareParticleJobAxes(modules, scratch, p, r);
            r.generator = ChooseParticleGenerator(r, p);
            GenerateParticleGeometry(r, modules, scratch, p, out);
            FreeParticleRenderScratch(scratch);
        }
    }
    // Whatever was generated, the references go exactly once.
    ReleaseMeshParticleChunks(r.meshChunks);
    ReleaseParticleJobData(r.shared);
}

void ParticleTrailJob(void* outputs, unsigned index)
{
    const DynamicGeometryJobData& out = static_cast<const DynamicGeometryJobData*>(outputs)[index];
    ParticleTrailJobRecord& r = HeaderOf(outputs)->TrailRecords()[index];
    if (out.vertices != nullptr)
    {
        const uint32_t written = GenerateParticleTrails(r, static_cast<uint8_t*>(out.vertices), out.vertexCount);
        // A count that fell short of the schedule leaves degenerate vertices, never stale bytes.
        if (written != 0 && written < out.vertexCount)
            for (uint32_t v = written; v < out.vertexCount; ++v)
                std::memcpy(static_cast<uint8_t*>(out.vertices) + size_t(v) * kParticleTrailVertexStride,
                            static_cast<uint8_t*>(out.vertices) + size_t(written - 1) * kParticleTrailVertexStride,
                            kParticleTrailVertexStride);
        else if (written == 0)
            std::memset(out.vertices, 0, size_t(out.vertexCount) * kParticleTrailVertexStride);
    }
    // Done whether or not vertices were available, to match the reference taken for the trail
    // during preparation.
    ReleaseParticleJobData(r.shared);
}
