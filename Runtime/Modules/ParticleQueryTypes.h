#pragma once
// What the particle collision module hands the 3D and 2D physics modules and gets back: segments
// of four particles at a time and at most one hit per particle, both in world space.
#include "Runtime/Core/Math/Vector3.h"

#include <cstdint>

// Four particles, structure of arrays (128 bytes): where each starts and ends its motion, its
// sphere's radius and its index. A padding lane carries the particle count as its index, which
// the queries skip.
struct ParticleSegmentBlock
{
    float startX[4], startY[4], startZ[4];
    float endX[4], endY[4], endZ[4];
    float radius[4];
    int32_t index[4];
};
static_assert(sizeof(ParticleSegmentBlock) == 128, "four particles of eight words each");

// One particle's hit (60 bytes): where its motion started and in which direction, the surface
// normal, where its sphere's centre touches, the collider and the receiver of the message (the
// collider's body when it has one, else the collider).
struct ParticleCollisionHit
{
    int32_t particleIndex;
    Vector3f position;
    Vector3f direction;
    Vector3f normal;
    Vector3f point;
    int32_t colliderInstanceID;
    int32_t receiverInstanceID;
};
static_assert(sizeof(ParticleCollisionHit) == 60, "fifteen words");

// Four particles of the trigger test (144 bytes): index, swept start and end, radius, and the
// answer (bit 0 set when the lane touches a trigger shape; zero on entry). A padding lane copies
// lane 0's motion and carries the particle count as its index.
struct alignas(16) TriggerQueryBlock
{
    uint32_t index[4];
    float startX[4], startY[4], startZ[4];
    float endX[4], endY[4], endZ[4];
    float radius[4];
    uint32_t result[4];
};
static_assert(sizeof(TriggerQueryBlock) == 144, "nine rows of four lanes");
