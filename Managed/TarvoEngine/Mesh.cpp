/*
 * Checks script calls on a mesh before passing them to the Impl functions. The data setters and
 * getters first ask get_canAccess, directly or through a submesh check. A refused call logs an
 * error instead of throwing: setters leave the mesh alone and getters return an empty array. Bad
 * channel arguments do throw.
 */
#include "Managed/TarvoEngine/Mesh.h"

namespace TarvoEngine
{
int32_t Mesh::DefaultDimensionForChannel(MeshInternalShaderChannel channel)
{
    switch (channel)
    {
    case MeshInternalShaderChannel::Vertex:
    case MeshInternalShaderChannel::Normal:
        return 3;
    case MeshInternalShaderChannel::Color:
    case MeshInternalShaderChannel::Tangent:
        return 4;
    case MeshInternalShaderChannel::TexCoord0:
    case MeshInternalShaderChannel::TexCoord1:
    case MeshInternalShaderChannel::TexCoord2:
    case MeshInternalShaderChannel::TexCoord3:
        return 2;
    }
    // Reached only by a value that matches no case, such as an integer cast to the enum.
    qv::ThrowArgument(kBadChannelMessage);
}

MeshInternalShaderChannel Mesh::GetUVChannel(int32_t uvIndex)
{
    // The unsigned cast lets one comparison cover both ends: -1 becomes 4294967295 and is refused
    // like 4.
    if (static_cast<uint32_t>(uvIndex) > 3u)
        qv::ThrowArgument(kBadUVChannelMessage);
    // Relies on the four TexCoord enumerators being consecutive.
    return static_cast<MeshInternalShaderChannel>(uvIndex + static_cast<int32_t>(MeshInternalShaderChannel::TexCoord0));
}

void Mesh::SetSizedArrayForChannel(MeshInternalShaderChannel channel, MeshInternalVertexChannelType format, int32_t dim,
                                   qv::Ref<System::Array> values, int32_t valuesCount)
{
    if (get_canAccess())
        SetArrayForChannelImpl(channel, format, dim, values, valuesCount);
    else
        PrintErrorCantAccessMesh(channel);
}

void Mesh::SetVerticesUVsAndTriangles(ArrayOf<Vector3> vertices, ArrayOf<Vector2> uv, ArrayOf<Vector2> uv2,
                                      int32_t count, ArrayOf<int32_t> triangles, int32_t triangleCount)
{
    // A null triangle array is passed with count 0, whatever triangleCount says.
    if (get_canAccess())
        SetVerticesUVsAndTrianglesImpl(vertices, uv, uv2, count, triangles, triangles.IsNull() ? 0 : triangleCount);
    else
        PrintErrorsCantAccessVerticesUVsAndTriangles();
}

void Mesh::SetTexelQuadGrid(int32_t quadCount, int32_t firstTexel, int32_t width, int32_t height)
{
    if (get_canAccess())
        SetTexelQuadGridImpl(quadCount, firstTexel, width, height);
    else
        PrintErrorsCantAccessVerticesUVsAndTriangles();
}

void Mesh::PrintErrorsCantAccessVerticesUVsAndTriangles()
{
    // Each setter would log its own channel, then the triangles theirs.
    PrintErrorCantAccessMesh(MeshInternalShaderChannel::Vertex);
    PrintErrorCantAccessMesh(MeshInternalShaderChannel::TexCoord0);
    PrintErrorCantAccessMesh(MeshInternalShaderChannel::TexCoord1);
    PrintErrorCantAccessMeshForIndices();
}

bool Mesh::CheckCanAccessSubmesh(int32_t submesh, bool errorAboutTriangles)
{
    // Access is tested first, so an inaccessible mesh logs one error and its submesh index is not
    // examined.
    if (!get_canAccess())
    {
        PrintErrorCantAccessMeshForIndices();
        return false;
    }
    // With two submeshes, 0 and 1 pass; -1 and 2 are refused.
    if (submesh < 0 || submesh >= get_subMeshCount())
    {
        if (errorAboutTriangles)
            PrintErrorBadSubmeshIndexTriangles();
        else
            PrintErrorBadSubmeshIndexIndices();
        return false;
    }
    return true;
}

qv::Ref<qv::Array<int32_t>> Mesh::get_triangles()
{
    // Passes -1 in place of a submesh index, which CheckCanAccessSubmesh would refuse, so only
    // access is tested here.
    if (get_canAccess())
        return GetTrianglesImpl(-1);
    PrintErrorCantAccessMeshForIndices();
    return qv::Array<int32_t>::New(0);
}

void Mesh::set_triangles(qv::Ref<qv::Array<int32_t>> value)
{
    if (get_canAccess())
        SetTrianglesImpl(-1, value, SafeLength(value), true);
    else
        PrintErrorCantAccessMeshForIndices();
}

qv::Ref<qv::Array<int32_t>> Mesh::GetIndices(int32_t submesh)
{
    return CheckCanAccessSubmeshIndices(submesh) ? GetIndicesImpl(submesh) : qv::Array<int32_t>::New(0);
}

void Mesh::SetTriangles(ListOf<int32_t> triangles, int32_t submesh, bool calculateBounds)
{
    // The count comes from the list because its backing array can be longer than its contents. A
    // failed check has already logged its error.
    if (CheckCanAccessSubmeshTriangles(submesh))
        SetTrianglesImpl(submesh, ExtractArrayFromList(triangles), SafeLength(triangles), calculateBounds);
}
} // namespace TarvoEngine

QV_DEFINE_TYPE(TarvoEngine::Mesh, "TarvoEngine", "Mesh") {}
QV_DEFINE_TYPE(TarvoEngine::MeshFilter, "TarvoEngine", "MeshFilter") {}
