#pragma once
// The builder UI graphics write their meshes into: nine parallel pooled lists (positions, colours,
// four uv sets, normals, tangents, triangle indices) filled quad by quad, rewritten by mesh
// modifiers and written into an engine mesh in one call. Release gives the lists back.
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Mesh.h"
#include "Managed/TarvoEngine/TextGenerator.h"
#include "Managed/UI/Core/RecyclePool.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"

#include <cstdint>

namespace TarvoEngine::UI
{
template <class T> using PooledListOf = qv::Ref<System::Collections::Generic::List<T>>;
using UIVertexList = System::Collections::Generic::List<TarvoEngine::UIVertex>;

#define TARVO_UI_VERTEX_HELPER_FIELDS(F)                                                                               \
    F(private_nonserialized, PooledListOf<TarvoEngine::Vector3>, m_Positions, )                                        \
    F(private_nonserialized, PooledListOf<TarvoEngine::Color32>, m_Colors, )                                           \
    F(private_nonserialized, PooledListOf<TarvoEngine::Vector2>, m_Uv0s, )                                             \
    F(private_nonserialized, PooledListOf<TarvoEngine::Vector2>, m_Uv1s, )                                             \
    F(private_nonserialized, PooledListOf<TarvoEngine::Vector2>, m_Uv2s, )                                             \
    F(private_nonserialized, PooledListOf<TarvoEngine::Vector2>, m_Uv3s, )                                             \
    F(private_nonserialized, PooledListOf<TarvoEngine::Vector3>, m_Normals, )                                          \
    F(private_nonserialized, PooledListOf<TarvoEngine::Vector4>, m_Tangents, )                                         \
    F(private_nonserialized, PooledListOf<int32_t>, m_Indices, )
class VertexHelper final : public System::Object
{
    QV_CLASS(VertexHelper, System::Object)
    QV_FIELDS(VertexHelper, TARVO_UI_VERTEX_HELPER_FIELDS)
  public:
    static const TarvoEngine::Vector3 s_DefaultNormal;  // (0, 0, -1)
    static const TarvoEngine::Vector4 s_DefaultTangent; // (1, 0, 0, -1)
    static constexpr int32_t kMaxVertices = 64999;

    // Takes the nine lists from their recyclers.
    void Constructor();
    // The mesh's data appended; a channel the mesh lacks is filled with the defaults (white,
    // s_DefaultNormal, s_DefaultTangent, (0, 0)) up to the vertex count, so every list has one entry
    // per vertex. A null mesh raises null reference.
    explicit VertexHelper(qv::Ref<TarvoEngine::Mesh> mesh);

    void Clear();
    int32_t GetVertexCount() { return m_Positions->Count(); }
    void ReadVertex(TarvoEngine::UIVertex& vertex, int32_t i);
    void WriteVertex(const TarvoEngine::UIVertex& vertex, int32_t i);
    void AddVertex(TarvoEngine::Vector3 position, TarvoEngine::Color32 color, TarvoEngine::Vector2 uv0,
                   TarvoEngine::Vector2 uv1, TarvoEngine::Vector3 normal, TarvoEngine::Vector4 tangent)
    {
        m_Positions->Add(position);
        m_Colors->Add(color);
        m_Uv0s->Add(uv0);
        m_Uv1s->Add(uv1);
        m_Uv2s->Add(TarvoEngine::Vector2{0, 0});
        m_Uv3s->Add(TarvoEngine::Vector2{0, 0});
        m_Normals->Add(normal);
        m_Tangents->Add(tangent);
    }
    void AddVertex(TarvoEngine::Vector3 position, TarvoEngine::Color32 color, TarvoEngine::Vector2 uv0)
    {
        AddVertex(position, color, uv0, TarvoEngine::Vector2{0, 0}, s_DefaultNormal, s_DefaultTangent);
    }
    // uv2 and uv3 of the record are not kept.
    void AddVertex(const TarvoEngine::UIVertex& v)
    {
        AddVertex(v.position, v.color, v.uv0, v.uv1, v.normal, v.tangent);
    }
    // No check against the vertex count (the mesh refuses bad indices when it is filled).
    void AddTriangle(int32_t idx0, int32_t idx1, int32_t idx2)
    {
        m_Indices->Add(idx0);
        m_Indices->Add(idx1);
        m_Indices->Add(idx2);
    }
    // Four vertices of the array and the triangles (start, +1, +2) and (+2, +3, start); a shorter
    // array raises an index error at the first missing entry.
    void AddQuad(qv::Ref<qv::Array<TarvoEngine::UIVertex>> verts);
    // Replaces positions, colours, uv0, uv1, normals and tangents with the stream's and the
    // indices with 0 .. n - 1; uv2 and uv3 are not touched. A null list does nothing.
    void AddTriangleStream(qv::Ref<UIVertexList> stream);
    // The stream becomes one vertex per index, in index order. A null list does nothing.
    void GetTriangleStream(qv::Ref<UIVertexList> stream);
    // Clears the mesh, refuses more than kMaxVertices (the mesh stays cleared), writes every
    // channel and the triangles of sub-mesh 0 and recalculates the bounds.
    void FillMesh(qv::Ref<TarvoEngine::Mesh> mesh);
    // Gives the lists back; every later use raises null reference.
    void Release();
    void Dispose() { Release(); }
};
#undef TARVO_UI_VERTEX_HELPER_FIELDS
} // namespace TarvoEngine::UI
