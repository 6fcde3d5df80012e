// 10,000 quads built through the vertex helper and written into a mesh with one FillMesh, against a
// plain C++ loop writing the same positions, colours, uvs, normals, tangents and indices into
// preallocated lists and copying them into the mesh through the same channel calls. The helper's
// lists are warm: the counter "managed_bytes" is what one build allocates on the managed heap (0).
// Figures (release preset, one pinned CPU of a loaded machine, runs of 0.5 s): 1.74-1.88 ms against
// 1.24-1.32 ms, ratio 1.4 (2.3-2.6 ms, ratio 1.7-2.1, while each quad added its values one by one
// and Clear zeroed the eight vertex lists). Within the aim of 2.
#include "Benchmarks/Managed/UI/UIBenchWorld.h"
#include "Managed/TarvoEngine/Mesh.h"
#include "Managed/TarvoEngine/TextGenerator.h"
#include "Managed/UI/Rendering/VertexHelper.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"

#include <benchmark/benchmark.h>
#include <gc/gc.h>

namespace
{
using TarvoEngine::Color32;
using TarvoEngine::UIVertex;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;
using TarvoEngine::UI::VertexHelper;

constexpr int32_t kQuads = 10000;

// The mesh, the helper and the plain lists, in static storage the collector scans.
qv::Ref<TarvoEngine::Mesh> g_Mesh;
qv::Ref<VertexHelper> g_Helper;
qv::Ref<qv::Array<UIVertex>> g_Quad;
template <class T> using ListOf = qv::Ref<System::Collections::Generic::List<T>>;
ListOf<Vector3> g_Positions, g_Normals;
ListOf<Color32> g_Colors;
ListOf<Vector2> g_Uv0s, g_Uv1s, g_Uv2s, g_Uv3s;
ListOf<Vector4> g_Tangents;
ListOf<int32_t> g_Indices;

template <class T> ListOf<T> Preallocated(int32_t count)
{
    ListOf<T> list = qv::New<System::Collections::Generic::List<T>>(count);
    list->_items = qv::Array<T>::New(count);
    list->_size = count;
    return list;
}

void EnsureMeshWorld()
{
    static const bool built = []
    {
        UIBench::EnsureWorld();
        static GfxDeviceNull device;
        SetGfxDevice(&device);
        g_Mesh = TarvoEngine::Mesh::Create();
        g_Helper = qv::New<VertexHelper>();
        g_Quad = qv::Array<UIVertex>::New(4);
        const int32_t vertices = 4 * kQuads;
        g_Positions = Preallocated<Vector3>(vertices);
        g_Normals = Preallocated<Vector3>(vertices);
        g_Colors = Preallocated<Color32>(vertices);
        g_Uv0s = Preallocated<Vector2>(vertices);
        g_Uv1s = Preallocated<Vector2>(vertices);
        g_Uv2s = Preallocated<Vector2>(vertices);
        g_Uv3s = Preallocated<Vector2>(vertices);
        g_Tangents = Preallocated<Vector4>(vertices);
        g_Indices = Preallocated<int32_t>(6 * kQuads);
        return true;
    }();
    (void)built;
}

// The quad of index q (the same on both sides).
void QuadCorners(int32_t q, Vector3 corners[4])
{
    const float x = float(q % 100), y = float(q / 100);
    corners[0] = {x, y, 0};
    corners[1] = {x, y + 1, 0};
    corners[2] = {x + 1, y + 1, 0};
    corners[3] = {x + 1, y, 0};
}
constexpr Color32 kColor{255, 128, 0, 255};
constexpr Vector2 kUvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};

void BuildThroughHelper()
{
    VertexHelper& vh = *g_Helper;
    vh.Clear();
    UIVertex* quad = g_Quad->Data();
    Vector3 corners[4];
    for (int32_t q = 0; q < kQuads; ++q)
    {
        QuadCorners(q, corners);
        for (int32_t i = 0; i < 4; ++i)
        {
            quad[i].position = corners[i];
            quad[i].color = kColor;
            quad[i].uv0 = kUvs[i];
            quad[i].normal = VertexHelper::s_DefaultNormal;
            quad[i].tangent = VertexHelper::s_DefaultTangent;
        }
        vh.AddQuad(g_Quad);
    }
    vh.FillMesh(g_Mesh);
}

void BM_VertexHelperQuads(benchmark::State& state)
{
    EnsureMeshWorld();
    BuildThroughHelper(); // warm the lists
    const size_t before = GC_get_total_bytes();
    int64_t builds = 0;
    for (auto _ : state)
    {
        BuildThroughHelper();
        ++builds;
    }
    state.counters["managed_bytes"] = double(GC_get_total_bytes() - before) / double(builds > 0 ? builds : 1);
}
BENCHMARK(BM_VertexHelperQuads)->Unit(benchmark::kMicrosecond);

void BM_PlainQuadArrays(benchmark::State& state)
{
    EnsureMeshWorld();
    for (auto _ : state)
    {
        Vector3* positions = g_Positions->_items->Data();
        Vector3* normals = g_Normals->_items->Data();
        Color32* colors = g_Colors->_items->Data();
        Vector2* uv0 = g_Uv0s->_items->Data();
        Vector2* uv1 = g_Uv1s->_items->Data();
        Vector2* uv2 = g_Uv2s->_items->Data();
        Vector2* uv3 = g_Uv3s->_items->Data();
        Vector4* tangents = g_Tangents->_items->Data();
        int32_t* indices = g_Indices->_items->Data();
        Vector3 corners[4];
        for (int32_t q = 0; q < kQuads; ++q)
        {
            QuadCorners(q, corners);
            const int32_t v = 4 * q;
            for (int32_t i = 0; i < 4; ++i)
            {
                positions[v + i] = corners[i];
                colors[v + i] = kColor;
                uv0[v + i] = kUvs[i];
                uv1[v + i] = uv2[v + i] = uv3[v + i] = Vector2{0, 0};
                normals[v + i] = VertexHelper::s_DefaultNormal;
                tangents[v + i] = VertexHelper::s_DefaultTangent;
            }
            int32_t* t = indices + 6 * q;
            t[0] = v, t[1] = v + 1, t[2] = v + 2, t[3] = v + 2, t[4] = v + 3, t[5] = v;
        }
        g_Mesh->Clear();
        g_Mesh->SetVertices(g_Positions);
        g_Mesh->SetColors(g_Colors);
        g_Mesh->SetUVs(0, g_Uv0s);
        g_Mesh->SetUVs(1, g_Uv1s);
        g_Mesh->SetUVs(2, g_Uv2s);
        g_Mesh->SetUVs(3, g_Uv3s);
        g_Mesh->SetNormals(g_Normals);
        g_Mesh->SetTangents(g_Tangents);
        g_Mesh->SetTriangles(g_Indices, 0);
        g_Mesh->RecalculateBounds();
        benchmark::DoNotOptimize(positions);
    }
}
BENCHMARK(BM_PlainQuadArrays)->Unit(benchmark::kMicrosecond);
} // namespace
