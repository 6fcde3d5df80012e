// The natives of Mesh and MeshFilter: creation, the readable check and its messages, one call per
// whole vertex channel each way (arrays checked against the count and element size they claim),
// indices, bounds, and the filter's mesh.
#include "Managed/TarvoEngine/Mesh.h"
#include "Runtime/Bindings/BindingAdaptors.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/MeshData/VertexChannelLayout.h"
#include "Runtime/MeshData/VertexData.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingChecks.h"

#include <cstdint>
#include <cstring>

namespace
{
// The channels by their managed numbers (the engine's shader channels), as messages name them.
const char* const kMeshScriptChannelNames[kShaderChannelCount] = {"vertices", "normals", "colors", "uv",
                                                                  "uv2",      "uv3",     "uv4",    "tangents"};

// Bounds-checks the managed number before indexing the table: 3 gives "uv", while -1 or
// kShaderChannelCount gives an empty string, so a message can still be formatted for a number no
// channel has.
const char* MeshChannelName(TarvoEngine::MeshInternalShaderChannel channel)
{
    const int32_t c = static_cast<int32_t>(channel);
    return c >= 0 && c < kShaderChannelCount ? kMeshScriptChannelNames[c] : "";
}

// Logs and returns; nothing is raised, so the calling script carries on after the message. `what`
// is a channel name or a phrase such as "triangles/indices", placed as is into the sentence.
void PrintCantAccess(const Mesh& mesh, const char* what)
{
    ErrorFormat("Not allowed to access %s on mesh '%s' (isReadable is false; Read/Write must be enabled in import "
                "settings)",
                what, mesh.GetName());
}

// Elements of the array a channel call may read: at most its length, each of the size the call
// claims. Anything else would read past the managed array, so it is refused before a write.
const void* CheckedMeshArrayData(const qv::Ref<System::Array>& values, int32_t count, size_t elementSize)
{
    // A null array is a legal argument and skips the other checks, its count included. The callers
    // pair the null pointer with a count of 0.
    if (values.IsNull())
        return nullptr;
    // The count may be smaller than the array, which a list's backing array needs: 5 used elements
    // in an array of 8 pass, 9 are refused, and so is a negative count.
    if (count < 0 || count > values->Length())
        RaiseScriptingException("System", "ArgumentOutOfRangeException",
                                "The count %d is outside the array of %d elements.", count, values->Length());
    // Compares widths, not types: 8 floats offered as 2-float elements are refused, since each
    // array element is 4 bytes wide and the call claims 8.
    if (static_cast<size_t>(values->GetClass()->element->ArrayElementSize()) != elementSize)
        RaiseArgumentException("The array's elements are not %d bytes wide.", static_cast<int>(elementSize));
    return values->ElementAddress(0, static_cast<int32_t>(elementSize));
}

// T fixes the element class the script sees and the stride of the data. The result is returned
// untyped so that the cases for 2, 3 and 4 floats can share one variable in
// Mesh_GetAllocArrayFromChannelImpl.
template <typename T> qv::Ref<System::Array> NewMeshArray(int32_t length)
{
    return qv::Array<T>::New(length);
}

// A channel as `dimension` floats per vertex, whatever its stored format.
void CopyMeshChannelAsFloats(const Mesh& mesh, int channel, int dimension, float* out)
{
    // `out` needs room for vertex count times `dimension` floats: 100 vertices at 3 floats fill
    // 300. The caller sizes its array from the same GetVertexCount.
    const uint32_t n = mesh.GetVertexCount();
    VertexData view;
    // The view lays a one-channel float layout over the caller's memory, so the copy lands
    // straight in the managed array without a buffer in between.
    view.InitExternal(out, n, channel, kChannelFormatFloat, dimension);
    // The channel set is a bit mask, one bit per channel number: channel 3 is passed as 8.
    CopyVertexDataChannels(n, 1u << channel, mesh.GetVertexData(), view);
}

qv::Ref<qv::Array<int32_t>> MeshIndexArray(const dynamic_array<int32_t>& indices)
{
    // The managed array is a copy with a life of its own, so the temporary list can go when the
    // caller returns and script edits do not reach the mesh.
    qv::Ref<qv::Array<int32_t>> out = qv::Array<int32_t>::New(static_cast<int32_t>(indices.size()));
    // An empty list still yields an array of length 0, not null; only the copy is left out, as
    // there is no data to point at.
    if (!indices.empty())
        std::memcpy(out->Data(), indices.data(), indices.size() * sizeof(int32_t));
    return out;
}
} // namespace

// ---- Mesh --------------------------------------------------------------------------------------------------

void Mesh_Internal_Create(qv::Ref<TarvoEngine::Mesh> mono)
{
    // The managed object exists already and arrives here without a native mesh. This makes one,
    // sets its defaults and ties the two together, after which the other natives can find the mesh
    // from their receiver.
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->ResetDefaults();
    BindScriptingWrapper(mono.get(), mesh);
    mesh->OnAfterLoad(4);
}

void Mesh_PrintErrorCantAccessMesh(qv::Ref<TarvoEngine::Mesh> self, TarvoEngine::MeshInternalShaderChannel channel)
{
    PrintCantAccess(NativeReceiverOf<Mesh>(self), MeshChannelName(channel));
}

void Mesh_PrintErrorCantAccessMeshForIndices(qv::Ref<TarvoEngine::Mesh> self)
{
    // Indices have no shader channel number, so this message has a native and a fixed phrase of
    // its own.
    PrintCantAccess(NativeReceiverOf<Mesh>(self), "triangles/indices");
}

// These two log with the mesh as context; a null or destroyed receiver gives none and raises nothing.
void Mesh_PrintErrorBadSubmeshIndexTriangles(qv::Ref<TarvoEngine::Mesh> self)
{
    Mesh* mesh = NativeArgumentOrNull<Mesh>(self);
    ErrorStringObject("Failed getting triangles. Submesh index is out of bounds.",
                      mesh != nullptr ? mesh->GetInstanceID() : 0);
}

void Mesh_PrintErrorBadSubmeshIndexIndices(qv::Ref<TarvoEngine::Mesh> self)
{
    Mesh* mesh = NativeArgumentOrNull<Mesh>(self);
    ErrorStringObject("Failed getting indices. Submesh index is out of bounds.",
                      mesh != nullptr ? mesh->GetInstanceID() : 0);
}

// Writes one whole channel. The channel number picks the setter and the element size the array
// must have; a null array hands the setter a null pointer and a count of 0, whatever arraySize
// says. There is no readable check here: it has to come before this call, and the PrintError
// natives supply its messages.
void Mesh_SetArrayForChannelImpl(qv::Ref<TarvoEngine::Mesh> self, TarvoEngine::MeshInternalShaderChannel channel,
                                 TarvoEngine::MeshInternalVertexChannelType format, int32_t dim,
                                 qv::Ref<System::Array> values, int32_t arraySize)
{
    Mesh& mesh = NativeReceiverOf<Mesh>(self);
    const int32_t c = static_cast<int32_t>(channel);
    switch (c)
    {
    // Positions and normals need elements the size of three floats, 12 bytes, so an array of
    // four-float vectors is refused although it holds enough data.
    case kShaderChannelVertex:
        mesh.SetVertices(static_cast<const Vector3f*>(CheckedMeshArrayData(values, arraySize, sizeof(Vector3f))),
                         values.IsNull() ? 0 : static_cast<size_t>(arraySize));
        break;
    case kShaderChannelNormal:
        mesh.SetNormals(static_cast<const Vector3f*>(CheckedMeshArrayData(values, arraySize, sizeof(Vector3f))),
                        values.IsNull() ? 0 : static_cast<size_t>(arraySize));
        break;
    // Colours are the one channel where `format` matters and `dim` is not looked at: Float means
    // four floats per colour, any other format the four-byte form. The element check catches a
    // format that does not fit the array.
    case kShaderChannelColor:
        if (format != TarvoEngine::MeshInternalVertexChannelType::Float)
            mesh.SetColors32(
                static_cast<const ColorRGBA32*>(CheckedMeshArrayData(values, arraySize, sizeof(ColorRGBA32))),
                values.IsNull() ? 0 : static_cast<size_t>(arraySize));
        else
            mesh.SetColors(static_cast<const ColorRGBAf*>(CheckedMeshArrayData(values, arraySize, sizeof(ColorRGBAf))),
                           values.IsNull() ? 0 : static_cast<size_t>(arraySize));
        break;
    case kShaderChannelTexCoord0:
    case kShaderChannelTexCoord1:
    case kShaderChannelTexCoord2:
    case kShaderChannelTexCoord3:
        // A dimension outside 2 to 4 is ignored without a message, and the array is not checked
        // either. Within the range the element size follows from it: 2 needs 8 bytes, 3 needs 12
        // and 4 needs 16.
        if (dim >= 2 && dim <= 4)
            mesh.SetUVs(c - kShaderChannelTexCoord0,
                        static_cast<const float*>(CheckedMeshArrayData(values, arraySize, sizeof(float) * dim)), dim,
                        values.IsNull() ? 0 : static_cast<size_t>(arraySize));
        break;
    // Tangents are four floats, 16 bytes, unlike the three of a normal.
    case kShaderChannelTangent:
        mesh.SetTangents(static_cast<const Vector4f*>(CheckedMeshArrayData(values, arraySize, sizeof(Vector4f))),
                         values.IsNull() ? 0 : static_cast<size_t>(arraySize));
        break;
    // A number that is no channel writes nothing and raises nothing.
    default:
        break;
    }
}

namespace
{
// Mesh.SetTrianglesImpl's work; `positionRange` as SetFloatChannels gave it, just before, or none.
void SetScriptTriangles(Mesh& mesh, int32_t submesh, const qv::Ref<System::Array>& triangles, int32_t arraySize,
                        bool calculateBounds, const Vector3f* positionRange)
{
    // Checked before the submesh count is touched, so a refused array leaves the mesh's submeshes
    // as they were.
    const void* data = CheckedMeshArrayData(triangles, arraySize, sizeof(int32_t));
    // Submesh -1 stands for the whole mesh: it is cut down to one submesh, and the indices become
    // submesh 0. Any other number goes to SetIndices as given and leaves the submesh count alone.
    if (submesh == -1)
    {
        mesh.SetSubMeshCount(1, false);
        submesh = 0;
    }
    // arraySize counts indices, not triangles: two triangles are 6. Without calculateBounds the
    // keep-bounds flag is passed, so the bounds the mesh has now stay.
    mesh.SetIndices(data, triangles.IsNull() ? 0u : static_cast<uint32_t>(arraySize), submesh, kMeshTopologyTriangles,
                    calculateBounds ? 0u : uint32_t(kMeshIndicesKeepBounds), positionRange);
}
} // namespace

// Sets positions, two UV sets and the triangles in one call. arraySize is the vertex count shared
// by the three channel arrays and triangleCount the number of indices: a plain quad passes 4 and
// 6.
void Mesh_SetVerticesUVsAndTrianglesImpl(qv::Ref<TarvoEngine::Mesh> self, qv::Ref<System::Array> vertices,
                                         qv::Ref<System::Array> uv, qv::Ref<System::Array> uv2, int32_t arraySize,
                                         qv::Ref<System::Array> triangles, int32_t triangleCount)
{
    Mesh& mesh = NativeReceiverOf<Mesh>(self);
    // Each array is checked for the count as its own setter's call would be; a null one sets none.
    const auto source = [arraySize](int channel, const qv::Ref<System::Array>& values, int dimension)
    {
        return MeshGeometry::FloatChannelSource{
            channel, static_cast<const float*>(CheckedMeshArrayData(values, arraySize, sizeof(float) * dimension)),
            dimension, values.IsNull() ? 0 : static_cast<size_t>(arraySize)};
    };
    // All three arrays are checked while this list is built, so a bad uv2 is refused before the
    // positions are written. The dimensions give the element sizes demanded: 12 bytes for
    // positions and 8 for each UV set.
    const MeshGeometry::FloatChannelSource sources[3] = {source(kShaderChannelVertex, vertices, 3),
                                                         source(kShaderChannelTexCoord0, uv, 2),
                                                         source(kShaderChannelTexCoord1, uv2, 2)};
    // The positions' range passes to the triangles' bounds: nothing writes the positions between.
    Vector3f range[2];
    // `range` is read only when SetFloatChannels returns true; otherwise the triangles are set
    // without a range, as in a plain Mesh_SetTrianglesImpl call.
    const bool ranged = mesh.SetFloatChannels(sources, 3, range);
    SetScriptTriangles(mesh, -1, triangles, triangleCount, true, ranged ? range : nullptr);
}

void Mesh_SetTexelQuadGridImpl(qv::Ref<TarvoEngine::Mesh> self, int32_t quadCount, int32_t firstTexel, int32_t width,
                               int32_t height)
{
    // The managed class and the engine each state the cap, and the build stops if one is changed
    // without the other.
    static_assert(TarvoEngine::Mesh::kMaxTexelQuadGridQuads == int32_t(MeshGeometry::kMaxTexelQuadGridQuads),
                  "both sides cap the grid alike");
    Mesh& mesh = NativeReceiverOf<Mesh>(self);
    // The sign is tested before the cast, because -1 as an unsigned count would be 4294967295.
    // Counts above the cap and unusable widths are left to SetTexelQuadGrid, whose false raises
    // the same message.
    if (quadCount <= 0 || !mesh.SetTexelQuadGrid(static_cast<uint32_t>(quadCount), firstTexel, width, height))
        RaiseArgumentException("A grid of texel quads needs 1 to %d quads and a width whose divisions are defined.",
                               int(MeshGeometry::kMaxTexelQuadGridQuads));
}

// Returns a new managed array with one element per vertex, so a mesh without vertices gives an
// empty array. Null is returned only for a channel number or dimension that is not handled.
qv::Ref<System::Array> Mesh_GetAllocArrayFromChannelImpl(qv::Ref<TarvoEngine::Mesh> self,
                                                         TarvoEngine::MeshInternalShaderChannel channel,
                                                         TarvoEngine::MeshInternalVertexChannelType format, int32_t dim)
{
    Mesh& mesh = NativeReceiverOf<Mesh>(self);
    const int32_t n = static_cast<int32_t>(mesh.GetVertexCount());
    const int32_t c = static_cast<int32_t>(channel);
    // Colours come first because they ignore `dim` and have their own element types, chosen by
    // `format` as in the setter.
    if (c == kShaderChannelColor)
    {
        if (format != TarvoEngine::MeshInternalVertexChannelType::Float)
        {
            qv::Ref<qv::Array<TarvoEngine::Color32>> colors = qv::Array<TarvoEngine::Color32>::New(n);
            // The engine writes its own colour type through the managed array's pointer, so the
            // sizes must match or the elements would be misplaced.
            static_assert(sizeof(TarvoEngine::Color32) == sizeof(ColorRGBA32), "both colours are four bytes");
            mesh.GetColors32(reinterpret_cast<ColorRGBA32*>(colors->Data()));
            return colors;
        }
        qv::Ref<qv::Array<TarvoEngine::Color>> colors = qv::Array<TarvoEngine::Color>::New(n);
        // The array of colours is filled as a run of floats, which relies on the managed Color
        // being four floats without padding.
        mesh.ExtractFloatColors(reinterpret_cast<float*>(colors->Data()));
        return colors;
    }
    if (c < 0 || c >= kShaderChannelCount)
        return nullptr;
    qv::Ref<System::Array> out;
    // `dim` decides the element type alone; the format is not consulted, since the data is always
    // delivered as floats.
    switch (dim)
    {
    case 4:
        out = NewMeshArray<TarvoEngine::Vector4>(n);
        break;
    case 3:
        out = NewMeshArray<TarvoEngine::Vector3>(n);
        break;
    case 2:
        out = NewMeshArray<TarvoEngine::Vector2>(n);
        break;
    default:
        return nullptr;
    }
    // An empty array has no element 0 to take the address of. The stride of dim * 4 bytes matches
    // the types above: 3 floats are 12 bytes.
    if (n > 0)
        CopyMeshChannelAsFloats(mesh, c, dim, static_cast<float*>(out->ElementAddress(0, dim * 4)));
    return out;
}

bool Mesh_HasChannel(qv::Ref<TarvoEngine::Mesh> self, TarvoEngine::MeshInternalShaderChannel channel)
{
    const Mesh& mesh = NativeReceiverOf<Mesh>(self);
    const int32_t c = static_cast<int32_t>(channel);
    // The range test must stay first, as it guards the lookup by channel number. A channel the
    // vertex data lacks has dimension 0.
    return c >= 0 && c < kShaderChannelCount && mesh.GetVertexData().GetChannel(c).dimension != 0;
}

// Gives a List's own backing array without copying elements. Its length is the list's capacity,
// not its count: a list of 5 may return an array of 8. The caller therefore has to pass the count
// beside it.
qv::Ref<System::Array> Mesh_ExtractArrayFromList(qv::Ref<System::Object> list)
{
    if (list.IsNull())
        return nullptr;
    // The field is found by name in the object's class, so no element type need be known; an
    // object whose class has no such field is refused.
    ScriptingFieldPtr items = ScriptingClassGetFieldFromName(GetScriptingObjectClass(list.get()), "_items");
    if (items == nullptr)
        RaiseArgumentException("The list has to be a generic List.");
    System::Array* array = nullptr;
    // The field holds a reference, so what is copied is one pointer's worth of bytes at the
    // field's offset.
    std::memcpy(&array, reinterpret_cast<const char*>(list.get()) + ScriptingFieldGetOffset(items), sizeof array);
    return array;
}

qv::Ref<qv::Array<int32_t>> Mesh_GetTrianglesImpl(qv::Ref<TarvoEngine::Mesh> self, int32_t submesh)
{
    const Mesh& mesh = NativeReceiverOf<Mesh>(self);
    dynamic_array<int32_t> indices(kMemTempAlloc);
    // -1 collects the triangles of the whole mesh, the same convention Mesh_SetTrianglesImpl uses;
    // other numbers ask for one submesh.
    if (submesh == -1)
        mesh.GetTriangles(indices);
    else
        mesh.GetTriangles(indices, submesh);
    return MeshIndexArray(indices);
}

qv::Ref<qv::Array<int32_t>> Mesh_GetIndicesImpl(qv::Ref<TarvoEngine::Mesh> self, int32_t submesh)
{
    const Mesh& mesh = NativeReceiverOf<Mesh>(self);
    dynamic_array<int32_t> indices(kMemTempAlloc);
    // The submesh number is passed on unchanged; -1 has no special meaning in this native.
    mesh.GetIndices(indices, submesh);
    return MeshIndexArray(indices);
}

void Mesh_SetTrianglesImpl(qv::Ref<TarvoEngine::Mesh> self, int32_t submesh, qv::Ref<System::Array> triangles,
                           int32_t arraySize, bool calculateBounds)
{
    // No position range is known here, since the positions were not written in the same call.
    SetScriptTriangles(NativeReceiverOf<Mesh>(self), submesh, triangles, arraySize, calculateBounds, nullptr);
}

void Mesh_INTERNAL_get_bounds(qv::Ref<TarvoEngine::Mesh> self, TarvoEngine::Bounds& value)
{
    // The box is in the mesh's local space, without any object's transform. Centre and extents are
    // copied as stored, nothing is recalculated.
    const AABB& bounds = NativeReceiverOf<Mesh>(self).GetLocalAABB();
    value.m_Center = ManagedValueOf(bounds.m_Center);
    value.m_Extents = ManagedValueOf(bounds.m_Extent);
}

void Mesh_RecalculateBounds(qv::Ref<TarvoEngine::Mesh> self)
{
    Mesh& mesh = NativeReceiverOf<Mesh>(self);
    // The readable check is made here, not left to the caller; a refusal is logged, raises nothing
    // and leaves the bounds as they were.
    if (mesh.IsReadable())
        mesh.RecalculateBounds();
    else
        ErrorFormat("Not allowed to call RecalculateBounds() on mesh '%s'", mesh.GetName());
}

void Mesh_RecalculateNormals(qv::Ref<TarvoEngine::Mesh> self)
{
    Mesh& mesh = NativeReceiverOf<Mesh>(self);
    // Refused in the same way as the bounds: one logged error and unchanged normals.
    if (mesh.IsReadable())
        mesh.RecalculateNormals();
    else
        ErrorFormat("Not allowed to call RecalculateNormals() on mesh '%s'", mesh.GetName());
}

int32_t Mesh_get_vertexCount(qv::Ref<TarvoEngine::Mesh> self)
{
    return static_cast<int32_t>(NativeReceiverOf<Mesh>(self).GetVertexCount());
}

// Once: the mesh's GPU buffers become dynamic. A mesh scripts cannot read stays as it is.
void Mesh_MarkDynamic(qv::Ref<TarvoEngine::Mesh> self)
{
    Mesh& mesh = NativeReceiverOf<Mesh>(self);
    if (mesh.IsReadable())
        mesh.MarkDynamic();
}

// ---- MeshFilter --------------------------------------------------------------------------------------------

void MeshFilter_set_mesh(qv::Ref<TarvoEngine::MeshFilter> self, qv::Ref<TarvoEngine::Mesh> value)
{
    MeshFilter& filter = NativeReceiverOf<MeshFilter>(self);
    Mesh* mesh = NativeArgumentOrNull<Mesh>(value);
    // The filter is given an instance ID, not a pointer. A null or destroyed mesh becomes ID 0,
    // which clears the filter's mesh.
    filter.SetSharedMesh(mesh != nullptr ? mesh->GetInstanceID() : 0);
}

void MeshFilter_set_sharedMesh(qv::Ref<TarvoEngine::MeshFilter> self, qv::Ref<TarvoEngine::Mesh> value)
{
    MeshFilter& filter = NativeReceiverOf<MeshFilter>(self);
    Mesh* mesh = NativeArgumentOrNull<Mesh>(value);
    // Does the same as MeshFilter_set_mesh: neither setter makes a copy of the mesh.
    filter.SetSharedMesh(mesh != nullptr ? mesh->GetInstanceID() : 0);
}

// The native adaptors and tables generated from Mesh.api.
#include "Managed/TarvoEngine/Mesh.natives.inc"
