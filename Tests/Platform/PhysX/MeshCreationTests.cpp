// The cooking object and meshes made from cooked bytes through the physics object, with the
// kit's allocator and error callback in place.
#include "Tests/Platform/PhysX/GeometryTestSupport.h"
#include "Tests/Platform/PhysX/KitTestSupport.h"

namespace
{
using namespace geometrytest;

// Matches any part of a message, so tests depend on one key word and not on the full wording. An
// empty list gives false.
bool HasReportContaining(const std::vector<kittest::RecordingErrorCallback::Report>& reports, const char* text)
{
    for (const auto& report : reports)
        if (report.message.find(text) != std::string::npos)
            return true;
    return false;
}

TEST(KitCooking, VersionIsCheckedAndParametersKept)
{
    kittest::KitScope kit;
    const PxCookingParams params(kit.physics->getTolerancesScale());
    // A version other than the kit's own must give null and a report. Taking the reports on the
    // next line also clears them.
    EXPECT_EQ(nullptr, PxCreateCooking(0x03030200, *kit.foundation, params));
    EXPECT_TRUE(HasReportContaining(kit.errors.Take(), "version"));
    PxCooking* cooking = PxCreateCooking(PX_PHYSICS_VERSION, *kit.foundation, params);
    ASSERT_NE(nullptr, cooking);
    EXPECT_NEAR(0.025f, cooking->getParams().skinWidth, 1e-6f);
    PxCookingParams changed = params;
    changed.skinWidth = 0.5f;
    cooking->setParams(changed);
    // Compared exactly because the value is stored and returned without arithmetic, and 0.5 has an
    // exact float form.
    EXPECT_EQ(0.5f, cooking->getParams().skinWidth);
    cooking->release();
}

TEST(KitCooking, TriangleMeshRoundTripHitsTheSourceFace)
{
    kittest::KitScope kit;
    PxCooking* cooking =
        PxCreateCooking(PX_PHYSICS_VERSION, *kit.foundation, PxCookingParams(kit.physics->getTolerancesScale()));
    std::vector<PxVec3> vertices;
    std::vector<PxU32> indices;
    BumpyGrid(10, 2, vertices, indices);
    ByteOutput out;
    ASSERT_TRUE(cooking->cookTriangleMesh(TriangleDesc(vertices, indices), out));
    ByteInput in(out.bytes);
    PxTriangleMesh* mesh = kit.physics->createTriangleMesh(in);
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(1u, mesh->getReferenceCount());
    // 10 x 10 cells with two triangles each make 200.
    EXPECT_EQ(200u, mesh->getNbTriangles());
    // Source triangle 57's centre: the ray hits the cooked face that the remap table sends back to 57.
    const PxU32 source = 57;
    // Triangle 57 uses indices 171 to 173. It is the second triangle of cell 28, which is x = 8, z
    // = 2 in the 10-wide grid.
    const PxVec3 centre =
        (vertices[indices[source * 3]] + vertices[indices[source * 3 + 1]] + vertices[indices[source * 3 + 2]]) *
        (1.0f / 3);
    PxRaycastHit hit;
    // The bumps stay within 0.3 of y = 0, so a start 3 above the centre is clear of the surface,
    // and the length of 10 reaches well past it.
    ASSERT_EQ(1u, PxGeometryQuery::raycast(centre + PxVec3(0, 3, 0), PxVec3(0, -1, 0), PxTriangleMeshGeometry(mesh),
                                           PxTransform(), 10, PxHitFlag::eDEFAULT, 1, &hit));
    // Cooking may reorder faces, so the hit's index belongs to the cooked mesh and has to go
    // through the remap table before it is compared with the source number.
    EXPECT_EQ(source, mesh->getTrianglesRemap()[hit.faceIndex]);
    // At the centre all three barycentric weights are 1/3, so the check holds whichever corner the
    // cooked face starts from.
    EXPECT_NEAR(1.0f / 3, hit.u, 1e-3f);
    EXPECT_NEAR(1.0f / 3, hit.v, 1e-3f);
    // A second holder keeps it alive past the creator's release.
    mesh->acquireReference();
    // The count goes from 2 back to 1, so the mesh lives on until the second release.
    mesh->release();
    EXPECT_EQ(1u, mesh->getReferenceCount());
    mesh->release();
    cooking->release();
    EXPECT_TRUE(kit.errors.Take().empty());
}

TEST(KitCooking, ConvexMeshRoundTrip)
{
    kittest::KitScope kit;
    PxCooking* cooking =
        PxCreateCooking(PX_PHYSICS_VERSION, *kit.foundation, PxCookingParams(kit.physics->getTolerancesScale()));
    const std::vector<PxVec3> points = CubePoints(0.5f);
    PxConvexMeshDesc desc;
    desc.points = {static_cast<PxU32>(points.size()), sizeof(PxVec3), points.data()};
    desc.flags = PxConvexFlag::eCOMPUTE_CONVEX;
    ByteOutput out;
    // Starts as failure, so reading success afterwards proves that the call wrote it.
    PxConvexMeshCookingResult::Enum result = PxConvexMeshCookingResult::eFAILURE;
    ASSERT_TRUE(cooking->cookConvexMesh(desc, out, &result));
    EXPECT_EQ(PxConvexMeshCookingResult::eSUCCESS, result);
    ByteInput in(out.bytes);
    PxConvexMesh* mesh = kit.physics->createConvexMesh(in);
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(8u, mesh->getNbVertices());
    // Six polygons, not twelve triangles: each pair of coplanar triangles has to be merged into
    // one square face.
    EXPECT_EQ(6u, mesh->getNbPolygons());
    PxReal mass;
    PxMat33 inertia;
    PxVec3 centre;
    mesh->getMassInformation(mass, inertia, centre);
    // The cube has side 1 and so volume 1, which is also its mass at unit density.
    EXPECT_NEAR(1.0f, mass, 1e-4f);
    mesh->release();
    cooking->release();
}

TEST(KitCooking, BadDescriptorsAndDamagedBytesReportAndGiveNothing)
{
    kittest::KitScope kit;
    PxCooking* cooking =
        PxCreateCooking(PX_PHYSICS_VERSION, *kit.foundation, PxCookingParams(kit.physics->getTolerancesScale()));
    std::vector<PxVec3> vertices;
    std::vector<PxU32> indices;
    UnitQuad(vertices, indices);
    // The quad has four vertices, so valid indices are 0 to 3 and 9 points past the end.
    indices[4] = 9;
    ByteOutput out;
    EXPECT_FALSE(cooking->cookTriangleMesh(TriangleDesc(vertices, indices), out));
    EXPECT_TRUE(out.bytes.empty());
    EXPECT_TRUE(HasReportContaining(kit.errors.Take(), "index"));
    // All four points lie in the plane y = 0, so no hull with volume can be built from them.
    const std::vector<PxVec3> flat = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    PxConvexMeshDesc desc;
    desc.points = {4, sizeof(PxVec3), flat.data()};
    desc.flags = PxConvexFlag::eCOMPUTE_CONVEX;
    PxConvexMeshCookingResult::Enum result = PxConvexMeshCookingResult::eSUCCESS;
    EXPECT_FALSE(cooking->cookConvexMesh(desc, out, &result));
    EXPECT_EQ(PxConvexMeshCookingResult::eZERO_AREA_TEST_FAILED, result);
    // The earlier reports were already taken, so this counts the hull's refusal alone: exactly one
    // report.
    EXPECT_EQ(1u, kit.errors.Take().size());

    // Puts back the value that UnitQuad wrote there, so the mesh cooks and gives good bytes to cut
    // short.
    indices[4] = 2;
    ASSERT_TRUE(cooking->cookTriangleMesh(TriangleDesc(vertices, indices), out));
    // The cuts fall at nothing at all, inside the first word, right after the five header words,
    // halfway, and one byte before the end.
    for (size_t length : {size_t(0), size_t(3), size_t(20), out.bytes.size() / 2, out.bytes.size() - 1})
    {
        ByteInput in(out.bytes, length);
        EXPECT_EQ(nullptr, kit.physics->createTriangleMesh(in)) << length;
        EXPECT_TRUE(HasReportContaining(kit.errors.Take(), "truncated")) << length;
    }
    // These bytes are complete but hold a triangle mesh, so the hull reader must refuse them by
    // their magic and not for their length.
    ByteInput asConvex(out.bytes);
    EXPECT_EQ(nullptr, kit.physics->createConvexMesh(asConvex));
    EXPECT_TRUE(HasReportContaining(kit.errors.Take(), "magic"));
    cooking->release();
}
} // namespace
