#pragma once
// Source and reflection helpers of the GLSL programs.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"

#include <cstddef>
#include <cstdint>

class GpuProgramParameters;

// The contents of every top-level "#ifdef NAME" section, concatenated; the source without those
// sections goes to remainder when given.
core::string ExtractIfdefBlocks(const char* name, const core::string& source, core::string* remainder);
bool IsArrayUniformName(const char* name, size_t length, int arraySize, bool* endsWithFirstElement);

struct UniformShadow
{
    dynamic_array<uint32_t> offsets{kMemGfxDevice};
    dynamic_array<uint32_t> values{kMemGfxDevice};
};
// Offsets per value parameter (default group, then constant buffers) and a NaN-filled value array.
void BuildUniformShadowLayout(UniformShadow& shadow, const GpuProgramParameters& params);
void ResizeFilled(dynamic_array<uint32_t>& array, size_t newSize, uint32_t value);
