#pragma once
// The stored compressed form of a mesh: quantised positions, texture coordinates, normals and
// tangents (x, y and a sign), float colours, skin weights in 31sts and 16-bit indices, each in a
// packed bit vector (Runtime/Core/Math/PackedBitVector.h). Exists only while a mesh is written or
// read. Stored records are hostile: IsValid checks every count and size before anything decodes.
#include "Runtime/Core/Math/PackedBitVector.h"
#include "Runtime/Serialization/PackedBitVectorTransfers.h"

#include <cstdint>

class SharedMeshData;
struct BlendShapeData;

// Bits per packed float of each level (1-3): positions, normals and tangents, texture
// coordinates, colours.
struct MeshCompressionBits
{
    int positions;
    int normals;
    int texCoords;
    int colors;
};
extern const MeshCompressionBits kMeshCompressionBits[4];

class CompressedMesh
{
  public:
    PackedFloatVector m_Vertices;
    PackedFloatVector m_UV;
    PackedFloatVector m_Normals;
    PackedIntVector m_NormalSigns;
    PackedFloatVector m_Tangents;
    PackedIntVector m_TangentSigns;
    PackedFloatVector m_FloatColors;
    PackedIntVector m_Weights;
    PackedIntVector m_BoneIndices;
    PackedIntVector m_Triangles;
    uint32_t m_UVInfo = 0;

    static const char* GetTypeString() { return "CompressedMesh"; }
    template <class TF> void Transfer(TF& t)
    {
        t.Transfer(m_Vertices, "m_Vertices");
        t.Transfer(m_UV, "m_UV");
        t.Transfer(m_Normals, "m_Normals");
        t.Transfer(m_Tangents, "m_Tangents");
        t.Transfer(m_Weights, "m_Weights");
        t.Transfer(m_NormalSigns, "m_NormalSigns");
        t.Transfer(m_TangentSigns, "m_TangentSigns");
        t.Transfer(m_FloatColors, "m_FloatColors");
        t.Transfer(m_BoneIndices, "m_BoneIndices");
        t.Transfer(m_Triangles, "m_Triangles");
        t.Transfer(m_UVInfo, "m_UVInfo");
    }

    bool IsEmpty() const { return m_Vertices.m_NumItems == 0 && m_Triangles.m_NumItems == 0; }
    // Counts agree (n = vertex items / 3: normals 2n and n signs, tangents 2n and 2n, colours 4n,
    // texture coordinates the sum of the sets' dimensions x n), bit sizes within 24 (floats) and
    // 32 (integers), data long enough for every item, and every index below n.
    bool IsValid() const;
    // IsValid without decoding the indices.
    bool HasConsistentCounts() const;
};

// Fills the record from the geometry at level 1-3.
void CompressMesh(CompressedMesh& out, const SharedMeshData& data, int level);
