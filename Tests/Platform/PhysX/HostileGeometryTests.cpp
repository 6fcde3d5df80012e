// Cooked hulls and meshes from outside: numbers that are not finite or lie beyond the kit's world
// limits are refused with an error when read and when a shape is made, so the step never meets a
// shape Bullet cannot build; 20,000 mutated cooked meshes read, simulate and answer queries.
#include "Tests/Platform/PhysX/GeometryTestSupport.h"
#include "Tests/Platform/PhysX/SimulationTestSupport.h"

#include <cmath>
#include <limits>
#include <random>

namespace
{
using namespace simtest;

// Rewrites the last four bytes, low byte first, with the checksum of everything before them.
// Without it a changed payload would no longer match its stored sum, and the tests could not reach
// the checks on the values themselves. The buffer must hold at least four bytes, or the unsigned
// subtraction wraps.
void Seal(std::vector<PxU8>& bytes)
{
    const PxU32 sum = cooking::Checksum(bytes.data(), bytes.size() - 4);
    for (int i = 0; i < 4; ++i)
        bytes[bytes.size() - 4 + i] = static_cast<PxU8>(sum >> (8 * i));
}

// Copies the float's bits and stores them low byte first whatever the host's byte order: 1.0f,
// bits 0x3F800000, becomes 00 00 80 3F. The bytes from offset to offset + 3 must already exist.
void PutF32(std::vector<PxU8>& bytes, size_t offset, PxReal value)
{
    PxU32 bits;
    std::memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<PxU8>(bits >> (8 * i));
}

// Mixes finite but huge numbers of both signs with NaN and the infinities. NaN needs its own case
// because every ordered comparison with it is false, so a plain "greater than the limit" test
// would let it pass.
constexpr PxReal kHostileValues[] = {-1.4e38f,
                                     1e30f,
                                     -1e30f,
                                     2e6f,
                                     std::numeric_limits<PxReal>::quiet_NaN(),
                                     std::numeric_limits<PxReal>::infinity(),
                                     -std::numeric_limits<PxReal>::infinity()};

class HostileGeometryTest : public SimulationFixture
{
  protected:
    PxConvexMesh* readHull(const std::vector<PxU8>& bytes)
    {
        geometrytest::ByteInput input(bytes);
        return physics->createConvexMesh(input);
    }
    PxTriangleMesh* readMesh(const std::vector<PxU8>& bytes)
    {
        geometrytest::ByteInput input(bytes);
        return physics->createTriangleMesh(input);
    }
};

TEST_F(HostileGeometryTest, HullsAndMeshesBeyondTheWorldAreRefusedWhenRead)
{
    const std::vector<PxU8> hull = geometrytest::CookHull(geometrytest::CubePoints(0.5f));
    std::vector<PxVec3> vertices;
    std::vector<PxU32> indices;
    geometrytest::BumpyGrid(3, 1, vertices, indices);
    const std::vector<PxU8> mesh = geometrytest::CookTriangles(geometrytest::TriangleDesc(vertices, indices));
    // The first vertex's x follows the five header words in both formats (the checksum resealed).
    for (const PxReal value : kHostileValues)
    {
        SCOPED_TRACE(value);
        std::vector<PxU8> bytes = hull;
        PutF32(bytes, 20, value);
        Seal(bytes);
        // The callback's list keeps growing during a test, so the count is taken first and a
        // refusal is recognised by its growth.
        const size_t before = errors.count();
        EXPECT_EQ(readHull(bytes), nullptr);
        EXPECT_GT(errors.count(), before);

        // Assigning the cooked source again discards the hull's bytes, so this case too differs
        // from good data in one number.
        bytes = mesh;
        PutF32(bytes, 20, value);
        Seal(bytes);
        EXPECT_EQ(readMesh(bytes), nullptr);
        // The hull's refusal has already added at least one report, so the total must now have
        // grown by two or more.
        EXPECT_GT(errors.count(), before + 1);
    }
    // Cooking refuses the same points.
    for (const PxReal value : kHostileValues)
    {
        std::vector<PxVec3> points = geometrytest::CubePoints(0.5f);
        points[0].x = value;
        std::vector<PxU8> bytes;
        PxConvexMeshDesc desc;
        desc.points = {static_cast<PxU32>(points.size()), sizeof(PxVec3), points.data()};
        desc.flags = PxConvexFlag::eCOMPUTE_CONVEX;
        PxConvexMeshCookingResult::Enum result;
        std::string error;
        // Calls the cooking function directly, where a refusal is the false return value and no
        // error callback is involved.
        EXPECT_FALSE(cooking::CookConvexMesh(desc, PxCookingParams(PxTolerancesScale()), bytes, result, error))
            << value;
        std::vector<PxVec3> grid = vertices;
        grid[0].x = value;
        EXPECT_FALSE(cooking::CookTriangleMesh(geometrytest::TriangleDesc(grid, indices), bytes, error)) << value;
    }
}

TEST_F(HostileGeometryTest, ShapesBeyondTheWorldAreRefusedWhenMadeAndTheStepNeverSeesThem)
{
    PxConvexMesh* hull = readHull(geometrytest::CookHull(geometrytest::CubePoints(0.5f)));
    ASSERT_NE(hull, nullptr);
    addStaticBox(PxVec3(0, -0.5f, 0), PxVec3(20, 0.5f, 20));
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(0, 2, 0)));
    adopt(body);
    // Each entry goes wrong in a different place: a huge scale, a scale of 3e6 that puts the
    // corners of the 0.5 cube at 1.5e6, a box with a single oversized half extent, a sphere, and a
    // capsule with an ordinary radius but a huge half height.
    const PxGeometry* hostile[] = {new PxConvexMeshGeometry(hull, PxMeshScale(PxVec3(1e30f), PxQuat())),
                                   new PxConvexMeshGeometry(hull, PxMeshScale(3e6f)),
                                   new PxBoxGeometry(PxVec3(1, 2e6f, 1)), new PxSphereGeometry(1e30f),
                                   new PxCapsuleGeometry(1, 1e30f)};
    for (const PxGeometry* geometry : hostile)
    {
        const size_t before = errors.count();
        EXPECT_EQ(body->createShape(*geometry, *material), nullptr);
        EXPECT_GT(errors.count(), before);
        delete geometry;
    }
    // An existing shape cannot be given one either.
    PxShape* shape = body->createShape(PxConvexMeshGeometry(hull), *material);
    ASSERT_NE(shape, nullptr);
    shape->setLocalPose(PxTransform(PxVec3(0.3f, 0, 0)));
    // Mass and inertia are worked out from the attached shapes, so this has to come after the one
    // good shape is made and moved off centre.
    PxRigidBodyExt::setMassAndUpdateInertia(*body, 1.0f);
    const size_t before = errors.count();
    shape->setGeometry(PxConvexMeshGeometry(hull, PxMeshScale(PxVec3(1e30f), PxQuat())));
    EXPECT_GT(errors.count(), before);
    // A refused setGeometry must leave the shape as it was, so the scale still reads 1 and the
    // body can go on simulating.
    EXPECT_EQ(shape->getGeometry().convexMesh().scale.scale, PxVec3(1));
    for (int i = 0; i < 100; ++i)
        step();
    // The static box is centred at y = -0.5 with half height 0.5, so its top is at 0 and the cube
    // of half size 0.5 rests with its centre at 0.5. The shape's offset is along x and does not
    // change that height.
    EXPECT_NEAR(body->getGlobalPose().p.y, 0.5f, 0.05f);
    hull->release();
}

// Mutated cooked hulls and meshes: each read either refuses with an error or gives a mesh that a
// static and a dynamic shape, a step and the queries all take.
TEST_F(HostileGeometryTest, MutatedCookedMeshesReadStepAndAnswerQueries)
{
    std::vector<PxVec3> vertices;
    std::vector<PxU32> indices;
    geometrytest::BumpyGrid(3, 1, vertices, indices);
    const std::vector<PxU8> sources[] = {geometrytest::CookHull(geometrytest::CubePoints(0.5f)),
                                         geometrytest::CookTriangles(geometrytest::TriangleDesc(vertices, indices))};
    // A fixed seed gives the same sequence on every run, so the round number in a failure message
    // is enough to repeat the case.
    std::mt19937 random(82);
    int accepted = 0;
    for (int round = 0; round < 20000; ++round)
    {
        const bool isHull = round % 2 == 0;
        std::vector<PxU8> bytes = sources[round % 2];
        for (int flips = 1 + static_cast<int>(random() % 3); flips > 0; --flips)
        {
            // The remainder runs from 0 to size - 25, so the position runs from 20 to size - 5,
            // the last byte before the four of the checksum.
            const size_t at = 20 + random() % (bytes.size() - 24); // past the header, before the checksum
            if (random() % 2)
                bytes[at] ^= static_cast<PxU8>(1u << (random() % 8));
            else
                bytes[at] = static_cast<PxU8>(random());
        }
        Seal(bytes);
        const size_t before = errors.count();
        // The two branches have different pointer types; casting one to the shared base lets the
        // other convert, so both kinds can be released in the same way below.
        PxRefCounted* mesh = isHull ? static_cast<PxRefCounted*>(readHull(bytes)) : readMesh(bytes);
        if (!mesh)
        {
            ASSERT_GT(errors.count(), before) << "a refusal without an error, round " << round;
            continue;
        }
        ++accepted;
        // Lets through accepted meshes 1, 21, 41 and so on. The rest are just released, which
        // keeps 20,000 rounds affordable.
        if (accepted % 20 != 1)
        {
            mesh->release();
            continue; // every twentieth accepted mesh goes through a scene
        }
        makeScene(&inlineDispatcher);
        PxRigidStatic* ground = physics->createRigidStatic(PxTransform(PxVec3(0, -1, 0)));
        PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(0, 2, 0)));
        if (isHull)
        {
            const PxConvexMeshGeometry geometry(static_cast<PxConvexMesh*>(mesh));
            ground->createShape(geometry, *material);
            // The offset puts the hull's centre away from the body's origin, and is applied only
            // if a shape was made.
            if (PxShape* s = body->createShape(geometry, *material))
                s->setLocalPose(PxTransform(PxVec3(0.2f, 0, 0)));
        }
        else
        {
            // A triangle mesh has no volume to simulate as a moving body, so it goes on the static
            // actor alone and a small box is dropped onto it.
            ground->createShape(PxTriangleMeshGeometry(static_cast<PxTriangleMesh*>(mesh)), *material);
            body->createShape(PxBoxGeometry(PxVec3(0.3f)), *material);
        }
        PxRigidBodyExt::setMassAndUpdateInertia(*body, 1.0f);
        adopt(ground);
        adopt(body);
        for (int i = 0; i < 5; ++i)
            step();
        PxRaycastBuffer ray;
        // The hits are not compared with anything, because a mutated mesh has no known right
        // answer; the queries only have to return. The ray starts at y = 5 and reaches down to
        // -15, past the starting heights of both bodies.
        scene->raycast(PxVec3(0.1f, 5, 0.1f), PxVec3(0, -1, 0), 20, ray);
        PxOverlapHit touches[8];
        PxOverlapBuffer overlap(touches, 8);
        // With eNO_BLOCK the overlaps are reported as touches, which go into the eight-entry
        // buffer.
        scene->overlap(PxSphereGeometry(1), PxTransform(PxVec3(0)), overlap,
                       PxQueryFilterData(PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::eNO_BLOCK));
        // The scene goes before the creator's reference to the mesh is dropped, so nothing in it
        // is still using the mesh at that point.
        releaseScene();
        mesh->release();
    }
    // Guards against a reader that refuses everything, which would pass the loop without testing a
    // scene. More than 100 accepted means at least six scenes, for meshes 1, 21, 41, 61, 81 and
    // 101.
    EXPECT_GT(accepted, 100); // flips in low mantissa bits pass
}
} // namespace
