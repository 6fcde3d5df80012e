#pragma once
// The mesh asset (class 43): a named object over the CPU geometry (MeshGeometry, below the device)
// with its GPU side in a shared SharedMeshRenderingData, made or refreshed lazily when the state
// bits say the geometry changed. Users (renderers) link themselves into its user list and hear
// "OnDidModifyMesh", "OnDidModifyMeshBounds" and "OnDidModifyMeshDelete". Main thread only.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/MeshBatchData.h"
#include "Runtime/MeshData/MeshGeometry.h"
#include "Runtime/Meshes/CollisionMeshData.h"
#include "Runtime/Objects/NamedObject.h"

#include <cstdint>

class SharedMeshRenderingData;
struct MessageDescriptor;

// A user's link in a mesh's user list (intrusive; the user owns it).
struct MeshUserNode
{
    MeshUserNode* next = nullptr;
    MeshUserNode* prev = nullptr;
    Object* owner = nullptr;
    bool IsLinked() const { return next != nullptr; }
    // Unlinks from whatever list holds the node.
    void Unlink();
};

class Mesh : public NamedObject, public MeshGeometry
{
    TARVO_DECLARE_OBJECT_CLASS(Mesh, NamedObject)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit Mesh(MemLabel label);
    ~Mesh() override;

    void ReleaseBeforeDestroy() override;
    // FinishLoading(false), then a unique mesh ID when the mesh has none.
    void OnAfterLoad(uint32_t mode) override;
    // Cooks the collision meshes the usage flags ask for (may run on the loading thread).
    void PrepareLoadedData() override;
    bool ClassFlag() const override { return true; }
    // An empty, readable, uncompressed mesh with one empty sub-mesh.
    void ResetDefaults() override;

    static const char* GetTypeString() { return "Mesh"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    // ---- GPU side ----
    const SharedMeshRenderingData& GetRenderingData() const { return *m_RenderingData; }
    // One more reference for a render node (the second through a job's deferred references).
    SharedMeshRenderingData* AcquireRenderingData();
    SharedMeshRenderingData* AcquireRenderingData(DeferredRetains& retains);
    void UnshareRenderingData();
    // Makes the GPU buffers match the geometry (called before drawing when a state bit is set).
    void UploadMeshData();
    void DestroyMeshBuffers();
    void DeleteSkinBuffers();
    // Uploads first when readable (or keeping vertices) and dirty; see FillMeshBuffers.
    bool GetMeshBuffers(PreparedMeshBuffers& out, uint32_t requiredChannels, Mesh* additional, uint32_t flags);
    DrawBuffersRange GetSubMeshDrawParams(int subMesh, bool tessellation) const;
    // The skin influences as a vertex buffer (n = 4, 2 or 1), made on first use; null without them.
    GfxBuffer* GetSkinInfluenceBuffer(int influencesPerVertex);
    // Clears m_IsReadable when asked, re-forms what the device cannot read, uploads, and drops the
    // CPU copies a non-readable, non-skinned mesh does not keep.
    void FinishLoading(bool clearReadable);
    void FixUnsupportedVertexFormats();
    uint32_t GetMeshID() const { return m_MeshID; }

    // ---- Users ----
    // Links at the front of the user list.
    void AddUser(MeshUserNode& node);
    // Sends to every user, oldest link first; a user may unlink itself meanwhile.
    void NotifyUsers(const MessageDescriptor& message);

    // ---- Collision ----
    CollisionMeshData& GetCollisionMeshData() { return m_CollisionMeshData; }
    void SetMeshUsageFlags(int32_t flags) { m_MeshUsageFlags = flags; }

    // ---- Per-filter instances ----
    int32_t GetInstanceOwner() const { return m_InstanceOwner; }
    void SetInstanceOwner(int32_t filterInstanceID) { m_InstanceOwner = filterInstanceID; }
    // The filter's own mesh: the mesh itself when the filter owns it, a copy named "<name> Instance"
    // when it has CPU vertices, else the given (or a new) mesh reset and claimed in place under
    // `filterName`.
    static Mesh* InstantiateForMeshFilter(Mesh* mesh, int32_t filterInstanceID, const char* filterName);

  protected:
    void NotifyGeometryUsers(MeshNotification notification) override;
    void SkinBuffersInvalidated() override { DeleteSkinBuffers(); }
    int32_t GetGeometryContextID() const override { return GetInstanceID(); }
    const char* GetGeometryName() const override { return GetName(); }
    bool DevicePrefersSwizzledColors() const override;
    void CollisionGeometryChanged() override { m_CollisionMeshData.MarkModified(); }
    void CollisionGeometryLoaded(const dynamic_array<uint8_t>& bakedConvex,
                                 const dynamic_array<uint8_t>& bakedTriangle) override;

  private:
    void RefreshDrawRanges(SharedMeshRenderingData& rendering) const;

    SharedMeshRenderingData* m_RenderingData;
    GfxBuffer* m_SkinBuffers[3] = {nullptr, nullptr, nullptr};
    MeshUserNode m_Users; // sentinel of a circular list; newest after it
    CollisionMeshData m_CollisionMeshData;
    uint32_t m_MeshID = 0;
    int32_t m_InstanceOwner = 0;
};

void RegisterMeshClasses();
