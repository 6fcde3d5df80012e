#pragma once
// The mesh-class tests: meshes made through the class factory and destroyed with the fixture, a
// cube generator, and the stored form written and read back through the object's transfers.
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <gtest/gtest.h>
#include <vector>

inline Mesh* NewTestMesh(std::vector<Object*>& owned, const char* name = "Test Mesh")
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->ResetDefaults();
    mesh->SetName(name);
    owned.push_back(mesh);
    return mesh;
}

// One triangle, (0, 0, 0), (1, 0, 0), (0, 1, 0), with 16-bit indices, uploaded.
inline void MakeUploadedTriangle(Mesh& mesh)
{
    const Vector3f triangle[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.SetVertices(triangle, 3);
    const uint16_t indices[3] = {0, 1, 2};
    ASSERT_TRUE(mesh.SetIndices(indices, 3, 0, kMeshTopologyTriangles, kMeshIndices16Bit));
    mesh.UploadMeshData();
}

// A cube of side 1 around the origin: 24 vertices (4 per face, each face its own normal) and 36
// indices wound counter-clockwise seen from outside.
inline void MakeCube(Mesh& mesh)
{
    std::vector<Vector3f> positions, normals;
    std::vector<uint16_t> indices;
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = -1; sign <= 1; sign += 2)
        {
            Vector3f n(0, 0, 0);
            n[axis] = static_cast<float>(sign);
            Vector3f u(0, 0, 0), v(0, 0, 0);
            u[(axis + 1) % 3] = 0.5f;
            v[(axis + 2) % 3] = 0.5f * static_cast<float>(sign);
            const uint16_t base = static_cast<uint16_t>(positions.size());
            const Vector3f center = n * 0.5f;
            positions.push_back(center - u - v);
            positions.push_back(center + u - v);
            positions.push_back(center + u + v);
            positions.push_back(center - u + v);
            for (int i = 0; i < 4; ++i)
                normals.push_back(n);
            const uint16_t quad[6] = {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                                      base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3)};
            indices.insert(indices.end(), quad, quad + 6);
        }
    mesh.SetVertices(positions.data(), positions.size());
    mesh.SetNormals(normals.data(), normals.size());
    ASSERT_TRUE(mesh.SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, kMeshTopologyTriangles,
                                kMeshIndices16Bit));
    mesh.RecalculateBounds();
}

// The mesh written with the stream writer and read into `into` (then loaded).
inline void CopyThroughStoredForm(Mesh& from, Mesh& into)
{
    LabelVector<uint8_t> bytes;
    BinaryStreamWriter writer(0, bytes);
    from.TransferBinaryStreamWriter(writer);
    BinaryStreamReader reader(0);
    MemoryRangeCacher source(bytes.data(), bytes.size(), "test");
    reader.GetCursor().Begin(source, 0, bytes.size());
    into.TransferBinaryStreamReader(reader);
    reader.GetCursor().End();
    into.OnAfterLoad(0);
}
