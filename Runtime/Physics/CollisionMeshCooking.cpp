/*
 * Turns the vertices and indices of a Mesh into cooked PhysX data. ExtractCollisionData copies,
 * checks and welds the geometry, CookWithParams transforms it and cooks it into a stream, and the
 * entry points at the end pass the result on as that stream, as a kit mesh or as bytes. The
 * cooking object is shared, so an entry point holds CookingLock around the cook and puts changed
 * parameters back before letting go. Failure travels up as false or null.
 */
#include "Runtime/Physics/CollisionMeshCooking.h"

#include "Platform/PhysX/PxCooking.h"
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Geometry/VertexWelding.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/MeshData/TriangleStrips.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PhysicsSDK.h"

#include <cmath>
#include <mutex>

namespace collision_cooking_detail
{
// Topology names as the messages print them.
const char* const kTopologyNames[] = {"Triangles", "TriangleStrip", "Quads", "Lines", "LineStrip", "Points"};

const char* TopologyName(int32_t topology)
{
    // The value comes from mesh data, so it is range-checked before it indexes the table: 2 gives
    // "Quads", while -1 and 6 give "Unknown type".
    return topology >= 0 && topology <= 5 ? kTopologyNames[topology] : "Unknown type";
}

// The cooking parameters are shared by every caller: a change and its restore happen under this.
std::mutex& CookingLock()
{
    // Built on first use, which C++ guards against two threads arriving at once. The mutex is not
    // recursive, so CookWithParams, which runs with it held, must not lock it again.
    static std::mutex lock;
    return lock;
}

bool Fail(Mesh& mesh, const core::string& message)
{
    const core::string text = message + " " + MeshCollisionContextText(mesh);
    ErrorStringObject(text.c_str(), mesh.GetInstanceID());
    return false;
}

// Extracts, transforms and cooks with `params` in force; the caller holds the cooking lock.
bool CookWithParams(Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& matrix, int32_t scaleFlags,
                    physx::PxOutputStream& stream)
{
    PhysicsSDK& sdk = GetPhysicsSDK();
    if (sdk.cooking == nullptr)
        return false;
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    dynamic_array<uint16_t> remap(kMemTempAlloc);
    // Welding happens in here, before the matrix is applied, so vertices merge by their positions
    // in mesh space whatever the scale. The remap is needed by the extraction but not by the cook.
    if (!ExtractCollisionData(mesh, vertices, indices, remap))
        return false;
    if (scaleFlags != 0)
        for (Vector3f& v : vertices)
            v = matrix.MultiplyPoint3(v);

    if (!convex)
    {
        physx::PxTriangleMeshDesc desc;
        desc.points = {static_cast<physx::PxU32>(vertices.size()), sizeof(Vector3f), vertices.data()};
        // The count is in triangles and the stride covers three 16-bit indices: 36 indices make 12
        // triangles, 6 bytes apart. Without the flag below, PhysX would read the indices as
        // 32-bit.
        desc.triangles = {static_cast<physx::PxU32>(indices.size() / 3), 3 * sizeof(uint16_t), indices.data()};
        desc.flags = physx::PxMeshFlag::e16_BIT_INDICES;
        // Bit 4 has the cooker flip the triangle normals, while the index order stays as
        // extracted. The convex path has no such step because its hull is built from points alone.
        if (scaleFlags & 4)
            desc.flags |= physx::PxMeshFlag::eFLIPNORMALS;
        return sdk.cooking->cookTriangleMesh(desc, stream);
    }
    physx::PxConvexMeshDesc desc;
    desc.points = {static_cast<physx::PxU32>(vertices.size()), sizeof(Vector3f), vertices.data()};
    desc.flags = physx::PxConvexFlag::eCOMPUTE_CONVEX;
    if (inflate)
        desc.flags |= physx::PxConvexFlag::eINFLATE_CONVEX;
    // Caps the vertices of the finished hull, not the number of source points.
    desc.vertexLimit = 256;
    if (sdk.cooking->cookConvexMesh(desc, stream))
        return true;
    const core::string text = Format(
        "Failed to create Convex Mesh from source mesh \"%s\". Source mesh is likely have too many smooth surface "
        "regions. Please reduce the surface smoothness of the source mesh. Alternatively turn on Inflate Mesh "
        "and increase the Skin Width sufficiently for this mesh.",
        mesh.GetName());
    ErrorStringObject(text.c_str(), mesh.GetInstanceID());
    return false;
}
} // namespace collision_cooking_detail

using namespace collision_cooking_detail;

core::string MeshCollisionContextText(Mesh& mesh)
{
    core::string text;
    if (mesh.GetInstanceOwner() != 0)
        text = FormatHierarchyPathForMessage(InstanceIDToObjectNoLoad(mesh.GetInstanceOwner()));
    if (!text.empty())
        text += ", ";
    text += "Mesh asset path \"\" Mesh name \"";
    text += mesh.GetName();
    text += "\"";
    return text;
}

// Runs in a fixed order: positions, sub-mesh indices, then welding, which needs both. A failure
// part way can leave vertices and the indices of earlier sub-meshes in the outputs, so the caller
// must look at the result before using them.
bool ExtractCollisionData(Mesh& mesh, dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& indices,
                          dynamic_array<uint16_t>& remap)
{
    vertices.clear();
    indices.clear();
    remap.clear();
    const uint32_t vertexCount = mesh.GetVertexCount();
    if (vertexCount == 0)
    {
        // A non-readable mesh that gave its CPU copy away after the upload still has vertices.
        if (!mesh.IsReadable() && mesh.GetRenderingData().vertexCount > 0)
            return Fail(mesh, "CollisionMeshData couldn't be created because the mesh has been marked as "
                              "non-accessible.");
        return false;
    }
    vertices.resize_uninitialized(vertexCount);
    mesh.ExtractPositions(vertices.data());
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        // One NaN or infinity rejects the whole mesh before welding or cooking sees it, and the
        // positions are dropped so that none reach the caller.
        const Vector3f& v = vertices[i];
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
        {
            vertices.clear();
            return Fail(mesh,
                        Format("Failed extracting collision mesh because vertex at index %i contains a non-finite "
                               "value (%f, %f, %f).",
                               static_cast<int>(i), v.x, v.y, v.z));
        }
    }

    const SharedMeshData& data = mesh.GetSharedData();
    const size_t indexBytes = data.indexBuffer.size();
    for (int s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const SubMesh& sub = mesh.GetSubMesh(s);
        const uint16_t* source = mesh.GetSubMeshIndexData(s);
        if (source == nullptr || sub.indexCount == 0)
            return Fail(mesh, Format("Failed getting triangles. Submesh %u has no indices.", static_cast<unsigned>(s)));
        // Stored data is not trusted: the range must lie in the index array and every index below
        // the vertex count.
        if (sub.firstByte % 2 != 0 || (indexBytes - sub.firstByte) / 2 < sub.indexCount)
            return Fail(mesh, Format("Failed getting triangles. Submesh %u has indices outside the index buffer.",
                                     static_cast<unsigned>(s)));
        for (uint32_t i = 0; i < sub.indexCount; ++i)
            if (source[i] >= vertexCount)
                return Fail(mesh, Format("Failed getting triangles. Submesh %u has an index (%u) past the vertex count "
                                         "(%u).",
                                         static_cast<unsigned>(s), static_cast<unsigned>(source[i]), vertexCount));
        if (sub.topology == kMeshTopologyTriangles)
        {
            // A list length that is no multiple of three loses its tail: 8 indices give 8 / 3 * 3
            // = 6. The values are copied unchanged because they count from the start of the mesh,
            // not of the sub-mesh.
            indices.insert(indices.end(), source, source + sub.indexCount / 3 * 3);
        }
        else if (sub.topology == kMeshTopologyTriangleStrip)
        {
            const int count = static_cast<int>(sub.indexCount);
            // The write position is kept as an offset because the resize may move the storage.
            // Counting and converting get the same source and count, so that the room made matches
            // the triangles written.
            const size_t at = indices.size();
            indices.resize_uninitialized(at + 3 * static_cast<size_t>(CountStripTriangles(source, count)));
            StripToTriangles(source, count, indices.data() + at);
        }
        else
        {
            core::string message =
                Format("Failed to extract collision data: Submesh %u uses unsupported primitive type "
                       "\"%s\". Please use either \"%s\" or \"%s\".",
                       static_cast<unsigned>(s), TopologyName(sub.topology), "TriangleStrip", "Triangles");
            if (sub.topology == kMeshTopologyQuads)
                message += " Please make sure you have unchecked \"Keep Quads\" on your model's Import Settings.";
            return Fail(mesh, message);
        }
    }
    // Sub-meshes of one or two indices pass the checks above yet add no triangle, so the total can
    // still be empty.
    if (indices.empty())
        return Fail(mesh, "Failed getting triangles. The mesh has no triangles.");

    if (vertices.size() > kMaxWeldVertices)
    {
        // The welded remap and indices are 16-bit: such a mesh collides unwelded (its indices
        // address its first 65536 vertices only), said once per mesh.
        const core::string text =
            Format("Collision mesh is not welded: it has %u vertices, more than the %u that welding takes. ",
                   vertexCount, static_cast<unsigned>(kMaxWeldVertices)) +
            MeshCollisionContextText(mesh);
        LogMessageOnce(text.c_str(), kLogModeWarning, mesh.GetInstanceID());
        return true;
    }
    if (!WeldVertices(vertices, indices, remap) && remap.empty())
    {
        // Nothing merged: the remap is the identity.
        remap.resize_uninitialized(vertices.size());
        for (size_t i = 0; i < remap.size(); ++i)
            remap[i] = static_cast<uint16_t>(i);
    }
    return true;
}

bool CookMesh(Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& matrix, int32_t scaleFlags,
              physx::PxOutputStream& stream)
{
    // Cooks with the parameters as they stand, but still needs the lock, or it could run in the
    // middle of another caller's temporary change.
    std::lock_guard<std::mutex> lock(CookingLock());
    return CookWithParams(mesh, convex, inflate, matrix, scaleFlags, stream);
}

void* CreateKitMeshFromMesh(Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& matrix, int32_t scaleFlags,
                            float skinWidth)
{
    PhysicsSDK& sdk = GetPhysicsSDK();
    if (sdk.physics == nullptr || sdk.cooking == nullptr)
        return nullptr;
    MemoryStream stream(nullptr, 0, kMemTempAlloc);
    bool cooked = false;
    {
        std::lock_guard<std::mutex> lock(CookingLock());
        // A full copy is kept so that the new skin width lasts for this one cook. The restore
        // comes before the result is looked at, so a failed cook puts the old values back too.
        const physx::PxCookingParams saved = sdk.cooking->getParams();
        physx::PxCookingParams params = saved;
        params.skinWidth = skinWidth;
        sdk.cooking->setParams(params);
        cooked = CookWithParams(mesh, convex, inflate, matrix, scaleFlags, stream);
        sdk.cooking->setParams(saved);
    }
    if (!cooked)
        return nullptr;
    // The stream holds whichever format was cooked, so the create call must follow the same flag.
    // It reads a local stream and runs outside the lock, so other cooks need not wait for it.
    if (convex)
        return sdk.physics->createConvexMesh(stream);
    return sdk.physics->createTriangleMesh(stream);
}

bool CookMeshToByteArray(Mesh& mesh, bool convex, bool inflate, bool forTarget, dynamic_array<uint8_t>& out)
{
    out.clear();
    PhysicsSDK& sdk = GetPhysicsSDK();
    if (sdk.cooking == nullptr)
        return false;
    MemoryStream stream(nullptr, 0, kMemTempAlloc);
    bool cooked = false;
    {
        std::lock_guard<std::mutex> lock(CookingLock());
        const physx::PxCookingParams saved = sdk.cooking->getParams();
        physx::PxCookingParams params = saved;
        // This caller changes the target platform alone; the skin width stays as the shared
        // parameters have it.
        params.targetPlatform = static_cast<physx::PxPlatform::Enum>(forTarget ? 2 : 0);
        sdk.cooking->setParams(params);
        cooked = CookWithParams(mesh, convex, inflate, Matrix4x4f::identity, 0, stream);
        sdk.cooking->setParams(saved);
    }
    if (!cooked)
        return false;
    // The bytes are copied because the stream's buffer does not outlive this function.
    out.assign(stream.GetBuffer(), stream.GetBuffer() + stream.GetWrittenSize());
    return true;
}
