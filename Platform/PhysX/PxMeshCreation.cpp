// Meshes made from cooked bytes: damaged or truncated bytes give an error and no mesh.
#include "Platform/PhysX/Internal/MeshCooking.h"
#include "Platform/PhysX/PxPhysics.h"

namespace physx
{
namespace
{
// The reader fills a mesh allocated here and answers false with a message when the bytes do not
// make one; `what` names the type both to the allocator and in the error.
template <typename Mesh, typename Reader>
Mesh* CreateMeshFromBytes(PxInputStream& stream, const char* what, Reader read)
{
    Mesh* mesh = PxNew<Mesh>(what);
    if (!mesh)
        return nullptr;
    std::string error;
    if (!read(stream, *mesh, error))
    {
        if (PxFoundation* foundation = PxGetFoundation())
            foundation->report(PxErrorCode::eINVALID_PARAMETER, __FILE__, __LINE__, "%s: %s", what, error.c_str());
        // A new mesh holds one reference, so this release is the last and frees the partly filled
        // object.
        mesh->release();
        return nullptr;
    }
    return mesh;
}
} // namespace

// Not reference counted, unlike the other meshes: one call deletes it.
void PxHeightField::release()
{
    PxDelete(this);
}

PxTriangleMesh* PxPhysics::createTriangleMesh(PxInputStream& stream)
{
    return CreateMeshFromBytes<PxTriangleMesh>(stream, "PxTriangleMesh", cooking::ReadTriangleMesh);
}

PxConvexMesh* PxPhysics::createConvexMesh(PxInputStream& stream)
{
    return CreateMeshFromBytes<PxConvexMesh>(stream, "PxConvexMesh", cooking::ReadConvexMesh);
}
} // namespace physx
