// Geometry validity, the geometry holder and mesh scale.
#include "Platform/PhysX/PxGeometry.h"

#include "Platform/PhysX/PxMeshes.h"

#include <algorithm>
#include <new>

namespace physx
{
namespace
{
bool PxPositiveFinite(PxReal value)
{
    return std::isfinite(value) && value > 0;
}

// Positive and within the world limits.
bool PxPositiveInRange(PxReal value)
{
    return PxPositiveFinite(value) && value <= PX_MAX_GEOMETRY_EXTENT;
}

// Scale factors must be positive: a zero factor flattens the mesh and a negative one turns it inside out.
bool PxMeshScaleIsValid(const PxMeshScale& scale)
{
    return PxPositiveFinite(scale.scale.x) && PxPositiveFinite(scale.scale.y) && PxPositiveFinite(scale.scale.z) &&
           scale.rotation.isUnit();
}

// A scaled mesh's corners stay within the world limits (the largest factor bounds every direction);
// a mesh without vertices has nothing to place.
bool PxScaledBoundsInRange(const PxBounds3& bounds, const PxMeshScale& scale)
{
    if (bounds.isEmpty())
        return true;
    const PxVec3 lo = bounds.minimum.abs(), hi = bounds.maximum.abs();
    const PxReal reach = std::max({lo.x, lo.y, lo.z, hi.x, hi.y, hi.z});
    return reach * std::max({scale.scale.x, scale.scale.y, scale.scale.z}) <= PX_MAX_GEOMETRY_EXTENT;
}
} // namespace

bool PxBoxGeometry::isValid() const
{
    return mType == PxGeometryType::eBOX && PxPositiveInRange(halfExtents.x) && PxPositiveInRange(halfExtents.y) &&
           PxPositiveInRange(halfExtents.z);
}

bool PxSphereGeometry::isValid() const
{
    return mType == PxGeometryType::eSPHERE && PxPositiveInRange(radius);
}

bool PxCapsuleGeometry::isValid() const
{
    // A capsule without height is a sphere, which is fine.
    return mType == PxGeometryType::eCAPSULE && PxPositiveInRange(radius) && std::isfinite(halfHeight) &&
           halfHeight >= 0 && radius + halfHeight <= PX_MAX_GEOMETRY_EXTENT;
}

bool PxConvexMeshGeometry::isValid() const
{
    return mType == PxGeometryType::eCONVEXMESH && convexMesh != nullptr && PxMeshScaleIsValid(scale) &&
           PxScaledBoundsInRange(convexMesh->getLocalBounds(), scale);
}

bool PxTriangleMeshGeometry::isValid() const
{
    return mType == PxGeometryType::eTRIANGLEMESH && triangleMesh != nullptr && PxMeshScaleIsValid(scale) &&
           PxScaledBoundsInRange(triangleMesh->getLocalBounds(), scale);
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
