// The physics get and collision-ignore nodes on real 3D and 2D bodies: bodies and velocities (zeros
// without a live target or body, silently), a navigation hit's fields, two boxes passing through
// each other while their collision is ignored, the order in which Ignore Collision checks its
// objects, and the layer nodes' values at the engine (the 2D node's low five bits, equal layers;
// an out-of-range layer refused by either physics manager with one error).
#include "Game/VisualScripting/Nodes/PhysicsGetNodes.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Exception.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/ScopedInternalCall.h"
#include "Tests/Game/VisualScripting/NodeMetadataSupport.h"
#include "Tests/Game/VisualScripting/Nodes/NodeFailure.h"
#include "Tests/Game/VisualScripting/Nodes/NodePhysics2DScope.h"
#include "Tests/Game/VisualScripting/Nodes/NodePhysicsScope.h"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace GameTest
{
namespace
{
using TarvoEngine::GameObject;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

// Every test gets a 3D and a 2D physics scope around the game world. They sit in optionals because
// they have to start after the base SetUp and end after the base TearDown, an order that plain
// members could not give.
class PhysicsGetNodesTest : public GameFixture
{
  protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        m_Physics.emplace();
        m_Physics2D.emplace();
        // Without gravity a body keeps the velocity it was given, so the tests can compare exact
        // velocities and distances.
        TarvoEngine::Physics::set_gravity(Vector3{0, 0, 0});
    }
    void TearDown() override
    {
        // The base goes down while both physics scopes still exist; the scopes then end in the
        // reverse order of their start. Resetting them first would leave the world's bodies to be
        // torn down without their physics.
        GameFixture::TearDown();
        m_Physics2D.reset();
        m_Physics.reset();
    }
    // A destroyed object that had a body of each kind.
    qv::Ref<GameObject> Destroyed()
    {
        qv::Ref<GameObject> go = Make("Gone");
        // The body is moving when its object is destroyed, so a zero velocity read afterwards
        // cannot be a leftover of the body's own value.
        Add<TarvoEngine::Rigidbody>(go)->set_velocity(Vector3{1, 0, 0});
        TarvoEngine::Object::DestroyImmediate(go);
        // The reference stays non-null though its object is destroyed, which makes this a
        // different input from a null target.
        return go;
    }

  private:
    std::optional<NodePhysicsScope> m_Physics;
    std::optional<NodePhysics2DScope> m_Physics2D;
};

TEST_F(PhysicsGetNodesTest, VelocitiesAreTheBodysAndZeroWithoutALiveTargetOrBodySilently)
{
    qv::Ref<GameObject> ball = Make("Ball");
    qv::Ref<TarvoEngine::Rigidbody> body = Add<TarvoEngine::Rigidbody>(ball);
    // The components form 3-4-5 triangles, here and in the lines below, so the expected lengths
    // are exactly 5.
    body->set_velocity(Vector3{3, 4, 0});
    body->set_angularVelocity(Vector3{0, 3, 4});
    qv::Ref<GameObject> disc = Make("Disc");
    qv::Ref<TarvoEngine::Rigidbody2D> body2D = Add<TarvoEngine::Rigidbody2D>(disc);
    body2D->set_velocity(Vector2{-3, 4});
    body2D->set_angularVelocity(90.0f);
    qv::Ref<GameObject> plain = Make("Plain");
    qv::Ref<GameObject> gone = Destroyed();

    struct Case
    {
        const char* what;
        qv::Ref<GameObject> target;
        Vector3 velocity, angular;
        Vector2 velocity2D;
        float angular2D;
    };
    // The 3D nodes must give zeros for the object that has a 2D body and the 2D node zeros for the
    // one with a 3D body: neither kind stands in for the other.
    const Case cases[] = {
        {"3D body", ball, {3, 4, 0}, {0, 3, 4}, {0, 0}, 0},  {"2D body", disc, {0, 0, 0}, {0, 0, 0}, {-3, 4}, 90},
        {"no body", plain, {0, 0, 0}, {0, 0, 0}, {0, 0}, 0}, {"destroyed", gone, {0, 0, 0}, {0, 0, 0}, {0, 0}, 0},
        {"null", nullptr, {0, 0, 0}, {0, 0, 0}, {0, 0}, 0},
    };
    ConsoleCapture console;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The outputs start at values that no row expects, so a node that returned early without
        // writing its zeros would fail.
        Vector3 v{9, 9, 9}, w{9, 9, 9};
        Vector2 v2{9, 9};
        float speed = -1, spin = -1, angular2D = -1, speed2D = -1;
        qv::New<Game::GetRigidbodyVelocityNode>()->In(c.target, v, speed);
        qv::New<Game::GetRigidbodyAngularVelocityNode>()->In(c.target, w, spin);
        qv::New<Game::GetRigidbodyVelocity2DNode>()->In(c.target, v2, angular2D, speed2D);
        EXPECT_EQ(v, c.velocity);
        EXPECT_FLOAT_EQ(speed, c.velocity.get_magnitude());
        EXPECT_EQ(w, c.angular);
        // The expected length is worked out from the row's vector: {0, 3, 4} gives 5, and the zero
        // rows give 0.
        EXPECT_FLOAT_EQ(spin, c.angular.get_magnitude());
        EXPECT_EQ(v2, c.velocity2D);
        // The 2D spin is a signed number rather than a vector, so it is compared as it is; the
        // separate speed output is the length of the 2D velocity.
        EXPECT_FLOAT_EQ(angular2D, c.angular2D);
        EXPECT_FLOAT_EQ(speed2D, c.velocity2D.get_magnitude());
    }
    EXPECT_EQ(console.Text(), "") << "missing targets and bodies log nothing";
    float speed = -1;
    Vector3 v;
    qv::New<Game::GetRigidbodyVelocityNode>()->In(ball, v, speed);
    // Checks the speed against a literal, since the loop's expectation relies on get_magnitude
    // itself: the root of 9 + 16 is 5.
    EXPECT_FLOAT_EQ(speed, 5.0f);
}

TEST_F(PhysicsGetNodesTest, GetRigidbodyGivesTheBodyOrNullAndFailsWithoutATarget)
{
    qv::Ref<GameObject> ball = Make("Ball");
    qv::Ref<TarvoEngine::Rigidbody> body = Add<TarvoEngine::Rigidbody>(ball);
    qv::Ref<GameObject> disc = Make("Disc");
    qv::Ref<TarvoEngine::Rigidbody2D> body2D = Add<TarvoEngine::Rigidbody2D>(disc);
    qv::Ref<TarvoEngine::Rigidbody> found;
    qv::Ref<TarvoEngine::Rigidbody2D> found2D;
    qv::New<Game::GetRigidbodyNode>()->In(ball, found);
    qv::New<Game::GetRigidbody2DNode>()->In(disc, found2D);
    EXPECT_EQ(found.get(), body.get());
    EXPECT_EQ(found2D.get(), body2D.get());
    // Both variables still hold the bodies found above, so null afterwards shows that the node
    // wrote its result and didn't just leave the old one.
    qv::New<Game::GetRigidbodyNode>()->In(disc, found);
    qv::New<Game::GetRigidbody2DNode>()->In(ball, found2D);
    EXPECT_TRUE(found.IsNull());
    EXPECT_TRUE(found2D.IsNull());
    // A live target without the body gives null, but a null or destroyed target throws. That
    // differs from the velocity nodes, which turn the same targets into zeros.
    for (qv::Ref<GameObject> target : {qv::Ref<GameObject>(), Destroyed()})
    {
        EXPECT_EQ(FailureOf([&] { qv::New<Game::GetRigidbodyNode>()->In(target, found); }), "NullReferenceException");
        EXPECT_EQ(FailureOf([&] { qv::New<Game::GetRigidbody2DNode>()->In(target, found2D); }),
                  "NullReferenceException");
    }
}

TEST_F(PhysicsGetNodesTest, NavMeshHitPropertiesCopyTheRecordAndHitIsTheFlag)
{
    // Running both flag values shows that the other fields are copied even when the record says
    // there was no hit.
    for (bool flag : {false, true})
    {
        TarvoEngine::NavMeshHit record{};
        record.m_Position = Vector3{1, 2, 3};
        record.m_Normal = Vector3{0, 1, 0};
        record.m_Distance = 4.5f;
        record.m_Mask = 0x21;
        record.m_Hit = flag;
        float distance = -1;
        // Starts as the opposite of the expected value, so an unwritten output fails for either
        // flag.
        bool hit = !flag;
        int32_t mask = -1;
        Vector3 normal, position;
        qv::New<Game::GetNavMeshHitPropertiesNode>()->In(record, distance, hit, mask, normal, position);
        EXPECT_EQ(hit, flag);
        EXPECT_FLOAT_EQ(distance, 4.5f);
        EXPECT_EQ(mask, 0x21);
        EXPECT_EQ(normal, (Vector3{0, 1, 0}));
        EXPECT_EQ(position, (Vector3{1, 2, 3}));
    }
}

TEST_F(PhysicsGetNodesTest, IgnoredBoxesPassThroughEachOtherAndCollideAgainOnceRestored)
{
    qv::Ref<GameObject> falling = Make("Falling");
    Add<TarvoEngine::BoxCollider>(falling);
    qv::Ref<TarvoEngine::Rigidbody> body = Add<TarvoEngine::Rigidbody>(falling);
    qv::Ref<GameObject> floor = Make("Floor");
    // The centres are 1.05 apart, so boxes one unit high leave a gap of 0.05 between them. A box
    // that is held can sink by about that much, which the -0.2 bound allows for.
    floor->get_transform()->set_position(Vector3{0, -1.05f, 0});
    Add<TarvoEngine::BoxCollider>(floor);
    // The falling box starts just above the floor at 5 m/s down: 1 m in ten steps of 0.02 s.
    auto heightAfterSteps = [&]
    {
        // Position and velocity are both set again on each run, because the run before has moved
        // the box and may have stopped it. The three heights are then comparable.
        falling->get_transform()->set_position(Vector3{0, 0, 0});
        body->set_velocity(Vector3{0, -5, 0});
        // Each step moves a free box 5 * 0.02 = 0.1 down, so ten steps end at -1.0 when nothing is
        // in the way.
        for (int i = 0; i < 10; ++i)
            GetPhysicsManager().Simulate(0.02f);
        return falling->get_transform()->get_position().y;
    };
    auto node = qv::New<Game::IgnoreCollisionNode>();
    // This first run shows that the boxes do collide by default; without it the fall through the
    // floor could have another cause.
    EXPECT_GT(heightAfterSteps(), -0.2f) << "the floor holds the box";
    node->In(falling, floor, true);
    // The tight tolerance asks for an undisturbed fall, not merely one that gets past the floor.
    EXPECT_NEAR(heightAfterSteps(), -1.0f, 1e-3f) << "ignored: the box falls through the floor";
    // The two objects are swapped compared with the call that ignored them, so this also shows
    // that the pair has no order.
    node->In(floor, falling, false);
    EXPECT_GT(heightAfterSteps(), -0.2f) << "restored: the floor holds the box again";
}

std::vector<std::tuple<int32_t, int32_t, bool>> s_LayerCalls;
int s_ObjectCalls;
// Serves the 3D and the 2D layer call alike, as both take two ints and a flag. It doesn't pass the
// call on, so out-of-range values can be recorded without the engine refusing them.
void RecordLayers(int32_t a, int32_t b, bool ignore)
{
    s_LayerCalls.emplace_back(a, b, ignore);
}
void RecordColliders(qv::Ref<TarvoEngine::Collider>, qv::Ref<TarvoEngine::Collider>, bool)
{
    ++s_ObjectCalls;
}

TEST_F(PhysicsGetNodesTest, IgnoreCollisionChecksAThenBAndDoesNothingWithoutColliders)
{
    // Puts the counting function in place of the engine call until the end of the test.
    ScopedInternalCall<decltype(TarvoEngine::icall::Physics_IgnoreCollision)> calls(
        TarvoEngine::icall::Physics_IgnoreCollision, &RecordColliders);
    qv::Ref<GameObject> box = Make("Box");
    Add<TarvoEngine::BoxCollider>(box);
    qv::Ref<GameObject> other = Make("Other");
    Add<TarvoEngine::BoxCollider>(other);
    qv::Ref<GameObject> plain = Make("Plain");
    qv::Ref<GameObject> gone = Make("Gone");
    // The object had a collider before it was destroyed, so its failure comes from the dead target
    // and not from a missing collider.
    Add<TarvoEngine::BoxCollider>(gone);
    TarvoEngine::Object::DestroyImmediate(gone);
    struct Case
    {
        const char* what;
        qv::Ref<GameObject> a, b;
        const char* failure;
        int calls;
    };
    // The third row fixes the order: A has no collider, so the node finishes before it touches the
    // null B. With a collider on A, the same null B throws. A missing collider on either side is
    // silent.
    const Case cases[] = {
        {"two boxes", box, other, "", 1},
        {"B without a collider", box, plain, "", 0},
        {"A without a collider, B null", plain, nullptr, "", 0},
        {"A null", nullptr, box, "NullReferenceException", 0},
        {"B null", box, nullptr, "NullReferenceException", 0},
        {"A destroyed", gone, box, "NullReferenceException", 0},
        {"B destroyed", box, gone, "NullReferenceException", 0},
    };
    auto node = qv::New<Game::IgnoreCollisionNode>();
    for (const Case& c : cases)
    {
        // Reset for each case, so the rows that throw also prove that the engine call was not
        // reached.
        s_ObjectCalls = 0;
        EXPECT_EQ(FailureOf([&] { node->In(c.a, c.b, true); }), c.failure) << c.what;
        EXPECT_EQ(s_ObjectCalls, c.calls) << c.what;
    }
}

TEST_F(PhysicsGetNodesTest, TheLayerNodesPassTheirValuesAsEachRuleSays)
{
    using Call = std::tuple<int32_t, int32_t, bool>;
    using namespace TarvoEngine::icall;
    ScopedInternalCall<decltype(Physics_IgnoreLayerCollision)> calls3D(Physics_IgnoreLayerCollision, &RecordLayers);
    ScopedInternalCall<decltype(Physics2D_IgnoreLayerCollision)> calls2D(Physics2D_IgnoreLayerCollision, &RecordLayers);
    struct Case
    {
        int32_t a, b;
        bool ignore;
        std::vector<Call> at3D, at2D;
    };
    // In 3D the values arrive unchanged. In 2D each becomes 1 << (value & 31): 36 keeps 4 and
    // gives 16, 3 gives 8, 32 gives 1, and -1 keeps 31, which is the sign bit. Equal layers make
    // no 2D call, but they are compared before the masking: 36 and 4 differ, so the call is made
    // with 16 and 16.
    const Case cases[] = {
        {3, 36, true, {{3, 36, true}}, {{8, 16, true}}},
        {3, 3, true, {{3, 3, true}}, {}},
        {0, 31, false, {{0, 31, false}}, {{1, INT32_MIN, false}}},
        {-1, 32, true, {{-1, 32, true}}, {{INT32_MIN, 1, true}}},
        {36, 4, true, {{36, 4, true}}, {{16, 16, true}}},
    };
    for (const Case& c : cases)
    {
        s_LayerCalls.clear();
        qv::New<Game::IgnoreLayerCollisionNode>()->In(TarvoEngine::LayerMask{c.a}, TarvoEngine::LayerMask{c.b},
                                                      c.ignore);
        EXPECT_EQ(s_LayerCalls, c.at3D) << c.a << ", " << c.b;
        // Both nodes record into the same list, so the 3D call has to go before the 2D node runs.
        s_LayerCalls.clear();
        qv::New<Game::IgnoreLayerCollision2DNode>()->In(TarvoEngine::LayerMask{c.a}, TarvoEngine::LayerMask{c.b},
                                                        c.ignore);
        EXPECT_EQ(s_LayerCalls, c.at2D) << c.a << ", " << c.b << " in 2D";
    }
}

TEST_F(PhysicsGetNodesTest, TheEnginesLayerMatricesTakeTheNodesLayersAndRefuseOnesOutOfRange)
{
    using TarvoEngine::LayerMask;
    auto node = qv::New<Game::IgnoreLayerCollisionNode>();
    node->In(LayerMask{3}, LayerMask{4}, true);
    // Read with the layers swapped: setting 3 and 4 also sets 4 and 3.
    EXPECT_TRUE(TarvoEngine::Physics::GetIgnoreLayerCollision(4, 3));
    node->In(LayerMask{3}, LayerMask{4}, false);
    EXPECT_FALSE(TarvoEngine::Physics::GetIgnoreLayerCollision(3, 4));
    // Covers too large, negative, and both out of range; the last pair must still give one error,
    // not one for each layer.
    for (const auto& [a, b] : {std::pair{36, 1}, std::pair{1, -1}, std::pair{32, 32}})
    {
        // A new capture for each pair keeps the errors of the earlier pairs out of the count.
        ConsoleCapture console;
        node->In(LayerMask{a}, LayerMask{b}, true);
        const std::string text = console.Text();
        const size_t first = text.find("layer numbers must be between 0 and 31");
        EXPECT_NE(first, std::string::npos) << a << ", " << b << ": " << text;
        // The second search starts just past the first match and looks for the shorter phrase, so
        // a repeated message would be found even if its ending differed.
        EXPECT_EQ(text.find("layer numbers", first + 1), std::string::npos) << "one error: " << text;
    }
    // Layer 1 was the valid half of two refused pairs. Going through its whole row shows that the
    // bad partner wasn't wrapped into range, as 36 would have been to 4.
    for (int32_t layer = 0; layer < 32; ++layer)
        EXPECT_FALSE(TarvoEngine::Physics::GetIgnoreLayerCollision(1, layer)) << layer;

    qv::New<Game::IgnoreLayerCollision2DNode>()->In(LayerMask{3}, LayerMask{36}, true);
    // 3 becomes 1 << 3 = 8, and 36 becomes 1 << 4 = 16, so the pair that is set in the 2D matrix
    // is 8 and 16, while 3 and 4 stay untouched.
    EXPECT_TRUE(TarvoEngine::Physics2D::GetIgnoreLayerCollision(16, 8));
    EXPECT_FALSE(TarvoEngine::Physics2D::GetIgnoreLayerCollision(3, 4));
    // Layer 31 shifts to the sign bit, which the 2D engine refuses as a layer with one error.
    ConsoleCapture console;
    qv::New<Game::IgnoreLayerCollision2DNode>()->In(LayerMask{0}, LayerMask{31}, true);
    const std::string text = console.Text();
    const size_t first = text.find("layer numbers must be between 0 and 31");
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find("layer numbers", first + 1), std::string::npos) << "one error: " << text;
    // Layer 0 was shifted to 1 before the refusal, so the row to look at is 1, not 0.
    EXPECT_FALSE(TarvoEngine::Physics2D::GetIgnoreLayerCollision(1, 0));
}

TEST_F(PhysicsGetNodesTest, TheNodesCarryTheirNamesAndPaths)
{
    struct Case
    {
        const qv::TypeInfo& type;
        const char* name;
        const char* path;
    };
    const Case cases[] = {
        {Game::GetRigidbodyNode::s_Type, "Get Rigidbody", "Actions/Physics"},
        {Game::GetRigidbody2DNode::s_Type, "Get Rigidbody (2D)", "Actions/Physics (2D)"},
        {Game::GetRigidbodyAngularVelocityNode::s_Type, "Get Rigidbody Angular Velocity", "Actions/Physics"},
        {Game::GetRigidbodyVelocityNode::s_Type, "Get Rigidbody Velocity", "Actions/Physics"},
        {Game::GetRigidbodyVelocity2DNode::s_Type, "Get Rigidbody Velocity (2D)", "Actions/Physics (2D)"},
        {Game::GetNavMeshHitPropertiesNode::s_Type, "Get NavMeshHit Properties", "Actions/Physics"},
        {Game::IgnoreCollisionNode::s_Type, "Ignore Collision", "Actions/Physics"},
        {Game::IgnoreLayerCollisionNode::s_Type, "Ignore Layer Collision", "Actions/Physics"},
        {Game::IgnoreLayerCollision2DNode::s_Type, "Ignore Layer Collision (2D)", "Actions/Physics (2D)"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(DescribedClassAttribute(c.type, Game::MetaFriendlyName::s_Type), c.name);
        EXPECT_EQ(DescribedClassAttribute(c.type, Game::MetaNodePath::s_Type), c.path);
    }
    // The output reads true on a new node, before its In has run.
    EXPECT_TRUE(qv::New<Game::IgnoreLayerCollision2DNode>()->get_Out());
}
} // namespace
} // namespace GameTest
