#pragma once
// The CPU geometry of a mesh in one reference-counted record: vertex data, 16-bit indices,
// sub-meshes, bind poses, the skin and its two reduced forms. Jobs and the device keep their own
// reference; the main thread copies the record before writing whenever anybody else holds one.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Geometry/Shapes.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/MeshData/VertexData.h"
#include "Runtime/Serialization/SerializeTraits.h"

#include <cstdint>

// Topology codes of sub-meshes (shared with the device's primitive types).
enum MeshTopology
{
    kMeshTopologyTriangles = 0,
    kMeshTopologyTriangleStrip = 1,
    kMeshTopologyQuads = 2,
    kMeshTopologyLines = 3,
    kMeshTopologyLineStrip = 4,
    kMeshTopologyPoints = 5,
};

struct SubMesh
{
    // Strips and quads: the same sub-mesh as a triangle list (built at upload, not stored).
    uint32_t triangleFormFirstByte = 0;
    uint32_t triangleFormIndexCount = 0;
    AABB localAABB = AABB::Zero();
    uint32_t firstByte = 0; // into the index array
    uint32_t indexCount = 0;
    int32_t topology = kMeshTopologyTriangles;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;

    // Version 2; version 1 stored "isTriStrip" in place of the topology.
    static const char* GetTypeString() { return "SubMesh"; }
    template <class TF> void Transfer(TF& transfer);
};

struct BoneInfluence
{
    float weight[4];
    int32_t boneIndex[4];

    static const char* GetTypeString() { return "BoneInfluence"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(weight[0], "weight[0]");
        transfer.Transfer(weight[1], "weight[1]");
        transfer.Transfer(weight[2], "weight[2]");
        transfer.Transfer(weight[3], "weight[3]");
        transfer.Transfer(boneIndex[0], "boneIndex[0]");
        transfer.Transfer(boneIndex[1], "boneIndex[1]");
        transfer.Transfer(boneIndex[2], "boneIndex[2]");
        transfer.Transfer(boneIndex[3], "boneIndex[3]");
    }
};
static_assert(sizeof(BoneInfluence) == 32, "stored as 32-byte records");
template <> struct StoredAsWords<BoneInfluence> : std::true_type
{
};

// The first two influences of a vertex, renormalised.
struct BoneInfluence2
{
    float weight[2];
    int32_t boneIndex[2];
};

struct BlendShapeVertex
{
    Vector3f vertex;
    Vector3f normal;
    Vector3f tangent;
    uint32_t index;

    static const char* GetTypeString() { return "BlendShapeVertex"; }
    template <class TF> void Transfer(TF& transfer);
};
static_assert(sizeof(BlendShapeVertex) == 40, "stored as 40-byte records");
template <> struct StoredAsWords<BlendShapeVertex> : std::true_type
{
};

struct MeshBlendShape
{
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;

    static const char* GetTypeString() { return "MeshBlendShape"; }
    template <class TF> void Transfer(TF& transfer);
};

struct MeshBlendShapeChannel
{
    core::string name;
    uint32_t nameHash = 0;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;

    static const char* GetTypeString() { return "MeshBlendShapeChannel"; }
    template <class TF> void Transfer(TF& transfer);
};

struct BlendShapeData
{
    dynamic_array<BlendShapeVertex> vertices = dynamic_array<BlendShapeVertex>(kMemVertexData);
    dynamic_array<MeshBlendShape> shapes = dynamic_array<MeshBlendShape>(kMemVertexData);
    dynamic_array<MeshBlendShapeChannel> channels = dynamic_array<MeshBlendShapeChannel>(kMemVertexData);
    dynamic_array<float> fullWeights = dynamic_array<float>(kMemVertexData);

    void Clear();
    bool IsEmpty() const { return channels.empty() && vertices.empty() && shapes.empty(); }
    static const char* GetTypeString() { return "BlendShapeData"; }
    template <class TF> void Transfer(TF& transfer);
};

class SharedMeshData : public ThreadSharedObject
{
  public:
    explicit SharedMeshData(MemLabel label);
    // A copy with count 1: every array sized to the source's.
    SharedMeshData(const SharedMeshData& source);
    ~SharedMeshData() override = default;
    SharedMeshData& operator=(const SharedMeshData&) = delete;

    MemLabel GetMemLabel() const { return m_Label; }
    uint32_t GetVertexCount() const { return vertexData.GetVertexCount(); }
    const uint16_t* GetIndices() const { return reinterpret_cast<const uint16_t*>(indexBuffer.data()); }
    uint16_t* GetIndices() { return reinterpret_cast<uint16_t*>(indexBuffer.data()); }
    size_t GetIndexCount() const { return indexBuffer.size() / 2; }
    // The skin's reduced forms are dropped.
    void ClearSkinCaches();

    VertexData vertexData;
    dynamic_array<uint8_t, 16> indexBuffer = dynamic_array<uint8_t, 16>(kMemVertexData); // 16-bit indices: kept aligned
    dynamic_array<SubMesh> subMeshes;
    dynamic_array<Matrix4x4f, 16> bindPoses = dynamic_array<Matrix4x4f, 16>(kMemVertexData);
    dynamic_array<BoneInfluence, 16> skin = dynamic_array<BoneInfluence, 16>(kMemVertexData);
    dynamic_array<BoneInfluence2, 16> skin2 = dynamic_array<BoneInfluence2, 16>(kMemVertexData);
    dynamic_array<int32_t> skin1 = dynamic_array<int32_t>(kMemVertexData);

  private:
    MemLabel m_Label;
};

// Sub-mesh and blend-shape cross checks of loaded data: ranges inside the index array (even first
// byte), every index below the vertex count, a skin of 0 or vertex-count records, blend-shape
// vertices, shapes and channel frames inside their arrays. Null when sound, else why not.
const char* FindInvalidMeshData(const SharedMeshData& data, const BlendShapeData& shapes);
