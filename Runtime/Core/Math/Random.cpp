/*
 * Keeps one process-wide generator, draws integers and rotations from a generator's stream, and
 * seeds the four-lane generator. Callers of the global accessor share one state, so each draw
 * moves the sequence on for the others.
 */
#include "Runtime/Core/Math/Random.h"

#include <cmath>
#include <ctime>

namespace
{
// Constant-initialised, then seeded by this file's load-time initialiser.
RandomGenerator g_GlobalRandom;

struct GlobalRandomSeeder
{
    GlobalRandomSeeder() { g_GlobalRandom.Seed((uint32_t)time(nullptr)); }
} g_GlobalRandomSeeder;
} // namespace

RandomGenerator& GetGlobalRandomGenerator()
{
    return g_GlobalRandom;
}

int RandomGenerator::RangeInt(int min, int max)
{
    // The bound max is excluded on either side: (2, 5) gives 2 to 4 and (5, 2) gives 5 down to 3.
    // Unsigned differences hold widths that would overflow int.
    if (min < max)
        return (int)((uint32_t)min + Next() % ((uint32_t)max - (uint32_t)min));
    if (max < min)
        return (int)((uint32_t)min - Next() % ((uint32_t)min - (uint32_t)max));
    return min;
}

Quaternionf RandomGenerator::UniformRotation()
{
    // Separate statements fix the order of the draws, so a seed reproduces its rotation.
    const float f1 = NextFloat();
    const float f2 = NextFloat();
    const float f3 = NextFloat();
    const float u = 0.0f * f1 + 1.0f * (1.0f - f1);
    const float kTwoPi = 6.2831855f;
    const float theta1 = 0.0f * f2 + kTwoPi * (1.0f - f2);
    const float theta2 = 0.0f * f3 + kTwoPi * (1.0f - f3);
    // The squares of a and b add up to 1, which makes the quaternion unit length.
    const float a = std::sqrt(1.0f - u), b = std::sqrt(u);
    Quaternionf q(a * std::sin(theta1), a * std::cos(theta1), b * std::sin(theta2), b * std::cos(theta2));
    if (q.w < 0.0f)
        q = -q;
    return q;
}

void RandomGenerator4::Seed(uint32_t seed)
{
    // Seed 10 starts the lanes at 10, 377, 744 and 1111.
    SeedLanes(seed, seed + 367u, seed + 2u * 367u, seed + 3u * 367u);
}

void RandomGenerator4::SeedFromParticles(const uint32_t seeds[4], uint32_t offset)
{
    SeedLanes(seeds[0] + offset, seeds[1] + offset, seeds[2] + offset, seeds[3] + offset);
}

void RandomGenerator4::SeedLanes(uint32_t s0, uint32_t s1, uint32_t s2, uint32_t s3)
{
    const uint32_t starts[4] = {s0, s1, s2, s3};
    for (int k = 0; k < 4; ++k)
    {
        // Lane k gets exactly the state of a single generator seeded with starts[k].
        const RandomGenerator g(starts[k]);
        x[k] = g.x;
        y[k] = g.y;
        z[k] = g.z;
        w[k] = g.w;
    }
}
