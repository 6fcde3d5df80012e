/*
 * Checks the text that joints print through Dump, which is C++ source for building the joint
 * again. One world is filled with ten kinds of joint, and the body and joint indices that the text
 * refers to are set by hand. The entries of the expected-text table are then compared with what
 * the joint of the same name prints into a console capture. The gear is built last because it
 * refers to two joints that must already exist. A second test covers the mouse joint, which prints
 * a message instead of source. Neither test steps its world, so no solver work has touched the
 * printed values.
 */
#include "Runtime/Physics2D/Solver/Dynamics/Joints/JointTypes.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Physics2D/Solver/Dynamics/WorldTestSupport.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

using namespace solvertest;

namespace
{
// The text each joint kind writes for the definitions built below (bodies 0 ground, 1 and 2 balls).
const std::map<std::string, std::string> kDumps = {
    {"distance", "  b2DistanceJointDef jd;\n"
                 "  jd.bodyA = bodies[0];\n"
                 "  jd.bodyB = bodies[1];\n"
                 "  jd.collideConnected = bool(0);\n"
                 "  jd.localAnchorA.Set(5.000000000000000e-01f, -2.500000000000000e-01f);\n"
                 "  jd.localAnchorB.Set(1.000000000000000e+00f, 2.000000000000000e+00f);\n"
                 "  jd.length = 2.500000000000000e+00f;\n"
                 "  jd.frequencyHz = 0.000000000000000e+00f;\n"
                 "  jd.dampingRatio = 5.000000000000000e-01f;\n"
                 "  joints[0] = m_world->CreateJoint(&jd);\n"},
    {"friction", "  b2FrictionJointDef jd;\n"
                 "  jd.bodyA = bodies[0];\n"
                 "  jd.bodyB = bodies[1];\n"
                 "  jd.collideConnected = bool(0);\n"
                 "  jd.localAnchorA.Set(5.000000000000000e-01f, -2.500000000000000e-01f);\n"
                 "  jd.localAnchorB.Set(1.000000000000000e+00f, 2.000000000000000e+00f);\n"
                 "  jd.maxForce = 3.000000000000000e+00f;\n"
                 "  jd.maxTorque = 7.500000000000000e-01f;\n"
                 "  joints[1] = m_world->CreateJoint(&jd);\n"},
    {"motor", "  b2MotorJointDef jd;\n"
              "  jd.bodyA = bodies[0];\n"
              "  jd.bodyB = bodies[1];\n"
              "  jd.collideConnected = bool(0);\n"
              "  jd.linearOffset.Set(1.500000000000000e+00f, -2.000000000000000e+00f);\n"
              "  jd.angularOffset = 2.500000000000000e-01f;\n"
              "  jd.maxForce = 4.000000000000000e+00f;\n"
              "  jd.maxTorque = 5.000000000000000e+00f;\n"
              "  jd.correctionFactor = 1.250000000000000e-01f;\n"
              "  joints[2] = m_world->CreateJoint(&jd);\n"},
    {"prismatic", "  b2PrismaticJointDef jd;\n"
                  "  jd.bodyA = bodies[0];\n"
                  "  jd.bodyB = bodies[1];\n"
                  "  jd.collideConnected = bool(1);\n"
                  "  jd.localAnchorA.Set(5.000000000000000e-01f, -2.500000000000000e-01f);\n"
                  "  jd.localAnchorB.Set(1.000000000000000e+00f, 2.000000000000000e+00f);\n"
                  "  jd.localAxisA.Set(0.000000000000000e+00f, 1.000000000000000e+00f);\n"
                  "  jd.referenceAngle = 5.000000000000000e-01f;\n"
                  "  jd.enableLimit = bool(0);\n"
                  "  jd.lowerTranslation = -1.000000000000000e+00f;\n"
                  "  jd.upperTranslation = 2.000000000000000e+00f;\n"
                  "  jd.enableMotor = bool(1);\n"
                  "  jd.motorSpeed = -3.000000000000000e+00f;\n"
                  "  jd.maxMotorForce = 1.000000000000000e+01f;\n"
                  "  joints[3] = m_world->CreateJoint(&jd);\n"},
    {"pulley", "  b2PulleyJointDef jd;\n"
               "  jd.bodyA = bodies[0];\n"
               "  jd.bodyB = bodies[1];\n"
               "  jd.collideConnected = bool(1);\n"
               "  jd.groundAnchorA.Set(-2.000000000000000e+00f, 4.000000000000000e+00f);\n"
               "  jd.groundAnchorB.Set(2.000000000000000e+00f, 4.000000000000000e+00f);\n"
               "  jd.localAnchorA.Set(5.000000000000000e-01f, -2.500000000000000e-01f);\n"
               "  jd.localAnchorB.Set(1.000000000000000e+00f, 2.000000000000000e+00f);\n"
               "  jd.lengthA = 3.000000000000000e+00f;\n"
               "  jd.lengthB = 1.500000000000000e+00f;\n"
               "  jd.ratio = 2.000000000000000e+00f;\n"
               "  joints[4] = m_world->CreateJoint(&jd);\n"},
    {"revolute", "  b2RevoluteJointDef jd;\n"
                 "  jd.bodyA = bodies[0];\n"
                 "  jd.bodyB = bodies[1];\n"
                 "  jd.collideConnected = bool(0);\n"
                 "  jd.localAnchorA.Set(5.000000000000000e-01f, -2.500000000000000e-01f);\n"
                 "  jd.localAnchorB.Set(1.000000000000000e+00f, 2.000000000000000e+00f);\n"
                 "  jd.referenceAngle = -5.000000000000000e-01f;\n"
                 "  jd.enableLimit = bool(1);\n"
                 "  jd.lowerAngle = -2.500000000000000e-01f;\n"
                 "  jd.upperAngle = 7.500000000000000e-01f;\n"
                 "  jd.enableMotor = bool(0);\n"
                 "  jd.motorSpeed = 1.000000000000000e+00f;\n"
                 "  jd.maxMotorTorque = 1.000000000000000e+02f;\n"
                 "  joints[5] = m_world->CreateJoint(&jd);\n"},
    {"rope", "  b2RopeJointDef jd;\n"
             "  jd.bodyA = bodies[0];\n"
             "  jd.bodyB = bodies[1];\n"
             "  jd.collideConnected = bool(0);\n"
             "  jd.localAnchorA.Set(5.000000000000000e-01f, -2.500000000000000e-01f);\n"
             "  jd.localAnchorB.Set(1.000000000000000e+00f, 2.000000000000000e+00f);\n"
             "  jd.maxLength = 6.000000000000000e+00f;\n"
             "  joints[6] = m_world->CreateJoint(&jd);\n"},
    {"weld", "  b2WeldJointDef jd;\n"
             "  jd.bodyA = bodies[0];\n"
             "  jd.bodyB = bodies[1];\n"
             "  jd.collideConnected = bool(0);\n"
             "  jd.localAnchorA.Set(5.000000000000000e-01f, -2.500000000000000e-01f);\n"
             "  jd.localAnchorB.Set(1.000000000000000e+00f, 2.000000000000000e+00f);\n"
             "  jd.referenceAngle = 1.250000000000000e-01f;\n"
             "  jd.frequencyHz = 8.000000000000000e+00f;\n"
             "  jd.dampingRatio = 2.500000000000000e-01f;\n"
             "  joints[7] = m_world->CreateJoint(&jd);\n"},
    {"wheel", "  b2WheelJointDef jd;\n"
              "  jd.bodyA = bodies[0];\n"
              "  jd.bodyB = bodies[1];\n"
              "  jd.collideConnected = bool(0);\n"
              "  jd.localAnchorA.Set(5.000000000000000e-01f, -2.500000000000000e-01f);\n"
              "  jd.localAnchorB.Set(1.000000000000000e+00f, 2.000000000000000e+00f);\n"
              "  jd.localAxisA.Set(0.000000000000000e+00f, 3.000000000000000e+00f);\n"
              "  jd.enableMotor = bool(1);\n"
              "  jd.motorSpeed = 2.000000000000000e+00f;\n"
              "  jd.maxMotorTorque = 2.000000000000000e+01f;\n"
              "  jd.frequencyHz = 4.000000000000000e+00f;\n"
              "  jd.dampingRatio = 5.000000000000000e-01f;\n"
              "  joints[8] = m_world->CreateJoint(&jd);\n"},
    {"gear", "  b2GearJointDef jd;\n"
             "  jd.bodyA = bodies[1];\n"
             "  jd.bodyB = bodies[2];\n"
             "  jd.collideConnected = bool(0);\n"
             "  jd.joint1 = joints[5];\n"
             "  jd.joint2 = joints[10];\n"
             "  jd.ratio = -2.000000000000000e+00f;\n"
             "  joints[9] = m_world->CreateJoint(&jd);\n"},
};

// Sets only the two body pointers and leaves the rest as Def's constructor made it, so a caller
// can write just the fields it cares about. Defaults still reach the output: the pulley block does
// not touch collideConnected, yet its expected text has bool(1).
template <typename Def> Def DumpBetween(b2Body* a, b2Body* b)
{
    Def def;
    def.bodyA = a;
    def.bodyB = b;
    return def;
}
} // namespace

// Whole strings are compared, so field order, spacing and number format count as much as the
// values. Related fields mostly get different numbers, such as 4 and 5 for the motor's force and
// torque, so two fields printed in each other's place would change the text.
TEST(JointDump, EveryKindWritesTheDefinitionThatRecreatesIt)
{
    b2World world(b2Vec2(0, 0));
    const b2PolygonShape box = MakeBox(1.0f, 1.0f);
    const b2CircleShape circle = MakeCircle(0.5f);
    b2Body* ground = AddBody(world, box, At(0, -20, b2_staticBody));
    b2Body* a = AddBody(world, circle, At(0, 0));
    b2Body* b = AddBody(world, circle, At(4, 0));
    // Dump refers to bodies by island index, so these three values become bodies[0], bodies[1] and
    // bodies[2] in the text. No step runs here that could number the bodies, so they have to be
    // set before the dumps.
    ground->m_islandIndex = 0;
    a->m_islandIndex = 1;
    b->m_islandIndex = 2;
    // These values are exact in binary, which is why the 15 printed decimals end in zeros: -0.25
    // gives -2.500000000000000e-01. A value such as 0.1f would print as 1.000000014901161e-01, so
    // new numbers should also be sums of powers of two.
    const b2Vec2 anchorA(0.5f, -0.25f), anchorB(1.0f, 2.0f);

    // Filled by add, then read by the gear block and the dump loop. It holds plain pointers to
    // joints that belong to the world.
    std::map<std::string, b2Joint*> joints;
    // Takes the definition by its base type, so one lambda serves all the kinds. The ASSERT only
    // leaves the lambda, not the test: after a refused joint the remaining blocks still run, and
    // the name is then absent from the map.
    auto add = [&](const char* name, const b2JointDef& def, int32_t index)
    {
        b2Joint* joint = world.CreateJoint(&def);
        ASSERT_NE(joint, nullptr) << name;
        // The index appears as joints[N] in the last line of the text, and again wherever a gear
        // refers to the joint. It must agree with kDumps: the revolute's 5 is printed in its own
        // text and as joint1 of the gear.
        joint->m_index = index;
        joints[name] = joint;
    };
    {
        // The length need not fit the scene. The two anchors lie at (0.5, -20.25) and (1, 2),
        // about 22.3 apart, yet 2.5 is what gets printed, because Dump reports the stored setting
        // and not a measured distance.
        auto def = DumpBetween<b2DistanceJointDef>(ground, a);
        def.localAnchorA = anchorA;
        def.localAnchorB = anchorB;
        def.length = 2.5f;
        def.frequencyHz = 0.0f; // still written, as 0
        def.dampingRatio = 0.5f;
        add("distance", def, 0);
    }
    {
        // Both limits are printed as given: 0.75 appears as 7.500000000000000e-01, with the
        // exponent adjusted so that one digit stands before the point.
        auto def = DumpBetween<b2FrictionJointDef>(ground, a);
        def.localAnchorA = anchorA;
        def.localAnchorB = anchorB;
        def.maxForce = 3.0f;
        def.maxTorque = 0.75f;
        add("friction", def, 1);
    }
    {
        // A motor joint is described by a linear and an angular offset, so its text has no anchor
        // lines and the shared anchors are not used here.
        auto def = DumpBetween<b2MotorJointDef>(ground, a);
        def.linearOffset.Set(1.5f, -2.0f);
        def.angularOffset = 0.25f;
        def.maxForce = 4.0f;
        def.maxTorque = 5.0f;
        def.correctionFactor = 0.125f;
        add("motor", def, 2);
    }
    {
        // Setting collideConnected covers the bool(1) form, which most of the other entries do not
        // show. The axis is given with length 2, so dividing (0, 2) by its length gives the (0, 1)
        // in the expected text.
        auto def = DumpBetween<b2PrismaticJointDef>(ground, a);
        def.collideConnected = true;
        def.localAnchorA = anchorA;
        def.localAnchorB = anchorB;
        def.localAxisA.Set(0.0f, 2.0f); // written normalised
        def.referenceAngle = 0.5f;
        def.enableLimit = false; // both limits still written
        def.lowerTranslation = -1.0f;
        def.upperTranslation = 2.0f;
        def.enableMotor = true;
        def.motorSpeed = -3.0f;
        def.maxMotorForce = 10.0f;
        add("prismatic", def, 3);
    }
    {
        // The two ground anchors differ only in the sign of x, and the lengths are 3 and 1.5, so
        // mixing up the A and B sides would show in the text.
        auto def = DumpBetween<b2PulleyJointDef>(ground, a);
        def.groundAnchorA.Set(-2.0f, 4.0f);
        def.groundAnchorB.Set(2.0f, 4.0f);
        def.localAnchorA = anchorA;
        def.localAnchorB = anchorB;
        def.lengthA = 3.0f;
        def.lengthB = 1.5f;
        def.ratio = 2.0f;
        add("pulley", def, 4);
    }
    {
        // The motor is left off while its speed and torque are set, which shows that both are
        // printed regardless of the switch. This joint also serves as the gear's first joint, so
        // it has to be added before that block.
        auto def = DumpBetween<b2RevoluteJointDef>(ground, a);
        def.localAnchorA = anchorA;
        def.localAnchorB = anchorB;
        def.referenceAngle = -0.5f;
        def.enableLimit = true;
        def.lowerAngle = -0.25f;
        def.upperAngle = 0.75f;
        def.motorSpeed = 1.0f;
        def.maxMotorTorque = 100.0f;
        add("revolute", def, 5);
    }
    {
        // The rope has a single setting of its own, printed after the anchors.
        auto def = DumpBetween<b2RopeJointDef>(ground, a);
        def.localAnchorA = anchorA;
        def.localAnchorB = anchorB;
        def.maxLength = 6.0f;
        add("rope", def, 6);
    }
    {
        // All three numbers are set to different values, with 0.125 printed as
        // 1.250000000000000e-01, so the angle, frequency and damping lines cannot be confused.
        auto def = DumpBetween<b2WeldJointDef>(ground, a);
        def.localAnchorA = anchorA;
        def.localAnchorB = anchorB;
        def.referenceAngle = 0.125f;
        def.frequencyHz = 8.0f;
        def.dampingRatio = 0.25f;
        add("weld", def, 7);
    }
    {
        // The (0, 3) axis is the counterpart of the prismatic block's (0, 2): there the length is
        // lost, here the 3 is expected back in the text.
        auto def = DumpBetween<b2WheelJointDef>(ground, a);
        def.localAnchorA = anchorA;
        def.localAnchorB = anchorB;
        def.localAxisA.Set(0.0f, 3.0f); // written as stored, not normalised
        def.enableMotor = true;
        def.motorSpeed = 2.0f;
        def.maxMotorTorque = 20.0f;
        def.frequencyHz = 4.0f;
        def.dampingRatio = 0.5f;
        add("wheel", def, 8);
    }
    {
        // This revolute exists only to be the gear's second joint. Its name has no entry in
        // kDumps, so it is not dumped itself, but its index 10 appears in the gear's joint2 line.
        auto second = DumpBetween<b2RevoluteJointDef>(ground, b);
        add("second revolute", second, 10);
        // The bodies a and b are also the second bodies of the two revolutes, which is why the
        // gear's text names bodies[1] and bodies[2] and not the ground.
        auto def = DumpBetween<b2GearJointDef>(a, b);
        // Both names must have been added by now, because operator[] would quietly insert a null
        // pointer for a missing one.
        def.joint1 = joints["revolute"];
        def.joint2 = joints["second revolute"];
        def.ratio = -2.0f;
        add("gear", def, 9);
    }

    // The loop follows the expected texts and not the joints, so a kind without an entry goes
    // unchecked. The map sorts by name, so the order of the dumps is not the order of creation.
    for (const auto& [name, text] : kDumps)
    {
        // A new capture for each joint keeps the text of earlier dumps out of the comparison.
        ConsoleCapture console;
        // Unlike operator[], at throws for a name that was not added, so a joint that could not be
        // created ends the test here instead of being called through a null pointer.
        joints.at(name)->Dump();
        EXPECT_EQ(console.Text(), text) << name;
    }
}

// The message contains no indices or settings, so unlike the test above this one leaves the island
// indices and the joint index alone.
TEST(JointDump, AMouseJointWritesOnlyItsMessage)
{
    b2World world(b2Vec2(0, 0));
    const b2PolygonShape box = MakeBox(1.0f, 1.0f);
    const b2CircleShape circle = MakeCircle(0.5f);
    b2Body* ground = AddBody(world, box, At(0, -20, b2_staticBody));
    b2Body* ball = AddBody(world, circle, At(0, 0));
    auto def = DumpBetween<b2MouseJointDef>(ground, ball);
    def.maxForce = 10.0f;
    b2Joint* joint = world.CreateJoint(&def);
    ASSERT_NE(joint, nullptr);
    // The capture starts after the joint has been created, so the comparison covers what Dump
    // writes and nothing from the setup.
    ConsoleCapture console;
    joint->Dump();
    EXPECT_EQ(console.Text(), "Mouse joint dumping is not supported.\n");
}
