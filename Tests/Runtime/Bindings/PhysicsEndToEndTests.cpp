// Physics from managed code through the real module: queries that hit colliders, the components'
// properties, the managed collisions of a contact record between two colliders, and a character
// controller's move with its managed hits.
#include "Managed/TarvoEngine/Physics.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Bindings/PhysicsBindings.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/PhysicsInterfaces.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PhysicsSDK.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Bindings/PhysicsWorld.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <cmath>
#include <optional>

using namespace QueryTest;
using TarvoEngine::Vector3;

namespace
{
bool NearVector(const Vector3& a, const Vector3& b)
{
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}
} // namespace

TEST_F(PhysicsWorld, RaycastFromManagedCodeHitsABoxCollider)
{
    GameObject* go = Make("box");
    // With the default size of 1 that is checked further down, the half extent is 0.5. A box
    // centred at z = 5 therefore shows its near face to the origin at z = 4.5.
    go->QueryTransform()->SetPosition(Vector3f(0, 0, 5));
    BoxCollider* box = Add<BoxCollider>(go);
    qv::Ref<TarvoEngine::BoxCollider> managedBox = WrapperOf<TarvoEngine::BoxCollider>(box);
    ASSERT_FALSE(managedBox.IsNull());

    using P = TarvoEngine::Physics;
    const Vector3 origin{0, 0, 0};
    // Any length above the threshold: the distance is in world units along the ray.
    const Vector3 forward{0, 0, 3};
    TarvoEngine::RaycastHit hit{};
    ASSERT_TRUE(P::Raycast(origin, forward, hit));
    EXPECT_EQ(hit.get_collider().get(), managedBox.get());
    // The direction has length 3, so this also checks the unit of the distance: counted in
    // multiples of the direction, the same hit would read 1.5 instead of 4.5.
    EXPECT_NEAR(hit.get_distance(), 4.5f, 1e-4f);
    EXPECT_TRUE(NearVector(hit.get_point(), Vector3{0, 0, 4.5f}));
    EXPECT_TRUE(NearVector(hit.get_normal(), Vector3{0, 0, -1}));
    EXPECT_EQ(hit.m_FaceID, -1);
    // The box's object carries no Rigidbody, so the hit has a collider but a null body.
    EXPECT_TRUE(hit.get_rigidbody().IsNull());
    EXPECT_TRUE(P::Raycast(origin, forward));
    EXPECT_FALSE(P::Raycast(origin, forward, 4.0f)); // short of the face
    EXPECT_FALSE(P::Raycast(origin, Vector3{0, 1, 0}));

    qv::Ref<qv::Array<TarvoEngine::RaycastHit>> all = P::RaycastAll(origin, forward);
    ASSERT_EQ(all->Length(), 1);
    EXPECT_EQ((*all)[0].get_collider().get(), managedBox.get());

    // Layer 2 ("Ignore Raycast") is left out by the default mask, found by an explicit one.
    go->SetLayer(2);
    EXPECT_FALSE(P::Raycast(origin, forward));
    // The mask holds one bit per layer, so 1 << 2 selects layer 2 and nothing else. The length has
    // to be spelled out here because the mask is the argument after it.
    EXPECT_TRUE(P::Raycast(origin, forward, 100.0f, 1 << 2));

    // The collider's own cast and its properties.
    go->SetLayer(0);
    // The object is back on layer 0 before this point. The later casts use the default mask again
    // and would miss the box if it had stayed on layer 2.
    EXPECT_TRUE(managedBox->Raycast(TarvoEngine::Ray::Make(origin, forward), hit, 100.0f));
    EXPECT_TRUE(NearVector(managedBox->get_size(), Vector3{1, 1, 1}));
    managedBox->set_size(Vector3{2, 2, 2});
    EXPECT_TRUE(NearVector(managedBox->get_size(), Vector3{2, 2, 2}));
    ASSERT_TRUE(P::Raycast(origin, forward, hit));
    // Doubling the size moves the near face to 5 - 2/2 = 4, which shows that the managed setter
    // reached the shape used by queries and not just a stored property.
    EXPECT_NEAR(hit.get_distance(), 4.0f, 1e-4f);
    const TarvoEngine::Bounds bounds = managedBox->get_bounds();
    EXPECT_TRUE(NearVector(bounds.m_Center, Vector3{0, 0, 5}));
    // Extents are half sizes, so a box of size 2 gives 1 on each axis.
    EXPECT_TRUE(NearVector(bounds.m_Extents, Vector3{1, 1, 1}));
    EXPECT_TRUE(managedBox->get_enabled());
    managedBox->set_enabled(false);
    // The same ray hit the box a few lines above, so only the enabled flag can account for the
    // miss.
    EXPECT_FALSE(P::Raycast(origin, forward));
    managedBox->set_enabled(true);
}

TEST_F(PhysicsWorld, RigidbodyPropertiesAndTheHitsBody)
{
    GameObject* go = Make("body");
    go->QueryTransform()->SetPosition(Vector3f(0, 0, 5));
    Rigidbody* body = Add<Rigidbody>(go);
    Add<SphereCollider>(go);
    qv::Ref<TarvoEngine::Rigidbody> managedBody = WrapperOf<TarvoEngine::Rigidbody>(body);
    ASSERT_FALSE(managedBody.IsNull());

    managedBody->set_velocity(Vector3{1, 2, 3});
    // No simulation step runs between the setter and the getter, so neither gravity nor damping
    // can change the value before it is read back.
    EXPECT_TRUE(NearVector(managedBody->get_velocity(), Vector3{1, 2, 3}));
    managedBody->set_angularVelocity(Vector3{0, 1, 0});
    EXPECT_TRUE(NearVector(managedBody->get_angularVelocity(), Vector3{0, 1, 0}));
    EXPECT_EQ(managedBody->get_mass(), 1.0f);

    TarvoEngine::RaycastHit hit{};
    ASSERT_TRUE(TarvoEngine::Physics::Raycast(Vector3{0, 0, 0}, Vector3{0, 0, 1}, hit));
    // The body is reached in two ways, from the hit itself and through the hit collider. Comparing
    // raw pointers requires both to yield the very wrapper obtained earlier, not an equal copy.
    EXPECT_EQ(hit.get_rigidbody().get(), managedBody.get());
    EXPECT_EQ(hit.get_collider()->get_attachedRigidbody().get(), managedBody.get());
}

TEST_F(PhysicsWorld, CollisionSidesNameEachOthersColliders)
{
    GameObject* a = Make("a");
    GameObject* b = Make("b");
    BoxCollider* boxA = Add<BoxCollider>(a);
    Rigidbody* bodyB = Add<Rigidbody>(b);
    BoxCollider* boxB = Add<BoxCollider>(b);
    // The record is filled by hand, so no simulation is needed. Index 0 stands for a and index 1
    // for b. Only bodies[1] is set because a has no Rigidbody, which is what toB's null body check
    // relies on.
    Collision record;
    record.colliders[0] = boxA;
    record.colliders[1] = boxB;
    record.bodies[1] = bodyB;
    record.relativeVelocity = Vector3f(0, -2, 0);
    record.contacts.push_back({boxA, boxB, Vector3f(0, 0.5f, 0), Vector3f(0, 1, 0), 0.0f});

    // false makes side 0 the receiver, so the managed collision describes side 1 as the other
    // party; true swaps the roles.
    record.receiverSide = false;
    qv::Ref<TarvoEngine::Collision> toA =
        qv::AsObject<TarvoEngine::Collision>(reinterpret_cast<System::Object*>(ConvertCollisionToManaged(record)));
    // The same record is converted again with only this flag changed. toA is inspected after the
    // flip, so its answers must not follow the record's later state.
    record.receiverSide = true;
    qv::Ref<TarvoEngine::Collision> toB =
        qv::AsObject<TarvoEngine::Collision>(reinterpret_cast<System::Object*>(ConvertCollisionToManaged(record)));
    ASSERT_FALSE(toA.IsNull());
    ASSERT_FALSE(toB.IsNull());

    EXPECT_EQ(toA->get_collider().get(), WrapperOf<TarvoEngine::Collider>(boxB).get());
    EXPECT_EQ(toA->get_rigidbody().get(), WrapperOf<TarvoEngine::Rigidbody>(bodyB).get());
    // The other side is given as its body when it has one, not as its collider.
    EXPECT_EQ(toA->get_other().get(), WrapperOf<TarvoEngine::Rigidbody>(bodyB).get());
    EXPECT_EQ(toA->get_gameObject().get(), WrapperOf<TarvoEngine::GameObject>(b).get());
    EXPECT_EQ(toB->get_collider().get(), WrapperOf<TarvoEngine::Collider>(boxA).get());
    EXPECT_TRUE(toB->get_rigidbody().IsNull());
    EXPECT_EQ(toB->get_gameObject().get(), WrapperOf<TarvoEngine::GameObject>(a).get());

    // Every contact's thisCollider is the receiver's own.
    const TarvoEngine::ContactPoint& seenByA = (*toA->get_contacts())[0];
    const TarvoEngine::ContactPoint& seenByB = (*toB->get_contacts())[0];
    EXPECT_EQ(seenByA.get_thisCollider().get(), WrapperOf<TarvoEngine::Collider>(boxA).get());
    EXPECT_EQ(seenByA.get_otherCollider().get(), WrapperOf<TarvoEngine::Collider>(boxB).get());
    EXPECT_EQ(seenByB.get_thisCollider().get(), WrapperOf<TarvoEngine::Collider>(boxB).get());
    EXPECT_EQ(seenByB.get_otherCollider().get(), WrapperOf<TarvoEngine::Collider>(boxA).get());
    // The contact was stored with normal (0, 1, 0). Side 1 sees it reversed, in step with the
    // swapped colliders.
    EXPECT_TRUE(NearVector(seenByB.get_normal(), Vector3{0, -1, 0}));

    // A destroyed collider argument raises before anything changes.
    qv::Ref<TarvoEngine::Collider> managedA = WrapperOf<TarvoEngine::Collider>(boxA);
    qv::Ref<TarvoEngine::Collider> managedB = WrapperOf<TarvoEngine::Collider>(boxB);
    DestroyObjectChecked(boxB, false);
    System::Exception* e = qv::Catch([&] { TarvoEngine::Physics::IgnoreCollision(managedA, managedB); }).get();
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->GetClass()->name, "NullReferenceException");
    EXPECT_FALSE(boxA->IsIgnoring(*boxA));
}

TEST_F(PhysicsWorld, GravityAndTheLayerMatrix)
{
    using P = TarvoEngine::Physics;
    EXPECT_TRUE(NearVector(P::get_gravity(), Vector3{0, -9.81f, 0}));
    P::set_gravity(Vector3{0, -1, 0});
    EXPECT_TRUE(NearVector(P::get_gravity(), Vector3{0, -1, 0}));
    EXPECT_FALSE(P::GetIgnoreLayerCollision(3, 4));
    P::IgnoreLayerCollision(3, 4);
    // The pair was set as (3, 4) and is read as (4, 3), so the matrix has to be symmetric.
    EXPECT_TRUE(P::GetIgnoreLayerCollision(4, 3));
    P::IgnoreLayerCollision(3, 4, false);
    EXPECT_FALSE(P::GetIgnoreLayerCollision(3, 4));
    // Invalid layers are reported by the manager and change nothing.
    ConsoleCapture log;
    // The capture is already active here, so the message is available to the text check below.
    // Layer 40 lies outside 0 to 31.
    P::IgnoreLayerCollision(40, 1);
    EXPECT_FALSE(P::GetIgnoreLayerCollision(40, 1));
    EXPECT_NE(log.Text().find("layer numbers must be between 0 and 31"), std::string::npos) << log.Text();
}

TEST_F(PhysicsWorld, ScriptsReceiveTheManagedCollisionOfAStep)
{
    PhysicsModule module;
    // The optional lets the guard be ended by hand before the test finishes. The module is
    // declared first and so outlives the guard if the test leaves early.
    std::optional<ScopedGlobal<IPhysics*>> installed(std::in_place, &SetPhysicsModule, &module, GetPhysicsModule());
    std::optional<ScopedGlobal<ManagedCollisionFactory>> factory(
        std::in_place, &SetManagedCollisionFactory, &ConvertCollisionToManaged, GetManagedCollisionFactory());

    GameObject* ground = Make("ground");
    Add<BoxCollider>(ground)->SetSize(Vector3f(10, 1, 10));
    GameObject* ball = Make("ball");
    ball->QueryTransform()->SetPosition(Vector3f(0, 1.2f, 0));
    Rigidbody* body = Add<Rigidbody>(ball);
    Add<SphereCollider>(ball);
    AddScript(ball, Bumper::s_Type);
    ball->UpdateMessageMask(); // as loading does once the script instance exists
    body->SetVelocity(Vector3f(0, -5, 0));
    // The loop ends at the first recorded message, and the cap of 50 steps, one simulated second,
    // keeps a missing contact from hanging the test. At speed 5 the ball falls about 0.1 per step.
    for (int i = 0; i < 50 && Calls().empty(); ++i)
        GetPhysicsManager().Simulate(0.02f);

    // The guards are released in reverse order of installation, once the last step has run.
    factory.reset();
    installed.reset();
    ASSERT_FALSE(Calls().empty());
    // The ground has no body: its collider is the other side, and the ball's own collider is each
    // contact's "this". A script's OnCollisionEnter(Collision) is a valid message method.
    EXPECT_EQ(Calls()[0].rfind("collision: other BoxCollider, no body, contacts ", 0), 0u) << CallsText();
    // This part is searched for anywhere in the text, since the check above fixes only the prefix
    // and leaves the number of contacts open.
    EXPECT_NE(Calls()[0].find(", own"), std::string::npos) << CallsText();
}

TEST_F(PhysicsWorld, ControllerMoveFromManagedCodeLandsAndTellsTheScript)
{
    // The bindings' factory for this test; the earlier one comes back after.
    const ManagedControllerHitFactory previous = GetManagedControllerHitFactory();
    // The earlier factory is passed both as the value to set and the value to restore, so the
    // guard changes nothing at first. It must exist before the hooks are installed, since it is
    // what undoes their change.
    std::optional<ScopedGlobal<ManagedControllerHitFactory>> factory(std::in_place, &SetManagedControllerHitFactory,
                                                                     previous, previous);
    InstallPhysicsScriptingHooks();

    GameObject* ground = Make("ground");
    // A height of 1 centred at y = -0.5 puts the walking surface at y = 0. The width of 40 keeps
    // the hero above it after moving one unit sideways.
    ground->QueryTransform()->SetPosition(Vector3f(0, -0.5f, 0));
    Add<BoxCollider>(ground)->SetSize(Vector3f(40, 1, 40));
    GameObject* hero = Make("hero");
    hero->QueryTransform()->SetPosition(Vector3f(0, 1.5f, 0));
    CharacterController* controller = Add<CharacterController>(hero);
    AddScript(hero, Bumper::s_Type);
    hero->UpdateMessageMask(); // as loading does once the script instance exists
    qv::Ref<TarvoEngine::CharacterController> managed = WrapperOf<TarvoEngine::CharacterController>(controller);
    ASSERT_FALSE(managed.IsNull());

    // The ground stops the downward part while the sideways part goes through, hence x = 1 below.
    // The second move goes straight up, touches nothing and leaves x alone.
    const TarvoEngine::CollisionFlags flags = managed->Move(Vector3{1, -1, 0});
    const TarvoEngine::CollisionFlags flying = managed->Move(Vector3{0, 2, 0});
    factory.reset();

    EXPECT_EQ(static_cast<int32_t>(flags), 4) << "below";
    EXPECT_EQ(static_cast<int32_t>(flying), 0);
    EXPECT_NEAR(hero->QueryTransform()->GetPosition().x, 1.0f, 1e-3f);
    // Exactly one message is expected: the landing produces it, and the upward move must not add
    // another.
    ASSERT_EQ(Calls().size(), 1u) << CallsText();
    EXPECT_EQ(Calls()[0], "controller hit: BoxCollider of ground, own controller");

    // A destroyed controller is a null receiver.
    DestroyObjectChecked(controller, false);
    // The managed reference is still held, so the call that worked before now has to raise an
    // exception because its native controller is gone.
    System::Exception* e = qv::Catch([&] { managed->Move(Vector3{0, -1, 0}); }).get();
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->GetClass()->name, "NullReferenceException");
}
