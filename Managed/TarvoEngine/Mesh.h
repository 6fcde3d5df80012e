#pragma once
// The managed meshes and mesh filters. Mesh keeps its data in the engine: one internal call moves a
// whole vertex channel each way. The managed side maps each channel to its number, format and
// default dimension, refuses meshes scripts cannot read before any data crosses (the engine logs
// why), checks sub-mesh indices, passes arrays and the backing arrays of lists with their counts
// (never copies), and answers empty arrays instead of failing. MeshFilter names a game object's mesh.
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Object.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"

namespace TarvoEngine
{
class Mesh;
class MeshFilter;
} // namespace TarvoEngine

#include "Managed/TarvoEngine/Mesh.api.h"

namespace TarvoEngine
{
class Mesh : public Object
{
    QV_CLASS(Mesh, Object)
    // Clear (the vertex layout stays without an argument), canAccess (readable), bounds, the
    // vertex and sub-mesh counts, RecalculateBounds/Normals (refused with a logged error on a mesh
    // scripts cannot read), MarkDynamic.
    QV_API_TarvoEngine_Mesh Mesh() = default;

    template <class T> using ArrayOf = qv::Ref<qv::Array<T>>;
    template <class T> using ListOf = qv::Ref<System::Collections::Generic::List<T>>;

    ArrayOf<Vector3> get_vertices() { return GetAllocArrayFromChannel<Vector3>(MeshInternalShaderChannel::Vertex); }
    void set_vertices(ArrayOf<Vector3> value) { SetArrayForChannel(MeshInternalShaderChannel::Vertex, value); }
    ArrayOf<Vector3> get_normals() { return GetAllocArrayFromChannel<Vector3>(MeshInternalShaderChannel::Normal); }
    void set_normals(ArrayOf<Vector3> value) { SetArrayForChannel(MeshInternalShaderChannel::Normal, value); }
    ArrayOf<Vector4> get_tangents() { return GetAllocArrayFromChannel<Vector4>(MeshInternalShaderChannel::Tangent); }
    void set_tangents(ArrayOf<Vector4> value) { SetArrayForChannel(MeshInternalShaderChannel::Tangent, value); }
    ArrayOf<Vector2> get_uv() { return GetAllocArrayFromChannel<Vector2>(MeshInternalShaderChannel::TexCoord0); }
    void set_uv(ArrayOf<Vector2> value) { SetArrayForChannel(MeshInternalShaderChannel::TexCoord0, value); }
    ArrayOf<Vector2> get_uv2() { return GetAllocArrayFromChannel<Vector2>(MeshInternalShaderChannel::TexCoord1); }
    void set_uv2(ArrayOf<Vector2> value) { SetArrayForChannel(MeshInternalShaderChannel::TexCoord1, value); }
    // set_vertices, set_uv and set_uv2 of the first `count` elements of each array, in that order, the
    // vertex block laid out once when all three fit it, then set_triangles of the first `triangleCount`
    // indices (the engine's own call for code that keeps its arrays between meshes; scripts see the
    // setters).
    void SetVerticesUVsAndTriangles(ArrayOf<Vector3> vertices, ArrayOf<Vector2> uv, ArrayOf<Vector2> uv2, int32_t count,
                                    ArrayOf<int32_t> triangles, int32_t triangleCount);
    // The quads of a texel grid, 1 to kMaxTexelQuadGridQuads of them (the engine's own call for grids of
    // sprites, no arrays between): quad q is texel t = firstTexel + q of a grid `width` texels wide, at
    // x = (t mod width) / width, y = floor(t / width) / height, its four vertices at (2x - 1, 2y - 1, 1), first
    // texture coordinates (0, 0), (1, 0), (0, 1), (1, 1), second (x, y), triangles (4q, 4q+1, 4q+2) and
    // (4q+1, 4q+2, 4q+3). The mesh ends as SetVerticesUVsAndTriangles of those arrays would leave it. A count
    // outside the range, a width of 0, or -1 with a texel at the lowest int raise ArgumentException.
    static constexpr int32_t kMaxTexelQuadGridQuads = 65535 / 4;
    void SetTexelQuadGrid(int32_t quadCount, int32_t firstTexel, int32_t width, int32_t height);
    ArrayOf<Vector2> get_uv3() { return GetAllocArrayFromChannel<Vector2>(MeshInternalShaderChannel::TexCoord2); }
    ArrayOf<Vector2> get_uv4() { return GetAllocArrayFromChannel<Vector2>(MeshInternalShaderChannel::TexCoord3); }
    void set_colors(ArrayOf<Color> value) { SetArrayForChannel(MeshInternalShaderChannel::Color, value); }
    ArrayOf<Color32> get_colors32()
    {
        return GetAllocArrayFromChannel<Color32>(MeshInternalShaderChannel::Color, MeshInternalVertexChannelType::Color,
                                                 1);
    }
    void set_colors32(ArrayOf<Color32> value)
    {
        SetArrayForChannel(MeshInternalShaderChannel::Color, MeshInternalVertexChannelType::Color, 1, value);
    }

    void SetVertices(ListOf<Vector3> inVertices) { SetListForChannel(MeshInternalShaderChannel::Vertex, inVertices); }
    void SetNormals(ListOf<Vector3> inNormals) { SetListForChannel(MeshInternalShaderChannel::Normal, inNormals); }
    void SetTangents(ListOf<Vector4> inTangents) { SetListForChannel(MeshInternalShaderChannel::Tangent, inTangents); }
    void SetColors(ListOf<Color32> inColors)
    {
        SetListForChannel(MeshInternalShaderChannel::Color, MeshInternalVertexChannelType::Color, 1, inColors);
    }
    // uv index 0..3; another index logs an error and sets nothing.
    void SetUVs(int32_t channel, ListOf<Vector2> uvs) { SetUvsImpl(channel, 2, uvs); }

    // Every sub-mesh's triangles in order; an empty array when the mesh cannot be read.
    ArrayOf<int32_t> get_triangles();
    void set_triangles(ArrayOf<int32_t> value);
    ArrayOf<int32_t> GetIndices(int32_t submesh);
    // The sub-mesh must exist already: a list cannot add one.
    void SetTriangles(ListOf<int32_t> triangles, int32_t submesh) { SetTriangles(triangles, submesh, true); }
    void SetTriangles(ListOf<int32_t> triangles, int32_t submesh, bool calculateBounds);

    static constexpr const char* kBadChannelMessage = "Invalid vertex channel: the mesh has channels 0 to 7.";
    static constexpr const char* kBadUVChannelMessage = "The uv index has to be from 0 to 3.";

  private:
    static int32_t DefaultDimensionForChannel(MeshInternalShaderChannel channel);
    static MeshInternalShaderChannel GetUVChannel(int32_t uvIndex);
    static int32_t SafeLength(qv::Ref<System::Array> values) { return values.IsNull() ? 0 : values->Length(); }
    template <class T> static int32_t SafeLength(ListOf<T> values) { return values.IsNull() ? 0 : values->Count(); }

    void SetSizedArrayForChannel(MeshInternalShaderChannel channel, MeshInternalVertexChannelType format, int32_t dim,
                                 qv::Ref<System::Array> values, int32_t valuesCount);
    template <class T> void SetArrayForChannel(MeshInternalShaderChannel channel, ArrayOf<T> values)
    {
        SetSizedArrayForChannel(channel, MeshInternalVertexChannelType::Float, DefaultDimensionForChannel(channel),
                                values, SafeLength(values));
    }
    template <class T>
    void SetArrayForChannel(MeshInternalShaderChannel channel, MeshInternalVertexChannelType format, int32_t dim,
                            ArrayOf<T> values)
    {
        SetSizedArrayForChannel(channel, format, dim, values, SafeLength(values));
    }
    template <class T> void SetListForChannel(MeshInternalShaderChannel channel, ListOf<T> values)
    {
        SetListForChannel(channel, MeshInternalVertexChannelType::Float, DefaultDimensionForChannel(channel), values);
    }
    template <class T>
    void SetListForChannel(MeshInternalShaderChannel channel, MeshInternalVertexChannelType format, int32_t dim,
                           ListOf<T> values)
    {
        SetSizedArrayForChannel(channel, format, dim, ExtractArrayFromList(values), SafeLength(values));
    }
    template <class T> void SetUvsImpl(int32_t uvIndex, int32_t dim, ListOf<T> uvs);

    template <class T> ArrayOf<T> GetAllocArrayFromChannel(MeshInternalShaderChannel channel)
    {
        return GetAllocArrayFromChannel<T>(channel, MeshInternalVertexChannelType::Float,
                                           DefaultDimensionForChannel(channel));
    }
    template <class T>
    ArrayOf<T> GetAllocArrayFromChannel(MeshInternalShaderChannel channel, MeshInternalVertexChannelType format,
                                        int32_t dim)
    {
        if (get_canAccess())
        {
            if (HasChannel(channel))
                return TypedArray<T>(GetAllocArrayFromChannelImpl(channel, format, dim));
        }
        else
            PrintErrorCantAccessMesh(channel);
        return qv::Array<T>::New(0);
    }

    // The engine's array as one of T: null stays null, another element class raises InvalidCastException.
    template <class T> static ArrayOf<T> TypedArray(qv::Ref<System::Array> array)
    {
        if (array.IsNull())
            return nullptr;
        const qv::TypeInfo* expected = qv::ArrayClassOf(qv::TypeOf<T>());
        if (array->GetClass() != expected)
            qv::ThrowInvalidCast(array->GetClass(), expected);
        return static_cast<qv::Array<T>*>(array.get());
    }
    // What set_vertices, set_uv, set_uv2 and set_triangles log in turn on a mesh scripts cannot read.
    void PrintErrorsCantAccessVerticesUVsAndTriangles();
    bool CheckCanAccessSubmesh(int32_t submesh, bool errorAboutTriangles);
    bool CheckCanAccessSubmeshTriangles(int32_t submesh) { return CheckCanAccessSubmesh(submesh, true); }
    bool CheckCanAccessSubmeshIndices(int32_t submesh) { return CheckCanAccessSubmesh(submesh, false); }
};

class MeshFilter : public Component
{
    QV_CLASS(MeshFilter, Component)
    // mesh: the filter's own mesh (a shared one is copied on first read); the setters replace the
    // mesh and tell the game object's mesh renderer.
    QV_API_TarvoEngine_MeshFilter MeshFilter() = default;
};

template <class T> void Mesh::SetUvsImpl(int32_t uvIndex, int32_t dim, ListOf<T> uvs)
{
    // Tested as an unsigned value: negative indices are refused too.
    if (static_cast<uint32_t>(uvIndex) > 3u)
    {
        Debug::LogError(System::String::FromUtf8("Mesh.SetUVs: the uv index has to be from 0 to 3."));
        return;
    }
    SetListForChannel(GetUVChannel(uvIndex), MeshInternalVertexChannelType::Float, dim, uvs);
}
} // namespace TarvoEngine
