#pragma once
// The renderer of the particle system on the same game object (class 199, renderer type 7). It
// owns no mesh of its own: it keeps the drawing settings (one block the geometry jobs copy whole),
// the vertex layout derived from them, up to four resolved meshes for mesh particles with their
// triangle-list caches, the world bounds the system reports after each update and the draw state
// of this frame's geometry jobs. Main thread only; the jobs read their own copies.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ParticleSystem/ParticlePlaybackState.h"
#include "Runtime/ParticleSystem/ParticleVertexStreams.h"
#include "Runtime/Rendering/Renderer.h"

#include <cstdint>

class MeshVertexFormat;
class ParticleSystem;
struct RendererJobData;
struct TransformAccess;
class SharedMeshData;

enum ParticleSystemRenderMode : uint16_t
{
    kParticleRenderBillboard = 0,
    kParticleRenderStretched = 1,
    kParticleRenderHorizontal = 2,
    kParticleRenderVertical = 3,
    kParticleRenderMesh = 4,
    kParticleRenderNone = 5, // trails only
};

enum ParticleSystemSortMode : uint16_t
{
    kParticleSortNone = 0,
    kParticleSortByDistance = 1,
    kParticleSortYoungestFirst = 2,
    kParticleSortOldestFirst = 3,
};

constexpr int kMaxParticleMeshes = 4;
constexpr int kMaxMeshParticleChunks = 8;
constexpr uint32_t kMeshParticleChunkVertices = 65535;

// The drawing settings and what the layout derived from them: the block a geometry job copies.
struct ParticleRenderSettings
{
    uint16_t renderMode = kParticleRenderBillboard;
    uint16_t sortMode = kParticleSortNone;
    float minParticleSize = 0.0f;
    float maxParticleSize = 0.5f;
    float cameraVelocityScale = 0.0f;
    float velocityScale = 0.0f;
    float lengthScale = 2.0f;
    float sortingFudge = 0.0f;
    float normalDirection = 1.0f;
    int32_t renderAlignment = 0; // 0 view, 1 world, 2 local, 3 facing
    Vector3f pivot{0, 0, 0};
    bool useCustomVertexStreams = false;
    ParticleVertexLayout layout;
    uint8_t vertexStreams[kParticleStreamStorage] = {0, 1, 3, 4, kParticleStreamEnd};
    float maxMeshExtent = 0.0f;
    Mesh* meshes[kMaxParticleMeshes] = {nullptr, nullptr, nullptr, nullptr};
};

// The mesh copies of one mesh-mode job in chunks of fewer than 65535 vertices (16-bit indices).
struct MeshParticleChunks
{
    struct MeshEntry
    {
        uint32_t indexCount;
        const uint16_t* indices;
        SharedMeshData* data; // one reference, dropped by the job
    };
    uint16_t meshCount = 0;
    uint16_t chunkCount = 0;
    uint32_t maxVertexCount = 0;
    uint32_t chunkEnds[kMaxMeshParticleChunks] = {};     // particle index, exclusive
    uint32_t chunkVertices[kMaxMeshParticleChunks] = {}; // cumulative at each chunk's end
    uint32_t chunkIndices[kMaxMeshParticleChunks] = {};  // cumulative at each chunk's end
    MeshEntry meshes[kMaxParticleMeshes] = {};
};

// What this frame's preparation left for the draw code.
struct ParticleRendererDrawState
{
    DynamicVBOChunk chunk; // the quad and mesh jobs' chunk
    JobFence fence;
    uint32_t vertexByteOffset = 0;
    uint32_t indexOffset = 0; // bytes into the chunk's indices
    uint32_t particleCount = 0;
    Matrix4x4f particleToWorld{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    MeshParticleChunks meshChunks;
    MeshVertexFormat* vertexFormat = nullptr;
    uint32_t drawStride = 0;
    uint32_t negativeScale = 0; // the system's scale mirrors
    DynamicVBOChunk trailChunk;
    uint32_t trailVertexCount = 0;
    uint32_t trailVertexByteOffset = 0;
};

class ParticleSystemRenderer : public Renderer
{
    TARVO_DECLARE_OBJECT_CLASS(ParticleSystemRenderer, Renderer)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    static constexpr int kRendererType = 7;
    static constexpr int kMinMaterialCount = 2; // the second slot is the trails'

    explicit ParticleSystemRenderer(MemLabel label);
    ~ParticleSystemRenderer() override;

    // Leaves the meshes' user lists.
    void ReleaseBeforeDestroy() override;
    // Two material slots at least, then the meshes resolved again.
    void OnAfterLoad(uint32_t mode) override;
    // Size limits (minimum 0 or more, maximum at least the minimum), normal direction in [0, 1].
    void CheckConsistency() override;
    void ResetDefaults() override;
    void ResetWithContext() override;
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    // The renderer's node with a copy of this frame's draw state (ParticleRenderNodes.h).
    bool AddAsRenderNode(const RenderNodeFillArgs& args) override;
    static const char* GetTypeString() { return "ParticleSystemRenderer"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    const ParticleRenderSettings& GetSettings() const { return m_Settings; }
    // Values outside their enumerations become 0 (with a warning for stored data).
    void SetRenderMode(int mode);
    void SetSortMode(int mode);
    void SetRenderAlignment(int alignment);
    void SetUseCustomVertexStreams(bool use) { m_Settings.useCustomVertexStreams = use; }
    // At most 39 kinds are kept; the list ends with the end marker.
    void SetVertexStreams(const uint8_t* kinds, size_t count);
    void SetMinParticleSize(float value) { m_Settings.minParticleSize = value; }
    void SetMaxParticleSize(float value) { m_Settings.maxParticleSize = value; }
    void SetNormalDirection(float value) { m_Settings.normalDirection = value; }
    void SetPivot(const Vector3f& pivot) { m_Settings.pivot = pivot; }
    void SetVelocityScale(float value) { m_Settings.velocityScale = value; }
    void SetLengthScale(float value) { m_Settings.lengthScale = value; }
    void SetMesh(int index, Mesh* mesh);
    int32_t GetStoredMeshID(int index) const { return m_Mesh[index].GetInstanceID(); }
    float GetSortingFudge() const { return m_Settings.sortingFudge; }

    // The resolved meshes (packed to the front) and their triangle lists (empty unless the mesh
    // is a strip).
    Mesh* GetMesh(int index) const { return m_Settings.meshes[index]; }
    const dynamic_array<uint16_t>& GetMeshIndexCache(int index) const { return m_MeshIndexCache[index]; }
    bool IsMeshUserLinked(int index) const { return m_MeshUserLinks[index].IsLinked(); }
    // Resolves m_Mesh .. m_Mesh3: meshes of exactly one sub-mesh only.
    void RefreshMeshes();
    // "OnDidModifyMeshDelete": every entry of that mesh is cleared now, packed at the next refresh.
    void OnMeshDeleted(Mesh* mesh);

    // Brings the layout up to date (stride, custom bytes, UV count, format, hash).
    void UpdateVertexLayout();
    const ParticleVertexLayout& GetLayout() const { return m_Settings.layout; }

    // The system's world bounds after its update, with its scaling mode (other than 0 the local
    // bounds ignore the transform's scale); the renderer's culling follows.
    void SetWorldBounds(const AABB& bounds, int32_t scalingMode);
    // The system is gone or inactive: the bounds collapse to the transform's position again.
    void ForgetWorldBounds();
    const AABB& GetParticleWorldBounds() const { return m_WorldBounds; }
    // What the system's bounds need of these settings.
    void FillBoundsValues(ParticleBoundsRendererValues& values) const;

    // The type's transform job (job threads, one writer per renderer): the world bounds are the
    // system's (the position alone before it reported any), the local bounds those mapped back.
    static void UpdateTransformJob(RendererJobData* data, unsigned firstIndex, const TransformAccess* transforms,
                                   unsigned count);
    void UpdateTransform(const TransformAccess& transform, const RendererJobData& data);

    ParticleRendererDrawState& GetDrawState() { return m_Draw; }
    const ParticleRendererDrawState& GetDrawState() const { return m_Draw; }
    ParticleSystem* GetParticleSystem() const;

  private:
    void ApplyDefaults();
    void ClampEnumerations(bool fromFile);
    template <typename TransferFunction> void TransferVertexStreams(TransferFunction& transfer);

    ParticleRenderSettings m_Settings;
    MeshUserNode m_MeshUserLinks[kMaxParticleMeshes];
    dynamic_array<uint16_t> m_MeshIndexCache[kMaxParticleMeshes];
    PPtr<Mesh> m_Mesh[kMaxParticleMeshes];
    AABB m_WorldBounds = AABB::Zero();
    bool m_HasWorldBounds = false;
    int32_t m_BoundsScalingMode = 0;
    ParticleRendererDrawState m_Draw;
};

// Completes the class-199 record; its init registers the type-7 camera preparation and the mesh
// deletion message.
void RegisterParticleSystemRendererClass();
// The system's renderer on the same game object, or null.
ParticleSystemRenderer* FindParticleSystemRenderer(const Component& component);
