// Shapes: geometry, pose, materials, flags and filter data of one collision volume of an actor.
#include "Platform/PhysX/PxShape.h"

#include "Platform/PhysX/Internal/SceneSimulation.h"
#include "Platform/PhysX/PxActor.h"
#include "Platform/PhysX/PxMaterial.h"
#include "Platform/PhysX/PxMeshes.h"

#include <algorithm>

namespace physx
{
// Gives the counted mesh behind a geometry, or null for kinds that have none. It takes no
// reference; callers take or release one themselves.
PxRefCounted* PxShapeMeshOf(const PxGeometryHolder& geometry)
{
    switch (geometry.getType())
    {
    case PxGeometryType::eCONVEXMESH:
        return geometry.convexMesh().convexMesh;
    case PxGeometryType::eTRIANGLEMESH:
        return geometry.triangleMesh().triangleMesh;
    default:
        return nullptr;
    }
}

namespace
{

void PxShapeReport(PxErrorCode::Enum code, int line, const char* message)
{
    if (PxFoundation* foundation = PxGetFoundation())
        foundation->report(code, __FILE__, line, "%s", message);
}

// Refuses only both flags together; either one alone, or neither, is accepted.
bool PxShapeFlagsAreValid(PxShapeFlags flags)
{
    return (flags & (PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eTRIGGER_SHAPE)) !=
           (PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eTRIGGER_SHAPE);
}
} // namespace

// Takes a reference on the mesh and on each material, which the destructor gives back. Nothing is
// checked here: materials must hold count entries, none of them null.
PxShape::PxShape(PxRigidActor& actor, const PxGeometry& geometry, PxMaterial* const* materials, PxU16 count,
                 PxShapeFlags flags)
    : m_Actor(&actor), m_Geometry(geometry), m_Materials(materials, materials + count), m_Flags(flags)
{
    if (PxRefCounted* mesh = PxShapeMeshOf(m_Geometry))
        mesh->acquireReference();
    for (PxMaterial* material : m_Materials)
        material->acquireReference();
}

PxShape::~PxShape()
{
    if (PxRefCounted* mesh = PxShapeMeshOf(m_Geometry))
        mesh->release();
    for (PxMaterial* material : m_Materials)
        material->releaseReference();
}

// The new geometry must be of the same kind as the old one and valid; otherwise the shape stays as
// it was and an error is reported.
void PxShape::setGeometry(const PxGeometry& geometry)
{
    if (geometry.getType() != m_Geometry.getType())
    {
        PxShapeReport(PxErrorCode::eINVALID_PARAMETER, __LINE__,
                      "PxShape::setGeometry: the geometry kind of a shape cannot change");
        return;
    }
    if (!PxGeometryIsValid(geometry))
    {
        PxShapeReport(PxErrorCode::eINVALID_PARAMETER, __LINE__, "PxShape::setGeometry: the geometry is not valid");
        return;
    }
    // The old mesh is released last. If the same mesh is set again with another scale, its count
    // goes from 1 to 2 and back; releasing first could destroy it while it is still in use.
    PxRefCounted* oldMesh = PxShapeMeshOf(m_Geometry);
    m_Geometry.storeAny(geometry);
    // The revision tells the next sync that something about the actor changed; without it the
    // simulation would keep the old shape.
    ++m_Actor->m_Revision;
    OnQueryShapesChanged(*m_Actor);
    if (PxRefCounted* newMesh = PxShapeMeshOf(m_Geometry))
        newMesh->acquireReference();
    if (oldMesh)
        oldMesh->release();
}

// Like the five getters after it, returns false for another kind of geometry and leaves the output
// untouched.
bool PxShape::getBoxGeometry(PxBoxGeometry& geometry) const
{
    if (m_Geometry.getType() != PxGeometryType::eBOX)
        return false;
    geometry = m_Geometry.box();
    return true;
}

bool PxShape::getSphereGeometry(PxSphereGeometry& geometry) const
{
    if (m_Geometry.getType() != PxGeometryType::eSPHERE)
        return false;
    geometry = m_Geometry.sphere();
    return true;
}

bool PxShape::getCapsuleGeometry(PxCapsuleGeometry& geometry) const
{
    if (m_Geometry.getType() != PxGeometryType::eCAPSULE)
        return false;
    geometry = m_Geometry.capsule();
    return true;
}

bool PxShape::getPlaneGeometry(PxPlaneGeometry& geometry) const
{
    if (m_Geometry.getType() != PxGeometryType::ePLANE)
        return false;
    geometry = m_Geometry.plane();
    return true;
}

bool PxShape::getConvexMeshGeometry(PxConvexMeshGeometry& geometry) const
{
    if (m_Geometry.getType() != PxGeometryType::eCONVEXMESH)
        return false;
    geometry = m_Geometry.convexMesh();
    return true;
}

bool PxShape::getTriangleMeshGeometry(PxTriangleMeshGeometry& geometry) const
{
    if (m_Geometry.getType() != PxGeometryType::eTRIANGLEMESH)
        return false;
    geometry = m_Geometry.triangleMesh();
    return true;
}

void PxShape::setLocalPose(const PxTransform& pose)
{
    if (!pose.isValid())
    {
        PxShapeReport(PxErrorCode::eINVALID_PARAMETER, __LINE__, "PxShape::setLocalPose: the pose is not valid");
        return;
    }
    m_LocalPose = pose;
    ++m_Actor->m_Revision;
    OnQueryShapesChanged(*m_Actor);
}

void PxShape::setSimulationFilterData(const PxFilterData& data)
{
    m_SimulationFilter = data;
    // The epoch marks a change in what filtering depends on, and sync copies it beside the filter
    // data.
    ++m_FilterEpoch;
    ++m_Actor->m_Revision;
}

void PxShape::setQueryFilterData(const PxFilterData& data)
{
    m_QueryFilter = data;
    // The words decide which shapes a query sees.
    OnQueryShapesChanged(*m_Actor);
}

void PxShape::setMaterials(PxMaterial* const* materials, PxU16 count)
{
    // The whole list is checked before any reference is touched, so a refusal changes nothing.
    if (!materials || count == 0 || std::find(materials, materials + count, nullptr) != materials + count)
    {
        PxShapeReport(PxErrorCode::eINVALID_PARAMETER, __LINE__,
                      "PxShape::setMaterials: a shape needs at least one material and no null entries");
        return;
    }
    // New references come before the old ones are released, so a material found in both lists does
    // not drop to zero in between.
    for (PxU16 i = 0; i < count; ++i)
        materials[i]->acquireReference();
    for (PxMaterial* material : m_Materials)
        material->releaseReference();
    m_Materials.assign(materials, materials + count);
    ++m_Actor->m_Revision;
}

PxU32 PxShape::getMaterials(PxMaterial** buffer, PxU32 bufferSize, PxU32 startIndex) const
{
    if (!buffer || startIndex >= m_Materials.size())
        return 0;
    // With 5 materials, a start index of 3 and room for 4, two are copied and 2 is returned. The
    // start index was checked above, so the subtraction cannot wrap.
    const PxU32 count = std::min<PxU32>(bufferSize, static_cast<PxU32>(m_Materials.size()) - startIndex);
    std::copy_n(m_Materials.begin() + startIndex, count, buffer);
    return count;
}

void PxShape::setFlag(PxShapeFlag::Enum flag, bool value)
{
    // Goes through the check in setFlags, so turning a simulation shape into a trigger means
    // clearing the first flag before setting the second.
    setFlags(value ? PxShapeFlags(m_Flags | flag) : PxShapeFlags(m_Flags & ~flag));
}

void PxShape::setFlags(PxShapeFlags flags)
{
    if (!PxShapeFlagsAreValid(flags))
    {
        PxShapeReport(PxErrorCode::eINVALID_PARAMETER, __LINE__,
                      "PxShape::setFlags: a shape cannot be a simulation shape and a trigger at once");
        return;
    }
    // Setting the same flags again costs nothing: no new revision, no filtering anew and no
    // refresh of the queries.
    if (flags == m_Flags)
        return;
    m_Flags = flags;
    ++m_Actor->m_Revision;
    OnQueryShapesChanged(*m_Actor);
    ++m_FilterEpoch;
}

void PxShape::setContactOffset(PxReal offset)
{
    // The contact offset must stay strictly above the rest offset. To raise both past the current
    // contact offset, set this one first; to lower both below the current rest offset, set the
    // rest offset first.
    if (!std::isfinite(offset) || offset < 0 || offset <= m_RestOffset)
    {
        PxShapeReport(PxErrorCode::eINVALID_PARAMETER, __LINE__,
                      "PxShape::setContactOffset: the offset must be finite, not negative and above the rest offset");
        return;
    }
    m_ContactOffset = offset;
    ++m_Actor->m_Revision;
}

void PxShape::setRestOffset(PxReal offset)
{
    // Unlike the contact offset, the rest offset may be negative.
    if (!std::isfinite(offset) || offset >= m_ContactOffset)
    {
        PxShapeReport(PxErrorCode::eINVALID_PARAMETER, __LINE__,
                      "PxShape::setRestOffset: the offset must be finite and below the contact offset");
        return;
    }
    m_RestOffset = offset;
    ++m_Actor->m_Revision;
}

PxTransform PxShape::getGlobalPose() const
{
    // Worked out at each call, so it follows the actor. For an unrotated actor at (1, 0, 0) and a
    // local position of (0, 2, 0) the result is (1, 2, 0).
    return m_Actor->getGlobalPose() * m_LocalPose;
}
} // namespace physx
