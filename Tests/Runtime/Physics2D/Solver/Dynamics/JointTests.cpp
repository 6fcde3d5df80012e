/*
 * Tests how the joint solvers behave in small scenes, one or two per joint kind. A rig supplies a
 * world with a static body 20 below the origin and a ball, and a helper starts a definition
 * between two bodies. A test then adds its joint, steps the world at 60 Hz and reads the resulting
 * motion, or the impulses and states the joint keeps. Many cases sit on either side of a
 * threshold, such as an angle range or a rope's slack, so the numbers in them are tied to the
 * solver's tolerances.
 */
#include "Runtime/Physics2D/Solver/Dynamics/Joints/JointTypes.h"
#include "Tests/Runtime/Physics2D/Solver/Dynamics/WorldTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace solvertest;

namespace
{
// Its inverse, 60, is what the tests pass where a reaction or motor torque is worked out from an
// impulse.
constexpr float kJointDt = 1.0f / 60.0f;

// A static anchor body and a free ball, in zero gravity unless asked.
struct JointRig
{
    // With the ground at (0, -20), a local anchor of (0, 20) on it is the world origin, and most
    // tests use that as the joint's fixed point. The shapes have member initialisers, so they are
    // ready before this body hands them to AddBody. The ground's top is at -19, far from a ball
    // near the origin.
    explicit JointRig(b2Vec2 ballAt, b2Vec2 gravity = b2Vec2(0, 0)) : world(gravity)
    {
        ground = AddBody(world, box, At(0, -20, b2_staticBody));
        ball = AddBody(world, circle, At(ballAt.x, ballAt.y));
    }
    // Uses 8 velocity and 3 position iterations per step.
    void Step(int steps = 1)
    {
        for (int i = 0; i < steps; ++i)
            world.Step(kJointDt, 8, 3);
    }

    b2World world;
    const b2PolygonShape box = MakeBox(1.0f, 1.0f);
    const b2CircleShape circle = MakeCircle(0.5f);
    b2Body* ground;
    b2Body* ball;
};

// Only the bodies are filled in; anchors, limits and motors keep the defaults of Def's constructor
// until the test changes them.
template <typename Def> Def Between(b2Body* a, b2Body* b)
{
    Def def;
    def.bodyA = a;
    def.bodyB = b;
    return def;
}
} // namespace

TEST(RevoluteJoint, LimitsBelowFourDegreesAreOneAngle)
{
    const struct
    {
        float upper;
        b2LimitState state;
    } cases[] = {{0.06f, e_equalLimits}, {0.0f, e_equalLimits}, {0.08f, e_atLowerLimit}};
    for (const auto& c : cases)
    {
        JointRig rig(b2Vec2(0, 0));
        auto def = Between<b2RevoluteJointDef>(rig.ground, rig.ball);
        def.localAnchorA = b2Vec2(0, 20);
        def.enableLimit = true;
        def.upperAngle = c.upper;
        auto* joint = static_cast<b2RevoluteJoint*>(rig.world.CreateJoint(&def));
        rig.Step();
        EXPECT_EQ(joint->GetLimitState(), c.state) << c.upper;
    }
}

// The joint is pinned at the ball's centre without gravity, so the motor is the only thing that
// can turn the ball. Its impulse per step is capped at torque times dt: 0 for the first case, 100
// / 60 or about 1.67 for the second.
TEST(RevoluteJoint, TheMotorActsWithinItsTorqueAndIsNoReaction)
{
    const struct
    {
        float maxTorque;
        bool spins;
    } cases[] = {{0.0f, false}, {100.0f, true}};
    for (const auto& c : cases)
    {
        JointRig rig(b2Vec2(0, 0));
        auto def = Between<b2RevoluteJointDef>(rig.ground, rig.ball);
        def.localAnchorA = b2Vec2(0, 20);
        def.enableMotor = true;
        def.motorSpeed = 10.0f;
        def.maxMotorTorque = c.maxTorque;
        auto* joint = static_cast<b2RevoluteJoint*>(rig.world.CreateJoint(&def));
        rig.Step();
        EXPECT_EQ(rig.ball->GetAngularVelocity() != 0.0f, c.spins) << c.maxTorque;
        // The reaction torque stays 0 even while the motor drives the ball, because motor torque
        // is reported by its own getter.
        EXPECT_EQ(joint->GetReactionTorque(60.0f), 0.0f);
        EXPECT_EQ(joint->GetMotorTorque(60.0f) != 0.0f, c.spins);
    }
}

TEST(RevoluteJoint, TheFirstStepWarmStartsFromZero)
{
    // A stale impulse must be scaled away by the first step's dt ratio of 0.
    auto simulate = [](bool stale)
    {
        // The ball starts one unit from its pin and under gravity, so the joint has real work to
        // do and both runs produce motion to compare.
        JointRig rig(b2Vec2(1, 0), b2Vec2(0, -10));
        auto def = Between<b2RevoluteJointDef>(rig.ground, rig.ball);
        def.localAnchorA = b2Vec2(0, 20);
        auto* joint = static_cast<b2RevoluteJoint*>(rig.world.CreateJoint(&def));
        if (stale)
            joint->m_impulse = b2Vec3(5.0f, -3.0f, 0.0f);
        rig.Step();
        return rig.ball->GetPosition();
    };
    const b2Vec2 clean = simulate(false);
    const b2Vec2 stale = simulate(true);
    // Exact equality is intended: a stale impulse multiplied by 0 leaves nothing behind, not even
    // a rounding difference.
    EXPECT_EQ(clean.x, stale.x);
    EXPECT_EQ(clean.y, stale.y);
}

// The ball is 0.001 from the anchor, below the linear slop of 0.005, so the direction between the
// anchors is taken as zero. The spring wants a length of 1, but an impulse along a zero direction
// moves nothing, and the velocity stays exactly 0.
TEST(DistanceJoint, AnchorsCloserThanTheSlopHaveNoDirection)
{
    JointRig rig(b2Vec2(0.001f, 0));
    auto def = Between<b2DistanceJointDef>(rig.ground, rig.ball);
    def.localAnchorA = b2Vec2(0, 20);
    def.length = 1.0f;
    def.frequencyHz = 5.0f;
    def.dampingRatio = 0.5f;
    rig.world.CreateJoint(&def);
    rig.Step(3);
    EXPECT_EQ(rig.ball->GetLinearVelocity().x, 0.0f);
    EXPECT_EQ(rig.ball->GetLinearVelocity().y, 0.0f);
}

// The gap is 0.1. At speed 3 the ball covers 0.05 in a step and stays slack; at 30 it would cover
// 0.5 and end at 2.4, so the rope must pull within that same step to keep it at 2.
TEST(RopeJoint, SlackGivesNoImpulseUntilTautWithinTheStep)
{
    // The ball starts 1.9 from the anchor on a rope of 2, moving outwards.
    const struct
    {
        float speed;
        bool pulls;
    } cases[] = {{0.0f, false}, {3.0f, false}, {30.0f, true}};
    for (const auto& c : cases)
    {
        JointRig rig(b2Vec2(1.9f, 0));
        rig.ball->SetLinearVelocity(b2Vec2(c.speed, 0));
        auto def = Between<b2RopeJointDef>(rig.ground, rig.ball);
        def.localAnchorA = b2Vec2(0, 20);
        def.maxLength = 2.0f;
        auto* joint = static_cast<b2RopeJoint*>(rig.world.CreateJoint(&def));
        rig.Step();
        EXPECT_EQ(joint->m_impulse != 0.0f, c.pulls) << c.speed;
        EXPECT_LE(rig.ball->GetPosition().x, 2.0f + b2_linearSlop) << c.speed;
    }
}

TEST(MouseJoint, ZeroFrequencyActsAsTheSmallestAndSpinDecays)
{
    auto simulate = [](float frequency, int steps, float* spin)
    {
        JointRig rig(b2Vec2(0, 0));
        rig.ball->SetAngularVelocity(1.0f);
        auto def = Between<b2MouseJointDef>(rig.ground, rig.ball);
        def.target = b2Vec2(3, 1);
        def.maxForce = 1000.0f;
        def.frequencyHz = frequency;
        rig.world.CreateJoint(&def);
        rig.Step(steps);
        *spin = rig.ball->GetAngularVelocity();
        return rig.ball->GetPosition();
    };
    float spinZero = 0.0f, spinSmall = 0.0f;
    const b2Vec2 zero = simulate(0.0f, 30, &spinZero);
    const b2Vec2 small = simulate(0.0001f, 30, &spinSmall);
    EXPECT_EQ(zero.x, small.x);
    EXPECT_EQ(zero.y, small.y);
    // The anchor is the centre, so only the decay touches the spin.
    EXPECT_NEAR(spinZero, std::pow(0.98f, 30.0f), 1e-4f);
}

// The friction impulse is limited to maxForce times dt, so a limit of 0 leaves the speed at
// exactly 3. The torque limit is nonzero in both cases, which shows that it does not slow the
// ball's linear motion.
TEST(FrictionJoint, ZeroMaxForceAddsNoLinearResistance)
{
    const struct
    {
        float maxForce;
        bool slows;
    } cases[] = {{0.0f, false}, {100.0f, true}};
    for (const auto& c : cases)
    {
        JointRig rig(b2Vec2(0, 0));
        rig.ball->SetLinearVelocity(b2Vec2(3, 0));
        auto def = Between<b2FrictionJointDef>(rig.ground, rig.ball);
        def.localAnchorA = b2Vec2(0, 20);
        def.maxForce = c.maxForce;
        def.maxTorque = 10.0f;
        rig.world.CreateJoint(&def);
        rig.Step();
        EXPECT_EQ(rig.ball->GetLinearVelocity().x < 3.0f, c.slows) << c.maxForce;
    }
}

TEST(MotorJoint, DrivesBodyBToTheOffset)
{
    JointRig rig(b2Vec2(0, 0));
    auto def = Between<b2MotorJointDef>(rig.ground, rig.ball);
    // The offset is measured in the ground's frame: (0, -20) plus (2, 21) is the (2, 1) expected
    // below.
    def.linearOffset = b2Vec2(2, 21);
    def.maxForce = 1000.0f;
    def.maxTorque = 1000.0f;
    rig.world.CreateJoint(&def);
    // The joint corrects only part of the remaining error in a step, so it gets five seconds to
    // settle.
    rig.Step(300);
    EXPECT_NEAR(rig.ball->GetPosition().x, 2.0f, 0.01f);
    EXPECT_NEAR(rig.ball->GetPosition().y, 1.0f, 0.01f);
}

// The limits differ by 0.005, less than twice the linear slop (0.01), so they are treated as one
// translation, the lower one.
TEST(PrismaticJoint, EqualLimitsHoldOneTranslation)
{
    // The ball is pushed along the axis; equal limits at 1 keep it there.
    JointRig rig(b2Vec2(1, 0));
    rig.ball->SetLinearVelocity(b2Vec2(5, 0));
    auto def = Between<b2PrismaticJointDef>(rig.ground, rig.ball);
    def.localAnchorA = b2Vec2(0, 20);
    def.enableLimit = true;
    def.lowerTranslation = 1.0f;
    def.upperTranslation = 1.005f;
    auto* joint = static_cast<b2PrismaticJoint*>(rig.world.CreateJoint(&def));
    // In this second a free ball would move 5 units along the axis.
    rig.Step(60);
    EXPECT_EQ(joint->GetLimitState(), e_equalLimits);
    EXPECT_NEAR(rig.ball->GetPosition().x, 1.0f, b2_linearSlop);
    EXPECT_NEAR(rig.ball->GetPosition().y, 0.0f, b2_linearSlop);

    // A zero axis cannot be normalised and must come out as zero, not as NaN. The world is not
    // stepped with this joint.
    auto zeroAxis = Between<b2PrismaticJointDef>(rig.ground, rig.ball);
    zeroAxis.localAxisA = b2Vec2(0, 0);
    auto* zero = static_cast<b2PrismaticJoint*>(rig.world.CreateJoint(&zeroAxis));
    EXPECT_EQ(zero->m_localXAxisA.x, 0.0f);
    EXPECT_EQ(zero->m_localXAxisA.y, 0.0f);
}

// The axis is horizontal, so m_impulse, which acts across it, is what carries the ball's weight.
// After ten ordinary steps the joint's preparation is called directly, so that the impulse can be
// read before the velocity iterations change it.
TEST(WheelJoint, APlainWheelNeverWarmStarts)
{
    const struct
    {
        bool spring;
        bool warm;
    } cases[] = {{false, false}, {true, true}};
    for (const auto& c : cases)
    {
        JointRig rig(b2Vec2(0, 0), b2Vec2(0, -10));
        b2WheelJointDef def;
        def.Initialize(rig.ground, rig.ball, b2Vec2(0, 0), b2Vec2(1, 0));
        def.frequencyHz = c.spring ? 4.0f : 0.0f;
        auto* joint = static_cast<b2WheelJoint*>(rig.world.CreateJoint(&def));
        rig.Step(10);
        // The previous step's impulse holds the ball against gravity; warm starting keeps it.
        const float held = joint->m_impulse;
        // A zero here would make the plain case below pass without showing anything.
        ASSERT_NE(held, 0.0f);
        b2SolverData data;
        b2Position position[2] = {{rig.ground->GetWorldCenter(), 0.0f}, {rig.ball->GetWorldCenter(), 0.0f}};
        b2Velocity velocity[2] = {{b2Vec2(0, 0), 0.0f}, {b2Vec2(0, 0), 0.0f}};
        // The joint uses the island indices to find its bodies in the two arrays, so they must
        // match the order ground, ball.
        rig.ground->m_islandIndex = 0;
        rig.ball->m_islandIndex = 1;
        // Warm starting is switched on and the dt ratio is 1, so an impulse that is kept is
        // applied at full size.
        data.step = {kJointDt, 60.0f, 1.0f, 8, 3, true};
        data.positions = position;
        data.velocities = velocity;
        joint->InitVelocityConstraints(data);
        EXPECT_EQ(joint->m_impulse != 0.0f, c.warm) << c.spring;
        // The velocities handed in are zero, so a vertical speed here can only come from the warm
        // start.
        EXPECT_EQ(velocity[1].v.y != 0.0f, c.warm) << c.spring;
    }
}

// A side shorter than ten times the linear slop (0.05) gets no direction. Side A is 0.02 long and
// falls below that; side B runs from (5, 3) to (5, 0), length 3, and gives (0, -1).
TEST(PulleyJoint, ShortSidesHaveNoDirection)
{
    JointRig rig(b2Vec2(0, 0));
    b2Body* other = AddBody(rig.world, rig.circle, At(5, 0));
    auto def = Between<b2PulleyJointDef>(rig.ball, other);
    def.groundAnchorA = b2Vec2(0.02f, 0);
    def.groundAnchorB = b2Vec2(5, 3);
    def.localAnchorA = b2Vec2(0, 0);
    def.localAnchorB = b2Vec2(0, 0);
    def.lengthA = 0.02f;
    def.lengthB = 3.0f;
    auto* joint = static_cast<b2PulleyJoint*>(rig.world.CreateJoint(&def));
    // The directions are worked out during a step, so they cannot be checked straight after
    // creation.
    rig.Step();
    EXPECT_EQ(joint->m_uA.x, 0.0f);
    EXPECT_EQ(joint->m_uA.y, 0.0f);
    EXPECT_NEAR(joint->m_uB.y, -1.0f, 1e-5f); // from the ground anchor down to the body
}

// The arm is pinned at the origin and gravity swings the welded pair for two seconds, so the weld
// is tested under load and in motion. The anchors at +0.5 and -0.5 meet when the ball is 1 unit
// along the arm's x axis.
TEST(WeldJoint, HoldsTheRelativePose)
{
    JointRig rig(b2Vec2(1, 0), b2Vec2(0, -10));
    b2Body* arm = AddBody(rig.world, rig.circle, At(0, 0));
    auto pin = Between<b2RevoluteJointDef>(rig.ground, arm);
    pin.localAnchorA = b2Vec2(0, 20);
    rig.world.CreateJoint(&pin);
    auto weld = Between<b2WeldJointDef>(arm, rig.ball);
    weld.localAnchorA = b2Vec2(0.5f, 0);
    weld.localAnchorB = b2Vec2(-0.5f, 0);
    rig.world.CreateJoint(&weld);
    rig.Step(120);
    // Measuring in the arm's own frame removes the swing and leaves only the error of the weld.
    const b2Vec2 offset = b2MulT(arm->GetTransform(), rig.ball->GetPosition());
    EXPECT_NEAR(offset.x, 1.0f, 0.02f);
    EXPECT_NEAR(offset.y, 0.0f, 0.02f);
    EXPECT_NEAR(rig.ball->GetAngle() - arm->GetAngle(), 0.0f, 0.02f);
}

// Three second joints are refused: a rope, a null pointer and the first joint over again. Only
// joint2 changes between these attempts, so the refusals come from it.
TEST(GearJoint, CouplesTwoRevolutesAndRefusesOtherJoints)
{
    JointRig rig(b2Vec2(0, 0));
    b2Body* wheel = AddBody(rig.world, rig.circle, At(3, 0));
    auto pin1 = Between<b2RevoluteJointDef>(rig.ground, rig.ball);
    pin1.localAnchorA = b2Vec2(0, 20);
    auto pin2 = Between<b2RevoluteJointDef>(rig.ground, wheel);
    pin2.localAnchorA = b2Vec2(3, 20);
    b2Joint* joint1 = rig.world.CreateJoint(&pin1);
    b2Joint* joint2 = rig.world.CreateJoint(&pin2);
    auto rope = Between<b2RopeJointDef>(rig.ball, wheel);
    rope.maxLength = 5.0f;
    b2Joint* ropeJoint = rig.world.CreateJoint(&rope);

    b2GearJointDef gear;
    gear.joint1 = joint1;
    gear.joint2 = ropeJoint;
    EXPECT_EQ(rig.world.CreateJoint(&gear), nullptr);
    gear.joint2 = nullptr;
    EXPECT_EQ(rig.world.CreateJoint(&gear), nullptr);
    gear.joint2 = joint1;
    EXPECT_EQ(rig.world.CreateJoint(&gear), nullptr);

    gear.joint2 = joint2;
    // With ratio 2, a ball turned by 2 rad goes with a wheel turned by -1 rad.
    gear.ratio = 2.0f;
    ASSERT_NE(rig.world.CreateJoint(&gear), nullptr);
    rig.ball->SetAngularVelocity(4.0f);
    rig.Step(30);
    // angle1 + 2 angle2 stays 0.
    EXPECT_NEAR(rig.ball->GetAngle() + 2.0f * wheel->GetAngle(), 0.0f, 0.01f);
    // Without this, two discs that stand still would satisfy the equation too.
    EXPECT_NE(rig.ball->GetAngle(), 0.0f);
}
