#pragma once
// What the module kernels read of particles, until the particle buffer exists: a copy of one
// particle for the per-particle operations, and the arrays the render-side kernels walk.
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Vector3.h"

#include <cstddef>
#include <cstdint>
#include <utility>

struct SingleParticle
{
    Vector3f position;
    Vector3f velocity;
    Vector3f animatedVelocity;
    ColorRGBA32 color;
    uint32_t randomSeed = 0;
    float remainingLifetime = 0.0f;
    float startLifetime = 0.0f;
};

// count particles; every array has room for whole groups of four (lanes past count are spare).
struct ParticleRenderInput
{
    size_t count = 0;
    const float* agePercent = nullptr;
    const uint32_t* randomSeed = nullptr;
    const float* velocity[3] = {nullptr, nullptr, nullptr};
    const float* animatedVelocity[3] = {nullptr, nullptr, nullptr};
};

// (scale, offset) mapping a speed range (x to 0, y to 1): (1 / (y - x), -x / (y - x)); (0, 0)
// unless y - x is a positive finite number, so every speed then maps to 0.
std::pair<float, float> RangeToScaleOffset(Vector2f range);

// The random factor in [0, 1] of four particles' streams: the first draw seeded from each
// particle's seed plus the property's offset.
void ParticleRandomFloats(const uint32_t seeds[4], uint32_t randomOffset, float out[4]);

// The conversion a module working in one space needs for a system simulating in the other: when
// exactly one of the two is world space, out is localToWorld (the system simulates in world
// space) or worldToLocal, and the answer is true; otherwise the identity and false.
bool GetModuleSpaceConversion(Matrix3x3f& out, bool systemInWorld, bool moduleInWorld, const Matrix3x3f& localToWorld,
                              const Matrix3x3f& worldToLocal);
// Both directions: into the simulation space as above, and back; identities when none is needed.
bool GetModuleSpaceConversions(Matrix3x3f& toSimulation, Matrix3x3f& fromSimulation, bool systemInWorld,
                               bool moduleInWorld, const Matrix3x3f& localToWorld, const Matrix3x3f& worldToLocal);
