#pragma once
// MeshCollider: the triangles of a Mesh as a kit triangle mesh or convex hull. The kit mesh comes
// from the mesh's shared collision cache, scaled through the shape's mesh scale, or is a private
// copy cooked with the transform's scale baked in when a mesh scale cannot express it (skew,
// inflation, or a cache made stale by a changed mesh). The collider hears the mesh's
// "OnDidModifyMesh" (re-cook at the next use) and "OnDidModifyMeshDelete" (the shape goes).
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/Collider.h"

namespace physx
{
class PxRefCounted;
}

class MeshCollider : public Collider
{
    TARVO_DECLARE_OBJECT_CLASS(MeshCollider, Collider)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit MeshCollider(MemLabel label);
    ~MeshCollider() override;

    void ReleaseBeforeDestroy() override;
    void OnAfterLoad(uint32_t mode) override;
    void CheckConsistency() override;
    void ResetDefaults() override;

    void SetIsTrigger(bool trigger) override;
    void CreateShape(Rigidbody* ignoredBody) override;
    void UpdateShapeScale() override;
    void DestroyShape() override;
    void TransformChanged(uint32_t flags) override;

    bool GetConvex() const { return m_Convex; }
    void SetConvex(bool convex);
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    void SetSharedMesh(PPtr<Mesh> mesh);
    float GetSkinWidth() const { return m_SkinWidth; }
    void SetSkinWidth(float width);
    bool GetInflateMesh() const { return m_InflateMesh; }
    void SetInflateMesh(bool inflate) { m_InflateMesh = inflate; }

    // The shape uses the mesh's shared kit mesh (not one of its own).
    bool UsesSharedKitMesh() const { return m_SharedKitMesh; }
    bool IsMeshDirty() const { return m_MeshDirty; }
    // The queued deferred error (non-convex misuse), if any.
    const char* GetQueuedMessage() const { return m_Warning.node.IsLinked() ? m_Warning.message : nullptr; }

    // "OnDidModifyMesh" / "OnDidModifyMeshDelete".
    void OnMeshModified() { m_MeshDirty = true; }
    void OnMeshDeleted() { DestroyShape(); }
    static void RegisterMessages();

    static const char* GetTypeString() { return "MeshCollider"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

  private:
    // A kit mesh for the current mesh and transform (null: no shape); `scale` the mesh scale.
    physx::PxRefCounted* GetMeshForShape(Vector3f& scale, bool& shared);
    void CreateMeshShape(physx::PxRefCounted* kitMesh, Rigidbody* ignoredBody, const Vector3f& scale);
    // The collider's own kit mesh in the current shape (null when shared or without a shape).
    physx::PxRefCounted* OwnKitMesh() const;
    void UnlinkAll();

    bool m_Convex = false;
    bool m_SharedKitMesh = false;
    PPtr<Mesh> m_Mesh;
    int32_t m_ShapeMesh = 0;
    MeshUserNode m_MeshUserNode;
    ColliderWarning m_Warning;
    bool m_MeshDirty = true;
    bool m_InflateMesh = false;
    bool m_ShapeInflate = false;
    float m_SkinWidth = 0.01f;
    float m_ShapeSkinWidth = 0;
};

// The mesh collider's mesh instance ID (0 for any other collider).
int32_t GetMeshColliderMeshID(Collider& collider);
