#pragma once
// Both paths of the blending kernels, side by side: `simd` (four lanes, the default) and
// `reference` (scalar, the same operations lane by lane). The kernels of ValueArray.h run the four-lane
// path unless the build sets TARVO_KINETRA_SCALAR_KERNELS. Tests compare the two; nothing else
// needs this header.
#include "Runtime/Animation/Kinetra/ValueArray.h"

namespace kinetra
{
#define KINETRA_DECLARE_KERNEL_PATH(path)                                                                              \
    namespace path                                                                                                     \
    {                                                                                                                  \
    void ValueArrayAccumulate(ValueArray* destination, ValueArrayWeight* weights, ValueArrayMask* defined,             \
                              const ValueArray* source, const ValueArrayMask* sourceMask, float weight);               \
    void ValueArrayCompleteBlend(ValueArray* values, const ValueArrayMask* mask, const ValueArrayWeight* weights,      \
                                 const ValueArray* defaults);                                                          \
    void ValueArrayBlendLayer(const ValueArray* defaults, const ValueArray* layer, const ValueArrayMask* layerMask,    \
                              bool additive, ValueArray* output, ValueArrayMask* untouched, float weight);             \
    void ValueArraySubtract(const ValueArray* reference, ValueArray* target, const ValueArrayMask* mask);              \
    void ValueArrayAddWeightedDifference(const ValueArray* a, const ValueArray* b, ValueArray* target,                 \
                                         const ValueArrayMask* mask, float weight);                                    \
    }
KINETRA_DECLARE_KERNEL_PATH(simd)
KINETRA_DECLARE_KERNEL_PATH(reference)
#undef KINETRA_DECLARE_KERNEL_PATH
} // namespace kinetra
