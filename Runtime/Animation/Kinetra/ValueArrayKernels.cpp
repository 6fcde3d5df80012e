/*
 * Supplies the callable kernels for blending, layering and differencing value arrays, each as a
 * thin forwarder with no arithmetic of its own. A macro stamps out the same five functions in two
 * namespaces, each bound to one instantiation of the Kernels template. A namespace alias then
 * picks one of them at compile time, and the public functions call through it. A call thus passes
 * from the public name to the chosen path and on to the template, with its arguments unchanged.
 */
#include "Runtime/Animation/Kinetra/ValueArrayKernels.inl"

#include "Runtime/Animation/Kinetra/ValueArrayKernelPaths.h"

namespace kinetra
{
// The first argument names the namespace and the second the path type in detail. The signatures
// must match those in ValueArrayKernelPaths.h: a changed parameter type would define a new
// overload and leave the declared function undefined at link time. Keep line comments out of the
// body, since the trailing backslash would pull the next line into them.
#define KINETRA_DEFINE_KERNEL_PATH(path, Path)                                                                         \
    namespace path                                                                                                     \
    {                                                                                                                  \
    void ValueArrayAccumulate(ValueArray* destination, ValueArrayWeight* weights, ValueArrayMask* defined,             \
                              const ValueArray* source, const ValueArrayMask* sourceMask, float weight)                \
    {                                                                                                                  \
        detail::Kernels<detail::Path>::Accumulate(destination, weights, defined, source, sourceMask, weight);          \
    }                                                                                                                  \
    void ValueArrayCompleteBlend(ValueArray* values, const ValueArrayMask* mask, const ValueArrayWeight* weights,      \
                                 const ValueArray* defaults)                                                           \
    {                                                                                                                  \
        detail::Kernels<detail::Path>::CompleteBlend(values, mask, weights, defaults);                                 \
    }                                                                                                                  \
    void ValueArrayBlendLayer(const ValueArray* defaults, const ValueArray* layer, const ValueArrayMask* layerMask,    \
                              bool additive, ValueArray* output, ValueArrayMask* untouched, float weight)              \
    {                                                                                                                  \
        detail::Kernels<detail::Path>::BlendLayer(defaults, layer, layerMask, additive, output, untouched, weight);    \
    }                                                                                                                  \
    void ValueArraySubtract(const ValueArray* reference, ValueArray* target, const ValueArrayMask* mask)               \
    {                                                                                                                  \
        detail::Kernels<detail::Path>::Subtract(reference, target, mask);                                              \
    }                                                                                                                  \
    void ValueArrayAddWeightedDifference(const ValueArray* a, const ValueArray* b, ValueArray* target,                 \
                                         const ValueArrayMask* mask, float weight)                                     \
    {                                                                                                                  \
        detail::Kernels<detail::Path>::AddWeightedDifference(a, b, target, mask, weight);                              \
    }                                                                                                                  \
    }
// Both paths are built whatever the switch below says, so one build can compare them. An undefined
// switch counts as 0 in the #if and selects simd.
KINETRA_DEFINE_KERNEL_PATH(simd, SimdPath)
KINETRA_DEFINE_KERNEL_PATH(reference, ReferencePath)
#undef KINETRA_DEFINE_KERNEL_PATH

#if TARVO_KINETRA_SCALAR_KERNELS
namespace active = reference;
#else
namespace active = simd;
#endif

void ValueArrayAccumulate(ValueArray* destination, ValueArrayWeight* weights, ValueArrayMask* defined,
                          const ValueArray* source, const ValueArrayMask* sourceMask, float weight)
{
    // The qualifier is needed: without it this call would find the enclosing function and recurse
    // forever. After inputs of weight 0.3 and 0.5, a float's record holds 0.8 but an int's holds
    // 0.5.
    active::ValueArrayAccumulate(destination, weights, defined, source, sourceMask, weight);
}

void ValueArrayCompleteBlend(ValueArray* values, const ValueArrayMask* mask, const ValueArrayWeight* weights,
                             const ValueArray* defaults)
{
    // Runs once, after the last input: a float whose weights sum to 0.75 still takes 0.25 of its
    // default.
    active::ValueArrayCompleteBlend(values, mask, weights, defaults);
}

void ValueArrayBlendLayer(const ValueArray* defaults, const ValueArray* layer, const ValueArrayMask* layerMask,
                          bool additive, ValueArray* output, ValueArrayMask* untouched, float weight)
{
    // The same untouched mask must go through every layer of a stack, because setting it again
    // midway would make the next layer start over from the defaults. Defaults and layer share a
    // type, so swapping them compiles.
    active::ValueArrayBlendLayer(defaults, layer, layerMask, additive, output, untouched, weight);
}

void ValueArraySubtract(const ValueArray* reference, ValueArray* target, const ValueArrayMask* mask)
{
    // Works in place, so a repeated call takes the reference off again: 5 less 2 gives 3, then 1.
    active::ValueArraySubtract(reference, target, mask);
}

void ValueArrayAddWeightedDifference(const ValueArray* a, const ValueArray* b, ValueArray* target,
                                     const ValueArrayMask* mask, float weight)
{
    // Swapping a and b compiles but reverses the change: with a = 3, b = 1 and weight 0.5, a float
    // target of 10 becomes 11, or 9 when swapped.
    active::ValueArrayAddWeightedDifference(a, b, target, mask, weight);
}
} // namespace kinetra
