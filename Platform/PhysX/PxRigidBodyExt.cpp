// Mass properties from a body's shapes and forces applied at a point.
#include "Platform/PhysX/PxRigidBodyExt.h"

#include "Platform/PhysX/PxMeshes.h"

#include <cmath>
#include <numbers>

namespace physx
{
namespace massprops
{
struct ShapeMass
{
    PxReal volume = 0;
    PxVec3 centre;   // shape frame
    PxMat33 inertia; // unit density, about the centre, shape frame
};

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
        const PxReal cylinder = pi * r * r * length, sphere = 4.0f / 3.0f * pi * r * r * r;
        out.volume = cylinder + sphere;
        const PxReal axial = cylinder * r * r / 2 + sphere * 0.4f * r * r;
        const PxReal across = cylinder * (length * length / 12 + r * r / 4) +
                              sphere * (0.4f * r * r + length * length / 4 + 3 * length * r / 8);
        out.inertia = PxMat33::createDiagonal(PxVec3(axial, across, across));
        return true;
    }
    case PxGeometryType::eCONVEXMESH:
    {
        const PxConvexMeshGeometry& convex = geometry.convexMesh();
        if (!convex.convexMesh || !(convex.convexMesh->m_Mass > 0))
            return false;
        // Scaling maps the covariance of the mass: C = tr(I)/2 - I, C' = det S * S C S^T.
        const PxMat33 scale = convex.scale.toMat33();
        const PxReal det = std::fabs(scale.getDeterminant());
        const PxMat33& inertia = convex.convexMesh->m_Inertia;
        const PxMat33 covariance = PxMat33::identity() * (0.5f * Trace(inertia)) - inertia;
        const PxMat33 scaled = scale * covariance * scale.getTranspose() * det;
        out.volume = convex.convexMesh->m_Mass * det;
        out.centre = scale * convex.convexMesh->m_CenterOfMass;
        out.inertia = PxMat33::identity() * Trace(scaled) - scaled;
        return true;
    }
    default:
        return false;
    }
}

// Eigenvalues (diagonal) and eigenvectors (columns of `axes`) of a symmetric matrix.
void DiagonaliseSymmetric(PxMat33 m, PxVec3& diagonal, PxMat33& axes)
{
    axes = PxMat33::identity();
    for (int sweep = 0; sweep < 32; ++sweep)
    {
        const PxReal off = m[1][0] * m[1][0] + m[2][0] * m[2][0] + m[2][1] * m[2][1];
        if (off < 1e-18f)
            break;
        for (unsigned p = 0; p < 2; ++p)
            for (unsigned q = p + 1; q < 3; ++q)
            {
                const PxReal apq = m[q][p];
                if (std::fabs(apq) < 1e-20f)
                    continue;
                const PxReal theta = (m[q][q] - m[p][p]) / (2 * apq);
                const PxReal t = (theta >= 0 ? 1.0f : -1.0f) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const PxReal c = 1 / std::sqrt(t * t + 1), s = t * c;
                PxMat33 rotation = PxMat33::identity();
                rotation[p][p] = c, rotation[q][q] = c, rotation[q][p] = s, rotation[p][q] = -s;
                m = rotation.getTranspose() * m * rotation;
                axes = axes * rotation;
            }
    }
    diagonal = PxVec3(m[0][0], m[1][1], m[2][2]);
    if (axes.getDeterminant() < 0)
        axes.column2 = -axes.column2;
}

PxQuat QuatFromMatrix(const PxMat33& m)
{
    const PxReal trace = Trace(m);
    PxQuat q;
    if (trace > 0)
    {
        const PxReal s = std::sqrt(trace + 1) * 2;
        q = PxQuat((m[1][2] - m[2][1]) / s, (m[2][0] - m[0][2]) / s, (m[0][1] - m[1][0]) / s, 0.25f * s);
    }
    else if (m[0][0] > m[1][1] && m[0][0] > m[2][2])
    {
        const PxReal s = std::sqrt(1 + m[0][0] - m[1][1] - m[2][2]) * 2;
        q = PxQuat(0.25f * s, (m[1][0] + m[0][1]) / s, (m[2][0] + m[0][2]) / s, (m[1][2] - m[2][1]) / s);
    }
    else if (m[1][1] > m[2][2])
    {
        const PxReal s = std::sqrt(1 + m[1][1] - m[0][0] - m[2][2]) * 2;
        q = PxQuat((m[1][0] + m[0][1]) / s, 0.25f * s, (m[2][1] + m[1][2]) / s, (m[2][0] - m[0][2]) / s);
    }
    else
    {
        const PxReal s = std::sqrt(1 + m[2][2] - m[0][0] - m[1][1]) * 2;
        q = PxQuat((m[2][0] + m[0][2]) / s, (m[2][1] + m[1][2]) / s, 0.25f * s, (m[0][1] - m[1][0]) / s);
    }
    return q.getNormalized();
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
        weighted += part.pose.transform(part.mass.centre) * part.mass.volume;
        parts.push_back(part);
    }
    if (parts.empty() || !(volume > 0) || !std::isfinite(volume))
        return false;

    const PxVec3 centre = massLocalPose ? *massLocalPose : weighted / volume;
    const PxReal density = mass / volume;
    PxMat33 inertia(PxVec3(0), PxVec3(0), PxVec3(0));
    for (const Placed& part : parts)
    {
        const PxMat33 rotation(part.pose.q);
        const PxVec3 d = part.pose.transform(part.mass.centre) - centre;
        inertia = inertia + rotation * part.mass.inertia * rotation.getTranspose() +
                  (PxMat33::identity() * d.magnitudeSquared() - massprops::OuterProduct(d, d)) * part.mass.volume;
    }
    inertia = inertia * density;
    PxVec3 principal;
    PxMat33 axes;
    massprops::DiagonaliseSymmetric(inertia, principal, axes);
    principal = principal.maximum(PxVec3(0));
    if (!principal.isFinite())
        return false;
    body.setMass(mass);
    body.setCMassLocalPose(PxTransform(centre, massprops::QuatFromMatrix(axes)));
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
    const PxVec3 centre = body.getGlobalPose().transform(body.getCMassLocalPose().p);
    body.addForce(force, mode, wakeup);
    body.addTorque((position - centre).cross(force), mode, wakeup);
}

void PxRigidBodyExt::addForceAtLocalPos(PxRigidBody& body, const PxVec3& force, const PxVec3& position,
                                        PxForceMode::Enum mode, bool wakeup)
{
    addForceAtPos(body, force, body.getGlobalPose().transform(position), mode, wakeup);
}

void PxRigidBodyExt::addLocalForceAtLocalPos(PxRigidBody& body, const PxVec3& force, const PxVec3& position,
                                             PxForceMode::Enum mode, bool wakeup)
{
    const PxTransform pose = body.getGlobalPose();
    addForceAtPos(body, pose.rotate(force), pose.transform(position), mode, wakeup);
}
} // namespace physx
