#pragma once
// Builds the curve blocks of a muscle clip from ordinary keyframed curves: streamed curves as one
// cubic key per segment (the curve's own segment polynomials), held at the first key's value
// before it and the last key's after it, ending with a stop frame; dense curves sampled at a fixed
// rate; constant curves by their value at the start. The data generator and the tests make their
// clips with it.
#include "Runtime/Animation/Kinetra/ClipMuscleConstant.h"
#include "Runtime/Animation/Kinetra/KinetraAllocator.h"
#include "Runtime/Core/Math/AnimationCurve.h"

#include <cstdint>

namespace kinetra
{
struct ClipBuildInput
{
    const AnimationCurve* const* streamed = nullptr;
    uint32_t streamedCount = 0;
    const AnimationCurve* const* dense = nullptr;
    uint32_t denseCount = 0;
    float sampleRate = 30.0f; // dense frames per second, from startTime through stopTime
    const AnimationCurve* const* constants = nullptr;
    uint32_t constantCount = 0;
    float startTime = 0.0f;
    float stopTime = 1.0f;
};

// The clip in the allocator's memory (never copied: it holds self-relative offsets); null when
// memory runs out or the input is unusable (non-finite or reversed times, no rate for dense curves).
Clip* BuildClip(const ClipBuildInput& input, memory::Allocator& allocator);

// A muscle clip constant around a built clip: start and stop times, every curve's value at them,
// and the index table entries the caller sets afterwards all -1. Null as above.
ClipMuscleConstant* BuildClipMuscleConstant(const ClipBuildInput& input, memory::Allocator& allocator);
// Give back what a build took, for allocators that free singly (null allowed).
void DestroyBuiltClip(Clip* clip, memory::Allocator& allocator);
void DestroyBuiltClipMuscleConstant(ClipMuscleConstant* constant, memory::Allocator& allocator);
} // namespace kinetra
