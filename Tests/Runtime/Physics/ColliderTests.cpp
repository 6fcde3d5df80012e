/*
 * Checks that a collider's kit shape follows its game object: the nearest body, layer, enabled and
 * active state, trigger flag, material and message mask. The tests build a small hierarchy with
 * the fixture, change something through the component's interface and then read the result back
 * from the PhysX shape, its actor or the collider's own queries. A shape can be replaced by such a
 * change, so it is fetched again through GetShape after a rebuild. Objects are left to the fixture
 * to destroy, but a material or kit mesh made directly is given up by the test itself.
 */
#include "Platform/PhysX/PxGeometry.h"
#include "Platform/PhysX/PxMeshes.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsSDK.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Runtime/Physics/ColliderTestSupport.h"

#include <cfloat>
#include <cmath>
#include <limits>

using ColliderTest = PhysicsComponentTest;

namespace collider_tests
{
// Rejoins a 64-bit pointer stored as two 32-bit halves, the upper in word3 and the lower in word1.
// The cast to 64 bits must come before the shift, since shifting a 32-bit value by 32 is
// undefined.
uint64_t AddressOf(const physx::PxFilterData& d)
{
    return (static_cast<uint64_t>(d.word3) << 32) | d.word1;
}
} // namespace collider_tests

TEST_F(ColliderTest, ColliderWithoutBodyGetsItsOwnStaticActorAndFilterData)
{
    GameObject* go = MakeObject("Wall", nullptr, Vector3f(1, 2, 3));
    // The layer is set before the collider is added, so the first checks cover the layer a new
    // shape starts with; the later SetLayer covers the update of an existing one.
    go->SetLayer(7);
    BoxCollider* box = Add<BoxCollider>(go);
    physx::PxShape* shape = box->GetShape();
    ASSERT_NE(nullptr, shape);
    EXPECT_EQ(nullptr, box->GetAttachedRigidbody());
    ASSERT_NE(nullptr, shape->getActor()->is<physx::PxRigidStatic>());
    EXPECT_EQ(&Scene(), shape->getActor()->getScene());
    EXPECT_EQ(box, shape->userData);
    const physx::PxTransform pose = shape->getActor()->getGlobalPose();
    EXPECT_FLOAT_EQ(2.0f, pose.p.y);

    const physx::PxFilterData sim = shape->getSimulationFilterData();
    const physx::PxFilterData query = shape->getQueryFilterData();
    EXPECT_EQ(7u, sim.word0 & 0xFFu);
    // In the simulation record word2 is 1 for this bodiless collider and 2 for one on a body, as
    // the next test shows. In the query record the same word holds the layer's bit instead, so the
    // two records cannot simply be copied from each other.
    EXPECT_EQ(1u, sim.word2);
    EXPECT_EQ(1u << 7, query.word2) << "the layer's bit";
    EXPECT_EQ(sim.word0, query.word0);
    // The stored address is that of the Collider base, which need not equal the address of the
    // BoxCollider, so the cast to Collider comes before the conversion to an integer.
    EXPECT_EQ(reinterpret_cast<uint64_t>(static_cast<Collider*>(box)), collider_tests::AddressOf(sim));
    EXPECT_EQ(collider_tests::AddressOf(sim), collider_tests::AddressOf(query));
    EXPECT_EQ(0.0f, shape->getRestOffset());
    EXPECT_EQ(physx::PxShapeFlag::eSIMULATION_SHAPE | physx::PxShapeFlag::eSCENE_QUERY_SHAPE |
                  physx::PxShapeFlag::eVISUALIZATION,
              shape->getFlags());

    // A layer change rewrites the layer byte of both records and the query's layer bit.
    go->SetLayer(12);
    EXPECT_EQ(12u, shape->getSimulationFilterData().word0 & 0xFFu);
    EXPECT_EQ(12u, shape->getQueryFilterData().word0 & 0xFFu);
    EXPECT_EQ(1u << 12, shape->getQueryFilterData().word2);
}

TEST_F(ColliderTest, ChildColliderAttachesToTheParentsBodyAndMovesToAStaticActorUnderABodylessParent)
{
    GameObject* parent = MakeObject("Body", nullptr, Vector3f(10, 0, 0));
    Rigidbody* body = Add<Rigidbody>(parent);
    GameObject* child = MakeObject("Child", parent, Vector3f(0, 2, 0));
    SphereCollider* sphere = Add<SphereCollider>(child);
    ASSERT_NE(nullptr, sphere->GetShape());
    // The child has no body of its own, so the search goes up to the parent, and the shape sits
    // directly on the parent body's actor.
    EXPECT_EQ(body, sphere->GetAttachedRigidbody());
    EXPECT_EQ(body->GetActor(), sphere->GetShape()->getActor());
    EXPECT_EQ(2u, sphere->GetShape()->getSimulationFilterData().word2);
    // Pose in the body's space: the child's offset.
    const physx::PxTransform local = sphere->GetShape()->getLocalPose();
    EXPECT_NEAR(0.0f, local.p.x, 1e-5f);
    EXPECT_NEAR(2.0f, local.p.y, 1e-5f);
    EXPECT_FALSE(body->GetAttachedColliders().IsEmpty());

    // Counted before the move, so the later check sees exactly one new static actor. The new
    // parent has no collider and adds none itself.
    const physx::PxU32 staticBefore = StaticActorCount();
    GameObject* plain = MakeObject("Plain", nullptr, Vector3f(-5, 0, 0));
    child->QueryTransform()->SetParent(plain->QueryTransform());
    ASSERT_NE(nullptr, sphere->GetShape());
    EXPECT_EQ(nullptr, sphere->GetAttachedRigidbody());
    EXPECT_NE(nullptr, sphere->GetShape()->getActor()->is<physx::PxRigidStatic>());
    EXPECT_EQ(staticBefore + 1, StaticActorCount());
    // Both sides of the old link must be gone: the kit actor holds no shape and the body component
    // lists no collider. A leftover in either would let the body keep acting for a collider that
    // has left.
    EXPECT_EQ(0u, body->GetActor()->getNbShapes());
    EXPECT_TRUE(body->GetAttachedColliders().IsEmpty());
    // World position kept: 10 + 0 on x, 2 on y.
    EXPECT_NEAR(10.0f, sphere->GetShape()->getActor()->getGlobalPose().p.x, 1e-4f);
}

TEST_F(ColliderTest, ReleasingABodyMovesItsCollidersUpTheHierarchyOrToStaticActors)
{
    GameObject* outer = MakeObject("Outer");
    Rigidbody* outerBody = Add<Rigidbody>(outer);
    GameObject* inner = MakeObject("Inner", outer, Vector3f(0, 1, 0));
    Rigidbody* innerBody = Add<Rigidbody>(inner);
    BoxCollider* box = Add<BoxCollider>(inner);
    ASSERT_EQ(innerBody, box->GetAttachedRigidbody());

    // ReleaseActor takes away the actor but leaves the component in place. The collider therefore
    // passes over the inner body, which has no actor now, and lands on the outer one.
    innerBody->ReleaseActor(true);
    EXPECT_EQ(outerBody, box->GetAttachedRigidbody());
    EXPECT_EQ(nullptr, innerBody->GetActor());

    // The inner body is still the nearest one: releasing the outer body brings it back there.
    outerBody->ReleaseActor(true);
    EXPECT_EQ(innerBody, box->GetAttachedRigidbody());
    // The inner body had lost its actor above, so the collider's return must also have given it a
    // new one, holding just this one box.
    ASSERT_NE(nullptr, innerBody->GetActor());
    EXPECT_EQ(1u, innerBody->GetActor()->getNbShapes());
}

TEST_F(ColliderTest, DestroyingTheBodyComponentLeavesTheColliderOnAStaticActor)
{
    GameObject* go = MakeObject("Crate");
    Rigidbody* body = Add<Rigidbody>(go);
    BoxCollider* box = Add<BoxCollider>(go);
    ASSERT_EQ(body, box->GetAttachedRigidbody());
    // The collider outlives its body here: its shape has to be rebuilt on a static actor before
    // the dynamic one is gone for good, which the zero count confirms.
    DestroyComponent(body);
    ASSERT_NE(nullptr, box->GetShape());
    EXPECT_EQ(nullptr, box->GetAttachedRigidbody());
    EXPECT_EQ(0u, DynamicActorCount());
}

TEST_F(ColliderTest, DisablingDestroysTheShapeAndEnablingRecreatesItOnlyWhenActive)
{
    GameObject* go = MakeObject("Box");
    BoxCollider* box = Add<BoxCollider>(go);
    ASSERT_NE(nullptr, box->GetShape());
    const physx::PxU32 actors = StaticActorCount();
    box->SetEnabled(false);
    EXPECT_EQ(nullptr, box->GetShape());
    // A bodiless collider's static actor exists for its shape alone, so disabling removes the
    // actor too and enabling brings the count back.
    EXPECT_EQ(actors - 1, StaticActorCount());
    box->SetEnabled(true);
    EXPECT_NE(nullptr, box->GetShape());
    EXPECT_EQ(actors, StaticActorCount());

    go->Deactivate(0);
    EXPECT_EQ(nullptr, box->GetShape());
    // Switching off and on while the object is inactive must change the stored flag only. The
    // shape comes back at Activate, which needs both the object active and the collider enabled.
    box->SetEnabled(false);
    box->SetEnabled(true);
    EXPECT_EQ(nullptr, box->GetShape()); // inactive: nothing is made
    go->Activate();
    EXPECT_NE(nullptr, box->GetShape());

    GameObject* hidden = MakeObject("Hidden", nullptr, Vector3f(), false);
    BoxCollider* never = Add<BoxCollider>(hidden);
    EXPECT_EQ(nullptr, never->GetShape());
}

TEST_F(ColliderTest, TriggerShapesDoNotSimulate)
{
    GameObject* go = MakeObject("Zone");
    BoxCollider* box = Add<BoxCollider>(go);
    box->SetIsTrigger(true);
    const physx::PxShapeFlags on = box->GetShape()->getFlags();
    // PhysX does not let a shape be a simulation shape and a trigger at once, so turning one on
    // means turning the other off. The query flag is independent and stays set in the trigger
    // state.
    EXPECT_EQ(0, on & physx::PxShapeFlag::eSIMULATION_SHAPE);
    EXPECT_NE(0, on & physx::PxShapeFlag::eTRIGGER_SHAPE);
    EXPECT_NE(0, on & physx::PxShapeFlag::eSCENE_QUERY_SHAPE);
    box->SetIsTrigger(false);
    const physx::PxShapeFlags off = box->GetShape()->getFlags();
    EXPECT_NE(0, off & physx::PxShapeFlag::eSIMULATION_SHAPE);
    EXPECT_EQ(0, off & physx::PxShapeFlag::eTRIGGER_SHAPE);
    // The stored flag survives a rebuild.
    box->SetIsTrigger(true);
    box->RecreateShape();
    EXPECT_EQ(0, box->GetShape()->getFlags() & physx::PxShapeFlag::eSIMULATION_SHAPE);
}

TEST_F(ColliderTest, IgnoreSetsStaySortedUniqueAndForgetDestroyedColliders)
{
    BoxCollider* a = Add<BoxCollider>(MakeObject("A"));
    BoxCollider* b = Add<BoxCollider>(MakeObject("B"));
    GameObject* cObject = MakeObject("C");
    BoxCollider* c = Add<BoxCollider>(cObject);

    // A collider cannot ignore itself; the request is dropped without an entry.
    a->SetIgnoreCollision(*a, true);
    EXPECT_FALSE(a->IsIgnoring(*a));
    a->SetIgnoreCollision(*b, true);
    // The repeated call tests for duplicates: if the set held b twice, the single removal below
    // would leave one entry and IsIgnoring would still answer true.
    a->SetIgnoreCollision(*b, true);
    EXPECT_TRUE(a->IsIgnoring(*b));
    a->SetIgnoreCollision(*b, false);
    EXPECT_FALSE(a->IsIgnoring(*b));

    // Four entries tie c to a and b, in both directions, so its destruction has to clean the sets
    // of two other colliders.
    a->SetIgnoreCollision(*c, true);
    c->SetIgnoreCollision(*a, true);
    b->SetIgnoreCollision(*c, true);
    c->SetIgnoreCollision(*b, true);
    DestroyComponent(c);
    EXPECT_FALSE(a->IsIgnoring(*reinterpret_cast<Collider*>(c)));
    EXPECT_FALSE(b->IsIgnoring(*reinterpret_cast<Collider*>(c)));
}

TEST_F(ColliderTest, ContactReportBitsFollowTheCollisionMessages)
{
    auto bit = [](const MessageDescriptor& m) { return 1u << m.messageID; };
    EXPECT_EQ(0u, Collider::ContactReportBits(0));
    // Enter and exit ask for the same bits, and stay adds 0x800 to them (0x21400 + 0x800 =
    // 0x21C00). Combined messages give the union. The low byte is zero in both values, which
    // leaves room for the layer in the same word.
    EXPECT_EQ(0x21400u, Collider::ContactReportBits(bit(kOnCollisionEnter)));
    EXPECT_EQ(0x21400u, Collider::ContactReportBits(bit(kOnCollisionExit)));
    EXPECT_EQ(0x21C00u, Collider::ContactReportBits(bit(kOnCollisionStay)));
    EXPECT_EQ(0x21C00u, Collider::ContactReportBits(bit(kOnCollisionStay) | bit(kOnCollisionEnter)));
    EXPECT_EQ(0u, Collider::ContactReportBits(bit(kOnTransformChanged)));
}

TEST_F(ColliderTest, BoundsAndClosestPointWithAndWithoutAShape)
{
    GameObject* go = MakeObject("Box", nullptr, Vector3f(0, 5, 0));
    BoxCollider* box = Add<BoxCollider>(go);
    // Size is the full edge length and extents are half of it, so (2, 4, 6) must come back as (1,
    // 2, 3) around the object's position.
    box->SetSize(Vector3f(2, 4, 6));
    Vector3f center, extents;
    box->GetBounds(center, extents);
    EXPECT_NEAR(5.0f, center.y, 1e-4f);
    EXPECT_NEAR(1.0f, extents.x, 1e-4f);
    EXPECT_NEAR(2.0f, extents.y, 1e-4f);
    EXPECT_NEAR(3.0f, extents.z, 1e-4f);

    Vector3f point;
    float sqr = 0;
    // The box reaches z = 3, so from z = 10 the gap is 7 and the squared distance 49. x and y
    // already lie within the box and add nothing.
    box->ClosestPointOnBounds(Vector3f(0, 5, 10), point, sqr);
    EXPECT_NEAR(3.0f, point.z, 1e-4f);
    EXPECT_NEAR(49.0f, sqr, 1e-3f);
    box->ClosestPointOnBounds(Vector3f(0.5f, 5, 0), point, sqr); // inside: its own closest point
    EXPECT_NEAR(0.5f, point.x, 1e-5f);
    EXPECT_EQ(0.0f, sqr);

    // Without a shape the bounds shrink to the object's position with zero extents. From (0, 8, 4)
    // to (0, 5, 0) the offsets are 3 and 4, so the squared distance is 9 + 16 = 25.
    box->SetEnabled(false);
    box->GetBounds(center, extents);
    EXPECT_EQ(Vector3f(0, 5, 0), center);
    EXPECT_EQ(Vector3f(0, 0, 0), extents);
    box->ClosestPointOnBounds(Vector3f(0, 8, 4), point, sqr);
    EXPECT_EQ(Vector3f(0, 5, 0), point);
    EXPECT_FLOAT_EQ(25.0f, sqr);
}

TEST_F(ColliderTest, RaycastAgainstOneColliderSkipsRaysStartingInside)
{
    GameObject* go = MakeObject("Ball", nullptr, Vector3f(0, 0, 10));
    SphereCollider* sphere = Add<SphereCollider>(go);
    RaycastHit hit{};
    ASSERT_TRUE(sphere->Raycast(Vector3f(0, 0, 0), Vector3f(0, 0, 1), hit, std::numeric_limits<float>::infinity()));
    // The ball's centre is 10 away and its default radius is 0.5, so the ray meets it at 9.5, on
    // the side facing the origin. The maximum of 5 used further down stops short of that.
    EXPECT_NEAR(9.5f, hit.distance, 1e-3f);
    EXPECT_NEAR(9.5f, hit.point.z, 1e-3f);
    EXPECT_NEAR(-1.0f, hit.normal.z, 1e-3f);
    EXPECT_EQ(sphere, hit.collider);
    // A sphere has no triangles, so the hit reports -1 as its face.
    EXPECT_EQ(-1, hit.faceIndex);
    EXPECT_FALSE(sphere->Raycast(Vector3f(0, 0, 0), Vector3f(0, 0, 1), hit, 5.0f));
    EXPECT_FALSE(sphere->Raycast(Vector3f(0, 0, 10), Vector3f(0, 0, 1), hit, 100.0f)); // from inside
    sphere->SetEnabled(false);
    EXPECT_FALSE(sphere->Raycast(Vector3f(0, 0, 0), Vector3f(0, 0, 1), hit, 100.0f));
}

TEST_F(ColliderTest, ForceRecreateColliderRebuildsTheShape)
{
    GameObject* go = MakeObject("Box");
    BoxCollider* box = Add<BoxCollider>(go);
    const physx::PxShape* before = box->GetShape();
    // The new size has to survive the rebuild that the message asks for: an edge of 3 gives a half
    // extent of 1.5.
    box->SetSize(Vector3f(3, 3, 3));
    MessageData data;
    go->SendMessage(kForceRecreateCollider, data);
    ASSERT_NE(nullptr, box->GetShape());
    physx::PxBoxGeometry geometry;
    ASSERT_TRUE(box->GetShape()->getBoxGeometry(geometry));
    EXPECT_NEAR(1.5f, geometry.halfExtents.x, 1e-5f);
    (void)before;
}

TEST_F(ColliderTest, StaticCollidersTakeTheirContactBitsFromTheGameObjectsMask)
{
    GameObject* go = MakeObject("Listener");
    go->SetLayer(2);
    BoxCollider* box = Add<BoxCollider>(go);
    RecordingComponent* listener = AddComponent<RecordingComponent>(go);
    listener->m_Mask = 1u << kOnCollisionStay.messageID;
    // Changing the listener's mask alone is not enough; UpdateMessageMask makes the game object
    // gather its components' masks, and that brings the new bits to the collider.
    go->UpdateMessageMask();
    // Contact bits and layer share word0, so both are expected together: 0x21C00 | 2 = 0x21C02.
    // With the mask cleared, the layer alone remains.
    EXPECT_EQ(0x21C00u | 2u, box->GetShape()->getSimulationFilterData().word0);
    listener->m_Mask = 1u << kOnCollisionEnter.messageID;
    go->UpdateMessageMask();
    EXPECT_EQ(0x21400u | 2u, box->GetShape()->getSimulationFilterData().word0);
    // A rebuilt shape starts with the same bits.
    box->RecreateShape();
    EXPECT_EQ(0x21400u | 2u, box->GetShape()->getSimulationFilterData().word0);
    listener->m_Mask = 0;
    go->UpdateMessageMask();
    EXPECT_EQ(2u, box->GetShape()->getSimulationFilterData().word0);
}

TEST_F(ColliderTest, ShapesUseTheirPhysicMaterialOrTheDefault)
{
    PhysicMaterial* material = static_cast<PhysicMaterial*>(
        Object::Produce(TypeOf<PhysicMaterial>(), 0, kMemBaseObject, kCreateObjectDefault));
    // The material is produced by hand, so the steps a load would take are done here in order:
    // defaults first, then OnAfterLoad, after which the kit material must exist.
    material->ResetDefaults();
    material->OnAfterLoad(0);
    ASSERT_NE(nullptr, material->GetKitMaterial());
    BoxCollider* box = Add<BoxCollider>(MakeObject("Ice"));
    auto shapeMaterial = [&]
    {
        // Starting from null makes a shape that reports no material differ from both expected
        // values.
        physx::PxMaterial* m = nullptr;
        box->GetShape()->getMaterials(&m, 1);
        return m;
    };
    EXPECT_EQ(GetDefaultKitMaterial(), shapeMaterial());
    box->SetMaterial(material);
    EXPECT_EQ(material->GetKitMaterial(), shapeMaterial());
    box->RecreateShape();
    EXPECT_EQ(material->GetKitMaterial(), shapeMaterial());
    box->SetMaterial(PPtr<PhysicMaterial>(0x7FFFFF00)); // unresolvable
    EXPECT_EQ(GetDefaultKitMaterial(), shapeMaterial());
    // The fixture does not know this material, so the test destroys it, and does so after the box
    // has been switched to another reference.
    DestroySingleObject(material);
}

TEST_F(ColliderTest, MeshShapesOnDynamicBodiesDoNotSimulateEvenWhenTheTriggerGoesOff)
{
    physx::PxTriangleMesh* mesh = CookTestTriangleStrip(2, 0.0f);
    ASSERT_NE(nullptr, mesh);
    GameObject* go = MakeObject("Terrain");
    Rigidbody* body = Add<Rigidbody>(go);
    BoxCollider* collider = Add<BoxCollider>(go);
    // The box collider serves only as a carrier: its own box is dropped so that a triangle mesh
    // shape can be put on the body's actor in its place.
    collider->DestroyShape();
    collider->CreateShapeOnActor(physx::PxTriangleMeshGeometry(mesh), *body->GetActor(), 0, false);
    ASSERT_NE(nullptr, collider->GetShape());
    EXPECT_EQ(0, collider->GetShape()->getFlags() & physx::PxShapeFlag::eSIMULATION_SHAPE);
    // PhysX refuses to simulate a triangle mesh on a dynamic, non-kinematic body. Turning the
    // trigger off would normally set the simulation flag again, so it has to check the geometry
    // and body once more.
    collider->SetIsTrigger(true);
    collider->SetIsTrigger(false);
    EXPECT_EQ(0, collider->GetShape()->getFlags() & physx::PxShapeFlag::eSIMULATION_SHAPE);
    EXPECT_NE(0, collider->GetShape()->getFlags() & physx::PxShapeFlag::eSCENE_QUERY_SHAPE);
    collider->DestroyShape();

    // On a kinematic body the mesh simulates.
    body->GetActor()->setRigidBodyFlag(physx::PxRigidBodyFlag::eKINEMATIC, true);
    collider->CreateShapeOnActor(physx::PxTriangleMeshGeometry(mesh), *body->GetActor(), 0, false);
    EXPECT_NE(0, collider->GetShape()->getFlags() & physx::PxShapeFlag::eSIMULATION_SHAPE);
    // The shape goes first and the test then gives up its own reference to the mesh, the one it
    // got from cooking.
    collider->DestroyShape();
    mesh->release();
}
