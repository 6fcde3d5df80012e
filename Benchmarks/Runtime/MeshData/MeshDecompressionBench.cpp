// Reading a 60,000-vertex mesh (position, normal, tangent, colour, texture coordinates) stored at
// compression level 2, decoding included, against reading the same mesh stored uncompressed.
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/MeshData/MeshGeometry.h"
#include "Runtime/Serialization/TransferStream.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace
{
// Builds a mesh in memory, serialises it once at the requested compression level, then times only
// the reading of those bytes. StoredBenchMesh fills a BenchGeometry and writes it through a
// BinaryStreamWriter; ReadBenchMesh parses the result into a new BenchGeometry on each iteration.
// Both directions go through the same Transfer template, so the reader walks the fields the writer
// stored. The two registered functions differ only in the level they pass.
constexpr uint32_t kBenchVertices = 60000;

class BenchGeometry : public MeshGeometry
{
  public:
    BenchGeometry() : MeshGeometry(kMemVertexData) {}
    static const char* GetTypeString() { return "Mesh"; }
    template <class TF> void Transfer(TF& transfer) { TransferGeometry(transfer); }
};

LabelVector<uint8_t> StoredBenchMesh(int level)
{
    BenchGeometry mesh;
    std::vector<Vector3f> positions(kBenchVertices), normals(kBenchVertices);
    std::vector<Vector4f> tangents(kBenchVertices);
    std::vector<ColorRGBA32> colors(kBenchVertices);
    std::vector<float> uv(kBenchVertices * 2);
    for (uint32_t v = 0; v < kBenchVertices; ++v)
    {
        const float a = static_cast<float>(v) * 0.001f;
        positions[v] = Vector3f(std::cos(a) * 5.0f, std::sin(a * 3.0f), a * 0.01f);
        // The tangent below is perpendicular to this normal: the products -sin * cos and cos * sin
        // cancel.
        normals[v] = Normalize(Vector3f(std::cos(a), 0.5f, std::sin(a)));
        tangents[v] = Vector4f(-std::sin(a), 0.0f, std::cos(a), 1.0f);
        colors[v] = ColorRGBA32(static_cast<uint8_t>(v), 128, 255, 255);
        uv[v * 2] = static_cast<float>(v % 256) / 255.0f;
        uv[v * 2 + 1] = static_cast<float>(v / 256) / 255.0f;
    }
    mesh.SetVertices(positions.data(), kBenchVertices);
    mesh.SetNormals(normals.data(), kBenchVertices);
    mesh.SetTangents(tangents.data(), kBenchVertices);
    mesh.SetColors32(colors.data(), kBenchVertices);
    mesh.SetUVs(0, uv.data(), 2, kBenchVertices);
    std::vector<uint16_t> indices;
    // Vertices are not shared: 20,000 triangles, the last being 59997, 59998, 59999. Indices stay
    // below 65,536, so the 16-bit casts lose nothing; a kBenchVertices above that would wrap them.
    for (uint32_t v = 0; v + 2 < kBenchVertices; v += 3)
        indices.insert(indices.end(),
                       {static_cast<uint16_t>(v), static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + 2)});
    mesh.SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, kMeshTopologyTriangles,
                    kMeshIndices16Bit);
    // Set before writing, because TransferRoot below stores the mesh as it stands at that moment.
    mesh.SetMeshCompression(level);
    LabelVector<uint8_t> bytes;
    BinaryStreamWriter writer(0, bytes);
    writer.TransferRoot(mesh, "Mesh");
    return bytes;
}

void ReadBenchMesh(benchmark::State& state, int level)
{
    const LabelVector<uint8_t> bytes = StoredBenchMesh(level);
    for (auto _ : state)
    {
        // A new mesh per iteration keeps earlier decoded data from being reused; its construction
        // and destruction are therefore timed too.
        BenchGeometry mesh;
        BinaryStreamReader reader(0);
        MemoryRangeCacher source(bytes.data(), bytes.size(), "bench");
        reader.GetCursor().Begin(source, 0, bytes.size());
        reader.TransferRoot(mesh, "Mesh");
        reader.GetCursor().End();
        benchmark::DoNotOptimize(mesh.GetVertexData().GetDataPtr());
    }
}

void BM_DecompressMeshLevel2(benchmark::State& state)
{
    ReadBenchMesh(state, 2);
}
void BM_ReadUncompressedMesh(benchmark::State& state)
{
    ReadBenchMesh(state, 0);
}
} // namespace

BENCHMARK(BM_DecompressMeshLevel2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadUncompressedMesh)->Unit(benchmark::kMicrosecond);
