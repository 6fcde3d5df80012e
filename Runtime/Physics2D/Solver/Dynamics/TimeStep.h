#pragma once
// The records one step hands to the island, the contact solver and the joints.
#include "Runtime/Physics2D/Solver/Common/SolverMath.h"

#include <cstdint>

struct b2TimeStep
{
    float dt;
    float inv_dt;
    // The previous step's inverse dt times dt: scales warm-start impulses to this step.
    float dtRatio;
    int32_t velocityIterations;
    int32_t positionIterations;
    bool warmStarting;
};

// Centre of mass and angle of the body at one island index.
struct b2Position
{
    b2Vec2 c;
    float a;
};

struct b2Velocity
{
    b2Vec2 v;
    float w;
};

struct b2SolverData
{
    b2TimeStep step;
    b2Position* positions;
    b2Velocity* velocities;
};
