// Materials, geometries, shapes, actors and the scene's actor bookkeeping.
#include "Platform/PhysX/PxMeshes.h"
#include "Tests/Platform/PhysX/KitTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace physx;
using kittest::KitScope;

namespace
{
// Drives the physics objects through their public calls and reads the results back. Most tests
// open a KitScope, which supplies the physics, a first material, a counting allocator and an error
// recorder. A refused call has to leave the old value in place and record one error; errors.Take()
// returns the errors since the last Take and empties the list, so its position in a test decides
// which calls it covers. Allocator counts and reference counts show who keeps an object alive, and
// several tests read members such as m_FilterEpoch or m_SceneIndex directly for state that has no
// getter here.
constexpr float kObjectNaN = std::numeric_limits<float>::quiet_NaN();
// NaN compares false with everything, so a check written as "value < 0" lets it through, and so
// does positive infinity. The tests feed both to creation and setters to show that finiteness is
// checked apart from the range.
constexpr float kObjectInf = std::numeric_limits<float>::infinity();

// Compares per component, so a failure names the axis. The tolerance absorbs rounding from
// quaternions built with the sine and cosine of a float angle, whose products miss exact 0 and 1
// slightly.
void ExpectObjectVecNear(const PxVec3& a, const PxVec3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}
} // namespace

TEST(PhysXMaterials, KeptInCreationOrderAndReleasedOnesLeaveTheList)
{
    KitScope kit;
    PxMaterial* second = kit.physics->createMaterial(0.1f, 0.2f, 0.3f);
    PxMaterial* third = kit.physics->createMaterial(1, 1, 1);
    // Three, not two: the kit's own material was created first and sits at index 0.
    ASSERT_EQ(kit.physics->getNbMaterials(), 3u);
    PxMaterial* first = nullptr;
    ASSERT_EQ(kit.physics->getMaterials(&first, 1, 0), 1u);
    EXPECT_EQ(first, kit.material);

    PxMaterial* buffer[4] = {};
    // The last argument is the index to start from. Starting at 1 leaves two of the three, so the
    // count returned is what was written, not the room for 4 in the buffer.
    EXPECT_EQ(kit.physics->getMaterials(buffer, 4, 1), 2u);
    EXPECT_EQ(buffer[0], second);
    EXPECT_EQ(buffer[1], third);
    // A start index equal to the count is legal and yields nothing.
    EXPECT_EQ(kit.physics->getMaterials(buffer, 4, 3), 0u);

    second->release();
    ASSERT_EQ(kit.physics->getMaterials(buffer, 4, 0), 2u);
    EXPECT_EQ(buffer[0], kit.material);
    EXPECT_EQ(buffer[1], third);
}

// Friction and restitution are treated differently: a negative friction is refused, while a finite
// restitution outside 0 to 1 is pulled to the nearer end, so 3 becomes 1 and -2 becomes 0.
TEST(PhysXMaterials, ValuesAreCheckedAndRestitutionClamped)
{
    KitScope kit;
    EXPECT_EQ(kit.physics->createMaterial(-0.1f, 0, 0), nullptr);
    EXPECT_EQ(kit.physics->createMaterial(0, kObjectNaN, 0), nullptr);
    EXPECT_EQ(kit.physics->createMaterial(0, 0, kObjectInf), nullptr);
    EXPECT_EQ(kit.errors.Take().size(), 3u);

    PxMaterial* bouncy = kit.physics->createMaterial(0.5f, 0.4f, 3.0f);
    ASSERT_NE(bouncy, nullptr);
    EXPECT_EQ(bouncy->getRestitution(), 1.0f);
    EXPECT_EQ(bouncy->getStaticFriction(), 0.5f);
    EXPECT_EQ(bouncy->getDynamicFriction(), 0.4f);
    bouncy->setRestitution(-2);
    EXPECT_EQ(bouncy->getRestitution(), 0.0f);

    // Setters refuse what creation refuses and keep the old value.
    bouncy->setRestitution(0.25f);
    // Pairs a setter, as a member pointer, with a value it must refuse, so the three setters share
    // one loop.
    struct Refused
    {
        void (PxMaterial::*set)(PxReal);
        PxReal value;
    };
    // Negative infinity is refused here although the finite -2 was clamped: the finiteness check
    // has to come before the clamp, or the clamp would turn it into a plausible 0.
    const Refused refused[] = {
        {&PxMaterial::setStaticFriction, kObjectNaN},  {&PxMaterial::setStaticFriction, -1},
        {&PxMaterial::setDynamicFriction, kObjectNaN}, {&PxMaterial::setDynamicFriction, kObjectInf},
        {&PxMaterial::setRestitution, kObjectNaN},     {&PxMaterial::setRestitution, -kObjectInf}};
    for (const Refused& r : refused)
    {
        (bouncy->*r.set)(r.value);
        // The first pass also covers the calls since the previous Take, so exactly one error here
        // proves that clamping 3 and -2 reported nothing.
        EXPECT_EQ(kit.errors.Take().size(), 1u) << r.value;
    }
    EXPECT_EQ(bouncy->getStaticFriction(), 0.5f);
    EXPECT_EQ(bouncy->getDynamicFriction(), 0.4f);
    EXPECT_EQ(bouncy->getRestitution(), 0.25f);
}

// When two materials disagree, one of their two modes decides, whichever side it is on. The cases
// place average below min, min below multiply, and min below max.
TEST(PhysXMaterials, CombineUsesTheHigherMode)
{
    struct Case
    {
        PxCombineMode::Enum a, b;
        float expected;
    };
    // With 0.2 and 0.8 the modes give different results: average (0.2 + 0.8) / 2 = 0.5, min 0.2,
    // multiply 0.16, max 0.8. The expected number therefore identifies the mode that was used.
    const Case cases[] = {
        {PxCombineMode::eAVERAGE, PxCombineMode::eAVERAGE, 0.5f},
        {PxCombineMode::eMIN, PxCombineMode::eAVERAGE, 0.2f},
        {PxCombineMode::eAVERAGE, PxCombineMode::eMULTIPLY, 0.16f},
        {PxCombineMode::eMAX, PxCombineMode::eMIN, 0.8f},
        {PxCombineMode::eMULTIPLY, PxCombineMode::eMIN, 0.16f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(PxMaterial::combine(0.2f, c.a, 0.8f, c.b), c.expected, 1e-6f) << c.a << " " << c.b;
}

TEST(PhysXMaterials, LimitOf65535LiveMaterials)
{
    KitScope kit;
    std::vector<PxMaterial*> made;
    // Creation returns null at the limit, which ends the loop. The kit's material takes one place,
    // so the loop itself makes 65534.
    while (PxMaterial* m = kit.physics->createMaterial(0, 0, 0))
    {
        made.push_back(m);
        // Stops the test if creation never refuses; otherwise the loop would run until memory is
        // gone.
        ASSERT_LE(made.size(), 70000u);
    }
    EXPECT_EQ(kit.physics->getNbMaterials(), 65535u);
    EXPECT_EQ(kit.errors.Take().size(), 1u);
    // The limit counts live materials, not all ever created: freeing one place makes the next
    // creation succeed.
    made.back()->release();
    EXPECT_NE(kit.physics->createMaterial(0, 0, 0), nullptr);
}

// A material has two kinds of holder: the physics list, which release() leaves, and the shapes
// using it. Its memory goes only when the last holder lets go.
TEST(PhysXMaterials, AShapeKeepsItsMaterialAliveAfterRelease)
{
    KitScope kit;
    PxMaterial* material = kit.physics->createMaterial(0.25f, 0.5f, 0.75f);
    PxRigidStatic* actor = kit.physics->createRigidStatic(PxTransform());
    PxShape* shape = actor->createShape(PxSphereGeometry(1), *material);
    ASSERT_NE(shape, nullptr);
    // Taken after the shape exists, so later differences come from the material alone.
    const int live = kit.allocator.Live();
    material->release();
    // Only the kit's material is still listed, even though the released one is still in memory.
    EXPECT_EQ(kit.physics->getNbMaterials(), 1u);
    EXPECT_EQ(kit.allocator.Live(), live); // still used by the shape
    PxMaterial* held = nullptr;
    ASSERT_EQ(shape->getMaterials(&held, 1), 1u);
    EXPECT_EQ(held->getDynamicFriction(), 0.5f);

    // Replacing the materials drops the last reference.
    shape->setMaterials(&kit.material, 1);
    // Exactly one allocation less: the shape gave up the old material, and nothing else was freed
    // with it.
    EXPECT_EQ(kit.allocator.Live(), live - 1);
    actor->release();
}

TEST(PhysXGeometry, ValidityOfEachKind)
{
    // Meshes made directly, with no vertices or triangles given. That is enough, because the cases
    // vary only the mesh pointer and the scale.
    PxTriangleMesh* mesh = PxNew<PxTriangleMesh>("mesh");
    PxConvexMesh* hull = PxNew<PxConvexMesh>("hull");
    struct Case
    {
        const char* name;
        PxGeometryHolder geometry;
        bool valid;
    };
    // Limits worth noting: box half extents and radii must be above zero, while a capsule's half
    // height may be 0. A mesh needs a non-null pointer, a unit rotation in its scale (0, 0, 0, 2
    // has length 2) and no zero scale component. A mirroring scale of -1 is refused for triangle
    // meshes.
    const Case cases[] = {
        {"box", PxBoxGeometry(1, 2, 3), true},
        {"flat box", PxBoxGeometry(1, 0, 3), false},
        {"negative box", PxBoxGeometry(1, -1, 3), false},
        {"nan box", PxBoxGeometry(1, kObjectNaN, 3), false},
        {"sphere", PxSphereGeometry(0.5f), true},
        {"zero sphere", PxSphereGeometry(0), false},
        {"infinite sphere", PxSphereGeometry(kObjectInf), false},
        {"capsule", PxCapsuleGeometry(0.5f, 1), true},
        {"capsule without height", PxCapsuleGeometry(0.5f, 0), true},
        {"capsule negative height", PxCapsuleGeometry(0.5f, -1), false},
        {"capsule zero radius", PxCapsuleGeometry(0, 1), false},
        {"plane", PxPlaneGeometry(), true},
        {"convex", PxConvexMeshGeometry(hull), true},
        {"convex without mesh", PxConvexMeshGeometry(nullptr), false},
        {"convex zero scale", PxConvexMeshGeometry(hull, PxMeshScale(PxVec3(1, 0, 1), PxQuat())), false},
        {"convex bad rotation", PxConvexMeshGeometry(hull, PxMeshScale(PxVec3(1), PxQuat(0, 0, 0, 2))), false},
        {"triangle mesh", PxTriangleMeshGeometry(mesh, PxMeshScale(2)), true},
        {"triangle mesh without mesh", PxTriangleMeshGeometry(nullptr), false},
        {"triangle mesh mirrored", PxTriangleMeshGeometry(mesh, PxMeshScale(PxVec3(-1, 1, 1), PxQuat())), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PxGeometryIsValid(c.geometry.any()), c.valid) << c.name;
    mesh->release();
    hull->release();
}

TEST(PhysXGeometry, HolderKeepsEveryKindByValue)
{
    // A holder is never empty: without a stored geometry it already reports a box.
    PxGeometryHolder holder;
    EXPECT_EQ(holder.getType(), PxGeometryType::eBOX);
    holder.storeAny(PxCapsuleGeometry(0.25f, 2));
    ASSERT_EQ(holder.getType(), PxGeometryType::eCAPSULE);
    EXPECT_EQ(holder.capsule().radius, 0.25f);
    EXPECT_EQ(holder.capsule().halfHeight, 2.0f);
    const PxGeometryHolder copy = holder;
    EXPECT_EQ(copy.capsule().halfHeight, 2.0f);
    holder.storeAny(PxBoxGeometry(1, 2, 3));
    EXPECT_EQ(holder.box().halfExtents, PxVec3(1, 2, 3));
    // A made-up address that is only compared. The holder must store the pointer without following
    // it, so it takes no reference on the mesh; shapes do that.
    PxTriangleMesh* mesh = reinterpret_cast<PxTriangleMesh*>(uintptr_t(0x1000));
    holder.storeAny(PxTriangleMeshGeometry(mesh, PxMeshScale(3), PxMeshGeometryFlag::eDOUBLE_SIDED));
    EXPECT_EQ(holder.triangleMesh().triangleMesh, mesh);
    EXPECT_EQ(holder.triangleMesh().scale.scale, PxVec3(3));
    EXPECT_EQ(holder.triangleMesh().meshFlags, PxMeshGeometryFlag::eDOUBLE_SIDED);
}

TEST(PhysXGeometry, MeshScaleActsAlongTheRotatedAxes)
{
    // The scale frame's X axis is the world Y axis: stretching it doubles world Y only.
    const PxMeshScale scale(PxVec3(2, 1, 1), PxQuat(float(M_PI) / 2, PxVec3(0, 0, 1)));
    // The matrix turns a vector into the scale frame, scales it and turns it back: (0, 1, 0)
    // becomes (1, 0, 0), then (2, 0, 0), then (0, 2, 0). World X lies along the frame's Y axis,
    // whose factor is 1, and stays as it was.
    const PxMat33 m = scale.toMat33();
    ExpectObjectVecNear(m * PxVec3(0, 1, 0), PxVec3(0, 2, 0));
    ExpectObjectVecNear(m * PxVec3(1, 0, 0), PxVec3(1, 0, 0));
    ExpectObjectVecNear(m * PxVec3(0, 0, 1), PxVec3(0, 0, 1));
    ExpectObjectVecNear(PxMeshScale(3).toMat33() * PxVec3(1, 2, 3), PxVec3(3, 6, 9));
}

TEST(PhysXShapes, CreationDefaultsAndRefusals)
{
    KitScope kit;
    PxRigidDynamic* actor = kit.physics->createRigidDynamic(PxTransform(PxVec3(1, 2, 3)));
    PxShape* shape = actor->createShape(PxBoxGeometry(1, 1, 1), *kit.material);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->getFlags(), 0x0B);
    EXPECT_EQ(shape->getActor(), actor);
    // Without a local pose set, the shape sits exactly at the actor's pose.
    EXPECT_EQ(shape->getGlobalPose().p, PxVec3(1, 2, 3));

    EXPECT_EQ(actor->createShape(PxBoxGeometry(1, 0, 1), *kit.material), nullptr);
    // An empty material list is refused, and so is the next one, where the null is the second
    // entry: every entry has to be checked, not just the first.
    EXPECT_EQ(actor->createShape(PxSphereGeometry(1), nullptr, 0, PxShapeFlag::eSCENE_QUERY_SHAPE), nullptr);
    PxMaterial* withNull[2] = {kit.material, nullptr};
    EXPECT_EQ(actor->createShape(PxSphereGeometry(1), withNull, 2, PxShapeFlag::eSCENE_QUERY_SHAPE), nullptr);
    EXPECT_EQ(actor->createShape(PxSphereGeometry(1), *kit.material,
                                 PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eTRIGGER_SHAPE),
              nullptr);
    EXPECT_EQ(kit.errors.Take().size(), 4u);
    // A refused creation must not leave a half-made shape on the actor; only the first shape is
    // there.
    EXPECT_EQ(actor->getNbShapes(), 1u);
    actor->release();
}

TEST(PhysXShapes, SettersRefuseWhatWouldCorruptTheShape)
{
    KitScope kit;
    PxRigidStatic* actor = kit.physics->createRigidStatic(PxTransform());
    PxShape* shape = actor->createShape(PxCapsuleGeometry(0.5f, 1), *kit.material);
    ASSERT_NE(shape, nullptr);

    // A shape keeps the kind it was created with; only the dimensions may change.
    shape->setGeometry(PxSphereGeometry(1)); // another kind
    shape->setGeometry(PxCapsuleGeometry(-1, 1));
    PxCapsuleGeometry capsule;
    ASSERT_TRUE(shape->getCapsuleGeometry(capsule));
    EXPECT_EQ(capsule.radius, 0.5f);
    PxBoxGeometry box;
    EXPECT_FALSE(shape->getBoxGeometry(box));
    shape->setGeometry(PxCapsuleGeometry(0.25f, 3));
    ASSERT_TRUE(shape->getCapsuleGeometry(capsule));
    EXPECT_EQ(capsule.halfHeight, 3.0f);

    shape->setLocalPose(PxTransform(PxVec3(kObjectNaN, 0, 0)));
    // A rotation of length 0.5 is refused rather than normalized.
    shape->setLocalPose(PxTransform(PxVec3(0, 0, 0), PxQuat(0, 0, 0, 0.5f)));
    EXPECT_EQ(shape->getLocalPose().p, PxVec3(0, 0, 0));
    shape->setLocalPose(PxTransform(PxVec3(0, 1, 0)));
    EXPECT_EQ(shape->getLocalPose().p, PxVec3(0, 1, 0));

    shape->setFlag(PxShapeFlag::eTRIGGER_SHAPE, true); // still a simulation shape
    EXPECT_EQ(shape->getFlags(), 0x0B);
    // Passes because simulation is dropped in the same call that sets trigger. The two exclude
    // each other, so setting trigger alone, as above, fails while simulation is still on.
    shape->setFlags(PxShapeFlag::eTRIGGER_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE);
    EXPECT_EQ(shape->getFlags(), PxShapeFlag::eTRIGGER_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE);

    shape->setRestOffset(0.05f); // not below the contact offset (0.02)
    shape->setContactOffset(-1);
    shape->setContactOffset(kObjectInf);
    EXPECT_EQ(shape->getContactOffset(), 0.02f);
    EXPECT_EQ(shape->getRestOffset(), 0.0f);
    // Order matters: the contact offset must stay above the rest offset after each single call.
    // Raising contact from 0.02 to 0.1 first makes room for a rest offset of 0.05; the reverse
    // order was refused above.
    shape->setContactOffset(0.1f);
    shape->setRestOffset(0.05f);
    EXPECT_EQ(shape->getRestOffset(), 0.05f);
    shape->setContactOffset(0.04f); // would fall below the rest offset
    EXPECT_EQ(shape->getContactOffset(), 0.1f);
    shape->setMaterials(nullptr, 0);
    EXPECT_EQ(shape->getNbMaterials(), 1);
    // Two geometries, two local poses, one flag, one rest offset, three contact offsets and the
    // empty material list make ten. Asking a capsule for its box returns false without an error.
    EXPECT_EQ(kit.errors.Take().size(), 10u);
    actor->release();
}

TEST(PhysXShapes, FilterWritesAndFlagChangesMarkTheShapeForFiltering)
{
    KitScope kit;
    PxRigidStatic* actor = kit.physics->createRigidStatic(PxTransform());
    PxShape* shape = actor->createShape(PxSphereGeometry(1), *kit.material);
    // Read after creation, so the test relies on differences and not on the starting value.
    const PxU32 epoch = shape->m_FilterEpoch;
    shape->setSimulationFilterData(PxFilterData(1, 2, 3, 4));
    shape->setSimulationFilterData(PxFilterData(1, 2, 3, 4)); // unchanged still counts
    EXPECT_EQ(shape->m_FilterEpoch, epoch + 2);
    EXPECT_EQ(shape->getSimulationFilterData(), PxFilterData(1, 2, 3, 4));
    shape->setQueryFilterData(PxFilterData(5, 0, 0, 0));
    EXPECT_EQ(shape->getQueryFilterData().word0, 5u);
    shape->setFlag(PxShapeFlag::eVISUALIZATION, false);
    // One more than after the two simulation writes: the flag change counts, even for
    // visualization, while the query filter write in between added nothing.
    EXPECT_EQ(shape->m_FilterEpoch, epoch + 3);
    actor->release();
}

TEST(PhysXShapes, ShapesHoldAReferenceOnTheirMesh)
{
    KitScope kit;
    PxTriangleMesh* meshA = PxNew<PxTriangleMesh>("a");
    PxTriangleMesh* meshB = PxNew<PxTriangleMesh>("b");
    PxRigidStatic* actor = kit.physics->createRigidStatic(PxTransform());
    PxShape* shape = actor->createShape(PxTriangleMeshGeometry(meshA), *kit.material);
    ASSERT_NE(shape, nullptr);
    // One reference belongs to the code that made the mesh, the second to the shape.
    EXPECT_EQ(meshA->getReferenceCount(), 2u);
    // Swapping the mesh moves the shape's reference: A falls from 2 to 1 and B rises from 1 to 2.
    shape->setGeometry(PxTriangleMeshGeometry(meshB, PxMeshScale(2)));
    EXPECT_EQ(meshA->getReferenceCount(), 1u);
    EXPECT_EQ(meshB->getReferenceCount(), 2u);
    PxTriangleMeshGeometry geometry;
    ASSERT_TRUE(shape->getTriangleMeshGeometry(geometry));
    EXPECT_EQ(geometry.triangleMesh, meshB);

    meshB->release(); // the creator lets go; the shape keeps it
    EXPECT_EQ(meshB->getReferenceCount(), 1u);
    // Detaching ends the shape and with it the last reference on meshB, so neither may be used
    // after this line.
    actor->detachShape(*shape);
    EXPECT_EQ(actor->getNbShapes(), 0u);
    meshA->release();
    actor->release();
}

TEST(PhysXActors, GlobalPoseRefusesInvalidPoses)
{
    KitScope kit;
    EXPECT_EQ(kit.physics->createRigidDynamic(PxTransform(PxVec3(kObjectInf, 0, 0))), nullptr);
    EXPECT_EQ(kit.physics->createRigidStatic(PxTransform(PxQuat(0, 0, 0, 0))), nullptr);
    PxRigidDynamic* body = kit.physics->createRigidDynamic(PxTransform(PxVec3(1, 0, 0)));
    // The poses built from a rotation alone have position 0, so if one were accepted the body
    // would leave (1, 0, 0) and the check below would see it.
    const PxTransform bad[] = {PxTransform(PxVec3(kObjectNaN, 0, 0)), PxTransform(PxQuat(0, 0, 0, 2)),
                               PxTransform(PxQuat(kObjectNaN, 0, 0, 1))};
    for (const PxTransform& pose : bad)
        body->setGlobalPose(pose);
    EXPECT_EQ(body->getGlobalPose().p, PxVec3(1, 0, 0));
    // Two refused creations and three refused poses.
    EXPECT_EQ(kit.errors.Take().size(), 5u);
    const PxQuat turn(0.5f, PxVec3(0, 1, 0));
    body->setGlobalPose(PxTransform(PxVec3(0, 2, 0), turn));
    EXPECT_EQ(body->getGlobalPose().q, turn);
    body->release();
}

TEST(PhysXActors, ShapesAreListedDetachedAndFreedWithTheActor)
{
    KitScope kit;
    // Taken once the kit is up, so the closing check covers just the actors and shapes made here.
    const int before = kit.allocator.Live();
    PxRigidDynamic* actor = kit.physics->createRigidDynamic(PxTransform());
    PxShape* a = actor->createShape(PxSphereGeometry(1), *kit.material);
    PxShape* b = actor->createShape(PxBoxGeometry(1, 1, 1), *kit.material);
    PxShape* c = actor->createShape(PxCapsuleGeometry(1, 1), *kit.material);
    PxShape* buffer[3] = {};
    ASSERT_EQ(actor->getShapes(buffer, 3), 3u);
    EXPECT_EQ(buffer[0], a);
    EXPECT_EQ(buffer[2], c);
    ASSERT_EQ(actor->getShapes(buffer, 3, 1), 2u);
    EXPECT_EQ(buffer[0], b);

    PxRigidStatic* other = kit.physics->createRigidStatic(PxTransform());
    PxShape* foreign = other->createShape(PxSphereGeometry(1), *kit.material);
    // The shape belongs to another actor: the call is refused and the shape stays with its owner.
    actor->detachShape(*foreign);
    EXPECT_EQ(kit.errors.Take().size(), 1u);
    EXPECT_EQ(other->getNbShapes(), 1u);

    actor->detachShape(*b);
    ASSERT_EQ(actor->getShapes(buffer, 3), 2u);
    EXPECT_EQ(buffer[0], a);
    EXPECT_EQ(buffer[1], c);
    actor->release();
    other->release();
    // Includes b, which was detached earlier and which the actor could no longer free; detaching
    // has to free it.
    EXPECT_EQ(kit.allocator.Live(), before);
}

TEST(PhysXActors, BodySettersStoreValidValuesOnly)
{
    KitScope kit;
    PxRigidDynamic* body = kit.physics->createRigidDynamic(PxTransform());
    body->setMass(2);
    // Setters with a bad value come right after a good one, so the getter shows whether the good
    // one survived. Mass 2 also fixes the inverse mass at 1 / 2 = 0.5.
    body->setMass(-1);
    body->setMass(kObjectNaN);
    EXPECT_EQ(body->getMass(), 2.0f);
    EXPECT_EQ(body->getInvMass(), 0.5f);
    body->setMassSpaceInertiaTensor(PxVec3(1, 2, 3));
    body->setMassSpaceInertiaTensor(PxVec3(1, -2, 3));
    EXPECT_EQ(body->getMassSpaceInertiaTensor(), PxVec3(1, 2, 3));
    body->setLinearDamping(0.5f);
    body->setLinearDamping(kObjectInf);
    body->setAngularDamping(0.25f);
    body->setAngularDamping(-0.1f);
    EXPECT_EQ(body->getLinearDamping(), 0.5f);
    EXPECT_EQ(body->getAngularDamping(), 0.25f);
    body->setCMassLocalPose(PxTransform(PxVec3(0, 1, 0)));
    body->setCMassLocalPose(PxTransform(PxVec3(0, kObjectNaN, 0)));
    EXPECT_EQ(body->getCMassLocalPose().p, PxVec3(0, 1, 0));
    EXPECT_EQ(kit.errors.Take().size(), 6u);

    // Iteration counts are clamped to 1 to 255, not refused: 0 becomes 1 and 300 becomes 255.
    body->setSolverIterationCounts(0, 300);
    PxU32 positions = 0, velocities = 0;
    body->getSolverIterationCounts(positions, velocities);
    EXPECT_EQ(positions, 1u);
    EXPECT_EQ(velocities, 255u);
    // Leaving out the velocity count means 1; it does not keep the earlier 255.
    body->setSolverIterationCounts(8);
    body->getSolverIterationCounts(positions, velocities);
    EXPECT_EQ(positions, 8u);
    EXPECT_EQ(velocities, 1u);

    body->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    body->setRigidBodyFlag(PxRigidBodyFlag::eENABLE_CCD, true);
    EXPECT_EQ(body->getRigidBodyFlags(), PxRigidBodyFlag::eKINEMATIC | PxRigidBodyFlag::eENABLE_CCD);
    // Set by hand to stand for a pending target. Turning kinematic off must drop it, or an old
    // target would still be pending when the body becomes kinematic again.
    body->m_HasKinematicTarget = true;
    body->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, false);
    EXPECT_FALSE(body->m_HasKinematicTarget);
    body->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    EXPECT_EQ(body->getActorFlags(), PxActorFlag::eDISABLE_GRAVITY);
    EXPECT_EQ(body->is<PxRigidStatic>(), nullptr);
    EXPECT_EQ(body->is<PxRigidBody>(), body);
    body->release();
}

TEST(PhysXScene, DescriptorDefaultsFollowTheTolerances)
{
    PxTolerancesScale scale;
    // Length and speed differ, so a default scaled by the wrong one shows: 0.01 * 2 = 0.02, 0.025
    // * 2 = 0.05 and 0.04 * 2 = 0.08 follow length, while 0.2 * 5 = 1 follows speed.
    scale.length = 2;
    scale.speed = 5;
    const PxSceneDesc desc(scale);
    EXPECT_FLOAT_EQ(desc.meshContactMargin, 0.02f);
    EXPECT_FLOAT_EQ(desc.contactCorrelationDistance, 0.05f);
    EXPECT_FLOAT_EQ(desc.bounceThresholdVelocity, 1.0f);
    EXPECT_FLOAT_EQ(desc.frictionOffsetThreshold, 0.08f);
    EXPECT_TRUE(desc.isValid());
    EXPECT_EQ(desc.gravity, PxVec3(0, 0, 0));

    PxSceneDesc bad = desc;
    bad.gravity = PxVec3(0, kObjectNaN, 0);
    EXPECT_FALSE(bad.isValid());
    bad = desc;
    // A size without a data pointer is invalid, as there would be nothing to copy.
    bad.filterShaderDataSize = 4;
    EXPECT_FALSE(bad.isValid());
    bad = desc;
    bad.bounceThresholdVelocity = 0;
    EXPECT_FALSE(bad.isValid());
}

TEST(PhysXScene, CreationCopiesTheFilterBlockAndAlwaysHasAShader)
{
    KitScope kit;
    PxSceneDesc desc(kit.physics->getTolerancesScale());
    desc.gravity = PxVec3(0, -9.81f, 0);
    PxU32 block[4] = {1, 2, 3, 4};
    desc.filterShaderData = block;
    desc.filterShaderDataSize = sizeof(block);
    PxScene* scene = kit.physics->createScene(desc);
    ASSERT_NE(scene, nullptr);
    // Changing the caller's block after creation must not reach the scene, which still reads 1
    // from its own copy. The caller may therefore free or reuse the block.
    block[0] = 99;
    ASSERT_EQ(scene->m_FilterShaderDataSize, sizeof(block));
    EXPECT_EQ(static_cast<const PxU32*>(scene->m_FilterShaderData)[0], 1u);
    // The descriptor named no shader, so the scene has to supply one; callers may invoke it
    // without a null check.
    ASSERT_NE(scene->m_FilterShader, nullptr);
    EXPECT_EQ(scene->getGravity(), PxVec3(0, -9.81f, 0));
    EXPECT_FLOAT_EQ(scene->getBounceThresholdVelocity(), 2.0f);

    PxPairFlags flags = 0;
    // With a trigger on one side, the default shader asks for touch reports but no contact
    // solving, so bodies pass through while being noticed.
    scene->m_FilterShader(PxFilterObjectFlag::eTRIGGER, PxFilterData(), PxFilterObjectType::eRIGID_DYNAMIC,
                          PxFilterData(), flags, nullptr, 0);
    EXPECT_TRUE(flags & PxPairFlag::eNOTIFY_TOUCH_FOUND);
    EXPECT_FALSE(flags & PxPairFlag::eSOLVE_CONTACT);

    desc.gravity = PxVec3(kObjectInf, 0, 0);
    EXPECT_EQ(kit.physics->createScene(desc), nullptr);
    EXPECT_EQ(kit.errors.Take().size(), 1u);
    scene->setGravity(PxVec3(0, kObjectNaN, 0));
    EXPECT_EQ(kit.errors.Take().size(), 1u);
    EXPECT_EQ(scene->getGravity(), PxVec3(0, -9.81f, 0));
    scene->release();
}

TEST(PhysXScene, ActorsKeepTheirOrderAndLiveInOneSceneAtATime)
{
    KitScope kit;
    PxScene* scene = kit.CreateScene();
    PxScene* other = kit.CreateScene();
    PxRigidStatic* ground = kit.physics->createRigidStatic(PxTransform());
    PxRigidDynamic* a = kit.physics->createRigidDynamic(PxTransform());
    PxRigidDynamic* b = kit.physics->createRigidDynamic(PxTransform());
    PxRigidStatic* wall = kit.physics->createRigidStatic(PxTransform());
    // The casts give the braced list one element type; pointers to static and dynamic actors mixed
    // would not compile.
    for (PxActor* actor : {static_cast<PxActor*>(ground), static_cast<PxActor*>(a), static_cast<PxActor*>(b),
                           static_cast<PxActor*>(wall)})
        scene->addActor(*actor);
    EXPECT_EQ(a->getScene(), scene);

    // Three refusals: adding an actor that is in another scene, adding it twice to its own, and
    // removing one from a scene that does not hold it.
    other->addActor(*a);
    scene->addActor(*a);
    other->removeActor(*b);
    EXPECT_EQ(kit.errors.Take().size(), 3u);
    EXPECT_EQ(other->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 0u);

    const PxActorTypeSelectionFlags all =
        PxActorTypeSelectionFlag::eRIGID_STATIC | PxActorTypeSelectionFlag::eRIGID_DYNAMIC;
    EXPECT_EQ(scene->getNbActors(all), 4u);
    EXPECT_EQ(scene->getNbActors(PxActorTypeSelectionFlag::eRIGID_STATIC), 2u);
    PxActor* buffer[4] = {};
    ASSERT_EQ(scene->getActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC, buffer, 4), 2u);
    EXPECT_EQ(buffer[0], a);
    EXPECT_EQ(buffer[1], b);
    // The start index counts within the selected kinds: static number 1 is the wall, although it
    // is fourth in the scene.
    ASSERT_EQ(scene->getActors(PxActorTypeSelectionFlag::eRIGID_STATIC, buffer, 4, 1), 1u);
    EXPECT_EQ(buffer[0], wall);
    ASSERT_EQ(scene->getActors(all, buffer, 2, 1), 2u);
    EXPECT_EQ(buffer[0], a);
    EXPECT_EQ(buffer[1], b);

    // Removal must close the gap in order. Moving the last actor into the hole would give ground,
    // wall, b.
    scene->removeActor(*a);
    EXPECT_EQ(a->getScene(), nullptr);
    ASSERT_EQ(scene->getActors(all, buffer, 4), 3u);
    EXPECT_EQ(buffer[0], ground);
    EXPECT_EQ(buffer[1], b);
    EXPECT_EQ(buffer[2], wall);
    for (PxU32 i = 0; i < 3; ++i)
        EXPECT_EQ(scene->m_Actors[i]->m_SceneIndex, i);

    other->addActor(*a);
    b->release(); // leaves the scene with it
    ASSERT_EQ(scene->getActors(all, buffer, 4), 2u);
    EXPECT_EQ(buffer[1], wall);

    scene->release(); // actors stay, out of any scene
    EXPECT_EQ(ground->getScene(), nullptr);
    other->addActor(*ground);
    EXPECT_EQ(other->getNbActors(all), 2u);
    ground->release();
    wall->release();
    a->release();
}

TEST(PhysXScene, StatisticsCountBodiesByKindAndState)
{
    KitScope kit;
    PxScene* scene = kit.CreateScene();
    PxRigidStatic* ground = kit.physics->createRigidStatic(PxTransform());
    PxRigidDynamic* awake = kit.physics->createRigidDynamic(PxTransform());
    PxRigidDynamic* asleep = kit.physics->createRigidDynamic(PxTransform());
    PxRigidDynamic* kinematic = kit.physics->createRigidDynamic(PxTransform());
    kinematic->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    // Set directly, before the scene is joined; the active count of 1 below also shows that adding
    // an actor does not wake it.
    asleep->m_Sleeping = true;
    for (PxActor* actor : {static_cast<PxActor*>(ground), static_cast<PxActor*>(awake), static_cast<PxActor*>(asleep),
                           static_cast<PxActor*>(kinematic)})
        scene->addActor(*actor);
    PxSimulationStatistics stats;
    scene->getSimulationStatistics(stats);
    EXPECT_EQ(stats.nbStaticBodies, 1u);
    // Kinematic and sleeping bodies are included here, but the active dynamic count leaves both
    // out: 3 in total, 1 awake and not kinematic, 1 kinematic.
    EXPECT_EQ(stats.nbDynamicBodies, 3u);
    EXPECT_EQ(stats.nbActiveDynamicBodies, 1u);
    EXPECT_EQ(stats.nbActiveKinematicBodies, 1u);

    // Moving a sleeping body by hand wakes it; without autowake it sleeps on.
    asleep->setGlobalPose(PxTransform(PxVec3(0, 1, 0)), false);
    EXPECT_TRUE(asleep->isSleeping());
    asleep->setGlobalPose(PxTransform(PxVec3(0, 2, 0)));
    EXPECT_FALSE(asleep->isSleeping());
    for (PxActor* actor : {static_cast<PxActor*>(ground), static_cast<PxActor*>(awake), static_cast<PxActor*>(asleep),
                           static_cast<PxActor*>(kinematic)})
        actor->release();
    scene->release();
}

TEST(PhysXScene, ReleasingThePhysicsFreesScenesAndMaterials)
{
    // Set up without a KitScope so the allocator and error recorder outlive the foundation and can
    // be read after everything is released.
    kittest::CountingAllocator allocator;
    kittest::RecordingErrorCallback errors;
    PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
    PxPhysics* physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
    PxMaterial* material = physics->createMaterial(0, 0, 0);
    PxSceneDesc desc(physics->getTolerancesScale());
    PxScene* scene = physics->createScene(desc);
    PxRigidStatic* actor = physics->createRigidStatic(PxTransform());
    actor->createShape(PxSphereGeometry(1), *material);
    scene->addActor(*actor);
    // Released first on purpose: the scene goes with it and must not be used again, while the
    // actor survives outside any scene and can still be released.
    physics->release();
    EXPECT_EQ(actor->getScene(), nullptr);
    actor->release(); // its shape drops the last material reference
    foundation->release();
    EXPECT_EQ(allocator.Live(), 0);
    EXPECT_EQ(errors.Count(), 0u);
}
