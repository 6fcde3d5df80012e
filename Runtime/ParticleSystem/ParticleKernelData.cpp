/*
 * Stateless particle helpers that turn a range into a scale and offset, draw four floats from four
 * seeds, and pick matrices between module and simulation space.
 */
#include "Runtime/ParticleSystem/ParticleKernelData.h"

#include "Runtime/Core/Math/Random.h"

#include <cmath>

std::pair<float, float> RangeToScaleOffset(Vector2f range)
{
    const float span = range.y - range.x;
    // Written negated so a NaN span also lands here, along with empty and reversed ranges.
    if (!(span > 0.0f) || !std::isfinite(span))
        return {0.0f, 0.0f};
    // Range (2, 6) gives 0.25 and -0.5, so 2 maps to 0 and 6 to 1.
    return {1.0f / span, -range.x / span};
}

void ParticleRandomFloats(const uint32_t seeds[4], uint32_t randomOffset, float out[4])
{
    RandomGenerator4 stream;
    stream.SeedFromParticles(seeds, randomOffset);
    stream.NextFloats(out);
}

namespace
{
constexpr Matrix3x3f kIdentity3(1, 0, 0, 0, 1, 0, 0, 0, 1);
}

bool GetModuleSpaceConversion(Matrix3x3f& out, bool systemInWorld, bool moduleInWorld, const Matrix3x3f& localToWorld,
                              const Matrix3x3f& worldToLocal)
{
    if (systemInWorld == moduleInWorld)
    {
        out = kIdentity3;
        return false;
    }
    // The spaces differ, so a world-space system has a local module here.
    out = systemInWorld ? localToWorld : worldToLocal;
    return true;
}

bool GetModuleSpaceConversions(Matrix3x3f& toSimulation, Matrix3x3f& fromSimulation, bool systemInWorld,
                               bool moduleInWorld, const Matrix3x3f& localToWorld, const Matrix3x3f& worldToLocal)
{
    if (!GetModuleSpaceConversion(toSimulation, systemInWorld, moduleInWorld, localToWorld, worldToLocal))
    {
        // Both outputs are identity on false, so neither is left unset.
        fromSimulation = kIdentity3;
        return false;
    }
    fromSimulation = systemInWorld ? worldToLocal : localToWorld;
    return true;
}
