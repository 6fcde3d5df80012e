#pragma once
// Every joint class with its type and definition record, for the factory.
#include "Runtime/Physics2D/Solver/Dynamics/Joints/DistanceJoint.h"
#include "Runtime/Physics2D/Solver/Dynamics/Joints/MouseJoint.h"
#include "Runtime/Physics2D/Solver/Dynamics/Joints/RevoluteJoint.h"

#define TARVO_B2_JOINT_TYPES(X)                                                                                        \
    X(e_revoluteJoint, b2RevoluteJoint, b2RevoluteJointDef)                                                            \
    X(e_distanceJoint, b2DistanceJoint, b2DistanceJointDef)                                                            \
    X(e_ropeJoint, b2RopeJoint, b2RopeJointDef)                                                                        \
    X(e_mouseJoint, b2MouseJoint, b2MouseJointDef)                                                                     \
    X(e_frictionJoint, b2FrictionJoint, b2FrictionJointDef)                                                            \
    X(e_motorJoint, b2MotorJoint, b2MotorJointDef)
