/*
 * Builds and edits UI mesh data in nine lists borrowed from ListRecycler, eight holding one entry
 * per vertex and one holding triangle indices. A builder starts empty or from an existing mesh,
 * grows through AddQuad or by splitting a triangle stream, can be read and rewritten vertex by
 * vertex, and ends in FillMesh, which writes the lists into an engine mesh. The vertex count is
 * taken from the positions list alone, so the per-vertex lists have to grow together. Release ends
 * the builder's use by handing the lists back.
 */
#include "Managed/UI/Rendering/VertexHelper.h"

#include "Managed/TarvoEngine/UI.h"
#include "Managed/UI/Core/UILiterals.h"
#include "Platform/Qorvex/Exception.h"

#include <algorithm>

QV_DEFINE_TYPE(TarvoEngine::UI::VertexHelper, "TarvoEngine.UI", "VertexHelper") {}

namespace TarvoEngine::UI
{
const TarvoEngine::Vector3 VertexHelper::s_DefaultNormal{0, 0, -1};
const TarvoEngine::Vector4 VertexHelper::s_DefaultTangent{1, 0, 0, -1};

namespace
{
// A null array adds nothing; the constructor's padding then fills that channel with defaults.
template <class T> void AppendArray(PooledListOf<T> list, qv::Ref<qv::Array<T>> values)
{
    if (values.IsNull())
        return;
    for (int32_t i = 0; i < values->Length(); ++i)
        list->Add(values->Data()[i]);
}

// Room for n more items at the list's end (its capacity at least doubling), counted in its size; the
// caller writes them. The item array is not moved by the collector, so the address stays good.
template <class T> T* Extend(System::Collections::Generic::List<T>& list, int32_t n)
{
    // Size 14, capacity 16 and n 4 need 18 places, so the capacity becomes max(18, 32) = 32; a
    // list with no capacity goes straight to 16 at its first quad.
    const int32_t size = list._size;
    const int32_t capacity = list.get_Capacity();
    if (capacity < size + n)
        list.set_Capacity(std::max(size + n, std::max(2 * capacity, 16)));
    list._size = size + n;
    // Size and version are changed by hand because the list's own Add is bypassed; the version
    // lets a running enumeration notice the change.
    ++list._version;
    // The address serves only until this list grows again, since a new capacity can bring a new
    // item array.
    return list._items->Data() + size;
}

// Empties a list of plain values, keeping its capacity: nothing in the items holds a reference, so
// the old values need not be zeroed (a list of 40,000 vertices would zero eight arrays every mesh).
template <class T> void EmptyValues(System::Collections::Generic::List<T>& list)
{
    // References left beyond the size would keep their objects alive, so a list of reference types
    // is refused at compile time.
    static_assert(!qv::kIsRefType<T>);
    list._size = 0;
    ++list._version;
}

// Only ever adds: a list already at or above count is left as it is.
template <class T> void PadTo(PooledListOf<T> list, int32_t count, T value)
{
    while (list->Count() < count)
        list->Add(value);
}
} // namespace

void VertexHelper::Constructor()
{
    m_Positions = ListRecycler<TarvoEngine::Vector3>::Get();
    m_Colors = ListRecycler<TarvoEngine::Color32>::Get();
    m_Uv0s = ListRecycler<TarvoEngine::Vector2>::Get();
    m_Uv1s = ListRecycler<TarvoEngine::Vector2>::Get();
    m_Uv2s = ListRecycler<TarvoEngine::Vector2>::Get();
    m_Uv3s = ListRecycler<TarvoEngine::Vector2>::Get();
    m_Normals = ListRecycler<TarvoEngine::Vector3>::Get();
    m_Tangents = ListRecycler<TarvoEngine::Vector4>::Get();
    m_Indices = ListRecycler<int32_t>::Get();
}

// The delegated constructor runs first because the appends need the lists to exist. Only the
// indices of sub-mesh 0 are taken, the same one FillMesh writes.
VertexHelper::VertexHelper(qv::Ref<TarvoEngine::Mesh> mesh) : VertexHelper()
{
    if (mesh.IsNull())
        qv::ThrowNullReference();
    AppendArray(m_Positions, mesh->get_vertices());
    AppendArray(m_Colors, mesh->get_colors32());
    AppendArray(m_Uv0s, mesh->get_uv());
    AppendArray(m_Uv1s, mesh->get_uv2());
    AppendArray(m_Uv2s, mesh->get_uv3());
    AppendArray(m_Uv3s, mesh->get_uv4());
    AppendArray(m_Normals, mesh->get_normals());
    AppendArray(m_Tangents, mesh->get_tangents());
    AppendArray(m_Indices, mesh->GetIndices(0));
    // Every list one entry per vertex: a later read or stream conversion never runs past one.
    const int32_t n = m_Positions->Count();
    PadTo(m_Colors, n, TarvoEngine::Color32{255, 255, 255, 255});
    for (PooledListOf<TarvoEngine::Vector2> uvs : {m_Uv0s, m_Uv1s, m_Uv2s, m_Uv3s})
        PadTo(uvs, n, TarvoEngine::Vector2{0, 0});
    PadTo(m_Normals, n, s_DefaultNormal);
    PadTo(m_Tangents, n, s_DefaultTangent);
}

// The indices have to go together with the vertices: AddQuad numbers from the vertex count, so old
// triangles would otherwise point at new, unrelated vertices.
void VertexHelper::Clear()
{
    EmptyValues(*m_Positions);
    EmptyValues(*m_Colors);
    EmptyValues(*m_Uv0s);
    EmptyValues(*m_Uv1s);
    EmptyValues(*m_Uv2s);
    EmptyValues(*m_Uv3s);
    EmptyValues(*m_Normals);
    EmptyValues(*m_Tangents);
    EmptyValues(*m_Indices);
}

// One index is used for eight lists, so this relies on them having equal lengths.
void VertexHelper::ReadVertex(TarvoEngine::UIVertex& vertex, int32_t i)
{
    vertex.position = (*m_Positions)[i];
    vertex.color = (*m_Colors)[i];
    vertex.uv0 = (*m_Uv0s)[i];
    vertex.uv1 = (*m_Uv1s)[i];
    vertex.uv2 = (*m_Uv2s)[i];
    vertex.uv3 = (*m_Uv3s)[i];
    vertex.normal = (*m_Normals)[i];
    vertex.tangent = (*m_Tangents)[i];
}

// Unlike AddVertex and AddQuad, this keeps uv2 and uv3 of the record, so reading a vertex,
// changing it and writing it back loses no channel.
void VertexHelper::WriteVertex(const TarvoEngine::UIVertex& vertex, int32_t i)
{
    (*m_Positions)[i] = vertex.position;
    (*m_Colors)[i] = vertex.color;
    (*m_Uv0s)[i] = vertex.uv0;
    (*m_Uv1s)[i] = vertex.uv1;
    (*m_Uv2s)[i] = vertex.uv2;
    (*m_Uv3s)[i] = vertex.uv3;
    (*m_Normals)[i] = vertex.normal;
    (*m_Tangents)[i] = vertex.tangent;
}

void VertexHelper::AddQuad(qv::Ref<qv::Array<TarvoEngine::UIVertex>> verts)
{
    // Taken before the lists grow, because it is the index the quad's first vertex will get.
    const int32_t start = GetVertexCount();
    if (verts->Length() < 4)
    {
        // The vertices before the first missing one are added, then the index error.
        for (int32_t i = 0; i < 4; ++i)
            AddVertex((*verts)[i]);
    }
    // Each list grows once for the quad and is written in place: a quad is the hot path of every
    // graphic's mesh.
    TarvoEngine::Vector3* positions = Extend(*m_Positions, 4);
    TarvoEngine::Color32* colors = Extend(*m_Colors, 4);
    TarvoEngine::Vector2* uv0 = Extend(*m_Uv0s, 4);
    TarvoEngine::Vector2* uv1 = Extend(*m_Uv1s, 4);
    TarvoEngine::Vector2* uv2 = Extend(*m_Uv2s, 4);
    TarvoEngine::Vector2* uv3 = Extend(*m_Uv3s, 4);
    TarvoEngine::Vector3* normals = Extend(*m_Normals, 4);
    TarvoEngine::Vector4* tangents = Extend(*m_Tangents, 4);
    for (int32_t i = 0; i < 4; ++i)
    {
        const TarvoEngine::UIVertex& v = (*verts)[i];
        positions[i] = v.position;
        colors[i] = v.color;
        uv0[i] = v.uv0;
        uv1[i] = v.uv1;
        uv2[i] = TarvoEngine::Vector2{0, 0};
        uv3[i] = TarvoEngine::Vector2{0, 0};
        normals[i] = v.normal;
        tangents[i] = v.tangent;
    }
    // With 8 vertices present before the call, the six indices are 8, 9, 10 and 10, 11, 8: two
    // triangles sharing the edge between the first and third corner.
    int32_t* indices = Extend(*m_Indices, 6);
    indices[0] = start;
    indices[1] = start + 1;
    indices[2] = start + 2;
    indices[3] = start + 2;
    indices[4] = start + 3;
    indices[5] = start;
}

void VertexHelper::AddTriangleStream(qv::Ref<UIVertexList> stream)
{
    if (stream.IsNull())
        return;
    TarvoEngine::CanvasRenderer::SplitUIVertexStreams(stream, m_Positions, m_Colors, m_Uv0s, m_Uv1s, m_Normals,
                                                      m_Tangents, m_Indices);
}

void VertexHelper::GetTriangleStream(qv::Ref<UIVertexList> stream)
{
    if (stream.IsNull())
        return;
    TarvoEngine::CanvasRenderer::CreateUIVertexStream(stream, m_Positions, m_Colors, m_Uv0s, m_Uv1s, m_Normals,
                                                      m_Tangents, m_Indices);
}

void VertexHelper::FillMesh(qv::Ref<TarvoEngine::Mesh> mesh)
{
    if (mesh.IsNull())
        qv::ThrowNullReference();
    mesh->Clear();
    // 64,999 vertices pass and 65,000 are refused, before any channel is written.
    if (m_Positions->Count() > kMaxVertices)
        qv::ThrowArgument(Literals::kMeshVertexLimit);
    mesh->SetVertices(m_Positions);
    mesh->SetColors(m_Colors);
    mesh->SetUVs(0, m_Uv0s);
    mesh->SetUVs(1, m_Uv1s);
    mesh->SetUVs(2, m_Uv2s);
    mesh->SetUVs(3, m_Uv3s);
    mesh->SetNormals(m_Normals);
    mesh->SetTangents(m_Tangents);
    // Triangles come after the vertices because the mesh checks the indices against the vertices
    // it holds.
    mesh->SetTriangles(m_Indices, 0);
    mesh->RecalculateBounds();
}

void VertexHelper::Release()
{
    ListRecycler<TarvoEngine::Vector3>::Release(m_Positions);
    ListRecycler<TarvoEngine::Color32>::Release(m_Colors);
    ListRecycler<TarvoEngine::Vector2>::Release(m_Uv0s);
    ListRecycler<TarvoEngine::Vector2>::Release(m_Uv1s);
    ListRecycler<TarvoEngine::Vector2>::Release(m_Uv2s);
    ListRecycler<TarvoEngine::Vector2>::Release(m_Uv3s);
    ListRecycler<TarvoEngine::Vector3>::Release(m_Normals);
    ListRecycler<TarvoEngine::Vector4>::Release(m_Tangents);
    ListRecycler<int32_t>::Release(m_Indices);
    // The fields are cleared because a returned list can be handed to another builder; a kept
    // reference would let this one write into that builder's data.
    m_Positions = nullptr;
    m_Colors = nullptr;
    m_Uv0s = nullptr;
    m_Uv1s = nullptr;
    m_Uv2s = nullptr;
    m_Uv3s = nullptr;
    m_Normals = nullptr;
    m_Tangents = nullptr;
    m_Indices = nullptr;
}
} // namespace TarvoEngine::UI
