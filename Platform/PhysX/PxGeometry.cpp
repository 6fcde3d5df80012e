// Geometry validity, the geometry holder and mesh scale.
#include "Platform/PhysX/PxGeometry.h"

#include <new>

namespace physx
{
namespace
{
bool PxPositiveFinite(PxReal value)
{
    return std::isfinite(value) && value > 0;
}

// Scale factors must be positive: a zero factor flattens the mesh and a negative one turns it inside out.
bool PxMeshScaleIsValid(const PxMeshScale& scale)
{
    return PxPositiveFinite(scale.scale.x) && PxPositiveFinite(scale.scale.y) && PxPositiveFinite(scale.scale.z) &&
           scale.rotation.isUnit();
}
} // namespace

bool PxBoxGeometry::isValid() const
{
    return mType == PxGeometryType::eBOX && PxPositiveFinite(halfExtents.x) && PxPositiveFinite(halfExtents.y) &&
           PxPositiveFinite(halfExtents.z);
}

bool PxSphereGeometry::isValid() const
{
    return mType == PxGeometryType::eSPHERE && PxPositiveFinite(radius);
}

bool PxCapsuleGeometry::isValid() const
{
    // A capsule without height is a sphere, which is fine.
    return mType == PxGeometryType::eCAPSULE && PxPositiveFinite(radius) && std::isfinite(halfHeight) &&
           halfHeight >= 0;
}

bool PxConvexMeshGeometry::isValid() const
{
    return mType == PxGeometryType::eCONVEXMESH && convexMesh != nullptr && PxMeshScaleIsValid(scale);
}

bool PxTriangleMeshGeometry::isValid() const
{
    return mType == PxGeometryType::eTRIANGLEMESH && triangleMesh != nullptr && PxMeshScaleIsValid(scale);
}

PxMat33 PxMeshScale::toMat33() const
{
    if (isIdentity())
        return PxMat33::identity();
    const PxMat33 r(rotation.getNormalized());
    return r * PxMat33::createDiagonal(scale) * r.getTranspose();
}

void PxGeometryHolder::storeAny(const PxGeometry& geometry)
{
    switch (geometry.getType())
    {
    case PxGeometryType::eSPHERE:
        new (&m_Sphere) PxSphereGeometry(static_cast<const PxSphereGeometry&>(geometry));
        break;
    case PxGeometryType::ePLANE:
        new (&m_Plane) PxPlaneGeometry(static_cast<const PxPlaneGeometry&>(geometry));
        break;
    case PxGeometryType::eCAPSULE:
        new (&m_Capsule) PxCapsuleGeometry(static_cast<const PxCapsuleGeometry&>(geometry));
        break;
    case PxGeometryType::eBOX:
        new (&m_Box) PxBoxGeometry(static_cast<const PxBoxGeometry&>(geometry));
        break;
    case PxGeometryType::eCONVEXMESH:
        new (&m_Convex) PxConvexMeshGeometry(static_cast<const PxConvexMeshGeometry&>(geometry));
        break;
    case PxGeometryType::eTRIANGLEMESH:
        new (&m_Triangle) PxTriangleMeshGeometry(static_cast<const PxTriangleMeshGeometry&>(geometry));
        break;
    default:
        // No geometry of this kit has another kind: hold an empty (invalid) box.
        new (&m_Box) PxBoxGeometry(0, 0, 0);
        break;
    }
}

bool PxGeometryIsValid(const PxGeometry& geometry)
{
    switch (geometry.getType())
    {
    case PxGeometryType::eSPHERE:
        return static_cast<const PxSphereGeometry&>(geometry).isValid();
    case PxGeometryType::ePLANE:
        return static_cast<const PxPlaneGeometry&>(geometry).isValid();
    case PxGeometryType::eCAPSULE:
        return static_cast<const PxCapsuleGeometry&>(geometry).isValid();
    case PxGeometryType::eBOX:
        return static_cast<const PxBoxGeometry&>(geometry).isValid();
    case PxGeometryType::eCONVEXMESH:
        return static_cast<const PxConvexMeshGeometry&>(geometry).isValid();
    case PxGeometryType::eTRIANGLEMESH:
        return static_cast<const PxTriangleMeshGeometry&>(geometry).isValid();
    default:
        return false;
    }
}
} // namespace physx
