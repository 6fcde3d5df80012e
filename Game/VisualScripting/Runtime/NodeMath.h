#pragma once
// The number rules every node follows: 32-bit integer arithmetic wraps around (done in unsigned
// arithmetic, never signed overflow), and every float-to-int conversion goes through RoundToInt.
#include "Platform/ClassLibrary/System/Math.h"

#include <cstdint>

namespace Game::NodeMath
{
inline int32_t WrapAdd(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) + uint32_t(b));
}
inline int32_t WrapSub(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) - uint32_t(b));
}
inline int32_t WrapMul(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) * uint32_t(b));
}
inline int32_t WrapNeg(int32_t a)
{
    return int32_t(0u - uint32_t(a));
}
// The nearest integer, a tie to the even one; NaN, infinities and values beyond the 32-bit range
// raise OverflowException.
inline int32_t RoundToInt(float value)
{
    return System::Convert::ToInt32(value);
}
} // namespace Game::NodeMath
