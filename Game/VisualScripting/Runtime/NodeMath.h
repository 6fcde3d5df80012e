#pragma once
// The number rules every node follows: 32-bit integer arithmetic wraps around (done in unsigned
// arithmetic, never signed overflow), integer division and remainder by zero raise
// DivideByZeroException (never the processor's trap), and every float-to-int conversion goes
// through RoundToInt.
#include "Platform/ClassLibrary/System/Exceptions.h"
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
// The quotient truncated toward zero; the lowest value divided by -1 wraps to itself.
inline int32_t Divide(int32_t a, int32_t b)
{
    if (b == 0)
        qv::New<System::DivideByZeroException>()->Throw();
    if (b == -1)
        return WrapNeg(a);
    return a / b;
}
// The remainder with the dividend's sign; by -1 it is 0 (the hardware would trap on the lowest value).
inline int32_t Remainder(int32_t a, int32_t b)
{
    if (b == 0)
        qv::New<System::DivideByZeroException>()->Throw();
    if (b == -1)
        return 0;
    return a % b;
}
// The nearest integer, a tie to the even one; NaN, infinities and values beyond the 32-bit range
// raise OverflowException.
inline int32_t RoundToInt(float value)
{
    return System::Convert::ToInt32(value);
}
// Toward zero, as a managed (int) cast in a checked context: NaN, infinities and values beyond the
// 32-bit range raise OverflowException instead of reaching a C++ cast.
inline int32_t TruncateToInt(double value)
{
    if (!(value > -2147483649.0 && value < 2147483648.0))
        qv::New<System::OverflowException>()->Throw();
    return int32_t(value);
}
} // namespace Game::NodeMath
