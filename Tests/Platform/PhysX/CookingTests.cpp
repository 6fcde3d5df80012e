// Cooking of triangle meshes and convex hulls, and the refusal of damaged cooked bytes.
#include "Tests/Platform/PhysX/GeometryTestSupport.h"

#include <cmath>
#include <functional>
#include <random>
#include <set>

namespace
{
using namespace geometrytest;

// Writes the value with the low byte first, whatever the host's byte order or the offset's
// alignment: 256 becomes 0, 1, 0, 0. The four bytes must already exist.
void PutU32(std::vector<PxU8>& bytes, size_t offset, PxU32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<PxU8>(value >> (8 * i));
}

// Reverses PutU32. Each byte is widened to PxU32 before shifting, as a shift by 24 on the promoted
// int could run into the sign bit.
PxU32 GetU32(const std::vector<PxU8>& bytes, size_t offset)
{
    return PxU32(bytes[offset]) | PxU32(bytes[offset + 1]) << 8 | PxU32(bytes[offset + 2]) << 16 |
           PxU32(bytes[offset + 3]) << 24;
}

// Damage that passes the checksum, so the structural checks behind it are reached.
void Reseal(std::vector<PxU8>& bytes)
{
    // The checksum sits in the last four bytes and covers everything before them, so it is
    // computed last, after the damage is done.
    PutU32(bytes, bytes.size() - 4, cooking::Checksum(bytes.data(), bytes.size() - 4));
}

// Checks the cooked tree and the remap table together: cooking reorders triangles so that a leaf
// can name them by a range, and the remap leads back to the source order.
TEST(CookingTriangleMesh, TreeHoldsEveryTriangleOnceInSmallLeaves)
{
    std::vector<PxVec3> vertices;
    std::vector<PxU32> indices;
    BumpyGrid(20, 3, vertices, indices);
    const auto mesh = MakeTriangleMesh(vertices, indices);
    ASSERT_EQ(800u, mesh->getNbTriangles());
    // One counter per cooked triangle, raised by each leaf that lists it.
    std::vector<int> covered(mesh->getNbTriangles(), 0);
    const std::vector<PxMeshTreeNode>& tree = mesh->m_Tree;
    for (const PxMeshTreeNode& node : tree)
    {
        if (!node.isLeaf())
            continue;
        EXPECT_LE(node.triangleCount, 4u);
        for (PxU32 t = node.firstTriangle; t < node.firstTriangle + node.triangleCount; ++t)
        {
            ++covered[t];
            for (int c = 0; c < 3; ++c)
            {
                // getTriangles returns an untyped pointer. Reading it as PxU32 is right for meshes
                // without the 16-bit flag, which the flags check at the end confirms for this one.
                const PxVec3 v = mesh->getVertices()[static_cast<const PxU32*>(mesh->getTriangles())[t * 3 + c]];
                EXPECT_TRUE(node.bounds.contains(v));
            }
        }
    }
    // All ones means that no triangle was left out and none sits in two leaves.
    EXPECT_EQ(std::vector<int>(mesh->getNbTriangles(), 1), covered);
    // Cooked triangle t is source triangle remap[t] with its corners in the source order.
    std::set<PxU32> sources;
    for (PxU32 t = 0; t < mesh->getNbTriangles(); ++t)
    {
        const PxU32 source = mesh->getTrianglesRemap()[t];
        // A set drops repeats, so its size matches the triangle count below only if no source
        // triangle was used twice.
        sources.insert(source);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(indices[source * 3 + c], static_cast<const PxU32*>(mesh->getTriangles())[t * 3 + c]);
    }
    EXPECT_EQ(mesh->getNbTriangles(), sources.size());
    EXPECT_EQ(0u, mesh->getTriangleMeshFlags());
}

// Runs each row through both stages, the descriptor's own check and the cooking. A row may be
// refused at either, but a refused one must leave no bytes.
TEST(CookingTriangleMesh, DescriptorsAreCheckedAndIndexFormsHonoured)
{
    std::vector<PxVec3> vertices;
    std::vector<PxU32> indices;
    UnitQuad(vertices, indices);
    // The same indices in 16 bits; a triangle then takes 3 * 2 = 6 bytes, the stride its row sets.
    const std::vector<PxU16> shortIndices(indices.begin(), indices.end());
    struct Case
    {
        const char* name;
        std::function<void(PxTriangleMeshDesc&)> change;
        bool cooks;
    };
    // The quad's vertices are 0 to 3, so 4 is the first index out of range. These arrays hold a
    // single triangle, which is why the rows that use them also set the count to 1.
    const std::vector<PxU32> outOfRange = {0, 1, 4}, firstThree = {0, 1, 2};
    const PxVec3 nan(std::nanf(""), 0, 0);
    const std::vector<PxVec3> badPoints = {{0, 0, 0}, nan, {1, 0, 0}};
    const Case cases[] = {
        {"valid", [](PxTriangleMeshDesc&) {}, true},
        {"16-bit indices",
         [&](PxTriangleMeshDesc& d)
         {
             d.flags = PxMeshFlag::e16_BIT_INDICES;
             d.triangles.data = shortIndices.data();
             d.triangles.stride = 6;
         },
         true},
        {"index out of range",
         [&](PxTriangleMeshDesc& d)
         {
             d.triangles.data = outOfRange.data();
             d.triangles.count = 1;
         },
         false},
        {"no triangles", [](PxTriangleMeshDesc& d) { d.triangles.count = 0; }, false},
        {"too few points", [](PxTriangleMeshDesc& d) { d.points.count = 2; }, false},
        {"no point data", [](PxTriangleMeshDesc& d) { d.points.data = nullptr; }, false},
        {"no triangle data", [](PxTriangleMeshDesc& d) { d.triangles.data = nullptr; }, false},
        {"point stride too small", [](PxTriangleMeshDesc& d) { d.points.stride = 8; }, false},
        {"triangle stride too small", [](PxTriangleMeshDesc& d) { d.triangles.stride = 8; }, false},
        {"point not finite",
         [&](PxTriangleMeshDesc& d)
         {
             d.points.data = badPoints.data();
             d.points.count = 3;
             d.triangles.data = firstThree.data();
             d.triangles.count = 1;
         },
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PxTriangleMeshDesc desc = TriangleDesc(vertices, indices);
        c.change(desc);
        std::vector<PxU8> bytes;
        std::string error;
        // The && keeps CookTriangleMesh from seeing a descriptor that isValid has already turned
        // down.
        EXPECT_EQ(c.cooks, desc.isValid() && cooking::CookTriangleMesh(desc, bytes, error));
        EXPECT_EQ(c.cooks, !bytes.empty());
    }
}

TEST(CookingTriangleMesh, FlipTurnsTheFacesOver)
{
    std::vector<PxVec3> vertices;
    std::vector<PxU32> indices;
    UnitQuad(vertices, indices);
    PxTriangleMeshDesc desc = TriangleDesc(vertices, indices);
    // The flag reverses the faces at cooking time, so the test reads the cooked bytes back and
    // asks rays which side is solid.
    desc.flags = PxMeshFlag::eFLIPNORMALS;
    const std::vector<PxU8> bytes = CookTriangles(desc);
    PxTriangleMesh mesh;
    ByteInput input(bytes);
    std::string error;
    ASSERT_TRUE(cooking::ReadTriangleMesh(input, mesh, error)) << error;
    const PxTriangleMeshGeometry geometry(&mesh);
    PxRaycastHit hit;
    // From above the ray now meets the back of the faces. Without the both-sides flag that is no
    // hit.
    EXPECT_EQ(0u, PxGeometryQuery::raycast(PxVec3(0.2f, 5, 0.1f), PxVec3(0, -1, 0), geometry, PxTransform(), 10,
                                           PxHitFlag::eDEFAULT, 1, &hit));
    // From below the same faces are fronts, and the normal points down towards the ray's origin.
    ASSERT_EQ(1u, PxGeometryQuery::raycast(PxVec3(0.2f, -5, 0.1f), PxVec3(0, 1, 0), geometry, PxTransform(), 10,
                                           PxHitFlag::eDEFAULT, 1, &hit));
    EXPECT_VEC_NEAR(PxVec3(0, -1, 0), hit.normal, 1e-4f);
}

TEST(CookingConvexMesh, CubeHullHasSixSquareFacesAndItsMass)
{
    // The corners of a cube from -1 to 1; the points added below must all vanish from the hull.
    std::vector<PxVec3> points = CubePoints(1);
    // Inner points and points on faces and edges are no corners.
    points.insert(points.end(), {{0, 0, 0}, {0.5f, 0.2f, -0.3f}, {1, 0, 0}, {1, 1, 0}, {0, -1, 0.5f}});
    const auto hull = MakeConvexMesh(points);
    EXPECT_EQ(8u, hull->getNbVertices());
    ASSERT_EQ(6u, hull->getNbPolygons());
    for (PxU32 i = 0; i < 6; ++i)
    {
        PxHullPolygon polygon;
        ASSERT_TRUE(hull->getPolygonData(i, polygon));
        EXPECT_EQ(4u, polygon.mNbVerts);
        // A plane is stored as normal and offset with normal . x + offset = 0 on the face and
        // negative inside. A face at distance 1 from the origin therefore has offset -1.
        EXPECT_NEAR(-1.0f, polygon.mPlane[3], 1e-5f);
        const PxVec3 normal(polygon.mPlane[0], polygon.mPlane[1], polygon.mPlane[2]);
        // Corners run counter-clockwise about the outward normal.
        const PxU8* loop = hull->getIndexBuffer() + polygon.mIndexBase;
        const PxVec3 a = hull->getVertices()[loop[0]], b = hull->getVertices()[loop[1]],
                     c = hull->getVertices()[loop[2]];
        // For counter-clockwise corners the cross product of two successive edges points outward,
        // along the face normal.
        EXPECT_GT((b - a).cross(c - a).dot(normal), 0);
    }
    PxHullPolygon polygon;
    // Index 6 is one past the last face and has to be refused, not read.
    EXPECT_FALSE(hull->getPolygonData(6, polygon));
    PxReal mass;
    PxMat33 inertia;
    PxVec3 centre;
    hull->getMassInformation(mass, inertia, centre);
    // The mass is that of unit density, so it equals the volume: 2 * 2 * 2 = 8.
    EXPECT_NEAR(8.0f, mass, 1e-4f);
    EXPECT_VEC_NEAR(PxVec3(), centre, 1e-5f);
    // Solid cube of side 2: m (a^2 + a^2) / 12 on the diagonal.
    EXPECT_VEC_NEAR(PxVec3(8 * 8 / 12.0f, 0, 0), inertia.column0, 1e-3f);
    // The mass is 8 and a^2 + a^2 is also 8, giving 64 / 12, about 5.33, on all three axes; the
    // off-diagonal terms are 0 by symmetry.
    EXPECT_VEC_NEAR(PxVec3(0, 8 * 8 / 12.0f, 0), inertia.column1, 1e-3f);
    EXPECT_VEC_NEAR(PxVec3(0, 0, 8 * 8 / 12.0f), inertia.column2, 1e-3f);
    EXPECT_VEC_NEAR(PxVec3(-1), hull->getLocalBounds().minimum, 1e-6f);
}

// Three independent normal variates, scaled to one length, give directions spread evenly over the
// sphere. The fixed seed keeps the cloud the same from run to run.
std::vector<PxVec3> SpherePoints(int count, PxReal radius, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<PxReal> normal;
    std::vector<PxVec3> points;
    for (int i = 0; i < count; ++i)
        points.push_back(PxVec3(normal(random), normal(random), normal(random)).getNormalized() * radius);
    return points;
}

// Every hull vertex lies behind every face plane, the faces close (Euler) and all corners came from the input.
void ExpectClosedConvex(const PxConvexMesh& hull, const std::vector<PxVec3>& input)
{
    // ASSERT_TRUE leaves this helper alone, not the test that called it.
    for (PxU32 p = 0; p < hull.getNbPolygons(); ++p)
    {
        PxHullPolygon polygon;
        ASSERT_TRUE(hull.getPolygonData(p, polygon));
        for (PxU32 v = 0; v < hull.getNbVertices(); ++v)
        {
            const PxVec3 x = hull.getVertices()[v];
            // The left side is the vertex's signed distance from the face plane, negative inside;
            // the small allowance covers rounding.
            EXPECT_LE(polygon.mPlane[0] * x.x + polygon.mPlane[1] * x.y + polygon.mPlane[2] * x.z + polygon.mPlane[3],
                      1e-4f);
        }
    }
    size_t corners = 0;
    for (PxU32 p = 0; p < hull.getNbPolygons(); ++p)
    {
        PxHullPolygon polygon;
        hull.getPolygonData(p, polygon);
        corners += polygon.mNbVerts;
    }
    // In a closed hull an edge belongs to exactly two faces, so the faces' corner counts add up to
    // twice the edges. A cube has 6 * 4 = 24 corners and thus 12 edges.
    const size_t edges = corners / 2;
    // Vertices minus edges plus faces is 2 for a closed hull, as in 8 - 12 + 6. The subtraction
    // may wrap below zero in unsigned arithmetic, but adding the faces wraps it back.
    EXPECT_EQ(2u, hull.getNbVertices() - edges + hull.getNbPolygons());
    // Compares exactly: cooking must pick input points and not move them. This rules the helper
    // out for inflated hulls, whose corners are new points.
    for (PxU32 v = 0; v < hull.getNbVertices(); ++v)
        EXPECT_NE(input.end(), std::find(input.begin(), input.end(), hull.getVertices()[v]));
}

TEST(CookingConvexMesh, SphereCloudRespectsTheVertexLimit)
{
    const std::vector<PxVec3> points = SpherePoints(2000, 2, 3);
    // Covers small limits and one above 255, the most vertices a hull may have.
    for (PxU16 limit : {PxU16(8), PxU16(32), PxU16(64), PxU16(256)})
    {
        SCOPED_TRACE(limit);
        const auto hull = MakeConvexMesh(points, limit);
        // A limit of 256 still has to give at most 255 vertices.
        EXPECT_LE(hull->getNbVertices(), std::min<PxU32>(limit, 255));
        EXPECT_GE(hull->getNbVertices(), 4u);
        ExpectClosedConvex(*hull, points);
        PxReal mass;
        PxMat33 inertia;
        PxVec3 centre;
        hull->getMassInformation(mass, inertia, centre);
        EXPECT_GT(mass, 0);
        // The hull lies inside the sphere its points came from, so its volume stays below 4/3 pi
        // r^3, about 33.5 for radius 2.
        EXPECT_LT(mass, 4.0f / 3.0f * 3.14159f * 8);
    }
    // With enough room the hull approaches the sphere.
    const auto fine = MakeConvexMesh(SpherePoints(400, 2, 5), 255);
    PxReal mass;
    PxMat33 inertia;
    PxVec3 centre;
    fine->getMassInformation(mass, inertia, centre);
    // At least nine tenths of the sphere's volume, about 30.2, so a hull that dropped many of its
    // points would fail here.
    EXPECT_GT(mass, 0.9f * 4.0f / 3.0f * 3.14159f * 8);
    EXPECT_VEC_NEAR(PxVec3(), centre, 0.05f);
}

TEST(CookingConvexMesh, CoplanarAndRepeatedPointsStillCloseUp)
{
    std::vector<PxVec3> grid;
    for (int x = 0; x <= 5; ++x)
        for (int y = 0; y <= 5; ++y)
            for (int z = 0; z <= 5; ++z)
                grid.emplace_back(x * 0.4f - 1, y * 0.4f - 1, z * 0.4f - 1);
    const auto cube = MakeConvexMesh(grid);
    // Of the 216 grid points most lie on faces, on edges or inside; just the 8 corners may remain,
    // with one polygon to a side instead of many coplanar triangles.
    EXPECT_EQ(8u, cube->getNbVertices());
    EXPECT_EQ(6u, cube->getNbPolygons());
    ExpectClosedConvex(*cube, grid);

    std::vector<PxVec3> repeated;
    // Three copies of each corner make 24 points, which have to merge to 8.
    for (int copy = 0; copy < 3; ++copy)
        for (const PxVec3& p : CubePoints(1))
            repeated.push_back(p);
    const auto again = MakeConvexMesh(repeated);
    EXPECT_EQ(8u, again->getNbVertices());
    ExpectClosedConvex(*again, repeated);

    // A cylinder: two rings of coplanar points make two many-sided caps.
    std::vector<PxVec3> cylinder;
    // Two points per step, one on each ring, give 48 corners. The faces are 24 sides and 2 caps,
    // 26 in all, and 48 - 72 + 26 = 2.
    for (int i = 0; i < 24; ++i)
    {
        const PxReal a = i * 2 * 3.14159265f / 24;
        cylinder.emplace_back(std::cos(a), -1, std::sin(a));
        cylinder.emplace_back(std::cos(a), 1, std::sin(a));
    }
    const auto can = MakeConvexMesh(cylinder);
    EXPECT_EQ(48u, can->getNbVertices());
    EXPECT_EQ(26u, can->getNbPolygons());
    ExpectClosedConvex(*can, cylinder);
}

// Turned grids and rings put many points within rounding of one plane: the hull must still close.
TEST(CookingConvexMesh, TurnedCoplanarCloudsGiveClosedHulls)
{
    std::mt19937 random(21);
    std::normal_distribution<PxReal> normal;
    for (int trial = 0; trial < 12; ++trial)
    {
        SCOPED_TRACE(trial);
        // A random unit quaternion. After the turn, points that shared a plane differ from it by
        // rounding, which axis-aligned input does not show.
        const PxQuat turn = PxQuat(normal(random), normal(random), normal(random), normal(random)).getNormalized();
        std::vector<PxVec3> points;
        if (trial % 2 == 0)
        {
            // Even trials: 8 * 8 * 8 points of a box, whose hull is its 8 corners.
            for (int x = 0; x <= 7; ++x)
                for (int y = 0; y <= 7; ++y)
                    for (int z = 0; z <= 7; ++z)
                        points.push_back(turn.rotate(PxVec3(x * 0.3f - 1, y * 0.2f - 0.7f, z * 0.1f - 0.35f)));
        }
        else
        {
            // Odd trials: seven rings of 40 points. The five inner rings lie on the side faces, so
            // the corners are the 2 * 40 = 80 of the outer two.
            for (int ring = 0; ring <= 6; ++ring)
                for (int i = 0; i < 40; ++i)
                {
                    const PxReal a = i * 2 * 3.14159265f / 40;
                    points.push_back(turn.rotate(PxVec3(std::cos(a), ring * 0.3f - 0.9f, std::sin(a))));
                }
        }
        const std::vector<PxU8> bytes = CookHull(points);
        ASSERT_FALSE(bytes.empty());
        PxConvexMesh hull;
        ByteInput input(bytes);
        std::string error;
        ASSERT_TRUE(cooking::ReadConvexMesh(input, hull, error)) << error;
        ExpectClosedConvex(hull, points);
        // An exact count, since a point kept through rounding would still pass the closedness
        // check as an extra corner.
        EXPECT_EQ(trial % 2 == 0 ? 8u : 80u, hull.getNbVertices());
    }
}

TEST(CookingConvexMesh, InflationPushesEveryFaceOut)
{
    const auto hull = MakeConvexMesh(CubePoints(1), 255, PxConvexFlag::eINFLATE_CONVEX, 0.1f);
    EXPECT_EQ(8u, hull->getNbVertices());
    // Pushing the faces out by 0.1 moves the corners from 1 to 1.1 on each axis, so the shape
    // stays a cube.
    EXPECT_VEC_NEAR(PxVec3(-1.1f), hull->getLocalBounds().minimum, 1e-4f);
    EXPECT_VEC_NEAR(PxVec3(1.1f), hull->getLocalBounds().maximum, 1e-4f);
    PxReal mass;
    PxMat33 inertia;
    PxVec3 centre;
    hull->getMassInformation(mass, inertia, centre);
    // The mass has to be that of the grown cube, 2.2 cubed or about 10.65, not the 8 of the input.
    EXPECT_NEAR(2.2f * 2.2f * 2.2f, mass, 1e-3f);
}

// Looks at inflation through distances, since for a general cloud the inflated corners are not
// known in advance.
TEST(CookingConvexMesh, InflatedHullKeepsTheSkinAroundEveryPoint)
{
    const std::vector<PxVec3> points = SpherePoints(60, 1, 9);
    const auto hull = MakeConvexMesh(points, 255, PxConvexFlag::eINFLATE_CONVEX, 0.05f);
    ASSERT_GE(hull->getNbPolygons(), 4u);
    for (PxU32 p = 0; p < hull->getNbPolygons(); ++p)
    {
        PxHullPolygon polygon;
        hull->getPolygonData(p, polygon);
        // Starts below any distance that can occur, so the first point replaces it.
        PxReal nearest = -PX_MAX_F32;
        // Points inside have negative distances, so the largest one belongs to the point closest
        // to this face.
        for (const PxVec3& x : points)
            nearest = std::max(nearest, polygon.mPlane[0] * x.x + polygon.mPlane[1] * x.y + polygon.mPlane[2] * x.z +
                                            polygon.mPlane[3]);
        // The closest point must be at least the skin of 0.05 behind the face. The next check sets
        // the other bound: no face may drift further out than 0.2.
        EXPECT_LE(nearest, -0.05f + 1e-3f);
        EXPECT_GE(nearest, -0.2f);
    }
    // Corners where many faces meet split when inflated; the result still keeps to the limit.
    for (PxU16 limit : {PxU16(12), PxU16(40)})
    {
        SCOPED_TRACE(limit);
        const auto small = MakeConvexMesh(SpherePoints(500, 1, 4), limit, PxConvexFlag::eINFLATE_CONVEX, 0.05f);
        EXPECT_LE(small->getNbVertices(), limit);
        EXPECT_GE(small->getNbPolygons(), 4u);
        // Repeats the convexity and Euler checks by hand, because ExpectClosedConvex also demands
        // corners taken from the input, which inflation does not give.
        size_t corners = 0;
        for (PxU32 p = 0; p < small->getNbPolygons(); ++p)
        {
            PxHullPolygon polygon;
            small->getPolygonData(p, polygon);
            corners += polygon.mNbVerts;
            for (PxU32 v = 0; v < small->getNbVertices(); ++v)
            {
                const PxVec3 x = small->getVertices()[v];
                EXPECT_LE(polygon.mPlane[0] * x.x + polygon.mPlane[1] * x.y + polygon.mPlane[2] * x.z +
                              polygon.mPlane[3],
                          1e-3f);
            }
        }
        // Half the corner sum is the edge count, so this is vertices - edges + faces = 2 again.
        EXPECT_EQ(2u, small->getNbVertices() - corners / 2 + small->getNbPolygons());
    }
}

TEST(CookingConvexMesh, FlatOrTooFewPointsFail)
{
    PxConvexMeshCookingResult::Enum result;
    // All five points have y = 0: enough of them for a hull, but without any volume.
    const std::vector<PxVec3> flat = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {0.5f, 0, 0.5f}};
    EXPECT_TRUE(CookHull(flat, 255, 0, 0, &result).empty());
    EXPECT_EQ(PxConvexMeshCookingResult::eZERO_AREA_TEST_FAILED, result);
    // Grids of 12 points on tilted planes: rounding gives the first pass a thin hull whose faces
    // the tolerance pass merges into two, leaving no corner (once indexed regardless).
    for (const PxVec3& axis : {PxVec3(1, 0, 0), PxVec3(1, 1, 0), PxVec3(0.3f, 0.5f, 0.8f)})
        for (float angle : {0.37f, 0.785f, 1.1f})
        {
            const PxQuat turn(angle, axis.getNormalized());
            // Four by three points in the plane y = 0, turned and then shifted; the shift adds
            // rounding of its own.
            std::vector<PxVec3> grid;
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 3; ++j)
                    grid.push_back(turn.rotate(PxVec3(0.7f * float(i), 0, 1.3f * float(j))) + PxVec3(2, -1, 5));
            // Reset before each cook, so a result left over from the previous round cannot satisfy
            // the check.
            result = PxConvexMeshCookingResult::eSUCCESS;
            EXPECT_TRUE(CookHull(grid, 255, 0, 0, &result).empty()) << angle;
            EXPECT_EQ(PxConvexMeshCookingResult::eZERO_AREA_TEST_FAILED, result) << angle;
        }
    const std::vector<PxVec3> three = {{0, 0, 0}, {1, 0, 0}, {0, 1, 1}};
    EXPECT_TRUE(CookHull(three, 255, 0, 0, &result).empty());
    // Too few points is a plain failure and not the zero-area result that flat clouds get.
    EXPECT_EQ(PxConvexMeshCookingResult::eFAILURE, result);
    // The points are fine here, but a vertex limit of 3 is below the 4 corners that the smallest
    // solid needs.
    EXPECT_TRUE(CookHull(CubePoints(1), 3, 0, 0, &result).empty());
    // Far from the origin a unit cube rounds to one point; a few metres of spread on top of a large
    // offset still make a hull.
    std::vector<PxVec3> far = CubePoints(1), offset = CubePoints(1);
    // At 1e30 the gap between neighbouring floats is far larger than 1, so adding the offset
    // swallows the cube's size.
    for (PxVec3& p : far)
        p += PxVec3(1e30f, -1e30f, 3e29f);
    // At 1e4 floats are about 0.001 apart, so a cube of side 2 survives the shift.
    for (PxVec3& p : offset)
        p += PxVec3(1e4f, 0, 0);
    // A second place near the origin stretches the cloud enormously without giving it a volume.
    far.push_back(PxVec3(0, 0, 1e-30f));
    // Either outcome will do, as long as they agree: bytes may come out only along with a success
    // result. CookHull stands on the left so that result is set before it is read.
    EXPECT_TRUE(CookHull(far, 255, 0, 0, &result).empty() || result == PxConvexMeshCookingResult::eSUCCESS);
    EXPECT_FALSE(CookHull(offset, 255, 0, 0, &result).empty());
}

// Covers every proper prefix of both formats and then every single-bit change of the convex one;
// the readers must refuse them all.
TEST(CookedBytes, TruncationAtEveryLengthIsRefused)
{
    std::vector<PxVec3> vertices;
    std::vector<PxU32> indices;
    UnitQuad(vertices, indices);
    const std::vector<PxU8> triangleBytes = CookTriangles(TriangleDesc(vertices, indices));
    const std::vector<PxU8> convexBytes = CookHull(CubePoints(1));
    for (size_t length = 0; length < triangleBytes.size(); ++length)
    {
        PxTriangleMesh mesh;
        // The second argument limits the input to its first bytes. The loop stops short of the
        // full size, which would be valid.
        ByteInput input(triangleBytes, length);
        std::string error;
        EXPECT_FALSE(cooking::ReadTriangleMesh(input, mesh, error)) << length;
        EXPECT_FALSE(error.empty());
    }
    for (size_t length = 0; length < convexBytes.size(); ++length)
    {
        PxConvexMesh mesh;
        ByteInput input(convexBytes, length);
        std::string error;
        EXPECT_FALSE(cooking::ReadConvexMesh(input, mesh, error)) << length;
    }
    // And every single flipped bit.
    for (size_t bit = 0; bit < convexBytes.size() * 8; ++bit)
    {
        std::vector<PxU8> damaged = convexBytes;
        // Picks the byte by bit / 8 and the bit within it by bit % 8: bit 13 is byte 1, mask 32.
        // The checksum's own bits are flipped too.
        damaged[bit / 8] ^= static_cast<PxU8>(1u << (bit % 8));
        PxConvexMesh mesh;
        ByteInput input(damaged);
        std::string error;
        EXPECT_FALSE(cooking::ReadConvexMesh(input, mesh, error)) << bit;
    }
}

// Damages one place per row and checks that the reader refuses it for the expected reason. The
// offsets are worked out from the counts stored in a good mesh.
TEST(CookedBytes, DamagedTriangleMeshesAreRefused)
{
    std::vector<PxVec3> vertices;
    std::vector<PxU32> indices;
    BumpyGrid(4, 1, vertices, indices); // 25 vertices, 32 triangles
    const std::vector<PxU8> good = CookTriangles(TriangleDesc(vertices, indices));
    // The counts stand at bytes 8, 12 and 16 of the header, after magic and version; the arrays
    // start at 20.
    const PxU32 vertexCount = GetU32(good, 8), triangleCount = GetU32(good, 12), nodeCount = GetU32(good, 16);
    ASSERT_EQ(25u, vertexCount);
    ASSERT_EQ(32u, triangleCount);
    // Vertices and triangles take 12 bytes each and remap entries 4. Here the triangles start at
    // 20 + 25 * 12 = 320, the remap at 320 + 384 = 704 and the nodes at 704 + 128 = 832.
    const size_t vertexOffset = 20, triangleOffset = vertexOffset + vertexCount * 12,
                 remapOffset = triangleOffset + triangleCount * 12, nodeOffset = remapOffset + triangleCount * 4;
    // Ties the offsets to the real layout: 40 bytes per node, then 24 more and the checksum. If
    // the format changes, the test stops here instead of damaging some other field.
    ASSERT_EQ(nodeOffset + nodeCount * 40 + 24 + 4, good.size());
    struct Case
    {
        const char* name;
        std::function<void(std::vector<PxU8>&)> damage;
        // False where the checksum is itself the subject, or where the data runs out before the
        // reader gets to it.
        bool reseal;
        const char* error;
    };
    // Within a node the two children are at 24 and 28, the first triangle at 32 and the triangle
    // count at 36. Counts are tried both beyond their limits and, within them, beyond the data
    // that follows.
    const Case cases[] = {
        {"bad magic", [](std::vector<PxU8>& b) { b[0] ^= 0xFF; }, true, "magic"},
        {"convex magic", [](std::vector<PxU8>& b) { PutU32(b, 0, cooking::kConvexMeshMagic); }, true, "magic"},
        {"future version", [](std::vector<PxU8>& b) { PutU32(b, 4, 99); }, true, "version"},
        {"huge vertex count", [](std::vector<PxU8>& b) { PutU32(b, 8, 0xFFFFFFF0u); }, true, "counts"},
        {"vertex count beyond the data", [](std::vector<PxU8>& b) { PutU32(b, 8, cooking::kMaxMeshVertices); }, false,
         "truncated"},
        {"triangle count beyond the data", [](std::vector<PxU8>& b) { PutU32(b, 12, 1000000); }, false, "truncated"},
        {"too many nodes", [&](std::vector<PxU8>& b) { PutU32(b, 16, 2 * triangleCount + 1); }, true, "counts"},
        {"vertex index out of range", [&](std::vector<PxU8>& b) { PutU32(b, triangleOffset + 4, vertexCount); }, true,
         "index"},
        {"remap out of range", [&](std::vector<PxU8>& b) { PutU32(b, remapOffset, triangleCount); }, true, "remap"},
        {"remap repeats", [&](std::vector<PxU8>& b) { PutU32(b, remapOffset, GetU32(b, remapOffset + 4)); }, true,
         "remap"},
        {"child points back at the root", [&](std::vector<PxU8>& b) { PutU32(b, nodeOffset + 24, 0); }, true, "tree"},
        {"both children the same",
         [&](std::vector<PxU8>& b) { PutU32(b, nodeOffset + 28, GetU32(b, nodeOffset + 24)); }, true, "tree"},
        {"child out of range", [&](std::vector<PxU8>& b) { PutU32(b, nodeOffset + 28, nodeCount); }, true, "tree"},
        {"leaf past the triangles",
         [&](std::vector<PxU8>& b)
         {
             // Finds the first leaf; a triangle count above 0 is what marks one.
             for (PxU32 n = 0; n < nodeCount; ++n)
                 if (GetU32(b, nodeOffset + n * 40 + 36) > 0)
                 {
                     // With 32 triangles a start of 31 leaves room for one, so a leaf of two or
                     // more runs past the end.
                     PutU32(b, nodeOffset + n * 40 + 32, triangleCount - 1);
                     break;
                 }
         },
         true, "leaf"},
        {"vertex not finite", [&](std::vector<PxU8>& b) { PutU32(b, vertexOffset, 0x7FC00000u); }, true, "finite"},
        {"checksum", [&](std::vector<PxU8>& b) { b[vertexOffset] ^= 1; }, false, "checksum"},
        {"trailing checksum missing", [](std::vector<PxU8>& b) { b.resize(b.size() - 4); }, false, "truncated"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<PxU8> bytes = good;
        c.damage(bytes);
        // Without a fresh checksum the reader would refuse the bytes for that reason, and the
        // check under test would not be reached.
        if (c.reseal)
            Reseal(bytes);
        PxTriangleMesh mesh;
        ByteInput input(bytes);
        std::string error;
        EXPECT_FALSE(cooking::ReadTriangleMesh(input, mesh, error));
        // A refusal alone is not enough: the message has to name the intended check, or a row
        // could pass because of some other one.
        EXPECT_NE(std::string::npos, error.find(c.error)) << error;
    }
    PxTriangleMesh mesh;
    ByteInput input(good);
    std::string error;
    // The undamaged bytes are accepted, so the refusals above are owed to the damage.
    EXPECT_TRUE(cooking::ReadTriangleMesh(input, mesh, error)) << error;
}

// The convex counterpart, run on a cube of 8 vertices, 6 polygons and 24 indices. All rows are
// resealed, and any error text will do.
TEST(CookedBytes, DamagedConvexMeshesAreRefused)
{
    const std::vector<PxU8> good = CookHull(CubePoints(1));
    const PxU32 vertexCount = GetU32(good, 8), polygonCount = GetU32(good, 12), indexCount = GetU32(good, 16);
    // Polygons take 20 bytes each: they start at 20 + 8 * 12 = 116 and the indices at 116 + 6 * 20
    // = 236.
    const size_t polygonOffset = 20 + vertexCount * 12, indexOffset = polygonOffset + polygonCount * 20;
    // Indices are single bytes. Behind them come 24 bytes, the mass, 36 and 12 bytes and the
    // checksum, which makes 340 for the cube.
    ASSERT_EQ(indexOffset + indexCount + 24 + 4 + 36 + 12 + 4, good.size());
    struct Case
    {
        const char* name;
        std::function<void(std::vector<PxU8>&)> damage;
    };
    // A closed hull of 8 vertices has at most 12 faces and 36 face corners, so 16 and 48 are too
    // many. A polygon record has its corner count at 16 and its first index at 18; starting at 22
    // of 24 indices, a square runs past the end.
    const Case cases[] = {
        {"bad magic", [](std::vector<PxU8>& b) { PutU32(b, 0, cooking::kTriangleMeshMagic); }},
        {"more than 255 vertices", [](std::vector<PxU8>& b) { PutU32(b, 8, 256); }},
        {"too many polygons", [&](std::vector<PxU8>& b) { PutU32(b, 12, 2 * vertexCount); }},
        {"too many indices", [&](std::vector<PxU8>& b) { PutU32(b, 16, 6 * vertexCount); }},
        {"polygon past the indices", [&](std::vector<PxU8>& b) { b[polygonOffset + 18] = PxU8(indexCount - 2); }},
        {"polygon of two corners", [&](std::vector<PxU8>& b) { b[polygonOffset + 16] = 2; }},
        {"index out of range", [&](std::vector<PxU8>& b) { b[indexOffset] = PxU8(vertexCount); }},
        {"plane normal not unit", [&](std::vector<PxU8>& b) { PutU32(b, polygonOffset, 0x40000000u); }},
        {"no mass", [&](std::vector<PxU8>& b) { PutU32(b, indexOffset + indexCount + 24, 0); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<PxU8> bytes = good;
        c.damage(bytes);
        Reseal(bytes);
        PxConvexMesh mesh;
        ByteInput input(bytes);
        std::string error;
        EXPECT_FALSE(cooking::ReadConvexMesh(input, mesh, error));
        EXPECT_FALSE(error.empty());
    }
}

// Random bytes with a plausible start, to make sure that the readers neither accept them nor trip
// over senseless counts.
TEST(CookedBytes, ARandomStreamNeverPassesForAMesh)
{
    std::mt19937 random(1);
    for (int i = 0; i < 200; ++i)
    {
        std::vector<PxU8> bytes(random() % 400);
        for (PxU8& b : bytes)
            b = static_cast<PxU8>(random());
        // The two header words need 8 bytes; shorter streams stay fully random and test the very
        // first reads.
        if (bytes.size() >= 8)
        {
            // A matching magic and version let the reader get past its first checks. The kinds
            // alternate, so each reader is also given the other's magic.
            PutU32(bytes, 0, i % 2 ? cooking::kTriangleMeshMagic : cooking::kConvexMeshMagic);
            PutU32(bytes, 4, cooking::kFormatVersion);
        }
        PxTriangleMesh triangles;
        PxConvexMesh convex;
        std::string error;
        // Reading uses an input up, so each reader gets its own over the same bytes.
        ByteInput a(bytes), b(bytes);
        EXPECT_FALSE(cooking::ReadTriangleMesh(a, triangles, error));
        EXPECT_FALSE(cooking::ReadConvexMesh(b, convex, error));
    }
}
} // namespace

namespace
{
// Hands out one byte per read, as a slow stream may.
class TrickleInput : public PxInputStream
{
  public:
    // Keeps a reference, so the bytes must outlive the stream.
    explicit TrickleInput(const std::vector<PxU8>& bytes) : m_Bytes(bytes) {}
    PxU32 read(void* destination, PxU32 count) override
    {
        // Zero bytes read is how the stream reports its end.
        if (count == 0 || m_Position >= m_Bytes.size())
            return 0;
        *static_cast<PxU8*>(destination) = m_Bytes[m_Position++];
        // Returns 1 however much was asked for, so a reader that takes one call for the whole
        // request would get nearly nothing.
        return 1;
    }

  private:
    const std::vector<PxU8>& m_Bytes;
    size_t m_Position = 0;
};

TEST(CookedBytes, ShortReadsStillGiveTheWholeMesh)
{
    std::vector<PxVec3> vertices;
    std::vector<PxU32> indices;
    BumpyGrid(5, 1, vertices, indices);
    const std::vector<PxU8> bytes = CookTriangles(TriangleDesc(vertices, indices));
    PxTriangleMesh mesh;
    TrickleInput input(bytes);
    std::string error;
    ASSERT_TRUE(cooking::ReadTriangleMesh(input, mesh, error)) << error;
    // A 5 by 5 grid with two triangles per cell.
    EXPECT_EQ(50u, mesh.getNbTriangles());
}

// A tree may be any shape the reader accepts: a chain deeper than any walk stack kept inline.
TEST(CookedBytes, DeepChainTreesAreWalkedCompletely)
{
    // The tree is put together by hand, as the cooker builds its own shape. 300 levels give 2 *
    // 300 - 1 = 599 nodes.
    const PxU32 depth = 300;
    PxTriangleMesh mesh;
    for (PxU32 t = 0; t < depth; ++t)
    {
        // Triangle t lies flat at height -t, so a vertical ray crosses all of them and meets
        // triangle 0 first from above.
        const PxReal y = -PxReal(t);
        mesh.m_Vertices.insert(mesh.m_Vertices.end(), {{-1, y, -1}, {-1, y, 1}, {1, y, 1}});
        mesh.m_Triangles.insert(mesh.m_Triangles.end(), {t * 3, t * 3 + 1, t * 3 + 2});
        mesh.m_Remap.push_back(t);
    }
    // Node 2k is internal (children 2k+1, a leaf with triangle k, and 2k+2); the last node is a leaf.
    const PxBounds3 all(PxVec3(-1, -PxReal(depth), -1), PxVec3(1, 0, 1));
    for (PxU32 k = 0; k < depth; ++k)
    {
        PxMeshTreeNode internal, leaf;
        // All nodes share the bounds of the whole mesh, so no box test can cut a branch short and
        // the walk has to go down the entire chain.
        internal.bounds = all;
        internal.left = 2 * k + 1;
        internal.right = 2 * k + 2;
        leaf.bounds = all;
        leaf.firstTriangle = k;
        leaf.triangleCount = 1;
        // The last round adds node 598 as a leaf, the right child of the internal node before it,
        // and ends the chain.
        if (k + 1 == depth)
        {
            mesh.m_Tree.push_back(leaf);
            break;
        }
        // The order matters: the internal node lands at index 2k and its leaf at 2k + 1, just as
        // the child links above assume.
        mesh.m_Tree.push_back(internal);
        mesh.m_Tree.push_back(leaf);
    }
    mesh.m_Bounds = all;
    const PxTriangleMeshGeometry geometry(&mesh);
    // Room for more hits than there are triangles, so a triangle reported twice would show in the
    // count instead of being cut off.
    std::vector<PxRaycastHit> hits(depth + 10);
    const PxU32 count =
        PxGeometryQuery::raycast(PxVec3(-0.2f, -1000, 0.1f), PxVec3(0, 1, 0), geometry, PxTransform(), 2000,
                                 PxHitFlag::eDEFAULT | PxHitFlag::eMESH_MULTIPLE | PxHitFlag::eMESH_BOTH_SIDES,
                                 static_cast<PxU32>(hits.size()), hits.data());
    // The ray comes from below, which needs the both-sides flag if the faces look up, and runs
    // 2000 units, past all the heights from -299 to 0.
    EXPECT_EQ(depth, count);
    PxRaycastHit closest;
    ASSERT_EQ(1u, PxGeometryQuery::raycast(PxVec3(-0.2f, 5, 0.1f), PxVec3(0, -1, 0), geometry, PxTransform(), 2000,
                                           PxHitFlag::eDEFAULT, 1, &closest));
    // From y = 5 down to the top triangle at 0 the distance is 5. The deeper triangles are crossed
    // too but must not replace it as the closest.
    EXPECT_NEAR(5, closest.distance, 1e-4f);
}
} // namespace
