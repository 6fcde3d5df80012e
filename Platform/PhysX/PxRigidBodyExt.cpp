// Mass properties from a body's shapes and forces applied at a point.
#include "Platform/PhysX/PxRigidBodyExt.h"

#include "Platform/PhysX/PxMeshes.h"

#include <LinearMath/btMatrix3x3.h>
#include <cmath>
#include <numbers>

namespace physx
{
namespace massprops
{
// Turns the simulation shapes of a rigid body into its mass, centre of mass and principal inertia,
// and turns a force at a point into a force plus a torque. For mass, MassOfGeometry measures each
// shape at unit density, setMassAndUpdateInertia sums the results in the body frame and scales
// them to the requested mass, and Principal then finds the axes in which the inertia is diagonal.
// The body is written only after all of this has succeeded. The force helpers convert their
// arguments to world space and end in addForceAtPos, which relies on the body already having its
// final centre of mass.
struct ShapeMass
{
    // Doubles as the mass, since density is 1; the caller drops a shape whose volume is not above
    // zero.
    PxReal volume = 0;
    // Keeps its default for box, sphere and capsule, which are symmetric about their own origin;
    // only a convex mesh sets it.
    PxVec3 centre;   // shape frame
    PxMat33 inertia; // unit density, about the centre, shape frame
};

// Built column by column, so row i, column j holds a[i] * b[j].
PxMat33 OuterProduct(const PxVec3& a, const PxVec3& b)
{
    return {a * b.x, a * b.y, a * b.z};
}

PxReal Trace(const PxMat33& m)
{
    return m.column0.x + m.column1.y + m.column2.z;
}

// Unit-density mass of the primitive or convex hull; false for kinds without a volume.
bool MassOfGeometry(const PxGeometryHolder& geometry, ShapeMass& out)
{
    constexpr PxReal pi = std::numbers::pi_v<PxReal>;
    switch (geometry.getType())
    {
    case PxGeometryType::eBOX:
    {
        const PxVec3 e = geometry.box().halfExtents;
        out.volume = 8 * e.x * e.y * e.z;
        // Half extents give V/3 where full lengths would give V/12. Extents (1, 2, 3) have volume
        // 48 and k = 16, so the moment about X is (4 + 9) * 16 = 208.
        const PxReal k = out.volume / 3;
        out.inertia =
            PxMat33::createDiagonal(PxVec3(e.y * e.y + e.z * e.z, e.x * e.x + e.z * e.z, e.x * e.x + e.y * e.y) * k);
        return true;
    }
    case PxGeometryType::eSPHERE:
    {
        const PxReal r = geometry.sphere().radius;
        out.volume = 4.0f / 3.0f * pi * r * r * r;
        out.inertia = PxMat33::createDiagonal(PxVec3(0.4f * out.volume * r * r));
        return true;
    }
    case PxGeometryType::eCAPSULE:
    {
        // A cylinder along X with a half sphere at each end.
        const PxReal r = geometry.capsule().radius, length = 2 * geometry.capsule().halfHeight;
        // The two half spheres together weigh as much as one full sphere, so both are handled as a
        // single term.
        const PxReal cylinder = pi * r * r * length, sphere = 4.0f / 3.0f * pi * r * r * r;
        out.volume = cylinder + sphere;
        const PxReal axial = cylinder * r * r / 2 + sphere * 0.4f * r * r;
        // The half spheres sit away from the middle: the centroid of each lies 3r/8 beyond the
        // cylinder's end. Shifting them by the parallel axis rule adds length²/4 + 3 * length * r
        // / 8 to the sphere's own 0.4r².
        const PxReal across = cylinder * (length * length / 12 + r * r / 4) +
                              sphere * (0.4f * r * r + length * length / 4 + 3 * length * r / 8);
        out.inertia = PxMat33::createDiagonal(PxVec3(axial, across, across));
        return true;
    }
    case PxGeometryType::eCONVEXMESH:
    {
        const PxConvexMeshGeometry& convex = geometry.convexMesh();
        // The negated comparison also turns away a NaN mass.
        if (!convex.convexMesh || !(convex.convexMesh->m_Mass > 0))
            return false;
        // Scaling maps the covariance of the mass: C = tr(I)/2 - I, C' = det S * S C S^T.
        const PxMat33 scale = convex.scale.toMat33();
        // The absolute value keeps the volume positive under a mirroring scale. A scale that
        // flattens the hull gives 0, and the caller then skips the shape.
        const PxReal det = std::fabs(scale.getDeterminant());
        const PxMat33& inertia = convex.convexMesh->m_Inertia;
        // Inertia cannot be scaled axis by axis, but covariance can. For a cube of half extent 1
        // the inertia is 16/3 per axis and the trace 16, so the covariance is 8 - 16/3 = 8/3. A
        // uniform scale of 2 multiplies it by 2 * 2 * 8 = 32.
        const PxMat33 covariance = PxMat33::identity() * (0.5f * Trace(inertia)) - inertia;
        const PxMat33 scaled = scale * covariance * scale.getTranspose() * det;
        out.volume = convex.convexMesh->m_Mass * det;
        out.centre = scale * convex.convexMesh->m_CenterOfMass;
        out.inertia = PxMat33::identity() * Trace(scaled) - scaled;
        return true;
    }
    // Not an error: the caller leaves such a shape out and goes on with the others.
    default:
        return false;
    }
}

// Principal moments and the rotation of their axes, by Bullet's Jacobi sweeps.
void Principal(const PxMat33& inertia, PxVec3& moments, PxQuat& axes)
{
    // PxMat33 is indexed column first, while Bullet's constructor takes rows, hence the swapped
    // indices.
    btMatrix3x3 m(inertia[0][0], inertia[1][0], inertia[2][0], inertia[0][1], inertia[1][1], inertia[2][1],
                  inertia[0][2], inertia[1][2], inertia[2][2]);
    btMatrix3x3 rotation;
    m.diagonalize(rotation, 1e-9f, 32);
    // A quaternion can hold only a proper rotation. Negating the third column makes the axes
    // right-handed, and the moments stay the same because an axis and its opposite have the same
    // moment.
    if (rotation.determinant() < 0)
        rotation.setValue(rotation[0][0], rotation[0][1], -rotation[0][2], rotation[1][0], rotation[1][1],
                          -rotation[1][2], rotation[2][0], rotation[2][1], -rotation[2][2]);
    moments = PxVec3(m[0][0], m[1][1], m[2][2]);
    btQuaternion q;
    rotation.getRotation(q);
    axes = PxQuat(q.x(), q.y(), q.z(), q.w()).getNormalized();
}

void ReportExtensionError(int line, const char* message)
{
    if (PxFoundation* foundation = PxGetFoundation())
        foundation->report(PxErrorCode::eINVALID_PARAMETER, __FILE__, line, "%s", message);
}
} // namespace massprops

bool PxRigidBodyExt::setMassAndUpdateInertia(PxRigidBody& body, PxReal mass, const PxVec3* massLocalPose,
                                             bool includeNonSimShapes)
{
    // Written as !(mass > 0) so that NaN fails as well as zero and negative values.
    if (!(mass > 0) || !std::isfinite(mass) || (massLocalPose && !massLocalPose->isFinite()))
    {
        massprops::ReportExtensionError(__LINE__,
                                        "PxRigidBodyExt::setMassAndUpdateInertia: mass must be positive and finite");
        return false;
    }
    struct Placed
    {
        massprops::ShapeMass mass;
        PxTransform pose;
    };
    std::vector<Placed> parts;
    PxReal volume = 0;
    PxVec3 weighted;
    for (PxShape* shape : body.m_Shapes)
    {
        const PxShapeFlags flags = shape->getFlags();
        if (!includeNonSimShapes && !(flags & PxShapeFlag::eSIMULATION_SHAPE))
            continue;
        Placed part;
        if (!massprops::MassOfGeometry(shape->getGeometry(), part.mass) || !(part.mass.volume > 0))
            continue;
        part.pose = shape->getLocalPose();
        volume += part.mass.volume;
        // Centres are weighted by volume, in the body frame. Volumes 8 and 24 centred at x = 0 and
        // x = 4 give 96 / 32 = 3.
        weighted += part.pose.transform(part.mass.centre) * part.mass.volume;
        parts.push_back(part);
    }
    // Reached without an error report when the body has no shapes or none with a volume; this also
    // guards the divisions below.
    if (parts.empty() || !(volume > 0) || !std::isfinite(volume))
        return false;

    // Despite its name, massLocalPose is just a position. When given, it replaces the computed
    // centre, and the inertia below is taken about it.
    const PxVec3 centre = massLocalPose ? *massLocalPose : weighted / volume;
    const PxReal density = mass / volume;
    PxMat33 inertia(PxVec3(0), PxVec3(0), PxVec3(0));
    for (const Placed& part : parts)
    {
        const PxMat33 rotation(part.pose.q);
        const PxVec3 d = part.pose.transform(part.mass.centre) - centre;
        // The shape's tensor is rotated into the body frame, then moved to the common centre by
        // the parallel axis rule. An offset d = (2, 0, 0) with volume 8 adds 0 about X and 32
        // about Y and Z.
        inertia = inertia + rotation * part.mass.inertia * rotation.getTranspose() +
                  (PxMat33::identity() * d.magnitudeSquared() - massprops::OuterProduct(d, d)) * part.mass.volume;
    }
    inertia = inertia * density;
    PxVec3 principal;
    PxQuat axes;
    massprops::Principal(inertia, principal, axes);
    // Rounding can leave a moment that should be zero slightly negative.
    principal = principal.maximum(PxVec3(0));
    if (!principal.isFinite())
        return false;
    body.setMass(mass);
    // The axes go into the centre of mass pose because the tensor set next is just three moments,
    // which hold only in that rotated frame.
    body.setCMassLocalPose(PxTransform(centre, axes));
    body.setMassSpaceInertiaTensor(principal);
    return true;
}

void PxRigidBodyExt::addForceAtPos(PxRigidBody& body, const PxVec3& force, const PxVec3& position,
                                   PxForceMode::Enum mode, bool wakeup)
{
    if (!force.isFinite() || !position.isFinite())
    {
        massprops::ReportExtensionError(__LINE__, "PxRigidBodyExt::addForceAtPos: force or position is not finite");
        return;
    }
    // The lever arm starts at the world centre of mass, not at the actor's origin.
    const PxVec3 centre = body.getGlobalPose().transform(body.getCMassLocalPose().p);
    body.addForce(force, mode, wakeup);
    // With the centre at the origin, a force (0, 10, 0) at (1, 0, 0) gives the torque (0, 0, 10);
    // a force through the centre gives none. A kinematic body, or one outside a scene, gets an
    // error from each of the two calls.
    body.addTorque((position - centre).cross(force), mode, wakeup);
}

void PxRigidBodyExt::addForceAtLocalPos(PxRigidBody& body, const PxVec3& force, const PxVec3& position,
                                        PxForceMode::Enum mode, bool wakeup)
{
    // Only the point is local here; the force is already in world space.
    addForceAtPos(body, force, body.getGlobalPose().transform(position), mode, wakeup);
}

void PxRigidBodyExt::addLocalForceAtLocalPos(PxRigidBody& body, const PxVec3& force, const PxVec3& position,
                                             PxForceMode::Enum mode, bool wakeup)
{
    const PxTransform pose = body.getGlobalPose();
    // The force is a direction, so it is rotated without the translation. Both arguments use the
    // actor's frame, not the centre of mass frame.
    addForceAtPos(body, pose.rotate(force), pose.transform(position), mode, wakeup);
}
} // namespace physx
