/*
 * Collects the joint headers and one macro list that ties each type tag to its class and
 * definition struct. Joint.cpp expands the list twice, once to construct a joint and once to look
 * up its size; the friction and motor rows get their classes from MouseJoint.h.
 */
#pragma once
// Every joint class with its type and definition record, for the factory.
#include "Runtime/Physics2D/Solver/Dynamics/Joints/DistanceJoint.h"
#include "Runtime/Physics2D/Solver/Dynamics/Joints/GearJoint.h"
#include "Runtime/Physics2D/Solver/Dynamics/Joints/MouseJoint.h"
#include "Runtime/Physics2D/Solver/Dynamics/Joints/PrismaticJoint.h"
#include "Runtime/Physics2D/Solver/Dynamics/Joints/PulleyJoint.h"
#include "Runtime/Physics2D/Solver/Dynamics/Joints/RevoluteJoint.h"
#include "Runtime/Physics2D/Solver/Dynamics/Joints/WeldJoint.h"
#include "Runtime/Physics2D/Solver/Dynamics/Joints/WheelJoint.h"

// Rows follow each other with no separator, so the macro passed as X must expand to complete
// statements. In Create, the mouse row becomes a case returning Construct<b2MouseJoint,
// b2MouseJointDef>(def, allocator). e_unknownJoint has no row and takes the default branch of both
// switches.
#define TARVO_B2_JOINT_TYPES(X)                                                                                        \
    X(e_revoluteJoint, b2RevoluteJoint, b2RevoluteJointDef)                                                            \
    X(e_prismaticJoint, b2PrismaticJoint, b2PrismaticJointDef)                                                         \
    X(e_distanceJoint, b2DistanceJoint, b2DistanceJointDef)                                                            \
    X(e_pulleyJoint, b2PulleyJoint, b2PulleyJointDef)                                                                  \
    X(e_mouseJoint, b2MouseJoint, b2MouseJointDef)                                                                     \
    X(e_gearJoint, b2GearJoint, b2GearJointDef)                                                                        \
    X(e_wheelJoint, b2WheelJoint, b2WheelJointDef)                                                                     \
    X(e_weldJoint, b2WeldJoint, b2WeldJointDef)                                                                        \
    X(e_frictionJoint, b2FrictionJoint, b2FrictionJointDef)                                                            \
    X(e_ropeJoint, b2RopeJoint, b2RopeJointDef)                                                                        \
    X(e_motorJoint, b2MotorJoint, b2MotorJointDef)
