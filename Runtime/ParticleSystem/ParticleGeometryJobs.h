#pragma once
// Particle geometry on job threads, once per camera render, straight into the device's dynamic
// buffers. The main thread builds one self-contained record per renderer with something to draw
// (a snapshot of the camera, the settings and a counted reference to the system's arrays), one
// job that writes the quads' shared index list, and one trail record per system with trails; the
// device runs the jobs (GfxDevice::ScheduleDynamicGeometryJobs) and each job drops its reference,
// so a system destroyed meanwhile is freed by its last job.
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/ParticleSystem/ParticleSort.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

#include <cstddef>
#include <cstdint>

class Camera;
class SharedMeshData;

constexpr uint32_t kMaxParticleQuadsPerDraw = 16384; // the shared quad indices
constexpr uint32_t kParticleTrailVertexStride = 24;
constexpr uint32_t kParticleFlagsTilesField = 0x00FFFFFFu;
constexpr uint32_t kParticleFlagsUVChannelShift = 24;
constexpr uint32_t kParticleFlagsHasFrames = 1u << 29;
constexpr uint32_t kParticleFlagsRandomFlip = 1u << 30;
constexpr uint32_t kParticleFlagsLocalSpaceMeshes = 1u << 31;

// What the preparation needs of the camera.
struct ParticleCameraValues
{
    Matrix4x4f worldToCamera{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // the camera's own
    Vector3f velocity{0, 0, 0};
    bool orthographic = false;
    float viewWidth = 0.0f; // world distance across the pixel rectangle at the near plane
    float nearPlane = 0.3f;
};
ParticleCameraValues MeasureParticleCamera(const Camera& camera);

// Which generator a job runs (the generators themselves are the drawing's).
enum class ParticleGenerator : uint8_t
{
    None,
    SingleMesh,
    MultiMesh,
    ViewWorldLocal, // billboards of alignments 0-2
    Facing,         // billboards of alignment 3
    Stretched,
    Horizontal,
    Vertical,
};
struct ParticleGeneratorChoice
{
    ParticleGenerator generator = ParticleGenerator::None;
    bool generalFamily = false; // a pivot or 3D sizes
    bool rotation3D = false;
};

struct ParticleGeometryJobRecord
{
    Matrix4x4f worldToCamera;
    Matrix4x4f cameraToWorld;
    Matrix4x4f particleToWorld;
    Matrix4x4f particleToCamera;
    Matrix4x4f systemRotation;
    Vector3f cameraVelocity{0, 0, 0}; // world space until the job rewrites it in camera space
    uint32_t flags = 4097;            // tiles 1 x 1
    float depthRow[4] = {0, 0, 0, 0};
    float minSizePerDepth = 0.0f, maxSizePerDepth = 0.0f, minSizeConstant = 0.0f, maxSizeConstant = 0.0f;
    float tileCount = 1.0f, inverseTilesX = 1.0f, inverseTilesY = 1.0f;
    Vector3f axisA{0, 0, 0}, axisB{0, 0, 0};
    float normalBlend = 0.0f;
    Vector3f normalBase{0, 0, 0};
    Vector3f systemScale{1, 1, 1};
    MeshParticleChunks meshChunks;
    ParticleRenderSettings settings;
    ParticleJobData shared; // null for the index job
    ParticleGeneratorChoice generator;
};

struct ParticleTrailJobRecord
{
    ParticleJobData shared;
    Matrix4x4f viewMatrix;
    Matrix4x4f cameraToWorld;
    Matrix4x4f systemLocalToWorld;
    Vector3f systemScale{1, 1, 1};
    bool sizeAffectsWidth = false;
    bool inheritParticleColor = false;
    bool meshMode = false;
    bool worldSpace = false;
};

// One scheduling call's block (temporary job memory): this header, the outputs the device fills,
// the records, the renderers with a job. The job functions receive the outputs.
struct ParticleGeometryJobHeader
{
    int32_t jobCount;
    int32_t capacity;
    void* records; // ParticleGeometryJobRecord or ParticleTrailJobRecord
    ParticleSystemRenderer** renderers;
    void* reserved; // the outputs start 16-byte aligned
    DynamicGeometryJobData* Outputs() { return reinterpret_cast<DynamicGeometryJobData*>(this + 1); }
    ParticleGeometryJobRecord* GeometryRecords() { return static_cast<ParticleGeometryJobRecord*>(records); }
    ParticleTrailJobRecord* TrailRecords() { return static_cast<ParticleTrailJobRecord*>(records); }
};

// The two blocks of one camera (either null when it holds no job).
struct ParticleGeometryBatches
{
    ParticleGeometryJobHeader* geometry = nullptr;
    ParticleGeometryJobHeader* trails = nullptr;
    uint32_t maxQuads = 0;
};

// Main thread: the records and the renderers' draw state for one camera, nothing scheduled.
ParticleGeometryBatches BuildParticleGeometryJobs(ParticleSystemRenderer* const* renderers, int count,
                                                  const ParticleCameraValues& camera, const Matrix4x4f& worldToCamera);
// Schedules both blocks on the device (which frees them after their last job), stores the chunks
// and fences in the renderers and the globals, and inserts the CPU fences.
void ScheduleParticleGeometryJobs(ParticleGeometryBatches& batches);
// Build and schedule: the type-7 renderer callback's work.
void PrepareParticleGeometryJobs(ParticleSystemRenderer* const* renderers, int count,
                                 const ParticleCameraValues& camera, const Matrix4x4f& worldToCamera);
// The device's entries.
void ParticleGeometryJob(void* outputs, unsigned index);
void ParticleTrailJob(void* outputs, unsigned index);
void ReleaseParticleGeometryJobData(void* outputs);
// Registers (and removes) the type-7 camera preparation.
void RegisterParticleGeometryPreparation();
void UnregisterParticleGeometryPreparation();

// Mesh mode: the chunk plan of a renderer's resolved meshes for the system's particles (one
// reference on each mesh's shared data).
void BuildMeshParticleChunks(const ParticleSystemRenderer& renderer, MeshParticleChunks& chunks,
                             const ParticleArrays& particles);
void ReleaseMeshParticleChunks(MeshParticleChunks& chunks);

// The quads' shared index list: 0,1,2,0,2,3 per quad for indexCount / 6 quads.
void WriteParticleQuadIndices(uint16_t* indices, uint32_t indexCount);

// Per-job values (temporary job memory, arrays rounded up to four particles).
struct ParticleJobScratch
{
    ParticleRenderScratch values;
    ParticleSortEntry* sortEntries = nullptr; // sorting only; a multiple of four entries
    size_t sortCount = 0;
    void* block = nullptr;
};
bool AllocateParticleRenderScratch(ParticleJobScratch& scratch, size_t count, bool frames, bool has3DSize,
                                   bool sorting);
void FreeParticleRenderScratch(ParticleJobScratch& scratch);
// Sort keys (distance, youngest or oldest first), sorted and padded to four by the last entry.
void SortParticlesForRender(const Matrix4x4f& particleToCamera, const Matrix4x4f& cameraToParticle,
                            const ParticleArrays& particles, int sortMode, ParticleJobScratch& scratch);
// The camera-dependent parts of the record (velocity in camera space, sort, render modules,
// tiles, axes, flags and normals).
void PrepareParticleJobAxes(const ParticleModuleSet& modules, ParticleJobScratch& scratch,
                            const ParticleArrays& particles, ParticleGeometryJobRecord& record);

// What a quad generator reads besides its record: the arrays, the job's per-particle values, the
// sort order (null unsorted) and, with custom streams, the staging block WriteParticleStreams
// filled (one record of the layout's custom bytes per particle) with its slot table.
struct ParticleQuadSource
{
    const ParticleArrays* arrays = nullptr;
    const ParticleRenderScratch* values = nullptr;
    const ParticleSortEntry* sortEntries = nullptr;
    size_t sortCount = 0;
    float flipU = 0.0f, flipV = 0.0f;
    uint8_t* staging = nullptr;
    uint8_t* const* slots = nullptr;
};
// Writes four vertices per particle, whole groups of four (the lanes past the last particle
// repeat it), in world space with the record's vertex layout, by the record's generator choice.
void GenerateParticleQuads(const ParticleGeometryJobRecord& record, const ParticleQuadSource& source, uint8_t* out);
// Mesh particles. Where a copy's vertex parts lie (the renderer's layout).
struct MeshParticleLayout
{
    uint32_t stride = 0;
    uint32_t normalOffset = 0, colorOffset = 0, customOffset = 0, tangentOffset = 0;
    uint32_t uvSets = 0; // built-in streams: sets 0..n-1 after the colour, the second 16 bytes
    bool hasNormal = false, hasColour = false, hasTangent = false;
};
// One particle's copy: column-major matrix (axes scaled by the size), its rotation alone, the
// pivot offset added to every mesh position, the colour, the sheet frame (read by the sheet
// writer only), and with custom streams the particle's record (copied whole into every vertex)
// with the per-vertex slots in it.
struct MeshParticleCopy
{
    MeshParticleLayout layout;
    float matrix[16] = {};
    float rotation[9] = {};
    float offset[3] = {};
    uint8_t colour[4] = {255, 255, 255, 255};
    int sheetFrame = 0, tilesX = 1;
    float sheetF = 0.0f, sheetBlend = 0.0f, tileWidth = 1.0f, tileHeight = 1.0f;
    uint32_t uvChannelMask = 0;
    uint8_t* record = nullptr;
    uint32_t recordBytes = 0;
    uint8_t* uvSlots[4] = {};
    uint8_t* idSlot = nullptr;
};
// Append the mesh's vertices transformed for one particle; nothing for a mesh without float3
// positions. The first copies the UV sets as they are; the second, used while the texture sheet
// animates, maps the sets of the channel mask into the particle's frame (the second set the next
// frame). Each runs one of eight loops chosen by the layout's normal, colour and tangent.
void WriteMeshParticleVertices(const SharedMeshData& mesh, const MeshParticleCopy& copy, uint8_t*& out);
void WriteMeshParticleVerticesSheet(const SharedMeshData& mesh, const MeshParticleCopy& copy, uint8_t*& out);
// Whether the job may copy this mesh: float3 positions and every index below the vertex count.
bool MeshParticleDataUsable(const SharedMeshData& mesh, const uint16_t* indices, uint32_t indexCount);
// The mesh-mode job: copies in draw order through the record's chunk plan (one mesh or the
// seeded choice among several), indices rebased per chunk, never past the output's counts.
void GenerateMeshParticles(const ParticleGeometryJobRecord& record, const ParticleQuadSource& source,
                           const DynamicGeometryJobData& out);
// Trail ribbons of one system into `out` (24-byte vertices: world position, colour, u, v):
// per particle with u history points 2 (u + 2) vertices, head first; stops before a ribbon that
// would pass `vertexCapacity`. Answers the vertices written.
uint32_t GenerateParticleTrails(const ParticleTrailJobRecord& record, uint8_t* out, uint32_t vertexCapacity);
// The job's generation step: the chosen generator over the job's output.
void GenerateParticleGeometry(const ParticleGeometryJobRecord& record, const ParticleModuleSet& modules,
                              const ParticleJobScratch& scratch, const ParticleArrays& particles,
                              const DynamicGeometryJobData& out);
// The generators' polynomial sine and cosine.
void ParticleQuadSinCos(float angle, float& sine, float& cosine);
ParticleGeneratorChoice ChooseParticleGenerator(const ParticleGeometryJobRecord& record,
                                                const ParticleArrays& particles);
