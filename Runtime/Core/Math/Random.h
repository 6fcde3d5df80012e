#pragma once
// 128-bit xorshift generator with 32-bit output.
#include "Runtime/Core/Math/Quaternion.h"

#include <cstdint>

class RandomGenerator
{
  public:
    uint32_t x, y, z, w;

    constexpr RandomGenerator() : x(0), y(0), z(0), w(0) { Seed(0); }
    constexpr explicit RandomGenerator(uint32_t seed) : x(0), y(0), z(0), w(0) { Seed(seed); }

    constexpr void Seed(uint32_t seed)
    {
        x = seed;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }

    uint32_t Next()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }

    // [0, 1]; 0x7FFFFF maps to exactly 1.
    static float ToFloat(uint32_t v) { return (float)(v & 0x7fffffu) * 1.1920930e-7f; }
    float NextFloat() { return ToFloat(Next()); }
    // a * r + b * (1 - r): b when the drawn float is 0, a when it is 1.
    float RangeFloat(float a, float b)
    {
        const float r = NextFloat();
        return a * r + b * (1.0f - r);
    }
    int RangeInt(int min, int max);
    Quaternionf UniformRotation();
};

// Four generators stored word by word (x of lanes 0-3, then y, z, w). A constructed one has every
// lane in the seed-0 state.
struct RandomGenerator4
{
    uint32_t x[4], y[4], z[4], w[4];

    RandomGenerator4() { SeedLanes(0, 0, 0, 0); }
    // Lane i from seed + 367 * i.
    void Seed(uint32_t seed);
    // Lane i from seeds[i] + offset: the per-particle streams (a particle's stored seed plus the
    // property's own offset), recomputed on every use so a particle keeps its draws for life.
    void SeedFromParticles(const uint32_t seeds[4], uint32_t offset);
    void SeedLanes(uint32_t s0, uint32_t s1, uint32_t s2, uint32_t s3);
    // One step of every lane; `out` receives the four new w words.
    void Next(uint32_t out[4])
    {
        for (int k = 0; k < 4; ++k)
        {
            const uint32_t t = x[k] ^ (x[k] << 11);
            x[k] = y[k];
            y[k] = z[k];
            z[k] = w[k];
            w[k] = w[k] ^ (w[k] >> 19) ^ t ^ (t >> 8);
            out[k] = w[k];
        }
    }
    // RandomGenerator::ToFloat of each lane's next output.
    void NextFloats(float out[4])
    {
        uint32_t bits[4];
        Next(bits);
        for (int k = 0; k < 4; ++k)
            out[k] = RandomGenerator::ToFloat(bits[k]);
    }
};

// The global generator, seeded from the wall clock at load time.
RandomGenerator& GetGlobalRandomGenerator();
