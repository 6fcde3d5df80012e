// The force nodes on a real rigid body stepped by the physics manager (no gravity): the Scale
// rule, the force mode only with Use ForceMode, the warnings without a body and for values that
// are not finite (nothing reaches the body), null targets, and the layer-collision checks.
#include "Game/VisualScripting/Nodes/ForceNodes.h"
#include "Platform/Qorvex/Exception.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsSDK.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/VisualScripting/Nodes/NodeFailure.h"

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>

namespace GameTest
{
namespace
{
using TarvoEngine::ForceMode;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

// Each test starts from the same scene: "Ball" has a rigid body, "Plain" has none, and gravity is
// zero, so any velocity the ball shows after a step came from a node.
class ForceNodesTest : public GameFixture
{
  protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        {
            // The capture lives only for this block, so it covers the start of the physics SDK and
            // has ended before a test looks at its own log lines.
            ConsoleCapture quiet;
            InitializePhysics();
        }
        // The manager is made by hand here, so TearDown has to destroy it by hand as well.
        m_Physics = static_cast<PhysicsManager*>(
            Object::Produce(::TypeOf<PhysicsManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Physics->ResetDefaults();
        m_Slot.emplace(kPhysicsManager, m_Physics);
        // Any gravity would spoil the expected numbers: 10 units downward would already add 0.2 to
        // the y velocity in one step of 0.02 s.
        TarvoEngine::Physics::set_gravity(Vector3{0, 0, 0});
        ball = Make("Ball");
        body = Add<TarvoEngine::Rigidbody>(ball);
        plain = Make("Plain");
    }
    void TearDown() override
    {
        // The order is the reverse of SetUp. The base fixture finishes while the manager is still
        // registered, then the slot lets go of the manager, then the manager is destroyed, and the
        // SDK goes last because the manager depends on it.
        GameFixture::TearDown();
        m_Slot.reset();
        DestroySingleObject(m_Physics);
        CleanupPhysics();
    }
    // The body's velocity after one fixed step of 0.02 s from rest.
    Vector3 VelocityAfterStep()
    {
        m_Physics->Simulate(0.02f);
        const Vector3 v = body->get_velocity();
        // The reset lets the next call start from rest again. Only the linear velocity is cleared;
        // the ball keeps its position and any spin.
        body->set_velocity(Vector3{0, 0, 0});
        return v;
    }
    static size_t Warnings(const std::string& text)
    {
        size_t n = 0;
        // The comparison adds 0 or 1, so a line that holds the text twice still counts once.
        for (const std::string& line : WarningLines())
            n += line.find(text) != std::string::npos;
        return n;
    }
    qv::Ref<TarvoEngine::GameObject> ball, plain;
    qv::Ref<TarvoEngine::Rigidbody> body;

  private:
    PhysicsManager* m_Physics = nullptr;
    // An optional, so that TearDown can end the registration before the manager is destroyed
    // instead of waiting for the fixture's destructor.
    std::optional<ScopedManager> m_Slot;
};

TEST_F(ForceNodesTest, TheScaleAndTheForceModeReachTheBodyAsTheTableSays)
{
    const struct
    {
        const char* name;
        float scale;
        bool useMode;
        ForceMode mode;
        // A plain force gives F / mass * dt: 1 * 0.02 = 0.02, and 2 * 0.02 = 0.04 with Scale 2. An
        // impulse skips dt and gives 1 / 1 = 1. Had the second row honoured its Impulse, it would
        // show 2 and not 0.04.
        float velocityX; // after one step of 0.02 s, mass 1
    } cases[] = {
        {"Scale 0 leaves the force unscaled", 0.0f, false, ForceMode::Force, 0.02f},
        {"Scale 2 doubles it in the default mode; the mode is ignored", 2.0f, false, ForceMode::Impulse, 0.04f},
        {"Use ForceMode with Impulse: F / mass at once", 0.0f, true, ForceMode::Impulse, 1.0f},
    };
    for (const auto& c : cases)
    {
        qv::New<Game::AddForceNode>()->In(ball, Vector3{1, 0, 0}, c.scale, c.useMode, c.mode);
        EXPECT_NEAR(VelocityAfterStep().x, c.velocityX, 1e-5f) << c.name;
    }
    // The force acts at the ball's own position, so it pushes without turning. VelocityChange
    // ignores both mass and step length, so the force of 2 is read back as a velocity of 2.
    qv::New<Game::AddForceAtPositionNode>()->In(ball, Vector3{0, 2, 0}, ball->get_transform()->get_position(), 0.0f,
                                                true, ForceMode::VelocityChange);
    EXPECT_NEAR(VelocityAfterStep().y, 2.0f, 1e-5f);
    // The force is given in the ball's own axes. The ball has not been turned, so its local z is
    // still the world's z.
    qv::New<Game::AddRelativeForceNode>()->In(ball, Vector3{0, 0, 3}, 0.0f, true, ForceMode::VelocityChange);
    EXPECT_NEAR(VelocityAfterStep().z, 3.0f, 1e-5f);
}

TEST_F(ForceNodesTest, MissingBodiesNullTargetsAndValuesThatAreNotFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* name;
        std::function<void(qv::Ref<TarvoEngine::GameObject>)> push;
        // The two flags are separate expectations: a warning for a live object without a body, and
        // an exception for a null target. Add Force (2D) is the one row that does neither.
        bool warnsWithoutBody, raisesOnNull;
    } nodes[] = {
        {"Add Force",
         [](auto t) {
             qv::New<Game::AddForceNode>()->In(t, {1, 0, 0}, 0, false, {});
         },
         true, true},
        {"Add Force At Position",
         [](auto t) {
             qv::New<Game::AddForceAtPositionNode>()->In(t, {1, 0, 0}, {}, 0, false, {});
         },
         true, true},
        {"Add Relative Force",
         [](auto t) {
             qv::New<Game::AddRelativeForceNode>()->In(t, {1, 0, 0}, 0, false, {});
         },
         true, true},
        {"Add Torque",
         [](auto t) {
             qv::New<Game::AddTorqueNode>()->In(t, {1, 0, 0}, 0, false, {});
         },
         true, true},
        {"Add Relative Torque",
         [](auto t) {
             qv::New<Game::AddRelativeTorqueNode>()->In(t, {1, 0, 0}, 0, false, {});
         },
         true, true},
        {"Add Force (2D)",
         [](auto t) {
             qv::New<Game::AddForce2DNode>()->In(t, {1, 0}, 0);
         },
         false, false},
        {"Add Force At Position (2D)",
         [](auto t) {
             qv::New<Game::AddForceAtPosition2DNode>()->In(t, {1, 0}, {0, 0}, 0);
         },
         true, true},
        {"Add Torque (2D)", [](auto t) { qv::New<Game::AddTorque2DNode>()->In(t, 1, 0, true, {}); }, true, true},
    };
    for (const auto& n : nodes)
    {
        // The log is emptied for each row, so the count below belongs to this node alone.
        LogLines().clear();
        n.push(plain);
        // The second identical call shows that the warning is repeated each time and not given
        // just once per node type or object.
        n.push(plain);
        EXPECT_EQ(Warnings(std::string(n.name) + Game::kForceNoBodyWarning + "Plain"), n.warnsWithoutBody ? 2u : 0u)
            << n.name << ": one warning a call";
        // FailureOf gives the exception's type name, or an empty string when nothing was raised.
        EXPECT_EQ(FailureOf([&] { n.push(nullptr); }), n.raisesOnNull ? "NullReferenceException" : "") << n.name;
    }

    // A destroyed target counts as null.
    qv::Ref<TarvoEngine::GameObject> gone = Make("Gone");
    Add<TarvoEngine::Rigidbody>(gone);
    // The handle itself still refers to an object after this, so a plain pointer test would not
    // notice that the target is gone.
    TarvoEngine::Object::DestroyImmediate(gone);
    EXPECT_EQ(FailureOf(
                  [&] {
                      qv::New<Game::AddForceNode>()->In(gone, {1, 0, 0}, 0, false, {});
                  }),
              "NullReferenceException");
    EXPECT_EQ(FailureOf([&] { qv::New<Game::AddForce2DNode>()->In(gone, {1, 0}, 0); }), "");

    LogLines().clear();
    // The four calls put the bad value in a different place each time: force, scale, position,
    // torque. The other arguments stay finite, so each check has to work by itself.
    qv::New<Game::AddForceNode>()->In(ball, Vector3{nan, 0, 0}, 0, false, {});
    qv::New<Game::AddForceNode>()->In(ball, Vector3{1, 0, 0}, std::numeric_limits<float>::infinity(), true,
                                      ForceMode::Impulse);
    qv::New<Game::AddForceAtPositionNode>()->In(ball, Vector3{1, 0, 0}, Vector3{0, nan, 0}, 0, true,
                                                ForceMode::Impulse);
    qv::New<Game::AddTorqueNode>()->In(ball, Vector3{0, 0, nan}, 1, false, {});
    EXPECT_EQ(Warnings(Game::kForceNotFiniteWarning), 4u);
    EXPECT_EQ(Warnings("Ball"), 4u) << "each names the target";
    const Vector3 v = VelocityAfterStep();
    // A NaN velocity would fail the comparisons with zero, so they also catch a NaN that slipped
    // through. The spin is only checked for being finite.
    EXPECT_TRUE(v.x == 0 && v.y == 0 && v.z == 0 && TarvoEngine::IsFinite(body->get_angularVelocity()))
        << "nothing reached the body";
}

TEST_F(ForceNodesTest, LayerCollisionChecksAskTheEngineForDifferentLayersOnly)
{
    auto check = [](int32_t a, int32_t b)
    {
        // Starts as true, so a false answer must have been written by the node.
        bool result = true;
        qv::New<Game::CheckLayerCollisionNode>()->In({a}, {b}, result);
        return result;
    };
    TarvoEngine::Physics::IgnoreLayerCollision(8, 8, true);
    EXPECT_FALSE(check(1 << 8, 1 << 8)) << "equal masks, even when the layer ignores itself";
    // Undone at once so that layer 8 is back to normal for the checks that follow.
    TarvoEngine::Physics::IgnoreLayerCollision(8, 8, false);
    EXPECT_FALSE(check(1 << 8, 1 << 9));
    TarvoEngine::Physics::IgnoreLayerCollision(8, 9, true);
    EXPECT_TRUE(check(1 << 8, 1 << 9));
    // Bits 8 and 20 are set; the lowest is 8, so the question is again about layers 8 and 9, which
    // ignore each other at this point.
    EXPECT_TRUE(check(1 << 8 | 1 << 20, 1 << 9)) << "a mask names its lowest layer";
    EXPECT_FALSE(check(0, 1 << 9)) << "an empty mask names no layer";
    // With the pair restored the same masks give false again, so the answer follows the engine's
    // current setting and is not remembered.
    TarvoEngine::Physics::IgnoreLayerCollision(8, 9, false);
    EXPECT_FALSE(check(1 << 8, 1 << 9));
    bool result = true;
    qv::New<Game::CheckLayerCollision2DNode>()->In({4}, {4}, result);
    EXPECT_FALSE(result);
}
} // namespace
} // namespace GameTest
