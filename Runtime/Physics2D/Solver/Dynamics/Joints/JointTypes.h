#pragma once
// Every joint class with its type and definition record, for the factory.
#include "Runtime/Physics2D/Solver/Dynamics/Joints/RevoluteJoint.h"

#define TARVO_B2_JOINT_TYPES(X) X(e_revoluteJoint, b2RevoluteJoint, b2RevoluteJointDef)
