// 2D contacts: the pair table, the pair state machine, the message order of a dispatch, the world
// contact filter, the layer matrix, the collider base and the particle segment test.
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Physics2DManagedHooks.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Solver/Dynamics/Body.h"
#include "Runtime/Physics2D/Solver/Dynamics/Contacts/Contact.h"
#include "Runtime/Physics2D/Solver/Dynamics/Fixture.h"
#include "Runtime/Physics2D/Solver/Dynamics/World.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Runtime/Physics2D/Physics2DTestSupport.h"
#include "Tests/Runtime/Physics2D/TestCollider2D.h"

#include <atomic>
#include <random>
#include <string>
#include <thread>

namespace
{
// Runs colliders through a real physics world and checks pair states, logged messages and filter
// answers. AddCollider and Record build the scene, WorldStep advances the solver so that contacts
// begin and end in the listener's pair table, and ProcessContacts or a full Step turns those pairs
// into messages, which the recorder logs. The log is static and shared by the tests, so the
// constructor empties it before each one. Log lines read name:message:side:points for collisions
// and name:message:other for triggers.
class Collision2DTest : public Physics2DTest
{
  protected:
    Collision2DTest()
    {
        Contact2DRecorder::Log().clear();
        Contact2DRecorder::Records().clear();
    }

    // The fields are written after the component has joined its object, so the closing Recreate is
    // what builds fixtures with this kind, size and trigger flag. A test that changes such a field
    // later has to call Recreate again.
    TestCollider2D* AddCollider(GameObject* go, TestCollider2D::Kind kind = TestCollider2D::kCircle, float size = 0.5f,
                                bool trigger = false)
    {
        auto* c = static_cast<TestCollider2D*>(AddComponent(*go, TypeOf<TestCollider2D>()));
        c->kind = kind;
        c->size = size;
        c->m_IsTrigger = trigger;
        c->Recreate(nullptr);
        return c;
    }
    // Rebuilds the object's message mask after adding the recorder. Only objects passed here show
    // up in the log, which is why many tests expect one line for a pair that has two sides.
    void Record(GameObject* go)
    {
        AddComponent(*go, TypeOf<Contact2DRecorder>());
        go->UpdateMessageMask();
    }
    std::vector<std::string>& Log() { return Contact2DRecorder::Log(); }
    CollisionListener2D& Listener() { return GetPhysicsWorld2D()->listener; }
    Collision2D* Pair(Collider2D* a, Collider2D* b) { return Listener().GetPairs().Find(a, b); }
    void Step() { manager->FixedUpdate(); }
    // A world step without the dispatch.
    void WorldStep() { World().Step(0.02f, 8, 3); }
    // Walks the solver's own contact list rather than the pair table, and finds the colliders
    // through the fixtures' user data. Either fixture may be A or B, so both orders are compared.
    // Returns null when the solver holds no contact for the two.
    b2Contact* ContactOf(Collider2D* a, Collider2D* b)
    {
        for (b2Contact* c = World().GetContactList(); c != nullptr; c = c->GetNext())
        {
            Collider2D* x = static_cast<Collider2D*>(c->GetFixtureA()->GetUserData());
            Collider2D* y = static_cast<Collider2D*>(c->GetFixtureB()->GetUserData());
            if ((x == a && y == b) || (x == b && y == a))
                return c;
        }
        return nullptr;
    }
    // The names in instance-ID order: first, second.
    static std::pair<std::string, std::string> Ordered(Collider2D* a, Collider2D* b)
    {
        // The collider with the lower instance ID is side 0, whichever was created or passed
        // first. The swap touches only the local copies of the pointers.
        if (b->GetInstanceID() < a->GetInstanceID())
            std::swap(a, b);
        return {a->GetGameObject().GetName(), b->GetGameObject().GetName()};
    }
};
} // namespace

TEST(ColliderPairTable2D, StartSlotsFollowTheHash)
{
    struct Case
    {
        int32_t a, b;
        uint32_t slots, expected;
    };
    // Worked by hand from h = a*4097 + 2127912214, l = b ^ h ^ (h >> 19) ^ 0xC761C23C.
    const Case cases[] = {{1, 2, 32, 16},    {-8, 14, 32, 3},     {1000, 123456, 32, 29},
                          {1, 2, 1024, 880}, {-8, 14, 1024, 963}, {1000, 123456, 1024, 381}};
    // The 32-slot and 1024-slot rows for the same IDs belong to one hash cut to the table size:
    // 880, 963 and 381 modulo 32 give 16, 3 and 29.
    for (const Case& c : cases)
        EXPECT_EQ(ColliderPairTable2D<bool>::StartSlot(c.a, c.b, c.slots), c.expected) << c.a << "," << c.b;
}

TEST_F(Collision2DTest, ThePairTableGrowsPastHalfAndShrinksUnderAFifth)
{
    // Collider 0 is the shared partner and colliders 1 to 40 make one pair each with it, so the
    // number of pairs equals the highest index inserted.
    std::vector<TestCollider2D*> colliders;
    for (int i = 0; i < 41; ++i)
        colliders.push_back(Produce<TestCollider2D>());
    ColliderPairTable2D<bool> table;
    EXPECT_EQ(table.SlotCount(), 32u);
    bool inserted = false;
    // Sixteen pairs fill exactly half of the 32 slots, which must not grow the table yet. The
    // seventeenth goes past half and doubles it to 64.
    for (int i = 1; i <= 16; ++i)
        table.Insert(colliders[0], colliders[i], inserted) = true;
    EXPECT_EQ(table.SlotCount(), 32u);
    table.Insert(colliders[0], colliders[17], inserted);
    EXPECT_TRUE(inserted);
    EXPECT_EQ(table.SlotCount(), 64u);
    // Either order finds the pair.
    EXPECT_NE(table.Find(colliders[5], colliders[0]), nullptr);
    // Inserting a known pair with its colliders swapped must report no insertion, or one pair
    // would be held twice.
    table.Insert(colliders[5], colliders[0], inserted);
    EXPECT_FALSE(inserted);
    // Forty pairs are past half of 64, so the table doubles once more to 128.
    for (int i = 18; i <= 40; ++i)
        table.Insert(colliders[0], colliders[i], inserted);
    EXPECT_EQ(table.SlotCount(), 128u);
    // Erase down to 5 live pairs: under a fifth of 128, then of 64; never under 32.
    for (size_t s = 0; s < table.SlotCount() && table.Size() > 5; ++s)
        table.EraseAt(s);
    // Erasing leaves the slots in place and Compact does the shrinking. With 5 pairs left, 5 is
    // under 25.6 and then under 12.8, so 128 halves to 64 and to 32. It is also under 6.4, a fifth
    // of 32, where the lower limit stops it.
    table.Compact();
    EXPECT_EQ(table.SlotCount(), 32u);
    EXPECT_EQ(table.Size(), 5u);
    // EraseAt is called on each slot, empty ones included, so it has to accept a slot without a
    // pair.
    for (size_t s = 0; s < table.SlotCount(); ++s)
        table.EraseAt(s);
    table.Compact();
    EXPECT_EQ(table.SlotCount(), 32u);
    EXPECT_EQ(table.Find(colliders[0], colliders[40]), nullptr);
}

TEST_F(Collision2DTest, ThePairStatesFollowTheTable)
{
    settings->SetGravity(Vector2f(0, 0));
    Rigidbody2D* body = MakeBody("ball", kRigidbodyDynamic);
    TestCollider2D* ball = AddCollider(body->GetGameObjectPtr());
    TestCollider2D* floor = AddCollider(MakeObject("floor", nullptr, Vector3f(0, -0.9f, 0)), TestCollider2D::kBox);
    // A bare world step begins the contact but sends nothing, so the pair is still in state 1. A
    // full Step would already have dispatched it.
    WorldStep();
    b2Contact* contact = ContactOf(ball, floor);
    ASSERT_NE(contact, nullptr);
    Collision2D* pair = Pair(ball, floor);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->state, 1);
    struct Transition
    {
        const char* call;
        int from, to;
    };
    // 1 -> 3 (last contact ends), 3 -> 1 (touches again), 1 -> 4 (dispatch), 4 -> 2, 2 -> 4.
    const Transition table[] = {{"end", 1, 3}, {"begin", 3, 1}, {"dispatch", 1, 4}, {"end", 4, 2}, {"begin", 2, 4}};
    // The rows form a chain: each one starts in the state that the row before it left, so their
    // order can't be changed. The pair is looked up again before and after each call, so a pair
    // that was dropped fails an assertion instead of being read through an old pointer.
    for (const Transition& t : table)
    {
        pair = Pair(ball, floor);
        ASSERT_NE(pair, nullptr) << t.call;
        ASSERT_EQ(pair->state, t.from) << t.call;
        if (std::string(t.call) == "end")
            Listener().EndContact(contact);
        else if (std::string(t.call) == "begin")
            Listener().BeginContact(contact);
        else
            Listener().ProcessContacts(nullptr, false);
        pair = Pair(ball, floor);
        ASSERT_NE(pair, nullptr) << t.call;
        EXPECT_EQ(pair->state, t.to) << t.call << " from " << t.from;
    }
    // An expiring pair with nothing touching sends one Exit.
    Listener().EndContact(contact);
    Listener().ExpireColliderPairs(ball);
    // The recorder joins only now, so the dispatch made inside the loop left no line in the log
    // and the Exit stands alone.
    Record(body->GetGameObjectPtr());
    Listener().ProcessContacts(nullptr, true);
    EXPECT_EQ(Log(), (std::vector<std::string>{"ball:OnCollisionExit2D:side" +
                                               std::to_string(ball->GetInstanceID() < floor->GetInstanceID() ? 0 : 1) +
                                               ":points0"}));
    EXPECT_EQ(Pair(ball, floor), nullptr);
}

TEST_F(Collision2DTest, EnterStayAndExitGoToBothSidesInOrder)
{
    settings->SetGravity(Vector2f(0, 0));
    Rigidbody2D* body = MakeBody("ball", kRigidbodyDynamic);
    TestCollider2D* ball = AddCollider(body->GetGameObjectPtr());
    TestCollider2D* floor = AddCollider(MakeObject("floor", nullptr, Vector3f(0, -0.9f, 0)), TestCollider2D::kBox);
    Record(body->GetGameObjectPtr());
    Record(floor->GetGameObjectPtr());
    const auto [first, second] = Ordered(ball, floor);
    Step();
    ASSERT_EQ(Log().size(), 2u);
    // The digit for the points is copied from the logged line itself, so the number of contact
    // points is left open while the name, message and side are fixed.
    EXPECT_EQ(Log()[0], first + ":OnCollisionEnter2D:side0:points" + Log()[0].substr(Log()[0].size() - 1));
    // 25 is the length of ":OnCollisionEnter2D:side1", so the comparison stops right before the
    // points.
    EXPECT_EQ(Log()[1].substr(0, second.size() + 25), second + ":OnCollisionEnter2D:side1");
    Log().clear();
    Step();
    EXPECT_EQ(Log().size(), 2u);
    EXPECT_NE(Log()[0].find("OnCollisionStay2D"), std::string::npos);
    Log().clear();
    // Moves the solver body directly, far from the floor. The next step finds the shapes apart,
    // ends the contact and sends Exit with no points, after which the pair leaves the table.
    body->GetBody()->SetTransform(b2Vec2(10, 10), 0);
    Step();
    EXPECT_EQ(Log(), (std::vector<std::string>{first + ":OnCollisionExit2D:side0:points0",
                                               second + ":OnCollisionExit2D:side1:points0"}));
    EXPECT_EQ(Pair(ball, floor), nullptr);
}

TEST_F(Collision2DTest, ATouchThatStartsAndEndsInOneStepSendsEnterWithPointsThenExit)
{
    settings->SetGravity(Vector2f(0, 0));
    Rigidbody2D* body = MakeBody("ball", kRigidbodyDynamic);
    TestCollider2D* ball = AddCollider(body->GetGameObjectPtr());
    TestCollider2D* floor = AddCollider(MakeObject("floor", nullptr, Vector3f(0, -0.9f, 0)), TestCollider2D::kBox);
    Record(body->GetGameObjectPtr());
    WorldStep();
    // No dispatch runs between the two world steps, so the pair goes from state 1 to 3 with its
    // Enter still unsent. The later dispatch has to send both messages, Enter first, and then drop
    // the pair.
    body->GetBody()->SetTransform(b2Vec2(10, 10), 0);
    WorldStep();
    ASSERT_NE(Pair(ball, floor), nullptr);
    EXPECT_EQ(Pair(ball, floor)->state, 3);
    Listener().ProcessContacts(nullptr, true);
    const std::string side = std::to_string(ball->GetInstanceID() < floor->GetInstanceID() ? 0 : 1);
    ASSERT_EQ(Log().size(), 2u);
    // Thirty characters cover "ball:OnCollisionEnter2D:side0:", up to the points, which the next
    // check looks at separately.
    EXPECT_EQ(Log()[0].substr(0, 30), ("ball:OnCollisionEnter2D:side" + side + ":").substr(0, 30));
    EXPECT_EQ(Log()[0].find(":points0"), std::string::npos) << "the Enter keeps the points";
    EXPECT_EQ(Log()[1], "ball:OnCollisionExit2D:side" + side + ":points0");
    EXPECT_EQ(Pair(ball, floor), nullptr);
}

TEST_F(Collision2DTest, SleepingBodiesGetNoStay)
{
    settings->SetGravity(Vector2f(0, 0));
    Rigidbody2D* a = MakeBody("a", kRigidbodyDynamic);
    Rigidbody2D* b = MakeBody("b", kRigidbodyDynamic, nullptr, Vector3f(0.9f, 0, 0));
    AddCollider(a->GetGameObjectPtr());
    AddCollider(b->GetGameObjectPtr());
    Record(a->GetGameObjectPtr());
    Step();
    ASSERT_EQ(Log().size(), 1u);
    Log().clear();
    // Both bodies have to sleep for the Stay to stop. Further down only b is woken, and that is
    // enough for a, the one object with a recorder, to get its Stay again.
    a->SetSleeping(true);
    b->SetSleeping(true);
    Step();
    EXPECT_TRUE(Log().empty());
    b->SetSleeping(false);
    Step();
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_NE(Log()[0].find("OnCollisionStay2D"), std::string::npos);
}

TEST_F(Collision2DTest, AChildColliderTellsItsObjectThenTheRigidBodys)
{
    settings->SetGravity(Vector2f(0, 0));
    Rigidbody2D* body = MakeBody("body", kRigidbodyDynamic);
    GameObject* child = MakeObject("child", body->GetGameObjectPtr());
    TestCollider2D* childCollider = AddCollider(child);
    EXPECT_EQ(childCollider->GetAttachedRigidbody(false), body);
    TestCollider2D* floor = AddCollider(MakeObject("floor", nullptr, Vector3f(0, -0.9f, 0)), TestCollider2D::kBox);
    Record(body->GetGameObjectPtr());
    Record(child);
    Step();
    // Both receivers see the side of the child's collider. The rigid body's object has no collider
    // of its own here and gets the message only because the child's collider is attached to its
    // body.
    const std::string side = std::to_string(childCollider->GetInstanceID() < floor->GetInstanceID() ? 0 : 1);
    ASSERT_EQ(Log().size(), 2u);
    EXPECT_EQ(Log()[0].substr(0, 30), "child:OnCollisionEnter2D:side" + side);
    EXPECT_EQ(Log()[1].substr(0, 29), "body:OnCollisionEnter2D:side" + side);
}

TEST_F(Collision2DTest, ADestroyedRigidBodyLeavesThePairsOfItsColliders)
{
    settings->SetGravity(Vector2f(0, 0));
    Rigidbody2D* body = MakeBody("body", kRigidbodyDynamic);
    GameObject* child = MakeObject("child", body->GetGameObjectPtr());
    TestCollider2D* childCollider = AddCollider(child);
    TestCollider2D* floor = AddCollider(MakeObject("floor", nullptr, Vector3f(0, -0.9f, 0)), TestCollider2D::kBox);
    Record(body->GetGameObjectPtr());
    Record(child);
    Step();
    ASSERT_EQ(Log().size(), 2u);
    Log().clear();
    // Destroys the component alone; its game object and the child stay alive, as does the child's
    // collider.
    DestroyObjectChecked(body, false);
    // The child's fixtures moved to the ground body: its pair with the ground's box ends.
    EXPECT_EQ(childCollider->GetFixtures().size(), 1u);
    EXPECT_EQ(childCollider->GetFixtures()[0]->GetBody(), GetPhysics2DGroundBody());
    // The pair outlives the rigid body until the next dispatch, so its pointers to rigid bodies
    // must already be null here, or that dispatch would follow a destroyed object.
    ASSERT_NE(Pair(childCollider, floor), nullptr);
    EXPECT_EQ(Pair(childCollider, floor)->rigidbodies[0], nullptr);
    EXPECT_EQ(Pair(childCollider, floor)->rigidbodies[1], nullptr);
    Step();
    // Only the child hears the Exit. The former body's object still has its recorder, but no rigid
    // body links it to the collider any more.
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].substr(0, 28), "child:OnCollisionExit2D:side");
}

TEST_F(Collision2DTest, TwoSensorsGetTriggerMessagesAndNoRecords)
{
    settings->SetGravity(Vector2f(0, 0));
    Rigidbody2D* a = MakeBody("a", kRigidbodyDynamic);
    Rigidbody2D* b = MakeBody("b", kRigidbodyDynamic, nullptr, Vector3f(0.5f, 0, 0));
    TestCollider2D* ca = AddCollider(a->GetGameObjectPtr(), TestCollider2D::kCircle, 0.5f, true);
    TestCollider2D* cb = AddCollider(b->GetGameObjectPtr(), TestCollider2D::kBox, 0.5f, true);
    Record(a->GetGameObjectPtr());
    Record(b->GetGameObjectPtr());
    // Stepping the world alone lets the pair be checked before the first dispatch: it carries the
    // trigger flag and stores no contact records, since trigger messages name just the other
    // object.
    WorldStep();
    ASSERT_NE(Pair(ca, cb), nullptr);
    EXPECT_TRUE(Pair(ca, cb)->trigger);
    EXPECT_TRUE(Pair(ca, cb)->contacts.empty());
    Listener().ProcessContacts(nullptr, true);
    const auto [first, second] = Ordered(ca, cb);
    EXPECT_EQ(Log(),
              (std::vector<std::string>{first + ":OnTriggerEnter2D:" + second, second + ":OnTriggerEnter2D:" + first}));
    Log().clear();
    Step();
    EXPECT_EQ(Log().size(), 2u);
    EXPECT_NE(Log()[0].find("OnTriggerStay2D"), std::string::npos);
}

TEST_F(Collision2DTest, TheManagedCollisionIsMadeByTheInstalledFactory)
{
    // The lambda must convert to a plain function pointer and so can't capture anything. Static
    // locals are reachable without a capture.
    static Collision2D* s_Seen = nullptr;
    static Collider2D* s_Receiver = nullptr;
    ScopedGlobal<ManagedCollision2DFactory> factory(
        &SetManagedCollision2DFactory,
        [](Collision2D& c) -> qv::Object*
        {
            s_Seen = &c;
            s_Receiver = c.receiver;
            return nullptr;
        },
        GetManagedCollision2DFactory());
    Collision2D record;
    TestCollider2D* c = Produce<TestCollider2D>();
    record.receiver = c;
    EXPECT_EQ(manager->ConvertCollision(record), nullptr);
    EXPECT_EQ(s_Seen, &record);
    EXPECT_EQ(s_Receiver, c);
}

// ---------------------------------------------------------------------------------------------
// The filter

TEST_F(Collision2DTest, TheFilterKeepsKinematicAndDisabledPairsApart)
{
    struct Case
    {
        int32_t typeA, typeB;
        bool fullKinematic, trigger, disabled, expected;
    };
    // The first three rows share the same body types: a kinematic and a static body stay apart
    // unless full kinematic contacts are on or one collider is a trigger. The flag on body a alone
    // is enough. The last two rows differ only in the disabled flag, which overrules a dynamic
    // pair that would otherwise collide.
    const Case cases[] = {
        {kRigidbodyKinematic, kRigidbodyStatic, false, false, false, false},
        {kRigidbodyKinematic, kRigidbodyStatic, true, false, false, true},
        {kRigidbodyKinematic, kRigidbodyStatic, false, true, false, true},
        {kRigidbodyKinematic, kRigidbodyKinematic, false, false, false, false},
        {kRigidbodyDynamic, kRigidbodyStatic, false, false, false, true},
        {kRigidbodyDynamic, kRigidbodyStatic, false, false, true, false},
    };
    for (const Case& c : cases)
    {
        Rigidbody2D* a = MakeBody("a", c.typeA);
        Rigidbody2D* b = MakeBody("b", c.typeB, nullptr, Vector3f(0.5f, 0, 0));
        a->m_UseFullKinematicContacts = c.fullKinematic;
        TestCollider2D* ca = AddCollider(a->GetGameObjectPtr(), TestCollider2D::kCircle, 0.5f, c.trigger);
        TestCollider2D* cb = AddCollider(b->GetGameObjectPtr());
        ASSERT_EQ(ca->GetFixtures().size(), 1u);
        ASSERT_EQ(cb->GetFixtures().size(), 1u);
        b2Fixture* fa = ca->GetFixtures()[0];
        b2Fixture* fb = cb->GetFixtures()[0];
        // Changes the flag and leaves the fixture alive, so the filter itself has to notice the
        // disabled collider. Destroying the fixture instead would leave fb dangling for the call
        // below.
        if (c.disabled)
            cb->SetEnabledFlagOnly(false);
        EXPECT_EQ(GetPhysicsWorld2D()->filter.ShouldCollide(fa, fb), c.expected)
            << c.typeA << " " << c.typeB << " " << c.fullKinematic << c.trigger << c.disabled;
        cb->SetEnabledFlagOnly(true);
        DestroyGameObjectTree(a->GetGameObjectPtr());
        DestroyGameObjectTree(b->GetGameObjectPtr());
    }
}

TEST_F(Collision2DTest, TheLayerMatrixSeparatesEvenTriggersAndAnEffectorMaskOverridesIt)
{
    Rigidbody2D* a = MakeBody("a", kRigidbodyDynamic);
    Rigidbody2D* b = MakeBody("b", kRigidbodyDynamic, nullptr, Vector3f(0.5f, 0, 0));
    a->GetGameObject().SetLayer(8);
    b->GetGameObject().SetLayer(9);
    TestCollider2D* ca = AddCollider(a->GetGameObjectPtr(), TestCollider2D::kCircle, 0.5f, true);
    TestCollider2D* cb = AddCollider(b->GetGameObjectPtr());
    b2Fixture* fa = ca->GetFixtures()[0];
    b2Fixture* fb = cb->GetFixtures()[0];
    WorldContactFilter2D& filter = GetPhysicsWorld2D()->filter;
    // One collider is a trigger, and it passes while the matrix allows layers 8 and 9. The same
    // pair is refused once the matrix separates them.
    EXPECT_TRUE(filter.ShouldCollide(fa, fb));
    IgnoreLayerCollision(*settings, 8, 9, true);
    EXPECT_FALSE(filter.ShouldCollide(fa, fb));

    // The matrix still ignores 8 against 9 from here on, so a true answer can only come from the
    // effector. Bit 9 is the layer of the other collider, cb; bit 3 doesn't match it, and an
    // excluded collider is refused even when its layer bit is set.
    TestEffector2D effector;
    ca->m_UsedByEffector = true;
    ca->SetEffector(&effector);
    effector.mask = 1u << 9;
    EXPECT_TRUE(filter.ShouldCollide(fa, fb)) << "the effector's mask decides, not the matrix";
    effector.mask = 1u << 3;
    EXPECT_FALSE(filter.ShouldCollide(fa, fb));
    effector.mask = 1u << 9;
    effector.excluded = cb;
    EXPECT_FALSE(filter.ShouldCollide(fa, fb));
    // m_UsedByEffector stays true, so the missing effector refuses the pair rather than falling
    // back to the matrix. Clearing the pointer also matters for lifetime: the effector is a local
    // and is gone when the test body returns.
    ca->SetEffector(nullptr);
    EXPECT_FALSE(filter.ShouldCollide(fa, fb)) << "used by an effector that is missing";
}

// ---------------------------------------------------------------------------------------------
// The layer matrix

TEST_F(Collision2DTest, IgnoringLayersClearsAndRestoresBothBits)
{
    // A layer ignored against itself has just one bit to clear, and clearing it twice must do no
    // harm: a toggle would bring it back.
    IgnoreLayerCollision(*settings, 3, 3, true);
    EXPECT_EQ(settings->m_LayerCollisionMatrix[3], 0xFFFFFFFFu & ~(1u << 3));
    EXPECT_TRUE(GetIgnoreLayerCollision(*settings, 3, 3));
    IgnoreLayerCollision(*settings, 3, 3, false);
    EXPECT_EQ(settings->m_LayerCollisionMatrix[3], 0xFFFFFFFFu);
    IgnoreLayerCollision(*settings, 4, 20, true);
    EXPECT_EQ(settings->m_LayerCollisionMatrix[4], ~(1u << 20));
    EXPECT_EQ(settings->m_LayerCollisionMatrix[20], ~(1u << 4));
    // Restores with the layers swapped, since both rows must change whichever layer is named
    // first.
    IgnoreLayerCollision(*settings, 20, 4, false);
    EXPECT_EQ(settings->m_LayerCollisionMatrix[4], 0xFFFFFFFFu);
    EXPECT_EQ(settings->m_LayerCollisionMatrix[20], 0xFFFFFFFFu);

    const std::vector<uint32_t> before = settings->m_LayerCollisionMatrix;
    // 32 and -1 lie just outside the valid range at both ends. The bad number is the first
    // argument of one call and the second of the other, so both positions get checked. The query
    // answers false, and the matrix must come out unchanged.
    for (int bad : {32, -1})
    {
        ConsoleCapture console;
        IgnoreLayerCollision(*settings, bad, 1, true);
        EXPECT_TRUE(console.Contains("Failed IgnoreLayerCollision : layer numbers must be between 0 and 31"));
        EXPECT_FALSE(GetIgnoreLayerCollision(*settings, 1, bad));
        EXPECT_TRUE(console.Contains("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31"));
    }
    EXPECT_EQ(settings->m_LayerCollisionMatrix, before);
}

TEST_F(Collision2DTest, IgnoringTouchingLayersEndsTheContactWithItsExit)
{
    settings->SetGravity(Vector2f(0, 0));
    Rigidbody2D* body = MakeBody("ball", kRigidbodyDynamic);
    body->GetGameObject().SetLayer(8);
    TestCollider2D* ball = AddCollider(body->GetGameObjectPtr());
    GameObject* floorObject = MakeObject("floor", nullptr, Vector3f(0, -0.9f, 0));
    floorObject->SetLayer(9);
    TestCollider2D* floor = AddCollider(floorObject, TestCollider2D::kBox);
    Record(body->GetGameObjectPtr());
    Step();
    ASSERT_EQ(Log().size(), 1u);
    Log().clear();
    // Changing the matrix has to reach a contact that already exists, so this variant refilters as
    // well. The solver's contact is gone after the next step, and the pair still sends its Exit.
    IgnoreLayerCollisionAndRefilter(8, 9, true);
    EXPECT_TRUE(GetIgnoreLayerCollisionFromSettings(9, 8));
    Step();
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_NE(Log()[0].find("OnCollisionExit2D"), std::string::npos);
    EXPECT_EQ(ContactOf(ball, floor), nullptr);
    // These calls take no settings object, so the change is undone here for whatever runs next.
    IgnoreLayerCollisionAndRefilter(8, 9, false);
}

// ---------------------------------------------------------------------------------------------
// The collider base

TEST_F(Collision2DTest, FixturesGoOnTheNearestUsableRigidBodyOrTheGround)
{
    GameObject* loose = MakeObject("loose", nullptr, Vector3f(3, 4, 0));
    TestCollider2D* onGround = AddCollider(loose);
    ASSERT_EQ(onGround->GetFixtures().size(), 1u);
    EXPECT_EQ(onGround->GetFixtures()[0]->GetBody(), GetPhysics2DGroundBody());
    // Entries (0,3) and (1,3) hold the x and y offset from the body to the collider. Here they
    // equal the object's world position of 3 and 4.
    EXPECT_FLOAT_EQ(onGround->GetRelativeMatrix().Get(0, 3), 3.0f);
    EXPECT_FLOAT_EQ(onGround->GetRelativeMatrix().Get(1, 3), 4.0f);
    EXPECT_EQ(onGround->GetAttachedRigidbody(true), nullptr);

    Rigidbody2D* top = MakeBody("top", kRigidbodyDynamic, nullptr, Vector3f(1, 0, 0));
    GameObject* middle = MakeObject("middle", top->GetGameObjectPtr(), Vector3f(1, 1, 0));
    GameObject* leaf = MakeObject("leaf", middle, Vector3f(2, 1, 0));
    TestCollider2D* c = AddCollider(leaf);
    EXPECT_EQ(c->GetFixtures()[0]->GetBody(), top->GetBody()) << "a grandparent's rigid body";
    // MakeObject takes world positions even for children: the leaf at (2,1) minus the top body at
    // (1,0) gives (1,1). Local positions would have added up to (3,2).
    EXPECT_FLOAT_EQ(c->GetRelativeMatrix().Get(0, 3), 1.0f);
    EXPECT_FLOAT_EQ(c->GetRelativeMatrix().Get(1, 3), 1.0f);

    // A rigid body in between without a body (its object inactive) is skipped.
    auto* inactive = static_cast<Rigidbody2D*>(AddComponent(*middle, TypeOf<Rigidbody2D>()));
    middle->QueryTransform(); // the component joined an active object: it has a body
    ASSERT_NE(inactive->GetBody(), nullptr);
    inactive->Deactivate(0);
    ASSERT_EQ(inactive->GetBody(), nullptr);
    // Runs the search for a body again. The component on the middle object is nearer but has no
    // solver body, so the fixture must land on the top one.
    c->Recreate(nullptr);
    EXPECT_EQ(c->GetFixtures()[0]->GetBody(), top->GetBody());
}

TEST_F(Collision2DTest, DensityAndMaterialFallBack)
{
    Rigidbody2D* body = MakeBody("body", kRigidbodyDynamic);
    TestCollider2D* c = AddCollider(body->GetGameObjectPtr());
    // The collider's own density counts only while its rigid body uses auto mass; otherwise the
    // fixture gets 1. Friction 0.4 and restitution 0 are what a fixture gets when neither the
    // collider nor the body has a material.
    c->m_Density = 7.0f;
    c->Recreate(nullptr);
    EXPECT_FLOAT_EQ(c->GetFixtures()[0]->GetDensity(), 1.0f) << "without auto mass";
    EXPECT_FLOAT_EQ(c->GetFixtures()[0]->GetFriction(), 0.4f);
    EXPECT_FLOAT_EQ(c->GetFixtures()[0]->GetRestitution(), 0.0f);
    // Writing the field directly rebuilds nothing, so the fixture needs the Recreate to pick up
    // the density of 7.
    body->m_UseAutoMass = true;
    c->Recreate(nullptr);
    EXPECT_FLOAT_EQ(c->GetFixtures()[0]->GetDensity(), 7.0f);

    auto* bodyMaterial = Produce<PhysicsMaterial2D>();
    bodyMaterial->friction = 0.7f;
    bodyMaterial->bounciness = 0.2f;
    auto* ownMaterial = Produce<PhysicsMaterial2D>();
    ownMaterial->friction = 0.1f;
    body->SetMaterial(PPtr<PhysicsMaterial2D>(bodyMaterial->GetInstanceID()));
    EXPECT_FLOAT_EQ(c->GetFixtures()[0]->GetFriction(), 0.7f) << "the rigid body's material reaches its colliders";
    EXPECT_FLOAT_EQ(c->GetFixtures()[0]->GetRestitution(), 0.2f);
    // The collider's own material wins over the body's, so friction goes from 0.7 to 0.1.
    // SetMaterial on the body updates the fixtures by itself, while this direct write needs
    // ApplyMaterial.
    c->m_Material = PPtr<PhysicsMaterial2D>(ownMaterial->GetInstanceID());
    c->ApplyMaterial();
    EXPECT_FLOAT_EQ(c->GetFixtures()[0]->GetFriction(), 0.1f);
}

TEST_F(Collision2DTest, TinyTransformChangesRebuildNothing)
{
    GameObject* go = MakeObject("c", nullptr, Vector3f(1, 1, 0));
    TestCollider2D* c = AddCollider(go);
    const int before = c->recreated;
    // The step of about 0.000001 is large enough to be a different float from 1, so the position
    // really changes and the collider has to judge it too small. The later move by half a unit
    // must rebuild exactly once.
    go->QueryTransform()->SetPosition(Vector3f(1.000001f, 1, 0));
    EXPECT_EQ(c->recreated, before);
    go->QueryTransform()->SetPosition(Vector3f(1.5f, 1, 0));
    EXPECT_EQ(c->recreated, before + 1);
    EXPECT_FLOAT_EQ(c->GetRelativeMatrix().Get(0, 3), 1.5f);
}

TEST_F(Collision2DTest, TheSetPolygonMessageReachesTheConcreteColliderOnlyWithAPolygon)
{
    GameObject* go = MakeObject("poly", nullptr, Vector3f(0, 0, 0));
    TestCollider2D* c = AddCollider(go);
    go->UpdateMessageMask();
    // Zeroed bytes serve as the polygon because the test compares just the address and never reads
    // the content. The second message has the right type but no object set, and it must not reach
    // the collider's list.
    alignas(8) unsigned char outline[16] = {};
    const auto* polygon = reinterpret_cast<const Polygon2D*>(outline);
    MessageData data;
    data.type = TypeOf<Polygon2D>();
    data.value.objectValue = outline;
    go->SendMessage(kOnSetPolygon2D, data);
    MessageData none;
    none.type = TypeOf<Polygon2D>();
    go->SendMessage(kOnSetPolygon2D, none);
    ASSERT_EQ(c->polygons.size(), 1u);
    EXPECT_EQ(c->polygons[0], polygon);
}

TEST_F(Collision2DTest, ParticlesStartingInsideOrCrossingAColliderAreFlagged)
{
    TestCollider2D* box = AddCollider(MakeObject("box"), TestCollider2D::kBox, 1.0f);
    ParticleSegmentBatch2D batch{};
    // Each row is start x, start y, end x, end y against a box around the origin. The first starts
    // inside, the second runs through it, the third passes at y 5, and the fourth stays outside
    // from end to end.
    const float lanes[4][4] = {{0, 0, 5, 5}, {-5, 0, 5, 0}, {-5, 5, 5, 5}, {3, 3, 4, 4}};
    for (int i = 0; i < 4; ++i)
    {
        batch.startX[i] = lanes[i][0];
        batch.startY[i] = lanes[i][1];
        batch.endX[i] = lanes[i][2];
        batch.endY[i] = lanes[i][3];
        // 7 is neither answer, so a lane that the test skips would show up, and a miss has to be
        // written as 0.
        batch.hit[i] = 7;
    }
    Collider2D* colliders[] = {box};
    manager->TestParticleSegments(&batch, 1, colliders, 1);
    EXPECT_EQ(batch.hit[0], 1);
    EXPECT_EQ(batch.hit[1], 1);
    EXPECT_EQ(batch.hit[2], 0);
    EXPECT_EQ(batch.hit[3], 0);
}

TEST_F(Collision2DTest, DestroyingTouchingCollidersLeavesNoPairs)
{
    settings->SetGravity(Vector2f(0, 0));
    // The fixed seed makes the mix of creating, destroying and stepping repeat from run to run.
    // Positions within one unit of the origin keep many colliders overlapping, so objects are
    // often destroyed in the middle of a contact.
    std::mt19937 random(108);
    std::vector<GameObject*> objects;
    for (int run = 0; run < 1000; ++run)
    {
        const int action = static_cast<int>(random() % 3);
        // With fewer than two objects the action is always to create, which also keeps the modulo
        // below from dividing by zero.
        if (action == 0 || objects.size() < 2)
        {
            std::uniform_real_distribution<float> at(-1.0f, 1.0f);
            GameObject* go;
            if (random() % 2 == 0)
                go = MakeBody("b", kRigidbodyDynamic, nullptr, Vector3f(at(random), at(random), 0))->GetGameObjectPtr();
            else
                go = MakeObject("s", nullptr, Vector3f(at(random), at(random), 0));
            AddCollider(go, static_cast<TestCollider2D::Kind>(random() % 3), 0.4f, random() % 4 == 0);
            Record(go);
            objects.push_back(go);
        }
        else if (action == 1)
        {
            const size_t i = random() % objects.size();
            DestroyGameObjectTree(objects[i]);
            objects.erase(objects.begin() + static_cast<long>(i));
        }
        else
            Step();
    }
    for (GameObject* go : objects)
        DestroyGameObjectTree(go);
    // One more step gives the pairs of the last destroyed colliders their dispatch before the
    // table is expected to be empty.
    Step();
    EXPECT_EQ(Listener().GetPairs().Size(), 0u);
}

// Particle jobs test segments while the main thread waits: the test only reads the fixtures.
TEST_F(Collision2DTest, ParticleSegmentTestsFromManyThreadsOnlyRead)
{
    TestCollider2D* box = AddCollider(MakeObject("box"), TestCollider2D::kBox, 1.0f);
    TestCollider2D* circle = AddCollider(MakeObject("circle", nullptr, Vector3f(4, 0, 0)));
    Collider2D* colliders[] = {box, circle};
    std::vector<std::thread> workers;
    std::atomic<int> wrong{0};
    // Each worker has its own batch and shares the manager and the colliders. The worker number is
    // captured by value because the loop variable changes while threads run; the rest may be
    // captured by reference since the threads are joined before those locals end.
    for (int w = 0; w < 4; ++w)
        workers.emplace_back(
            [&, w]
            {
                for (int round = 0; round < 200; ++round)
                {
                    ParticleSegmentBatch2D batch{};
                    for (int i = 0; i < 4; ++i)
                    {
                        // Starts run from -5 to -2, all left of the box, so the workers test
                        // different segments with the same expected hits.
                        batch.startX[i] = -5.0f + float(w);
                        batch.startY[i] = float(i) - 1.5f;
                        batch.endX[i] = 5.0f;
                        batch.endY[i] = float(i) - 1.5f;
                    }
                    manager->TestParticleSegments(&batch, 1, colliders, 2);
                    // Rows -1.5 and 1.5 pass above and below the box; -0.5 and 0.5 cross it.
                    if (batch.hit[0] != 0 || batch.hit[1] != 1 || batch.hit[2] != 1 || batch.hit[3] != 0)
                        ++wrong;
                }
            });
    for (std::thread& t : workers)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}
