#pragma once
// Time of impact of two moving convex shapes by conservative advancement: the sweeps advance to
// the first time their separation reaches the target (the radii less three slops, at least one
// slop), found by a separating-axis root finder.
#include "Runtime/Physics2D/Solver/Collision/Distance.h"

struct b2TOIInput
{
    b2DistanceProxy proxyA;
    b2DistanceProxy proxyB;
    b2Sweep sweepA;
    b2Sweep sweepB;
    float tMax = 1.0f; // the sweeps' interval is [0, tMax]
};

struct b2TOIOutput
{
    enum State : int32_t
    {
        e_unknown = 0,
        e_failed = 1,
        e_overlapped = 2,
        e_touching = 3,
        e_separated = 4
    };

    State state = e_unknown;
    float t = 0.0f;
};

// An empty proxy gives "separated" at tMax.
void b2TimeOfImpact(b2TOIOutput* output, const b2TOIInput* input);
