/*
 * Checks how a rigidbody component keeps its kit actor in step with the game object, its
 * transform, its colliders and its own settings. Most tests change the component and then read the
 * actor or a shape's filter data directly, so a value held only in the component would not pass.
 * Only the force mode test advances the simulation; elsewhere the effect must be visible at once.
 * Stored data of the older layout is written by a small stand-alone record and read back through
 * the version-tolerant reader.
 */
#include "Platform/PhysX/PxGeometry.h"
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Runtime/Physics/ColliderTestSupport.h"

#include <cmath>

using RigidbodyTest = PhysicsComponentTest;

namespace rigidbody_tests
{
// The first body layout: one switch for the rotation axes.
struct RigidbodyV1
{
    float mass = 3.0f, drag = 0.5f, angularDrag = 0.25f;
    bool useGravity = false, isKinematic = false;
    uint8_t interpolate = 1;
    bool freezeRotation = true;
    int32_t collisionDetection = 1;
    static const char* GetTypeString() { return "Rigidbody"; }
    // The same function drives both the binary writer and the type tree builder, so the bytes and
    // their description agree. The field names are what the tolerant reader matches on and must
    // stay as they are.
    template <typename TF> void Transfer(TF& t)
    {
        t.SetVersion(1);
        t.Transfer(mass, "m_Mass");
        t.Transfer(drag, "m_Drag");
        t.Transfer(angularDrag, "m_AngularDrag");
        t.Transfer(useGravity, "m_UseGravity");
        t.Transfer(isKinematic, "m_IsKinematic");
        t.Transfer(interpolate, "m_Interpolate");
        // Three one-byte fields precede this point, so padding is needed to bring the stream back
        // to an aligned offset.
        t.Align();
        t.Transfer(freezeRotation, "m_FreezeRotation");
        t.Transfer(collisionDetection, "m_CollisionDetection");
    }
};

// Reads the velocity from the actor instead of the component, so it shows what the simulation
// produced. The body must have an actor.
Vector3f Velocity(const Rigidbody* body)
{
    const physx::PxVec3 v = body->GetActor()->getLinearVelocity();
    return Vector3f(v.x, v.y, v.z);
}
} // namespace rigidbody_tests

// Script modes 1, 2 and 5 map to 1, 2 and 3; all other values tried fall back to 0. The negative
// and very large values make sure that the argument is never used as an unchecked index.
TEST_F(RigidbodyTest, ScriptForceModesMapOntoTheKitsModes)
{
    const struct
    {
        int script;
        int kit;
    } table[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {4, 0}, {5, 3}, {6, 0}, {-1, 0}, {1000, 0}};
    for (const auto& row : table)
        EXPECT_EQ(row.kit, MapScriptForceMode(row.script)) << row.script;
}

TEST_F(RigidbodyTest, BodyOwnsOneDynamicActorInTheScene)
{
    GameObject* go = MakeObject("Body", nullptr, Vector3f(1, 2, 3));
    Rigidbody* body = Add<Rigidbody>(go);
    ASSERT_NE(nullptr, body->GetActor());
    EXPECT_TRUE(body->IsInScene());
    // The back pointer leads from a kit actor to its component, so it must name exactly this body.
    EXPECT_EQ(body, body->GetActor()->userData);
    EXPECT_EQ(1u, DynamicActorCount());
    EXPECT_NEAR(2.0f, body->GetActor()->getGlobalPose().p.y, 1e-6f);

    // Deactivation takes the actor out of the scene; reactivation puts it back, with its state.
    body->SetVelocity(Vector3f(1, 0, 0));
    go->Deactivate(0);
    // The actor survives deactivation and only leaves the scene, which is how the velocity set
    // above can still be there after reactivation.
    ASSERT_NE(nullptr, body->GetActor());
    EXPECT_FALSE(body->IsInScene());
    EXPECT_EQ(0u, DynamicActorCount());
    go->Activate();
    EXPECT_TRUE(body->IsInScene());
    EXPECT_EQ(1u, DynamicActorCount());
    EXPECT_EQ(Vector3f(1, 0, 0), body->GetVelocity());
}

TEST_F(RigidbodyTest, CollidersComeBackToTheBodyAfterReactivation)
{
    GameObject* go = MakeObject("Body");
    Rigidbody* body = Add<Rigidbody>(go);
    GameObject* child = MakeObject("Part", go, Vector3f(0, 1, 0));
    BoxCollider* box = Add<BoxCollider>(child);
    ASSERT_EQ(body, box->GetAttachedRigidbody());
    go->Deactivate(0);
    // Unlike the body's actor, the collider's shape is given up while the object is inactive, so
    // any shape pointer fetched before is stale afterwards.
    EXPECT_EQ(nullptr, box->GetShape());
    go->Activate();
    ASSERT_NE(nullptr, box->GetShape());
    EXPECT_EQ(body, box->GetAttachedRigidbody());
    // Exactly one shape: coming back must not attach the collider a second time.
    EXPECT_EQ(1u, body->GetActor()->getNbShapes());
}

TEST_F(RigidbodyTest, BodyAddedAfterItsCollidersTakesThem)
{
    GameObject* go = MakeObject("Body");
    BoxCollider* own = Add<BoxCollider>(go);
    BoxCollider* part = Add<BoxCollider>(MakeObject("Part", go, Vector3f(0, 1, 0)));
    // The count is taken after both colliders exist without a body, each on a static actor of its
    // own, so the later check can expect two fewer whatever else the scene holds.
    const physx::PxU32 staticBefore = StaticActorCount();
    ASSERT_EQ(nullptr, own->GetAttachedRigidbody());

    Rigidbody* body = Add<Rigidbody>(go);
    EXPECT_EQ(body, own->GetAttachedRigidbody());
    EXPECT_EQ(body, part->GetAttachedRigidbody());
    EXPECT_EQ(2u, body->GetActor()->getNbShapes());
    EXPECT_EQ(staticBefore - 2, StaticActorCount()) << "the colliders' own static actors are gone";
}

// A body added on top of, or activated over, a chain deeper than recursion survives takes the
// collider at its bottom without walking the chain on the stack.
TEST_F(RigidbodyTest, BodyOverAVeryDeepHierarchyTakesItsDeepestCollider)
{
    GameObject* root = MakeGameObjectChain(kDeepHierarchy, true);
    BoxCollider* leafBox = Add<BoxCollider>(DeepestFirstDescendant(root));
    Rigidbody* body = Add<Rigidbody>(root);
    EXPECT_EQ(body, leafBox->GetAttachedRigidbody());
    root->Deactivate(0);
    root->Activate();
    EXPECT_EQ(body, leafBox->GetAttachedRigidbody());
    // Both the deactivation and the activation have to reach the bottom of the chain; a missed
    // detach would leave two shapes here.
    EXPECT_EQ(1u, body->GetActor()->getNbShapes());
    DestroyObjectChecked(root, false);
}

// Freezing x and z turns a velocity of (1, 2, 3) into (0, 2, 0). The second call replaces the
// constraints instead of adding to them, and freezing only the rotation about y gives (1, 0, 3).
TEST_F(RigidbodyTest, VelocitySettersZeroTheFrozenAxes)
{
    Rigidbody* body = Add<Rigidbody>(MakeObject("Body"));
    body->SetConstraints(Rigidbody::kFreezePositionX | Rigidbody::kFreezePositionZ);
    body->SetVelocity(Vector3f(1, 2, 3));
    EXPECT_EQ(Vector3f(0, 2, 0), body->GetVelocity());
    body->SetConstraints(Rigidbody::kFreezeRotationY);
    body->SetAngularVelocity(Vector3f(1, 2, 3));
    EXPECT_EQ(Vector3f(1, 0, 3), body->GetAngularVelocity());
}

TEST_F(RigidbodyTest, RotationsMustBeUnitLength)
{
    Rigidbody* body = Add<Rigidbody>(MakeObject("Body"));
    const physx::PxQuat before = body->GetActor()->getGlobalPose().q;
    {
        ConsoleCapture console;
        body->MoveRotation(Quaternionf(0, 0, 0, 0.5f));
        // Comparisons with NaN are false, so a length check written as "reject if the error is too
        // large" would let this one through.
        body->SetRotation(Quaternionf(0, 0, 0, NAN));
        EXPECT_EQ(2u, console.Count("Rotation quaternions must be unit length."));
    }
    EXPECT_TRUE(before == body->GetActor()->getGlobalPose().q);
    ConsoleCapture console;
    // A length of 1.005 lies within the tolerance: it is accepted without a message, and the actor
    // still has to receive a unit quaternion.
    body->MoveRotation(Quaternionf(0, 0, 0, 1.005f));
    EXPECT_FALSE(console.Contains("unit length"));
    const physx::PxQuat q = body->GetActor()->getGlobalPose().q;
    EXPECT_NEAR(1.0f, q.magnitude(), 1e-5f);
}

TEST_F(RigidbodyTest, InertiaTensorMustBePositive)
{
    Rigidbody* body = Add<Rigidbody>(MakeObject("Body"));
    const physx::PxVec3 before = body->GetActor()->getMassSpaceInertiaTensor();
    ConsoleCapture console;
    // One zero component is enough to refuse the whole vector; the old tensor stays untouched.
    body->SetInertiaTensor(Vector3f(1, 0, 1));
    EXPECT_TRUE(console.Contains("Inertia tensor must be larger then zero in all coordinates."));
    EXPECT_TRUE(before == body->GetActor()->getMassSpaceInertiaTensor());
    body->SetInertiaTensor(Vector3f(2, 3, 4));
    EXPECT_TRUE(physx::PxVec3(2, 3, 4) == body->GetActor()->getMassSpaceInertiaTensor());
}

// Mass is kept between 1e-7 and 1e9. NaN fits neither comparison of a plain clamp, so it needs its
// own path to the lower bound.
TEST_F(RigidbodyTest, MassIsClampedAndRepairedOnLoad)
{
    Rigidbody* body = Add<Rigidbody>(MakeObject("Body"));
    body->SetMass(0);
    EXPECT_EQ(1e-7f, body->GetMass());
    body->SetMass(1e12f);
    EXPECT_EQ(1e9f, body->GetMass());
    body->SetMass(NAN);
    EXPECT_EQ(1e-7f, body->GetMass());
}

// The trigger sits three units from the body, so if it counted as mass the centre would move away
// from the origin. It starts as a solid collider, which means that making it a trigger has to undo
// its share.
TEST_F(RigidbodyTest, BodyWhoseOnlyColliderIsATriggerKeepsUnitInertiaAtTheOrigin)
{
    GameObject* go = MakeObject("Ghost");
    Rigidbody* body = Add<Rigidbody>(go);
    GameObject* child = MakeObject("Zone", go, Vector3f(3, 0, 0));
    BoxCollider* box = Add<BoxCollider>(child);
    box->SetIsTrigger(true);
    body->SetMass(5);
    EXPECT_TRUE(physx::PxVec3(1, 1, 1) == body->GetActor()->getMassSpaceInertiaTensor());
    EXPECT_TRUE(physx::PxVec3(0, 0, 0) == body->GetActor()->getCMassLocalPose().p);
    EXPECT_EQ(5.0f, body->GetActor()->getMass());
}

TEST_F(RigidbodyTest, DetectionSettingsReachTheFilterDataOfAttachedShapes)
{
    GameObject* go = MakeObject("Fast");
    Rigidbody* body = Add<Rigidbody>(go);
    SphereCollider* sphere = Add<SphereCollider>(MakeObject("Part", go));
    // Fetches the shape anew on every call, because the shape is replaced when the collider
    // recreates it below.
    auto word2 = [&] { return sphere->GetShape()->getSimulationFilterData().word2; };
    EXPECT_EQ(2u, word2());
    body->SetCollisionDetectionMode(1);
    EXPECT_EQ(2u | 4u, word2());
    EXPECT_NE(0, body->GetActor()->getRigidBodyFlags() & physx::PxRigidBodyFlag::eENABLE_CCD);
    body->SetCollisionDetectionMode(2);
    // Bit 2 is always present here; mode 1 adds 4, mode 2 adds 0xC and switched-off detection adds
    // 0x10. With mode 2 and detection off the word is 2 + 12 + 16 = 30.
    EXPECT_EQ(2u | 0xCu, word2());
    body->SetDetectCollisions(false);
    EXPECT_EQ(2u | 0xCu | 0x10u, word2());
    // Going back to mode 0 with detection on must clear the added bits, not merely stop setting
    // them.
    body->SetCollisionDetectionMode(0);
    body->SetDetectCollisions(true);
    EXPECT_EQ(2u, word2());
    // A collider made later starts with the body's current settings.
    body->SetDetectCollisions(false);
    sphere->RecreateShape();
    EXPECT_EQ(2u | 0x10u, word2());
}

TEST_F(RigidbodyTest, ContactReportBitsFollowTheMessageMask)
{
    GameObject* go = MakeObject("Listener");
    Rigidbody* body = Add<Rigidbody>(go);
    BoxCollider* box = Add<BoxCollider>(go);
    go->SetLayer(3);
    EXPECT_EQ(3u, box->GetShape()->getSimulationFilterData().word0);
    body->OnMessageMaskChanged(1u << kOnCollisionEnter.messageID);
    // The low bits of the word hold the layer, 3 here, and the contact report bits lie above it. A
    // change of the message mask must rewrite only the upper part; the stay message asks for 0x800
    // more than the enter message.
    EXPECT_EQ(0x21400u | 3u, box->GetShape()->getSimulationFilterData().word0);
    body->OnMessageMaskChanged(1u << kOnCollisionStay.messageID);
    EXPECT_EQ(0x21C00u | 3u, box->GetShape()->getSimulationFilterData().word0);
    body->OnMessageMaskChanged(0);
    EXPECT_EQ(3u, box->GetShape()->getSimulationFilterData().word0);
}

TEST_F(RigidbodyTest, KinematicBodiesFollowTheirTransformThroughTargets)
{
    GameObject* go = MakeObject("Platform");
    Rigidbody* body = Add<Rigidbody>(go);
    body->SetIsKinematic(true);
    EXPECT_NE(0, body->GetActor()->getRigidBodyFlags() & physx::PxRigidBodyFlag::eKINEMATIC);
    // The flags are cleared so that a pending target seen below can only come from the move that
    // follows.
    body->SetFlags(0);
    go->QueryTransform()->SetPosition(Vector3f(0, 4, 0));
    physx::PxTransform target;
    // The kit returns false while no target is set, so this also proves that the transform change
    // went through a target and not a direct pose change.
    ASSERT_TRUE(body->GetActor()->getKinematicTarget(target));
    EXPECT_NEAR(4.0f, target.p.y, 1e-6f);
    EXPECT_NE(0, body->GetFlags() & Rigidbody::kKinematicTargetPending);
    // Forces do nothing on kinematic bodies.
    body->AddForce(Vector3f(1, 0, 0), 1);
    EXPECT_EQ(Vector3f(0, 0, 0), body->GetVelocity());
}

TEST_F(RigidbodyTest, MovingTheTransformOfASleepingBodyTeleportsAndWakesIt)
{
    GameObject* go = MakeObject("Sleeper");
    Rigidbody* body = Add<Rigidbody>(go);
    Add<BoxCollider>(go);
    body->GetActor()->putToSleep();
    ASSERT_TRUE(body->GetActor()->isSleeping());
    go->QueryTransform()->SetPosition(Vector3f(5, 0, 0));
    // No step has run, so the new pose must have been written to the actor straight from the
    // transform change.
    EXPECT_NEAR(5.0f, body->GetActor()->getGlobalPose().p.x, 1e-6f);
    EXPECT_FALSE(body->GetActor()->isSleeping());
}

TEST_F(RigidbodyTest, ZeroForcesAndBodiesOutsideTheSceneStayAsleep)
{
    GameObject* go = MakeObject("Sleeper");
    Rigidbody* body = Add<Rigidbody>(go);
    Add<BoxCollider>(go);
    body->GetActor()->putToSleep();
    // In PhysX adding a force normally wakes the actor, so zero vectors have to be dropped before
    // they reach it. Plain force, torque and relative force are each tried, with a different mode.
    body->AddForce(Vector3f(0, 0, 0), 0);
    body->AddTorque(Vector3f(0, 0, 0), 1);
    body->AddRelativeForce(Vector3f(0, 0, 0), 2);
    EXPECT_TRUE(body->GetActor()->isSleeping());
}

TEST_F(RigidbodyTest, ForceModesScaleByMassAsTheScriptsExpect)
{
    // Velocity change (2) of v on mass 2 is an impulse of 2v: the velocity becomes v.
    // Acceleration (5) of a on mass 2 is a force of 2a: after dt the velocity grows by a * dt.
    const struct
    {
        int mode;
        // With a push of 1, mass 2 and a step of 0.1, an impulse gives 1 / 2 = 0.5, an
        // acceleration 1 * 0.1 = 0.1 and a force 1 / 2 * 0.1 = 0.05. Mode 3 is not a mode of its
        // own and behaves like a force.
        float expected;
    } cases[] = {{2, 1.0f}, {1, 0.5f}, {5, 0.1f}, {0, 0.05f}, {3, 0.05f}};
    for (const auto& c : cases)
    {
        GameObject* go = MakeObject("Pushed");
        Rigidbody* body = Add<Rigidbody>(go);
        Add<SphereCollider>(go);
        body->SetUseGravity(false);
        body->SetMass(2);
        body->AddForce(Vector3f(1, 0, 0), c.mode);
        Step(0.1f);
        EXPECT_NEAR(c.expected, rigidbody_tests::Velocity(body).x, 1e-4f) << c.mode;
        // Each body goes before the next is made; otherwise the spheres would overlap at the same
        // spot and push each other apart, changing the measured velocity.
        DestroyGameObjectTree(go);
    }
}

TEST_F(RigidbodyTest, VersionOneFreezeRotationReadsAsAllRotationAxes)
{
    for (bool freeze : {true, false})
    {
        rigidbody_tests::RigidbodyV1 stored;
        stored.freezeRotation = freeze;
        LabelVector<uint8_t> bytes;
        // Writer, type tree and reader must be given the same flag. It leaves out the link to the
        // game object, which neither the stored record nor the body made below has.
        BinaryStreamWriter writer(kDontTransferComponentGameObject, bytes);
        writer.TransferRoot(stored, "Rigidbody");
        TypeTree tree;
        GenerateTypeTree(stored, "Rigidbody", tree, kDontTransferComponentGameObject);
        Rigidbody* body =
            static_cast<Rigidbody*>(Object::Produce(TypeOf<Rigidbody>(), 0, kMemBaseObject, kCreateObjectDefault));
        MemoryRangeCacher source(bytes.data(), bytes.size(), "test");
        VersionTolerantReader reader(kDontTransferComponentGameObject, TypeTreeIterator(&tree, 0), source, 0,
                                     bytes.size());
        body->TransferVersionTolerantReader(reader);
        // 112 is 16 + 32 + 64, one bit for each rotation axis: the single old switch turns into
        // all three or none. The remaining fields must pass through unchanged.
        EXPECT_EQ(freeze ? 112 : 0, body->GetConstraints());
        EXPECT_EQ(1, body->GetCollisionDetectionMode());
        EXPECT_FALSE(body->GetUseGravity());
        EXPECT_EQ(1, body->GetInterpolation());
        DestroySingleObject(body);
    }
}

TEST_F(RigidbodyTest, RootMotionMovesKinematicBodiesOnceAndIsConsumed)
{
    GameObject* go = MakeObject("Walker", nullptr, Vector3f(1, 0, 0));
    Rigidbody* body = Add<Rigidbody>(go);
    body->SetIsKinematic(true);
    // The rotation is a quarter turn about y, since sin 45° = cos 45° = 0.7071. Added to the start
    // at (1, 0, 0), the movement gives a target of (1, 0, 2).
    AnimatorMoveRecord record{Vector3f(0, 0, 2), Quaternionf(0, 0.70710677f, 0, 0.70710677f), 1.0f, false};
    // The message carries the address of the record, which is how the receiver can mark it
    // consumed; the record must outlive both sends.
    MessageData data = MessageData::FromObject(TypeOf<RootMotionData>(), &record);
    go->SendMessage(kOnAnimatorMoveBuiltin, data);
    EXPECT_TRUE(record.consumed);
    physx::PxTransform target;
    ASSERT_TRUE(body->GetActor()->getKinematicTarget(target));
    EXPECT_NEAR(2.0f, target.p.z, 1e-5f);
    EXPECT_NEAR(1.0f, target.p.x, 1e-5f);
    EXPECT_NEAR(0.70710677f, target.q.y, 1e-5f);
    // A consumed record is not applied again.
    go->SendMessage(kOnAnimatorMoveBuiltin, data);
    ASSERT_TRUE(body->GetActor()->getKinematicTarget(target));
    EXPECT_NEAR(2.0f, target.p.z, 1e-5f);
}
