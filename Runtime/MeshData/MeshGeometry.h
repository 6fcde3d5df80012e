#pragma once
// The CPU side of a mesh asset, below the device: the shared geometry record, blend shapes, bone
// name hashes, bounds and load settings, their stored form (every field of the stored mesh after
// its name), the script operations with their checks, and what is derived from the geometry. The
// Mesh object derives from it and hears about changes through the virtual hooks. Main thread only;
// other threads read only through references they took (AcquireSharedMeshData).
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Geometry/Shapes.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/MeshData/SharedMeshData.h"

#include <cstddef>
#include <cstdint>

// State bits (not stored).
enum MeshStateFlags : uint8_t
{
    kMeshVertexDataDirty = 1 << 0,
    kMeshIndexDataDirty = 1 << 1,
    kMeshDynamic = 1 << 2,
    kMeshBufferHint = 1 << 3,
    // The colour bytes are in the device's preferred order (the same bytes in this engine).
    kMeshDeviceColorOrder = 1 << 4,
};

// SetIndices flags.
enum MeshSetIndicesFlags : uint32_t
{
    kMeshIndices16Bit = 1 << 0,
    kMeshIndicesResizeOnly = 1 << 3,
    kMeshIndicesKeepBounds = 1 << 5,
};

// Messages a mesh sends its users.
enum MeshNotification
{
    kMeshNotifyModified,       // "OnDidModifyMesh"
    kMeshNotifyBoundsModified, // "OnDidModifyMeshBounds"
};

enum
{
    kMeshMaxVertexCount = 65535,
    // Flag of the version-tolerant reader's and writers' records: compression levels 1-3.
    kMeshCompressionLevelCount = 4,
};

class CompressedMesh;

class MeshGeometry
{
  public:
    explicit MeshGeometry(MemLabel label);
    virtual ~MeshGeometry();
    MeshGeometry(const MeshGeometry&) = delete;
    MeshGeometry& operator=(const MeshGeometry&) = delete;

    // ---- Shared data ----
    const SharedMeshData& GetSharedData() const { return *m_Shared; }
    // For writers: make the record unique first (UnshareMeshData).
    SharedMeshData& GetWritableSharedData() { return *m_Shared; }
    // Copies the record when someone else holds it.
    void UnshareMeshData();
    // One more reference for a reader on another thread (the second through a job's deferred
    // references).
    SharedMeshData* AcquireSharedMeshData();
    SharedMeshData* AcquireSharedMeshData(DeferredRetains& retains);

    const VertexData& GetVertexData() const { return m_Shared->vertexData; }
    uint32_t GetVertexCount() const { return m_Shared->GetVertexCount(); }
    uint32_t GetChannelMask() const { return m_Shared->vertexData.GetChannelMask(); }
    bool HasChannel(int channel) const { return channel >= 0 && (GetChannelMask() & (1u << channel)) != 0; }
    int GetSubMeshCount() const { return static_cast<int>(m_Shared->subMeshes.size()); }
    const SubMesh& GetSubMesh(int index) const { return m_Shared->subMeshes[static_cast<size_t>(index)]; }
    size_t GetIndexCount() const { return m_Shared->GetIndexCount(); }
    const AABB& GetLocalAABB() const { return m_LocalAABB; }
    void SetLocalAABB(const AABB& bounds) { m_LocalAABB = bounds; }
    const BlendShapeData& GetBlendShapes() const { return m_Shapes; }
    // For writers that build skinned data (tools, tests): they clear the skin caches after.
    BlendShapeData& GetWritableBlendShapes() { return m_Shapes; }
    const dynamic_array<uint32_t>& GetBoneNameHashes() const { return m_BoneNameHashes; }
    dynamic_array<uint32_t>& GetWritableBoneNameHashes() { return m_BoneNameHashes; }
    uint32_t GetRootBoneNameHash() const { return m_RootBoneNameHash; }
    uint8_t GetStateFlags() const { return m_StateFlags; }
    bool IsDirty() const { return (m_StateFlags & (kMeshVertexDataDirty | kMeshIndexDataDirty)) != 0; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool GetKeepVertices() const { return m_KeepVertices; }
    bool GetKeepIndices() const { return m_KeepIndices; }
    void SetKeepData(bool keepVertices, bool keepIndices)
    {
        m_KeepVertices = keepVertices;
        m_KeepIndices = keepIndices;
    }
    int GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(int level) { m_MeshCompression = static_cast<uint8_t>(level); }
    int32_t GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    // Positions or indices changed since the collision meshes were made.
    bool CollisionMeshesNeedCooking() const { return m_CollisionDirty; }

    // ---- Layout ----
    // Skinned or blend-shaped: kVertexStreamsSkinned; else the current streams with stream 0
    // taking every channel the others do not claim.
    VertexStreamsLayout GetStreamLayout() const;
    void ResizeVertices(uint32_t count, uint32_t targetChannels, uint32_t reformatChannels,
                        const VertexChannelsLayout& formats, const VertexStreamsLayout& streams);
    void SetVertexCount(uint32_t count, uint32_t channelMask);
    void AddChannel(int channel);
    void AddChannelWithFormat(int channel, int format, int dimension);
    void RemoveChannel(int channel);
    // Vertices as three floats each, from any stored position format.
    void ExtractPositions(Vector3f* out) const;
    // A texture-coordinate set as `dimension` floats per vertex.
    void ExtractTexCoordsAsFloats(int set, float* out, int dimension) const;

    // ---- Colour order ----
    void RestoreCanonicalColorOrder(bool convert);
    void ApplyDeviceColorOrder(bool convert);
    // Four floats per vertex.
    void ExtractFloatColors(float* out) const;

    // ---- Script operations (each checks its input, logs and changes nothing on failure) ----
    void SetVertices(const Vector3f* positions, size_t count);
    void SetNormals(const Vector3f* normals, size_t count);
    void SetTangents(const Vector4f* tangents, size_t count);
    void SetUVs(int set, const float* data, int dimension, size_t count);
    void SetColors32(const ColorRGBA32* colors, size_t count);
    void SetColors(const ColorRGBAf* colors, size_t count);
    // Float channels of `count` vertices each, positions first among them, set together: the mesh
    // ends as SetVertices and SetUVs/SetNormals/SetTangents/SetColors of each in the given order
    // would leave it. When the positions can be set and the sources cover every channel the mesh
    // has (no skin, no blend shapes, no index that the count would cut off) the block is laid out
    // once and written without clearing; otherwise each is set in turn, with their checks and logs.
    // Laid out once, the positions' lowest and highest corner as the bounds walk gives them go to
    // `range` (when given) and the call answers true.
    struct FloatChannelSource
    {
        int channel;
        const float* data;
        int dimension;
        size_t count;
    };
    bool SetFloatChannels(const FloatChannelSource* sources, int sourceCount, Vector3f* range = nullptr);
    // A grid of texel quads, 1 to kMaxTexelQuadGridQuads of them: quad q is texel t = firstTexel + q (the
    // sum wraps) of a grid `width` texels wide, at column c = t % width and row r = t / width (width not 0,
    // nor -1 with t the lowest int; false and nothing changed else), x = c / width, y = r / height; its four
    // vertices all at (2x - 1, 2y - 1, 1) with first texture coordinates (0, 0), (1, 0), (0, 1), (1, 1) and
    // second (x, y), its triangles (4q, 4q+1, 4q+2) and (4q+1, 4q+2, 4q+3) the one sub-mesh. The mesh ends as
    // SetFloatChannels of those positions and both uv sets, then SetSubMeshCount(1) and SetIndices of the
    // triangles, would leave it. Where SetFloatChannels lays the block out at once the grid is written
    // straight into it and the index buffer, no arrays between, the bounds taken from the grid's extent
    // when its texels run in order.
    static constexpr uint32_t kMaxTexelQuadGridQuads = kMeshMaxVertexCount / 4;
    bool SetTexelQuadGrid(uint32_t quadCount, int32_t firstTexel, int32_t width, int32_t height);
    // Vertex-count colours.
    void GetColors32(ColorRGBA32* out) const;
    // Triangle-list indices of every sub-mesh (lines and points log and add nothing).
    void GetTriangles(dynamic_array<int32_t>& out) const;
    bool GetTriangles(dynamic_array<int32_t>& out, int subMesh) const;
    bool GetIndices(dynamic_array<int32_t>& out, int subMesh) const;
    // `indices` are 16-bit with kMeshIndices16Bit, else 32-bit. `positionRange`: the positions' range as
    // SetFloatChannels gave it, when they have not changed since.
    bool SetIndices(const void* indices, uint32_t count, int subMesh, int topology, uint32_t flags,
                    const Vector3f* positionRange = nullptr);
    void SetSubMeshCount(int count, bool recalculateBounds);
    void Clear(bool keepVertexLayout);
    void RecalculateBounds();
    // indicesInRange: the caller has checked every index against the vertex count already;
    // quadListOverEveryVertex: the caller wrote the indices as quads one after another over every vertex.
    void RecalculateSubMeshBounds(int subMesh, bool indicesInRange = false, const Vector3f* positionRange = nullptr,
                                  bool quadListOverEveryVertex = false);
    void RecalculateNormals();
    void MarkDynamic();
    void SetChannelsDirty(uint32_t channelMask, bool indicesChanged);

    // The source's geometry under a matrix: positions as points, normals by the inverse transpose
    // and tangents' xyz by the upper 3x3 (both normalised, w kept) when stored as floats; other
    // channels, indices, sub-meshes and the skin copied. Bounds and the colour-order bit are
    // copied unchanged (callers that transform set the bounds).
    void CopyTransformed(const MeshGeometry& source, const Matrix4x4f& matrix);

    // ---- Derived data ----
    int GetPrimitiveCount() const;
    // Null when the index array is empty or the sub-mesh starts beyond it.
    const uint16_t* GetSubMeshIndexData(int subMesh) const;
    void CalculateSubMeshVertexRange(int subMesh);
    void SwapIndexBytes();
    // Triangle-list forms of strip and quad sub-meshes, appended to `indices`.
    static void BuildTriangleForms(dynamic_array<SubMesh>& subMeshes, dynamic_array<uint16_t>& indices);
    // n = 4: BoneInfluence per vertex; 2: BoneInfluence2; 1: int32 bone index; else null.
    const void* GetSkinInfluences(int influencesPerVertex);
    bool ValidateBoneIndices(int boneCount);
    // One box per bind pose: the influenced vertices (widened by their blend-shape offsets) in that
    // bone's space; bones no vertex uses keep the empty box (min +infinity, max -infinity). Empty,
    // with "Bone influences index is not within the number of bones.", when the skin names a bone
    // past the bind poses. Cached until the skin or the positions change.
    const dynamic_array<MinMaxAABB>& GetBonesBounds();
    void ClearSkinCaches();

    // ---- Stored form ----
    // Every stored field after the name (compressed geometry through CompressedMesh); readers
    // check the data afterwards (CheckLoadedGeometry).
    template <class TF> void TransferGeometry(TF& transfer);
    // Loaded data whose cross-field checks fail logs "Mesh '%s' has invalid data" and is cleared;
    // skinned or blend-shaped data outside the skinning layout is re-laid. False when cleared.
    bool CheckLoadedGeometry();
    // Replaces the geometry with the record's; false (mesh unchanged) when the record is corrupt.
    // Without wideVectors only the operations of every x86-64 processor are used (same results).
    bool Decompress(const CompressedMesh& compressed, bool wideVectors = true);

  protected:
    // Hooks for the object that owns the geometry.
    virtual void NotifyGeometryUsers(MeshNotification) {}
    virtual void GeometryBoundsChanged() {}
    virtual void SkinBuffersInvalidated() {}
    // Positions or indices changed (the cooked collision meshes no longer match).
    virtual void CollisionGeometryChanged() {}
    // The stored form was read: the stored baked collision meshes (either may be empty).
    virtual void CollisionGeometryLoaded(const dynamic_array<uint8_t>&, const dynamic_array<uint8_t>&) {}
    virtual int32_t GetGeometryContextID() const { return 0; }
    virtual const char* GetGeometryName() const { return ""; }
    // The device's preference for colour byte order (no device here: canonical).
    virtual bool DevicePrefersSwizzledColors() const { return false; }

    void ReleaseSharedMeshData();
    void MarkCollisionDirty()
    {
        m_CollisionDirty = true;
        CollisionGeometryChanged();
    }
    // `range`, when given, is the lowest and highest corner of the positions as their walk gives them.
    void ComputeBounds(const Vector3f* range = nullptr);
    // After a script's `count` positions are stored: the dirty bits and users told, the bounds again
    // when the count is not `oldCount` (from `range` when the writer folded it).
    void PositionsWritten(uint32_t count, uint32_t oldCount, const Vector3f* range = nullptr);
    void SetChannelFromScript(int channel, const void* data, size_t count, int format, int dimension, const char* name);
    // Whether SetFloatChannels of these channels (their data aside) lays the block out once, and its layout.
    bool FloatChannelsFitOneLayout(const FloatChannelSource* sources, int sourceCount, uint32_t& mask,
                                   VertexChannelsLayout& formats) const;
    // SetIndices after its checks: `write` (none for a bare resize or no indices) stores `count` indices in
    // the sub-mesh's place; lowest and highest are their range, quadList as RecalculateSubMeshBounds takes it.
    using IndexWriter = void (*)(const void* indices, uint32_t count, uint16_t* out);
    void StoreIndices(IndexWriter write, const void* indices, uint32_t count, int subMesh, int topology, uint32_t flags,
                      uint32_t lowest, uint32_t highest, const Vector3f* positionRange, bool quadList);

    SharedMeshData* m_Shared;
    BlendShapeData m_Shapes;
    dynamic_array<uint32_t> m_BoneNameHashes;
    uint32_t m_RootBoneNameHash = 0;
    uint8_t m_MeshCompression = 0;
    bool m_IsReadable = true;
    bool m_KeepVertices = false;
    bool m_KeepIndices = false;
    uint8_t m_StateFlags = kMeshVertexDataDirty | kMeshIndexDataDirty;
    AABB m_LocalAABB = AABB::Zero();
    int32_t m_MeshUsageFlags = 0;
    int32_t m_MaxBoneIndex = -1; // -1 not computed, -2 a negative index
    dynamic_array<MinMaxAABB> m_BoneBounds;
    bool m_CollisionDirty = true;
    MemLabel m_GeometryLabel;
};
