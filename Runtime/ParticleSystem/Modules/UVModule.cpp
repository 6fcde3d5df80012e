/*
 * Gives each particle a position in a texture sheet as a fraction of the whole sheet. Validate
 * first brings the fields into the ranges Update relies on, such as at least one row. Update then
 * adds the start frame to the cycled frame curve, wraps the sum into [0, 1) and, in single-row
 * mode, squeezes it into the slice of one row. It writes one shared value when nothing varies
 * between particles, otherwise groups of four.
 */
#include "Runtime/ParticleSystem/Modules/UVModule.h"

#include "Runtime/Core/Math/Simd/Simd4.h"

#include <algorithm>
#include <cmath>

namespace
{
float SheetClamp(float v, float lo, float hi)
{
    // NaN becomes lo.
    return v > lo ? (v < hi ? v : hi) : lo;
}

// v - floor(v) in [0, 1); a non-finite v gives 0.
float SheetFraction(float v)
{
    if (!std::isfinite(v))
        return 0.0f;
    const float f = v - std::floor(v);
    // A tiny negative v, such as -1e-9, has floor -1, and the difference rounds to exactly 1, so
    // it becomes 0 here.
    return f < 1.0f ? f : 0.0f;
}
} // namespace

UVModule::UVModule() : ParticleSystemModule(false)
{
    frameOverTime.Reset(MinMaxCurveMode::Curve, 0.9999f);
    startFrame.Reset(MinMaxCurveMode::Constant, 0.0f);
}

void UVModule::Validate()
{
    animationType = std::clamp(animationType, 0, 1);
    tilesX = std::clamp(tilesX, 1, kMaxTiles);
    tilesY = std::clamp(tilesY, 1, kMaxTiles);
    cycles = static_cast<float>(std::max(SaturatingFloatToInt(cycles), 1));
    // Must follow the tilesY clamp: the upper bound is only valid once tilesY is at least 1.
    rowIndex = std::clamp(rowIndex, 0, tilesY - 1);
    frameOverTime.scalar = SheetClamp(frameOverTime.scalar, 0.0f, 0.9999f);
    frameOverTime.Rebuild();
    startFrame.scalar = SheetClamp(startFrame.scalar, 0.0f, 0.9999f);
    startFrame.Rebuild();
    flipU = SheetClamp(flipU, 0.0f, 1.0f);
    flipV = SheetClamp(flipV, 0.0f, 1.0f);
}

void UVModule::Update(const ParticleRenderInput& particles, float* sheetPositions) const
{
    const bool singleRow = animationType == static_cast<int32_t>(UVAnimationType::SingleRow);
    const float rowHeight = static_cast<float>(tilesX) / (static_cast<float>(tilesX) * static_cast<float>(tilesY));
    const int32_t lastRow = tilesY - 1;
    const int32_t fixedRow = std::clamp(rowIndex, 0, lastRow);
    // A random row varies by particle, but it matters only in single-row mode.
    const bool constant = startFrame.GetMode() == MinMaxCurveMode::Constant &&
                          frameOverTime.GetMode() == MinMaxCurveMode::Constant && (!singleRow || !randomRow);
    if (constant)
    {
        // One value for every particle.
        const float f = SheetFraction(startFrame.scalar + cycles * frameOverTime.scalar);
        // With tilesY = 4, row 2 and f = 0.5 this gives 2 * 0.25 + 0.25 * 0.5 = 0.625.
        const float value = singleRow ? static_cast<float>(fixedRow) * rowHeight + rowHeight * f : f;
        // Rounds up to whole groups, as the loop below writes: 5 particles fill 8 slots.
        const size_t slots = (particles.count + 3) & ~static_cast<size_t>(3);
        std::fill(sheetPositions, sheetPositions + slots, value);
        return;
    }
    for (size_t first = 0; first < particles.count; first += 4)
    {
        // Whole groups are read, so agePercent must be readable up to the next multiple of four.
        float t[4], rStart[4], rFrame[4], rRow[4];
        for (int i = 0; i < 4; ++i)
            t[i] = particles.agePercent[first + i] * 0.01f;
        ParticleRandomFloats(particles.randomSeed + first, kStartFrameRandomOffset, rStart);
        ParticleRandomFloats(particles.randomSeed + first, kFrameOverTimeRandomOffset, rFrame);
        // Evaluated at time 0 whatever the age, so the start frame does not drift with age.
        const float4 s = startFrame.Evaluate4(float4(0.0f), float4::Load(rStart));
        const float4 f = frameOverTime.Evaluate4(float4::Load(t), float4::Load(rFrame));
        float v[4];
        (s + float4(cycles) * f).Store(v);
        if (singleRow && randomRow)
            ParticleRandomFloats(particles.randomSeed + first, kRowRandomOffset, rRow);
        for (int i = 0; i < 4; ++i)
        {
            const float frac = SheetFraction(v[i]);
            if (!singleRow)
            {
                sheetPositions[first + i] = frac;
                continue;
            }
            // r = 1 would name the row past the last one.
            const int32_t row =
                randomRow ? std::min(SaturatingFloatToInt(static_cast<float>(tilesY) * rRow[i]), lastRow) : fixedRow;
            sheetPositions[first + i] = static_cast<float>(row) * rowHeight + rowHeight * frac;
        }
    }
}
