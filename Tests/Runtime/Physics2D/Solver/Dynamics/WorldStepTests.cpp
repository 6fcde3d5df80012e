/*
 * Tests what a world step does to bodies and contacts: speed limits, sleeping, islands, listener
 * callbacks, triggers, bullets, stacks and repeatability. The scenes are built from static ground
 * whose top is at y = 0, or from free bodies without gravity, and are advanced at 60 Hz. Results
 * are read from the bodies or from listeners that count events. Two tests make no step and check
 * the bookkeeping when bodies are destroyed and joints are refused.
 */
#include "Runtime/Physics2D/Solver/Dynamics/Joints/RevoluteJoint.h"
#include "Tests/Runtime/Physics2D/Solver/Dynamics/WorldTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>

using namespace solvertest;

namespace
{
constexpr float kStepDt = 1.0f / 60.0f;

// The position iterations are a parameter because the sleep test needs a run with none.
void StepFor(b2World& world, int steps, int positionIterations = 3)
{
    for (int i = 0; i < steps; ++i)
        world.Step(kStepDt, 8, positionIterations);
}

// Puts the centre at -0.5, so the top is at y = 0 only for shapes with a half-height of 0.5.
// Callers rely on that when they place a box at y = 0.5 to rest on it.
b2Body* AddGround(b2World& world, const b2PolygonShape& shape)
{
    return AddBody(world, shape, At(0, -0.5f, b2_staticBody));
}

// Counts contact events and, when given a world, tries to create a body from inside a callback.
// Without a world it only counts.
class ImpulseListener : public b2ContactListener
{
  public:
    void BeginContact(b2Contact* contact) override
    {
        ++begins;
        if (world != nullptr)
        {
            b2BodyDef def;
            createdInCallback = world->CreateBody(&def);
            triedCreate = true;
        }
        (void)contact;
    }
    void EndContact(b2Contact*) override { ++ends; }
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override
    {
        ++postSolves;
        // The solver should report as many impulses as the manifold has points; a difference is
        // counted here and checked by the test afterwards.
        if (impulse->count != contact->GetManifold()->pointCount)
            ++countMismatches;
        solvedContacts.push_back(contact);
    }

    b2World* world = nullptr;
    b2Body* createdInCallback = nullptr;
    bool triedCreate = false;
    int begins = 0, ends = 0, postSolves = 0, countMismatches = 0;
    std::vector<b2Contact*> solvedContacts;
};
} // namespace

// The speed asks for 200 units in one step. The solver scales the velocity itself by 100 / 200, so
// the speed drops from 12000 to 6000 and does not return to its old value in the next step.
TEST(WorldStep, ABodyIsCutTo100UnitsPerStep)
{
    b2World world(b2Vec2(0, 0));
    const b2CircleShape ball = MakeCircle(0.5f);
    b2Body* b = AddBody(world, ball, At(0, 0));
    b->SetLinearVelocity(b2Vec2(200.0f / kStepDt, 0));
    world.Step(kStepDt, 8, 3);
    EXPECT_NEAR(b->GetPosition().x, 100.0f, 1e-3f);
    EXPECT_NEAR(b->GetLinearVelocity().x, 100.0f / kStepDt, 0.1f);
}

// Without position iterations the solver cannot confirm that positions have converged, so even ten
// seconds at rest do not bring sleep. With three, 20 steps are only a third of a second, short of
// the half second needed, while 600 are ample.
TEST(WorldStep, SleepNeedsConvergedPositionsAndHalfASecondAtRest)
{
    const struct
    {
        int positionIterations;
        int steps;
        bool asleep;
    } cases[] = {{0, 600, false}, {3, 20, false}, {3, 600, true}};
    for (const auto& c : cases)
    {
        b2World world(b2Vec2(0, -10));
        const b2PolygonShape ground = MakeBox(5.0f, 0.5f);
        const b2PolygonShape box = MakeBox(0.5f, 0.5f);
        AddGround(world, ground);
        b2Body* b = AddBody(world, box, At(0, 0.5f));
        StepFor(world, c.steps, c.positionIterations);
        EXPECT_EQ(b->IsAwake(), !c.asleep) << c.positionIterations << " " << c.steps;
    }
}

// The platform moves 2.5 units in the five seconds, far less than its half-width of 5, so the box
// stays on it. A body moving above the sleep tolerance keeps resetting the island's rest time.
TEST(WorldStep, AMovingKinematicBodyKeepsItsIslandAwake)
{
    b2World world(b2Vec2(0, -10));
    const b2PolygonShape platform = MakeBox(5.0f, 0.5f);
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    b2Body* k = AddBody(world, platform, At(0, -0.5f, b2_kinematicBody));
    k->SetLinearVelocity(b2Vec2(0.5f, 0));
    b2Body* b = AddBody(world, box, At(0, 0.5f));
    StepFor(world, 300);
    EXPECT_TRUE(b->IsAwake());
    EXPECT_TRUE(k->IsAwake());
}

// A box lying flat touches at two points and a ball at one, so both manifold sizes are covered.
TEST(WorldStep, PostSolveGetsOneImpulsePairPerPoint)
{
    b2World world(b2Vec2(0, -10));
    ImpulseListener listener;
    world.SetContactListener(&listener);
    const b2PolygonShape ground = MakeBox(5.0f, 0.5f);
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    const b2CircleShape ball = MakeCircle(0.5f);
    AddGround(world, ground);
    AddBody(world, box, At(-2, 0.5f));
    AddBody(world, ball, At(2, 0.5f));
    StepFor(world, 10);
    // With no callbacks at all, the mismatch count would be 0 for the wrong reason.
    EXPECT_GT(listener.postSolves, 0);
    EXPECT_EQ(listener.countMismatches, 0);
}

TEST(WorldStep, ZeroDtCollidesAndClearsWithoutSolving)
{
    b2World world(b2Vec2(0, -10));
    const b2CircleShape ball = MakeCircle(0.5f);
    b2Body* b = AddBody(world, ball, At(0, 5));
    // The stored inverse dt is 0 until a step with a positive dt has run, which makes the first
    // step's dt ratio 0.
    EXPECT_EQ(world.m_inv_dt0, 0.0f);
    world.Step(kStepDt, 8, 3);
    const float invDt = world.m_inv_dt0;
    EXPECT_FLOAT_EQ(invDt, 60.0f);
    const b2Vec2 position = b->GetPosition();
    const b2Vec2 velocity = b->GetLinearVelocity();
    // Written directly into the body, so the test can see the step clear them again.
    b->m_force = b2Vec2(3, 4);
    b->m_torque = 2;
    world.Step(0.0f, 8, 3);
    // The ball is in free fall, so an unchanged position and velocity show that nothing was
    // integrated.
    EXPECT_EQ(b->GetPosition().y, position.y);
    EXPECT_EQ(b->GetLinearVelocity().y, velocity.y);
    EXPECT_EQ(b->m_force.x, 0.0f);
    EXPECT_EQ(b->m_torque, 0.0f);
    // A step of zero length must not overwrite the stored value, since the next real step uses it
    // to scale its warm-start impulses.
    EXPECT_EQ(world.m_inv_dt0, invDt);
}

TEST(WorldStep, CreateBodyInsideBeginContactIsRefused)
{
    b2World world(b2Vec2(0, -10));
    ImpulseListener listener;
    listener.world = &world;
    world.SetContactListener(&listener);
    const b2PolygonShape ground = MakeBox(5.0f, 0.5f);
    const b2CircleShape ball = MakeCircle(0.5f);
    AddGround(world, ground);
    AddBody(world, ball, At(0, 0.6f));
    StepFor(world, 30);
    ASSERT_TRUE(listener.triedCreate);
    EXPECT_EQ(listener.createdInCallback, nullptr);
    // Only the ground and the ball exist, so the refused call left no trace.
    EXPECT_EQ(world.GetBodyCount(), 2);
}

// The boxes are 20 apart and share nothing but the ground. If the first island kept the ground to
// itself, the other box's contact would not be solved, and in two seconds it would drop about 20
// units.
TEST(WorldStep, AStaticBodyJoinsEveryIslandTouchingIt)
{
    b2World world(b2Vec2(0, -10));
    ImpulseListener listener;
    world.SetContactListener(&listener);
    const b2PolygonShape ground = MakeBox(20.0f, 0.5f);
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    AddGround(world, ground);
    b2Body* left = AddBody(world, box, At(-10, 0.5f));
    b2Body* right = AddBody(world, box, At(10, 0.5f));
    StepFor(world, 120);
    EXPECT_NEAR(left->GetPosition().y, 0.5f, 0.02f);
    EXPECT_NEAR(right->GetPosition().y, 0.5f, 0.02f);
}

// The box overlaps the ground by 0.2 and moves one unit per step, from x = -3 past the ground's
// end at 5. It is clear beyond 5.5, after about nine steps, so both a begin and an end occur
// without PostSolve being called.
TEST(WorldStep, KinematicStaticContactsNeverReachTheSolver)
{
    b2World world(b2Vec2(0, 0));
    ImpulseListener listener;
    world.SetContactListener(&listener);
    const b2PolygonShape ground = MakeBox(5.0f, 0.5f);
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    AddGround(world, ground);
    b2Body* k = AddBody(world, box, At(-3, 0.3f, b2_kinematicBody));
    k->m_flags |= b2Body::e_bulletFlag;
    k->SetLinearVelocity(b2Vec2(60.0f, 0));
    StepFor(world, 30);
    EXPECT_GT(listener.begins, 0);
    EXPECT_GT(listener.ends, 0);
    EXPECT_EQ(listener.postSolves, 0);
}

TEST(WorldStep, ATriggerReportsItsEndInTheStepTheBodyLeaves)
{
    b2World world(b2Vec2(0, 0));
    RecordingListener listener;
    world.SetContactListener(&listener);
    const b2PolygonShape trigger = MakeBox(1.0f, 1.0f);
    const b2CircleShape ball = MakeCircle(0.5f);
    BodyOptions sensor = At(0, 0, b2_staticBody);
    sensor.sensor = true;
    AddBody(world, trigger, sensor);
    b2Body* b = AddBody(world, ball, At(0, 0));
    b->SetLinearVelocity(b2Vec2(6.0f, 0)); // 0.1 per step
    // The centre of the ball has left when it is beyond the trigger's half-width plus the
    // polygon's skin plus the ball's own radius.
    const float leaveX = 1.0f + trigger.m_radius + 0.5f;
    bool ended = false;
    for (int i = 0; i < 60 && !ended; ++i)
    {
        const float before = b->GetPosition().x;
        world.Step(kStepDt, 8, 3);
        if (!listener.ends.empty())
        {
            ended = true;
            // The step that reports the end must be the one that crosses leaveX: the ball is past
            // it afterwards and was not past it before. A report one step late would find the ball
            // already 0.1 further on.
            EXPECT_GT(b->GetPosition().x, leaveX - 1e-3f);
            EXPECT_LT(before, leaveX + 1e-3f);
        }
    }
    EXPECT_TRUE(ended);
    // The trigger must report one begin for the whole pass, without losing and regaining the
    // contact on the way.
    EXPECT_EQ(listener.begins.size(), 1u);
}

TEST(WorldStep, DestroyingABodyWakesTheBodiesJoinedToIt)
{
    b2World world(b2Vec2(0, -10));
    const b2CircleShape ball = MakeCircle(0.5f);
    b2Body* a = AddBody(world, ball, At(0, 5));
    BodyOptions sleeping = At(2, 5);
    sleeping.awake = false;
    b2Body* b = AddBody(world, ball, sleeping);
    b2RevoluteJointDef def;
    def.bodyA = a;
    def.bodyB = b;
    ASSERT_NE(world.CreateJoint(&def), nullptr);
    // Creating the joint must not wake the body, otherwise the check after DestroyBody would show
    // nothing.
    EXPECT_FALSE(b->IsAwake());
    world.DestroyBody(a);
    EXPECT_TRUE(b->IsAwake());
    // Destroying a body also destroys its joints and unlinks them from the body that remains.
    EXPECT_EQ(world.GetJointCount(), 0);
    EXPECT_EQ(b->GetJointList(), nullptr);
}

// A refused joint must leave no trace, neither in the world's count nor in the list of the body
// that was given.
TEST(WorldStep, CreateJointRefusesMissingOrRepeatedBodies)
{
    b2World world(b2Vec2(0, -10));
    const b2CircleShape ball = MakeCircle(0.5f);
    b2Body* a = AddBody(world, ball, At(0, 5));
    b2RevoluteJointDef def;
    def.bodyA = a;
    def.bodyB = a;
    EXPECT_EQ(world.CreateJoint(&def), nullptr);
    def.bodyB = nullptr;
    EXPECT_EQ(world.CreateJoint(&def), nullptr);
    EXPECT_EQ(world.GetJointCount(), 0);
    EXPECT_EQ(a->GetJointList(), nullptr);
}

TEST(WorldStep, BulletsNeverPassAThinWall)
{
    // Only a bullet gets time-of-impact events; the same throw without the flag tunnels.
    const struct
    {
        bool bullet;
        int throws;
        bool anyPass;
    } cases[] = {{true, 1000, false}, {false, 20, true}};
    // The wall is 0.1 thick, while a throw covers 5 units per step, so a plain box can be on one
    // side before a step and on the other after it.
    const b2PolygonShape wall = MakeBox(0.05f, 5.0f);
    const b2PolygonShape box = MakeBox(0.05f, 0.05f);
    for (const auto& c : cases)
    {
        // The fixed seed repeats the same throws on each run, and the plain boxes get the same
        // first 20 angles as the bullets.
        std::mt19937 random(106);
        // At the steepest angle of 1 rad the box climbs 2 * tan(1), about 3.1, before it reaches
        // the wall, which extends to 5.
        std::uniform_real_distribution<float> angle(-1.0f, 1.0f); // every throw meets the wall
        int passed = 0;
        for (int throwIndex = 0; throwIndex < c.throws; ++throwIndex)
        {
            b2World world(b2Vec2(0, 0));
            AddBody(world, wall, At(0, 0, b2_staticBody));
            b2Body* b = AddBody(world, box, At(-2, 0));
            if (c.bullet)
                b->m_flags |= b2Body::e_bulletFlag;
            const float a = angle(random);
            b->SetLinearVelocity(300.0f * b2Vec2(std::cos(a), std::sin(a)));
            b->SetAngularVelocity(a * 20.0f);
            StepFor(world, 20);
            // The wall is centred on x = 0, so a positive x means the box's centre has got through
            // the middle of it.
            if (b->GetPosition().x > 0.0f)
                ++passed;
        }
        EXPECT_EQ(passed > 0, c.anyPass) << c.bullet;
    }
}

namespace
{
// Row r holds rows - r boxes, 1.05 apart and centred on x = 0. With 20 rows the bottom one runs
// from -9.975 to 9.975 and the single top box sits at y = 19.5; with 8 rows there are 36 boxes.
// The ground must be wide enough for the bottom row.
void BuildPyramid(b2World& world, const b2PolygonShape& ground, const b2PolygonShape& box, int rows)
{
    AddGround(world, ground);
    for (int row = 0; row < rows; ++row)
    {
        const int count = rows - row;
        for (int i = 0; i < count; ++i)
        {
            const float x = (static_cast<float>(i) - 0.5f * static_cast<float>(count - 1)) * 1.05f;
            AddBody(world, box, At(x, 0.5f + static_cast<float>(row)));
        }
    }
}
} // namespace

TEST(WorldStep, StacksStandAndSleep)
{
    {
        b2World world(b2Vec2(0, -10));
        const b2PolygonShape ground = MakeBox(20.0f, 0.5f);
        const b2PolygonShape box = MakeBox(0.5f, 0.5f);
        AddGround(world, ground);
        b2Body* top = nullptr;
        for (int i = 0; i < 10; ++i)
            top = AddBody(world, box, At(0, 0.5f + static_cast<float>(i)));
        // The skins settle within the first second; from then on the top box stays put.
        StepFor(world, 60);
        const b2Vec2 settled = top->GetPosition();
        EXPECT_LT(std::fabs(settled.x), 0.05f);
        // Drift is measured from the settled pose, not the starting pose, so the initial sinking
        // does not count against the stack.
        StepFor(world, 540);
        EXPECT_LT(b2Distance(top->GetPosition(), settled), 0.05f);
        EXPECT_FALSE(top->IsAwake());
    }
    {
        b2World world(b2Vec2(0, -10));
        const b2PolygonShape ground = MakeBox(40.0f, 0.5f);
        const b2PolygonShape box = MakeBox(0.5f, 0.5f);
        BuildPyramid(world, ground, box, 20);
        StepFor(world, 600);
        int awake = 0;
        float highest = 0.0f;
        for (b2Body* b = world.GetBodyList(); b != nullptr; b = b->GetNext())
        {
            if (b->GetType() == b2_dynamicBody)
            {
                awake += b->IsAwake() ? 1 : 0;
                highest = b2Max(highest, b->GetPosition().y);
            }
        }
        EXPECT_EQ(awake, 0);
        // The top box starts at 19.5, so this leaves half a unit for settling; a pyramid that had
        // collapsed would be lower even if it had gone to sleep.
        EXPECT_GT(highest, 19.0f);
    }
}

// Pyramid and falling balls give many contacts whose solving order affects the result. The two
// worlds may lie at different addresses, so an order that depended on pointers could show up as a
// difference.
TEST(WorldStep, TheSameWorldTwiceGivesBitIdenticalPoses)
{
    auto simulate = [](std::vector<float>* poses)
    {
        b2World world(b2Vec2(0, -10));
        const b2PolygonShape ground = MakeBox(40.0f, 0.5f);
        const b2PolygonShape box = MakeBox(0.5f, 0.5f);
        const b2CircleShape ball = MakeCircle(0.4f);
        BuildPyramid(world, ground, box, 8);
        // The balls start one unit higher each, from 12 to 21, so they strike the pyramid one
        // after another.
        for (int i = 0; i < 10; ++i)
            AddBody(world, ball, At(-3.0f + 0.7f * static_cast<float>(i), 12.0f + static_cast<float>(i)));
        StepFor(world, 600);
        for (b2Body* b = world.GetBodyList(); b != nullptr; b = b->GetNext())
        {
            poses->push_back(b->GetPosition().x);
            poses->push_back(b->GetPosition().y);
            poses->push_back(b->GetAngle());
        }
    };
    std::vector<float> first, second;
    simulate(&first);
    simulate(&second);
    // The sizes must agree first, because memcmp reads the same number of bytes from both arrays.
    ASSERT_EQ(first.size(), second.size());
    // Bits are compared, which is stricter than ==: even 0 and -0 would count as different.
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
}
