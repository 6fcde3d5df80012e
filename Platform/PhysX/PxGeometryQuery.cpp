// The narrow phase: rays, sweeps, overlaps, penetration and bounds for every geometry kind.
// Closed convex kinds (sphere, capsule, box, convex mesh, a single triangle) are handled as a
// "core" (point, segment, box, point set) grown by a radius: GJK gives core distances, conservative
// advancement along GJK normals gives sweeps, and separating axes give the depth of deep overlaps.
// Triangle meshes are walked through their tree in the mesh's vertex space, where the mesh scale
// is undone so that ray parameters and the tree's boxes stay valid.
//
// In this file: mesh frames; convex cores; GJK distance between cores; penetration by separating axes; sweeps of cores;
// triangle mesh walks; rays against solids; planes; whole-geometry helpers.
#include "Platform/PhysX/PxGeometryQuery.h"

#include "Platform/PhysX/Internal/BulletBridge.h"
#include "Platform/PhysX/PxMeshes.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <algorithm>
#include <vector>

namespace physx
{
namespace geomq
{
// Put in faceIndex when the hit has no triangle: raycasts against solids and sweeps against
// anything but a triangle mesh report it.
constexpr PxU32 kNoFace = 0xFFFFFFFFu;
// The distance below which a nonzero GJK answer is not trusted to mean "apart": CorePenetration
// and CoreOverlap then ask the separating axes. SweepCores multiplies it by the size of the
// coordinates.
constexpr PxReal kContactTolerance = 1e-4f;
constexpr PxHitFlags kLocationFlags = PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE;

// ---- Mesh frames -------------------------------------------------------------------------------

// Vertex space -> world: world = linear * v + p, with the mesh scale inside `linear`.
struct MeshFrame
{
    PxMat33 linear, inverse;
    PxVec3 p;
    // False when the linear part cannot be inverted. `inverse` then holds no usable map, so
    // toVertex and normalToWorld may be called only on a valid frame, while toWorld needs just
    // `linear` and `p`.
    bool valid = false;

    PxVec3 toWorld(const PxVec3& v) const { return linear * v + p; }
    PxVec3 toVertex(const PxVec3& w) const { return inverse * (w - p); }
    // World direction of a vertex-space face normal (the inverse transpose keeps it outward).
    PxVec3 normalToWorld(const PxVec3& n) const { return inverse.transformTranspose(n).getNormalized(); }
};

// Combines mesh scale and pose into one matrix plus an offset. A scale that flattens the mesh, or
// shrinks it too far, gives valid = false: factors of 1e-3 on each axis leave a determinant of
// 1e-9 and pass, factors of 1e-7 leave 1e-21 and fail.
MeshFrame MakeFrame(const PxMeshScale& scale, const PxTransform& pose)
{
    MeshFrame f;
    f.p = pose.p;
    // The common unscaled mesh with a unit rotation: the inverse is the transpose.
    if (scale.isIdentity() && std::fabs(pose.q.magnitudeSquared() - 1.0f) < 1e-6f && pose.q.isFinite())
    {
        // The scale's own rotation can be ignored here: with factors of 1 it turns the vertices
        // and turns them straight back.
        f.linear = PxMat33(pose.q);
        f.inverse = f.linear.getTranspose();
        f.valid = true;
        return f;
    }
    // The order matters: vertices are scaled in the mesh's own frame first, then turned by the
    // pose.
    f.linear = PxMat33(pose.q) * scale.toMat33();
    const PxReal det = f.linear.getDeterminant();
    f.valid = std::isfinite(det) && std::fabs(det) > 1e-20f;
    f.inverse = f.valid ? f.linear.getInverse() : PxMat33();
    return f;
}

// Axis-aligned box around a transformed box: the centre is mapped as a point, and each half extent
// spreads over the world axes by the absolute values of its matrix column. A unit half-extent box
// turned 45 degrees about Z gets 0.707 + 0.707 = 1.414 on X and Y. An empty box is returned as it
// is, since it has no meaningful centre to map.
PxBounds3 TransformBounds(const PxMat33& m, const PxVec3& t, const PxBounds3& b)
{
    if (b.isEmpty())
        return b;
    const PxVec3 c = m * b.getCenter() + t, e = b.getExtents();
    const PxVec3 ext = m.column0.abs() * e.x + m.column1.abs() * e.y + m.column2.abs() * e.z;
    return {c - ext, c + ext};
}

// ---- Convex cores ------------------------------------------------------------------------------

void AddDirection(std::vector<PxVec3>& list, const PxVec3& d)
{
    // Adds a direction unless the list already has it or its opposite. The cross product of two
    // unit vectors has the sine of their angle as its length, so 1e-8 on the square merges
    // directions within about 1e-4 radians. That needs unit vectors in the list already. Fewer
    // directions matter because SatAxes crosses each edge of one shape with each edge of the
    // other.
    const PxVec3 n = d.getNormalized();
    if (n.isZero())
        return;
    for (const PxVec3& e : list)
        if (e.cross(n).magnitudeSquared() < 1e-8f)
            return;
    list.push_back(n);
}

// MakeCore maps a sphere to ePoint, a capsule to eSegment, a box to eBox and a convex mesh to
// ePoints; eTriangle comes from TriangleCore, one mesh triangle at a time.
enum class CoreKind
{
    ePoint,
    eSegment,
    eBox,
    eTriangle,
    ePoints
};

// World-space description of one convex shape, built per query. `kind` says which fields count;
// the others keep their defaults. `r` is the growth around the core: support() and centre() leave
// it out, while extentAlong(), extents() and bounds() include it. `hull` is a borrowed pointer, so
// the mesh must outlive the core.
struct Core
{
    CoreKind kind = CoreKind::ePoint;
    PxVec3 c;       // point, segment or box centre
    PxVec3 axis[3]; // box: axes scaled by the half extents; segment: axis[0] is the half vector
    PxVec3 tri[3];
    std::vector<PxVec3> points; // convex hulls: world corners
    const PxConvexMesh* hull = nullptr;
    MeshFrame hullFrame;
    PxReal r = 0;
    // Hulls: each polygon's outward unit normal (zero where it has none), made by the first
    // closest-point search; made again in every call they were most of a sweep's time.
    mutable std::vector<PxVec3> faceNormals;

    // Farthest point of the core in direction d, without the radius. Only the sign and order of
    // dot products are used, so d need not have unit length.
    PxVec3 support(const PxVec3& d) const
    {
        switch (kind)
        {
        case CoreKind::ePoint:
            return c;
        case CoreKind::eSegment:
            return c + (d.dot(axis[0]) >= 0 ? axis[0] : -axis[0]);
        case CoreKind::eBox:
        {
            // A box's farthest corner is found axis by axis. With half extents (1, 2, 3), no
            // rotation and d = (1, -1, 0) the corner is c + (1, -2, 3): a dot product of zero
            // takes the positive side.
            PxVec3 s = c;
            for (const PxVec3& a : axis)
                s += d.dot(a) >= 0 ? a : -a;
            return s;
        }
        case CoreKind::eTriangle:
        {
            const PxReal d0 = d.dot(tri[0]), d1 = d.dot(tri[1]), d2 = d.dot(tri[2]);
            return d0 >= d1 && d0 >= d2 ? tri[0] : (d1 >= d2 ? tri[1] : tri[2]);
        }
        case CoreKind::ePoints:
        {
            // Plain walk over all corners. The comparison is strict, so the first of several
            // equally far corners wins.
            PxReal best = -PX_MAX_F32;
            PxVec3 s;
            for (const PxVec3& p : points)
                if (d.dot(p) > best)
                    best = d.dot(p), s = p;
            return s;
        }
        }
        return c;
    }
    // A point within the core: the mean of the corners for triangles and hulls, the stored centre
    // otherwise. HullFaceNormals relies on it lying inside the hull to tell outward from inward.
    PxVec3 centre() const
    {
        if (kind == CoreKind::eTriangle)
            return (tri[0] + tri[1] + tri[2]) * (1.0f / 3.0f);
        if (kind == CoreKind::ePoints && !points.empty())
        {
            PxVec3 sum;
            for (const PxVec3& p : points)
                sum += p;
            return sum / PxReal(points.size());
        }
        return c;
    }
    // Largest extent along m of the grown shape.
    PxReal extentAlong(const PxVec3& m) const { return m.dot(support(m)) + r; }
    // extentAlong(m) and extentAlong(-m), with one walk over a hull's corners instead of two (the
    // separating-axis tests ask for both along thousands of axes).
    void extents(const PxVec3& m, PxReal& along, PxReal& against) const
    {
        const PxVec3 back = -m;
        if (kind != CoreKind::ePoints)
        {
            along = extentAlong(m);
            against = extentAlong(back);
            return;
        }
        PxReal most = -PX_MAX_F32, mostBack = -PX_MAX_F32;
        PxVec3 top, bottom;
        for (const PxVec3& p : points)
        {
            // -(m.p) is back.p to the bit: negation is exact, and rounding is the same either way.
            const PxReal d = m.dot(p);
            if (d > most)
                most = d, top = p;
            // Tested apart from the first condition, not as its else: one corner can be the
            // extreme both ways, and the first corner walked always sets both.
            if (-d > mostBack)
                mostBack = -d, bottom = p;
        }
        along = m.dot(top) + r;
        against = back.dot(bottom) + r;
    }
    PxBounds3 bounds() const
    {
        // Each side of the box comes from one support query along a world axis, so it fits the
        // grown shape exactly, apart from rounding. The mesh walks use it as their search box.
        PxBounds3 b;
        for (unsigned i = 0; i < 3; ++i)
        {
            PxVec3 e;
            e[i] = 1;
            b.maximum[i] = support(e)[i] + r;
            b.minimum[i] = support(-e)[i] - r;
        }
        return b;
    }
    // Appends the core's distinct face directions as unit vectors. Opposite faces share one entry,
    // as the axis tests look both ways along an axis, so a box gives 3 and a triangle 1. Points
    // and segments have no faces and add nothing.
    void faces(std::vector<PxVec3>& out) const
    {
        if (kind == CoreKind::eBox)
            for (const PxVec3& a : axis)
                out.push_back(a.getNormalized());
        else if (kind == CoreKind::eTriangle)
            out.push_back((tri[1] - tri[0]).cross(tri[2] - tri[0]).getNormalized());
        else if (kind == CoreKind::ePoints && hull)
            for (const PxHullPolygon& poly : hull->m_Polygons)
                AddDirection(out, hullFrame.normalToWorld(PxVec3(poly.mPlane[0], poly.mPlane[1], poly.mPlane[2])));
    }
    // Appends edge directions for the cross products in SatAxes. Parallel edges count once, so a
    // box gives its three axes instead of twelve edges. Lengths are left as they are for all but
    // hulls, since the cross products are normalised later.
    void edges(std::vector<PxVec3>& out) const
    {
        if (kind == CoreKind::eSegment)
            out.push_back(axis[0]);
        else if (kind == CoreKind::eBox)
            out.insert(out.end(), axis, axis + 3);
        else if (kind == CoreKind::eTriangle)
            out.insert(out.end(), {tri[1] - tri[0], tri[2] - tri[1], tri[0] - tri[2]});
        else if (kind == CoreKind::ePoints && hull)
        {
            const std::vector<PxU8>& indices = hull->m_Indices;
            for (const PxHullPolygon& poly : hull->m_Polygons)
                for (PxU32 i = 0; i < poly.mNbVerts; ++i)
                {
                    // The last corner wraps back to the first: with mIndexBase 8 and 4 corners, i
                    // = 3 joins index entry 11 to entry 8.
                    const size_t a = poly.mIndexBase + i, b = poly.mIndexBase + (i + 1) % poly.mNbVerts;
                    // An edge whose entries fall outside the index list or the corner list is
                    // skipped, and the hull's other edges still count.
                    if (a < indices.size() && b < indices.size() && indices[a] < points.size() &&
                        indices[b] < points.size())
                        AddDirection(out, points[indices[b]] - points[indices[a]]);
                }
        }
    }
};

// Takes world-space corners. The field `c` stays at its default, so the middle of a triangle must
// be asked for through centre().
Core TriangleCore(const PxVec3& a, const PxVec3& b, const PxVec3& c)
{
    Core core;
    core.kind = CoreKind::eTriangle;
    core.tri[0] = a, core.tri[1] = b, core.tri[2] = c;
    return core;
}

// False for geometries that are not closed convex shapes (planes, triangle meshes) or are unusable.
bool MakeCore(const PxGeometry& geometry, const PxTransform& pose, Core& core)
{
    // Starting from a fresh Core drops corners and cached face normals that a reused object may
    // still hold; the hull case below appends to `points`.
    core = Core();
    core.c = pose.p;
    switch (geometry.getType())
    {
    case PxGeometryType::eSPHERE:
        core.kind = CoreKind::ePoint;
        core.r = static_cast<const PxSphereGeometry&>(geometry).radius;
        return true;
    case PxGeometryType::eCAPSULE:
    {
        const auto& capsule = static_cast<const PxCapsuleGeometry&>(geometry);
        core.kind = CoreKind::eSegment;
        // Half of the segment only: the capsule's core runs from c - axis[0] to c + axis[0]. With
        // halfHeight 0 it shrinks to a point and the shape acts as a sphere.
        core.axis[0] = pose.q.getBasisVector0() * capsule.halfHeight;
        core.r = capsule.radius;
        return true;
    }
    case PxGeometryType::eBOX:
    {
        const PxVec3 h = static_cast<const PxBoxGeometry&>(geometry).halfExtents;
        core.kind = CoreKind::eBox;
        core.axis[0] = pose.q.getBasisVector0() * h.x;
        core.axis[1] = pose.q.getBasisVector1() * h.y;
        core.axis[2] = pose.q.getBasisVector2() * h.z;
        return true;
    }
    case PxGeometryType::eCONVEXMESH:
    {
        const auto& convex = static_cast<const PxConvexMeshGeometry&>(geometry);
        const PxConvexMesh* mesh = convex.convexMesh;
        const MeshFrame frame = MakeFrame(convex.scale, pose);
        // The inverse has to exist even though the corners need only the forward map, because
        // faces() turns the hull's plane normals to the world through it.
        if (!mesh || mesh->m_Vertices.empty() || !frame.valid)
            return false;
        core.kind = CoreKind::ePoints;
        core.hull = mesh;
        core.hullFrame = frame;
        // All corners go to world space once, so the many support queries that follow are plain
        // dot products.
        for (const PxVec3& v : mesh->m_Vertices)
            core.points.push_back(frame.toWorld(v));
        return true;
    }
    default:
        return false;
    }
}

// ---- GJK distance between cores (Bullet's) ----------------------------------------------------

// A core as a Bullet convex shape without margin, `shift` moving it (sweeps) without a copy.
class CoreShape final : public btConvexInternalShape
{
  public:
    CoreShape(const Core& core, const PxVec3& shift) : m_Core(core), m_Shift(shift)
    {
        // Bullet would otherwise grow the shape by its default margin. The radii are added by the
        // callers, so here the margin must be zero for distances to be those of the bare cores.
        m_shapeType = CUSTOM_CONVEX_SHAPE_TYPE;
        m_collisionMargin = 0;
    }
    btVector3 localGetSupportingVertexWithoutMargin(const btVector3& d) const override
    {
        // Moving a shape does not change which of its points is farthest, so the shift is just
        // added to the answer. Gjk passes identity transforms, which makes these local coordinates
        // world coordinates.
        return bullet::ToBt(m_Core.support(bullet::ToPx(d)) + m_Shift);
    }
    btVector3 localGetSupportingVertex(const btVector3& d) const override
    {
        return localGetSupportingVertexWithoutMargin(d);
    }
    void batchedUnitVectorGetSupportingVertexWithoutMargin(const btVector3* d, btVector3* out, int n) const override
    {
        for (int i = 0; i < n; ++i)
            out[i] = localGetSupportingVertexWithoutMargin(d[i]);
    }
    void calculateLocalInertia(btScalar, btVector3& inertia) const override { inertia.setZero(); }
    const char* getName() const override { return "Core"; }
    int getNumPreferredPenetrationDirections() const override { return 0; }
    void getPreferredPenetrationDirection(int, btVector3&) const override {}

  private:
    const Core& m_Core;
    PxVec3 m_Shift;
};

// Distance between two bare cores. Callers compare it with A.r + B.r themselves, so two touching
// unit spheres show distance 2, not 0. The closest points are meant for use when overlap is false.
struct GjkResult
{
    bool overlap = false;
    PxReal distance = 0;
    PxVec3 pa, pb; // closest points of the cores
};

// Bullet's solver with A moved by shiftA. The line between the two centres is its starting guess.
// When the solver gives no distance, the closest points and the distance keep their zero defaults.
GjkResult Gjk(const Core& A, const Core& B, const PxVec3& shiftA = PxVec3())
{
    const CoreShape a(A, shiftA), b(B, PxVec3());
    btGjkEpaSolver2::sResults r;
    GjkResult result;
    // A failure means the cores touch: counted as overlapping.
    result.overlap = !btGjkEpaSolver2::Distance(&a, btTransform::getIdentity(), &b, btTransform::getIdentity(),
                                                bullet::ToBt(A.centre() + shiftA - B.centre()), r);
    if (!result.overlap)
        result.distance = r.distance, result.pa = bullet::ToPx(r.witnesses[0]),
        result.pb = bullet::ToPx(r.witnesses[1]);
    return result;
}

// Exact distances where a core is a point or a segment and the other a box or a hull: the box's
// closest point is a clamp in its frame, the hull's the nearest point of the faces in front, and
// along a segment that distance is convex, so a golden-section search finds its least value to
// float precision. No margin, no iteration that can stop early.
PxVec3 BoxClosestPoint(const Core& box, const PxVec3& p)
{
    // The axes carry the half extents as their length, so d.a / |a|^2 is the position in half
    // extents, and clamping it to [-1, 1] lands on or in the box. With axis (2, 0, 0) and d.x = 3
    // it is 6 / 4 = 1.5, clamped to 1, which gives 2 along X. The half extents must be positive,
    // as the geometry's isValid demands.
    const PxVec3 d = p - box.c;
    PxVec3 q = box.c;
    for (const PxVec3& a : box.axis)
        q += a * std::clamp(d.dot(a) / a.magnitudeSquared(), -1.0f, 1.0f);
    return q;
}

// A point's closest point on a segment.
PxVec3 SegmentClosestPoint(const PxVec3& a, const PxVec3& b, const PxVec3& p)
{
    // The clamp keeps the answer between the ends: for a = (0, 0, 0), b = (4, 0, 0) and p = (6, 1,
    // 0) the factor 24 / 16 becomes 1 and b is returned. A segment without length answers a.
    const PxVec3 ab = b - a;
    const PxReal len2 = ab.magnitudeSquared();
    return len2 > 0 ? a + ab * std::clamp((p - a).dot(ab) / len2, 0.0f, 1.0f) : a;
}

// Usable polygons of a hull core: at least three corners, all within the index list.
bool HullPolygonUsable(const PxConvexMesh& mesh, const PxHullPolygon& polygon)
{
    return polygon.mNbVerts >= 3 && size_t(polygon.mIndexBase) + polygon.mNbVerts <= mesh.m_Indices.size();
}

// Fills the hull core's normal cache on the first call and returns it afterwards; a full cache is
// known by having one entry per polygon. It writes through a const Core, so one Core must not be
// queried from two threads at once.
const std::vector<PxVec3>& HullFaceNormals(const Core& hull)
{
    const PxConvexMesh& mesh = *hull.hull;
    if (hull.faceNormals.size() == mesh.m_Polygons.size())
        return hull.faceNormals;
    const PxVec3 centre = hull.centre();
    // Zero stands for "no normal". Polygons that are unusable or have no area keep it, and
    // HullClosestPoint passes over them.
    hull.faceNormals.assign(mesh.m_Polygons.size(), PxVec3(0));
    for (size_t f = 0; f < mesh.m_Polygons.size(); ++f)
    {
        const PxHullPolygon& polygon = mesh.m_Polygons[f];
        if (!HullPolygonUsable(mesh, polygon))
            continue;
        const PxU32 n = polygon.mNbVerts;
        auto corner = [&](PxU32 k) { return hull.points[mesh.m_Indices[polygon.mIndexBase + k % n]]; };
        // Newell's normal, turned away from the hull's centre.
        PxVec3 normal(0);
        // The sum is the polygon's normal with twice its area as length. For corners (1, 1), (-1,
        // 1), (-1, -1), (1, -1) at height 1 above the centre the sideways parts cancel and (0, 0,
        // 8) is left, for an area of 4.
        for (PxU32 k = 0; k < n; ++k)
            normal += (corner(k) - centre).cross(corner(k + 1) - centre);
        if (normal.isZero())
            continue;
        normal.normalize();
        // The corners' winding is not relied on: a mirroring mesh scale reverses it, but the
        // outward side is still the one away from the centre.
        if ((corner(0) - centre).dot(normal) < 0)
            normal = -normal;
        hull.faceNormals[f] = normal;
    }
    return hull.faceNormals;
}

// A hull's closest point to p (p itself inside): the nearest point of the faces p lies in front of.
PxVec3 HullClosestPoint(const Core& hull, const PxVec3& p)
{
    // Only faces with p in front can hold the closest point of a convex body. For each of those
    // the nearest point is either p dropped onto the face or, when that lands outside the polygon,
    // a point on one of its edges; the least distance over the faces wins.
    const PxConvexMesh& mesh = *hull.hull;
    const std::vector<PxVec3>& normals = HullFaceNormals(hull);
    PxVec3 best = p;
    PxReal bestDistance = PX_MAX_F32;
    bool outside = false;
    for (size_t f = 0; f < mesh.m_Polygons.size(); ++f)
    {
        const PxHullPolygon& polygon = mesh.m_Polygons[f];
        const PxVec3& normal = normals[f];
        if (normal.isZero() || !HullPolygonUsable(mesh, polygon))
            continue;
        const PxU32 n = polygon.mNbVerts;
        auto corner = [&](PxU32 k) { return hull.points[mesh.m_Indices[polygon.mIndexBase + k % n]]; };
        const PxVec3 a = corner(0);
        const PxReal height = (p - a).dot(normal);
        if (height <= 0)
            continue;
        outside = true;
        const PxVec3 projected = p - normal * height;
        bool inside = true;
        for (PxU32 k = 0; k < n && inside; ++k)
        {
            // Two signs are compared: the side of this edge the dropped point lies on, and the
            // side the next corner lies on. Both flip with the winding, so their product does not
            // depend on it. Three corners in a line give 0, which does not rule the point out.
            const PxVec3 e0 = corner(k), e1 = corner(k + 1);
            const PxReal side = (e1 - e0).cross(projected - e0).dot(normal);
            // The corners may turn either way about the outward normal.
            inside = side * (e1 - e0).cross(corner(k + 2) - e0).dot(normal) >= 0;
        }
        PxVec3 q = projected;
        if (!inside)
        {
            PxReal nearest = PX_MAX_F32;
            for (PxU32 k = 0; k < n; ++k)
            {
                // Measured from p itself, not from its projection, so the result can be compared
                // directly with those of the other faces.
                const PxVec3 c = SegmentClosestPoint(corner(k), corner(k + 1), p);
                if ((c - p).magnitudeSquared() < nearest)
                    nearest = (c - p).magnitudeSquared(), q = c;
            }
        }
        if ((q - p).magnitudeSquared() < bestDistance)
            bestDistance = (q - p).magnitudeSquared(), best = q;
    }
    // With no face in front, p is in the hull and is its own closest point; ExactDistance then
    // gets distance 0, which it reports as overlap.
    return outside ? best : p;
}

// Handles a point or segment against a box or hull, in either order, and answers false for other
// pairs, with `out` untouched. It looks for the place s in [-1, 1] along the segment with the
// least squared distance to the solid.
bool ExactDistance(const Core& A, const Core& B, const PxVec3& shiftA, GjkResult& out)
{
    auto solid = [](const Core& c) { return c.kind == CoreKind::eBox || (c.kind == CoreKind::ePoints && c.hull); };
    auto line = [](const Core& c) { return c.kind == CoreKind::ePoint || c.kind == CoreKind::eSegment; };
    const bool solidB = solid(B) && line(A), solidA = solid(A) && line(B);
    if (!solidA && !solidB)
        return false;
    const Core& target = solidB ? B : A;
    const Core& moving = solidB ? A : B;
    // The target moves by -shiftA relative to A: the line moves by +shiftA when it is A, else by -shiftA.
    const PxVec3 shift = solidB ? shiftA : -shiftA;
    // Zero for a point core, so at(s) is the same place for every s and the search below can be
    // left out.
    const PxVec3 half = moving.kind == CoreKind::eSegment ? moving.axis[0] : PxVec3();
    auto at = [&](PxReal s) { return moving.c + shift + half * s; };
    auto closest = [&](const PxVec3& p)
    { return target.kind == CoreKind::eBox ? BoxClosestPoint(target, p) : HullClosestPoint(target, p); };
    auto gap = [&](PxReal s)
    {
        const PxVec3 p = at(s);
        return (p - closest(p)).magnitudeSquared();
    };
    PxReal best = 0;
    if (moving.kind == CoreKind::eSegment)
    {
        // Golden-section search. The ratio lets one of the two inner points be used again, so a
        // pass costs a single new gap(). It starts at -0.236 and 0.236, and the interval shrinks
        // to 0.618 of its length each time: from 2 it is below 1e-7 after about 35 passes, well
        // within the limit of 48.
        constexpr PxReal kGolden = 0.6180339887f;
        PxReal lo = -1, hi = 1, x1 = hi - kGolden * (hi - lo), x2 = lo + kGolden * (hi - lo);
        PxReal f1 = gap(x1), f2 = gap(x2);
        for (int i = 0; i < 48 && hi - lo > 1e-7f; ++i)
        {
            if (f1 <= f2)
                hi = x2, x2 = x1, f2 = f1, x1 = hi - kGolden * (hi - lo), f1 = gap(x1);
            else
                lo = x1, x1 = x2, f1 = f2, x2 = lo + kGolden * (hi - lo), f2 = gap(x2);
        }
        best = f1 <= f2 ? x1 : x2;
        PxReal bestGap = std::min(f1, f2);
        // The inner points come close to the ends but do not reach them. Trying both ends gives
        // the exact value where a capsule's tip is nearest.
        for (const PxReal end : {-1.0f, 1.0f})
            if (const PxReal g = gap(end); g < bestGap)
                best = end, bestGap = g;
    }
    const PxVec3 p = at(best), q = closest(p);
    out.distance = (p - q).magnitude();
    // Overlap here means the bare segment or point reaches the solid. Whether the radius closes
    // the remaining distance is for the caller to judge.
    out.overlap = out.distance == 0;
    // Witnesses where the caller has them: A shifted, B as it is (a solid A was measured unshifted
    // against the line moved back).
    out.pa = solidB ? p : q + shiftA;
    out.pb = solidB ? q : p + shiftA;
    return true;
}

GjkResult CoreDistance(const Core& A, const Core& B, const PxVec3& shiftA = PxVec3())
{
    // Both ways give the same kind of result: bare cores, world points, A shifted. Callers need
    // not know which one answered.
    GjkResult exact;
    if (ExactDistance(A, B, shiftA, exact))
        return exact;
    return Gjk(A, B, shiftA);
}

// ---- Penetration by separating axes ------------------------------------------------------------

// Smallest push of A along candidate axes that separates the grown shapes. Exact when the cores
// are polytopes (the candidates hold every face of their Minkowski difference).
// Boxes, hulls and triangles: separating axes decide exactly.
bool IsPolytope(const Core& c)
{
    // The radius is part of the test: a box or hull swept with inflation has r > 0 and rounded
    // edges, for which face and edge axes are no longer enough, so it takes the route for curved
    // shapes.
    return c.r == 0 && (c.kind == CoreKind::eBox || c.kind == CoreKind::eTriangle || c.kind == CoreKind::ePoints);
}

// Faces and edge crosses are every axis two polytopes need; curved cores add their own.
void SatAxes(const Core& A, const Core& B, std::vector<PxVec3>& axes)
{
    // Collects candidate axes, neither normalised nor free of zero vectors, so the callers
    // normalise and skip the zero ones. Two boxes give 3 + 3 faces and 9 edge pairs, 15 axes in
    // all; a box and a triangle give 3 + 1 + 9 = 13.
    thread_local std::vector<PxVec3> edgesA, edgesB; // kept: queries run often
    axes.clear();
    edgesA.clear();
    edgesB.clear();
    A.faces(axes);
    B.faces(axes);
    A.edges(edgesA);
    B.edges(edgesB);
    for (const PxVec3& ea : edgesA)
        for (const PxVec3& eb : edgesB)
            axes.push_back(ea.cross(eb));
    if (IsPolytope(A) && IsPolytope(B))
        return;
    for (const std::vector<PxVec3>* list : {&edgesA, &edgesB})
        for (const PxVec3& e : *list)
        {
            // Perpendiculars of lone segments (parallel capsules, a sphere on a capsule's axis).
            const PxVec3 helper = std::fabs(e.x) < 0.9f * e.magnitude() ? PxVec3(1, 0, 0) : PxVec3(0, 1, 0);
            // The helper is chosen so that it is not nearly parallel to e, which would make the
            // cross product vanish. The two products span the plane across e: for e = (0, 0, 2)
            // they are (0, 2, 0) and (-4, 0, 0).
            axes.push_back(e.cross(helper));
            axes.push_back(e.cross(e.cross(helper)));
        }
    // The line between the centres is the axis that matters for two spheres, which have no faces
    // or edges. It is zero when the centres coincide, so the world axes follow and some usable
    // direction is left.
    axes.push_back(A.centre() - B.centre());
    axes.insert(axes.end(), {PxVec3(1, 0, 0), PxVec3(0, 1, 0), PxVec3(0, 0, 1)});
}

void SatPenetration(const Core& A, const Core& B, PxVec3& direction, PxReal& depth)
{
    // Tries each axis both ways and keeps the smallest push. `direction` is the unit vector along
    // which A leaves B. A negative depth means that some axis already separates the shapes, and
    // callers test for that. The axis list is kept per thread to save allocations.
    thread_local std::vector<PxVec3> axes;
    SatAxes(A, B, axes);
    depth = PX_MAX_F32;
    direction = PxVec3(1, 0, 0);
    for (const PxVec3& axis : axes)
    {
        const PxVec3 unit = axis.getNormalized();
        if (unit.isZero())
            continue;
        PxReal aAlong, aAgainst, bAlong, bAgainst;
        A.extents(unit, aAlong, aAgainst);
        B.extents(unit, bAlong, bAgainst);
        // Pushing A along m takes B's extent along m and A's against it.
        if (const PxReal d = bAlong + aAgainst; d < depth)
            depth = d, direction = unit;
        // With A on [-1, 1] and B on [0.5, 2.5] along m, pushing A along m takes 2.5 + 1 = 3.5,
        // and against m -0.5 + 1 = 0.5, so the answer is -m with depth 0.5. On a tie the earlier
        // axis stays, and SatAxes lists faces before edge pairs.
        if (const PxReal d = bAgainst + aAlong; d < depth)
            depth = d, direction = -unit;
    }
}

// Boxes and triangles have few axes: those decide at once, where GJK's float answer can miss a
// shallow touch of a small box on a wide one. Hulls have many: GJK rules out the clear cases first.
bool FewAxes(const Core& A, const Core& B)
{
    // Hulls are left out because the axes grow with the product of the edge counts: two hulls with
    // 20 edge directions each make 400 cross products.
    return IsPolytope(A) && IsPolytope(B) && A.kind != CoreKind::ePoints && B.kind != CoreKind::ePoints;
}

// Tells whether A and B touch or overlap, and if so the unit direction and depth of the push that
// frees A. The outputs may be written even when the answer is false, so callers must look at the
// result first.
bool CorePenetration(const Core& A, const Core& B, PxVec3& direction, PxReal& depth)
{
    if (!FewAxes(A, B))
    {
        const GjkResult g = CoreDistance(A, B);
        const PxReal radii = A.r + B.r;
        if (!g.overlap && g.distance > kContactTolerance)
        {
            // The cores are clearly apart, so only the radii can meet, and the line between the
            // closest points is the push direction. Two unit spheres with centres 1.5 apart get
            // depth 2 - 1.5 = 0.5.
            if (g.distance > radii)
                return false;
            direction = (g.pa - g.pb).getNormalized();
            depth = radii - g.distance;
            return true;
        }
    }
    // Cores touch or overlap (GJK's answer near zero is only "close"): separating axes decide.
    SatPenetration(A, B, direction, depth);
    // Depth 0 is a touch and counts as penetration.
    return depth >= 0;
}

bool CoreOverlap(const Core& A, const Core& B)
{
    if (!FewAxes(A, B))
    {
        const GjkResult g = CoreDistance(A, B);
        // GJK's answer stands when it is clear, or when a curved core takes part. Two polytopes
        // with a hull among them that come out apart but within the tolerance go on to the
        // separating axes, as the distance is too small to trust.
        if (g.overlap || g.distance > A.r + B.r + kContactTolerance || !(IsPolytope(A) && IsPolytope(B)))
            return g.overlap || g.distance <= A.r + B.r;
    }
    PxVec3 direction;
    PxReal depth;
    SatPenetration(A, B, direction, depth);
    return depth >= 0;
}

// ---- Sweeps of cores ---------------------------------------------------------------------------

struct SweepResult
{
    PxReal t = 0;
    PxVec3 normal, position;
    // Where this is set, t is 0 and the normal is simply the reverse of the sweep direction,
    // because there is no surface of first contact.
    bool initialOverlap = false;
};

// Polytopes meet when the last of their separating axes closes, provided none opened before:
// exact, unlike stepping towards them.
bool SweepPolytopes(const Core& A, const Core& B, const PxVec3& dir, PxReal maxDistance, PxReal tolerance,
                    SweepResult& out)
{
    thread_local std::vector<PxVec3> axes;
    SatAxes(A, B, axes);
    // On each axis the two intervals overlap from t0 to t1. The shapes meet while all axes overlap
    // at once: from the latest t0 to the earliest t1. For unit half-extent boxes at x = 0 and x =
    // 5 moving along +X this is from 4 - 1 = 3 to 6 + 1 = 7.
    PxReal enter = -PX_MAX_F32, leave = PX_MAX_F32;
    PxVec3 normal = -dir;
    for (const PxVec3& axis : axes)
    {
        const PxVec3 m = axis.getNormalized();
        if (m.isZero())
            continue;
        // A's interval [aMin, aMax] on the axis moves by t * v against B's.
        PxReal aMax, aAgainst, bMax, bAgainst;
        A.extents(m, aMax, aAgainst);
        B.extents(m, bMax, bAgainst);
        const PxReal aMin = -aAgainst, bMin = -bAgainst;
        const PxReal v = dir.dot(m);
        // No motion along this axis: the shapes are apart on it for the whole sweep, which rules
        // out a hit, or it sets no limit. This also keeps the divisions below away from zero.
        if (std::fabs(v) < 1e-9f)
        {
            if (aMin > bMax + tolerance || aMax < bMin - tolerance)
                return false;
            continue;
        }
        PxReal t0 = (bMin - aMax) / v, t1 = (bMax - aMin) / v;
        if (t0 > t1)
            std::swap(t0, t1);
        // The axis that closes last is the one of the contact. Its sign is chosen against the
        // motion, so the normal points from B back towards A.
        if (t0 > enter)
            enter = t0, normal = v > 0 ? -m : m;
        leave = std::min(leave, t1);
    }
    // Touching within the tolerance and moving apart is no hit.
    if (enter > leave || leave <= tolerance || enter > maxDistance)
        return false;
    // A start overlap has to be deeper than the tolerance. Entry times between -tolerance and 0
    // count as touching: t becomes 0, but the real contact normal is kept.
    out.initialOverlap = enter < -tolerance;
    out.t = out.initialOverlap ? 0 : std::max(0.0f, enter);
    out.normal = out.initialOverlap ? -dir : normal;
    // The corner of A farthest towards B, moved to the contact. Where two faces meet flat this is
    // still one corner, not the middle of the contact area.
    out.position = A.support(-out.normal) + dir * out.t;
    return true;
}

// Conservative advancement: each step moves A to the plane that separates it from B along the
// current closest direction, so it never passes through B.
bool SweepCores(const Core& A, const Core& B, const PxVec3& dir, PxReal maxDistance, SweepResult& out)
{
    const PxReal radii = A.r + B.r;
    // Float positions carry about seven digits: the tolerances follow the coordinates' size.
    const PxVec3 ca = A.centre(), cb = B.centre();
    const PxReal scale = std::max(
        {1.0f, std::fabs(ca.x), std::fabs(ca.y), std::fabs(ca.z), std::fabs(cb.x), std::fabs(cb.y), std::fabs(cb.z)});
    // With coordinates around 1000 the search ends at a gap of 0.01, and 0.1 counts as touching at
    // the start. Fixed values would lie below what float can resolve far from the origin.
    const PxReal converged = 1e-5f * scale, touchingAtStart = kContactTolerance * scale;
    if (IsPolytope(A) && IsPolytope(B))
        return SweepPolytopes(A, B, dir, maxDistance, touchingAtStart, out);
    // `t` is how far A has moved, `gap` the distance left between the grown shapes, and `before`
    // the last place known to be short of the contact, which the halving below needs as its lower
    // end.
    PxReal t = 0, gap = PX_MAX_F32, before = 0;
    PxVec3 lastNormal = -dir;
    GjkResult g;
    for (int iteration = 0; iteration < 100; ++iteration)
    {
        g = CoreDistance(A, B, dir * t);
        // When the cores are almost touching, the difference of the closest points is mostly
        // rounding, so the last good normal is used. In the first pass that is the reverse of the
        // sweep direction.
        PxVec3 normal = lastNormal;
        if (!g.overlap && g.distance > 1e-6f * scale)
            normal = (g.pa - g.pb).getNormalized();
        gap = g.overlap ? -PX_MAX_F32 : g.distance - radii;
        if (iteration > 0 && gap < 0)
        {
            // A step passed the contact (its closest points were only nearly closest, so the plane
            // it moved to did not quite separate): the contact lies between the last two places.
            PxReal lo = before, hi = t;
            // `lo` stays on the separated side and `hi` on the touching side; their distance is
            // halved until it is within float precision of the coordinates.
            for (int halving = 0; halving < 60 && hi - lo > 1e-6f * scale; ++halving)
            {
                const PxReal mid = 0.5f * (lo + hi);
                const GjkResult m = CoreDistance(A, B, dir * mid);
                (!m.overlap && m.distance - radii > 0 ? lo : hi) = mid;
            }
            g = CoreDistance(A, B, dir * lo);
            if (!g.overlap && g.distance > 1e-6f * scale)
                lastNormal = (g.pa - g.pb).getNormalized();
            // The separated end is reported, so the shape placed at the hit distance stands just
            // short of the surface rather than in it.
            out.t = lo;
            out.normal = lastNormal;
            out.position = g.overlap ? A.support(-lastNormal) + dir * lo : g.pb + lastNormal * B.r;
            return true;
        }
        if (g.overlap)
            gap = 0;
        if (iteration == 0 && gap < 0)
        {
            out.initialOverlap = true;
            out.t = 0;
            out.normal = -dir;
            out.position = A.centre();
            return true;
        }
        if (iteration == 0 && gap <= touchingAtStart && -dir.dot(normal) <= 0)
            return false; // touching and moving apart
        lastNormal = normal;
        if (gap <= (iteration == 0 ? touchingAtStart : converged))
            break;
        // The share of each unit of motion that closes the gap. With gap 2 and a direction 60
        // degrees off the normal it is 0.5, so A can move 4 before it reaches the separating
        // plane.
        const PxReal approach = -dir.dot(normal);
        // Sliding along the separating plane or away from it never brings the convex shapes
        // together, and a tiny divisor would make the step explode.
        if (approach <= 1e-7f)
            return false;
        before = t;
        t += gap / approach;
        // Written as a negated comparison so that a NaN step also ends the sweep as a miss.
        if (!(t <= maxDistance))
            return false;
    }
    // A graze converging slowly counts once it is within the looser tolerance.
    if (gap > touchingAtStart)
        return false;
    out.t = t;
    out.normal = lastNormal;
    // On B's surface: the closest point of its core, moved out by B's radius. When the cores
    // overlap there is no such point, and A's foremost core point is used.
    out.position = g.overlap ? A.support(-lastNormal) + dir * t : g.pb + lastNormal * B.r;
    return true;
}

// ---- Triangle mesh walks -----------------------------------------------------------------------

struct MeshTriangle
{
    PxU32 index;
    PxVec3 v[3]; // vertex space
};

bool ReadMeshTriangle(const PxTriangleMesh& mesh, PxU32 index, MeshTriangle& tri)
{
    // Fetches the three corners in vertex space. A corner index beyond the vertex list gives
    // false, and the walk then leaves that triangle out.
    tri.index = index;
    for (int c = 0; c < 3; ++c)
    {
        const PxU32 vi = mesh.m_Triangles[size_t(index) * 3 + c];
        if (vi >= mesh.m_Vertices.size())
            return false;
        tri.v[c] = mesh.m_Vertices[vi];
    }
    return true;
}

// Hands the triangles of the leaves Bullet's tree reaches to visit(triangle) until it answers false.
template <typename Visit> struct MeshLeaves final : btNodeOverlapCallback
{
    MeshLeaves(const PxTriangleMesh& m, Visit& v) : mesh(m), visit(v) {}
    // Bullet's tree walk has no early exit, so after visit() answers false the remaining leaves
    // are still delivered and merely ignored here. The first argument, Bullet's sub-part number,
    // is not used.
    void processNode(int, int index) override
    {
        MeshTriangle tri;
        if (!stopped && ReadMeshTriangle(mesh, static_cast<PxU32>(index), tri))
            stopped = !visit(tri);
    }
    const PxTriangleMesh& mesh;
    Visit& visit;
    bool stopped = false;
};

// The triangles whose boxes meet the vertex-space box.
template <typename Visit> void WalkMeshBox(const PxTriangleMesh& mesh, const PxBounds3& box, Visit visit)
{
    // A mesh without a tree gets no visits, which callers see as no contact.
    MeshLeaves<Visit> leaves(mesh, visit);
    if (btBvhTriangleMeshShape* tree = mesh.tree().shape.get())
        tree->getOptimizedBvh()->reportAabbOverlappingNodex(&leaves, bullet::ToBt(box.minimum),
                                                            bullet::ToBt(box.maximum));
}

// World box -> the vertex-space box that holds it.
PxBounds3 WorldBoxToVertex(const MeshFrame& frame, const PxBounds3& world)
{
    // The inverse map w -> inverse * w - inverse * p, written as a matrix and an offset. Under
    // rotation the resulting box is larger than needed, so walks may hand over triangles outside
    // the world box, and the visitors do the exact test.
    return TransformBounds(frame.inverse, -(frame.inverse * frame.p), world);
}

// Ray against one triangle (any direction length: t is in units of d). `front` is true when the
// ray meets the side the winding faces; back faces are skipped unless `bothSides`. Most candidates
// miss, so the bary tests run on undivided values and only a hit pays the division and the
// degenerate-triangle test.
bool RayTriangle(const PxVec3& o, const PxVec3& d, const PxVec3& a, const PxVec3& b, const PxVec3& c, bool bothSides,
                 PxReal& t, PxReal& u, PxReal& v, bool& front)
{
    const PxVec3 e1 = b - a, e2 = c - a;
    const PxVec3 pvec = d.cross(e2);
    const PxReal det = e1.dot(pvec);
    // Positive when d runs against e1 x e2, the side the winding faces. Zero, a ray in the
    // triangle's plane, counts as a back face and is thrown out later by the size test.
    front = det > 0;
    if (!front && !bothSides)
        return false;
    const PxReal sign = front ? 1.0f : -1.0f, size = det * sign;
    constexpr PxReal kEdge = 1e-6f;
    // Lets a hit lie about a millionth outside the triangle, so a ray running exactly along a
    // shared edge is not missed by both neighbours.
    const PxReal slack = kEdge * size;
    const PxVec3 tvec = o - a;
    const PxReal uu = tvec.dot(pvec) * sign;
    if (uu < -slack || uu > size + slack)
        return false;
    const PxVec3 qvec = tvec.cross(e1);
    const PxReal vv = d.dot(qvec) * sign;
    if (vv < -slack || uu + vv > size + slack)
        return false;
    const PxReal tt = e2.dot(qvec) * sign;
    // Drops hits behind the origin and triangles too thin for the ray. The limit is scaled by the
    // edge and ray lengths, so it does not depend on the mesh's units; the negated form also drops
    // NaN.
    if (tt < 0 || !(size * size > 1e-24f * e1.magnitudeSquared() * e2.magnitudeSquared() * d.magnitudeSquared()))
        return false;
    // For a = (0, 0, 0), b = (1, 0, 0), c = (0, 1, 0) and a ray from (0.25, 0.25, 2) straight
    // down, size is 1, uu and vv are 0.25 and tt is 2. u is the weight of b and v that of c.
    const PxReal inv = 1.0f / size;
    t = tt * inv, u = uu * inv, v = vv * inv;
    return true;
}

PxU32 RaycastMesh(const PxVec3& origin, const PxVec3& dir, const PxTriangleMeshGeometry& geometry,
                  const PxTransform& pose, PxReal maxDistance, PxHitFlags hitFlags, PxU32 maxHits, PxRaycastHit* hits,
                  bool anyHit)
{
    const PxTriangleMesh* mesh = geometry.triangleMesh;
    const MeshFrame frame = MakeFrame(geometry.scale, pose);
    if (!mesh || !mesh->tree().shape || !frame.valid)
        return 0;
    const bool bothSides =
        (hitFlags & PxHitFlag::eMESH_BOTH_SIDES) || (geometry.meshFlags & PxMeshGeometryFlag::eDOUBLE_SIDED);
    const bool multiple = (hitFlags & PxHitFlag::eMESH_MULTIPLE) && maxHits > 1 && !anyHit;
    // d must not be normalised: the map is linear, so t in vertex space is then the world
    // distance. With a scale of 2, a world direction (1, 0, 0) becomes (0.5, 0, 0), and a surface
    // one vertex unit away is met at t = 2.
    const PxVec3 o = frame.toVertex(origin), d = frame.inverse * dir;
    // Bullet's tree walks a segment, and the nodes it visits are those meeting the segment's box:
    // walk only the part of the ray inside the mesh's (slightly grown) bounds.
    const btBvhTriangleMeshShape& tree = *mesh->tree().shape;
    PxBounds3 bounds(bullet::ToPx(tree.getLocalAabbMin()), bullet::ToPx(tree.getLocalAabbMax()));
    // A flat mesh has no thickness along one axis; the growth keeps rounding from making the ray
    // miss its box.
    bounds.fattenFast(1e-4f * bounds.getExtents().maxElement() + 1e-6f);
    PxReal enter = 0, limit = maxDistance;
    for (int axis = 0; axis < 3; ++axis)
    {
        // The ray does not move along this axis, so it is between the two sides for its whole
        // length or never; dividing by d here would give infinities.
        if (std::fabs(d[axis]) < 1e-30f)
        {
            if (o[axis] < bounds.minimum[axis] || o[axis] > bounds.maximum[axis])
                return 0;
            continue;
        }
        const PxReal inv = 1.0f / d[axis];
        PxReal near = (bounds.minimum[axis] - o[axis]) * inv, far = (bounds.maximum[axis] - o[axis]) * inv;
        if (near > far)
            std::swap(near, far);
        // Keeps the part of the ray within all three pairs of sides. It also brings a huge
        // maxDistance down to a length whose end point can be computed.
        enter = std::max(enter, near), limit = std::min(limit, far);
    }
    if (!(enter <= limit))
        return 0;
    std::vector<PxRaycastHit> found;
    PxRaycastHit closest;
    bool haveClosest = false;
    auto visit = [&](const MeshTriangle& tri)
    {
        PxReal t, u, v;
        bool front;
        if (!RayTriangle(o, d, tri.v[0], tri.v[1], tri.v[2], bothSides, t, u, v, front) || t > limit)
            return true;
        // For equal distances the lower face index wins, so a hit on a shared edge does not depend
        // on the order in which the tree delivers its leaves.
        if (haveClosest && !multiple &&
            (t > closest.distance || (t == closest.distance && tri.index > closest.faceIndex)))
            return true;
        PxRaycastHit hit;
        hit.faceIndex = tri.index;
        hit.flags = kLocationFlags | PxHitFlag::eUV;
        hit.distance = t;
        // Taken from the world ray rather than the triangle's corners, so position and distance
        // always agree.
        hit.position = origin + dir * t;
        const PxVec3 faceNormal = frame.normalToWorld((tri.v[1] - tri.v[0]).cross(tri.v[2] - tri.v[0]));
        hit.normal = front ? faceNormal : -faceNormal;
        hit.u = u, hit.v = v;
        if (multiple)
            found.push_back(hit);
        else
            closest = hit, haveClosest = true;
        // With anyHit the walk ends at the first triangle struck, which need not be the nearest.
        return !anyHit;
    };
    MeshLeaves<decltype(visit)> leaves(*mesh, visit);
    const_cast<btBvhTriangleMeshShape&>(tree).getOptimizedBvh()->reportRayOverlappingNodex(
        &leaves, bullet::ToBt(o + d * enter), bullet::ToBt(o + d * limit));
    if (!multiple)
    {
        if (haveClosest)
            hits[0] = closest;
        return haveClosest ? 1 : 0;
    }
    std::sort(found.begin(), found.end(),
              [](const PxRaycastHit& a, const PxRaycastHit& b)
              { return a.distance < b.distance || (a.distance == b.distance && a.faceIndex < b.faceIndex); });
    // All hits are collected and sorted before the cut, so the ones kept are the nearest maxHits.
    // Cutting during the walk would keep whichever came first in the tree.
    const PxU32 count = std::min<PxU32>(maxHits, static_cast<PxU32>(found.size()));
    std::copy(found.begin(), found.begin() + count, hits);
    return count;
}

// ---- Rays against solids -----------------------------------------------------------------------

// Ray against a solid in its local frame: `inside` when the origin is in it, else the entry.
struct LocalRayHit
{
    // When set, t and normal mean nothing, and RaycastSolid fills in distance 0 and the reversed
    // ray direction.
    bool inside = false;
    PxReal t = 0;
    PxVec3 normal; // local
};

// Expects d of unit length, as the quadratic's first factor is taken as 1. From (-5, 0, 0) along
// +X against a unit sphere at the origin, b = -5, c = 24, disc = 1 and t = 5 - 1 = 4. An origin
// outside that heads away is rejected early.
bool RaySphereLocal(const PxVec3& o, const PxVec3& d, const PxVec3& centre, PxReal radius, PxReal& t)
{
    const PxVec3 m = o - centre;
    const PxReal b = m.dot(d), c = m.magnitudeSquared() - radius * radius;
    if (c > 0 && b > 0)
        return false;
    const PxReal disc = b * b - c;
    if (disc < 0)
        return false;
    t = std::max(0.0f, -b - std::sqrt(disc));
    return true;
}

bool RayCapsuleLocal(const PxVec3& o, const PxVec3& d, PxReal hh, PxReal radius, LocalRayHit& hit)
{
    // The nearest point of the axis decides whether the origin is inside, which covers the
    // cylinder and both round ends with one test.
    const PxVec3 onAxis(std::clamp(o.x, -hh, hh), 0, 0);
    if ((o - onAxis).magnitudeSquared() <= radius * radius)
    {
        hit.inside = true;
        return true;
    }
    PxReal best = PX_MAX_F32;
    // The side of the cylinder (axis X).
    const PxReal a = d.y * d.y + d.z * d.z;
    // `a` is the squared sine of the angle between ray and axis. A ray almost parallel to the axis
    // cannot enter through the side, so only the end spheres are tried.
    if (a > 1e-12f)
    {
        const PxReal b = o.y * d.y + o.z * d.z, c = o.y * o.y + o.z * o.z - radius * radius;
        const PxReal disc = b * b - a * c;
        if (disc >= 0)
        {
            // Only the nearer root can be an entry. It counts where it falls between the ends;
            // beyond them the cylinder is not part of the capsule and the spheres take over.
            const PxReal t = (-b - std::sqrt(disc)) / a;
            const PxReal x = o.x + d.x * t;
            if (t >= 0 && x >= -hh && x <= hh)
                best = t;
        }
    }
    // Whole spheres are tested, not half ones. Both lie within the capsule, so neither can report
    // a point earlier than the true entry, and the least t is right.
    for (PxReal end : {-hh, hh})
    {
        PxReal t;
        if (RaySphereLocal(o, d, PxVec3(end, 0, 0), radius, t) && t < best)
            best = t;
    }
    if (best == PX_MAX_F32)
        return false;
    hit.t = best;
    const PxVec3 p = o + d * best;
    hit.normal = (p - PxVec3(std::clamp(p.x, -hh, hh), 0, 0)).getNormalized();
    return true;
}

bool RayBoxLocal(const PxVec3& o, const PxVec3& d, const PxVec3& h, LocalRayHit& hit)
{
    if (std::fabs(o.x) <= h.x && std::fabs(o.y) <= h.y && std::fabs(o.z) <= h.z)
    {
        hit.inside = true;
        return true;
    }
    // The ray is in the box from the latest entry to the earliest exit over the three axes, and
    // `axis` remembers whose side was entered last. For h = (1, 1, 1) and a ray from (-3, 0, 0)
    // along +X that is t0 = 2, t1 = 4 and the normal (-1, 0, 0).
    PxReal t0 = -PX_MAX_F32, t1 = PX_MAX_F32;
    int axis = -1;
    for (int i = 0; i < 3; ++i)
    {
        if (std::fabs(d[i]) < 1e-30f)
        {
            if (std::fabs(o[i]) > h[i])
                return false;
            continue;
        }
        PxReal near = (-h[i] - o[i]) / d[i], far = (h[i] - o[i]) / d[i];
        if (near > far)
            std::swap(near, far);
        if (near > t0)
            t0 = near, axis = i;
        t1 = std::min(t1, far);
    }
    if (axis < 0 || t0 > t1 || t0 < 0)
        return false;
    hit.t = t0;
    hit.normal = PxVec3();
    hit.normal[axis] = d[axis] > 0 ? -1.0f : 1.0f;
    return true;
}

// Planes of a convex mesh in the geometry's local frame (the mesh scale applied).
bool RayConvexLocal(const PxVec3& o, const PxVec3& d, const PxConvexMesh& mesh, const PxMeshScale& scale,
                    LocalRayHit& hit)
{
    const PxMat33 m = scale.toMat33();
    if (std::fabs(m.getDeterminant()) < 1e-20f || mesh.m_Polygons.empty())
        return false;
    const PxMat33 inv = m.getInverse();
    PxReal enter = -PX_MAX_F32, exit = PX_MAX_F32;
    bool inside = true;
    PxVec3 entryNormal;
    for (const PxHullPolygon& poly : mesh.m_Polygons)
    {
        // Plane normals need the inverse transpose, and the offset must be divided by the same
        // length. With a scale of 2 the plane x - 1 = 0 gives (0.5, 0, 0), length 0.5 and offset
        // -2, which is x = 2 as wanted.
        PxVec3 n = inv.transformTranspose(PxVec3(poly.mPlane[0], poly.mPlane[1], poly.mPlane[2]));
        const PxReal len = n.magnitude();
        if (len <= 0)
            continue;
        n = n / len;
        const PxReal offset = poly.mPlane[3] / len;
        const PxReal dist = n.dot(o) + offset, denom = n.dot(d);
        if (dist > 0)
            inside = false;
        if (std::fabs(denom) < 1e-30f)
        {
            if (dist > 0)
                return false;
            continue;
        }
        const PxReal t = -dist / denom;
        // Running against a normal enters that half-space, running along it leaves. The latest
        // entry gives the hit and its normal, and the earliest exit tells whether the ray was ever
        // inside all planes at once.
        if (denom < 0)
        {
            if (t > enter)
                enter = t, entryNormal = n;
        }
        else
            exit = std::min(exit, t);
    }
    if (inside)
    {
        hit.inside = true;
        return true;
    }
    // An entry behind the origin means the hull lies behind the ray; an entry after an exit means
    // the ray passes beside it.
    if (enter < 0 || enter > exit)
        return false;
    const PxReal t0 = enter;
    hit.t = t0;
    hit.normal = entryNormal;
    return true;
}

PxU32 RaycastSolid(const PxVec3& origin, const PxVec3& dir, const PxGeometry& geometry, const PxTransform& pose,
                   PxReal maxDistance, PxRaycastHit& out)
{
    // The pose only turns and moves, so a local t is also the world distance and the local normal
    // needs only rotation on the way back.
    const PxVec3 o = pose.transformInv(origin), d = pose.rotateInv(dir);
    LocalRayHit hit;
    bool found = false;
    switch (geometry.getType())
    {
    case PxGeometryType::eSPHERE:
    {
        const PxReal radius = static_cast<const PxSphereGeometry&>(geometry).radius;
        if (o.magnitudeSquared() <= radius * radius)
            found = hit.inside = true;
        else if (RaySphereLocal(o, d, PxVec3(), radius, hit.t))
            found = true, hit.normal = (o + d * hit.t).getNormalized();
        break;
    }
    case PxGeometryType::eCAPSULE:
    {
        const auto& capsule = static_cast<const PxCapsuleGeometry&>(geometry);
        found = RayCapsuleLocal(o, d, capsule.halfHeight, capsule.radius, hit);
        break;
    }
    case PxGeometryType::eBOX:
        found = RayBoxLocal(o, d, static_cast<const PxBoxGeometry&>(geometry).halfExtents, hit);
        break;
    case PxGeometryType::ePLANE:
        // The plane geometry is a solid half-space: an origin on or under it is inside. From x = 3
        // with d.x = -0.5 the hit is at t = 6, and a ray running level or upwards misses.
        if (o.x <= 0)
            found = hit.inside = true;
        else if (d.x < 0)
            found = true, hit.t = -o.x / d.x, hit.normal = PxVec3(1, 0, 0);
        break;
    case PxGeometryType::eCONVEXMESH:
    {
        const auto& convex = static_cast<const PxConvexMeshGeometry&>(geometry);
        found = convex.convexMesh && RayConvexLocal(o, d, *convex.convexMesh, convex.scale, hit);
        break;
    }
    default:
        break;
    }
    // A start inside is a hit whatever maxDistance is, even 0. Meshes and unknown kinds leave
    // `found` false and give no hit.
    if (!found || (!hit.inside && hit.t > maxDistance))
        return 0;
    out = PxRaycastHit();
    out.flags = kLocationFlags;
    out.faceIndex = kNoFace;
    if (hit.inside)
    {
        out.distance = 0;
        out.position = origin;
        out.normal = -dir;
    }
    else
    {
        out.distance = hit.t;
        out.position = origin + dir * hit.t;
        out.normal = pose.rotate(hit.normal);
    }
    return 1;
}

// ---- Planes ------------------------------------------------------------------------------------

PxVec3 PlaneNormal(const PxTransform& pose)
{
    return pose.q.getBasisVector0();
}

// Signed distance of the grown core's lowest point above the plane (negative: penetrating).
PxReal CoreAbovePlane(const Core& core, const PxTransform& planePose, PxVec3* lowest = nullptr)
{
    // The core's lowest point is its support against the normal, and the radius is taken off
    // afterwards. A unit sphere with its centre 3 above the plane gives 2.
    const PxVec3 n = PlaneNormal(planePose);
    const PxVec3 p = core.support(-n);
    if (lowest)
        *lowest = p - n * core.r;
    return n.dot(p - planePose.p) - core.r;
}

// ---- Whole-geometry helpers --------------------------------------------------------------------

bool IsMesh(const PxGeometry& g)
{
    return g.getType() == PxGeometryType::eTRIANGLEMESH;
}

// World box of a geometry before inflation. Missing or empty meshes, and kinds without a case,
// shrink to a point at the pose, so the caller gets a box that is not empty.
PxBounds3 TightBounds(const PxGeometry& geometry, const PxTransform& pose)
{
    switch (geometry.getType())
    {
    case PxGeometryType::eSPHERE:
    {
        const PxReal r = static_cast<const PxSphereGeometry&>(geometry).radius;
        return PxBounds3::centerExtents(pose.p, PxVec3(r));
    }
    case PxGeometryType::eCAPSULE:
    {
        const auto& capsule = static_cast<const PxCapsuleGeometry&>(geometry);
        const PxVec3 axis = pose.q.getBasisVector0() * capsule.halfHeight;
        return PxBounds3::centerExtents(pose.p, axis.abs() + PxVec3(capsule.radius));
    }
    case PxGeometryType::eBOX:
    {
        const PxVec3 h = static_cast<const PxBoxGeometry&>(geometry).halfExtents;
        return TransformBounds(PxMat33(pose.q), pose.p, PxBounds3(-h, h));
    }
    case PxGeometryType::ePLANE:
    {
        // Unbounded, except where the normal runs along a world axis: then the one side it faces
        // can be closed. A plane facing +Y at height 2 gets maximum.y = 2 and keeps the other five
        // limits.
        PxBounds3 b(PxVec3(-PX_MAX_F32), PxVec3(PX_MAX_F32));
        const PxVec3 n = PlaneNormal(pose);
        for (unsigned i = 0; i < 3; ++i)
            if (std::fabs(n[i]) > 0.99999f)
                (n[i] > 0 ? b.maximum[i] : b.minimum[i]) = pose.p[i];
        return b;
    }
    case PxGeometryType::eCONVEXMESH:
    {
        const auto& convex = static_cast<const PxConvexMeshGeometry&>(geometry);
        PxBounds3 b;
        if (!convex.convexMesh)
            return PxBounds3(pose.p, pose.p);
        const MeshFrame frame = MakeFrame(convex.scale, pose);
        for (const PxVec3& v : convex.convexMesh->m_Vertices)
            b.include(frame.toWorld(v));
        return b.isEmpty() ? PxBounds3(pose.p, pose.p) : b;
    }
    case PxGeometryType::eTRIANGLEMESH:
    {
        const auto& tm = static_cast<const PxTriangleMeshGeometry&>(geometry);
        if (!tm.triangleMesh || tm.triangleMesh->m_Bounds.isEmpty())
            return PxBounds3(pose.p, pose.p);
        const MeshFrame frame = MakeFrame(tm.scale, pose);
        // The mesh's stored box is transformed, not its vertices. That costs the same for meshes
        // of any size, but a turned mesh gets a box larger than itself.
        return TransformBounds(frame.linear, frame.p, tm.triangleMesh->m_Bounds);
    }
    default:
        return PxBounds3(pose.p, pose.p);
    }
}

// Triangles of a triangle mesh geometry near a world box, as world-space triangle cores.
template <typename Visit>
void WalkMeshWorld(const PxTriangleMeshGeometry& geometry, const PxTransform& pose, const PxBounds3& worldBox,
                   Visit visit)
{
    // Calls visit(index, core, front) for each candidate and stops when it answers false. Without
    // a mesh or an invertible frame nothing is visited.
    if (!geometry.triangleMesh)
        return;
    const MeshFrame frame = MakeFrame(geometry.scale, pose);
    if (!frame.valid)
        return;
    WalkMeshBox(*geometry.triangleMesh, WorldBoxToVertex(frame, worldBox),
                [&](const MeshTriangle& tri)
                {
                    Core core = TriangleCore(frame.toWorld(tri.v[0]), frame.toWorld(tri.v[1]), frame.toWorld(tri.v[2]));
                    // Mirrored scales flip the winding; the face keeps facing the side it faced.
                    const PxVec3 front = frame.normalToWorld((tri.v[1] - tri.v[0]).cross(tri.v[2] - tri.v[0]));
                    return visit(tri.index, core, front);
                });
}

bool MeshIsDoubleSided(const PxTriangleMeshGeometry& geometry, PxHitFlags flags)
{
    return (flags & PxHitFlag::eMESH_BOTH_SIDES) || (geometry.meshFlags & PxMeshGeometryFlag::eDOUBLE_SIDED);
}

// Penetration of a convex core into a triangle mesh: the deepest triangle wins; one-sided meshes
// push out through the front face.
bool CoreMeshPenetration(const Core& core, const PxTriangleMeshGeometry& mesh, const PxTransform& pose,
                         PxVec3& direction, PxReal& depth)
{
    bool any = false;
    const bool doubleSided = MeshIsDoubleSided(mesh, 0);
    WalkMeshWorld(mesh, pose, core.bounds(),
                  [&](PxU32, const Core& tri, const PxVec3& front)
                  {
                      PxVec3 dir;
                      PxReal d;
                      if (!CorePenetration(core, tri, dir, d))
                          return true;
                      // The shortest way out would leave through the back. The push is turned to
                      // the front and its depth worked out again along that direction: a unit
                      // sphere centred 0.2 under an upward-facing floor needs 0 + 1.2 instead of
                      // 0.8 downwards.
                      if (!doubleSided && dir.dot(front) < 0)
                          dir = front, d = tri.extentAlong(front) + core.extentAlong(-front);
                      if (!any || d > depth)
                          direction = dir, depth = d, any = true;
                      return true;
                  });
    return any;
}

bool MeshPlanePenetration(const PxTriangleMeshGeometry& mesh, const PxTransform& pose, const PxTransform& planePose,
                          PxReal& depth)
{
    if (!mesh.triangleMesh)
        return false;
    const MeshFrame frame = MakeFrame(mesh.scale, pose);
    const PxVec3 n = PlaneNormal(planePose);
    bool any = false;
    depth = 0;
    // Vertices are enough, since the lowest point of a triangle is one of its corners. A vertex
    // exactly on the plane counts as contact with depth 0.
    for (const PxVec3& v : mesh.triangleMesh->m_Vertices)
    {
        const PxReal below = -n.dot(frame.toWorld(v) - planePose.p);
        if (below >= 0)
            depth = std::max(depth, below), any = true;
    }
    return any;
}

bool PlanePlaneOverlap(const PxTransform& pose0, const PxTransform& pose1)
{
    // Two half-spaces miss each other only when they face opposite ways and a gap lies between
    // them. With n0 = +X at x = 0 and n1 = -X, a second boundary at x = -1 overlaps and one at x =
    // 1 does not. The limit 1e-10 treats normals within about 1e-5 radians as parallel.
    const PxVec3 n0 = PlaneNormal(pose0), n1 = PlaneNormal(pose1);
    if (n0.cross(n1).magnitudeSquared() > 1e-10f || n0.dot(n1) > 0)
        return true;
    // Opposite half-spaces overlap when each boundary is inside the other.
    return n0.dot(pose1.p - pose0.p) <= 0;
}
} // namespace geomq

PxU32 PxGeometryQuery::raycast(const PxVec3& origin, const PxVec3& unitDir, const PxGeometry& geometry,
                               const PxTransform& pose, PxReal maxDistance, PxHitFlags hitFlags, PxU32 maxHits,
                               PxRaycastHit* rayHits, bool anyHit)
{
    // unitDir is checked but not normalised, and distances come out in its units, so it has to
    // have length 1. An infinite maxDistance is accepted; NaN and negative values are not. rayHits
    // must have room for maxHits entries.
    if (!rayHits || maxHits == 0 || !origin.isFinite() || !unitDir.isFinite() || unitDir.isZero() || !pose.isFinite() ||
        std::isnan(maxDistance) || maxDistance < 0)
        return 0;
    if (geometry.getType() == PxGeometryType::eTRIANGLEMESH)
        return geomq::RaycastMesh(origin, unitDir, static_cast<const PxTriangleMeshGeometry&>(geometry), pose,
                                  maxDistance, hitFlags, maxHits, rayHits,
                                  anyHit || (hitFlags & PxHitFlag::eMESH_ANY) != 0);
    return geomq::RaycastSolid(origin, unitDir, geometry, pose, maxDistance, rayHits[0]);
}

bool PxGeometryQuery::sweep(const PxVec3& unitDir, PxReal distance, const PxGeometry& geometry0,
                            const PxTransform& pose0, const PxGeometry& geometry1, const PxTransform& pose1,
                            PxSweepHit& sweepHit, PxHitFlags hitFlags, PxReal inflation)
{
    geomq::Core moving;
    // MakeCore turns down planes and triangle meshes, so only closed convex shapes can be swept.
    if (!geomq::MakeCore(geometry0, pose0, moving) || !unitDir.isFinite() || unitDir.isZero() || std::isnan(distance) ||
        distance < 0 || !pose0.isFinite() || !pose1.isFinite())
        return false;
    // Inflation is a distance added to the radius; negative values are ignored. It also makes a
    // box or hull count as curved, which moves it from the exact polytope sweep to the stepping
    // one.
    moving.r += std::max(0.0f, inflation);
    const bool wantMtd = (hitFlags & PxHitFlag::eMTD) != 0;
    geomq::SweepResult best;
    bool hit = false;
    PxU32 face = geomq::kNoFace;

    switch (geometry1.getType())
    {
    case PxGeometryType::ePLANE:
    {
        PxVec3 lowest;
        const PxReal above = geomq::CoreAbovePlane(moving, pose1, &lowest);
        const PxVec3 n = geomq::PlaneNormal(pose1);
        if (above <= 0)
        {
            best.initialOverlap = true, best.normal = -unitDir, best.position = lowest;
            hit = true;
            break;
        }
        const PxReal approach = -unitDir.dot(n);
        // The order matters: a sweep level with the plane or away from it leaves before the
        // division. 3 above the plane with an approach of 0.5, the shape travels 6.
        if (approach <= 0 || above / approach > distance)
            return false;
        best.t = above / approach;
        best.normal = n;
        best.position = lowest + unitDir * best.t;
        hit = true;
        break;
    }
    case PxGeometryType::eTRIANGLEMESH:
    {
        const auto& mesh = static_cast<const PxTriangleMeshGeometry&>(geometry1);
        const bool doubleSided = geomq::MeshIsDoubleSided(mesh, hitFlags);
        const PxBounds3 start = moving.bounds(), meshBox = geomq::TightBounds(mesh, pose1);
        if (meshBox.isEmpty())
            return false;
        // An unbounded sweep can only reach the mesh within this distance.
        const PxReal reach = (start.getCenter() - meshBox.getCenter()).magnitude() + start.getExtents().magnitude() +
                             meshBox.getExtents().magnitude();
        // The limit bounds the swept box here and shrinks with each nearer hit below, so later
        // triangles that lie farther away are given up early.
        PxReal limit = std::min(distance, reach);
        PxBounds3 swept = start;
        swept.include(PxBounds3(start.minimum + unitDir * limit, start.maximum + unitDir * limit));
        geomq::WalkMeshWorld(mesh, pose1, swept,
                             [&](PxU32 index, const geomq::Core& tri, const PxVec3& front)
                             {
                                 // One-sided triangles are skipped when the motion runs along
                                 // their front normal or level with it, so a shape can leave
                                 // through the back of a surface.
                                 if (!doubleSided && front.dot(unitDir) >= 0)
                                     return true;
                                 geomq::SweepResult r;
                                 if (!geomq::SweepCores(moving, tri, unitDir, limit, r))
                                     return true;
                                 if (!hit || r.t < best.t)
                                 {
                                     best = r, hit = true, face = index, limit = r.t;
                                     if (r.initialOverlap && wantMtd)
                                     {
                                         PxVec3 dir;
                                         PxReal depth;
                                         if (geomq::CorePenetration(moving, tri, dir, depth))
                                             best.normal = (!doubleSided && dir.dot(front) < 0) ? front : dir;
                                     }
                                 }
                                 // Stops at the first hit when any will do, and also at a start
                                 // overlap when no push direction is asked for, since no later
                                 // triangle can be nearer than 0.
                                 return !(hitFlags & PxHitFlag::eMESH_ANY) && !(r.initialOverlap && !wantMtd);
                             });
        break;
    }
    default:
    {
        geomq::Core target;
        if (!geomq::MakeCore(geometry1, pose1, target))
            return false;
        hit = geomq::SweepCores(moving, target, unitDir, distance, best);
        break;
    }
    }
    if (!hit)
        return false;
    // Triangle meshes were dealt with during their walk. The geometries go in as given, without
    // the inflation; when no penetration is found the reversed sweep direction stays as the
    // normal.
    if (best.initialOverlap && wantMtd && geometry1.getType() != PxGeometryType::eTRIANGLEMESH)
    {
        PxVec3 dir;
        PxReal depth;
        if (computePenetration(dir, depth, geometry0, pose0, geometry1, pose1))
            best.normal = dir;
    }
    sweepHit = PxSweepHit();
    sweepHit.flags = geomq::kLocationFlags;
    sweepHit.distance = best.initialOverlap ? 0.0f : best.t;
    sweepHit.normal = best.normal;
    sweepHit.position = best.position;
    sweepHit.faceIndex = face;
    return true;
}

bool PxGeometryQuery::overlap(const PxGeometry& geometry0, const PxTransform& pose0, const PxGeometry& geometry1,
                              const PxTransform& pose1)
{
    // Planes are sorted out first, then mesh pairs, then a mesh with a convex shape. What is left
    // must be two convex cores, and MakeCore refuses anything else.
    const bool plane0 = geometry0.getType() == PxGeometryType::ePLANE;
    const bool plane1 = geometry1.getType() == PxGeometryType::ePLANE;
    if (plane0 && plane1)
        return geomq::PlanePlaneOverlap(pose0, pose1);
    if (plane0 || plane1)
    {
        const PxGeometry& other = plane0 ? geometry1 : geometry0;
        const PxTransform& otherPose = plane0 ? pose1 : pose0;
        const PxTransform& planePose = plane0 ? pose0 : pose1;
        if (geomq::IsMesh(other))
        {
            PxReal depth;
            return geomq::MeshPlanePenetration(static_cast<const PxTriangleMeshGeometry&>(other), otherPose, planePose,
                                               depth);
        }
        geomq::Core core;
        return geomq::MakeCore(other, otherPose, core) && geomq::CoreAbovePlane(core, planePose) <= 0;
    }
    if (geomq::IsMesh(geometry0) && geomq::IsMesh(geometry1))
    {
        const auto& mesh0 = static_cast<const PxTriangleMeshGeometry&>(geometry0);
        const auto& mesh1 = static_cast<const PxTriangleMeshGeometry&>(geometry1);
        bool any = false;
        // For each triangle of the second mesh near the first one's box, the first mesh's tree is
        // searched around that triangle. Both walks end at the first pair that meets.
        geomq::WalkMeshWorld(mesh1, pose1, geomq::TightBounds(mesh0, pose0),
                             [&](PxU32, const geomq::Core& tri1, const PxVec3&)
                             {
                                 geomq::WalkMeshWorld(mesh0, pose0, tri1.bounds(),
                                                      [&](PxU32, const geomq::Core& tri0, const PxVec3&)
                                                      {
                                                          // Overwriting is enough here: once it becomes true
                                                          // the walks hand over no more triangles, so a later
                                                          // miss cannot reset it.
                                                          any = geomq::CoreOverlap(tri0, tri1);
                                                          return !any;
                                                      });
                                 return !any;
                             });
        return any;
    }
    if (geomq::IsMesh(geometry0) || geomq::IsMesh(geometry1))
    {
        const bool mesh0 = geomq::IsMesh(geometry0);
        geomq::Core core;
        if (!geomq::MakeCore(mesh0 ? geometry1 : geometry0, mesh0 ? pose1 : pose0, core))
            return false;
        bool any = false;
        geomq::WalkMeshWorld(static_cast<const PxTriangleMeshGeometry&>(mesh0 ? geometry0 : geometry1),
                             mesh0 ? pose0 : pose1, core.bounds(),
                             [&](PxU32, const geomq::Core& tri, const PxVec3&)
                             {
                                 any = geomq::CoreOverlap(core, tri);
                                 return !any;
                             });
        return any;
    }
    geomq::Core a, b;
    if (!geomq::MakeCore(geometry0, pose0, a) || !geomq::MakeCore(geometry1, pose1, b))
        return false;
    return geomq::CoreOverlap(a, b);
}

bool PxGeometryQuery::computePenetration(PxVec3& direction, PxReal& depth, const PxGeometry& geometry0,
                                         const PxTransform& pose0, const PxGeometry& geometry1,
                                         const PxTransform& pose1)
{
    // `direction` is the way to push geometry0 out of geometry1, and swapped arguments flip it.
    // Both outputs are written only on success. Two planes have no finite depth and give false, as
    // do two triangle meshes.
    const bool plane0 = geometry0.getType() == PxGeometryType::ePLANE;
    const bool plane1 = geometry1.getType() == PxGeometryType::ePLANE;
    if (plane0 && plane1)
        return false;
    if (plane0 || plane1)
    {
        const PxGeometry& other = plane0 ? geometry1 : geometry0;
        const PxTransform& otherPose = plane0 ? pose1 : pose0;
        const PxTransform& planePose = plane0 ? pose0 : pose1;
        PxReal d;
        if (geomq::IsMesh(other))
        {
            if (!geomq::MeshPlanePenetration(static_cast<const PxTriangleMeshGeometry&>(other), otherPose, planePose,
                                             d))
                return false;
        }
        else
        {
            geomq::Core core;
            if (!geomq::MakeCore(other, otherPose, core))
                return false;
            d = -geomq::CoreAbovePlane(core, planePose);
            if (d < 0)
                return false;
        }
        depth = d;
        // The other shape leaves along the plane's normal. When the plane is geometry0, it is the
        // one to be pushed, so the sign turns.
        direction = plane1 ? geomq::PlaneNormal(planePose) : -geomq::PlaneNormal(planePose);
        return true;
    }
    if (geomq::IsMesh(geometry0) && geomq::IsMesh(geometry1))
        return false;
    if (geomq::IsMesh(geometry0) || geomq::IsMesh(geometry1))
    {
        const bool mesh0 = geomq::IsMesh(geometry0);
        geomq::Core core;
        if (!geomq::MakeCore(mesh0 ? geometry1 : geometry0, mesh0 ? pose1 : pose0, core))
            return false;
        PxVec3 dir;
        PxReal d;
        if (!geomq::CoreMeshPenetration(core, static_cast<const PxTriangleMeshGeometry&>(mesh0 ? geometry0 : geometry1),
                                        mesh0 ? pose0 : pose1, dir, d))
            return false;
        // CoreMeshPenetration pushes the convex shape; when geometry0 is the mesh, the opposite
        // push is the one asked for.
        direction = mesh0 ? -dir : dir;
        depth = d;
        return true;
    }
    geomq::Core a, b;
    if (!geomq::MakeCore(geometry0, pose0, a) || !geomq::MakeCore(geometry1, pose1, b))
        return false;
    PxVec3 dir;
    PxReal d;
    if (!geomq::CorePenetration(a, b, dir, d))
        return false;
    direction = dir;
    depth = d;
    return true;
}

PxBounds3 PxGeometryQuery::getWorldBounds(const PxGeometry& geometry, const PxTransform& pose, PxReal inflation)
{
    // `inflation` is a factor on the half extents, not a distance: 1 keeps the box, and 1.02 turns
    // a half extent of 2 into 2.04. A plane is returned unscaled, as its limits already sit at
    // PX_MAX_F32.
    const PxBounds3 tight = geomq::TightBounds(geometry, pose);
    if (geometry.getType() == PxGeometryType::ePLANE)
        return tight;
    return PxBounds3::centerExtents(tight.getCenter(), tight.getExtents() * inflation);
}
} // namespace physx
