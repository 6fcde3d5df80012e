#pragma once
// The compute variants' kernel: one GLSL ES 3.1 kernel, "Texels", in a platform variant of the
// OpenGL ES renderer (kind 11) at level 3, the level an ES 3.1 device falls back to. It writes the
// 64 x 64 random-write texture "Result" with texel (x, y) = (x/63, y/63, 0.5, 1) and appends the
// texels whose x + y is even to the append buffer "Even" (its counter "Even_counter"); the names
// are the check's (PlayerCheck::ComputeCheckData).
#include <string>

class ComputeShader;

namespace ComputeKernels
{
// The broken forms the bad-data variants ship, one fault each.
enum class Fault
{
    None,
    NoVariantForTheDevice, // only a desktop variant
    SlotSixteen,           // a sampled texture of the kernel at slot 16
    ValuePastItsBuffer,    // a float4 at offset 16 of a 16-byte constant buffer
};
// The fault of a variant name ("compute", "compute-no-variant", "compute-slot-16",
// "compute-value-past"); false for any other name.
bool FaultOfVariant(const std::string& variant, Fault& fault);
// The shader with its variant; null when it cannot be made.
ComputeShader* Make(Fault fault);
} // namespace ComputeKernels
