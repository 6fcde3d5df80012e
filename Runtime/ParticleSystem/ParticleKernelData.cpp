#include "Runtime/ParticleSystem/ParticleKernelData.h"

#include "Runtime/Core/Math/Random.h"

#include <cmath>

std::pair<float, float> RangeToScaleOffset(Vector2f range)
{
    const float span = range.y - range.x;
    if (!(span > 0.0f) || !std::isfinite(span))
        return {0.0f, 0.0f};
    return {1.0f / span, -range.x / span};
}

void ParticleRandomFloats(const uint32_t seeds[4], uint32_t randomOffset, float out[4])
{
    RandomGenerator4 stream;
    stream.SeedFromParticles(seeds, randomOffset);
    stream.NextFloats(out);
}
