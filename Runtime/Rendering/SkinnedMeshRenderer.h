#pragma once
// The renderer of a mesh deformed by bones and blend shapes (class 137, renderer type 2). It
// references its mesh directly, lists the transforms that drive the mesh's bind poses, keeps one
// weight per blend-shape channel and a root bone whose position and rotation are its render
// matrix. The skinning step (Skinning.h) writes its deformed vertices into a vertex buffer it owns;
// its render nodes draw the mesh with that buffer in place of stream 0. Bounds come from the
// stored m_AABB (relative to the root bone) or, with m_UpdateWhenOffscreen, from the bones; the
// skinned renderer manager keeps them current. Main thread only, except what the manager's bounds
// jobs write for renderers with a current record.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Geometry/Shapes.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Renderer.h"

#include <cstdint>

class LinearFrameAllocator;
class SharedGfxBuffer;
class Transform;
struct GpuSkinPoseBuffer;

// The Animator's part of a skin: the record the animation module's skin-matrix function receives.
// The skeleton index map is stored as int32 in the renderer and narrowed by the module.
struct AnimatorSkinJobData
{
    Object* animator = nullptr;
    const int32_t* skeletonIndices = nullptr;
    int32_t skeletonRootIndex = 0;
    int32_t boneCount = 0;
    class SharedMeshData* sourceData = nullptr; // one reference when set
    uint8_t relativeToRoot = 0;                 // 0: skin matrices (bind poses applied); 1: bone worlds
    uint8_t ownsRecord = 1;
    Matrix4x4f* output = nullptr; // 16-byte aligned
};

class SkinnedMeshRenderer : public Renderer
{
    TARVO_DECLARE_OBJECT_CLASS(SkinnedMeshRenderer, Renderer)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    static constexpr int kRendererType = 2;
    explicit SkinnedMeshRenderer(MemLabel label);
    ~SkinnedMeshRenderer() override;

    void ReleaseBeforeDestroy() override;
    void OnAfterLoad(uint32_t mode) override;
    void ResetDefaults() override;
    void Deactivate(int mode) override;
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    void AddedToScene() override;
    void RemovedFromScene() override;
    void UpdatePreviousFrameData() override;

    static const char* GetTypeString() { return "SkinnedMeshRenderer"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    // ---- Mesh ----
    void SetMesh(int32_t meshInstanceID);
    int32_t GetMeshID() const { return m_Mesh.GetInstanceID(); }
    // Resolves m_Mesh (may load).
    Mesh* GetMesh() const { return m_Mesh; }
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    // Follows m_Mesh: the user list, the channel count; always unbinds from an Animator.
    void UpdateCachedMesh();
    // The mesh is going away (its user list is already gone).
    void ForgetDeletedMesh();

    // ---- Bones ----
    void SetBones(const int32_t* transformInstanceIDs, size_t count);
    const dynamic_array<PPtr<Transform>>& GetBones() const { return m_Bones; }
    void SetRootBone(int32_t transformInstanceID);
    int32_t GetRootBoneID() const { return m_RootBone.GetInstanceID(); }
    // The root bone while it is alive (never loaded for this), else the own transform.
    Transform* GetActualRootBone() const;
    // m_Quality when set, else the quality level's bone count.
    int GetBonesPerVertex() const;
    int GetQuality() const { return m_Quality; }
    void SetQuality(int quality);
    // The mesh has bone weights (or there is no mesh).
    bool IsSkinned() const;
    // Bone world matrices (identity for a missing bone); false for a count of 0, fewer bones than
    // asked or no bone found.
    bool GetBoneWorldMatrices(Matrix4x4f* out, int count) const;
    // base x bone world x bind pose per bone.
    bool CalculateSkinMatrices(const Matrix4x4f& base, Matrix4x4f* out, int count) const;
    // The per-bone boxes of the mesh in root space, merged; false without any.
    bool CalculateBoundsFromBones(AABB& out) const;

    // ---- Blend shapes ----
    int GetBlendShapeChannelCount() const { return static_cast<int>(m_BlendShapeChannelCount); }
    float GetBlendShapeWeight(int index) const;
    // Logs "Array index (%d) is out of bounds (size=%d)" for an index outside the channels.
    void SetBlendShapeWeight(int index, float weight);
    const dynamic_array<float>& GetBlendShapeWeights() const { return m_BlendShapeWeights; }

    // ---- Bounds ----
    const AABB& GetStoredAABB() const { return m_AABB; }
    void SetStoredAABB(const AABB& bounds);
    bool GetDirtyAABB() const { return m_DirtyAABB; }
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    void SetUpdateWhenOffscreen(bool update);
    bool GetSkinnedMotionVectors() const { return m_SkinnedMotionVectors; }
    void SetSkinnedMotionVectors(bool on) { m_SkinnedMotionVectors = on; }
    // Render matrix, transform type and bounds from the live transforms (main thread), then the
    // frame bookkeeping and the scene bounds entry (nodeBounds may be null).
    void UpdateSkinnedTransformInfo(int32_t frame, AABB* nodeBounds, int32_t* nodeFrames);
    // The bookkeeping after a bounds update of `frame`: previous matrix, buffer swap, frame stamp.
    void FinishTransformUpdate(const Matrix4x4f& previousWorld, int32_t frame);

    // ---- Skinning state (Skinning.cpp) ----
    SharedGfxBuffer* GetSkinnedBuffer() const { return m_SkinnedBuffer; }
    SharedGfxBuffer* GetPreviousSkinnedBuffer() const { return m_PreviousSkinnedBuffer; }
    // Keeps the current buffer when only this renderer holds it and it has the description; else
    // makes a new one. False when the device made none.
    bool EnsureSkinnedBuffer(const GfxBufferDesc& desc);
    GeometryJobHandle GetGeometryJob() const { return m_GeometryJob; }
    void SetGeometryJob(GeometryJobHandle handle) { m_GeometryJob = handle; }
    // Makes the device finish the pending write (before a draw, a new skin or a mesh change).
    void ReleaseGeometryJob();
    bool NeedsSkinning() const { return m_NeedsSkinning; }
    void ClearNeedsSkinning() { m_NeedsSkinning = false; }
    GpuSkinPoseBuffer* GetGpuSkinPoseBuffer() const { return m_GpuSkinPoseBuffer; }
    const dynamic_array<int32_t>& GetSkeletonIndices() const { return m_SkeletonIndices; }
    // Prepares and runs this renderer's skin now; false when nothing could be skinned.
    bool SkinImmediate();

    // ---- Render nodes ----
    // The mesh part of a node, skinning first when needed (main thread). False without a mesh or
    // a skin. The record comes from `frame` when given (the node queue's pages).
    bool FillSkinnedNodeData(RenderNode& node, LinearFrameAllocator* frame = nullptr);
    // Appends a node and answers its index, -1 without a mesh or a skin.
    int AddAsRenderNode(dynamic_array<RenderNode>& nodes);

    // ---- Manager ----
    int32_t GetManagerSlot() const { return m_ManagerSlot; }
    void SetManagerSlot(int32_t slot) { m_ManagerSlot = slot; }

    static void InitializeClass();
    static void CleanupClass();

  private:
    void UnbindFromAnimator();
    void ReleaseSkinnedBuffers();

    GeometryJobHandle m_GeometryJob = 0;
    PPtr<Mesh> m_Mesh;
    Mesh* m_CachedMesh = nullptr;
    dynamic_array<PPtr<Transform>> m_Bones;
    PPtr<Transform> m_RootBone;
    dynamic_array<int32_t> m_SkeletonIndices;
    int32_t m_SkeletonRootIndex = 0;
    Object* m_BoundAnimator = nullptr;
    uint32_t m_BlendShapeChannelCount = 0;
    dynamic_array<float> m_BlendShapeWeights;
    AABB m_AABB = AABB::Zero();
    int32_t m_Quality = 0;
    bool m_UpdateWhenOffscreen = false;
    bool m_SkinnedMotionVectors = true;
    bool m_DirtyAABB = true;
    bool m_NeedsSkinning = false;
    SharedGfxBuffer* m_SkinnedBuffer = nullptr;
    SharedGfxBuffer* m_PreviousSkinnedBuffer = nullptr;
    GpuSkinPoseBuffer* m_GpuSkinPoseBuffer = nullptr;
    MeshUserNode m_MeshNode;
    int32_t m_ManagerSlot = -1;
};

// Bones per vertex of the current quality level (1, 2 or 4), set by the quality settings.
void SetSkinningBlendWeights(int bones);
int GetSkinningBlendWeights();

void RegisterSkinnedMeshRendererClass();
